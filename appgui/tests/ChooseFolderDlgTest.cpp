// The folder choosers of the imports and the folder browser forms, opened
// modally from their template and the default skin's layout and driven with
// injected clicks; the shell's browser they open is driven from a thread
// timer, which runs inside any modal loop of the test's thread.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "appgui/ChooseFolderDlg.h"
#include "appgui/FolderBrowser.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "config/CRMCounterTable.h"
#include "config/SettingsEncoding.h"
#include "config/SettingsLibrary.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

using namespace infodlg_test;
using sonvera::controls::tests::raw::Press;
using sonvera::controls::tests::raw::TextOf;

namespace {

// Runs before main. The last argument 0 keeps a value already in the environment, and the comma
// expression leaves the constant at 0.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

// The id of the browser's edit box. Its presence is also how the driver tells a browser from other
// active windows.
constexpr int kBrowserEdit = 0x3745;

// Creates the folder and returns its path with a closing backslash, the form in which the tests
// expect the choosers to show and store it.
std::wstring Folder(const std::string& name) {
  std::filesystem::create_directories(HostPath(name));
  std::wstring path = WinPath(name);
  if (path.back() != L'\\') path += L'\\';
  return path;
}

// Drives the next shell browser that becomes active: types each text into
// its edit box and presses OK, one text per timer tick. Records whether the
// browser was still open after each press.
struct BrowserDriver {
  std::vector<std::wstring> texts;
  size_t next = 0;
  HWND browser = nullptr;
  std::vector<bool> openAfterPress;
  // A tick that comes after the driver is gone must not find its address. The comparison leaves
  // another driver alone that has become current since.
  ~BrowserDriver() {
    if (Current() == this) Current() = nullptr;
  }
  static BrowserDriver*& Current() {
    static BrowserDriver* current = nullptr;
    return current;
  }
  // Only one driver can be current. The timer's id is not kept, because Tick receives it and stops
  // the timer with it.
  void Start() {
    Current() = this;
    ::SetTimer(nullptr, 0, 20, &BrowserDriver::Tick);
  }
  // With the texts bad and good, the first tick presses OK on bad, the second records that the
  // browser is still open and presses OK on good, and a third records it as closed and stops. A
  // timer left over from an earlier driver serves whichever driver is current, or kills itself if
  // there is none.
  static void Tick(HWND, UINT, UINT_PTR id, DWORD) {
    BrowserDriver* self = Current();
    if (self == nullptr) {
      ::KillTimer(nullptr, id);
      return;
    }
    if (self->browser != nullptr) {
      self->openAfterPress.push_back(::IsWindow(self->browser) != FALSE);
      // Done when the browser has closed or the texts are used up. One that is still open is then
      // cancelled, so that its modal loop ends and the test can go on.
      if (!::IsWindow(self->browser) || self->next >= self->texts.size()) {
        if (::IsWindow(self->browser)) ::SendMessageW(self->browser, WM_COMMAND, IDCANCEL, 0);
        ::KillTimer(nullptr, id);
        Current() = nullptr;
        return;
      }
    }
    HWND active = ::GetActiveWindow();
    // The browser is not up yet; the next tick looks again.
    if (active == nullptr || ::GetDlgItem(active, kBrowserEdit) == nullptr) return;
    self->browser = active;
    // A driver without texts cancels the browser as soon as it finds it. The tests of cancelling
    // rely on this.
    if (self->next >= self->texts.size()) {
      ::SendMessageW(active, WM_COMMAND, IDCANCEL, 0);
      return;
    }
    ::SetDlgItemTextW(active, kBrowserEdit, self->texts[self->next++].c_str());
    ::SendMessageW(active, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(active, IDOK)));
  }
};

class ChooseFolderDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    RegisterSkinnedControlsWithDesigner();
    // A failure here skips the test body but not TearDown, which is why TearDown checks for the
    // window before destroying it.
    ASSERT_TRUE(main.Make());
    App().m_pMainWnd = &main;
    // These settings are globals that outlive a test, so a folder or a tick remembered by one test
    // would change the next.
    g_regChooseDirectory_ImportPath = L"";
    g_regChooseDirectory_ImportCDPath = L"";
    g_regChooseDirectory_ImportDnldPath = L"";
    g_regChooseDirectory_ImportPortablePath = L"";
    g_regChooseDirectory_ImportCD = 0;
    g_regChooseDirectory_ImportDownload = 0;
    g_regChooseDirectory_ImportPortable = 0;
    output = Folder("ausgabe");
    // The folder the choosers fall back on while they remember none.
    g_regENCODE_AudioConversionPath = output.c_str();
  }
  void TearDown() override {
    // Cleared before the window goes: MFC posts a quit message when the window being destroyed is
    // still the main window, and that would end a later message loop.
    App().m_pMainWnd = nullptr;
    if (main.GetSafeHwnd() != nullptr) main.DestroyWindow();
    Pump();
  }
  static std::wstring Shown(HWND dialog) { return TextOf(::GetDlgItem(dialog, CChooseFolderDlg::IDC_EDIT_PATH)); }
  COVGUIUtils utils;
  MainWindow main;
  std::wstring output;
};

TEST_F(ChooseFolderDlgTest, ATickedCDChooserIsSkippedWithTheRememberedFolder) {
  const std::wstring cd = Folder("cd");
  g_regChooseDirectory_ImportCDPath = cd.c_str();
  g_regChooseDirectory_ImportCD = 1;
  const int opened = g_crmIMPORT_Import_CD_Open, confirmed = g_crmIMPORT_Import_CD_OK;
  // No steps are scripted because no dialog should appear. Exhausted staying false below is the
  // sign that none asked for a step.
  main.Script({});
  CChooseFolderImportCDDlg dialog(nullptr);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(std::wstring(dialog.GetFolder()), cd);
  EXPECT_FALSE(main.Exhausted());
  EXPECT_EQ(g_crmIMPORT_Import_CD_Open, opened + 1);
  // A skipped chooser counts as opened but not as confirmed, although it answers IDOK.
  EXPECT_EQ(g_crmIMPORT_Import_CD_OK, confirmed);
}

TEST_F(ChooseFolderDlgTest, ATickedChooserWhoseFolderIsGoneAsksAgain) {
  // WinPath only builds the path; unlike Folder it creates nothing, so the remembered folder does
  // not exist.
  g_regChooseDirectory_ImportCDPath = WinPath("weg/").c_str();
  g_regChooseDirectory_ImportCD = 1;
  bool asked = false;
  main.Script({[&](HWND) {
    asked = true;
    Press(VK_ESCAPE);
  }});
  CChooseFolderImportCDDlg dialog(nullptr);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(asked);
}

TEST_F(ChooseFolderDlgTest, FirstUseShowsTheConversionFolderAndCancelStoresNothing) {
  std::wstring shown;
  // Each flag starts as the opposite of what is expected, so a step that never ran makes the test
  // fail.
  bool helpShown = true, neverShowShown = false, subfolderShown = true;
  main.Script({[&](HWND d) {
    shown = Shown(d);
    helpShown = Visible(d, CChooseFolderDlg::ID_HELP_BUTTON);
    neverShowShown = Visible(d, CChooseFolderDlg::IDC_CHK_NEVER_SHOW_AGAIN);
    subfolderShown = Visible(d, CChooseFolderDlg::IDC_CHK_SUBFOLDER);
    Press(VK_ESCAPE);
  }});
  CChooseFolderImportDownloadDlg dialog(nullptr);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  // SetUp emptied the remembered folder, so the conversion folder is offered.
  EXPECT_EQ(shown, output);
  EXPECT_FALSE(helpShown);
  EXPECT_TRUE(neverShowShown);
  EXPECT_FALSE(subfolderShown);
  EXPECT_EQ(static_cast<int>(g_regChooseDirectory_ImportDownload), 0);
  EXPECT_EQ(dialog.GetHelpTopicName(), OvOSAL::OvString(L"ChooseFolder"));
}

