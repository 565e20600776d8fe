/*
 * Implements the parent window that turns messages from controls into a list of comparable events,
 * together with helpers that read or print that list. A control's message reaches ParentProc,
 * which logs it and then picks the reply; custom draw is answered but not logged. The log, the
 * fixed answers and the handlers are globals shared by all RecordingParent objects, so creating a
 * second parent wipes what the first had collected.
 */
#include "platform/win32/commctrl/tests/TestUtil.h"

#include <cstdlib>
#include <map>
#include <sstream>

#include "platform/win32/commctrl/detail/Register.h"

namespace sonvera::commctrl::tests {

namespace {

// Runs while globals are initialised, ahead of the test bodies. The comma drops setenv's result
// and leaves 0 as the value.
const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 1), 0);

// Global because ParentProc is a plain callback that does not look up its RecordingParent.
std::vector<Event> g_events;
std::map<UINT, LRESULT> g_answers;
std::map<UINT, std::function<LRESULT(NMHDR*)>> g_handlers;

// The extra value recorded with a notification: what the test most
// often wants to compare for that code.
LONG_PTR ValueOf(NMHDR* h) {
  switch (h->code) {
    case UDN_DELTAPOS: {
      auto* ud = reinterpret_cast<NMUPDOWN*>(h);
      return ud->iDelta;
    }
    case DTN_DATETIMECHANGE: {
      auto* dt = reinterpret_cast<NMDATETIMECHANGE*>(h);
      if (dt->dwFlags == GDT_NONE) return -1;
      // Packs the date into decimal digits: year 1999, month 12, day 5 gives 19991205. No date
      // gives -1, which a packed date cannot equal.
      return dt->st.wYear * 10000 + dt->st.wMonth * 100 + dt->st.wDay;
    }
    case MCN_SELCHANGE:
    case MCN_SELECT: {
      auto* sc = reinterpret_cast<NMSELCHANGE*>(h);
      // Only the start of the selection is recorded, even when it spans several days.
      return sc->stSelStart.wYear * 10000 + sc->stSelStart.wMonth * 100 + sc->stSelStart.wDay;
    }
    case TTN_GETDISPINFOW:
    case TTN_SHOW:
    case TTN_POP:
      return static_cast<LONG_PTR>(h->idFrom);
    case TRBN_THUMBPOSCHANGING:
      return static_cast<LONG_PTR>(reinterpret_cast<NMTRBTHUMBPOSCHANGING*>(h)->dwPos);
    default:
      return 0;
  }
}

LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NOTIFY: {
      auto* h = reinterpret_cast<NMHDR*>(lParam);
      if (h->code == NM_CUSTOMDRAW) {
        // Not recorded (every paint sends several); answered by a handler if set.
        auto hf = g_handlers.find(h->code);
        return hf != g_handlers.end() ? hf->second(h) : CDRF_DODEFAULT;
      }
      // Tooltips identify tools, not controls: the id of the tool is recorded.
      int id = static_cast<int>(h->hwndFrom ? GetDlgCtrlID(h->hwndFrom) : 0);
      // Logged before a handler runs, so events that a handler triggers come after their cause.
      g_events.push_back(Event{msg, id, static_cast<int>(h->code), ValueOf(h)});
      auto hf = g_handlers.find(h->code);
      // A handler takes precedence over a fixed answer for the same code; with neither, the reply
      // is 0.
      if (hf != g_handlers.end()) return hf->second(h);
      auto it = g_answers.find(h->code);
      return it == g_answers.end() ? 0 : it->second;
    }
    case WM_DRAWITEM: {
      auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      g_events.push_back(Event{msg, static_cast<int>(di->CtlID), static_cast<int>(di->itemID),
                               static_cast<LONG_PTR>(di->itemData)});
      // Paints the item so the pixels show it was drawn: highlight when selected.
      FillRect(di->hDC, &di->rcItem,
               GetSysColorBrush((di->itemState & ODS_SELECTED) ? COLOR_HIGHLIGHT : COLOR_WINDOW));
      return TRUE;
    }
    case WM_HSCROLL:
    case WM_VSCROLL: {
      // lParam is null when the window's own scroll bar sent the message; id 0 then stands for no
      // control.
      int id = lParam ? GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) : 0;
      // Going through SHORT keeps the sign: 0xFFFF is recorded as -1, not 65535.
      g_events.push_back(Event{msg, id, LOWORD(wParam), static_cast<LONG_PTR>(static_cast<SHORT>(HIWORD(wParam)))});
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

