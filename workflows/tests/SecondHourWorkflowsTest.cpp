// The workflows of the program's second hour: the other menus, the
// console's controls, the dialogs opened one after the other. Each starts
// the built program in a fresh home, drives it through X input only and
// judges what the screen and the window list show.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/Ocr.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "workflows/tests/WorkflowSupport.h"

namespace {

using namespace workflow;

// "Datei -> CD importieren..." with no disc in the drive asks for one in a
// message box. While the box is up the main window's menu bar takes no
// click (no menu opens under the box), and the box's "Abbrechen" still
// closes it afterwards.
TEST(Workflow, AModalQuestionShutsOffTheMenuBar) {
  Session s("modal-menu-bar");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  std::vector<Window> before = ShownWindows();
  ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 3));  // "CD importieren..."
  const std::optional<Window> box = WaitForNewDialog(s, before);
  ASSERT_TRUE(box) << "CD importieren asked for no disc";
  Pause(500);
  Screenshot("modal-menu-bar-question");
  before = ShownWindows();
  s.ClickInMain(mainwin::kMenuFile);
  const std::optional<Window> menu = WaitForNewUntitled(before, 60, 40, 2000);
  Screenshot("modal-menu-bar-clicked");
  EXPECT_FALSE(menu) << "the menu bar opened its menu under the message box";
  if (menu) Key("Escape");
  // "Abbrechen", the box's right button, 63 pixels from its right edge and
  // 23 from its bottom.
  Click(box->rect.Right() - 63, box->rect.Bottom() - 23);
  EXPECT_TRUE(WaitForClosed(*box)) << "Abbrechen did not close the message box";
  Screenshot("modal-menu-bar-closed");
  EXPECT_TRUE(s.Running());
  EXPECT_EQ(0u, s.Close());
}

// Dialogs opened one after the other each take their input: the options
// left with Escape, then the Audio FX window from the console's "EQ", whose
// presets list is opened and an entry chosen, closed by its caption's close
// box; "Playliste importieren..." left with Escape, then the options again,
// whose pages turn with Ctrl+Tab and which Escape closes; "Musik
// importieren..." closed by its caption's close box.
TEST(Workflow, DialogsOpenedOneAfterAnotherTakeTheirInput) {
  Session s("dialogs-in-turn");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  // A caption's close box: 14 pixels left of the window's right edge, 11
  // below its top.
  auto closeBox = [](const Window& w) { Click(w.rect.Right() - 14, w.rect.y + 11); };
  ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 11));  // "Optionen"
  ASSERT_TRUE(WaitForWindow("Optionen.*", 10000)) << "Datei -> Optionen opened nothing";
  Key("Escape");
  ASSERT_TRUE(WaitForWindowGone("Optionen.*", 10000)) << "Escape did not close the options";

  s.ClickInMain({359, 640});  // "EQ"
  std::optional<Window> fx = WaitForWindow("Audio FX", 10000);
  ASSERT_TRUE(fx) << "EQ opened no Audio FX window after the options";
  Pause(1000);
  std::vector<Window> before = ShownWindows();
  Click(fx->rect.x + 218, fx->rect.y + 62);  // the presets field's arrow
  const std::optional<Window> list = WaitForNewUntitled(before, 60, 60, 5000);
  Screenshot("dialogs-in-turn-presets");
  ASSERT_TRUE(list) << "the presets list did not open";
  Click(list->rect.x + 40, list->rect.y + 35);  // "Rock"
  EXPECT_TRUE(WaitForClosed(*list)) << "a click on a preset left the list open";
  Pause(500);
  closeBox(*fx);
  EXPECT_TRUE(WaitForClosed(*fx)) << "the Audio FX window's close box did not close it after its presets list";
  Screenshot("dialogs-in-turn-fx-closed");

  before = ShownWindows();
  ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 6));  // "Playliste importieren..."
  const std::optional<Window> open = WaitForNewDialog(s, before);
  ASSERT_TRUE(open) << "Playliste importieren showed no file dialog";
  Screenshot("dialogs-in-turn-import-playlist");
  Key("Escape");
  ASSERT_TRUE(WaitForClosed(*open)) << "Escape did not close the file dialog";
  ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 11));
  const std::optional<Window> options = WaitForWindow("Optionen.*", 10000);
  ASSERT_TRUE(options) << "Datei -> Optionen opened nothing after the file dialog";
  Pause(800);
  const sonvera::testing::ScreenPicture first = Screenshot("dialogs-in-turn-options");
  Key("ctrl+Tab");
  Pause(800);
  const sonvera::testing::ScreenPicture second = Screenshot("dialogs-in-turn-options-next");
  EXPECT_GT(ChangedShare(first, second, options->rect), 0.02) << "Ctrl+Tab did not turn the options' page";
  Key("Escape");
  ASSERT_TRUE(WaitForWindowGone("Optionen.*", 10000)) << "Escape did not close the options";

  ASSERT_TRUE(s.Menu(mainwin::kMenuMyMusic, 1));  // "Musik importieren..."
  const std::optional<Window> page = WaitForWindow("Import", 10000);
  ASSERT_TRUE(page) << "no import page";
  Pause(800);
  closeBox(*page);
  EXPECT_TRUE(WaitForClosed(*page)) << "the import page's close box did not close it";
  EXPECT_TRUE(s.Running());
  EXPECT_EQ(0u, s.Close());
}

