// The explorer page's "Titel schneiden" as a person uses it in the running
// program under Xvfb: an MP3 of the music folder (lame, from a sox tone,
// with title and artist) is chosen and its item menu opens the
// region editor "Titel schneiden" on it, which shows the file's wave as one
// selected title; Escape without changes closes it at once. Opened again, a
// right click on the wave and "Neu" cut a second title; Escape then asks
// about the change and "Nein" closes it, leaving the file as it was. A cut
// saved with "Speichern && Schließen" is stored at the end of the file and
// is there when the editor is opened once more; a save while the file is
// away offers to try again, and the second try stores the titles.
// "Abspielen" sounds a cut title on deck 0 into the WAV-file sound device:
// from the cut to the recording's end, sox hears that part's tone only.
// A recording made with the console's "Rec" is a file of the library among
// the recordings; cut into two titles and saved, its titles are region
// entries of the library as isql-fb reads them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "platform/testing/ScreenPicture.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/process/Threads.h"

namespace {

using sonvera::testing::RunTool;
using sonvera::testing::XTopLevel;
using apptest::Shot;

// The item menu's "Titel schneiden" from the click that opened it.
constexpr int kMenuItemDx = 110, kMenuItemDy = 71;
const char kDialog[] = "Titel schneiden";
// A point at three quarters of the detail view's wave, and the "Neu" button.
constexpr int kWaveMiddleDx = 580, kWaveMiddleDy = 232;
constexpr int kNewMarkerDx = 317, kNewMarkerDy = 332;
// "Speichern && Schließen" in the row of buttons both modes show.
constexpr int kSaveCloseDx = 610, kSaveCloseDy = 385;
constexpr int kPlayDx = 557;
// A point near the end of the wave, behind the first cut.
constexpr int kWaveLateDx = 690;

// ImageMagick's count of the screenshot's pixels of one colour.
long Pixels(const std::string& shot, const char* colour) {
  const auto counted = RunTool({"convert", sonvera::testing::ScreenshotPath(shot), "-fill", "black", "+opaque", colour,
                                "-fill", "white", "-opaque", colour, "-format", "%[fx:round(mean*w*h)]", "info:"});
  return counted.exitCode == 0 ? std::stol(counted.out) : -1;
}

// A right click on the editor's wave at dx sets the play position there;
// "Neu" then cuts a new title at it.
void CutAt(const XTopLevel& dialog, int dx, int settleMs) {
  apptest::Click(dialog.x + dx, dialog.y + kWaveMiddleDy, 3);
  Sleep(500);
  apptest::Click(dialog.x + kNewMarkerDx, dialog.y + kNewMarkerDy);
  Sleep(settleMs);
}

// The first ink of each row of the list's first column, top to bottom: a
// row is a band of lines with ink, up to three ink-free lines inside it (the
// underscores of a recording's name stand apart below its letters).
std::vector<int> RowStarts(const sonvera::testing::ScreenPicture& picture, const apptest::ListArea& list) {
  std::vector<int> starts;
  int start = -1, blank = 0;
  for (int y = list.top; y < list.bottom; ++y) {
    int first = -1;
    for (int x = list.left + 2; x < list.left + 160 && first < 0; ++x)
      if (apptest::IsListInk(list, picture.At(x, y))) first = x;
    if (first >= 0) {
      start = start < 0 ? first : std::min(start, first);
      blank = 0;
    } else if (start >= 0 && ++blank > 3) {
      starts.push_back(start);
      start = -1;
    }
  }
  if (start >= 0) starts.push_back(start);
  return starts;
}

}  // namespace

