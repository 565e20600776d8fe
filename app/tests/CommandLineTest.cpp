// The command line: switches, the path argument, the one-shot actions, and
// the hand-over to a running instance (a second process of this program).

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/AppSeams.h"
#include "app/HostCommandLine.h"
#include "app/Raradado.h"
#include "app/tests/AppTestSupport.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "database/DBDesign.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/CommandLine.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/system/Environment.h"

namespace {

namespace res = sonvera::win32::res;

// Flags are compared whole, so a flag too many fails a case just as a missing one does.
// CMDL_HAS_EXTENSION is expected only where the path ends in a file extension: "song.ogg" sets it,
// "Folder" and the unclosed "open" do not.
TEST(AppCommandLine, SwitchesAndThePathArgument) {
  struct Case {
    const wchar_t* line;
    DWORD flags;
    const wchar_t* path;
  } cases[] = {
      {L"", 0, L""},
      {L"\"C:\\My Music\\a b.mp3\" -silent", CMDL_HAS_EXTENSION | CMDL_SILENT, L"C:\\My Music\\a b.mp3"},
      {L"C:\\Music\\song.ogg", CMDL_HAS_EXTENSION, L"C:\\Music\\song.ogg"},
      {L"\"C:\\Music\\Folder\"", 0, L"C:\\Music\\Folder"},
      {L"-resetdialogs", CMDL_RESETDIALOGS, L""},
      // Text after a blank belongs to the switch; "reset" is not "resetdialogs".
      {L"-reset now please", CMDL_RESET, L""},
      {L"-resetnoreq", CMDL_RESET | CMDL_RESETNOREQ, L""},
      {L"-RESETDIALOGS", CMDL_RESETDIALOGS, L""},
      {L"-debug -nodebug", CMDL_DEBUG | CMDL_NODEBUG, L""},
      {L"-unknown -k", CMDL_K, L""},
      {L"-registerx", 0, L""},  // a name must end at a blank or the token's end
      {L"\"C:\\Music\\song.mp3\" -x", CMDL_HAS_EXTENSION | CMDL_EXPLORER_FOLDER, L"C:\\Music\\song.mp3"},
      // An unclosed quote runs to the end.
      {L"\"C:\\Music\\open", 0, L"C:\\Music\\open"},
  };
  for (const Case& c : cases) {
    // A new app for each line, so flags or a path of one case cannot carry over into the next.
    CRaradaDoApp app;
    app.ParseCommandLine(c.line);
    EXPECT_EQ(app.GetCommandLineFlags(), c.flags) << std::wstring(c.line);
    EXPECT_EQ(app.GetPathArgument(), c.path) << std::wstring(c.line);
  }
  // The folder comes from the path argument without its last part: C:\Music\song.mp3 gives
  // C:\Music.
  CRaradaDoApp app;
  app.ParseCommandLine(L"\"C:\\Music\\song.mp3\" -x");
  EXPECT_EQ(app.GetExplorerStartFolder(), L"C:\\Music");
  app.MarkCommandLineHandled();
  // Only the handled bit is looked at; the test leaves open what becomes of the other flags.
  EXPECT_EQ(app.GetCommandLineFlags() & CMDL_HANDLED, CMDL_HANDLED);
}

// The dash in "Section-A" must not begin a new switch, and the text after the switch is kept raw
// until the entry is applied.
TEST(AppCommandLine, ConfigEntryKeepsADashOfItsSectionAndIsWritten) {
  CRaradaDoApp app;
  app.ParseCommandLine(L"-cfgentry \"Section-A\" Key Value");
  EXPECT_EQ(app.GetCommandLineFlags(), CMDL_CFGENTRY);
  // GetPathArgument does double duty here: for cfgentry it holds the whole entry text, quotes
  // included, and the words are split out of it only later.
  EXPECT_EQ(app.GetPathArgument(), L"\"Section-A\" Key Value");
  EXPECT_EQ(app.ExecuteCommandLineActions(), 1);
  COVIniFile ini = OvConfigurationManager::GetInstance()->OpenCommonIni(L"Installation.ini", 0);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(ini.GetString(L"Section-A", L"Key", L""))), L"Value");

  // An entry is written only when three complete words can be read. "Section Key" has two, and in
  // the third case the quote opened before Open never closes; runs of blanks between words do no
  // harm.
  struct Case {
    const wchar_t* text;
    bool written;
  } cases[] = {{L"\"Section A\" Key Value", true}, {L"Section Key", false}, {L"\"Open Key Value", false},
               {L"  S   K   V  ", true}};
  for (const Case& c : cases) EXPECT_EQ(app.ApplyConfigEntry(c.text), c.written) << std::wstring(c.text);
  // Read through the ini object opened before the loop, so it must also show an entry that was
  // written after it was opened.
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(ini.GetString(L"Section A", L"Key", L""))), L"Value");
}

