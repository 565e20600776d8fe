// The library's repair wizard headless with the default skin's layouts, on
// the engine's own private server: the step it starts on (the remembered
// step, the restore step for a damaged file, a step beyond the last), the
// buttons of each step, the restart that moves the next wizard one step on,
// the automatic backups offered in number order and the restore asked for
// at the next start, and the deletion of a library in use left to the next
// start, which then deletes it so that the next log-in makes a new one.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "appgui/tests/InfoDlgTestSupport.h"
#include "database/DBAccessMap.h"
#include "database/EntryPoints.h"
#include "maintenance/DBErrorDlg.h"
#include "maintenance/DBErrorWizardDlg.h"
#include "maintenance/DatabaseHandler.h"
#include "maintenance/tests/PrivateServerEnvironment.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/Testing.h"
#include "scanning/LibraryExtensions.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

using namespace infodlg_test;
using sonvera::testing::RunTool;
namespace fs = std::filesystem;

namespace {

[[maybe_unused]] auto* const g_env =
    ::testing::AddGlobalTestEnvironment(new maintenancetest::PrivateServerEnvironment);
using maintenancetest::Map;

constexpr UINT kCmdExit = 1469;

std::wstring TextOf(HWND window) {
  wchar_t text[2048] = {};
  ::GetWindowTextW(window, text, 2048);
  return text;
}

void Press(HWND dialog, int id) {
  ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

// Painted whole before a screenshot.
void SaveSettled(HWND window, const char* name) {
  ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  for (int i = 0; i < 10; ++i) {
    Pump();
    ::Sleep(10);
  }
  sonvera::gdi::testing::SaveWindowPng(window, sonvera::testing::ScreenshotPath(name));
}

std::string Host(const std::wstring& windowsPath) {
  std::string host;
  sonvera::win32::MapToHostPath(windowsPath, sonvera::win32::MapPurpose::Create, host);
  return host;
}

std::string IniValue(const char* key) {
  COVIniFile ini = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
  const OvOSAL::OvString value = ini.GetString(L"OVDB", sonvera::win32::Utf8ToWide(key).c_str(), L"<none>");
  return sonvera::win32::WideToUtf8(static_cast<const wchar_t*>(value));
}

void SetIniValue(const wchar_t* key, const wchar_t* value) {
  COVIniFile ini = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
  ini.WriteString(L"OVDB", key, value);
  ASSERT_TRUE(ini.Save());
}

class RecordingHost : public IDBRepairHost {
 public:
  void SetRestartArguments(const wchar_t* arguments) override { restart = arguments != nullptr ? arguments : L""; }
  void ShowAboutBox() override { ++abouts; }
  std::wstring restart = L"<none>";
  int abouts = 0;
};

// The main window that counts the exit commands it is sent.
class ExitCountingWindow : public MainWindow {
 public:
  int exits = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND && LOWORD(wParam) == kCmdExit) {
      ++exits;
      return 0;
    }
    return MainWindow::WindowProc(message, wParam, lParam);
  }
};

// The wizard hands the idle notices of the boxes it owns to the main
// window, whose script answers them.
class ScriptedWizard : public CDBErrorWizardDlg {
 public:
  explicit ScriptedWizard(CWnd* owner) : CDBErrorWizardDlg(owner), m_owner(owner->GetSafeHwnd()) {}
  HWND Page() const {
    auto* page = dynamic_cast<CWnd*>(GetCurrentPage());
    return page != nullptr ? page->GetSafeHwnd() : nullptr;
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_ENTERIDLE) return ::SendMessageW(m_owner, message, wParam, lParam);
    return CDBErrorWizardDlg::WindowProc(message, wParam, lParam);
  }

 private:
  HWND m_owner;
};

// The error dialog hands the idle notices of the wizard it owns on.
class ScriptedErrorDlg : public CDBErrorDlg {
 public:
  ScriptedErrorDlg(HRESULT code, CWnd* owner)
      : CDBErrorDlg(code, LibraryErrorMessage(code, nullptr, nullptr), L"Error code", 0),
        m_owner(owner->GetSafeHwnd()) {}

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_ENTERIDLE && reinterpret_cast<HWND>(lParam) != m_hWnd)
      return ::SendMessageW(m_owner, message, wParam, lParam);
    return CDBErrorDlg::WindowProc(message, wParam, lParam);
  }

 private:
  HWND m_owner;
};

