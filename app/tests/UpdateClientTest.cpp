// The update client: every request answers 5 with its two log lines and
// starts nothing (an executable named as the update library, placed beside
// the program, is never run); a check then says that no update exists on
// the GUI thread only; the busy flag, the switch and the wizard gate; the
// "DontShowAgain" rule of an offered version; the UTF-16 log file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/UpdateClient.h"
#include "config/ProgramPath.h"
#include "config/SettingsLibrary.h"
#include "config/TextFormat.h"
#include "foundation/OvDllName.h"
#include "foundation/PortionedTodo.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/process/Threads.h"

namespace {

// Both hooks are plain function pointers that carry no state, so their data sits in globals. Each
// text is copied into a wstring, so it can be compared after the check has returned.
std::vector<std::wstring> g_notices;
void CollectNotice(const wchar_t* text) { g_notices.emplace_back(text); }

bool g_wizardOpen = false;
bool WizardOpen() { return g_wizardOpen; }

// A request recorder: the loader's lines and nothing else.
class RecordingConfiguration final : public OvAutoUpdate::CUpdateConfiguration2 {
 public:
  const wchar_t* GetStatisticsFile(bool) override { return L""; }
  const wchar_t* GetProgramName() override { return L"JorvoApp"; }
  const wchar_t* GetUpdateUrl() override { return L"https://update.sonvera.example/"; }
  const wchar_t* GetLanguage() override { return L"de_DE"; }
  const wchar_t* GetProgramVersion() override { return L"1.0.0.0"; }
  void AddDownloadedFile(const wchar_t*) override {}
  // Of all the answers here the tests read back just these lines. Each is copied, so it outlives
  // the loader's call.
  void Log(const wchar_t* text) override { lines.emplace_back(text); }
  std::vector<std::wstring> lines;
};

class UpdateClientTest : public ::testing::Test {
 protected:
  // The settings and the client belong to the whole process, so whatever one test stored would
  // reach the next. The client itself is not reset, which is why request counts are compared as
  // differences.
  void SetUp() override {
    g_regUPDATE_Enabled = 1;
    g_regUPDATE_DontShowAgain = 0;
    g_regUPDATE_Logging = 0;
    g_regUPDATE_Version = L"0.0.0.0";
    g_notices.clear();
    g_wizardOpen = false;
    CAutoUpdate::SetNoUpdateNotice(&CollectNotice);
    CAutoUpdate::SetWizardOpenQuery(&WizardOpen);
    // The thread that runs the test counts as the GUI thread; a check started from another thread
    // is then off it.
    SetGuiThreadId(GetCurrentThreadId());
  }
  void TearDown() override {
    CAutoUpdate::SetNoUpdateNotice(nullptr);
    CAutoUpdate::SetWizardOpenQuery(nullptr);
    SetGuiThreadId(0);
    // A test that switched logging on must not leave later tests writing to the log file.
    g_regUPDATE_Logging = 0;
  }
};

TEST_F(UpdateClientTest, EveryRequestAnswersFiveAndRunsNothingBesideTheProgram) {
  // An executable named as the library, which would leave a mark if it ran.
  const std::wstring libraryPath = static_cast<const wchar_t*>(
      GetFilePathInProgramFolder(OvOSAL::MakeOvDllName(OvOSAL::OvString(L"OvAutoUpdate"))));
  std::string hostLibrary;
  // The library's path is a Windows path, while the stream and the permissions below need the
  // host's own.
  ASSERT_TRUE(sonvera::win32::MapToHostPath(libraryPath, sonvera::win32::MapPurpose::Create, hostLibrary));
  const std::string mark = sonvera::testing::TestRoot() + "/update-ran.mark";
  // A mark left by an earlier run would look like a started program.
  std::filesystem::remove(mark);
  {
    // The inner scope closes the stream, so the script is complete on disk before it is made
    // executable.
    std::ofstream file(hostLibrary);
    file << "#!/bin/sh\ntouch '" << mark << "'\n";
  }
  // Without the execute permission the script could not start, and a missing mark would prove
  // nothing.
  std::filesystem::permissions(hostLibrary, std::filesystem::perms::owner_all);

  // Each action gets its own configuration, so the line count starts at zero every time.
  for (int action : {1, 2, 3, 4}) {
    RecordingConfiguration configuration;
    OvAutoUpdate::CAutoUpdateLoader loader(&configuration, action);
    EXPECT_EQ(loader.GetResult(), 5) << action;
    // This has to stop the test on failure, because the next checks index both lines.
    ASSERT_EQ(configuration.lines.size(), 2u);
    EXPECT_EQ(configuration.lines[0], L"OvAutoUpdate::CAutoUpdateLoader::CAutoUpdateLoader(): Try loading " +
                                          libraryPath + L".");
    // rfind with position 0 tests for a prefix; what follows the bracket is left open.
    EXPECT_EQ(configuration.lines[1].rfind(L"OvAutoUpdate::CAutoUpdateLoader::CAutoUpdateLoader(): FAILED (", 0), 0u);
  }
  // Without a configuration the result is not 5 but 3, the number of the action handed in.
  EXPECT_EQ(OvAutoUpdate::CAutoUpdateLoader(nullptr, 3).GetResult(), 3);

  CAutoUpdate* client = CAutoUpdate::GetInstance();
  ASSERT_NE(client, nullptr);
  EXPECT_FALSE(client->RunCheck());
  EXPECT_EQ(client->GetLastResult(), 5);
  client->InstallUpdate();
  EXPECT_EQ(client->GetLastResult(), 5);
  EXPECT_FALSE(client->IsRunAtExit());
  EXPECT_TRUE(client->GetDownloadedFiles().empty());
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // give a wrongly started program its chance
  EXPECT_FALSE(std::filesystem::exists(mark));
  std::filesystem::remove(hostLibrary);
}

TEST_F(UpdateClientTest, ACheckSaysNoUpdateOnTheGuiThreadOnlyAndHonoursItsGates) {
  CAutoUpdate* client = CAutoUpdate::GetInstance();
  client->CheckForUpdate();
  // A fatal check, since the next line reads the first notice.
  ASSERT_EQ(g_notices.size(), 1u);
  EXPECT_EQ(g_notices[0], L"Es ist keine Aktualisierung verf\u00fcgbar.");
  EXPECT_FALSE(client->IsCheckBusy());  // cleared on the way out

  // On another thread the same check shows nothing.
  std::thread worker([&] { client->CheckForUpdate(); });
  // The join comes before the count is read, so the worker can no longer touch the list.
  worker.join();
  EXPECT_EQ(g_notices.size(), 1u);

  // Switched off, or with the wizard open: nothing; afterwards it runs again.
  CAutoUpdate::SetEnabled(false);
  EXPECT_FALSE(CAutoUpdate::IsEnabled());
  client->CheckForUpdate();
  // The wizard opens before the switch goes back on. So the check above is stopped by the switch
  // alone and the one below by the wizard alone.
  g_wizardOpen = true;
  CAutoUpdate::SetEnabled(true);
  client->CheckForUpdate();
  EXPECT_EQ(g_notices.size(), 1u);
  g_wizardOpen = false;
  client->CheckForUpdate();
  // The second notice also shows that the stopped checks left nothing behind that would block a
  // later one.
  EXPECT_EQ(g_notices.size(), 2u);
  EXPECT_FALSE(client->IsCheckBusy());
}

TEST_F(UpdateClientTest, AnOfferedVersionIsSkippedOnlyWhenItIsTheOneNotToShowAgain) {
  CAutoUpdate* client = CAutoUpdate::GetInstance();
  client->SetShowUpdateDlg(false);
  // The setting holds the opposite of the argument: false is stored as 1.
  EXPECT_EQ(static_cast<int>(g_regUPDATE_DontShowAgain), 1);
  EXPECT_FALSE(client->ShowUpdateDialog());
  g_regUPDATE_Version = L"2.0.0.1";

  struct Case {
    const wchar_t* offered;
    bool installs;
    const wchar_t* storedAfter;
  } cases[] = {{L"2.0.0.1", false, L"2.0.0.1"}, {L"2.0.0.2", true, L"2.0.0.2"}, {L"2.0.0.2", false, L"2.0.0.2"}};
  for (const Case& c : cases) {
    client->SetVersionNew(c.offered);
    const int before = client->GetRequestCount();
    client->OnSynchronizedCall(CAutoUpdate::eCallInstall);
    EXPECT_EQ(client->GetRequestCount() - before, c.installs ? 1 : 0) << c.offered;
    // The inner cast reads the setting as a string object, the outer one its characters. The
    // wstring makes this a comparison of text and not of pointers.
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(static_cast<const OvOSAL::OvString&>(g_regUPDATE_Version))),
              c.storedAfter);
  }
  // Without "DontShowAgain" every offer installs.
  g_regUPDATE_DontShowAgain = 0;
  const int before = client->GetRequestCount();
  client->OnSynchronizedCall(CAutoUpdate::eCallInstall);
  EXPECT_EQ(client->GetRequestCount() - before, 1);
  client->SetShowUpdateDlg(true);
  EXPECT_TRUE(client->ShowUpdateDialog());
}

