// The headless backend and the choice of backend.

#include "platform/win32/user/Headless.h"

#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/win32/user/Input.h"
#include "platform/win32/user/detail/WindowManager.h"
#include "platform/win32/user/detail/X11Backend.h"

namespace sonvera::win32::user {

namespace {
// Chooses the process's backend, stands in for a screen with one in-memory record per top-level
// window, and injects synthetic input. The backend methods write those records under this lock,
// and State copies one out for inspection. The injection functions do not touch the records: they
// go through the Deliver functions, which queue events by the window manager's own state. Type
// builds on Key, so typed text takes the same path as single key presses.
std::mutex g_stateLock;  // taken inside the window manager's lock, never the other way round
std::map<HWND, HeadlessBackend::TopLevelState> g_state;
RECT g_work{0, 0, 1280, 984};
Backend* g_backend = nullptr;
}  // namespace

bool IsHeadless() {
  const char* forced = std::getenv("SONVERA_HEADLESS");
  // An empty value or "0" does not force headless mode, but neither does it force X11: the DISPLAY
  // test below still decides.
  if (forced && *forced && std::string(forced) != "0") return true;
  const char* display = std::getenv("DISPLAY");
  return !display || !*display;
}

Backend& CurrentBackend() {
  // X11 when there is a display (and SONVERA_HEADLESS does not say
  // otherwise), headless when there is none or it cannot be reached.
  static Backend* chosen = [] {
    if (!IsHeadless())
      if (Backend* x = MakeX11Backend()) return x;
    return static_cast<Backend*>(new HeadlessBackend);
  }();
  // The choice above is made once, on the first call, even when an override is already set. The
  // override is looked up on each call, so passing null to SetBackend brings the first choice
  // back.
  return g_backend ? *g_backend : *chosen;
}

// Only the pointer is kept, so the object must outlive its use as the backend.
void SetBackend(Backend* backend) { g_backend = backend; }

HeadlessBackend::HeadlessBackend() = default;

RECT HeadlessBackend::ScreenRect() { return RECT{0, 0, 1280, 1024}; }

RECT HeadlessBackend::WorkArea() {
  std::lock_guard<std::mutex> g(g_stateLock);
  return g_work;
}

void HeadlessBackend::SetWorkArea(const RECT& work) {
  std::lock_guard<std::mutex> g(g_stateLock);
  g_work = work;
}

uint64_t HeadlessBackend::NowMs() {
  using namespace std::chrono;
  // A steady clock does not jump when the system time is changed, so deadlines computed from it
  // hold. Only differences between two values mean anything.
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void HeadlessBackend::CreateTopLevel(HWND hwnd, const RECT& rect, DWORD, DWORD) {
  std::lock_guard<std::mutex> g(g_stateLock);
  // Starts from a fresh record, so a reused handle inherits no title, owner or present count.
  TopLevelState s;
  s.exists = true;
  s.rect = rect;
  g_state[hwnd] = s;
}

void HeadlessBackend::DestroyTopLevel(HWND hwnd) {
  std::lock_guard<std::mutex> g(g_stateLock);
  g_state.erase(hwnd);
}

void HeadlessBackend::ShowTopLevel(HWND hwnd, bool show, bool) {
  std::lock_guard<std::mutex> g(g_stateLock);
  // Indexing creates a default record for an unknown handle, so shown can be true while exists is
  // false. The other setters below behave the same way.
  g_state[hwnd].shown = show;
}

void HeadlessBackend::MoveTopLevel(HWND hwnd, const RECT& rect) {
  std::lock_guard<std::mutex> g(g_stateLock);
  g_state[hwnd].rect = rect;
}

void HeadlessBackend::SetTitle(HWND hwnd, const std::wstring& title) {
  std::lock_guard<std::mutex> g(g_stateLock);
  g_state[hwnd].title = title;
}

void HeadlessBackend::SetHints(HWND hwnd, HWND owner, DWORD, DWORD) {
  std::lock_guard<std::mutex> g(g_stateLock);
  g_state[hwnd].owner = owner;
}

void HeadlessBackend::Present(HWND hwnd, const RECT&) {
  std::lock_guard<std::mutex> g(g_stateLock);
  ++g_state[hwnd].presents;
}

HeadlessBackend::TopLevelState HeadlessBackend::State(HWND hwnd) {
  std::lock_guard<std::mutex> g(g_stateLock);
  auto it = g_state.find(hwnd);
  // Returns a copy, which later backend calls do not change. An unknown or destroyed window gives
  // the defaults, with exists false.
  return it == g_state.end() ? TopLevelState{} : it->second;
}

namespace headless {

void MouseMove(int x, int y, DWORD time) { DeliverMouseMove(POINT{x, y}, time); }

void MouseButton(UINT button, bool down, int x, int y, DWORD time) {
  DeliverMouseButton(button, down, POINT{x, y}, time);
}

void Click(UINT button, int x, int y, DWORD time) {
  // Both events are only queued; the target's thread handles them when it retrieves input. Two
  // clicks at one point within the double-click time can turn the second press into a double
  // click.
  DeliverMouseButton(button, true, POINT{x, y}, time);
  DeliverMouseButton(button, false, POINT{x, y}, time);
}

void Wheel(int delta, int x, int y, DWORD time) { DeliverMouseWheel(delta, false, POINT{x, y}, time); }

void Key(UINT vk, bool down, DWORD time) {
  UINT scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
  // The scan code alone is ambiguous: VK_LEFT and VK_NUMPAD4 share 0x4B, and this flag tells them
  // apart.
  bool extended = vk == VK_LEFT || vk == VK_RIGHT || vk == VK_UP || vk == VK_DOWN || vk == VK_HOME ||
                  vk == VK_END || vk == VK_PRIOR || vk == VK_NEXT || vk == VK_INSERT || vk == VK_DELETE ||
                  vk == VK_RCONTROL || vk == VK_RMENU || vk == VK_DIVIDE || vk == VK_LWIN || vk == VK_RWIN ||
                  vk == VK_APPS || (vk >= VK_VOLUME_MUTE && vk <= VK_MEDIA_PLAY_PAUSE);
  // Character 0 leaves it to TranslateMessage to derive the character from the key and the
  // modifier state.
  DeliverKey(vk, scan, extended, down, 0, time);
}

void Type(const std::wstring& text) {
  // Indexed by digit: '@' is at index 2, so it becomes the '2' key with shift.
  static const wchar_t* kShifted = L")!@#$%^&*(";
  for (wchar_t c : text) {
    UINT vk = 0;
    bool shift = false;
    if (c >= L'a' && c <= L'z') {
      // Letter keys use the capital's code: 'a' (97) becomes 65, 'A'.
      vk = static_cast<UINT>(c - 32);
    } else if (c >= L'A' && c <= L'Z') {
      vk = static_cast<UINT>(c);
      shift = true;
    } else if (c >= L'0' && c <= L'9') {
      vk = static_cast<UINT>(c);
    } else {
      for (int i = 0; i < 10; ++i)
        if (kShifted[i] == c) {
          vk = static_cast<UINT>(L'0' + i);
          shift = true;
        }
      struct P {
        wchar_t plain, shifted;
        UINT vk;
      };
      static const P oem[] = {{L';', L':', VK_OEM_1},   {L'=', L'+', VK_OEM_PLUS}, {L',', L'<', VK_OEM_COMMA},
                              {L'-', L'_', VK_OEM_MINUS}, {L'.', L'>', VK_OEM_PERIOD}, {L'/', L'?', VK_OEM_2},
                              {L'`', L'~', VK_OEM_3},   {L'[', L'{', VK_OEM_4},   {L'\\', L'|', VK_OEM_5},
                              {L']', L'}', VK_OEM_6},   {L'\'', L'"', VK_OEM_7}};
      for (const P& p : oem) {
        if (p.plain == c) vk = p.vk;
        if (p.shifted == c) {
          vk = p.vk;
          shift = true;
        }
      }
      if (c == L' ') vk = VK_SPACE;
      // Each of the two characters presses Enter, so a CR LF pair gives two presses.
      if (c == L'\r' || c == L'\n') vk = VK_RETURN;
      if (c == L'\t') vk = VK_TAB;
    }
    if (!vk) {
      // Not on the US keyboard: the character travels with a VK_PACKET press.
      DeliverKey(VK_PACKET, 0, false, true, c, 0);
      DeliverKey(VK_PACKET, 0, false, false, 0, 0);
      continue;
    }
    // Shift goes down before the key and up after it, because every queued event carries a
    // snapshot of the key state that translation reads later. Caps Lock is not considered: while
    // it is on, letters come out in the opposite case.
    if (shift) Key(VK_SHIFT, true);
    Key(vk, true);
    Key(vk, false);
    if (shift) Key(VK_SHIFT, false);
  }
}

}  // namespace headless

}  // namespace sonvera::win32::user
