// The main controller's command texts, playing a file, the file actions,
// stopping decks by path, and the seams it fills for the media layer.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/MailSender.h"
#include "platform/win32/system/Environment.h"
#include "mainwindow/JorvoMain.h"
#include "mainwindow/tests/JorvoMainFakes.h"
#include "config/CRMCounterTable.h"
#include "media/InsertToPlaylist.h"
#include "media/WriteContentInfo.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/base/Text.h"
#include "media/detail/OrvelFM.h"

using namespace jorvo_test;

namespace {

// Empties the folder before handing it out, so files left by an earlier run cannot make a "missing
// file" case pass or fail by accident. Two tests must not share a name: the second call would
// delete the first one's files.
std::string Folder(const std::string& name) {
  const std::string folder = sonvera::testing::TestRoot() + "/controller/" + name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// The temporary stream is closed at the end of the statement, so the file is complete on disk when
// Touch returns. Callers here need the file to exist, not to be playable.
void Touch(const std::string& path, const std::string& text = "x") { std::ofstream(path) << text; }

// The controller is given Windows-style paths, while the files are made under host paths; each
// path that must name a real file goes through here.
std::wstring Mapped(const std::string& host) { return sonvera::win32::HostToMappedPath(host); }

// The type is set by hand and not derived from the path, so a test can pair any extension with any
// type. The tests never release the record themselves and use the returned pointer only while the
// array lives.
CFileInfo* Record(CFileInfoArray& files, const wchar_t* path, UINT type) {
  auto* record = new CFileInfo();
  record->SetPathText(path);
  record->SetFileType(type);
  files.Add(record);
  return record;
}

std::vector<std::wstring> g_log;
// The log sink is a plain function pointer and cannot carry a target, so the lines go into a
// global that the test clears first.
void CollectLog(const wchar_t* line) { g_log.push_back(line); }

}  // namespace

// ---- command texts ---------------------------------------------------------------

TEST(JorvoMainCommandsTest, StreamAddressesAreIgnored) {
  // The cases vary what the recognition has to cope with: leading blanks, a leading tab, upper
  // case, three schemes and a scheme with nothing behind it. An address must neither reach a deck
  // nor fall through to the explorer.
  for (const wchar_t* text : {L"   http://radio.example/stream", L"HTTP://x", L"\tmms://a", L"rtsp://b/c", L"http://"}) {
    SCOPED_TRACE(testing::Message() << std::wstring(text).size());
    Rig rig;
    rig.main.HandleCommandLine(text, TRUE);
    EXPECT_TRUE(rig.window.posted.empty());
    EXPECT_TRUE(rig.playback.loads.empty());
    EXPECT_TRUE(rig.window.explored.empty());
  }
}

// Drives are numbered from A as 0, so E: must arrive as 4, both in the refresh and in the explorer
// call. The second argument tells the program's own command line (TRUE) from a request passed on
// by another instance (FALSE); only the latter raises the window.
TEST(JorvoMainCommandsTest, ExploreRequestOpensTheDrive) {
  Rig rig;
  rig.main.HandleCommandLine(L"/exp E:\\", TRUE);
  ASSERT_EQ(rig.window.posted.size(), 1u);
  EXPECT_EQ(rig.window.posted[0].first, static_cast<UINT>(WM_COMMAND));
  EXPECT_EQ(rig.window.posted[0].second, 34221u);
  EXPECT_EQ(rig.actions.refreshedDrives, std::vector<int>{4});
  EXPECT_EQ(rig.window.explored, std::vector<int>{4});
  EXPECT_TRUE(rig.window.cdNodes.empty());  // no tab-view window
  EXPECT_EQ(rig.window.frontCalls, 0);      // from the command line: not brought to the front

  // Without a drive letter only the command goes out.
  Rig noDrive;
  // A digit is no drive letter: the command is still posted, but no drive is explored.
  noDrive.main.HandleCommandLine(L"/exp 1:\\", FALSE);
  EXPECT_EQ(noDrive.window.posted.size(), 1u);
  EXPECT_TRUE(noDrive.window.explored.empty());
  EXPECT_EQ(noDrive.window.frontCalls, 1);  // a second instance's request
}

TEST(JorvoMainCommandsTest, ExploreRequestSelectsTheCdNodeOfTheTabViewWindow) {
  // The delay is a static setting and outlives the rig, so it is 0 only for this test and set to
  // 1000 at the end. An early return between the two would leave it at 0 for the tests that
  // follow.
  CJorvoMain::SetExploreDelay(0);
  Rig rig;
  rig.window.tabView = true;
  rig.main.HandleCommandLine(L"/exp f:\\", TRUE);
  // The lower-case letter of the request is turned into the node name "F:\", and in the fallback
  // below into drive 5. When the node is found, neither the posted command nor the explorer is
  // used.
  EXPECT_EQ(rig.window.cdNodes, std::vector<std::wstring>{L"F:\\"});
  EXPECT_TRUE(rig.window.posted.empty());
  EXPECT_TRUE(rig.window.explored.empty());
  // No such node: the explorer opens the drive instead.
  rig.window.cdNodeFound = false;
  rig.main.HandleCommandLine(L"/exp f:\\", TRUE);
  EXPECT_EQ(rig.window.explored, std::vector<int>{5});
  CJorvoMain::SetExploreDelay(1000);
}

// The first file name holds a blank on purpose: unquoted, the whole text still has to count as one
// path, and quotes around it must change nothing. Two quoted names load neither file, not just the
// first one.
TEST(JorvoMainCommandsTest, OnlyOneNamedFileIsPlayed) {
  const std::string folder = Folder("names");
  Touch(folder + "/one song.mp3");
  Touch(folder + "/two.mp3");
  Touch(folder + "/clip.avi");
  const std::wstring one = Mapped(folder + "/one song.mp3");
  const std::wstring two = Mapped(folder + "/two.mp3");
  struct Case {
    std::wstring text;
    size_t loads;
  } cases[] = {
      {one, 1},
      {L"\"" + one + L"\"", 1},
      {L"\"" + one + L"\" \"" + two + L"\"", 0},  // two files
      {Mapped(folder + "/missing.mp3"), 0},       // none
      {L"   ", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << sonvera::win32::WideToUtf8(c.text));
    Rig rig;
    rig.main.HandleCommandLine(c.text.c_str(), TRUE);
    // An assertion that ends the test here, because loads[0] is read next and does not exist when
    // nothing was loaded.
    ASSERT_EQ(rig.playback.loads.size(), c.loads);
    if (c.loads) {
      EXPECT_EQ(rig.playback.loads[0].path, one);
      EXPECT_EQ(rig.playback.loads[0].reasonCode, 23);
      EXPECT_EQ(rig.playback.starts, std::vector<int>{0});
      EXPECT_EQ(rig.window.videoMonitor, 0);
    }
  }

  // A video shows the monitor first; a folder is shown, not played.
  Rig rig;
  // From here on one rig is used for all steps, so the count of loads stays at 1: the video adds
  // the only load, and neither the folder nor the file shown in the explorer may add another.
  rig.main.HandleCommandLine(Mapped(folder + "/clip.avi").c_str(), TRUE);
  EXPECT_EQ(rig.window.videoMonitor, 1);
  EXPECT_EQ(rig.playback.loads.size(), 1u);
  rig.main.HandleCommandLine(Mapped(folder).c_str(), TRUE);
  EXPECT_EQ(rig.window.folders.size(), 1u);
  EXPECT_EQ(rig.playback.loads.size(), 1u);

  // The switches show the file in the explorer instead of playing it.
  rig.main.SetCommandLineSwitches(false, true);
  rig.main.HandleCommandLine(one.c_str(), TRUE);
  EXPECT_EQ(rig.window.inExplorer, std::vector<std::wstring>{one});
  ASSERT_EQ(rig.window.sent.size(), 1u);
  EXPECT_EQ(rig.window.sent[0].first, 1263u);
  EXPECT_EQ(rig.window.sent[0].second, 0x10000u);
  EXPECT_EQ(rig.playback.loads.size(), 1u);
}

// ---- playing a file --------------------------------------------------------------

TEST(JorvoMainCommandsTest, DeckChoiceForPlayingAFile) {
  // A deck that plays is avoided: with deck 0 playing, the file goes to deck 1 and one stop
  // follows. If both play, both are stopped and deck 0 is taken. With neither playing, deck 1 is
  // chosen only if deck 0 holds a user's song and deck 1 a start-up or empty arrangement; "Intro
  // Startup_B" shows that the title need not begin with the name.
  struct Case {
    const char* name;
    int state0, state1;
    const wchar_t* title0;
    const wchar_t* title1;
    int deck;
    size_t stops;
  } cases[] = {
      {"deck 0 plays", 1, 0, L"Song", L"", 1, 1},
      {"deck 1 plays", 0, 1, L"Song", L"Song", 0, 1},
      {"both play", 1, 3, L"Song", L"Song", 0, 2},
      {"start-up arrangements", 0, 0, L"Startup_A", L"Startup_B", 0, 0},
      {"user song and start-up B", 0, 0, L"My Song", L"Intro Startup_B", 1, 0},
      {"user song and empty arrangement", 0, 0, L"My Song", L"Empty Song 2", 1, 0},
      {"two user songs", 0, 0, L"My Song", L"Other Song", 0, 0},
      {"empty deck 0", 0, 0, nullptr, L"Startup_B", 0, 0},
      {"empty arrangement on deck 0", 0, 0, L"Empty Song", L"Startup_B", 0, 0},
  };
  const std::string folder = Folder("play");
  Touch(folder + "/a.mp3");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    FakeDeck* d = rig.playback.decks;
    d[0].playState = c.state0;
    d[1].playState = c.state1;
    // A null title0 stands for a deck without content, which is not the same as a deck whose title
    // is an empty text.
    d[0].content = c.title0 != nullptr;
    d[0].title = c.title0 ? c.title0 : L"";
    d[1].content = true;
    d[1].title = c.title1;
    // The 4 has to come out again as the reason of the load, and 1 reports success although the
    // deck was not started.
    EXPECT_EQ(rig.main.PlayPath(4, Mapped(folder + "/a.mp3").c_str(), FALSE, FALSE, 0, 0), 1);
    ASSERT_EQ(rig.playback.loads.size(), 1u);
    EXPECT_EQ(rig.playback.loads[0].deck, c.deck);
    EXPECT_EQ(rig.playback.loads[0].reason, 4);
    EXPECT_EQ(rig.playback.stops.size(), c.stops);
    EXPECT_EQ(rig.playback.setActive, std::vector<int>{c.deck});  // not started: made active
    EXPECT_TRUE(rig.playback.starts.empty());
  }
}