// ---- the host's arguments ------------------------------------------------------------------

// The arguments CommandLineToArgvW takes out of a built command line.
std::vector<std::wstring> Split(const std::vector<std::string>& arguments) {
  return sonvera::win32::SplitArguments(BuildCommandLine(arguments));
}
std::wstring W(const std::string& utf8) { return sonvera::win32::Utf8ToWide(utf8); }
// Expected paths go through the same mapping the platform layer uses, so the table does not depend
// on which drive letter the host's root has.
std::wstring Mapped(const std::string& host) { return sonvera::win32::HostToMappedPath(host); }

// A round trip: BuildCommandLine quotes and maps the host's arguments, SplitArguments takes the
// line apart again. Switches and the three values after cfgentry must come back unchanged, other
// arguments as mapped absolute paths.
TEST(AppCommandLine, TheBuiltLineGivesEveryArgumentBackByTheWindowsRules) {
  // Relative arguments are resolved against the current folder, so their expected form can only be
  // put together at run time.
  const std::string cwd = std::filesystem::current_path().string();
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::wstring> expected;
  } cases[] = {
      // cfgentry's three values are taken as given, wherever the program runs.
      {{"-cfgentry", "Sec", "Key", "Val"}, {L"-cfgentry", L"Sec", L"Key", L"Val"}},
      {{"-CFGENTRY", "Section A", "a\"b", "C:\\dir\\"}, {L"-CFGENTRY", L"Section A", L"a\"b", L"C:\\dir\\"}},
      {{"--cfgentry", "", "100%", "\\\\server\\\"x\\"}, {L"--cfgentry", L"", L"100%", L"\\\\server\\\"x\\"}},
      {{"-cfgentry", "Gr\xc3\xbc\xc3\x9f" "e", "K\xe2\x82\xac", "\xe6\x97\xa5 \xe6\x9c\xac"},
       {L"-cfgentry", L"Gr\u00fc\u00dfe", L"K\u20ac", L"\u65e5 \u672c"}},
      // After its three values, an argument stands where a path stands again.
      {{"-cfgentry", "S", "K", "V", "a.mp3"}, {L"-cfgentry", L"S", L"K", L"V", Mapped(cwd + "/a.mp3")}},
      // Paths: absolute, in their Windows form, without the closing separator.
      {{"/tmp/my music/"}, {Mapped("/tmp/my music")}},
      {{"/"}, {Mapped("/")}},
      {{"rel dir/b c.flac", "-silent"}, {Mapped(cwd + "/rel dir/b c.flac"), L"-silent"}},
      {{"/tmp/100% \xc3\xa4.mp3"}, {Mapped("/tmp/100% \xc3\xa4.mp3")}},
      // A quote of a host name is a mapped character of the Windows name.
      {{"/tmp/a\"b.mp3"}, {Mapped("/tmp/a\"b.mp3")}},
      {{""}, {L""}},
      {{"-x"}, {L"-x"}},
  };
  for (const Case& c : cases) {
    // The brackets keep empty arguments and blanks visible in a failure message: an empty value
    // shows as [].
    std::string shown;
    for (const std::string& a : c.arguments) shown += "[" + a + "]";
    EXPECT_EQ(Split(c.arguments), c.expected) << shown;
  }
}