// Options, "Audio": the latency label beside its slider follows the slider
// as it is dragged.
TEST(Workflow, TheLatencyLabelFollowsItsSlider) {
  Session s("latency");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 11));  // "Optionen"
  const std::optional<Window> options = WaitForWindow("Optionen.*", 10000);
  ASSERT_TRUE(options) << "Datei -> Optionen opened nothing";
  Key("ctrl+Tab", 4);  // "Audio", the fifth page
  Pause(1000);
  // The slider's thumb and its label ("500 ms"), from the sheet's top left.
  const Rect label{options->rect.x + 415, options->rect.y + 196, 60, 18};
  const sonvera::testing::ScreenPicture before = Screenshot("latency-page");
  ASSERT_TRUE(ShowsText(before, label)) << "no latency label beside the slider";
  Drag(options->rect.x + 288, options->rect.y + 205, options->rect.x + 200, options->rect.y + 205);
  Pause(800);
  const sonvera::testing::ScreenPicture dragged = Screenshot("latency-dragged");
  EXPECT_GT(ChangedShare(before, dragged, label), 0.02) << "the latency label stayed while its slider moved";
  Key("Escape");
  EXPECT_TRUE(WaitForWindowGone("Optionen.*", 10000)) << "Escape did not close the options";
  EXPECT_EQ(0u, s.Close());
}

// Options, "Audio" on its first show, reached with Ctrl+Tab (the focus goes
// into the output device's field, which draws itself at once): the field
// shows its device's name, as it does when the page is shown again.
TEST(Workflow, TheAudioPagesOutputDeviceShowsOnItsFirstShow) {
  Session s("audio-device");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 11));  // "Optionen"
  const std::optional<Window> options = WaitForWindow("Optionen.*", 10000);
  ASSERT_TRUE(options) << "Datei -> Optionen opened nothing";
  Key("ctrl+Tab", 4);  // "Audio", the fifth page
  Pause(1000);
  // The field of "Ausgabegerät:" and the headphones' field below it (each
  // with its device's name), from the sheet's top left.
  const Rect master{options->rect.x + 160, options->rect.y + 70, 200, 15};
  const Rect headphones{options->rect.x + 160, options->rect.y + 112, 200, 15};
  const sonvera::testing::ScreenPicture first = Screenshot("audio-device-first");
  EXPECT_TRUE(ShowsText(first, headphones)) << "the headphones' field shows no device";
  EXPECT_TRUE(ShowsText(first, master)) << "the output device's field is blank on the page's first show";
  {
    // The field names the default output, read off the screen.
    const auto read = sonvera::testing::ReadPictureText(sonvera::testing::ScreenshotPath("workflow-audio-device-first.png"),
                                                        master.x - 4, master.y - 4, master.width + 8, master.height + 8);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_TRUE(sonvera::testing::TextShows(read.text, "Standard-Audioausgabe")) << "the field reads:\n" << read.text;
  }
  Key("Escape");
  EXPECT_TRUE(WaitForWindowGone("Optionen.*", 10000)) << "Escape did not close the options";
  EXPECT_EQ(0u, s.Close());
}

