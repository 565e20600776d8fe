// The workflows of the program's first hour, as a person goes through them
// at the window: each starts the built program in a fresh home, drives it
// through X input only and judges what the screen, the sound device, the
// files and the library show.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/ProgramProcess.h"
#include "platform/testing/CueImage.h"
#include "platform/testing/Ocr.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XInput.h"
#include "platform/wininet/tests/LoopbackServer.h"
#include "workflows/tests/WorkflowSupport.h"

namespace {

using namespace workflow;
namespace fs = std::filesystem;


// The ground a list of the default skin is to have: "backgroundColor" of
// the list's section of its layout file in the built program's skin, as
// 0xRRGGBB (-1 when the file or the key is missing); `key` names another
// colour of the section.
long SkinListGround(const std::string& layout, const std::string& section,
                    const std::string& key = "backgroundColor") {
  const fs::path file =
      fs::path(SONVERA_PROGRAM_PATH).parent_path() / "Skins" / "Default" / "OVGUI" / "Dialogs" / layout;
  std::ifstream in(file);
  bool inSection = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      inSection = line == "[" + section + "]";
      continue;
    }
    int r = 0, g = 0, b = 0;
    if (inSection && std::sscanf(line.c_str(), (" " + key + " = %d , %d , %d").c_str(), &r, &g, &b) == 3)
      return (long(r) << 16) | (long(g) << 8) | long(b);
  }
  return -1;
}

// The commonest colour of the rectangle of the picture: the ground of what
// is drawn there.
long CommonestColour(const sonvera::testing::ScreenPicture& picture, const Rect& where) {
  std::map<long, int> counts;
  for (int y = where.y; y < where.Bottom(); ++y)
    for (int x = where.x; x < where.Right(); ++x) ++counts[picture.At(x, y)];
  long best = -1;
  int most = 0;
  for (const auto& [colour, count] : counts)
    if (count > most) {
      best = colour;
      most = count;
    }
  return best;
}

// Expects the list (or tree) in `where` of the picture to be drawn on the
// ground its layout file gives (the skin's dark ground, not a white list).
void ExpectSkinGround(const sonvera::testing::ScreenPicture& picture, const Rect& where, const std::string& layout,
                      const std::string& section, const std::string& what) {
  const long wanted = SkinListGround(layout, section);
  ASSERT_GE(wanted, 0) << "no backgroundColor in [" << section << "] of " << layout;
  const long ground = CommonestColour(picture, where);
  EXPECT_EQ(ground, wanted) << what << " is drawn on #" << std::hex << ground << ", its layout gives #" << wanted;
}
// The library's titles (its rows of files with the fixture's sound
// formats; the covers beside them are files of the library as well).
const char kFilesInLibrary[] =
    "SELECT 'N=' || COUNT(*) FROM T_Files F JOIN T_Filename N ON N.C_FilenameID = F.C_RefFilenameID "
    "WHERE N.C_Filename LIKE '%.mp3' OR N.C_Filename LIKE '%.flac' OR N.C_Filename LIKE '%.ogg';";

// A start of the program that is not its first: the tip of the day shows
// as it does for a person and is closed with its "Schließen".
// With `tipOff` (its option switched off) no tip shows.
void CloseTheTip(const std::string& name, bool tipOff) {
  EXPECT_FALSE(WaitForWindow("Lokale Musik importieren", 4000)) << "the first-start wizard came again";
  if (tipOff) {
    EXPECT_FALSE(WaitForWindow("Tipp des Tages", 10000)) << "the tip of the day shows although switched off";
    return;
  }
  std::optional<Window> tip = WaitForWindow("Tipp des Tages", 15000);
  ASSERT_TRUE(tip) << "no tip of the day";
  Screenshot(name + "-tip-of-the-day");
  ClickItem(*tip, {280, 150}, 214, 128, 56, 14);  // "Schließen"
  ASSERT_TRUE(WaitForWindowGone("Tipp des Tages", 5000)) << "Schließen did not close the tip of the day";
}

void StartAgain(Session& s, const std::string& name, bool tipOff = false) {
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  CloseTheTip(name, tipOff);
}

// The run's own restart: the new run goes on as a start that is not the
// first.
void TakeTheRestart(Session& s, const std::string& name) {
  ASSERT_TRUE(s.TakeRestarted()) << "the program did not start again";
  CloseTheTip(name, false);
}

TEST(Workflow, FirstStartThroughTheWizardWithItsFolderChooser) {
  Session s("first-start-chooser");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::Chosen));
  EXPECT_TRUE(ListShows(s, kTitles, "first-start-chooser-library", 60)) << "the wizard's import did not list";
  EXPECT_EQ(0u, s.Close());
  EXPECT_EQ(kTitles, s.Count(kFilesInLibrary));
}

TEST(Workflow, FirstStartThroughTheWizardWithATypedFolder) {
  Session s("first-start-typed");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::Typed));
  EXPECT_TRUE(ListShows(s, kTitles, "first-start-typed-library", 60)) << "the wizard's import did not list";
  EXPECT_EQ(0u, s.Close());
  EXPECT_EQ(kTitles, s.Count(kFilesInLibrary));
}

TEST(Workflow, ImportFromTheMenuWithTheFolderChooser) {
  Session s("import-chooser");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  // Opened and left with its "Schließen" below the page: nothing imported.
  ASSERT_TRUE(s.Menu(mainwin::kMenuMyMusic, 1));  // "Musik importieren..."
  std::optional<Window> page = WaitForWindow("Import", 10000);
  ASSERT_TRUE(page) << "no import page";
  Screenshot("import-chooser-import-dialog");
  ClickItem(*page, {685, 404}, 633, 386, 50, 14);  // "Schließen"
  ASSERT_TRUE(WaitForWindowGone("Import", 5000)) << "Schließen did not close the import dialog";
  ASSERT_NO_FATAL_FAILURE(ImportFromMenu(s, s.Library(), /*withChooser=*/true));
  EXPECT_TRUE(ListShows(s, kTitles, "import-chooser-library")) << "the list does not show the imported titles";
  EXPECT_EQ(0u, s.Close());
  EXPECT_EQ(kTitles, s.Count(kFilesInLibrary));
}

TEST(Workflow, ImportFromTheMenuWithATypedFolder) {
  Session s("import-typed");
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "import-typed"));
  EXPECT_EQ(0u, s.Close());
  EXPECT_EQ(kTitles, s.Count(kFilesInLibrary));
  EXPECT_EQ(1, s.Count("SELECT 'N=' || COUNT(*) FROM T_Files F JOIN T_Filename N ON N.C_FilenameID = "
                       "F.C_RefFilenameID WHERE N.C_Filename = '02 - Sturmnacht.mp3';"));
}

TEST(Workflow, CloseAndStartAgainKeepsItsState) {
  Session s("restart");
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "restart"));
  const Rect first = s.Main().rect;
  ASSERT_EQ(0u, s.Close());
  EXPECT_EQ(kTitles, s.Count(kFilesInLibrary));
  ASSERT_NO_FATAL_FAILURE(StartAgain(s, "restart"));
  EXPECT_EQ(first.width, s.Main().rect.width);
  EXPECT_EQ(first.height, s.Main().rect.height);
  EXPECT_TRUE(ListShows(s, kTitles, "restart-library-again")) << "the library list is not shown again";
  EXPECT_EQ(0u, s.Close());
  const apptest::HomeProcesses left = apptest::ProcessesOfHome(s.Home());
  EXPECT_TRUE(left.servers.empty() && left.programs.empty()) << "the run left its server or its monitor";
  EXPECT_EQ(kTitles, s.Count(kFilesInLibrary));
}

TEST(Workflow, PlayPauseResumeNextPreviousSeekStop) {  // keeps time
  Session s("transport");
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "transport"));
  const sonvera::testing::ScreenPicture idle = Screenshot("transport-idle");
  const Point first = ListRowPoint(s, 0);
  Click(first.x, first.y);  // "Erster Schein", chosen and played
  DoubleClick(first.x, first.y);
  // The first sound waits for the device to open.
  for (int i = 0; i < 100 && SoundSeconds(s.SoundFile()) < 0.5; ++i) Pause(100);
  const bool started = Sounding(s, 1500);
  const sonvera::testing::ScreenPicture playing = Screenshot("transport-playing");
  ASSERT_TRUE(started) << "the double click on the title played nothing";
  const double firstPitch = LastPitch(s);
  const Rect main = s.Main().rect;
  const Rect title{main.x + mainwin::kTitleField.x, main.y + mainwin::kTitleField.y, mainwin::kTitleField.width,
                   mainwin::kTitleField.height};
  EXPECT_TRUE(ShowsText(playing, title)) << "the console shows no title";
  (void)idle;

  s.ClickInMain(mainwin::kPlay);  // pause
  EXPECT_FALSE(Sounding(s)) << "Play on a playing title did not pause it";
  Screenshot("transport-paused");
  s.ClickInMain(mainwin::kPlay);  // resume
  EXPECT_TRUE(Sounding(s)) << "Play on a paused title did not resume it";
  EXPECT_NEAR(firstPitch, LastPitch(s), 20) << "Play did not resume the same title";

  s.ClickInMain(mainwin::kNext);
  EXPECT_TRUE(Sounding(s)) << ">| stopped the sound";
  EXPECT_GT(std::abs(LastPitch(s) - firstPitch), 30) << ">| did not move to the next title";
  Screenshot("transport-next");
  s.ClickInMain(mainwin::kPrevious);
  EXPECT_TRUE(Sounding(s)) << "|< stopped the sound";
  EXPECT_NEAR(firstPitch, LastPitch(s), 20) << "|< did not move back to the first title";

  // Seeking: the position bar's thumb (the bar's bluest spot) dragged
  // near its right end: the title's tone ends within seconds, long before
  // its ten seconds are over.
  const sonvera::testing::ScreenPicture before = Screenshot("transport-before-seek");
  const Rect bar{main.x + mainwin::kSeekBar.x, main.y + mainwin::kSeekBar.y, mainwin::kSeekBar.width,
                 mainwin::kSeekBar.height};
  int thumb = -1, bluest = 0;
  for (int x = bar.x; x < bar.Right(); ++x) {
    const long c = before.At(x, bar.y + bar.height / 2);
    const int blue = static_cast<int>(c & 0xFF) - static_cast<int>((c >> 16) & 0xFF);
    if (blue > bluest + 20) thumb = x, bluest = blue;
  }
  ASSERT_GE(thumb, 0) << "no thumb on the position bar";
  Drag(thumb + 2, bar.y + bar.height / 2, bar.x + bar.width * 19 / 20, bar.y + bar.height / 2);
  Screenshot("transport-seeked");
  // The sound device's file is judged until the first title's tone is gone
  // from its end, for at most 5.5 s after the drag: a loaded machine writes
  // the sound a moment late, and without the seek the title would still
  // sound for more than 5.5 s.
  auto firstStillSounds = [&] {
    const double end = SoundSeconds(s.SoundFile());
    return SoundRms(s.SoundFile(), end - 0.8, 0.8) > 0.05 && std::abs(LastPitch(s) - firstPitch) < 30;
  };
  Pause(2500);
  bool sounds = firstStillSounds();
  for (int i = 0; i < 12 && sounds; ++i) {
    Pause(250);
    sounds = firstStillSounds();
  }
  EXPECT_FALSE(sounds) << "the drag on the position bar did not seek";

  s.ClickInMain(mainwin::kStop);
  EXPECT_FALSE(Sounding(s)) << "Stop did not stop";
  Screenshot("transport-stopped");
  EXPECT_EQ(0u, s.Close());
}

// The RMS amplitude of the last half second the device wrote.
double LastLevel(const Session& s) {
  const double end = SoundSeconds(s.SoundFile());
  return SoundRms(s.SoundFile(), std::max(0.0, end - 0.5), 0.5);
}

// The console's controls as a person uses them while a title plays: the
// volume knob dragged and turned by the wheel (the sound gets quieter and
// louder, the knob's drawing turns), a click on the position bar beside
// its thumb (the thumb goes on with the play position), and Space, which
// pauses and resumes the title.
TEST(Workflow, TheConsolesVolumeKnobPositionBarAndSpace) {  // keeps time
  Session s("console");
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "console"));
  const Point first = ListRowPoint(s, 0);
  auto playFirst = [&] {
    Click(first.x, first.y);
    DoubleClick(first.x, first.y);
    for (int i = 0; i < 100 && SoundSeconds(s.SoundFile()) < 0.5; ++i) Pause(100);
  };
  playFirst();
  ASSERT_TRUE(Sounding(s, 1500)) << "the double click on the title played nothing";
  const Rect main = s.Main().rect;
  const Point knob = s.InMain({428, 617});
  const Rect knobRect{knob.x - 20, knob.y - 20, 40, 40};
  const double loud = LastLevel(s);
  const sonvera::testing::ScreenPicture before = Screenshot("console-knob-before");
  // Grabbed at its lower right, where its pointer stands, and turned up to
  // the top: half the level's range.
  Drag(knob.x + 12, knob.y + 12, knob.x, knob.y - 18);
  Pause(1000);
  const sonvera::testing::ScreenPicture dragged = Screenshot("console-knob-dragged");
  const double quiet = LastLevel(s);
  EXPECT_GT(ChangedShare(before, dragged, knobRect), 0.02) << "the drag did not turn the knob";
  EXPECT_LT(quiet, loud / 3) << "the knob's drag did not lower the sound (" << loud << " -> " << quiet << ")";
  Wheel(knob.x, knob.y, -3);  // away from the user: louder
  Pause(1000);
  const sonvera::testing::ScreenPicture wheeled = Screenshot("console-knob-wheeled");
  const double louder = LastLevel(s);
  EXPECT_GT(ChangedShare(dragged, wheeled, knobRect), 0.02) << "the wheel did not turn the knob's drawing";
  EXPECT_GT(louder, quiet * 1.5) << "the wheel on the knob did not raise the sound (" << quiet << " -> " << louder
                                 << ")";

  // A click on the position bar near its end, beside the thumb: the thumb
  // does not stay there while the title plays on from its start.
  playFirst();
  Pause(1000);
  const Rect bar{main.x + mainwin::kSeekBar.x, main.y + mainwin::kSeekBar.y, mainwin::kSeekBar.width,
                 mainwin::kSeekBar.height};
  ASSERT_GE(ThumbOf(Screenshot("console-bar-before"), bar), 0) << "no thumb on the position bar";
  Click(bar.x + bar.width * 9 / 10, bar.y + bar.height / 2);
  Pause(2500);
  const int thumb = ThumbOf(Screenshot("console-bar-clicked"), bar);
  EXPECT_LT(thumb, bar.x + bar.width * 7 / 10) << "the thumb stays where the click put it, away from the play position";

  // Space: the chosen title pauses and goes on.
  playFirst();
  Key("space");
  EXPECT_FALSE(Sounding(s)) << "Space did not pause the title";
  Screenshot("console-space-paused");
  Key("space");
  EXPECT_TRUE(Sounding(s)) << "Space did not resume the title";
  Screenshot("console-space-resumed");
  EXPECT_EQ(0u, s.Close());
}

// The mini player (Ctrl+M) while a title plays: the wheel on its volume
// knob turns the knob's drawing and lowers the sound; its "[]" brings the
// main window back.
TEST(Workflow, TheMiniPlayersVolumeKnobTakesTheWheel) {  // keeps time
  Session s("mini");
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "mini"));
  const Point first = ListRowPoint(s, 0);
  Click(first.x, first.y);
  DoubleClick(first.x, first.y);
  for (int i = 0; i < 100 && SoundSeconds(s.SoundFile()) < 0.5; ++i) Pause(100);
  ASSERT_TRUE(Sounding(s, 1500)) << "the double click on the title played nothing";
  const std::vector<Window> before = ShownWindows();
  Key("ctrl+m");
  // The mini player: a new shown window of its size (it carries the
  // program's title).
  std::optional<Window> mini;
  for (int i = 0; i < 50 && !mini; ++i, Pause(100))
    for (const Window& w : ShownWindows()) {
      bool old = false;
      for (const Window& b : before) old |= b.id == w.id;
      if (!old && w.rect.width >= 370 && w.rect.width <= 400 && w.rect.height >= 80 && w.rect.height <= 110) mini = w;
    }
  ASSERT_TRUE(mini) << "Ctrl+M showed no mini player";
  Pause(1000);
  const Point knob{mini->rect.x + 352, mini->rect.y + 48};
  const Rect knobRect{knob.x - 20, knob.y - 20, 40, 40};
  const double loud = LastLevel(s);
  const sonvera::testing::ScreenPicture shown = Screenshot("mini-shown");
  Wheel(knob.x, knob.y, 6);  // towards the user: quieter
  Pause(3000);
  const sonvera::testing::ScreenPicture wheeled = Screenshot("mini-knob-wheeled");
  const double quieter = LastLevel(s);
  EXPECT_GT(ChangedShare(shown, wheeled, knobRect), 0.02) << "the wheel did not turn the mini player's knob";
  EXPECT_LT(quieter, loud * 0.8) << "the wheel on the mini player's knob did not lower the sound (" << loud
                                 << " -> " << quieter << ")";
  Click(mini->rect.x + 338, mini->rect.y + 14);  // "[]"
  bool gone = false;
  for (int i = 0; i < 50 && !gone; ++i, Pause(100)) gone = WindowRect(mini->id).width == 0;
  Screenshot("mini-back");
  EXPECT_TRUE(gone) << "[] did not close the mini player";
  EXPECT_EQ(0u, s.Close());
}

// Space and the console's Play with both decks stopped start the title
// chosen in the library list, and the list's next title follows when it
// ends: the list is the player's, not the empty main playlist.
TEST(Workflow, SpaceAndPlayStartTheTitleChosenInTheList) {  // keeps time
  Session s("chosen");
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "chosen"));
  const Point second = ListRowPoint(s, 1), third = ListRowPoint(s, 2);
  auto firstSound = [&] {
    for (int i = 0; i < 100 && SoundSeconds(s.SoundFile()) < 0.5; ++i) Pause(100);
  };
  Click(second.x, second.y);
  Screenshot("chosen-second-row");
  Key("space");
  firstSound();
  const bool spaceStarted = Sounding(s, 1500);
  const sonvera::testing::ScreenPicture playing = Screenshot("chosen-space-playing");
  ASSERT_TRUE(spaceStarted) << "Space on the chosen title played nothing";
  const double secondPitch = LastPitch(s);
  const Rect main = s.Main().rect;
  EXPECT_TRUE(ShowsText(playing, {main.x + mainwin::kTitleField.x, main.y + mainwin::kTitleField.y,
                                  mainwin::kTitleField.width, mainwin::kTitleField.height}))
      << "the console shows no title";

  // The ten-second title ends and the list's next one sounds.
  Pause(9000);
  EXPECT_TRUE(Sounding(s)) << "the sound stopped at the end of the chosen title";
  const double followingPitch = LastPitch(s);
  Screenshot("chosen-next-follows");
  EXPECT_GT(std::abs(followingPitch - secondPitch), 30) << "no next title followed the chosen one";

  // The console's Play on the third row, the stopped decks: the third row
  // sounds, the title that followed the second.
  s.ClickInMain(mainwin::kStop);
  EXPECT_FALSE(Sounding(s)) << "Stop did not stop";
  Click(third.x, third.y);
  s.ClickInMain(mainwin::kPlay);
  ASSERT_TRUE(Sounding(s)) << "Play on the chosen title played nothing";
  Screenshot("chosen-play-third");
  EXPECT_NEAR(followingPitch, LastPitch(s), 20) << "Play did not play the chosen third title, the one that followed";

  // The double click on the second row plays what Space played.
  s.ClickInMain(mainwin::kStop);
  EXPECT_FALSE(Sounding(s)) << "Stop did not stop";
  DoubleClick(second.x, second.y);
  ASSERT_TRUE(Sounding(s)) << "the double click on the title played nothing";
  EXPECT_NEAR(secondPitch, LastPitch(s), 20) << "Space did not play the chosen second title";
  EXPECT_EQ(0u, s.Close());
}

// The Audio FX window, opened with the console's "EQ": its skinned caption
// bar with the "Audio FX" logo stays clear of the "10 Band EQ" group, and
// the equaliser's tracks show as one piece (no half-long second track at
// the middle of the band's slider).
TEST(Workflow, TheAudioFxWindowShowsItsLogoAndWholeTracks) {
  Session s("audiofx");
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "audiofx"));
  s.ClickInMain({361, 642});  // "EQ"
  std::optional<Window> fx = WaitForWindow("Audio FX", 10000);
  ASSERT_TRUE(fx) << "EQ opened no Audio FX window";
  Pause(1500);
  const sonvera::testing::ScreenPicture picture = Screenshot("audiofx-window");
  auto share = [&](const Rect& r, auto&& test) {
    int hits = 0;
    for (int y = r.y; y < r.Bottom(); ++y)
      for (int x = r.x; x < r.Right(); ++x) hits += test(picture.At(x, y)) ? 1 : 0;
    return static_cast<double>(hits) / (r.width * r.height);
  };
  // The caption bar's ground (44, 64, 100) at the window's top, where the
  // logo stands (the skinned window is all client area).
  const Rect logo{fx->rect.x + 17, fx->rect.y, 120, 22};
  const double bar = share(logo, [](long c) {
    return std::abs(static_cast<int>((c >> 16) & 0xFF) - 44) < 14 &&
           std::abs(static_cast<int>((c >> 8) & 0xFF) - 64) < 14 && std::abs(static_cast<int>(c & 0xFF) - 100) < 14;
  });
  EXPECT_GT(bar, 0.35) << "the EQ group covers the window's logo";
  // The first band's slider (its thumb in the middle left out): no light
  // strokes of a track picture drawn over the track.
  const Rect slider{fx->rect.x + 72, fx->rect.y + 88, 252, 20};
  auto light = [](long c) { return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) > 3 * 90; };
  const double left = share(Rect{slider.x + 6, slider.y + 4, slider.width / 2 - 20, 12}, light);
  const double right = share(Rect{slider.x + slider.width / 2 + 14, slider.y + 4, slider.width / 2 - 20, 12}, light);
  EXPECT_LT(left + right, 0.01) << "the band's track shows a second, shorter track over it";
  EXPECT_EQ(0u, s.Close());
}

// The cover pane while a title with an embedded front cover (and a
// folder.jpg beside it) plays: the pane shows a picture where it showed
// its placeholder.
TEST(Workflow, TheCoverPaneShowsThePlayingTitlesCover) {  // keeps time
  Session s("cover");
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "cover"));
  const sonvera::testing::ScreenPicture idle = Screenshot("cover-idle");
  const Point first = ListRowPoint(s, 0);
  Click(first.x, first.y);
  DoubleClick(first.x, first.y);
  for (int i = 0; i < 100 && SoundSeconds(s.SoundFile()) < 0.5; ++i) Pause(100);
  ASSERT_TRUE(Sounding(s, 1500)) << "the double click on the title played nothing";
  const sonvera::testing::ScreenPicture playing = Screenshot("cover-playing");
  const Rect main = s.Main().rect;
  const Rect cover{main.x + mainwin::kCover.x, main.y + mainwin::kCover.y, mainwin::kCover.width,
                   mainwin::kCover.height};
  EXPECT_GT(ChangedShare(idle, playing, cover), 0.3) << "the cover pane does not show the title's cover";
  EXPECT_EQ(0u, s.Close());
}

// The player's playlist on the right once "Playliste" is chosen: its first
// row shows a title once the list has its titles (the last added ones,
// which come a while after an import on a busy machine).
bool PlaylistPaneShowsRows(const Session& s, const std::string& shot) {
  const Point row = s.InMain({760, mainwin::kFirstRowY});
  const Rect first{row.x - 20, row.y - 6, 160, 12};
  for (int i = 0; i < 30; ++i) {
    if (ShowsText(Screenshot(shot), first)) return true;
    Pause(1000);
  }
  return false;
}

// The player's playlist ("Playliste", the last added titles) opened on the
// right before any music is in the library, then "Musik importieren": the
// shown list takes the imported titles without being chosen again, as the
// library list beside it does.
TEST(Workflow, ThePlayersPlaylistShownBeforeAnImportTakesTheImportedTitles) {
  Session s("dynamic-follow");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  const Point playlist = s.InMain({73, 427});
  Click(playlist.x, playlist.y);
  Pause(2000);
  const Point row = s.InMain({760, mainwin::kFirstRowY});
  EXPECT_FALSE(ShowsText(Screenshot("dynamic-follow-empty"), Rect{row.x - 20, row.y - 6, 160, 12}))
      << "the playlist shows a title before the import";
  ASSERT_NO_FATAL_FAILURE(ImportFromMenu(s, s.Library(), /*withChooser=*/false));
  EXPECT_TRUE(PlaylistPaneShowsRows(s, "dynamic-follow-rows")) << "the shown playlist stayed empty after the import";
  EXPECT_EQ(0u, s.Close());
}

// "Cover und Liste drucken..." by its key Ctrl-P over the player's
// playlist: the print dialog opens with its preview of the CD booklet,
// "Drucken" (Return) puts the booklet on the PDF printer, which writes it
// into the documents folder: one A4 page across with the title and its
// length, the program's line, and the album's cover on the booklet's front.
TEST(Workflow, ThePlaylistPrintsAsACDBookletOnThePdfPrinter) {
  Session s("coverprint");
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "coverprint"));
  // "Playliste" in the lower tree opens the player's playlist on the
  // right; a click on its first row makes it the active list.
  const Point playlist = s.InMain({73, 427}), row = s.InMain({760, mainwin::kFirstRowY});
  Click(playlist.x, playlist.y);
  ASSERT_TRUE(PlaylistPaneShowsRows(s, "coverprint-playlist-rows")) << "the playlist pane shows no titles";
  Click(row.x, row.y);
  Pause(1000);
  Screenshot("coverprint-playlist");
  Key("ctrl+p");
  std::optional<Window> dialog = WaitForWindow("Wiedergabeliste drucken", 15000);
  ASSERT_TRUE(dialog) << "Ctrl-P opened no print dialog";
  Pause(3000);  // the preview renders on its own thread
  const sonvera::testing::ScreenPicture shown = Screenshot("coverprint-dialog");
  // The preview's booklet: the front's cover fills part of the dialog's
  // right side with colour.
  const Rect right{dialog->rect.x + dialog->rect.width / 2, dialog->rect.y + 15, dialog->rect.width / 2 - 20,
                   dialog->rect.height - 100};
  int coloured = 0;
  for (int y = right.y; y < right.Bottom(); y += 2)
    for (int x = right.x; x < right.Right(); x += 2) {
      const long c = shown.At(x, y);
      const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
      coloured += std::max({r, g, b}) - std::min({r, g, b}) > 60 ? 1 : 0;
    }
  EXPECT_GT(coloured, right.width * right.height / 4 / 20) << "the preview shows no cover";
  Key("Return");
  ASSERT_TRUE(WaitForWindowGone("Wiedergabeliste drucken", 15000)) << "Drucken did not end the dialog";
  const std::string pdf = s.Home() + "/Documents/sonvera.pdf";
  for (int i = 0; i < 100 && !std::filesystem::exists(pdf); ++i) Pause(100);
  ASSERT_TRUE(std::filesystem::exists(pdf)) << "the PDF printer wrote no booklet";
  auto info = sonvera::testing::RunTool({"pdfinfo", pdf});
  EXPECT_NE(info.out.find("Pages:           1"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("841.89 x 595.276"), std::string::npos) << info.out;
  const std::string text = sonvera::testing::RunTool({"pdftotext", "-layout", pdf, "-"}).out;
  int titles = 0;
  for (const char* title : {"Erster Schein", "Zweiter Blick", "Dritter Weg", "Vierte Stunde", "Eisfeld", "Sturmnacht",
                            "Hafenlied", "Quelle", "Strom", "Delta", "Kiesel", "Fels"})
    titles += text.find(std::string(" - ") + title) != std::string::npos ? 1 : 0;
  EXPECT_GE(titles, 1) << text;
  EXPECT_NE(text.find("00:10"), std::string::npos) << "no length of a ten-second title: " << text;
  EXPECT_NE(text.find("Gedruckt mit"), std::string::npos) << text;
  // The booklet's front (148.5 to 268.5 mm across, 45 to 165 mm down)
  // carries the album's cover: a colour, not the paper's white.
  const std::string shot = sonvera::testing::TestRoot() + "/coverprint-page";
  ASSERT_EQ(sonvera::testing::RunTool({"pdftoppm", "-r", "50", "-singlefile", pdf, shot}).exitCode, 0);
  std::ifstream ppm(shot + ".ppm", std::ios::binary);
  std::string magic;
  int width = 0, height = 0, depth = 0;
  ppm >> magic >> width >> height >> depth;
  ppm.get();
  std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 3);
  ppm.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
  ASSERT_TRUE(ppm && magic == "P6" && width > 500) << "the booklet's page did not render";
  const size_t at = (static_cast<size_t>(55 * 50 / 25.4) * width + static_cast<size_t>(160 * 50 / 25.4)) * 3;
  const int r = pixels[at], g = pixels[at + 1], b = pixels[at + 2];
  EXPECT_GT(std::max({r, g, b}) - std::min({r, g, b}), 60) << r << "," << g << "," << b;
  // One cover per album, not per title: the albums (one artist each in
  // the fixture) in the order of the booklet's lines, their covers' colours
  // in the cells of a d x d grid over the front (120 x 120 mm from 148.5 mm
  // across and 45 mm down).
  const std::map<std::string, std::array<int, 3>> colours = {{"Anna Berg", {255, 165, 0}},
                                                              {"Bruno Kalt", {70, 130, 180}},
                                                              {"Clara Fluss", {46, 139, 87}},
                                                              {"Dora Stein", {178, 34, 34}}};
  std::vector<std::string> albums;
  {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
      for (const auto& [artist, colour] : colours)
        if (line.find(artist + " - ") != std::string::npos &&
            std::find(albums.begin(), albums.end(), artist) == albums.end())
          albums.push_back(artist);
  }
  ASSERT_FALSE(albums.empty()) << text;
  int d = 1;
  while (d * d < static_cast<int>(albums.size())) ++d;
  const double cell = 120.0 / d;
  for (size_t i = 0; i < albums.size(); ++i) {
    const double x = 148.5 + static_cast<double>(i % d) * cell + 3, y = 45 + static_cast<double>(i / d) * cell + 3;
    const size_t p = (static_cast<size_t>(y * 50 / 25.4) * width + static_cast<size_t>(x * 50 / 25.4)) * 3;
    const std::array<int, 3>& want = colours.at(albums[i]);
    EXPECT_TRUE(std::abs(pixels[p] - want[0]) < 40 && std::abs(pixels[p + 1] - want[1]) < 40 &&
                std::abs(pixels[p + 2] - want[2]) < 40)
        << "cell " << i << " does not show the cover of " << albums[i] << ": " << int(pixels[p]) << ","
        << int(pixels[p + 1]) << "," << int(pixels[p + 2]);
  }
  EXPECT_EQ(0u, s.Close());
}

// An imported playlist's node offers its name for editing (a white field
// in the navigator's lower tree); the name is taken with Return, as a
// person does, before the next step, so that the field does not take the
// keys meant for the list. The node is announced after the list shows its
// rows, so the field may come a moment later. Nothing when no field came.
void AcceptOfferedPlaylistName(const Session& s, const std::string& shot) {
  const Point from = s.InMain({9, 369}), to = s.InMain({228, 472});
  auto fieldShown = [&] {
    const sonvera::testing::ScreenPicture picture = Screenshot(shot);
    for (int y = from.y; y < to.y; ++y) {
      int run = 0;
      for (int x = from.x; x < to.x; ++x) {
        const long c = picture.At(x, y);
        run = ((c >> 16) & 0xFF) > 240 && ((c >> 8) & 0xFF) > 240 && (c & 0xFF) > 240 ? run + 1 : 0;
        if (run >= 30) return true;
      }
    }
    return false;
  };
  bool shown = false;
  for (int i = 0; i < 25 && !(shown = fieldShown()); ++i) Pause(200);
  if (!shown) return;
  Key("Return");
  for (int i = 0; i < 25 && fieldShown(); ++i) Pause(200);
}

// "Datei -> Playliste importieren..." with an M3U of two titles and three
// photos (a JPEG, a BMP and another JPEG, each one colour, made by
// ImageMagick): the playlist holds the titles ahead of the photos; Ctrl-P's
// print dialog offers "Fotos", and "Drucken" with its first layout ("1 Foto
// -> 1 Seite") puts one photo on each page of the PDF printer's file, in
// the list's order, portrait. A list of photos alone prints the same way
// through the photo print, its dialog opened on "Fotos".
TEST(Workflow, ThePlaylistsPhotosPrintOnePerPageOnThePdfPrinter) {
  Session s("photoprint");
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "photoprint"));
  const std::string folder = s.Home() + "/Fotos";
  fs::create_directories(folder);
  struct Photo {
    const char* name;
    std::array<int, 3> colour;
  };
  const Photo photos[] = {{"Rot.jpg", {200, 30, 30}}, {"Gruen.bmp", {30, 160, 60}}, {"Blau.jpg", {40, 60, 200}}};
  for (const Photo& p : photos) {
    const std::string fill = "rgb(" + std::to_string(p.colour[0]) + "," + std::to_string(p.colour[1]) + "," +
                             std::to_string(p.colour[2]) + ")";
    const std::string target = std::string(p.name).find(".bmp") != std::string::npos ? "BMP3:" : "";
    ASSERT_EQ(
        sonvera::testing::RunTool({"convert", "-size", "400x300", "xc:" + fill, target + folder + "/" + p.name}).exitCode,
        0);
  }
  const std::string list = s.Home() + "/Urlaub.m3u";
  {
    std::ofstream out(list);
    out << "#EXTM3U\r\n";
    out << Session::Mapped(folder + "/" + photos[0].name) << "\r\n";
    for (const char* file : {"/Anna Berg/Morgenlicht/01 - Erster Schein.mp3", "/Bruno Kalt/Nordwind/01 - Eisfeld.mp3"})
      out << Session::Mapped(s.Library() + file) << "\r\n";
    out << Session::Mapped(folder + "/" + photos[1].name) << "\r\n";
    out << Session::Mapped(folder + "/" + photos[2].name) << "\r\n";
  }
  ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 6));  // "Playliste importieren..."
  ASSERT_TRUE(WaitForWindow("Importiere Playliste", 10000)) << "no file dialog";
  Type(Session::Mapped(list));
  Key("Return");
  ASSERT_TRUE(WaitForWindowGone("Importiere Playliste", 10000)) << "Return did not take the file";
  constexpr ListPlace kPlaylist{817, 89, 17};
  EXPECT_TRUE(ListShows(s, 5, "photoprint-imported", 10, kPlaylist)) << "the playlist does not list titles and photos";
  AcceptOfferedPlaylistName(s, "photoprint-imported-name");
  const Point row = ListRowPoint(s, 0, kPlaylist);
  Click(row.x, row.y);
  Pause(1000);
  Key("ctrl+p");
  std::optional<Window> dialog = WaitForWindow("Wiedergabeliste drucken", 15000);
  ASSERT_TRUE(dialog) << "Ctrl-P opened no print dialog";
  Pause(3000);
  Screenshot("photoprint-dialog");
  // "Fotos" (its label beside the radio button, below "Titelliste", the
  // controls below the skin's caption banner): the preview turns to the
  // first photo, red on white.
  Click(dialog->rect.x + 47, dialog->rect.y + 225);
  Pause(3000);
  const sonvera::testing::ScreenPicture shown = Screenshot("photoprint-dialog-photos");
  const Rect preview{dialog->rect.x + dialog->rect.width / 2, dialog->rect.y + 55, dialog->rect.width / 2 - 20,
                     dialog->rect.height - 160};
  int red = 0;
  for (int y = preview.y; y < preview.Bottom(); y += 2)
    for (int x = preview.x; x < preview.Right(); x += 2) {
      const long c = shown.At(x, y);
      red += ((c >> 16) & 0xFF) > 150 && ((c >> 8) & 0xFF) < 80 && (c & 0xFF) < 80 ? 1 : 0;
    }
  EXPECT_GT(red, preview.width * preview.height / 4 / 20) << "the preview shows no photo";
  Key("Return");
  ASSERT_TRUE(WaitForWindowGone("Wiedergabeliste drucken", 15000)) << "Drucken did not end the dialog";
  const std::string pdf = s.Home() + "/Documents/sonvera.pdf";
  for (int i = 0; i < 100 && !std::filesystem::exists(pdf); ++i) Pause(100);
  ASSERT_TRUE(std::filesystem::exists(pdf)) << "the PDF printer wrote no photos";
  Pause(500);
  const auto info = sonvera::testing::RunTool({"pdfinfo", pdf});
  EXPECT_NE(info.out.find("Pages:           3"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("595.276 x 841.89"), std::string::npos) << "not A4 upright: " << info.out;
  // Each page holds one photo in the middle of the sheet, in the list's
  // order, and white paper round it.
  for (int page = 1; page <= 3; ++page) {
    const std::string shot = sonvera::testing::TestRoot() + "/photoprint-page" + std::to_string(page);
    ASSERT_EQ(sonvera::testing::RunTool({"pdftoppm", "-r", "30", "-f", std::to_string(page), "-l",
                                         std::to_string(page), "-singlefile", pdf, shot})
                  .exitCode,
              0);
    std::ifstream ppm(shot + ".ppm", std::ios::binary);
    std::string magic;
    int width = 0, height = 0, depth = 0;
    ppm >> magic >> width >> height >> depth;
    ppm.get();
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 3);
    ppm.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    ASSERT_TRUE(ppm && magic == "P6" && height > width) << "page " << page << " did not render upright";
    auto at = [&](int x, int y) { return &pixels[(static_cast<size_t>(y) * width + x) * 3]; };
    const unsigned char* middle = at(width / 2, height / 2);
    const std::array<int, 3>& want = photos[page - 1].colour;
    EXPECT_TRUE(std::abs(middle[0] - want[0]) < 40 && std::abs(middle[1] - want[1]) < 40 &&
                std::abs(middle[2] - want[2]) < 40)
        << "page " << page << " does not show " << photos[page - 1].name << ": " << int(middle[0]) << ","
        << int(middle[1]) << "," << int(middle[2]);
    const unsigned char* corner = at(3, 3);
    EXPECT_GT(std::min({corner[0], corner[1], corner[2]}), 235) << "page " << page << " has no paper margin";
  }
  // A list of photos alone: Ctrl-P goes to the photo print, whose dialog
  // opens on "Fotos"; "Drucken" puts the two photos on two pages.
  fs::remove(pdf);
  const std::string photoList = s.Home() + "/Nur Fotos.m3u";
  std::ofstream(photoList) << "#EXTM3U\r\n"
                           << Session::Mapped(folder + "/" + photos[2].name) << "\r\n"
                           << Session::Mapped(folder + "/" + photos[0].name) << "\r\n";
  ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 6));  // "Playliste importieren..."
  ASSERT_TRUE(WaitForWindow("Importiere Playliste", 10000)) << "no file dialog";
  Type(Session::Mapped(photoList));
  Key("Return");
  ASSERT_TRUE(WaitForWindowGone("Importiere Playliste", 10000)) << "Return did not take the file";
  EXPECT_TRUE(ListShows(s, 2, "photoprint-photos-only", 10, kPlaylist)) << "the playlist does not list the photos";
  AcceptOfferedPlaylistName(s, "photoprint-photos-only-name");
  Click(row.x, row.y);
  Pause(1000);
  Key("ctrl+p");
  dialog = WaitForWindow("Wiedergabeliste drucken", 15000);
  ASSERT_TRUE(dialog) << "Ctrl-P opened no print dialog for the photos";
  Pause(3000);
  Screenshot("photoprint-dialog-photos-only");
  Key("Return");
  ASSERT_TRUE(WaitForWindowGone("Wiedergabeliste drucken", 15000)) << "Drucken did not end the dialog";
  for (int i = 0; i < 100 && !std::filesystem::exists(pdf); ++i) Pause(100);
  ASSERT_TRUE(std::filesystem::exists(pdf)) << "the PDF printer wrote no photos";
  Pause(500);
  const auto second = sonvera::testing::RunTool({"pdfinfo", pdf});
  EXPECT_NE(second.out.find("Pages:           2"), std::string::npos) << second.out;
  EXPECT_NE(second.out.find("595.276 x 841.89"), std::string::npos) << "not A4 upright: " << second.out;
  const std::string shot = sonvera::testing::TestRoot() + "/photoprint-only";
  ASSERT_EQ(sonvera::testing::RunTool({"pdftoppm", "-r", "30", "-f", "1", "-l", "1", "-singlefile", pdf, shot}).exitCode,
            0);
  std::ifstream ppm(shot + ".ppm", std::ios::binary);
  std::string magic;
  int width = 0, height = 0, depth = 0;
  ppm >> magic >> width >> height >> depth;
  ppm.get();
  std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 3);
  ppm.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
  ASSERT_TRUE(ppm && magic == "P6") << "the first page did not render";
  const unsigned char* middle = &pixels[(static_cast<size_t>(height / 2) * width + width / 2) * 3];
  EXPECT_TRUE(std::abs(middle[0] - 40) < 40 && std::abs(middle[1] - 60) < 40 && std::abs(middle[2] - 200) < 40)
      << "the first page does not show the list's first photo (blue): " << int(middle[0]) << "," << int(middle[1])
      << "," << int(middle[2]);
  EXPECT_EQ(0u, s.Close());
}

