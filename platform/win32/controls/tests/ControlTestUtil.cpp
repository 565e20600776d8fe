/*
 * Gives the control tests a parent window that records what its children tell it, and helpers that
 * feed input and read pixels. Input goes through the headless user layer and is followed by Pump,
 * so messages posted by it are handled before a helper returns. ParentProc writes each message of
 * interest into one shared record, which Parent filters by message or by control id. Record, item
 * height and colours are globals shared by all parents, so tests use one Parent at a time.
 */
#include "platform/win32/controls/tests/ControlTestUtil.h"

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"

namespace sonvera::controls::tests {

namespace {

// Tests draw into memory surfaces, never onto a display.
const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 1), 0);

std::vector<Note> g_notes;
// 0 leaves the item height as the control suggested it.
UINT g_measure = 0;
// Null means default colours; g_text is read only while a brush is set.
HBRUSH g_brush = nullptr;
COLORREF g_text = 0;

// Turns the messages into Notes. What code and pos hold depends on the message: notification code,
// scroll request and position, or itemID and itemState.
LRESULT ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND:
      g_notes.push_back(Note{msg, LOWORD(wParam), static_cast<int>(static_cast<SHORT>(HIWORD(wParam))), 0});
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL: {
      // A window's own scroll bar sends no control handle, so it is recorded with id 0.
      int id = lParam ? GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) : 0;
      // The position travels in 16 bits. The cast through SHORT keeps its sign: 0xFFF6 becomes
      // -10, not 65526.
      g_notes.push_back(Note{msg, id, LOWORD(wParam), static_cast<int>(static_cast<SHORT>(HIWORD(wParam)))});
      return 0;
    }
    case WM_DRAWITEM: {
      auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      g_notes.push_back(Note{msg, static_cast<int>(di->CtlID), static_cast<int>(di->itemID), static_cast<int>(di->itemState)});
      // Paints the item so pixels show what was asked: red when selected.
      FillRect(di->hDC, &di->rcItem, GetSysColorBrush((di->itemState & ODS_SELECTED) ? COLOR_HIGHLIGHT : COLOR_WINDOW));
      return TRUE;
    }
    case WM_MEASUREITEM: {
      auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      g_notes.push_back(Note{msg, static_cast<int>(mi->CtlID), static_cast<int>(mi->itemID), 0});
      // Rows with an odd index are one pixel taller: a height of 18 gives 18 for item 0 and 19 for
      // item 1. Index -1, used for a selection field, is taken out first and gets the plain 18.
      if (g_measure) mi->itemHeight = g_measure + (mi->itemID == static_cast<UINT>(-1) ? 0 : mi->itemID % 2);
      return TRUE;
    }
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      if (g_brush) {
        SetTextColor(reinterpret_cast<HDC>(wParam), g_text);
        SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        // The returned brush paints the control's background. It stays the property of whoever set
        // it and must live as long as the override.
        return reinterpret_cast<LRESULT>(g_brush);
      }
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

const wchar_t* ParentClass() {
  // The static runs the registration once, on first use; later parents share the class name.
  static const wchar_t* name = raw::RegisterTestClass(L"SonveraCtlTestParent", ParentProc);
  return name;
}

const char* CommandName(int code) {
  // Codes overlap between classes; the test's expectation tables use numbers,
  // this is only for reading failures.
  switch (code) {
    case 0: return "0(CLICKED)";
    case 1: return "1(SELCHANGE)";
    case 2: return "2(DBLCLK)";
    case 3: return "3";
    case 4: return "4";
    case 5: return "5";
    case 6: return "6";
    case 7: return "7(DROPDOWN)";
    case 8: return "8(CLOSEUP)";
    case 9: return "9(SELENDOK)";
    case 10: return "10(SELENDCANCEL)";
    case EN_SETFOCUS: return "EN_SETFOCUS";
    case EN_KILLFOCUS: return "EN_KILLFOCUS";
    case EN_CHANGE: return "EN_CHANGE";
    case EN_UPDATE: return "EN_UPDATE";
    case EN_MAXTEXT: return "EN_MAXTEXT";
    case EN_HSCROLL: return "EN_HSCROLL";
    case EN_VSCROLL: return "EN_VSCROLL";
    default: return "?";
  }
}

using raw::ScreenOf;

}  // namespace

std::string Describe(const Note& n) {
  std::ostringstream s;
  switch (n.msg) {
    case WM_COMMAND: s << "CMD " << n.id << " " << CommandName(n.code); break;
    case WM_HSCROLL: s << "HSCROLL " << n.id << " code " << n.code << " pos " << n.pos; break;
    case WM_VSCROLL: s << "VSCROLL " << n.id << " code " << n.code << " pos " << n.pos; break;
    case WM_DRAWITEM: s << "DRAWITEM " << n.id << " item " << n.code << " state " << n.pos; break;
    case WM_MEASUREITEM: s << "MEASUREITEM " << n.id << " item " << n.code; break;
    default: s << "msg " << n.msg;
  }
  return s.str();
}