const wchar_t* ParentClass() {
  // The local static registers the class on the first call; later parents reuse the name.
  static const wchar_t* name =
      sonvera::controls::tests::raw::RegisterTestClass(L"SonveraCommCtrlTestParent", ParentProc);
  return name;
}

}  // namespace

std::string Describe(const std::vector<Event>& events) {
  std::ostringstream s;
  for (const auto& e : events) {
    switch (e.msg) {
      case WM_NOTIFY: s << "NOTIFY id " << e.id << " code " << e.code << " value " << e.a; break;
      case WM_DRAWITEM: s << "DRAWITEM id " << e.id << " item " << e.code << " data " << e.a; break;
      case WM_HSCROLL: s << "HSCROLL id " << e.id << " code " << e.code << " pos " << e.a; break;
      case WM_VSCROLL: s << "VSCROLL id " << e.id << " code " << e.code << " pos " << e.a; break;
      default: s << "msg " << e.msg;
    }
    s << "\n";
  }
  return s.str();
}

RecordingParent::RecordingParent(int width, int height) {
  (void)kHeadless;
  RegisterCommonControlClasses();
  // Cleared before the window is created, so a message sent during creation is kept and old
  // handlers cannot answer it.
  g_events.clear();
  g_answers.clear();
  g_handlers.clear();
  hwnd_ = CreateWindowExW(0, ParentClass(), L"Common controls", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 60, 60,
                          width, height, nullptr, nullptr, nullptr, nullptr);
  SetActiveWindow(hwnd_);
  Pump();
}

RecordingParent::~RecordingParent() {
  DestroyWindow(hwnd_);
  // Handlers may capture a test's local variables, so they are dropped here and not left for the
  // next parent. g_events stays filled until the next constructor.
  g_answers.clear();
  g_handlers.clear();
  Pump();
}

HWND RecordingParent::Add(const wchar_t* cls, const wchar_t* text, DWORD style, int x, int y, int w, int h, int id) {
  // For a child window the menu argument carries the control id, which ParentProc reads back with
  // GetDlgCtrlID.
  HWND c = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, hwnd_,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
  Pump();
  return c;
}

std::vector<Event> RecordingParent::Events(UINT onlyMsg) const {
  std::vector<Event> out;
  for (const auto& e : g_events)
    if (!onlyMsg || e.msg == onlyMsg) out.push_back(e);
  return out;
}

std::vector<UINT> RecordingParent::Codes(int id) const {
  std::vector<UINT> out;
  for (const auto& e : g_events)
    if (e.msg == WM_NOTIFY && (id < 0 || e.id == id)) out.push_back(static_cast<UINT>(e.code));
  return out;
}

void RecordingParent::Clear() { g_events.clear(); }
void RecordingParent::Answer(UINT code, LRESULT result) { g_answers[code] = result; }
void RecordingParent::OnNotify(UINT code, std::function<LRESULT(NMHDR*)> f) { g_handlers[code] = std::move(f); }

int CountDark(HWND hwnd, RECT r) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      COLORREF c = Pixel(hwnd, x, y);
      // Dark means a channel sum below 300: grey 99 gives 297 and counts, grey 100 gives 300 and
      // does not.
      if (c != CLR_INVALID && GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 100) ++n;
    }
  return n;
}

}  // namespace sonvera::commctrl::tests