// The whole way of an entry: host arguments to a built line, the line parsed, the action run, the
// value read back from Installation.ini. "Section-A" and "-5" check that dashes inside the values
// are not taken for switches.
TEST(AppCommandLine, ConfigEntryValuesReachTheEntryAsGiven) {
  struct Case {
    std::vector<std::string> values;
  } cases[] = {
      {{"Sec", "Key", "Val"}},
      {{"Section A", "Key B", "C:\\Program Files\\"}},
      {{"Q", "Quote", "say \"hi\""}},
      {{"Section-A", "K-1", "-5"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"-cfgentry"};
    arguments.insert(arguments.end(), c.values.begin(), c.values.end());
    CRaradaDoApp app;
    app.ParseCommandLine(BuildCommandLine(arguments).c_str());
    // An assertion, not an expectation: without the flag the action below would not be the one
    // under test.
    ASSERT_TRUE(app.GetCommandLineFlags() & CMDL_CFGENTRY) << c.values[0];
    EXPECT_EQ(app.ExecuteCommandLineActions(), 1);
    COVIniFile ini = OvConfigurationManager::GetInstance()->OpenCommonIni(L"Installation.ini", 0);
    // The default "(none)" differs from each expected value, so an entry that was never written
    // cannot pass.
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(ini.GetString(W(c.values[0]).c_str(), W(c.values[1]).c_str(),
                                                                     L"(none)"))),
              W(c.values[2]))
        << c.values[0];
  }
}

TEST(AppCommandLine, APathArgumentIsParsedBackAsItsWindowsForm) {
  for (const std::string host : {"/tmp/my music/song 1.mp3", "/tmp/plain.ogg", "/tmp/folder with blanks/"}) {
    CRaradaDoApp app;
    app.ParseCommandLine(BuildCommandLine({host, "-silent"}).c_str());
    // The built line drops closing separators, so the expected path does too: "/tmp/folder with
    // blanks/" becomes "/tmp/folder with blanks". The size check would keep a lone "/".
    std::string trimmed = host;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    EXPECT_EQ(app.GetPathArgument(), Mapped(trimmed)) << host;
    EXPECT_TRUE(app.GetCommandLineFlags() & CMDL_SILENT) << host;
  }
}

TEST(AppCommandLine, AConfigEntryWordFollowsTheArgumentRules) {
  struct Case {
    const wchar_t* text;
    std::vector<std::wstring> words;  // empty: the text holds no three words
  } cases[] = {
      {L"a b c", {L"a", L"b", L"c"}},
      {L"\"Section A\" Key Value", {L"Section A", L"Key", L"Value"}},
      {L"S K \"a\\\"b\"", {L"S", L"K", L"a\"b"}},
      {L"S K \"C:\\dir\\\\\"", {L"S", L"K", L"C:\\dir\\"}},
      {L"S K C:\\dir\\", {L"S", L"K", L"C:\\dir\\"}},
      {L"S K \"\"", {L"S", L"K", L""}},
      {L"S K \"open", {}},
      {L"S K", {}},
  };
  for (const Case& c : cases) {
    const std::wstring text = c.text;
    // The read position is carried from word to word; each call goes on where the one before
    // stopped.
    size_t at = 0;
    std::vector<std::wstring> words;
    std::wstring word;
    // The loop ends at the first word that cannot be read, so `words` holds just the complete
    // ones. For S K "open that must be fewer than three.
    for (int i = 0; i < 3 && ReadCommandLineWord(text, at, word); ++i) words.push_back(word);
    if (c.words.empty())
      EXPECT_LT(words.size(), 3u) << text;
    else
      EXPECT_EQ(words, c.words) << text;
  }
}