// Ctrl-P's print dialog and its two options dialogs in the default skin:
// the print dialog takes the screen less a tenth on every side; each
// dialog's skinned labels read whole off the screen (tesseract), the
// booklet's options from its "Optionen..." button, the title list's from
// its own once "Titelliste" is chosen; Escape closes each, also while a
// check box has the focus.
TEST(Workflow, ThePrintDialogAndItsOptionsDialogsShowTheirSkinnedLabels) {
  Session s("printlayouts");
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "printlayouts"));
  const Point playlist = s.InMain({73, 427}), row = s.InMain({760, mainwin::kFirstRowY});
  Click(playlist.x, playlist.y);
  ASSERT_TRUE(PlaylistPaneShowsRows(s, "printlayouts-playlist-rows")) << "the playlist pane shows no titles";
  Click(row.x, row.y);
  Pause(1000);
  Key("ctrl+p");
  std::optional<Window> dialog = WaitForWindow("Wiedergabeliste drucken", 15000);
  ASSERT_TRUE(dialog) << "Ctrl-P opened no print dialog";
  Pause(3000);
  Screenshot("printlayouts-dialog");
  // The screen is 1600 x 1000 and has no task bar.
  EXPECT_NEAR(dialog->rect.x, 160, 4);
  EXPECT_NEAR(dialog->rect.y, 100, 4);
  EXPECT_NEAR(dialog->rect.width, 1280, 8);
  EXPECT_NEAR(dialog->rect.height, 800, 8);
  // A dialog just shown may still be painting its labels on a loaded
  // machine: the screen is taken again until every text reads (or ten
  // seconds have passed), and what the last picture read is reported.
  auto expectReads = [](const std::string& shot, const Rect& where, const std::vector<std::string>& texts) {
    sonvera::testing::OcrText read;
    std::vector<std::string> missing;
    for (int attempt = 0; attempt < 10; ++attempt) {
      if (attempt > 0) Pause(1000);
      Screenshot(shot);
      read = sonvera::testing::ReadPictureText(sonvera::testing::ScreenshotPath("workflow-" + shot + ".png"), where.x,
                                               where.y, where.width, where.height);
      ASSERT_TRUE(read.ok) << read.error;
      missing.clear();
      for (const std::string& text : texts)
        if (!sonvera::testing::TextShows(read.text, text)) missing.push_back(text);
      if (missing.empty()) return;
    }
    for (const std::string& text : missing)
      ADD_FAILURE() << shot << " does not show \"" << text << "\"; it reads:\n" << read.text;
  };
  // The kinds and the printer left of the preview, the buttons below it.
  expectReads("printlayouts-dialog", {dialog->rect.x, dialog->rect.y + 5, 360, 420},
              {"Optionen", "CD-Booklet", "Titelliste", "Druckereinstellungen", "sonvera PDF", "Einstellungen..."});
  expectReads("printlayouts-dialog", {dialog->rect.Right() - 204, dialog->rect.Bottom() - 40, 204, 36},
              {"Drucken", "Abbrechen"});

  // The booklet's "Optionen..." (beside "CD-Booklet").
  Click(dialog->rect.x + 297, dialog->rect.y + 61);
  std::optional<Window> booklet = WaitForWindow("Einstellungen f\u00fcr CD-Booklets", 10000);
  ASSERT_TRUE(booklet) << "the booklet's Optionen... opened no dialog";
  Pause(1000);
  Screenshot("printlayouts-booklet");
  expectReads("printlayouts-booklet", booklet->rect,
              {"Liste", "Titelliste", "Albenliste", "Cover", "Cover-Bilder der ausgew\u00e4hlten Titel werden verwendet.",
               "Eigenes Cover-Bild", "OK", "Abbrechen"});
  Key("Escape");
  ASSERT_TRUE(WaitForWindowGone("Einstellungen f\u00fcr CD-Booklets", 10000)) << "Escape left the booklet's options";

  // "Titelliste", then its "Optionen...".
  Click(dialog->rect.x + 57, dialog->rect.y + 148);
  Pause(2000);
  Click(dialog->rect.x + 297, dialog->rect.y + 148);
  std::optional<Window> titles = WaitForWindow("Einstellungen f\u00fcr Titellisten", 10000);
  ASSERT_TRUE(titles) << "the title list's Optionen... opened no dialog";
  Pause(1000);
  Screenshot("printlayouts-titlelist");
  expectReads("printlayouts-titlelist", titles->rect,
              {"Spaltenauswahl", "Titel", "Spieldauer", "K\u00fcnstler", "Album", "Dateiname mit Pfad", "Hilfslinien",
               "Senkrecht", "Waagerecht", "OK", "Abbrechen"});
  Key("Escape");
  ASSERT_TRUE(WaitForWindowGone("Einstellungen f\u00fcr Titellisten", 10000)) << "Escape left the title list's options";
  Key("Escape");
  EXPECT_TRUE(WaitForWindowGone("Wiedergabeliste drucken", 10000)) << "Escape left the print dialog";
  EXPECT_EQ(0u, s.Close());
}

// A title chosen in the list (not played) shows its cover in the cover
// pane: Eisfeld's album cover is steelblue with a white disc; nothing plays.
TEST(Workflow, TheCoverPaneShowsTheChosenTitlesCover) {
  Session s("coverchosen");
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "coverchosen"));
  const Point eisfeld = ListRowPoint(s, 4);
  Click(eisfeld.x, eisfeld.y);
  Pause(1500);
  const sonvera::testing::ScreenPicture picture = Screenshot("coverchosen-chosen");
  const Rect main = s.Main().rect;
  const Rect cover{main.x + mainwin::kCover.x, main.y + mainwin::kCover.y, mainwin::kCover.width,
                   mainwin::kCover.height};
  int blue = 0;
  for (int y = cover.y; y < cover.Bottom(); ++y)
    for (int x = cover.x; x < cover.Right(); ++x) {
      const long c = picture.At(x, y);
      blue += std::abs(static_cast<int>((c >> 16) & 0xFF) - 70) < 20 &&
                      std::abs(static_cast<int>((c >> 8) & 0xFF) - 130) < 20 &&
                      std::abs(static_cast<int>(c & 0xFF) - 180) < 20
                  ? 1
                  : 0;
    }
  EXPECT_GT(blue, cover.width * cover.height / 10) << "the cover pane does not show the chosen title's cover";
  EXPECT_LT(SoundSeconds(s.SoundFile()), 0.5) << "choosing a title played it";
  EXPECT_EQ(0u, s.Close());
}

// A click on the chosen title's cover in the cover pane opens it enlarged:
// the window "Aktueller Titel", titled with its zoom "100%", shows the
// 300 x 300 cover (steelblue with a white disc) at its own size; Escape
// closes it.
TEST(Workflow, AClickOnTheCoverPaneShowsTheCoverEnlarged) {
  Session s("coverenlarged");
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "coverenlarged"));
  const Point eisfeld = ListRowPoint(s, 4);
  Click(eisfeld.x, eisfeld.y);
  Pause(1500);
  const Rect main = s.Main().rect;
  Click(main.x + mainwin::kCover.x + mainwin::kCover.width / 2, main.y + mainwin::kCover.y + mainwin::kCover.height / 2);
  std::optional<Window> enlarged = WaitForWindow("100%", 10000);
  const sonvera::testing::ScreenPicture picture = Screenshot("coverenlarged-window");
  ASSERT_TRUE(enlarged) << "the click on the cover opened no enlarged cover";
  // At its own size: a steelblue square of about 300 pixels across, the
  // white disc inside it.
  int top = -1, bottom = -1, left = -1, right = -1;
  for (int y = enlarged->rect.y; y < enlarged->rect.Bottom(); ++y)
    for (int x = enlarged->rect.x; x < enlarged->rect.Right(); ++x) {
      const long c = picture.At(x, y);
      if (std::abs(static_cast<int>((c >> 16) & 0xFF) - 70) < 20 &&
          std::abs(static_cast<int>((c >> 8) & 0xFF) - 130) < 20 && std::abs(static_cast<int>(c & 0xFF) - 180) < 20) {
        if (top < 0) top = y;
        bottom = y;
        left = left < 0 ? x : std::min(left, x);
        right = std::max(right, x);
      }
    }
  ASSERT_GE(top, 0) << "the window shows no cover";
  EXPECT_NEAR(right - left + 1, 300, 4) << "the cover is not shown at its own width";
  EXPECT_NEAR(bottom - top + 1, 300, 4) << "the cover is not shown at its own height";
  Key("Escape");
  EXPECT_TRUE(WaitForWindowGone("100%", 10000)) << "Escape left the enlarged cover";
  EXPECT_EQ(0u, s.Close());
}

// The cover pane's menu (a right click) offers "Bilddatei als Cover
// auswählen...": the file dialog takes a red picture (ImageMagick), the
// question about the title's own cover is answered "Ja", and the pane
// shows the red picture in place of the album's steelblue cover.
TEST(Workflow, APictureFileChosenInTheCoverPanesMenuBecomesTheCover) {
  Session s("coverfile");
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "coverfile"));
  const std::string red = s.Home() + "/Rot.png";
  ASSERT_EQ(sonvera::testing::RunTool({"convert", "-size", "200x200", "xc:rgb(200,30,30)", red}).exitCode, 0);
  const Point eisfeld = ListRowPoint(s, 4);
  Click(eisfeld.x, eisfeld.y);
  Pause(1500);
  const Rect main = s.Main().rect;
  const Rect cover{main.x + mainwin::kCover.x, main.y + mainwin::kCover.y, mainwin::kCover.width,
                   mainwin::kCover.height};
  auto share = [&](const sonvera::testing::ScreenPicture& picture, int r, int g, int b) {
    return ColourShare(picture, cover, r, g, b);
  };
  ASSERT_GT(share(Screenshot("coverfile-chosen"), 70, 130, 180), 0.1) << "the pane does not show the album's cover";
  const Point at{cover.x + cover.width / 2, cover.y + cover.height / 2};
  RightClick(at.x, at.y);
  Pause(800);
  Screenshot("coverfile-menu");
  Click(at.x + 40, at.y + 31);  // the menu's second item, below "Cover aus Zwischenablage einfügen"
  ASSERT_TRUE(WaitForWindow("\u00d6ffnen", 10000)) << "the menu opened no file dialog";
  Type(Session::Mapped(red));
  Key("Return");
  ASSERT_TRUE(WaitForWindowGone("\u00d6ffnen", 10000)) << "Return did not take the file";
  Pause(1000);
  Screenshot("coverfile-question");
  Key("j");  // "Ja": the title's own cover is replaced
  double shown = 0;
  for (int i = 0; i < 20 && shown < 0.3; ++i) {
    Pause(250);
    shown = share(Screenshot("coverfile-replaced"), 200, 30, 30);
  }
  EXPECT_GT(shown, 0.3) << "the pane does not show the chosen picture";
  EXPECT_EQ(0u, s.Close());
}

// "Cover suchen..." in the cover pane's menu with a cover service set up
// ("CoverURL" of the installation's configuration, a service on loopback):
// the query names the chosen title's artist, album and title, "Cover
// downloaden" shows the service's yellow picture, "Cover speichern" (and
// "Ja" to replacing the album's cover) puts it into the pane, the title's
// tag and, after "Ja" again, the album's other titles; the list's menu
// looks up a FLAC title's cover the same way.
TEST(Workflow, TheCoverLookupOfThePaneAndTheListTakesTheServicesCover) {
  using sonvera::inet::testing::LoopbackServer;
  Session s("coverlookup");
  const std::string yellow = s.Home() + "/gelb.jpg";
  ASSERT_EQ(sonvera::testing::RunTool({"convert", "-size", "240x240", "xc:rgb(230,210,20)", yellow}).exitCode, 0);
  std::string picture;
  {
    std::ifstream in(yellow, std::ios::binary);
    picture.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::string base;
  LoopbackServer service([&](LoopbackServer&, int fd, const LoopbackServer::Request& request) {
    const bool query = request.Path().rfind("/service/cover?", 0) == 0;
    const std::string body = query ? "<?xml version=\"1.0\"?><result><cover>" + base +
                                         "/pics/gelb.jpg</cover><url>" + base + "/album</url></result>"
                                   : picture;
    LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Type: " + std::string(query ? "text/xml" : "image/jpeg") +
                                 "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
                                 body);
  });
  base = service.Url("");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  ASSERT_EQ(0u, s.Close());
  ASSERT_NO_FATAL_FAILURE(
      AppendToInstallationIni(s, "\r\n[LIRUM]\r\nCoverURL=" + service.Url("/service/cover") + "\r\n"));
  ASSERT_NO_FATAL_FAILURE(StartAgain(s, "coverlookup"));
  ASSERT_NO_FATAL_FAILURE(ImportFromMenu(s, s.Library(), /*withChooser=*/false));
  ASSERT_TRUE(ListShows(s, kTitles, "coverlookup-library")) << "the list does not show the imported titles";
  const Point eisfeld = ListRowPoint(s, 4);
  Click(eisfeld.x, eisfeld.y);
  Pause(1500);
  const Rect main = s.Main().rect;
  const Rect cover{main.x + mainwin::kCover.x, main.y + mainwin::kCover.y, mainwin::kCover.width,
                   mainwin::kCover.height};
  auto share = [&](const sonvera::testing::ScreenPicture& shot, const Rect& area, int r, int g, int b) {
    return ColourShare(shot, area, r, g, b, 25);
  };
  ASSERT_GT(share(Screenshot("coverlookup-chosen"), cover, 70, 130, 180), 0.1) << "the pane does not show the album's cover";
  const Point at{cover.x + cover.width / 2, cover.y + cover.height / 2};
  RightClick(at.x, at.y);
  Pause(800);
  Screenshot("coverlookup-menu");
  Click(at.x + 40, at.y + 51);  // the menu's third item, "Cover suchen..."
  std::optional<Window> dialog = WaitForWindow("Cover downloaden", 10000);
  ASSERT_TRUE(dialog) << "the menu opened no lookup";
  double shown = 0;
  for (int i = 0; i < 40 && shown < 0.1; ++i) {
    Pause(250);
    shown = share(Screenshot("coverlookup-dialog"), dialog->rect, 230, 210, 20);
  }
  EXPECT_GT(shown, 0.1) << "the dialog does not show the service's picture";
  const auto requests = service.Requests();
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(requests[0].Path(),
            "/service/cover?artist=Bruno%20Kalt&album=Nordwind&track=Eisfeld&max_filesize=10&lang=DefaultLanguage");
  EXPECT_EQ(requests[1].Path(), "/pics/gelb.jpg");
  Key("Return");  // "Cover speichern"
  ASSERT_TRUE(WaitForWindowGone("Cover downloaden", 10000)) << "\"Cover speichern\" left the dialog open";
  Pause(1000);
  Screenshot("coverlookup-question");
  Key("j");  // "Ja": the album's cover is replaced
  shown = 0;
  for (int i = 0; i < 20 && shown < 0.3; ++i) {
    Pause(250);
    shown = share(Screenshot("coverlookup-taken"), cover, 230, 210, 20);
  }
  EXPECT_GT(shown, 0.3) << "the pane does not show the found cover";
  // The album's other titles carry covers already: after "Ja" they get the
  // found one as well (mutagen reads it from their tags).
  Pause(1000);
  Screenshot("coverlookup-album-question");
  Key("j");
  const std::string sturmnacht = s.Library() + "/Bruno Kalt/Nordwind/02 - Sturmnacht.mp3";
  auto tagPicture = [&](const std::string& file) {
    return sonvera::testing::RunTool({"/usr/bin/python3", "-c",
                                      "import sys\nfrom mutagen.id3 import ID3\n"
                                      "p = ID3(sys.argv[1]).getall('APIC')\n"
                                      "sys.stdout.buffer.write(p[0].data if p else b'')\n",
                                      file})
        .out;
  };
  bool taken = false;
  for (int i = 0; i < 40 && !taken; ++i) {
    Pause(250);
    taken = tagPicture(sturmnacht) == picture;
  }
  EXPECT_TRUE(taken) << "the album's other title did not get the found cover";
  EXPECT_EQ(tagPicture(s.Library() + "/Bruno Kalt/Nordwind/01 - Eisfeld.mp3"), picture);

  // The list's menu offers the lookup too: "Cover suchen..." on a FLAC
  // title keeps the found cover in the cover cache (no tag of its own),
  // and the pane shows it when the title is chosen.
  const Point quelle = ListRowPoint(s, 7);
  std::vector<Window> before = ShownWindows();
  Click(quelle.x, quelle.y);
  RightClick(quelle.x, quelle.y);
  ASSERT_TRUE(WaitForNewUntitled(before, 60, 40, 5000)) << "the row opened no menu";
  Key("Down", 2);  // "Cover suchen...", below "Album online abfragen / senden (freeDB)"
  Screenshot("coverlookup-list-menu");
  Key("Return");
  dialog = WaitForWindow("Cover downloaden", 10000);
  ASSERT_TRUE(dialog) << "the list's menu opened no lookup";
  shown = 0;
  for (int i = 0; i < 40 && shown < 0.1; ++i) {
    Pause(250);
    shown = share(Screenshot("coverlookup-list-dialog"), dialog->rect, 230, 210, 20);
  }
  EXPECT_GT(shown, 0.1) << "the list's lookup does not show the service's picture";
  EXPECT_EQ(service.Requests().back().Path(), "/pics/gelb.jpg");
  EXPECT_EQ(service.Requests()[service.Requests().size() - 2].Path(),
            "/service/cover?artist=Clara%20Fluss&album=Stille%20Wasser&track=Quelle&max_filesize=10"
            "&lang=DefaultLanguage");
  Key("Return");  // "Cover speichern"
  ASSERT_TRUE(WaitForWindowGone("Cover downloaden", 10000)) << "\"Cover speichern\" left the dialog open";
  Click(eisfeld.x, eisfeld.y);
  Pause(1000);
  Click(quelle.x, quelle.y);
  shown = 0;
  for (int i = 0; i < 20 && shown < 0.3; ++i) {
    Pause(250);
    shown = share(Screenshot("coverlookup-list-taken"), cover, 230, 210, 20);
  }
  EXPECT_GT(shown, 0.3) << "the pane does not show the cover the list's lookup found";
  EXPECT_EQ(0u, s.Close());
}

// A picture put on the clipboard by another program (xclip, as a BMP that
// ImageMagick made) goes onto the chosen title through the cover pane's
// "Cover aus Zwischenablage einfügen"; after "Ja" to the question about
// its own cover the pane shows the green picture.
TEST(Workflow, AClipboardPicturePastedInTheCoverPanesMenuBecomesTheCover) {
  Session s("coverpaste");
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "coverpaste"));
  const std::string green = s.Home() + "/Gruen.bmp";
  ASSERT_EQ(sonvera::testing::RunTool({"convert", "-size", "160x160", "xc:rgb(30,170,60)", "BMP3:" + green}).exitCode,
            0);
  // xclip serves the clipboard from the background until the X server
  // ends with the test.
  ASSERT_EQ(std::system(("xclip -selection clipboard -t image/bmp -i '" + green + "' >/dev/null 2>&1").c_str()), 0);
  const Point eisfeld = ListRowPoint(s, 4);
  Click(eisfeld.x, eisfeld.y);
  Pause(1500);
  const Rect main = s.Main().rect;
  const Rect cover{main.x + mainwin::kCover.x, main.y + mainwin::kCover.y, mainwin::kCover.width,
                   mainwin::kCover.height};
  const Point at{cover.x + cover.width / 2, cover.y + cover.height / 2};
  RightClick(at.x, at.y);
  Pause(800);
  Click(at.x + 40, at.y + 11);  // "Cover aus Zwischenablage einfügen"
  Pause(1500);
  Screenshot("coverpaste-question");
  Key("j");  // "Ja": the title's own cover is replaced
  double shown = 0;
  for (int i = 0; i < 20 && shown < 0.3; ++i) {
    Pause(250);
    const sonvera::testing::ScreenPicture picture = Screenshot("coverpaste-replaced");
    int hits = 0;
    for (int y = cover.y; y < cover.Bottom(); ++y)
      for (int x = cover.x; x < cover.Right(); ++x) {
        const long c = picture.At(x, y);
        hits += std::abs(static_cast<int>((c >> 16) & 0xFF) - 30) < 20 &&
                        std::abs(static_cast<int>((c >> 8) & 0xFF) - 170) < 20 &&
                        std::abs(static_cast<int>(c & 0xFF) - 60) < 20
                    ? 1
                    : 0;
      }
    shown = static_cast<double>(hits) / (cover.width * cover.height);
  }
  EXPECT_GT(shown, 0.3) << "the pane does not show the clipboard's picture";
  EXPECT_EQ(0u, s.Close());
}

// The cover pane's radio buttons below the cover: "Auswahl" (the start)
// shows the chosen title's cover while another one plays, "Wiedergabe"
// the playing title's at once, and back. Erster Schein's album cover is
// orange, Eisfeld's steelblue.
TEST(Workflow, TheCoverPanesRadioButtonsChooseTheChosenOrThePlayingTitle) {
  Session s("coverradios");
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "coverradios"));
  const Point first = ListRowPoint(s, 0);
  Click(first.x, first.y);
  DoubleClick(first.x, first.y);
  for (int i = 0; i < 100 && SoundSeconds(s.SoundFile()) < 0.5; ++i) Pause(100);
  ASSERT_TRUE(Sounding(s, 1500)) << "the double click on the title played nothing";
  const Point eisfeld = ListRowPoint(s, 4);
  Click(eisfeld.x, eisfeld.y);
  Pause(1500);
  const Rect main = s.Main().rect;
  const Rect cover{main.x + mainwin::kCover.x, main.y + mainwin::kCover.y, mainwin::kCover.width,
                   mainwin::kCover.height - 20};
  auto share = [&](const std::string& shot, int r, int g, int b) {
    return ColourShare(Screenshot(shot), cover, r, g, b);
  };
  EXPECT_GT(share("coverradios-chosen", 70, 130, 180), 0.1) << "\"Auswahl\" does not show the chosen title's cover";
  // "Wiedergabe": the right half of the row below the cover.
  const int row = main.y + mainwin::kCover.y + mainwin::kCover.height - 10;
  Click(main.x + mainwin::kCover.x + mainwin::kCover.width / 2 + 20, row);
  Pause(800);
  // A busy program paints the other cover later: the pane is looked at
  // again until it shows it (or ten seconds went by).
  for (int i = 0; i < 40 && share("coverradios-playing", 255, 165, 0) <= 0.1; ++i) Pause(250);
  EXPECT_GT(share("coverradios-playing", 255, 165, 0), 0.1) << "\"Wiedergabe\" does not show the playing title's cover";
  EXPECT_LT(share("coverradios-playing", 70, 130, 180), 0.02);
  Click(main.x + mainwin::kCover.x + 20, row);
  Pause(800);
  for (int i = 0; i < 40 && share("coverradios-back", 70, 130, 180) <= 0.1; ++i) Pause(250);
  EXPECT_GT(share("coverradios-back", 70, 130, 180), 0.1) << "\"Auswahl\" did not bring the chosen title back";
  EXPECT_EQ(0u, s.Close());
}

// A picture file another program drags onto the cover pane (an XDND drop
// of a yellow PNG that ImageMagick made) becomes the chosen title's cover:
// after "Ja" to the question about its own cover the pane shows the yellow
// picture, and the MP3's tag holds it as its front cover (mutagen).
TEST(Workflow, APictureFileDroppedOnTheCoverPaneBecomesTheCover) {
  Session s("coverdrop");
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "coverdrop"));
  const std::string yellow = s.Home() + "/Gelb.png";
  ASSERT_EQ(sonvera::testing::RunTool({"convert", "-size", "180x180", "xc:rgb(230,200,20)", yellow}).exitCode, 0);
  const Point eisfeld = ListRowPoint(s, 4);
  Click(eisfeld.x, eisfeld.y);
  Pause(1500);
  const Window main = s.Main();
  const Rect cover{main.rect.x + mainwin::kCover.x, main.rect.y + mainwin::kCover.y, mainwin::kCover.width,
                   mainwin::kCover.height};
  auto share = [&](const sonvera::testing::ScreenPicture& picture, int r, int g, int b) {
    return ColourShare(picture, cover, r, g, b);
  };
  ASSERT_GT(share(Screenshot("coverdrop-chosen"), 70, 130, 180), 0.1) << "the pane does not show the album's cover";
  // The drop is answered once the question is; the question comes while
  // the drop waits, so the drop runs beside the keys.
  std::atomic<bool> taken{false};
  std::thread drop([&] {
    taken = DropFilesFromOutside(main.id, cover.x + cover.width / 2, cover.y + cover.height / 2, {yellow});
  });
  Pause(2500);
  Screenshot("coverdrop-question");
  Key("j");  // "Ja": the title's own cover is replaced
  drop.join();
  EXPECT_TRUE(taken) << "the pane did not take the dropped picture";
  double shown = 0;
  for (int i = 0; i < 20 && shown < 0.3; ++i) {
    Pause(250);
    shown = share(Screenshot("coverdrop-replaced"), 230, 200, 20);
  }
  EXPECT_GT(shown, 0.3) << "the pane does not show the dropped picture";
  const auto tag = sonvera::testing::RunTool(
      {"/usr/bin/python3", "-c",
       "import sys\nfrom mutagen.id3 import ID3\n"
       "print(' '.join('%s %d %d' % (f.mime, f.type, f.data == open(sys.argv[2], 'rb').read()) "
       "for f in ID3(sys.argv[1]).getall('APIC')))\n",
       s.Library() + "/Bruno Kalt/Nordwind/01 - Eisfeld.mp3", yellow});
  EXPECT_EQ(tag.out, "image/png 3 1\n") << tag.err;
  EXPECT_EQ(0u, s.Close());
}

// The library page's "Cover" form: each album's group of rows shows its
// cover (the fixture's covers are one colour with a white disc), found in
// the titles' tags or beside them as folder.jpg.
TEST(Workflow, TheLibrarysCoverFormShowsTheAlbumsCovers) {
  Session s("coverform");
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "coverform"));
  s.ClickInMain({609, 47});  // "Cover"
  Pause(2500);
  const sonvera::testing::ScreenPicture picture = Screenshot("coverform-covers");
  const Rect main = s.Main().rect;
  const Rect list{main.x + mainwin::kListX - 130, main.y + mainwin::kFirstRowY - 10, 830, 420};
  auto share = [&](int r, int g, int b) {
    int hits = 0;
    for (int y = list.y; y < list.Bottom(); ++y)
      for (int x = list.x; x < list.Right(); ++x) {
        const long c = picture.At(x, y);
        hits += std::abs(static_cast<int>((c >> 16) & 0xFF) - r) < 20 &&
                        std::abs(static_cast<int>((c >> 8) & 0xFF) - g) < 20 &&
                        std::abs(static_cast<int>(c & 0xFF) - b) < 20
                    ? 1
                    : 0;
      }
    return hits;
  };
  // ImageMagick's orange and steelblue: the first two albums are on the
  // first screen of the list.
  EXPECT_GT(share(255, 165, 0), 1500) << "Morgenlicht shows no cover";
  EXPECT_GT(share(70, 130, 180), 1500) << "Nordwind shows no cover";
  EXPECT_EQ(0u, s.Close());
}

// Another program gives an album new cover pictures in its titles' tags
// while the library's "Cover" form shows it: once the form is shown again,
// the album's group shows the new cover (its stored picture is found out of
// date, the folder is looked at again and the new picture stored).
TEST(Workflow, ACoverChangedInTheTagsIsDrawnAnewInTheCoverForm) {
  Session s("coverchange");
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "coverchange"));
  s.ClickInMain({609, 47});  // "Cover"
  Pause(2500);
  const Rect main = s.Main().rect;
  const Rect list{main.x + mainwin::kListX - 130, main.y + mainwin::kFirstRowY - 10, 830, 420};
  auto share = [&](const sonvera::testing::ScreenPicture& picture, long colour) {
    int hits = 0;
    for (int y = list.y; y < list.Bottom(); ++y)
      for (int x = list.x; x < list.Right(); ++x)
        hits += sonvera::testing::ColourDistance(picture.At(x, y), colour) <= 30 ? 1 : 0;
    return hits;
  };
  ASSERT_GT(share(Screenshot("coverchange-before"), 0xFFA500), 1500) << "Morgenlicht shows no cover";
  const std::string album = s.Library() + "/Anna Berg/Morgenlicht";
  const std::string green = album + "-green.jpg";
  ASSERT_EQ(0, sonvera::testing::RunTool({"convert", "-size", "300x300", "xc:limegreen", green}).exitCode);
  const auto tagged = sonvera::testing::RunTool(
      {"/usr/bin/python3", "-c",
       "import glob, sys\nfrom mutagen.id3 import ID3, APIC\n"
       "data = open(sys.argv[2], 'rb').read()\n"
       "for name in glob.glob(sys.argv[1] + '/*.mp3'):\n"
       "    tags = ID3(name)\n"
       "    tags.delall('APIC')\n"
       "    tags.add(APIC(encoding=3, mime='image/jpeg', type=3, desc='Cover', data=data))\n"
       "    tags.save(name)\n",
       album, green});
  ASSERT_EQ(tagged.exitCode, 0) << tagged.err;
  Pause(1500);
  // The user shows the list and the covers again.
  int greenShare = 0;
  for (int i = 0; i < 10 && greenShare <= 1500; ++i) {
    s.ClickInMain({560, 47});  // "Liste"
    Pause(800);
    s.ClickInMain({609, 47});  // "Cover"
    Pause(1500);
    greenShare = share(Screenshot("coverchange-after"), 0x32CD32);
  }
  EXPECT_GT(greenShare, 1500) << "Morgenlicht's new cover is not shown";
  EXPECT_LT(share(Screenshot("coverchange-after"), 0xFFA500), 300) << "the old cover is still shown";
  EXPECT_EQ(0u, s.Close());
}

// After an import the covers of the new titles are found in the
// background, not only those of rows a list draws: every MP3 title ends with
// its cover stored as its own and its cover search done (isql-fb reads the
// flags after the run), and the library's "Cover" form shows the albums'
// covers.
TEST(Workflow, AnImportedLibrarysCoversAreFoundInTheBackground) {
  Session s("coverscan");
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "coverscan"));
  Pause(6000);  // the scan of the import's folders runs at the lowest priority
  s.ClickInMain({609, 47});  // "Cover"
  Pause(2500);
  const sonvera::testing::ScreenPicture picture = Screenshot("coverscan-covers");
  const Rect main = s.Main().rect;
  const Rect list{main.x + mainwin::kListX - 130, main.y + mainwin::kFirstRowY - 10, 830, 420};
  int orange = 0;
  for (int y = list.y; y < list.Bottom(); ++y)
    for (int x = list.x; x < list.Right(); ++x)
      orange += sonvera::testing::ColourDistance(picture.At(x, y), 0xFFA500) <= 30 ? 1 : 0;
  EXPECT_GT(orange, 1500) << "Morgenlicht shows no cover";
  EXPECT_EQ(0u, s.Close());
  // The seven MP3 titles: own cover (0x2000000 of C_FileFlags), search done
  // (0x5C000000 of C_FACFlags), the drawn and the undrawn alike.
  EXPECT_EQ(7, s.Count("SELECT 'N=' || COUNT(*) FROM T_Files F JOIN T_Filename N ON N.C_FilenameID = "
                       "F.C_RefFilenameID WHERE N.C_Filename LIKE '%.mp3' AND bin_and(F.C_FileFlags, 33554432) <> 0 "
                       "AND bin_and(F.C_FACFlags, 1543503872) = 1543503872;"))
      << s.Query("SELECT N.C_Filename, F.C_FileFlags, F.C_FACFlags FROM T_Files F JOIN T_Filename N ON "
                 "N.C_FilenameID = F.C_RefFilenameID;");
}

// The tracks of a playlist file, as xmllint reads them: their count and
// their locations, one a line.
std::string PlaylistTracks(const std::string& file) {
  std::string count = sonvera::testing::RunTool({"xmllint", "--xpath", "count(//*[local-name()='track'])", file}).out;
  while (!count.empty() && std::isspace(static_cast<unsigned char>(count.back()))) count.pop_back();
  return count;
}
std::string PlaylistLocations(const std::string& file) {
  return sonvera::testing::RunTool(
             {"xmllint", "--xpath", "//*[local-name()='track']/*[local-name()='location']/text()", file})
      .out;
}

bool WaitForFile(const std::string& path, int milliseconds = 10000) {
  for (int i = 0; i < milliseconds / 100 && !fs::exists(path); ++i) Pause(100);
  return fs::exists(path);
}