TEST_F(ChooseFolderDlgTest, TickingTheBoxRemembersFolderAndSkipUntilTheReset) {
  const int confirmed = g_crmIMPORT_Import_Download_OK;
  // Two steps, so that the tick has its own turn before OK is clicked.
  main.Script({[&](HWND d) { ClickItem(d, CChooseFolderDlg::IDC_CHK_NEVER_SHOW_AGAIN); },
               [&](HWND d) { ClickItem(d, IDOK); }});
  CChooseFolderImportDownloadDlg dialog(nullptr);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(std::wstring(g_regChooseDirectory_ImportDnldPath), output);
  EXPECT_EQ(static_cast<int>(g_regChooseDirectory_ImportDownload), 1);
  EXPECT_EQ(g_crmIMPORT_Import_Download_OK, confirmed + 1);

  main.Script({});
  // The stored folder and tick now let a new dialog of the same kind answer without being shown.
  CChooseFolderImportDownloadDlg skipped(nullptr);
  EXPECT_EQ(skipped.DoModal(), IDOK);
  EXPECT_FALSE(main.Exhausted());

  // The setters take "show" while the settings hold "skip", so true stores 0.
  CChooseFolderDlg::SetShowImportCD(true);
  CChooseFolderDlg::SetShowImportDownload(true);
  CChooseFolderDlg::SetShowImportPortable(true);
  CChooseFolderDlg::SetShowLirumStorageDownload(true);
  EXPECT_EQ(static_cast<int>(g_regChooseDirectory_ImportDownload), 0);
  EXPECT_EQ(static_cast<int>(g_regChooseDirectory_LirumStorageDownload), 0);
  bool asked = false;
  main.Script({[&](HWND) {
    asked = true;
    Press(VK_ESCAPE);
  }});
  CChooseFolderImportDownloadDlg again(nullptr);
  EXPECT_EQ(again.DoModal(), IDCANCEL);
  EXPECT_TRUE(asked);
}

TEST_F(ChooseFolderDlgTest, TheMusicChooserShowsHelpNoBoxAndItsOwnTexts) {
  // Zero and a nonzero value other than 1: GetSubfolderResult must turn 5 into true. The box stays
  // hidden, so the answer comes from the constructor's argument alone.
  for (int flag : {0, 5}) {
    std::wstring caption, label;
    bool helpShown = false, neverShowShown = true, subfolderShown = true;
    // Read anew in each round, because every opening raises the counter.
    const int opened = g_crmIMPORT_Import_Music_Open;
    main.Script({[&](HWND d) {
      caption = TextOf(d);
      label = TextOf(::GetDlgItem(d, CChooseFolderDlg::IDC_TXT_PATH));
      helpShown = Visible(d, CChooseFolderDlg::ID_HELP_BUTTON);
      neverShowShown = Visible(d, CChooseFolderDlg::IDC_CHK_NEVER_SHOW_AGAIN);
      subfolderShown = Visible(d, CChooseFolderDlg::IDC_CHK_SUBFOLDER);
      ClickItem(d, IDOK);
    }});
    CChooseFolderImportDlg dialog(flag, nullptr);
    ASSERT_EQ(dialog.DoModal(), IDOK) << flag;
    EXPECT_EQ(dialog.GetSubfolderResult(), flag != 0);
    EXPECT_EQ(caption, L"Auswahl Quellordner");
    EXPECT_EQ(label, L"Ordner mit Musikdateien auswählen:");
    EXPECT_TRUE(helpShown);
    EXPECT_FALSE(neverShowShown);
    EXPECT_FALSE(subfolderShown);
    EXPECT_EQ(dialog.GetHelpTopicName(), OvOSAL::OvString(L"CChooseFolderImportDlg"));
    EXPECT_EQ(dialog.GetHelpContextId(), 1642u);
    EXPECT_EQ(g_crmIMPORT_Import_Music_Open, opened + 1);
    EXPECT_EQ(std::wstring(g_regChooseDirectory_ImportPath), output);
  }
}

TEST_F(ChooseFolderDlgTest, AFolderThatIsGoneIsNotAccepted) {
  // Not created, so the path typed below leads nowhere.
  const std::wstring gone = WinPath("nichtda/");
  bool stillOpen = false;
  main.Script({[&](HWND d) {
                 ::SetDlgItemTextW(d, CChooseFolderDlg::IDC_EDIT_PATH, gone.c_str());
                 ClickItem(d, IDOK);
               },
               [&](HWND d) {
                 // This step gets its turn only if the click on OK left the dialog open. The
                 // escape then ends it with IDCANCEL.
                 stillOpen = ::IsWindowVisible(d) != FALSE;
                 Press(VK_ESCAPE);
               }});
  CChooseFolderImportPortableDlg dialog(nullptr);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(stillOpen);
  EXPECT_NE(std::wstring(g_regChooseDirectory_ImportPortablePath), gone);
}

