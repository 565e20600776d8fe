#pragma once
// The player's path type: an OvPath made from every string and path kind
// the program handles and from a media-file record, with the operations
// the whole program uses on paths and file names.

#include "foundation/OvPath.h"
#include "platform/mfc/AfxWin.h"

class CFileInfo;

class CJorvoPath : public OvOSAL::OvPath {
 public:
  CJorvoPath() = default;
  CJorvoPath(const CString& path) : OvPath(static_cast<const wchar_t*>(path)) {}
  CJorvoPath(const OvOSAL::OvString& path) : OvPath(path) {}
  CJorvoPath(const wchar_t* path) : OvPath(path) {}
  CJorvoPath(const OvOSAL::OvPath& path) : OvPath(path) {}
  CJorvoPath(OvOSAL::EDriveNumber drive) : OvPath(drive) {}
  CJorvoPath(ESpecialFolders folder) : OvPath(folder) {}
  explicit CJorvoPath(const CFileInfo& file);

  CJorvoPath& operator=(const OvOSAL::OvPath& path) {
    OvPath::operator=(path);
    return *this;
  }
  CJorvoPath& operator=(const OvOSAL::OvString& path) {
    OvPath::operator=(path);
    return *this;
  }
  CJorvoPath& operator=(const wchar_t* path) {
    OvPath::operator=(path);
    return *this;
  }
  CJorvoPath& operator=(const CString& path) {
    OvPath::operator=(static_cast<const wchar_t*>(path));
    return *this;
  }

  // The record's path; a folder's gets a trailing "\" unless it has one.
  virtual void SetFromFileInfo(const CFileInfo& file);
  // A folder or a root answers false; the file system is not asked.
  bool IsFileNotFolder() const;

  static bool Exists(const OvOSAL::OvPath& path);
  static bool Exists(const wchar_t* path);
  // Corrects the characters and keeps a name to 64 characters (the
  // extension kept); true when the name changed.
  static bool MakeValidFileName(CString& name);
  // An existing path gets the first free " (n)" form (format string id, 0
  // for "%s (%2d)") on its file name (file) or last folder (folder).
  static void MakeUnique(CString& path, UINT formatId, bool file);
  static bool IsSamePath(const wchar_t* a, const wchar_t* b);
  static bool IsFileName(const wchar_t* path);
  static void AddTrailingSeparator(CString& text);
};