HRESULT Open() { return maintenancetest::OpenLibrary("wizard"); }

std::string DatabaseFileHost() { return Host(static_cast<const wchar_t*>(Map()->GetDatabaseFile().ToString())); }

class DBErrorWizardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    RegisterSkinnedControlsWithDesigner();
    ASSERT_TRUE(owner.Make());
    App().m_pMainWnd = &owner;
    SetDBRepairHost(&host);
    CDBErrorDlg::RepairPending() = false;
    for (const wchar_t* key : {L"ErrorWizardStartPage", L"RestoreOnStart", L"DeleteAllOnStart"}) SetIniValue(key, L"");
  }
  void TearDown() override {
    SetDBRepairHost(nullptr);
    CDBErrorDlg::RepairPending() = false;
    App().m_pMainWnd = nullptr;
    if (owner.GetSafeHwnd() != nullptr) owner.DestroyWindow();
    Pump();
  }
  // Runs the wizard with `steps`; the first runs on the wizard itself.
  INT_PTR Run(ScriptedWizard& wizard, std::vector<std::function<void(HWND)>> steps) {
    owner.Script(std::move(steps));
    const INT_PTR result = wizard.DoModal();
    Pump();
    return result;
  }
  COVGUIUtils utils;
  ExitCountingWindow owner;
  RecordingHost host;
};

}  // namespace

TEST_F(DBErrorWizardTest, ItStartsOnTheRememberedStepOrTheRestoreStepForADamagedFile) {
  struct Case {
    const wchar_t* setting;
    bool damaged;  // the error dialog's code 0x80000035
    int index;
  } cases[] = {{L"", false, 0}, {L"1", false, 1}, {L"4", false, 4}, {L"5", false, 0},
               {L"-1", false, 0}, {L"4", true, 2}, {L"0", true, 2}};
  for (const Case& c : cases) {
    SetIniValue(L"ErrorWizardStartPage", c.setting);
    ScriptedWizard wizard(&owner);
    if (c.damaged) wizard.StartAtRestorePage();
    // Read when the wizard is built, and reset then.
    EXPECT_EQ(IniValue("ErrorWizardStartPage"), c.setting[0] != 0 ? "0" : "") << c.setting;
    int index = -1;
    std::wstring step, title;
    const INT_PTR result = Run(wizard, {[&](HWND frame) {
                                 index = wizard.GetCurrentIndex();
                                 step = TextOf(::GetDlgItem(wizard.Page(), CDBErrorWizardPage_Base::IDC_STATIC1));
                                 title = TextOf(frame);
                                 Press(frame, IDCANCEL);
                               }});
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(index, c.index) << c.setting;
    EXPECT_EQ(step.rfind(L"Schritt " + std::to_wstring(c.index + 1) + L".", 0), 0u) << step;
    EXPECT_EQ(title, L"Datenbank - Fehlerbehebung");
    EXPECT_FALSE(CDBErrorDlg::RepairPending());
  }
}

