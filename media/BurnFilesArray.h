#pragma once
// IBurnFilesIface: the burn list handed to disc burning (the player's
// playlist object implements it too); CBurnFilesArray: records with a
// target name each.
// No lock: the burn list is built and read on the thread that starts
// the burn; the records' references are counted interlocked.

#include <vector>

#include "platform/mfc/String.h"

class CFileInfo;
class CFileInfoArray;

class IBurnFilesIface {
 public:
  virtual ~IBurnFilesIface() = default;
  // Copies entry n into `out` (CFileInfo::CopyFrom); 1.
  virtual int GetFileInfo(CFileInfo* out, int index) = 0;
  virtual int GetCount() = 0;
  virtual int Reserved1(int) { return 0; }
  virtual int Reserved2() { return 0; }
  virtual void SetTargetName(const wchar_t* name, int index) = 0;
  virtual CString GetTargetName(int index) = 0;
};

class CBurnFilesArray : public IBurnFilesIface {
 public:
  // One entry per record (null entries too), each with a reference.
  explicit CBurnFilesArray(const CFileInfoArray& list);
  CBurnFilesArray(const CBurnFilesArray&) = delete;
  CBurnFilesArray& operator=(const CBurnFilesArray&) = delete;
  ~CBurnFilesArray() override;

  // Bad indexes throw std::out_of_range("invalid vector<T> subscript").
  int GetFileInfo(CFileInfo* out, int index) override;
  int GetCount() override { return static_cast<int>(m_entries.size()); }
  void SetTargetName(const wchar_t* name, int index) override;
  CString GetTargetName(int index) override;
  // The entry's record itself (not copied); null for a null entry.
  CFileInfo* PeekFileInfo(int index);

 private:
  struct Entry {
    CFileInfo* record;
    CString targetName;
  };
  Entry& At(int index);
  std::vector<Entry> m_entries;
};