// The record's type picks the way: a picture goes to the picture viewer and counts as success, a
// web address and an unknown type are refused with 0. None of these may touch a deck, which the
// empty load list proves before the song is tried.
TEST(JorvoMainCommandsTest, PlayFileByType) {
  Rig rig;
  CFileInfoArray files;
  CFileInfo* playlist = Record(files, L"Z:\\lists\\a.m3u", CFileInfo::eTypePlaylist);
  CFileInfo* url = Record(files, L"http://x/y", CFileInfo::eTypeUrl);
  CFileInfo* picture = Record(files, L"Z:\\p\\a.jpg", CFileInfo::eTypePicture);
  CFileInfo* unknown = Record(files, L"Z:\\p\\a.unknownext", 0);
  // A playlist file opens through the controller (see the playlists' tests).
  EXPECT_EQ(rig.main.PlayFile(0, *playlist, TRUE, FALSE, 0, 0), 0);
  EXPECT_EQ(rig.main.PlayFile(0, *url, TRUE, FALSE, 0, 0), 0);
  EXPECT_EQ(rig.main.PlayFile(0, *picture, TRUE, FALSE, 0, 0), 1);
  EXPECT_EQ(rig.actions.pictures, std::vector<std::wstring>{L"Z:\\p\\a.jpg"});
  EXPECT_EQ(rig.main.PlayFile(0, *unknown, TRUE, FALSE, 0, 0), 0);
  EXPECT_TRUE(rig.playback.loads.empty());

  // A failed load is no success; a library record is shown in the library.
  CFileInfo* song = Record(files, L"Z:\\m\\b.mp3", CFileInfo::eTypeMp3);
  // The start must depend on the load's result: starting after a failed load would play what the
  // deck held before.
  rig.playback.loadSucceeds = false;
  EXPECT_EQ(rig.main.PlayFile(0, *song, TRUE, TRUE, 0, 0), 0);
  EXPECT_TRUE(rig.playback.starts.empty());
  rig.playback.loadSucceeds = true;
  // The file ID makes this a library record. The same call as before now loads, starts deck 0 and
  // shows the title in the library.
  song->SetFileID(12);
  EXPECT_EQ(rig.main.PlayFile(0, *song, TRUE, TRUE, 0, 0), 1);
  EXPECT_EQ(rig.playback.starts, std::vector<int>{0});
  EXPECT_EQ(rig.window.inLibrary, std::vector<std::wstring>{L"Z:\\m\\b.mp3"});
}

