// Playlist files handed to the running program under Xvfb: an M3U, a PLS,
// an XSPF and a cue sheet handed by a second start (as a file manager's
// "open with" or a drop on the program does it) are loaded as the main
// playlist and kept as playlists of the program's own in the playlist
// folder; the playlist page shows their entries. xmllint judges every
// written ".ovpl", python's ElementTree reads its tracks back, and the
// fixtures are written by python, not by the program's writers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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
namespace fs = std::filesystem;

std::set<std::string> OwnPlaylists(const std::string& home) {
  std::set<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(home))
    if (entry.is_regular_file() && entry.path().extension() == ".ovpl") found.insert(entry.path().string());
  return found;
}

// The first ".ovpl" below the home that is not in `before`, within 30 s.
std::string WaitForNewPlaylist(const std::string& home, const std::set<std::string>& before) {
  for (int i = 0; i < 300; ++i) {
    for (const std::string& path : OwnPlaylists(home))
      if (!before.count(path)) {
        Sleep(500);  // written through a temporary file; let the rename settle
        return path;
      }
    Sleep(100);
  }
  return {};
}

// The file names of the tracks of an own playlist as ElementTree reads them.
std::vector<std::string> TrackNames(const std::string& path) {
  const auto read = RunTool({"/usr/bin/python3", "-c",
                             "import sys,re,xml.etree.ElementTree as E\n"
                             "r=E.parse(sys.argv[1]).getroot()\n"
                             "for t in r.iter():\n"
                             "  if t.tag.split('}')[-1]=='location' and t.text:\n"
                             "    print(re.split(r'[\\\\/]', t.text)[-1])\n",
                             path});
  EXPECT_EQ(read.exitCode, 0) << read.err;
  std::vector<std::string> names;
  std::istringstream lines(read.out);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) names.push_back(line);
  return names;
}

// The rows the playlist page's list (the last white band of the window's
// middle line) shows once it shows `want`, or after a minute.
int WaitForPlaylistPageRows(const XTopLevel& window, const std::string& png, int want) {
  apptest::ListArea area;
  return apptest::WaitForListRows(window, png, want, &area, true);
}

struct Handed {
  const char* file;
  const char* python;  // writes the fixture: argv[1] the path, argv[2] the music folder
  std::vector<std::string> tracks;
};

}  // namespace