// The row of a drop marker in `shown` between y0 and y1: a line one or two
// pixels thick across at least 70 % of [x0, x1), of one colour that
// `before` did not have there, with less than a third of that colour two
// pixels above and below it (a highlighted row is a band, not a line); -1
// when there is none.
int DropMarkLine(const sonvera::testing::ScreenPicture& shown, const sonvera::testing::ScreenPicture& before, int x0,
                 int x1, int y0, int y1) {
  const int width = x1 - x0;
  auto share = [&](int y, long colour) {
    int n = 0;
    for (int x = x0; x < x1; ++x) n += sonvera::testing::ColourDistance(shown.At(x, y), colour) <= 12;
    return n;
  };
  for (int y = y0; y <= y1; ++y) {
    std::map<long, int> changed;
    for (int x = x0; x < x1; ++x)
      if (sonvera::testing::ColourDistance(shown.At(x, y), before.At(x, y)) > 30) ++changed[shown.At(x, y)];
    if (changed.empty()) continue;
    const auto most = std::max_element(changed.begin(), changed.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    const long colour = most->first;
    if (share(y, colour) * 10 < width * 7) continue;
    if (share(y - 2, colour) * 3 < width && share(y + 2, colour) * 3 < width) return y;
  }
  return -1;
}

TEST(Workflow, PlaylistFromTheMenuAndByDragAndDrop) {
  Session s("playlist");
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "playlist"));
  ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 5));  // "Neue Playliste..."
  const bool crashed = WaitForWindow(".*funktioniert nicht mehr", 4000).has_value();
  Screenshot("playlist-new");
  ASSERT_FALSE(crashed) << "Neue Playliste... crashed the program";
  ASSERT_TRUE(s.Running());
  // The new playlist's file, empty, in the music folder's "Playlisten";
  // its node's label is being edited: the typed name renames it.
  const std::string folder = s.Home() + "/Music/Playlisten";
  ASSERT_TRUE(WaitForFile(folder + "/Neue Playliste.ovpl")) << "no new playlist file";
  Type("Abendliste");
  Key("Return");
  const std::string playlist = folder + "/Abendliste.ovpl";
  EXPECT_TRUE(WaitForFile(playlist)) << "the typed name did not rename the playlist";
  // The window splits: the library list on the left, the playlist on the
  // right, which takes three titles dragged onto it (a click, a
  // Shift+click, a drag).
  constexpr ListPlace kLeftList{330, 89, 17}, kPlaylist{817, 89, 17};
  constexpr Point kPlaylistPane{840, 300};
  const Point first = ListRowPoint(s, 0, kLeftList), third = ListRowPoint(s, 2, kLeftList),
              pane = s.InMain(kPlaylistPane);
  Click(first.x, first.y);
  Click(third.x, third.y, "shift");
  Drag(first.x, first.y, pane.x, pane.y);
  EXPECT_TRUE(ListShows(s, 3, "playlist-filled", 10, kPlaylist)) << "the dragged titles are not in the playlist";
  // Each row shows its texts once, side by side, as tesseract reads them (two
  // texts drawn over each other read as neither): the library list's title,
  // artist, album and genre, and the playlist's number and title.
  const char* const kTitlesShown[] = {"Erster Schein", "Zweiter Blick", "Dritter Weg"};
  for (int row = 0; row < 3; ++row) {
    const int y = ListRowPoint(s, row).y - 8;
    const std::string line = ReadTextLine("playlist-library", {s.InMain({mainwin::kListX - 66, 0}).x, y, 700, 16});
    EXPECT_TRUE(ReadsInOrder(line, {kTitlesShown[row], "Anna Berg", "Morgenlicht", "Pop"}))
        << "the library list's row " << row << " reads \"" << line << "\"";
    const std::string entry =
        ReadTextLine("playlist-filled", {s.InMain({kPlaylist.x - 113, 0}).x, ListRowPoint(s, row, kPlaylist).y - 8, 290, 16});
    EXPECT_TRUE(ReadsInOrder(entry, {std::to_string(row + 1), kTitlesShown[row]}))
        << "the playlist's row " << row << " reads \"" << entry << "\"";
  }
  // The playlist's empty part below its rows, in the skin's look.
  ExpectSkinGround(Screenshot("playlist-ground"), {s.Main().rect.x + 720, s.Main().rect.y + 250, 240, 200},
                   "TabViewPlaylistDB.ini", "IDC_MYLIST_DBV_FILES", "the playlist");
  // Reordered: its third title dragged above its first. While the title is
  // held above the first row, the list marks where it would go: a thin line
  // across the row's width at the first row's top, which the list did not
  // show before the drag.
  const Point top = ListRowPoint(s, 0, kPlaylist), bottom = ListRowPoint(s, 2, kPlaylist);
  Click(bottom.x, bottom.y);
  Pause(700);  // a later press, not the second of a double click (which plays the title)
  const sonvera::testing::ScreenPicture unmarked = Screenshot("playlist-before-reorder");
  MoveTo(bottom.x, bottom.y);
  sonvera::testing::XButton(1, true);
  Pause(150);
  for (int i = 1; i <= 12; ++i) {
    sonvera::testing::XMoveTo(bottom.x + (top.x - bottom.x) * i / 12, bottom.y + (top.y - 6 - bottom.y) * i / 12);
    Pause(50);
  }
  Pause(400);
  const sonvera::testing::ScreenPicture marked = Screenshot("playlist-drop-mark");
  const int rowLeft = s.InMain({kPlaylist.x - 66, 0}).x;
  const int markY = DropMarkLine(marked, unmarked, rowLeft, rowLeft + 160, top.y - 16, top.y + 4);
  sonvera::testing::XButton(1, false);
  Pause(300);
  EXPECT_GE(markY, 0) << "no insertion mark above the first row while the title was dragged there";
  Screenshot("playlist-reordered");
  // Saved with Ctrl+S: the file holds the three titles in their new order.
  Key("ctrl+s");
  for (int i = 0; i < 50 && PlaylistTracks(playlist) != "3"; ++i) Pause(100);
  EXPECT_EQ("3", PlaylistTracks(playlist)) << PlaylistLocations(playlist);
  const std::string locations = PlaylistLocations(playlist);
  EXPECT_LT(locations.find("03 - Dritter Weg.mp3"), locations.find("01 - Erster Schein.mp3")) << locations;
  EXPECT_EQ(0u, s.Close());
  // Opened again after a restart: the playlist shows its three titles.
  ASSERT_NO_FATAL_FAILURE(StartAgain(s, "playlist"));
  EXPECT_TRUE(ListShows(s, 3, "playlist-after-restart", 10, kPlaylist)) << "the playlist was not opened again";
  EXPECT_EQ(0u, s.Close());
}

// The tags of a file, as mutagen reads them: "key=value" lines.
std::string Tags(const std::string& file) {
  const auto read = sonvera::testing::RunTool(
      {"/usr/bin/python3", "-c",
       "import sys, mutagen\nf = mutagen.File(sys.argv[1], easy=True)\n"
       "for k in sorted(f.tags.keys()): print(k + '=' + '/'.join(f.tags[k]))",
       file});
  return read.out;
}

TEST(Workflow, TagsEditedInTheFileInformationDialog) {
  Session s("tags");
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "tags"));
  const Point first = ListRowPoint(s, 0);
  const std::vector<Window> before = ShownWindows();
  // The item menu's last item, "Eigenschaften (Titel-Info) bearbeiten...".
  ASSERT_TRUE(ItemMenu(first.x, first.y, 0));
  Key("End");
  Key("Return");
  std::optional<Window> info = WaitForNewDialog(s, before);
  ASSERT_TRUE(info) << "no file information dialog";
  Screenshot("tags-dialog");
  // The file information dialog (285 x 300, below the skin's caption
  // bar): the title field on its first tab ("Inhalte"), typed over; OK.
  const DialogLayout layout{.width = 285, .height = 300, .captionBar = kCaptionBar};
  const Point title = layout.At(*info, 124, 74);
  Click(title.x, title.y);
  Key("End");
  Key("shift+Home");
  Type("Erster Glanz");
  Screenshot("tags-edited");
  ClickItem(*info, layout, 170, 280, 50, 14);  // "OK"
  ASSERT_TRUE(WaitForWindowGone(info->title, 10000)) << "OK did not close the dialog";
  const std::string file = s.Library() + "/Anna Berg/Morgenlicht/01 - Erster Schein.mp3";
  std::string tags;
  for (int i = 0; i < 50 && tags.find("title=Erster Glanz") == std::string::npos; ++i) {
    Pause(200);
    tags = Tags(file);
  }
  EXPECT_NE(std::string::npos, tags.find("title=Erster Glanz")) << tags;
  EXPECT_NE(std::string::npos, tags.find("artist=Anna Berg")) << tags;
  EXPECT_NE(std::string::npos, tags.find("album=Morgenlicht")) << tags;
  Screenshot("tags-list");
  EXPECT_EQ(0u, s.Close());
}

// The artist field of the file information dialog suggests the artists
// the library knows while it is typed into: "Bru" brings a pop-up under the
// field; "Abbrechen" leaves the file as it was.
TEST(Workflow, TheArtistFieldSuggestsTheArtistsOfTheLibrary) {
  Session s("tags-suggest");
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "tags-suggest"));
  const Point first = ListRowPoint(s, 0);
  const std::vector<Window> before = ShownWindows();
  ASSERT_TRUE(ItemMenu(first.x, first.y, 0));
  Key("End");
  Key("Return");  // "Eigenschaften (Titel-Info) bearbeiten..."
  std::optional<Window> info = WaitForNewDialog(s, before);
  ASSERT_TRUE(info) << "no file information dialog";
  const DialogLayout layout{.width = 285, .height = 300, .captionBar = kCaptionBar};
  const Point artist = layout.At(*info, 124, 89);
  Click(artist.x, artist.y);
  Key("End");
  Key("shift+Home");
  Type("Bru");
  // The pop-up is a white band right below the field, over the dark album
  // field; without suggestions no row there is white.
  bool shown = false;
  for (int i = 0; i < 20 && !shown; ++i) {
    Pause(250);
    const sonvera::testing::ScreenPicture picture = Screenshot("tags-suggest-popup");
    for (int y = artist.y + 5; y < artist.y + 40 && !shown; ++y)
      shown = ColourShare(picture, Rect{artist.x - 20, y, 120, 1}, 255, 255, 255) > 0.8;
  }
  ASSERT_TRUE(shown) << "no suggestions under the artist field";
  Key("Escape");
  ClickItem(*info, layout, 230, 280, 50, 14);  // "Abbrechen"
  ASSERT_TRUE(WaitForWindowGone(info->title, 10000)) << "Abbrechen did not close the dialog";
  const std::string file = s.Library() + "/Anna Berg/Morgenlicht/01 - Erster Schein.mp3";
  EXPECT_NE(std::string::npos, Tags(file).find("artist=Anna Berg\n")) << Tags(file);
  EXPECT_EQ(0u, s.Close());
}

// The first "ID3-Erweiterung" tab of the file information dialog: what is
// typed into its first field ("Inhaltsgruppen - Beschreibung:", the frame
// "TIT1") reaches the file's ID3v2 tag on OK, as mutagen reads it; the
// title stays.
TEST(Workflow, TheExtensionTabsFieldReachesTheFile) {
  Session s("tags-extension");
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "tags-extension"));
  const Point first = ListRowPoint(s, 0);
  const std::vector<Window> before = ShownWindows();
  ASSERT_TRUE(ItemMenu(first.x, first.y, 0));
  Key("End");
  Key("Return");  // "Eigenschaften (Titel-Info) bearbeiten..."
  std::optional<Window> info = WaitForNewDialog(s, before);
  ASSERT_TRUE(info) << "no file information dialog";
  // Alt+R names no control of the dialog: it stays open and types nothing.
  Key("alt+r");
  Pause(300);
  Screenshot("tags-extension-alt-r");
  ASSERT_TRUE(WaitForWindow(info->title, 1000)) << "Alt+R closed the dialog";
  // The tabs "Inhalte", "Allgemein", "ID3-Erweiterung", "ID3-Erweiterung"
  // along the tab control's top edge (dialog units 4, 48, below the skin's
  // caption bar): the third one.
  const DialogLayout layout{.width = 285, .height = 300, .captionBar = kCaptionBar};
  const Point tab = layout.At(*info, 100, 54);
  Click(tab.x, tab.y);
  Pause(500);
  // The page puts the focus into its first field when it is shown.
  Type("Morgenreihe");
  Screenshot("tags-extension-typed");
  ClickItem(*info, layout, 170, 280, 50, 14);  // "OK"
  ASSERT_TRUE(WaitForWindowGone(info->title, 10000)) << "OK did not close the dialog";
  const std::string file = s.Library() + "/Anna Berg/Morgenlicht/01 - Erster Schein.mp3";
  auto frames = [&] {
    return sonvera::testing::RunTool({"/usr/bin/python3", "-c",
                                      "import sys\nfrom mutagen.id3 import ID3\nt = ID3(sys.argv[1])\n"
                                      "for k in ('TIT1', 'TIT2'): print(k + '=' + str(t.get(k, '')))",
                                      file})
        .out;
  };
  std::string tags;
  for (int i = 0; i < 50 && tags.find("TIT1=Morgenreihe") == std::string::npos; ++i) {
    Pause(200);
    tags = frames();
  }
  EXPECT_NE(std::string::npos, tags.find("TIT1=Morgenreihe")) << tags;
  EXPECT_NE(std::string::npos, tags.find("TIT2=Erster Schein")) << tags;
  EXPECT_EQ(0u, s.Close());
}

TEST(Workflow, RenameByMask) {
  Session s("rename");
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "rename"));
  // The album's four titles (a click and a Shift+click), then the item
  // menu's "Mehrfach umbenennen..." (its eighth item).
  const Point first = ListRowPoint(s, 0), fourth = ListRowPoint(s, 3);
  Click(first.x, first.y);
  Click(fourth.x, fourth.y, "shift");
  const std::vector<Window> before = ShownWindows();
  RightClick(first.x, first.y);
  ASSERT_TRUE(WaitForNewUntitled(before, 60, 40, 5000)) << "no item menu";
  Key("Down", 8);
  Key("Return");
  std::optional<Window> rename = WaitForWindow("Mehrfach umbenennen", 10000);
  ASSERT_TRUE(rename) << "no rename dialog";
  // The mask field has the focus with its text chosen: typed over.
  Type("[R] [T]");
  Pause(500);
  Screenshot("rename-dialog");
  ClickItem(*rename, {480, 300}, 367, 279, 50, 14);  // "Starten!"
  ASSERT_TRUE(WaitForWindowGone("Mehrfach umbenennen", 15000)) << "Starten! did not end the dialog";
  const std::string album = s.Library() + "/Anna Berg/Morgenlicht/";
  for (const char* name : {"1 Erster Schein.mp3", "2 Zweiter Blick.mp3", "3 Dritter Weg.mp3", "4 Vierte Stunde.mp3"})
    EXPECT_TRUE(fs::exists(album + name)) << name;
  EXPECT_FALSE(fs::exists(album + "01 - Erster Schein.mp3"));
  EXPECT_NE(std::string::npos, Tags(album + "3 Dritter Weg.mp3").find("title=Dritter Weg"));
  Screenshot("rename-list");
  EXPECT_EQ(0u, s.Close());
  EXPECT_EQ(1, s.Count("SELECT 'N=' || COUNT(*) FROM T_Files F JOIN T_Filename N ON N.C_FilenameID = "
                       "F.C_RefFilenameID WHERE N.C_Filename = '3 Dritter Weg.mp3';"));
  EXPECT_EQ(kTitles, s.Count(kFilesInLibrary));
}

TEST(Workflow, TagsFromTheFileNamesOfUntaggedTitles) {
  Session s("tagnames");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  // The first album's titles lose their tags and carry the artist in their
  // names: "01 - Anna Berg - Erster Schein.mp3" in "Anna Berg/Morgenlicht".
  const std::string album = s.Library() + "/Anna Berg/Morgenlicht/";
  const auto stripped = sonvera::testing::RunTool(
      {"/usr/bin/python3", "-c",
       "import os, sys\nfrom mutagen.id3 import ID3\n"
       "for n in sorted(os.listdir(sys.argv[1])):\n"
       "    if not n.endswith('.mp3'): continue\n"
       "    p = os.path.join(sys.argv[1], n)\n"
       "    ID3(p).delete(p)\n"
       "    os.rename(p, os.path.join(sys.argv[1], n[:5] + 'Anna Berg - ' + n[5:]))\n",
       album});
  ASSERT_EQ(0, stripped.exitCode) << stripped.out << stripped.err;
  const std::string first = album + "01 - Anna Berg - Erster Schein.mp3";
  ASSERT_TRUE(fs::exists(first));
  ASSERT_EQ(std::string::npos, Tags(first).find("tracknumber=")) << Tags(first);
  ASSERT_NO_FATAL_FAILURE(ImportFromMenu(s, s.Library(), /*withChooser=*/false));
  ASSERT_TRUE(ListShows(s, kTitles, "tagnames-library")) << "the list does not show the imported titles";
  // The first row's "Künstler" cell, right of its name.
  auto artistCell = [&s] {
    Rect cell = ListRow(s, 0);
    cell.x += 225;
    cell.width = 120;
    return cell;
  };
  ASSERT_FALSE(ShowsText(Screenshot("tagnames-untagged"), artistCell())) << "the untagged title lists an artist";
  // The four untagged titles, then the item menu's "Titel-Info aufräumen"
  // (its tenth item) and there "Titel-Info aus Dateinamen erstellen...".
  const Point top = ListRowPoint(s, 0), fourth = ListRowPoint(s, 3);
  Click(top.x, top.y);
  Click(fourth.x, fourth.y, "shift");
  const std::vector<Window> before = ShownWindows();
  RightClick(top.x, top.y);
  ASSERT_TRUE(WaitForNewUntitled(before, 60, 40, 5000)) << "no item menu";
  Key("Down", 10);
  Key("Right");
  Key("Return");
  std::optional<Window> dialog = WaitForWindow("Titel-Info aus Dateinamen erstellen", 10000);
  ASSERT_TRUE(dialog) << "no tags-from-file-names dialog";
  Pause(500);
  Screenshot("tagnames-dialog");
  // The path's parts are framed blocks in the field at the top (7, 7, 506,
  // 22): the file name's "01", "Anna", "Berg", "Erster", "Schein" last.
  // A drag from one part to another joins them; the menu that follows
  // gives the joined part its kind.
  const DialogLayout layout{520, 300};
  auto parts = [&](const std::string& name) {
    const sonvera::testing::ScreenPicture picture = Screenshot(name);
    const Point from = layout.At(*dialog, 7, 7), to = layout.At(*dialog, 513, 29);
    const int middle = (from.y + to.y) / 2;
    std::vector<int> lines;  // the blocks' upright frame lines
    int lastDark = -10;
    for (int x = from.x + 5; x < to.x - 5; ++x) {
      bool frame = true;
      for (int dy : {-10, -5, 0, 5, 10}) frame = frame && sonvera::testing::IsDarkPixel(picture.At(x, middle + dy));
      if (!frame) continue;
      if (x - lastDark > 1) lines.push_back(x);
      lastDark = x;
    }
    std::vector<Point> centres;
    for (size_t i = 0; i + 1 < lines.size(); i += 2) centres.push_back({(lines[i] + lines[i + 1]) / 2, middle});
    return centres;
  };
  auto assign = [&](const Point& a, const Point& b, int kind, const std::string& name) {
    const std::vector<Window> shown = ShownWindows();
    Drag(a.x, a.y, b.x, b.y);
    ASSERT_TRUE(WaitForNewUntitled(shown, 60, 40, 5000)) << "no tag menu after " << name;
    Key("Down", kind);  // 1 "Titel", 2 "Künstler", 3 "Album"
    Key("Return");
    Pause(500);
  };
  std::vector<Point> p = parts("tagnames-parts");
  ASSERT_GE(p.size(), 6u) << "the field shows no parts";
  ASSERT_NO_FATAL_FAILURE(assign(p[p.size() - 2], p[p.size() - 1], 1, "Erster Schein"));
  p = parts("tagnames-title");
  ASSERT_GE(p.size(), 5u);
  ASSERT_NO_FATAL_FAILURE(assign(p[p.size() - 3], p[p.size() - 2], 2, "Anna Berg"));
  p = parts("tagnames-artist");
  ASSERT_GE(p.size(), 4u);
  // "01" keeps the track number guessed at the start; the album folder.
  ASSERT_NO_FATAL_FAILURE(assign(p[p.size() - 4], p[p.size() - 4], 3, "Morgenlicht"));
  Screenshot("tagnames-assigned");
  // The list (7, 66) shows the file name (280 pixels), then "Album" (200),
  // "Tracknummer" (100), "Künstler" (200) and "Titel": a click on the second
  // row's title opens its editor, the typed title wins over the pattern.
  const Point list = layout.At(*dialog, 7, 66);
  Click(list.x + 1 + 280 + 200 + 100 + 200 + 50, list.y + 18 + 17 + 8);
  Pause(500);
  Key("End");
  Key("shift+Home");
  Type("Zweiter Glanz");
  Screenshot("tagnames-editing");
  Key("Return");
  Pause(500);
  Screenshot("tagnames-corrected");
  // The list's menu, its last entry "Weitere Optionen...": the expert
  // options, left with "Abbrechen".
  {
    const std::vector<Window> shown = ShownWindows();
    RightClick(list.x + 100, list.y + 120);
    ASSERT_TRUE(WaitForNewUntitled(shown, 60, 20, 5000)) << "no menu in the list";
    Key("Up");
    Key("Return");
    std::optional<Window> options = WaitForWindow("Erweiterte Formatierungsoptionen", 10000);
    ASSERT_TRUE(options) << "no expert options";
    Screenshot("tagnames-options");
    ClickItem(*options, {240, 118}, 183, 97, 50, 14);  // "Abbrechen"
    ASSERT_TRUE(WaitForWindowGone("Erweiterte Formatierungsoptionen", 5000));
  }
  ClickItem(*dialog, layout, 407, 279, 50, 14);  // "Übernehmen"
  ASSERT_TRUE(WaitForWindowGone("Titel-Info aus Dateinamen erstellen", 15000)) << "Übernehmen did not close";
  std::string tags;
  for (int i = 0; i < 50 && tags.find("tracknumber=1") == std::string::npos; ++i) {
    Pause(200);
    tags = Tags(first);
  }
  EXPECT_NE(std::string::npos, tags.find("tracknumber=1")) << tags;
  EXPECT_NE(std::string::npos, tags.find("title=Erster Schein\n")) << tags;
  EXPECT_NE(std::string::npos, tags.find("artist=Anna Berg\n")) << tags;
  EXPECT_NE(std::string::npos, tags.find("album=Morgenlicht\n")) << tags;
  EXPECT_NE(std::string::npos, Tags(album + "04 - Anna Berg - Vierte Stunde.mp3").find("title=Vierte Stunde\n"));
  EXPECT_NE(std::string::npos, Tags(album + "02 - Anna Berg - Zweiter Blick.mp3").find("title=Zweiter Glanz\n"))
      << Tags(album + "02 - Anna Berg - Zweiter Blick.mp3");
  // The library list shows the written titles.
  bool listed = false;
  for (int i = 0; i < 20 && !listed; ++i) {
    Pause(250);
    listed = ShowsText(Screenshot("tagnames-list"), artistCell());
  }
  EXPECT_TRUE(listed) << "the library list does not show the written artist";
  EXPECT_EQ(0u, s.Close());
  EXPECT_EQ(1, s.Count("SELECT 'N=' || COUNT(*) FROM T_Files WHERE C_Title = 'Dritter Weg';"));
  EXPECT_EQ(1, s.Count("SELECT 'N=' || COUNT(*) FROM T_Files WHERE C_Title = 'Zweiter Glanz';"));
}

// Untagged titles named after an artist the library knows from another
// album ("01 - Bruno Kalt - Erster Schein.mp3"): the tags-from-file-names
// dialog opened from their item menu proposes the artist column by itself,
// and "Übernehmen" writes it (python3-mutagen reads it back).
TEST(Workflow, TagsFromFileNamesProposeAnArtistTheLibraryKnows) {
  Session s("tagnames-known");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  const std::string album = s.Library() + "/Anna Berg/Morgenlicht/";
  const auto stripped = sonvera::testing::RunTool(
      {"/usr/bin/python3", "-c",
       "import os, sys\nfrom mutagen.id3 import ID3\n"
       "for n in sorted(os.listdir(sys.argv[1])):\n"
       "    if not n.endswith('.mp3'): continue\n"
       "    p = os.path.join(sys.argv[1], n)\n"
       "    ID3(p).delete(p)\n"
       "    os.rename(p, os.path.join(sys.argv[1], n[:5] + 'Bruno Kalt - ' + n[5:]))\n",
       album});
  ASSERT_EQ(0, stripped.exitCode) << stripped.out << stripped.err;
  const std::string first = album + "01 - Bruno Kalt - Erster Schein.mp3";
  ASSERT_TRUE(fs::exists(first));
  ASSERT_EQ(std::string::npos, Tags(first).find("artist=")) << Tags(first);
  ASSERT_NO_FATAL_FAILURE(ImportFromMenu(s, s.Library(), /*withChooser=*/false));
  ASSERT_TRUE(ListShows(s, kTitles, "tagnames-known-library")) << "the list does not show the imported titles";
  const Point top = ListRowPoint(s, 0), fourth = ListRowPoint(s, 3);
  Click(top.x, top.y);
  Click(fourth.x, fourth.y, "shift");
  const std::vector<Window> before = ShownWindows();
  RightClick(top.x, top.y);
  ASSERT_TRUE(WaitForNewUntitled(before, 60, 40, 5000)) << "no item menu";
  Key("Down", 10);
  Key("Right");
  Key("Return");
  std::optional<Window> dialog = WaitForWindow("Titel-Info aus Dateinamen erstellen", 10000);
  ASSERT_TRUE(dialog) << "no tags-from-file-names dialog";
  Pause(1000);
  Screenshot("tagnames-known-dialog");
  // Nothing assigned by hand: "Übernehmen" writes what the dialog proposed.
  const DialogLayout layout{520, 300};
  ClickItem(*dialog, layout, 407, 279, 50, 14);
  ASSERT_TRUE(WaitForWindowGone("Titel-Info aus Dateinamen erstellen", 15000)) << "Übernehmen did not close";
  std::string tags;
  for (int i = 0; i < 50 && tags.find("artist=") == std::string::npos; ++i) {
    Pause(200);
    tags = Tags(first);
  }
  EXPECT_NE(std::string::npos, tags.find("artist=Bruno Kalt\n")) << tags;
  EXPECT_NE(std::string::npos, tags.find("tracknumber=1")) << tags;
  EXPECT_NE(std::string::npos, Tags(album + "04 - Bruno Kalt - Vierte Stunde.mp3").find("artist=Bruno Kalt\n"));
  EXPECT_EQ(0u, s.Close());
}

TEST(Workflow, TheEmptyTagMarkerOfAnUntaggedTitleOpensTagsFromFileNames) {
  Session s("emptytag");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  // The first album's titles lose their tags: their rows show the file
  // names only.
  const std::string album = s.Library() + "/Anna Berg/Morgenlicht/";
  const auto stripped = sonvera::testing::RunTool(
      {"/usr/bin/python3", "-c",
       "import os, sys\nfrom mutagen.id3 import ID3\n"
       "for n in sorted(os.listdir(sys.argv[1])):\n"
       "    if n.endswith('.mp3'): ID3(os.path.join(sys.argv[1], n)).delete(os.path.join(sys.argv[1], n))\n",
       album});
  ASSERT_EQ(0, stripped.exitCode) << stripped.out << stripped.err;
  ASSERT_NO_FATAL_FAILURE(ImportFromMenu(s, s.Library(), /*withChooser=*/false));
  ASSERT_TRUE(ListShows(s, kTitles, "emptytag-library")) << "the list does not show the imported titles";
  // The mouse over the first (untagged) row's name: the marker's icon
  // (its orange ring) at the cell's right end; over a tagged row none.
  auto ringAt = [](const sonvera::testing::ScreenPicture& picture, const Rect& row) {
    std::optional<Point> found;
    for (int x = row.x; x < row.x + 700 && !found; ++x)
      for (int y = row.y; y < row.y + row.height && !found; ++y) {
        const long c = picture.At(x, y);
        if (sonvera::testing::ColourDistance(c, 0xFFBE3C) < 30 || sonvera::testing::ColourDistance(c, 0xC89646) < 30)
          found = Point{x, y};
      }
    return found;
  };
  int untagged = -1, tagged = -1;
  for (int row = 0; row < kTitles && (untagged < 0 || tagged < 0); ++row) {
    const Point at = ListRowPoint(s, row);
    MoveTo(at.x, at.y);
    Pause(600);
    const bool ring = ringAt(Screenshot("emptytag-hover-" + std::to_string(row)), ListRow(s, row)).has_value();
    if (ring && untagged < 0) untagged = row;
    if (!ring && tagged < 0) tagged = row;
  }
  ASSERT_GE(untagged, 0) << "no row shows the empty-tag icon";
  ASSERT_GE(tagged, 0) << "every row shows the empty-tag icon";
  const Point at = ListRowPoint(s, untagged);
  MoveTo(at.x, at.y);
  Pause(600);
  const std::optional<Point> icon = ringAt(Screenshot("emptytag-icon"), ListRow(s, untagged));
  ASSERT_TRUE(icon);
  // A click on it: the menu, its only entry for one title "Titel-Info aus
  // Dateinamen erstellen...", brings the dialog over the title's folder.
  const std::vector<Window> before = ShownWindows();
  MoveTo(icon->x + 4, at.y);
  Pause(300);
  Click(icon->x + 4, at.y);
  ASSERT_TRUE(WaitForNewUntitled(before, 60, 10, 5000)) << "no empty-tag menu";
  Screenshot("emptytag-menu");
  Key("Down");
  Key("Return");
  std::optional<Window> dialog = WaitForWindow("Titel-Info aus Dateinamen erstellen", 10000);
  ASSERT_TRUE(dialog) << "no tags-from-file-names dialog";
  Pause(500);
  const sonvera::testing::ScreenPicture shown = Screenshot("emptytag-dialog");
  // The list (7, 66) holds the folder's four titles: its fourth row has text.
  const DialogLayout layout{520, 300};
  const Point list = layout.At(*dialog, 7, 66);
  EXPECT_TRUE(ShowsText(shown, Rect{list.x + 4, list.y + 18 + 3 * 17, 200, 15})) << "the fourth title is missing";
  ClickItem(*dialog, layout, 463, 279, 50, 14);  // "Abbrechen"
  ASSERT_TRUE(WaitForWindowGone("Titel-Info aus Dateinamen erstellen", 10000));
  EXPECT_EQ(0u, s.Close());
}

TEST(Workflow, AutoNumberingFromATypedStart) {
  Session s("autonumber");
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "autonumber"));
  // The album's four titles, then the item menu's "Titel-Info aufräumen"
  // (its tenth item) and there "Titel automatisch durchnummerieren...".
  const Point top = ListRowPoint(s, 0), fourth = ListRowPoint(s, 3);
  Click(top.x, top.y);
  Click(fourth.x, fourth.y, "shift");
  const std::vector<Window> before = ShownWindows();
  RightClick(top.x, top.y);
  ASSERT_TRUE(WaitForNewUntitled(before, 60, 40, 5000)) << "no item menu";
  Key("Down", 10);
  Key("Right");
  Key("Down", 3);
  Key("Return");
  std::optional<Window> dialog = WaitForWindow("Automatische Nummerierung", 10000);
  ASSERT_TRUE(dialog) << "no auto-numbering dialog";
  // The start number's field has the focus with its text chosen; the file
  // names are numbered in front and become the titles.
  Type("3");
  Pause(500);
  Screenshot("autonumber-dialog");
  ClickItem(*dialog, {300, 250}, 187, 229, 50, 14);  // "Übernehmen"
  ASSERT_TRUE(WaitForWindowGone("Automatische Nummerierung", 15000)) << "Übernehmen did not close";
  const std::string album = s.Library() + "/Anna Berg/Morgenlicht/";
  const std::string first = album + "3 - Erster Schein.mp3";
  for (int i = 0; i < 50 && !fs::exists(first); ++i) Pause(200);
  for (const char* name : {"3 - Erster Schein.mp3", "4 - Zweiter Blick.mp3", "5 - Dritter Weg.mp3", "6 - Vierte Stunde.mp3"})
    EXPECT_TRUE(fs::exists(album + name)) << name;
  EXPECT_FALSE(fs::exists(album + "01 - Erster Schein.mp3"));
  const std::string tags = Tags(album + "4 - Zweiter Blick.mp3");
  EXPECT_NE(std::string::npos, tags.find("tracknumber=4")) << tags;
  EXPECT_NE(std::string::npos, tags.find("title=4 - Zweiter Blick\n")) << tags;
  EXPECT_NE(std::string::npos, tags.find("artist=Anna Berg\n")) << tags;
  Pause(1000);
  Screenshot("autonumber-list");
  EXPECT_EQ(0u, s.Close());
  EXPECT_EQ(1, s.Count("SELECT 'N=' || COUNT(*) FROM T_Files WHERE C_Title = '4 - Zweiter Blick';"));
}

TEST(Workflow, ConvertToMp3) {
  Session s("convert");
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "convert"));
  // "Quelle" (FLAC), the eighth row: the item menu's "Konvertieren" (its
  // fourteenth item), its submenu's "Markierte konvertieren...".
  const Point quelle = ListRowPoint(s, 7);
  ASSERT_TRUE(ItemMenu(quelle.x, quelle.y, 0));
  Key("Down", 14);
  Key("Right");
  Key("Return");
  std::optional<Window> encoder = WaitForWindow("Encoder-Einstellungen", 10000);
  ASSERT_TRUE(encoder) << "no encoder settings";
  Screenshot("convert-settings");
  {
    // The chosen encoder and format as the dialog shows them, read off the
    // screen.
    const auto read = ReadWindowText("convert-settings", *encoder);
    ASSERT_TRUE(read.ok) << read.error;
    for (const char* text : {"mp3 [LAME] (*.mp3)", "192 kBit", "Automatisch Ordner generieren", "Erweitert >>"})
      EXPECT_TRUE(sonvera::testing::TextShows(read.text, text)) << "the encoder settings do not show \"" << text
                                                                 << "\"; they read:\n" << read.text;
  }
  Key("Return");  // the default button, "Übernehmen": MP3 into the music folder
  const std::string mp3 = s.Home() + "/Music/Clara Fluss - Stille Wasser/01 - Quelle.mp3";
  std::string probe;
  for (int i = 0; i < 60; ++i) {
    Pause(500);
    const auto ffprobe = sonvera::testing::RunTool({"ffprobe", "-v", "error", "-show_entries",
                                                    "stream=codec_name,sample_rate,channels:format=duration:format_tags=title,artist",
                                                    "-of", "default=noprint_wrappers=1", mp3});
    probe = ffprobe.out;
    if (ffprobe.exitCode == 0 && probe.find("duration=") != std::string::npos &&
        std::atof(probe.c_str() + probe.find("duration=") + 9) > 9.5)
      break;
  }
  Screenshot("convert-done");
  EXPECT_NE(std::string::npos, probe.find("codec_name=mp3")) << probe;
  EXPECT_NE(std::string::npos, probe.find("channels=2")) << probe;
  const size_t at = probe.find("duration=");
  ASSERT_NE(std::string::npos, at) << probe;
  EXPECT_NEAR(10.0, std::atof(probe.c_str() + at + 9), 0.2) << probe;
  EXPECT_NE(std::string::npos, probe.find("title=Quelle")) << probe;
  EXPECT_NE(std::string::npos, probe.find("artist=Clara Fluss")) << probe;
  EXPECT_EQ(0u, s.Close());
}