TEST_F(DBErrorWizardTest, EveryStepHasItsButtonsAndTheLastOneEndsTheWizard) {
  ScriptedWizard wizard(&owner);
  struct Seen {
    std::wstring button1, cancel;
    bool back, next, ok;
  };
  std::vector<Seen> seen;
  // A step per page, each on the wizard idle after the one before.
  std::vector<std::function<void(HWND)>> steps;
  for (int i = 0; i < CDBErrorWizardDlg::kPageCount; ++i)
    steps.push_back([&, i](HWND frame) {
      if (i == CDBErrorWizardDlg::ePageSupport) SaveSettled(frame, "dberror-wizard-support.png");
      if (i == CDBErrorWizardDlg::ePageRestart) SaveSettled(frame, "dberror-wizard-restart.png");
      seen.push_back({TextOf(::GetDlgItem(wizard.Page(), CDBErrorWizardPage_Base::IDC_BUTTON1)),
                      TextOf(::GetDlgItem(frame, IDCANCEL)),
                      ::IsWindowEnabled(::GetDlgItem(frame, IDC_WIZARD_BACK)) != FALSE,
                      ::IsWindowEnabled(::GetDlgItem(frame, IDC_WIZARD_NEXT)) != FALSE, Visible(frame, IDOK)});
      if (i == CDBErrorWizardDlg::ePageSupport) {
        seen.back().button1 += L"|" + TextOf(::GetDlgItem(wizard.Page(), CDBErrorWizardPage_Base::IDC_BUTTON2));
        Press(frame, IDCANCEL);
      } else {
        Press(frame, IDC_WIZARD_NEXT);
      }
    });
  EXPECT_EQ(Run(wizard, steps), IDCANCEL);
  ASSERT_EQ(seen.size(), 5u);
  const std::wstring about =
      L"Programmhilfe ...|\u00dcber " + std::wstring(CBaseInformationDlg<>::GetProgramText()) + L" ...";
  const std::wstring buttons[] = {L"Jetzt neu starten", L"Jetzt aktualisieren ...", L"Wiederherstellen",
                                  L"Datenbank l\u00f6schen", about};
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].button1, buttons[i]) << i;
    EXPECT_EQ(seen[i].cancel, i == 4 ? L"Beenden" : L"Abbrechen") << i;
    EXPECT_EQ(seen[i].back, i != 0) << i;
    EXPECT_EQ(seen[i].next, i != 4) << i;
    EXPECT_FALSE(seen[i].ok) << i;
  }
}

// The machine is not restarted: the program ends, starts again, and the
// wizard after it starts one step further.
TEST_F(DBErrorWizardTest, TheRestartEndsTheProgramAndTheNextWizardStartsOneStepOn) {
  std::wstring notice;
  {
    ScriptedWizard wizard(&owner);
    const INT_PTR result = Run(wizard, {[&](HWND) { Press(wizard.Page(), CDBErrorWizardPage_Base::IDC_BUTTON1); },
                                        [&](HWND box) {
                                          notice = TextOf(::GetDlgItem(box, 0xFFFF));
                                          if (notice.empty()) notice = TextOf(box);
                                          Press(box, IDOK);
                                        }});
    EXPECT_EQ(result, IDOK);
  }
  EXPECT_EQ(owner.StepsRun(), 2u);
  EXPECT_EQ(owner.exits, 1);
  EXPECT_EQ(host.restart, L" ");
  EXPECT_TRUE(CDBErrorDlg::RepairPending());
  EXPECT_EQ(IniValue("ErrorWizardStartPage"), "1");

  // The library opened after the new start: the next wizard starts on step 1.
  ResetErrorWizardStartPage();
  EXPECT_EQ(IniValue("ErrorWizardStartPage"), "0");
  // Without that, on step 2.
  SetIniValue(L"ErrorWizardStartPage", L"1");
  ScriptedWizard next(&owner);
  int index = -1;
  Run(next, {[&](HWND frame) {
        index = next.GetCurrentIndex();
        Press(frame, IDCANCEL);
      }});
  EXPECT_EQ(index, 1);
}

// Step 2 opens only a web address of the installation's; there is none by
// default, and the step stays open.
TEST_F(DBErrorWizardTest, TheUpdateStepWithoutADownloadAddressStaysOpen) {
  ASSERT_TRUE(CDBErrorWizardPg_Update::DownloadLink().empty());
  ScriptedWizard wizard(&owner);
  int boxes = 0;
  const INT_PTR result = Run(wizard, {[&](HWND frame) {
                                        Press(frame, IDC_WIZARD_NEXT);
                                        Press(wizard.Page(), CDBErrorWizardPage_Base::IDC_BUTTON1);
                                        Press(frame, IDCANCEL);
                                      },
                                      [&](HWND box) {
                                        ++boxes;
                                        Press(box, IDOK);
                                      }});
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(owner.exits, 0);
  EXPECT_FALSE(CDBErrorDlg::RepairPending());
}

