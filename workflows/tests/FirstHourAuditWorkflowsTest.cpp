// Workflows of the first hour that the other workflows leave out: a
// dialog's folder chooser and the main window behind it, the main window
// as the desktop knows it, folders typed in the host's form, the cover in
// the file information dialog, a title put on a playlist from the item
// menu and the faces of the skinned buttons. Each starts the built program
// in a fresh home, drives it through X input only and judges what the X
// server, the screen and the files show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/Tool.h"
#include "workflows/tests/WorkflowSupport.h"

namespace {

using namespace workflow;
namespace fs = std::filesystem;
using Picture = sonvera::testing::ScreenPicture;

const char kFilesInLibrary[] =
    "SELECT 'N=' || COUNT(*) FROM T_Files F JOIN T_Filename N ON N.C_FilenameID = F.C_RefFilenameID "
    "WHERE N.C_Filename LIKE '%.mp3' OR N.C_Filename LIKE '%.flac' OR N.C_Filename LIKE '%.ogg';";

bool Until(const std::function<bool()>& done, int milliseconds = 10000) {
  for (int waited = 0; waited < milliseconds; waited += 200) {
    if (done()) return true;
    Pause(200);
  }
  return done();
}

bool WaitForFile(const std::string& path, int milliseconds = 10000) {
  return Until([&] { return fs::exists(path); }, milliseconds);
}

std::string Tool(const std::vector<std::string>& args) { return sonvera::testing::RunTool(args).out; }

// A dialog that a step opened: the new titled window besides the main one.
std::optional<Window> WaitForDialog(const Session& s, const std::vector<Window>& before, int milliseconds = 10000) {
  std::optional<Window> found;
  Until(
      [&] {
        for (const Window& w : ShownWindows()) {
          bool old = w.id == s.Main().id;
          for (const Window& b : before) old |= b.id == w.id;
          if (!old && !w.title.empty() && w.rect.width > 100) found = w;
        }
        return found.has_value();
      },
      milliseconds);
  return found;
}

// The main window's minimise button at the caption bar's right end (inside
// the window's sizing frame of 4 pixels, 76 pixels from the right edge,
// 22 x 20, 5 pixels below the top): its centre.
Point MinimiseButton(const Rect& main) { return {main.Right() - 4 - 76 + 11, main.y + 4 + 5 + 10}; }
bool Mapped(unsigned long id) {
  return Tool({"xwininfo", "-id", std::to_string(id)}).find("Map State: IsViewable") != std::string::npos;
}

// The start screen's "Los geht´s!" until the first-start wizard shows.
std::optional<Window> OpenTheWizard(Session& s) {
  std::optional<Window> promo = WaitForNewUntitled({s.Main()}, 500, 300, 30000);
  if (!promo) return std::nullopt;
  std::optional<Window> wizard;
  for (int attempt = 0; attempt < 15 && !wizard; ++attempt) {
    ClickItem(*promo, {548, 355, false, 746, 451}, 440, 325, 96, 20);
    wizard = WaitForWindow("Lokale Musik importieren", 3000);
  }
  return wizard;
}

// Ends the guided tour that the wizard's end starts, from the help menu.
void EndTheTour(Session& s) {
  ASSERT_TRUE(WaitForNewUntitled({}, 150, 150, 15000)) << "no guided tour";
  ASSERT_TRUE(s.Menu(mainwin::kMenuHelp, 3));  // "Wegweiser schließen"
  ASSERT_TRUE(Until([] {
    for (const Window& w : ShownWindows())
      if (w.title.empty() && w.rect.width >= 28 && w.rect.height >= 36) return false;
    return true;
  })) << "Wegweiser schließen did not end the tour";
}

// A click on the main window's minimise button while a dialog is modal
// over it: the main window stays on the screen.
void ExpectMainTakesNoClick(const Session& s, const std::string& shot) {
  const Point minimise = MinimiseButton(s.Main().rect);
  Click(minimise.x, minimise.y);
  Pause(1500);
  Screenshot(shot);
  EXPECT_TRUE(Mapped(s.Main().id)) << "the main window took a click while a dialog was modal over it";
  if (!Mapped(s.Main().id)) Tool({"xdotool", "windowmap", std::to_string(s.Main().id)});
}

// A click on the minimise button with no dialog over the main window:
// the window goes; it is mapped again as a task bar maps it.
void ExpectMainTakesAClick(const Session& s, const std::string& shot) {
  const Point minimise = MinimiseButton(s.Main().rect);
  Click(minimise.x, minimise.y);
  EXPECT_TRUE(Until([&] { return !Mapped(s.Main().id); })) << "the main window takes no click after the dialog";
  Screenshot(shot);
  Tool({"xdotool", "windowmap", std::to_string(s.Main().id)});
  EXPECT_TRUE(Until([&] { return Mapped(s.Main().id); })) << "the main window did not come back";
  Pause(500);
}

}  // namespace