TEST(Workflow, TheOptionsDialog) {
  Session s("options");
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "options"));
  ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 11));  // "Optionen"
  std::optional<Window> options = WaitForWindow("Optionen.*", 10000);
  ASSERT_TRUE(options) << "Datei -> Optionen opened nothing";
  const sonvera::testing::ScreenPicture first = Screenshot("options-first-page");
  // Its pages, one after the other with Ctrl+Tab: each looks different.
  Key("ctrl+Tab");
  Pause(500);
  const sonvera::testing::ScreenPicture second = Screenshot("options-second-page");
  EXPECT_GT(ChangedShare(first, second, options->rect), 0.02) << "Ctrl+Tab did not turn the page";
  Key("ctrl+Tab");
  Pause(500);
  Screenshot("options-third-page");
  Key("Escape");
  EXPECT_TRUE(WaitForWindowGone("Optionen.*", 10000)) << "Escape did not close the options";
  // "Hilfe -> Tipp des Tages" while its option is on: its check box
  // "Tipps bei jedem Start zeigen" (the box at the label's left end).
  const DialogLayout tipLayout{280, 150};
  auto tipCheckBox = [&](const std::string& name, Rect* where) {
    std::optional<sonvera::testing::ScreenPicture> shot;
    if (!s.Menu(mainwin::kMenuHelp, 4)) return shot;  // "\"Tipp des Tages\"-Dialog anzeigen"
    std::optional<Window> tip = WaitForWindow("Tipp des Tages", 10000);
    if (!tip) return shot;
    Pause(500);
    shot = Screenshot(name);
    const Point a = tipLayout.At(*tip, 10, 130), b = tipLayout.At(*tip, 22, 142);
    *where = Rect{a.x, a.y, b.x - a.x, b.y - a.y};
    ClickItem(*tip, tipLayout, 214, 128, 56, 14);  // "Schließen"
    EXPECT_TRUE(WaitForWindowGone("Tipp des Tages", 5000)) << "Schließen did not close the tip of the day";
    return shot;
  };
  Rect boxOn{};
  const std::optional<sonvera::testing::ScreenPicture> tipOn = tipCheckBox("options-tip-from-menu-on", &boxOn);
  ASSERT_TRUE(tipOn) << "Hilfe -> Tipp des Tages showed no tip";
  // Opened again, its first page ("Allgemeines"): "Tipp des Tages anzeigen"
  // switched off (a click on its label, 242 pixels down the sheet), OK
  // with Return; the next start shows no tip.
  ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 11));
  options = WaitForWindow("Optionen.*", 10000);
  ASSERT_TRUE(options) << "Datei -> Optionen opened nothing the second time";
  Click(options->rect.x + 100, options->rect.y + 242);
  Screenshot("options-tip-switched-off");
  Key("Return");
  EXPECT_TRUE(WaitForWindowGone("Optionen.*", 10000)) << "Return did not close the options";
  EXPECT_TRUE(s.Running());
  EXPECT_EQ(0u, s.Close());
  ASSERT_NO_FATAL_FAILURE(StartAgain(s, "options", /*tipOff=*/true));
  // The menu's command switches the tips at start on again and then opens
  // the tip: its check box shows ticked as it did before, and that is what
  // the next start does (the tip shows again).
  Rect boxOff{};
  const std::optional<sonvera::testing::ScreenPicture> tipOff = tipCheckBox("options-tip-from-menu-off", &boxOff);
  ASSERT_TRUE(tipOff) << "Hilfe -> Tipp des Tages showed no tip after the restart";
  int differing = 0, pixels = 0;
  for (int y = boxOff.y; y < boxOff.Bottom(); ++y)
    for (int x = boxOff.x; x < boxOff.Right(); ++x, ++pixels)
      differing += sonvera::testing::ColourDistance(tipOn->At(x - boxOff.x + boxOn.x, y - boxOff.y + boxOn.y),
                                                    tipOff->At(x, y)) > 60;
  EXPECT_LT(differing, pixels / 20) << "the check box differs from its ticked look (" << differing << " of "
                                    << pixels << " pixels)";
  EXPECT_EQ(0u, s.Close());
  ASSERT_NO_FATAL_FAILURE(StartAgain(s, "options-tip-on-again"));
  EXPECT_EQ(0u, s.Close());
}

TEST(Workflow, BrowseSearchFilterAndPage) {
  Session s("browse");
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "browse"));
  // The search field narrows the list as it is typed into; its "x" clears it.
  s.ClickInMain(mainwin::kSearch);
  Type("Berg");
  EXPECT_TRUE(ListShows(s, 4, "browse-search", 10)) << "the search did not narrow the list to Anna Berg's titles";
  s.ClickInMain({mainwin::kSearch.x + 134, mainwin::kSearch.y});  // "x"
  EXPECT_TRUE(ListShows(s, kTitles, "browse-search-cleared", 10)) << "x did not clear the search";
  // The keyboard: a click on the first row, End chooses the last row,
  // Home the first again, Page Down the last.
  auto chosen = [&](const sonvera::testing::ScreenPicture& p, int row) {
    const Rect r = ListRow(s, row);
    int blue = 0;
    for (int x = r.x; x < r.Right(); x += 4) {
      const long c = p.At(x, r.y + r.height / 2);
      blue += (c & 0xFF) > 0x90 && ((c >> 16) & 0xFF) < 0x80;
    }
    return blue * 4 > r.width / 2;
  };
  // The screen is judged until it shows the choice, for at most 5 s (a
  // loaded machine draws the list a moment after the key).
  auto shows = [&](const char* name, auto&& wanted) {
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);;) {
      const sonvera::testing::ScreenPicture p = Screenshot(name);
      if (wanted(p)) return true;
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  };
  const Point first = ListRowPoint(s, 0);
  Click(first.x, first.y);
  Key("End");
  EXPECT_TRUE(shows("browse-end", [&](const auto& p) { return chosen(p, kTitles - 1) && !chosen(p, 0); }))
      << "End did not choose the last row";
  Key("Home");
  EXPECT_TRUE(shows("browse-home", [&](const auto& p) { return chosen(p, 0) && !chosen(p, kTitles - 1); }))
      << "Home did not choose the first row";
  Key("Next");
  EXPECT_TRUE(shows("browse-page-down", [&](const auto& p) { return chosen(p, kTitles - 1); }))
      << "Page Down did not page to the last row";
  // The wheel over the list scrolls it and leaves the rows shown.
  Wheel(first.x, first.y + 100, 3);
  Wheel(first.x, first.y + 100, -3);
  EXPECT_TRUE(ListShows(s, kTitles, "browse-wheel", 5));
  // The filter: its genre, artist and album lists above the library list,
  // each with "Alle" first. A genre narrows the titles and the other two
  // lists to what it holds: "Rock" is Bruno Kalt's "Nordwind".
  s.ClickInMain({679, 46});  // "Filter"
  constexpr ListPlace kGenres{299, 118, 17}, kArtists{552, 118, 17}, kAlbums{794, 118, 17}, kFiltered{330, 268, 17};
  EXPECT_TRUE(ListShows(s, 5, "browse-filter", 10, kGenres)) << "no genre list with its four genres";
  // The genre list's empty part below its rows, in the skin's look.
  ExpectSkinGround(Screenshot("browse-filter-ground"), {s.Main().rect.x + 270, s.Main().rect.y + 205, 150, 20},
                   "FTFVSingleFilterDlg.ini", "IDC_DB_FILTER_LISTBOX", "the genre list");
  EXPECT_TRUE(ListShows(s, kTitles, "browse-filter", 10, kFiltered));
  // The column titles of the genre list and of the library list below the
  // pane on the skin's header ground (both were light once the pane
  // opened).
  {
    const sonvera::testing::ScreenPicture p = Screenshot("browse-filter-headers");
    const long filterHeader = SkinListGround("FTFVSingleFilterDlg.ini", "IDC_DB_FILTER_LISTBOX", "headerBackgroundColor");
    const long libraryHeader = SkinListGround("TabViewDB.ini", "IDC_MYLIST_DBV_FILES", "headerBackgroundColor");
    ASSERT_GE(filterHeader, 0) << "no headerBackgroundColor in [IDC_DB_FILTER_LISTBOX]";
    ASSERT_GE(libraryHeader, 0) << "no headerBackgroundColor in [IDC_MYLIST_DBV_FILES]";
    EXPECT_EQ(CommonestColour(p, {s.Main().rect.x + 300, s.Main().rect.y + 95, 100, 6}), filterHeader)
        << "the genre list's column titles are not on the skin's header ground";
    EXPECT_EQ(CommonestColour(p, {s.Main().rect.x + 300, s.Main().rect.y + 246, 100, 6}), libraryHeader)
        << "the library list's column titles are not on the skin's header ground with the filter pane open";
  }
  const Point rock = ListRowPoint(s, 4, kGenres);
  Click(rock.x, rock.y);
  EXPECT_TRUE(ListShows(s, 3, "browse-filter-rock", 10, kFiltered)) << "the genre did not narrow the titles";
  EXPECT_TRUE(ListShows(s, 2, "browse-filter-rock", 5, kArtists)) << "the genre did not narrow the artists";
  EXPECT_TRUE(ListShows(s, 2, "browse-filter-rock", 5, kAlbums)) << "the genre did not narrow the albums";
  {
    // The library list's lower edge below its three rows: the skin's dark
    // frame, no light sunken edge of a list without a ground picture.
    const sonvera::testing::ScreenPicture p = Screenshot("browse-filter-frame");
    int light = 0;
    for (int y = s.Main().rect.y + 406; y < s.Main().rect.y + 418; ++y)
      for (int x = s.Main().rect.x + 298; x < s.Main().rect.x + 598; ++x) {
        const long c = p.At(x, y);
        light += ((c >> 16) & 0xFF) > 160 && ((c >> 8) & 0xFF) > 160 && (c & 0xFF) > 160;
      }
    EXPECT_EQ(light, 0) << "the library list's frame has light pixels";
  }
  EXPECT_EQ(0u, s.Close());
}

}  // namespace

// The explorer ("Meine Laufwerke") on the album's folder: a file renamed
// and another deleted through the list's item menu.
TEST(Workflow, ExplorerRenameAndDelete) {
  Session s("explorer");
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "explorer"));
  // "Meine Laufwerke" opens the explorer in the home's music folder; the
  // folder tree's "Musiksammlung", then the list's first folder twice
  // (artist, album).
  ASSERT_NO_FATAL_FAILURE(OpenTheFirstAlbumsFolder(s, "explorer"));
  const Point row = s.InMain({520, 82});
  const sonvera::testing::ScreenPicture albumShot = Screenshot("explorer-album");
  // Each row of the file list, the chosen first one too, shows its title and
  // its type once, as tesseract reads them (a file name drawn over the
  // title reads as neither).
  {
    // (The search starts inside the first row, which the steps above click,
    // below the header's band.)
    const int first = SelectedRowMiddle(albumShot, s.InMain({700, 0}).x, row.y - 8, row.y + 120);
    ASSERT_GT(first, 0) << "the explorer's file list shows no chosen row";
    const char* const titles[] = {"Erster Schein", "Zweiter Blick", "Dritter Weg", "Vierte Stunde"};
    for (int r = 0; r < 4; ++r) {
      const std::string line =
          ReadTextLine("explorer-album", {s.InMain({505, 0}).x, first - 8 + r * mainwin::kRowHeight, 440, 16});
      EXPECT_TRUE(ReadsInOrder(line, {titles[r], "mp3"})) << "the explorer's row " << r << " reads \"" << line << "\"";
    }
  }
  // The file list's empty part below the album's files and the folder
  // tree, each in the skin's look.
  ExpectSkinGround(albumShot, {s.Main().rect.x + 520, s.Main().rect.y + 250, 400, 200}, "TabViewExplorer.ini",
                   "IDC_EXPLORER_LIST", "the explorer's file list");
  ExpectSkinGround(albumShot, {s.Main().rect.x + 270, s.Main().rect.y + 80, 190, 400}, "TabViewExplorer.ini",
                   "IDC_MYLIST_DTTREE", "the explorer's folder tree");
  const std::string album = s.Library() + "/Anna Berg/Morgenlicht/";
  // The first file's item menu: "Umbenennen" (its fifteenth item); the
  // name dialog's text is chosen, typed over, OK.
  Click(row.x, row.y);
  RightClick(row.x, row.y);
  Pause(800);
  Key("Down", 15);
  Screenshot("explorer-menu");
  std::vector<Window> before = ShownWindows();
  Key("Return");
  std::optional<Window> name = WaitForNewDialog(s, before);
  Screenshot("explorer-rename");
  ASSERT_TRUE(name) << "no name dialog";
  Type("Erstes Licht");
  Key("Return");
  EXPECT_TRUE(WaitForFile(album + "Erstes Licht.mp3")) << "the file was not renamed";
  EXPECT_FALSE(fs::exists(album + "01 - Erster Schein.mp3"));
  Pause(1000);
  Screenshot("explorer-renamed");
  // The (new) first row, "02 - Zweiter Blick.mp3": "Löschen" (the next item).
  Click(row.x, row.y);
  RightClick(row.x, row.y);
  Pause(800);
  Key("Down", 16);
  Key("Return");
  // The shell's question comes first; the file stays until it is answered.
  std::optional<Window> question = WaitForWindow("L\xc3\xb6schen von Dateien best\xc3\xa4tigen", 10000);
  Screenshot("explorer-delete-question");
  ASSERT_TRUE(question) << "Löschen did not ask";
  EXPECT_TRUE(fs::exists(album + "02 - Zweiter Blick.mp3")) << "the file went before the question was answered";
  Key("Return");  // "Ja"
  EXPECT_TRUE(WaitForWindowGone("L\xc3\xb6schen von Dateien best\xc3\xa4tigen", 5000));
  for (int i = 0; i < 50 && fs::exists(album + "02 - Zweiter Blick.mp3"); ++i) Pause(100);
  EXPECT_FALSE(fs::exists(album + "02 - Zweiter Blick.mp3")) << "the file was not deleted";
  Pause(1000);
  Screenshot("explorer-deleted");
  // "Ausschneiden" of the (new) first row's item menu, then, in the folder
  // tree's "Musiksammlung", Ctrl+V on the second artist's folder: the file
  // moves there.
  ASSERT_TRUE(ItemMenu(row.x, row.y, 20));
  Pause(500);
  // The tree, above the adviser pane, has scrolled to keep the open album
  // in sight: "Musiksammlung" is two rows above its highlighted row.
  const Point treeAgain = ExplorerTreeRow(s, -2, "explorer-cut");
  ASSERT_GT(treeAgain.y, 0) << "the tree shows no highlighted album";
  Click(treeAgain.x, treeAgain.y);
  Pause(1500);
  const Point second = s.InMain({520, 82 + 17});
  Click(second.x, second.y);
  Screenshot("explorer-paste-target");
  Key("ctrl+v");
  EXPECT_TRUE(WaitForFile(s.Library() + "/Bruno Kalt/03 - Dritter Weg.mp3")) << "Ctrl+V did not paste the cut file";
  Pause(1000);
  Screenshot("explorer-pasted");
  EXPECT_FALSE(fs::exists(album + "03 - Dritter Weg.mp3")) << "the cut file stayed";
  EXPECT_EQ(0u, s.Close());
}

// The Audio FX window from the console's "EQ": its equaliser presets open
// as a list below their field, from its left edge, and a click on an entry
// chooses it; Down and Return choose another.
TEST(Workflow, TheEqualiserPresetsOpenBelowTheirFieldAndChoose) {
  Session s("eq-presets");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  s.ClickInMain({359, 640});  // "EQ"
  std::optional<Window> fx = WaitForWindow("Audio FX", 10000);
  ASSERT_TRUE(fx) << "EQ opened no Audio FX window";
  Pause(1000);
  // The presets field (its face from 88 to 226, its bottom at 73 in the
  // window, below the skin's 24-pixel caption bar), its arrow at the right.
  const Rect face{fx->rect.x + 93, fx->rect.y + 55, 110, 16};
  EXPECT_FALSE(ShowsText(Screenshot("eq-presets-window"), face)) << "the presets field shows a preset already";
  const std::vector<Window> before = ShownWindows();
  Click(fx->rect.x + 218, fx->rect.y + 62);
  std::optional<Window> list = WaitForNewUntitled(before, 60, 60, 5000);
  Screenshot("eq-presets-list");
  ASSERT_TRUE(list) << "the presets list did not open";
  EXPECT_NEAR(list->rect.x, fx->rect.x + 88, 3) << "the list does not start at the field's left edge";
  EXPECT_NEAR(list->rect.y, fx->rect.y + 73, 3) << "the list does not open below the field";
  // The third entry, "Rock".
  Click(list->rect.x + 40, list->rect.y + 35);
  for (int i = 0; i < 30 && WindowRect(list->id).width > 0; ++i) Pause(100);
  EXPECT_EQ(0, WindowRect(list->id).width) << "a click on an entry did not close the list";
  Pause(500);
  EXPECT_TRUE(ShowsText(Screenshot("eq-presets-chosen"), face)) << "the clicked preset is not shown";
  // Opened again: Down to "Kein" (the first entry), Return.
  const sonvera::testing::ScreenPicture rock = Screenshot("eq-presets-rock");
  Click(fx->rect.x + 218, fx->rect.y + 62);
  Pause(800);
  Key("Down");
  Key("Return");
  Pause(800);
  const sonvera::testing::ScreenPicture none = Screenshot("eq-presets-keyboard");
  EXPECT_GT(ChangedShare(rock, none, face), 0.01) << "Return did not choose the entry";
  EXPECT_EQ(0u, s.Close());
}

// The library list's header and status line: the status names the length
// and size of the listed titles; a click on a column's header sorts by it
// and marks it; the header's menu (a right click on a column or on the
// room right of the last one) is the column chooser, and a column chosen
// there shows.
TEST(Workflow, TheLibraryListsHeaderAndStatus) {
  Session s("header");
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "header"));
  const Rect main = s.Main().rect;
  auto inMain = [&](int x, int y, int width, int height) { return Rect{main.x + x, main.y + y, width, height}; };
  // "12 Titel  /  2 Minute(n) 0 Sekunde(n)  /  ...": text beyond the count.
  Pause(1000);
  sonvera::testing::ScreenPicture p = Screenshot("header-status");
  EXPECT_TRUE(ShowsText(p, inMain(mainwin::kStatus.x + 134, mainwin::kStatus.y, 180, mainwin::kStatus.height)))
      << "the status names no length and size of the listed titles";
  // "Künstler": the rows sorted by artist, its header cell marked.
  const Rect artistCell = inMain(476, 65, 155, 13);
  const Point artist = s.InMain({516, 72});
  const Point away = s.InMain({700, 400});
  MoveTo(away.x, away.y);
  const sonvera::testing::ScreenPicture unsorted = Screenshot("header-unsorted");
  Click(artist.x, artist.y);
  MoveTo(away.x, away.y);
  Pause(1500);
  const sonvera::testing::ScreenPicture sorted = Screenshot("header-sorted");
  EXPECT_GT(ChangedShare(unsorted, sorted, artistCell), 0.01) << "the sorted column's header shows no sort mark";
  // The room right of the last column: its menu opens, the chooser of
  // the column titles (narrower than the list's item menu of commands).
  constexpr int kChooserWidth = 220;
  std::vector<Window> before = ShownWindows();
  const Point end = s.InMain({974, 72});
  RightClick(end.x, end.y);
  std::optional<Window> chooser = WaitForNewUntitled(before, 60, 40, 5000);
  Screenshot("header-end-menu");
  EXPECT_TRUE(chooser && chooser->rect.width < kChooserWidth) << "the header's end cell opens no column chooser";
  Key("Escape");
  Pause(500);
  // A right click on "Genre": the chooser; its "Pfad" entry adds the files'
  // paths as a column behind the last one.
  const Rect newColumnRows = inMain(966, 82, 24, 200);
  const Point genre = s.InMain({840, 72});
  before = ShownWindows();
  RightClick(genre.x, genre.y);
  chooser = WaitForNewUntitled(before, 60, 40, 5000);
  Screenshot("header-menu");
  ASSERT_TRUE(chooser && chooser->rect.width < kChooserWidth) << "the header's menu opens no column chooser";
  Key("Down", 19);  // the entries by their texts: "Album", "Bitratentyp", ... "Pfad"
  Screenshot("header-menu-path");
  Key("Return");
  MoveTo(away.x, away.y);
  Pause(1000);
  p = Screenshot("header-path-column");
  EXPECT_GT(ChangedShare(sorted, p, newColumnRows), 0.05) << "the chosen column does not show";
  EXPECT_EQ(0u, s.Close());
}

// The adviser pane below the library's list: before a title is chosen its
// header names none ("keine Angabe" in the skin's grey) and its strip says
// that no title is chosen; a click on a title puts the title into the
// header in the skin's light title colour and the strip goes on to the
// title's recommendations (or says it is not analysed yet).
TEST(Workflow, TheAdviserPaneFollowsTheChosenTitle) {
  Session s("adviser");
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "adviser"));
  const Rect main = s.Main().rect;
  auto inMain = [&](int x, int y, int width, int height) { return Rect{main.x + x, main.y + y, width, height}; };
  // The pane's places at the window's first size: its header line, the
  // header's title and artist after "Empfehlungen zu", its strip.
  const Rect header = inMain(mainwin::kAdviserHeader.x, mainwin::kAdviserHeader.y, mainwin::kAdviserHeader.width,
                             mainwin::kAdviserHeader.height);
  const Rect names = inMain(mainwin::kAdviserHeader.x + 104, mainwin::kAdviserHeader.y,
                            mainwin::kAdviserHeader.width - 104, mainwin::kAdviserHeader.height);
  const Rect strip = inMain(mainwin::kAdviserStrip.x, mainwin::kAdviserStrip.y, mainwin::kAdviserStrip.width,
                            mainwin::kAdviserStrip.height);
  // The skin's header title colour (LirumCore.ini [ExternWND] colorParam).
  auto showsTitleColour = [](const sonvera::testing::ScreenPicture& p, const Rect& where) {
    for (int y = where.y; y < where.y + where.height; ++y)
      for (int x = where.x; x < where.x + where.width; ++x) {
        const long c = p.At(x, y);
        if (c >= 0 && std::abs(((c >> 16) & 0xFF) - 235) <= 8 && std::abs(((c >> 8) & 0xFF) - 238) <= 8 &&
            std::abs((c & 0xFF) - 245) <= 8)
          return true;
      }
    return false;
  };
  const Point away = s.InMain({700, 300});
  MoveTo(away.x, away.y);
  Pause(1000);
  const sonvera::testing::ScreenPicture before = Screenshot("adviser-before");
  EXPECT_TRUE(ShowsText(before, header)) << "the pane shows no header line";
  EXPECT_FALSE(showsTitleColour(before, names)) << "the header names a title before one is chosen";
  EXPECT_TRUE(ShowsText(before, strip)) << "the strip does not say that no title is chosen";

  const Point first = ListRowPoint(s, 0);
  Click(first.x, first.y);
  MoveTo(away.x, away.y);
  bool named = false;
  sonvera::testing::ScreenPicture after;
  for (int i = 0; i < 20 && !named; ++i) {
    Pause(500);
    after = Screenshot("adviser-chosen");
    named = showsTitleColour(after, names);
  }
  EXPECT_TRUE(named) << "the header does not name the chosen title";
  EXPECT_GT(ChangedShare(before, after, strip), 0.003) << "the strip still says that no title is chosen";
  EXPECT_EQ(0u, s.Close());
}

// The 3D view greets the user before its first use while the library's
// songs still wait for their analysis: "Panorama" on the library page's
// bar shows "Willkommen zum Panorama"; "Panorama jetzt starten" closes it
// and the program goes on.
TEST(Workflow, TheThreeDViewGreetsBeforeItsFirstUse) {
  Session s("panorama-welcome");
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "panorama-welcome"));
  const Point panorama = s.InMain({730, 46});  // the bar's "Panorama" radio
  Click(panorama.x, panorama.y);
  const std::optional<Window> greeting = WaitForWindow("Willkommen zum Panorama", 15000);
  ASSERT_TRUE(greeting) << "entering the 3D view greeted nobody";
  Pause(800);
  Screenshot("panorama-welcome");
  {
    const auto read = ReadWindowText("panorama-welcome", *greeting);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_TRUE(sonvera::testing::TextShows(read.text, "Was wollen Sie tun")) << "the greeting reads:\n" << read.text;
  }
  // "Panorama jetzt starten", the right one of the two buttons at the bottom.
  Click(greeting->rect.x + greeting->rect.width - 87, greeting->rect.y + greeting->rect.height - 25);
  EXPECT_TRUE(WaitForWindowGone("Willkommen zum Panorama", 10000))
      << "the greeting stays; it lies at " << greeting->rect.x << "," << greeting->rect.y << " "
      << greeting->rect.width << "x" << greeting->rect.height;
  Pause(1500);
  EXPECT_TRUE(s.Running());
  EXPECT_EQ(0u, s.Close());
}

// "Datenbank -> Musiksammlung analysieren" over a library of titles long
// enough to be analysed (fifteen seconds): afterwards a chosen title's
// adviser strip holds song blocks (a block's title at the strip's left,
// where the empty state's centred message never reaches), and a click on
// the first block's cover plays its song as a preview; a block's title
// selects its song in the list, its artist line filters the library by
// the artist and its favourite mark makes the song a favourite.
TEST(Workflow, TheAdviserListsAnAnalysedTitlesSongsAndPlaysOne) {
  Session s("adviser-blocks");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  // The installation's configuration ("Installation.ini", made by the
  // first start) switches the adviser's list export on for the next start.
  ASSERT_EQ(0u, s.Close());
  ASSERT_NO_FATAL_FAILURE(AppendToInstallationIni(s, "\r\n[LIRUM]\r\nCtrlSaveList=1\r\n"));
  ASSERT_NO_FATAL_FAILURE(StartAgain(s, "adviser-blocks"));
  const std::string folder = s.Home() + "/Lang";
  fs::create_directories(folder);
  constexpr int kSongs = 6;
  for (int i = 0; i < kSongs; ++i) {
    const std::string file = folder + "/Klang " + std::to_string(i + 1) + ".flac";
    const auto sox = sonvera::testing::RunTool({"sox", "-n", "-r", "44100", "-c", "2", file, "synth", "15", "sine",
                                                std::to_string(300 + 20 * i), "vol", "0.5"});
    ASSERT_EQ(sox.exitCode, 0) << sox.err;
    const auto tag = sonvera::testing::RunTool(
        {"/usr/bin/python3", "-c",
         "import sys, mutagen.flac\nf = mutagen.flac.FLAC(sys.argv[1])\n"
         "f['title'] = sys.argv[2]; f['artist'] = 'Ida Hall'; f['album'] = 'Langsam'; f.save()",
         file, "Klang " + std::to_string(i + 1)});
    ASSERT_EQ(tag.exitCode, 0) << tag.err;
  }
  ASSERT_NO_FATAL_FAILURE(ImportFromMenu(s, folder, /*withChooser=*/false));
  ASSERT_TRUE(ListShows(s, kSongs, "adviser-blocks-library")) << "the list does not show the imported titles";
  std::vector<Window> before = ShownWindows();
  s.ClickInMain(mainwin::kMenuMyMusic);
  ASSERT_TRUE(WaitForNewUntitled(before, 60, 40, 5000)) << "Meine Musik opened no menu";
  Key("Down", 13);  // "Musiksammlung analysieren"
  Screenshot("adviser-blocks-menu");
  before = ShownWindows();
  Key("Return");
  // A question before the analysis starts is answered "Ja" (Return).
  if (std::optional<Window> question = WaitForNewDialog(s, before, 3000)) {
    Screenshot("adviser-blocks-question");
    Key("Return");
  }
  Pause(1000);
  Screenshot("adviser-blocks-analysing");
  const Rect main = s.Main().rect;
  // The start of the first block's title and artist lines: the empty
  // state's message, centred, reaches neither.
  const Rect firstBlock{main.x + mainwin::kAdviserStrip.x + 100, main.y + mainwin::kAdviserStrip.y, 36, 36};
  const Point away = s.InMain({700, 300});
  const Point first = ListRowPoint(s, 0), second = ListRowPoint(s, 1);
  bool blocks = false;
  for (int i = 0; i < 8 && !blocks; ++i) {
    // Choosing another title and back asks the adviser again, while the
    // analysis may still run; its answer gets ten seconds.
    Click(second.x, second.y);
    Pause(700);
    Click(first.x, first.y);
    MoveTo(away.x, away.y);
    for (int wait = 0; wait < 20 && !blocks; ++wait) {
      Pause(500);
      blocks = ShowsText(Screenshot("adviser-blocks-strip"), firstBlock);
    }
  }
  ASSERT_TRUE(blocks) << "the analysed title's strip shows no song blocks";
  // The first block's cover (left of its texts) plays the song.
  const Point cover{main.x + mainwin::kAdviserStrip.x + 50, main.y + mainwin::kAdviserStrip.y + 44};
  Click(cover.x, cover.y);
  for (int i = 0; i < 100 && SoundSeconds(s.SoundFile()) < 0.5; ++i) Pause(100);
  EXPECT_TRUE(Sounding(s, 1500)) << "the click on the block's cover played nothing";
  Screenshot("adviser-blocks-playing");
  // The second block's title selects its song in the library's list; the
  // adviser keeps its reference song (the header stays).
  const Rect header = {main.x + mainwin::kAdviserHeader.x, main.y + mainwin::kAdviserHeader.y,
                       mainwin::kAdviserHeader.width, mainwin::kAdviserHeader.height};
  const sonvera::testing::ScreenPicture unselected = Screenshot("adviser-blocks-before-title");
  const Point title{main.x + mainwin::kAdviserStrip.x + 362, main.y + mainwin::kAdviserStrip.y + 11};
  Click(title.x, title.y);
  Pause(1500);
  MoveTo(away.x, away.y);
  const sonvera::testing::ScreenPicture selected = Screenshot("adviser-blocks-title");
  const Point rowGround = s.InMain({mainwin::kListX + 70, mainwin::kFirstRowY});
  const long selection = unselected.At(rowGround.x, rowGround.y);
  EXPECT_EQ(selected.At(rowGround.x, rowGround.y + mainwin::kRowHeight), selection)
      << "the title did not select its song (Klang 2) in the list";
  EXPECT_NE(selected.At(rowGround.x, rowGround.y), selection) << "the chosen title stays selected";
  EXPECT_EQ(ChangedShare(unselected, selected, header), 0.0) << "the adviser changed its reference song";
  // The first block's artist line shows the library filtered by the
  // artist: the filter panes open above the list.
  const Point artist{main.x + mainwin::kAdviserStrip.x + 112, main.y + mainwin::kAdviserStrip.y + 31};
  Click(artist.x, artist.y);
  Pause(1500);
  MoveTo(away.x, away.y);
  const Rect filterPanes{main.x + 260, main.y + 70, 720, 170};
  EXPECT_GT(ChangedShare(selected, Screenshot("adviser-blocks-artist"), filterPanes), 0.2)
      << "the artist line showed no filter of the library";
  // The first block's favourite mark (below its texts) marks its song as
  // a favourite in the library: "Lieblingstitel" lists it.
  const Point mark{main.x + mainwin::kAdviserStrip.x + 100, main.y + mainwin::kAdviserStrip.y + 70};
  Click(mark.x, mark.y);
  Pause(1000);
  MoveTo(away.x, away.y);
  Screenshot("adviser-blocks-marked");
  s.ClickInMain(mainwin::kFavouriteSongsNode);
  constexpr ListPlace kFavourites{817, 89, 17};  // the pane on the right
  EXPECT_TRUE(ListShows(s, 1, "adviser-blocks-favourites", 10, kFavourites))
      << "Lieblingstitel does not list the marked song";
  // A right click on the strip exports its list: the file dialog takes the
  // name, "Show this file?" is answered "Nein". The file is UTF-16LE with
  // its byte-order mark and CR LF (iconv reads it) and holds the blocks'
  // texts, the marked song's first.
  const std::string exported = s.Home() + "/Empfehlungen.txt";
  RightClick(cover.x, cover.y);
  ASSERT_TRUE(WaitForWindow("Speichern unter", 10000)) << "the right click asked for no file";
  Screenshot("adviser-blocks-export-dialog");
  Type(Session::Mapped(exported));
  Key("Return");
  ASSERT_TRUE(WaitForWindowGone("Speichern unter", 10000)) << "Return did not take the file";
  Pause(1000);
  Screenshot("adviser-blocks-export-question");
  Key("n");
  Pause(500);
  std::string bytes;
  {
    std::ifstream in(exported, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_GE(bytes.size(), 2u) << "no export file";
  EXPECT_EQ(bytes.substr(0, 2), "\xff\xfe") << "the export has no UTF-16LE byte-order mark";
  const auto text = sonvera::testing::RunTool({"iconv", "-f", "UTF-16LE", "-t", "UTF-8", exported});
  EXPECT_EQ(text.exitCode, 0) << text.err;
  EXPECT_EQ(text.out.rfind("\xef\xbb\xbf\r\n\t\t################# NEW CAPTION #################\r\n\r\n"
                           "Titel: \"Klang 1\"\r\nK\xc3\xbcnstler: \"Ida Hall\"\r\nLabel: \"Langsam\"\r\n" +
                               std::string(58, '#') + "\r\nTitel: \"Klang ",
                           0),
            0u)
      << text.out;
  EXPECT_EQ(0u, s.Close());
}

// "Datei -> Playliste importieren..." with an M3U of three library titles:
// the playlist lists them with the library's titles and artists, not as
// bare file names.
TEST(Workflow, AnImportedM3uListsTheLibrarysTitles) {
  Session s("m3u");
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "m3u"));
  const std::string list = s.Home() + "/Abend.m3u";
  {
    std::ofstream out(list);
    out << "#EXTM3U\r\n";
    for (const char* file : {"/Anna Berg/Morgenlicht/01 - Erster Schein.mp3",
                             "/Anna Berg/Morgenlicht/02 - Zweiter Blick.mp3", "/Bruno Kalt/Nordwind/01 - Eisfeld.mp3"})
      out << Session::Mapped(s.Library() + file) << "\r\n";
  }
  ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 6));  // "Playliste importieren..."
  ASSERT_TRUE(WaitForWindow("Importiere Playliste", 10000)) << "no file dialog";
  Screenshot("m3u-dialog");
  Type(Session::Mapped(list));
  Key("Return");
  ASSERT_TRUE(WaitForWindowGone("Importiere Playliste", 10000)) << "Return did not take the file";
  // The playlist pane on the right: its three rows, and the artist column
  // beside the titles shows the library's artists.
  constexpr ListPlace kPlaylist{817, 89, 17};
  EXPECT_TRUE(ListShows(s, 3, "m3u-imported", 10, kPlaylist)) << "the playlist does not list the three titles";
  const sonvera::testing::ScreenPicture p = Screenshot("m3u-imported");
  const Rect main = s.Main().rect;
  for (int row = 0; row < 3; ++row)
    EXPECT_TRUE(ShowsText(p, Rect{main.x + 963, main.y + kPlaylist.firstY - 6 + row * kPlaylist.rowHeight, 24, 12}))
        << "row " << row << " shows no artist";
  EXPECT_EQ(0u, s.Close());
}

// The program's playlist files anywhere in the home.
std::vector<std::string> PlaylistFilesOf(const Session& s) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(s.Home(), ec))
    if (entry.path().extension() == ".ovpl") names.push_back(entry.path().string());
  return names;
}

// "Automatische Playliste erzeugen..." from a title's item menu
// ("Playliste", its first entry), over a library of short titles (fifteen
// seconds, long enough to be analysed): the library's size question is
// answered "Nein", the generator's dialog taken as it is (titles of two to
// eight minutes); no other title fits, the user is told so, and the try
// leaves no playlist of the chosen title alone.
// Files whose headers do not carry their length the usual way: a WAV file
// written to a pipe (its sizes left at 0xFFFFFFFF) and fragmented MP4s
// whose movie atom holds none of the samples or, written to a pipe, only
// the first fragment's. Imported, the library keeps the
// lengths ffprobe measures (within a tenth of a second).
TEST(Workflow, ImportedRecordingsKeepTheLengthsTheirFilesHold) {
  Session s("recording-lengths");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  const std::string folder = s.Home() + "/Mitschnitte";
  fs::create_directories(folder);
  const std::string tone = "ffmpeg -v error -f lavfi -i sine=frequency=440:sample_rate=44100 -t 12";
  const std::vector<std::pair<std::string, std::string>> files = {
      {"Mitschnitt.wav", tone + " -ac 2 -c:a pcm_s16le -f wav - | cat > \"$0\""},
      {"Fragmente.m4a", tone + " -ac 2 -c:a aac -movflags +frag_keyframe+empty_moov -y \"$0\""},
      {"Gestreamt.m4a", tone + " -ac 2 -c:a aac -movflags +frag_keyframe -frag_duration 1000000 -f mp4 - | cat > \"$0\""},
  };
  std::vector<double> seconds;
  for (const auto& file : files) {
    const std::string path = folder + "/" + file.first;
    const auto made = sonvera::testing::RunTool({"sh", "-c", file.second, path});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const auto probed = sonvera::testing::RunTool(
        {"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1:nk=1", path});
    ASSERT_EQ(probed.exitCode, 0) << probed.err;
    seconds.push_back(std::atof(probed.out.c_str()));
    ASSERT_GT(seconds.back(), 11.0) << file.first;
  }
  ASSERT_NO_FATAL_FAILURE(ImportFromMenu(s, folder, /*withChooser=*/false));
  EXPECT_TRUE(ListShows(s, int(files.size()), "recording-lengths-library")) << "the list does not show the files";
  EXPECT_EQ(0u, s.Close());
  for (size_t i = 0; i < files.size(); ++i) {
    const long long low = (long long)((seconds[i] - 0.1) * 1e7), high = (long long)((seconds[i] + 0.1) * 1e7);
    EXPECT_EQ(1, s.Count("SELECT 'N=' || COUNT(*) FROM T_Files F JOIN T_Filename N ON N.C_FilenameID = "
                         "F.C_RefFilenameID JOIN T_StreamInfo I ON I.C_RefFileID = F.C_FileID WHERE N.C_Filename = '" +
                         files[i].first + "' AND I.C_Streamlen BETWEEN " + std::to_string(low) + " AND " +
                         std::to_string(high) + ";"))
        << files[i].first << ": the library holds another length than ffprobe's " << seconds[i] << " s; "
        << s.Query("SELECT I.C_Streamlen FROM T_Files F JOIN T_Filename N ON N.C_FilenameID = F.C_RefFilenameID "
                   "JOIN T_StreamInfo I ON I.C_RefFileID = F.C_FileID WHERE N.C_Filename = '" +
                   files[i].first + "';");
  }
}