// "In Ordner kopieren..." of the library list's item menu: "Kopiere nach..."
// copies the chosen title into the folder chosen with its "..."; the next
// time that folder is in the field's drop list, which opens below the
// field from its left edge and closes when its entry is clicked, or taken
// with Down and Return the time after; each title lands in that folder.
TEST(Workflow, KopiereNachChoosesFromItsDropList) {
  Session s("copy-to");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  ASSERT_NO_FATAL_FAILURE(ImportFromMenu(s, s.Library(), /*withChooser=*/false));
  const std::string target = s.Library();
  Pause(3000);
  const char* const names[] = {"01 - Erster Schein.mp3", "02 - Zweiter Blick.mp3", "03 - Dritter Weg.mp3"};
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(names[round]);
    // The row's item menu, its fifth entry from the end.
    const Point row = s.InMain({mainwin::kListX, mainwin::kFirstRowY + round * mainwin::kRowHeight});
    std::vector<Window> before = ShownWindows();
    Click(row.x, row.y);
    RightClick(row.x, row.y);
    ASSERT_TRUE(WaitForNewUntitled(before, 60, 40, 5000)) << "no item menu";
    Key("Up", 5);
    Key("Return");
    const std::optional<Window> copy = WaitForWindow("Kopiere nach\\.\\.\\.", 10000);
    ASSERT_TRUE(copy) << "In Ordner kopieren showed no dialog";
    Pause(800);
    // The dialog's places from its top left (the skinned window is all
    // client area, the controls below its caption bar): "...", the field's
    // arrow, "OK".
    const Point browse{copy->rect.x + 435, copy->rect.y + 60}, arrow{copy->rect.x + 394, copy->rect.y + 61},
        ok{copy->rect.x + 357, copy->rect.y + 143};
    if (round == 0) {
      // "...": the folder chooser opens on the music folder; the
      // collection beside it is chosen.
      Click(browse.x, browse.y);
      ASSERT_NO_FATAL_FAILURE(ChooseSiblingFolder("copy-to-chooser"));
    } else {
      before = ShownWindows();
      Click(arrow.x, arrow.y);
      const std::optional<Window> list = WaitForNewUntitled(before, 40, 10, 5000);
      Screenshot("copy-to-list-" + std::to_string(round));
      ASSERT_TRUE(list) << "the field's drop list did not open";
      EXPECT_NEAR(list->rect.x, copy->rect.x + 12, 4) << "the drop list does not start at the field's left edge";
      EXPECT_NEAR(list->rect.y, copy->rect.y + 72, 6) << "the drop list does not open below the field";
      if (round == 1) {
        Click(list->rect.x + 40, list->rect.y + 9);  // its one entry
      } else {
        Key("Down");
        Key("Return");
      }
      EXPECT_TRUE(WaitForClosed(*list)) << "choosing the entry left the drop list open";
    }
    Pause(500);
    Screenshot("copy-to-chosen-" + std::to_string(round));
    Click(ok.x, ok.y);
    ASSERT_TRUE(WaitForClosed(*copy, 10000)) << "OK did not close the dialog";
    bool copied = false;
    for (int i = 0; i < 100 && !copied; ++i, Pause(100)) copied = std::filesystem::exists(target + "/" + names[round]);
    EXPECT_TRUE(copied) << "the title was not copied into the chosen folder";
  }
  EXPECT_EQ(0u, s.Close());
}

// The explorer ("Meine Laufwerke"): "Kopieren" of a file in the album's
// folder through the list's item menu, then, in the collection's folder,
// "Einfügen" of the item menu over the second artist's folder: the entry
// is not grey and the file is copied into that folder (and stays where it
// was).
TEST(Workflow, ExplorerCopyAndPasteThroughTheItemMenu) {
  Session s("explorer-paste");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  ASSERT_NO_FATAL_FAILURE(ImportFromMenu(s, s.Library(), /*withChooser=*/false));
  Pause(3000);
  // "Meine Laufwerke", the folder tree's "Musiksammlung", then the list's
  // first folder twice (artist, album).
  ASSERT_NO_FATAL_FAILURE(OpenTheFirstAlbumsFolder(s, "explorer-paste"));
  const Point row = s.InMain({520, 82});
  const std::string album = s.Library() + "/Anna Berg/Morgenlicht/";
  ASSERT_TRUE(ItemMenu(row.x, row.y, 19));  // "Kopieren"
  Pause(800);
  // The tree has scrolled to keep the open album in sight: "Musiksammlung"
  // is two rows above its highlighted row.
  const Point treeAgain = ExplorerTreeRow(s, -2, "explorer-paste-copied");
  ASSERT_GT(treeAgain.y, 0) << "the tree shows no highlighted album";
  Click(treeAgain.x, treeAgain.y);
  Pause(1500);
  const Point second = s.InMain({520, 82 + 17});
  const std::vector<Window> before = ShownWindows();
  Click(second.x, second.y);
  RightClick(second.x, second.y);
  const std::optional<Window> menu = WaitForNewUntitled(before, 60, 40, 5000);
  ASSERT_TRUE(menu) << "no item menu over the folder";
  Key("Down", 21);  // "Einfügen"
  Pause(500);
  Screenshot("explorer-paste-menu");
  {
    // The menu's rows for the folder, read off the screen (the chosen row's
    // white on blue reads poorly; its paste below shows it).
    const auto read = ReadWindowText("explorer-paste-menu", *menu);
    ASSERT_TRUE(read.ok) << read.error;
    for (const char* text : {"Kopieren", "Ausschneiden", "In Ordner kopieren...", "Im Dateimanager \u00f6ffnen"})
      EXPECT_TRUE(sonvera::testing::TextShows(read.text, text)) << "the item menu does not show \"" << text
                                                                 << "\"; it reads:\n" << read.text;
  }
  Key("Return");
  const std::string pasted = s.Library() + "/Bruno Kalt/01 - Erster Schein.mp3";
  bool copied = false;
  for (int i = 0; i < 100 && !copied; ++i, Pause(100)) copied = std::filesystem::exists(pasted);
  Screenshot("explorer-pasted");
  EXPECT_TRUE(copied) << "Einfügen of the item menu did not paste the copied file";
  EXPECT_TRUE(std::filesystem::exists(album + "01 - Erster Schein.mp3")) << "the copied file left its folder";
  EXPECT_EQ(0u, s.Close());
}

