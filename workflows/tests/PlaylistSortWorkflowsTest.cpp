// The player playlist sorted from its pane: a click on a column's header
// puts the rows, and the list the player plays, in that column's order;
// the numbers stay with their titles and "Nr." gives the list order back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "workflows/tests/WorkflowSupport.h"

namespace {

using namespace workflow;

// The playlist's titles in the order its file lists them.
std::string PlaylistLocations(const std::string& file) {
  return sonvera::testing::RunTool({"xmllint", "--xpath", "//*[local-name()='location']/text()", file}).out;
}

TEST(Workflow, AHeaderClickSortsThePlaylistPaneAndNrRestoresItsOrder) {
  Session s("playlist-sort");
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "playlist-sort"));
  ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 5));  // "Neue Playliste..."
  const std::string folder = s.Home() + "/Music/Playlisten";
  bool made = false;
  for (int i = 0; i < 100 && !made; ++i, Pause(100)) made = std::filesystem::exists(folder + "/Neue Playliste.ovpl");
  ASSERT_TRUE(made) << "no new playlist file";
  Type("Sortierliste");
  Key("Return");
  const std::string playlist = folder + "/Sortierliste.ovpl";
  for (int i = 0; i < 100 && !std::filesystem::exists(playlist); ++i) Pause(100);
  ASSERT_TRUE(std::filesystem::exists(playlist)) << "the typed name did not rename the playlist";
  // The library's first three titles dragged onto the playlist pane.
  constexpr ListPlace kLeftList{330, 89, 17}, kPlaylist{817, 89, 17};
  const Point first = ListRowPoint(s, 0, kLeftList), third = ListRowPoint(s, 2, kLeftList),
              pane = s.InMain({840, 300});
  Click(first.x, first.y);
  Click(third.x, third.y, "shift");
  Drag(first.x, first.y, pane.x, pane.y);
  ASSERT_TRUE(ListShows(s, 3, "playlist-sort-filled", 10, kPlaylist)) << "the dragged titles are not in the playlist";

  // Each row's number and title as tesseract reads them.
  auto expectRows = [&](const std::string& shot, const std::vector<std::pair<int, std::string>>& rows) {
    Pause(800);
    Screenshot(shot);
    for (size_t row = 0; row < rows.size(); ++row) {
      const int y = ListRowPoint(s, int(row), kPlaylist).y - 8;
      const std::string line = ReadTextLine(shot, {s.InMain({kPlaylist.x - 113, 0}).x, y, 290, 16});
      EXPECT_TRUE(ReadsInOrder(line, {std::to_string(rows[row].first), rows[row].second}))
          << shot << ": row " << row << " reads \"" << line << "\"";
    }
  };
  expectRows("playlist-sort-list-order", {{1, "Erster Schein"}, {2, "Zweiter Blick"}, {3, "Dritter Weg"}});
  // The pane's header: "Nr." and "Name" above its rows.
  const Point number = s.InMain({712, 72}), name = s.InMain({765, 72});
  Click(name.x, name.y);
  expectRows("playlist-sort-by-name", {{3, "Dritter Weg"}, {1, "Erster Schein"}, {2, "Zweiter Blick"}});
  Pause(700);
  Click(name.x, name.y);
  expectRows("playlist-sort-by-name-descending", {{2, "Zweiter Blick"}, {1, "Erster Schein"}, {3, "Dritter Weg"}});
  // The three are one artist's on one album: equal artists and albums
  // stand in the list's order, whatever order the rows had before.
  Pause(700);
  const Point artist = s.InMain({975, 72});
  Click(artist.x, artist.y);
  expectRows("playlist-sort-by-artist", {{1, "Erster Schein"}, {2, "Zweiter Blick"}, {3, "Dritter Weg"}});
  // Sorted by a column the list keeps its file's order; "Nr." brings the
  // rows back to it.
  Click(name.x, name.y);
  expectRows("playlist-sort-by-name-again", {{3, "Dritter Weg"}, {1, "Erster Schein"}, {2, "Zweiter Blick"}});
  Pause(700);
  Click(number.x, number.y);
  expectRows("playlist-sort-back", {{1, "Erster Schein"}, {2, "Zweiter Blick"}, {3, "Dritter Weg"}});
  Key("ctrl+s");
  std::string locations;
  for (int i = 0; i < 50 && locations.find("03 - Dritter Weg.mp3") == std::string::npos; ++i, Pause(100))
    locations = PlaylistLocations(playlist);
  EXPECT_LT(locations.find("01 - Erster Schein.mp3"), locations.find("02 - Zweiter Blick.mp3")) << locations;
  EXPECT_LT(locations.find("02 - Zweiter Blick.mp3"), locations.find("03 - Dritter Weg.mp3")) << locations;
  EXPECT_EQ(0u, s.Close());
}

}  // namespace