TEST(Workflow, AnAutomaticPlaylistThatFindsNoOtherTitleLeavesNone) {
  Session s("autolist");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  const std::string folder = s.Home() + "/Kurz";
  fs::create_directories(folder);
  constexpr int kShort = 8;
  for (int i = 0; i < kShort; ++i) {
    const std::string file = folder + "/Ton " + std::to_string(i + 1) + ".flac";
    const auto sox = sonvera::testing::RunTool(
        {"sox", "-n", "-r", "44100", "-c", "2", file, "synth", "15", "sine", std::to_string(220 + 70 * i)});
    ASSERT_EQ(sox.exitCode, 0) << sox.err;
    const auto tag = sonvera::testing::RunTool(
        {"/usr/bin/python3", "-c",
         "import sys, mutagen.flac\nf = mutagen.flac.FLAC(sys.argv[1])\n"
         "f['title'] = sys.argv[2]; f['artist'] = 'Eva Klang'; f['album'] = 'Kurzweil'; f.save()",
         file, "Ton " + std::to_string(i + 1)});
    ASSERT_EQ(tag.exitCode, 0) << tag.err;
  }
  ASSERT_NO_FATAL_FAILURE(ImportFromMenu(s, folder, /*withChooser=*/false));
  ASSERT_TRUE(ListShows(s, kShort, "autolist-library")) << "the list does not show the imported titles";
  const Point first = ListRowPoint(s, 0);
  ASSERT_TRUE(ItemMenu(first.x, first.y, 12));  // "Playliste"
  Key("Right");
  std::vector<Window> before = ShownWindows();
  Key("Return");  // "Automatische Playliste erzeugen..."
  // Few titles in the library: the question whether to search the drives
  // first, answered "Nein".
  std::optional<Window> question = WaitForNewDialog(s, before);
  ASSERT_TRUE(question) << "no question about the library's size";
  Screenshot("autolist-question");
  Click(question->rect.x + 478, question->rect.y + 169);  // "Nein"
  std::optional<Window> dialog = WaitForWindow("Playliste automatisch erstellen", 10000);
  ASSERT_TRUE(dialog) << "no generator dialog";
  Pause(500);
  const sonvera::testing::ScreenPicture shown = Screenshot("autolist-dialog");
  // The moods' descriptions beside their radio buttons, each a label of its
  // own on a band of its own colour (template units; the simple layout is
  // 160 units high): the text's light ink ends some pixels inside its band,
  // where a cut one ("heitere, beschwingte Tite") runs up to the band's end.
  const DialogLayout layout{300, 160};
  struct MoodLabel {
    const char* text;
    int x, y, cx, cy;
  };
  auto luma = [](long c) { return static_cast<int>(((c >> 16 & 0xFF) * 3 + (c >> 8 & 0xFF) * 6 + (c & 0xFF)) / 10); };
  for (const MoodLabel& label : {MoodLabel{"heitere, beschwingte Titel", 72, 71, 86, 9},
                                 MoodLabel{"melancholische Titel", 208, 71, 80, 9},
                                 MoodLabel{"schnelle, kraftvolle Titel", 72, 87, 86, 9},
                                 MoodLabel{"leise, entspannte Titel", 208, 87, 80, 9}}) {
    const Point a = layout.At(*dialog, label.x, label.y), b = layout.At(*dialog, label.x + label.cx, label.y + label.cy);
    int firstInk = -1, lastInk = -1;
    for (int x = a.x; x < b.x; ++x)
      for (int y = a.y; y < b.y; ++y) {
        const long c = shown.At(x, y);
        if (c < 0) continue;
        if (luma(c) > 120) {
          if (firstInk < 0) firstInk = x;
          lastInk = x;
        }
      }
    ASSERT_GE(firstInk, 0) << label.text << ": no text between x " << a.x << " and " << b.x;
    // Right of the ink, row by row: the label's band (and its frame) up to
    // the dialog's ground, read from the group's inside right of the last
    // column of labels.
    const int groundX = layout.At(*dialog, 291, 0).x;
    int bandAfterInk = 0;
    for (int y = a.y; y < b.y; ++y) {
      const long ground = shown.At(groundX, y);
      int run = 0;
      for (int x = lastInk + 1; x < groundX && sonvera::testing::ColourDistance(shown.At(x, y), ground) > 6; ++x) ++run;
      bandAfterInk = std::max(bandAfterInk, run);
    }
    EXPECT_GE(bandAfterInk, 7) << label.text << ": its text runs up to its label's end (ink " << firstInk << " to "
                               << lastInk << ", then " << bandAfterInk << " pixels of the label)";
  }
  before = ShownWindows();
  Key("Return");  // OK
  ASSERT_TRUE(WaitForWindowGone("Playliste automatisch erstellen", 10000)) << "OK did not close the dialog";
  // The chosen title may have no sound analysis yet: the question whether
  // to make it, answered "Ja" (Return). Then, the other titles being too
  // short for the dialog's two to eight minutes: "nicht genug Titel
  // gefunden", OK.
  int boxes = 0;
  for (int wait = 30000; boxes < 3; wait = 5000) {
    std::optional<Window> box = WaitForNewDialog(s, before, wait);
    if (!box) break;
    Screenshot("autolist-told-" + std::to_string(++boxes));
    Key("Return");
    for (int i = 0; i < 100 && WindowRect(box->id).width > 0; ++i) Pause(100);
  }
  ASSERT_GE(boxes, 1) << "the user is not told that too few titles were found";
  Pause(2000);
  Screenshot("autolist-after");
  EXPECT_TRUE(PlaylistFilesOf(s).empty()) << "the failed try left a playlist: " << PlaylistFilesOf(s).front();
  EXPECT_EQ(0u, s.Close());
}

// The navigator in the skin's look: its pane on the skin's dark ground, the
// section rows in the skin's bold light-blue section font after their
// expand marks.
TEST(Workflow, TheNavigatorHasTheSkinsLook) {
  Session s("navigator");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  Pause(1500);
  const sonvera::testing::ScreenPicture picture = Screenshot("navigator-look");
  // Below the last row of the first tree: its ground.
  const Point ground = s.InMain({120, 300});
  const long colour = picture.At(ground.x, ground.y);
  EXPECT_TRUE(colour >= 0 && ((colour >> 16) & 0xFF) < 80 && ((colour >> 8) & 0xFF) < 80 && (colour & 0xFF) < 80)
      << "the navigator's ground is not the skin's dark one: " << std::hex << colour;
  // The first row ("Meine Musik"): ink of the section colour.
  int sectionInk = 0;
  for (int y = 36; y < 54; ++y)
    for (int x = 20; x < 160; ++x) {
      const Point p = s.InMain({x, y});
      const long c = picture.At(p.x, p.y);
      const int r = static_cast<int>((c >> 16) & 0xFF), b = static_cast<int>(c & 0xFF);
      if (c >= 0 && r > 90 && b > 180 && b > r + 40) ++sectionInk;
    }
  EXPECT_GT(sectionInk, 20) << "the section row is not drawn in the skin's section colour";
  // Left of its text, the section's expand mark (open: the sections start expanded).
  int markInk = 0;
  for (int y = 36; y < 54; ++y)
    for (int x = 8; x < 28; ++x) {
      const Point p = s.InMain({x, y});
      const long c = picture.At(p.x, p.y);
      const int r = static_cast<int>((c >> 16) & 0xFF), g = static_cast<int>((c >> 8) & 0xFF);
      if (c >= 0 && r < 130 && g > 140 && (c & 0xFF) > 220) ++markInk;
    }
  EXPECT_GT(markInk, 12) << "the section row shows no expand mark";
  EXPECT_EQ(0u, s.Close());
}

// The menu entries that did nothing: each answers now, with what it opens
// or with a message box that says why it cannot, closed with Return (the
// video monitor with Escape).
TEST(Workflow, EveryMenuEntryAnswers) {
  Session s("menus");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  // "Bearbeiten" opens the shown list's edit menu, by Alt+B (after a click
  // into the list) and by click.
  s.ClickInMain({mainwin::kListX, 300});
  Pause(300);
  std::vector<Window> before = ShownWindows();
  Key("alt+b");
  EXPECT_TRUE(WaitForNewUntitled(before, 60, 40, 5000)) << "Alt+B opened no menu";
  Screenshot("menus-edit-alt-b");
  Key("Escape");
  Pause(500);
  before = ShownWindows();
  s.ClickInMain(mainwin::kMenuEdit);
  EXPECT_TRUE(WaitForNewUntitled(before, 60, 40, 5000)) << "Bearbeiten opened no menu";
  Screenshot("menus-edit");
  Key("Escape");
  Pause(500);
  struct Entry {
    const char* name;
    Point title;
    int downs;  // -1: a button of the console at `title`
    const char* window = nullptr;  // the title of the window it opens (null: a message box)
    const char* closeKey = "Return";
  };
  constexpr Point kRecordOptions{323, 643}, kRecommendations{608, 643};
  const Entry entries[] = {
      {"console-record-options", kRecordOptions, -1},     // "Opt."
      {"console-recommendations", kRecommendations, -1},  // "Empfehlungen"
      // "Videomonitor": the video monitor, which Escape hides again.
      {"video-monitor", mainwin::kMenuWindow, 1, "Videomonitor", "Escape"},
      {"help", mainwin::kMenuHelp, 1},               // "Hilfe aufrufen..."
      {"pdf-manual", mainwin::kMenuHelp, 2},         // "PDF Handbuch"
      {"reset", mainwin::kMenuHelp, 8},              // "Programmeinstellungen auf Standard zurücksetzen..."
      {"delete-library", mainwin::kMenuMyMusic, 9},  // "Datenbank komplett löschen..."
  };
  for (const Entry& entry : entries) {
    SCOPED_TRACE(entry.name);
    before = ShownWindows();
    if (entry.downs < 0)
      s.ClickInMain(entry.title);
    else
      ASSERT_TRUE(s.Menu(entry.title, entry.downs));
    std::optional<Window> answer = WaitForNewDialog(s, before);
    Screenshot(std::string("menus-") + entry.name);
    EXPECT_TRUE(answer) << entry.name << " answered nothing";
    if (!answer) continue;
    if (entry.window != nullptr) {
      EXPECT_EQ(answer->title, entry.window);
    }
    Key(entry.closeKey);
    bool gone = false;
    for (int i = 0; i < 50 && !gone; ++i, Pause(100)) {
      gone = true;
      for (const Window& w : ShownWindows()) gone &= w.id != answer->id;
    }
    EXPECT_TRUE(gone) << entry.closeKey << " did not close " << answer->title;
  }
  // The console's "AL" switches the automatic loudness on: it shows pressed.
  constexpr Rect kAutoLoudness{380, 631, 28, 24};
  const Rect al{s.Main().rect.x + kAutoLoudness.x, s.Main().rect.y + kAutoLoudness.y, kAutoLoudness.width,
                kAutoLoudness.height};
  const sonvera::testing::ScreenPicture off = Screenshot("menus-console-al-off");
  s.ClickInMain({kAutoLoudness.x + 14, kAutoLoudness.y + 12});
  Pause(1000);
  const sonvera::testing::ScreenPicture on = Screenshot("menus-console-al-on");
  EXPECT_GT(ChangedShare(off, on, al), 0.2) << "AL did not show pressed";
  // "Datei öffnen...": the open dialog; a file's path typed into its name
  // field and Return: the library list shows the title.
  before = ShownWindows();
  ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 1));
  std::optional<Window> open = WaitForNewDialog(s, before);
  Screenshot("menus-file-open");
  ASSERT_TRUE(open) << "Datei öffnen showed no dialog";
  Type(Session::Mapped(s.Library() + "/Anna Berg/Morgenlicht/01 - Erster Schein.mp3"));
  Key("Return");
  EXPECT_TRUE(ListShows(s, 1, "menus-file-opened")) << "the opened file did not come into the library";
  EXPECT_TRUE(s.Running());
  EXPECT_EQ(0u, s.Close());
}

// The menus name a shortcut's key by what the keyboard's layout puts there:
// "Optionen" (the key with scan code 0x2C) shows Z on the US layout and Y
// once the display has the German one.
TEST(Workflow, ShortcutLabelsFollowTheKeyboardLayout) {
  Session s("layout");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  const Rect key{s.Main().rect.x + 224, s.Main().rect.y + 192, 20, 14};  // "Optionen"'s key
  auto fileMenu = [&](const std::string& name) {
    const std::vector<Window> before = ShownWindows();
    s.ClickInMain(mainwin::kMenuFile);
    EXPECT_TRUE(WaitForNewUntitled(before, 60, 40, 5000)) << "Datei opened no menu";
    Pause(500);
    const sonvera::testing::ScreenPicture shot = Screenshot("layout-" + name);
    Key("Escape");
    Pause(500);
    return shot;
  };
  const sonvera::testing::ScreenPicture us = fileMenu("us");
  const char* display = std::getenv("DISPLAY");
  ASSERT_NE(display, nullptr);
  ASSERT_EQ(sonvera::testing::RunTool({"setxkbmap", "-display", display, "de"}).exitCode, 0);
  Pause(1000);
  const sonvera::testing::ScreenPicture de = fileMenu("de");
  EXPECT_GT(ChangedShare(us, de, key), 0.05) << "the key's name did not follow the layout";
  sonvera::testing::RunTool({"setxkbmap", "-display", display, "us"});
  EXPECT_EQ(0u, s.Close());
}

// "Datenbank speichern..." writes the library as the archive Backup.ovcdb
// (unzip lists its engine backup ORVEL.FBK); a title opened afterwards goes
// again when "Datenbank laden..." takes that archive: after its warning
// and its notice the program starts again by itself, and that start
// restores the library as it was saved.
TEST(Workflow, TheSavedLibraryIsLoadedAgainAtTheNextStart) {
  Session s("backup");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  auto openFile = [&](const std::string& relative, int rows) {
    const std::vector<Window> before = ShownWindows();
    ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 1));
    ASSERT_TRUE(WaitForNewDialog(s, before)) << "Datei öffnen showed no dialog";
    Type(Session::Mapped(s.Library() + "/" + relative));
    Key("Return");
    ASSERT_TRUE(ListShows(s, rows, "backup-opened-" + std::to_string(rows))) << relative << " did not come in";
  };
  ASSERT_NO_FATAL_FAILURE(openFile("Anna Berg/Morgenlicht/01 - Erster Schein.mp3", 1));

  // "Datenbank speichern...": the save dialog, the archive's name typed.
  const std::string archive = s.Home() + "/Backup.ovcdb";
  std::vector<Window> before = ShownWindows();
  ASSERT_TRUE(s.Menu(mainwin::kMenuMyMusic, 6));
  std::optional<Window> save = WaitForNewDialog(s, before);
  ASSERT_TRUE(save) << "Datenbank speichern showed no dialog";
  Pause(500);
  Screenshot("backup-save-dialog");
  Key("ctrl+a");
  Type(Session::Mapped(archive));
  Key("Return");
  bool written = false;
  for (int i = 0; i < 120 && !written; ++i, Pause(500)) written = fs::exists(archive);
  Screenshot("backup-saved");
  ASSERT_TRUE(written) << "no archive was written";
  Pause(2000);  // the move of the finished archive
  const auto listing = sonvera::testing::RunTool({"unzip", "-Z1", archive});
  EXPECT_EQ(listing.exitCode, 0) << listing.err;
  EXPECT_EQ(listing.out, "ORVEL.FBK\n");

  ASSERT_NO_FATAL_FAILURE(openFile("Anna Berg/Morgenlicht/02 - Zweiter Blick.mp3", 2));

  // "Datenbank laden...": the open dialog, the warning (Yes), the notice
  // (OK); the program ends for the restore.
  before = ShownWindows();
  ASSERT_TRUE(s.Menu(mainwin::kMenuMyMusic, 5));
  std::optional<Window> load = WaitForNewDialog(s, before);
  ASSERT_TRUE(load) << "Datenbank laden showed no dialog";
  Pause(500);
  Screenshot("backup-load-dialog");
  Key("ctrl+a");
  Type(Session::Mapped(archive));
  before = ShownWindows();
  Key("Return");
  std::optional<Window> warning = WaitForNewDialog(s, before);
  ASSERT_TRUE(warning) << "no warning before the restore";
  Pause(500);
  Screenshot("backup-load-warning");
  before = ShownWindows();
  Key("Return");  // "Ja"
  std::optional<Window> notice = WaitForNewDialog(s, before);
  ASSERT_TRUE(notice) << "no notice of the restart";
  Pause(500);
  Screenshot("backup-load-notice");
  Key("Return");

  // The program starts again, and that start restores the library as it
  // was saved: one title.
  ASSERT_NO_FATAL_FAILURE(TakeTheRestart(s, "backup"));
  EXPECT_TRUE(ListShows(s, 1, "backup-restored", 60)) << "the restored library does not show its one title";
  EXPECT_NE(99u, s.Close()) << "the restarted program did not end";
  for (const char* name : {"01 - Erster Schein.mp3", "02 - Zweiter Blick.mp3"})
    EXPECT_EQ(s.Count(std::string("SELECT 'N=' || COUNT(*) FROM T_Files F JOIN T_Filename N ON N.C_FilenameID = "
                                  "F.C_RefFilenameID WHERE N.C_Filename = '") +
                      name + "';"),
              name[1] == '1' ? 1 : 0)
        << name;
}

// The engine's automatic backup (its first rotating file "ORVEL_1.FBK" in
// the database folder's "DBBackup", an engine backup of the library holding
// one title) shows below the grey "Datenbank wiederherstellen" as "Stand
// vom ..."; choosing it with a second title in the library asks as
// "Datenbank laden..." does, and the restart brings the library back to
// the one title (isql-fb reads both names once the run ended).
TEST(Workflow, AnAutomaticBackupChosenInTheDatabaseMenuIsRestoredAtTheRestart) {
  Session s("autobackup");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  auto openFile = [&](const std::string& relative, int rows) {
    const std::vector<Window> before = ShownWindows();
    ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 1));
    ASSERT_TRUE(WaitForNewDialog(s, before)) << "Datei öffnen showed no dialog";
    Type(Session::Mapped(s.Library() + "/" + relative));
    Key("Return");
    ASSERT_TRUE(ListShows(s, rows, "autobackup-opened-" + std::to_string(rows))) << relative << " did not come in";
  };
  ASSERT_NO_FATAL_FAILURE(openFile("Anna Berg/Morgenlicht/01 - Erster Schein.mp3", 1));
  EXPECT_EQ(0u, s.Close());

  // The backup the engine's rotation makes, written by the server's own
  // backup tool while no run holds the library.
  std::string database, serverFolder;
  for (const auto& entry : fs::recursive_directory_iterator(s.Home())) {
    if (entry.path().filename() == "orvel.fdb") database = entry.path().string();
    if (entry.path().filename() == "firebird.conf") serverFolder = entry.path().parent_path().string();
  }
  ASSERT_FALSE(database.empty());
  ASSERT_FALSE(serverFolder.empty());
  const std::string backupFolder = fs::path(database).parent_path().string() + "/DBBackup";
  fs::create_directories(backupFolder);
  const std::string backup = backupFolder + "/ORVEL_1.FBK";
  bool made = false;
  std::string madeError;
  for (int i = 0; i < 60 && !made; ++i, Pause(500)) {
    const auto gbak = sonvera::testing::RunTool({"gbak", "-b", "-user", "SYSDBA", database, backup}, "",
                                                {"FIREBIRD=" + serverFolder});
    made = gbak.exitCode == 0 && fs::exists(backup);
    madeError = gbak.err;
  }
  ASSERT_TRUE(made) << madeError;

  ASSERT_NO_FATAL_FAILURE(StartAgain(s, "autobackup"));
  ASSERT_NO_FATAL_FAILURE(openFile("Anna Berg/Morgenlicht/02 - Zweiter Blick.mp3", 2));

  // "Meine Musik": the backup right below "Datenbank wiederherstellen"
  // (the eighth item); Return on it.
  std::vector<Window> before = ShownWindows();
  s.ClickInMain(mainwin::kMenuMyMusic);
  ASSERT_TRUE(WaitForNewUntitled(before, 60, 40, 5000)) << "Meine Musik opened no menu";
  Pause(500);
  Screenshot("autobackup-menu");
  before = ShownWindows();
  Key("Down", 9);
  Key("Return");
  std::optional<Window> warning = WaitForNewDialog(s, before);
  ASSERT_TRUE(warning) << "no warning before the restore";
  Pause(500);
  Screenshot("autobackup-warning");
  before = ShownWindows();
  Key("Return");  // "Ja"
  std::optional<Window> notice = WaitForNewDialog(s, before);
  ASSERT_TRUE(notice) << "no notice of the restart";
  Pause(500);
  Screenshot("autobackup-notice");
  Key("Return");

  ASSERT_NO_FATAL_FAILURE(TakeTheRestart(s, "autobackup"));
  EXPECT_TRUE(ListShows(s, 1, "autobackup-restored", 60)) << "the restored library does not show its one title";
  EXPECT_NE(99u, s.Close()) << "the restarted program did not end";
  for (const char* name : {"01 - Erster Schein.mp3", "02 - Zweiter Blick.mp3"})
    EXPECT_EQ(s.Count(std::string("SELECT 'N=' || COUNT(*) FROM T_Files F JOIN T_Filename N ON N.C_FilenameID = "
                                  "F.C_RefFilenameID WHERE N.C_Filename = '") +
                      name + "';"),
              name[1] == '1' ? 1 : 0)
        << name;
  // The request was taken: the automatic backup itself stays.
  EXPECT_TRUE(fs::exists(backup));
}

// The console's "Fav" marks the console song as a favourite in the library:
// while a title plays it is the playing one ("Lieblingstitel" lists it),
// once stopped the title the console still shows, whose mark goes again
// (isql-fb finds no favourite entry once the run ended).
TEST(Workflow, TheConsolesFavButtonMarksAndUnmarksTheConsoleSong) {
  Session s("favbutton");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  const std::vector<Window> before = ShownWindows();
  ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 1));
  ASSERT_TRUE(WaitForNewDialog(s, before)) << "Datei öffnen showed no dialog";
  Type(Session::Mapped(s.Library() + "/Anna Berg/Morgenlicht/01 - Erster Schein.mp3"));
  Key("Return");
  ASSERT_TRUE(ListShows(s, 1, "favbutton-opened")) << "the title did not come in";
  const Point row = ListRowPoint(s, 0);
  DoubleClick(row.x, row.y);
  ASSERT_TRUE(Sounding(s)) << "the title did not play";

  constexpr Point kFav{845, 583};
  s.ClickInMain(kFav);
  Pause(1000);
  s.ClickInMain(mainwin::kFavouriteSongsNode);
  constexpr ListPlace kFavourites{817, 89, 17};  // the pane on the right
  EXPECT_TRUE(ListShows(s, 1, "favbutton-favourites", 10, kFavourites))
      << "Lieblingstitel does not list the title Fav marked while it played";

  s.ClickInMain(mainwin::kStop);
  EXPECT_FALSE(Sounding(s)) << "Stop did not stop";
  s.ClickInMain(kFav);
  Pause(1000);
  Screenshot("favbutton-unmarked");
  EXPECT_EQ(0u, s.Close());
  EXPECT_EQ(s.Count("SELECT 'N=' || COUNT(*) FROM T_FavouriteSongs;"), 0)
      << "the second Fav with the player stopped left the mark";
  EXPECT_EQ(s.Count("SELECT 'N=' || COUNT(*) FROM T_Files;"), 1);
}

// "Datenbank komplett löschen...": its question with "Ja" empties the
// library (the list shows nothing, isql-fb counts no file row); the music
// file itself stays.
TEST(Workflow, TheLibraryIsDeletedCompletely) {
  Session s("reset");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  const std::string song = s.Library() + "/Anna Berg/Morgenlicht/01 - Erster Schein.mp3";
  std::vector<Window> before = ShownWindows();
  ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 1));
  ASSERT_TRUE(WaitForNewDialog(s, before)) << "Datei öffnen showed no dialog";
  Type(Session::Mapped(song));
  Key("Return");
  ASSERT_TRUE(ListShows(s, 1, "reset-opened")) << "the opened file did not come in";
  before = ShownWindows();
  ASSERT_TRUE(s.Menu(mainwin::kMenuMyMusic, 9));
  std::optional<Window> question = WaitForNewDialog(s, before);
  ASSERT_TRUE(question) << "Datenbank komplett löschen asked nothing";
  Pause(500);
  Screenshot("reset-question");
  ClickItem(*question, {260, 104}, 150, 84, 50, 14);  // "Ja"
  EXPECT_TRUE(ListShows(s, 0, "reset-deleted")) << "the list still shows the title";
  EXPECT_EQ(0u, s.Close());
  EXPECT_EQ(0, s.Count("SELECT 'N=' || COUNT(*) FROM T_Files;"));
  EXPECT_TRUE(fs::exists(song));
}

// "Datenbank optimieren...": after its question the clean-up finds the
// title whose file was deleted, names it in its result and, with "OK" and
// the confirmation, removes its row, and the list shows only the title whose
// file exists, which stays (isql-fb reads both once the run ended).
TEST(Workflow, TheCleanupRemovesTheRowsOfDeletedFiles) {
  Session s("cleanup");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  const std::string folder = s.Home() + "/Aufraeumen";
  fs::create_directories(folder);
  const std::string source = s.Library() + "/Anna Berg/Morgenlicht/01 - Erster Schein.mp3";
  fs::copy_file(source, folder + "/Bleibt.mp3");
  fs::copy_file(source, folder + "/Weg.mp3");
  int rows = 0;
  for (const char* name : {"Bleibt.mp3", "Weg.mp3"}) {
    const std::vector<Window> before = ShownWindows();
    ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 1));
    ASSERT_TRUE(WaitForNewDialog(s, before)) << "Datei öffnen showed no dialog";
    Type(Session::Mapped(folder + "/" + name));
    Key("Return");
    ASSERT_TRUE(ListShows(s, ++rows, std::string("cleanup-opened-") + name)) << name << " did not come in";
  }
  fs::remove(folder + "/Weg.mp3");

  std::vector<Window> before = ShownWindows();
  ASSERT_TRUE(s.Menu(mainwin::kMenuMyMusic, 3));
  std::optional<Window> question = WaitForNewDialog(s, before);
  ASSERT_TRUE(question) << "Datenbank optimieren asked nothing";
  Pause(500);
  Screenshot("cleanup-question");
  before = ShownWindows();
  Key("Return");  // "OK"
  std::optional<Window> dialog = WaitForNewDialog(s, before);
  ASSERT_TRUE(dialog) << "the clean-up showed no dialog";
  EXPECT_EQ(dialog->title, "Datenbankbereinigung");
  // The search folders: the home's whole drive is offered; "Abbrechen"
  // searches nothing, and the deleted title is counted for removal.
  std::optional<Window> folders = WaitForWindow("^Datenbank optimieren \\.\\.\\.$", 20000);
  ASSERT_TRUE(folders) << "the clean-up asked for no search folders";
  Pause(500);
  Screenshot("cleanup-search-folders");
  Key("Escape");
  EXPECT_TRUE(WaitForWindowGone("^Datenbank optimieren \\.\\.\\.$", 10000));
  Pause(2000);
  Screenshot("cleanup-result");
  before = ShownWindows();
  Key("Return");  // "OK": the changes are written after the confirmation
  std::optional<Window> sure = WaitForNewDialog(s, before);
  ASSERT_TRUE(sure) << "the clean-up wrote without asking";
  Pause(500);
  Screenshot("cleanup-sure");
  Key("Return");  // "Ja"
  EXPECT_TRUE(WaitForWindowGone("^Datenbankbereinigung$", 10000)) << "the clean-up did not end";
  EXPECT_TRUE(ListShows(s, 1, "cleanup-done")) << "the list still shows the removed title";
  EXPECT_EQ(0u, s.Close());
  auto named = [&](const std::string& name) {
    return s.Count("SELECT 'N=' || COUNT(*) FROM T_Files F JOIN T_Filename N ON N.C_FilenameID = "
                   "F.C_RefFilenameID WHERE N.C_Filename = '" + name + "';");
  };
  EXPECT_EQ(named("Weg.mp3"), 0) << "the deleted file's row stayed";
  EXPECT_EQ(named("Bleibt.mp3"), 1) << "the existing file's row was lost";
  EXPECT_TRUE(fs::exists(folder + "/Bleibt.mp3"));
}

// "Datenbank optimieren..." over titles of a drive of their own (M:, a
// folder of the home): one moved into another folder, one renamed in its
// folder, one deleted. The search-folder dialog offers the drive, "Start"
// finds both moved titles, the result names two re-pointed titles and one to
// remove, and after the confirmation isql-fb finds the two rows at the new
// places (no row was deleted for them: only the deleted title's row went).
TEST(Workflow, TheCleanupFindsMovedAndRenamedTitles) {
  Session s("moved");
  const std::string drive = s.Home() + "/Verschoben";
  fs::create_directories(drive + "/Alt");
  fs::create_directories(s.Home() + "/.config/sonvera");
  std::ofstream(s.Home() + "/.config/sonvera/drives.ini") << "[Drives]\nM=" << drive << "\n";
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  const std::string album = s.Library() + "/Anna Berg/Morgenlicht/";
  const std::vector<std::pair<std::string, std::string>> titles = {
      {album + "01 - Erster Schein.mp3", "Eins.mp3"},
      {album + "02 - Zweiter Blick.mp3", "Zwei.mp3"},
      {album + "03 - Dritter Weg.mp3", "Weg.mp3"}};
  int rows = 0;
  for (const auto& [source, name] : titles) {
    fs::copy_file(source, drive + "/Alt/" + name);
    const std::vector<Window> before = ShownWindows();
    ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 1));
    ASSERT_TRUE(WaitForNewDialog(s, before)) << "Datei öffnen showed no dialog";
    Type("M:\\Alt\\" + name);
    Key("Return");
    ASSERT_TRUE(ListShows(s, ++rows, "moved-opened-" + name)) << name << " did not come in";
  }
  fs::create_directories(drive + "/Neu");
  fs::rename(drive + "/Alt/Eins.mp3", drive + "/Neu/Eins.mp3");
  fs::rename(drive + "/Alt/Zwei.mp3", drive + "/Alt/Zwei (Live).mp3");
  fs::remove(drive + "/Alt/Weg.mp3");

  std::vector<Window> before = ShownWindows();
  ASSERT_TRUE(s.Menu(mainwin::kMenuMyMusic, 3));
  std::optional<Window> question = WaitForNewDialog(s, before);
  ASSERT_TRUE(question) << "Datenbank optimieren asked nothing";
  Key("Return");  // "OK"
  std::optional<Window> folders = WaitForWindow("^Datenbank optimieren \\.\\.\\.$", 20000);
  ASSERT_TRUE(folders) << "the clean-up asked for no search folders";
  Pause(1000);
  Screenshot("moved-search-folders");
  Key("Return");  // "Start": the drive M: is searched
  EXPECT_TRUE(WaitForWindowGone("^Datenbank optimieren \\.\\.\\.$", 10000));
  Pause(2000);
  std::optional<Window> dialog = WaitForWindow("^Datenbankbereinigung$", 5000);
  ASSERT_TRUE(dialog) << "the clean-up's dialog went";
  Screenshot("moved-result");
  before = ShownWindows();
  Key("Return");  // "OK"
  std::optional<Window> sure = WaitForNewDialog(s, before);
  ASSERT_TRUE(sure) << "the clean-up wrote without asking";
  Pause(500);
  Key("Return");  // "Ja"
  EXPECT_TRUE(WaitForWindowGone("^Datenbankbereinigung$", 10000)) << "the clean-up did not end";
  EXPECT_TRUE(ListShows(s, 2, "moved-done")) << "the list does not show the two moved titles";
  EXPECT_EQ(0u, s.Close());
  auto at = [&](const std::string& folder, const std::string& name) {
    return s.Count("SELECT 'N=' || COUNT(*) FROM T_Files F JOIN T_Filename N ON N.C_FilenameID = F.C_RefFilenameID"
                   " JOIN T_Directory D ON D.C_DirectoryID = F.C_RefDirectoryID WHERE N.C_Filename = '" + name +
                   "' AND D.C_Directory = '" + folder + "';");
  };
  EXPECT_EQ(at("\\Neu\\", "Eins.mp3"), 1) << "the moved title's row was not re-pointed";
  EXPECT_EQ(at("\\Alt\\", "Zwei (Live).mp3"), 1) << "the renamed title's row was not re-pointed";
  EXPECT_EQ(at("\\Alt\\", "Eins.mp3") + at("\\Alt\\", "Zwei.mp3") + at("\\Alt\\", "Weg.mp3"), 0);
  EXPECT_EQ(s.Count("SELECT 'N=' || COUNT(*) FROM T_Files;"), 2);
  // The re-pointed rows are the same rows: only the deleted title's row
  // was deleted.
  EXPECT_EQ(s.Count("SELECT 'N=' || COUNT(*) FROM T_DeletedFiles;"), 1);
}

// The clean-up's "Erweitert" on the same library: titles on a drive of
// their own, one moved, one renamed, one deleted. The detailed dialog
// lists them in a tree, all checked; "Nur ändern" keeps only the two
// re-pointed titles checked, and after "OK" and the confirmation isql-fb
// finds both rows at their new places and the deleted title's row still
// there.
TEST(Workflow, TheDetailedCleanupWritesOnlyTheCheckedChanges) {
  Session s("detailed-cleanup");
  const std::string drive = s.Home() + "/Verschoben";
  fs::create_directories(drive + "/Alt");
  fs::create_directories(s.Home() + "/.config/sonvera");
  std::ofstream(s.Home() + "/.config/sonvera/drives.ini") << "[Drives]\nM=" << drive << "\n";
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  const std::string album = s.Library() + "/Anna Berg/Morgenlicht/";
  const std::vector<std::pair<std::string, std::string>> titles = {
      {album + "01 - Erster Schein.mp3", "Eins.mp3"},
      {album + "02 - Zweiter Blick.mp3", "Zwei.mp3"},
      {album + "03 - Dritter Weg.mp3", "Weg.mp3"}};
  int rows = 0;
  for (const auto& [source, name] : titles) {
    fs::copy_file(source, drive + "/Alt/" + name);
    const std::vector<Window> before = ShownWindows();
    ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 1));
    ASSERT_TRUE(WaitForNewDialog(s, before)) << "Datei öffnen showed no dialog";
    Type("M:\\Alt\\" + name);
    Key("Return");
    ASSERT_TRUE(ListShows(s, ++rows, "detailed-opened-" + name)) << name << " did not come in";
  }
  fs::create_directories(drive + "/Neu");
  fs::rename(drive + "/Alt/Eins.mp3", drive + "/Neu/Eins.mp3");
  fs::rename(drive + "/Alt/Zwei.mp3", drive + "/Alt/Zwei (Live).mp3");
  fs::remove(drive + "/Alt/Weg.mp3");

  std::vector<Window> before = ShownWindows();
  ASSERT_TRUE(s.Menu(mainwin::kMenuMyMusic, 3));
  ASSERT_TRUE(WaitForNewDialog(s, before)) << "Datenbank optimieren asked nothing";
  Key("Return");  // "OK"
  ASSERT_TRUE(WaitForWindow("^Datenbank optimieren \\.\\.\\.$", 20000)) << "no search folders were asked for";
  Pause(1000);
  Key("Return");  // "Start": the drive M: is searched
  EXPECT_TRUE(WaitForWindowGone("^Datenbank optimieren \\.\\.\\.$", 10000));
  Pause(2000);
  std::optional<Window> simple = WaitForWindow("^Datenbankbereinigung$", 5000);
  ASSERT_TRUE(simple) << "the clean-up's dialog went";
  // "Erweitert", the third button of the simple dialog's template.
  ClickItem(*simple, DialogLayout{260, 112}, 202, 92, 50, 14);
  // The detailed dialog has the same title and is far larger.
  std::optional<Window> detailed;
  for (int i = 0; i < 50 && !detailed; ++i) {
    for (const Window& w : ShownWindows())
      if (w.title == "Datenbankbereinigung" && w.rect.width >= 800) detailed = w;
    if (!detailed) Pause(200);
  }
  ASSERT_TRUE(detailed) << "\"Erweitert\" showed no detailed list";
  Pause(1000);
  Screenshot("detailed-list");
  // The dialog's own places in pixels of its client area: the selection
  // buttons and OK in the bottom row.
  const DialogLayout pixels = ClientPixels(*detailed);
  const int buttons = pixels.height - 10 - 24;
  ClickItem(*detailed, pixels, 10 + 66 + 66 + 96, buttons, 90, 24);  // "Nur ändern"
  Pause(500);
  Screenshot("detailed-changes-only");
  before = ShownWindows();
  ClickItem(*detailed, pixels, pixels.width - 10 - 186, buttons, 90, 24);  // "OK"
  std::optional<Window> sure = WaitForNewDialog(s, before);
  ASSERT_TRUE(sure) << "the detailed clean-up wrote without asking";
  Pause(500);
  Key("Return");  // "Ja"
  EXPECT_TRUE(WaitForWindowGone("^Datenbankbereinigung$", 10000)) << "the detailed clean-up did not end";
  Pause(1000);
  EXPECT_EQ(0u, s.Close());
  auto at = [&](const std::string& folder, const std::string& name) {
    return s.Count("SELECT 'N=' || COUNT(*) FROM T_Files F JOIN T_Filename N ON N.C_FilenameID = F.C_RefFilenameID"
                   " JOIN T_Directory D ON D.C_DirectoryID = F.C_RefDirectoryID WHERE N.C_Filename = '" + name +
                   "' AND D.C_Directory = '" + folder + "';");
  };
  EXPECT_EQ(at("\\Neu\\", "Eins.mp3"), 1) << "the moved title's row was not re-pointed";
  EXPECT_EQ(at("\\Alt\\", "Zwei (Live).mp3"), 1) << "the renamed title's row was not re-pointed";
  EXPECT_EQ(at("\\Alt\\", "Weg.mp3"), 1) << "the unchecked removal was written";
  EXPECT_EQ(s.Count("SELECT 'N=' || COUNT(*) FROM T_Files;"), 3);
  EXPECT_EQ(s.Count("SELECT 'N=' || COUNT(*) FROM T_DeletedFiles;"), 0);
}

