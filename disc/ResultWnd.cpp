/*
 * Keeps the log of a burn in a modeless, scrollable window and routes the kit's messages to
 * message boxes. AddLine and Clear change the lines and the document size, UpdateScrollBars and
 * UpdateMenu bring the window into step, and Paint draws the stored lines shifted by the scroll
 * position. Menu, caption and cancel end in WM_CLOSE, which hides the window and keeps the log.
 * Kit messages take another path: MsgCBFunc builds the text and ShowKitMessage gives it to the
 * installed handler or, without one, to a box.
 */
#include "disc/ResultWnd.h"

#include <algorithm>
#include <iterator>
#include <mutex>

#include "appgui/InformationDlg.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"

namespace res = sonvera::win32::res;

namespace {

// Guards g_handler, which may be replaced on one thread while another shows a message.
std::mutex g_handlerLock;
KitMessageHandler g_handler;

constexpr int kLineHeight = 16;
constexpr int kMargin = 4;

// Registers the dialog template and its menu once per process, however many windows are built. The
// dialog names the menu by ordinal, so both must be there before Create loads the template.
void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VSCROLL | WS_HSCROLL;
    d.cx = 300;
    d.cy = 140;
    d.title = L"Resultat Fenster";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    // Its menu bar: the log is cleared or the window closed (hidden).
    d.menu = res::SzOrOrd::Ord(static_cast<WORD>(CResult::IDR_MENU));
    if (::FindResourceW(nullptr, MAKEINTRESOURCEW(CResult::IDR_MENU), RT_MENU) == nullptr)
      sonvera::win32::RegisterResource(
          nullptr, RT_MENU, MAKEINTRESOURCEW(CResult::IDR_MENU), 0,
          res::BuildMenuTemplate({res::Popup(L"&Datei", {res::Item(L"Inhalt &l\u00f6schen", CResult::ID_CLEAR),
                                                        res::Separator(),
                                                        res::Item(L"&Schlie\u00dfen", CResult::ID_CLOSE)})}));
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(CResult::IDD), 0,
                                     res::BuildDialogTemplate(d));
  });
}

// Severities 2 and 3 share the red; any value not listed is drawn black like a note.
COLORREF ColourOf(int severity) {
  switch (severity) {
    case 1: return RGB(176, 96, 0);
    case 2:
    case 3: return RGB(200, 0, 0);
    default: return RGB(0, 0, 0);
  }
}

}  // namespace

// The template must be registered before Create looks it up. If Create fails, the object still
// collects lines, as AddLine and Clear work without a window.
CResult::CResult(CWnd* owner) : CJorvoDlg(IDD, owner), m_pOwner(owner) {
  RegisterTemplate();
  SetHelpTopicName(L"CD_Result");
  Create(IDD, owner);
  if (GetSafeHwnd() != nullptr) {
    ::ShowWindow(GetSafeHwnd(), SW_HIDE);
    UpdateScrollBars();
    UpdateMenu();
  }
}

CResult::~CResult() {
  m_lines.clear();
  // The window goes while this object is still a CResult, so messages sent during its destruction
  // can still reach this WindowProc.
  if (GetSafeHwnd() != nullptr) DestroyWindow();
}

int CResult::MsgCBFunc(const MsgStruct* message) {
  if (message == nullptr) return 0;
  const std::wstring text = KitMessageText(*message);
  if (message->count > 0) ShowKitMessage(message->kind, text);
  return 0;
}

