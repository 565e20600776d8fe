/*
 * Shows the feed's messages in a popup under an opener button, one current message on top with the
 * following rows below it. Rebuild copies the control's messages into m_messages and m_items and
 * fills the view's list, which holds the selection; ShowCurrent then carries that selection to the
 * window's texts, buttons and m_row, from which WindowProc paints. Button clicks go back to the
 * view as codes, and a confirmed deletion returns through OnViewEvent, which keeps m_messages in
 * step. The view lives from construction on and the window may come later, so methods that touch
 * the window test GetSafeHwnd first.
 */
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
  // Without a title or a text the separator is left out too: "A" and "B" give "A", a blank line,
  // "B", while "A" alone stays "A". Both empty give an empty string.
  if (item.title.empty()) return item.text;
  if (item.text.empty()) return item.title;
  return item.title + L"\r\n\r\n" + item.text;
}

}  // namespace

// Must have run before LoadText is called for these ids and before the window is created from
// template IDD. The once flag makes repeated calls cheap, so the constructor and the static
// KindCaption both simply call it.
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
    // Positions are dialog units. The right-hand controls end at 318 (168 + 150, 7 + 311, 268 +
    // 50), which leaves the same margin of 7 in the width of 325 as on the left. SS_NOTIFY on the
    // message area is what makes a click on it arrive as WM_COMMAND.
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

// Works without a dialog object, hence its own registration. Kinds other than 1 to 3 get the news
// caption, matching Rebuild, which files them under category 0.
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
  TNewsFeedConfig config;
  config.linkText = m_control.GetLinkText();
  TNewsFeedViewTexts texts;
  texts.defaultCaption = LoadText(kStrNews);
  texts.offersCaption = LoadText(kStrSale);
  texts.supportCaption = LoadText(kStrSupport);
  texts.tipsCaption = LoadText(kStrTips);
  texts.description = LoadText(kStrNews);
  texts.emptyListText = LoadText(kStrHint);
  texts.style.colour = ::GetSysColor(COLOR_BTNTEXT);
  m_view.Create(config, texts);
  COV_NewsFeedCenterDlg::ControlIds ids;
  ids.list = IDC_MESSAGE;
  ids.titleCaption = IDC_TITLE;
  ids.descriptionCaption = IDC_CAPTION;
  ids.help = IDC_HELP_BUTTON;
  ids.previous = IDC_PREVIOUS;
  ids.next = IDC_NEXT;
  ids.update = IDC_UPDATE;
  ids.remove = IDC_DELETE;
  COV_NewsFeedCenterDlg& list = m_view.Dialog();
  list.SetControlIds(ids);
  COV_NewsFeedCenterDlg::Hooks hooks;
  // The view can ask for the timer before the window exists; the request is then dropped. With a
  // window, the ticks arrive in WindowProc, which hands them to the list's OnTimer.
  hooks.startTimer = [this] {
    if (GetSafeHwnd() != nullptr) SetTimer(kReadTimer, kReadTimerMs, nullptr);
  };
  hooks.killTimer = [this] {
    if (GetSafeHwnd() != nullptr) KillTimer(kReadTimer);
  };
  // The row number is ignored: a change in one row can alter the caption and the button states
  // too, so everything shown is refreshed.
  hooks.repaint = [this](int) { ShowCurrent(); };
  // The list's commands reach the view at once (the window that would
  // receive them is this one).
  hooks.postCommand = [this](UINT id) {
    // An id for which the view has no code gives 0 and is dropped.
    if (const int code = m_view.CodeOfControl(id)) m_view.OnContainerControl(code);
  };
  // The read state is stored with the control under the message id; Rebuild asks for it there
  // again, since it makes new items each time.
  hooks.itemRead = [this](INewsFeedItem* item) { m_control.MarkRead(item->GetId()); };
  list.SetHooks(std::move(hooks));
  m_view.AddListener(this);
  m_view.SetDropDown(this);
}

CJorvoNewsFeedDropdownDlg::~CJorvoNewsFeedDropdownDlg() {
  // Destroyed here, while the members still exist: messages sent during destruction still reach
  // this class's WindowProc, which uses m_view.
  if (GetSafeHwnd() != nullptr) DestroyWindow();
}