TEST(RegionEditorProgram, TheItemMenuOpensTheEditorOnTheExplorersMp3) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "sox", "lame", "import", "convert"}));
  const std::string home = apptest::FreshHome("program-regioneditor");
  ASSERT_EQ(0u, apptest::RunAndClose(apptest::StartWithoutSound(home, "RegionEditorProgramTest"), home));

  const std::string folder = home + "/Music";
  ASSERT_NO_FATAL_FAILURE(apptest::MakeMusicFolderAndTone(home));
  const std::string mp3 = folder + "/mitschnitt.mp3";
  ASSERT_NO_FATAL_FAILURE(apptest::LameMp3(home + "/ton.wav", mp3, {"--tt", "Mitschnitt", "--ta", "Anna"}));
  const std::string bytes = apptest::ReadWhole(mp3);

  HANDLE process = apptest::StartWithoutSound(home, "RegionEditorProgramTest");
  XTopLevel window;
  int rowX = 0, rowY = 0;
  ASSERT_NO_FATAL_FAILURE(
      apptest::ShowExplorerOnMusic(process, home, "regioneditor-explorer.png", &window, &rowX, &rowY));
  XTopLevel dialog;
  ASSERT_TRUE(apptest::OpenFromItemMenu(rowX, rowY, kMenuItemDx, kMenuItemDy, kDialog, "regioneditor-no-dialog",
                                        &dialog))
      << "the item menu did not open the region editor; see regioneditor-no-dialog-*.png";
  Sleep(2500);
  Shot("regioneditor-dialog.png");
  // The one title, selected, is painted in the selected colour behind its
  // wave in both views, and nothing in the normal colour.
  EXPECT_GT(Pixels("regioneditor-dialog.png", "rgb(245,189,69)"), 20000) << "see regioneditor-dialog.png";
  EXPECT_LT(Pixels("regioneditor-dialog.png", "rgb(137,185,225)"), 100) << "see regioneditor-dialog.png";
  // "Abbrechen" (Escape) without a change closes the editor without a question.
  RunTool({"xdotool", "key", "Escape"});
  EXPECT_TRUE(apptest::WaitForTopLevel(kDialog, false, 20)) << "Escape did not close the editor";
  EXPECT_EQ(bytes, apptest::ReadWhole(mp3));

  // Again, now cutting: a right click on the wave, right of its middle, sets
  // the play position there and "Neu" cuts a second title, selected, so the
  // first one turns to the normal colour.
  ASSERT_TRUE(apptest::OpenFromItemMenu(rowX, rowY, kMenuItemDx, kMenuItemDy, kDialog, "regioneditor-no-dialog-2",
                                        &dialog));
  Sleep(2000);
  CutAt(dialog, kWaveMiddleDx, 1500);
  Shot("regioneditor-cut.png");
  EXPECT_GT(Pixels("regioneditor-cut.png", "rgb(137,185,225)"), 10000) << "see regioneditor-cut.png";
  EXPECT_GT(Pixels("regioneditor-cut.png", "rgb(245,189,69)"), 10000) << "see regioneditor-cut.png";
  // Leaving with a change asks first; "Nein" closes without saving.
  RunTool({"xdotool", "key", "Escape"});
  Sleep(1500);
  Shot("regioneditor-question.png");
  RunTool({"xdotool", "key", "n"});
  EXPECT_TRUE(apptest::WaitForTopLevel(kDialog, false, 20)) << "see regioneditor-question.png";
  EXPECT_EQ(bytes, apptest::ReadWhole(mp3));

  // The same cut, now saved: the editor closes and the file ends with the
  // stored regions' mark behind its audio.
  ASSERT_TRUE(apptest::OpenFromItemMenu(rowX, rowY, kMenuItemDx, kMenuItemDy, kDialog, "regioneditor-no-dialog-3",
                                        &dialog));
  Sleep(2000);
  CutAt(dialog, kWaveMiddleDx, 1000);
  apptest::Click(dialog.x + kSaveCloseDx, dialog.y + kSaveCloseDy);
  Sleep(1500);
  Shot("regioneditor-saved.png");
  EXPECT_TRUE(apptest::WaitForTopLevel(kDialog, false, 20)) << "see regioneditor-saved.png";
  const std::string saved = apptest::ReadWhole(mp3);
  ASSERT_GT(saved.size(), bytes.size());
  EXPECT_EQ(saved.compare(0, bytes.size(), bytes), 0) << "the audio before the stored regions changed";
  EXPECT_EQ(saved.substr(saved.size() - 14), std::string("ZuzovUrurEvar", 14));

  // Opened once more, it shows both titles again: the first one selected,
  // the cut one in the normal colour.
  ASSERT_TRUE(apptest::OpenFromItemMenu(rowX, rowY, kMenuItemDx, kMenuItemDy, kDialog, "regioneditor-no-dialog-4",
                                        &dialog));
  Sleep(2500);
  Shot("regioneditor-reopened.png");
  EXPECT_GT(Pixels("regioneditor-reopened.png", "rgb(137,185,225)"), 10000) << "see regioneditor-reopened.png";
  EXPECT_GT(Pixels("regioneditor-reopened.png", "rgb(245,189,69)"), 10000) << "see regioneditor-reopened.png";

  // A third title, saved while the file is away: the error's "Wiederholen"
  // keeps the editor open with its titles, and once the file is back the
  // second save stores all three.
  CutAt(dialog, kWaveLateDx, 1000);
  std::filesystem::rename(mp3, mp3 + ".weg");
  apptest::Click(dialog.x + kSaveCloseDx, dialog.y + kSaveCloseDy);
  Sleep(1500);
  Shot("regioneditor-save-error.png");
  std::filesystem::rename(mp3 + ".weg", mp3);
  RunTool({"xdotool", "key", "Return"});
  Sleep(1500);
  Shot("regioneditor-retried.png");
  EXPECT_TRUE(apptest::WaitForTopLevel(kDialog, true, 5)) << "see regioneditor-retried.png";
  EXPECT_EQ(saved, apptest::ReadWhole(mp3));
  apptest::Click(dialog.x + kSaveCloseDx, dialog.y + kSaveCloseDy);
  EXPECT_TRUE(apptest::WaitForTopLevel(kDialog, false, 20)) << "the second save did not close the editor";
  const std::string again = apptest::ReadWhole(mp3);
  EXPECT_EQ(again.compare(0, bytes.size(), bytes), 0) << "the audio before the stored regions changed";
  size_t titles = 0;
  for (size_t at = again.find("<WebRadioMetaInfo ", bytes.size()); at != std::string::npos;
       at = again.find("<WebRadioMetaInfo ", at + 1))
    ++titles;
  EXPECT_EQ(titles, 3u) << "the stored regions after the second save";

  Sleep(1000);
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process));
}