// The tracks of a playlist file, as xmllint counts them ("" when none can
// be read).
std::string PlaylistTrackCount(const std::string& file) {
  std::string count = sonvera::testing::RunTool({"xmllint", "--xpath", "count(//*[local-name()='track'])", file}).out;
  while (!count.empty() && std::isspace(static_cast<unsigned char>(count.back()))) count.pop_back();
  return count;
}

// A library title dragged onto a playlist's row in the navigator ("Meine
// Playlisten" -> the playlist made and named from the file menu) goes into
// that playlist's file.
TEST(Workflow, ATitleDroppedOnAPlaylistsNodeGoesIntoIt) {
  Session s("drop-on-playlist");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  ASSERT_NO_FATAL_FAILURE(ImportFromMenu(s, s.Library(), /*withChooser=*/false));
  Pause(3000);
  ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 5));  // "Neue Playliste..."
  const std::string playlist = s.Home() + "/Music/Playlisten/Abendliste.ovpl";
  bool made = false;
  for (int i = 0; i < 100 && !made; ++i, Pause(100))
    made = std::filesystem::exists(s.Home() + "/Music/Playlisten/Neue Playliste.ovpl");
  ASSERT_TRUE(made) << "no new playlist file";
  Type("Abendliste");
  Key("Return");
  bool named = false;
  for (int i = 0; i < 100 && !named; ++i, Pause(100)) named = std::filesystem::exists(playlist);
  ASSERT_TRUE(named) << "the typed name did not rename the playlist";
  ASSERT_EQ("0", PlaylistTrackCount(playlist));
  Pause(1000);
  // The library's third row, dragged onto the new playlist's row in the
  // lower tree, below "Meine Playlisten".
  const Point title = s.InMain({mainwin::kListX, mainwin::kFirstRowY + 2 * mainwin::kRowHeight}),
              node = s.InMain({73, 459});
  Click(title.x, title.y);
  Pause(700);
  Drag(title.x, title.y, node.x, node.y);
  std::string tracks;
  for (int i = 0; i < 100 && tracks != "1"; ++i, Pause(100)) tracks = PlaylistTrackCount(playlist);
  Screenshot("drop-on-playlist-dropped");
  EXPECT_EQ("1", tracks) << "the title dropped on the playlist's row is not in its file";
  EXPECT_EQ(0u, s.Close());
}

