// The video monitor's size dialog in the default skin on a real X server
// (the test command starts Xvfb): the skin's layout makes every control
// the skin's own and places it below the skin's caption bar on the dark
// ground, and the fields still work as the template's: the up-down steps
// the width by the arrow key, the values are taken and checked.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "appgui/JorvoDialog.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/commctrl/UpDown.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Messages.h"
#include "skin/controls/Edit.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/controls/SpinButton.h"
#include "skin/controls/Static.h"
#include "skin/controls/UniButton.h"
#include "skin/drawing/GUIUtils.h"
#include "video/VideoMonitorSizeDlg.h"

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

void Pump() {
  MSG m;
  while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

class COwner : public CWnd {
 public:
  bool Make() {
    return CreateEx(0, AfxRegisterWndClass(0), L"Hauptfenster", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 900, 700,
                    nullptr, nullptr) != FALSE;
  }
};

// The control's place in the dialog's client area.
RECT PlaceIn(HWND dialog, HWND control) {
  RECT r{};
  ::GetWindowRect(control, &r);
  ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

bool Dark(COLORREF c) { return GetRValue(c) < 90 && GetGValue(c) < 90 && GetBValue(c) < 90; }

}  // namespace

TEST(VideoMonitorSizeDlgX11, TheDefaultSkinsLayoutSkinsAndPlacesEveryControlBelowTheCaptionBar) {
  (void)g_useDisplay;
  // The skin's drawing services (its name table and timers), as the
  // program has them.
  COVGUIUtils utils;
  RegisterSkinnedControlsWithDesigner();
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  const std::wstring skin = sonvera::win32::HostToMappedPath((program / "Skins" / "Default").string());
  ASSERT_TRUE(std::filesystem::exists(program / "Skins" / "Default" / "OVGUI" / "Dialogs" / "VideoMonitorSizeDlg.ini"));
  SetCurrentSkinFolder(skin.c_str());
  COwner owner;
  ASSERT_TRUE(owner.Make());
  CVideoMonitorSizeDlg dialog(&owner);
  dialog.m_width = 640;
  dialog.m_height = 480;
  ASSERT_TRUE(dialog.Create(CVideoMonitorSizeDlg::IDD, &owner));
  dialog.ShowWindow(SW_SHOW);
  dialog.UpdateWindow();
  Pump();
  HWND d = dialog.GetSafeHwnd();
  RECT client{};
  ::GetClientRect(d, &client);
  EXPECT_EQ(client.right, 500) << "the layout's size";
  EXPECT_EQ(client.bottom, 132);

  // Every control is the skin's, below the 24 pixels of the caption bar and
  // inside the dialog.
  const struct {
    UINT id;
    const char* kind;
    bool (*skinned)(CWnd*);
  } controls[] = {
      {CVideoMonitorSizeDlg::kGroupSize, "COV_Static", [](CWnd* w) { return dynamic_cast<COV_Static*>(w) != nullptr; }},
      {CVideoMonitorSizeDlg::kStaticTimes, "COV_Static", [](CWnd* w) { return dynamic_cast<COV_Static*>(w) != nullptr; }},
      {CVideoMonitorSizeDlg::kEditWidth, "COV_Edit", [](CWnd* w) { return dynamic_cast<COV_Edit*>(w) != nullptr; }},
      {CVideoMonitorSizeDlg::kEditHeight, "COV_Edit", [](CWnd* w) { return dynamic_cast<COV_Edit*>(w) != nullptr; }},
      {CVideoMonitorSizeDlg::kSpinWidth, "COV_SpinButtonCtrl",
       [](CWnd* w) { return dynamic_cast<COV_SpinButtonCtrl*>(w) != nullptr; }},
      {CVideoMonitorSizeDlg::kSpinHeight, "COV_SpinButtonCtrl",
       [](CWnd* w) { return dynamic_cast<COV_SpinButtonCtrl*>(w) != nullptr; }},
      {IDOK, "COV_UniButton", [](CWnd* w) { return dynamic_cast<COV_UniButton*>(w) != nullptr; }},
  };
  for (const auto& c : controls) {
    HWND control = ::GetDlgItem(d, static_cast<int>(c.id));
    ASSERT_NE(control, nullptr) << c.id;
    EXPECT_TRUE(c.skinned(CWnd::FromHandlePermanent(control))) << c.id << " is no " << c.kind;
    const RECT r = PlaceIn(d, control);
    EXPECT_GE(r.top, 24) << c.id << " lies under the caption bar";
    EXPECT_LE(r.right, client.right) << c.id;
    EXPECT_LE(r.bottom, client.bottom) << c.id;
    EXPECT_TRUE(::IsWindowVisible(control)) << c.id;
  }
  // The two fields side by side, the "x" between them, OK below them.
  const RECT width = PlaceIn(d, ::GetDlgItem(d, CVideoMonitorSizeDlg::kEditWidth));
  const RECT times = PlaceIn(d, ::GetDlgItem(d, CVideoMonitorSizeDlg::kStaticTimes));
  const RECT height = PlaceIn(d, ::GetDlgItem(d, CVideoMonitorSizeDlg::kEditHeight));
  const RECT ok = PlaceIn(d, ::GetDlgItem(d, IDOK));
  EXPECT_LE(width.right, times.left);
  EXPECT_LE(times.right, height.left);
  EXPECT_GE(ok.top, height.bottom);
  // The ground is the skin's dark one, in the caption bar and below it.
  EXPECT_TRUE(Dark(sonvera::gdi::testing::ClientPixel(d, 8, 100)))
      << "the ground at 8,100 is light: the system's look";
  EXPECT_TRUE(Dark(sonvera::gdi::testing::ClientPixel(d, 130, 122)));
  sonvera::testing::RunTool({"import", "-window", "root", sonvera::testing::ScreenshotPath("video-monitor-size-dialog.png")});

  // The values as given; the up-down is the width's: Up in its field adds
  // one.
  HWND widthEdit = ::GetDlgItem(d, CVideoMonitorSizeDlg::kEditWidth);
  HWND widthSpin = ::GetDlgItem(d, CVideoMonitorSizeDlg::kSpinWidth);
  EXPECT_EQ(LOWORD(::SendMessageW(widthSpin, UDM_GETPOS, 0, 0)), 640);
  EXPECT_EQ(reinterpret_cast<HWND>(::SendMessageW(widthSpin, UDM_GETBUDDY, 0, 0)), widthEdit);
  wchar_t text[16] = {};
  ::GetWindowTextW(widthEdit, text, 16);
  EXPECT_STREQ(text, L"640");
  ::SetFocus(widthEdit);
  ::SendMessageW(widthEdit, WM_KEYDOWN, VK_UP, 0);
  ::SendMessageW(widthEdit, WM_KEYUP, VK_UP, 0);
  Pump();
  ::GetWindowTextW(widthEdit, text, 16);
  EXPECT_STREQ(text, L"641") << "the arrow key steps the width";
  ::SetWindowTextW(::GetDlgItem(d, CVideoMonitorSizeDlg::kEditHeight), L"300");
  EXPECT_TRUE(dialog.UpdateData(TRUE));
  EXPECT_EQ(dialog.m_width, 641);
  EXPECT_EQ(dialog.m_height, 300);
  dialog.DestroyWindow();
  owner.DestroyWindow();
  SetCurrentSkinFolder(nullptr);
  Pump();
}