TEST(RegionEditorProgram, PlayingACutTitleSoundsItFromItsStartOnTheDeck) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "sox", "lame", "import", "convert"}));
  const std::string home = apptest::FreshHome("program-regioneditor-play");
  ASSERT_EQ(0u, apptest::RunAndClose(apptest::StartWithoutSound(home, "RegionEditorProgramTest"), home));
  ASSERT_NO_FATAL_FAILURE(apptest::MakeMusicFolderAndTone(home));
  // Three seconds at 440 Hz, then three at 880 Hz.
  const std::string low = home + "/tief.wav", high = home + "/hoch.wav", take = home + "/take.wav";
  for (const auto& [path, hz] : {std::pair{low, "440"}, std::pair{high, "880"}})
    ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", "3", "sine", hz, "vol", "0.5"})
                  .exitCode,
              0);
  ASSERT_EQ(RunTool({"sox", low, high, take}).exitCode, 0);
  const std::string mp3 = home + "/Music/mitschnitt.mp3";
  ASSERT_NO_FATAL_FAILURE(apptest::LameMp3(take, mp3, {"--tt", "Mitschnitt", "--ta", "Anna"}));

  const std::string output = home + "/output.wav";
  HANDLE process = apptest::StartProgram(apptest::ProgramEnvironment(
      home, "RegionEditorProgramTest" + std::to_string(GetCurrentProcessId()), {"SONVERA_AUDIO=file:" + output}));
  XTopLevel window;
  int rowX = 0, rowY = 0;
  ASSERT_NO_FATAL_FAILURE(
      apptest::ShowExplorerOnMusic(process, home, "regioneditor-play-explorer.png", &window, &rowX, &rowY));
  XTopLevel dialog;
  ASSERT_TRUE(apptest::OpenFromItemMenu(rowX, rowY, kMenuItemDx, kMenuItemDy, kDialog, "regioneditor-play-no-dialog",
                                        &dialog));
  Sleep(2000);
  // A cut at three quarters of the wave, in the second tone, and its title
  // played.
  CutAt(dialog, kWaveMiddleDx, 1000);
  apptest::Click(dialog.x + kPlayDx, dialog.y + kNewMarkerDy);
  Sleep(300);
  Shot("regioneditor-playing.png");
  Sleep(2900);
  RunTool({"xdotool", "key", "Escape"});
  Sleep(1500);
  RunTool({"xdotool", "key", "n"});
  EXPECT_TRUE(apptest::WaitForTopLevel(kDialog, false, 20)) << "the editor did not close";
  Sleep(500);
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process));

  ASSERT_TRUE(std::filesystem::exists(output)) << "Abspielen opened no sound device";
  int64_t first = -1, last = -1, frames = 0;
  apptest::SoundSpan(output, &first, &last, &frames);
  ASSERT_GE(first, 0) << "Abspielen gave silence; see regioneditor-playing.png";
  // From the cut (about 4.5 s into the recording) to its end.
  const double seconds = double(last - first) / 44100;
  EXPECT_GT(seconds, 0.8) << "from " << first << " to " << last;
  EXPECT_LT(seconds, 2.2) << "from " << first << " to " << last;
  EXPECT_NEAR(apptest::RoughFrequency(output, first, (last - first) * 9 / 10), 880, 30);
}

