// The "Feedback" dialog opened from its template and the default skin's
// layout: skinned radio buttons switch the read-only text between the
// statistics file, the (empty) sound-properties view and the titles heard.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "appgui/CRMDataPreviewDlg.h"
#include "config/CRMCounterTable.h"
#include "config/CRMDataManager.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "config/IniFileReader.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/user/Headless.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

using OvOSAL::OvPath;

namespace {

namespace hl = sonvera::win32::user::headless;

// The folder is made on the first call and then reused. Its name carries the process id, so two
// runs at the same time do not share files.
std::string HostPath(const std::string& name) {
  static const std::string folder = [] {
    std::string f = sonvera::testing::TestRoot() + "/feedback-" + std::to_string(getpid());
    std::filesystem::create_directories(f);
    return f;
  }();
  return folder + "/" + name;
}
std::wstring WinPath(const std::string& name) { return sonvera::win32::HostToMappedPath(HostPath(name)); }

class StatsManager : public OvConfigurationManager {
 public:
  // Both arguments are ignored: whatever common file is asked for, the answer is the one crm.ini
  // in the test folder.
  OvPath GetCommonFilePath(const wchar_t*, int) override { return OvPath(WinPath("crm.ini").c_str()); }
};
class Factory : public OvConfigurationManagerFactory {
 public:
  OvConfigurationManager* GetConfigurationManager() override {
    // Allocated once and not freed, so the pointer handed out stays valid until the process ends.
    static StatsManager* manager = new StatsManager;
    return manager;
  }
};

// Flushes the cache and drops the remembered text before reading, so the answer comes from the
// file as it now stands. The default "<absent>" keeps a missing key apart from an empty value.
std::wstring IniValue(const wchar_t* section, const wchar_t* key) {
  FlushIniCache(true);
  ForgetIniFileText(WinPath("crm.ini").c_str());
  COVIniFile ini(WinPath("crm.ini").c_str());
  return static_cast<const wchar_t*>(ini.GetString(section, key, L"<absent>"));
}

class History : public ICRMPlayedTitlesSource {
 public:
  bool GetPlayedTitles(std::vector<CRMPlayedTitle>& entries) override {
    // Two entries go in, but the song list test expects a line for the first one alone.
    entries = {{0, true, L"Titel", L"Künstler", L"lied.mp3", 80}, {1, true, L"Versteckt", L"", L"x.mp3", 10}};
    return true;
  }
};

// Empties the queue and returns as soon as no message is waiting. It does not wait for timers that
// fall due later.
void PumpAll() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

std::wstring TextOf(CWnd& wnd) {
  CString text;
  wnd.GetWindowText(text);
  return static_cast<const wchar_t*>(text);
}

// Clicks 6 pixels inside the left edge at half height, in screen coordinates: a control spanning
// 100,20 to 200,40 is hit at 106,30. The queue is emptied afterwards so that the effects of the
// click are there when the caller checks them.
void ClickOn(HWND control) {
  RECT r;
  GetWindowRect(control, &r);
  hl::Click(VK_LBUTTON, r.left + 6, (r.top + r.bottom) / 2);
  PumpAll();
}

class CRMDataPreviewDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Static because its address is handed over here and not withdrawn in TearDown.
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    OvCRM::SetRegistrationActive(true);
    FlushIniCache(true);
    // Both files are deleted and the remembered ini text is dropped, so counts that add up in the
    // file start from nothing in each test.
    std::filesystem::remove(HostPath("crm.ini"));
    std::filesystem::remove(HostPath("crm.dat"));
    ForgetIniFileText(WinPath("crm.ini").c_str());
    RegisterSkinnedControlsWithDesigner();
  }
  void TearDown() override {
    // The pointer may be null when a test ends without a data manager, hence the check.
    if (CCRMDataManager* m = CCRMDataManager::PeekInstance()) m->OnApplicationClosing();
    OvCRM::SetRegistrationActive(true);
    PumpAll();
  }
  COVGUIUtils utils;
};

