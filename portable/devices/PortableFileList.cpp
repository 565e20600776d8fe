/*
 * Caches a device's folders and records and passes changes on to the GUI thread. A change to a
 * folder entry calls OnDirectoryChanged on the file list, which posts a call that runs
 * TellListeners there. Readers get snapshots that share the record objects but have their own list
 * and cursor. Entries dropped from the map are moved out under m_mapLock and detached from the
 * list after it is released.
 */
#include "portable/devices/PortableFileList.h"

#include <algorithm>
#include <cwctype>

#include "media/GuiThreadCalls.h"
#include "portable/devices/PortableInfo.h"

// The base class's GetName is named explicitly, and only name and type code count, so a freshly
// built record can stand for one already in a folder.
bool CPortableFileInfo::IsSameFile(const CFileInfo* other, int flag) const {
  if (flag != 0 || other == nullptr) return false;
  return portable::EqualNoCase(static_cast<const wchar_t*>(CFileInfo::GetName()),
                               static_cast<const wchar_t*>(other->GetName())) &&
         GetFileType() == other->GetFileType();
}

namespace portable {

// ---- snapshots ----

CPortableDirectory::CPortableDirectory(std::vector<CRCPtr<CPortableFileInfo>> records) : m_records(std::move(records)) {}

bool CPortableDirectory::Next(CPortableFileInfo** out) {
  if (out == nullptr) return false;
  *out = nullptr;
  if (m_cursor >= m_records.size()) return false;
  // The local pointer takes its own reference and Detach passes that one to the caller; the
  // snapshot keeps its own, so First can start over.
  CRCPtr<CPortableFileInfo> record = m_records[m_cursor++];
  *out = record.Detach();
  return true;
}

bool CPortableDirectory::First(CPortableFileInfo** out) {
  Reset();
  return Next(out);
}

bool CPortableDirectoryStructure::Next(const wchar_t** out) {
  if (out == nullptr) return false;
  *out = nullptr;
  if (m_cursor >= m_paths.size()) return false;
  *out = m_paths[m_cursor++].c_str();
  return true;
}

bool CPortableDirectoryStructure::Reset() {
  m_cursor = 0;
  return !m_paths.empty();
}

// ---- a folder entry ----

bool CThreadedPortableDirectory::AddFile(CPortableFileInfo* record) {
  if (record == nullptr) return false;
  std::unique_lock<std::shared_mutex> hold(m_lock);
  m_records.emplace_back(record);
  return true;
}

// Snapshots handed out earlier still hold their references, so the records in them outlive this.
void CThreadedPortableDirectory::Clear() {
  std::unique_lock<std::shared_mutex> hold(m_lock);
  m_records.clear();
  NotifyLocked();
}

void CThreadedPortableDirectory::RemoveFile(CPortableFileInfo* record) {
  if (record == nullptr) return;
  std::unique_lock<std::shared_mutex> hold(m_lock);
  // The record passed in need not be the stored object; one with the same name and type finds it.
  auto it = std::find_if(m_records.begin(), m_records.end(),
                         [record](const CRCPtr<CPortableFileInfo>& r) { return r->IsSameFile(record); });
  if (it == m_records.end()) return;
  m_records.erase(it);
  NotifyLocked();
}

void CThreadedPortableDirectory::ReplaceFile(CPortableFileInfo* record) {
  if (record == nullptr) return;
  std::unique_lock<std::shared_mutex> hold(m_lock);
  auto it = std::find_if(m_records.begin(), m_records.end(),
                         [record](const CRCPtr<CPortableFileInfo>& r) { return r->IsSameFile(record); });
  if (it == m_records.end()) return;
  *it = CRCPtr<CPortableFileInfo>(record);
  NotifyLocked();
}

bool CThreadedPortableDirectory::GetContent(IPortableDirectory** out) {
  if (out == nullptr) return false;
  std::shared_lock<std::shared_mutex> hold(m_lock);
  // Copies the pointers, not the records, while the shared lock keeps writers out. Later additions
  // or removals do not show in this snapshot.
  CRCPtr<IPortableDirectory> snapshot(new CPortableDirectory(m_records));
  *out = snapshot.Detach();
  return true;
}

void CThreadedPortableDirectory::Notify() { NotifyLocked(); }

void CThreadedPortableDirectory::ReplaceAll(const std::vector<CRCPtr<CPortableFileInfo>>& records) {
  std::unique_lock<std::shared_mutex> hold(m_lock);
  m_records = records;
  NotifyLocked();
}

// Works on a copy, so m_listenerLock is free during the calls and a listener may add or remove
// listeners from inside OnDirectoryChanged.
void CThreadedPortableDirectory::NotifyLocked() {
  std::vector<IThreadedPortableDirectoryListener*> listeners;
  {
    std::lock_guard<std::mutex> hold(m_listenerLock);
    listeners = m_listeners;
  }
  for (IThreadedPortableDirectoryListener* l : listeners) l->OnDirectoryChanged();
}

void CThreadedPortableDirectory::AddListener(IThreadedPortableDirectoryListener* listener) {
  if (listener == nullptr) return;
  std::lock_guard<std::mutex> hold(m_listenerLock);
  // A listener added twice is kept once, so it hears each change once and a single RemoveListener
  // is enough.
  if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end()) m_listeners.push_back(listener);
}