void CResult::AddLine(int severity, const std::wstring& text) {
  HWND self = GetSafeHwnd();
  // A log text of several lines is one line of the window per line.
  std::size_t from = 0;
  // The test is <= so that an empty text still gives one empty line. For "a\nb" (3 characters) the
  // pieces start at 0 and 2; then from becomes 4 and the loop ends.
  while (from <= text.size()) {
    std::size_t end = text.find(L'\n', from);
    if (end == std::wstring::npos) end = text.size();
    Line line;
    line.text = text.substr(from, end - from);
    line.colour = ColourOf(severity);
    // Rectangles are kept unscrolled. The first line has top 4 and gives a document height of 4 +
    // 16 + 4 = 24; the second has top 20 and gives 40.
    const int top = kMargin + static_cast<int>(m_lines.size()) * kLineHeight;
    // An estimate of 7 pixels per character, not a measurement: 10 characters give 70 + 8 = 78.
    const int width = static_cast<int>(line.text.size()) * 7 + 2 * kMargin;
    line.rect = RECT{kMargin, top, kMargin + width, top + kLineHeight};
    m_docWidth = std::max(m_docWidth, width + kMargin);
    m_docHeight = top + kLineHeight + kMargin;
    m_lines.push_back(line);
    from = end + 1;
  }
  // One entry per call, with its newlines, while m_lines holds one entry per drawn line.
  m_texts.push_back(text);
  if (self == nullptr) return;
  // Also refreshes the client size, which the ScrollTo below depends on.
  UpdateScrollBars();
  UpdateMenu();
  // The log shows itself once it holds an error: the user sees why a
  // write failed; a write that went well keeps it hidden.
  if (severity >= 2 && !::IsWindowVisible(self)) {
    RECT over{};
    if (m_pOwner != nullptr && m_pOwner->GetSafeHwnd() != nullptr && ::GetWindowRect(m_pOwner->GetSafeHwnd(), &over))
      ::SetWindowPos(self, nullptr, over.left + 16, over.top + 16, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::ShowWindow(self, SW_SHOWNOACTIVATE);
  }
  // The newest line in view.
  ScrollTo(m_scrollX, std::max(0, m_docHeight - m_clientHeight));
  ::InvalidateRect(self, nullptr, TRUE);
  ::UpdateWindow(self);
}

void CResult::Clear() {
  m_lines.clear();
  m_texts.clear();
  m_docWidth = m_docHeight = 0;
  m_scrollX = m_scrollY = 0;
  UpdateScrollBars();
  UpdateMenu();
  if (GetSafeHwnd() != nullptr) ::InvalidateRect(GetSafeHwnd(), nullptr, TRUE);
}

// "Inhalt löschen" is grayed while there is nothing to clear: when the
// window opens and after it was cleared.
void CResult::UpdateMenu() {
  HWND self = GetSafeHwnd();
  HMENU menu = self != nullptr ? ::GetMenu(self) : nullptr;
  if (menu == nullptr) return;
  const UINT state = m_lines.empty() ? MF_GRAYED : MF_ENABLED;
  // Leaves when the gray state already fits, so the menu bar is not redrawn for each added line.
  if ((::GetMenuState(menu, ID_CLEAR, MF_BYCOMMAND) & MF_GRAYED) == (state & MF_GRAYED)) return;
  ::EnableMenuItem(menu, ID_CLEAR, MF_BYCOMMAND | state);
  ::DrawMenuBar(self);
}

// Reads the client size, pulls the scroll position back into range and sets both bars. It must run
// after each change of the document or window size, because ScrollTo and the page steps use the
// sizes stored here.
void CResult::UpdateScrollBars() {
  HWND self = GetSafeHwnd();
  if (self == nullptr) return;
  RECT client{};
  ::GetClientRect(self, &client);
  m_clientWidth = client.right - client.left;
  m_clientHeight = client.bottom - client.top;
  const int rangeY = m_docHeight - m_clientHeight;
  const int rangeX = m_docWidth - m_clientWidth;
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  if (rangeY <= 0) m_scrollY = 0;
  if (rangeX <= 0) m_scrollX = 0;
  m_scrollY = std::clamp(m_scrollY, 0, std::max(0, rangeY));
  m_scrollX = std::clamp(m_scrollX, 0, std::max(0, rangeX));
  // Windows ends the thumb's travel at nMax - nPage + 1. A document of 200 in a client height of
  // 120 gives 199 - 120 + 1 = 80, the same as rangeY.
  info.nMax = std::max(0, m_docHeight - 1);
  info.nPage = static_cast<UINT>(std::max(0, m_clientHeight));
  info.nPos = m_scrollY;
  ::SetScrollInfo(self, SB_VERT, &info, TRUE);
  ::EnableScrollBar(self, SB_VERT, rangeY > 0 ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
  info.nMax = std::max(0, m_docWidth - 1);
  info.nPage = static_cast<UINT>(std::max(0, m_clientWidth));
  info.nPos = m_scrollX;
  ::SetScrollInfo(self, SB_HORZ, &info, TRUE);
  ::EnableScrollBar(self, SB_HORZ, rangeX > 0 ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
}

// Clamps its target, so callers may pass positions outside the document. An unchanged position
// causes no repaint.
void CResult::ScrollTo(int x, int y) {
  x = std::clamp(x, 0, std::max(0, m_docWidth - m_clientWidth));
  y = std::clamp(y, 0, std::max(0, m_docHeight - m_clientHeight));
  if (x == m_scrollX && y == m_scrollY) return;
  m_scrollX = x;
  m_scrollY = y;
  HWND self = GetSafeHwnd();
  ::SetScrollPos(self, SB_VERT, m_scrollY, TRUE);
  ::SetScrollPos(self, SB_HORZ, m_scrollX, TRUE);
  ::InvalidateRect(self, nullptr, TRUE);
}

// Fills the whole client area itself, which is why WM_ERASEBKGND is answered with 1: a separate
// erase would only add flicker.
void CResult::Paint() {
  HWND self = GetSafeHwnd();
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(self, &ps);
  RECT client{};
  ::GetClientRect(self, &client);
  ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  ::SetBkMode(dc, TRANSPARENT);
  HGDIOBJ oldFont = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(self, WM_GETFONT, 0, 0)));
  for (const Line& line : m_lines) {
    RECT at = line.rect;
    ::OffsetRect(&at, -m_scrollX, -m_scrollY);
    RECT meet{};
    if (!::IntersectRect(&meet, &at, &client)) continue;
    ::SetTextColor(dc, line.colour);
    ::DrawTextW(dc, line.text.c_str(), static_cast<int>(line.text.size()), &at, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
  }
  if (oldFont != nullptr) ::SelectObject(dc, oldFont);
  ::EndPaint(self, &ps);
}

LRESULT CResult::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_CLOSE:
      ::ShowWindow(GetSafeHwnd(), SW_HIDE);
      if (m_pOwner != nullptr && m_pOwner->GetSafeHwnd() != nullptr) ::SetFocus(m_pOwner->GetSafeHwnd());
      return 0;
    case WM_SIZE:
      // A minimised window has no useful client size to store for the page steps.
      if (wParam != SIZE_MINIMIZED) UpdateScrollBars();
      break;
    case WM_VSCROLL: {
      int y = m_scrollY;
      switch (LOWORD(wParam)) {
        // Line steps snap to multiples of 16. From 40, up gives 39 / 16 * 16 = 32 and down gives
        // (2 + 1) * 16 = 48; from 0, up stays at 0.
        case SB_LINEUP: y = ((m_scrollY - 1) / kLineHeight) * kLineHeight; break;
        case SB_LINEDOWN: y = (m_scrollY / kLineHeight + 1) * kLineHeight; break;
        case SB_PAGEUP: y -= m_clientHeight; break;
        case SB_PAGEDOWN: y += m_clientHeight; break;
        case SB_TOP: y = 0; break;
        case SB_BOTTOM: y = m_docHeight; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: y = static_cast<short>(HIWORD(wParam)); break;
        default: break;
      }
      ScrollTo(m_scrollX, y);
      return 0;
    }
    case WM_HSCROLL: {
      int x = m_scrollX;
      switch (LOWORD(wParam)) {
        case SB_LINELEFT: x -= 2; break;
        case SB_LINERIGHT: x += 2; break;
        case SB_PAGELEFT: x -= m_clientWidth; break;
        case SB_PAGERIGHT: x += m_clientWidth; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: x = static_cast<short>(HIWORD(wParam)); break;
        default: break;
      }
      ScrollTo(x, m_scrollY);
      return 0;
    }
    default:
      break;
  }
  return CJorvoDlg::WindowProc(message, wParam, lParam);
}

