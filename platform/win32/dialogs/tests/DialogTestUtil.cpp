#include "platform/win32/dialogs/tests/DialogTestUtil.h"

#include <cstdlib>

#include "platform/win32/user/Headless.h"

namespace sonvera::dialogs::tests {

namespace hl = sonvera::win32::user::headless;

namespace {
const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 1), 0);

std::vector<std::function<void(HWND)>> g_steps;
size_t g_next = 0;
bool g_disabledSeen = false;

LRESULT OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ENTERIDLE && wParam == MSGF_DIALOGBOX) {
    HWND dialog = reinterpret_cast<HWND>(lParam);
    if (!IsWindowEnabled(hwnd)) g_disabledSeen = true;
    if (g_next < g_steps.size()) {
      g_steps[g_next++](dialog);
    } else {
      EndDialog(dialog, kScriptExhausted);
    }
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

const wchar_t* OwnerClass() {
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = L"DlgTestOwner";
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    return RegisterClassExW(&wc) != 0;
  }();
  (void)registered;
  return L"DlgTestOwner";
}
}  // namespace

Owner::Owner() {
  (void)kHeadless;
  hwnd_ = CreateWindowExW(0, OwnerClass(), L"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 600, 400, nullptr,
                          nullptr, nullptr, nullptr);
  g_steps.clear();
  g_next = 0;
  g_disabledSeen = false;
}

Owner::~Owner() {
  if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
  g_steps.clear();
}

void Owner::Script(std::vector<std::function<void(HWND)>> steps) {
  g_steps = std::move(steps);
  g_next = 0;
}

bool Owner::WasDisabledDuringLoop() const { return g_disabledSeen; }

void PumpDialog(HWND dialog) {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (!IsWindow(dialog) || !IsDialogMessageW(dialog, &m)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }
}

void Press(UINT vk) {
  hl::Key(vk, true);
  hl::Key(vk, false);
}

void PressWith(UINT modifier, UINT vk) {
  hl::Key(modifier, true);
  Press(vk);
  hl::Key(modifier, false);
}

void ClickCenter(HWND hwnd) {
  RECT r;
  GetWindowRect(hwnd, &r);
  int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  hl::MouseMove(x, y);
  hl::MouseButton(VK_LBUTTON, true, x, y);
  hl::MouseButton(VK_LBUTTON, false, x, y);
}

RECT ClientRectOf(HWND control) {
  RECT r;
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

}  // namespace sonvera::dialogs::tests
