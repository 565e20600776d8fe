// Workflows of the player's modes and of the lists a person plays from:
// the console's loop button, and what follows a title's end. Each starts
// the built program in a fresh home, drives it through X input only and
// judges the sound the WAV-file device wrote and the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/Tool.h"
#include "workflows/tests/WorkflowSupport.h"

namespace {

using namespace workflow;


// The console's loop button ("Loop", in its place "Loop 1" while the
// title repeats), from the main window's top left corner.
constexpr Rect kLoopButton{413, 571, 44, 24};

void WaitForFirstSound(const Session& s) {
  for (int i = 0; i < 100 && SoundSeconds(s.SoundFile()) < 0.5; ++i) Pause(100);
}

// The console's loop button, clicked once while nothing plays, shows
// "Loop 1": the title played from the library list then starts again when
// it ends, over and over (not the list's next title, which follows without
// the loop).
TEST(Workflow, LoopOneRepeatsThePlayingTitle) {  // keeps time
  Session s("loop-one");
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "loop-one"));
  const Rect button{s.Main().rect.x + kLoopButton.x, s.Main().rect.y + kLoopButton.y, kLoopButton.width,
                    kLoopButton.height};
  const sonvera::testing::ScreenPicture off = Screenshot("loop-one-off");
  s.ClickInMain({kLoopButton.x + kLoopButton.width / 2, kLoopButton.y + kLoopButton.height / 2});
  Pause(800);
  const sonvera::testing::ScreenPicture on = Screenshot("loop-one-on");
  EXPECT_GT(ChangedShare(off, on, button), 0.05) << "the loop button did not change its face";

  const Point first = ListRowPoint(s, 0);
  Click(first.x, first.y);
  DoubleClick(first.x, first.y);
  WaitForFirstSound(s);
  ASSERT_TRUE(Sounding(s, 1500)) << "the double click on the title played nothing";
  const double pitch = LastPitch(s);
  // The ten-second title ends twice while it is listened to; without a
  // cross-fade time each start follows the end after a pause of two
  // seconds.
  for (int end = 1; end <= 2; ++end) {
    SCOPED_TRACE("end " + std::to_string(end));
    Pause(9000);
    const bool sounding = Sounding(s, 3000);
    Screenshot("loop-one-after-end-" + std::to_string(end));
    ASSERT_TRUE(sounding) << "the sound stopped at the title's end";
    EXPECT_NEAR(pitch, LastPitch(s), 20) << "another title followed where the title was to repeat";
  }

  EXPECT_EQ(0u, s.Close());
}

// The console's "XF" button, in the main window.
constexpr Point kCrossfadeButton{532, 640};

// With a cross-fade of 2 s chosen on the console ("XF", "2s"), a title
// played from the library list goes over into the list's next title: no
// silence lies between them in what the device wrote (without the fade a
// pause of two seconds does), and for a moment both tones sound at once.
TEST(Workflow, TheLibraryListsNextTitleFollowsWithTheCrossfade) {  // keeps time
  Session s("list-crossfade");
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "list-crossfade"));
  const Point xf = s.InMain(kCrossfadeButton);
  {
    const std::vector<Window> before = ShownWindows();
    Click(xf.x, xf.y);
    ASSERT_TRUE(WaitForNewUntitled(before, 30, 40, 5000)) << "the console's cross-fade menu did not open";
    Screenshot("list-crossfade-menu");
    Key("Down", 3);  // "Kein", "1s", "2s"
    Key("Return");
    Pause(500);
  }
  const Point first = ListRowPoint(s, 0);
  Click(first.x, first.y);
  DoubleClick(first.x, first.y);
  WaitForFirstSound(s);
  ASSERT_TRUE(Sounding(s, 1500)) << "the double click on the title played nothing";
  const double firstPitch = LastPitch(s);
  const double start = std::max(0.0, SoundSeconds(s.SoundFile()) - 1.5);
  Pause(11000);
  ASSERT_TRUE(Sounding(s, 2000)) << "the sound stopped at the first title's end";
  Screenshot("list-crossfade-next");
  EXPECT_GT(std::abs(LastPitch(s) - firstPitch), 30) << "the list's next title did not follow";
  // From the first title's start to the next title's sound, no quarter of a
  // second is silent.
  const double end = SoundSeconds(s.SoundFile()) - 0.5;
  double silent = -1;
  for (double at = start + 0.5; at + 0.25 <= end && silent < 0; at += 0.25)
    if (SoundRms(s.SoundFile(), at, 0.25) < 0.02) silent = at;
  EXPECT_LT(silent, 0) << "silence at " << silent << " s between the titles: no cross-fade";
  EXPECT_EQ(0u, s.Close());
}

// Seconds of a console time ("00 : 04", as tesseract reads it); -1 when
// the text holds no "mm:ss".
int Seconds(const std::string& text) {
  std::string digits;
  for (char c : text)
    if (c >= '0' && c <= '9') digits += c;
  if (digits.size() != 4) return -1;
  return std::stoi(digits.substr(0, 2)) * 60 + std::stoi(digits.substr(2, 2));
}

// While a ten-second title plays, the console's play time and the position
// bar's thumb tell the same place: the time read off the screen and the
// thumb's share of the bar agree within a second and a half, and the
// length field says ten seconds.
TEST(Workflow, TheConsolesTimeAndThePositionThumbAgree) {  // keeps time
  Session s("console-time");
  ASSERT_NO_FATAL_FAILURE(StartWithTheLibrary(s, "console-time"));
  const Point first = ListRowPoint(s, 0);
  Click(first.x, first.y);
  DoubleClick(first.x, first.y);
  WaitForFirstSound(s);
  ASSERT_TRUE(Sounding(s, 1500)) << "the double click on the title played nothing";
  const Rect main = s.Main().rect;
  const Rect bar{main.x + mainwin::kSeekBar.x, main.y + mainwin::kSeekBar.y, mainwin::kSeekBar.width,
                 mainwin::kSeekBar.height};
  for (int look = 0; look < 2; ++look) {
    SCOPED_TRACE("look " + std::to_string(look));
    Pause(2500);
    const std::string shot = "console-time-" + std::to_string(look);
    const int thumb = ThumbOf(Screenshot(shot), bar);
    ASSERT_GE(thumb, 0) << "no thumb on the position bar";
    const std::string played = ReadTextLine(shot, {main.x + 864, main.y + 572, 58, 18});
    const std::string length = ReadTextLine(shot, {main.x + 924, main.y + 572, 58, 18});
    const int seconds = Seconds(played);
    ASSERT_GE(seconds, 0) << "the play time reads \"" << played << "\"";
    EXPECT_EQ(10, Seconds(length)) << "the length reads \"" << length << "\"";
    const double share = static_cast<double>(thumb - bar.x) / bar.width;
    EXPECT_NEAR(share * 10.0, seconds, 1.5) << "the thumb stands at " << share << " of the bar, the time reads \""
                                            << played << "\"";
  }
  EXPECT_EQ(0u, s.Close());
}

}  // namespace