// The folder chooser of the first-start wizard and of the import page,
// left with Escape: the dialog that opened it still keeps the main window
// from taking clicks, and takes Escape itself; once it has ended, the
// main window takes clicks again.
TEST(Workflow, TheWizardAndTheImportPageStayModalAfterTheirFolderChooser) {
  Session s("modal-chooser");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  std::optional<Window> wizard = OpenTheWizard(s);
  ASSERT_TRUE(wizard) << "no first-start wizard";
  const DialogLayout frame{380, 262};
  ClickItem(*wizard, frame, 7 + 324, 24 + 66, 24, 13);  // "..."
  ASSERT_TRUE(WaitForWindow("Ordner suchen", 10000)) << "no folder chooser";
  Screenshot("modal-chooser-wizard-chooser");
  Key("Escape");
  ASSERT_TRUE(WaitForWindowGone("Ordner suchen", 10000)) << "Escape did not close the chooser";
  ExpectMainTakesNoClick(s, "modal-chooser-wizard-after-chooser");
  EXPECT_TRUE(WaitForWindow("Lokale Musik importieren", 1000)) << "the wizard went with the click on the main window";
  Key("Escape");
  ASSERT_TRUE(WaitForWindowGone("Lokale Musik importieren|Geschafft!", 10000))
      << "Escape did not end the wizard after its chooser";
  ASSERT_NO_FATAL_FAILURE(EndTheTour(s));
  ExpectMainTakesAClick(s, "modal-chooser-after-wizard");

  ASSERT_TRUE(s.Menu(mainwin::kMenuMyMusic, 1));  // "Musik importieren..."
  std::optional<Window> page = WaitForWindow("Import", 10000);
  ASSERT_TRUE(page) << "no import page";
  const DialogLayout layout{685, 404};  // the page's sheet at 2, 22
  ClickItem(*page, layout, 2 + 310, 22 + 56, 20, 14);  // "..."
  ASSERT_TRUE(WaitForWindow("Ordner suchen", 10000)) << "no folder chooser";
  Screenshot("modal-chooser-import-chooser");
  Key("Escape");
  ASSERT_TRUE(WaitForWindowGone("Ordner suchen", 10000)) << "Escape did not close the chooser";
  ExpectMainTakesNoClick(s, "modal-chooser-import-after-chooser");
  EXPECT_TRUE(WaitForWindow("Import", 1000)) << "the import page went with the click on the main window";
  Key("Escape");
  ASSERT_TRUE(WaitForWindowGone("Import", 10000)) << "Escape did not close the import page after its chooser";
  ExpectMainTakesAClick(s, "modal-chooser-after-import");
  EXPECT_EQ(0u, s.Close());
}

