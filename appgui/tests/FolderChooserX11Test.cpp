// The folder chooser and the auto-completion pop-up on a real X server (the
// test command starts Xvfb), saved as pictures for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "appgui/AutoComplete.h"
#include "appgui/ChooseFolderDlg.h"
#include "appgui/FolderBrowser.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "config/SettingsEncoding.h"
#include "config/SettingsLibrary.h"
#include "platform/testing/XInput.h"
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

// The program's main window on the X server, made for each test and taken
// down after it.
class FolderChooserX11 : public ::testing::Test {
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
  }
  COVGUIUtils utils;
  MainWindow main;
};

TEST_F(FolderChooserX11, TheChooserAndTheSuggestionsOnX11) {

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
}

// The wizard's "..." button: a folder picker opened from a modal dialog of the
// main window. The picker belongs to the dialog and shuts off only the
// dialog; after it the dialog takes a real click (through the X server, so
// the click lands on whatever window the server shows there) and the main
// window stays disabled under it.
struct PickerSeen {
  HWND picker = nullptr;
  HWND pickerOwner = nullptr;
  bool mainEnabled = true;
  bool dialogEnabled = true;
};
PickerSeen g_picker;
HWND g_pickerCaller = nullptr;

void CALLBACK CancelPicker(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND active = ::GetActiveWindow();
  if (active == nullptr || active == g_pickerCaller || !::IsWindowVisible(active)) return;
  ::KillTimer(nullptr, timer);
  g_picker.picker = active;
  g_picker.pickerOwner = ::GetWindow(active, GW_OWNER);
  g_picker.mainEnabled = ::IsWindowEnabled(App().m_pMainWnd->GetSafeHwnd()) != FALSE;
  g_picker.dialogEnabled = ::IsWindowEnabled(g_pickerCaller) != FALSE;
  RECT r{};
  ::GetWindowRect(::GetDlgItem(active, IDCANCEL), &r);
  sonvera::testing::XClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// Runs the queue until the window is hidden or the time is up.
void PumpUntilHidden(HWND window, DWORD ms) {
  const DWORD end = ::GetTickCount() + ms;
  while (::IsWindowVisible(window) && static_cast<LONG>(end - ::GetTickCount()) > 0) {
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    Pump();
  }
}

TEST_F(FolderChooserX11, PickerFromADialogGivesTheInputBackToTheDialog) {
  std::filesystem::create_directories(HostPath("Musik/Picker"));
  g_regChooseDirectory_ImportCD = 0;
  g_regChooseDirectory_ImportCDPath = WinPath("Musik/Picker/").c_str();

  INT_PTR picked = 0;
  bool mainEnabledAfter = true, dialogEnabledAfter = false;
  HWND activeAfter = nullptr;
  bool clickedAway = false;
  const std::string png = sonvera::testing::ScreenshotPath("folder-picker-caller-after.png");
  main.Script({[&](HWND dialog) {
                 g_pickerCaller = dialog;
                 ::SetTimer(nullptr, 0, 50, CancelPicker);
                 CFolderPicker picker(WinPath("Musik/Picker/").c_str(), 0);
                 picked = picker.DoModal();
                 mainEnabledAfter = ::IsWindowEnabled(main.m_hWnd) != FALSE;
                 dialogEnabledAfter = ::IsWindowEnabled(dialog) != FALSE;
                 activeAfter = ::GetActiveWindow();
                 Pump();
                 ::RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
                 sonvera::gdi::testing::SaveWindowPng(dialog, png);
                 RECT r{};
                 ::GetWindowRect(::GetDlgItem(dialog, IDCANCEL), &r);
                 sonvera::testing::XClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
                 PumpUntilHidden(dialog, 3000);
                 clickedAway = ::IsWindowVisible(dialog) == FALSE;
               },
               // A picker that the main window owns goes idle here: it is
               // left to the timer's click.
               [&](HWND box) {
                 if (box != g_pickerCaller) PumpUntilHidden(box, 3000);
               }});
  CChooseFolderImportCDDlg caller(nullptr);
  const INT_PTR answer = caller.DoModal();
  EXPECT_EQ(picked, IDCANCEL);
  ASSERT_NE(g_picker.picker, nullptr) << "no picker came up";
  EXPECT_EQ(g_picker.pickerOwner, g_pickerCaller) << "the picker does not belong to the dialog it was opened from";
  EXPECT_FALSE(g_picker.mainEnabled);
  EXPECT_FALSE(g_picker.dialogEnabled) << "the dialog took input under the picker";
  EXPECT_FALSE(mainEnabledAfter) << "the picker's end enabled the main window under the dialog";
  EXPECT_TRUE(dialogEnabledAfter);
  EXPECT_EQ(activeAfter, g_pickerCaller);
  EXPECT_TRUE(clickedAway) << "a click on Abbrechen did not reach the dialog";
  EXPECT_EQ(answer, IDCANCEL);
  EXPECT_TRUE(::IsWindowEnabled(main.m_hWnd));
}

// Return in the folder question presses its default button, OK, as in any
// dialog: the shown folder is taken and the dialog ends with IDOK.
TEST_F(FolderChooserX11, ReturnPressesOk) {
  std::filesystem::create_directories(HostPath("Musik/Enter"));
  g_regChooseDirectory_ImportCD = 0;
  g_regChooseDirectory_ImportCDPath = WinPath("Musik/Enter/").c_str();
  bool ended = false;
  HWND focus = nullptr;
  main.Script({[&](HWND dialog) {
    ::SetForegroundWindow(dialog);
    Pump();
    focus = ::GetFocus();
    sonvera::testing::XPressKey("Return");
    PumpUntilHidden(dialog, 3000);
    ended = ::IsWindowVisible(dialog) == FALSE;
  }});
  CChooseFolderImportCDDlg chooser(nullptr);
  const INT_PTR answer = chooser.DoModal();
  EXPECT_TRUE(ended) << "Return did not end the dialog (focus on " << focus << ")";
  EXPECT_EQ(answer, IDOK);
}

}  // namespace
