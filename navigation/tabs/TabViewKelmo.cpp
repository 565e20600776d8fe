#include "navigation/tabs/TabViewKelmo.h"

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <mutex>
#include <string>

#include "appgui/ContainerDlg.h"
#include "appgui/ListColumnTable.h"
#include "config/TextFormat.h"
#include "mainwindow/JorvoMain.h"
#include "media/FileInfo.h"
#include "media/PlaylistSource.h"
#include "navigation/navigator/DeviceNodes.h"
#include "navigation/navigator/DriveNodes.h"
#include "platform/win32/resources/StringTable.h"
#include "playback/SetupPlaylist.h"
#include "playlists/views/PLBTree.h"
#include "skin/controls/HeadCtrlEx.h"

namespace {

const sonvera::win32::StringResource kStrings[] = {
    {CTabViewKelmo::IDS_BURN, L"Brenner"},
    {CTabViewKelmo::IDS_FILL, L"%d Titel / %s"},
    {CTabViewKelmo::IDS_TIME_LEFT, L"%d Minuten %d Sekunden frei..."},
    {CTabViewKelmo::IDS_TIME_OVER, L"%d Minuten %d Sekunden zu lang..."},
};

OvOSAL::OvString KelmoText(UINT id) {
  CTabViewKelmo::RegisterResources();
  const wchar_t* text = nullptr;
  const int length = ::LoadStringW(nullptr, id, reinterpret_cast<LPWSTR>(&text), 0);
  if (length <= 0 || text == nullptr) return OvOSAL::OvString();
  return OvOSAL::OvString(std::wstring(text, static_cast<size_t>(length)).c_str());
}

// The remaining-time part always counts against 74 minutes.
constexpr LONGLONG kAudioCdMs = 4440LL * 1000;

constexpr int kBarHeight = 30;
constexpr int kStatusHeight = 18;
constexpr int kMargin = 4;
// The least width of the fill bar beside the medium chooser.
constexpr int kMinFillWidth = 120;

// "Nr.", title, artist, length.
constexpr CTabView::ListColumn kColumns[] = {{CPLBTree::kNumberColumn, 40}, {1, 240}, {0, 180}, {2, 80}};

// The burn list's tree: rows dragged inside it move their entries (the
// playlist list's own drop); media files from elsewhere go on the burn
// list as a drop on the navigator's "Brenner" puts them there.
class CBurnListTree final : public CPLBTree {
 public:
  HRESULT GetDropEffect(IDataObject* data, POINT pt, COV_OVTLCViewItem* item, DWORD keyState, int reserved,
                        DROPEFFECT* effect) override {
    if (IsOwnDrag(data)) return CPLBTree::GetDropEffect(data, pt, item, keyState, reserved, effect);
    DWORD answer = 0;
    const HRESULT result = CNavigatorTreeKelmoNode::QueryBurnDrop(data, answer);
    if (effect != nullptr) *effect = SUCCEEDED(result) ? static_cast<DROPEFFECT>(answer) : DROPEFFECT_NONE;
    return result;
  }
  int OnDropData(IDataObject* data, POINT pt, COV_OVTLCViewItem* item) override {
    if (IsOwnDrag(data)) return CPLBTree::OnDropData(data, pt, item);
    CNavigatorTreeKelmoNode::DropOnBurnList(data);
    return 0;
  }

 private:
  // A drag of this list's own rows (the base refuses every other drop).
  bool IsOwnDrag(IDataObject* data) {
    DROPEFFECT effect = DROPEFFECT_NONE;
    return SUCCEEDED(CPLBTree::GetDropEffect(data, POINT{0, 0}, nullptr, 0, 0, &effect)) && effect != DROPEFFECT_NONE;
  }
};

}  // namespace

BurnSpaceDisplay ComputeBurnSpace(const CMediaOptical& media, unsigned count, ULONGLONG totalMs, ULONGLONG totalBytes,
                                  bool compact) {
  BurnSpaceDisplay display;
  const OvOSAL::OvString format = KelmoText(CTabViewKelmo::IDS_FILL);
  if (const int seconds = media.GetCapacitySeconds(); seconds > 0) {
    display.level = static_cast<int>(totalMs / 10 / static_cast<ULONGLONG>(seconds));
    const OvOSAL::OvString length = FormatDuration(totalMs, 6, 1);
    display.text.Format(static_cast<const wchar_t*>(format), static_cast<int>(count),
                        static_cast<const wchar_t*>(length));
    if (!compact) {
      const LONGLONG rest = (kAudioCdMs - static_cast<LONGLONG>(totalMs)) / 1000;
      const LONGLONG minutes = rest / 60 < 0 ? -(rest / 60) : rest / 60;
      const LONGLONG secs = rest % 60 < 0 ? -(rest % 60) : rest % 60;
      OvOSAL::OvString part;
      part.Format(static_cast<const wchar_t*>(KelmoText(rest >= 0 ? CTabViewKelmo::IDS_TIME_LEFT
                                                             : CTabViewKelmo::IDS_TIME_OVER)),
                  static_cast<int>(minutes), static_cast<int>(secs));
      display.text += L" / ";
      display.text += part;
    }
    return display;
  }
  if (const LONGLONG bytes = media.GetCapacityBytes(); bytes > 0) {
    display.level = static_cast<int>(totalBytes * 100 / static_cast<ULONGLONG>(bytes));
    const OvOSAL::OvString size = FormatByteSize(totalBytes, 0, 4, -1);
    display.text.Format(static_cast<const wchar_t*>(format), static_cast<int>(count),
                        static_cast<const wchar_t*>(size));
  }
  return display;
}