// The navigator's section rows fold and unfold on a click and open no page
// of their own (the shown page stays); a child row opens its page: a click
// on "Webradio" folds away "Alle Sender" and the rows below move up, a
// second click brings them back, and "Alle Sender" then shows its page.
TEST(Workflow, ANavigatorSectionFoldsAndItsChildOpensItsPage) {
  Session s("navigator-sections");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  Pause(1500);
  const Rect page{s.Main().rect.x + 490, s.Main().rect.y + 80, 470, 320};
  const Rect rows{s.Main().rect.x + 10, s.Main().rect.y + 132, 200, 45};
  const Point section = s.InMain({60, 123}), child = s.InMain({60, 140});
  const sonvera::testing::ScreenPicture open = Screenshot("navigator-sections-open");
  Click(section.x, section.y);
  Pause(1500);
  const sonvera::testing::ScreenPicture folded = Screenshot("navigator-sections-folded");
  EXPECT_GT(ChangedShare(open, folded, rows), 0.05) << "a click on Webradio did not fold its rows";
  EXPECT_LT(ChangedShare(open, folded, page), 0.01) << "a click on Webradio changed the shown page";
  Click(section.x, section.y);
  Pause(1500);
  const sonvera::testing::ScreenPicture unfolded = Screenshot("navigator-sections-unfolded");
  EXPECT_LT(ChangedShare(open, unfolded, rows), 0.02) << "a second click did not bring Webradio's rows back";
  Click(child.x, child.y);
  Pause(2500);
  const sonvera::testing::ScreenPicture chosen = Screenshot("navigator-sections-child");
  // The station page differs from the library page by its bar (its buttons
  // where the library has its search field) and its column titles; the
  // lists below both lie on the same dark ground.
  const Rect pageTop{s.Main().rect.x + 258, s.Main().rect.y + 8, 700, 80};
  EXPECT_GT(ChangedShare(unfolded, chosen, pageTop), 0.05) << "Alle Sender did not open its page";
  EXPECT_EQ(0u, s.Close());
}

// A value of a playlist file, as xmllint reads it at the path (the local
// names of the elements, since the file carries its own namespace).
std::string PlaylistValue(const std::string& file, const std::string& path) {
  std::string value = sonvera::testing::RunTool({"xmllint", "--xpath", "string(" + path + ")", file}).out;
  while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.pop_back();
  return value;
}

// A new playlist ("Datei -> Neue Playliste...") named in its navigator row
// by typing, as a person names it: the file's path; empty when it failed.
std::string MakeNamedPlaylist(Session& s, const std::string& name) {
  if (!s.Menu(mainwin::kMenuFile, 5)) return {};  // "Neue Playliste..."
  bool made = false;
  for (int i = 0; i < 100 && !made; ++i, Pause(100))
    made = std::filesystem::exists(s.Home() + "/Music/Playlisten/Neue Playliste.ovpl");
  if (!made) return {};
  Type(name);
  Key("Return");
  const std::string playlist = s.Home() + "/Music/Playlisten/" + name + ".ovpl";
  bool named = false;
  for (int i = 0; i < 100 && !named; ++i, Pause(100)) named = std::filesystem::exists(playlist);
  return named ? playlist : std::string();
}

// A new playlist renamed in its navigator row carries the new name as its
// title: in its file at once, and after a title was dropped on it (the
// list saved again from the open page); a second rename through the row's
// menu ("Umbenennen") follows too.
TEST(Workflow, ARenamedPlaylistTakesItsNewNameAsItsTitle) {
  Session s("rename-playlist");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  ASSERT_NO_FATAL_FAILURE(ImportFromMenu(s, s.Library(), /*withChooser=*/false));
  Pause(3000);
  const std::string playlist = MakeNamedPlaylist(s, "Abendliste");
  ASSERT_FALSE(playlist.empty()) << "the typed name did not rename the new playlist";
  Pause(1000);
  Screenshot("rename-playlist-named");
  EXPECT_EQ("Abendliste", PlaylistValue(playlist, "/*[local-name()='playlist']/*[local-name()='title']"))
      << "the renamed playlist's file keeps its old title";
  // A title dropped on the row saves the list again.
  const Point title = s.InMain({mainwin::kListX, mainwin::kFirstRowY + 2 * mainwin::kRowHeight}),
              node = s.InMain({73, 459});
  Click(title.x, title.y);
  Pause(700);
  Drag(title.x, title.y, node.x, node.y);
  std::string tracks;
  for (int i = 0; i < 100 && tracks != "1"; ++i, Pause(100)) tracks = PlaylistTrackCount(playlist);
  ASSERT_EQ("1", tracks) << "the dropped title is not in the playlist's file";
  EXPECT_EQ("Abendliste", PlaylistValue(playlist, "/*[local-name()='playlist']/*[local-name()='title']"))
      << "saved again, the playlist's file took its old title back";
  // The status line below the playlist page ("Abendliste  /  1 Titel ...").
  const Rect status{s.Main().rect.x + 702, s.Main().rect.y + 543, 70, 10};
  Pause(1500);
  const sonvera::testing::ScreenPicture before = Screenshot("rename-playlist-dropped");
  // The row's menu: "Umbenennen" (its last entry), a new name typed.
  ASSERT_TRUE(ItemMenu(node.x, node.y, 6));
  Pause(500);
  Type("Nachtliste");
  Key("Return");
  const std::string renamed = s.Home() + "/Music/Playlisten/Nachtliste.ovpl";
  bool moved = false;
  for (int i = 0; i < 100 && !moved; ++i, Pause(100)) moved = std::filesystem::exists(renamed);
  Screenshot("rename-playlist-renamed-again");
  ASSERT_TRUE(moved) << "Umbenennen of the row's menu did not rename the playlist";
  EXPECT_EQ("Nachtliste", PlaylistValue(renamed, "/*[local-name()='playlist']/*[local-name()='title']"))
      << "the playlist renamed through its menu keeps its old title";
  Pause(1500);
  const sonvera::testing::ScreenPicture after = Screenshot("rename-playlist-page");
  // Only the name changed there: the line must show the new one.
  EXPECT_GT(ChangedShare(before, after, status), 0.02) << "the page's status line keeps the old name";
  EXPECT_EQ(0u, s.Close());
}