// "Doppelte Titel suchen" over a library that holds two copies each of two
// titles in two folders: the result dialog lists both groups; one marked
// second title, whose folder holds a title of the other group too, first
// asks "Löschen von doppelten Titeln" (cancelled: nothing goes);
// "Duplikate markieren" marks the second title of each group, "Markierte
// Titel löschen" moves them into the trash (the question answered with
// "Ja") and their rows leave the library; a second search finds nothing.
TEST(Workflow, TheDuplicateSearchDeletesTheSecondCopyOfEachTitle) {
  Session s("duplicates");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  const std::string folder = s.Home() + "/Doppelt";
  const std::string album = s.Library() + "/Anna Berg/Morgenlicht/";
  const std::vector<std::pair<std::string, std::string>> copies = {
      {album + "01 - Erster Schein.mp3", folder + "/Eins/Gleich.mp3"},
      {album + "01 - Erster Schein.mp3", folder + "/Zwei/Gleich.mp3"},
      {album + "02 - Zweiter Blick.mp3", folder + "/Eins/Anders.mp3"},
      {album + "02 - Zweiter Blick.mp3", folder + "/Zwei/Anders.mp3"}};
  int rows = 0;
  for (const auto& [source, copy] : copies) {
    fs::create_directories(fs::path(copy).parent_path());
    fs::copy_file(source, copy);
    const std::vector<Window> before = ShownWindows();
    ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 1));
    ASSERT_TRUE(WaitForNewDialog(s, before)) << "Datei öffnen showed no dialog";
    Type(Session::Mapped(copy));
    Key("Return");
    ++rows;
    ASSERT_TRUE(ListShows(s, rows, "duplicates-opened-" + std::to_string(rows))) << copy << " did not come in";
  }
  auto existing = [&] {
    int n = 0;
    for (const auto& copy : copies) n += fs::exists(copy.second) ? 1 : 0;
    return n;
  };

  std::vector<Window> before = ShownWindows();
  ASSERT_TRUE(s.Menu(mainwin::kMenuMyMusic, 12));  // "Doppelte Titel suchen"
  std::optional<Window> dialog = WaitForNewDialog(s, before, 30000);
  ASSERT_TRUE(dialog) << "the duplicate search showed no result";
  EXPECT_EQ(dialog->title, "Suchergebnisse");
  Pause(1000);
  Screenshot("duplicates-result");
  // The dialog's client area in pixels: its buttons stand in the bottom
  // row, the list's rows (18 pixels) below its header.
  const DialogLayout pixels = ClientPixels(*dialog);
  const int buttons = pixels.height - 10 - 26;
  const Point second = pixels.At(*dialog, 300, 121 + 18);
  Click(second.x, second.y);
  Pause(500);
  before = ShownWindows();
  ClickItem(*dialog, pixels, pixels.width - 330, buttons, 200, 26);  // "Markierte Titel löschen"
  std::optional<Window> folderQuestion = WaitForNewDialog(s, before);
  ASSERT_TRUE(folderQuestion) << "one title of a folder with more results asked nothing";
  EXPECT_EQ(folderQuestion->title, "L\u00f6schen von doppelten Titeln");
  Pause(500);
  Screenshot("duplicates-folder-question");
  Key("Escape");  // "Abbrechen"
  EXPECT_TRUE(WaitForWindowGone("^L\u00f6schen von doppelten Titeln$", 10000));
  Pause(500);
  EXPECT_EQ(existing(), 4) << "the cancelled question deleted a file";

  ClickItem(*dialog, pixels, 10, buttons, 160, 26);  // "Duplikate markieren"
  Pause(500);
  Screenshot("duplicates-marked");
  before = ShownWindows();
  ClickItem(*dialog, pixels, pixels.width - 330, buttons, 200, 26);  // "Markierte Titel löschen"
  std::optional<Window> question = WaitForNewDialog(s, before);
  ASSERT_TRUE(question) << "the trash was not asked for";
  Pause(500);
  Screenshot("duplicates-question");
  Key("Return");  // "Ja"
  for (int i = 0; i < 50 && existing() > 2; ++i) Pause(200);
  Pause(500);
  Screenshot("duplicates-deleted");
  EXPECT_EQ(existing(), 2) << "not exactly one copy of each title was deleted";
  for (const char* name : {"Gleich.mp3", "Anders.mp3"})
    EXPECT_NE(fs::exists(folder + "/Eins/" + name), fs::exists(folder + "/Zwei/" + name)) << name;
  ClickItem(*dialog, pixels, pixels.width - 120, buttons, 110, 26);  // "Schließen"
  EXPECT_TRUE(WaitForWindowGone("^Suchergebnisse$", 10000)) << "the result dialog did not close";

  // Nothing is left to find.
  before = ShownWindows();
  ASSERT_TRUE(s.Menu(mainwin::kMenuMyMusic, 12));
  std::optional<Window> none = WaitForNewDialog(s, before, 30000);
  ASSERT_TRUE(none) << "the second search told nothing";
  Pause(500);
  Screenshot("duplicates-none");
  EXPECT_LT(none->rect.width, 800) << "the search showed results again instead of its message";
  Key("Return");
  EXPECT_EQ(0u, s.Close());
  for (const char* name : {"Gleich.mp3", "Anders.mp3"})
    EXPECT_EQ(s.Count("SELECT 'N=' || COUNT(*) FROM T_Files F JOIN T_Filename N ON N.C_FilenameID = "
                      "F.C_RefFilenameID WHERE N.C_Filename = '" + std::string(name) + "';"),
              1)
        << name << ": the deleted copy's row stayed, or the kept one's was lost";
}

// "Datei öffnen..." with a file from outside the library: once the file is
// in the library, the list chooses its row (and no other): the title of
// genre "Zzz" comes last (the newest row, and the last by genre), while the
// first row was the chosen one before. Opened while a playlist or the
// explorer shows, the file is chosen in "Alle Titel".
TEST(Workflow, DateiOeffnenChoosesTheOpenedTitle) {
  Session s("opened");
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "opened"));
  const std::string outside = s.Home() + "/Neu";
  fs::create_directories(outside);
  const std::string file = outside + "/Offen.mp3";
  fs::copy_file(s.Library() + "/Anna Berg/Morgenlicht/01 - Erster Schein.mp3", file);
  ASSERT_EQ(0, sonvera::testing::RunTool({"/usr/bin/python3", "-c",
                                           "import sys, mutagen\nf = mutagen.File(sys.argv[1], easy=True)\n"
                                           "f['title'] = 'Offen'\nf['genre'] = 'Zzz'\nf.save()",
                                           file})
                   .exitCode);
  auto chosen = [&](const sonvera::testing::ScreenPicture& p, int row) {
    const Rect r = ListRow(s, row);
    int blue = 0;
    for (int x = r.x; x < r.Right(); x += 4) {
      const long c = p.At(x, r.y + r.height / 2);
      blue += (c & 0xFF) > 0x90 && ((c >> 16) & 0xFF) < 0x80;
    }
    return blue * 4 > r.width / 2;
  };
  const Point first = ListRowPoint(s, 0);
  Click(first.x, first.y);
  Pause(500);
  sonvera::testing::ScreenPicture p = Screenshot("opened-before");
  ASSERT_TRUE(chosen(p, 0) && !chosen(p, kTitles - 1)) << "a click did not choose the first row";
  const std::vector<Window> before = ShownWindows();
  ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 1));
  std::optional<Window> open = WaitForNewDialog(s, before);
  ASSERT_TRUE(open) << "Datei öffnen showed no dialog";
  Screenshot("opened-dialog");
  Type(Session::Mapped(file));
  Key("Return");
  ASSERT_TRUE(ListShows(s, kTitles + 1, "opened-in-list")) << "the opened file did not come into the list";
  bool opened = false;
  for (int i = 0; i < 20 && !opened; ++i, Pause(500)) {
    p = Screenshot("opened-chosen");
    opened = chosen(p, kTitles) && !chosen(p, 0);
  }
  EXPECT_TRUE(opened) << "the list did not choose the opened title";
  // Further files opened while another page shows: the window chooses
  // "Alle Titel" and the file there (each file's genre comes last). First
  // with the playlist "Playliste" beside the library, then with the
  // explorer ("Meine Laufwerke") in the library's place.
  struct Other {
    const char* name;
    const char* genre;
    Point node;
  } const others[] = {{"Zweit", "Zzzz", {80, 425}}, {"Dritt", "Zzzzz", {78, 106}}};
  int rows = kTitles + 1;
  for (const Other& other : others) {
    SCOPED_TRACE(other.name);
    const std::string path = outside + "/" + other.name + ".mp3";
    fs::copy_file(s.Library() + "/Anna Berg/Morgenlicht/01 - Erster Schein.mp3", path);
    ASSERT_EQ(0, sonvera::testing::RunTool({"/usr/bin/python3", "-c",
                                             "import sys, mutagen\nf = mutagen.File(sys.argv[1], easy=True)\n"
                                             "f['title'] = sys.argv[2]\nf['genre'] = sys.argv[3]\nf.save()",
                                             path, other.name, other.genre})
                     .exitCode);
    s.ClickInMain(other.node);
    Pause(1500);
    Screenshot(std::string("opened-other-") + other.name);
    const std::vector<Window> shown = ShownWindows();
    ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 1));
    ASSERT_TRUE(WaitForNewDialog(s, shown)) << "Datei öffnen showed no dialog";
    Type(Session::Mapped(path));
    Key("Return");
    ++rows;
    EXPECT_TRUE(ListShows(s, rows, std::string("opened-other-") + other.name + "-list"))
        << "the library list does not show the file";
    opened = false;
    for (int i = 0; i < 20 && !opened; ++i, Pause(500)) {
      p = Screenshot(std::string("opened-other-") + other.name + "-chosen");
      opened = chosen(p, rows - 1) && !chosen(p, rows - 2) && !chosen(p, 0);
    }
    EXPECT_TRUE(opened) << "the file is not chosen in \"Alle Titel\"";
  }
  EXPECT_EQ(0u, s.Close());
}

// The options looked at page by page, without a change, three times: with
// Ctrl+Tab from the first page (the focus walks into each page's first
// field), then again by a click on each tab (each page fills its fields
// again). No page lights "Übernehmen" (its text stays grey).
TEST(Workflow, TheOptionsPagesOnlyLookedAtLeaveUebernehmenOff) {
  Session s("options-visit");
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "options-visit"));
  // The tabs' middles and "Übernehmen"'s text, from the sheet's top left.
  const char* const names[] = {"Allgemeines", "Explorer", "Dateiformate", "Pfade", "Audio", "Video", "Datenbank"};
  constexpr int kTabX[] = {40, 116, 183, 261, 307, 348, 398};
  constexpr int kTabY = 39;
  constexpr Rect kApplyText{490, 427, 60, 12};
  auto lit = [&](const sonvera::testing::ScreenPicture& p, const Window& sheet) {
    int dark = 0;
    for (int y = kApplyText.y; y < kApplyText.Bottom(); ++y)
      for (int x = kApplyText.x; x < kApplyText.Right(); ++x) {
        const long c = p.At(sheet.rect.x + x, sheet.rect.y + y);
        dark += ((c >> 16) & 0xFF) < 0x50 && ((c >> 8) & 0xFF) < 0x50 && (c & 0xFF) < 0x50;
      }
    return dark > 8;
  };
  std::vector<std::string> lighting;
  for (int run = 0; run < 3; ++run) {
    ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 11));  // "Optionen"
    std::optional<Window> options = WaitForWindow("Optionen.*", 10000);
    ASSERT_TRUE(options) << "Datei -> Optionen opened nothing";
    for (int step = 0; step < 14; ++step) {
      const int page = step % 7;
      if (step >= 7)
        Click(options->rect.x + kTabX[page], options->rect.y + kTabY);
      else if (step > 0)
        Key("ctrl+Tab");
      Pause(700);
      const std::string name = "options-visit-" + std::to_string(run) + "-" + std::to_string(step);
      if (lit(Screenshot(name), *options))
        lighting.push_back(std::to_string(run) + ":" + names[page] + (step < 7 ? " (Ctrl+Tab)" : " (click)"));
    }
    Key("Escape");
    ASSERT_TRUE(WaitForWindowGone("Optionen.*", 10000)) << "Escape did not close the options";
  }
  std::string all;
  for (const std::string& l : lighting) all += l + " ";
  EXPECT_TRUE(lighting.empty()) << "pages that lit Übernehmen by being looked at: " << all;
  EXPECT_EQ(0u, s.Close());
}

namespace {

// The share of the rectangle's pixels of the picture for which `test` holds.
template <class Test>
double Share(const sonvera::testing::ScreenPicture& picture, const Rect& where, Test test) {
  int hits = 0, all = 0;
  for (int y = where.y; y < where.Bottom(); ++y)
    for (int x = where.x; x < where.Right(); ++x, ++all) {
      const long c = picture.At(x, y);
      const int r = static_cast<int>((c >> 16) & 0xFF), g = static_cast<int>((c >> 8) & 0xFF),
                b = static_cast<int>(c & 0xFF);
      if (c >= 0 && test(r, g, b)) ++hits;
    }
  return all > 0 ? static_cast<double>(hits) / all : 0.0;
}

}  // namespace

// The default skin's looks where they were missing: the "Webradio" row's
// "Aktualisieren" drawn on its row;
// in the split view each page's search bar drawn once (as a fresh start
// draws it); the tip of the day's heading below the caption bar's "Tipp des
// Tages".
TEST(Workflow, TheListsTheNavigatorsButtonsTheSplitViewAndTheTipHaveTheSkinsLook) {
  Session s("looks");
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "looks"));
  const sonvera::testing::ScreenPicture library = Screenshot("looks-library");
  // The library list's empty part below its titles, in the skin's look.
  ExpectSkinGround(library, {s.Main().rect.x + 300, s.Main().rect.y + 300, 400, 80}, "TabViewDB.ini",
                   "IDC_MYLIST_DBV_FILES", "the library list");
  // Its column titles on the header colour of its layout, in the light text
  // colour (the room between "Name" and "Künstler" is the header's ground).
  const long header = SkinListGround("TabViewDB.ini", "IDC_MYLIST_DBV_FILES", "headerBackgroundColor");
  const long headerText = SkinListGround("TabViewDB.ini", "IDC_MYLIST_DBV_FILES", "headerTextColor");
  ASSERT_GE(header, 0) << "no headerBackgroundColor in [IDC_MYLIST_DBV_FILES] of TabViewDB.ini";
  EXPECT_EQ(CommonestColour(library, {s.Main().rect.x + 320, s.Main().rect.y + 66, 140, 10}), header)
      << "the library list's column titles are not drawn on the skin's header colour";
  EXPECT_GT(Share(library, {s.Main().rect.x + 258, s.Main().rect.y + 64, 50, 16},
                  [&](int r, int g, int b) { return ((long(r) << 16) | (long(g) << 8) | b) == headerText; }),
            0.01)
      << "the library list's \"Name\" title is not drawn in the skin's header text colour";
  // The window's bottom frame runs straight along its whole width: each of
  // its rows has one colour from the left edge to the right one (no part of
  // the window cut away to the screen's black below the content half).
  for (int row = 1; row <= 4; ++row) {
    const int y = s.Main().rect.Bottom() - row;
    const long frame = library.At(s.Main().rect.x + 40, y);
    EXPECT_EQ(Share(library, {s.Main().rect.x + 4, y, s.Main().rect.width - 8, 1},
                    [&](int r, int g, int b) { return ((long(r) << 16) | (long(g) << 8) | b) == frame; }),
              1.0)
        << "the bottom frame's row " << row << " from the bottom changes colour along the window";
  }
  // The status line below it ("12 Titel  /  ..."), in the skin's look too.
  ExpectSkinGround(library, {s.Main().rect.x + 400, s.Main().rect.y + mainwin::kStatus.y, 200, 10}, "TabViewDB.ini",
                   "IDC_STC_STATUS_BAR", "the library's status line");
  const Point button = s.InMain({166, 118});  // "Aktualisieren" at the right end of the "Webradio" row
  EXPECT_TRUE(ShowsText(library, {button.x, button.y, 76, 14})) << "the Webradio row shows no Aktualisieren";
  // The split view: the library on the left, the new playlist on the right.
  ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 5));  // "Neue Playliste..."
  ASSERT_TRUE(WaitForFile(s.Home() + "/Music/Playlisten/Neue Playliste.ovpl")) << "no new playlist";
  Type("Abendliste");
  Key("Return");
  ASSERT_TRUE(WaitForFile(s.Home() + "/Music/Playlisten/Abendliste.ovpl"));
  Pause(1500);
  const sonvera::testing::ScreenPicture split = Screenshot("looks-split");
  EXPECT_EQ(0u, s.Close());
  // A fresh start draws the same split view: its tip of the day first.
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  std::optional<Window> tip = WaitForWindow("Tipp des Tages", 15000);
  ASSERT_TRUE(tip) << "no tip of the day";
  Pause(1000);
  const sonvera::testing::ScreenPicture tipShot = Screenshot("looks-tip-of-the-day");
  // The caption bar's blue band (its client area's top 24 pixels, the
  // skinned window's top), right of its "Tipp des Tages": the topic line no
  // longer lies over its lower part.
  const Rect band{tip->rect.x + 297, tip->rect.y + 2, 160, 18};
  EXPECT_GT(Share(tipShot, band, [](int r, int, int b) { return b > r + 30; }), 0.95)
      << "the tip's topic line covers its caption bar";
  {
    // Its topic and text, which name the menu row that imports music, and
    // its button, read off the screen (light on the dark skin).
    const auto read = ReadWindowText("looks-tip-of-the-day", *tip);
    ASSERT_TRUE(read.ok) << read.error;
    for (const char* text : {"Musik importieren", "Im Men\u00fc", "Meine Musik", "weitere Ordner in Ihre Bibliothek"})
      EXPECT_TRUE(sonvera::testing::TextShows(read.text, text)) << "the tip does not show \"" << text
                                                                 << "\"; it reads:\n" << read.text;
    // The button's face read at its place, as one line (read with the
    // whole window, its frame's strokes come out as letters).
    const Point from = DialogLayout{280, 150}.At(*tip, 150, 128), to = DialogLayout{280, 150}.At(*tip, 210, 142);
    const auto button = sonvera::testing::ReadPictureText(
        sonvera::testing::ScreenshotPath("workflow-looks-tip-of-the-day.png"), from.x, from.y, to.x - from.x,
        to.y - from.y, {/*segmentation=*/7, /*scalePercent=*/300});
    ASSERT_TRUE(button.ok) << button.error;
    EXPECT_TRUE(sonvera::testing::TextShows(button.text, "N\u00e4chster Tipp")) << "the tip's button reads:\n"
                                                                              << button.text;
  }
  ClickItem(*tip, {280, 150}, 214, 128, 56, 14);  // "Schließen"
  ASSERT_TRUE(WaitForWindowGone("Tipp des Tages", 5000)) << "Schließen did not close the tip of the day";
  Pause(1500);
  const sonvera::testing::ScreenPicture again = Screenshot("looks-split-again");
  const Point barStart = s.InMain({258, 36}), barEnd = s.InMain({990, 58});
  const Rect bars{barStart.x, barStart.y, barEnd.x - barStart.x, barEnd.y - barStart.y};
  EXPECT_LT(ChangedShare(split, again, bars), 0.02) << "the split view's bars differ from a fresh start's";
  EXPECT_EQ(0u, s.Close());
}

// The main window's caption buttons, drawn from the skin at the caption
// bar's right end, as a person uses them on a desktop without a frame of
// its window manager: maximise fills the screen and the desktop is told
// (_NET_WM_STATE), restore gives the first size back, minimise takes the
// window from the screen as an icon, a map from outside (a task bar)
// brings it back, and close ends the program as the window's close does.
TEST(Workflow, TheCaptionButtonsMinimiseMaximiseAndClose) {
  Session s("caption");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  const unsigned long id = s.Main().id;
  const Rect first = s.Main().rect;
  // The buttons' places from the top right corner inside the window's
  // sizing frame of 4 pixels (minimise, maximise or restore, close: 22 x 20
  // each, 5 pixels below the top).
  auto button = [](const Rect& window, int fromRight) {
    return Rect{window.Right() - 4 - fromRight, window.y + 4 + 5, 22, 20};
  };
  constexpr int kMinimize = 76, kMaximize = 52, kClose = 28;
  auto centre = [](const Rect& r) { return Point{r.x + r.width / 2, r.y + r.height / 2}; };
  auto tool = [](const std::vector<std::string>& args) { return sonvera::testing::RunTool(args).out; };
  auto states = [&] { return tool({"xprop", "-id", std::to_string(id), "_NET_WM_STATE"}); };
  auto mapState = [&] { return tool({"xwininfo", "-id", std::to_string(id)}); };
  auto until = [](const std::function<bool()>& done, int milliseconds = 10000) {
    for (int waited = 0; waited < milliseconds; waited += 200) {
      if (done()) return true;
      Pause(200);
    }
    return done();
  };
  // A button's face: its glyph's light strokes on a face that is not the
  // caption bar's (the bar's colour is taken left of the buttons).
  auto drawn = [](const sonvera::testing::ScreenPicture& picture, const Rect& r, const Point& bar) {
    auto level = [](long p) { return ((p >> 16 & 0xFF) * 3 + (p >> 8 & 0xFF) * 6 + (p & 0xFF)) / 10; };
    int light = 0;
    for (int y = r.y + 4; y < r.Bottom() - 4; ++y)
      for (int x = r.x + 4; x < r.Right() - 4; ++x) light += level(picture.At(x, y)) > 200;
    const long face = picture.At(r.x + 3, r.y + r.height / 2);
    return light >= 8 && face != picture.At(bar.x, bar.y);
  };

  const sonvera::testing::ScreenPicture normal = Screenshot("caption-buttons");
  const Point bar{first.Right() - 90, first.y + 15};
  for (int fromRight : {kMinimize, kMaximize, kClose})
    EXPECT_TRUE(drawn(normal, button(first, fromRight), bar)) << "no skinned caption button " << fromRight
                                                             << " pixels from the right edge";

  Click(centre(button(first, kMaximize)).x, centre(button(first, kMaximize)).y);
  EXPECT_TRUE(until([&] { return WindowRect(id).width >= 1600; })) << "maximise did not fill the screen";
  EXPECT_NE(states().find("_NET_WM_STATE_MAXIMIZED_HORZ"), std::string::npos) << states();
  const Rect maximised = WindowRect(id);
  const sonvera::testing::ScreenPicture big = Screenshot("caption-maximised");
  // It covers the whole screen, its frame just outside the screen's edges:
  // no strip of the desktop shows at its right or bottom edge.
  EXPECT_TRUE(maximised.x <= 0 && maximised.y <= 0 && maximised.Right() >= big.Width() &&
              maximised.Bottom() >= big.Height())
      << "the maximised window lies at " << maximised.x << "," << maximised.y << " to " << maximised.Right() << ","
      << maximised.Bottom() << " on a screen of " << big.Width() << " x " << big.Height();
  EXPECT_TRUE(drawn(big, button(maximised, kMaximize), Point{maximised.Right() - 90, maximised.y + 15}))
      << "no restore button in the maximised window";
  Click(centre(button(maximised, kMaximize)).x, centre(button(maximised, kMaximize)).y);  // restore
  EXPECT_TRUE(until([&] {
    const Rect r = WindowRect(id);
    return r.width == first.width && r.height == first.height && r.x == first.x && r.y == first.y;
  })) << "restore did not give the first size back";
  EXPECT_EQ(states().find("MAXIMIZED"), std::string::npos) << states();

  Click(centre(button(first, kMinimize)).x, centre(button(first, kMinimize)).y);
  EXPECT_TRUE(until([&] { return mapState().find("Map State: IsUnMapped") != std::string::npos; }))
      << "minimise left the window on the screen: " << mapState();
  EXPECT_NE(states().find("_NET_WM_STATE_HIDDEN"), std::string::npos) << states();
  Screenshot("caption-minimised");
  // The desktop shows the window again (as a task bar maps an icon's window).
  tool({"xdotool", "windowmap", std::to_string(id)});
  EXPECT_TRUE(until([&] {
    const Rect r = WindowRect(id);
    return r.width == first.width && r.x == first.x;
  })) << "the window did not come back from its icon at its place";
  EXPECT_EQ(states().find("_NET_WM_STATE_HIDDEN"), std::string::npos) << states();
  Pause(500);
  const sonvera::testing::ScreenPicture back = Screenshot("caption-restored");
  EXPECT_TRUE(drawn(back, button(first, kClose), bar)) << "the window came back without its caption buttons";

  Click(centre(button(first, kClose)).x, centre(button(first, kClose)).y);
  EXPECT_EQ(0u, s.WaitForEnd(60000)) << "close did not end the program";
  const apptest::HomeProcesses left = apptest::ProcessesOfHome(s.Home());
  EXPECT_TRUE(left.servers.empty() && left.programs.empty()) << "the run left its server or its monitor";
}

// The guided tour opened from the help menu after the first start, as a
// person reads it: a marker's click opens its bubble with its page's text,
// the page's "Weiter »" goes on to the next marker, a click on another
// marker after that still opens that marker's bubble (the bubble's link
// brings the main window up, and the tour's windows stay over it), and the
// pointer resting on the ribbon's close button shows its tooltip at the
// pointer.
TEST(Workflow, TheGuidedTourAfterAClickIntoTheWindow) {
  Session s("tour-again");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  std::vector<Window> before = ShownWindows();
  ASSERT_TRUE(s.Menu(mainwin::kMenuHelp, 3));  // "Wegweiser öffnen..."
  const std::optional<Window> ribbon = WaitForNewUntitled(before, 150, 150, 15000);
  ASSERT_TRUE(ribbon) << "the help menu opened no guided tour";
  s.ClickInMain({mainwin::kListX, mainwin::kFirstRowY + 200});  // into the library list
  Pause(500);
  // The markers: the tour's small untitled windows over the panes, top first.
  std::vector<Window> markers;
  for (const Window& w : ShownWindows())
    if (w.title.empty() && w.rect.width >= 20 && w.rect.width <= 40 && w.rect.height >= 28 && w.rect.height <= 48)
      markers.push_back(w);
  std::sort(markers.begin(), markers.end(), [](const Window& a, const Window& b) { return a.rect.y < b.rect.y; });
  ASSERT_GE(markers.size(), 3u) << "the tour shows fewer than three markers";
  // The bubble of a marker: a shown untitled window whose rectangle, grown
  // by 40 pixels, holds the marker's centre.
  auto bubbleAt = [](const Window& marker) -> std::optional<Window> {
    const Point c{marker.rect.x + marker.rect.width / 2, marker.rect.y + marker.rect.height / 2};
    for (int waited = 0; waited < 10000; waited += 200) {
      for (const Window& w : ShownWindows())
        if (w.title.empty() && w.rect.width >= 250 && w.rect.height >= 120 && c.x >= w.rect.x - 40 &&
            c.x <= w.rect.Right() + 40 && c.y >= w.rect.y - 40 && c.y <= w.rect.Bottom() + 40)
          return w;
      Pause(200);
    }
    return std::nullopt;
  };
  auto clickMarker = [](const Window& marker) {
    Click(marker.rect.x + marker.rect.width / 2, marker.rect.y + marker.rect.height / 3);
  };
  clickMarker(markers[0]);
  std::optional<Window> bubble = bubbleAt(markers[0]);
  ASSERT_TRUE(bubble) << "the first marker's click opened no bubble";
  // The bubble's page is laid out after its window shows: a person sees its
  // text within a moment, under load within some seconds.
  sonvera::testing::ScreenPicture shot = Screenshot("tour-again-bubble");
  bool text = false;
  for (int waited = 0; waited <= 10000 && !text; waited += 250) {
    shot = Screenshot("tour-again-bubble");
    text = ShowsText(shot, {bubble->rect.x + 8, bubble->rect.y + 8, bubble->rect.width - 16, 60});
    if (!text) Pause(250);
  }
  EXPECT_TRUE(text) << "the bubble shows no text";
  // "« Zurück Weiter » Wegweiser schließen": the page's links in the
  // browser's blue; the second one goes on.
  std::vector<std::pair<int, int>> links;  // runs of link columns on the first row of links
  int linkRow = -1;
  auto blue = [&](int x, int y) {
    const long p = shot.At(x, y);
    return (p >> 16 & 0xFF) < 60 && (p >> 8 & 0xFF) < 60 && (p & 0xFF) > 150;
  };
  for (int y = bubble->rect.y; y < bubble->rect.Bottom() && linkRow < 0; ++y)
    for (int x = bubble->rect.x; x < bubble->rect.Right() && linkRow < 0; ++x)
      if (blue(x, y)) linkRow = y + 3;
  ASSERT_GE(linkRow, 0) << "the bubble shows no links";
  for (int x = bubble->rect.x, gap = 99; x < bubble->rect.Right(); ++x) {
    bool on = false;
    for (int y = linkRow - 4; y <= linkRow + 6; ++y) on |= blue(x, y);
    if (on && gap > 4) links.push_back({x, x});
    if (on) links.back().second = x, gap = 0;
    else ++gap;
  }
  ASSERT_GE(links.size(), 2u) << "the bubble shows fewer than two links";
  Click((links[1].first + links[1].second) / 2, linkRow);  // "Weiter »"
  ASSERT_TRUE(bubbleAt(markers[1])) << "Weiter did not go on to the next marker";
  Pause(500);
  Screenshot("tour-again-bubble-next");
  clickMarker(markers.back());
  bubble = bubbleAt(markers.back());
  ASSERT_TRUE(bubble) << "after Weiter, a click on another marker opened no bubble";
  // Laid out after it shows, as the first bubble.
  bool lastText = false;
  for (int waited = 0; waited <= 10000 && !lastText; waited += 250) {
    Pause(250);
    shot = Screenshot("tour-again-bubble-last");
    lastText = ShowsText(shot, {bubble->rect.x + 8, bubble->rect.y + 8, bubble->rect.width - 16, 60});
  }
  EXPECT_TRUE(lastText) << "the last marker's bubble shows no text";

  // The ribbon's close button lies 37 pixels right of its top left corner and 18 below it.
  before = ShownWindows();
  const Point close{ribbon->rect.x + 37, ribbon->rect.y + 18};
  MoveTo(close.x - 2, close.y - 1);
  MoveTo(close.x, close.y);
  // The tooltip: a new window at least as large as a line of its text
  // (its title may be its text).
  std::optional<Window> tip;
  for (int waited = 0; waited < 5000 && !tip; waited += 200) {
    for (const Window& w : ShownWindows()) {
      bool old = false;
      for (const Window& b : before) old |= b.id == w.id;
      if (!old && w.rect.width >= 60 && w.rect.height >= 20 && w.rect.height < 120) tip = w;
    }
    if (!tip) Pause(200);
  }
  Screenshot("tour-again-ribbon-tooltip");
  ASSERT_TRUE(tip) << "no tooltip on the ribbon's close button";
  EXPECT_LE(std::abs(tip->rect.x - close.x), 40) << "the tooltip stands at " << tip->rect.x << "," << tip->rect.y;
  EXPECT_LE(std::abs(tip->rect.y - close.y), 40) << "the tooltip stands at " << tip->rect.x << "," << tip->rect.y;
  EXPECT_EQ(0u, s.Close());
}

// "Statistik": the statistics dialog shows the library's figures; they
// follow the library (a second title changes the heading's number of audio
// files, the labels stay where they are).
TEST(Workflow, TheStatisticsShowTheLibrarysFigures) {
  Session s("statistics");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  auto openFile = [&](const std::string& relative, int rows) {
    const std::vector<Window> before = ShownWindows();
    ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 1));
    ASSERT_TRUE(WaitForNewDialog(s, before)) << "Datei öffnen showed no dialog";
    Type(Session::Mapped(s.Library() + "/" + relative));
    Key("Return");
    ASSERT_TRUE(ListShows(s, rows, "statistics-opened-" + std::to_string(rows))) << relative << " did not come in";
  };
  // The statistics dialog's template, below the skin's caption bar.
  const DialogLayout layout{.width = 188, .height = 199, .captionBar = kCaptionBar};
  // The statistics dialog's picture; closed again by Return.
  auto statistics = [&](const std::string& name, Window& shown) {
    const std::vector<Window> before = ShownWindows();
    EXPECT_TRUE(s.Menu(mainwin::kMenuMyMusic, 4));
    std::optional<Window> dialog = WaitForNewDialog(s, before);
    EXPECT_TRUE(dialog) << "Statistik showed no dialog";
    if (!dialog) return sonvera::testing::ScreenPicture();
    EXPECT_EQ(dialog->title, "Statistik");
    shown = *dialog;
    Pause(800);
    const sonvera::testing::ScreenPicture picture = Screenshot("statistics-" + name);
    Key("Return");
    EXPECT_TRUE(WaitForWindowGone("^Statistik$", 5000)) << "Return did not close the statistics";
    return picture;
  };
  ASSERT_NO_FATAL_FAILURE(openFile("Anna Berg/Morgenlicht/01 - Erster Schein.mp3", 1));
  Window first, second;
  const sonvera::testing::ScreenPicture one = statistics("one-title", first);
  ASSERT_NE(first.id, 0u);
  ASSERT_NO_FATAL_FAILURE(openFile("Anna Berg/Morgenlicht/02 - Zweiter Blick.mp3", 2));
  const sonvera::testing::ScreenPicture two = statistics("two-titles", second);
  ASSERT_NE(second.id, 0u);
  auto region = [&](const Window& dialog, double x, double y, double cx, double cy) {
    const Point a = layout.At(dialog, x, y), b = layout.At(dialog, x + cx, y + cy);
    return Rect{a.x, a.y, b.x - a.x, b.y - a.y};
  };
  // The text's first line: "1 Audiodateien", then "2 Audiodateien".
  const Rect heading = region(first, 36, 22, 60, 8);
  EXPECT_TRUE(ShowsText(one, heading));
  EXPECT_GT(ChangedShare(one, two, heading), 0.0) << "the number of audio files did not follow the library";
  // The labels of the audio lines stay as they were.
  const Rect labels = region(first, 36, 35, 50, 36);
  EXPECT_TRUE(ShowsText(one, labels));
  EXPECT_EQ(ChangedShare(one, two, labels), 0.0);
  EXPECT_EQ(0u, s.Close());
}

