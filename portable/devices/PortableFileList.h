#pragma once
// What the program knows of a device's content: one CThreadedPortableFileList
// per device maps device folder paths (compared without regard to case) to
// folder entries holding the records of that folder, and keeps the last
// capacity found. Folder scans and the actions fill it on the device
// thread; the device page reads it on the GUI thread through snapshots, so
// that it never holds a folder's lock while it draws.
//
// Locks: the map's lock and each entry's lock are reader/writer locks; the
// map's lock is never held while an entry is locked or a listener called.
// An entry notifies its directory listeners under its own exclusive lock:
// those must not lock the entry again (the file list's listener face only
// posts to the GUI thread). File-list listeners are called on the GUI
// thread only.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "portable/devices/RCPtr.h"
#include "portable/plugins/OvPortableFileInfo.h"

// The media record of one file or folder on a device.
class CPortableFileInfo : public COvPortableFileInfo {
 public:
  CPortableFileInfo() = default;
  explicit CPortableFileInfo(const CFileInfo* other) : COvPortableFileInfo(other) {}
  ~CPortableFileInfo() override = default;

  // The same file of a folder: equal names without regard to case and the
  // same type code. A `flag` other than 0 never matches.
  bool IsSameFile(const CFileInfo* other, int flag = 0) const;
};

namespace portable {

// A snapshot of one folder's records: it keeps them alive after the folder
// entry changed.
class IPortableDirectory : public CRefCounted {
 public:
  // The record at the cursor with a reference (the caller releases it).
  virtual bool Next(CPortableFileInfo** out) = 0;
  virtual bool First(CPortableFileInfo** out) = 0;
  virtual void Reset() = 0;
};

class CPortableDirectory : public IPortableDirectory {
 public:
  explicit CPortableDirectory(std::vector<CRCPtr<CPortableFileInfo>> records);
  bool Next(CPortableFileInfo** out) override;
  bool First(CPortableFileInfo** out) override;
  void Reset() override { m_cursor = 0; }
  size_t GetCount() const { return m_records.size(); }

 private:
  std::vector<CRCPtr<CPortableFileInfo>> m_records;
  size_t m_cursor = 0;
};

// The known folder paths of a file list, in ascending order (case ignored).
class IPortableDirectoryStructure : public CRefCounted {
 public:
  // The path at the cursor, valid while the structure lives.
  virtual bool Next(const wchar_t** out) = 0;
  // True when the structure is not empty.
  virtual bool Reset() = 0;
};

class CPortableDirectoryStructure : public IPortableDirectoryStructure {
 public:
  explicit CPortableDirectoryStructure(std::vector<std::wstring> paths) : m_paths(std::move(paths)) {}
  bool Next(const wchar_t** out) override;
  bool Reset() override;

 private:
  std::vector<std::wstring> m_paths;
  size_t m_cursor = 0;
};

class IThreadedPortableDirectoryListener {
 public:
  virtual void OnDirectoryChanged() = 0;

 protected:
  ~IThreadedPortableDirectoryListener() = default;
};

// What the device page hears, on the GUI thread.
class IPortableFileListListener {
 public:
  virtual void OnFileListChanged() = 0;
  // The device's total or used bytes changed (no folder needs to have).
  virtual void OnCapacityChanged() {}

 protected:
  ~IPortableFileListListener() = default;
};

// One folder of the cache.
class IThreadedPortableDirectory : public CRefCounted {
 public:
  // Appends the record (with a reference) without notifying; false for null.
  virtual bool AddFile(CPortableFileInfo* record) = 0;
  // Releases every record and notifies (also when it held none).
  virtual void Clear() = 0;
  // Removes the first record that is the same file; notifies only then.
  virtual void RemoveFile(CPortableFileInfo* record) = 0;
  virtual bool GetContent(IPortableDirectory** out) = 0;
  // Puts the record in the place of the first record that is the same
  // file and notifies; null, or no such record, does nothing.
  virtual void ReplaceFile(CPortableFileInfo* record) = 0;
  // Tells the directory listeners, on the calling thread.
  virtual void Notify() = 0;
  // What a folder scan found in place of all records, with one notice.
  virtual void ReplaceAll(const std::vector<CRCPtr<CPortableFileInfo>>& records) = 0;
  virtual void AddListener(IThreadedPortableDirectoryListener* listener) = 0;
  virtual void RemoveListener(IThreadedPortableDirectoryListener* listener) = 0;
};

class CThreadedPortableDirectory : public IThreadedPortableDirectory {
 public:
  bool AddFile(CPortableFileInfo* record) override;
  void Clear() override;
  void RemoveFile(CPortableFileInfo* record) override;
  bool GetContent(IPortableDirectory** out) override;
  void ReplaceFile(CPortableFileInfo* record) override;
  void Notify() override;
  void ReplaceAll(const std::vector<CRCPtr<CPortableFileInfo>>& records) override;
  void AddListener(IThreadedPortableDirectoryListener* listener) override;
  void RemoveListener(IThreadedPortableDirectoryListener* listener) override;