// The main window as a desktop's task bar and window list know it: its
// class ("sonvera", "Sonvera"), its name in UTF-8 and its icon.
TEST(Workflow, TheMainWindowGivesTheDesktopItsClassNameAndIcon) {
  Session s("desktop-names");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  const std::string id = std::to_string(s.Main().id);
  EXPECT_EQ(Tool({"xprop", "-id", id, "WM_CLASS"}), "WM_CLASS(STRING) = \"sonvera\", \"Sonvera\"\n");
  EXPECT_EQ(Tool({"xprop", "-id", id, "_NET_WM_NAME"}), "_NET_WM_NAME(UTF8_STRING) = \"sonvera\"\n");
  const std::string icon = Tool({"xprop", "-id", id, "_NET_WM_ICON"});
  EXPECT_NE(icon.find("Icon ("), std::string::npos) << icon.substr(0, 200);
  EXPECT_EQ(0u, s.Close());
}

// The folder fields of the first-start wizard and of the import page take
// the host's forms of a folder as well as the program's Z: form: "~/..."
// in the wizard, an absolute host path on the import page.
TEST(Workflow, FoldersTypedInTheHostsFormAreImported) {
  Session s("host-paths");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  std::optional<Window> wizard = OpenTheWizard(s);
  ASSERT_TRUE(wizard) << "no first-start wizard";
  const DialogLayout frame{380, 262};
  ClickItem(*wizard, frame, 7 + 30, 24 + 66, 290, 13);  // the folder field
  Key("End");
  Key("shift+Home");
  Type("~/Musiksammlung/Anna Berg");
  Screenshot("host-paths-wizard");
  ClickItem(*wizard, frame, 228, 240, 66, 14);  // "Weiter"
  std::optional<Window> ready = WaitForWindow("Geschafft!", 10000);
  ASSERT_TRUE(ready) << "Weiter did not take the folder typed as ~/Musiksammlung/Anna Berg";
  ClickItem(*ready, frame, 228, 240, 66, 14);  // "OK"
  ASSERT_TRUE(WaitForWindowGone("Geschafft!|Lokale Musik importieren", 10000)) << "OK did not end the wizard";
  ASSERT_NO_FATAL_FAILURE(EndTheTour(s));
  EXPECT_TRUE(ListShows(s, 4, "host-paths-wizard-library", 60)) << "~/ did not import Anna Berg's four titles";

  ASSERT_TRUE(s.Menu(mainwin::kMenuMyMusic, 1));  // "Musik importieren..."
  std::optional<Window> page = WaitForWindow("Import", 10000);
  ASSERT_TRUE(page) << "no import page";
  const DialogLayout layout{685, 404};  // the page's sheet at 2, 22
  ClickItem(*page, layout, 2 + 10, 22 + 56, 296, 14);  // the folder field
  Key("End");
  Key("shift+Home");
  Type(s.Library());
  const sonvera::testing::ScreenPicture shown = Screenshot("host-paths-import");
  // The head's icon square (dialog units 8, 8, 20 x 20) shows the
  // program's icon, a blue disc, not an empty square.
  const Point corner = layout.At(*page, 2 + 8, 22 + 8), far = layout.At(*page, 2 + 28, 22 + 28);
  int blue = 0;
  for (int y = corner.y; y < far.y; ++y)
    for (int x = corner.x; x < far.x; ++x) {
      const long c = shown.At(x, y);
      const int r = (c >> 16) & 0xFF, b = c & 0xFF;
      blue += b > 120 && b > r + 60;
    }
  EXPECT_GT(blue, 40) << "the import page's icon square stands empty";
  ClickItem(*page, layout, 2 + 230, 22 + 274, 50, 14);  // "Start"
  ASSERT_TRUE(WaitForWindowGone("Import", 20000)) << "Start did not end the import page";
  EXPECT_TRUE(ListShows(s, kTitles, "host-paths-import-library")) << "the host path did not import the library";
  EXPECT_EQ(0u, s.Close());
  EXPECT_EQ(kTitles, s.Count(kFilesInLibrary));
}

