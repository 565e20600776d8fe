// Workflows of the explorer's file operations ("Meine Laufwerke") as a
// person uses them on the files of the library's folders: deleting one,
// cutting one for another folder, dragging files onto a playlist. Each
// starts the built program in a fresh home, drives it through X input only
// and judges the files, the playlist file (xmllint) and the screen.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/Ocr.h"
#include "platform/testing/Tool.h"
#include "workflows/tests/WorkflowSupport.h"

namespace {

using namespace workflow;
namespace fs = std::filesystem;

bool WaitForFile(const std::string& path, bool present = true) {
  for (int i = 0; i < 100; ++i, Pause(100))
    if (fs::exists(path) == present) return true;
  return false;
}

// The tracks of a playlist file, as xmllint counts them.
std::string PlaylistTrackCount(const std::string& file) {
  std::string count = sonvera::testing::RunTool({"xmllint", "--xpath", "count(//*[local-name()='track'])", file}).out;
  while (!count.empty() && std::isspace(static_cast<unsigned char>(count.back()))) count.pop_back();
  return count;
}

// "Datei -> Neue Playliste..." named by typing into its navigator row: the
// file's path, empty when it failed.
std::string MakeNamedPlaylist(Session& s, const std::string& name) {
  if (!s.Menu(mainwin::kMenuFile, 5)) return {};  // "Neue Playliste..."
  if (!WaitForFile(s.Home() + "/Music/Playlisten/Neue Playliste.ovpl")) return {};
  Type(name);
  Key("Return");
  const std::string playlist = s.Home() + "/Music/Playlisten/" + name + ".ovpl";
  return WaitForFile(playlist) ? playlist : std::string();
}

// The explorer's status line below its lists ("<folder>    496 KB in 3
// Datei(en)"), as tesseract reads it off a new screenshot.
std::string ExplorerStatus(const Session& s, const std::string& shot) {
  Screenshot(shot);
  return ReadTextLine(shot, {s.Main().rect.x + 258, s.Main().rect.y + 414, 720, 16});
}

// The middle of the run of the highlight's blue in the column from `top`
// down to `bottom` of the picture; -1 when the column has none.
int HighlightedRowMiddle(const sonvera::testing::ScreenPicture& picture, Point top, int bottom) {
  int from = -1, to = -1;
  for (int y = top.y; y < bottom; ++y) {
    const long c = picture.At(top.x, y);
    const int r = static_cast<int>((c >> 16) & 0xFF), b = static_cast<int>(c & 0xFF);
    if (c < 0 || b < 150 || b < r + 80) {
      if (from >= 0) break;
      continue;
    }
    if (from < 0) from = y;
    to = y;
  }
  return from >= 0 && to - from >= 8 ? (from + to) / 2 : -1;
}

// The explorer on the first album's folder: "Löschen" of a file, once its
// question is answered, leaves the folder's status line counting one file
// less; "Ausschneiden" of another and "Einfügen" of the item menu over
// another artist's folder move the file there. Then a playlist is made
// from the file menu (the only playlist file afterwards); open beside the
// explorer, a file dragged from the explorer's list onto the playlist's row
// of the navigator goes into the playlist's file, another dropped into the
// playlist's pane goes into it once the playlist is saved (Ctrl+S).
TEST(Workflow, TheExplorersFilesAreDeletedMovedAndPutOnAPlaylist) {
  Session s("explorer-files");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  ASSERT_NO_FATAL_FAILURE(ImportFromMenu(s, s.Library(), /*withChooser=*/false));
  Pause(3000);
  ASSERT_NO_FATAL_FAILURE(OpenTheFirstAlbumsFolder(s, "explorer-files"));
  const std::string album = s.Library() + "/Anna Berg/Morgenlicht/";

  // "Löschen" of the second file (the item menu's seventeenth item).
  const std::string before = ExplorerStatus(s, "explorer-files-before-delete");
  EXPECT_TRUE(sonvera::testing::TextShows(before, "in 4 Datei")) << "the status reads \"" << before << "\"";
  const Point second = s.InMain({520, 82 + 17});
  ASSERT_TRUE(ItemMenu(second.x, second.y, 16));
  std::optional<Window> question = WaitForWindow("L\xc3\xb6schen von Dateien best\xc3\xa4tigen", 10000);
  Screenshot("explorer-files-delete-question");
  ASSERT_TRUE(question) << "Löschen did not ask";
  EXPECT_TRUE(fs::exists(album + "02 - Zweiter Blick.mp3")) << "the file went before the question was answered";
  Key("Return");  // "Ja"
  EXPECT_TRUE(WaitForFile(album + "02 - Zweiter Blick.mp3", false)) << "the file was not deleted";
  Pause(1500);
  const std::string after = ExplorerStatus(s, "explorer-files-deleted");
  EXPECT_TRUE(sonvera::testing::TextShows(after, "in 3 Datei")) << "after the delete the status reads \"" << after
                                                                << "\"";

  // "Ausschneiden" of the (now second) file, "Dritter Weg"; in the tree's
  // "Musiksammlung" the item menu of the second artist's folder, its
  // "Einfügen".
  ASSERT_TRUE(ItemMenu(second.x, second.y, 20));
  Pause(800);
  // The tree has scrolled to keep the open album in sight: "Musiksammlung"
  // is two rows above its highlighted row.
  const Point collection = ExplorerTreeRow(s, -2, "explorer-files-cut");
  ASSERT_GT(collection.y, 0) << "the tree shows no highlighted album";
  Click(collection.x, collection.y);
  Pause(1500);
  ASSERT_TRUE(ItemMenu(second.x, second.y, 21));  // "Einfügen"
  EXPECT_TRUE(WaitForFile(s.Library() + "/Bruno Kalt/03 - Dritter Weg.mp3"))
      << "Einfügen of the item menu did not paste the cut file";
  Screenshot("explorer-files-pasted");
  EXPECT_TRUE(WaitForFile(album + "03 - Dritter Weg.mp3", false)) << "the cut file stayed in its folder";

  // A new playlist opens beside the explorer, which goes on showing the
  // collection's folder in the page's left half; there, the first artist's
  // folder and its album again.
  const std::string playlist = MakeNamedPlaylist(s, "Abendliste");
  ASSERT_FALSE(playlist.empty()) << "no playlist made and named from the file menu";
  ASSERT_EQ("0", PlaylistTrackCount(playlist));
  Pause(1500);
  // The new playlist is the only playlist file: the library's list shown
  // before it ("Zuletzt hinzugefügte Titel", which the delete and the move
  // changed) is not written as a playlist of its own.
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(fs::path(playlist).parent_path()))
    files.push_back(entry.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"Abendliste.ovpl"});
  const Point row = s.InMain({420, 82});
  for (int i = 0; i < 2; ++i) {
    DoubleClick(row.x, row.y);
    Pause(1500);
  }
  Screenshot("explorer-files-split");
  // The second file ("Vierte Stunde") onto the new playlist's row of the
  // navigator's lower tree, where it stands highlighted.
  const Point next = s.InMain({420, 82 + 17});
  Click(next.x, next.y);
  Pause(700);
  // The lower tree turned back by the wheel, so that the row stands away
  // from the tree's top edge, where a drag's pointer scrolls it.
  const Point lowerTree = s.InMain({120, 500});
  Wheel(lowerTree.x, lowerTree.y, -2);
  Pause(700);
  const int playlistRow = HighlightedRowMiddle(Screenshot("explorer-files-chosen"), s.InMain({170, 440}),
                                               s.InMain({0, 548}).y);
  ASSERT_GT(playlistRow, 0) << "the navigator shows no highlighted playlist row";
  const Point node{s.InMain({73, 0}).x, playlistRow};
  Drag(next.x, next.y, node.x, node.y);
  std::string tracks;
  for (int i = 0; i < 100 && tracks != "1"; ++i, Pause(100)) tracks = PlaylistTrackCount(playlist);
  Screenshot("explorer-files-dropped-on-node");
  EXPECT_EQ("1", tracks) << "the file dropped from the explorer on the playlist's row is not in its file";
  // The first ("Erster Schein") into the playlist's pane at the right.
  const Point pane = s.InMain({850, 300});
  Click(row.x, row.y);
  Pause(700);
  Drag(row.x, row.y, pane.x, pane.y);
  Pause(1000);
  Screenshot("explorer-files-dropped-on-pane");
  // Saved with Ctrl+S from the playlist's list.
  const Point below = s.InMain({850, 400});
  Click(below.x, below.y);
  Key("ctrl+s");
  for (int i = 0; i < 100 && tracks != "2"; ++i, Pause(100)) tracks = PlaylistTrackCount(playlist);
  EXPECT_EQ("2", tracks) << "the file dropped from the explorer into the playlist's pane is not in its file";
  EXPECT_TRUE(fs::exists(album + "01 - Erster Schein.mp3")) << "a dropped file left its folder";
  EXPECT_EQ(0u, s.Close());
}

