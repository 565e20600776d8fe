/*
 * Injects keys and clicks into the dialogs, reads back the texts their windows show, and builds
 * the folders they browse. Input goes through the headless user layer, while reading goes through
 * ordinary window messages and child enumeration.
 */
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
// Not overwritten: the program that runs under Xvfb sets it to 0.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

}  // namespace

void Type(const std::wstring& text) { hl::Type(text); }

void ClickAt(HWND hwnd, int x, int y, bool doubleClick, UINT modifier) {
  // The modifier is held down around the whole click and released afterwards, so later input is
  // not affected; 0 means a plain click.
  if (modifier) hl::Key(modifier, true);
  sonvera::controls::tests::raw::ClickScreen(sonvera::controls::tests::raw::ScreenOf(hwnd, x, y), doubleClick ? 2 : 1);
  if (modifier) hl::Key(modifier, false);
}

void ClickCenter(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  ClickAt(hwnd, r.right / 2, r.bottom / 2);
}

std::vector<std::wstring> ListItems(HWND list) {
  std::vector<std::wstring> out;
  LRESULT n = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    wchar_t buf[520];
    LRESULT len = SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
    // LB_GETTEXT returns a negative length on error; adding an empty string then keeps positions
    // equal to list indexes.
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
  // Files left by an earlier run would otherwise turn up in the listings the tests compare
  // exactly.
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
      // Only files advance the counter: for "a", "sub/", "b" the sizes are 100 and 200 bytes.
      f << std::string(100 * (++n), 'x');  // distinct sizes
    }
  }
  return sonvera::win32::HostToMappedPath(root.string());
}

}  // namespace sonvera::commdlg::tests
