#pragma once
// What the library knows about one folder, read in one query when a file
// list shows that folder: its direct sub-folders (`CDBDirDirs`), its files
// as media records (`CDBDirInfos`) and the time each file was last written
// into the library (`CDBDirWriteTimes`). Each snapshot is filled once, when
// it is made, and only while the library is open; it then answers look-ups
// by name (without regard to case) for the entries the list reads from
// disk. Records a look-up returns are the snapshot's own (it holds one
// reference) or new ones the caller owns (reference count 0).

#include <map>
#include <string>

#include "foundation/OvFileSystemItem.h"
#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"

class CFileInfo;

namespace ovdba {
class IOVDBDataSet;
class IOVDBRead;
}  // namespace ovdba

namespace library_listing {
struct NoCaseLess {
  bool operator()(const std::wstring& a, const std::wstring& b) const;
};
}  // namespace library_listing

// A new folder record (file type 25) for the entry `name` of a folder: the
// sub-folder read from disk and named `name`, or for ".." the parent
// folder named "[..]". Null when it cannot be read.
CFileInfo* MakeFolderRecord(const wchar_t* name, const wchar_t* folderPath);

class CDBDirDirs {
 public:
  explicit CDBDirDirs(const wchar_t* folderPath);
  virtual ~CDBDirDirs();
  CDBDirDirs(const CDBDirDirs&) = delete;
  CDBDirDirs& operator=(const CDBDirDirs&) = delete;

  // The record of a folder entry: the snapshot's, refreshed with the
  // entry's time and size, or a new folder record.
  CFileInfo* Lookup(const OvOSAL::OvFileSystemItem& entry);
  size_t GetCount() const { return m_records.size(); }
  const OvOSAL::OvString& GetFolderPath() const { return m_folder; }

 private:
  void Load(const wchar_t* folderPath);

  OvOSAL::OvString m_folder;
  std::map<std::wstring, CFileInfo*, library_listing::NoCaseLess> m_records;
};

class CDBDirInfos {
 public:
  explicit CDBDirInfos(const wchar_t* folderPath);
  // An empty snapshot, for a derived snapshot that loads itself.
  CDBDirInfos();
  virtual ~CDBDirInfos();
  CDBDirInfos(const CDBDirInfos&) = delete;
  CDBDirInfos& operator=(const CDBDirInfos&) = delete;

  // A new record filled from a library row, or null.
  virtual CFileInfo* CreateRecord(ovdba::IOVDBDataSet& row);
  // Names the columns the rows are read with.
  virtual bool SetColumns(ovdba::IOVDBRead& read);

  void Load(const wchar_t* folderPath);
  // The record of a file entry: the snapshot's, refreshed with the entry's
  // time and size; otherwise null with `existingOnly`, else a new record
  // read from disk (null when that fails).
  CFileInfo* Lookup(const OvOSAL::OvFileSystemItem& entry, bool existingOnly);
  size_t GetCount() const { return m_records.size(); }

 private:
  OvOSAL::OvString m_folder;
  std::map<std::wstring, CFileInfo*, library_listing::NoCaseLess> m_records;
};

class CDBDirWriteTimes {
 public:
  explicit CDBDirWriteTimes(const wchar_t* folderPath);

  // The time the record's file was last written into the library; false
  // without a record or for a name the library does not hold here.
  bool Lookup(const CFileInfo* record, SYSTEMTIME& time) const;
  size_t GetCount() const { return m_times.size(); }

 private:
  void Load(const wchar_t* folderPath);

  OvOSAL::OvString m_folder;
  std::map<std::wstring, SYSTEMTIME, library_listing::NoCaseLess> m_times;
};
