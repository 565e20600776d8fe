// The list base's part of the cover tip: where the mouse rests, the request
// and the hover timer 1995 that hands the request to the tip's worker and
// polls for the result. The tip itself is installed by the program.
#include "appgui/JorvoBaseListbox.h"
#include "appgui/JorvoOVTLCView.h"
#include "appgui/ListColumnTable.h"
#include "appgui/ListCoverTip.h"
#include "appgui/MVJorvoItem.h"
#include "config/SettingsPlayer.h"
#include "media/FileInfo.h"

namespace {
constexpr UINT kRequestDelay = 400;
constexpr UINT kHandOverDelay = 100;
}  // namespace

CFileInfo* CJorvoBaseListbox::GetCoverTipRecord(POINT client, COV_OVTLCViewItem* item) {
  auto* player = dynamic_cast<CMVJorvoItem*>(item);
  if (player == nullptr || player->IsFolder()) return nullptr;
  CFileInfo* record = player->GetFileInfo();
  if (record == nullptr || record->IsFolder() || record->IsStreamType()) return nullptr;
  int kind = -1;
  if (!HitTestCell(client, item, &kind, nullptr) || kind != eColAlbum) return nullptr;
  return record;
}

void CJorvoBaseListbox::TrackCoverTip(POINT screen, POINT client, COV_OVTLCViewItem* item) {
  IListCoverTip* tip = GetListCoverTip();
  if (tip == nullptr || g_regcommon_SpeedCoverTip == 0) return;
  if (item == m_pCoverTipItem && screen.x == m_coverTipPoint.x && screen.y == m_coverTipPoint.y) return;
  // Another point or item: a pending request is dropped.
  if (m_coverTipTimer != 0) {
    KillListTimer(m_coverTipTimer, eTimerCoverTip);
    tip->Reset();
  }
  m_pCoverTipItem = item;
  m_coverTipPoint = screen;
  CFileInfo* record = GetCoverTipRecord(client, item);
  // A tip of another item goes; the one of this item stays.
  if (tip->HideUnlessShowing(record) || record == nullptr) return;
  tip->Request(record, screen);
  if (GetSafeHwnd() != nullptr)
    m_coverTipTimer = ::SetTimer(GetSafeHwnd(), eTimerCoverTip, kRequestDelay, nullptr);
}

void CJorvoBaseListbox::OnCoverTipTimer() {
  KillListTimer(m_coverTipTimer, eTimerCoverTip);
  IListCoverTip* tip = GetListCoverTip();
  if (tip == nullptr) return;
  POINT screen{};
  if (!::GetCursorPos(&screen)) return;
  POINT client = screen;
  COV_OVTLCViewItem* item = nullptr;
  if (m_pView != nullptr && m_pView->ScreenToClient(&client)) item = m_pView->HitTest(client.x, client.y);
  if (item != m_pCoverTipItem || screen.x != m_coverTipPoint.x || screen.y != m_coverTipPoint.y) {
    tip->Reset();
    return;
  }
  UINT next = 0;
  switch (tip->GetState()) {
    case IListCoverTip::eRequested:
      if (tip->HandOver()) next = kHandOverDelay;
      break;
    case IListCoverTip::eHandedOver:
      if (tip->Poll(GetViewHwnd())) next = kRequestDelay;
      break;
    default:
      break;  // the tip was hidden meanwhile
  }
  if (next != 0 && GetSafeHwnd() != nullptr)
    m_coverTipTimer = ::SetTimer(GetSafeHwnd(), eTimerCoverTip, next, nullptr);
}

void CJorvoBaseListbox::StopCoverTip() {
  if (m_coverTipTimer == 0) return;
  KillListTimer(m_coverTipTimer, eTimerCoverTip);
  if (IListCoverTip* tip = GetListCoverTip()) tip->Reset();
}
