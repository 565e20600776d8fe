// Dynamic player playlists: the entries follow a library query.

#include "playback/DynamicPlaylist.h"

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "appgui/PlaylistEntry.h"
#include "media/FileInfo.h"
#include "media/FileInfoLibrary.h"
#include "platform/win32/system/Time.h"
#include "playback/SetupPlaylist.h"

namespace {

using Hold = OvOSAL::OvCriticalSectionLock;

bool Later(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  auto key = [](const SYSTEMTIME& t) {
    return std::make_tuple(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
  };
  return key(a) > key(b);
}

}  // namespace

void CSetupPlaylist::ReleaseDynamicSource() {
  IDynamicPlaylistSource* source = m_pDynamic;
  m_pDynamic = nullptr;
  if (source) source->Release();
}

bool CSetupPlaylist::IsDynamic() {
  Hold hold(m_lock);
  return m_pDynamic != nullptr;
}

bool CSetupPlaylist::RefreshIfDynamic() { return IsDynamic() && RefreshDynamic(0); }

bool CSetupPlaylist::SetDynamicSource(IDynamicPlaylistSource* source, DWORD flags) {
  if (source == nullptr) return false;
  source->AddRef();
  {
    Hold hold(m_lock);
    ReleaseDynamicSource();
    m_pDynamic = source;
    m_nDynamicMax = source->GetMaxCount();
    Clear();
    m_sTitle = source->GetTitle();
    m_bNamed = 1;
  }
  NotifyViews(-1);
  return RefreshDynamic(flags);
}

bool CSetupPlaylist::MergeQueryRows(IDynamicPlaylistRows& rows, DWORD flags,
                                    std::map<int, CPlaylistEntry*>& byFileId) {
  const SYSTEMTIME lastRefresh = m_lastRefresh;
  bool reordered = false;
  int i = 0;
  int last = 0;
  while (last != 2 && rows.NextRow()) {
    int fileId = 0;
    if (rows.GetFileID(fileId)) {
      auto it = byFileId.find(fileId);
      if (it != byFileId.end()) {
        CPlaylistEntry* e = it->second;
        byFileId.erase(it);
        SYSTEMTIME changed{};
        const bool newer = rows.GetChangeTime(changed) && Later(changed, lastRefresh);
        const bool moved = e->m_nListPosition != i;
        if (moved) reordered = true;
        if (moved || newer) {
          e->Lock();
          e->m_nListPosition = i;
          if (CFileInfo* r = e->GetFileInfo(true)) rows.FillFileInfo(*r);
          e->Unlock();
        }
      } else {
        reordered = true;
        CFileInfo record;
        if (rows.FillFileInfo(record)) {
          const int count = int(m_entries.size());
          last = InsertFile(record, count, flags | 0x1A01, nullptr, nullptr);
          if (last == 0 && int(m_entries.size()) > count) {
            for (CPlaylistEntry* e : m_entries)
              if (e->m_nListPosition == count) e->m_nListPosition = i;
          }
        }
      }
    }
    ++i;
    if (m_nDynamicMax > 0 && i >= m_nDynamicMax) break;
  }
  return reordered;
}

bool CSetupPlaylist::RefreshDynamic(DWORD flags) {
  IDynamicPlaylistSource* source = nullptr;
  {
    Hold hold(m_lock);
    source = m_pDynamic;
    if (source) source->AddRef();
  }
  if (source == nullptr) return false;
  IFileInfoLibrary* library = GetFileInfoLibrary();
  if (library == nullptr || !library->EnsureOpen()) {
    source->Release();
    return false;
  }
  std::unique_ptr<IDynamicPlaylistRows> rows(source->OpenQuery());
  source->Release();
  if (!rows) {
    SetModified(false);
    return false;
  }
  bool answer = false;
  std::vector<LONG> removals;
  {
    Hold hold(m_lock);
    LONG slotIds[kSlots] = {0, 0, 0};
    for (int slot = 0; slot < kSlots; ++slot)
      if (m_nDeck[slot] >= 0 && m_nDeck[slot] < int(m_entries.size()))
        slotIds[slot] = m_entries[size_t(m_nDeck[slot])]->GetSequenceNumber();
    std::map<int, CPlaylistEntry*> byFileId;
    for (CPlaylistEntry* e : m_entries) {
      CFileInfo* r = e->GetFileInfo(true);
      if (r && r->HasFileID())
        byFileId[r->GetFileID()] = e;
      else
        removals.push_back(e->GetSequenceNumber());
    }
    if (rows->Execute(m_nDynamicMax)) {
      answer = true;
      if (MergeQueryRows(*rows, flags, byFileId)) {
        std::stable_sort(m_entries.begin(), m_entries.end(), [](const CPlaylistEntry* a, const CPlaylistEntry* b) {
          return a->m_nListPosition < b->m_nListPosition;
        });
        // The decks' entries keep their slots wherever they moved.
        for (int slot = 0; slot < kSlots; ++slot) {
          if (slotIds[slot] == 0) continue;
          for (size_t k = 0; k < m_entries.size(); ++k)
            if (m_entries[k]->GetSequenceNumber() == slotIds[slot]) m_nDeck[slot] = int(k);
        }
      }
    }
    GetLocalTime(&m_lastRefresh);
    for (auto& [id, e] : byFileId) removals.push_back(e->GetSequenceNumber());
  }
  if (!removals.empty()) RemoveEntriesById(removals, true);
  NotifyViews(-1);
  SetModified(false);
  return answer;
}
