// The file-information dialog as a person opens it in the running program
// under Xvfb: four titles (an MP3 made by lame, an Ogg Vorbis by oggenc, an
// M4A by ffmpeg and a FLAC file by flac, each from a sox tone) are read into
// the library through "Musik importieren...", and "Alle Titel" lists them.
// For each row the list's item menu opens "Eigenschaften von ...", a new
// title is typed and OK pressed: mutagen and ffprobe read the new title,
// ffmpeg's md5 of the audio stream is the one before, and isql-fb finds the
// titles in the library after the program ended. The MP3 edited a second
// time (its row followed the first write) keeps its other tags; then
// all four rows are selected and an artist typed on the multi-file page
// goes into every file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/tests/AppTestSupport.h"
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
using apptest::MutagenShows;
using apptest::Shot;
namespace fs = std::filesystem;

HANDLE Start(const std::string& home, const std::string& args = "") {
  return apptest::StartWithoutSound(home, "FileInfoProgramTest", args);
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

struct Title {
  std::string file, kind;
};

// The rows of "Alle Titel", sorted by name as the list shows them.
const std::vector<Title> kTitles = {{"lied.flac", "FLAC"}, {"lied.m4a", "M4A"}, {"lied.mp3", "MP3"},
                                    {"lied.ogg", "Ogg"}};

// Where things are in the default skin, from the main window's and the
// dialog's top left corners.
constexpr int kRowX = 300;
using apptest::kFirstRowY;
using apptest::kRowHeight;
constexpr int kMenuItemDx = 109, kMenuItemDy = 413;  // "Eigenschaften (Titel-Info) bearbeiten..."
// The dialog's controls stand below the skin's 24-pixel caption bar.
constexpr int kTitleFieldX = 220, kTitleFieldY = 117 + 24, kOkX = 340, kOkY = 464 + 24;
constexpr int kArtistFieldX = 204, kArtistFieldY = 156 + 24;  // on the multi-file page
const char kDialog[] = "Eigenschaften von ...";

std::string AudioMd5(const std::string& file) {
  const auto md5 = RunTool({"ffmpeg", "-v", "error", "-i", file, "-map", "0:a", "-c", "copy", "-f", "md5", "-"});
  EXPECT_EQ(0, md5.exitCode) << md5.err;
  return md5.out;
}

// The item menu of the row opens the dialog; retried while the list is
// still being read.
bool OpenDialog(const XTopLevel& window, int row, XTopLevel* dialog) {
  const int x = window.x + kRowX, y = window.y + kFirstRowY + row * kRowHeight;
  for (int attempt = 0; attempt < 5; ++attempt) {
    Click(x, y, 3);
    // A loaded machine opens the menu later: each attempt waits longer.
    Sleep(700 * (attempt + 1));
    Click(x + kMenuItemDx, y + kMenuItemDy);
    if (apptest::WaitForTopLevel(kDialog, true, 10, 0, dialog)) {
      // The window is mapped before its pages have taken their places.
      Sleep(500);
      return true;
    }
    Shot("file-info-program-no-dialog-" + std::to_string(row) + "-" + std::to_string(attempt) + ".png");
    RunTool({"xdotool", "key", "Escape"});
  }
  return false;
}

}  // namespace

