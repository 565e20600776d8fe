// The default skin's gallery dialog on a real X server (the test command
// starts Xvfb around this program), saved for a person to look at.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/testing/TestEnv.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"
#include "skin/drawing/BeautyDialog.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/drawing/tests/BeautyDialogFixture.h"

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

TEST(SkinDialogX11, GalleryDialogUnderXvfb) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  COVGUIUtils utils;
  COV_BeautyDialog dialog;
  const std::vector<BYTE> bytes = dlgtest::DialogTemplate(WS_POPUP | WS_VISIBLE, 200, 150);
  ASSERT_TRUE(dlgtest::OpenGallery(&dialog, bytes));
  HWND hwnd = dialog.GetSafeHwnd();
  SetWindowPos(hwnd, nullptr, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  const std::string png = sonvera::testing::ScreenshotPath("skinned-dialog.png");
  ASSERT_TRUE(sonvera::gdi::testing::SaveWindowPng(hwnd, png));
  EXPECT_GT(std::filesystem::file_size(png), 5000u);
  // The window is the skin's 520 x 400 dialog with its background colour
  // family in the caption bar (not the system's dialog grey).
  RECT r;
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r.right - r.left, 520);
  EXPECT_EQ(r.bottom - r.top, 400);
  EXPECT_NE(sonvera::gdi::testing::ClientPixel(hwnd, 300, 12), GetSysColor(COLOR_BTNFACE));
  dialog.DestroyWindow();
}

}  // namespace
