/*
 * Shows the download state of one title through the visibility of a few child controls and turns
 * button clicks into requests to the owner. A click passes through OnCommand to a command method,
 * which first checks that its button is shown, then hands the link to the owner. Results come back
 * through SetAvailable, ShowProgress and ResetAfterGivingUp, which switch the same controls.
 * Controls are looked up by id, so the skinned and the plain ones share this code. The cell colour
 * set by SetBackground decides the brush, the button faces and their letters.
 */
#include "navigation/tabs/WebLinkListItemDlg.h"

#include <algorithm>
#include <mutex>

#include "config/CRMCounterTable.h"
#include "platform/win32/commctrl/Progress.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/user/Messages.h"
#include "platform/win32/user/WinUser.h"
#include "skin/drawing/GUIUtils.h"

namespace {

// The letters and frames of the panel's buttons on a light ground and on a
// dark one (the list's text and selection colours).
constexpr COLORREF kDarkText = RGB(20, 24, 32);
constexpr COLORREF kAccent = RGB(40, 100, 180);
constexpr COLORREF kLightFrame = RGB(150, 156, 170);
constexpr COLORREF kGreyText = RGB(120, 124, 132);
constexpr COLORREF kLightText = RGB(255, 255, 255);
constexpr COLORREF kPaleText = RGB(220, 224, 232);

// Weighs green most and blue least, as the eye does; the weights add up to 1000, so the result
// stays within 0 to 255. RGB(0, 120, 215) gives (70440 + 24510) / 1000 = 94 and counts as dark,
// while a grey of 128 is already light.
bool IsDarkGround(COLORREF colour) {
  const int luma = (GetRValue(colour) * 299 + GetGValue(colour) * 587 + GetBValue(colour) * 114) / 1000;
  return luma < 128;
}

}  // namespace

// ---- the cell's buttons ----

void CWebLinkCellButton::SetCellColours(COLORREF ground, COLORREF frame) {
  // Unchanged colours cause no redraw. Before the window exists the colours are only stored, and
  // the first drawing picks them up.
  if (ground == m_ground && frame == m_frame) return;
  m_ground = ground;
  m_frame = frame;
  if (GetSafeHwnd() != nullptr) Refresh(true);
}

void CWebLinkCellButton::OnBackgroundDrawn(COV_Sender&, CDC* dc) {
  if (dc == nullptr || GetSafeHwnd() == nullptr) return;
  RECT client{};
  ::GetClientRect(GetSafeHwnd(), &client);
  // With two pixels or less in a direction the cut corners would leave edges without any length.
  if (client.right <= 2 || client.bottom <= 2) return;
  dc->FillSolidRect(&client, m_ground);
  // The frame, its corners cut by one pixel.
  const RECT edges[] = {{client.left + 1, client.top, client.right - 1, client.top + 1},
                        {client.left + 1, client.bottom - 1, client.right - 1, client.bottom},
                        {client.left, client.top + 1, client.left + 1, client.bottom - 1},
                        {client.right - 1, client.top + 1, client.right, client.bottom - 1}};
  // The edges must follow the ground fill, which would otherwise cover them. In a client 10 pixels
  // wide the top edge covers x = 1 to 8, leaving the corner pixels 0 and 9 in the ground colour.
  for (const RECT& edge : edges) dc->FillSolidRect(&edge, m_frame);
}

// ---- the panel ----

void CWebLinkListItemDlg::RegisterResources() {
  static std::once_flag once;
  // Every panel's constructor comes through here, so the once flag keeps a list with many rows
  // from registering the template again.
  std::call_once(once, [] {
    namespace res = sonvera::win32::res;
    // All hidden: the panel shows what its row's state asks for.
    res::RegisterChildDialog(
        IDD, 176, 26,
        {
            res::ChildControl(IDC_BTN_DOWNLOAD, L"Button", L"Download", WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 96, 13),
            res::ChildControl(IDC_BTN_BUY, L"Button", L"Kaufen", WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 96, 13),
            res::ChildControl(IDC_BTN_READY, L"Button", L"Listen", BS_PUSHBUTTON, 0, 0, 96, 13),
            res::ChildControl(IDC_PROGRESS_DOWNLOAD, PROGRESS_CLASSW, L"Progress1", 0, 0, 2, 96, 9),
            res::ChildControl(IDC_BTN_CANCEL, L"Button", L"Abbrechen", WS_TABSTOP | BS_PUSHBUTTON, 98, 0, 78, 13),
            res::ChildControl(IDC_BTN_PLAY, L"Button", L"Vorh\u00f6ren", WS_TABSTOP | BS_PUSHBUTTON, 98, 0, 78, 13),
        });
  });
}

