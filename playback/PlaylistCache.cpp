// The process-wide cache of player playlists by file path (and by library
// filter title): one object per path while somebody holds it. The cache
// holds no reference; the last release removes the playlist.
//
// Lock order: the cache lock, then a playlist's own lock (a load runs under
// the cache lock).

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <cwctype>

#include "appgui/InformationDlg.h"
#include "appgui/PlaylistEntry.h"
#include "media/FileInfo.h"
#include "playlists/Playlist.h"
#include "platform/win32/kernel/Interlocked.h"
#include "playback/DynamicPlaylist.h"
#include "playback/PlaylistLoader.h"
#include "playback/SetupPlaylist.h"

namespace {

std::wstring Key(const wchar_t* text) {
  std::wstring s = text ? text : L"";
  for (wchar_t& c : s) c = wchar_t(std::towlower(c));
  return s;
}

struct Cache {
  std::recursive_mutex lock;
  std::map<std::wstring, CSetupPlaylist*> map;
};

Cache& TheCache() {
  static Cache* cache = new Cache;  // lives to the end of the process
  return *cache;
}

}  // namespace

// A node whose playlist answers 1 to the lookup's reference is dying (its
// last release waits for the cache lock): the reference is taken back and
// the node erased. Cache lock held.
CSetupPlaylist* CSetupPlaylist::FindCachedLocked(const wchar_t* key) {
  Cache& cache = TheCache();
  auto it = cache.map.find(Key(key));
  if (it == cache.map.end()) return nullptr;
  CSetupPlaylist* list = it->second;
  if (list->AddReference() < 2) {
    InterlockedDecrement(&list->m_nRefs);
    cache.map.erase(it);
    return nullptr;
  }
  return list;
}

void CSetupPlaylist::ForgetCached(CSetupPlaylist* list) {
  Cache& cache = TheCache();
  std::lock_guard<std::recursive_mutex> hold(cache.lock);
  for (auto it = cache.map.begin(); it != cache.map.end();) {
    if (it->second == list)
      it = cache.map.erase(it);
    else
      ++it;
  }
}

bool CSetupPlaylist::LoadCached(CSetupPlaylist*& out, ISetupPlaylistOwner* owner, const wchar_t* path,
                                const CFileInfo* record, DWORD flags, CMultiReq* collector,
                                CProgressMessageUI* progress, int id) {
  out = nullptr;
  if (path == nullptr || *path == 0) {
    out = new CSetupPlaylist(owner, id);
    out->AddReference();
    return true;
  }
  Cache& cache = TheCache();
  std::lock_guard<std::recursive_mutex> hold(cache.lock);
  if (CSetupPlaylist* found = FindCachedLocked(path)) {
    out = found;
    return true;
  }
  auto* list = new CSetupPlaylist(owner, id);
  list->AddReference();
  const int loaded = record ? list->LoadFile(*record, flags, collector, progress)
                            : list->LoadPath(path, flags, collector, progress);
  if (loaded == 0 && !(flags & eInsertKeepInCache)) {
    list->ReleaseReference();
    return false;
  }
  cache.map[Key(path)] = list;
  out = list;
  return true;
}

bool CSetupPlaylist::Load(CSetupPlaylist*& out, ISetupPlaylistOwner* owner, const wchar_t* path, DWORD flags,
                          CMultiReq* collector, CProgressMessageUI* progress, int id) {
  return LoadCached(out, owner, path, nullptr, flags, collector, progress, id);
}

bool CSetupPlaylist::LoadFromItem(CSetupPlaylist*& out, ISetupPlaylistOwner* owner, const CFileInfo& item,
                                  DWORD flags, CMultiReq* collector, CProgressMessageUI* progress, int id) {
  return LoadCached(out, owner, item.GetPath().ToString(), &item, flags, collector, progress, id);
}

void CSetupPlaylist::RenameCached(const wchar_t* oldPath, const wchar_t* newPath) {
  Cache& cache = TheCache();
  std::unique_lock<std::recursive_mutex> hold(cache.lock);
  CSetupPlaylist* list = FindCachedLocked(oldPath);
  if (list == nullptr) return;
  const bool renamed = newPath != nullptr && *newPath != 0;
  if (renamed) {
    cache.map.erase(Key(oldPath));
    if (CSetupPlaylist* other = FindCachedLocked(newPath)) {
      other->SetSavable(false);
      other->SetHasFile(false);
      cache.map.erase(Key(newPath));
      other->ReleaseReference();
    }
    {
      // The playlist is named after its file: the title follows the new
      // name, so that the next save and the pages showing it carry it.
      OvOSAL::OvCriticalSectionLock own(list->m_lock);
      list->m_pOwnRecord->SetPathText(newPath);
      list->m_sTitle = OvOSAL::OvPath(newPath).GetFileName();
    }
    cache.map[Key(newPath)] = list;
  } else {
    list->SetSavable(false);
    list->SetHasFile(false);
  }
  hold.unlock();
  // The views hear of the new name outside the cache lock.
  if (renamed) list->NotifyViews(-1);
  list->ReleaseReference();
}

