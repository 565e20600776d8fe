#include "platform/win32/commdlg/tests/CommDlgTestUtil.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/user/Headless.h"

namespace sonvera::commdlg::tests {

namespace hl = sonvera::win32::user::headless;

namespace {
const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

std::vector<std::function<void(HWND)>> g_steps;
size_t g_next = 0;
bool g_exhausted = false;

LRESULT OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ENTERIDLE && wParam == MSGF_DIALOGBOX) {
    HWND dialog = reinterpret_cast<HWND>(lParam);
    if (g_next < g_steps.size()) {
      g_steps[g_next++](dialog);
      // The modal loop reports idle time again only after it waited for a
      // new message; a one-shot timer makes sure one comes.
      if (IsWindow(hwnd)) SetTimer(hwnd, 0xC0DE, 1, nullptr);
    } else {
      g_exhausted = true;
      EndDialog(dialog, kScriptExhausted);
    }
    return 0;
  }
  if (msg == WM_TIMER && wParam == 0xC0DE) {
    KillTimer(hwnd, 0xC0DE);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

const wchar_t* OwnerClass() {
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = L"CdlgTestOwner";
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    return RegisterClassExW(&wc) != 0;
  }();
  (void)registered;
  return L"CdlgTestOwner";
}
}  // namespace

Owner::Owner() {
  (void)kHeadless;
  hwnd_ = CreateWindowExW(0, OwnerClass(), L"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 700, 500, nullptr,
                          nullptr, nullptr, nullptr);
  g_steps.clear();
  g_next = 0;
  g_exhausted = false;
}

Owner::~Owner() {
  if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
  g_steps.clear();
}

void Owner::Script(std::vector<std::function<void(HWND)>> steps) {
  g_steps = std::move(steps);
  g_next = 0;
  g_exhausted = false;
}

bool Owner::Exhausted() const { return g_exhausted; }

void Press(UINT vk) {
  hl::Key(vk, true);
  hl::Key(vk, false);
}

void PressWith(UINT modifier, UINT vk) {
  hl::Key(modifier, true);
  Press(vk);
  hl::Key(modifier, false);
}

void Type(const std::wstring& text) { hl::Type(text); }

void ClickAt(HWND hwnd, int x, int y, bool doubleClick, UINT modifier) {
  POINT p{x, y};
  ClientToScreen(hwnd, &p);
  if (modifier) hl::Key(modifier, true);
  hl::MouseMove(p.x, p.y);
  hl::MouseButton(VK_LBUTTON, true, p.x, p.y);
  hl::MouseButton(VK_LBUTTON, false, p.x, p.y);
  if (doubleClick) {
    hl::MouseButton(VK_LBUTTON, true, p.x, p.y);
    hl::MouseButton(VK_LBUTTON, false, p.x, p.y);
  }
  if (modifier) hl::Key(modifier, false);
}

void ClickCenter(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  ClickAt(hwnd, r.right / 2, r.bottom / 2);
}

std::wstring TextOf(HWND hwnd) {
  int n = GetWindowTextLengthW(hwnd);
  std::wstring s(static_cast<size_t>(n) + 1, L'\0');
  GetWindowTextW(hwnd, s.data(), n + 1);
  s.resize(static_cast<size_t>(n));
  return s;
}

std::vector<std::wstring> ListItems(HWND list) {
  std::vector<std::wstring> out;
  LRESULT n = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    wchar_t buf[520];
    LRESULT len = SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
    out.emplace_back(buf, len > 0 ? static_cast<size_t>(len) : 0);
  }
  return out;
}

namespace {
BOOL CollectStatic(HWND child, LPARAM lParam) {
  wchar_t cls[32];
  GetClassNameW(child, cls, 32);
  if (std::wstring(cls) == L"Static") {
    auto* out = reinterpret_cast<std::wstring*>(lParam);
    std::wstring t = TextOf(child);
    if (!t.empty()) *out += (out->empty() ? L"" : L"\n") + t;
  }
  return TRUE;
}
}  // namespace

std::wstring MessageText(HWND box) {
  std::wstring out;
  EnumChildWindows(box, CollectStatic, reinterpret_cast<LPARAM>(&out));
  return out;
}

std::wstring MakeTree(const std::string& name, const std::vector<std::string>& entries) {
  namespace fs = std::filesystem;
  fs::path root = fs::path(sonvera::testing::TestRoot()) / name;
  fs::remove_all(root);
  fs::create_directories(root);
  size_t n = 0;
  for (const auto& e : entries) {
    fs::path p = root / e;
    if (!e.empty() && e.back() == '/') {
      fs::create_directories(p);
    } else {
      fs::create_directories(p.parent_path());
      std::ofstream f(p, std::ios::binary);
      f << std::string(100 * (++n), 'x');  // distinct sizes
    }
  }
  return sonvera::win32::HostToMappedPath(root.string());
}

}  // namespace sonvera::commdlg::tests