TEST_F(CRMDataPreviewDlgTest, OpensOnTheStatisticsAndSwitchesViewsByItsSkinnedRadioButtons) {
  // Declared before the dialog, which gets its address, so it is destroyed after the dialog.
  History history;
  CCRMDataPreviewDlg dialog(nullptr, &history);
  ASSERT_TRUE(dialog.Create(CCRMDataPreviewDlg::IDD));
  dialog.ShowWindow(SW_SHOW);
  PumpAll();
  HWND hwnd = dialog.GetSafeHwnd();

  // The template's controls are the skinned classes the layout names.
  const HWND edit = ::GetDlgItem(hwnd, CCRMDataPreviewDlg::IDC_EDIT_DATA);
  ASSERT_NE(edit, nullptr);
  // FromHandlePermanent finds attached objects only and makes no temporary wrapper, so equality
  // proves that the dialog's own member is bound to the template's control.
  EXPECT_EQ(CWnd::FromHandlePermanent(edit), &dialog.GetDataEdit());
  for (int id : {CCRMDataPreviewDlg::IDC_RADIO_CRM, CCRMDataPreviewDlg::IDC_RADIO_HISTOGRAM,
                 CCRMDataPreviewDlg::IDC_RADIO_SONGLIST})
    EXPECT_EQ(dialog.GetRadio(id).GetSafeHwnd(), ::GetDlgItem(hwnd, id)) << id;
  EXPECT_EQ(dialog.GetRadio(CCRMDataPreviewDlg::IDC_RADIO_CRM).GetCheck(), 1);

  // The statistics file after a fresh survey, whole.
  const std::wstring usage = TextOf(dialog.GetDataEdit());
  EXPECT_NE(usage.find(L"[SYSTEM]"), std::wstring::npos);
  EXPECT_NE(usage.find(L"[VERSION]"), std::wstring::npos);

  ClickOn(::GetDlgItem(hwnd, CCRMDataPreviewDlg::IDC_RADIO_SONGLIST));
  EXPECT_EQ(dialog.GetRadio(CCRMDataPreviewDlg::IDC_RADIO_SONGLIST).GetCheck(), 1);
  EXPECT_EQ(dialog.GetRadio(CCRMDataPreviewDlg::IDC_RADIO_CRM).GetCheck(), 0);
  // Fields are parted by tabs, the percentage stands in brackets and the line ends in CR LF.
  // Comparing the whole text also proves that "Versteckt" is left out.
  EXPECT_EQ(TextOf(dialog.GetDataEdit()), L"Titel\tKünstler\tlied.mp3\t(80%)\r\n");

  ClickOn(::GetDlgItem(hwnd, CCRMDataPreviewDlg::IDC_RADIO_HISTOGRAM));
  EXPECT_EQ(TextOf(dialog.GetDataEdit()), L"");

  ClickOn(::GetDlgItem(hwnd, CCRMDataPreviewDlg::IDC_RADIO_CRM));
  // The text read before the first click is the yardstick, so coming back must restore it
  // character by character.
  EXPECT_EQ(TextOf(dialog.GetDataEdit()), usage);

  // Read-only: typing changes nothing.
  ::SetFocus(edit);
  hl::Type(L"xyz");
  PumpAll();
  EXPECT_EQ(TextOf(dialog.GetDataEdit()), usage);
  dialog.DestroyWindow();
}

TEST_F(CRMDataPreviewDlgTest, EachOpeningCountsAndWritesTheSurveyAgain) {
  // The counter is global and not reset between tests, so only its growth is checked: starting at
  // 3, the two openings must give 4 and 5.
  const int views = g_crmONLINE_Feedback_View.GetValue();
  for (int i = 0; i < 2; ++i) {
    CCRMDataPreviewDlg dialog(nullptr);
    // The dialog is not shown in this test; creating it is enough to count as a view.
    ASSERT_TRUE(dialog.Create(CCRMDataPreviewDlg::IDD));
    EXPECT_EQ(g_crmONLINE_Feedback_View.GetValue(), views + i + 1);
    // No library: the titles heard stay empty, the dialog still opens.
    EXPECT_TRUE(dialog.GetModel().GetText(CCRMDataPreviewModel::ePlayedTitles).IsEmpty());
    dialog.DestroyWindow();
  }
  // The survey's accumulating keys grew once per opening.
  EXPECT_EQ(IniValue(L"SYSTEM2", L"RecycleBin_On"), L"2");
}

}  // namespace