TEST(JorvoMainCommandsTest, PictureStopsTheDecksItReplaces) {
  CFileInfo picture;
  picture.SetPathText(L"Z:\\p\\a.jpg");
  picture.SetFileType(CFileInfo::eTypePicture);
  CFileInfo song;
  song.SetPathText(L"Z:\\m\\a.mp3");
  song.SetFileType(CFileInfo::eTypeMp3);
  // Only its address is used, as a non-null "comes from a list" argument.
  int list = 0;
  // In the first row deck 1 is active and plays, so the player stops it and it is reset; deck 0,
  // which holds the engine's video, is then stopped through the window and reset, which gives the
  // order 1, 0. When the engine's show flag is set, deck 0 is left alone. A picture from outside a
  // list disturbs nothing while deck 1 plays.
  struct Case {
    const char* name;
    bool fromList;
    bool deck1Plays;
    bool showFlag;
    std::vector<int> stoppedByPlayer, stoppedByWindow, reset;
  } cases[] = {
      // deck 1 active (mask) and playing, deck 0's setup is the video engine's and holds a video
      {"from a list", true, true, false, {1}, {0}, {1, 0}},
      {"not from a list, deck 1 plays", false, true, false, {}, {}, {}},
      {"not from a list, nothing plays", false, false, false, {}, {0}, {0}},
      {"the engine shows its video", true, true, true, {1}, {}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.main.SetPlayerActive(1, true);
    rig.playback.decks[1].playState = c.deck1Plays ? 1 : 0;
    rig.playback.videoEngineDeck = 0;
    rig.playback.decks[0].video = true;
    rig.playback.showFlag = c.showFlag;
    EXPECT_EQ(rig.main.ShowPicture(picture, c.fromList ? &list : nullptr), 1);
    // A stop is recorded as deck and position; just the deck matters here.
    std::vector<int> byPlayer;
    for (const auto& stop : rig.playback.stops) byPlayer.push_back(stop.first);
    EXPECT_EQ(byPlayer, c.stoppedByPlayer);
    EXPECT_EQ(rig.window.stopped, c.stoppedByWindow);
    EXPECT_EQ(rig.window.reset, c.reset);
    EXPECT_EQ(rig.actions.pictures.size(), 1u);
  }
  Rig rig;
  EXPECT_EQ(rig.main.ShowPicture(song, &list), 0);  // not a picture
  EXPECT_TRUE(rig.actions.pictures.empty());
}

TEST(JorvoMainCommandsTest, WithoutPlaybackNothingIsPlayedAndTheLogSaysSo) {
  // The lines are compared as a whole list, so what earlier tests logged must go first. The
  // controller lives in an inner block and is destroyed while the sink is still set: a line
  // written by its destructor would show up in the comparison too.
  g_log.clear();
  CJorvoMain::SetLogSink(&CollectLog);
  {
    CJorvoMain main;
    CFileInfoArray files;
    CFileInfo* song = Record(files, L"Z:\\m\\b.mp3", CFileInfo::eTypeMp3);
    EXPECT_EQ(main.PlayFile(0, *song, TRUE, FALSE, 0, 0), 0);
    main.ExecuteFileAction(files, 1);
    // Without playback the queries answer with null and "nothing plays" and leave no line in the
    // log; only the two refused actions do.
    EXPECT_EQ(main.GetSetup(0), nullptr);
    EXPECT_TRUE(main.IsNothingPlaying());
  }
  CJorvoMain::SetLogSink(nullptr);
  EXPECT_EQ(g_log, (std::vector<std::wstring>{L"Playing a file: not available",
                                               L"Adding files to the library: not available"}));
}

// ---- file actions --------------------------------------------------------------

TEST(JorvoMainCommandsTest, FileActionsByCode) {
  // The numbers count calls or files for a list of two CD tracks and one MP3. Code 1 adds all
  // three to the library. Codes 2 and 107 split the list: both tracks belong to drive D, so they
  // make one CD import, and the MP3 makes one folder import. Code 108 sends the list once, and the
  // last three codes do nothing.
  struct Case {
    int code;
    size_t library, cdImports, folderImports, deviceSends;
  } cases[] = {
      {1, 3, 0, 0, 0}, {2, 0, 1, 1, 0}, {107, 0, 1, 1, 0}, {108, 0, 0, 0, 1},
      {3, 0, 0, 0, 0}, {106, 0, 0, 0, 0}, {0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Rig rig;
    RecordingListener listener;
    rig.main.AddListener(&listener);
    CFileInfoArray files;
    Record(files, L"D:\\Track01.cda", CFileInfo::eTypeCDTrack);
    Record(files, L"Z:\\m\\a.mp3", CFileInfo::eTypeMp3);
    Record(files, L"D:\\Track02.cda", CFileInfo::eTypeCDTrack);
    rig.main.ExecuteFileAction(files, c.code);
    EXPECT_EQ(rig.actions.library.size(), c.library);
    EXPECT_EQ(rig.actions.cdImports.size(), c.cdImports);
    EXPECT_EQ(rig.actions.folderImports.size(), c.folderImports);
    EXPECT_EQ(rig.actions.deviceSends.size(), c.deviceSends);
    if (c.cdImports) {
      // The tracks go to the CD import of their drive, the rest into a folder.
      EXPECT_EQ(rig.actions.cdImports[0], 3);
      // The listener hears of the CD import alone; the folder import adds no entry to its list.
      EXPECT_EQ(rig.actions.folderImports[0], std::vector<std::wstring>{L"Z:\\m\\a.mp3"});
      EXPECT_EQ(listener.imported, std::vector<std::wstring>{L"Z:\\import\\CD1"});
    }
    // The listener is declared after the rig and so destroyed before it; it has to be taken out
    // while the controller could still call it.
    rig.main.RemoveListener(&listener);
  }

  // Only CD tracks: no folder import; an empty list: nothing at all.
  Rig rig;
  CFileInfoArray tracks;
  Record(tracks, L"E:\\Track01.cda", CFileInfo::eTypeCDTrack);
  // Drive E is number 4, taken from the track's path.
  rig.main.ExecuteFileAction(tracks, 2);
  EXPECT_EQ(rig.actions.cdImports, std::vector<int>{4});
  EXPECT_TRUE(rig.actions.folderImports.empty());
  CFileInfoArray none;
  rig.main.ExecuteFileAction(none, 1);
  rig.main.ExecuteFileAction(none, 2);
  EXPECT_TRUE(rig.actions.library.empty());
  EXPECT_EQ(rig.actions.cdImports.size(), 1u);
}

// In these cases the result is 0x40 plus the global bits 0x38, and a shared context takes 0x08
// away. So 0xFF gives 0x78, or 0x70 when shared, and 0x47 gives 0x40 because its low three bits
// are dropped and 0x40 is set anyway.
TEST(JorvoMainCommandsTest, ScanFlagsOfFilesAddedToTheLibrary) {
  struct Case {
    DWORD global;
    bool shared;
    DWORD flags;
  } cases[] = {{0xFF, false, 0x78}, {0xFF, true, 0x70}, {0x08, false, 0x48}, {0x08, true, 0x40},
               {0x00, false, 0x40}, {0x47, false, 0x40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.global << " " << c.shared);
    EXPECT_EQ(CJorvoMain::ScanJobFlags(c.global, c.shared), c.flags);
  }
  Rig rig;
  rig.actions.globalScanFlags = 0x18;
  rig.actions.sharedContext = true;
  CFileInfoArray files;
  Record(files, L"Z:\\m\\a.mp3", CFileInfo::eTypeMp3);
  Record(files, L"Z:\\m\\b.mp3", CFileInfo::eTypeMp3);
  // The counter is global and may already have been raised by other tests, so the difference is
  // compared. It grows by one for the action, not for each of the two files.
  const int counted = g_crmIMPORT_Import_Download;
  rig.main.ExecuteFileAction(files, 1);
  // 0x18 loses 0x08 to the shared context and gains 0x40, which makes 0x50, handed over once for
  // each file.
  EXPECT_EQ(rig.actions.scanFlags, (std::vector<DWORD>{0x50, 0x50}));
  EXPECT_EQ(g_crmIMPORT_Import_Download - counted, 1);
}

// One call runs the whole set: after each disc the window asks for the next, and the answers yes,
// yes, no end it after the third. The first run gets no previous destination; the later ones are
// marked as further discs and get the folder used before.
TEST(JorvoMainCommandsTest, ThreeDiscAudioBookSet) {
  Rig rig;
  RecordingListener listener;
  rig.main.AddListener(&listener);
  rig.actions.okRuns = 3;
  rig.actions.discSet = true;
  rig.window.numberAnswers = {IDYES, IDYES, IDNO};
  // A second import while the first runs returns at once.
  rig.actions.duringDialog = [&rig] { rig.main.ImportAudioCD(7); };
  const int before = g_crmIMPORT_CDRip_CDAudioBook;
  rig.main.ImportAudioCD(3);
  EXPECT_EQ(rig.actions.cdImports, (std::vector<int>{3, 3, 3}));
  EXPECT_EQ(rig.actions.masks, (std::vector<std::wstring>{L"D01_[R0]-[T]", L"D02_[R0]-[T]", L"D03_[R0]-[T]"}));
  ASSERT_EQ(rig.actions.runs.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rig.actions.runs[i].furtherDisc, i > 0);
    // The run's disc number counts from 0 while the file mask counts from 1: run 0 writes with
    // D01, run 2 with D03.
    EXPECT_EQ(rig.actions.runs[i].discNumber, i);
    EXPECT_EQ(W(rig.actions.runs[i].previousDestination), i > 0 ? L"Z:\\import" : L"");
  }
  // Each question names the disc just done and the one to come, so the third asks about disc 4
  // although the set ends there.
  EXPECT_EQ(rig.window.numberQuestions, (std::vector<std::pair<int, int>>{{1, 2}, {2, 3}, {3, 4}}));
  EXPECT_EQ(rig.window.messages, (std::vector<UINT>{64685, 64685, 64685}));
  const std::pair<UINT, UINT> shown{3092, 12260}, closed{0, 0};
  // Every disc opens its own progress and closes it before the next one starts; a missing close
  // would break the alternation.
  EXPECT_EQ(rig.window.progress, (std::vector<std::pair<UINT, UINT>>{shown, closed, shown, closed, shown, closed}));
  EXPECT_EQ(listener.imported, (std::vector<std::wstring>{L"Z:\\import\\CD1", L"Z:\\import\\CD2", L"Z:\\import\\CD3"}));
  EXPECT_EQ(rig.actions.remembered.size(), 3u);
  EXPECT_EQ(rig.actions.releasedDrives, (std::vector<int>{3, 3, 3}));
  EXPECT_EQ(g_crmIMPORT_CDRip_CDAudioBook - before, 3);
  EXPECT_EQ(rig.window.foregrounds, 1);
  rig.main.RemoveListener(&listener);

  // The busy flag is gone again: the next import runs.
  rig.actions.duringDialog = nullptr;
  // The old runs are cleared, so the single run counted at the end can only come from the new
  // call. If the busy flag were still set, the list would stay empty.
  rig.actions.runs.clear();
  rig.actions.okRuns = 0;
  rig.main.ImportAudioCD(-1);
  EXPECT_EQ(rig.actions.runs.size(), 1u);
}

TEST(JorvoMainCommandsTest, FailedDiscConversionIsNotReportedAsConverted) {
  Rig rig;
  RecordingListener listener;
  rig.main.AddListener(&listener);
  rig.actions.okRuns = 3;
  rig.actions.discSet = true;
  // The dialog would be confirmed three times and a "yes" is waiting, yet the failed conversion
  // has to end the set after the first disc: no question, no listener call, no remembered import.
  rig.actions.convertOk = false;
  rig.window.numberAnswers = {IDYES};
  rig.main.ImportAudioCD(3);
  EXPECT_EQ(rig.actions.runs.size(), 1u);
  EXPECT_TRUE(rig.window.numberQuestions.empty());
  EXPECT_TRUE(listener.imported.empty());
  EXPECT_TRUE(rig.actions.remembered.empty());
  EXPECT_EQ(rig.window.progress.back(), (std::pair<UINT, UINT>{0, 0}));  // the progress closes
  rig.main.RemoveListener(&listener);

  // A single disc (no set) keeps the dialog's naming and asks nothing.
  Rig single;
  single.main.ImportAudioCD(4);
  // The empty mask means that no disc prefix such as D01 is forced on the files.
  EXPECT_EQ(single.actions.masks, std::vector<std::wstring>{L""});
  EXPECT_TRUE(single.window.messages.empty());
  EXPECT_TRUE(single.window.progress.empty());
}

// Rig(false) connects no main window. The same code 108 sends once when a window is there, so the
// missing window alone makes the difference.
TEST(JorvoMainCommandsTest, DeviceActionNeedsTheMainWindow) {
  Rig rig(false);
  CFileInfoArray files;
  Record(files, L"Z:\\m\\a.mp3", CFileInfo::eTypeMp3);
  rig.main.ExecuteFileAction(files, 108);
  EXPECT_TRUE(rig.actions.deviceSends.empty());
}

// The number is padded to two digits and not cut: 3 becomes D03, 12 stays D12.
TEST(JorvoMainCommandsTest, DiscSetMasks) {
  for (int disc : {1, 2, 3}) {
    std::wstring expected = L"D0" + std::to_wstring(disc) + L"_[R0]-[T]";
    EXPECT_EQ(W(CJorvoMain::FormatDiscSetMask(disc)), expected);
  }
  EXPECT_EQ(W(CJorvoMain::FormatDiscSetMask(12)), L"D12_[R0]-[T]");
}

TEST(JorvoMainCommandsTest, RegionEditing) {
  Rig rig;
  CFileInfoArray wrong;
  Record(wrong, L"Z:\\m\\a.ogg", CFileInfo::eTypeOgg);
  // A list without an editable file ends in a message and a null result, and the editor is never
  // opened.
  EXPECT_EQ(rig.main.EditRegions(wrong), nullptr);
  EXPECT_EQ(rig.window.messages, std::vector<UINT>{62750});
  EXPECT_TRUE(rig.actions.regionEdits.empty());

  // A region stands for its whole file; the editor learns the region number.
  const std::string folder = Folder("regions");
  Touch(folder + "/long.mp3");
  const std::wstring whole = Mapped(folder + "/long.mp3");
  CFileInfoArray files;
  Record(files, L"Z:\\m\\a.ogg", CFileInfo::eTypeOgg);
  // A region's path is the file's path with a three-digit number behind a further backslash. The
  // controller has to split it: "long.mp3\007" reaches the editor as long.mp3 and region 7. The
  // file itself has to exist, as the last case of this test shows.
  CFileInfo* region = Record(files, (whole + L"\\007").c_str(), CFileInfo::eTypeMp3);
  region->SetKindFlags(CFileInfo::eKindRegion);
  rig.playback.decks[0].playState = 1;
  // The Ogg file comes first in the list and is passed over. The result is the list's own record,
  // compared by address, so the caller can tell which entry was edited.
  EXPECT_EQ(rig.main.EditRegions(files), region);
  ASSERT_EQ(rig.actions.regionEdits.size(), 1u);
  EXPECT_EQ(rig.actions.regionEdits[0].path, whole);
  EXPECT_EQ(rig.actions.regionEdits[0].region, 7);
  EXPECT_EQ(rig.playback.stops.size(), 1u);
  // Only deck 0 played and only one stop is recorded, but both decks are reset.
  EXPECT_EQ(rig.window.reset, (std::vector<int>{0, 1}));
  EXPECT_EQ(rig.window.fileChanges, std::vector<std::wstring>{whole});

  // Cancelled: no change is announced and nothing is chosen.
  rig.actions.regionsChanged = false;
  CFileInfoArray plain;
  Record(plain, whole.c_str(), CFileInfo::eTypeMp3);
  EXPECT_EQ(rig.main.EditRegions(plain), nullptr);
  // The editor did open for the cancelled edit, which is the second entry; region 0 stands for a
  // plain file without a region number.
  EXPECT_EQ(rig.actions.regionEdits.back().region, 0);
  EXPECT_EQ(rig.window.fileChanges.size(), 1u);

  // A region whose file is gone is not edited.
  CFileInfoArray gone;
  CFileInfo* lost = Record(gone, (Mapped(folder + "/gone.mp3") + L"\\001").c_str(), CFileInfo::eTypeMp3);
  lost->SetKindFlags(CFileInfo::eKindRegion);
  EXPECT_EQ(rig.main.EditRegions(gone), nullptr);
  // Still two entries: the path without its region number is looked up on disk before the editor
  // is called.
  EXPECT_EQ(rig.actions.regionEdits.size(), 2u);
}

// A record of the explorer's folder listing carries the file's path and
// type but no tags: the editor gets the record with the title and artist
// the MP3 file holds (lame writes them), a library record keeps its own.
TEST(JorvoMainCommandsTest, TheRegionEditorGetsTheTagsOfAListedFile) {
  Rig rig;
  const std::string folder = Folder("regions-tags");
  // The test needs a real MP3 with tags, so a one-second tone is made with sox and encoded with
  // lame. Both steps end the test on failure, with the tool's own error text, since the later
  // comparisons would mean nothing without the file.
  const auto tone = sonvera::testing::RunTool(
      {"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", folder + "/ton.wav", "synth", "1", "sine", "440"});
  ASSERT_EQ(tone.exitCode, 0) << tone.err;
  const auto encoded = sonvera::testing::RunTool({"lame", "--quiet", "--tt", "Mitschnitt", "--ta", "Anna",
                                                 folder + "/ton.wav", folder + "/mitschnitt.mp3"});
  ASSERT_EQ(encoded.exitCode, 0) << encoded.err;
  const std::wstring path = Mapped(folder + "/mitschnitt.mp3");
  struct Case {
    const wchar_t* title;  // the listed record's own, none for a folder listing's
    const wchar_t* artist;
    const wchar_t* shownTitle;
    const wchar_t* shownArtist;
  } cases[] = {
      {nullptr, nullptr, L"Mitschnitt", L"Anna"},
      {L"Aus der Bibliothek", L"Bert", L"Aus der Bibliothek", L"Bert"},
  };
  // Both cases use the same file, whose tags say "Mitschnitt" and "Anna". In the second the record
  // already has a title and artist, and these must win over the file's.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title != nullptr ? "library record" : "listed record");
    CFileInfoArray files;
    CFileInfo* listed = Record(files, path.c_str(), CFileInfo::eTypeMp3);
    if (c.title != nullptr) listed->SetTitle(c.title);
    if (c.artist != nullptr) listed->SetArtist(c.artist);
    // The rig is shared by the cases, so the edits of the one before are cleared to keep index 0
    // the current one.
    rig.actions.regionEdits.clear();
    EXPECT_EQ(rig.main.EditRegions(files), listed);
    ASSERT_EQ(rig.actions.regionEdits.size(), 1u);
    EXPECT_EQ(rig.actions.regionEdits[0].path, path);
    EXPECT_EQ(rig.actions.regionEdits[0].title, c.shownTitle);
    EXPECT_EQ(rig.actions.regionEdits[0].artist, c.shownArtist);
  }
}