 private:
  // Under m_lock (either side).
  void NotifyLocked();

  std::shared_mutex m_lock;
  std::vector<CRCPtr<CPortableFileInfo>> m_records;
  std::mutex m_listenerLock;
  std::vector<IThreadedPortableDirectoryListener*> m_listeners;
};

class IPortableFileList : public CRefCounted {
 public:
  // A snapshot of the folder's records; false when the folder is not known.
  virtual bool GetDirectoryContent(const std::wstring& path, IPortableDirectory** out) = 0;
  virtual void AddListener(IPortableFileListListener* listener) = 0;
  virtual void RemoveListener(IPortableFileListListener* listener) = 0;
  // The last capacity stored (0 and 0 before any).
  virtual void GetCapacity(uint64_t* total, uint64_t* used) = 0;
  virtual bool GetStructure(IPortableDirectoryStructure** out) = 0;
};

class IThreadedPortableFileList : public IPortableFileList {
 public:
  virtual bool FindDirectory(const std::wstring& path, IThreadedPortableDirectory** out) = 0;
  virtual bool GetOrCreateDirectory(const std::wstring& path, IThreadedPortableDirectory** out) = 0;
  virtual void RemoveDirectory(const std::wstring& path) = 0;
  virtual void Clear() = 0;
  virtual void SetCapacity(uint64_t total, uint64_t used) = 0;
};

class CThreadedPortableFileList : public IThreadedPortableFileList, public IThreadedPortableDirectoryListener {
 public:
  CThreadedPortableFileList() = default;
  ~CThreadedPortableFileList() override;
  CThreadedPortableFileList(const CThreadedPortableFileList&) = delete;
  CThreadedPortableFileList& operator=(const CThreadedPortableFileList&) = delete;

  bool GetDirectoryContent(const std::wstring& path, IPortableDirectory** out) override;
  void AddListener(IPortableFileListListener* listener) override;
  void RemoveListener(IPortableFileListListener* listener) override;
  void GetCapacity(uint64_t* total, uint64_t* used) override;
  bool GetStructure(IPortableDirectoryStructure** out) override;

  bool FindDirectory(const std::wstring& path, IThreadedPortableDirectory** out) override;
  bool GetOrCreateDirectory(const std::wstring& path, IThreadedPortableDirectory** out) override;
  void RemoveDirectory(const std::wstring& path) override;
  void Clear() override;
  void SetCapacity(uint64_t total, uint64_t used) override;

  // A folder entry changed (any thread): one GUI-thread call tells the
  // file-list listeners. Without the GUI-thread calls nobody is told.
  void OnDirectoryChanged() override;

  // The form of a device folder path the map keys by: "\" for the root,
  // "\A\B" below it (slashes become backslashes, no separator at the end).
  static std::wstring KeyOf(const std::wstring& path);

 private:
  struct KeyLess {
    bool operator()(const std::wstring& a, const std::wstring& b) const;
  };
  // `capacity`: the capacity changed, not a folder.
  void TellListeners(bool capacity = false);

  std::shared_mutex m_mapLock;
  std::map<std::wstring, CRCPtr<IThreadedPortableDirectory>, KeyLess> m_folders;
  std::mutex m_listenerLock;
  std::vector<IPortableFileListListener*> m_listeners;
  std::atomic<uint64_t> m_used{0};
  std::atomic<uint64_t> m_total{0};
};

}  // namespace portable