TEST(PlaylistFilesProgram, HandedM3uPlsXspfAndCueSheetsBecomeOwnPlaylistsOnThePlaylistPage) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"sox", "xmllint", "python3", "import"}));
  const std::string home = apptest::FreshHome("program-playlistfiles");
  const std::string music = home + "/Lieder";
  fs::create_directories(music);
  for (const auto& [name, freq] : std::vector<std::pair<std::string, std::string>>{
           {"eins.wav", "440"}, {"zwei.wav", "550"}, {"drei.wav", "660"}, {"album.wav", "330"}})
    ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", music + "/" + name, "synth",
                       name == "album.wav" ? "4" : "2", "sine", freq, "vol", "0.3"})
                  .exitCode,
              0);

  // The fixtures: argv[1] the file, argv[2] the music folder as this
  // machine names it, argv[3] as the program names it (a drive path).
  const std::vector<Handed> cases = {
      {"mix.m3u",
       "import sys\nm=sys.argv[2]\n"
       "open(sys.argv[1],'w').write('#EXTM3U\\n#EXTINF:2,Eins\\n'+m+'/eins.wav\\n#EXTINF:2,Drei\\n'+m+'/drei.wav\\n')\n",
       {"eins.wav", "drei.wav"}},
      // Mixed-case keys, a number left out and a missing file, which drops
      // only itself.
      {"radio.pls",
       "import sys\nm=sys.argv[3]+'\\\\'\n"
       "open(sys.argv[1],'w').write('[playlist]\\nnumberofentries=3\\nFile1='+m+'zwei.wav\\nTitle1=Zwei\\n'"
       "'file3='+m+'fehlt.wav\\nFILE4='+m+'eins.wav\\nLength4=2\\nVersion=2\\n')\n",
       {"zwei.wav", "eins.wav"}},
      {"auswahl.xspf",
       "import sys,urllib.request,xml.etree.ElementTree as E\nm=sys.argv[2]\n"
       "ns='http://xspf.org/ns/0/'\nr=E.Element('{%s}playlist'%ns,version='1')\n"
       "l=E.SubElement(r,'{%s}trackList'%ns)\n"
       "for n in ('drei.wav','zwei.wav','eins.wav'):\n"
       "  t=E.SubElement(l,'{%s}track'%ns)\n"
       "  E.SubElement(t,'{%s}location'%ns).text='file://'+urllib.request.pathname2url(m+'/'+n)\n"
       "E.register_namespace('',ns)\nE.ElementTree(r).write(sys.argv[1],encoding='UTF-8',xml_declaration=True)\n",
       {"drei.wav", "zwei.wav", "eins.wav"}},
      // A sheet beside its audio file: two tracks of the one file.
      {"Lieder/album.cue",
       "import sys\n"
       "open(sys.argv[1],'w').write('FILE \"album.wav\" WAVE\\n  TRACK 01 AUDIO\\n    TITLE \"Erster\"\\n'"
       "'    INDEX 01 00:00:00\\n  TRACK 02 AUDIO\\n    TITLE \"Zweiter\"\\n    INDEX 01 00:02:00\\n')\n",
       {"region000.wav", "region001.wav"}},
  };
  const std::string mappedMusic = sonvera::win32::WideToUtf8(sonvera::win32::HostToMappedPath(music));

  HANDLE process = apptest::StartWithoutSound(home, "PlaylistFilesProgramTest");
  XTopLevel window;
  ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &window));
  const std::wstring environment =
      apptest::ProgramEnvironment(home, "PlaylistFilesProgramTest" + std::to_string(GetCurrentProcessId()),
                                  {"SONVERA_AUDIO=null"});

  std::string threeTracks;  // the own playlist made from the XSPF
  for (const Handed& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string fixture = home + "/" + c.file;
    const auto written = RunTool({"/usr/bin/python3", "-c", c.python, fixture, music, mappedMusic});
    ASSERT_EQ(written.exitCode, 0) << written.err;
    const std::set<std::string> before = OwnPlaylists(home);
    // The second start hands the file over and ends.
    HANDLE second = apptest::StartProgram(environment, fixture);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(apptest::FinishProgram(second), 0u);
    const std::string own = WaitForNewPlaylist(home, before);
    ASSERT_FALSE(own.empty()) << "no playlist of the program's own was written";
    EXPECT_EQ(fs::path(own).stem().string(), fs::path(c.file).stem().string());
    const auto lint = RunTool({"xmllint", "--noout", own});
    EXPECT_EQ(lint.exitCode, 0) << lint.err;
    EXPECT_EQ(TrackNames(own), c.tracks);
    const std::string png = sonvera::testing::ScreenshotPath("playlistfiles-" + fs::path(c.file).filename().string() + ".png");
    EXPECT_EQ(WaitForPlaylistPageRows(window, png, int(c.tracks.size())), int(c.tracks.size())) << "see " << png;
    if (c.tracks.size() == 3) threeTracks = own;
  }

  // A playlist of the program's own is loaded as it is: no new file.
  ASSERT_FALSE(threeTracks.empty());
  const std::string own = home + "/eigen.ovpl";
  fs::copy_file(threeTracks, own);
  const std::set<std::string> before = OwnPlaylists(home);
  HANDLE second = apptest::StartProgram(environment, own);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(apptest::FinishProgram(second), 0u);
  const std::string png = sonvera::testing::ScreenshotPath("playlistfiles-eigen.ovpl.png");
  EXPECT_EQ(WaitForPlaylistPageRows(window, png, 3), 3) << "see " << png;
  EXPECT_EQ(OwnPlaylists(home), before);

  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(apptest::FinishProgram(process), 0u);
}