// A library title dropped on a playlist's row in the navigator is written
// with the library's record: its title and its length, not only its file.
TEST(Workflow, ATitleDroppedOnAPlaylistCarriesItsLibraryRecord) {
  Session s("drop-record");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  ASSERT_NO_FATAL_FAILURE(ImportFromMenu(s, s.Library(), /*withChooser=*/false));
  Pause(3000);
  const std::string playlist = MakeNamedPlaylist(s, "Abendliste");
  ASSERT_FALSE(playlist.empty()) << "the typed name did not rename the new playlist";
  Pause(1000);
  const Point title = s.InMain({mainwin::kListX, mainwin::kFirstRowY + 2 * mainwin::kRowHeight}),
              node = s.InMain({73, 459});
  Click(title.x, title.y);
  Pause(700);
  Drag(title.x, title.y, node.x, node.y);
  std::string tracks;
  for (int i = 0; i < 100 && tracks != "1"; ++i, Pause(100)) tracks = PlaylistTrackCount(playlist);
  ASSERT_EQ("1", tracks) << "the dropped title is not in the playlist's file";
  const std::string track = "//*[local-name()='track']";
  const std::string location = PlaylistValue(playlist, track + "/*[local-name()='location']");
  const std::string name = PlaylistValue(playlist, track + "/*[local-name()='title']");
  const std::string length = PlaylistValue(playlist, track + "/*[local-name()='length']");
  ASSERT_FALSE(location.empty());
  // The location is the program's path ("Z:\\...\\03 - Dritter Weg.mp3").
  std::string file = location.substr(location.find_last_of("\\/") + 1);
  file = file.substr(0, file.rfind('.'));
  // The library knows the file's title from its tag: the file name
  // "NN - Title" carries it after the track number.
  ASSERT_GT(file.size(), 5u) << location;
  EXPECT_EQ(file.substr(5), name) << "the dropped entry has no title of the library";
  EXPECT_NE("", length);
  EXPECT_NE("0", length) << "the dropped entry has no length";
  // The page shows the playlist: the entry's row is looked at on screen.
  Click(node.x, node.y);
  Pause(1500);
  Screenshot("drop-record-page");
  EXPECT_EQ(0u, s.Close());
}