// ---- browse entry ----

CBFITabViewKelmo::CBFITabViewKelmo(CTabView* owner) : CBFITabView(owner), m_strText(KelmoText(CTabViewKelmo::IDS_BURN)) {}

bool CBFITabViewKelmo::IsSameAs(const CBrowseFileInfo* other) const {
  const auto* entry = dynamic_cast<const CBFITabViewKelmo*>(other);
  return entry != nullptr && entry->GetOwner() == GetOwner();
}

// ---- fill bar ----

BEGIN_MESSAGE_MAP(CBurnFillBar, CWnd)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

bool CBurnFillBar::Create(CWnd* parent, UINT id) {
  const RECT none{0, 0, 0, 0};
  return CreateEx(0, AfxRegisterWndClass(0), L"", WS_CHILD | WS_VISIBLE, none, parent, id) != FALSE;
}

void CBurnFillBar::SetLevel(int level) {
  if (level == m_level) return;
  m_level = level;
  if (GetSafeHwnd() != nullptr) Invalidate(FALSE);
}

void CBurnFillBar::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(0, 0, client.Width(), client.Height(), kBackground);
  const int level = std::max(0, m_level);
  const int width = level > 100 ? client.Width() : client.Width() * level / 100;
  if (width > 0) dc.FillSolidRect(0, 0, width, client.Height(), level > 100 ? kOver : kFill);
}

// ---- the page ----

BEGIN_MESSAGE_MAP(CTabViewKelmo, CTabViewPlaylistBase<CTabView>)
  ON_WM_SIZE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

void CTabViewKelmo::RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] { sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings)); });
}

CTabViewKelmo::CTabViewKelmo(IBrowseHistoryListener* owner, CWnd* parent)
    : CTabViewPlaylistBase<CTabView>(owner, IDD, parent) {
  RegisterResources();
  CContainerDlg::RegisterEmptyTemplate(IDD);
  SetPageName(L"CTabViewKelmo");
  // The burn page's burn command asks for no burn mode: the medium says it.
  SetBurnPageFlag(1);
}

CTabViewKelmo::~CTabViewKelmo() = default;

BOOL CTabViewKelmo::OnInitDialog() {
  const RECT none{0, 0, 0, 0};
  m_burnText.Create(KelmoText(IDS_BURN), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, none, this, IDC_STC_BURN);
  m_mediaText.Create(L"Medium:", WS_CHILD | WS_VISIBLE | SS_RIGHT | SS_NOPREFIX, none, this, IDC_TXT_MEDIA);
  m_media.CComboBox::Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, RECT{0, 0, 10, 200}, this, IDC_COMBO_MEDIA);
  m_fill.Create(this, IDC_PROGRESS_SPACE_LEFT_ON_DEVICE);
  const BOOL result = CTabView::OnInitDialog();
  // The chooser starts at "Audio-CD": the burn list is burned as audio.
  if (CJorvoMain::IsCreated()) CJorvoMain::GetInstance()->SetDataDiscFlag(0);
  if (m_media.GetSafeHwnd() != nullptr) m_media.Fill();
  CreatePlaylistList(std::data(kColumns), std::size(kColumns));
  // The skin's rows and grounds for the burn list (the layout's
  // "IDC_MYLIST_BURN").
  if (GetPlaylistList() != nullptr) GetPlaylistList()->ApplyLayoutLook(*this, L"IDC_MYLIST_BURN");
  PlaceControls();
  UpdateSpaceDisplay();
  return result;
}

CPLBTree* CTabViewKelmo::MakePlaylistList() { return new CBurnListTree(); }

CSetupPlaylist* CTabViewKelmo::GetBurnList() {
  const CNavigatorTreeKelmoNode::BurnListSource& source = CNavigatorTreeKelmoNode::BurnList();
  return source ? dynamic_cast<CSetupPlaylist*>(source()) : nullptr;
}