// Step 2 hands the desktop only a web address: an installation's address
// of another scheme (a file, a script, another protocol) or one that is no
// address at all opens nothing, tells so and leaves the step open.
TEST_F(DBErrorWizardTest, TheUpdateStepOpensNoAddressOfAnotherScheme) {
  const wchar_t* const refused[] = {L"file:///etc/passwd", L"javascript:alert(1)", L"ftp://example.invalid/db",
                                    L"http:/", L"www.example.invalid/db", L"  https://example.invalid/db"};
  for (const wchar_t* link : refused) {
    SCOPED_TRACE(sonvera::win32::WideToUtf8(link));
    {
      COVIniFile install = OvConfigurationManager::GetInstance()->OpenCommonIni(L"install.cfg", 0);
      ASSERT_TRUE(install.WriteString(L"WEB", L"MediaDB_DownloadLink", link));
      ASSERT_TRUE(install.Save());
    }
    ASSERT_EQ(CDBErrorWizardPg_Update::DownloadLink(), link);
    owner.exits = 0;
    ScriptedWizard wizard(&owner);
    int boxes = 0;
    std::wstring told;
    const INT_PTR result = Run(wizard, {[&](HWND frame) {
                                          Press(frame, IDC_WIZARD_NEXT);
                                          Press(wizard.Page(), CDBErrorWizardPage_Base::IDC_BUTTON1);
                                          Press(frame, IDCANCEL);
                                        },
                                        [&](HWND box) {
                                          ++boxes;
                                          wchar_t text[512] = {};
                                          for (HWND child = ::GetWindow(box, GW_CHILD); child != nullptr;
                                               child = ::GetWindow(child, GW_HWNDNEXT)) {
                                            ::GetWindowTextW(child, text, 512);
                                            if (wcsstr(text, L"Download-Adresse") != nullptr) told = text;
                                          }
                                          Press(box, IDOK);
                                        }});
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(boxes, 1);
    EXPECT_NE(told.find(L"keine Download-Adresse"), std::wstring::npos);
    EXPECT_EQ(owner.exits, 0) << "the program was ended for an address it did not open";
    EXPECT_FALSE(CDBErrorDlg::RepairPending());
  }
  COVIniFile install = OvConfigurationManager::GetInstance()->OpenCommonIni(L"install.cfg", 0);
  install.WriteString(L"WEB", L"MediaDB_DownloadLink", L"");
  install.Save();
}

// Backups 0 to 49 are offered in number order, holes left out, 50 never;
// "Wiederherstellen" asks, and a yes makes the chosen one the restore of
// the next start. A no closes the wizard too and keeps error dialogs away.
TEST_F(DBErrorWizardTest, TheAutomaticBackupsAreOfferedAndTheChosenOneIsRestoredAtTheNextStart) {
  ASSERT_GE(Open(), 0);
  const std::string folder = fs::path(DatabaseFileHost()).parent_path().string() + "/DBBackup";
  fs::create_directories(folder);
  for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
  for (int number : {49, 0, 2, 50}) std::ofstream(folder + "/ORVEL_" + std::to_string(number) + ".FBK") << "backup";
  struct Case {
    int answer;
  } cases[] = {{IDYES}, {IDNO}};
  for (const Case& c : cases) {
    SetIniValue(L"RestoreOnStart", L"-");
    CDBErrorDlg::RepairPending() = false;
    owner.exits = 0;
    host.restart = L"<none>";
    ScriptedWizard wizard(&owner);
    wizard.StartAtRestorePage();
    std::vector<std::wstring> items;
    std::wstring question;
    const INT_PTR result =
        Run(wizard, {[&](HWND) {
                       HWND list = ::GetDlgItem(wizard.Page(), CDBErrorWizardPage_Base::IDC_LIST1);
                       const int count = static_cast<int>(::SendMessageW(list, LB_GETCOUNT, 0, 0));
                       for (int i = 0; i < count; ++i) {
                         wchar_t text[256] = {};
                         ::SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
                         items.push_back(text);
                       }
                       ::SendMessageW(list, LB_SETCURSEL, 1, 0);
                       if (c.answer == IDYES) SaveSettled(wizard.GetSafeHwnd(), "dberror-wizard-restore.png");
                       Press(wizard.Page(), CDBErrorWizardPage_Base::IDC_BUTTON1);
                     },
                     [&](HWND box) {
                       question = TextOf(::GetDlgItem(box, 0xFFFF));
                       Press(box, c.answer);
                     },
                     [&](HWND box) { Press(box, IDOK); }});
    EXPECT_EQ(result, IDOK);
    ASSERT_EQ(items.size(), 3u);
    for (const std::wstring& item : items) EXPECT_EQ(item.rfind(L"Stand vom ", 0), 0u) << item;
    const auto& backups = dynamic_cast<CDBErrorWizardPg_Restore*>(wizard.GetCurrentPage())->Backups();
    ASSERT_EQ(backups.size(), 3u);
    const wchar_t* tails[] = {L"\\DBBackup\\ORVEL_0.FBK", L"\\DBBackup\\ORVEL_2.FBK", L"\\DBBackup\\ORVEL_49.FBK"};
    for (size_t i = 0; i < 3; ++i) {
      ASSERT_GT(backups[i].path.size(), std::wcslen(tails[i]));
      EXPECT_EQ(backups[i].path.substr(backups[i].path.size() - std::wcslen(tails[i])), tails[i]);
    }
    EXPECT_TRUE(CDBErrorDlg::RepairPending());
    if (c.answer == IDYES) {
      EXPECT_EQ(owner.StepsRun(), 3u);
      EXPECT_EQ(IniValue("RestoreOnStart"), sonvera::win32::WideToUtf8(backups[1].path));
      EXPECT_EQ(host.restart, L" ");
      EXPECT_EQ(owner.exits, 1);
    } else {
      EXPECT_EQ(owner.StepsRun(), 2u);
      EXPECT_EQ(IniValue("RestoreOnStart"), "-");
      EXPECT_EQ(host.restart, L"<none>");
      EXPECT_EQ(owner.exits, 0);
    }
  }
  for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
}