// "Datenbank drucken / für Web exportieren..." puts the library's titles
// into an HTML page: the dialog opens on the audio files by folder, the
// format "Dateien mit folgendenden Informationen anzeigen:" lists the files
// themselves, and "Speichern" writes the page where the file dialog says.
// xmllint's HTML parser reads it without a complaint, and each title stands
// in it once, its "&" written as an entity.
TEST(Workflow, TheLibraryExportSavesAnHtmlPageOfTheTitles) {
  Session s("library-export");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  const std::string folder = s.Home() + "/Export";
  fs::create_directories(folder);
  const std::string source = s.Library() + "/Anna Berg/Morgenlicht/01 - Erster Schein.mp3";
  const std::vector<std::string> names = {"Erster Schein.mp3", "Tom & Jerry's Lied.mp3"};
  int rows = 0;
  for (const std::string& name : names) {
    fs::copy_file(source, folder + "/" + name);
    const std::vector<Window> before = ShownWindows();
    ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 1));
    ASSERT_TRUE(WaitForNewDialog(s, before)) << "Datei öffnen showed no dialog";
    Type(Session::Mapped(folder + "/" + name));
    Key("Return");
    ++rows;
    ASSERT_TRUE(ListShows(s, rows, "library-export-opened-" + std::to_string(rows))) << name << " did not come in";
  }

  std::vector<Window> before = ShownWindows();
  ASSERT_TRUE(s.Menu(mainwin::kMenuMyMusic, 7));
  std::optional<Window> dialog = WaitForNewDialog(s, before);
  ASSERT_TRUE(dialog) << "the export showed no dialog";
  EXPECT_EQ(dialog->title, "Datenbank ausdrucken / exportieren");
  const DialogLayout layout{420, 318};
  Pause(2000);
  Screenshot("library-export-dialog");
  // "Dateien mit folgendenden Informationen anzeigen:"
  ClickItem(*dialog, layout, 72, 123, 200, 11);
  Pause(2000);
  Screenshot("library-export-files");
  before = ShownWindows();
  ClickItem(*dialog, layout, 312, 296, 48, 14);  // "Speichern"
  ASSERT_TRUE(WaitForWindow("Speichern unter", 10000)) << "Speichern asked for no file";
  const std::string page = s.Home() + "/Bibliothek.html";
  Key("ctrl+a");  // over the offered name
  Type(Session::Mapped(page));
  Screenshot("library-export-save-as");
  Key("Return");
  ASSERT_TRUE(WaitForWindowGone("Speichern unter", 10000)) << "Return did not take the file";
  Pause(500);
  Screenshot("library-export-saved");
  EXPECT_TRUE(WaitForWindowGone("^Datenbank ausdrucken / exportieren$", 10000)) << "the dialog stayed after saving";
  if (!fs::exists(page))
    for (const auto& entry : fs::recursive_directory_iterator(s.Home()))
      if (entry.path().extension() == ".html") ADD_FAILURE() << "written instead: " << entry.path();
  ASSERT_TRUE(fs::exists(page)) << "no page was saved";
  const auto lint = sonvera::testing::RunTool({"xmllint", "--html", "--noout", page});
  EXPECT_EQ(lint.exitCode, 0) << lint.err;
  EXPECT_EQ(lint.err, "");
  std::string bytes;
  {
    std::ifstream in(page, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  auto count = [&](const std::string& needle) {
    int n = 0;
    for (size_t at = bytes.find(needle); at != std::string::npos; at = bytes.find(needle, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("<td>Erster Schein.mp3</td>"), 1) << bytes;
  EXPECT_EQ(count("<td>Tom &amp; Jerry's Lied.mp3</td>"), 1) << bytes;
  EXPECT_EQ(count("Tom & Jerry"), 0) << "a name was written raw";
  EXPECT_EQ(count("<li><b>Export</b></li>"), 1) << "the folder is not a group of the page";
  EXPECT_EQ(0u, s.Close());
}

// "Benutzerdefiniert:" of the export opens "Suche in der Datenbank"; a
// quick search typed there (in lower case) restricts the listing to the
// titles of its artist: the page that "Speichern" writes lists exactly
// them, and the source's label names the search. The search is kept as the
// program's last one and saved under "LastSearch" when the program ends.
TEST(Workflow, TheLibrarySearchOfTheExportListsOnlyTheTitlesFound) {
  Session s("library-search");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::Typed));
  ASSERT_TRUE(ListShows(s, kTitles, "library-search-library", 60)) << "the wizard's import did not list";

  std::vector<Window> before = ShownWindows();
  ASSERT_TRUE(s.Menu(mainwin::kMenuMyMusic, 7));
  std::optional<Window> dialog = WaitForNewDialog(s, before);
  ASSERT_TRUE(dialog) << "the export showed no dialog";
  ASSERT_EQ(dialog->title, "Datenbank ausdrucken / exportieren");
  const DialogLayout layout{420, 318};
  Pause(1500);
  // A search that finds nothing says so and goes back to "Audio".
  ClickItem(*dialog, layout, 252, 59, 80, 11);  // "Benutzerdefiniert:"
  ASSERT_TRUE(WaitForWindow("^Suche in der Datenbank$", 10000)) << "Benutzerdefiniert: opened no search dialog";
  Pause(500);
  Type("zzz");
  Key("Return");
  ASSERT_TRUE(WaitForWindowGone("^Suche in der Datenbank$", 10000)) << "Return did not end the search";
  auto exportWindows = [] {
    int n = 0;
    for (const Window& w : ShownWindows()) n += w.title == "Datenbank ausdrucken / exportieren" ? 1 : 0;
    return n;
  };
  bool told = false;
  for (int i = 0; i < 50 && !told; ++i, Pause(100)) told = exportWindows() == 2;
  Screenshot("library-search-nothing-found");
  EXPECT_TRUE(told) << "a search without hits said nothing";
  Key("Return");
  for (int i = 0; i < 50 && exportWindows() != 1; ++i) Pause(100);
  Pause(500);
  ClickItem(*dialog, layout, 252, 59, 80, 11);  // "Benutzerdefiniert:" again
  std::optional<Window> search = WaitForWindow("^Suche in der Datenbank$", 10000);
  ASSERT_TRUE(search) << "Benutzerdefiniert: opened no search dialog";
  Pause(500);
  // The focus is in the quick-search field, which shows the last search
  // selected: typing replaces it.
  Type("kalt");
  Pause(300);
  const sonvera::testing::ScreenPicture searchPicture = Screenshot("library-search-dialog");
  {
    // Its plain labels stand on the dialog's dark ground in light letters
    // (each was a light grey box with dark text as wide as the label), and
    // tesseract reads them there.
    const DialogLayout searchLayout{330, 236};
    struct Label {
      const char* text;
      int x, y, cx, cy;
    };
    for (const Label& label : {Label{"Spalte", 14, 70, 100, 8}, Label{"Logische Verknüpfung der Bedingungen", 14, 155, 150, 8},
                               Label{"Maximale Trefferzahl:", 14, 191, 90, 8}}) {
      SCOPED_TRACE(label.text);
      const Point from = searchLayout.At(*search, label.x, label.y);
      const Point to = searchLayout.At(*search, label.x + label.cx, label.y + label.cy);
      int light = 0, pixels = 0;
      for (int y = from.y; y < to.y; ++y)
        for (int x = from.x; x < to.x; ++x) {
          const long p = searchPicture.At(x, y);
          ++pixels;
          light += p >= 0 && ((p >> 16) & 0xFF) > 160 && ((p >> 8) & 0xFF) > 160 && (p & 0xFF) > 160;
        }
      EXPECT_GT(pixels, 0);
      EXPECT_LT(light * 3, pixels) << "a light box: " << light << " of " << pixels << " pixels are light";
      EXPECT_GT(light, 0) << "no light letters";
      const std::string read = ReadTextLine("library-search-dialog", Rect{from.x, from.y - 2, to.x - from.x, to.y - from.y + 4});
      EXPECT_TRUE(sonvera::testing::TextShows(read, label.text)) << "read \"" << read << "\"";
    }
  }
  Key("Return");
  ASSERT_TRUE(WaitForWindowGone("^Suche in der Datenbank$", 10000)) << "Return did not end the search";
  Pause(1500);
  Screenshot("library-search-export");
  ClickItem(*dialog, layout, 72, 123, 200, 11);  // "Dateien mit folgendenden Informationen anzeigen:"
  Pause(2000);
  Screenshot("library-search-export-files");
  ClickItem(*dialog, layout, 312, 296, 48, 14);  // "Speichern"
  ASSERT_TRUE(WaitForWindow("Speichern unter", 10000)) << "Speichern asked for no file";
  const std::string page = s.Home() + "/Suche.html";
  Key("ctrl+a");
  Type(Session::Mapped(page));
  Key("Return");
  ASSERT_TRUE(WaitForWindowGone("Speichern unter", 10000)) << "Return did not take the file";
  EXPECT_TRUE(WaitForWindowGone("^Datenbank ausdrucken / exportieren$", 10000)) << "the dialog stayed after saving";
  ASSERT_TRUE(fs::exists(page)) << "no page was saved";
  const auto lint = sonvera::testing::RunTool({"xmllint", "--html", "--noout", page});
  EXPECT_EQ(lint.exitCode, 0) << lint.err;
  // The file cells of the page's rows, as xmllint's HTML parser reads them.
  const auto cells = sonvera::testing::RunTool({"xmllint", "--html", "--xpath", "//td/text()", page});
  std::set<std::string> rows;
  std::istringstream lines(cells.out);
  for (std::string line; std::getline(lines, line);)
    if (line.size() > 4 && line.substr(line.size() - 4) == ".mp3") rows.insert(line);
  EXPECT_EQ(rows, (std::set<std::string>{"01 - Eisfeld.mp3", "02 - Sturmnacht.mp3", "03 - Hafenlied.mp3"}))
      << cells.out;
  std::string bytes;
  {
    std::ifstream in(page, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  EXPECT_NE(bytes.find("Suche nach: &quot;kalt&quot;"), std::string::npos) << "the page does not name the search";
  EXPECT_EQ(0u, s.Close());
  // "LastSearch" in the per-user program ini.
  bool saved = false;
  for (const auto& entry : fs::recursive_directory_iterator(s.Home())) {
    if (!entry.is_regular_file() || entry.path().extension() != ".ini") continue;
    const auto read = sonvera::testing::RunTool(
        {"python3", "-c",
         "import configparser,sys\n"
         "raw=open(sys.argv[1],'rb').read()\n"
         "text=raw.decode('utf-16') if raw[:2] in (b'\\xff\\xfe', b'\\xfe\\xff') else raw.decode('utf-8-sig','replace')\n"
         "c=configparser.RawConfigParser(strict=False); c.optionxform=str\n"
         "c.read_string(text)\n"
         "print(c.get('LastSearch','EasySearch')+'|'+c.get('LastSearch','Type')+'|'+c.get('LastSearch','EasyAudio'))\n",
         entry.path().string()});
    if (read.exitCode == 0 && read.out == "kalt|24138|1\n") saved = true;
  }
  EXPECT_TRUE(saved) << "no LastSearch section with the search";
}

// Delete on a title of the library list asks "Löschen von
// Datenbankeinträgen" ("Soll der markierte Eintrag wirklich gelöscht
// werden?"); "Ja" takes the title out of the list, its row stays in the
// library with the hidden bit and its file stays on the disk.
TEST(Workflow, ATitleRemovedFromTheLibraryIsHiddenAndKeepsItsFile) {
  Session s("library-remove");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::Typed));
  ASSERT_TRUE(ListShows(s, kTitles, "library-remove-library", 60)) << "the wizard's import did not list";
  const Point first = ListRowPoint(s, 0);
  Click(first.x, first.y);
  Pause(800);
  Key("Delete");
  std::optional<Window> question = WaitForWindow("^L\xC3\xB6schen von Datenbankeintr\xC3\xA4gen$", 10000);
  ASSERT_TRUE(question) << "Delete asked nothing";
  Pause(500);
  Screenshot("library-remove-question");
  Key("Return");  // "Ja"
  ASSERT_TRUE(WaitForWindowGone("^L\xC3\xB6schen von Datenbankeintr\xC3\xA4gen$", 10000)) << "Ja did not answer";
  EXPECT_TRUE(ListShows(s, kTitles - 1, "library-remove-after", 20)) << "the title stayed in the list";
  EXPECT_EQ(0u, s.Close());
  EXPECT_EQ(kTitles, s.Count(kFilesInLibrary)) << "the row went";
  EXPECT_EQ(1, s.Count("SELECT 'N=' || COUNT(*) FROM T_Files WHERE BIN_AND(C_FileFlags, 2) <> 0;"));
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(s.Library())) {
    const std::string ext = entry.path().extension().string();
    if (entry.is_regular_file() && (ext == ".mp3" || ext == ".flac" || ext == ".ogg")) ++files;
  }
  EXPECT_EQ(files, kTitles) << "a file was deleted";
}

// A folder named in the mass-storage plug-in's setting is a portable
// player ("Mein Player" in <home>/player, holding "Music/Lied.mp3").
std::string MakeFolderPlayer(const Session& s) {
  const std::string player = s.Home() + "/player";
  fs::create_directories(player + "/Music");
  std::ofstream(player + "/Music/Lied.mp3") << "x";
  fs::create_directories(s.Home() + "/.config/sonvera");
  std::ofstream(s.Home() + "/.config/sonvera/IOvPU_MassStorage.ini") << "[Folders]\nMein Player=" << player << "\n";
  return player;
}

// Rows of the navigator's device section: "Geräte", "Brenner", then with a
// player "Portable Geräte" and the player, then "Playlisten".
constexpr int kDevicesRow = 377, kDeviceRowHeight = 16;

// Whether the row shows ink of the skin's section colour ("Geräte",
// "Playlisten").
int SectionInk(const Session& s, const sonvera::testing::ScreenPicture& picture, int rowY) {
  int ink = 0;
  for (int y = rowY - 7; y < rowY + 7; ++y)
    for (int x = 20; x < 120; ++x) {
      const Point p = s.InMain({x, y});
      const long c = picture.At(p.x, p.y);
      const int r = static_cast<int>((c >> 16) & 0xFF), b = static_cast<int>(c & 0xFF);
      if (c >= 0 && r > 90 && b > 180 && b > r + 40) ++ink;
    }
  return ink;
}

// Waits for the player's rows between "Brenner" and "Playlisten", which
// moves down by those two rows; the delayed start-up work looks for
// devices about five seconds after the start.
bool WaitForPlayerRows(const Session& s, const std::string& shot) {
  for (int i = 0; i < 30; ++i) {
    Pause(1000);
    const sonvera::testing::ScreenPicture picture = Screenshot(shot);
    if (SectionInk(s, picture, kDevicesRow) > 20 && SectionInk(s, picture, kDevicesRow + 4 * kDeviceRowHeight) > 20 &&
        SectionInk(s, picture, kDevicesRow + 2 * kDeviceRowHeight) == 0)
      return true;
  }
  return false;
}

// The player's page: a click on its row; true once the page's list (right
// of the library list) shows its first row.
bool OpenPlayerPage(Session& s, const std::string& shot) {
  s.ClickInMain({80, kDevicesRow + 3 * kDeviceRowHeight});
  const Rect firstRow{s.Main().rect.x + 700, s.Main().rect.y + 80, 150, 16};
  for (int i = 0; i < 10; ++i) {
    Pause(500);
    if (ShowsText(Screenshot(shot), firstRow)) return true;
  }
  return false;
}

// The player is listed under "Portable Geräte", its page lists its root
// folder, and "Neuer Ordner" makes a folder on it.
TEST(Workflow, AFolderPlayerIsListedUnderPortableGeraete) {
  Session s("folderplayer");
  const std::string player = MakeFolderPlayer(s);
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  EXPECT_TRUE(WaitForPlayerRows(s, "folderplayer-navigator")) << "no player rows between \"Brenner\" and \"Playlisten\"";
  const sonvera::testing::ScreenPicture picture = Screenshot("folderplayer-navigator");
  for (int row : {2, 3}) {
    const Point p = s.InMain({30, kDevicesRow + row * kDeviceRowHeight - 7});
    EXPECT_TRUE(ShowsText(picture, Rect{p.x, p.y, 120, 14})) << "row " << row << " shows no name";
  }
  EXPECT_TRUE(OpenPlayerPage(s, "folderplayer-page")) << "the player's page lists nothing";
  s.ClickInMain({756, 44});  // "Neuer Ordner"
  Pause(1500);
  Screenshot("folderplayer-new-folder");
  Type("Neu");
  Key("Return");
  bool made = false;
  for (int i = 0; i < 20 && !made; ++i) {
    Pause(500);
    made = fs::is_directory(player + "/Neu");
  }
  Screenshot("folderplayer-folder-made");
  EXPECT_TRUE(made) << "no folder \"Neu\" on the player";
  EXPECT_EQ(0u, s.Close());
}

// A title of the library dragged onto the player's row in the navigator
// is copied onto the player, byte for byte, and decodes; the player's page
// lists it.
TEST(Workflow, ATitleDraggedOntoTheFolderPlayerIsCopiedThere) {
  Session s("folderplayer-copy");
  const std::string player = MakeFolderPlayer(s);
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "folderplayer-copy"));
  ASSERT_TRUE(WaitForPlayerRows(s, "folderplayer-copy-navigator")) << "the player is not listed";
  ASSERT_TRUE(OpenPlayerPage(s, "folderplayer-copy-page")) << "the player's page lists nothing";
  const Point first = s.InMain({330, 89}), node = s.InMain({80, kDevicesRow + 3 * kDeviceRowHeight});
  Click(first.x, first.y);
  Pause(1000);
  Drag(first.x, first.y, node.x, node.y);
  std::string copied;
  for (int i = 0; i < 30 && copied.empty(); ++i) {
    Pause(500);
    for (const auto& entry : fs::directory_iterator(player))
      if (entry.is_regular_file()) copied = entry.path().string();
  }
  Screenshot("folderplayer-copy-dropped");
  ASSERT_FALSE(copied.empty()) << "nothing arrived on the player";
  // The page, which showed only the player's folder "Music", reads the
  // player again once the copy is done: the new file is its second row.
  const Rect secondRow{s.Main().rect.x + 700, s.Main().rect.y + 97, 150, 18};
  bool listed = false;
  for (int i = 0; i < 20 && !listed; ++i) {
    Pause(500);
    listed = ShowsText(Screenshot("folderplayer-copy-listed"), secondRow);
  }
  EXPECT_TRUE(listed) << "the player's page does not list the copied file";
  Pause(1000);
  bool same = false;
  for (const auto& entry : fs::recursive_directory_iterator(s.Library()))
    if (entry.is_regular_file() && entry.path().filename() == fs::path(copied).filename())
      same = sonvera::testing::RunTool({"cmp", entry.path().string(), copied}).exitCode == 0;
  EXPECT_TRUE(same) << copied << " is no copy of the library's file";
  EXPECT_EQ(0, sonvera::testing::RunTool({"ffprobe", "-v", "error", copied}).exitCode) << copied << " does not decode";
  EXPECT_EQ(0u, s.Close());
}

// A title of the library copied with Ctrl+C and pasted with Ctrl+V into
// the player's page lands on the player, byte for byte, and the page
// lists it.
TEST(Workflow, ATitleCopiedFromTheLibraryIsPastedOntoTheFolderPlayer) {
  Session s("folderplayer-paste");
  const std::string player = MakeFolderPlayer(s);
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "folderplayer-paste"));
  ASSERT_TRUE(WaitForPlayerRows(s, "folderplayer-paste-navigator")) << "the player is not listed";
  ASSERT_TRUE(OpenPlayerPage(s, "folderplayer-paste-page")) << "the player's page lists nothing";
  s.ClickInMain({330, 89});  // the library's first title
  Pause(800);
  Key("ctrl+c");
  Pause(800);
  s.ClickInMain({760, 150});  // the page's list, below its rows
  Pause(800);
  Key("ctrl+v");
  std::string copied;
  for (int i = 0; i < 30 && copied.empty(); ++i) {
    Pause(500);
    for (const auto& entry : fs::directory_iterator(player))
      if (entry.is_regular_file()) copied = entry.path().string();
  }
  Screenshot("folderplayer-paste-pasted");
  ASSERT_FALSE(copied.empty()) << "nothing arrived on the player";
  const Rect secondRow{s.Main().rect.x + 700, s.Main().rect.y + 97, 150, 18};
  bool listed = false;
  for (int i = 0; i < 20 && !listed; ++i) {
    Pause(500);
    listed = ShowsText(Screenshot("folderplayer-paste-listed"), secondRow);
  }
  EXPECT_TRUE(listed) << "the player's page does not list the pasted file";
  bool same = false;
  for (const auto& entry : fs::recursive_directory_iterator(s.Library()))
    if (entry.is_regular_file() && entry.path().filename() == fs::path(copied).filename())
      same = sonvera::testing::RunTool({"cmp", entry.path().string(), copied}).exitCode == 0;
  EXPECT_TRUE(same) << copied << " is no copy of the library's file";
  EXPECT_EQ(0u, s.Close());
}

// A folder player that plays MP3 files only refuses the library's Ogg
// titles pasted onto its page: the first refusal is told in a message box
// (read off the screen), a later one in the same run is not; an MP3 title
// pasted after them arrives.
TEST(Workflow, ThePlayersPageSaysOnceThatThePlayerCannotPlayAnOggTitle) {
  Session s("folderplayer-unplayable");
  const std::string player = MakeFolderPlayer(s);
  std::ofstream(s.Home() + "/.config/sonvera/IOvPU_MassStorage.ini", std::ios::app) << "[Formats]\nMein Player=mp3\n";
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "folderplayer-unplayable"));
  ASSERT_TRUE(WaitForPlayerRows(s, "folderplayer-unplayable-navigator")) << "the player is not listed";
  ASSERT_TRUE(OpenPlayerPage(s, "folderplayer-unplayable-page")) << "the player's page lists nothing";
  // The library's rows 11 and 12: "Kiesel" and "Fels" (Ogg); row 1 an MP3.
  auto paste = [&](int row) {
    s.ClickInMain({mainwin::kListX, mainwin::kFirstRowY + row * mainwin::kRowHeight});
    Pause(800);
    Key("ctrl+c");
    Pause(800);
    s.ClickInMain({760, 150});  // the page's list, below its rows
    Pause(800);
    Key("ctrl+v");
  };
  auto onPlayer = [&](const std::string& extension) {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(player)) n += entry.path().extension() == extension;
    return n;
  };
  std::vector<Window> before = ShownWindows();
  paste(10);
  const std::optional<Window> told = WaitForNewDialog(s, before, 15000);
  Screenshot("folderplayer-unplayable-told");
  ASSERT_TRUE(told) << "the refused Ogg title was not told";
  {
    const auto read = ReadWindowText("folderplayer-unplayable-told", *told);
    ASSERT_TRUE(read.ok) << read.error;
    for (const char* text : {"weil das Ger\u00e4t diese nicht abspielen kann", "Konvertieren Sie diese Dateien",
                             "Oftmals sind Dateien vom Typ"})
      EXPECT_TRUE(sonvera::testing::TextShows(read.text, text, 2)) << "the message does not show \"" << text
                                                                   << "\"; it reads:\n" << read.text;
  }
  Key("Return");
  // The message bears the program's name, as its main window does.
  auto shown = [](unsigned long id) {
    for (const Window& w : ShownWindows())
      if (w.id == id) return true;
    return false;
  };
  for (int i = 0; i < 50 && shown(told->id); ++i) Pause(100);
  EXPECT_FALSE(shown(told->id)) << "Return did not close the message";
  EXPECT_EQ(0, onPlayer(".ogg")) << "the player took the Ogg title";
  before = ShownWindows();
  paste(11);
  Pause(3000);
  paste(0);
  for (int i = 0; i < 30 && onPlayer(".mp3") == 0; ++i) Pause(500);
  Screenshot("folderplayer-unplayable-again");
  EXPECT_EQ(1, onPlayer(".mp3")) << "the MP3 title did not arrive";
  EXPECT_EQ(0, onPlayer(".ogg")) << "the player took the second Ogg title";
  EXPECT_FALSE(WaitForNewDialog(s, before, 1000)) << "the second refusal was told again";
  EXPECT_EQ(0u, s.Close());
}

// A player that is a drive (G:, a removable medium under /media as the
// mount table the program is given says) plays from its page: a double
// click on its first title sounds that title, and the player's next title
// follows it, the page's list being the player's playlist; after Stop the
// console's Play goes on with that title.
TEST(Workflow, ADrivePlayersTitlesPlayOneAfterTheOtherFromItsPage) {
  Session s("driveplayer-play");
  const std::string stick = "/media/sonvera-driveplayer-" + std::to_string(GetCurrentProcessId());
  std::error_code error;
  fs::remove_all(stick, error);
  if (!fs::create_directories(stick, error)) GTEST_SKIP() << "no removable medium can be set up under /media";
  struct Removal {
    std::string folder;
    ~Removal() {
      std::error_code ignored;
      fs::remove_all(folder, ignored);
    }
  } removal{stick};
  const std::string album = s.Library() + "/Anna Berg/Morgenlicht/";
  fs::copy_file(album + "01 - Erster Schein.mp3", stick + "/01 - Erster Schein.mp3");
  fs::copy_file(album + "03 - Dritter Weg.mp3", stick + "/02 - Dritter Weg.mp3");
  // The pitch sox reads in each title, decoded as the device writes it.
  auto pitchOf = [&](const std::string& file) {
    const std::string wav = s.Home() + "/pitch.wav";
    sonvera::testing::RunTool({"ffmpeg", "-v", "error", "-y", "-i", file, "-t", "2", "-ar", "44100", "-ac", "2", wav});
    const auto sox = sonvera::testing::RunTool({"sox", wav, "-n", "trim", "0.5", "0.8", "stat"});
    const size_t at = sox.err.find("Rough   frequency:");
    return at == std::string::npos ? -1.0 : std::atof(sox.err.c_str() + at + 18);
  };
  const double firstPitch = pitchOf(stick + "/01 - Erster Schein.mp3"), nextPitch = pitchOf(stick + "/02 - Dritter Weg.mp3");
  ASSERT_GT(nextPitch - firstPitch, 60) << "the fixture's titles do not differ in pitch";
  fs::create_directories(s.Home() + "/.config/sonvera");
  std::ofstream(s.Home() + "/.config/sonvera/drives.ini") << "[Drives]\nG=" << stick << "\n";
  std::ofstream(s.Home() + "/mounts") << "overlay / overlay rw 0 0\nproc /proc proc rw 0 0\n/dev/sdz1 " << stick
                                      << " vfat rw 0 0\n";
  s.AddEnvironment("SONVERA_MOUNTS_FILE=" + s.Home() + "/mounts");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  ASSERT_TRUE(WaitForPlayerRows(s, "driveplayer-play-navigator")) << "the drive player is not listed";
  ASSERT_TRUE(OpenPlayerPage(s, "driveplayer-play-page")) << "the player's page lists nothing";
  // Rows: "01 - Erster Schein.mp3", "02 - Dritter Weg.mp3", 17 pixels apart.
  const Point first = s.InMain({730, 88});
  DoubleClick(first.x, first.y);
  for (int i = 0; i < 100 && SoundSeconds(s.SoundFile()) < 0.5; ++i) Pause(100);
  ASSERT_TRUE(Sounding(s, 1500)) << "the double click on the player's title played nothing";
  Screenshot("driveplayer-play-first");
  EXPECT_NEAR(LastPitch(s), firstPitch, 15) << "not the player's first title";
  // The ten-second title ends and the player's next title sounds.
  Pause(9000);
  EXPECT_TRUE(Sounding(s)) << "the sound stopped at the end of the player's first title";
  Screenshot("driveplayer-play-next");
  EXPECT_NEAR(LastPitch(s), nextPitch, 15) << "the player's next title did not follow";
  // Stopped, the console's Play goes on with the deck's title from the
  // player, as with every list the player plays.
  s.ClickInMain(mainwin::kStop);
  EXPECT_FALSE(Sounding(s)) << "Stop did not stop";
  s.ClickInMain(mainwin::kPlay);
  ASSERT_TRUE(Sounding(s)) << "Play after Stop played nothing";
  Screenshot("driveplayer-play-console");
  EXPECT_NEAR(LastPitch(s), nextPitch, 15) << "Play did not go on with the player's title";
  EXPECT_EQ(0u, s.Close());
}

// A title of the library dragged onto the player's page lands in the
// shown folder of the player; a title of the player imported from the
// page's menu ("Importieren in Musiksammlung") is copied into the music
// folder, byte for byte.
TEST(Workflow, ThePlayersPageTakesADroppedTitleAndImportsOneOfItsOwn) {
  Session s("folderplayer-pagedrop");
  const std::string player = MakeFolderPlayer(s);
  ASSERT_EQ(0, sonvera::testing::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                          "sine=frequency=500:duration=1", "-c:a", "libmp3lame",
                                          player + "/Import.mp3"})
                   .exitCode);
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "folderplayer-pagedrop"));
  ASSERT_TRUE(WaitForPlayerRows(s, "folderplayer-pagedrop-navigator")) << "the player is not listed";
  ASSERT_TRUE(OpenPlayerPage(s, "folderplayer-pagedrop-page")) << "the player's page lists nothing";
  const Point first = s.InMain({330, 89}), list = s.InMain({760, 200});
  Click(first.x, first.y);
  Pause(1000);
  Drag(first.x, first.y, list.x, list.y);
  std::string dropped;
  for (int i = 0; i < 30 && dropped.empty(); ++i) {
    Pause(500);
    for (const auto& entry : fs::directory_iterator(player))
      if (entry.is_regular_file() && entry.path().filename() != "Import.mp3") dropped = entry.path().string();
  }
  Screenshot("folderplayer-pagedrop-dropped");
  ASSERT_FALSE(dropped.empty()) << "nothing arrived on the player";
  bool same = false;
  for (const auto& entry : fs::recursive_directory_iterator(s.Library()))
    if (entry.is_regular_file() && entry.path().filename() == fs::path(dropped).filename())
      same = sonvera::testing::RunTool({"cmp", entry.path().string(), dropped}).exitCode == 0;
  EXPECT_TRUE(same) << dropped << " is no copy of the library's file";

  // Rows: "Music", the dropped title, "Import.mp3", 17 pixels apart.
  Pause(2000);
  const Point row = s.InMain({730, 122});
  Click(row.x, row.y);
  Pause(800);
  std::vector<Window> before = ShownWindows();
  RightClick(row.x, row.y);
  ASSERT_TRUE(WaitForNewUntitled(before, 60, 40, 5000)) << "no menu on the page's list";
  Pause(300);
  Screenshot("folderplayer-pagedrop-menu");
  Click(row.x + 40, row.y + 7);  // "Importieren in Musiksammlung"
  std::string imported;
  for (int i = 0; i < 30 && imported.empty(); ++i) {
    Pause(500);
    for (const auto& entry : fs::recursive_directory_iterator(s.Home()))
      if (entry.is_regular_file() && entry.path().filename() == "Import.mp3" &&
          entry.path().parent_path() != fs::path(player))
        imported = entry.path().string();
  }
  Screenshot("folderplayer-pagedrop-imported");
  ASSERT_FALSE(imported.empty()) << "the player's title was not imported";
  EXPECT_EQ(sonvera::testing::RunTool({"cmp", player + "/Import.mp3", imported}).exitCode, 0);
  Pause(3000);  // the library's scan of the new file
  EXPECT_EQ(0u, s.Close());
  // The imported title joined the library.
  EXPECT_EQ(1, s.Count("SELECT 'N=' || COUNT(*) FROM T_Files F JOIN T_Filename N ON N.C_FilenameID = "
                       "F.C_RefFilenameID WHERE N.C_Filename = 'Import.mp3';"));
  EXPECT_EQ(kTitles + 1, s.Count(kFilesInLibrary));
}

// The player's folder "Music" in the navigator: "Umbenennen..." of its menu
// renames the folder on the player, "Löschen" (answered yes) deletes it
// with its content.
TEST(Workflow, APlayersFolderIsRenamedAndDeletedFromItsNode) {
  Session s("folderplayer-folder");
  const std::string player = MakeFolderPlayer(s);
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  ASSERT_TRUE(WaitForPlayerRows(s, "folderplayer-folder-navigator")) << "the player is not listed";
  ASSERT_TRUE(OpenPlayerPage(s, "folderplayer-folder-page")) << "the player's page lists nothing";
  const Point music = s.InMain({80, kDevicesRow + 4 * kDeviceRowHeight});
  Click(music.x, music.y);
  Pause(800);
  std::vector<Window> before = ShownWindows();
  RightClick(music.x, music.y);
  ASSERT_TRUE(WaitForNewUntitled(before, 60, 40, 5000)) << "no folder menu";
  Pause(300);
  Screenshot("folderplayer-folder-menu");
  // The menu opens at the click: "Neuer Ordner...", "Einfügen",
  // "Umbenennen...", "Löschen", one below the other.
  Click(music.x + 40, music.y + 33);  // "Umbenennen..."
  Pause(1500);
  Screenshot("folderplayer-folder-rename");
  Key("ctrl+a");
  Type("Lieder");
  Key("Return");
  for (int i = 0; i < 20 && !fs::is_directory(player + "/Lieder"); ++i) Pause(500);
  Screenshot("folderplayer-folder-renamed");
  ASSERT_TRUE(fs::is_directory(player + "/Lieder")) << "the folder was not renamed on the player";
  EXPECT_FALSE(fs::exists(player + "/Music"));
  EXPECT_TRUE(fs::exists(player + "/Lieder/Lied.mp3"));

  before = ShownWindows();
  RightClick(music.x, music.y);
  ASSERT_TRUE(WaitForNewUntitled(before, 60, 40, 5000)) << "no folder menu";
  Pause(300);
  Click(music.x + 40, music.y + 46);  // "Löschen"
  Pause(1500);
  Screenshot("folderplayer-folder-delete-question");
  Key("Return");  // yes
  for (int i = 0; i < 20 && fs::exists(player + "/Lieder"); ++i) Pause(500);
  Screenshot("folderplayer-folder-deleted");
  EXPECT_FALSE(fs::exists(player + "/Lieder")) << "the folder was not deleted on the player";
  EXPECT_EQ(0u, s.Close());
}

// The player's page: a row clicked and the Delete key (the question
// answered yes) deletes the file on the player; another row and F2 with a
// new name renames it there, keeping its extension and its bytes.
TEST(Workflow, APlayersFilesAreDeletedAndRenamedFromItsPage) {
  Session s("folderplayer-keys");
  const std::string player = MakeFolderPlayer(s);
  std::ofstream(player + "/Alt.mp3") << "alte Bytes";
  std::ofstream(player + "/Weg.mp3") << "weg";
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  ASSERT_TRUE(WaitForPlayerRows(s, "folderplayer-keys-navigator")) << "the player is not listed";
  ASSERT_TRUE(OpenPlayerPage(s, "folderplayer-keys-page")) << "the player's page lists nothing";
  // Rows: "Music", "Alt.mp3", "Weg.mp3", 17 pixels apart.
  s.ClickInMain({730, 122});  // "Weg.mp3"
  Pause(800);
  Key("Delete");
  Pause(1500);
  Screenshot("folderplayer-keys-delete-question");
  Key("Return");  // yes
  for (int i = 0; i < 20 && fs::exists(player + "/Weg.mp3"); ++i) Pause(500);
  Screenshot("folderplayer-keys-deleted");
  EXPECT_FALSE(fs::exists(player + "/Weg.mp3")) << "the file was not deleted on the player";
  EXPECT_TRUE(fs::exists(player + "/Alt.mp3"));
  Pause(1500);
  s.ClickInMain({730, 105});  // "Alt.mp3"
  Pause(800);
  Key("F2");
  Pause(1500);
  Screenshot("folderplayer-keys-rename");
  Key("ctrl+a");
  Type("../Neu");
  Key("Return");
  for (int i = 0; i < 20 && !fs::exists(player + "/..Neu.mp3"); ++i) Pause(500);
  Screenshot("folderplayer-keys-renamed");
  EXPECT_TRUE(fs::exists(player + "/..Neu.mp3")) << "the file was not renamed on the player";
  EXPECT_FALSE(fs::exists(s.Home() + "/Neu.mp3")) << "the new name led out of the player";
  EXPECT_FALSE(fs::exists(player + "/Alt.mp3"));
  std::ifstream in(player + "/..Neu.mp3");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "alte Bytes");
  EXPECT_EQ(0u, s.Close());
}