TEST(FileInfoProgram, TheItemMenuWritesATypedTitleIntoEachFormat) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "sox", "lame", "oggenc", "ffmpeg", "ffprobe", "flac", "mutagen-inspect",
                           "isql-fb", "import", "convert"}));
  const std::string home = apptest::FreshHome("program-fileinfo");
  ASSERT_EQ(0u, apptest::RunAndClose(Start(home), home));

  const std::string folder = home + "/Titel";
  fs::create_directories(folder);
  const std::string wav = home + "/ton.wav";
  ASSERT_EQ(0, RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "2", "sine", "440"})
                   .exitCode);
  ASSERT_EQ(0, RunTool({"lame", "--quiet", "-b", "128", "--id3v2-only", "--tt", "Alt MP3", "--ta", "Anna", "--tl",
                        "Erstes", wav, folder + "/lied.mp3"}).exitCode);
  ASSERT_EQ(0, RunTool({"oggenc", "-Q", "-t", "Alt Ogg", "-a", "Anna", "-l", "Erstes", "-o", folder + "/lied.ogg",
                        wav}).exitCode);
  ASSERT_EQ(0, RunTool({"ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a", "aac", "-b:a", "128k", "-metadata",
                        "title=Alt M4A", "-metadata", "artist=Anna", "-metadata", "album=Erstes",
                        folder + "/lied.m4a"}).exitCode);
  ASSERT_EQ(0, RunTool({"flac", "-s", "-f", "-T", "TITLE=Alt FLAC", "-T", "ARTIST=Anna", "-T", "ALBUM=Erstes", "-o",
                        folder + "/lied.flac", wav}).exitCode);
  std::vector<std::string> audio;
  for (const Title& title : kTitles) audio.push_back(AudioMd5(folder + "/" + title.file));

  HANDLE process = Start(home);
  ASSERT_NE(process, nullptr);
  XTopLevel window;
  ASSERT_TRUE(apptest::WaitForTopLevel("sonvera", true, 90, 700, &window));
  ASSERT_TRUE(apptest::WaitForLogLine(home, "Show Dialog"));
  ASSERT_NO_FATAL_FAILURE(apptest::ImportThroughThePage(Start(home, "-mediascan"), folder));
  // "Alle Titel" shows the four rows once the scan read them.
  const int lastRowY = window.y + kFirstRowY + 3 * kRowHeight - 6;
  const bool listed = apptest::WaitForText(window.x + kRowX - 50, lastRowY, 60, 12, 240);
  Shot("file-info-program-list-before.png");
  ASSERT_TRUE(listed) << "the list did not show four rows; see file-info-program-list-before.png";

  for (size_t row = 0; row < kTitles.size(); ++row) {
    const Title& title = kTitles[row];
    const std::string path = folder + "/" + title.file, typed = "Neu " + title.kind;
    SCOPED_TRACE(title.file);
    XTopLevel dialog;
    ASSERT_TRUE(OpenDialog(window, static_cast<int>(row), &dialog));
    Click(dialog.x + kTitleFieldX, dialog.y + kTitleFieldY);
    RunTool({"xdotool", "key", "End", "shift+Home"});
    RunTool({"xdotool", "type", "--delay", "30", typed});
    Sleep(300);
    Shot("file-info-program-" + Lower(title.kind) + ".png");
    Click(dialog.x + kOkX, dialog.y + kOkY);
    ASSERT_TRUE(apptest::WaitForTopLevel(kDialog, false, 30)) << "OK did not end the dialog";
    EXPECT_TRUE(MutagenShows(path, "=" + typed)) << RunTool({"mutagen-inspect", path}).out;
    const auto probe = RunTool({"ffprobe", "-v", "error", "-show_format", "-show_streams", path});
    EXPECT_NE(Lower(probe.out).find("title=" + Lower(typed)), std::string::npos) << probe.out;
    EXPECT_NE(Lower(probe.out).find("artist=anna"), std::string::npos) << "the other tags are kept";
    EXPECT_EQ(AudioMd5(path), audio[row]) << "the audio is unchanged";
  }
  // The MP3 once more, after its file and row changed: the dialog shows the
  // file's state and a second title keeps the other tags.
  {
    const std::string path = folder + "/lied.mp3";
    XTopLevel dialog;
    ASSERT_TRUE(OpenDialog(window, 2, &dialog)) << "the changed file's row opens the dialog";
    Click(dialog.x + kTitleFieldX, dialog.y + kTitleFieldY);
    RunTool({"xdotool", "key", "End", "shift+Home"});
    RunTool({"xdotool", "type", "--delay", "30", "Zweimal MP3"});
    Sleep(300);
    Shot("file-info-program-mp3-again.png");
    Click(dialog.x + kOkX, dialog.y + kOkY);
    ASSERT_TRUE(apptest::WaitForTopLevel(kDialog, false, 30)) << "OK did not end the dialog";
    EXPECT_TRUE(MutagenShows(path, "=Zweimal MP3")) << RunTool({"mutagen-inspect", path}).out;
    const std::string shown = RunTool({"mutagen-inspect", path}).out;
    EXPECT_NE(shown.find("TPE1=Anna"), std::string::npos) << "the file's other tags are kept\n" << shown;
    EXPECT_NE(shown.find("TALB=Erstes"), std::string::npos) << shown;
    EXPECT_EQ(AudioMd5(path), audio[2]);
  }
  // All four rows selected (a click on the first, shift and a click on
  // the last): the item menu shows the multi-file page, and an artist typed
  // there goes into every file; each keeps its own title.
  {
    const int x = window.x + kRowX, first = window.y + kFirstRowY;
    Click(x, first);
    RunTool({"xdotool", "keydown", "shift"});
    Click(x, first + 3 * kRowHeight);
    RunTool({"xdotool", "keyup", "shift"});
    Sleep(300);
    XTopLevel dialog;
    ASSERT_TRUE(OpenDialog(window, 2, &dialog)) << "the selection's item menu opens the dialog";
    Click(dialog.x + kArtistFieldX, dialog.y + kArtistFieldY);
    RunTool({"xdotool", "key", "End", "shift+Home"});
    RunTool({"xdotool", "type", "--delay", "30", "Berta"});
    Sleep(300);
    Shot("file-info-program-selection.png");
    Click(dialog.x + kOkX, dialog.y + kOkY);
    ASSERT_TRUE(apptest::WaitForTopLevel(kDialog, false, 30)) << "OK did not end the dialog";
    const char* titles[] = {"Neu FLAC", "Neu M4A", "Zweimal MP3", "Neu Ogg"};
    for (size_t row = 0; row < kTitles.size(); ++row) {
      const std::string path = folder + "/" + kTitles[row].file;
      EXPECT_TRUE(MutagenShows(path, "=Berta")) << RunTool({"mutagen-inspect", path}).out;
      EXPECT_NE(RunTool({"mutagen-inspect", path}).out.find(std::string("=") + titles[row]), std::string::npos)
          << path << " keeps its title";
      EXPECT_EQ(AudioMd5(path), audio[row]) << path;
    }
  }
  Sleep(2000);
  Shot("file-info-program-list-after.png");
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process));

  EXPECT_EQ(4, apptest::CountByIsql(home, "SELECT 'N=' || COUNT(*) FROM T_Files WHERE C_Title IN ('Neu FLAC', "
                                          "'Neu M4A', 'Zweimal MP3', 'Neu Ogg');\n"));
  // The selection's artist in every row: each record stands for its file
  // (from its row, or read again: MP3, Ogg Vorbis and MP4 tags by the media
  // layer, FLAC through the conversion layer's editor).
  EXPECT_EQ(4, apptest::CountByIsql(home, "SELECT 'N=' || COUNT(*) FROM T_Files F JOIN T_Artist A ON A.C_ArtistID = "
                                          "F.C_RefArtistID JOIN T_Filename N ON N.C_FilenameID = F.C_RefFilenameID "
                                          "WHERE A.C_Artist = 'Berta' AND N.C_Filename IN ('lied.mp3', 'lied.ogg', "
                                          "'lied.m4a', 'lied.flac');\n"));
}

