// The folder chooser and the auto-completion pop-up on a real X server (the
// test command starts Xvfb), saved as pictures for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "appgui/AutoComplete.h"
#include "appgui/ChooseFolderDlg.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "config/SettingsEncoding.h"
#include "config/SettingsLibrary.h"
#include "platform/win32/gdi/Testing.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

using namespace infodlg_test;

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

class Artists : public IOvACValueSource {
 public:
  bool CopyFilterValues(int filter, std::vector<COvACValue>& values) override {
    values.clear();
    if (filter == 1)
      for (const wchar_t* name : {L"Rod Stewart", L"The Rolling Stones", L"Roxy Music", L"Abba"})
        values.push_back(COvACValue{OvOSAL::OvString(name), 1});
    return filter >= 0 && filter <= 2;
  }
};

TEST(FolderChooserX11, TheChooserAndTheSuggestionsOnX11) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  static Factory factory;
  OvConfigurationManager::SetFactory(&factory);
  App();
  COVGUIUtils utils;
  RegisterSkinnedControlsWithDesigner();
  MainWindow main;
  ASSERT_TRUE(main.Make());
  App().m_pMainWnd = &main;

  std::filesystem::create_directories(HostPath("Musik/Import"));
  g_regChooseDirectory_ImportCD = 0;
  g_regChooseDirectory_ImportCDPath = WinPath("Musik/Import/").c_str();
  const std::string png = sonvera::testing::ScreenshotPath("folder-chooser.png");
  bool saved = false;
  RECT box{};
  main.Script({[&](HWND dialog) {
                 ::RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
               },
               [&](HWND dialog) {
                 ::GetWindowRect(dialog, &box);
                 saved = sonvera::gdi::testing::SaveWindowPng(dialog, png);
                 ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
               }});
  CChooseFolderImportCDDlg chooser(nullptr);
  EXPECT_EQ(chooser.DoModal(), IDCANCEL);
  EXPECT_TRUE(saved);
  EXPECT_GT(box.right - box.left, 300);
  EXPECT_GT(std::filesystem::file_size(png), 1000u);

  // The suggestions under an edit, the second row highlighted.
  Artists artists;
  g_regcommon_AutoComplete = 1;
  COvACManager* manager = COvACManager::GetInstance();
  manager->SetValueSource(&artists);
  HWND edit = ::CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE | WS_BORDER, 20, 20, 240, 24, main.m_hWnd,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(edit, nullptr);
  ::SetForegroundWindow(main.m_hWnd);
  ::SetFocus(edit);
  manager->AttachAutoComplete(edit, 0, false, false);
  for (UINT key : {static_cast<UINT>('R'), static_cast<UINT>('O')}) {
    ::SendMessageW(edit, WM_CHAR, key, 0);
  }
  ::SendMessageW(edit, WM_KEYDOWN, VK_DOWN, 0);
  ::SendMessageW(edit, WM_KEYDOWN, VK_DOWN, 0);
  HWND popup = manager->GetPopup(edit);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(manager->GetSuggestions(edit).size(), 3u);
  ::RedrawWindow(popup, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  Pump();
  RECT client{};
  ::GetClientRect(popup, &client);
  const int row = client.bottom / 3;
  // The highlighted second row, the plain first row.
  EXPECT_EQ(sonvera::gdi::testing::ClientPixel(popup, client.right - 4, row + row / 2), ::GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(sonvera::gdi::testing::ClientPixel(popup, client.right - 4, row / 2), ::GetSysColor(COLOR_WINDOW));
  const std::string popupPng = sonvera::testing::ScreenshotPath("autocomplete-popup.png");
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(popup, popupPng));
  EXPECT_GT(std::filesystem::file_size(popupPng), 200u);
  ::DestroyWindow(edit);
  manager->SetValueSource(nullptr);

  App().m_pMainWnd = nullptr;
  main.DestroyWindow();
}

}  // namespace