// ---- stopping --------------------------------------------------------------------

TEST(JorvoMainCommandsTest, StopPlayersUsingPathComparesWholeComponents) {
  // A match needs the path to end at a component: after the common part the deck's file must end
  // or go on with a backslash. "C:\Music" therefore matches "C:\Music\a.mp3" but not
  // "C:\Music2\a.mp3", where a 2 follows. Case does not count, a trailing backslash changes
  // nothing, and an empty path matches no file instead of every one.
  struct Case {
    const wchar_t* path;
    const wchar_t* deckFile;
    int slot;  // where the deck holds it
    bool stops;
  } cases[] = {
      {L"C:\\Music", L"C:\\Music\\a.mp3", 20, true},
      {L"C:\\Music", L"C:\\Music2\\a.mp3", 20, false},
      {L"C:\\Music\\", L"C:\\Music2\\a.mp3", 20, false},
      {L"C:\\Music\\", L"C:\\Music\\Sub\\a.mp3", 20, true},
      {L"c:\\music", L"C:\\Music\\a.mp3", 20, true},
      {L"C:\\Music\\a.mp3", L"C:\\Music\\a.mp3", 20, true},
      {L"C:\\Music\\a.mp3", L"C:\\Music\\a.mp3x", 20, false},
      {L"C:\\Music\\a.mp3", L"C:\\Music\\a.mp3\\003", 20, true},  // a region of the file
      {L"C:\\Music", L"C:\\Music\\cover.jpg", 16, true},          // a picture slot
      {L"C:\\Music", L"C:\\Musical\\cover.jpg", 17, false},
      {L"", L"C:\\Music\\a.mp3", 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << sonvera::win32::WideToUtf8(c.path) << " / "
                                    << sonvera::win32::WideToUtf8(c.deckFile));
    Rig rig;
    rig.playback.decks[1].slots[c.slot] = c.deckFile;
    // Deck 0 holds a file that none of the paths covers, so it shows whether the stop stays
    // limited to the matching deck.
    rig.playback.decks[0].slots[20] = L"D:\\Other\\b.mp3";
    rig.main.StopPlayersUsingPath(c.path);
    EXPECT_EQ(rig.window.stopped, c.stops ? std::vector<int>{1} : std::vector<int>{});
    EXPECT_EQ(rig.window.reset, c.stops ? std::vector<int>{1} : std::vector<int>{});
    // A stopped deck still holds its file open: it lets it go, the other
    // deck keeps its own.
    EXPECT_EQ(rig.playback.decks[1].filesLetGo, c.stops ? 1 : 0);
    EXPECT_EQ(rig.playback.decks[0].filesLetGo, 0);
  }

  // Without a window the deck is stopped by the player and lets the file go
  // all the same.
  Rig rig(false);
  rig.playback.decks[0].slots[20] = L"C:\\Music\\a.mp3";
  rig.main.StopPlayersUsingPath(L"C:\\Music");
  // The pair is the deck and the position passed with the stop, here -1. With a window the same
  // stop would be recorded in the window's list instead.
  EXPECT_EQ(rig.playback.stops, (std::vector<std::pair<int, LONGLONG>>{{0, -1}}));
  EXPECT_EQ(rig.playback.decks[0].filesLetGo, 1);
}

