#include "mainwindow/NewsFeedDropdownDlg.h"

#include <algorithm>
#include <iterator>
#include <mutex>

#include "online/news/NewsFeedItems.h"
#include "online/news/NewsFeedMarkup.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"

namespace res = sonvera::win32::res;

namespace {

enum : UINT {
  kStrNews = 64379,
  kStrSale = 64370,
  kStrSupport = 64371,
  kStrTips = 64372,
  kStrHint = 64543,
};

const sonvera::win32::StringResource kStrings[] = {
    {kStrNews, L"Nachrichten"},
    {kStrSale, L"Angebot"},
    {kStrSupport, L"Support"},
    {kStrTips, L"Tipps"},
    {kStrHint,
     L"Klicken Sie auf News aktualisieren, um neue Nachrichten zu erhalten oder nutzen Sie die Hilfe f\u00fcr "
     L"weitere Informationen."},
};

std::wstring LoadText(UINT id) {
  OvOSAL::OvString text;
  text.LoadStringW(id);
  return static_cast<const wchar_t*>(text);
}

// What a message says as plain text: its title over its text.
std::wstring MessageText(const TNewsFeedItem& item) {
  if (item.title.empty()) return item.text;
  if (item.text.empty()) return item.title;
  return item.title + L"\r\n\r\n" + item.text;
}

}  // namespace

void CJorvoNewsFeedDropdownDlg::RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_POPUP | WS_BORDER;
    d.cx = 325;
    d.cy = 170;
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    const DWORD button = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
    const DWORD label = SS_LEFT | SS_NOPREFIX | WS_VISIBLE;
    d.items = {
        res::ChildControl(IDC_TITLE, L"Static", L"News Center", label, 7, 5, 150, 10),
        res::ChildControl(IDC_CAPTION, L"Static", L"Nachrichten", SS_RIGHT | SS_NOPREFIX | WS_VISIBLE, 168, 5, 150,
                          10),
        // Drawn by the dialog: the message's row markup.
        res::ChildControl(IDC_MESSAGE, L"Static", L"", SS_OWNERDRAW | SS_NOTIFY | WS_VISIBLE, 7, 20, 311, 108),
        res::ChildControl(IDC_LINK, L"Button", L"Weiter", button, 7, 132, 60, 14),
        res::ChildControl(IDC_PREVIOUS, L"Button", L"<", button, 7, 151, 20, 14),
        res::ChildControl(IDC_NEXT, L"Button", L">", button, 30, 151, 20, 14),
        res::ChildControl(IDC_DELETE, L"Button", L"L\u00f6schen", button, 56, 151, 50, 14),
        res::ChildControl(IDC_UPDATE, L"Button", L"News aktualisieren", button, 170, 151, 90, 14),
        res::ChildControl(IDC_HELP_BUTTON, L"Button", L"Hilfe", button, 268, 151, 50, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
  });
}

std::wstring CJorvoNewsFeedDropdownDlg::KindCaption(int kind) {
  RegisterResources();
  switch (kind) {
    case 3: return LoadText(kStrSale);
    case 2: return LoadText(kStrSupport);
    case 1: return LoadText(kStrTips);
    default: return LoadText(kStrNews);
  }
}

CJorvoNewsFeedDropdownDlg::CJorvoNewsFeedDropdownDlg(COV_NewsFeedControl& control, CWnd* parent)
    : COVJorvoDialog(IDD, parent), m_control(control) {
  RegisterResources();
}

CJorvoNewsFeedDropdownDlg::~CJorvoNewsFeedDropdownDlg() {
  if (GetSafeHwnd() != nullptr) DestroyWindow();
}

BOOL CJorvoNewsFeedDropdownDlg::OnInitDialog() {
  COVJorvoDialog::OnInitDialog();
  if (CWnd* link = GetDlgItem(IDC_LINK)) link->SetWindowText(m_control.GetLinkText().c_str());
  Reload();
  return TRUE;
}

void CJorvoNewsFeedDropdownDlg::OnCancel() { Close(); }

