// The delayed start-up work in the running program under Xvfb: the first
// start takes the demo content's first start and registers the file types
// once (both marks in the user's program ini, judged by python's
// configparser); the second asks nothing (the folder of the user's own
// program ini, listed among the per-user folders, is in use and no left-over).
// A start that finds per-user settings of another time asks whether they go
// (a screenshot of the question is kept), and "Ja" deletes them: their
// folder is gone, the common program ini forgets them, the settings in use
// stay.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"

namespace {

using sonvera::testing::RunTool;
namespace fs = std::filesystem;

// Every ini below the folder with a "FirstStart" section, as
// "<path>|<ScanDemoContent>|<RegisteredFiletypesPerUser>" lines.
const char* kFirstStartMarks =
    "import configparser, os, sys\n"
    "for root, dirs, files in os.walk(sys.argv[1]):\n"
    "    for name in files:\n"
    "        if not name.endswith('.ini'): continue\n"
    "        path = os.path.join(root, name)\n"
    "        raw = open(path, 'rb').read()\n"
    "        text = raw.decode('utf-16') if raw[:2] in (b'\\xff\\xfe', b'\\xfe\\xff') else raw.decode('cp1252')\n"
    "        c = configparser.ConfigParser(strict=False, interpolation=None)\n"
    "        c.optionxform = str\n"
    "        try: c.read_string(text)\n"
    "        except configparser.Error: continue\n"
    "        if c.has_section('FirstStart'):\n"
    "            s = c['FirstStart']\n"
    "            print(path + '|' + s.get('ScanDemoContent', '-') + '|' + s.get('RegisteredFiletypesPerUser', '-'))\n";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

// The user program ini whose marks are both 1 (below `folder`); empty when
// none is (yet).
std::string MarkedIni(const std::string& folder) {
  const auto marks = RunTool({"python3", "-c", kFirstStartMarks, folder});
  for (const std::string& line : Lines(marks.out)) {
    const size_t bar = line.find('|');
    if (bar != std::string::npos && line.substr(bar) == "|1|1") return line.substr(0, bar);
  }
  return {};
}

std::string WaitForMarkedIni(const std::string& folder, int seconds) {
  for (int i = 0; i < seconds * 2; ++i) {
    const std::string ini = MarkedIni(folder);
    if (!ini.empty()) return ini;
    Sleep(500);
  }
  return {};
}

std::string FindFile(const std::string& home, const std::string& name) {
  for (const auto& entry : fs::recursive_directory_iterator(home))
    if (entry.path().filename() == name) return entry.path().string();
  return {};
}

using apptest::SectionKeys;
using apptest::SetIniValues;

}  // namespace

TEST(AppProgram, TheDelayedStartupWorkOnAFirstAndALaterStart) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "python3", "import"}));
  const std::string home = apptest::FreshHome("program-delayedstartup");
  const std::wstring environment = apptest::ProgramEnvironment(
      home, "DelayedStartupProgramTest" + std::to_string(GetCurrentProcessId()));

  // The first start: both marks land once the work ran (a few seconds after
  // the window shows).
  std::string userIni;
  {
    HANDLE process = apptest::StartProgram(environment);
    ASSERT_NE(process, nullptr);
    sonvera::testing::XTopLevel window;
    ASSERT_TRUE(apptest::WaitForTopLevel("sonvera", true, 90, 700, &window));
    userIni = WaitForMarkedIni(home, 90);
    EXPECT_FALSE(userIni.empty()) << "no user program ini with ScanDemoContent=1 and RegisteredFiletypesPerUser=1";
    EXPECT_TRUE(apptest::OtherTitledWindows(window.id).empty()) << "the first start asked something";
    ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
    EXPECT_EQ(0u, apptest::FinishProgram(process));
  }
  ASSERT_FALSE(userIni.empty());
  const std::string userFolder = fs::path(userIni).parent_path().string();

  // The second start asks nothing and keeps the marks.
  {
    HANDLE process = apptest::StartProgram(environment);
    sonvera::testing::XTopLevel window;
    ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &window));
    bool asked = false;
    for (int i = 0; i < 30 && !asked; ++i) {
      Sleep(500);
      asked = !apptest::OtherTitledWindows(window.id).empty();
    }
    EXPECT_FALSE(asked) << "the second start asked something";
    ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
    EXPECT_EQ(0u, apptest::FinishProgram(process));
    EXPECT_EQ(MarkedIni(userFolder), userIni);
  }

  // Multi-user support switched off (the choice made, shared settings): the
  // per-user settings of another time are left over in "UserDirectories",
  // in a folder of the program's configuration.
  const std::string installation = FindFile(home, "Installation.ini");
  ASSERT_FALSE(installation.empty());
  const std::string commonFolder = fs::path(installation).parent_path().string();
  const std::string commonIni = commonFolder + "/sonvera.ini";
  const std::string oldSettings = commonFolder + "/FruehererBenutzer";
  fs::create_directories(oldSettings + "/Dialogs");
  { std::ofstream(oldSettings + "/sonvera.ini") << std::string(1500, 'x'); }
  { std::ofstream(oldSettings + "/Dialogs/Fenster.ini") << std::string(700, 'y'); }
  ASSERT_TRUE(SetIniValues(commonIni, {"UserProfiles", "UseUserProfiles", "4", "UserDirectories", "frueher",
                                       sonvera::win32::WideToUtf8(sonvera::win32::HostToMappedPath(oldSettings)) +
                                           "\\"}));
  {
    HANDLE process = apptest::StartProgram(environment);
    ASSERT_NE(process, nullptr);
    sonvera::testing::XTopLevel window;
    ASSERT_TRUE(apptest::WaitForTopLevel("sonvera", true, 90, 700, &window));
    // The question stays until it is answered; windows of the start-up
    // (the splash) come and go before it.
    const std::vector<sonvera::testing::XTopLevel> asked = apptest::WaitForQuestion(window.id);
    ASSERT_FALSE(asked.empty()) << "the left-over settings were not asked about";
    RunTool({"import", "-window", "root", sonvera::testing::ScreenshotPath("delayedstartup-question.png")});
    // "Ja" is the question's first button and its default.
    EXPECT_TRUE(apptest::AnswerWithReturn(window.id)) << "the question stayed";
    bool deleted = false;
    for (int i = 0; i < 60 && !deleted; ++i) {
      deleted = !fs::exists(oldSettings);
      if (!deleted) Sleep(500);
    }
    EXPECT_TRUE(deleted) << "the settings of before are still there: " << oldSettings;
    // The settings in use stay, with the marks of the first start.
    EXPECT_EQ(MarkedIni(userFolder), userIni);
    ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
    EXPECT_EQ(0u, apptest::FinishProgram(process));
  }
  EXPECT_EQ(SectionKeys(commonIni, "UserDirectories").find("frueher"), std::string::npos)
      << SectionKeys(commonIni, "UserDirectories");
}