TEST(RegionEditorProgram, TheTitlesOfASavedRecordingAreRegionEntriesOfTheLibrary) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "sox", "isql-fb", "import"}));
  const std::string home = apptest::FreshHome("program-regionlibrary");
  ASSERT_EQ(0u, apptest::RunAndClose(apptest::StartWithoutSound(home, "RegionEditorProgramTest"), home));
  ASSERT_NO_FATAL_FAILURE(apptest::MakeMusicFolderAndTone(home));
  const std::string input = home + "/input.wav";
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", input, "synth", "30", "sine", "440", "vol",
                     "0.5"}).exitCode, 0);
  const std::string name = "RegionEditorProgramTest" + std::to_string(GetCurrentProcessId());

  // Rec records the input into the music folder for four seconds.
  HANDLE process =
      apptest::StartProgram(apptest::ProgramEnvironment(home, name, {"SONVERA_AUDIO=null", "SONVERA_AUDIO_IN=file:" + input}));
  XTopLevel window;
  ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &window));
  apptest::Click(window.x + 280, window.y + 640);  // the console's "Rec"
  XTopLevel recorder;
  const bool recording = apptest::WaitForTopLevel("Aufnahme", true, 15, 0, &recorder);
  Shot("regionlibrary-recording.png");
  if (recording) {
    Sleep(4000);
    apptest::Click(recorder.x + 169, recorder.y + 198);  // "stopp"
    Sleep(1500);
  }
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process));
  ASSERT_TRUE(recording) << "Rec showed no recording window; see regionlibrary-recording.png";
  std::string recorded;
  for (const auto& entry : std::filesystem::directory_iterator(home + "/Music"))
    if (entry.path().filename().string().rfind("Aufnahme_", 0) == 0) recorded = entry.path().filename().string();
  ASSERT_FALSE(recorded.empty()) << "nothing was recorded";
  ASSERT_EQ(apptest::LibraryRows(home, {recorded}), 1) << recorded << " is no library row";

  // The next run: the explorer's item menu opens the editor on it, a cut in
  // its second half makes two titles, "Speichern && Schließen" saves them.
  process = apptest::StartWithoutSound(home, "RegionEditorProgramTest");
  int rowX = 0, rowY = 0;
  ASSERT_NO_FATAL_FAILURE(
      apptest::ShowExplorerOnMusic(process, home, "regionlibrary-explorer.png", &window, &rowX, &rowY));
  XTopLevel dialog;
  ASSERT_TRUE(apptest::OpenFromItemMenu(rowX, rowY, kMenuItemDx, kMenuItemDy, kDialog, "regionlibrary-no-dialog",
                                        &dialog));
  Sleep(2000);
  CutAt(dialog, kWaveMiddleDx, 1000);
  Shot("regionlibrary-cut.png");
  apptest::Click(dialog.x + kSaveCloseDx, dialog.y + kSaveCloseDy);
  EXPECT_TRUE(apptest::WaitForTopLevel(kDialog, false, 20)) << "the save did not close the editor";
  Sleep(1000);
  // "Meine Aufnahmen", "Andere Aufnahmen": the recording's page lists the
  // recording with its two titles below it, indented (their first ink
  // further right than the recording's).
  apptest::Click(window.x + 92, window.y + 73);
  Sleep(1000);
  apptest::Click(window.x + 110, window.y + 105);
  const std::string png = sonvera::testing::ScreenshotPath("regionlibrary-recordings.png");
  std::vector<int> starts;
  for (int i = 0; i < 60 && starts.size() != 3; ++i) {
    if (i > 0) Sleep(500);
    sonvera::testing::ScreenPicture picture;
    apptest::ListArea list;
    if (!picture.Take(png) || !apptest::FindListArea(picture, window, &list)) continue;
    starts = RowStarts(picture, list);
  }
  ASSERT_EQ(starts.size(), 3u) << "the recording and its two titles; see " << png;
  EXPECT_GT(starts[1], starts[0] + 6) << "the first title is not below its recording; see " << png;
  EXPECT_GT(starts[2], starts[0] + 6) << "the second title is not below its recording; see " << png;
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process));

  // Two region entries below the recording, and none of a third.
  const std::string ext = recorded.substr(recorded.rfind('.'));
  EXPECT_EQ(apptest::LibraryRows(home, {"region000" + ext, "region001" + ext}), 2);
  EXPECT_EQ(apptest::LibraryRows(home, {"region002" + ext}), 0);
  // The recording itself is one of the recordings (source 105) and is
  // marked as having regions, as the recordings' page finds its titles.
  EXPECT_EQ(apptest::CountByIsql(home, "SELECT 'N=' || COUNT(*) FROM T_Files F JOIN T_Filename N ON N.C_FilenameID = "
                                       "F.C_RefFilenameID JOIN T_SourceDesc S ON S.C_SourceID = F.C_RefSourceID "
                                       "WHERE N.C_Filename = '" + recorded + "' AND S.C_SourceType = 105 AND "
                                       "bin_and(F.C_FileFlags, 1048576) <> 0;\n"),
            1);
}
