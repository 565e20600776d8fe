/*
 * Measures, places and paints a framed text window that holds the mouse capture while it is
 * visible. Create makes the window and the font, SetText fixes the size with that font, and Show
 * places the window by that size, so they are called in this order. WindowProc turns clicks, a
 * lost capture, the timer and pointer moves into Show(false), and m_shown lets a repeated call
 * return early.
 */
#include "appgui/HelpText.h"

#include <algorithm>
#include <cwchar>

#include "platform/win32/nls/Locale.h"

namespace {

constexpr UINT_PTR kHideTimer = 1;

LPCTSTR PopupClass() {
  static LPCTSTR name = nullptr;
  if (name == nullptr) {
    name = AfxRegisterWndClass(CS_DROPSHADOW | CS_HREDRAW | CS_VREDRAW, ::LoadCursorW(nullptr, IDC_ARROW));
    // When the class with the drop shadow yields no name, the same class is tried without it.
    if (name == nullptr || name[0] == 0) name = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, ::LoadCursorW(nullptr, IDC_ARROW));
  }
  return name;
}

// The caller owns the returned font and has to delete it.
HFONT MakeFont(const LOGFONTW* given) {
  LOGFONTW lf{};
  if (given != nullptr) {
    lf = *given;
  } else {
    lf.lfHeight = 14;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::wcsncpy(lf.lfFaceName, L"Sans Serif", LF_FACESIZE - 1);
  }
  return ::CreateFontIndirectW(&lf);
}

// Joins a base letter and its combining mark into one character, so "a" followed by U+0308 becomes
// a single "ä". The first call only asks for the length; if it fails, the line is kept as it was.
std::wstring Composed(const std::wstring& line) {
  if (line.empty()) return line;
  const int n = FoldStringW(MAP_PRECOMPOSED, line.c_str(), static_cast<int>(line.size()), nullptr, 0);
  if (n <= 0) return line;
  std::wstring out(static_cast<size_t>(n), L'\0');
  FoldStringW(MAP_PRECOMPOSED, line.c_str(), static_cast<int>(line.size()), out.data(), n);
  return out;
}

}  // namespace

CStaticTopTextWnd::CStaticTopTextWnd() : m_back(::GetSysColor(COLOR_INFOBK)), m_text(::GetSysColor(COLOR_INFOTEXT)) {}

CStaticTopTextWnd::~CStaticTopTextWnd() {
  // The window goes before the font, so that no paint can still use a deleted font.
  if (GetSafeHwnd() != nullptr) DestroyWindow();
  if (m_font != nullptr) ::DeleteObject(m_font);
}

bool CStaticTopTextWnd::Create(CWnd* owner, COLORREF back, COLORREF text, const LOGFONTW* font, bool autoHide) {
  if (back != static_cast<COLORREF>(-1)) m_back = back;
  if (text != static_cast<COLORREF>(-1)) m_text = text;
  m_autoHide = autoHide;
  m_owner = owner;
  // A later call keeps the window and changes only its colours, font and hiding mode.
  if (m_notCreated) {
    if (!CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, PopupClass(), L"", WS_POPUP, 0, 0, 100, 100,
                  owner != nullptr ? owner->GetSafeHwnd() : nullptr, nullptr))
      return false;
    m_notCreated = false;
  }
  if (m_font != nullptr) ::DeleteObject(m_font);
  m_font = MakeFont(font);
  HDC dc = ::GetDC(m_hWnd);
  HGDIOBJ old = ::SelectObject(dc, m_font);
  TEXTMETRICW tm{};
  ::GetTextMetricsW(dc, &tm);
  ::SelectObject(dc, old);
  ::ReleaseDC(m_hWnd, dc);
  m_fontLineHeight = tm.tmHeight + tm.tmExternalLeading;
  return true;
}

std::vector<std::wstring> CStaticTopTextWnd::SplitLines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  lines.reserve(10);
  std::wstring line;
  auto finish = [&] {
    std::wstring composed = Composed(line);
    std::wstring expanded;
    for (wchar_t c : composed) {
      if (c == L'\t')
        expanded.append(8, L' ');
      else
        expanded += c;
    }
    lines.push_back(expanded);
    line.clear();
  };
  for (wchar_t c : text) {
    if (c == L'\r') continue;
    if (c == L'\n')
      finish();
    else
      line += c;
  }
  // What follows the last line feed is a line too: "a\n" gives "a" and an empty line, and an empty
  // text gives one empty line.
  finish();
  return lines;
}

bool CStaticTopTextWnd::SetText(const wchar_t* text) {
  m_lines.clear();
  if (text == nullptr || text[0] == 0) {
    m_width = m_height = 10;
    return false;
  }
  m_lines = SplitLines(text);
  int widest = 8, tallest = 0;
  HDC dc = ::GetDC(m_hWnd);
  HGDIOBJ old = m_font != nullptr ? ::SelectObject(dc, m_font) : nullptr;
  TEXTMETRICW tm{};
  ::GetTextMetricsW(dc, &tm);
  for (const std::wstring& line : m_lines) {
    SIZE extent{0, 0};
    ::GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(line.size()), &extent);
    widest = std::max(widest, static_cast<int>(extent.cx));
    tallest = std::max(tallest, static_cast<int>(extent.cy));
  }
  if (old != nullptr) ::SelectObject(dc, old);
  ::ReleaseDC(m_hWnd, dc);
  m_measuredLineHeight = std::max(tallest, static_cast<int>(tm.tmHeight)) - 2;
  m_lineStep = std::max(m_fontLineHeight, m_measuredLineHeight);
  const int textHeight = static_cast<int>(m_lines.size()) * m_lineStep;
  // Four pixels on either side of the widest line; Paint starts the text at x = 4.
  m_width = widest < 9 ? 16 : widest + 8;
  m_height = std::max(m_fontLineHeight, textHeight) + 12;
  return true;
}