// On the player's page a file is renamed from its row's menu (a right
// click on the row) to the name of another file of its folder: the player
// refuses, the page says so with the file's old name, and both files keep
// their names and bytes. Then Enter on the folder row opens the folder.
TEST(Workflow, ARenameToANameThePlayersFolderHoldsIsRefusedWithAMessage) {
  Session s("folderplayer-rename-taken");
  const std::string player = MakeFolderPlayer(s);
  std::ofstream(player + "/Alt.mp3") << "alte Bytes";
  std::ofstream(player + "/Weg.mp3") << "weg";
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  ASSERT_TRUE(WaitForPlayerRows(s, "folderplayer-rename-taken-navigator")) << "the player is not listed";
  ASSERT_TRUE(OpenPlayerPage(s, "folderplayer-rename-taken-page")) << "the player's page lists nothing";
  // Rows: "Music", "Alt.mp3", "Weg.mp3", 17 pixels apart.
  const Point row = s.InMain({730, 105});  // "Alt.mp3"
  Click(row.x, row.y);
  Pause(800);
  std::vector<Window> before = ShownWindows();
  RightClick(row.x, row.y);
  const std::optional<Window> menu = WaitForNewUntitled(before, 60, 40, 5000);
  ASSERT_TRUE(menu) << "no menu on the row";
  Screenshot("folderplayer-rename-taken-menu");
  // "Umbenennen", the seventh entry, below one separator, by the keys a
  // person takes in a menu (its rows are the skin's, their height its own).
  for (int entry = 0; entry < 7; ++entry) Key("Down");
  Key("Return");
  Pause(1500);
  Screenshot("folderplayer-rename-taken-dialog");
  Key("ctrl+a");
  Type("Weg");
  before = ShownWindows();
  Key("Return");
  const std::optional<Window> told = WaitForNewDialog(s, before, 15000);
  Screenshot("folderplayer-rename-taken-told");
  ASSERT_TRUE(told) << "the refused rename was not told";
  {
    const auto read = ReadWindowText("folderplayer-rename-taken-told", *told);
    ASSERT_TRUE(read.ok) << read.error;
    for (const char* text : {"Alt.mp3 konnte nicht umbenannt werden", "in Benutzung"})
      EXPECT_TRUE(sonvera::testing::TextShows(read.text, text, 2)) << "the message does not show \"" << text
                                                                   << "\"; it reads:\n" << read.text;
  }
  Key("Return");
  auto bytes = [](const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(bytes(player + "/Alt.mp3"), "alte Bytes");
  EXPECT_EQ(bytes(player + "/Weg.mp3"), "weg");
  // Enter on the folder row "Music" opens it: its one file is listed.
  Pause(1000);
  s.ClickInMain({730, 88});
  Pause(800);
  Key("Return");
  Pause(2000);
  Screenshot("folderplayer-rename-taken-music");
  const std::string rows = ReadTextLine("folderplayer-rename-taken-music", Rect{s.Main().rect.x + 700, s.Main().rect.y + 80, 200, 16});
  EXPECT_NE(rows.find("Lied"), std::string::npos) << "the first row reads \"" << rows << "\"";
  EXPECT_EQ(0u, s.Close());
}

// The arrow keys on the player's page move its focus from folder to
// folder, and the navigator marks the node of the focused folder below the
// player's opened node (the page itself stays on the player's root).
TEST(Workflow, TheArrowKeysOnThePlayersPageMarkTheFocusedFolderInTheNavigator) {
  Session s("folderplayer-arrows");
  const std::string player = MakeFolderPlayer(s);
  fs::create_directories(player + "/Alben");
  fs::create_directories(player + "/Buecher");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  ASSERT_TRUE(WaitForPlayerRows(s, "folderplayer-arrows-navigator")) << "the player is not listed";
  ASSERT_TRUE(OpenPlayerPage(s, "folderplayer-arrows-page")) << "the player's page lists nothing";
  // The player's node opens on its folders ("Alben", "Buecher", "Music")
  // with a double click on its row.
  const int playerRow = kDevicesRow + 3 * kDeviceRowHeight;
  {
    const Point row = s.InMain({80, playerRow});
    DoubleClick(row.x, row.y);
  }
  // The device pane scrolls by one row to show them below the player's.
  auto folderRow = [&](int index) { return playerRow + index * kDeviceRowHeight; };
  Pause(1000);
  const sonvera::testing::ScreenPicture opened = Screenshot("folderplayer-arrows-opened");
  for (int f = 0; f < 2; ++f) {
    const Point p = s.InMain({60, folderRow(f) - 7});
    ASSERT_TRUE(ShowsText(opened, Rect{p.x, p.y, 80, 14})) << "folder row " << f << " of the player's node is empty";
  }
  // How much of a navigator row changed between two pictures.
  auto changed = [&](const sonvera::testing::ScreenPicture& a, const sonvera::testing::ScreenPicture& b, int rowY) {
    int n = 0;
    for (int y = rowY - 6; y < rowY + 6; ++y)
      for (int x = 60; x < 200; ++x) {
        const Point p = s.InMain({x, y});
        if (sonvera::testing::ColourDistance(a.At(p.x, p.y), b.At(p.x, p.y)) > 40) ++n;
      }
    return n;
  };
  // The page's first row "Alben"; Down focuses "Buecher" and marks its
  // node, Up goes back to "Alben" and marks that one.
  s.ClickInMain({730, 88});
  Pause(1000);
  sonvera::testing::ScreenPicture before = Screenshot("folderplayer-arrows-first");
  struct Step {
    const char* key;
    int marked, left;
  } steps[] = {{"Down", 1, -1}, {"Up", 0, 1}};  // a click on a row marks no node
  for (const Step& step : steps) {
    SCOPED_TRACE(step.key);
    Key(step.key);
    Pause(1200);
    const sonvera::testing::ScreenPicture after = Screenshot(std::string("folderplayer-arrows-") + step.key);
    EXPECT_GT(changed(before, after, folderRow(step.marked)), 300) << "the node of the focused folder is not marked";
    if (step.left >= 0) {
      EXPECT_GT(changed(before, after, folderRow(step.left)), 300) << "the node of the folder left keeps its mark";
    }
    before = after;
  }
  // The page still shows the player's root: its first row is "Alben".
  const std::string first = ReadTextLine("folderplayer-arrows-Up", Rect{s.Main().rect.x + 700, s.Main().rect.y + 80, 200, 16});
  EXPECT_NE(first.find("Alben"), std::string::npos) << "the first row reads \"" << first << "\"";
  EXPECT_EQ(0u, s.Close());
}

// The player page's "Einstellungen" opens "Geräteeinstellungen"; with
// "Immer konvertieren" and the mask "Künstler-Titel" chosen there, a title
// dragged onto the player arrives converted by the batch converter under
// the name the mask gives it, and decodes.
TEST(Workflow, ATitleSentWithTheDeviceSettingsArrivesConvertedAndRenamed) {
  Session s("folderplayer-settings");
  const std::string player = MakeFolderPlayer(s);
  // A known device of an earlier run, in the configuration folder of the
  // program's settings.
  const std::string knownFolder = s.Home() + "/.local/share/sonvera/all-users/ProgramData/Orvel/Z_program/UserData";
  fs::create_directories(knownFolder);
  std::ofstream(knownFolder + "/KnownPortables.xml")
      << "<?xml version=\"1.0\"?><KnownPortableList MajorVersion=\"1\"><KnownPortable Name=\"Alt\"/>"
         "</KnownPortableList>";
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "folderplayer-settings"));
  ASSERT_TRUE(WaitForPlayerRows(s, "folderplayer-settings-navigator")) << "the player is not listed";
  ASSERT_TRUE(OpenPlayerPage(s, "folderplayer-settings-page")) << "the player's page lists nothing";
  s.ClickInMain({960, 44});  // "Einstellungen"
  std::optional<Window> dialog = WaitForWindow("Ger.*teeinstellungen", 10000);
  ASSERT_TRUE(dialog) << "no device settings dialog";
  Pause(800);
  const int x = dialog->rect.x, y = dialog->rect.y;
  Click(x + 40, y + 80);    // "Immer konvertieren (sh. Encoder-Einstellungen)"
  Pause(300);
  Click(x + 35, y + 193);   // "Umbenennen von Dateien bei Transport zum Portable Player"
  Pause(300);
  Key("Tab");               // to the mask list
  Key("End");               // its last mask, "Künstler-Titel"
  Pause(500);
  Screenshot("folderplayer-settings-dialog");
  Click(x + 355, y + 322);  // "OK"
  ASSERT_TRUE(WaitForWindowGone("Ger.*teeinstellungen", 10000)) << "OK did not close the dialog";

  const Point first = s.InMain({330, 89}), node = s.InMain({80, kDevicesRow + 3 * kDeviceRowHeight});
  Click(first.x, first.y);
  Pause(1000);
  Drag(first.x, first.y, node.x, node.y);
  const std::string expected = player + "/Anna Berg-Erster Schein.mp3";
  for (int i = 0; i < 60 && !fs::exists(expected); ++i) Pause(500);
  Pause(500);
  Screenshot("folderplayer-settings-dropped");
  std::vector<std::string> arrived;
  for (const auto& entry : fs::directory_iterator(player))
    if (entry.is_regular_file()) arrived.push_back(entry.path().filename().string());
  ASSERT_TRUE(fs::exists(expected)) << "arrived: " << ::testing::PrintToString(arrived);
  EXPECT_EQ(arrived.size(), 1u) << ::testing::PrintToString(arrived);
  // A new file, made by the encoder: no copy of any library file.
  for (const auto& entry : fs::recursive_directory_iterator(s.Library())) {
    if (entry.is_regular_file()) {
      EXPECT_NE(0, sonvera::testing::RunTool({"cmp", "-s", entry.path().string(), expected}).exitCode) << entry.path();
    }
  }
  EXPECT_EQ("mp3\n", sonvera::testing::RunTool({"ffprobe", "-v", "error", "-select_streams", "a", "-show_entries",
                                                "stream=codec_name", "-of", "csv=p=0", expected})
                        .out);
  const auto decode = sonvera::testing::RunTool({"ffmpeg", "-v", "error", "-i", expected, "-f", "null", "-"});
  EXPECT_EQ(0, decode.exitCode);
  EXPECT_EQ("", decode.out + decode.err);
  EXPECT_EQ(0u, s.Close());
  // At the end the known devices are written: a list xmllint reads.
  std::string known;
  for (const auto& entry : fs::recursive_directory_iterator(s.Home()))
    if (entry.path().filename() == "KnownPortables.xml") known = entry.path().string();
  ASSERT_FALSE(known.empty()) << "no KnownPortables.xml";
  EXPECT_EQ("1\n",
            sonvera::testing::RunTool({"xmllint", "--xpath", "string(/KnownPortableList/@MajorVersion)", known}).out);
  // The earlier run's device is kept, with its defaults filled in.
  EXPECT_EQ("C:\\Music\\Sync\n",
            sonvera::testing::RunTool({"xmllint", "--xpath",
                                       "string(//KnownPortable[@Name='Alt']/Synchronisation/@LocalSyncPath)", known})
                .out);
}

// A disc image (a cue sheet and its bin, made by sox) as drive D:: "Datei
// -> CD importieren..." shows the disc's tracks; Start rips them with the
// dialog's encoder (MP3) into the destination it shows, each file as long
// as its track and tagged with the disc's CD-TEXT, and the new files are
// titles of the library.
TEST(Workflow, CdImportRipsTheTracksOfADiscImage) {
  Session s("cdimport");
  fs::create_directories(s.Home() + "/discs");
  fs::create_directories(s.Home() + "/.config/sonvera");
  const auto image = sonvera::testing::MakeCueImage(s.Home() + "/discs", "disc", sonvera::testing::ThreeTrackDisc(),
                                                    "Die Platte", "Chor");
  ASSERT_TRUE(image.ok) << image.error;
  std::ofstream(s.Home() + "/.config/sonvera/drives.ini") << "[Drives]\nD=" << image.cue << "\n";
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  // "CD importieren..." is the File menu's third item.
  ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 3));
  std::optional<Window> dialog = WaitForWindow("CD importieren\\.\\.\\.", 20000);
  ASSERT_TRUE(dialog) << "no CD import dialog";
  Pause(1500);
  // The track list's rows, from the dialog's top left corner.
  const Rect rows{dialog->rect.x + 57, dialog->rect.y + 89, 120, 40};  // the track rows below the list header
  EXPECT_TRUE(ShowsText(Screenshot("cdimport-dialog"), rows)) << "the dialog lists no tracks";
  Key("Return");  // the default button, "Start"
  ASSERT_TRUE(WaitForWindowGone("CD importieren\\.\\.\\.", 10000)) << "Start did not close the dialog";
  const char* titles[] = {"Erster Titel", "Zweiter Titel", "Dritter Titel"};
  const char* artists[] = {"Anna", "Chor", "Bert"};
  for (int t = 0; t < 3; ++t) {
    SCOPED_TRACE(titles[t]);
    const std::string mp3 = s.Home() + "/Music/" + titles[t] + ".mp3";
    std::string probe;
    for (int i = 0; i < 60 && probe.find("duration=") == std::string::npos; ++i) {
      Pause(500);
      probe = sonvera::testing::RunTool({"ffprobe", "-v", "error", "-show_entries",
                                         "stream=codec_name:format=duration:format_tags=title,artist,album", "-of",
                                         "default=noprint_wrappers=1", mp3})
                  .out;
    }
    EXPECT_NE(std::string::npos, probe.find("codec_name=mp3")) << probe;
    const size_t at = probe.find("duration=");
    ASSERT_NE(std::string::npos, at) << probe;
    const double seconds = image.TrackBytes(static_cast<size_t>(t)).size() / 176400.0;
    EXPECT_NEAR(seconds, std::atof(probe.c_str() + at + 9), 1152.0 * 2 / 44100) << probe;
    const std::string tags =
        sonvera::testing::RunTool({"/usr/bin/python3", "-c",
                                   "import sys, mutagen\n"
                                   "f = mutagen.File(sys.argv[1], easy=True)\n"
                                   "print('|'.join((f.get(k) or [''])[0] for k in ('title', 'artist', 'album')))\n",
                                   mp3})
            .out;
    EXPECT_EQ(std::string(titles[t]) + "|" + artists[t] + "|Die Platte\n", tags);
  }
  Screenshot("cdimport-done");
  // Opened again, the dialog lists the disc; taken out (D: names a sheet
  // that is not there: an empty CD drive), its list empties.
  ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 3));
  dialog = WaitForWindow("CD importieren\\.\\.\\.", 20000);
  ASSERT_TRUE(dialog) << "no CD import dialog the second time";
  Pause(1500);
  EXPECT_TRUE(ShowsText(Screenshot("cdimport-dialog-again"), rows)) << "the dialog lists no tracks";
  {
    const std::string path = s.Home() + "/.config/sonvera/drives.ini";
    std::ofstream(path + ".new") << "[Drives]\nD=" << s.Home() << "/discs/none.cue\n";
    fs::rename(path + ".new", path);
  }
  bool emptied = false;
  for (int i = 0; i < 20 && !emptied; ++i) {
    Pause(500);
    emptied = !ShowsText(Screenshot("cdimport-disc-out"), rows);
  }
  EXPECT_TRUE(emptied) << "the list kept the tracks of the disc taken out";
  Key("Escape");
  EXPECT_TRUE(WaitForWindowGone("CD importieren\\.\\.\\.", 10000)) << "Escape did not close the dialog";
  {
    const std::string path = s.Home() + "/.config/sonvera/drives.ini";
    std::ofstream(path + ".new") << "[Drives]\nD=" << image.cue << "\n";
    fs::rename(path + ".new", path);
  }
  Pause(5000);  // the volume broadcasts look every 2 s
  // With the CD drive the options have its extraction page before
  // "Datenbank": six Ctrl+Tabs from "Allgemeines".
  ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 11));  // "Optionen"
  std::optional<Window> options = WaitForWindow("Optionen.*", 10000);
  ASSERT_TRUE(options) << "Datei -> Optionen opened nothing";
  Key("ctrl+Tab", 5);
  Pause(500);
  const sonvera::testing::ScreenPicture video = Screenshot("cdimport-options-before-cd");
  Key("ctrl+Tab");
  Pause(800);
  const sonvera::testing::ScreenPicture cd = Screenshot("cdimport-options-cd");
  EXPECT_GT(ChangedShare(video, cd, options->rect), 0.02) << "no page of the CD drive";
  // "CD-Text ignorieren" switched on, OK: the drive's stored settings
  // ("DAC_DRIVE0") read CD-TEXT off after the program ended.
  Click(options->rect.x + 40, options->rect.y + 357);
  Screenshot("cdimport-options-cd-text-off");
  Key("Return");
  EXPECT_TRUE(WaitForWindowGone("Optionen.*", 10000)) << "Return did not close the options";
  EXPECT_EQ(0u, s.Close());
  std::string stored = "<no DAC_DRIVE0>";
  for (const auto& entry : fs::recursive_directory_iterator(s.Home())) {
    if (entry.path().extension() != ".ini") continue;
    const std::string value = sonvera::testing::IniValue(entry.path().string(), "DAC_DRIVE0", "CDText");
    if (value != "<missing>") stored = value;
  }
  EXPECT_EQ("0", stored);
  EXPECT_EQ(3, s.Count("SELECT 'N=' || COUNT(*) FROM T_Files F JOIN T_Filename N ON N.C_FilenameID = "
                       "F.C_RefFilenameID WHERE N.C_Filename LIKE '%Titel.mp3';"));
}

// "Titel abfragen" of the CD import asks the CDDB server of the settings
// (here one on loopback) with the disc's query and fills the track list
// with its titles, which the ripped files then carry.
TEST(Workflow, CdImportLooksTheDiscsTitlesUpOnline) {
  Session s("cdlookup");
  fs::create_directories(s.Home() + "/discs");
  fs::create_directories(s.Home() + "/.config/sonvera");
  const auto image = sonvera::testing::MakeCueImage(s.Home() + "/discs", "disc", sonvera::testing::ThreeTrackDisc(),
                                                    "Die Platte", "Chor");
  ASSERT_TRUE(image.ok) << image.error;
  std::ofstream(s.Home() + "/.config/sonvera/drives.ini") << "[Drives]\nD=" << image.cue << "\n";
  // The disc's query as python works it out from the sheet's offsets.
  const auto judge = sonvera::testing::RunTool(
      {"/usr/bin/python3", "-c",
       "import os, re, sys\n"
       "offsets = []\n"
       "for line in open(sys.argv[1]):\n"
       "    m = re.match(r'\\s*INDEX 01 (\\d+):(\\d+):(\\d+)', line)\n"
       "    if m:\n"
       "        mm, ss, ff = map(int, m.groups()); offsets.append((mm * 60 + ss) * 75 + ff + 150)\n"
       "leadout = os.path.getsize(sys.argv[2]) // 2352 + 150\n"
       "checksum = sum(sum(int(c) for c in str(o // 75)) for o in offsets)\n"
       "discid = ((checksum % 255) << 24) | ((leadout // 75 - offsets[0] // 75) << 8) | len(offsets)\n"
       "print('%08x %d %s %d' % (discid, len(offsets), ' '.join(map(str, offsets)), leadout // 75), end='')\n",
       image.cue, image.bin});
  ASSERT_EQ(0, judge.exitCode) << judge.err;
  const std::string query = judge.out, id = query.substr(0, 8);
  std::mutex mutex;
  std::vector<std::string> commands;
  std::atomic<bool> known{false};
  sonvera::inet::testing::LoopbackServer cddb{
      [&](sonvera::inet::testing::LoopbackServer&, int fd, const sonvera::inet::testing::LoopbackServer::Request& r) {
        std::string command = r.Path();
        const size_t at = command.find("cmd=");
        command = at == std::string::npos ? "" : command.substr(at + 4, command.find('&', at) - at - 4);
        for (char& c : command)
          if (c == '+') c = ' ';
        std::string reply = "500 Command syntax error.\r\n";
        if (command == "cddb query " + query)
          reply = known ? "200 rock " + id + " Online Band / Online Album\r\n" : "202 No match found.\r\n";
        if (command == "cddb read rock " + id)
          reply = "210 rock " + id + " CD database entry follows\r\nDISCID=" + id +
                  "\r\nDTITLE=Online Band / Online Album\r\nDYEAR=2001\r\nDGENRE=Rock\r\n"
                  "TTITLE0=Morgen\r\nTTITLE1=Gast / Mittag\r\nTTITLE2=Abend\r\n.\r\n";
        {
          std::lock_guard<std::mutex> lock(mutex);
          commands.push_back(command);
        }
        sonvera::inet::testing::LoopbackServer::Send(
            fd, "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(reply.size()) +
                    "\r\nConnection: close\r\n\r\n" + reply);
      }};
  // A first start writes the settings; the server goes into them.
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  EXPECT_EQ(0u, s.Close());
  std::string settings;
  for (const auto& entry : fs::recursive_directory_iterator(s.Home()))
    if (entry.path().extension() == ".ini" &&
        sonvera::testing::IniValue(entry.path().string(), "DiscLookup", "FreedbServer") != "<missing>")
      settings = entry.path().string();
  ASSERT_FALSE(settings.empty()) << "no settings file holds the disc lookup's server";
  const auto edit = sonvera::testing::RunTool(
      {"/usr/bin/python3", "-c",
       "import re, sys\n"
       "raw = open(sys.argv[1], 'rb').read()\n"
       "enc = 'utf-16' if raw[:2] in (b'\\xff\\xfe', b'\\xfe\\xff') else 'utf-8'\n"
       "text = raw.decode(enc)\n"
       "text = re.sub(r'(?m)^FreedbServer=.*$', lambda m: 'FreedbServer=' + sys.argv[2], text)\n"
       "open(sys.argv[1], 'wb').write(text.encode(enc))\n",
       settings, cddb.Url("/~cddb/cddb.cgi")});
  ASSERT_EQ(0, edit.exitCode) << edit.err;
  ASSERT_EQ(cddb.Url("/~cddb/cddb.cgi"), sonvera::testing::IniValue(settings, "DiscLookup", "FreedbServer"));
  ASSERT_TRUE(s.Start()) << "the main window did not show again";
  if (std::optional<Window> tip = WaitForWindow("Tipp des Tages", 15000)) {
    Key("Escape");
    ASSERT_TRUE(WaitForWindowGone("Tipp des Tages", 5000)) << "Escape did not close the tip of the day";
  }
  ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 3));
  std::optional<Window> dialog = WaitForWindow("CD importieren\\.\\.\\.", 20000);
  ASSERT_TRUE(dialog) << "no CD import dialog";
  Pause(1500);
  // The track list's rows and "Titel abfragen", from the dialog's top left corner.
  const Rect rows{dialog->rect.x + 37, dialog->rect.y + 87, 400, 46};
  const sonvera::testing::ScreenPicture before = Screenshot("cdlookup-before");
  // A disc the database does not know: a message, and the list stays.
  const std::vector<Window> shown = ShownWindows();
  Click(dialog->rect.x + 294, dialog->rect.y + 39);
  std::optional<Window> message;
  for (int i = 0; i < 40 && !message; ++i) {
    Pause(250);
    for (const Window& w : ShownWindows())
      if (std::none_of(shown.begin(), shown.end(), [&](const Window& o) { return o.id == w.id; })) message = w;
  }
  ASSERT_TRUE(message) << "no message about the unknown disc";
  {
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_FALSE(commands.empty()) << "Titel abfragen asked no server";
    EXPECT_EQ("cddb query " + query, commands.front());
  }
  Pause(1000);
  const sonvera::testing::ScreenPicture unknown = Screenshot("cdlookup-not-found");
  EXPECT_GT(ChangedShare(before, unknown, message->rect), 0.05) << "the message shows nothing";
  Key("Return");
  Pause(1000);
  EXPECT_LT(ChangedShare(before, Screenshot("cdlookup-not-found-closed"), rows), 0.005)
      << "the list changed without an answer";
  known = true;
  Click(dialog->rect.x + 294, dialog->rect.y + 39);
  Pause(2000);
  const sonvera::testing::ScreenPicture after = Screenshot("cdlookup-after");
  EXPECT_GT(ChangedShare(before, after, rows), 0.02) << "the track list did not change";
  Key("Return");  // "Start"
  ASSERT_TRUE(WaitForWindowGone("CD importieren\\.\\.\\.", 10000)) << "Start did not close the dialog";
  const char* titles[] = {"Morgen", "Mittag", "Abend"};
  const char* artists[] = {"Online Band", "Gast", "Online Band"};
  for (int t = 0; t < 3; ++t) {
    SCOPED_TRACE(titles[t]);
    const std::string mp3 = s.Home() + "/Music/" + titles[t] + ".mp3";
    std::string tags;
    // A file that is there may not have its tags yet: "||" waits on.
    for (int i = 0; i < 60 && (tags.find('|') == std::string::npos || tags.rfind("||", 0) == 0); ++i) {
      Pause(500);
      if (!fs::exists(mp3)) continue;
      tags = sonvera::testing::RunTool({"/usr/bin/python3", "-c",
                                        "import sys, mutagen\n"
                                        "f = mutagen.File(sys.argv[1], easy=True)\n"
                                        "print('|'.join((f.get(k) or [''])[0] for k in ('title', 'artist', 'album')))\n",
                                        mp3})
                 .out;
    }
    EXPECT_EQ(std::string(titles[t]) + "|" + artists[t] + "|Online Album\n", tags);
  }
  EXPECT_EQ(0u, s.Close());
}

// When the CDDB server knows several discs of the query, "Titel abfragen"
// shows them in the match dialog; the second row taken and its album
// corrected in place, its titles and the corrected album go into the track
// list and into the ripped files.
TEST(Workflow, CdImportTakesTheChosenOfSeveralDiscsFound) {
  Session s("cdlookupmatch");
  fs::create_directories(s.Home() + "/discs");
  fs::create_directories(s.Home() + "/.config/sonvera");
  const auto image = sonvera::testing::MakeCueImage(s.Home() + "/discs", "disc", sonvera::testing::ThreeTrackDisc(),
                                                    "Die Platte", "Chor");
  ASSERT_TRUE(image.ok) << image.error;
  std::ofstream(s.Home() + "/.config/sonvera/drives.ini") << "[Drives]\nD=" << image.cue << "\n";
  std::atomic<int> reads{0};
  // Every query is answered with two discs; the rows sort by album.
  sonvera::inet::testing::LoopbackServer cddb{
      [&](sonvera::inet::testing::LoopbackServer&, int fd, const sonvera::inet::testing::LoopbackServer::Request& r) {
        std::string command = r.Path();
        const size_t at = command.find("cmd=");
        command = at == std::string::npos ? "" : command.substr(at + 4, command.find('&', at) - at - 4);
        for (char& c : command)
          if (c == '+') c = ' ';
        std::string reply = "500 Command syntax error.\r\n";
        if (command.rfind("cddb query ", 0) == 0) {
          // The server thinks: the progress window shows meanwhile.
          std::this_thread::sleep_for(std::chrono::milliseconds(2500));
          reply = "211 close matches found\r\nrock 0a000003 Erste Band / A-Album\r\n"
                  "misc 0b000003 Zweite Band / B-Album\r\n.\r\n";
        }
        if (command == "cddb read rock 0a000003")
          reply = "210 rock 0a000003 CD database entry follows\r\nDISCID=0a000003\r\n"
                  "DTITLE=Erste Band / A-Album\r\nDYEAR=2001\r\nDGENRE=Rock\r\n"
                  "TTITLE0=Eins\r\nTTITLE1=Zwei\r\nTTITLE2=Drei\r\n.\r\n";
        if (command == "cddb read misc 0b000003")
          reply = "210 misc 0b000003 CD database entry follows\r\nDISCID=0b000003\r\n"
                  "DTITLE=Zweite Band / B-Album\r\nDYEAR=2002\r\nDGENRE=Pop\r\n"
                  "TTITLE0=Nord\r\nTTITLE1=Gast / Sued\r\nTTITLE2=West\r\n.\r\n";
        if (command.rfind("cddb read ", 0) == 0) ++reads;
        sonvera::inet::testing::LoopbackServer::Send(
            fd, "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(reply.size()) +
                    "\r\nConnection: close\r\n\r\n" + reply);
      }};
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  EXPECT_EQ(0u, s.Close());
  std::string settings;
  for (const auto& entry : fs::recursive_directory_iterator(s.Home()))
    if (entry.path().extension() == ".ini" &&
        sonvera::testing::IniValue(entry.path().string(), "DiscLookup", "FreedbServer") != "<missing>")
      settings = entry.path().string();
  ASSERT_FALSE(settings.empty()) << "no settings file holds the disc lookup's server";
  const auto edit = sonvera::testing::RunTool(
      {"/usr/bin/python3", "-c",
       "import re, sys\n"
       "raw = open(sys.argv[1], 'rb').read()\n"
       "enc = 'utf-16' if raw[:2] in (b'\\xff\\xfe', b'\\xfe\\xff') else 'utf-8'\n"
       "text = raw.decode(enc)\n"
       "text = re.sub(r'(?m)^FreedbServer=.*$', lambda m: 'FreedbServer=' + sys.argv[2], text)\n"
       "open(sys.argv[1], 'wb').write(text.encode(enc))\n",
       settings, cddb.Url("/~cddb/cddb.cgi")});
  ASSERT_EQ(0, edit.exitCode) << edit.err;
  ASSERT_TRUE(s.Start()) << "the main window did not show again";
  if (std::optional<Window> tip = WaitForWindow("Tipp des Tages", 15000)) {
    Key("Escape");
    ASSERT_TRUE(WaitForWindowGone("Tipp des Tages", 5000)) << "Escape did not close the tip of the day";
  }
  ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 3));
  std::optional<Window> dialog = WaitForWindow("CD importieren\\.\\.\\.", 20000);
  ASSERT_TRUE(dialog) << "no CD import dialog";
  Pause(1500);
  const Rect rows{dialog->rect.x + 37, dialog->rect.y + 87, 400, 46};
  const sonvera::testing::ScreenPicture before = Screenshot("cdlookup-match-before");
  Click(dialog->rect.x + 294, dialog->rect.y + 39);  // "Titel abfragen"
  std::optional<Window> progress = WaitForWindow("Online-CD-Datenbank", 2000);
  ASSERT_TRUE(progress) << "no progress window while the server thinks";
  Pause(300);
  Screenshot("cdlookup-match-progress");
  std::optional<Window> match = WaitForWindow("freeDB", 20000);
  ASSERT_TRUE(match) << "no match dialog for two discs";
  Pause(1000);
  const sonvera::testing::ScreenPicture offered = Screenshot("cdlookup-match-dialog");
  EXPECT_GE(reads.load(), 2) << "the discs were not read";
  // "Übernehmen" without a selected disc warns and keeps the dialog.
  const std::vector<Window> shown = ShownWindows();
  Key("Return");
  std::optional<Window> warning;
  for (int i = 0; i < 20 && !warning; ++i) {
    Pause(250);
    for (const Window& w : ShownWindows())
      if (std::none_of(shown.begin(), shown.end(), [&](const Window& o) { return o.id == w.id; })) warning = w;
  }
  ASSERT_TRUE(warning) << "no warning without a selected disc";
  Screenshot("cdlookup-match-warning");
  Key("Return");
  Pause(800);
  // The second row of the disc list (below its header), then the tracks;
  // the template's controls stand below the skin's caption bar.
  const int top = match->rect.y + kCaptionBar;
  const double unitX = match->rect.width / 440.0, unitY = (match->rect.height - kCaptionBar) / 282.0;
  Click(match->rect.x + static_cast<int>(60 * unitX), top + static_cast<int>(20 * unitY + 33 * unitY) + 18);
  Pause(1000);
  const sonvera::testing::ScreenPicture chosen = Screenshot("cdlookup-match-chosen");
  const Rect tracks{match->rect.x + 20, top + static_cast<int>((20 + 142) * unitY) + 20, match->rect.width - 40,
                    static_cast<int>(60 * unitY)};
  EXPECT_GT(ChangedShare(offered, chosen, tracks), 0.01) << "the track list shows no tracks of the chosen disc";
  // The click opened the editor of the album cell: the album is corrected
  // there (Return confirms the cell), then "Übernehmen" is clicked.
  Key("End");
  Key("BackSpace", 7);  // "B-Album"
  Type("Korrigiert");
  Key("Return");
  Pause(800);
  Screenshot("cdlookup-match-edited");
  Click(match->rect.x + match->rect.width - 160, match->rect.y + match->rect.height - 22);
  ASSERT_TRUE(WaitForWindowGone("freeDB", 10000)) << "Übernehmen did not close the match dialog";
  Pause(1500);
  EXPECT_GT(ChangedShare(before, Screenshot("cdlookup-match-after"), rows), 0.02) << "the track list did not change";
  Key("Return");  // "Start"
  ASSERT_TRUE(WaitForWindowGone("CD importieren\\.\\.\\.", 10000)) << "Start did not close the dialog";
  const char* titles[] = {"Nord", "Sued", "West"};
  const char* artists[] = {"Zweite Band", "Gast", "Zweite Band"};
  for (int t = 0; t < 3; ++t) {
    SCOPED_TRACE(titles[t]);
    const std::string mp3 = s.Home() + "/Music/" + titles[t] + ".mp3";
    std::string tags;
    // A file that is there may not have its tags yet: "||" waits on.
    for (int i = 0; i < 60 && (tags.find('|') == std::string::npos || tags.rfind("||", 0) == 0); ++i) {
      Pause(500);
      if (!fs::exists(mp3)) continue;
      tags = sonvera::testing::RunTool({"/usr/bin/python3", "-c",
                                        "import sys, mutagen\n"
                                        "f = mutagen.File(sys.argv[1], easy=True)\n"
                                        "print('|'.join((f.get(k) or [''])[0] for k in ('title', 'artist', 'album')))\n",
                                        mp3})
                 .out;
    }
    EXPECT_EQ(std::string(titles[t]) + "|" + artists[t] + "|Korrigiert\n", tags);
  }
  EXPECT_EQ(0u, s.Close());
}

// A playlist's "Musik brennen": the burn mode dialog shows, "Audio-CD"
// writes the playlist's two titles as a cue/bin image into "CD-Abbilder"
// of the documents folder, and the closing notice names the sheet. cd-info
// reads two tracks with the titles' tags as CD-TEXT (read from the files:
// the playlist's entries know only their paths), and sox hears the two
// ten-second titles in the bin.
TEST(Workflow, APlaylistsBurnCommandWritesAnAudioCdImage) {
  Session s("burn");
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "burn"));
  ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 5));  // "Neue Playliste..."
  const std::string folder = s.Home() + "/Music/Playlisten";
  ASSERT_TRUE(WaitForFile(folder + "/Neue Playliste.ovpl")) << "no new playlist file";
  Key("Return");  // the name as it is: the disc is named after it
  // The library's first two titles dragged onto the playlist.
  constexpr ListPlace kLeftList{330, 89, 17}, kPlaylist{817, 89, 17};
  const Point first = ListRowPoint(s, 0, kLeftList), second = ListRowPoint(s, 1, kLeftList),
              pane = s.InMain(Point{840, 300});
  Click(first.x, first.y);
  Click(second.x, second.y, "shift");
  Drag(first.x, first.y, pane.x, pane.y);
  ASSERT_TRUE(ListShows(s, 2, "burn-playlist", 10, kPlaylist)) << "the dragged titles are not in the playlist";
  // "Musik brennen" at the right end of the playlist's status line.
  constexpr Point kBurnButton{928, 551};
  s.ClickInMain(kBurnButton);
  std::optional<Window> mode = WaitForWindow("CD/DVD brennen", 10000);
  Screenshot("burn-command");
  ASSERT_TRUE(mode) << "the burn command showed no burn mode dialog";
  const DialogLayout layout{330, 176};
  const Point audio = layout.Centre(*mode, 16, 50, 92, 20);
  MoveTo(audio.x, audio.y);
  Pause(800);
  Screenshot("burn-mode-dialog");
  Click(audio.x, audio.y);
  ASSERT_TRUE(WaitForWindowGone("CD/DVD brennen", 10000)) << "Audio-CD did not close the dialog";
  // The recording options, taken as they are with "Brennen".
  std::optional<Window> options = WaitForWindow("CD-R Schreibeinstellungen", 30000);
  ASSERT_TRUE(options) << "the audio CD asked no recording options";
  Pause(500);
  Screenshot("burn-options");
  ClickItem(*options, DialogLayout{300, 236}, 170, 216, 60, 14);  // "Brennen"
  ASSERT_TRUE(WaitForWindowGone("CD-R Schreibeinstellungen", 10000)) << "Brennen did not close the options";
  const std::string images = s.Home() + "/Documents/CD-Abbilder";
  const std::string cue = images + "/Neue Playliste.cue";
  ASSERT_TRUE(WaitForFile(cue, 60000)) << "no image was written";
  std::optional<Window> notice = WaitForNewDialog(s, {}, 10000);
  Screenshot("burn-notice");
  ASSERT_TRUE(notice) << "no closing notice";
  Click(notice->rect.x + notice->rect.width - 61, notice->rect.y + notice->rect.height - 20);  // "OK"
  // The notice bears the program's name, as the main window does.
  bool closed = false;
  for (int i = 0; i < 100 && !closed; ++i) {
    Pause(100);
    closed = true;
    for (const Window& w : ShownWindows()) closed &= w.id != notice->id;
  }
  EXPECT_TRUE(closed) << "OK did not close the notice";

  const auto info = sonvera::testing::RunTool({"cd-info", "--no-header", "--no-device-info", "-q", "--cue-file", cue});
  ASSERT_EQ(info.exitCode, 0) << info.err << info.out;
  EXPECT_NE(info.out.find("  1: 00:02:00  000000 audio"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("  2: "), std::string::npos) << info.out;
  EXPECT_EQ(info.out.find("  3: "), std::string::npos) << info.out;
  for (const char* text : {"TITLE: Neue Playliste", "TITLE: Erster Schein", "PERFORMER: Anna Berg", "TITLE: Zweiter Blick"}) {
    EXPECT_NE(info.out.find(text), std::string::npos) << text << "\n" << info.out;
  }
  const auto stat = sonvera::testing::RunTool({"sox", "-t", "raw", "-r", "44100", "-b", "16", "-c", "2", "-e",
                                               "signed-integer", "-L", images + "/Neue Playliste.bin", "-n", "stat"});
  ASSERT_EQ(stat.exitCode, 0) << stat.err;
  const size_t seconds = stat.err.find("Length (seconds):"), peak = stat.err.find("Maximum amplitude:");
  ASSERT_NE(seconds, std::string::npos) << stat.err;
  ASSERT_NE(peak, std::string::npos) << stat.err;
  EXPECT_NEAR(std::atof(stat.err.c_str() + seconds + 17), 20.0, 0.1) << stat.err;
  EXPECT_GT(std::atof(stat.err.c_str() + peak + 18), 0.1) << stat.err;
  EXPECT_EQ(0u, s.Close());
}