// A result of 1 means the action was all the start was for and the process should end; 0 lets the
// start go on, as with an empty line or "-k".
TEST(AppCommandLine, OneShotActionsEndTheProcess) {
  struct Case {
    const wchar_t* line;
    int ends;
  } cases[] = {{L"", 0}, {L"-silent", 1}, {L"-debug", 1}, {L"-nodebug", 1}, {L"-k", 0}};
  for (const Case& c : cases) {
    CRaradaDoApp app;
    app.ParseCommandLine(c.line);
    EXPECT_EQ(app.ExecuteCommandLineActions(), c.ends) << std::wstring(c.line);
  }
  // "-debug" switches crash dumps on in debug.ini, "-nodebug" removes it again.
  const OvOSAL::OvPath debugIni = OvConfigurationManager::GetInstance()->GetUserFilePath(L"debug.ini", 0);
  // The order matters: "-debug" must have made the file before "-nodebug" can be seen to remove
  // it. GetFileAttributesW serves as the existence test, since it gives INVALID_FILE_ATTRIBUTES
  // for a file that is not there.
  CRaradaDoApp on;
  on.ParseCommandLine(L"-debug");
  on.ExecuteCommandLineActions();
  EXPECT_NE(GetFileAttributesW(static_cast<const wchar_t*>(debugIni.ToString())), INVALID_FILE_ATTRIBUTES);
  CRaradaDoApp off;
  off.ParseCommandLine(L"-nodebug");
  off.ExecuteCommandLineActions();
  EXPECT_EQ(GetFileAttributesW(static_cast<const wchar_t*>(debugIni.ToString())), INVALID_FILE_ATTRIBUTES);
}

TEST(AppCommandLine, ResetDialogsWithoutAnotherInstanceDeletesTheStoredAnswers) {
  // A qualifier used by no other instance, so that none is found and this process has to delete
  // the answers itself.
  SetIpcNameQualifier(L"AppCommandLineAlone");
  {
    COVIniFile user = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
    user.WriteString(L"IDsForNotToShowAgain", L"Set1", L"100,6,200,7");
    ASSERT_TRUE(user.Save());
  }
  CRaradaDoApp app;
  app.ParseCommandLine(L"-resetdialogs");
  EXPECT_EQ(app.ExecuteCommandLineActions(), 1);
  COVIniFile user = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
  // The default "-" comes back only when the key is gone; a leftover "100,6,200,7" would show
  // here.
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(user.GetString(L"IDsForNotToShowAgain", L"Set1", L"-"))), L"-");
  SetIpcNameQualifier(nullptr);
}

// With no stored setting the line decides: a path or "-silent" suppresses the splash, "-k" does
// not. A stored 0 suppresses it, a stored 1 shows it even with "-silent", and with 2 a path still
// suppresses it.
TEST(AppCommandLine, SplashIsWantedUnlessAFlagOrTheSettingSaysOtherwise) {
  struct Case {
    const wchar_t* line;
    int setting;  // -1: none stored
    bool wanted;
  } cases[] = {{L"", -1, true},         {L"C:\\a.mp3", -1, false}, {L"-silent", -1, false},
               {L"-k", -1, true},       {L"", 0, false},           {L"-silent", 1, true},
               {L"C:\\a.mp3", 2, false}};
  for (const Case& c : cases) {
    COVIniFile common = OvConfigurationManager::GetInstance()->OpenCommonProgramIni();
    if (c.setting < 0)
      common.WriteString(L"StartUp", L"ShowSplash", nullptr);
    else
      common.WriteInt(L"StartUp", L"ShowSplash", c.setting);
    // Saved before the app is asked, so that the app finds this case's setting in the file.
    ASSERT_TRUE(common.Save());
    CRaradaDoApp app;
    app.ParseCommandLine(c.line);
    EXPECT_EQ(app.IsSplashWanted(), c.wanted) << std::wstring(c.line) << " " << c.setting;
  }
}

// ---- a second instance ---------------------------------------------------------------------

