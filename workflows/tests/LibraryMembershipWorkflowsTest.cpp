// Workflows of the library's membership as a person meets them: a folder of
// the explorer taken out of the library through its item menu, after the
// library's warning. Each starts the built program in a fresh home, drives
// it through X input only and judges the library's rows (isql-fb) and the
// screen.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "workflows/tests/WorkflowSupport.h"

namespace {

using namespace workflow;

// The folder rows of the library marked as excluded (bit 0x20) whose path
// names the artist's folder.
int ExcludedFolders(const Session& s, const std::string& artist) {
  return s.Count("SELECT 'N=' || COUNT(*) FROM T_Directory WHERE BIN_AND(C_DirectoryFlags, 32) <> 0 AND "
                 "C_Directory LIKE '%\\" + artist + "\\';");
}

// The explorer on the collection's folder: the first artist's folder's
// item menu "Ordner aus Datenbank ausschließen" warns that its library
// contents are lost; "Abbrechen" keeps the folder in the library, OK takes
// it out (its folder row marked excluded once the run has ended).
TEST(Workflow, AFolderIsExcludedFromTheLibraryAfterItsWarning) {
  Session s("exclude-folder");
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "exclude-folder"));
  const Point drives = s.InMain({78, 106}), row = s.InMain({520, 82});
  Click(drives.x, drives.y);
  Pause(1500);
  const Point tree = ExplorerTreeRow(s, 1, "exclude-folder-drives");
  ASSERT_GT(tree.y, 0) << "the folder tree shows no highlighted folder";
  Click(tree.x, tree.y);
  Pause(1500);
  // The item menu of the first artist's folder, its "Datenbank" sub-menu,
  // the third item; the warning's answer.
  auto excludeTheFirstFolder = [&](const char* shot, const char* answer) -> bool {
    const std::vector<Window> before = ShownWindows();
    Click(row.x, row.y);
    RightClick(row.x, row.y);
    Pause(1500);
    Key("Down", 27);
    Key("Right");
    Pause(600);
    Key("Down", 2);
    Key("Return");
    std::optional<Window> warning = WaitForNewDialog(s, before);
    Screenshot(shot);
    if (!warning) return false;
    Key(answer);
    return WaitForClosed(*warning);
  };
  ASSERT_TRUE(excludeTheFirstFolder("exclude-folder-warning", "Escape")) << "no warning before the exclusion";
  Pause(1000);
  ASSERT_TRUE(excludeTheFirstFolder("exclude-folder-warning-again", "Return")) << "no warning the second time";
  Pause(2000);
  Screenshot("exclude-folder-excluded");
  EXPECT_EQ(0u, s.Close());
  // The first artist's folder is out of the library, the others are in.
  EXPECT_EQ(1, ExcludedFolders(s, "Anna Berg"));
  EXPECT_EQ(0, ExcludedFolders(s, "Bruno Kalt"));
}

// The library's list: a title's item menu "Titel von
// Ähnlichkeitsanalyse ausschließen" marks its row as excluded from the
// similarity analysis (stream flag 0x4 once the run has ended); the other
// titles keep no such mark.
TEST(Workflow, ATitleIsExcludedFromTheSimilarityAnalysisFromItsItemMenu) {
  Session s("exclude-analysis");
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "exclude-analysis"));
  const Point first = ListRowPoint(s, 0);
  Click(first.x, first.y);
  RightClick(first.x, first.y);
  Pause(1500);
  Screenshot("exclude-analysis-menu");
  Key("Down", 4);
  Key("Return");
  Pause(3000);
  Screenshot("exclude-analysis-done");
  EXPECT_EQ(0u, s.Close());
  auto excluded = [&](const std::string& name) {
    return s.Count(
        "SELECT 'N=' || COUNT(*) FROM T_Files f JOIN T_StreamInfo si ON si.C_RefFileID = f.C_FileID"
        " JOIN T_Filename n ON n.C_FilenameID = f.C_RefFilenameID WHERE BIN_AND(si.C_StreamFlags, 4) <> 0"
        " AND n.C_Filename LIKE '%" + name + "%';");
  };
  EXPECT_EQ(1, excluded("Erster Schein"));
  EXPECT_EQ(1, excluded(""));
}

}  // namespace