// A title that moved, after the list was written, into a sub-folder of the
// folder the list lies in is found there when the list is handed over: the
// program's own playlist names it at its new place (ElementTree reads the
// location) and the playlist page shows it.
TEST(PlaylistFilesProgram, AHandedListsTitleMovedIntoASubFolderOfTheListsFolderIsFoundThere) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"sox", "python3", "import"}));
  const std::string home = apptest::FreshHome("program-playlistmoved");
  const std::string music = home + "/Lieder";
  fs::create_directories(music + "/Alt");
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", music + "/Alt/vier.wav", "synth", "2", "sine",
                     "440", "vol", "0.3"})
                .exitCode,
            0);
  const std::string mappedMusic = sonvera::win32::WideToUtf8(sonvera::win32::HostToMappedPath(music));
  const std::string list = music + "/umgezogen.m3u";
  const auto written = RunTool({"/usr/bin/python3", "-c",
                                "import sys\n"
                                "open(sys.argv[1],'w').write('#EXTM3U\\n#EXTINF:2,Vier\\n'+sys.argv[2]+'\\\\vier.wav\\n')\n",
                                list, mappedMusic});
  ASSERT_EQ(written.exitCode, 0) << written.err;

  HANDLE process = apptest::StartWithoutSound(home, "PlaylistFilesProgramTest");
  XTopLevel window;
  ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &window));
  const std::wstring environment =
      apptest::ProgramEnvironment(home, "PlaylistFilesProgramTest" + std::to_string(GetCurrentProcessId()),
                                  {"SONVERA_AUDIO=null"});
  const std::set<std::string> before = OwnPlaylists(home);
  HANDLE second = apptest::StartProgram(environment, list);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(apptest::FinishProgram(second), 0u);
  const std::string own = WaitForNewPlaylist(home, before);
  EXPECT_FALSE(own.empty()) << "no playlist of the program's own was written";
  if (!own.empty()) {
    const auto read = RunTool({"/usr/bin/python3", "-c",
                               "import sys,xml.etree.ElementTree as E\n"
                               "for t in E.parse(sys.argv[1]).getroot().iter():\n"
                               "  if t.tag.split('}')[-1]=='location' and t.text: print(t.text)\n",
                               own});
    ASSERT_EQ(read.exitCode, 0) << read.err;
    EXPECT_EQ(read.out, mappedMusic + "\\Alt\\vier.wav\n");
  }
  const std::string png = sonvera::testing::ScreenshotPath("playlistfiles-moved-title.png");
  EXPECT_EQ(WaitForPlaylistPageRows(window, png, 1), 1) << "see " << png;

  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(apptest::FinishProgram(process), 0u);
}


namespace {

// Three-second sox tones (file name, frequency) in `music` and an M3U list
// of them in that order at `list`.
void MakeTonesAndList(const std::string& music, const std::vector<std::pair<std::string, std::string>>& tones,
                      const std::string& list) {
  fs::create_directories(music);
  std::string m3u = "#EXTM3U\n";
  for (const auto& [name, freq] : tones) {
    ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", music + "/" + name, "synth", "3", "sine",
                       freq, "vol", "0.3"})
                  .exitCode,
              0);
    m3u += music + "/" + name + "\n";
  }
  std::ofstream(list, std::ios::binary) << m3u;
}

// The program started in `home` without sound, the list handed to it by a
// second start; the playlist of its own is written and the playlist page
// shows `rows` rows (screenshot `png`).
void StartAndHandOver(const std::string& home, const std::string& list, int rows, const char* png, HANDLE* process,
                      XTopLevel* window) {
  *process = apptest::StartWithoutSound(home, "PlaylistFilesProgramTest");
  ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(*process, home, window));
  const std::set<std::string> before = OwnPlaylists(home);
  const std::string name = "PlaylistFilesProgramTest" + std::to_string(GetCurrentProcessId());
  HANDLE second = apptest::StartProgram(apptest::ProgramEnvironment(home, name, {"SONVERA_AUDIO=null"}), list);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(apptest::FinishProgram(second), 0u);
  EXPECT_FALSE(WaitForNewPlaylist(home, before).empty()) << "no playlist of the program's own was written";
  const std::string shot = sonvera::testing::ScreenshotPath(png);
  EXPECT_EQ(WaitForPlaylistPageRows(*window, shot, rows), rows) << "see " << shot;
}

}  // namespace