// The link is kept as the panel's own copy, but the owner is a plain pointer that must outlive the
// panel's use of it. A null owner is allowed: the commands then do nothing.
CWebLinkListItemDlg::CWebLinkListItemDlg(IWebLinkItem* owner, const CWebBrowserLink& link, int kind)
    : CJorvoDlg(IDD, nullptr), m_owner(owner), m_link(link), m_kind(kind) {
  RegisterResources();
  SetHelpTopicName(kHelpTopic);
}

CWebLinkListItemDlg::~CWebLinkListItemDlg() {
  // The window goes before the brush, because an erase message could still paint with it.
  if (GetSafeHwnd() != nullptr) DestroyWindow();
  if (m_ground != nullptr) ::DeleteObject(m_ground);
}

const wchar_t* CWebLinkListItemDlg::GetLayoutFileName() const {
  return COVGUIUtils::IsAlive() ? kLayoutFile : nullptr;
}

void CWebLinkListItemDlg::MapLayoutControls() {
  RegisterControl(L"IDC_BTN_DOWNLOAD", IDC_BTN_DOWNLOAD, &m_download, this);
  RegisterControl(L"IDC_BTN_CANCEL", IDC_BTN_CANCEL, &m_cancel, this);
  RegisterControl(L"IDC_BTN_READY", IDC_BTN_READY, &m_ready, this);
  RegisterControl(L"IDC_BTN_PLAY", IDC_BTN_PLAY, &m_play, this);
  RegisterControl(L"IDC_BTN_BUY", IDC_BTN_BUY, &m_buy, this);
  RegisterControl(L"IDC_PROGRESS_DOWNLOAD", IDC_PROGRESS_DOWNLOAD, &m_progress, this);
}

bool CWebLinkListItemDlg::Create(CWnd* parent) {
  // A second call keeps the existing window and ignores the new parent.
  if (GetSafeHwnd() != nullptr) return true;
  return CJorvoDlg::Create(IDD, parent) != FALSE && GetSafeHwnd() != nullptr;
}

BOOL CWebLinkListItemDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  // The bar waits hidden with its range; kind 0 downloads, kind 1 is
  // bought; the rest starts hidden.
  if (m_progress.GetSafeHwnd() != nullptr)
    m_progress.SetRange(0, 100);
  else if (HWND bar = ::GetDlgItem(GetSafeHwnd(), IDC_PROGRESS_DOWNLOAD))
    ::SendMessageW(bar, PBM_SETRANGE32, 0, 100);
  // The starting state depends on the kind alone: kind 0 shows "Download", kind 1 shows "Kaufen".
  Show(IDC_PROGRESS_DOWNLOAD, false);
  Show(IDC_BTN_DOWNLOAD, m_kind == 0);
  Show(IDC_BTN_BUY, m_kind == 1);
  Show(IDC_BTN_PLAY, false);
  Show(IDC_BTN_CANCEL, false);
  Show(IDC_BTN_READY, false);
  // A title to buy may be heard first when it has an address.
  m_preListen = m_kind == 1 && !m_link.GetURL().IsEmpty();
  Show(IDC_BTN_PLAY, m_preListen);
  // "Listen" only marks the title (its command does nothing); a plain
  // button says so by being greyed, the skin's in the row's letters.
  if (HWND ready = ::GetDlgItem(GetSafeHwnd(), IDC_BTN_READY)) ::EnableWindow(ready, HasLayoutLook());
  // A colour given before the window existed was only stored by SetBackground, so it is applied to
  // the dialog and its buttons here.
  SetBackgroundColor(m_background);
  ApplyButtonColours();
  CRect client;
  GetClientRect(&client);
  Place(client.Width(), client.Height());
  // FALSE keeps the dialog manager from setting the keyboard focus to one of the panel's controls.
  return FALSE;
}