// Saving under another path goes through the cached playlist of that path,
// so a list that shows that file gets the saved entries too.
bool CSetupPlaylist::SaveTo(const wchar_t* path, bool notify) {
  if (path == nullptr || *path == 0) return false;
  if (GetPath() == path) return SaveAs(path, notify, OvPlaylist::CPlaylist::eFormatOv);
  CSetupPlaylist* target = nullptr;
  if (!LoadCached(target, m_pOwner, path, nullptr, eInsertKeepInCache, nullptr, nullptr, m_nId) || !target)
    return false;
  bool ok = false;
  if (target == this) {
    ok = SaveAs(path, notify, OvPlaylist::CPlaylist::eFormatOv);
  } else {
    {
      OvOSAL::OvCriticalSectionLock hold(target->m_lock);
      target->Clear();
    }
    target->NotifyViews(-1);
    target->CopyEntriesFrom(*this);
    ok = target->SaveAs(path, notify, OvPlaylist::CPlaylist::eFormatOv);
    if (ok) SetHasFile(true);
  }
  target->ReleaseReference();
  return ok;
}

void CSetupPlaylist::CopyEntriesFrom(CSetupPlaylist& source) {
  std::vector<CPlaylistEntry*> entries;
  {
    OvOSAL::OvCriticalSectionLock hold(source.m_lock);
    for (int i = 0; i < int(source.m_entries.size()); ++i) entries.push_back(source.GetEntryAt(i));
  }
  for (CPlaylistEntry* e : entries) {
    InsertEntryAt(*e, GetCount(), eInsertNoNotify, nullptr);
    e->Release();
  }
  {
    OvOSAL::OvCriticalSectionLock hold(m_lock);
    m_sTitle = source.GetName();
  }
}

namespace {

class CSetupPlaylistLoader final : public IPlaylistLoader {
 public:
  explicit CSetupPlaylistLoader(ISetupPlaylistOwner* owner) : m_pOwner(owner) {}
  ISetupPlaylist* LoadFromItem(const CFileInfo& record) override {
    CMultiReq collector;
    CSetupPlaylist* list = nullptr;
    if (!CSetupPlaylist::LoadFromItem(list, m_pOwner, record, 2, &collector, nullptr, -1) || list == nullptr)
      return nullptr;
    return static_cast<ISetupPlaylist*>(list);
  }
  ISetupPlaylist* LoadDynamic(IDynamicPlaylistSource* source) override {
    if (source == nullptr) return nullptr;
    CSetupPlaylist* list = nullptr;
    if (!CSetupPlaylist::GetDynamicPlaylist(list, m_pOwner, source, 0, -1) || list == nullptr) return nullptr;
    // A cached list is read again: the library may have changed meanwhile.
    list->RefreshDynamic(0);
    return static_cast<ISetupPlaylist*>(list);
  }

 private:
  ISetupPlaylistOwner* m_pOwner;
};

std::mutex g_loaderLock;
std::unique_ptr<CSetupPlaylistLoader> g_loader;

}  // namespace

void InstallPlaylistLoader(ISetupPlaylistOwner* owner) {
  std::lock_guard<std::mutex> hold(g_loaderLock);
  if (GetPlaylistLoader() == g_loader.get()) SetPlaylistLoader(nullptr);
  g_loader = std::make_unique<CSetupPlaylistLoader>(owner);
  SetPlaylistLoader(g_loader.get());
}

void RemovePlaylistLoader() {
  std::lock_guard<std::mutex> hold(g_loaderLock);
  if (GetPlaylistLoader() == g_loader.get()) SetPlaylistLoader(nullptr);
  g_loader.reset();
}

bool CSetupPlaylist::GetDynamicPlaylist(CSetupPlaylist*& out, ISetupPlaylistOwner* owner,
                                        IDynamicPlaylistSource* source, DWORD flags, int id) {
  out = nullptr;
  if (source == nullptr) {
    out = new CSetupPlaylist(owner, id);
    out->AddReference();
    return true;
  }
  const OvOSAL::OvString title = source->GetTitle();
  const std::wstring key = std::wstring(L"DYN_PLAYLIST:\\") + static_cast<const wchar_t*>(title);
  Cache& cache = TheCache();
  std::lock_guard<std::recursive_mutex> hold(cache.lock);
  if (CSetupPlaylist* found = FindCachedLocked(key.c_str())) {
    out = found;
    return true;
  }
  auto* list = new CSetupPlaylist(owner, id);
  list->AddReference();
  list->SetDynamicSource(source, flags);
  cache.map[Key(key.c_str())] = list;
  out = list;
  return true;
}