// The base call comes first, then the template's link caption is replaced by the control's own
// link text, and Reload fills the controls, which exist by now.
BOOL CJorvoNewsFeedDropdownDlg::OnInitDialog() {
  COVJorvoDialog::OnInitDialog();
  if (CWnd* link = GetDlgItem(IDC_LINK)) link->SetWindowText(m_control.GetLinkText().c_str());
  Reload();
  return TRUE;
}

// Hides the window instead of ending the dialog, so that Open can show the same window again.
void CJorvoNewsFeedDropdownDlg::OnCancel() { Close(); }

int CJorvoNewsFeedDropdownDlg::GetIndex() const {
  return m_view.Dialog().GetCurrentItem() != nullptr ? m_view.Dialog().SelectedIndex() : -1;
}

// Finds the message by id, not by row number. The pointer leads into m_messages and is valid only
// until Rebuild or a confirmed deletion changes that vector.
const TNewsFeedItem* CJorvoNewsFeedDropdownDlg::MessageOf(const INewsFeedItem* item) const {
  if (item == nullptr) return nullptr;
  for (const TNewsFeedItem& message : m_messages)
    if (message.id == item->GetId()) return &message;
  return nullptr;
}

// Chooses the row in this order: the message keepId, then the first unread one if firstUnread is
// set, else whatever the list selected itself. Callers pass -1 for "keep none". The old items are
// dropped, so item pointers taken before the call must not be used after it.
void CJorvoNewsFeedDropdownDlg::Rebuild(int keepId, bool firstUnread) {
  // The News Center lists the messages of presentation 1; a message shown
  // when the program ends (kind 5) is not among them. The feed's order is
  // kept: each message starts a second before the one above it.
  std::vector<TNewsFeedItem> all = m_control.GetMessages();
  m_messages.clear();
  m_items.RemoveAll();
  // Three messages without a start of their own get 4, 3, 2. The one extra keeps the counter above
  // 0, the value that stands for "no start" in a message.
  int64_t start = static_cast<int64_t>(all.size()) + 1;
  for (const TNewsFeedItem& message : all) {
    if (message.kind == 5) continue;
    auto* item = new COV_NewsFeedItem();
    item->SetId(message.id);
    item->SetTitle(message.title);
    item->SetText(message.text);
    // An address that fails this test is not given to the item, so the link button stays hidden
    // and FollowLink does nothing for it.
    if (newsfeed::IsOpenableUrl(message.url)) {
      item->SetLink(message.url);
      item->SetActionKind(1);
    }
    item->SetCategory(message.kind >= 1 && message.kind <= 3 ? message.kind : 0);
    item->SetPresentation(1);
    // The item's own start (its day, or the fetch); the counter only for a
    // message that has none, so the feed's order stays.
    item->SetStartTime(message.start != 0 ? message.start : start);
    --start;
    item->SetRead(m_control.IsMessageRead(message.id));
    m_items.Add(item);
    m_messages.push_back(message);
  }
  m_view.Fill(&m_items);
  m_view.UpdateSelection();
  COV_NewsFeedCenterDlg& list = m_view.Dialog();
  int pick = -1;
  // Searches the list's rows rather than m_messages, because SelectRow takes the list's own row
  // number and a message's start may place it elsewhere.
  for (int i = 0; i < list.ListRowCount() && pick < 0; ++i) {
    const INewsFeedItem* item = list.Row(i)->Item();
    if (item != nullptr && item->GetId() == keepId) pick = i;
  }
  for (int i = 0; firstUnread && i < list.ListRowCount() && pick < 0; ++i) {
    const INewsFeedItem* item = list.Row(i)->Item();
    if (item != nullptr && !item->IsRead()) pick = i;
  }
  // For row 0 and for no match (-1) the selection left by Fill and UpdateSelection stands.
  if (pick > 0) list.SelectRow(pick);
  list.UpdateCaption(list.SelectedIndex(), list.ListRowCount());
  ShowCurrent();
}