std::string Describe(const std::vector<Note>& notes) {
  std::string out;
  for (const auto& n : notes) out += Describe(n) + "\n";
  return out;
}

Parent::Parent(int width, int height) {
  (void)kHeadless;
  RegisterStandardControls();
  // The record outlives the previous Parent, so it is emptied here rather than in the destructor.
  g_notes.clear();
  // WS_CLIPCHILDREN keeps the parent's own background painting off the controls.
  hwnd_ = CreateWindowExW(0, ParentClass(), L"Controls", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 100, 100, width,
                          height, nullptr, nullptr, nullptr, nullptr);
  SetActiveWindow(hwnd_);
  Pump();
}

Parent::~Parent() {
  // Takes the children down too. The overrides are reset after it, so messages sent during
  // destruction still find them, and the last Pump empties the queue for the next test.
  DestroyWindow(hwnd_);
  g_brush = nullptr;
  g_measure = 0;
  Pump();
}

HWND Parent::Add(const wchar_t* cls, const wchar_t* text, DWORD style, int x, int y, int w, int h, int id,
                 DWORD exStyle) {
  // For a child window the menu parameter carries the control id. The step over intptr_t widens
  // the int to pointer size first.
  HWND c = CreateWindowExW(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, hwnd_,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
  Pump();
  return c;
}

// Returns copies, so a result stays usable after Clear. An onlyMsg of 0 selects everything.
std::vector<Note> Parent::Notes(UINT onlyMsg) const {
  std::vector<Note> out;
  for (const auto& n : g_notes)
    if (!onlyMsg || n.msg == onlyMsg) out.push_back(n);
  return out;
}

std::vector<int> Parent::Codes(int id) const {
  std::vector<int> out;
  for (const auto& n : g_notes)
    if (n.msg == WM_COMMAND && n.id == id) out.push_back(n.code);
  return out;
}

void Parent::Clear() { g_notes.clear(); }
void Parent::SetMeasureHeight(UINT h) { g_measure = h; }
void Parent::SetColorOverride(HBRUSH brush, COLORREF text) {
  g_brush = brush;
  g_text = text;
}

// Runs until the queue is empty, including paint messages, but does not wait for timers that are
// not yet due.
void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// For timer-driven behaviour: keeps handling messages for the given time, with short sleeps so
// that it does not spin.
void PumpFor(int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Tests the condition before pumping, so one that already holds returns at once. After the timeout
// it is asked a last time, which counts a change made by the final Pump.
bool PumpUntil(const std::function<bool()>& pred, int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return pred();
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void Paint(HWND top) {
  // Covers the frame and all children, and draws before the call returns, so pixels can be read
  // right after.
  RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Pump();
}

namespace hl = sonvera::win32::user::headless;

void Down(HWND hwnd, int x, int y) {
  POINT p = ScreenOf(hwnd, x, y);
  // Moves the pointer first, so the control sees it arrive before the press.
  hl::MouseMove(p.x, p.y);
  hl::MouseButton(VK_LBUTTON, true, p.x, p.y);
  Pump();
}
void Move(HWND hwnd, int x, int y) {
  POINT p = ScreenOf(hwnd, x, y);
  hl::MouseMove(p.x, p.y);
  Pump();
}
// Sends no move of its own; a test that releases elsewhere calls Move first.
void Up(HWND hwnd, int x, int y) {
  POINT p = ScreenOf(hwnd, x, y);
  hl::MouseButton(VK_LBUTTON, false, p.x, p.y);
  Pump();
}
void Click(HWND hwnd, int x, int y) {
  Down(hwnd, x, y);
  Up(hwnd, x, y);
}
// The second click follows at once on the same spot, which is what makes it a double-click.
void DoubleClick(HWND hwnd, int x, int y) {
  Click(hwnd, x, y);
  Click(hwnd, x, y);
}
// Counts from the corner of the whole window, not the client area, so it can reach non-client
// parts such as window scroll bars.
void ClickWindow(HWND hwnd, int x, int y) {
  RECT wr;
  GetWindowRect(hwnd, &wr);
  hl::MouseMove(wr.left + x, wr.top + y);
  hl::MouseButton(VK_LBUTTON, true, wr.left + x, wr.top + y);
  Pump();
  hl::MouseButton(VK_LBUTTON, false, wr.left + x, wr.top + y);
  Pump();
}
void Key(UINT vk) {
  raw::Press(vk);
  Pump();
}
void KeyWith(UINT modifier, UINT vk) {
  raw::PressWith(modifier, vk);
  Pump();
}
void Type(const std::wstring& text) {
  hl::Type(text);
  Pump();
}

COLORREF Pixel(HWND hwnd, int x, int y) { return sonvera::gdi::testing::ClientPixel(hwnd, x, y); }

// Right and bottom edges are excluded, as usual for a RECT, so {2, 6, 11, 15} covers 9 x 9 = 81
// pixels. An empty rectangle gives 0.
int CountColor(HWND hwnd, RECT r, COLORREF c) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += Pixel(hwnd, x, y) == c;
  return n;
}

}  // namespace sonvera::controls::tests
