#pragma once
// CSubDirProcessor: the sub-folder below a destination folder that mirrors
// where a source file lay, either relative to the common root of all
// sources or named after the source file's own folder. The encoding
// destination record derives from it.
// No lock: Prepare sets the common root before any destination is asked
// for, and nothing changes it afterwards.

#include "foundation/OvPath.h"
#include "foundation/OvString.h"

class CFileInfo;
class CFileInfoArray;
class IBurnFilesIface;

class CSubDirProcessor {
 public:
  CSubDirProcessor() = default;
  CSubDirProcessor(const CSubDirProcessor&) = default;
  CSubDirProcessor& operator=(const CSubDirProcessor&) = default;
  virtual ~CSubDirProcessor() = default;

  // Mode 5: the list's own path (when set) is the root; other modes go
  // through ComputeCommonRoot.
  void Prepare(const CFileInfoArray& list, int mode);
  // Only mode 3 computes a root: the longest folder prefix of all source
  // paths (the path itself when all are one), empty when they share no
  // folder below a drive root. A root already set is kept.
  void ComputeCommonRoot(IBurnFilesIface& source, int mode);
  // With `create`, the folder and its parents are made and the result is
  // whether that worked.
  bool GetDestinationFolder(OvOSAL::OvPath& out, const OvOSAL::OvPath& destinationFolder, const CFileInfo& record,
                            bool create) const;
  bool GetDestinationByFolderName(OvOSAL::OvPath& out, const OvOSAL::OvPath& destinationFolder,
                                  const CFileInfo& record, bool create) const;
  const OvOSAL::OvString& GetCommonRoot() const { return m_sCommonRoot; }
  void SetCommonRoot(const wchar_t* root) { m_sCommonRoot = root ? root : L""; }

 private:
  OvOSAL::OvString m_sCommonRoot;
};
