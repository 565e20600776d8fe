// A progress dialog and the first-start wizard's two pages on a real X
// server (the test command starts Xvfb), saved as pictures for a person to
// look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/FirstStart.h"
#include "appgui/ProgressDlg.h"
#include "app/tests/X11TestSupport.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "platform/testing/LabelFit.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"
#include "skin/controls/PeakMeter.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

using namespace infodlg_test;
using appx11::ExpectPicture;
using appx11::g_useDisplay;

namespace {

void Settle(HWND window) {
  ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  for (int i = 0; i < 20; ++i) {
    Pump();
    ::Sleep(10);
  }
}

class FirstStartX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)g_useDisplay;
    ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    RegisterSkinnedControlsWithDesigner();
    ASSERT_TRUE(main.Make());
    App().m_pMainWnd = &main;
  }
  void TearDown() override {
    App().m_pMainWnd = nullptr;
    main.DestroyWindow();
    Pump();
  }
  COVGUIUtils utils;
  MainWindow main;
};

TEST_F(FirstStartX11, AProgressDialogWithTwoTextsAndTwoBars) {
  CProgressMessageDlg dialog(&main, IDD_PROGRESS_2BAR_2TXT);
  ASSERT_TRUE(dialog.Create(IDD_PROGRESS_2BAR_2TXT, &main));
  dialog.SetWindowText(L"Dateien kopieren");
  dialog.ShowWindow(SW_SHOW);
  dialog.SetText1(L"Kopiere Titel 3 von 8");
  dialog.SetText2(L"Z:\\Musik\\Sammlung\\03 - Abendlied.mp3");
  dialog.SetProgress(70);
  dialog.SetTotalProgress(35);
  Settle(dialog.GetSafeHwnd());
  EXPECT_EQ(dialog.GetPeakMeterCtrl(IDC_SINGLE_PROGRESS)->GetLevel(0), 70.0f);
  const std::string png = sonvera::testing::ScreenshotPath("progress-dialog.png");
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(dialog.GetSafeHwnd(), png));
  ExpectPicture(png, 300, 120);
  dialog.Destroy();
}

TEST_F(FirstStartX11, TheFirstStartWizardsImportAndReadyPages) {
  const std::string import = sonvera::testing::ScreenshotPath("first-start-wizard-import.png");
  const std::string ready = sonvera::testing::ScreenshotPath("first-start-wizard-ready.png");
  bool savedImport = false, savedReady = false;
  main.Script({[&](HWND w) { Settle(w); },
               [&](HWND w) {
                 savedImport = sonvera::gdi::testing::SaveWindowPng(w, import);
                 ClickItem(w, IDC_FS_BTN_FOR);
               },
               [&](HWND w) { Settle(w); },
               [&](HWND w) {
                 savedReady = sonvera::gdi::testing::SaveWindowPng(w, ready);
                 ClickItem(w, IDOK);
               }});
  OvOSAL::OvString source;
  EXPECT_TRUE(RunFirstStartWizard(&main, source));
  EXPECT_FALSE(main.Exhausted());
  EXPECT_TRUE(savedImport);
  EXPECT_TRUE(savedReady);
  ExpectPicture(import, 500, 350);
  ExpectPicture(ready, 500, 350);

  // Every template the wizard registered, laid out by the dialog manager in
  // its own font on the X server: no label is cut at its control's edge.
  std::vector<std::wstring> cut;
  const size_t templates = sonvera::testing::CutLabelsOfRegisteredDialogs(main.GetSafeHwnd(), cut);
  EXPECT_GE(templates, 2u);
  std::wstring all;
  for (const std::wstring& line : cut) all += line + L"\n";
  EXPECT_TRUE(cut.empty()) << templates << " templates\n" << sonvera::win32::WideToUtf8(all);
}

// The control with the id among the window's descendants (the pages' controls
// are grandchildren of the wizard).
HWND FindDescendant(HWND window, int id) {
  struct Search {
    int id;
    HWND found;
  } search{id, nullptr};
  ::EnumChildWindows(
      window,
      [](HWND child, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        if (::GetDlgCtrlID(child) != s->id || !::IsWindowVisible(child)) return TRUE;
        s->found = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The folder chooser over the import page, closed with Abbrechen: every
// control of the page shows again as before, without anything repainting
// the wizard on purpose.
TEST_F(FirstStartX11, ThePageShowsAllItsControlsAgainAfterTheFolderChooser) {
  std::vector<COLORREF> before, after;
  HWND radio = nullptr;
  auto row = [&](HWND wizard) {
    std::vector<COLORREF> pixels;
    RECT r{};
    ::GetWindowRect(radio, &r);
    ::MapWindowPoints(nullptr, wizard, reinterpret_cast<POINT*>(&r), 2);
    for (int x = r.left + 1; x < r.right - 1; x += 3)
      pixels.push_back(sonvera::gdi::testing::ClientPixel(wizard, x, (r.top + r.bottom) / 2));
    return pixels;
  };
  static bool chooserShown;
  chooserShown = false;
  main.Script({[&](HWND w) { Settle(w); },
               [&](HWND w) {
                 radio = FindDescendant(w, IDC_FS_RD_FROM_DB);
                 if (radio == nullptr) return;
                 before = row(w);
                 // The chooser, once open and darkening the wizard, is closed
                 // with Abbrechen from a timer of its modal loop.
                 ::SetTimer(nullptr, 0, 600, [](HWND, UINT, UINT_PTR id, DWORD) {
                   HWND chooser = ::FindWindowW(nullptr, L"Ordner suchen");
                   if (chooser == nullptr) return;
                   ::KillTimer(nullptr, id);
                   chooserShown = true;
                   ::PostMessageW(chooser, WM_COMMAND, IDCANCEL, 0);
                 });
                 ClickOn(FindDescendant(w, IDC_FS_BTN_BROWSE));
               },
               [&](HWND w) {
                 // The darkening fades out; the exposed wizard paints as it
                 // comes. On a loaded machine that takes a while: the row is
                 // read until it is as before, for at most ten seconds.
                 for (int i = 0; i < 1000; ++i) {
                   Pump();
                   ::Sleep(10);
                   if (i >= 59 && i % 10 == 9) {
                     after = row(w);
                     if (after == before) break;
                   }
                 }
                 sonvera::gdi::testing::SaveWindowPng(
                     w, sonvera::testing::ScreenshotPath("first-start-wizard-after-chooser.png"));
                 ClickItem(w, IDCANCEL);
               }});
  OvOSAL::OvString source;
  RunFirstStartWizard(&main, source);
  EXPECT_TRUE(chooserShown);
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(before, after) << "the radio button \"Ordner mit Musik ausw\u00e4hlen\" did not paint again";
}

}  // namespace