// Stopping all players stops the playing decks through the window (its
// transport), and shows both stopped; a deck that does not play is left.
TEST(JorvoMainCommandsTest, StopAllPlayersStopsThePlayingDecksThroughTheWindow) {
  // Each deck takes its turn as the playing one, so a stop fixed to deck 0 would fail in the
  // second round.
  for (int playing = 0; playing < 2; ++playing) {
    SCOPED_TRACE(playing);
    Rig rig;
    rig.playback.decks[playing].playState = 1;
    rig.main.StopAllPlayers();
    EXPECT_EQ(rig.window.stopped, std::vector<int>{playing});
    EXPECT_EQ(rig.window.reset, (std::vector<int>{0, 1}));
  }
  Rig idle;
  idle.main.StopAllPlayers();
  EXPECT_TRUE(idle.window.stopped.empty());
  // The reset does not depend on playing: both decks are reset even when there was nothing to
  // stop.
  EXPECT_EQ(idle.window.reset, (std::vector<int>{0, 1}));
}

TEST(JorvoMainCommandsTest, StopForPlaylistAndStreams) {
  // The flag turns the comparison round: true stops when the player's playlist is the given one,
  // false when it is another. With 2951 playing, the id 2970 stops nothing under true and stops
  // the deck under false. The id -1 is compared like any other.
  struct Case {
    int playing;  // the player's playlist id
    int id;
    bool same;
    bool stops;
  } cases[] = {
      {2951, 2951, true, true}, {2951, 2970, true, false}, {2951, 2970, false, true},
      {2951, 2951, false, false}, {-1, -1, true, true},   {-1, 2951, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.playing << " " << c.id << " " << c.same);
    Rig rig;
    rig.playback.playerPlaylistId = c.playing;
    rig.playback.decks[0].playState = 1;
    rig.main.StopForPlaylist(c.id, c.same);
    EXPECT_EQ(rig.playback.stops.size(), c.stops ? 1u : 0u);
    EXPECT_EQ(rig.window.reset, c.stops ? (std::vector<int>{0, 1}) : std::vector<int>{});
  }
  // Nothing plays: nothing to stop.
  Rig idle;
  idle.main.StopForPlaylist(-1, true);
  // Unlike StopAllPlayers, which resets both decks in any case, nothing is reset when no deck
  // plays.
  EXPECT_TRUE(idle.window.reset.empty());

  Rig rig;
  // The deck is stopped for holding a stream; no play state was set for it.
  rig.playback.decks[1].stream = true;
  rig.main.StopDecksHoldingStreams();
  EXPECT_EQ(rig.playback.stops, (std::vector<std::pair<int, LONGLONG>>{{1, -1}}));
}