// The file information dialog of an MP3 with a front cover in its tag
// (ImageMagick's orange with a white disc) shows that cover on its first
// page; the album's folder.jpg, which could stand in for it, is gone.
TEST(Workflow, TheFileInformationDialogShowsTheTagsCover) {
  Session s("info-cover");
  fs::remove(s.Library() + "/Anna Berg/Morgenlicht/folder.jpg");
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "info-cover"));
  const Point first = ListRowPoint(s, 0);
  const std::vector<Window> before = ShownWindows();
  ASSERT_TRUE(ItemMenu(first.x, first.y, 0));
  Key("End");
  Key("Return");  // "Eigenschaften (Titel-Info) bearbeiten..."
  std::optional<Window> info = WaitForDialog(s, before);
  ASSERT_TRUE(info) << "no file information dialog";
  double orange = 0;
  Until([&] {
    orange = ColourShare(Screenshot("info-cover-dialog"), info->rect, 255, 165, 0);
    return orange > 0.02;
  });
  EXPECT_GT(orange, 0.02) << "the dialog shows no cover";
  Key("Escape");
  EXPECT_TRUE(WaitForWindowGone(info->title, 10000)) << "Escape did not close the dialog";
  EXPECT_EQ(0u, s.Close());
}

// The library list's item menu puts the chosen title on a playlist:
// "Playliste -> Titel auf Playliste setzen -> <the playlist>" writes the
// title into the playlist's file.
TEST(Workflow, TheItemMenuPutsATitleOnAPlaylist) {
  Session s("item-playlist");
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "item-playlist"));
  ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 5));  // "Neue Playliste..."
  const std::string folder = s.Home() + "/Music/Playlisten";
  ASSERT_TRUE(WaitForFile(folder + "/Neue Playliste.ovpl")) << "no new playlist file";
  Type("Abendliste");
  Key("Return");
  const std::string playlist = folder + "/Abendliste.ovpl";
  ASSERT_TRUE(WaitForFile(playlist)) << "the typed name did not rename the playlist";
  Pause(1000);
  {
    // The empty playlist's hint ("NEUE PLAYLISTE", how to fill it) on the
    // window's right half stands out from its ground: a share of its
    // pixels is far lighter or darker than the ground's commonest colour.
    const Picture hint = Screenshot("item-playlist-hint");
    const Rect text{s.Main().rect.x + 720, s.Main().rect.y + 180, 250, 90};
    std::vector<int> levels;
    for (int y = text.y; y < text.Bottom(); ++y)
      for (int x = text.x; x < text.Right(); ++x) {
        const long c = hint.At(x, y);
        levels.push_back(static_cast<int>(((c >> 16 & 0xFF) * 3 + (c >> 8 & 0xFF) * 6 + (c & 0xFF)) / 10));
      }
    std::vector<int> counts(256, 0);
    for (int level : levels) ++counts[level];
    const int ground = static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
    int far = 0;
    for (int level : levels) far += std::abs(level - ground) > 100;
    EXPECT_GT(far * 200, static_cast<int>(levels.size())) << "the playlist's hint hardly stands out from its ground "
                                                          << ground;
  }
  // The second row of the library list, now on the window's left half:
  // its item menu's "Playliste" (the twelfth item), there "Titel auf
  // Playliste setzen" (the second; the first is chosen as the submenu
  // opens) and its first playlist.
  const Point second = ListRowPoint(s, 1);
  const std::vector<Window> before = ShownWindows();
  Click(second.x, second.y);
  RightClick(second.x, second.y);
  ASSERT_TRUE(WaitForNewUntitled(before, 60, 40, 5000)) << "no item menu";
  Key("Down", 12);
  Key("Right");
  Key("Down");
  Key("Right");
  Pause(500);
  Screenshot("item-playlist-menu");
  Key("Return");
  const auto tracks = [&] {
    std::string count =
        Tool({"xmllint", "--xpath", "count(//*[local-name()='track'])", playlist});
    while (!count.empty() && std::isspace(static_cast<unsigned char>(count.back()))) count.pop_back();
    return count;
  };
  EXPECT_TRUE(Until([&] { return tracks() == "1"; })) << "the playlist holds " << tracks() << " titles";
  const std::string locations =
      Tool({"xmllint", "--xpath", "//*[local-name()='track']/*[local-name()='location']/text()", playlist});
  EXPECT_NE(locations.find("02 - Zweiter Blick.mp3"), std::string::npos) << locations;
  Screenshot("item-playlist-added");
  EXPECT_EQ(0u, s.Close());
}