void CWebLinkListItemDlg::SetBackground(COLORREF colour) {
  // The brush is tested too: a first call with white equals the default colour but still has to
  // make the brush.
  if (colour == m_background && m_ground != nullptr) return;
  m_background = colour;
  if (m_ground != nullptr) ::DeleteObject(m_ground);
  m_ground = ::CreateSolidBrush(colour);
  if (GetSafeHwnd() == nullptr) return;
  SetBackgroundColor(colour);
  ApplyButtonColours();
  ::RedrawWindow(GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void CWebLinkListItemDlg::ApplyButtonColours() {
  const bool dark = IsDarkGround(m_background);
  m_buttonText = dark ? kLightText : kDarkText;
  const COLORREF active = dark ? kLightText : kAccent;
  const COLORREF frame = dark ? kPaleText : kLightFrame;
  // Buttons the layout did not bind have no window behind their member and are skipped, so the
  // plain controls keep their system colours.
  for (CWebLinkCellButton* button : {&m_download, &m_cancel, &m_play, &m_buy, &m_ready}) {
    if (button->GetSafeHwnd() == nullptr) continue;
    // "Listen" gets a frame in the ground colour, which makes the frame disappear and the button
    // look like text.
    button->SetCellColours(m_background, button == &m_ready ? m_background : frame);
    // "Listen" is a mark in the row's letters; the others are the
    // commands, their letters lit under the pointer and while pressed.
    const COLORREF lit = button == &m_ready ? m_buttonText : active;
    button->SetTextColors(m_buttonText, lit, lit, lit, dark ? kPaleText : kGreyText);
    button->Refresh(true);
  }
}

bool CWebLinkListItemDlg::IsShown(UINT id) const {
  HWND control = ::GetDlgItem(GetSafeHwnd(), static_cast<int>(id));
  // Reads the control's own style bit instead of calling IsWindowVisible, which also answers no
  // when a parent is hidden. The commands therefore still work for a panel that is hidden because
  // its row is out of view.
  return control != nullptr && (::GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0;
}

int CWebLinkListItemDlg::GetProgressPos() const {
  if (m_progress.GetSafeHwnd() != nullptr) return m_progress.GetPos();
  HWND bar = ::GetDlgItem(GetSafeHwnd(), IDC_PROGRESS_DOWNLOAD);
  return bar != nullptr ? static_cast<int>(::SendMessageW(bar, PBM_GETPOS, 0, 0)) : 0;
}

void CWebLinkListItemDlg::SetProgressPos(int percent) {
  if (m_progress.GetSafeHwnd() != nullptr)
    m_progress.SetPos(percent);
  else if (HWND bar = ::GetDlgItem(GetSafeHwnd(), IDC_PROGRESS_DOWNLOAD))
    ::SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
}

CString CWebLinkListItemDlg::GetCaption(UINT id) const {
  CString text;
  if (HWND control = ::GetDlgItem(GetSafeHwnd(), static_cast<int>(id))) {
    // Holds 63 characters and the terminator; a longer caption is cut.
    wchar_t buffer[64] = {};
    ::GetWindowTextW(control, buffer, 64);
    text = buffer;
  }
  return text;
}

void CWebLinkListItemDlg::Show(UINT id, bool show) {
  if (HWND control = ::GetDlgItem(GetSafeHwnd(), static_cast<int>(id))) ::ShowWindow(control, show ? SW_SHOW : SW_HIDE);
}

void CWebLinkListItemDlg::SetAvailable(bool available) {
  m_available = available;
  if (GetSafeHwnd() == nullptr) return;
  // While a download runs, only the flag changes here and the bar stays. ResetAfterGivingUp later
  // reads the flag to choose between "Listen" and "Download".
  if (available && !m_downloading) {
    Show(IDC_BTN_READY, true);
    Show(IDC_BTN_DOWNLOAD, false);
  } else if (!available && m_kind != 1) {
    Show(IDC_BTN_DOWNLOAD, true);
    Show(IDC_BTN_READY, false);
  }
}

void CWebLinkListItemDlg::ShowProgress(unsigned percent) {
  if (GetSafeHwnd() == nullptr) return;
  // The value is taken as given, without comparison to the previous one, so the caller has to pass
  // the row's highest percentage. For 130 the member holds 130 while the bar is set to 100; for
  // 300 it holds 255.
  m_highestPercent = static_cast<uint16_t>(std::min(percent, 255u));
  if (percent < 100) {
    // Progress can arrive without a click on this panel's button, so the bar and "Abbrechen"
    // appear with the first percentage.
    if (!IsShown(IDC_PROGRESS_DOWNLOAD)) {
      Show(IDC_PROGRESS_DOWNLOAD, true);
      Show(IDC_BTN_CANCEL, true);
    }
    Show(IDC_BTN_DOWNLOAD, false);
  } else {
    m_downloading = false;
    Show(IDC_PROGRESS_DOWNLOAD, false);
    Show(IDC_BTN_CANCEL, false);
    Show(IDC_BTN_DOWNLOAD, false);
    Show(IDC_BTN_READY, true);
  }
  SetProgressPos(static_cast<int>(std::min(percent, 100u)));
}

void CWebLinkListItemDlg::ResetAfterGivingUp() {
  // The state is cleared before the window test, so a panel without a window forgets the download
  // as well.
  m_downloading = false;
  m_highestPercent = 0;
  if (GetSafeHwnd() == nullptr) return;
  SetProgressPos(0);
  Show(IDC_PROGRESS_DOWNLOAD, false);
  Show(IDC_BTN_CANCEL, false);
  Show(IDC_BTN_READY, m_available);
  // A title to buy never returns to "Download".
  Show(IDC_BTN_DOWNLOAD, !m_available && m_kind != 1);
}

void CWebLinkListItemDlg::OnDownload() {
  // The test on the shown button matters because the owner's call is a toggle: a second "Download"
  // on a row already loading would cancel it. It also keeps such rows out of the counter when the
  // menu runs the command for several rows.
  if (m_owner == nullptr || !IsShown(IDC_BTN_DOWNLOAD)) return;
  ++g_crmONLINE_TitleList_Download;
  m_downloading = true;
  m_owner->ToggleLinkDownload(m_link);
  Show(IDC_PROGRESS_DOWNLOAD, true);
  Show(IDC_BTN_CANCEL, true);
  Show(IDC_BTN_DOWNLOAD, false);
}

void CWebLinkListItemDlg::OnCancelDownload() {
  if (m_owner == nullptr || !IsShown(IDC_BTN_CANCEL)) return;
  ++g_crmONLINE_TitleList_Cancel;
  m_owner->CancelLinkDownload(m_link);
  m_downloading = false;
  Show(IDC_PROGRESS_DOWNLOAD, false);
  Show(IDC_BTN_CANCEL, false);
  Show(IDC_BTN_DOWNLOAD, m_kind != 1);
  // The old percentage is dropped so that a new download starts with an empty bar.
  m_highestPercent = 0;
  SetProgressPos(0);
}

void CWebLinkListItemDlg::OnPreListen() {
  if (m_owner == nullptr || !m_preListen || !IsShown(IDC_BTN_PLAY)) return;
  m_owner->PlayItem(m_link);
}

void CWebLinkListItemDlg::Place(int cx, int cy) {
  if (GetSafeHwnd() == nullptr) return;
  // Left: the state (Download, Kaufen, Listen, or the bar); right: the
  // second button (Abbrechen while downloading, else Vorhören).
  const int right = std::max(0, cx * 45 / 100);
  // The right part takes 45 percent and a gap of 2 pixels separates the two. For cx = 200, right
  // is 90 and left is 108, so the second button runs from 110 to 200. Very narrow cells end at
  // zero width instead of a negative one.
  const int left = std::max(0, cx - right - 2);
  auto move = [&](UINT id, int x, int y, int w, int h) {
    if (HWND control = ::GetDlgItem(GetSafeHwnd(), static_cast<int>(id))) ::MoveWindow(control, x, y, w, h, TRUE);
  };
  // These three share one place, and the bar lies there too, so visibility alone decides what the
  // left part shows.
  for (UINT id : {IDC_BTN_DOWNLOAD, IDC_BTN_BUY, IDC_BTN_READY}) move(id, 0, 0, left, cy);
  move(IDC_PROGRESS_DOWNLOAD, 0, 3, left, std::max(0, cy - 6));
  move(IDC_BTN_CANCEL, left + 2, 0, right, cy);
  move(IDC_BTN_PLAY, left + 2, 0, right, cy);
}

BOOL CWebLinkListItemDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDC_BTN_DOWNLOAD:
        OnDownload();
        return TRUE;
      case IDC_BTN_CANCEL:
        OnCancelDownload();
        return TRUE;
      case IDC_BTN_PLAY:
        ++g_crmONLINE_TitleList_Play;
        OnPreListen();
        return TRUE;
      case IDC_BTN_BUY:
        OnBuy();
        return TRUE;
      case IDC_BTN_READY:
        return TRUE;  // a mark, no command
      default:
        break;
    }
  }
  // Other notifications and unknown ids go on to the base class.
  return CJorvoDlg::OnCommand(wParam, lParam);
}

LRESULT CWebLinkListItemDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SIZE) {
    // The base class handles the size first, so that the placement made here is the one that
    // remains.
    const LRESULT result = CJorvoDlg::WindowProc(message, wParam, lParam);
    Place(LOWORD(lParam), HIWORD(lParam));
    return result;
  }
  // The cell's ground, whatever the layout's dialog colour.
  if (message == WM_ERASEBKGND && wParam != 0) {
    // Made on demand for a panel whose SetBackground was never called.
    if (m_ground == nullptr) m_ground = ::CreateSolidBrush(m_background);
    RECT client{};
    ::GetClientRect(GetSafeHwnd(), &client);
    ::FillRect(reinterpret_cast<HDC>(wParam), &client, m_ground);
    // Nonzero tells Windows that the background is erased, so nothing else paints over it.
    return 1;
  }
  return CJorvoDlg::WindowProc(message, wParam, lParam);
}
