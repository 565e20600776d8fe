// The sign-in dialog on a real X server (the test command starts Xvfb),
// saved as a picture for a person to look at: a known account asking for
// its password, with the service's two links.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "appgui/SkinImages.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "online/albums/OvWebLogDlg.h"
#include "platform/win32/gdi/Testing.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

using namespace infodlg_test;

namespace {

// The last argument 1 replaces a value already in the environment, unlike a plain default, so the
// display is used even where headless running was preset.
const int kUseDisplay = setenv("SONVERA_HEADLESS", "0", 1);

TEST(OnlineAlbumsX11, SignInDialogScreenshot) {
  (void)kUseDisplay;
  // Stops before any window is made if the setting did not take effect.
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  static Factory factory;
  OvConfigurationManager::SetFactory(&factory);
  App();
  COVGUIUtils utils;
  RegisterSkinnedControlsWithDesigner();
  CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
  MainWindow main;
  ASSERT_TRUE(main.Make());
  App().m_pMainWnd = &main;

  COvWebLogDlg dialog(false, &main);
  dialog.m_strLogin = L"anna@example.org";
  dialog.m_bFixedLogin = true;
  dialog.m_nSavePassword = 1;
  dialog.SetLinks(L"http://127.0.0.1/password", L"http://127.0.0.1/info");
  dialog.SetCaption(L"Mein Online Album");
  const std::string png = sonvera::testing::ScreenshotPath("online-album-sign-in.png");
  bool saved = false;
  // Three steps in order: fill in the password and repaint at once through RDW_UPDATENOW, save the
  // picture, then cancel. Without the forced repaint the picture could miss the typed text.
  main.Script({[](HWND box) {
                 ::SetWindowTextW(::GetDlgItem(box, COvWebLogDlg::IDC_ZOMRA_PASSWORD), L"geheim");
                 ::RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
               },
               [&](HWND box) { saved = sonvera::gdi::testing::SaveWindowPng(box, png); },
               [](HWND box) { ::SendMessageW(box, WM_COMMAND, IDCANCEL, 0); }});
  EXPECT_EQ(IDCANCEL, dialog.DoModal());
  EXPECT_FALSE(main.Exhausted());
  EXPECT_TRUE(saved);
  std::ifstream in(png, std::ios::binary);
  char head[4] = {};
  in.read(head, 4);
  // A PNG file begins with the byte 0x89 followed by the letters PNG, so bytes 1 to 3 are
  // compared. If the file cannot be read, head stays zero and the check fails.
  EXPECT_EQ(std::string(head + 1, 3), "PNG");
  CSkinImageListMgr::SetErrorReporter(nullptr);
  // Cleared while the window still exists, so the application does not keep a pointer to a
  // destroyed one.
  App().m_pMainWnd = nullptr;
  main.DestroyWindow();
}

}  // namespace