// The skinned buttons of the wizard, the import page and the console draw
// one face across their width: each row of a button's face has the colour
// at its left end that it has at its right end (no dark block on the
// left that pushes the label right).
TEST(Workflow, SkinnedButtonsDrawOneFaceAcrossTheirWidth) {
  Session s("button-faces");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  // Whether each row of the middle of the rectangle (4 pixels in from its
  // edges) has the same colour, within 16 a channel, at both ends.
  auto oneFace = [](const Picture& picture, const Rect& r, const std::string& what) {
    int rows = 0, same = 0;
    for (int y = r.y + 4; y < r.Bottom() - 4; ++y, ++rows) {
      const long a = picture.At(r.x + 4, y), b = picture.At(r.Right() - 5, y);
      bool close = true;
      for (int shift : {16, 8, 0})
        close &= std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) <= 16;
      same += close ? 1 : 0;
    }
    EXPECT_TRUE(rows > 0 && same == rows) << what << ": " << same << " of " << rows
                                          << " rows have one colour at both ends";
  };
  auto itemRect = [](const Window& dialog, const DialogLayout& layout, int x, int y, int cx, int cy) {
    const Point a = layout.At(dialog, x, y), b = layout.At(dialog, x + cx, y + cy);
    return Rect{a.x, a.y, b.x - a.x, b.y - a.y};
  };
  std::optional<Window> wizard = OpenTheWizard(s);
  ASSERT_TRUE(wizard) << "no first-start wizard";
  Pause(1000);
  const DialogLayout frame{380, 262};
  Picture shot = Screenshot("button-faces-wizard");
  oneFace(shot, itemRect(*wizard, frame, 228, 240, 66, 14), "Weiter");
  oneFace(shot, itemRect(*wizard, frame, 300, 240, 66, 14), "Abbrechen");
  ClickItem(*wizard, frame, 7 + 18, 24 + 102, 100, 12);  // "Keine Musik importieren"
  ClickItem(*wizard, frame, 228, 240, 66, 14);           // "Weiter"
  std::optional<Window> ready = WaitForWindow("Geschafft!", 10000);
  ASSERT_TRUE(ready) << "Weiter did not lead to the ready page";
  ClickItem(*ready, frame, 228, 240, 66, 14);  // "OK"
  ASSERT_TRUE(WaitForWindowGone("Geschafft!|Lokale Musik importieren", 10000));
  ASSERT_NO_FATAL_FAILURE(EndTheTour(s));
  Pause(1000);
  shot = Screenshot("button-faces-console");
  // "Gehe zu Titel" and "Empfehlungen" of the console.
  oneFace(shot, {s.Main().rect.x + 870, s.Main().rect.y + 600, 116, 23}, "Gehe zu Titel");
  oneFace(shot, {s.Main().rect.x + 559, s.Main().rect.y + 631, 95, 22}, "Empfehlungen");
  ASSERT_TRUE(s.Menu(mainwin::kMenuMyMusic, 1));  // "Musik importieren..."
  std::optional<Window> page = WaitForWindow("Import", 10000);
  ASSERT_TRUE(page) << "no import page";
  Pause(1000);
  const DialogLayout layout{685, 404};  // the page's sheet at 2, 22
  shot = Screenshot("button-faces-import");
  oneFace(shot, itemRect(*page, layout, 2 + 230, 22 + 274, 50, 14), "Start");
  oneFace(shot, itemRect(*page, layout, 633, 386, 50, 14), "Schließen");
  Key("Escape");
  EXPECT_TRUE(WaitForWindowGone("Import", 10000));
  EXPECT_EQ(0u, s.Close());
}