void CThreadedPortableDirectory::RemoveListener(IThreadedPortableDirectoryListener* listener) {
  std::lock_guard<std::mutex> hold(m_listenerLock);
  std::erase(m_listeners, listener);
}

// ---- the file list ----

bool CThreadedPortableFileList::KeyLess::operator()(const std::wstring& a, const std::wstring& b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](wchar_t x, wchar_t y) {
    return std::towlower(x) < std::towlower(y);
  });
}

// "Music/Rock/" becomes "Music\Rock\", then "Music\Rock", then "\Music\Rock". An empty path and
// "/" both give "\", as the trimming stops at one character. Every map access by path goes through
// here, otherwise two spellings of a path would make two entries.
std::wstring CThreadedPortableFileList::KeyOf(const std::wstring& path) {
  std::wstring key = path;
  std::replace(key.begin(), key.end(), L'/', L'\\');
  while (key.size() > 1 && key.back() == L'\\') key.pop_back();
  if (key.empty() || key[0] != L'\\') key.insert(key.begin(), L'\\');
  return key;
}

// Others may still hold folder entries; Clear takes this list off their listeners so that they do
// not call a destroyed object.
CThreadedPortableFileList::~CThreadedPortableFileList() { Clear(); }

bool CThreadedPortableFileList::FindDirectory(const std::wstring& path, IThreadedPortableDirectory** out) {
  if (out == nullptr) return false;
  *out = nullptr;
  std::shared_lock<std::shared_mutex> hold(m_mapLock);
  auto it = m_folders.find(KeyOf(path));
  if (it == m_folders.end()) return false;
  // The reference is taken while the map is still locked, so the entry stays alive for the caller
  // even if RemoveDirectory drops it right afterwards.
  CRCPtr<IThreadedPortableDirectory> entry = it->second;
  *out = entry.Detach();
  return true;
}

// The caller gets a reference in both cases. Making an empty folder tells no listener; only later
// changes to the entry do.
bool CThreadedPortableFileList::GetOrCreateDirectory(const std::wstring& path, IThreadedPortableDirectory** out) {
  if (out == nullptr) return false;
  if (FindDirectory(path, out)) return true;
  CRCPtr<IThreadedPortableDirectory> made(new CThreadedPortableDirectory);
  CRCPtr<IThreadedPortableDirectory> replaced;
  {
    std::unique_lock<std::shared_mutex> hold(m_mapLock);
    CRCPtr<IThreadedPortableDirectory>& slot = m_folders[KeyOf(path)];
    replaced = std::move(slot);
    slot = made;
  }
  if (replaced) replaced->RemoveListener(this);
  made->AddListener(this);
  *out = made.Detach();
  return true;
}

// Drops just the entry with this key; entries of folders below it stay. No file-list listener is
// told.
void CThreadedPortableFileList::RemoveDirectory(const std::wstring& path) {
  CRCPtr<IThreadedPortableDirectory> gone;
  {
    std::unique_lock<std::shared_mutex> hold(m_mapLock);
    auto it = m_folders.find(KeyOf(path));
    if (it == m_folders.end()) return;
    gone = std::move(it->second);
    m_folders.erase(it);
  }
  gone->RemoveListener(this);
}