// ---- the media layer's seams ----------------------------------------------------

TEST(JorvoMainCommandsTest, TagWriteStopsOrDefersThroughTheControllersPlayers) {
  const std::string folder = Folder("tags");
  const std::string wav = folder + "/t.wav";
  const std::string ogg = folder + "/t.ogg";
  ASSERT_EQ(sonvera::testing::RunTool({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", wav, "synth", "0.3", "sine",
                                       "440"})
                .exitCode,
            0);
  ASSERT_EQ(sonvera::testing::RunTool({"oggenc", "-Q", "-q", "1", "-o", ogg, wav}).exitCode, 0);
  const std::wstring path = Mapped(ogg);

  // The tag writer is not handed a controller, so the test works on the shared instance and
  // connects its fakes there. Destroying the instance first gives it a fresh one without the
  // connections or settings of earlier tests.
  CJorvoMain::DestroyInstance();
  CJorvoMain* main = CJorvoMain::GetInstance();
  FakePlayback playback;
  FakeWindow window;
  main->ConnectPlayback(&playback);
  main->ConnectMainWindow(&window);
  // Reads the file's present data into a new record and changes only the title, as an edit would.
  // AddRef gives the test a reference of its own, so each block has to call Release when the
  // writer is done.
  auto record = [&path] {
    auto* r = new CFileInfo();
    r->AddRef();
    EXPECT_TRUE(media_detail::COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(path.c_str()), *r, 0, 0));
    r->SetUpToDate(true);
    static_cast<CContentInfo&>(*r).SetTitle(L"Controller Title");
    return r;
  };
  {
    // Nothing plays: the deck that holds the file is stopped before the write.
    playback.decks[1].slots[20] = path;
    CWriteContentInfo writer(false, false);
    CFileInfo* r = record();
    EXPECT_TRUE(writer.WriteTags(r, false, false, true));
    r->Release();
    EXPECT_EQ(window.stopped, std::vector<int>{1});
    // The tag is asked for at the format and at the stream, because ffprobe reports an Ogg file's
    // comments with the stream. Reading the file with another program proves that the title really
    // reached the disk.
    const auto probe = sonvera::testing::RunTool({"ffprobe", "-v", "error", "-show_entries", "format_tags=title:stream_tags=title",
                                                  "-of", "default=nw=1:nk=1", ogg});
    EXPECT_NE(probe.out.find("Controller Title"), std::string::npos) << probe.out << probe.err;
  }
  {
    // A deck plays: the deck that holds the file takes the change.
    playback.decks[0].playState = 1;
    // WriteTags still reports success when a deck takes the change over, though the file has not
    // been written yet: ffprobe must not find the new title.
    playback.decks[2].deferTags = true;
    CWriteContentInfo writer(false, false);
    CFileInfo* r = record();
    static_cast<CContentInfo&>(*r).SetTitle(L"Deferred");
    EXPECT_TRUE(writer.WriteTags(r, false, false, true));
    r->Release();
    const auto probe = sonvera::testing::RunTool({"ffprobe", "-v", "error", "-show_entries", "format_tags=title:stream_tags=title",
                                                  "-of", "default=nw=1:nk=1", ogg});
    EXPECT_EQ(probe.out.find("Deferred"), std::string::npos) << probe.out;
  }
  // The fakes are locals while the instance is shared, so they are disconnected before they go out
  // of scope; otherwise the instance would keep pointers to dead objects.
  main->ConnectPlayback(nullptr);
  main->ConnectMainWindow(nullptr);
  CJorvoMain::DestroyInstance();
}

namespace {

// A null playlist plays the part of a list that cannot be loaded. On success each call adds a
// reference that the caller has to release, and the test below checks that count.
class FakeLoader : public IPlaylistLoader {
 public:
  FakePlaylist* playlist = nullptr;
  std::vector<std::wstring> asked;
  ISetupPlaylist* LoadFromItem(const CFileInfo& record) override {
    asked.push_back(W(record.GetPath().ToString()));
    if (!playlist) return nullptr;
    playlist->AddRef();
    return playlist;
  }
};

}  // namespace