POINT CStaticTopTextWnd::PlaceBesidePointer(POINT mouse, SIZE size, const RECT& desktop) {
  POINT at{mouse.x + 2, mouse.y + 18};
  // For a pointer at (1900, 1000), a size of 200 by 100 and a desktop of 1920 by 1080, the corner
  // moves from (1902, 1018) to (1698, 882). The window then ends 2 pixels left of the pointer and
  // 18 above it.
  if (at.y + size.cy >= desktop.bottom) at.y -= size.cy + 36;
  if (at.x + size.cx >= desktop.right) at.x -= size.cx + 4;
  return at;
}

void CStaticTopTextWnd::Show(bool show, const RECT* hotRect) {
  if (m_notCreated || GetSafeHwnd() == nullptr || show == m_shown) return;
  if (!show) {
    // Cleared before the capture is released: the release sends WM_CAPTURECHANGED, which calls
    // Show(false) again, and that call has to stop at the check above.
    m_shown = false;
    KillTimer(kHideTimer);
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
    ShowWindow(SW_HIDE);
    ::SetRectEmpty(&m_hot);
    return;
  }
  POINT mouse{};
  ::GetCursorPos(&mouse);
  RECT desktop{};
  ::GetWindowRect(::GetDesktopWindow(), &desktop);
  const POINT at = PlaceBesidePointer(mouse, SIZE{m_width, m_height}, desktop);
  const RECT placed{at.x, at.y, at.x + m_width, at.y + m_height};
  // The side on which the pointer starts; OnMouseMove hides the window once the pointer is on the
  // other one.
  m_cursorStartedOutside = ::PtInRect(&placed, mouse) == FALSE;
  m_shown = true;
  SetWindowPos(&CWnd::wndTopMost, at.x, at.y, m_width, m_height, SWP_NOACTIVATE);
  ShowWindow(SW_SHOWNOACTIVATE);
  ::SetCapture(m_hWnd);
  ::SetRectEmpty(&m_hot);
  if (m_autoHide) {
    if (hotRect != nullptr) m_hot = *hotRect;
    SetTimer(kHideTimer, 5000, nullptr);
  }
}

void CStaticTopTextWnd::OnMouseMove(POINT client) {
  if (!m_shown || !m_autoHide) return;
  if (::IsRectEmpty(&m_hot)) {
    RECT inside{};
    GetClientRect(&inside);
    const bool in = ::PtInRect(&inside, client) != FALSE;
    if (in == m_cursorStartedOutside) Show(false, nullptr);
  } else {
    // The hot rectangle is in screen coordinates, the mouse message in client coordinates.
    POINT screen = client;
    ::ClientToScreen(m_hWnd, &screen);
    if (!::PtInRect(&m_hot, screen)) Show(false, nullptr);
  }
}

void CStaticTopTextWnd::Paint(HDC dc) {
  RECT r{0, 0, m_width, m_height};
  HBRUSH frame = ::CreateSolidBrush(RGB(0, 0, 0));
  ::FillRect(dc, &r, frame);
  ::DeleteObject(frame);
  // One pixel smaller on each side, so the black fill below stays visible as the frame.
  RECT inside{1, 1, m_width - 1, m_height - 1};
  HBRUSH back = ::CreateSolidBrush(m_back);
  ::FillRect(dc, &inside, back);
  ::DeleteObject(back);
  HGDIOBJ old = m_font != nullptr ? ::SelectObject(dc, m_font) : nullptr;
  const int mode = ::SetBkMode(dc, TRANSPARENT);
  const COLORREF colour = ::SetTextColor(dc, m_text);
  int y = 6;
  for (const std::wstring& line : m_lines) {
    ::TextOutW(dc, 4, y, line.c_str(), static_cast<int>(line.size()));
    y += m_lineStep;
  }
  ::SetTextColor(dc, colour);
  ::SetBkMode(dc, mode);
  if (old != nullptr) ::SelectObject(dc, old);
}

LRESULT CStaticTopTextWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
      if (!m_notCreated) Show(false, nullptr);
      return 0;
    case WM_MOUSEMOVE:
      // With the capture held the pointer may be left of or above the window, so the halves are
      // read as signed: 0xFFFB is -5, not 65531.
      OnMouseMove(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
      return 0;
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lParam) != m_hWnd) Show(false, nullptr);
      return 0;
    case WM_TIMER:
      if (wParam == kHideTimer) {
        Show(false, nullptr);
        return 0;
      }
      break;
    // Paint covers the whole window, so erasing first would only make it flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(m_hWnd, &ps);
      Paint(dc);
      ::EndPaint(m_hWnd, &ps);
      return 0;
    }
    default: break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