// The files of a library the program has open are in the server's use: the
// deletion is asked for at the next start, and the program offers to start
// again. That start deletes them (a request from an ini other users may
// write is dropped), and the log-in after it makes a new, empty library.
TEST_F(DBErrorWizardTest, DeletingALibraryInUseIsDoneAtTheNextStart) {
  ASSERT_GE(Open(), 0);
  const std::string database = DatabaseFileHost();
  ASSERT_TRUE(fs::exists(database));
  std::wstring finish;
  ScriptedWizard wizard(&owner);
  const INT_PTR result = Run(wizard, {[&](HWND) {
                                        wizard.GoToPage(CDBErrorWizardDlg::ePageDelete);
                                        Press(wizard.Page(), CDBErrorWizardPage_Base::IDC_BUTTON1);
                                      },
                                      [&](HWND box) { Press(box, IDYES); },
                                      [&](HWND box) {
                                        finish = TextOf(::GetDlgItem(box, 0xFFFF));
                                        Press(box, IDNO);
                                      }});
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(owner.StepsRun(), 3u);
  EXPECT_TRUE(fs::exists(database)) << "deleted under the server";
  EXPECT_EQ(IniValue("DeleteAllOnStart"), "1");
  EXPECT_TRUE(CDBErrorDlg::RepairPending());
  EXPECT_EQ(owner.exits, 0);

  // Not from a file others may write: dropped, nothing deleted.
  EXPECT_EQ(ProcessDeleteAllOnStart(false), 0);
  EXPECT_EQ(IniValue("DeleteAllOnStart"), "0");
  EXPECT_TRUE(fs::exists(database));
  EXPECT_EQ(ProcessDeleteAllOnStart(true), 0) << "the request was taken back";

  // The program's end: the library closed and its server stopped; then the
  // next start with the request.
  SetIniValue(L"DeleteAllOnStart", L"1");
  {
    ovdba::CErrorStatus status;
    Map()->ShutdownServer(status);
    ovdba::CDBAccessMap::LogoutGlobalMap();
  }
  EXPECT_EQ(ProcessDeleteAllOnStart(true), 1);
  EXPECT_EQ(IniValue("DeleteAllOnStart"), "0");
  EXPECT_FALSE(fs::exists(database));
  // The start's log-in (the handler of this process counts as open still).
  const std::wstring log = sonvera::win32::HostToMappedPath(sonvera::testing::TestRoot() + "/wizard-engine.log");
  EXPECT_GE(Map()->Login(4, log.c_str(), false), 0);
  EXPECT_TRUE(fs::exists(database));
}