// "Kopiere nach..." takes a destination typed into its field: the typed
// text shows in the field and OK copies the title into that folder, which
// it creates. The next time the field's drop list, as wide as the field,
// offers that folder.
TEST(Workflow, KopiereNachTakesATypedDestination) {
  Session s("copy-to-typed");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  ASSERT_NO_FATAL_FAILURE(ImportFromMenu(s, s.Library(), /*withChooser=*/false));
  Pause(3000);
  const std::string typed = s.Home() + "/Kopien/Neu";
  const char* const names[] = {"01 - Erster Schein.mp3", "02 - Zweiter Blick.mp3"};
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(names[round]);
    const Point row = s.InMain({mainwin::kListX, mainwin::kFirstRowY + round * mainwin::kRowHeight});
    std::vector<Window> before = ShownWindows();
    Click(row.x, row.y);
    RightClick(row.x, row.y);
    ASSERT_TRUE(WaitForNewUntitled(before, 60, 40, 5000)) << "no item menu";
    Key("Up", 5);
    Key("Return");
    const std::optional<Window> copy = WaitForWindow("Kopiere nach\\.\\.\\.", 10000);
    ASSERT_TRUE(copy) << "In Ordner kopieren showed no dialog";
    Pause(800);
    // The field (from its left edge to its arrow), its arrow, "OK", below
    // the caption bar.
    const Rect field{copy->rect.x + 17, copy->rect.y + 51, 356, 20};
    const Point arrow{copy->rect.x + 394, copy->rect.y + 61}, ok{copy->rect.x + 357, copy->rect.y + 143};
    if (round == 0) {
      Click(field.x + 200, field.y + 10);
      Pause(300);
      Key("End");
      Key("shift+Home");
      const sonvera::testing::ScreenPicture shown = Screenshot("copy-to-typed-before");
      Type(Session::Mapped(typed));
      Pause(300);
      const sonvera::testing::ScreenPicture changed = Screenshot("copy-to-typed");
      EXPECT_GT(ChangedShare(shown, changed, field), 0.02) << "the typed text did not show in the field";
    } else {
      before = ShownWindows();
      Click(arrow.x, arrow.y);
      const std::optional<Window> list = WaitForNewUntitled(before, 40, 10, 5000);
      Screenshot("copy-to-typed-list");
      ASSERT_TRUE(list) << "the field's drop list did not open";
      EXPECT_GE(list->rect.width, arrow.x - list->rect.x) << "the drop list is narrower than the field";
      Click(list->rect.x + 40, list->rect.y + 9);  // the typed folder
      EXPECT_TRUE(WaitForClosed(*list)) << "choosing the entry left the drop list open";
      Pause(500);
    }
    Click(ok.x, ok.y);
    ASSERT_TRUE(WaitForClosed(*copy, 10000)) << "OK did not close the dialog";
    bool copied = false;
    for (int i = 0; i < 100 && !copied; ++i, Pause(100)) copied = std::filesystem::exists(typed + "/" + names[round]);
    EXPECT_TRUE(copied) << "the title was not copied into the typed folder";
  }
  EXPECT_EQ(0u, s.Close());
}

// The about box's "Lizenzbedingungen" without a licence file installed:
// the click answers with a message (as the help entries do for their
// files); Return closes it and the about box stays.
TEST(Workflow, TheLicenceLinkSaysWhenItsFileIsMissing) {
  Session s("licence");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  std::vector<Window> before = ShownWindows();
  ASSERT_TRUE(s.Menu(mainwin::kMenuHelp, 9));  // "Über sonvera..."
  const std::optional<Window> about = WaitForNewDialog(s, before);
  ASSERT_TRUE(about) << "no about box";
  Pause(800);
  const sonvera::testing::ScreenPicture shot = Screenshot("licence-about");
  // The skin's caption banner ("Über sonvera", the client area's top 24
  // pixels; the skinned box is all client area) is not covered by the
  // controls: the program's icon (a blue disc) and the name beside it lie
  // below it.
  const int clientTop = about->rect.y;
  auto iconBlue = [&](int top, int bottom) {
    int blue = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = about->rect.x + 2; x < about->rect.x + 80; ++x) {
        const long c = shot.At(x, y);
        const int r = static_cast<int>((c >> 16) & 0xFF), b = static_cast<int>(c & 0xFF);
        blue += c >= 0 && b > 160 && b > r + 100;
      }
    return blue;
  };
  EXPECT_EQ(0, iconBlue(clientTop, clientTop + 24)) << "the icon lies over the caption banner";
  EXPECT_GT(iconBlue(clientTop + 24, clientTop + 90), 40) << "no icon below the caption banner";
  // What the box says, read off the screen: the name with its version, the
  // build, the notices and the links' captions (the box with a margin of
  // what lies around it: cut at its own edge, its link buttons read as
  // strokes).
  {
    const auto read = sonvera::testing::ReadPictureText(sonvera::testing::ScreenshotPath("workflow-licence-about.png"),
                                                        about->rect.x - 4, about->rect.y - 4, about->rect.width + 8,
                                                        about->rect.height + 8);
    ASSERT_TRUE(read.ok) << read.error;
    for (const char* text : {"Version: 0.1", "Build f\u00fcr Linux", "Alle Rechte vorbehalten", "support.sonvera.example",
                             "Bitte beachten:", "Ogg Vorbis und FLAC", "Lizenzbedingungen"})
      EXPECT_TRUE(sonvera::testing::TextShows(read.text, text)) << "the about box does not show \"" << text
                                                                 << "\"; it reads:\n" << read.text;
  }
  before = ShownWindows();
  ClickItem(*about, {320, 276}, 8, 254, 90, 14);  // "Lizenzbedingungen"
  const std::optional<Window> answer = WaitForNewDialog(s, before);
  Screenshot("licence-answer");
  ASSERT_TRUE(answer) << "Lizenzbedingungen answered nothing";
  {
    // The message names the missing file.
    const auto read = ReadWindowText("licence-answer", *answer);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_TRUE(sonvera::testing::TextShows(read.text, "license.txt")) << "the message reads:\n" << read.text;
  }
  Key("Return");
  EXPECT_TRUE(WaitForClosed(*answer, 5000)) << "Return did not close the message";
  EXPECT_FALSE(WaitForClosed(*about, 500)) << "the about box closed with the message";
  Key("Escape");
  EXPECT_TRUE(WaitForClosed(*about, 5000)) << "Escape did not close the about box";
  EXPECT_EQ(0u, s.Close());
}