// The first instance's main window: it records the paths other instances
// hand over and closes when told.
class ReceivingWindow : public CDialog {
 public:
  explicit ReceivingWindow(std::vector<std::wstring>& paths) : m_paths(paths), m_template(apptest::MainWindowTemplate()) {
    // The dialog is given a pointer into m_template, which is therefore a member and lives as long
    // as the dialog does.
    InitModalIndirect(reinterpret_cast<LPCDLGTEMPLATE>(m_template.data()));
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    // Published only after the base class has set the dialog up; the helper thread takes a
    // non-null handle as the sign that the window can receive requests.
    hwnd = GetSafeHwnd();
    return TRUE;
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kMainWindowOpenPath) {
      // wParam carries a wchar_t array from new[] that now belongs to the receiver: the text is
      // copied into the list first, then the array is freed with delete[].
      auto* text = reinterpret_cast<wchar_t*>(wParam);
      m_paths.push_back(text);
      delete[] text;
      return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
  }
  // Written on the GUI thread and polled by the helper thread, hence atomic.
  std::atomic<HWND> hwnd{nullptr};

 private:
  std::vector<std::wstring>& m_paths;
  std::vector<BYTE> m_template;
};

class ReceivingFactory : public IMainWindowFactory {
 public:
  CDialog* CreateMainWindow(CRaradaDoApp&, int) override {
    // The pointer becomes visible before the window has a handle, so a waiting thread must check
    // both `window` and its `hwnd`.
    window = new ReceivingWindow(paths);
    return window;
  }
  std::atomic<ReceivingWindow*> window{nullptr};
  std::vector<std::wstring> paths;  // written on the GUI thread only
};

// Runs this program as a second instance with `args`; its exit code.
DWORD RunSecondInstance(const std::wstring& qualifier, const std::wstring& args, const std::wstring& answer) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  // The child's arguments travel in the environment, as its real command line is taken up by the
  // test filter. CreateProcessW gets a null environment below, so the child inherits these
  // variables.
  SetEnvironmentVariableW(L"SONVERA_APP_CHILD_ARGS", args.c_str());
  SetEnvironmentVariableW(L"SONVERA_APP_CHILD_QUALIFIER", qualifier.c_str());
  SetEnvironmentVariableW(L"SONVERA_APP_CHILD_ANSWER", answer.c_str());
  std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=AppSecondInstance.Run";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                      &info);
  // The child has its own copy by now. Clearing them here keeps them out of later children, and
  // keeps AppSecondInstance.Run skipped in this process.
  for (const wchar_t* name : {L"SONVERA_APP_CHILD_ARGS", L"SONVERA_APP_CHILD_QUALIFIER", L"SONVERA_APP_CHILD_ANSWER"})
    SetEnvironmentVariableW(name, nullptr);
  // Failures have codes of their own, apart from the expected 0: 1000 for a child that did not
  // start, 99 for one killed after 60 s, 999 when no exit code could be read.
  if (!started) return 1000;
  CloseHandle(info.hThread);
  if (WaitForSingleObject(info.hProcess, 60000) != WAIT_OBJECT_0) {
    TerminateProcess(info.hProcess, 99);
    // Termination is asynchronous; without this wait the exit code could still read as
    // STILL_ACTIVE.
    WaitForSingleObject(info.hProcess, 5000);
  }
  DWORD code = 999;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hProcess);
  return code;
}

