// The association check of the running program under Xvfb: after the
// installation's registration ("-register", with "mp3" chosen) the first
// start makes the program the desktop's default for ".mp3" and notes the
// type as the program's ("FILETYPE" in the common program ini, judged by
// configparser), asking nothing. Another player then takes ".mp3"; the next
// start asks whether the lost types are restored (a screenshot of the
// question is kept), and "Ja" makes the program the default again, as
// xdg-mime reads the user's defaults.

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

namespace {

using sonvera::testing::RunTool;
namespace fs = std::filesystem;

std::string FindFile(const std::string& home, const std::string& name) {
  for (const auto& entry : fs::recursive_directory_iterator(home))
    if (entry.path().filename() == name) return entry.path().string();
  return {};
}

// The desktop's default for the type as the program's user has it: the
// program's environment holds only its home, so its defaults lie below it.
std::string DefaultFor(const std::string& home, const std::string& type) {
  return RunTool({"env", "-i", "HOME=" + home, "PATH=/usr/bin:/bin", "xdg-mime", "query", "default", type}).out;
}

// The program's key of ".mp3" in section "FILETYPE" of the common program
// ini, when it is there.
std::string Mp3Key(const std::string& commonIni) {
  if (!fs::exists(commonIni)) return {};
  const std::string keys = apptest::SectionKeys(commonIni, "FILETYPE");
  size_t at = 0;
  while (at < keys.size()) {
    const size_t end = keys.find('\n', at);
    const std::string key = keys.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (key.size() > 4 && key.compare(key.size() - 4, 4, ".mp3") == 0) return key;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return {};
}

}  // namespace

TEST(AppProgram, AStartOffersToRestoreTheTypesAnotherPlayerTook) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "python3", "import", "xdg-mime"}));
  const std::string home = apptest::FreshHome("program-associations");
  const std::wstring environment = apptest::ProgramEnvironment(
      home, "AssociationRestoreProgramTest" + std::to_string(GetCurrentProcessId()));

  // The installation's registration: the program's types and capabilities.
  {
    HANDLE process = apptest::StartProgram(environment, "-register");
    ASSERT_NE(process, nullptr);
    // The switch's work done, the program ends without a window.
    EXPECT_EQ(0u, apptest::FinishProgram(process));
  }
  const std::string installation = FindFile(home, "Installation.ini");
  ASSERT_FALSE(installation.empty()) << "the registration made no installation configuration";
  ASSERT_TRUE(apptest::SetIniValues(installation, {"Install", "Filetypes", "mp3"}));
  const std::string commonIni = fs::path(installation).parent_path().string() + "/sonvera.ini";

  // The first start claims ".mp3" for the user and notes it as the program's.
  {
    HANDLE process = apptest::StartProgram(environment);
    sonvera::testing::XTopLevel window;
    ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &window));
    std::string key;
    for (int i = 0; i < 180 && key.empty(); ++i) {
      Sleep(500);
      key = Mp3Key(commonIni);
    }
    EXPECT_FALSE(key.empty()) << "\".mp3\" was not noted as the program's: " << apptest::SectionKeys(commonIni, "FILETYPE");
    EXPECT_EQ(apptest::IniValue(commonIni, "FILETYPE", key), "1");
    EXPECT_EQ(DefaultFor(home, "audio/mpeg"), "sonvera.desktop\n");
    EXPECT_TRUE(apptest::OtherTitledWindows(window.id).empty()) << "the first start asked something";
    ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
    EXPECT_EQ(0u, apptest::FinishProgram(process));
  }

  // Another player takes ".mp3".
  fs::create_directories(home + "/.local/share/applications");
  std::ofstream(home + "/.local/share/applications/other.desktop")
      << "[Desktop Entry]\nType=Application\nName=Other\nExec=true %f\nMimeType=audio/mpeg;\n";
  std::ofstream(home + "/.config/mimeapps.list") << "[Default Applications]\naudio/mpeg=other.desktop\n";
  ASSERT_EQ(DefaultFor(home, "audio/mpeg"), "other.desktop\n");

  // The next start asks once; "Ja" (the question's first button and its
  // default) restores the type.
  {
    HANDLE process = apptest::StartProgram(environment);
    sonvera::testing::XTopLevel window;
    ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &window));
    const std::vector<sonvera::testing::XTopLevel> asked = apptest::WaitForQuestion(window.id);
    ASSERT_FALSE(asked.empty()) << "the lost type was not offered for restoring";
    EXPECT_EQ(asked.size(), 1u) << "more than the restore question";
    EXPECT_EQ(DefaultFor(home, "audio/mpeg"), "other.desktop\n") << "restored before the answer";
    RunTool({"import", "-window", "root", sonvera::testing::ScreenshotPath("associations-restore-question.png")});
    EXPECT_TRUE(apptest::AnswerWithReturn(window.id)) << "the question stayed";
    std::string restored;
    for (int i = 0; i < 60 && restored != "sonvera.desktop\n"; ++i) {
      restored = DefaultFor(home, "audio/mpeg");
      if (restored != "sonvera.desktop\n") Sleep(500);
    }
    EXPECT_EQ(restored, "sonvera.desktop\n");
    ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
    EXPECT_EQ(0u, apptest::FinishProgram(process));
  }
}