// The explorer's status line below its lists ("<folder>    496 KB in 3
// Datei(en)"), as tesseract reads it off a new screenshot.
std::string ExplorerStatusLine(const Session& s, const std::string& shot) {
  Screenshot(shot);
  return ReadTextLine(shot, {s.Main().rect.x + 258, s.Main().rect.y + 414, 720, 16});
}

// "Dateispeicherort öffnen..." of a library title's item menu opens the
// explorer page on the title's folder (its status line names the album
// folder and its files) and marks "Meine Laufwerke" in the navigator. A
// title played from there leaves its folder in the work history the
// program keeps for its next start.
TEST(Workflow, OpenFileLocationShowsTheTitlesFolderInTheExplorer) {
  Session s("open-location");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  ASSERT_NO_FATAL_FAILURE(ImportFromMenu(s, s.Library(), /*withChooser=*/false));
  Pause(3000);
  const Point row = s.InMain({mainwin::kListX, mainwin::kFirstRowY});
  std::vector<Window> before = ShownWindows();
  Click(row.x, row.y);
  RightClick(row.x, row.y);
  const std::optional<Window> menu = WaitForNewUntitled(before, 60, 40, 5000);
  ASSERT_TRUE(menu) << "no item menu";
  Key("Up", 4);  // "Dateispeicherort öffnen..."
  Pause(500);
  Screenshot("open-location-menu");
  Key("Return");
  Pause(2000);
  const std::string status = ExplorerStatusLine(s, "open-location-explorer");
  EXPECT_TRUE(sonvera::testing::TextShows(status, "Morgenlicht") && sonvera::testing::TextShows(status, "in 4 Datei"))
      << "the explorer's status reads \"" << status << "\"";

  // The folder's first title chosen and played with the console's "Play":
  // its folder is the work history's place when the program ends.
  const Point first = s.InMain({560, 88});
  Click(first.x, first.y);
  const Point play = s.InMain(mainwin::kPlay);
  Click(play.x, play.y);
  EXPECT_TRUE(Sounding(s)) << "Play played nothing";
  Screenshot("open-location-played");
  // The navigator marks "Meine Laufwerke" for the explorer page: a click on
  // "Alle Titel" shows the library's titles again.
  const Point allTitles = s.InMain({60, 58});
  Click(allTitles.x, allTitles.y);
  EXPECT_TRUE(ListShows(s, kTitles, "open-location-back", 20)) << "Alle Titel did not bring the library back";
  EXPECT_EQ(0u, s.Close());
  // The user's program settings (UTF-16 with a byte-order mark), read by
  // python: the "WorkHistory" section.
  std::string ini;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(s.Home()))
    if (entry.path().filename() == "sonvera.ini" && entry.path().string().find("/.config/") != std::string::npos)
      ini = entry.path().string();
  ASSERT_FALSE(ini.empty()) << "the run wrote no sonvera.ini";
  const char* const read =
      "import sys, configparser\n"
      "raw = open(sys.argv[1], 'rb').read()\n"
      "t = raw.decode('utf-16' if raw[:2] in (b'\\xff\\xfe', b'\\xfe\\xff') else 'utf-8')\n"
      "c = configparser.RawConfigParser(strict=False)\n"
      "c.optionxform = str\n"
      "c.read_string(t)\n"
      "print('\\n'.join(k + '=' + v for k, v in (c['WorkHistory'].items() if c.has_section('WorkHistory') else [])))\n";
  const std::string history = sonvera::testing::RunTool({"python3", "-c", read, ini}).out;
  EXPECT_NE(history.find("Path_0=" + Session::Mapped(s.Library() + "/Anna Berg/Morgenlicht")), std::string::npos)
      << "the work history reads:\n" << history;
}

}  // namespace