TEST_F(ChooseFolderDlgTest, TheBrowseButtonTakesTheChosenFolderWithASeparator) {
  const std::wstring picked = Folder("gewaehlt");
  // The browser is given the path without its last backslash, yet the field and the setting must
  // both show it with one.
  std::wstring noSeparator = picked.substr(0, picked.size() - 1);
  BrowserDriver driver;
  driver.texts = {noSeparator};
  std::wstring shown;
  main.Script({[&](HWND d) {
                 // Started before the click, because the browser then runs its own modal loop and
                 // the timer is what reaches it there.
                 driver.Start();
                 ClickItem(d, CChooseFolderDlg::IDC_BTN_BROWSE);
               },
               [&](HWND d) {
                 shown = Shown(d);
                 ClickItem(d, IDOK);
               }});
  CChooseFolderImportCDDlg dialog(nullptr);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(shown, picked);
  EXPECT_EQ(std::wstring(dialog.GetFolder()), picked);
  EXPECT_EQ(std::wstring(g_regChooseDirectory_ImportCDPath), picked);
}

TEST_F(ChooseFolderDlgTest, ShowFolderBrowserKeepsItselfOpenForANameThatIsNoFolder) {
  const std::wstring start = Folder("start");
  const std::wstring target = Folder("start/ziel");
  BrowserDriver driver;
  // The first text names no folder and must leave the browser open; the second is the real target,
  // without its closing backslash.
  driver.texts = {L"Gibtsnicht", target.substr(0, target.size() - 1)};
  driver.Start();
  // Without a main window the browser has no owner (and no scripted idle).
  App().m_pMainWnd = nullptr;
  OvOSAL::OvString folder(start.c_str());
  EXPECT_TRUE(ShowFolderBrowser(L"Ordner", folder, nullptr, 1));
  EXPECT_EQ(std::wstring(folder), target);
  // Only the first press is sure to be recorded: the second closes the browser, and the test may
  // end before another tick comes.
  ASSERT_GE(driver.openAfterPress.size(), 1u);
  EXPECT_TRUE(driver.openAfterPress[0]);
}

TEST_F(ChooseFolderDlgTest, ACancelledBrowserLeavesTheFolderAlone) {
  const std::wstring start = Folder("bleibt");
  BrowserDriver driver;
  driver.Start();
  App().m_pMainWnd = nullptr;
  OvOSAL::OvString folder(start.c_str());
  EXPECT_FALSE(ShowFolderBrowser(MAKEINTRESOURCEW(CFolderPicker::kDefaultTitle), folder, nullptr, 1));
  EXPECT_EQ(std::wstring(folder), start);
  // Proves that a browser did appear, so the false above comes from cancelling and not from a
  // failure to open.
  EXPECT_NE(driver.browser, nullptr);

  // A finished driver is no longer current, so the next browser needs a new one.
  BrowserDriver second;
  second.Start();
  CBrowseForFolder browser(nullptr, nullptr, 0x50);
  browser.SetStartFolder(start.c_str());
  EXPECT_EQ(browser.Browse(), IDCANCEL);
  // The start folder must not pass for a result: after a cancel the path is empty.
  EXPECT_TRUE(browser.GetPath().IsEmpty());
}

TEST(FolderPickerTest, FlagsAndExistingFolders) {
  struct {
    UINT in, out;
  } cases[] = {{0x80, 0xC0}, {0x40, 0x60}, {0x20, 0x28}, {0x10, 0x18}, {0x3E00, 0x0000}, {0x1, 0x1}};
  for (const auto& c : cases) EXPECT_EQ(CFolderPicker(L"", c.in).GetFlags(), c.out) << std::hex << c.in;
  EXPECT_EQ(CFolderPicker(L"", 0).GetTitleId(), 59692u);

  const std::wstring folder = Folder("da");
  // The temporary stream closes at the end of the statement, so the file is on disk before it is
  // tested.
  std::ofstream(HostPath("datei.txt")) << "x";
  // A folder counts with or without the closing backslash. A plain file, a missing path, an empty
  // string and null all give false.
  EXPECT_TRUE(IsExistingFolder(folder.c_str()));
  EXPECT_TRUE(IsExistingFolder(folder.substr(0, folder.size() - 1).c_str()));
  EXPECT_FALSE(IsExistingFolder(WinPath("datei.txt").c_str()));
  EXPECT_FALSE(IsExistingFolder(WinPath("fehlt").c_str()));
  EXPECT_FALSE(IsExistingFolder(L""));
  EXPECT_FALSE(IsExistingFolder(nullptr));
}

}  // namespace
