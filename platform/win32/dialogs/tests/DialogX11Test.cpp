// Dialogs on a real X server (the test command starts Xvfb): the focus and
// keyboard cues of a dialog depend on whether a click or a key press opened
// it, and the first Tab shows them in the dialog and all its controls.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "platform/testing/XInput.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/user/Backend.h"
#include "platform/win32/user/UiState.h"

namespace {

namespace res = sonvera::win32::res;
using Clock = std::chrono::steady_clock;

// This program wants the display.
const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

constexpr int kOpen = 201, kCheck = 301, kOther = 302;

HWND g_dialog = nullptr;
std::vector<BYTE> g_template;
// WM_UPDATEUISTATE wParams each control of the dialog got.
std::map<HWND, std::vector<WPARAM>> g_updates;
WNDPROC g_buttonProc = nullptr;

LRESULT CALLBACK RecordingButton(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_UPDATEUISTATE) g_updates[hwnd].push_back(wParam);
  return CallWindowProcW(g_buttonProc, hwnd, msg, wParam, lParam);
}

INT_PTR CALLBACK SmallProc(HWND dialog, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_INITDIALOG) {
    for (int id : {kCheck, kOther, IDOK}) {
      HWND c = GetDlgItem(dialog, id);
      g_buttonProc = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrW(c, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordingButton)));
    }
    return TRUE;
  }
  return FALSE;
}

void OpenSmallDialog(HWND owner) {
  res::Dialog d;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE;
  d.x = 20;
  d.y = 20;
  d.cx = 160;
  d.cy = 80;
  d.title = L"Cues";
  d.font = res::DialogFont{};
  d.items = {
      res::AutoCheckBox(L"&First", kCheck, 7, 7, 80, 10, WS_TABSTOP),
      res::AutoCheckBox(L"&Second", kOther, 7, 22, 80, 10, WS_TABSTOP),
      res::DefPushButton(L"OK", IDOK, 100, 60, 50, 14, WS_GROUP),
  };
  g_template = res::BuildDialogTemplate(d);
  g_dialog = CreateDialogIndirectParamW(nullptr, reinterpret_cast<const DLGTEMPLATE*>(g_template.data()), owner,
                                        SmallProc, 0);
}

// The owner opens the dialog from its button's click, or from F2.
LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND && LOWORD(wParam) == kOpen && !g_dialog) OpenSmallDialog(hwnd);
  if (msg == WM_KEYDOWN && wParam == VK_F2 && !g_dialog) OpenSmallDialog(hwnd);
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Runs the queue (through the dialog's keyboard interface once it exists)
// until `done` holds, or 10 s pass.
bool PumpUntil(const std::function<bool()>& done) {
  for (auto until = Clock::now() + std::chrono::seconds(10); Clock::now() < until;) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (!g_dialog || !IsWindow(g_dialog) || !IsDialogMessageW(g_dialog, &m)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
      }
    }
    if (done()) return true;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  return done();
}

LRESULT Cues(HWND hwnd) { return SendMessageW(hwnd, WM_QUERYUISTATE, 0, 0); }

class DlgX11Cues : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)g_useDisplay;
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    ASSERT_STREQ(sonvera::win32::user::CurrentBackend().Name(), "x11");
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = L"DlgX11CueOwner";
    wc.hbrBackground = GetSysColorBrush(COLOR_3DFACE);
    RegisterClassExW(&wc);
    owner_ = CreateWindowExW(0, L"DlgX11CueOwner", L"Cue owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400,
                             300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner_, nullptr);
    open_ = CreateWindowExW(0, L"Button", L"Open", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 20, 20, 100, 30, owner_,
                            reinterpret_cast<HMENU>(static_cast<intptr_t>(kOpen)), nullptr, nullptr);
    ASSERT_NE(open_, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(owner_) && GetActiveWindow() == owner_; }));
    g_dialog = nullptr;
    g_updates.clear();
  }
  void TearDown() override {
    if (g_dialog && IsWindow(g_dialog)) DestroyWindow(g_dialog);
    g_dialog = nullptr;
    if (IsWindow(owner_)) DestroyWindow(owner_);
    PumpUntil([] { return true; });
  }
  HWND owner_ = nullptr;
  HWND open_ = nullptr;
};

TEST_F(DlgX11Cues, AClickedOpenHidesTheCuesUntilTheFirstTab) {
  RECT r;
  GetWindowRect(open_, &r);
  ASSERT_TRUE(sonvera::testing::XClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  ASSERT_TRUE(PumpUntil([] { return g_dialog != nullptr && IsWindowVisible(g_dialog); }));
  ASSERT_EQ(GetDlgCtrlID(GetFocus()), kCheck);
  EXPECT_EQ(Cues(g_dialog), UISF_HIDEFOCUS | UISF_HIDEACCEL);
  for (int id : {kCheck, kOther, IDOK}) EXPECT_EQ(Cues(GetDlgItem(g_dialog, id)), UISF_HIDEFOCUS | UISF_HIDEACCEL);

  g_updates.clear();
  ASSERT_TRUE(sonvera::testing::XPressKey("Tab"));
  ASSERT_TRUE(PumpUntil([] { return GetDlgCtrlID(GetFocus()) == kOther; }));
  EXPECT_EQ(Cues(g_dialog), UISF_HIDEACCEL);
  for (int id : {kCheck, kOther, IDOK}) {
    HWND c = GetDlgItem(g_dialog, id);
    EXPECT_EQ(Cues(c), UISF_HIDEACCEL) << id;
    ASSERT_EQ(g_updates[c].size(), 1u) << id;
    EXPECT_EQ(g_updates[c][0], MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS)) << id;
  }
  // The second Tab changes nothing more.
  ASSERT_TRUE(sonvera::testing::XPressKey("Tab"));
  ASSERT_TRUE(PumpUntil([] { return GetDlgCtrlID(GetFocus()) == IDOK; }));
  for (int id : {kCheck, kOther, IDOK}) EXPECT_EQ(g_updates[GetDlgItem(g_dialog, id)].size(), 1u) << id;
  // The owner's cues are its own.
  EXPECT_EQ(Cues(owner_), 0);
}

TEST_F(DlgX11Cues, AKeyedOpenShowsTheCuesAtOnce) {
  // A click on the owner's ground first (its X window takes the keyboard),
  // then the key that opens the dialog: the last input is the key.
  POINT ground{300, 200};
  ClientToScreen(owner_, &ground);
  ASSERT_TRUE(sonvera::testing::XClickAt(ground.x, ground.y));
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() == owner_; }));
  ASSERT_TRUE(sonvera::testing::XPressKey("F2"));
  ASSERT_TRUE(PumpUntil([] { return g_dialog != nullptr && IsWindowVisible(g_dialog); }));
  EXPECT_EQ(Cues(g_dialog), 0);
  for (int id : {kCheck, kOther, IDOK}) EXPECT_EQ(Cues(GetDlgItem(g_dialog, id)), 0) << id;
}

}  // namespace