void CTabViewKelmo::ShowNode(CNavigatorTreeNode* node) {
  // The burn list may have come after the page was made.
  AttachPlaylist();
  if (dynamic_cast<CNavigatorTreeKelmoNode*>(node) == nullptr) return;
  auto* entry = new CBFITabViewKelmo(this);
  AddToHistory(entry);
  entry->Release();
}

bool CTabViewKelmo::IsCompact() {
  if (GetSafeHwnd() == nullptr) return false;
  HWND forward = ::GetDlgItem(GetSafeHwnd(), IDC_BTN_FORWARD);
  return forward != nullptr && !::IsWindowVisible(forward);
}

void CTabViewKelmo::UpdateSpaceDisplay() {
  CSetupPlaylist* burn = GetAttachedPlaylist();
  CMediaOptical media;
  if (GetPlaylistList() == nullptr || burn == nullptr || m_media.GetSafeHwnd() == nullptr ||
      !m_media.GetSelectedMedia(media))
    return;
  const int count = burn->GetEntryCount();
  ULONGLONG totalMs = 0;
  ULONGLONG totalBytes = 0;
  for (int i = 0; i < count; ++i) {
    const CFileInfo* record = burn->GetEntryFileInfo(i);
    if (record == nullptr) continue;
    const LONGLONG ms = record->GetPlayLengthMs();
    if (ms > 0) totalMs += static_cast<ULONGLONG>(ms);
    totalBytes += record->GetFileSize();
  }
  const BurnSpaceDisplay display =
      ComputeBurnSpace(media, count > 0 ? static_cast<unsigned>(count) : 0u, totalMs, totalBytes, IsCompact());
  m_fill.SetLevel(display.level);
  if (CWnd* status = GetDlgItem(IDC_STC_STATUS_BAR)) status->SetWindowText(display.text);
}

void CTabViewKelmo::UpdateStatusText() { UpdateSpaceDisplay(); }

void CTabViewKelmo::OnMediaChanged() {
  UpdateSpaceDisplay();
  CMediaOptical media;
  if (m_media.GetSafeHwnd() == nullptr || !m_media.GetSelectedMedia(media)) return;
  // Media without a time capacity are burned as data discs.
  CJorvoMain::GetInstance()->SetDataDiscFlag(media.GetCapacitySeconds() > 0 ? 0 : 1);
  // The list shows the burn list anew when the kind of disc changed.
  ApplyBurnMedium();
}

bool CTabViewKelmo::SelectMedium(int index) {
  if (m_media.GetSafeHwnd() == nullptr || index < 0 || index >= m_media.GetCount()) return false;
  m_media.SetCurSel(index);
  OnMediaChanged();
  return true;
}

BOOL CTabViewKelmo::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDC_COMBO_MEDIA && HIWORD(wParam) == CBN_SELCHANGE) {
    OnMediaChanged();
    return TRUE;
  }
  return CTabViewPlaylistBase<CTabView>::OnCommand(wParam, lParam);
}

void CTabViewKelmo::OnSize(UINT type, int cx, int cy) {
  CTabView::OnSize(type, cx, cy);
  PlaceControls();
}

void CTabViewKelmo::OnDestroy() {
  OnDestroyPage();
  CTabView::OnDestroy();
}

void CTabViewKelmo::PlaceControls() {
  if (m_mediaText.GetSafeHwnd() == nullptr) return;
  RECT client{};
  GetClientRect(&client);
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  // The caption, the medium's label and chooser keep their widths while the
  // page has room for them; the fill bar takes the rest of the row. A page
  // too narrow for a readable bar beside the chooser (the second tab
  // container) gives the bar a row of its own below it, across the page;
  // a page narrower still narrows the caption, the label and the chooser
  // alike so that the row ends inside the page.
  constexpr int kRowWidth = 288;
  const int row = std::clamp(width - 2 * kMargin, 0, kRowWidth);
  const auto scaled = [row](int value) { return value * row / kRowWidth; };
  m_burnText.MoveWindow(kMargin, 7, scaled(90), 18);
  m_mediaText.MoveWindow(kMargin + scaled(94), 7, scaled(60), 18);
  m_media.MoveWindow(kMargin + scaled(158), 3, scaled(130), 200);
  const int barLeft = kMargin + 296;
  int top = kBarHeight;
  if (width - barLeft - kMargin >= kMinFillWidth) {
    m_fill.MoveWindow(barLeft, 7, width - barLeft - kMargin, 16);
  } else {
    m_fill.MoveWindow(kMargin, kBarHeight, std::max(0, width - 2 * kMargin), 16);
    top = kBarHeight + 16 + 6;
  }
  const RECT list{0, top, width, std::max(top, height - kStatusHeight)};
  const RECT status{kMargin, std::max(0, height - kStatusHeight), std::max(kMargin, width - kMargin), height};
  PlacePlaylistList(list, status);
}