// Needs the created window and returns false without it. The content is rebuilt before showing,
// starting at the first unread message.
bool CJorvoNewsFeedDropdownDlg::Open(const RECT& anchor) {
  if (GetSafeHwnd() == nullptr) return false;
  Rebuild(-1, true);
  // Below the anchor, kept on the screen: moved left at its right edge, and
  // above the anchor when there is no room below.
  RECT own{};
  GetWindowRect(&own);
  const int width = own.right - own.left, height = own.bottom - own.top;
  const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN), screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
  int x = anchor.left, y = anchor.bottom;
  // On a 1920 wide screen a 500 wide window at 1600 would end at 2100, so it moves to 1420; one
  // wider than the screen starts at 0. On a 1080 high screen, 300 high under an anchor from 870 to
  // 900 would end at 1200, so it goes to 570. If it does not fit above either, it stays below.
  if (screenWidth > 0 && x + width > screenWidth) x = std::max(0, screenWidth - width);
  if (screenHeight > 0 && y + height > screenHeight && anchor.top - height >= 0) y = anchor.top - height;
  SetWindowPos(&CWnd::wndTop, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  ShowWindow(SW_SHOW);
  // The read count of the current row starts with the showing.
  m_view.Dialog().OnSelectionChanged();
  return true;
}

void CJorvoNewsFeedDropdownDlg::Close() {
  // A second Close on a hidden window stops here, so the view is told of a closing only when
  // something was open.
  if (GetSafeHwnd() == nullptr || !IsWindowVisible()) return;
  ShowWindow(SW_HIDE);
  // Closed, the button names no category any more.
  m_view.OnContainerClosed();
}

void CJorvoNewsFeedDropdownDlg::RefreshOpener(HWND opener, bool highlight) {
  // A skinned button gets the caption and its blinking from the view; any
  // other button only its caption (OnOpenerCaption).
  m_opener = opener;
  // A handle without a permanent CWnd, or one of another class, yields null here; the view then
  // has no button, and OnOpenerCaption sets the caption instead.
  m_view.AttachOpener(dynamic_cast<COV_UniButton*>(CWnd::FromHandlePermanent(opener)));
  // Without a window no Open or OnInitDialog has filled the list, yet the unread test below needs
  // its rows.
  if (GetSafeHwnd() == nullptr) Rebuild(-1, true);
  bool unread = false;
  for (int i = 0; i < m_view.Dialog().ListRowCount(); ++i) {
    const INewsFeedItem* item = m_view.Dialog().Row(i)->Item();
    unread = unread || (item != nullptr && !item->IsRead());
  }
  m_view.SetHighlight(highlight);
  m_view.UpdateOpener(!unread);

}

// Opens under m_anchor, else under the opener, else under the parent window. If none gives a
// rectangle it stays all zero and the window opens at the top left of the screen.
bool CJorvoNewsFeedDropdownDlg::OpenDropDown() {
  RECT anchor{};
  HWND below = m_anchor != nullptr ? m_anchor : m_opener;
  if (below == nullptr || !::GetWindowRect(below, &anchor)) {
    if (CWnd* owner = GetParent()) owner->GetWindowRect(&anchor);
  }
  return Open(anchor);
}

bool CJorvoNewsFeedDropdownDlg::IsOpen() const { return GetSafeHwnd() != nullptr && IsWindowVisible(); }

void CJorvoNewsFeedDropdownDlg::Reload() {
  const INewsFeedItem* current = m_view.Dialog().GetCurrentItem();
  // The id is read before Rebuild discards the items. If that message is gone, no unread one is
  // sought in its place.
  Rebuild(current != nullptr ? current->GetId() : -1, false);
}