// This process is the first instance: its GUI runs on the test's thread, while a helper thread
// starts three second instances one after another and then closes the window.
TEST(AppFirstInstance, SecondInstancesHandTheirRequestsOverAndEndWindowless) {
  ovdba::InstallDBDesign();
  // The process id in the name keeps test runs that go on at the same time from finding each
  // other's instance.
  const std::wstring qualifier = L"AppFirst" + std::to_wstring(GetCurrentProcessId());
  SetIpcNameQualifier(qualifier.c_str());
  ReceivingFactory factory;
  SetMainWindowFactory(&factory);
  {
    COVIniFile user = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
    user.WriteString(L"IDsForNotToShowAgain", L"Set1", L"100,6");
    ASSERT_TRUE(user.Save());
  }
  // Written by the helper thread and read only after join(), so they need no lock.
  DWORD withPath = 0, resetDialogs = 0, noArgument = 0, stillRunning = 0;
  // The requests need a thread of their own because this one has to serve the main window. The
  // wait for the window is bounded at 3000 x 10 ms, about 30 s.
  std::thread second([&] {
    // Wait for the first instance's window.
    for (int i = 0; i < 3000 && (factory.window.load() == nullptr || factory.window.load()->hwnd.load() == nullptr);
         ++i)
      Sleep(10);
    withPath = RunSecondInstance(qualifier, L"\"C:\\Music\\Some Song.mp3\"", L"");
    resetDialogs = RunSecondInstance(qualifier, L"-resetdialogs", L"");
    // Nothing to hand over: the second instance asks 60048 and ends on "Nein".
    noArgument = RunSecondInstance(qualifier, L"", L"no");
    ReceivingWindow* window = factory.window.load();
    // Taken before the close is posted: three hand-overs must have left the first instance's
    // window open.
    stillRunning = window != nullptr && IsWindow(window->hwnd.load());
    // Posted, not sent, because the window belongs to the other thread; IDOK ends the dialog and
    // with it the first instance's run.
    if (window != nullptr) PostMessageW(window->hwnd.load(), WM_COMMAND, IDOK, 0);
  });
  {
    CRaradaDoApp app;
    ASSERT_TRUE(AfxWinInit(nullptr, nullptr, nullptr, SW_SHOWNORMAL));
    EXPECT_TRUE(app.InitInstance());
    second.join();
    app.ExitInstance();
  }
  // The factory is a local of this test, so it must be unregistered before it goes out of scope.
  SetMainWindowFactory(nullptr);
  SetIpcNameQualifier(nullptr);
  EXPECT_EQ(withPath, 0u);
  EXPECT_EQ(resetDialogs, 0u);
  EXPECT_EQ(noArgument, 0u);
  EXPECT_TRUE(stillRunning);
  // Exactly one path: neither the "-resetdialogs" start nor the one without arguments may hand one
  // over.
  EXPECT_EQ(factory.paths, std::vector<std::wstring>{L"C:\\Music\\Some Song.mp3"});
  COVIniFile user = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(user.GetString(L"IDsForNotToShowAgain", L"Set1", L"-"))), L"-");
}

// The second instance's side of the test above; nothing in a normal run.
TEST(AppSecondInstance, Run) {
  // The qualifier is set only by RunSecondInstance, so its absence marks an ordinary run.
  if (apptest::Env(L"SONVERA_APP_CHILD_QUALIFIER").empty()) GTEST_SKIP() << "the second instance of the hand-over test";
  SetIpcNameQualifier(apptest::Env(L"SONVERA_APP_CHILD_QUALIFIER").c_str());
  // Stands in for the program's message boxes so that no child waits for a user: it notes each
  // question's id and answers "Nein".
  struct Answer : IAppMessageBox {
    std::vector<UINT> asked;
    int Show(const wchar_t*, UINT, UINT id) override {
      asked.push_back(id);
      return IDNO;
    }
  } answer;
  SetAppMessageBox(&answer);
  const std::wstring args = apptest::Env(L"SONVERA_APP_CHILD_ARGS");
  CRaradaDoApp app;
  ASSERT_TRUE(AfxWinInit(nullptr, nullptr, nullptr, SW_SHOWNORMAL));
  // Set by hand, since the process's own command line holds the test filter. The app only borrows
  // the pointer: `args` has to outlive its use, and the pointer is cleared again below.
  app.m_lpCmdLine = const_cast<LPTSTR>(args.c_str());
  // It ends before any stage of its own: no window, no library.
  EXPECT_FALSE(app.InitInstance());
  EXPECT_TRUE(app.GetStageTexts().empty());
  EXPECT_EQ(app.ExitInstance(), 0);
  app.m_lpCmdLine = nullptr;
  if (apptest::Env(L"SONVERA_APP_CHILD_ANSWER") == L"no") {
    // Exactly one question is allowed here, and none at all when there was something to hand over.
    EXPECT_EQ(answer.asked, std::vector<UINT>{60048});
  } else {
    EXPECT_TRUE(answer.asked.empty());
  }
  SetAppMessageBox(nullptr);
}

}  // namespace
