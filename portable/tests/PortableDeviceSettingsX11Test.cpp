// The device settings dialog on a real X server: what it shows for the
// stored settings, the rule that renaming and keeping the play order
// exclude each other, what OK stores and cancel does not, and its picture
// saved for a person to look at.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "appgui/tests/InfoDlgTestSupport.h"
#include "config/SettingsLibrary.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/gdi/Testing.h"
#include "portable/dialogs/PortableDeviceSettings.h"

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

using D = CPortableDeviceSettings;

struct Stored {
  bool encoder, rename, order;
  int mask;
};

void Store(const Stored& s) {
  g_regPORTABLE_ENCODER_UseEncoder = s.encoder;
  g_regPORTABLE_RENAME_UseRenameMask = s.rename;
  g_regPORTABLE_AUDIOBOOKTRACKORDER_UseAudiobookTrackOrder = s.order;
  g_regPORTABLE_RENAMEMASK_RenameMask = s.mask;
  g_regPORTABLE_ENCODER_UseEncoder.Store();
  g_regPORTABLE_RENAME_UseRenameMask.Store();
  g_regPORTABLE_AUDIOBOOKTRACKORDER_UseAudiobookTrackOrder.Store();
  g_regPORTABLE_RENAMEMASK_RenameMask.Store();
}

Stored Reload() {
  g_regPORTABLE_ENCODER_UseEncoder.Load();
  g_regPORTABLE_RENAME_UseRenameMask.Load();
  g_regPORTABLE_AUDIOBOOKTRACKORDER_UseAudiobookTrackOrder.Load();
  g_regPORTABLE_RENAMEMASK_RenameMask.Load();
  return {g_regPORTABLE_ENCODER_UseEncoder != 0, g_regPORTABLE_RENAME_UseRenameMask != 0,
          g_regPORTABLE_AUDIOBOOKTRACKORDER_UseAudiobookTrackOrder != 0, g_regPORTABLE_RENAMEMASK_RenameMask};
}

void Click(HWND box, UINT id) { ::SendMessageW(::GetDlgItem(box, int(id)), BM_CLICK, 0, 0); }
bool Checked(HWND box, UINT id) { return ::SendMessageW(::GetDlgItem(box, int(id)), BM_GETCHECK, 0, 0) == BST_CHECKED; }
bool Enabled(HWND box, UINT id) { return ::IsWindowEnabled(::GetDlgItem(box, int(id))) != FALSE; }
std::wstring SelectedMask(HWND box) {
  HWND list = ::GetDlgItem(box, int(D::IDC_RENAME_MASK));
  const LRESULT at = ::SendMessageW(list, CB_GETCURSEL, 0, 0);
  if (at < 0) return L"<none>";
  wchar_t text[128] = {};
  ::SendMessageW(list, CB_GETLBTEXT, WPARAM(at), reinterpret_cast<LPARAM>(text));
  return text;
}

class DeviceSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    static infodlg_test::Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    infodlg_test::App();
    ASSERT_TRUE(main_.Make());
  }
  void TearDown() override {
    infodlg_test::Pump();
    if (main_.GetSafeHwnd() != nullptr) main_.DestroyWindow();
    D::SetEncoderSettingsOpener(nullptr);
  }
  infodlg_test::MainWindow main_;
};

TEST_F(DeviceSettings, OpeningShowsTheStoredChoices) {
  struct Case {
    const char* what;
    Stored stored;
    bool noConvert, convert, rename, order, maskEnabled;
    std::wstring mask;
  };
  const std::vector<Case> cases = {
      {"nothing chosen", {false, false, false, 0}, true, false, false, false, false, L"Originaler Dateiname"},
      {"conversion and a mask", {true, true, false, 7}, false, true, true, false, true, L"K\u00fcnstler-Titel"},
      {"both stored: renaming wins", {false, true, true, 2}, true, false, true, false, true, L"Tracknummer - Titel"},
      {"the play order only", {false, false, true, 3}, true, false, false, true, false, L"Albumtitel"},
      {"a mask index beyond the list", {false, true, false, 12}, true, false, true, false, true,
       L"Originaler Dateiname"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store(c.stored);
    D dialog(&main_);
    ASSERT_TRUE(dialog.Create(D::IDD, &main_));
    HWND box = dialog.GetSafeHwnd();
    EXPECT_EQ(Checked(box, D::IDC_NOCONVERT), c.noConvert);
    EXPECT_EQ(Checked(box, D::IDC_CONVERT_ALWAYS), c.convert);
    EXPECT_EQ(Checked(box, D::IDC_RENAME_FILES), c.rename);
    EXPECT_EQ(Checked(box, D::IDC_PRESERVE_FILEORDER), c.order);
    EXPECT_EQ(Enabled(box, D::IDC_RENAME_MASK), c.maskEnabled);
    EXPECT_EQ(SelectedMask(box), c.mask);
    EXPECT_EQ(::SendMessageW(::GetDlgItem(box, int(D::IDC_RENAME_MASK)), CB_GETCOUNT, 0, 0), 8);
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(box, int(D::IDC_TRANSFER_LIRUMDATA))));
    dialog.DestroyWindow();
  }
}