TEST(JorvoMainCommandsTest, FilesGoIntoAPlaylistFile) {
  FakeLoader loader;
  // The loader is set for the whole program and points to a local, hence the reset to null at the
  // end of the test.
  SetPlaylistLoader(&loader);
  CJorvoMain main;
  IPlaylistFileInserter* inserter = main.GetPlaylistFileInserter();
  ASSERT_NE(inserter, nullptr);
  CFileInfoArray files;
  Record(files, L"Z:\\m\\a.mp3", CFileInfo::eTypeMp3);
  Record(files, L"Z:\\m\\b.mp3", CFileInfo::eTypeMp3);
  CFileInfo list;
  list.SetPathText(L"Z:\\lists\\mine.m3u");
  // A playlist that cannot be loaded takes nothing.
  EXPECT_FALSE(inserter->InsertIntoPlaylistFile(files, list, -1));
  EXPECT_EQ(loader.asked, std::vector<std::wstring>{L"Z:\\lists\\mine.m3u"});

  auto* playlist = new FakePlaylist(0);
  loader.playlist = playlist;
  // Position -1 appends the files in their order; a position from 0 on, such as the 3 below,
  // inserts them there. Each successful call saves the list once, which makes two saves.
  EXPECT_TRUE(inserter->InsertIntoPlaylistFile(files, list, -1));
  EXPECT_EQ(playlist->appended, (std::vector<std::wstring>{L"Z:\\m\\a.mp3", L"Z:\\m\\b.mp3"}));
  EXPECT_EQ(playlist->insertedAt, -2);
  EXPECT_TRUE(inserter->InsertIntoPlaylistFile(files, list, 3));
  EXPECT_EQ(playlist->insertedAt, 3);
  EXPECT_EQ(playlist->saves, 2);
  // The one reference left is the test's own from creating the list. A higher count would mean
  // that the inserter kept a list it had loaded.
  EXPECT_EQ(playlist->refs, 1);  // every loaded reference was let go
  playlist->Release();
  SetPlaylistLoader(nullptr);
}

// ---- mail ----------------------------------------------------------------------

std::vector<UINT> g_mailBoxes;
// Takes the place of the message box, so a failed send is recorded and no dialog waits for a
// click.
void CollectMailBox(UINT id) { g_mailBoxes.push_back(id); }

// A small script named xdg-email stands in for the mail program and writes down its arguments, one
// on each line. The file names contain a blank, quotes, a semicolon and $(x): if a shell took part
// in the call, they would be split or evaluated and the list would differ.
TEST(JorvoMainCommandsTest, MailSelectionHandsEveryFileAsItsOwnArgument) {
  const std::string folder = Folder("mail");
  const std::string bin = folder + "/bin";
  std::filesystem::create_directories(bin);
  const std::string script = bin + "/xdg-email";
  const std::string out = folder + "/args.txt";
  {
    std::ofstream file(script);
    // The script writes to a temporary name and renames it when done. The test waits for the final
    // name to appear, so it cannot read a half-written list.
    file << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << out << ".tmp\"\nmv \"" << out
         << ".tmp\" \"" << out << "\"\n";
  }
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  // The longest value an environment variable can have on Windows is 32767 characters, plus the
  // closing null.
  std::vector<wchar_t> saved(32768);
  GetEnvironmentVariableW(L"PATH", saved.data(), static_cast<DWORD>(saved.size()));
  const std::wstring savedPath = saved.data();
  // The test's folder goes in front of the old PATH, so the script is found before an installed
  // xdg-email, while sh and mv are still found behind it. The text is widened character by
  // character, which holds for ASCII paths only.
  SetEnvironmentVariableW(L"PATH", (std::wstring(bin.begin(), bin.end()) + L":" + savedPath).c_str());
  MailMessageBox previousBox = SetMailMessageBox(&CollectMailBox);
  g_mailBoxes.clear();
  Touch(folder + "/song one.mp3");
  Touch(folder + "/it's 'quoted'; $(x).mp3");
  CJorvoMain::SetDisplayName(L"sonvera");

  CJorvoMain main;
  CFileInfoArray files;
  Record(files, Mapped(folder + "/song one.mp3").c_str(), CFileInfo::eTypeMp3);
  Record(files, Mapped(folder + "/it's 'quoted'; $(x).mp3").c_str(), CFileInfo::eTypeMp3);
  Record(files, Mapped(folder).c_str(), CFileInfo::eTypeFolder);  // not attached
  int target = 0;
  EXPECT_FALSE(main.MailSelection(files, &target));  // with a target nothing is mailed
  ASSERT_TRUE(main.MailSelection(files, nullptr));
  // The script runs as a process of its own and may finish after MailSelection returns, so its
  // result is awaited, for up to 3000 x 10 ms = 30 seconds.
  for (int i = 0; i < 3000 && !std::filesystem::exists(out); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(out);
  std::vector<std::string> args;
  for (std::string line; std::getline(in, line);) args.push_back(line);
  // The display name set above is the subject, and each file follows its own --attach. The folder
  // record is missing from the list.
  EXPECT_EQ(args, (std::vector<std::string>{"--utf8", "--subject", "sonvera", "--attach", folder + "/song one.mp3",
                                            "--attach", folder + "/it's 'quoted'; $(x).mp3"}));
  EXPECT_TRUE(g_mailBoxes.empty());

  // Nothing to attach, or no mail program: no success; the failed send is shown.
  CFileInfoArray none;
  EXPECT_FALSE(main.MailSelection(none, nullptr));
  // PATH now names only a folder that was never created, so no mail program can be found. The
  // single message belongs to this failed send; the empty list before it is refused silently.
  SetEnvironmentVariableW(L"PATH", std::wstring(folder.begin(), folder.end()).append(L"/empty").c_str());
  EXPECT_FALSE(main.MailSelection(files, nullptr));
  EXPECT_EQ(g_mailBoxes, std::vector<UINT>{61842u});
  // PATH and the message box apply to the whole process, so both are put back for the tests that
  // follow.
  SetEnvironmentVariableW(L"PATH", savedPath.c_str());
  SetMailMessageBox(previousBox);
}

// ---- opening a file from a player list --------------------------------------------

TEST(JorvoMainCommandsTest, OpenFileInPlaylist) {
  CFileInfoArray files;
  CFileInfo* song = Record(files, L"Z:\\m\\a.mp3", CFileInfo::eTypeMp3);
  CFileInfo* picture = Record(files, L"Z:\\p\\a.jpg", CFileInfo::eTypePicture);
  {
    // A list that is not the player's: the playing decks stop and the list
    // plays from deck 0.
    Rig rig;
    FakePlaylist second(2970);
    rig.playback.decks[1].playState = 1;
    // The list's id 2970 becomes the active one, and the playlist is attached to the playback
    // before deck 0 plays. Starts still pending are cleared on both decks, so that an earlier
    // request cannot begin in between.
    rig.main.OpenFileInPlaylist(&second, *song);
    EXPECT_EQ(rig.main.GetActivePlaylistId(), 2970);
    EXPECT_EQ(rig.playback.stops.size(), 1u);
    EXPECT_EQ(rig.playback.attached.back(), &second);
    ASSERT_EQ(rig.playback.activeDecks.size(), 1u);
    EXPECT_EQ(rig.playback.activeDecks[0].second, 0);
    EXPECT_EQ(rig.window.playedDecks, std::vector<int>{0});
    EXPECT_EQ(rig.playback.decks[0].pendingStartsCleared, 1);
    EXPECT_EQ(rig.playback.decks[1].pendingStartsCleared, 1);
  }
  {
    // The player's own list, whose title already plays on deck 1: it stops.
    Rig rig;
    ISetupPlaylist* own = rig.main.GetSetupPlaylist(2951);
    rig.playback.decks[1].playState = 1;
    // Slot 20 holds the path of the very title that is opened, and deck 1 plays it, so opening it
    // again acts as a stop. The stop carries the current sample position, 12345, and no deck is
    // started.
    rig.playback.decks[1].slots[20] = L"Z:\\m\\a.mp3";
    rig.playback.samplePosition = 12345;
    rig.main.OpenFileInPlaylist(own, *song);
    EXPECT_EQ(rig.playback.stops, (std::vector<std::pair<int, LONGLONG>>{{1, 12345}}));
    EXPECT_TRUE(rig.window.playedDecks.empty());
  }
  // The order of the checks shows in the pending starts: with ctrl held, a busy deck or a picture,
  // the call ends before they are cleared. Being offline is noticed only afterwards, so there they
  // are cleared although nothing plays.
  struct Case {
    const char* name;
    bool ctrl, busy, offline, preListen, picture;
    bool plays;
  } cases[] = {
      {"ctrl held", true, false, false, false, false, false},
      {"a deck is busy", false, true, false, false, false, false},
      {"offline", false, false, true, false, false, false},
      {"a picture", false, false, false, false, true, false},
      {"plain", false, false, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    FakePlaylist list(2950);
    rig.window.ctrl = c.ctrl;
    rig.playback.decks[0].busy = c.busy;
    rig.playback.offline = c.offline;
    rig.main.OpenFileInPlaylist(&list, c.picture ? *picture : *song);
    EXPECT_EQ(rig.window.playedDecks.size(), c.plays ? 1u : 0u);
    EXPECT_EQ(rig.playback.decks[1].pendingStartsCleared, (c.ctrl || c.busy || c.picture) ? 0 : 1);
    // A title that plays from the explorer leaves its folder in the work history.
    if (c.plays)
      EXPECT_EQ(rig.window.workHistory, (std::vector<std::pair<std::wstring, int>>{{L"Z:\\m\\a.mp3", 2950}}));
    else
      EXPECT_TRUE(rig.window.workHistory.empty());
  }
  {
    // The pre-listen mode of the tab-view window: lists other than the main
    // playlist go to the pre-listen player.
    Rig rig;
    rig.window.tabView = true;
    rig.window.preListenMode = true;
    FakePlaylist list(2972);
    rig.main.OpenFileInPlaylist(&list, *song);
    // The entry carries the title and the id of the list it came from, 2972. The main playlist,
    // 2951, ignores the pre-listen mode and plays on deck 0, and a null list does nothing, so the
    // count of played decks stays at 1.
    EXPECT_EQ(rig.playback.preListened, (std::vector<std::pair<std::wstring, int>>{{L"Z:\\m\\a.mp3", 2972}}));
    EXPECT_TRUE(rig.window.playedDecks.empty());
    rig.main.OpenFileInPlaylist(rig.main.GetSetupPlaylist(2951), *song);
    EXPECT_EQ(rig.window.playedDecks, std::vector<int>{0});
    rig.main.OpenFileInPlaylist(nullptr, *song);
    EXPECT_EQ(rig.window.playedDecks.size(), 1u);
  }
}

// ---- photos and effect settings --------------------------------------------------

TEST(JorvoMainCommandsTest, PrintPlaylistPhotosTakesOnlyPictures) {
  Rig rig;
  FakePlaylist list(2951);
  list.AddEntry(L"Z:\\m\\a.mp3", CFileInfo::eTypeMp3);
  rig.main.PrintPlaylistPhotos(list);
  EXPECT_EQ(rig.window.messages, std::vector<UINT>{17101});
  EXPECT_TRUE(rig.actions.printed.empty());
  // The MP3 stays in the list, so the second call has to leave it out and pass on the two pictures
  // in list order. The first call found no picture at all and showed the message instead.
  list.AddEntry(L"Z:\\p\\b.jpg", CFileInfo::eTypePicture);
  list.AddEntry(L"Z:\\p\\c.png", 13);
  rig.main.PrintPlaylistPhotos(list);
  ASSERT_EQ(rig.actions.printed.size(), 1u);
  EXPECT_EQ(rig.actions.printed[0], (std::vector<std::wstring>{L"Z:\\p\\b.jpg", L"Z:\\p\\c.png"}));
}

// A null playlist and an empty one are treated alike: the same message, nothing printed. Unlike
// the photo print, the cover takes the songs as well as the pictures.
TEST(JorvoMainCommandsTest, PrintPlaylistCoverTakesEveryFileOfThePlaylist) {
  Rig rig;
  rig.main.PrintPlaylistCover(nullptr);
  FakePlaylist list(2951);
  rig.main.PrintPlaylistCover(&list);
  EXPECT_EQ(rig.window.messages, (std::vector<UINT>{17101, 17101}));
  EXPECT_TRUE(rig.actions.coverPrints.empty());
  // The box has its text also where the string table lacks it.
  OvOSAL::OvString text;
  text.LoadStringW(17101);
  // Searching backwards from position 0 can only match at the start, so this compares the
  // beginning of the text and leaves its rest open.
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(text)).rfind(L"F\u00fcr diese Aufgabe brauchen Sie zuerst", 0), 0u);
  list.AddEntry(L"Z:\\m\\a.mp3", CFileInfo::eTypeMp3);
  list.AddEntry(L"Z:\\p\\b.jpg", CFileInfo::eTypePicture);
  list.AddEntry(L"Z:\\m\\c.flac", 13);
  rig.main.PrintPlaylistCover(&list);
  ASSERT_EQ(rig.actions.coverPrints.size(), 1u);
  EXPECT_EQ(rig.actions.coverPrints[0],
            (std::vector<std::wstring>{L"Z:\\m\\a.mp3", L"Z:\\p\\b.jpg", L"Z:\\m\\c.flac"}));
  // The two messages are those of the first two calls; the successful print adds none.
  EXPECT_EQ(rig.window.messages.size(), 2u);
}