// The explorer's "Cover" form as a person meets it: the explorer opened on
// a folder of a red JPEG, a green PNG, an MP3 whose tag holds a blue cover,
// a short yellow film and a folder with a magenta folder picture; a click on
// "Cover" shows every row with its picture in a tile at its left (none of
// the colours is on the screen in the list form before); a click on a tile
// selects its row and End brings the last row, the film, into view; a
// right click on its tile opens the row's menu.
TEST(Workflow, TheExplorersCoverFormShowsEachFilesPicture) {
  Session s("explorer-tiles");
  const std::string music = s.Home() + "/Music/";
  fs::create_directories(music + "e Ordner");
  auto make = [](const std::vector<std::string>& argv) {
    const auto r = sonvera::testing::RunTool(argv);
    ASSERT_EQ(r.exitCode, 0) << argv[0] << ": " << r.err;
  };
  ASSERT_NO_FATAL_FAILURE(make({"convert", "-size", "200x150", "xc:rgb(220,20,20)", music + "a Rot.jpg"}));
  ASSERT_NO_FATAL_FAILURE(make({"convert", "-size", "120x160", "xc:rgb(20,200,30)", music + "b Gruen.png"}));
  ASSERT_NO_FATAL_FAILURE(make({"convert", "-size", "90x90", "xc:rgb(20,40,230)", s.Home() + "/blue.png"}));
  ASSERT_NO_FATAL_FAILURE(make({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", s.Home() + "/tone.wav", "synth",
                                "1", "sine", "440"}));
  ASSERT_NO_FATAL_FAILURE(make({"lame", "--quiet", "-b", "128", s.Home() + "/tone.wav", music + "c Blau.mp3"}));
  ASSERT_NO_FATAL_FAILURE(make({"/usr/bin/python3", "-c",
                                "import sys\nfrom mutagen.id3 import ID3, APIC\ntags = ID3()\n"
                                "tags.add(APIC(encoding=3, mime='image/png', type=3, desc='', "
                                "data=open(sys.argv[2], 'rb').read()))\n"
                                "tags.save(sys.argv[1], v2_version=3)\n",
                                music + "c Blau.mp3", s.Home() + "/blue.png"}));
  ASSERT_NO_FATAL_FAILURE(make({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                "color=c=0xE6E614:s=160x120:r=25:d=2", "-c:v", "mpeg4", "-q:v", "2",
                                music + "d Gelb.avi"}));
  ASSERT_NO_FATAL_FAILURE(make({"convert", "-size", "80x80", "xc:rgb(220,30,220)", music + "e Ordner/folder.jpg"}));

  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  const Point drives = s.InMain({78, 106});
  Click(drives.x, drives.y);  // "Meine Laufwerke": the explorer on the music folder
  Pause(2500);
  const Rect main = s.Main().rect;
  const Rect list{main.x + 440, main.y + 60, 120, 340};
  auto share = [&](const sonvera::testing::ScreenPicture& picture, long colour) {
    int hits = 0;
    for (int y = list.y; y < list.Bottom(); ++y)
      for (int x = list.x; x < list.Right(); ++x)
        hits += sonvera::testing::ColourDistance(picture.At(x, y), colour) <= 40 ? 1 : 0;
    return hits;
  };
  const long colours[] = {0xDC1414, 0x14C81E, 0x1428E6, 0xE6E614, 0xDC1EDC};
  const char* names[] = {"the JPEG", "the PNG", "the MP3's cover", "the film's frame", "the folder's picture"};
  const sonvera::testing::ScreenPicture before = Screenshot("explorer-tiles-list");
  for (long colour : colours) EXPECT_LT(share(before, colour), 50) << std::hex << colour << " before the cover form";
  s.ClickInMain({440, 47});  // "Cover"
  int shown = 0;
  for (int i = 0; i < 20 && shown < 5; ++i) {
    Pause(500);
    const sonvera::testing::ScreenPicture picture = Screenshot("explorer-tiles-cover");
    shown = 0;
    for (long colour : colours) shown += share(picture, colour) > 1500 ? 1 : 0;
  }
  const sonvera::testing::ScreenPicture picture = Screenshot("explorer-tiles-cover");
  // The first screen's rows: the folders, the JPEG, the PNG and the MP3.
  for (int i : {0, 1, 2, 4}) EXPECT_GT(share(picture, colours[i]), 1500) << names[i] << " shows no picture";
  // A click on the red tile selects its row; End goes to the last row, the
  // film, which comes into view with its frame.
  long x = 0, y = 0, n = 0;
  for (int py = list.y; py < list.Bottom(); ++py)
    for (int px = list.x; px < list.Right(); ++px)
      if (sonvera::testing::ColourDistance(picture.At(px, py), colours[0]) <= 40) x += px, y += py, ++n;
  ASSERT_GT(n, 1500) << "no red tile to click";
  Click(static_cast<int>(x / n), static_cast<int>(y / n));
  Pause(500);
  Key("End");
  int yellow = 0;
  for (int i = 0; i < 20 && yellow <= 1500; ++i) {
    Pause(500);
    yellow = share(Screenshot("explorer-tiles-end"), colours[3]);
  }
  EXPECT_GT(yellow, 1500) << names[3] << " shows no picture";
  // A right click on the film's tile opens the row's menu, as in the list
  // form.
  const sonvera::testing::ScreenPicture end = Screenshot("explorer-tiles-end");
  x = y = n = 0;
  for (int py = list.y; py < list.Bottom(); ++py)
    for (int px = list.x; px < list.Right(); ++px)
      if (sonvera::testing::ColourDistance(end.At(px, py), colours[3]) <= 40) x += px, y += py, ++n;
  ASSERT_GT(n, 1500);
  const std::vector<Window> windows = ShownWindows();
  RightClick(static_cast<int>(x / n), static_cast<int>(y / n));
  const std::optional<Window> menu = WaitForNewUntitled(windows, 60, 40, 5000);
  Screenshot("explorer-tiles-menu");
  EXPECT_TRUE(menu) << "the film's row opened no menu";
  Key("Escape");
  Pause(500);
  EXPECT_EQ(0u, s.Close());
}

}  // namespace