void CJorvoNewsFeedDropdownDlg::ShowCurrent() {
  COV_NewsFeedCenterDlg& list = m_view.Dialog();
  const INewsFeedItem* current = list.GetCurrentItem();
  const TNewsFeedItem* message = MessageOf(current);
  std::wstring text = LoadText(kStrHint);
  bool link = false;
  if (message != nullptr) {
    text = MessageText(*message);
    // current cannot be null here: MessageOf returns null for a null item.
    link = !current->GetLink().empty();
  }
  const std::wstring* row = list.LayoutRow(list.SelectedIndex());
  m_row.SetMarkup(row != nullptr ? *row : std::wstring());
  // m_row is set before this test, so it matches the selection even while there is no window.
  if (GetSafeHwnd() == nullptr) return;
  SetDlgItemText(IDC_CAPTION, list.Caption().c_str());
  SetDlgItemText(IDC_MESSAGE, text.c_str());
  // The area is owner-drawn from m_row; the plain text set above is not what is painted, but what
  // GetControlText reads back. A changed row therefore needs its own repaint.
  if (CWnd* area = GetDlgItem(IDC_MESSAGE)) area->Invalidate(TRUE);
  if (CWnd* w = GetDlgItem(IDC_LINK)) w->ShowWindow(link ? SW_SHOW : SW_HIDE);
  if (CWnd* w = GetDlgItem(IDC_PREVIOUS)) w->EnableWindow(list.IsPreviousEnabled());
  if (CWnd* w = GetDlgItem(IDC_NEXT)) w->EnableWindow(list.IsNextEnabled());
  if (CWnd* w = GetDlgItem(IDC_DELETE)) w->EnableWindow(list.IsDeleteEnabled());
}

void CJorvoNewsFeedDropdownDlg::ShowPrevious() {
  m_view.Dialog().OnButtonClicked(COV_NewsFeedCenterDlg::kPrevious);
  ShowCurrent();
}

void CJorvoNewsFeedDropdownDlg::ShowNext() {
  m_view.Dialog().OnButtonClicked(COV_NewsFeedCenterDlg::kNext);
  ShowCurrent();
}

void CJorvoNewsFeedDropdownDlg::DeleteCurrent() {
  if (m_view.Dialog().GetCurrentItem() == nullptr) return;
  // The message is not removed here: the view reports code 8 to OnViewEvent, which drops it once
  // approval is 1.
  m_view.OnContainerControl(8);
  ShowCurrent();
}

void CJorvoNewsFeedDropdownDlg::OnViewEvent(INewsFeedView* /*sender*/, TNewsFeedViewEvent* event) {
  // The control turns the event into a command of its listeners (the
  // news-feed dialog carries it out) and deletes what was confirmed.
  m_control.OnViewEvent(event);
  if (event->code != 8 || event->approval != 1) return;
  for (INewsFeedItem* item : event->items) {
    const int id = item->GetId();
    m_messages.erase(std::remove_if(m_messages.begin(), m_messages.end(),
                                    [id](const TNewsFeedItem& message) { return message.id == id; }),
                     m_messages.end());
  }
}

bool CJorvoNewsFeedDropdownDlg::OnOpenerCaption(void* /*sender*/, int /*category*/, const std::wstring& caption) {
  // A skinned button with its window takes the caption from the view.
  const bool skinned = m_view.GetOpener() != nullptr && m_view.GetOpener()->GetSafeHwnd() != nullptr;
  // False means the caption was not set here, either because the skinned button shows it itself or
  // because there is no live window to set it on.
  if (skinned || m_opener == nullptr || !::IsWindow(m_opener)) return false;
  ::SetWindowTextW(m_opener, caption.c_str());
  ::InvalidateRect(m_opener, nullptr, FALSE);
  return true;
}

void CJorvoNewsFeedDropdownDlg::FollowLink() {
  const INewsFeedItem* item = m_view.Dialog().GetCurrentItem();
  if (item == nullptr || item->GetLink().empty()) return;
  m_view.Dialog().OnHyperlink(1, item->GetLink());
}

void CJorvoNewsFeedDropdownDlg::Update() { m_view.OnContainerControl(4); }

void CJorvoNewsFeedDropdownDlg::Help() { m_view.OnContainerControl(2); }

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
  // Reads the control's own style bit; IsWindowVisible would also be false whenever the dialog
  // itself is hidden.
  return w != nullptr && (w->GetStyle() & WS_VISIBLE) != 0;
}

LRESULT CJorvoNewsFeedDropdownDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kReadTimer) {
    m_view.Dialog().OnTimer(IsWindowVisible() != FALSE);
    return 0;
  }
  if (message == WM_DRAWITEM && wParam == IDC_MESSAGE && lParam != 0) {
    const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    // The dialog's own static background under the row.
    HBRUSH brush = reinterpret_cast<HBRUSH>(
        SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(draw->hDC), reinterpret_cast<LPARAM>(draw->hwndItem)));
    if (brush == nullptr) brush = ::GetSysColorBrush(COLOR_BTNFACE);
    ::FillRect(draw->hDC, &draw->rcItem, brush);
    // The list scrolled to its current row: that row on top, the rows after
    // it below, each in a band of the list's row height, parted by a line.
    const RECT all = draw->rcItem;
    const int band = COV_NewsFeedCenterDlg::kRowHeight;
    // The clip keeps a tall row inside its band; restoring the DC lifts it again, or the rows
    // below would be cut away.
    const int saved = ::SaveDC(draw->hDC);
    ::IntersectClipRect(draw->hDC, all.left, all.top, all.right, std::min<LONG>(all.bottom, all.top + band));
    // Each row keeps its right for its date cell.
    const LONG textRight = std::max<LONG>(all.left, all.right - COV_NewsFeedCenterDlg::kDateCellWidth);
    m_row.Draw(draw->hDC, RECT{all.left, all.top, textRight, all.bottom});
    ::RestoreDC(draw->hDC, saved);
    COV_NewsFeedCenterDlg& list = m_view.Dialog();
    // The date cells in the dialog's own font, whatever the rows selected.
    HGDIOBJ dialogFont = reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT));
    auto drawDate = [&](int index, const RECT& cell) {
      const int kept = ::SaveDC(draw->hDC);
      if (dialogFont != nullptr) ::SelectObject(draw->hDC, dialogFont);
      ::IntersectClipRect(draw->hDC, cell.left, cell.top, cell.right, std::min<LONG>(all.bottom, cell.bottom));
      list.DrawDateCell(index, draw->hDC, cell);
      ::RestoreDC(draw->hDC, kept);
    };
    drawDate(list.SelectedIndex(), RECT{all.left, all.top, all.right, all.top + band});
    HPEN pen = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
    int top = all.top + band;
    // Starts one band down with the row after the current one. With bands of 40 in an area 100
    // high, rows begin at 40 and 80, and the last is cut at 100.
    for (int i = list.SelectedIndex() + 1; list.GetRowCount() > 0 && i < list.ListRowCount() && top < all.bottom;
         ++i, top += band) {
      HGDIOBJ old = ::SelectObject(draw->hDC, pen);
      ::MoveToEx(draw->hDC, all.left, top - 2, nullptr);
      ::LineTo(draw->hDC, all.right, top - 2);
      ::SelectObject(draw->hDC, old);
      const std::wstring* markup = list.LayoutRow(i);
      CNewsRowView row;
      // A row without usable markup leaves its band empty: continue still advances i and top
      // together, so bands and row numbers keep matching for the click handling below.
      if (markup == nullptr || row.SetMarkup(*markup) != 0) continue;
      const int clip = ::SaveDC(draw->hDC);
      ::IntersectClipRect(draw->hDC, all.left, top, all.right, std::min<LONG>(all.bottom, top + band));
      row.Draw(draw->hDC, RECT{all.left, top, textRight, all.bottom});
      ::RestoreDC(draw->hDC, clip);
      drawDate(i, RECT{all.left, top, all.right, top + band});
    }
    ::DeleteObject(pen);
    return TRUE;
  }
  // STN_CLICKED has the same value as BN_CLICKED, 0, so clicks on the static message area come
  // through here as well.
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
        // A click on a row below the current one makes that row current.
        const int band = COV_NewsFeedCenterDlg::kRowHeight;
        if (at.y >= band) {
          // With bands of 40 and row 3 current, a click at y = 85 gives 85 / 40 = 2, hence row 5.
          // A click below the last row depends on SelectRow refusing the number; then nothing is
          // redrawn.
          const int row = m_view.Dialog().SelectedIndex() + at.y / band;
          if (m_view.Dialog().GetRowCount() > 0 && m_view.Dialog().SelectRow(row)) ShowCurrent();
          return 0;
        }
        // LinkAt only decides whether a link was hit; the address followed is the item's own,
        // which Rebuild has tested.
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