// "Fehler beheben ..." opens the wizard, on the restore step for a damaged
// library file; a cancelled wizard brings the error dialog back, one that
// arranged its step ends it.
TEST_F(DBErrorWizardTest, TheErrorDialogOpensTheWizardAndReturnsWhenItWasCancelled) {
  const HRESULT damaged = static_cast<HRESULT>(0x80000035u);
  struct Case {
    HRESULT code;
    int index;
  } cases[] = {{damaged, CDBErrorWizardDlg::ePageRestore}, {static_cast<HRESULT>(0x8000000Eu), 0}};
  for (const Case& c : cases) {
    CDBErrorDlg::IgnoredCodes().clear();
    bool fixShown = false, shownBefore = false, hiddenMeanwhile = false, shownAgain = false;
    HWND error = nullptr;
    auto shown = [](HWND window) { return (::GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0; };
    std::wstring step;
    owner.Script({[&](HWND dialog) {
                    error = dialog;
                    shownBefore = shown(dialog);
                    fixShown = Visible(dialog, CDBErrorDlg::IDC_BUTTON1);
                    SaveSettled(dialog, "dberror-fix.png");
                    Press(dialog, CDBErrorDlg::IDC_BUTTON1);
                  },
                  [&](HWND wizard) {
                    hiddenMeanwhile = !shown(error);
                    step = TextOf(::GetDlgItem(::GetWindow(::GetDlgItem(wizard, IDC_WIZARD_PAGE_AREA), GW_HWNDNEXT),
                                               CDBErrorWizardPage_Base::IDC_STATIC1));
                    if (step.empty())
                      for (HWND child = ::GetWindow(wizard, GW_CHILD); child != nullptr && step.empty();
                           child = ::GetWindow(child, GW_HWNDNEXT))
                        if (::IsWindowVisible(child))
                          step = TextOf(::GetDlgItem(child, CDBErrorWizardPage_Base::IDC_STATIC1));
                    Press(wizard, IDCANCEL);
                  },
                  [&](HWND dialog) {
                    shownAgain = shown(dialog);
                    Press(dialog, IDIGNORE);
                  }});
    ScriptedErrorDlg dialog(c.code, &owner);
    dialog.SetReportPath(OvOSAL::OvPath(WinPath("wizard-error.log").c_str()));
    dialog.ShowError();
    EXPECT_EQ(owner.StepsRun(), 3u);
    EXPECT_FALSE(owner.Exhausted());
    EXPECT_TRUE(fixShown);
    EXPECT_EQ(step.rfind(L"Schritt " + std::to_wstring(c.index + 1) + L".", 0), 0u) << step;
    EXPECT_TRUE(hiddenMeanwhile);
    EXPECT_EQ(shownAgain, shownBefore);
  }

  // The about box of the last step ends the wizard with OK: the error
  // dialog ends with it.
  owner.Script({[&](HWND dialog) { Press(dialog, CDBErrorDlg::IDC_BUTTON1); },
                [&](HWND wizard) {
                  for (int i = 0; i < CDBErrorWizardDlg::kPageCount; ++i) Press(wizard, IDC_WIZARD_NEXT);
                  for (HWND child = ::GetWindow(wizard, GW_CHILD); child != nullptr;
                       child = ::GetWindow(child, GW_HWNDNEXT))
                    if (::IsWindowVisible(child) && ::GetDlgItem(child, CDBErrorWizardPage_Base::IDC_BUTTON2) != nullptr)
                      Press(child, CDBErrorWizardPage_Base::IDC_BUTTON2);
                }});
  ScriptedErrorDlg dialog(damaged, &owner);
  dialog.SetReportPath(OvOSAL::OvPath(WinPath("wizard-error.log").c_str()));
  dialog.ShowError();
  EXPECT_EQ(owner.StepsRun(), 2u);
  EXPECT_FALSE(owner.Exhausted());
  EXPECT_EQ(host.abouts, 1);
}