bool CJorvoNewsFeedDropdownDlg::Open(const RECT& anchor) {
  if (GetSafeHwnd() == nullptr) return false;
  m_messages = m_control.GetMessages();
  int first = m_messages.empty() ? -1 : 0;
  for (size_t i = 0; i < m_messages.size(); ++i)
    if (!m_control.IsMessageRead(m_messages[i].id)) {
      first = static_cast<int>(i);
      break;
    }
  Show(first);
  // Below the anchor, kept on the screen: moved left at its right edge, and
  // above the anchor when there is no room below.
  RECT own{};
  GetWindowRect(&own);
  const int width = own.right - own.left, height = own.bottom - own.top;
  const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN), screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
  int x = anchor.left, y = anchor.bottom;
  if (screenWidth > 0 && x + width > screenWidth) x = std::max(0, screenWidth - width);
  if (screenHeight > 0 && y + height > screenHeight && anchor.top - height >= 0) y = anchor.top - height;
  SetWindowPos(&CWnd::wndTop, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  ShowWindow(SW_SHOW);
  return true;
}

void CJorvoNewsFeedDropdownDlg::Close() {
  if (GetSafeHwnd() != nullptr) ShowWindow(SW_HIDE);
}

bool CJorvoNewsFeedDropdownDlg::IsOpen() const { return GetSafeHwnd() != nullptr && IsWindowVisible(); }

void CJorvoNewsFeedDropdownDlg::Reload() {
  const int shownId = m_index >= 0 && m_index < static_cast<int>(m_messages.size()) ? m_messages[m_index].id : -1;
  m_messages = m_control.GetMessages();
  int index = m_messages.empty() ? -1 : 0;
  for (size_t i = 0; i < m_messages.size(); ++i)
    if (m_messages[i].id == shownId) index = static_cast<int>(i);
  // A hidden drop-down marks nothing read.
  if (IsOpen() || index < 0)
    Show(index);
  else
    m_index = index;
}

void CJorvoNewsFeedDropdownDlg::Show(int index) {
  if (index >= static_cast<int>(m_messages.size())) index = static_cast<int>(m_messages.size()) - 1;
  m_index = index;
  const bool any = m_index >= 0;
  std::wstring caption = LoadText(kStrNews);
  std::wstring text = LoadText(kStrHint);
  bool link = false;
  newsfeed::TRowMarkupStyle style;
  style.colour = ::GetSysColor(COLOR_BTNTEXT);
  style.linkCaption = m_control.GetLinkText();
  std::wstring row = newsfeed::BuildPlaceholderMarkup(text, style);
  if (any) {
    const TNewsFeedItem& item = m_messages[m_index];
    caption = KindCaption(item.kind) + L" " + std::to_wstring(m_index + 1) + L"/" + std::to_wstring(m_messages.size());
    text = MessageText(item);
    link = newsfeed::IsOpenableUrl(item.url);
    // The row as it was before this showing: bold while it was unread.
    COV_NewsFeedItem shown;
    shown.SetTitle(item.title);
    shown.SetText(item.text);
    if (link) shown.SetLink(item.url);
    shown.SetRead(m_control.IsMessageRead(item.id));
    row = newsfeed::BuildItemMarkup(shown, style);
    m_control.MarkRead(item.id);
  }
  m_row.SetMarkup(row);
  if (GetSafeHwnd() == nullptr) return;
  SetDlgItemText(IDC_CAPTION, caption.c_str());
  SetDlgItemText(IDC_MESSAGE, text.c_str());
  if (CWnd* area = GetDlgItem(IDC_MESSAGE)) area->Invalidate(TRUE);
  if (CWnd* w = GetDlgItem(IDC_LINK)) w->ShowWindow(link ? SW_SHOW : SW_HIDE);
  if (CWnd* w = GetDlgItem(IDC_PREVIOUS)) w->EnableWindow(any && m_index > 0);
  if (CWnd* w = GetDlgItem(IDC_NEXT)) w->EnableWindow(any && m_index + 1 < static_cast<int>(m_messages.size()));
  if (CWnd* w = GetDlgItem(IDC_DELETE)) w->EnableWindow(any);
}