void CThreadedPortableFileList::Clear() {
  // Declared before the lock, so the entries are released only after the map is unlocked. The
  // stored capacity is not touched.
  std::map<std::wstring, CRCPtr<IThreadedPortableDirectory>, KeyLess> gone;
  {
    std::unique_lock<std::shared_mutex> hold(m_mapLock);
    gone.swap(m_folders);
  }
  for (auto& [path, entry] : gone) entry->RemoveListener(this);
}

bool CThreadedPortableFileList::GetDirectoryContent(const std::wstring& path, IPortableDirectory** out) {
  if (out == nullptr) return false;
  *out = nullptr;
  IThreadedPortableDirectory* found = nullptr;
  if (!FindDirectory(path, &found)) return false;
  // Attach takes over the reference FindDirectory gave, without adding one. The map lock is
  // already released here, as the entry takes its own lock in GetContent.
  CRCPtr<IThreadedPortableDirectory> entry = CRCPtr<IThreadedPortableDirectory>::Attach(found);
  return entry->GetContent(out);
}

bool CThreadedPortableFileList::GetStructure(IPortableDirectoryStructure** out) {
  if (out == nullptr) return false;
  std::vector<std::wstring> paths;
  {
    std::shared_lock<std::shared_mutex> hold(m_mapLock);
    // The map's order gives the ascending order of the paths; they are copied so that the
    // structure needs no lock later.
    for (const auto& [path, entry] : m_folders) paths.push_back(path);
  }
  CRCPtr<IPortableDirectoryStructure> structure(new CPortableDirectoryStructure(std::move(paths)));
  *out = structure.Detach();
  return true;
}

void CThreadedPortableFileList::GetCapacity(uint64_t* total, uint64_t* used) {
  if (total != nullptr) *total = m_total.load();
  if (used != nullptr) *used = m_used.load();
}

void CThreadedPortableFileList::SetCapacity(uint64_t total, uint64_t used) {
  const bool changed = m_total.exchange(total) != total;
  // The exchange stands first in the condition so that the used figure is stored even when the
  // total changed. Going from 100 and 40 to 100 and 50 posts a notice; storing 100 and 50 again
  // returns here.
  if (m_used.exchange(used) == used && !changed) return;
  // A copy into a folder nobody shows, another program's writes on the
  // player: the figures change without a folder change to carry them.
  IGuiThreadCalls* gui = GetGuiThreadCalls();
  // The new figures are already stored; only the notice is dropped.
  if (gui == nullptr) return;
  CRCPtr<CThreadedPortableFileList> self(this);
  gui->Post([self] { self->TellListeners(true); });
}

void CThreadedPortableFileList::AddListener(IPortableFileListListener* listener) {
  if (listener == nullptr) return;
  std::lock_guard<std::mutex> hold(m_listenerLock);
  if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end()) m_listeners.push_back(listener);
}

void CThreadedPortableFileList::RemoveListener(IPortableFileListListener* listener) {
  std::lock_guard<std::mutex> hold(m_listenerLock);
  std::erase(m_listeners, listener);
}

// Can run under the entry's exclusive lock, so it only posts and leaves the entry alone. Each
// change makes its own post.
void CThreadedPortableFileList::OnDirectoryChanged() {
  IGuiThreadCalls* gui = GetGuiThreadCalls();
  if (gui == nullptr) return;
  // The post holds the list until it ran.
  CRCPtr<CThreadedPortableFileList> self(this);
  gui->Post([self] { self->TellListeners(); });
}

// The lock is free during each call, so a listener may add or remove itself or others. One added
// during the round is first told in the next.
void CThreadedPortableFileList::TellListeners(bool capacity) {
  std::vector<IPortableFileListListener*> listeners;
  {
    std::lock_guard<std::mutex> hold(m_listenerLock);
    listeners = m_listeners;
  }
  for (IPortableFileListListener* l : listeners) {
    // One told before may have removed another.
    {
      std::lock_guard<std::mutex> hold(m_listenerLock);
      if (std::find(m_listeners.begin(), m_listeners.end(), l) == m_listeners.end()) continue;
    }
    if (capacity)
      l->OnCapacityChanged();
    else
      l->OnFileListChanged();
  }
}

}  // namespace portable
