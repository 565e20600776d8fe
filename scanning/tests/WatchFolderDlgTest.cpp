// "Ordner überwachen" headless: the list box shows the added folders,
// "Entfernen" takes the chosen one away, a folder inside a listed one and
// one on a CD are refused with their messages, and Cancel keeps the
// library as it was (no library here: nothing is watched at all).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "appgui/tests/InfoDlgTestSupport.h"
#include "scanning/WatchFolderDlg.h"
#include "scanning/WatchFolders.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

using namespace infodlg_test;

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

int Count(HWND dialog) {
  return static_cast<int>(::SendDlgItemMessageW(dialog, CWatchFolderDlg::IDC_LIST, LB_GETCOUNT, 0, 0));
}
std::wstring Item(HWND dialog, int index) {
  wchar_t text[1024] = {};
  ::SendDlgItemMessageW(dialog, CWatchFolderDlg::IDC_LIST, LB_GETTEXT, static_cast<WPARAM>(index),
                        reinterpret_cast<LPARAM>(text));
  return text;
}

}  // namespace

TEST(WatchFolderDlg, TheListShowsAddsRefusesAndRemoves) {
  static Factory factory;
  OvConfigurationManager::SetFactory(&factory);
  App();
  RegisterSkinnedControlsWithDesigner();
  COVGUIUtils utils;
  MainWindow main;
  ASSERT_TRUE(main.Make());
  App().m_pMainWnd = &main;
  std::filesystem::create_directories(HostPath("Musik/Rock"));
  const std::wstring music = WinPath("Musik") + L"\\";

  std::vector<std::wstring> boxes;
  auto answerBox = [&](HWND box) {
    wchar_t text[1024] = {};
    for (HWND child = ::GetWindow(box, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
      ::GetWindowTextW(child, text, 1024);
      if (std::wstring(text).find(L"Ordner") != std::wstring::npos) boxes.push_back(text);
    }
    ::SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  };
  main.Script({
      [&](HWND dialog) {
        dynamic_cast<CWatchFolderDlg*>(CWnd::FromHandlePermanent(dialog))->AddFolder(music.c_str());
        EXPECT_EQ(1, Count(dialog));
        EXPECT_EQ(music, Item(dialog, 0));
        // Inside the listed folder: refused with the covering folder named.
        dynamic_cast<CWatchFolderDlg*>(CWnd::FromHandlePermanent(dialog))->AddFolder(WinPath("Musik/Rock").c_str());
      },
      answerBox,
      [&](HWND dialog) {
        EXPECT_EQ(1, Count(dialog));
        // A folder on no fixed disk (a drive letter nothing maps).
        dynamic_cast<CWatchFolderDlg*>(CWnd::FromHandlePermanent(dialog))->AddFolder(L"Q:\\Nirgends\\");
      },
      answerBox,
      [&](HWND dialog) {
        EXPECT_EQ(1, Count(dialog));
        ::SendDlgItemMessageW(dialog, CWatchFolderDlg::IDC_LIST, LB_SETCURSEL, 0, 0);
        ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(CWatchFolderDlg::IDC_BUTTON2, BN_CLICKED), 0);
        EXPECT_EQ(0, Count(dialog));
        ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      },
  });
  CWatchFolderDlg dialog(music.c_str(), &main);
  EXPECT_EQ(IDCANCEL, dialog.DoModal());
  EXPECT_FALSE(main.Exhausted());
  ASSERT_EQ(2u, boxes.size());
  EXPECT_EQ(L"Der Ordner \"" + music + L"\" inklusive aller Unterordner wird bereits \u00fcberwacht.", boxes[0]);
  EXPECT_EQ(0u, boxes[1].find(L"Es k\u00f6nnen nur Ordner auf lokalen Festplatten \u00fcberwacht werden."));
  EXPECT_TRUE(CWatchFolderMonitor::GetInstance().GetWatchedFolders().empty());
  App().m_pMainWnd = nullptr;
  main.DestroyWindow();
  Pump();
}