BOOL CResult::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case ID_CLEAR: Clear(); return TRUE;
    case ID_CLOSE: ::SendMessageW(GetSafeHwnd(), WM_CLOSE, 0, 0); return TRUE;
    default: break;
  }
  return CJorvoDlg::OnCommand(wParam, lParam);
}

// Cancelling hides the window like closing does, so the log survives it.
void CResult::OnCancel() { ::SendMessageW(GetSafeHwnd(), WM_CLOSE, 0, 0); }

// ---- kit messages in boxes ----

KitMessageHandler SetKitMessageHandler(KitMessageHandler handler) {
  // The swap happens under one lock. The former handler is returned so that the caller can put it
  // back; an empty handler brings the message boxes back.
  std::lock_guard<std::mutex> hold(g_handlerLock);
  KitMessageHandler previous = std::move(g_handler);
  g_handler = std::move(handler);
  return previous;
}

void ShowKitMessage(int kind, const std::wstring& text) {
  unsigned caption = 0;
  UINT icon = 0;
  switch (kind) {
    case 0: caption = kMsgNote; icon = MB_ICONINFORMATION; break;
    case 1: caption = kMsgWarning; icon = MB_ICONWARNING; break;
    case 2: caption = kMsgError; icon = MB_ICONERROR; break;
    case 3: caption = kMsgSevere; icon = MB_ICONERROR; break;
    // Other kinds leave before any text is loaded, and the handler does not hear of them either.
    default: return;
  }
  const std::wstring captionText = BurnMessageEntry(caption);
  const std::wstring shown = FormatTypedMessage(kMsgKitText, {text});
  KitMessageHandler handler;
  {
    std::lock_guard<std::mutex> hold(g_handlerLock);
    // A copy is called after the lock is released, so the handler may itself call
    // SetKitMessageHandler without a deadlock.
    handler = g_handler;
  }
  if (handler) {
    handler(kind, captionText, shown);
    return;
  }
  CWnd* main = AfxGetMainWnd();
  CBaseInformationDlg<>::ShowFromAnyThread(shown.c_str(), 0, MB_OK | MB_TASKMODAL | icon, -1, main,
                                           captionText.c_str());
}

int ShowTypedMessageBox(CWnd* owner, UINT type, unsigned captionId, unsigned textId, int count,
                        const std::vector<TypedArg>& args) {
  const std::wstring caption = BurnMessageEntry(captionId);
  const std::wstring text = LoadTypedMessage(2048, textId, count, args);
  // The arrow is shown while the box is up; the former cursor returns afterwards.
  HCURSOR previous = ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  const int answer = CBaseInformationDlg<>::ShowFromAnyThread(text.c_str(), textId, type, -1, owner, caption.c_str());
  ::SetCursor(previous);
  return answer;
}