// The explorer ("Meine Laufwerke") on an album's folder: its first row,
// chosen and focused, draws the one text it draws when another row has the
// focus (no second text, the file name under the title, drawn over it).
TEST(Workflow, TheExplorersFocusedRowDrawsOneText) {
  Session s("explorer-focus");
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "explorer-focus"));
  // "Meine Laufwerke" opens the explorer in the home's music folder; the
  // folder tree's "Musiksammlung", then the list's first folder twice
  // (artist, album).
  ASSERT_NO_FATAL_FAILURE(OpenTheFirstAlbumsFolder(s, "explorer-focus"));
  const Point row = s.InMain({520, 82});
  // The first row's name cell: its light pixels are its text's ink, on
  // the dark ground of a row and on the blue one of the chosen row alike.
  const Rect cell{s.Main().rect.x + 502, s.Main().rect.y + 83, 250, 12};
  auto ink = [&](const Picture& picture) {
    std::vector<bool> mask;
    for (int y = cell.y; y < cell.Bottom(); ++y)
      for (int x = cell.x; x < cell.Right(); ++x) {
        const long c = picture.At(x, y);
        mask.push_back(((c >> 16 & 0xFF) * 3 + (c >> 8 & 0xFF) * 6 + (c & 0xFF)) / 10 > 160);
      }
    return mask;
  };
  Click(row.x, row.y);
  Pause(1000);
  const std::vector<bool> focused = ink(Screenshot("explorer-focus-first-row"));
  Key("Down");
  Pause(1000);
  const std::vector<bool> unfocused = ink(Screenshot("explorer-focus-second-row"));
  int inkFocused = 0, inkUnfocused = 0, differing = 0;
  for (size_t i = 0; i < focused.size(); ++i) {
    inkFocused += focused[i];
    inkUnfocused += unfocused[i];
    differing += focused[i] != unfocused[i];
  }
  ASSERT_GT(inkUnfocused, 40) << "the first row shows no text";
  EXPECT_LT(differing, inkUnfocused / 4) << "the focused row draws " << inkFocused << " pixels of ink, "
                                         << inkUnfocused << " without the focus";
  EXPECT_EQ(0u, s.Close());
}

// The navigator's rows show their icons left of their texts: "Alle
// Sender", "Brimset" and "Startseite" each have one standing out from the
// tree's dark ground.
TEST(Workflow, TheNavigatorsRowsShowTheirIcons) {
  Session s("navigator-icons");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  Pause(1000);
  const Picture picture = Screenshot("navigator-icons");
  auto level = [&](int x, int y) {
    const long c = picture.At(x, y);
    return static_cast<int>(((c >> 16 & 0xFF) * 3 + (c >> 8 & 0xFF) * 6 + (c & 0xFF)) / 10);
  };
  const Point below = s.InMain({120, 300});  // the tree's ground below its last row
  const int ground = level(below.x, below.y);
  const struct {
    const char* row;
    int y;  // the icon's top, from the window's top
  } rows[] = {{"Alle Sender", 136}, {"Brimset", 166}, {"Startseite", 197}};
  for (const auto& row : rows) {
    const Point at = s.InMain({14, row.y});
    int ink = 0;
    for (int y = at.y; y < at.y + 12; ++y)
      for (int x = at.x; x < at.x + 13; ++x) ink += std::abs(level(x, y) - ground) > 60;
    EXPECT_GT(ink, 12) << row.row << " shows no icon";
  }
  EXPECT_EQ(0u, s.Close());
}