TEST_F(DeviceSettings, RenamingAndThePlayOrderExcludeEachOtherAndOkStores) {
  Store({false, false, false, 0});
  {
    D dialog(&main_);
    ASSERT_TRUE(dialog.Create(D::IDD, &main_));
    HWND box = dialog.GetSafeHwnd();
    Click(box, D::IDC_PRESERVE_FILEORDER);
    EXPECT_TRUE(Checked(box, D::IDC_PRESERVE_FILEORDER));
    Click(box, D::IDC_RENAME_FILES);
    EXPECT_TRUE(Checked(box, D::IDC_RENAME_FILES));
    EXPECT_FALSE(Checked(box, D::IDC_PRESERVE_FILEORDER));
    EXPECT_TRUE(Enabled(box, D::IDC_RENAME_MASK));
    ::SendMessageW(::GetDlgItem(box, int(D::IDC_RENAME_MASK)), CB_SETCURSEL, 5, 0);
    Click(box, D::IDC_CONVERT_ALWAYS);
    // Cancel keeps what was stored.
    Click(box, IDCANCEL);
    infodlg_test::Pump();
    const Stored kept = Reload();
    EXPECT_FALSE(kept.encoder);
    EXPECT_FALSE(kept.rename);
    EXPECT_EQ(kept.mask, 0);
    if (dialog.GetSafeHwnd() != nullptr) dialog.DestroyWindow();
  }
  {
    D dialog(&main_);
    ASSERT_TRUE(dialog.Create(D::IDD, &main_));
    HWND box = dialog.GetSafeHwnd();
    Click(box, D::IDC_RENAME_FILES);
    ::SendMessageW(::GetDlgItem(box, int(D::IDC_RENAME_MASK)), CB_SETCURSEL, 5, 0);
    Click(box, D::IDC_CONVERT_ALWAYS);
    Click(box, IDOK);
    infodlg_test::Pump();
    const Stored s = Reload();
    EXPECT_TRUE(s.encoder);
    EXPECT_TRUE(s.rename);
    EXPECT_FALSE(s.order);
    EXPECT_EQ(s.mask, 5);  // "Künstler-Album-Tracknummer-Titel"
    if (dialog.GetSafeHwnd() != nullptr) dialog.DestroyWindow();
  }
  {
    // Keeping the order unchecks renaming; the empty entry keeps the index.
    D dialog(&main_);
    ASSERT_TRUE(dialog.Create(D::IDD, &main_));
    HWND box = dialog.GetSafeHwnd();
    ::SendMessageW(::GetDlgItem(box, int(D::IDC_RENAME_MASK)), CB_SETCURSEL, 1, 0);
    Click(box, D::IDC_PRESERVE_FILEORDER);
    EXPECT_FALSE(Checked(box, D::IDC_RENAME_FILES));
    EXPECT_FALSE(Enabled(box, D::IDC_RENAME_MASK));
    Click(box, D::IDC_NOCONVERT);
    Click(box, IDOK);
    infodlg_test::Pump();
    const Stored s = Reload();
    EXPECT_FALSE(s.encoder);
    EXPECT_FALSE(s.rename);
    EXPECT_TRUE(s.order);
    EXPECT_EQ(s.mask, 5);
    if (dialog.GetSafeHwnd() != nullptr) dialog.DestroyWindow();
  }
}

TEST_F(DeviceSettings, TheEncoderButtonOpensTheEncoderSettingsAndThePictureIsSaved) {
  Store({true, true, false, 7});
  int opened = 0;
  D::SetEncoderSettingsOpener([&](CWnd* parent) {
    EXPECT_NE(parent, nullptr);
    ++opened;
  });
  D dialog(&main_);
  ASSERT_TRUE(dialog.Create(D::IDD, &main_));
  dialog.ShowWindow(SW_SHOW);
  Click(dialog.GetSafeHwnd(), D::IDC_ENCODER_SETTINGS);
  EXPECT_EQ(opened, 1);
  for (int i = 0; i < 20; ++i) infodlg_test::Pump();
  const std::string path = sonvera::testing::ScreenshotPath("portable-device-settings.png");
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(dialog.GetSafeHwnd(), path));
  EXPECT_GT(std::filesystem::file_size(path), 100u);
  dialog.DestroyWindow();
}

}  // namespace
