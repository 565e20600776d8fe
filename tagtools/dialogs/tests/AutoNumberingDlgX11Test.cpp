// "Automatische Nummerierung" on a real X server with the default skin: its
// layout gives it the skin's dark ground with light letters (judged with
// ImageMagick on a picture of the dialog), and a real click on a skinned
// check box still changes the example the dialog shows.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "config/ConfigurationManager.h"
#include "config/SettingsEncoding.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XInput.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/Testing.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"
#include "tagtools/dialogs/AutoNumberingDlg.h"

namespace fs = std::filesystem;

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

// The share of a picture that ImageMagick finds darker than 35 % grey, or
// lighter than 65 % with `light`.
double Share(const std::string& png, bool light) {
  return sonvera::testing::GreyShare(png, light ? 65 : 35, !light);
}

std::wstring Text(HWND box, UINT id) {
  wchar_t buffer[256] = {};
  ::GetWindowTextW(::GetDlgItem(box, int(id)), buffer, 256);
  return buffer;
}

TEST(AutoNumberingX11, InTheDefaultSkinTheDialogIsDarkAndItsCheckBoxesWork) {
  (void)g_useDisplay;
  ASSERT_NE(std::getenv("DISPLAY"), nullptr);
  static infodlg_test::Factory factory;
  OvConfigurationManager::SetFactory(&factory);
  infodlg_test::App();
  infodlg_test::MainWindow main;
  ASSERT_TRUE(main.Make());
  // A copy of the built default skin (the designer keeps the files it opens
  // inside the skin's folder, links resolved).
  const fs::path source = fs::read_symlink("/proc/self/exe").parent_path() / "Skins" / "Default";
  const fs::path skin = fs::path(sonvera::testing::TestRoot()) / ("autonumbering-skin-" + std::to_string(getpid()));
  fs::remove_all(skin);
  fs::copy(source, skin, fs::copy_options::recursive);
  RegisterSkinnedControlsWithDesigner();
  COVGUIUtils utils;
  SetCurrentSkinFolder(sonvera::win32::HostToMappedPath(skin.string()).c_str());
  // The file name numbered in front, the title not, other numbers removed.
  g_regAutoNumbering_WithFilename = TRUE;
  g_regAutoNumbering_WithTitleTag = FALSE;
  g_regAutoNumbering_CopyFNToTitle = FALSE;
  g_regAutoNumbering_RemoveNmbrs = TRUE;
  g_regAutoNumbering_PlaceNumber = 0;

  CFileInfoArray records;
  auto* record = new CFileInfo();
  record->SetPathText(L"C:\\Hoerbuch\\12 Kapitel.mp3");
  record->SetFileType(CFileInfo::eTypeMp3);
  record->SetTitle(L"Intro");
  records.Add(record);
  {
    using D = CAutoNumberingDlg;
    D dialog(records, &main);
    ASSERT_TRUE(dialog.Create(D::IDD, &main));
    dialog.ShowWindow(SW_SHOW);
    for (int i = 0; i < 20; ++i) infodlg_test::Pump();
    HWND box = dialog.GetSafeHwnd();
    const std::string path = sonvera::testing::ScreenshotPath("autonumbering-skinned.png");
    ASSERT_TRUE(sonvera::gdi::testing::SaveWindowPng(box, path));
    // The skin's ground with light letters; the system's dialog is light grey.
    const double dark = Share(path, false), light = Share(path, true);
    EXPECT_GT(dark, 0.6) << "dark " << dark << " light " << light;
    EXPECT_GT(light, 0.005) << "dark " << dark << " light " << light;
    EXPECT_LT(light, 0.3) << "dark " << dark << " light " << light;

    EXPECT_EQ(Text(box, D::IDC_EDT_EXAMPLE), L"1 Kapitel.mp3");
    EXPECT_EQ(Text(box, D::IDC_EDT_EXAMPLE_TITLE), L"");
    // A real click on "Den Titelnamen verändern": the example title comes.
    RECT r{};
    ::GetWindowRect(::GetDlgItem(box, int(D::IDC_CHK_WITH_TITLE_TAG)), &r);
    ASSERT_TRUE(sonvera::testing::XClickAt(r.left + 8, (r.top + r.bottom) / 2));
    for (int i = 0; i < 200 && Text(box, D::IDC_EDT_EXAMPLE_TITLE).empty(); ++i) infodlg_test::Pump();
    EXPECT_EQ(::SendDlgItemMessageW(box, int(D::IDC_CHK_WITH_TITLE_TAG), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(Text(box, D::IDC_EDT_EXAMPLE_TITLE), L"1 Intro");
    dialog.DestroyWindow();
  }
  main.DestroyWindow();
  SetCurrentSkinFolder(nullptr);
  fs::remove_all(skin);
}

}  // namespace
