// The main controller's load step, the deck slots' records, the automatic
// loudness scans and the clipboard commands, with fakes behind its seams.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "mainwindow/JorvoMain.h"
#include "mainwindow/tests/JorvoMainFakes.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/kernel/Wait.h"

using namespace jorvo_test;

namespace {

// Returns the record with one reference already taken, which the caller gives back with Release.
// It is marked up to date, so a test that wants the load step to refresh it must switch that off
// itself.
CFileInfo* NewRecord(const wchar_t* path, UINT type) {
  auto* record = new CFileInfo();
  record->AddRef();
  record->SetPathText(path);
  record->SetFileType(type);
  record->SetUpToDate(true);
  return record;
}

}  // namespace

// ---- load step -----------------------------------------------------------------

TEST(JorvoMainDecksTest, LoadStepChoosesTheLoaderByType) {
  // Type 9 is the one row that loads nothing, and there LoadIntoDeck must answer false. The other
  // rows name the loader whose number FakeDeck notes in its loads.
  struct Case {
    UINT type;
    int loader;  // 0 none, 1 first (with the reason code), 2 second
  } cases[] = {{9, 0}, {4, 1}, {26, 1}, {3, 1}, {6, 2}, {16, 2}, {17, 2}, {20, 2},
               {21, 2}, {23, 2}, {29, 2}, {30, 2}, {37, 2}, {19, 1}, {31, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // A new rig for each row keeps the deck's load list empty at the start, so a size of 1 means
    // this row's load.
    Rig rig;
    FakeDeck& deck = rig.playback.decks[1];
    CFileInfo* record = NewRecord(L"Z:\\m\\a.mp3", c.type);
    CDeckLoadRequest request;
    request.reasonCode = 23;
    request.record = record;
    request.targetPlaylistId = 2970;
    request.setup = &deck;
    EXPECT_EQ(rig.main.LoadIntoDeck(request), c.loader != 0);
    if (c.loader == 0) {
      EXPECT_TRUE(deck.loads.empty());
    } else {
      // An assertion that ends the test, since the next lines read element 0.
      ASSERT_EQ(deck.loads.size(), 1u);
      EXPECT_EQ(deck.loads[0].first, c.loader);
      // FakeDeck notes 0 as the reason for the second loader, which is not given one, so 23 can be
      // checked for the first loader alone.
      if (c.loader == 1) {
        EXPECT_EQ(deck.loads[0].second, 23);
      }
    }
    EXPECT_EQ(deck.playlistId, 2970);  // in every case
    record->Release();
  }
}

TEST(JorvoMainDecksTest, LoadStepSetsBusyStatePicturesAndKeepsMarkers) {
  Rig rig;
  FakeDeck& deck = rig.playback.decks[0];
  deck.pictures = true;
  // A value other than 0 makes the reset visible. The quiet load further down starts from 12 as
  // well and must leave it.
  deck.tempo = 12;
  CFileInfo* record = NewRecord(L"Z:\\m\\a.mp3", CFileInfo::eTypeMp3);
  CDeckLoadRequest request;
  request.record = record;
  request.setup = &deck;
  ASSERT_TRUE(rig.main.LoadIntoDeck(request));
  EXPECT_EQ(deck.tempo, 0);
  // The exact sequence matters: switched on once and off again once, so a successful load leaves
  // neither state behind.
  EXPECT_EQ(rig.window.waitCursor, (std::vector<bool>{true, false}));
  EXPECT_EQ(rig.window.busyLoading, (std::vector<bool>{true, false}));
  EXPECT_EQ(rig.window.transportRefreshes, 1);
  EXPECT_EQ(rig.playback.pendingValue, 1);  // for the next render step
  // The two paths come from GetContentPictures, which the deck answers because pictures is set.
  // The first goes to slot 16 and the second to slot 17.
  EXPECT_EQ(deck.slots[16], L"Z:\\p\\front.jpg");
  EXPECT_EQ(deck.slots[17], L"Z:\\p\\back.jpg");
  EXPECT_EQ(rig.actions.refreshes, 0);
  record->Release();

  // Types 5 and 18 are read again from the disk; the markers stay.
  const std::string folder = sonvera::testing::TestRoot() + "/controller/load";
  std::filesystem::create_directories(folder);
  // The temporary stream is closed at the end of this statement, so the file is complete on disk
  // before the record is loaded.
  std::ofstream(folder + "/a.xyz") << "x";
  CFileInfo* marked = NewRecord(sonvera::win32::HostToMappedPath(folder + "/a.xyz").c_str(), 18);
  // FakeDeck copies the marker in its first loader and nowhere else. Finding 4410 there therefore
  // shows two things: type 18 went to the first loader, and the marker was still on the record by
  // then.
  marked->SetInMarker(4410);
  request.record = marked;
  request.setup = &deck;
  request.quiet = false;
  EXPECT_TRUE(rig.main.LoadIntoDeck(request));
  EXPECT_EQ(deck.inMarkerSeen, 4410);
  marked->Release();

  // Quiet, failed, and a record no longer up to date with its file.
  FakeDeck& other = rig.playback.decks[1];
  // Another deck, so that nothing left over from the two loads above can satisfy the checks. It
  // offers pictures, yet a failed load must not copy them.
  other.pictures = true;
  other.loadSucceeds = false;
  other.tempo = 12;
  CFileInfo* changed = NewRecord(sonvera::win32::HostToMappedPath(folder + "/a.xyz").c_str(), CFileInfo::eTypeMp3);
  changed->SetUpToDate(false);  // its time and size are not the file's
  request.record = changed;
  // The window fake keeps adding to its lists, so the entries of the earlier loads have to go
  // before the quiet load is checked for having added none.
  rig.window.waitCursor.clear();
  request.setup = &other;
  request.quiet = true;
  EXPECT_FALSE(rig.main.LoadIntoDeck(request));
  EXPECT_EQ(other.tempo, 12);
  EXPECT_TRUE(rig.window.waitCursor.empty());
  // Asked with count, because indexing the map would create the slot that must not exist.
  EXPECT_EQ(other.slots.count(16), 0u);
  // The counter runs over the three loads of this rig, so exactly one of them may have refreshed a
  // record.
  EXPECT_EQ(rig.actions.refreshes, 1);
  changed->Release();
}

TEST(JorvoMainDecksTest, SlotsHoldingAFileAreReloadedOrUpdated) {
  Rig rig;
  // The slots spell the path in different case from the record below, so a match must ignore case.
  // Slot 20 of deck 0 and slot 5 of deck 2 match, while slot 3 holds another file and must stay
  // out of the results.
  rig.playback.decks[0].slots[20] = L"Z:\\M\\A.mp3";
  rig.playback.decks[0].slots[3] = L"Z:\\m\\other.mp3";
  rig.playback.decks[2].slots[5] = L"z:\\m\\a.mp3";
  CFileInfo file;
  file.SetPathText(L"Z:\\m\\a.mp3");
  EXPECT_TRUE(rig.main.ReloadDeckPictures(file));
  EXPECT_EQ(rig.playback.decks[0].reloadedPictures, std::vector<int>{20});
  EXPECT_EQ(rig.playback.decks[2].reloadedPictures, std::vector<int>{5});
  EXPECT_TRUE(rig.main.UpdateDeckRecords(file));
  EXPECT_EQ(rig.playback.decks[0].updatedRecords, std::vector<int>{20});
  CFileInfo nobody;
  // A leading part of the stored path, one character short. It must not match, so paths are
  // compared to their end, and both calls answer false when no slot matches.
  nobody.SetPathText(L"Z:\\m\\a.mp");
  EXPECT_FALSE(rig.main.UpdateDeckRecords(nobody));
  EXPECT_FALSE(rig.main.ReloadDeckPictures(nobody));
}

// ---- automatic loudness --------------------------------------------------------

TEST(JorvoMainDecksTest, OneLoudnessScanAtATime) {
  // The states as they show in these tests: 0 is no scan, 1 a running one, 2 a deck waiting for
  // its turn, and 3 a cancelled scan whose end has not been reported yet.
  Rig rig;
  FakeDeck* d = rig.playback.decks;
  d[0].slots[20] = L"Z:\\m\\a.mp3";
  d[1].slots[20] = L"Z:\\m\\b.mp3";
  rig.main.StartDeckLoudnessScan(0);
  EXPECT_EQ(rig.main.GetScanState(0), 1);
  // The scan must be given the controller's own event, since that is the one a cancel sets. With
  // another handle a running scan would never hear of it.
  EXPECT_EQ(rig.actions.cancelEvent, rig.main.GetScanCancelEvent());
  rig.main.StartDeckLoudnessScan(1);
  EXPECT_EQ(rig.main.GetScanState(1), 2);  // waits
  EXPECT_EQ(rig.actions.scansStarted, std::vector<int>{0});

  // The fake starts no real scan, so the test plays its part and reports the end through
  // OnLoudnessScanDone.
  CFileInfo measured;
  measured.SetPathText(L"Z:\\m\\a.mp3");
  measured.SetLoudness(-7.5f);
  rig.main.OnLoudnessScanDone(0, &measured);
  EXPECT_EQ(rig.main.GetScanState(0), 0);
  EXPECT_EQ(rig.actions.stored, std::vector<float>{-7.5f});
  EXPECT_EQ(rig.window.fileChanges, std::vector<std::wstring>{L"Z:\\m\\a.mp3"});
  EXPECT_EQ(d[0].appliedLoudness, std::vector<float>{-7.5f});
  // The waiting deck starts now.
  EXPECT_EQ(rig.main.GetScanState(1), 1);
  // Deck 1 was started from within the report for deck 0; the test made no further start call.
  EXPECT_EQ(rig.actions.scansStarted, (std::vector<int>{0, 1}));

  // A scan without result leaves nothing stored.
  rig.main.OnLoudnessScanDone(1, nullptr);
  EXPECT_EQ(rig.main.GetScanState(1), 0);
  // The one value is still deck 0's from above.
  EXPECT_EQ(rig.actions.stored.size(), 1u);
}

TEST(JorvoMainDecksTest, CancelledScansKnownLoudnessAndFailedStarts) {
  Rig rig;
  FakeDeck* d = rig.playback.decks;
  d[0].slots[20] = L"Z:\\m\\a.mp3";
  d[1].slots[20] = L"Z:\\m\\b.mp3";
  rig.main.StartDeckLoudnessScan(0);
  rig.main.StartDeckLoudnessScan(1);
  rig.main.CancelDeckLoudnessScan(0);
  // The cancelled scan keeps its state until its end is reported. Going to 0 at once would let
  // deck 1 start while the first scan may still be running.
  EXPECT_EQ(rig.main.GetScanState(0), 3);
  // A timeout of 0 only asks whether the event is set and does not block the test.
  EXPECT_EQ(WaitForSingleObject(rig.main.GetScanCancelEvent(), 0), WAIT_OBJECT_0);
  CFileInfo measured;
  measured.SetLoudness(-3.0f);
  rig.main.OnLoudnessScanDone(0, &measured);  // a cancelled result is not used
  EXPECT_EQ(rig.main.GetScanState(0), 0);
  EXPECT_TRUE(rig.actions.stored.empty());
  EXPECT_EQ(rig.main.GetScanState(1), 1);  // but the waiting deck goes on

  Rig known;
  known.playback.decks[0].slots[20] = L"Z:\\m\\a.mp3";
  // From 0 upwards the deck's file info carries a loudness, so there is nothing to measure and the
  // state stays 0.
  known.playback.decks[0].fileLoudness = 1.0f;
  known.main.StartDeckLoudnessScan(0);
  EXPECT_EQ(known.main.GetScanState(0), 0);
  EXPECT_TRUE(known.actions.scansStarted.empty());

  // A scan that does not start does not hold the next one back.
  Rig failing;
  // The fake notes the deck before it answers false, so scansStarted lists attempts, not
  // successes.
  failing.actions.scanStarts = false;
  failing.playback.decks[0].slots[20] = L"Z:\\m\\a.mp3";
  failing.playback.decks[1].slots[20] = L"Z:\\m\\b.mp3";
  failing.main.StartDeckLoudnessScan(0);
  EXPECT_EQ(failing.main.GetScanState(0), 0);
  failing.main.StartDeckLoudnessScan(1);
  // Deck 1 was tried at once. Had deck 0 kept state 1 after its failed start, deck 1 would wait in
  // state 2 and the list would end at 0.
  EXPECT_EQ(failing.actions.scansStarted, (std::vector<int>{0, 1}));
}

TEST(JorvoMainDecksTest, SwitchingAutomaticLoudness) {
  Rig rig;
  int changes = 0;
  // RecordingListener ignores this notification, so the count is added here. The pointer must be
  // set before the listener is added.
  struct Counting : RecordingListener {
    int* count;
    void OnAutoLoudnessChanged(CJorvoMain*) override { ++*count; }
  } counting;
  counting.count = &changes;
  rig.main.AddListener(&counting);
  FakeDeck* d = rig.playback.decks;
  d[0].slots[20] = L"Z:\\m\\a.mp3";
  d[0].fileLoudness = 2.0f;  // known
  d[1].slots[20] = L"Z:\\m\\b.mp3";
  rig.main.SetAutoLoudness(true);
  EXPECT_TRUE(rig.main.IsAutoLoudness());
  EXPECT_TRUE(d[0].loudnessFlag);
  EXPECT_TRUE(d[1].loudnessFlag);
  EXPECT_EQ(d[0].appliedLoudness, std::vector<float>{2.0f});
  // Deck 0 has its known 2.0 applied without a scan and deck 2 has no file, which leaves deck 1 as
  // the one to measure.
  EXPECT_EQ(rig.actions.scansStarted, std::vector<int>{1});
  EXPECT_EQ(rig.main.GetScanState(1), 1);

  rig.main.SetAutoLoudness(false);
  EXPECT_FALSE(rig.main.IsAutoLoudness());
  EXPECT_FALSE(d[0].loudnessFlag);
  // Switching off cancels the running scan but does not wait for it, hence 3 and not 0.
  EXPECT_EQ(rig.main.GetScanState(1), 3);
  EXPECT_EQ(d[0].gainResets, 1);
  EXPECT_EQ(d[1].gainResets, 1);
  // One notification for switching on and one for switching off.
  EXPECT_EQ(changes, 2);
  // The listener is declared after the rig and so is destroyed before it. It has to be removed
  // while it still exists.
  rig.main.RemoveListener(&counting);
}

TEST(JorvoMainDecksTest, SynchronousLoudnessOfFilesAndPlaylists) {
  Rig rig;
  CFileInfo file;
  file.SetPathText(L"Z:\\m\\c.mp3");
  // The fake's measured loudness is still negative, which makes measuring fail. Nothing may be
  // stored or announced then.
  EXPECT_FALSE(rig.main.ScanLoudness(file));  // measuring fails
  EXPECT_TRUE(rig.window.fileChanges.empty());
  rig.actions.measuredLoudness = 4.0f;
  EXPECT_TRUE(rig.main.ScanLoudness(file));
  EXPECT_EQ(rig.actions.stored, std::vector<float>{4.0f});
  EXPECT_EQ(rig.window.fileChanges.size(), 1u);
  // The successful call wrote 4.0 into this same record, and that is how the loudness is known
  // now.
  EXPECT_TRUE(rig.main.ScanLoudness(file));  // known now: not measured again
  EXPECT_EQ(rig.actions.stored.size(), 1u);

  // Before a playlist is scanned the deck scans stop.
  rig.playback.decks[0].slots[20] = L"Z:\\m\\a.mp3";
  rig.playback.decks[1].slots[20] = L"Z:\\m\\b.mp3";
  rig.main.StartDeckLoudnessScan(0);
  rig.main.StartDeckLoudnessScan(1);
  // Lives on the stack with a reference count of 1, so calls on it must stay balanced: a count of
  // 0 would make it delete itself.
  FakePlaylist playlist(0);
  playlist.AddEntry(L"Z:\\m\\1.mp3", CFileInfo::eTypeMp3);
  playlist.AddEntry(L"Z:\\m\\2.mp3", CFileInfo::eTypeMp3);
  playlist.AddEntry(L"Z:\\m\\3.mp3", CFileInfo::eTypeMp3);
  rig.actions.stored.clear();
  rig.main.ScanPlaylistLoudness(playlist);
  // Deck 0 has a running scan whose end is still to come, so it shows 3. Deck 1 was only waiting
  // and can go straight to 0.
  EXPECT_EQ(rig.main.GetScanState(0), 3);
  EXPECT_EQ(rig.main.GetScanState(1), 0);
  EXPECT_EQ(rig.actions.stored.size(), 3u);
  // Whole percent, rounded down, after each of three entries: 100/3 gives 33, 200/3 gives 66,
  // 300/3 gives 100.
  EXPECT_EQ(rig.window.percents, (std::vector<int>{33, 66, 100}));
  // Dialog id and text id of the progress window, then the pair by which the window fake notes a
  // close.
  const std::pair<UINT, UINT> shown{3100, 59681}, closed{0, 0};
  EXPECT_EQ(rig.window.progress, (std::vector<std::pair<UINT, UINT>>{shown, closed}));
}

// ---- clipboard -----------------------------------------------------------------

TEST(JorvoMainDecksTest, ClipboardCommandsOnTheActiveView) {
  // For each active list: the answer a message box would get, the calls expected on the view in
  // order, and how many messages appear. List 2962 refreshes after the command and asks before a
  // cut, unless the selection is in the favourites. A no leaves the view untouched.
  struct Case {
    int active;
    bool cut;
    bool inFavourites;
    int answer;
    std::vector<std::string> calls;
    size_t questions;
  } cases[] = {
      {2950, false, false, IDYES, {"copy"}, 0},
      {2970, true, false, IDYES, {"cut"}, 0},
      {2973, true, false, IDYES, {"cut"}, 0},
      {2962, false, false, IDNO, {"copy", "refresh"}, 0},
      {2962, true, true, IDNO, {"cut", "refresh"}, 0},
      {2962, true, false, IDNO, {}, 1},
      {2962, true, false, IDYES, {"cut", "refresh"}, 1},
      {1234, true, false, IDYES, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.active << (c.cut ? " cut" : " copy"));
    Rig rig;
    rig.main.SetActivePlaylistId(c.active);
    // Indexing creates the view, so it exists even for 1234. That no call arrives there is the
    // controller's choice and not due to a missing view.
    FakeClipboardView& view = rig.window.views[c.active];
    view.inFavourites = c.inFavourites;
    rig.window.answer = c.answer;
    rig.main.CopyOrCut(c.cut);
    EXPECT_EQ(view.calls, c.calls);
    EXPECT_EQ(rig.window.messages.size(), c.questions);
    if (c.questions) {
      EXPECT_EQ(rig.window.messages[0], 64474u);
    }
  }

  struct PasteCase {
    int active;
    std::vector<std::string> calls;
  } pastes[] = {{2950, {"paste"}}, {2957, {"paste"}}, {2962, {"paste", "refresh"}},
                {2971, {"paste", "refresh"}}, {2973, {}}};
  for (const PasteCase& c : pastes) {
    SCOPED_TRACE(c.active);
    Rig rig;
    rig.main.SetActivePlaylistId(c.active);
    // Looks idle but creates the view; without it GetClipboardView answers null and no paste could
    // arrive.
    rig.window.views[c.active];
    rig.main.Paste();
    EXPECT_EQ(rig.window.views[c.active].calls, c.calls);
  }

  Rig rig;
  rig.main.SetActivePlaylistId(2972);
  rig.window.views[2972];
  rig.main.CopyToFolder();
  EXPECT_EQ(rig.window.views[2972].calls, std::vector<std::string>{"copyto"});
  // GetClipboardView answers null for this id, and both commands must get past that without a view
  // to call.
  rig.main.SetActivePlaylistId(2999);  // a list the window does not have
  rig.main.CopyToFolder();
  rig.main.Paste();
}

// ---- pictures, sync and the active deck ------------------------------------------

TEST(JorvoMainDecksTest, MarkActiveDeckTellsOtherPlaylists) {
  Rig rig;
  FakePlaylist other(2970);
  rig.playback.activeDeck = 1;
  rig.playback.decks[0].playState = 1;
  rig.main.MarkActiveDeck(&other);
  // While deck 0 plays, marking this playlist is not passed on to the playback, so the next check
  // finds the entry for the other playlist alone.
  ISetupPlaylist* own = rig.main.GetSetupPlaylist(2951);  // the player's, and it plays
  rig.main.MarkActiveDeck(own);
  ASSERT_EQ(rig.playback.activeDecks.size(), 1u);
  EXPECT_EQ(rig.playback.activeDecks[0], (std::pair<ISetupPlaylist*, int>{&other, 1}));
  rig.playback.decks[0].playState = 0;
  rig.main.MarkActiveDeck(own);
  EXPECT_EQ(rig.playback.activeDecks.size(), 2u);
  // Each of the three calls posts a message to the window, including the one that passed nothing
  // on.
  EXPECT_EQ(rig.window.posted.size(), 3u);
}

TEST(JorvoMainDecksTest, SyncTakesThePositionOfTheOtherDecksStream) {
  using Stream = IJorvoPlayback::CStreamState;
  // A stream row reads: running, kind, deck, position. In the first row the first stream has kind
  // 5 and the second belongs to deck 0, so the third counts: 1000 times 4 bytes gives 4000.
  // Without a usable stream, or when the rates differ, the deck is set to 0. The time 55 goes
  // through unchanged.
  struct Case {
    const char* name;
    std::vector<Stream> streams;
    double otherRate;
    LONGLONG position;
  } cases[] = {
      {"deck 1's audio stream", {{true, 5, 1, 99}, {true, 1, 0, 7}, {true, 2, 1, 1000}}, 44100.0, 4000},
      {"only kinds 5 and 7", {{true, 5, 1, 99}, {true, 7, 1, 98}}, 44100.0, 0},
      {"stopped stream", {{false, 1, 1, 1000}}, 44100.0, 0},
      {"another rate", {{true, 1, 1, 1000}}, 48000.0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.playback.streams = c.streams;
    rig.playback.decks[0].content = true;
    rig.playback.decks[1].content = true;
    rig.playback.decks[1].rate = c.otherRate;
    rig.main.SyncDeck(0, 55);
    EXPECT_EQ(rig.playback.decks[0].syncs, (std::vector<std::pair<LONGLONG, LONGLONG>>{{c.position, 55}}));
  }

  // The pre-listen deck follows deck 0; idle deck 1 at the same rate is
  // positioned along.
  Rig rig;
  // Deck 0's stream at 250 gives 250 times 4, or 1000 bytes, for both decks that follow. Deck 0 is
  // the source and must not be moved itself.
  rig.playback.streams = {{true, 1, 0, 250}};
  for (FakeDeck& deck : rig.playback.decks) deck.content = true;
  rig.main.SyncDeck(2, 9);
  EXPECT_EQ(rig.playback.decks[2].syncs, (std::vector<std::pair<LONGLONG, LONGLONG>>{{1000, 9}}));
  EXPECT_EQ(rig.playback.decks[1].syncs, (std::vector<std::pair<LONGLONG, LONGLONG>>{{1000, 9}}));
  EXPECT_TRUE(rig.playback.decks[0].syncs.empty());
  // Without content nothing moves.
  Rig empty;
  empty.main.SyncDeck(0, 1);
  EXPECT_TRUE(empty.playback.decks[0].syncs.empty());
}

TEST(JorvoMainDecksTest, VideoSlotsAndActiveDeckPictures) {
  Rig rig;
  FakeDeck* d = rig.playback.decks;
  FakeDeck& source = d[2];
  source.slots[20] = L"Z:\\v\\clip.avi";
  source.slots[16] = L"Z:\\v\\front.jpg";
  source.slots[17] = L"Z:\\v\\back.jpg";
  d[0].playState = 1;
  d[1].playState = 1;
  d[1].video = true;
  // Both decks' current entries name the clip in the source's slot 20, the first in different
  // case. Both decks play too, so the video on deck 1 is what keeps its slots from being filled.
  rig.playback.currentEntries = {{0, L"Z:\\V\\clip.avi"}, {1, L"Z:\\v\\clip.avi"}};
  rig.main.CopyVideoSlots(&source);  // the player works on no playlist yet
  EXPECT_EQ(d[0].slots.count(16), 0u);
  rig.playback.playerPlaylistId = 2951;
  rig.main.CopyVideoSlots(&source);
  EXPECT_EQ(d[0].slots[16], L"Z:\\v\\front.jpg");
  EXPECT_EQ(d[0].slots[17], L"Z:\\v\\back.jpg");
  EXPECT_EQ(d[1].slots.count(16), 0u);  // it holds a video

  // The main playlist has no entries: the active deck's slots are cleared
  // unless it holds a video.
  rig.playback.activeDeck = 1;
  // 0 means nothing was cleared, 1 that something was.
  EXPECT_EQ(rig.main.ClearActiveDeckPictures(), 0);
  rig.playback.activeDeck = 0;
  EXPECT_EQ(rig.main.ClearActiveDeckPictures(), 1);
  EXPECT_EQ(d[0].pictureClears, 1);
  EXPECT_TRUE(rig.playback.pictureFlagsCleared.empty());
  // With entries the current entry loses its picture flag, video or not.
  static_cast<FakePlaylist*>(rig.main.GetSetupPlaylist(2951))->AddEntry(L"Z:\\v\\clip.avi", 6);
  rig.playback.activeDeck = 1;
  EXPECT_EQ(rig.main.ClearActiveDeckPictures(), 1);
  EXPECT_EQ(rig.playback.pictureFlagsCleared, std::vector<int>{1});
  // This deck was passed over above because of its video; once the playlist has an entry, its
  // slots are cleared as well.
  EXPECT_EQ(d[1].pictureClears, 1);
}
