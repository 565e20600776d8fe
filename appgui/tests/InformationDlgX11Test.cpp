// The skinned message box on a real X server (the test command starts
// Xvfb): a question with the check box, the help button and four buttons,
// saved as a picture for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "appgui/ConfirmationDlg.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "platform/testing/Ocr.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/gdi/Testing.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

using namespace infodlg_test;

namespace {

// This program wants the display.
const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

TEST(InformationDlgX11, TheSkinnedQuestionOnX11) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  static Factory factory;
  OvConfigurationManager::SetFactory(&factory);
  App();
  COVGUIUtils utils;
  RegisterSkinnedControlsWithDesigner();
  CBaseInformationDlg<>::CreateStoredAnswers();
  MainWindow main;
  ASSERT_TRUE(main.Make());
  App().m_pMainWnd = &main;

  const std::string png = sonvera::testing::ScreenshotPath("message-box.png");
  bool saved = false;
  RECT box{};
  main.Script({[&](HWND dialog) {
                 ::RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
               },
               [&](HWND dialog) {
                 ::GetWindowRect(dialog, &box);
                 saved = sonvera::gdi::testing::SaveWindowPng(dialog, png);
                 ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED),
                                reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDYES)));
               }});
  const int answer = CBaseInformationDlg<>::ShowModal(
      L"Die Datei \"Sommer.mp3\" ist schreibgeschützt!\nMöchten Sie dennoch fortfahren?", 4711,
      MBX_YESALLNOALL | MB_ICONQUESTION | MB_HELP | MBX_OFFERDONTSHOW, IDYES, nullptr, nullptr);
  EXPECT_EQ(answer, IDYES);
  EXPECT_TRUE(saved);
  EXPECT_GT(box.right - box.left, 300);
  EXPECT_GT(std::filesystem::file_size(png), 1000u);
  // The message can be read off the picture: on the skin's dark ground it
  // is written light (the system's black could hardly be made out).
  const auto read = sonvera::testing::ReadPictureText(png);
  ASSERT_TRUE(read.ok) << read.error;
  for (const char* text : {"Die Datei \"Sommer.mp3\" ist schreibgesch\u00fctzt!", "dennoch fortfahren?"})
    EXPECT_TRUE(sonvera::testing::TextShows(read.text, text)) << "not read: " << text << "\n" << read.text;

  // The question before the library is deleted.
  const std::string deletePng = sonvera::testing::ScreenshotPath("database-delete.png");
  bool savedDelete = false;
  main.Script({[&](HWND dialog) {
                 ::RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
               },
               [&](HWND dialog) {
                 savedDelete = sonvera::gdi::testing::SaveWindowPng(dialog, deletePng);
                 ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
               }});
  bool playlists = true;
  EXPECT_FALSE(CDatabaseDeleteDlg::Ask(&playlists));
  EXPECT_TRUE(savedDelete);
  EXPECT_GT(std::filesystem::file_size(deletePng), 1000u);

  App().m_pMainWnd = nullptr;
  main.DestroyWindow();
  CBaseInformationDlg<>::DestroyStoredAnswers();
}

}  // namespace