// Loading goes read, apply if asked for, take; saving goes get, write. The first step that fails
// ends the sequence with its own message, so "cannot apply" records read and apply but no take,
// and settings that failed are not kept. The recorded steps prove the order as well as the
// stopping point.
TEST(JorvoMainCommandsTest, EffectSettingsFilesReportEachFailure) {
  struct Case {
    const char* name;
    bool save, applyNow;
    bool readOk, applyOk, getOk, writeOk;
    bool result;
    std::vector<UINT> messages;
    std::vector<std::string> steps;
  } cases[] = {
      {"load", false, false, true, true, true, true, true, {}, {"read", "take"}},
      {"load and apply", false, true, true, true, true, true, true, {}, {"read", "apply", "take"}},
      {"cannot read", false, true, false, true, true, true, false, {33126}, {"read"}},
      {"cannot apply", false, true, true, false, true, true, false, {33127}, {"read", "apply"}},
      {"save", true, false, true, true, true, true, true, {}, {"get", "write"}},
      {"engine gives nothing", true, false, true, true, false, true, false, {33128}, {"get"}},
      {"cannot write", true, false, true, true, true, false, false, {33129}, {"get", "write"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.playback.readOk = c.readOk;
    rig.playback.applyOk = c.applyOk;
    rig.playback.getOk = c.getOk;
    rig.playback.writeOk = c.writeOk;
    // The apply flag exists only for loading, so the saving rows leave it false.
    const bool result = c.save ? rig.main.SaveEffectSettings(L"Z:\\fx\\a.afx")
                               : rig.main.LoadEffectSettings(L"Z:\\fx\\a.afx", c.applyNow);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(rig.window.messages, c.messages);
    EXPECT_EQ(rig.playback.effectSteps, c.steps);
  }
}