std::string HostLogFile() {
  std::string host;
  // A fatal check cannot stand in a function that returns a value, so the caller tests for an
  // empty path.
  EXPECT_TRUE(sonvera::win32::MapToHostPath(CAutoUpdate::GetLogFilePath(), sonvera::win32::MapPurpose::Create, host));
  return host;
}

TEST_F(UpdateClientTest, TheLogIsUtf16WithTheTimeSinceStartAndOnlyWhenSwitchedOn) {
  const std::wstring separator = GetTimeSeparator();
  // 75000 ms are 75 seconds, that is 1 minute and 15 seconds; both parts are padded to two digits.
  EXPECT_EQ(CAutoUpdate::FormatLogTime(75000), L"01" + separator + L"15");
  EXPECT_EQ(CAutoUpdate::FormatLogTime(5000), L"00" + separator + L"05");

  const std::string file = HostLogFile();
  ASSERT_FALSE(file.empty());
  std::filesystem::remove(file);
  CAutoUpdate* client = CAutoUpdate::GetInstance();
  client->Log(L"dropped");
  EXPECT_FALSE(std::filesystem::exists(file));

  g_regUPDATE_Logging = 1;
  client->Log(L"erste Zeile \u00e4");
  // Nothing is logged by hand here: the setter writes the second line itself.
  client->SetVersionSize(1234);
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_NE(bytes.substr(0, 2), std::string("\xFF\xFE", 2));  // no byte-order mark
  const std::wstring text =
      sonvera::win32::Utf16LeBytesToWide(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
  std::vector<std::wstring> lines;
  // Only text that ends in a newline becomes a line, so the count of two also proves that the last
  // line is terminated.
  for (size_t start = 0, end; (end = text.find(L'\n', start)) != std::wstring::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  ASSERT_EQ(lines.size(), 2u);
  // The time before the colon differs from run to run, so the text is searched for and not
  // compared from the start.
  EXPECT_NE(lines[0].find(L":\terste Zeile \u00e4"), std::wstring::npos);
  EXPECT_NE(lines[1].find(L":\tCAutoUpdate::SetVersionSize(): 1234."), std::wstring::npos);
  EXPECT_EQ(lines[0].find(L"\r"), std::wstring::npos);
  std::filesystem::remove(file);
}

}  // namespace
