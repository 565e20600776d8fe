// The device settings dialog on a real X server with the default skin: what
// it shows for the stored settings, the rule that renaming and keeping the
// play order exclude each other, what OK stores and cancel does not, that a
// person reaches its choices by mouse and keys, and its picture: the skin's
// dark ground with its labels readable (ImageMagick and tesseract judge it).

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "appgui/tests/InfoDlgTestSupport.h"
#include "config/SettingsLibrary.h"
#include "platform/testing/Ocr.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XInput.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/Testing.h"
#include "portable/dialogs/PortableDeviceSettings.h"
#include "skin/controls/ComboBox.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/controls/UniButton.h"
#include "skin/drawing/GUIUtils.h"

namespace fs = std::filesystem;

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

// A click as a mnemonic gives it; the skinned buttons post their
// notifications, so they are delivered before the caller looks.
void Click(HWND box, UINT id) {
  ::SendMessageW(::GetDlgItem(box, int(id)), BM_CLICK, 0, 0);
  for (int i = 0; i < 3; ++i) infodlg_test::Pump();
}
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
    // A copy of the built default skin (the designer keeps the files it
    // opens inside the skin's folder, links resolved).
    const fs::path source = fs::read_symlink("/proc/self/exe").parent_path() / "Skins" / "Default";
    skin_ = fs::path(sonvera::testing::TestRoot()) / ("device-settings-skin-" + std::to_string(getpid()));
    fs::remove_all(skin_);
    fs::copy(source, skin_, fs::copy_options::recursive);
    RegisterSkinnedControlsWithDesigner();
    utils_ = std::make_unique<COVGUIUtils>();
    SetCurrentSkinFolder(sonvera::win32::HostToMappedPath(skin_.string()).c_str());
  }
  void TearDown() override {
    infodlg_test::Pump();
    if (main_.GetSafeHwnd() != nullptr) main_.DestroyWindow();
    D::SetEncoderSettingsOpener(nullptr);
    SetCurrentSkinFolder(nullptr);
    utils_.reset();
    fs::remove_all(skin_);
  }
  infodlg_test::MainWindow main_;
  std::unique_ptr<COVGUIUtils> utils_;
  fs::path skin_;
};

// The messages of a modeless dialog's loop, with the dialog's keys.
void PumpDialog(HWND box, int rounds) {
  for (int i = 0; i < rounds; ++i) {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // The window's own keys first (the skinned list's face takes its
      // arrows there), then the dialog's, as the program's loop has it.
      if (::IsWindow(box) && CWnd::WalkPreTranslateTree(box, &msg)) continue;
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    ::Sleep(5);
  }
}

template <class F>
bool PumpUntil(HWND box, F done) {
  for (int i = 0; i < 1000 && !done(); ++i) PumpDialog(box, 1);
  return done();
}

bool ClickBox(HWND box, UINT id) {
  RECT r{};
  ::GetWindowRect(::GetDlgItem(box, int(id)), &r);
  return sonvera::testing::XClickAt(r.left + 6, (r.top + r.bottom) / 2);
}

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