// A title typed in the dialog and the close requested the moment OK ended
// it: the program, the service's monitor and the private server have all
// ended within the close's bound, and isql-fb finds the typed title in the
// library afterwards (nothing of the edit is lost to the close).
TEST(FileInfoProgram, AnEditRightBeforeTheCloseIsInTheLibraryAfterIt) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "sox", "lame", "mutagen-inspect", "isql-fb"}));
  const std::string home = apptest::FreshHome("program-fileinfo-close");
  ASSERT_EQ(0u, apptest::RunAndClose(Start(home), home));
  const std::string folder = home + "/Titel";
  fs::create_directories(folder);
  const std::string wav = home + "/ton.wav";
  ASSERT_EQ(0, RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "2", "sine", "440"})
                   .exitCode);
  ASSERT_EQ(0, RunTool({"lame", "--quiet", "-b", "128", "--id3v2-only", "--tt", "Alt MP3", "--ta", "Anna", wav,
                        folder + "/lied.mp3"}).exitCode);

  HANDLE process = Start(home);
  ASSERT_NE(process, nullptr);
  XTopLevel window;
  ASSERT_TRUE(apptest::WaitForTopLevel("sonvera", true, 90, 700, &window));
  ASSERT_TRUE(apptest::WaitForLogLine(home, "Show Dialog"));
  ASSERT_NO_FATAL_FAILURE(apptest::ImportThroughThePage(Start(home, "-mediascan"), folder));
  ASSERT_TRUE(apptest::WaitForText(window.x + kRowX - 50, window.y + kFirstRowY - 6, 60, 12, 240))
      << "the list did not show the title";
  XTopLevel dialog;
  ASSERT_TRUE(OpenDialog(window, 0, &dialog));
  Click(dialog.x + kTitleFieldX, dialog.y + kTitleFieldY);
  RunTool({"xdotool", "key", "End", "shift+Home"});
  RunTool({"xdotool", "type", "--delay", "30", "Vor dem Ende"});
  Sleep(300);
  Click(dialog.x + kOkX, dialog.y + kOkY);
  ASSERT_TRUE(apptest::WaitForTopLevel(kDialog, false, 30)) << "OK did not end the dialog";

  const auto closed = std::chrono::steady_clock::now();
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  bool allEnded = false;
  while (!allEnded && std::chrono::steady_clock::now() - closed < std::chrono::seconds(60)) {
    const apptest::HomeProcesses left = apptest::ProcessesOfHome(home);
    allEnded = WaitForSingleObject(process, 0) == WAIT_OBJECT_0 && left.servers.empty() && left.programs.empty();
    if (!allEnded) Sleep(20);
  }
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - closed).count();
  EXPECT_EQ(0u, apptest::FinishProgram(process, 1000));
  ASSERT_TRUE(allEnded) << apptest::ProcessesOfHome(home).servers.size() << " server(s) left 60 s after the close";
  // The close's own bound (the goal is 1.5 s; a loaded machine gets twice that).
  EXPECT_LT(ms, 3000) << "program, monitor and server ended " << ms << " ms after the close";
  EXPECT_TRUE(MutagenShows(folder + "/lied.mp3", "=Vor dem Ende")) << RunTool({"mutagen-inspect", folder + "/lied.mp3"}).out;
  EXPECT_EQ(1, apptest::CountByIsql(home, "SELECT 'N=' || COUNT(*) FROM T_Files WHERE C_Title = 'Vor dem Ende';\n"));
}
