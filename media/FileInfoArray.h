#pragma once
// CFileInfoArray: an ordered list of counted record references with an
// optional folder path and name. It fills itself from folders and
// playlists, expands folder and playlist records, drops duplicates and cuts
// regions out of audio files. Used by one thread at a time.

#include <vector>

#include "foundation/OvPath.h"
#include "foundation/OvString.h"

class CFileInfo;
class CUserInterfaceCallback;
class ISetupPlaylist;

class CFileInfoArray {
 public:
  CFileInfoArray() = default;
  CFileInfoArray(const CFileInfoArray& other);  // AppendCopies
  CFileInfoArray& operator=(const CFileInfoArray&) = delete;
  virtual ~CFileInfoArray();

  // Adds the folder's media files (and sub-folders: recursively, or as
  // folder records). Symbolic links to folders are not followed. 0 when
  // the callback cancelled, else 1 (also for a folder that cannot be read).
  virtual int AddFolder(const OvOSAL::OvPath& path, int recursive, CUserInterfaceCallback* progress);
  virtual bool AddPlaylistEntries(ISetupPlaylist& playlist);
  virtual int AddPlaylistFile(const CFileInfo* record);

  // Takes a reference; null is ignored (0). Returns 1 when added.
  int Add(CFileInfo* record);
  void Append(const CFileInfoArray& other);
  void AppendCopies(const CFileInfoArray& other);
  int GetCount() const { return static_cast<int>(m_records.size()); }
  // Bad indexes throw std::out_of_range("invalid vector<T> subscript").
  CFileInfo* GetAt(int index) const;
  OvOSAL::OvPath GetPathAt(int index) const;
  const OvOSAL::OvPath& GetPath() const { return m_Path; }
  void SetPath(const OvOSAL::OvPath& path) { m_Path = path; }
  const OvOSAL::OvString& GetName() const { return m_sName; }
  void SetName(const wchar_t* name) { m_sName = name ? name : L""; }

  bool ContainsType(UINT code) const;
  bool ContainsFolder() const { return ContainsType(25); }
  bool ContainsMediaClass(int mediaClass) const;
  void RemoveAll();
  void RemoveAt(int index);

  // The number of records, or 0 when cancelled.
  int ExpandFolders(CUserInterfaceCallback* progress);
  int ExpandPlaylists();
  int RemoveDuplicates(CUserInterfaceCallback* progress);
  bool ExtractRegions(const OvOSAL::OvPath& targetFolder, CUserInterfaceCallback* progress);

 protected:
  std::vector<CFileInfo*> m_records;
  OvOSAL::OvPath m_Path;
  OvOSAL::OvString m_sName;
};