TEST_F(DeviceSettings, ItsChoicesAreTheSkinsAndAPersonReachesThemByMouseAndKeys) {
  Store({false, false, false, 0});
  D dialog(&main_);
  ASSERT_TRUE(dialog.Create(D::IDD, &main_));
  dialog.ShowWindow(SW_SHOW);
  HWND box = dialog.GetSafeHwnd();
  ::SetForegroundWindow(box);
  PumpDialog(box, 20);
  for (UINT id : std::initializer_list<UINT>{D::IDC_NOCONVERT, D::IDC_CONVERT_ALWAYS, D::IDC_RENAME_FILES,
                                            D::IDC_PRESERVE_FILEORDER, IDOK})
    EXPECT_NE(dynamic_cast<COV_UniButton*>(CWnd::FromHandlePermanent(::GetDlgItem(box, int(id)))), nullptr) << id;

  // "Immer konvertieren" by a click.
  ASSERT_TRUE(ClickBox(box, D::IDC_CONVERT_ALWAYS));
  ASSERT_TRUE(PumpUntil(box, [&] { return Checked(box, D::IDC_CONVERT_ALWAYS); }));
  EXPECT_FALSE(Checked(box, D::IDC_NOCONVERT));
  // Renaming by a click: the box takes the focus and the mask list opens up.
  ASSERT_TRUE(ClickBox(box, D::IDC_RENAME_FILES));
  ASSERT_TRUE(PumpUntil(box, [&] { return Checked(box, D::IDC_RENAME_FILES) && Enabled(box, D::IDC_RENAME_MASK); }));
  EXPECT_EQ(::GetFocus(), ::GetDlgItem(box, int(D::IDC_RENAME_FILES)));
  // Tab on to the mask list, End for its last mask.
  ASSERT_TRUE(sonvera::testing::XPressKey("Tab"));
  // The skinned list shows itself through its face, which takes the focus.
  auto* masks = dynamic_cast<COV_ComboBox*>(CWnd::FromHandlePermanent(::GetDlgItem(box, int(D::IDC_RENAME_MASK))));
  ASSERT_NE(masks, nullptr);
  ASSERT_NE(masks->GetFace(), nullptr);
  ASSERT_TRUE(PumpUntil(box, [&] { return ::GetFocus() == masks->GetFace()->GetSafeHwnd(); }))
      << "the focus is on " << ::GetDlgCtrlID(::GetFocus());
  ASSERT_TRUE(sonvera::testing::XPressKey("End"));
  ASSERT_TRUE(PumpUntil(box, [&] { return SelectedMask(box) == L"K\u00fcnstler-Titel"; })) << "mask "
                                                                                              << SelectedMask(box).size();
  // Tab on to keeping the order, Space checks it and renaming goes off.
  ASSERT_TRUE(sonvera::testing::XPressKey("Tab"));
  ASSERT_TRUE(PumpUntil(box, [&] { return ::GetFocus() == ::GetDlgItem(box, int(D::IDC_PRESERVE_FILEORDER)); }));
  ASSERT_TRUE(sonvera::testing::XPressKey("space"));
  ASSERT_TRUE(PumpUntil(box, [&] { return Checked(box, D::IDC_PRESERVE_FILEORDER) && !Enabled(box, D::IDC_RENAME_MASK); }));
  EXPECT_FALSE(Checked(box, D::IDC_RENAME_FILES));
  // Space again; Shift+Tab passes the disabled mask list back to renaming;
  // Space: renaming again.
  ASSERT_TRUE(sonvera::testing::XPressKey("space"));
  ASSERT_TRUE(PumpUntil(box, [&] { return !Checked(box, D::IDC_PRESERVE_FILEORDER); }));
  ASSERT_TRUE(sonvera::testing::XPressCombo("shift+Tab"));
  ASSERT_TRUE(PumpUntil(box, [&] { return ::GetFocus() == ::GetDlgItem(box, int(D::IDC_RENAME_FILES)); }))
      << "the focus is on " << ::GetDlgCtrlID(::GetFocus());
  ASSERT_TRUE(sonvera::testing::XPressKey("space"));
  ASSERT_TRUE(PumpUntil(box, [&] { return Checked(box, D::IDC_RENAME_FILES) && Enabled(box, D::IDC_RENAME_MASK); }));
  // The list shows the stored mask again; Tab and Up from its last choose
  // the one before ("Tracknummer-Künstler-Titel").
  ASSERT_TRUE(PumpUntil(box, [&] { return SelectedMask(box) == L"Originaler Dateiname"; }));
  ASSERT_TRUE(sonvera::testing::XPressKey("Tab"));
  ASSERT_TRUE(PumpUntil(box, [&] { return ::GetFocus() == masks->GetFace()->GetSafeHwnd(); }));
  ASSERT_TRUE(sonvera::testing::XPressKey("End"));
  ASSERT_TRUE(sonvera::testing::XPressKey("Up"));
  ASSERT_TRUE(PumpUntil(box, [&] { return SelectedMask(box) == L"Tracknummer-K\u00fcnstler-Titel"; }));
  // Off the list, Enter is OK: the choices are stored.
  ASSERT_TRUE(sonvera::testing::XPressKey("Tab"));
  ASSERT_TRUE(PumpUntil(box, [&] { return ::GetFocus() == ::GetDlgItem(box, int(D::IDC_PRESERVE_FILEORDER)); }));
  ASSERT_TRUE(sonvera::testing::XPressKey("Return"));
  PumpUntil(box, [&] { return Reload().rename; });
  const Stored s = Reload();
  EXPECT_TRUE(s.encoder);
  EXPECT_TRUE(s.rename);
  EXPECT_FALSE(s.order);
  EXPECT_EQ(s.mask, 6);
  if (dialog.GetSafeHwnd() != nullptr) dialog.DestroyWindow();
}

TEST_F(DeviceSettings, InTheDefaultSkinTheDialogIsDarkWithItsLabelsReadable) {
  Store({false, true, false, 2});
  D dialog(&main_);
  ASSERT_TRUE(dialog.Create(D::IDD, &main_));
  dialog.ShowWindow(SW_SHOW);
  HWND box = dialog.GetSafeHwnd();
  // The focus on OK, so that no focus frame crosses a label.
  ::SetFocus(::GetDlgItem(box, IDOK));
  PumpDialog(box, 30);
  const std::string path = sonvera::testing::ScreenshotPath("portable-device-settings-skinned.png");
  ASSERT_TRUE(sonvera::gdi::testing::SaveWindowPng(box, path));
  // The skin's ground with light letters; the system's dialog is light grey.
  const double dark = sonvera::testing::GreyShare(path, 35, true);
  const double light = sonvera::testing::GreyShare(path, 65, false);
  EXPECT_GT(dark, 0.6) << "dark " << dark << " light " << light;
  EXPECT_GT(light, 0.005) << "dark " << dark << " light " << light;
  EXPECT_LT(light, 0.3) << "dark " << dark << " light " << light;
  const sonvera::testing::OcrText read = sonvera::testing::ReadPictureText(path);
  ASSERT_TRUE(read.ok) << read.error;
  for (const char* label : {"Keine", "Immer konvertieren", "Umbenennen von Dateien", "Maske:", "Tracknummer - Titel",
                            "Erhalten der Abspielreihenfolge", "8.3 Dateiformat unterst\u00fctzen", "Abbrechen"})
    EXPECT_TRUE(sonvera::testing::TextShows(read.text, label)) << label << " in:\n" << read.text;
  dialog.DestroyWindow();
}

}  // namespace
