// Saving the player's playlist through the playlist document and exporting
// it as an extended M3U list.

#include <algorithm>
#include <mutex>
#include <vector>

#include "appgui/InformationDlg.h"
#include "appgui/PlaylistEntry.h"
#include "config/CRMCounterTable.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "playback/SetupPlaylist.h"
#include "playlists/PlaylistJorvo.h"
#include "playlists/PlaylistM3U.h"

namespace {

using Hold = OvOSAL::OvCriticalSectionLock;

std::mutex g_noticeLock;
CSetupPlaylist::Question g_notice;

const wchar_t* NoticeText(UINT id) {
  return id == CPlaylistM3U::kStrRegionsSkipped
             ? L"Titel die Teil einer gr\u00f6\u00dferen Webradioaufnahme sind, k\u00f6nnen nicht in diesem "
               L"Playlistenformat gesichert werden.\nSie werden \u00fcbersprungen."
             : L"In diesem Playlistenformat k\u00f6nnen keine Bilder gesichert werden. Sie werden deshalb "
               L"\u00fcbersprungen.";
}

// Each notice once per collector: shown when the collector has no answer
// for it yet, and recorded there.
void ShowNotice(UINT id, CMultiReq* collector) {
  if (collector == nullptr) return;
  int answer = 0;
  if (collector->GetAnswer(int(id), &answer)) return;
  collector->SetAnswer(int(id), IDOK);
  CSetupPlaylist::Question notice;
  {
    std::lock_guard<std::mutex> hold(g_noticeLock);
    notice = g_notice;
  }
  if (notice)
    notice(id, 1);
  else
    CBaseInformationDlg<>::ShowFromAnyThread(NoticeText(id), id, MB_OK | MB_ICONINFORMATION, 0, nullptr, nullptr);
}

}  // namespace

void CSetupPlaylist::SetNoticeHandler(Question notice) {
  std::lock_guard<std::mutex> hold(g_noticeLock);
  g_notice = std::move(notice);
}

int CSetupPlaylist::ExportM3U(const wchar_t* path, bool namesOnly, CMultiReq* collector) {
  ++g_crmPLAYLIST_Save_M3U;
  Hold hold(m_lock);
  if (!m_entries.empty()) {
    CFileInfoArray records;
    for (CPlaylistEntry* e : m_entries)
      if (CFileInfo* r = e->GetFileInfo(false)) records.Add(new CFileInfo(*r));
    std::vector<UINT> notices;
    const bool written = CPlaylistM3U::Write(path, records, namesOnly, &notices);
    for (UINT id : notices) ShowNotice(id, collector);
    // A file that could not be written whole is no export: the list keeps
    // its changes and the caller hears of the failure.
    if (!written) return 0;
  }
  m_bModified = 0;
  return 1;
}

// A copy in list order goes to the writer, so the playlist stays usable
// (and sorted as it is) while the file is written.
bool CSetupPlaylist::SaveAs(const wchar_t* path, bool notify, int kind) {
  auto* copy = new CSetupPlaylist(m_pOwner, m_nId);
  copy->AddReference();
  {
    Hold hold(m_lock);
    std::vector<CPlaylistEntry*> ordered(m_entries.begin(), m_entries.end());
    std::stable_sort(ordered.begin(), ordered.end(), [](const CPlaylistEntry* a, const CPlaylistEntry* b) {
      return a->m_nListPosition < b->m_nListPosition;
    });
    for (CPlaylistEntry* e : ordered) {
      CPlaylistEntry* clone = e->Clone();
      if (clone == nullptr) continue;
      clone->AddRef();
      copy->m_entries.push_back(clone);
    }
    *copy->m_pOwnRecord = *m_pOwnRecord;
    copy->m_sTitle = m_sTitle;
  }
  CPlaylistJorvo writer;
  const bool ok = writer.SaveFrom(*copy, path, kind);
  if (ok) {
    Hold hold(m_lock);
    m_pOwnRecord->SetPathText(path);
    m_bModified = 0;
    m_bHasFile = kind == OvPlaylist::CPlaylist::eFormatOv ? 1 : 0;
  }
  (void)notify;
  copy->ReleaseReference();
  return ok;
}

bool CSetupPlaylist::SaveToOwnPath(bool notify) {
  const OvOSAL::OvString path = GetPath().ToString();
  if (path.IsEmpty()) return false;
  return SaveAs(path, notify, OvPlaylist::CPlaylist::eFormatOv);
}

bool CSetupPlaylist::SaveFormat(const wchar_t* path) {
  ++g_crmPLAYLIST_Save_XSPF;
  return SaveAs(path, true, OvPlaylist::CPlaylist::eFormatXSPF);
}

bool CSetupPlaylist::Save(int) { return SaveToOwnPath(true); }
