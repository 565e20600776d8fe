// The file-information dialog on a Windows Media title, opened from the
// explorer page in the running program under Xvfb. A WMA file (ffmpeg's
// wmav2 from a sox tone, tagged through ffmpeg's metadata) is read into the
// library through "Musik importieren..."; isql-fb shows its row with the
// file's title. While the program is closed the file's title is changed by
// ffmpeg, so the row no longer stands for the file: the dialog must read the
// file again to open. A typed title and OK write it: ffprobe reads the new
// title with the file's other attributes, the audio packets are unchanged,
// and the library row (isql-fb) has the new title.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/process/Threads.h"

namespace {

using sonvera::testing::RunTool;
using sonvera::testing::XTopLevel;
using apptest::Click;
using apptest::HasText;
using apptest::Shot;
namespace fs = std::filesystem;

HANDLE Start(const std::string& home, const std::string& args = "") {
  return apptest::StartWithoutSound(home, "ExplorerWmaFileInfoProgramTest", args);
}

// Where things are in the default skin, from the main window's and the
// dialog's top left corners.
constexpr int kLibraryRowX = 300;
using apptest::kFirstRowY;
using apptest::kRowHeight;
constexpr int kMenuItemDx = 110, kMenuItemDy = 440;  // "Eigenschaften (Titel-Info) bearbeiten..."
// The dialog's controls stand below the skin's 24-pixel caption bar.
constexpr int kTitleFieldX = 220, kTitleFieldY = 117 + 24, kOkX = 340, kOkY = 464 + 24;
const char kDialog[] = "Eigenschaften von ...";

// The file-level attributes as ffprobe reads them ("WM/Year" as "WM_Year").
std::map<std::string, std::string> Probe(const std::string& path) {
  const auto probed = RunTool({"ffprobe", "-v", "error", "-show_entries", "format_tags", "-of", "flat", path});
  std::map<std::string, std::string> tags;
  const std::string prefix = "format.tags.";
  size_t start = 0;
  while (start < probed.out.size()) {
    size_t end = probed.out.find('\n', start);
    if (end == std::string::npos) end = probed.out.size();
    const std::string line = probed.out.substr(start, end - start);
    start = end + 1;
    const size_t eq = line.find('=');
    if (line.rfind(prefix, 0) != 0 || eq == std::string::npos) continue;
    std::string value = line.substr(eq + 1);
    if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
    tags[line.substr(prefix.size(), eq - prefix.size())] = value;
  }
  return tags;
}

// Whether ffprobe comes to read the title (within 30 s: the program writes
// the tags after its dialog closed).
bool ProbeShowsTitle(const std::string& path, const std::string& title) {
  for (int i = 0; i < 300; ++i) {
    if (Probe(path)["title"] == title) return true;
    Sleep(100);
  }
  return false;
}

// The audio packets' checksums (times, sizes and bytes).
std::string AudioSums(const std::string& path) {
  return RunTool({"ffmpeg", "-v", "error", "-i", path, "-map", "0:a", "-c", "copy", "-f", "framemd5", "-"}).out;
}

// The explorer row's item menu opens the dialog; retried while the list is
// still being read.
bool OpenDialog(int x, int y, XTopLevel* dialog) {
  return apptest::OpenFromItemMenu(x, y, kMenuItemDx, kMenuItemDy, kDialog, "explorer-wma-no-dialog", dialog);
}

}  // namespace