void CJorvoNewsFeedDropdownDlg::ShowPrevious() {
  if (m_index > 0) Show(m_index - 1);
}

void CJorvoNewsFeedDropdownDlg::ShowNext() {
  if (m_index >= 0 && m_index + 1 < static_cast<int>(m_messages.size())) Show(m_index + 1);
}

void CJorvoNewsFeedDropdownDlg::DeleteCurrent() {
  if (m_index < 0 || m_index >= static_cast<int>(m_messages.size())) return;
  m_control.DeleteMessage(m_messages[m_index].id);
  const int at = m_index;
  m_messages = m_control.GetMessages();
  Show(m_messages.empty() ? -1 : at);
}

void CJorvoNewsFeedDropdownDlg::RunCommand(int action, const std::wstring& text, int kind) {
  TNewsFeedItemCommand command;
  command.kind = kind;
  command.action = action;
  command.text = text;
  m_control.RunItemCommand(&command);
}

void CJorvoNewsFeedDropdownDlg::FollowLink() {
  if (m_index < 0 || m_index >= static_cast<int>(m_messages.size())) return;
  const TNewsFeedItem& item = m_messages[m_index];
  if (!newsfeed::IsOpenableUrl(item.url)) return;
  RunCommand(1, item.url, item.kind);
}

void CJorvoNewsFeedDropdownDlg::Update() { RunCommand(4, L"", 0); }

void CJorvoNewsFeedDropdownDlg::Help() { RunCommand(3, L"", 0); }

std::wstring CJorvoNewsFeedDropdownDlg::GetControlText(UINT id) const {
  CWnd* w = GetSafeHwnd() != nullptr ? GetDlgItem(id) : nullptr;
  if (w == nullptr) return L"";
  CString text;
  w->GetWindowText(text);
  return static_cast<const wchar_t*>(text);
}

bool CJorvoNewsFeedDropdownDlg::IsControlEnabled(UINT id) const {
  CWnd* w = GetSafeHwnd() != nullptr ? GetDlgItem(id) : nullptr;
  return w != nullptr && w->IsWindowEnabled();
}

bool CJorvoNewsFeedDropdownDlg::IsControlShown(UINT id) const {
  CWnd* w = GetSafeHwnd() != nullptr ? GetDlgItem(id) : nullptr;
  return w != nullptr && (w->GetStyle() & WS_VISIBLE) != 0;
}

LRESULT CJorvoNewsFeedDropdownDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DRAWITEM && wParam == IDC_MESSAGE && lParam != 0) {
    const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    // The dialog's own static background under the row.
    HBRUSH brush = reinterpret_cast<HBRUSH>(
        SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(draw->hDC), reinterpret_cast<LPARAM>(draw->hwndItem)));
    if (brush == nullptr) brush = ::GetSysColorBrush(COLOR_BTNFACE);
    ::FillRect(draw->hDC, &draw->rcItem, brush);
    m_row.Draw(draw->hDC, draw->rcItem);
    return TRUE;
  }
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDC_PREVIOUS: ShowPrevious(); return 0;
      case IDC_NEXT: ShowNext(); return 0;
      case IDC_DELETE: DeleteCurrent(); return 0;
      case IDC_LINK: FollowLink(); return 0;
      case IDC_MESSAGE: {
        // A click on the row's link follows it as the "Weiter" button does.
        POINT at{};
        ::GetCursorPos(&at);
        if (HWND area = ::GetDlgItem(GetSafeHwnd(), IDC_MESSAGE)) ::ScreenToClient(area, &at);
        if (!m_row.LinkAt(at).empty()) FollowLink();
        return 0;
      }
      case IDC_UPDATE: Update(); return 0;
      case IDC_HELP_BUTTON: Help(); return 0;
      default: break;
    }
  }
  return COVJorvoDialog::WindowProc(message, wParam, lParam);
}
