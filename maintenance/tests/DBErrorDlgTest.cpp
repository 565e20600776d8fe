// The library's error report: the messages of the engine's codes, the
// report file beside a golden copy (with one service log, cut at its NUL
// byte), a report written where a link stood replacing the link instead of
// writing through it, and the two dialogs: "Ignorieren" with and without
// the check box, the report button hidden without details, the larger
// dialog with the details.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "appgui/tests/InfoDlgTestSupport.h"
#include "maintenance/DBErrorDlg.h"
#include "maintenance/DatabaseHandler.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/files/PathMapping.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

using namespace infodlg_test;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps CR LF pairs and NUL bytes as they are on disk. A file that cannot be opened
// gives an empty string, not an error, so a caller comparing two files has to rule out empty ones.
std::string Contents(const std::string& host) {
  std::ifstream in(host, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

std::wstring TextOf(HWND dialog, int id) {
  wchar_t text[2048] = {};
  ::GetDlgItemTextW(dialog, id, text, 2048);
  return text;
}

// The message is sent, not posted: the dialog has handled the press, including any dialog it opens
// in response, when this returns.
void Press(HWND dialog, int id) {
  ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

// Empties the folder on each call, so nothing from an earlier run survives. Calling it twice with
// one name in a test would delete what the first call's user wrote there.
std::string Folder(const std::string& name) {
  const std::string folder = sonvera::testing::TestRoot() + "/dberror-" + name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

}  // namespace

// Message and id are independent results: 0x8000000B gives neither, while 0x80000029 gives id
// 64705 with an empty message. The extra text is used per code: 0xFFFFFFFF appends the path on a
// new line, 0x80000077 gets the same path and leaves it out.
TEST(LibraryErrorReport, TheMessagesOfTheEngineCodes) {
  const std::wstring general =
      L"Fehler in der ORVEL Datenbank!\nEs ist m\u00f6glich, dass einige Funktionen eingeschr\u00e4nkt sind.";
  struct Case {
    uint32_t code;
    const wchar_t* text;
    UINT id;
    std::wstring message;
  } cases[] = {
      {0x8000000Bu, nullptr, 0, L""},
      {0x8000000Eu, nullptr, 62938, L"Das Zeitlimit f\u00fcr den Datenbankstart wurde \u00fcberschritten."},
      {0x80000035u, nullptr, 64948,
       L"Die Datenbank-Datei ist besch\u00e4digt! Sie sollten einen \u00e4lteren Stand der Datenbank "
       L"wiederherstellen."},
      {0xFFFFFFFFu, L"C:\\Musik\\Lied.mp3", 59548, general + L"\nC:\\Musik\\Lied.mp3"},
      {0x80000077u, L"C:\\Musik\\Lied.mp3", 59548, general},
      {0x80000029u, nullptr, 64705, L""},
  };
  for (const Case& c : cases) {
    // 99 is no expected id, so the function has to write the id even when it has no message; the
    // first row expects an explicit 0.
    UINT id = 99;
    EXPECT_EQ(LibraryErrorMessage(static_cast<HRESULT>(c.code), c.text, &id), c.message) << std::hex << c.code;
    EXPECT_EQ(id, c.id) << std::hex << c.code;
  }
  UINT id = 0;
  const std::wstring excluded = LibraryErrorMessage(static_cast<HRESULT>(0x80000016u), L"C:\\Ausgeschlossen\\a.mp3", &id);
  // Only the start of this message is compared, by searching backwards from position 0. The two
  // spaces before "einem" belong to the expected text.
  EXPECT_EQ(id, 64350u);
  EXPECT_EQ(excluded.rfind(L"Die Aktion konnte nicht ausgef\u00fchrt werden, da sich die Datei "
                           L"\"C:\\Ausgeschlossen\\a.mp3\" in  einem Ordner befindet",
                           0),
            0u)
      << excluded;
  EXPECT_EQ(LibraryErrorDetails(static_cast<HRESULT>(0x8000000Bu)).rfind(L"Error code: 8000000b\n\n", 0), 0u);
}

TEST(LibraryErrorReport, TheReportFileIsTheGoldenOne) {
  const std::string database = Folder("database");
  fs::create_directories(database + "/RAVU");
  {
    std::ofstream log(database + "/RAVU/ravu_service.log", std::ios::binary);
    // The NUL is streamed as a single character because a string literal would end at it. The
    // words behind it are in the log file but must not reach the report.
    log << "service started\r\nservice stopped\r\n" << '\0' << "left behind";
  }
  LibraryErrorReport report;
  // The euro sign lies outside Latin-1, so the golden comparison also covers how wide text is
  // encoded in the file.
  report.message = LibraryErrorMessage(static_cast<HRESULT>(0x8000007Fu), nullptr, nullptr) + L" Preis: \u20ac";
  report.details = L"Error code: 80000035\n\nDie Datei ist besch\u00e4digt.";
  report.program = L"ORVEL";
  report.version = L"1.2.3";
  report.databaseFolder = sonvera::win32::HostToMappedPath(database);
  // A fixed time keeps the report identical from run to run; the current time could never match
  // the golden copy.
  report.time.wYear = 2027;
  report.time.wMonth = 1;
  report.time.wDay = 2;
  report.time.wHour = 9;
  report.time.wMinute = 5;
  report.time.wSecond = 7;
  // ctest runs the test in this folder's source; by hand the source root
  // is named.
  const char* source = std::getenv("SONVERA_SOURCE_DIR");
  const std::string golden = Contents(source != nullptr
                                          ? std::string(source) + "/maintenance/tests/data/ovdba_last_error.golden"
                                          : std::string("tests/data/ovdba_last_error.golden"));
  // A golden file that was not found reads as empty; stopping here names that cause instead of a
  // confusing mismatch below.
  ASSERT_FALSE(golden.empty());
  // A folder of its own: asking for "database" again would wipe the service log the report is
  // about to read.
  const std::string written = Folder("report") + "/ovdba_last_error.log";
  ASSERT_TRUE(WriteLibraryErrorReport(sonvera::win32::HostToMappedPath(written), report));
  EXPECT_EQ(Contents(written), golden);
  // Without a known database folder the logs stay out.
  report.databaseFolder.clear();
  // The expected text is the golden copy up to the first dashed line found from offset 300 on,
  // which is where the log part begins. An earlier dashed line would not be taken as the cut.
  EXPECT_EQ(LibraryErrorReportText(report), golden.substr(0, golden.find("\r\n-----------", 300)));
}

TEST(LibraryErrorReport, AReportWhereALinkStandsReplacesTheLink) {
  const std::string folder = Folder("link");
  const std::string victim = folder + "/victim.txt";
  // The temporary stream closes at the end of this statement, so the content is on disk before the
  // link is made.
  std::ofstream(victim) << "keep me";
  const std::string report = folder + "/ovdba_last_error.log";
  ASSERT_EQ(::symlink(victim.c_str(), report.c_str()), 0);
  LibraryErrorReport text;
  text.message = L"Fehler";
  ASSERT_TRUE(WriteLibraryErrorReport(sonvera::win32::HostToMappedPath(report), text));
  EXPECT_EQ(Contents(victim), "keep me");
  struct stat st;
  // lstat looks at the name itself. stat would follow a surviving link to victim.txt and report a
  // regular file in either case.
  ASSERT_EQ(::lstat(report.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_NE(Contents(report).find("Fehler"), std::string::npos);
  // Nothing else stays in the folder.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++entries;
  // The victim and the report; a temporary file left over from the replacement would make it
  // three.
  EXPECT_EQ(entries, 2);
}

TEST(LibraryErrorReport, TheReportIsTheUsersOwn) {
  static Factory factory;
  OvConfigurationManager::SetFactory(&factory);
  OvConfigurationManager* config = OvConfigurationManager::GetInstance();
  const std::wstring path(static_cast<const wchar_t*>(GetLibraryErrorReportPath().ToString()));
  const std::wstring own(static_cast<const wchar_t*>(config->GetUserFilePath(L"ovdba_last_error.log", 0).ToString()));
  const std::wstring common(static_cast<const wchar_t*>(config->GetCommonConfigDir().ToString()));
  // Two empty paths would compare equal, so the user's path must be known before the comparison
  // means anything.
  ASSERT_FALSE(own.empty());
  EXPECT_EQ(path, own);
  ASSERT_FALSE(common.empty());
  // rfind with position 0 tests for a prefix: a result of 0 would mean the report path starts with
  // the shared configuration folder.
  EXPECT_NE(path.rfind(common, 0), 0u) << "the report lies in the folder every user shares";
}

namespace {

class DBErrorDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    RegisterSkinnedControlsWithDesigner();
    ASSERT_TRUE(owner.Make());
    App().m_pMainWnd = &owner;
    // The ignored codes are static and outlive each dialog. Without this, a code silenced by one
    // test would keep the next test's dialog from opening.
    CDBErrorDlg::IgnoredCodes().clear();
  }
  void TearDown() override {
    App().m_pMainWnd = nullptr;
    if (owner.GetSafeHwnd() != nullptr) owner.DestroyWindow();
    Pump();
  }
  COVGUIUtils utils;
  MainWindow owner;
};

}  // namespace

// Each row reports the same code twice. With the box unchecked the code stays out of the ignored
// set and the second report opens a dialog; with it checked, the second ShowError returns without
// one.
TEST_F(DBErrorDlgTest, IgnoringWithTheCheckBoxSilencesTheCodeForTheRun) {
  const HRESULT code = static_cast<HRESULT>(0x80000035u);
  struct Case {
    bool check;
    bool ignoredAfter;
  } cases[] = {{false, false}, {true, true}};
  for (const Case& c : cases) {
    // Makes the rows independent of each other's order, since both use the same code.
    CDBErrorDlg::IgnoredCodes().clear();
    std::wstring message;
    bool reportShown = false;
    owner.Script({[&](HWND dialog) {
      message = TextOf(dialog, CDBErrorDlg::IDC_INFORMATION);
      reportShown = ::IsWindowVisible(::GetDlgItem(dialog, CDBErrorDlg::IDC_BTN_SHOW_REPORT)) != FALSE;
      // BM_CLICK toggles the box as a real click would; it has to come before IDIGNORE, which
      // closes the dialog and takes over the choice.
      if (c.check) ::SendMessageW(::GetDlgItem(dialog, CDBErrorDlg::IDC_CHECK1), BM_CLICK, 0, 0);
      Press(dialog, IDIGNORE);
    }});
    CDBErrorDlg dialog(code, LibraryErrorMessage(code, nullptr, nullptr), L"Error code: 80000035\n\nkaputt", 0);
    // Set before ShowError, which writes the file before it opens the dialog. WinPath and HostPath
    // name the same file, once for the dialog and once for reading it back.
    dialog.SetReportPath(OvOSAL::OvPath(WinPath("error-a.log").c_str()));
    dialog.ShowError();
    EXPECT_EQ(owner.StepsRun(), 1u);
    EXPECT_FALSE(owner.Exhausted());
    EXPECT_NE(message.find(L"Die Datenbank-Datei ist besch\u00e4digt!"), std::wstring::npos);
    EXPECT_TRUE(reportShown);
    EXPECT_EQ(CDBErrorDlg::IgnoredCodes().count(code) == 1, c.ignoredAfter);
    EXPECT_FALSE(CDBErrorDlg::IsShowing());
    // The report file was written before the dialog.
    EXPECT_NE(Contents(HostPath("error-a.log")).find("Error code: 80000035"), std::string::npos);

    // A second report of the code: shown again unless it was ignored.
    owner.Script({[&](HWND dialog) { Press(dialog, IDIGNORE); }});
    CDBErrorDlg again(code, L"x", L"y", 0);
    again.SetReportPath(OvOSAL::OvPath(WinPath("error-a.log").c_str()));
    again.ShowError();
    // The step count starts again with each Script call: 0 means no dialog came up to run the
    // step, 1 means it was shown.
    EXPECT_EQ(owner.StepsRun(), c.ignoredAfter ? 0u : 1u);
  }
}

// The first step presses the report button, which brings up the larger dialog; the second step
// runs in that one and ends it. Both run inside the one ShowError call, hence two steps.
TEST_F(DBErrorDlgTest, TheReportButtonOpensTheDetailsAndIsHiddenWithoutThem) {
  const HRESULT code = static_cast<HRESULT>(0x8000000Bu);
  std::wstring details;
  std::wstring title;
  owner.Script({[&](HWND dialog) {
                  sonvera::gdi::testing::SaveWindowPng(dialog, sonvera::testing::ScreenshotPath("dberror-small.png"));
                  Press(dialog, CDBErrorDlg::IDC_BTN_SHOW_REPORT);
                },
                [&](HWND dialog) {
                  sonvera::gdi::testing::SaveWindowPng(dialog, sonvera::testing::ScreenshotPath("dberror-report.png"));
                  details = TextOf(dialog, CDBErrorDlg::IDC_EDIT);
                  Press(dialog, IDIGNORE);
                }});
  CDBErrorDlg dialog(code, L"Fehler in der ORVEL Datenbank!", L"Error code: 8000000b\n\nNot initialized", 0);
  dialog.SetReportPath(OvOSAL::OvPath(WinPath("error-b.log").c_str()));
  dialog.ShowError();
  EXPECT_EQ(owner.StepsRun(), 2u);
  // The details go in with bare line feeds and come back with CR LF, the line break a Windows edit
  // control needs.
  EXPECT_EQ(details, L"Error code: 8000000b\r\n\r\nNot initialized");

  // Starts true, so the check below fails if the dialog never opened.
  bool reportShown = true;
  owner.Script({[&](HWND dialog) {
    reportShown = ::IsWindowVisible(::GetDlgItem(dialog, CDBErrorDlg::IDC_BTN_SHOW_REPORT)) != FALSE;
    Press(dialog, IDIGNORE);
  }});
  // Empty details are what hide the button; the message alone does not bring it up.
  CDBErrorDlg bare(code, L"Meldung", L"", 0);
  bare.SetReportPath(OvOSAL::OvPath(WinPath("error-b.log").c_str()));
  bare.ShowError();
  EXPECT_FALSE(reportShown);
}

namespace {

// The report as it arrives on the GUI thread from another thread.
struct HandedOverReport : CDBErrorDlg {
  using CDBErrorDlg::CDBErrorDlg;
  // Runs the GUI thread's half of the handover directly, so the test needs no second thread and
  // decides exactly when the report arrives.
  void Arrive() { OnSynchronize(0); }
};

}  // namespace

// A report handed over before the program's close began and arriving after
// it shows nothing (a modal dialog would hold the close up); before the
// close it shows the dialog.
TEST_F(DBErrorDlgTest, AReportArrivingOnceTheCloseBeganShowsNothing) {
  const HRESULT code = static_cast<HRESULT>(0x80000000u);
  struct Case {
    bool closing;
    size_t shown;
  } cases[] = {{false, 1}, {true, 0}};
  for (const Case& c : cases) {
    // Set before the report arrives, because the arrival is the moment that counts. The flag is
    // shared by the whole program, not held by the dialog.
    CDatabaseHandler::SetProgramClosing(c.closing);
    owner.Script({[&](HWND dialog) { Press(dialog, IDIGNORE); }});
    HandedOverReport report(code, L"Fehler in der ORVEL Datenbank!", L"Error code: 80000000", 0);
    report.SetReportPath(OvOSAL::OvPath(WinPath("error-c.log").c_str()));
    report.Arrive();
    // While closing, the scripted step stays unused: 0 steps show that no modal dialog was opened.
    EXPECT_EQ(owner.StepsRun(), c.shown) << (c.closing ? "while closing" : "before the close");
    EXPECT_FALSE(CDBErrorDlg::IsShowing());
  }
  // The last row leaves the flag set; without this reset, later tests in the same process would
  // see no reports arrive.
  CDatabaseHandler::SetProgramClosing(false);
}