TEST(ExplorerWmaFileInfoProgram, AChangedWindowsMediaFileIsReadAgainAndWritten) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "sox", "ffmpeg", "ffprobe", "isql-fb", "import", "convert"}));
  const std::string home = apptest::FreshHome("program-explorer-wma");
  ASSERT_EQ(0u, apptest::RunAndClose(Start(home), home));

  const std::string folder = home + "/Music";
  ASSERT_NO_FATAL_FAILURE(apptest::MakeMusicFolderAndTone(home));
  const std::string wav = home + "/ton.wav", wma = folder + "/lied.wma";
  ASSERT_EQ(0, RunTool({"ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a", "wmav2", "-b:a", "128k", "-metadata",
                        "title=Alt", "-metadata", "artist=Anna", "-metadata", "album=Erstes", "-metadata",
                        "track=3", "-metadata", "genre=Jazz", "-metadata", "WM/Year=2004", wma})
                   .exitCode);

  // Into the library through the import page; "Alle Titel" shows its row.
  {
    HANDLE process = Start(home);
    ASSERT_NE(process, nullptr);
    XTopLevel window;
    ASSERT_TRUE(apptest::WaitForTopLevel("sonvera", true, 90, 700, &window));
    ASSERT_TRUE(apptest::WaitForLogLine(home, "Show Dialog"));
    ASSERT_NO_FATAL_FAILURE(apptest::ImportThroughThePage(Start(home, "-mediascan"), folder));
    const bool listed = apptest::WaitForText(window.x + kLibraryRowX - 50, window.y + kFirstRowY - 6, 60, 12, 240);
    Shot("explorer-wma-library.png");
    ASSERT_TRUE(listed) << "the library list did not show the row; see explorer-wma-library.png";
    Sleep(1000);
    ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
    EXPECT_EQ(0u, apptest::FinishProgram(process));
  }
  // The import read the file's attributes into the row.
  EXPECT_EQ(1, apptest::CountByIsql(home, "SELECT 'N=' || COUNT(*) FROM T_Files F JOIN T_Filename N ON "
                                          "N.C_FilenameID = F.C_RefFilenameID WHERE N.C_Filename = 'lied.wma' AND "
                                          "F.C_Title = 'Alt';\n"));

  // The file changes behind the library's back (a later time and another
  // size): the row no longer stands for it.
  Sleep(1100);
  const std::string changed = home + "/anders.wma";
  ASSERT_EQ(0, RunTool({"ffmpeg", "-v", "error", "-y", "-i", wma, "-map", "0", "-c", "copy", "-metadata",
                        "title=Von aussen geaendert", changed})
                   .exitCode);
  fs::rename(changed, wma);
  const std::map<std::string, std::string> before = Probe(wma);
  ASSERT_EQ("Von aussen geaendert", before.count("title") ? before.at("title") : "");
  const std::string sums = AudioSums(wma);
  ASSERT_FALSE(sums.empty());

  HANDLE process = Start(home);
  XTopLevel window;
  int rowX = 0, rowY = 0;
  ASSERT_NO_FATAL_FAILURE(
      apptest::ShowExplorerOnMusic(process, home, "explorer-wma-explorer.png", &window, &rowX, &rowY));
  XTopLevel dialog;
  ASSERT_TRUE(OpenDialog(rowX, rowY, &dialog)) << "the dialog did not open on the changed Windows Media file";
  Shot("explorer-wma-dialog.png");
  apptest::TypeIntoField(dialog.x + kTitleFieldX, dialog.y + kTitleFieldY, "Aus dem Explorer");
  Shot("explorer-wma-typed.png");
  Click(dialog.x + kOkX, dialog.y + kOkY);
  ASSERT_TRUE(apptest::WaitForTopLevel(kDialog, false, 30)) << "OK did not end the dialog";
  EXPECT_TRUE(ProbeShowsTitle(wma, "Aus dem Explorer")) << Probe(wma)["title"];
  // Every other attribute the file had is kept; the audio is untouched.
  std::map<std::string, std::string> after = Probe(wma);
  for (const char* key : {"artist", "album", "track", "genre", "WM_Year"})
    EXPECT_EQ(before.count(key) ? before.at(key) : "(absent)", after.count(key) ? after[key] : "(absent)") << key;
  EXPECT_EQ("Anna", after["artist"]);
  EXPECT_EQ(sums, AudioSums(wma)) << "the audio packets changed";
  Sleep(2000);
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process));

  // The row followed the file.
  EXPECT_EQ(1, apptest::CountByIsql(home, "SELECT 'N=' || COUNT(*) FROM T_Files F JOIN T_Filename N ON "
                                          "N.C_FilenameID = F.C_RefFilenameID WHERE N.C_Filename = 'lied.wma' AND "
                                          "F.C_Title = 'Aus dem Explorer';\n"));
  EXPECT_EQ(1, apptest::LibraryRows(home, {"lied.wma"})) << "one row, not a second one";
}