// A handed list stays the main playlist: at the next start the playlist
// page shows its titles again (the playlist of the program's own that was
// made of it), and the player's play key plays its first title into the
// WAV-file sound device (sox judges the pitch of what it wrote).
TEST(PlaylistFilesProgram, AHandedListIsTheMainPlaylistAgainAtTheNextStartAndPlayPlaysItsFirstTitle) {  // keeps time
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"sox", "python3", "import", "xdotool"}));
  const std::string home = apptest::FreshHome("program-playlistrestored");
  const std::string list = home + "/abend.m3u";
  ASSERT_NO_FATAL_FAILURE(MakeTonesAndList(home + "/Lieder", {{"erst.wav", "440"}, {"zweit.wav", "880"}}, list));
  const std::string name = "PlaylistFilesProgramTest" + std::to_string(GetCurrentProcessId());

  // The first run gets the list handed and makes it the main playlist.
  {
    HANDLE process = nullptr;
    XTopLevel window;
    ASSERT_NO_FATAL_FAILURE(StartAndHandOver(home, list, 2, "playlistrestored-handed.png", &process, &window));
    ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
    ASSERT_EQ(apptest::FinishProgram(process), 0u);
  }

  // The next start shows it again and plays it.
  const std::string output = home + "/output.wav";
  HANDLE process =
      apptest::StartProgram(apptest::ProgramEnvironment(home, name, {"SONVERA_AUDIO=file:" + output}));
  XTopLevel window;
  ASSERT_NO_FATAL_FAILURE(apptest::WaitForShownMainWindow(process, home, &window));
  const std::string png = sonvera::testing::ScreenshotPath("playlistrestored-next-start.png");
  const int rows = WaitForPlaylistPageRows(window, png, 2);
  EXPECT_EQ(rows, 2) << "the main playlist was not restored; see " << png;
  RunTool({"xdotool", "windowfocus", "--sync", std::to_string(window.id)});
  RunTool({"xdotool", "key", "--window", std::to_string(window.id), "XF86AudioPlay"});
  int64_t first = -1, last = -1, frames = 0;
  for (int i = 0; i < 120 && !(first >= 0 && last - first > 2 * 44100); ++i) {
    Sleep(250);
    if (fs::exists(output)) apptest::SoundSpan(output, &first, &last, &frames);
  }
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(apptest::FinishProgram(process), 0u);
  ASSERT_TRUE(fs::exists(output)) << "Play opened no sound device";
  apptest::SoundSpan(output, &first, &last, &frames);
  ASSERT_GE(first, 0) << "Play gave silence";
  EXPECT_NEAR(apptest::RoughFrequency(output, first), 440, 15) << "the first title of the list did not play first";
}

// A handed list's new node opens its name for editing; Escape ends the edit
// and the window still closes as a window manager closes it, the program
// ending with 0 and the list kept as the navigator's choice.
TEST(PlaylistFilesProgram, AnEditOfTheHandedListsNameEndedByEscapeLetsTheProgramClose) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"sox", "python3", "import", "xdotool"}));
  const std::string home = apptest::FreshHome("program-playlistescape");
  const std::string list = home + "/nacht.m3u";
  ASSERT_NO_FATAL_FAILURE(MakeTonesAndList(home + "/Lieder", {{"eins.wav", "440"}}, list));
  HANDLE process = nullptr;
  XTopLevel window;
  ASSERT_NO_FATAL_FAILURE(StartAndHandOver(home, list, 1, "playlistescape-handed.png", &process, &window));
  RunTool({"xdotool", "windowfocus", "--sync", std::to_string(window.id)});
  RunTool({"xdotool", "key", "--window", std::to_string(window.id), "Escape"});
  Sleep(500);
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(apptest::FinishProgram(process), 0u);
}
