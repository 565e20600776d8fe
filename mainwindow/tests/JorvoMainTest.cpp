// The main controller's decks, render step, crossfade and event routing,
// with fakes behind its seams.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "config/CRMCounterTable.h"
#include "config/SettingsPlayer.h"
#include "foundation/TimeFuncThread.h"
#include "mainwindow/JorvoMain.h"
#include "mainwindow/tests/JorvoMainFakes.h"
#include "views/lists/FilesListboxServices.h"

using namespace jorvo_test;

namespace {

// The log sink is a plain function without captures, so collected lines go to a global. A test
// that uses it clears it first, since it keeps its content from one test to the next.
std::vector<std::wstring> g_log;
void CollectLog(const wchar_t* line) { g_log.push_back(line); }

}  // namespace

// Works on the process-wide instance, so it destroys any left by an earlier test before looking at
// IsCreated, and leaves none behind for the next.
TEST(JorvoMainTest, SingletonIsSharedAcrossThreadsAndMadeAgainAfterDestroy) {
  CJorvoMain::DestroyInstance();
  EXPECT_FALSE(CJorvoMain::IsCreated());
  // Each thread writes only its own element and the vector never grows while they run, so the
  // slots need no lock; the joins come before the reads.
  std::vector<CJorvoMain*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back([&seen, i] { seen[i] = CJorvoMain::GetInstance(); });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(std::set<CJorvoMain*>(seen.begin(), seen.end()).size(), 1u);
  EXPECT_TRUE(CJorvoMain::IsCreated());
  EXPECT_EQ(CJorvoMain::GetInstance(), seen[0]);
  CJorvoMain::DestroyInstance();
  EXPECT_FALSE(CJorvoMain::IsCreated());
  // Only non-null is checked: the new object may get the address of the destroyed one, so
  // comparing the pointer with seen[0] would prove nothing.
  EXPECT_NE(CJorvoMain::GetInstance(), nullptr);
  CJorvoMain::DestroyInstance();
}

TEST(JorvoMainTest, DecksAndPlaylistsByNumber) {
  Rig rig;
  struct Case {
    int deck;
    IJorvoDeck* expected;
  } cases[] = {{-1, nullptr}, {0, &rig.playback.decks[0]}, {1, &rig.playback.decks[1]},
               {2, &rig.playback.decks[2]}, {3, nullptr}};
  for (const Case& c : cases) EXPECT_EQ(rig.main.GetSetup(c.deck), c.expected) << c.deck;

  // Connecting playback has already made and attached the main playlist; the second one is not
  // among the created lists until it is asked for.
  ASSERT_EQ(rig.playback.created.size(), 1u);
  ISetupPlaylist* mainList = rig.playback.created[0];
  EXPECT_EQ(rig.playback.created[0]->id, 2951);
  ASSERT_EQ(rig.playback.attached.size(), 1u);
  EXPECT_EQ(rig.playback.attached[0], mainList);
  EXPECT_EQ(rig.main.GetActivePlaylistId(), 2951);
  EXPECT_EQ(rig.main.GetSetupPlaylist(2951), mainList);
  // Ids 2951 and 2962 both lead to the main playlist. The ids in the next line, some of them
  // direct neighbours of valid ones, must give null rather than fall back to it.
  EXPECT_EQ(rig.main.GetSetupPlaylist(2962), mainList);
  for (int id : {2950, 2952, 2957, 2971, 2972, 2973, 0}) EXPECT_EQ(rig.main.GetSetupPlaylist(id), nullptr) << id;
  // The second playlist is made once, on first use.
  ISetupPlaylist* second = rig.main.GetSetupPlaylist(2970);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(rig.main.GetSecondPlaylist(), second);
  // Two lookups, by id and through GetSecondPlaylist, have added just one playlist to the main
  // one.
  ASSERT_EQ(rig.playback.created.size(), 2u);
  EXPECT_EQ(rig.playback.created[1]->id, 2970);
  EXPECT_EQ(rig.main.GetLoopMode(), 2);
  EXPECT_TRUE(rig.main.GetShuffle());

  // Disconnecting lets the playlists go (only the fake's own reference stays).
  rig.main.ConnectPlayback(nullptr);
  EXPECT_EQ(rig.playback.created[0]->refs, 1);
  EXPECT_EQ(rig.playback.created[1]->refs, 1);
  // Without playback the getters answer with null or 0 instead of reaching for the engine that has
  // gone.
  EXPECT_EQ(rig.main.GetSetupPlaylist(2951), nullptr);
  EXPECT_EQ(rig.main.GetSetup(0), nullptr);
  EXPECT_EQ(rig.main.GetLoopMode(), 0);
}

TEST(JorvoMainTest, PlayingStateOfTheDecks) {
  Rig rig;
  FakeDeck* d = rig.playback.decks;
  EXPECT_TRUE(rig.main.IsNothingPlaying());
  CFileInfo file;
  EXPECT_EQ(rig.main.GetPlayingFileInfo(file), -1);
  d[1].playState = 3;  // paused counts as playing
  // Slot 20 is where GetPlayingFileInfo finds the path of the deck's file; its return value is the
  // deck number, or -1 when nothing plays.
  d[1].slots[20] = L"Z:\\b.mp3";
  EXPECT_FALSE(rig.main.IsNothingPlaying());
  EXPECT_EQ(rig.main.CountPlayingSetups(), 1);
  EXPECT_EQ(rig.main.GetPlayingFileInfo(file), 1);
  d[0].playState = 1;
  d[0].slots[20] = L"Z:\\a.mp3";
  d[2].playState = 1;  // the pre-listen deck is not counted
  EXPECT_EQ(rig.main.CountPlayingSetups(), 2);
  // With decks 0 and 1 both playing, the lower number wins, so the answer moves from 1 to 0 and
  // the path changes with it.
  EXPECT_EQ(rig.main.GetPlayingFileInfo(file), 0);
  EXPECT_EQ(W(file.GetPath().ToString()), L"Z:\\a.mp3");
}

TEST(JorvoMainTest, ActivePlayerMask) {
  Rig rig;
  EXPECT_EQ(rig.main.GetFirstActiveSetup(), nullptr);
  rig.main.SetPlayerActive(1, true);
  EXPECT_EQ(rig.main.GetFirstActiveSetup(), &rig.playback.decks[1]);
  rig.main.SetPlayerActive(1, true);  // no change: no update
  rig.main.SetPlayerActive(0, true);
  EXPECT_EQ(rig.main.GetFirstActiveSetup(), &rig.playback.decks[0]);
  // Bit n of the mask stands for deck n: decks 0 and 1 give 1 + 2 = 3, and clearing deck 0 below
  // leaves 2. GetFirstActiveSetup picks the lowest set bit, whatever the order of activation.
  EXPECT_EQ(rig.main.GetActivePlayerMask(), 3);
  rig.main.SetPlayerActive(0, false);
  rig.main.SetPlayerActive(2, true);  // not a player deck
  EXPECT_EQ(rig.main.GetActivePlayerMask(), 2);
  // Three calls changed the mask: deck 1 on, deck 0 on, deck 0 off. The repeated call for deck 1
  // and the call for deck 2 changed nothing and so cause no update.
  EXPECT_EQ(rig.window.backgroundUpdates, 3);
}

TEST(JorvoMainTest, ActiveMaskChangesFromManyThreadsAreNotLost) {
  Rig rig(false);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&rig, t] {
      // Threads 0 and 2 toggle bit 0, threads 1 and 3 toggle bit 1, so updates collide on the same
      // bit as well as on its neighbour in the same mask.
      for (int i = 0; i < 2000; ++i) {
        rig.main.SetPlayerActive(t % 2, true);
        rig.main.SetPlayerActive(t % 2, false);
      }
      rig.main.SetPlayerActive(t % 2, t < 2);
    });
  for (auto& thread : threads) thread.join();
  // Threads 0 and 1 end with their bit set; 2 and 3 (the same bits) may
  // come last or not, so only "no foreign bit" is certain.
  EXPECT_EQ(rig.main.GetActivePlayerMask() & ~3, 0);
}

// ---- render step -------------------------------------------------------------

TEST(JorvoMainTest, RenderStepSplitsAtTheRingEnd) {
  // A step that reaches past the ring end is cut in two. In "wraps" the write position is 3796 of
  // 4096, so 300 frames fit before the end and 700 go to position 0, which is also the next write
  // position. When 1000 frames from 3096 end exactly at 4096, there is no empty second part and
  // the position becomes 0, not 4096.
  struct Case {
    const char* name;
    int ringFrames, write, frames;
    std::vector<std::pair<int, int>> parts;  // frames, position
    int nextWrite;
  } cases[] = {
      {"wraps", 4096, 4096 - 300, 1000, {{300, 3796}, {700, 0}}, 700},
      {"fits", 4096, 100, 1000, {{1000, 100}}, 1100},
      {"ends exactly at the ring end", 4096, 3096, 1000, {{1000, 3096}}, 0},
      {"from the start", 4096, 0, 441, {{441, 0}}, 441},
      {"one frame over", 1000, 999, 2, {{1, 999}, {1, 0}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    // The ring size is given in bytes while positions and counts are in frames; a frame takes 4
    // bytes.
    rig.playback.ringBytes = c.ringFrames * 4;
    rig.playback.writePosition = c.write;
    rig.playback.framesToWrite = c.frames;
    rig.main.RenderTick(0);
    EXPECT_EQ(rig.playback.renders, c.parts);
    EXPECT_EQ(rig.playback.writes, c.parts);
    // The players advance once per part, by that part's frames, so each part is rendered from the
    // state the decks have at its start.
    std::vector<int> advanced;
    for (const auto& part : c.parts) advanced.push_back(part.first);
    EXPECT_EQ(rig.playback.advances, advanced);
    EXPECT_EQ(rig.playback.writePosition, c.nextWrite);
  }
}

TEST(JorvoMainTest, RenderStepWithoutFramesOnlyAdvancesAndSuspendedWritesNothing) {
  Rig rig;
  rig.playback.framesToWrite = 0;
  rig.playback.writePosition = 17;
  rig.main.RenderTick(0);
  // The players are still advanced once, by 0 frames, so work done in that call does not stop when
  // the ring needs no data.
  EXPECT_EQ(rig.playback.advances, std::vector<int>{0});
  EXPECT_TRUE(rig.playback.renders.empty());
  EXPECT_TRUE(rig.playback.writes.empty());

  rig.playback.advances.clear();
  rig.playback.framesToWrite = 500;
  // Suspension stops only the output side: the part is still rendered, but nothing is written and
  // the write position stays at 17.
  rig.playback.writeSuspended = true;
  rig.main.RenderTick(0);
  EXPECT_EQ(rig.playback.renders.size(), 1u);
  EXPECT_TRUE(rig.playback.writes.empty());
  EXPECT_EQ(rig.playback.writePosition, 17);
}

TEST(JorvoMainTest, PendingPlayUnitValueIsHandedOnOnceUnderTheEngineLock) {
  Rig rig;
  rig.playback.pendingValue = 1;
  rig.playback.framesToWrite = 10;
  rig.main.RenderTick(0);
  rig.main.RenderTick(0);
  // Two ticks, one application: the value is consumed by the first tick.
  EXPECT_EQ(rig.playback.applied, std::vector<int>{1});
  ASSERT_FALSE(rig.playback.locks.empty());
  // Being the first recorded call, the value is applied before the players advance or any part is
  // rendered.
  EXPECT_EQ(rig.playback.locks[0].call, "ApplyPlayUnitValue");
  EXPECT_TRUE(rig.playback.locks[0].engineHeld);
  EXPECT_FALSE(rig.playback.locks[0].playerHeld);
}

TEST(JorvoMainTest, RenderStepNeverHoldsBothLocks) {
  // With the application's own sections as well as the controller's.
  CRITICAL_SECTION engine, player;
  InitializeCriticalSection(&engine);
  InitializeCriticalSection(&player);
  for (bool appLocks : {false, true}) {
    SCOPED_TRACE(appLocks ? "application locks" : "own locks");
    Rig rig;
    if (appLocks) rig.main.SetLocks(&engine, &player);
    // 300 frames from position 900 of 1000 split into 100 and 200, so the lock rules are checked
    // across both rounds of the loop and every per-part call is expected twice.
    rig.playback.ringBytes = 4 * 1000;
    rig.playback.writePosition = 900;
    rig.playback.framesToWrite = 300;
    rig.playback.pendingValue = 1;
    rig.main.RenderTick(0);
    std::map<std::string, int> seen;
    for (const LockRecord& record : rig.playback.locks) {
      SCOPED_TRACE(record.call);
      ++seen[record.call];
      // The rest of the program takes the player lock before the engine lock. A render step that
      // holds at most one at a time cannot take part in a deadlock over their order.
      EXPECT_FALSE(record.engineHeld && record.playerHeld);
      if (record.call == "AdvancePlayers") {
        EXPECT_TRUE(record.playerHeld);
      }
      if (record.call == "Render") {
        // Rendering runs with neither lock held, so the GUI side is not kept waiting while a part
        // is computed.
        EXPECT_FALSE(record.engineHeld || record.playerHeld);
      }
      if (record.call == "WritePlayUnits" || record.call == "SetWritePosition") {
        EXPECT_TRUE(record.engineHeld);
      }
    }
    EXPECT_EQ(seen["AdvancePlayers"], 2);
    EXPECT_EQ(seen["Render"], 2);
    EXPECT_EQ(seen["WritePlayUnits"], 2);
    if (appLocks) {
      EXPECT_EQ(rig.main.GetEngineLock(), &engine);
    }
  }
  DeleteCriticalSection(&engine);
  DeleteCriticalSection(&player);
}

TEST(JorvoMainTest, ClockThreadAndDeckStopsRunTogetherWithoutDeadlock) {
  // The GUI side takes the player lock, then the engine lock (the order of
  // the whole program); the clock side must never wait for the player lock
  // while it holds the engine lock.
  Rig rig(false);
  rig.playback.main = nullptr;  // no lock records: this runs long
  rig.playback.ringBytes = 4 * 1024;
  rig.playback.framesToWrite = 300;
  rig.playback.decks[0].playState = 1;
  std::atomic<bool> done{false};
  std::atomic<int> ticks{0};
  std::thread clock([&] {
    while (!done.load()) {
      rig.main.RenderTick(0);
      ++ticks;
    }
  });
  for (int i = 0; i < 2000; ++i) {
    EnterCriticalSection(rig.main.GetPlayerLock());
    EnterCriticalSection(rig.main.GetEngineLock());
    LeaveCriticalSection(rig.main.GetEngineLock());
    LeaveCriticalSection(rig.main.GetPlayerLock());
    // Called with both locks released again. Only deck 0 plays, so each of the 2000 turns yields
    // one stop, the total checked at the end.
    rig.main.StopPlayingSetups();
  }
  // Bounded in time, not in turns: on a loaded machine the clock thread may
  // not have been scheduled yet.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ticks.load() == 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The flag has to be set before the join, as the clock thread leaves its loop only when it sees
  // it. A deadlock would show as a test that hangs, not as a failed expectation.
  done.store(true);
  clock.join();
  EXPECT_GT(ticks.load(), 0);
  EXPECT_EQ(rig.playback.stops.size(), 2000u);
}

// The fake clock makes the interval exact. The decks jump at 1000, not at 1099 when 99 ms have
// passed, and again at 1100, so three calls give two jumps. The sign of scanDirection gives the
// sign of the jump.
TEST(JorvoMainTest, AdvanceJumpsScanningDecksEveryHundredMilliseconds) {
  Rig rig;
  FakeDeck* d = rig.playback.decks;
  d[0].playState = 1;
  d[0].scanDirection = 1;
  d[1].playState = 1;
  d[1].scanDirection = -1;
  d[2].playState = 1;
  d[2].scanDirection = 1;  // the pre-listen deck does not scan here
  rig.playback.clock = 1000;
  rig.main.AdvanceDecks(441, 0);
  rig.playback.clock = 1099;
  rig.main.AdvanceDecks(441, 0);
  rig.playback.clock = 1100;
  rig.main.AdvanceDecks(441, 0);
  EXPECT_EQ(d[0].jumps, (std::vector<LONGLONG>{44000, 44000}));
  EXPECT_EQ(d[1].jumps, (std::vector<LONGLONG>{-44000, -44000}));
  EXPECT_TRUE(d[2].jumps.empty());
  EXPECT_EQ(d[0].lastScanStep, 1100);
  // A stopped deck does not jump.
  d[0].playState = 0;
  rig.playback.clock = 5000;
  rig.main.AdvanceDecks(441, 0);
  EXPECT_EQ(d[0].jumps.size(), 2u);
  // The engine is advanced on all four calls, whether or not a deck jumped.
  EXPECT_EQ(rig.playback.advances.size(), 4u);

  // The direction is stored for deck 2 too, although AdvanceDecks does not act on it there.
  // Switching rewind off sets the direction to 0, not back to forward scanning.
  rig.main.SetDeckScan(2, true);
  EXPECT_EQ(d[2].scanDirection, 1);
  rig.main.SetDeckRewind(1, true);
  EXPECT_EQ(d[1].scanDirection, -1);
  rig.main.SetDeckRewind(1, false);
  EXPECT_EQ(d[1].scanDirection, 0);
  rig.main.SetDeckPosition(0, 42.5f);
  EXPECT_FLOAT_EQ(d[0].position, 42.5f);
}

// ---- rendering without the sound card ----------------------------------------

namespace {

// Records each delivery for later comparison. The bytes are copied, so the record does not depend
// on the source staying unchanged, and base must be set before the first Write because
// destinations are kept as distances from it.
class CollectingWriter : public IRenderWriter {
 public:
  std::vector<BYTE> data;
  std::vector<int> sizes, offsets;
  std::vector<ptrdiff_t> destinations;
  BYTE* base = nullptr;
  void Write(BYTE* destination, const BYTE* source, int bytes, int frameOffset) override {
    destinations.push_back(destination - base);
    sizes.push_back(bytes);
    offsets.push_back(frameOffset);
    data.insert(data.end(), source, source + bytes);
  }
};

}  // namespace

// A chunk is at most 1764 bytes, or 441 frames of 4 bytes, and no longer than what the buffer
// still lacks: 4000 bytes make 1764 + 1764 + 472. The return value is the number of bytes not
// delivered. With driveClock the players advance by the frames of each chunk and the budget sets
// no limit; without it they are not advanced.
TEST(JorvoMainTest, RenderToBufferInChunks) {
  struct Case {
    const char* name;
    int bytes;
    bool driveClock;
    LONGLONG budget, skip;
    std::vector<int> chunks;
    std::vector<int> advances;
    std::vector<int> sizes, offsets;
    int notDelivered;
  } cases[] = {
      {"clock driven", 4000, true, 0, 0, {1764, 1764, 472}, {441, 441, 118}, {1764, 1764, 472}, {0, 0, 0}, 0},
      {"budget", 4000, false, 2000, 0, {1764, 1764}, {}, {1764, 1764}, {0, 0}, 472},
      {"no budget", 4000, false, 0, 0, {}, {}, {}, {}, 4000},
      {"skip", 2000, true, 0, 1000, {1764, 1236}, {441, 309}, {764, 1236}, {250, 0}, 0},
      {"skip whole chunks", 400, true, 0, 1000, {400, 400, 400, 200}, {100, 100, 100, 50}, {200, 200}, {50, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    std::vector<BYTE> buffer(c.bytes);
    CollectingWriter writer;
    writer.base = buffer.data();
    CRenderCounters counters;
    counters.driveClock = c.driveClock;
    counters.remainingBudget = c.budget;
    counters.skipBytes = c.skip;
    EXPECT_EQ(rig.main.RenderToBuffer(buffer.data(), c.bytes, counters, writer), c.notDelivered);
    EXPECT_EQ(rig.playback.chunks, c.chunks);
    EXPECT_EQ(rig.playback.advances, c.advances);
    EXPECT_EQ(writer.sizes, c.sizes);
    EXPECT_EQ(writer.offsets, c.offsets);
    // The deliveries follow each other in the buffer, and the dropped bytes
    // are the first ones rendered.
    ptrdiff_t expected = 0;
    for (size_t i = 0; i < writer.sizes.size(); ++i) {
      EXPECT_EQ(writer.destinations[i], expected);
      expected += writer.sizes[i];
    }
    if (!writer.data.empty()) {
      // The fake's output counts up byte by byte, so the first value delivered tells how many were
      // dropped, cut to a byte: a skip of 1000 gives 1000 - 3 * 256 = 232.
      EXPECT_EQ(writer.data[0], static_cast<BYTE>(c.skip));
    }
    EXPECT_EQ(counters.skipBytes, 0);
  }
}

TEST(JorvoMainTest, RenderToBufferWithoutPlaybackDeliversNothingAndSaysSo) {
  g_log.clear();
  CJorvoMain::SetLogSink(&CollectLog);
  CJorvoMain main;
  BYTE buffer[16];
  CollectingWriter writer;
  CRenderCounters counters;
  counters.driveClock = true;
  // All 16 bytes are reported as not delivered, which lets the caller tell this from a successful
  // call.
  EXPECT_EQ(main.RenderToBuffer(buffer, 16, counters, writer), 16);
  main.RouteEvent(1, 0x90, 0);
  // The sink is static, so it is taken out before the ASSERT, which could otherwise leave the test
  // with the sink still installed.
  CJorvoMain::SetLogSink(nullptr);
  ASSERT_EQ(g_log.size(), 2u);
  EXPECT_NE(g_log[0].find(L"not available"), std::wstring::npos);
}

// ---- crossfade -----------------------------------------------------------------

TEST(JorvoMainTest, CrossfaderFollowsTheFade) {
  // On deck 0 the target is 126 times the progress, cut to a whole number: 250 of 1000 ms gives
  // 31.5, so 31. Deck 1 runs the other way, 126 - 31 = 95, and begins at 126. Deck 2 has no side
  // on the crossfader and gives 0.
  struct Case {
    int deck;
    LONGLONG elapsed;  // of 1000 ms
    int target;
  } cases[] = {
      {1, 250, 95}, {0, 250, 31}, {0, 500, 63}, {1, 0, 126}, {0, 999, 125}, {2, 300, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "deck " << c.deck << " at " << c.elapsed);
    Rig rig;
    rig.main.SetCrossfadeTime(1000);
    FakeDeck& deck = rig.playback.decks[c.deck];
    deck.fading = true;
    rig.playback.clock = 10000;
    rig.main.FollowCrossfade(c.deck);  // the fade begins at its first query
    // The query that starts the fade sends a message of its own; it is cleared so that only the
    // one for the elapsed time is counted.
    rig.window.midi.clear();
    rig.playback.clock = 10000 + c.elapsed;
    EXPECT_EQ(rig.main.FollowCrossfade(c.deck), 0);
    if (c.target == rig.main.GetCrossfader()) {
      EXPECT_TRUE(rig.window.midi.empty());
    } else {
      ASSERT_EQ(rig.window.midi.size(), 1u);
      EXPECT_EQ(rig.window.midi[0].kind, 1001);
      // A MIDI control change packed into a DWORD: status 0xB0 in the low byte, controller 16 in
      // the next, the crossfader value in the third.
      EXPECT_EQ(rig.window.midi[0].message, 0xB0u | (16u << 8) | (static_cast<DWORD>(c.target) << 16));
    }
  }
}

TEST(JorvoMainTest, FadeEndsAtFullProgressAndADeckThatDoesNotFadeIsDone) {
  Rig rig;
  rig.main.SetCrossfadeTime(2000);
  FakeDeck& deck = rig.playback.decks[0];
  EXPECT_EQ(rig.main.FollowCrossfade(0), 1);  // not fading
  EXPECT_TRUE(rig.window.midi.empty());
  // Deck number 3 is out of range and reported as done, like a deck that is not fading, so a
  // caller waiting for the end does not wait forever.
  EXPECT_EQ(rig.main.FollowCrossfade(3), 1);
  deck.fading = true;
  rig.playback.clock = 0;
  EXPECT_EQ(rig.main.FollowCrossfade(0), 0);
  rig.playback.clock = 2000;
  // Full progress ends the fade even though the deck still says it is fading; the time decides
  // here, not the deck's flag.
  EXPECT_EQ(rig.main.FollowCrossfade(0), 1);
  // The timer starts over with the next fade.
  rig.playback.clock = 5000;
  EXPECT_EQ(rig.main.FollowCrossfade(0), 0);
}

TEST(JorvoMainTest, CrossfadeTimeReachesDecksAndListeners) {
  Rig rig;
  RecordingListener listener;
  rig.main.AddListener(&listener);
  rig.main.SetCrossfadeTime(5000);
  EXPECT_EQ(rig.playback.decks[0].crossfadeTime, 5000);
  EXPECT_EQ(rig.playback.decks[1].crossfadeTime, 5000);
  EXPECT_EQ(rig.main.GetFadeTimer().GetDuration(), 5000);
  // A video on one deck sets the time of both player decks to 0. The controller and its fade timer
  // keep the 10000 that was asked for, and the listeners are told of the change all the same.
  rig.playback.decks[1].video = true;  // a video cuts
  rig.main.SetCrossfadeTime(10000);
  EXPECT_EQ(rig.playback.decks[0].crossfadeTime, 0);
  EXPECT_EQ(rig.playback.decks[1].crossfadeTime, 0);
  EXPECT_EQ(rig.main.GetCrossfadeTime(), 10000);
  EXPECT_EQ(rig.main.GetFadeTimer().GetDuration(), 10000);
  EXPECT_EQ(listener.crossfadeChanges, 2);
  // The listener is destroyed before the rig, being declared after it, so it must be removed or
  // the controller would keep a pointer to a dead object.
  rig.main.RemoveListener(&listener);

  EXPECT_EQ(rig.main.GetCrossfader(), 64);
  rig.main.SetCrossfader(64);
  rig.main.SetCrossfader(80);
  rig.main.SetCrossfader(80);
  // Only a changed value goes on to the engine: 64 is the start value and the second 80 is a
  // repeat, so one call of three gets through.
  EXPECT_EQ(rig.playback.crossfader, std::vector<int>{80});
}

// ---- event routing ---------------------------------------------------------------

TEST(JorvoMainTest, EventsReachTheirDeck) {
  // The kind chooses the deck and the way. 1 and plain device numbers go to the active deck, 10 to
  // 12 to decks 0 to 2, and these are translated by the deck first. Kinds from 1000 up are
  // internal and handled as they are.
  struct Case {
    int kind;
    DWORD message;
    int deck;
    bool internal;
    DWORD delivered;  // what the deck handles (internal) or is asked to translate
  } cases[] = {
      {1, 0xB0 | (7 << 8) | (100 << 16), 0, false, 0xB0 | (7 << 8) | (100 << 16)},  // active deck 0
      {10, 0xB0, 0, false, 0xB0},
      {11, 0xB0, 1, false, 0xB0},
      {12, 0xB0, 2, false, 0xB0},
      {5, 0xB0, 0, false, 0xB0},  // an input device number: the active deck
      {1000, 0xB1 | (16 << 8), 0, true, 0xB1 | (16 << 8)},
      {1001, 0xB1 | (16 << 8), 1, true, 0xB1 | (16 << 8)},
      {2000, 0xB2, 1, true, 0xB2},  // the console's deck
      // note-on and note-off with a velocity become note-on with the application's velocity
      {11, 0x83 | (60 << 8) | (5 << 16), 1, false, 0x93 | (60 << 8) | (100 << 16)},
      {1, 0x92 | (61 << 8) | (1 << 16), 0, false, 0x92 | (61 << 8) | (100 << 16)},
      // a note without velocity stays, and internal notes are not touched
      {10, 0x80 | (62 << 8), 0, false, 0x80 | (62 << 8)},
      {1000, 0x80 | (62 << 8) | (5 << 16), 0, true, 0x80 | (62 << 8) | (5 << 16)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " message " << std::hex << c.message);
    Rig rig;
    rig.main.SetNoteVelocity(100);
    RecordingListener listener;
    rig.main.AddListener(&listener);
    FakeDeck& deck = rig.playback.decks[c.deck];
    // A marker unlike any message in the table shows whether the deck handled the translation or
    // the message itself.
    deck.translateTo = 0x1234;
    rig.main.RouteEvent(c.kind, c.message, 0);
    if (c.internal) {
      EXPECT_EQ(deck.handled, std::vector<DWORD>{c.delivered});
    } else {
      EXPECT_EQ(deck.handled, std::vector<DWORD>{0x1234});
    }
    for (int other = 0; other < 3; ++other)
      if (other != c.deck) {
        EXPECT_TRUE(rig.playback.decks[other].handled.empty()) << other;
      }
    ASSERT_EQ(listener.routed.size(), 1u);
    // Listeners get the message after the velocity change but before the deck's translation, so
    // never 0x1234.
    EXPECT_EQ(listener.routed[0].message, c.delivered);
    EXPECT_EQ(listener.routed[0].deck, c.deck);
    EXPECT_EQ(listener.routed[0].internal, c.internal);
    // The start request is raised before the output is checked and lowered once the message has
    // been delivered.
    EXPECT_EQ(rig.playback.startFlags, (std::vector<bool>{true, false}));
    rig.main.RemoveListener(&listener);
  }
}

TEST(JorvoMainTest, InternalTransportCommands) {
  Rig rig;
  // The MIDI system messages drive the transport: 0xF3 selects the entry in its second byte, here
  // 5, 0xFA starts and 0xFC stops. The last argument of RouteEvent is passed on unchanged to start
  // and stop.
  rig.main.RouteEvent(1000, 0xF3 | (5 << 8), 0);
  EXPECT_EQ(rig.playback.selections, (std::vector<std::pair<int, int>>{{0, 5}}));
  EXPECT_EQ(rig.window.transportRefreshes, 1);
  rig.main.RouteEvent(1001, 0xFA, 777);
  EXPECT_EQ(rig.playback.playFroms, (std::vector<std::pair<int, LONGLONG>>{{1, 777}}));
  rig.main.RouteEvent(1001, 0xFC, 888);
  EXPECT_EQ(rig.playback.stops, (std::vector<std::pair<int, LONGLONG>>{{1, 888}}));
  // The deck whose video the engine follows gets the message too.
  rig.playback.videoDeck = 1;
  rig.main.RouteEvent(1000, 0xB0, 0);
  EXPECT_EQ(rig.playback.decks[1].handled.back(), 0xB0u);
  // A translated MIDI message goes there as well; one that maps to nothing nowhere.
  rig.playback.decks[0].translateTo = 0x55;
  // Emptied so that the next comparison covers only what the translated message brings.
  rig.playback.decks[1].handled.clear();
  rig.main.RouteEvent(10, 0xB0, 0);
  EXPECT_EQ(rig.playback.decks[1].handled, std::vector<DWORD>{0x55});
  rig.playback.decks[0].translateTo = 0;
  rig.playback.decks[0].handled.clear();
  rig.main.RouteEvent(10, 0xB0, 0);
  EXPECT_TRUE(rig.playback.decks[0].handled.empty());
}

TEST(JorvoMainTest, EventIsDroppedWhenTheOutputCannotOpen) {
  // An open that succeeds is not enough: the message is also dropped while the capture is not
  // ready. In each row the output is opened just once, without a retry.
  struct Case {
    const char* name;
    bool openSucceeds, captureReady;
    bool delivered;
  } cases[] = {{"open fails", false, true, false},
               {"capture not ready", true, false, false},
               {"opened", true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.playback.outputOpen = false;
    rig.playback.openSucceeds = c.openSucceeds;
    rig.playback.captureReady = c.captureReady;
    rig.main.RouteEvent(1000, 0xB0, 0);
    EXPECT_EQ(rig.playback.opens, 1);
    EXPECT_EQ(rig.playback.decks[0].handled.empty(), !c.delivered);
    // A dropped message leaves the start request raised.
    EXPECT_EQ(rig.playback.startFlags.back(), !c.delivered);
  }
}

TEST(JorvoMainTest, ListenersHearOfRoutedEventsOnlyWithAWindowAndOnline) {
  Rig rig;
  RecordingListener listener;
  rig.main.AddListener(&listener);
  rig.playback.offline = true;
  rig.main.RouteEvent(1000, 0xB0, 0);
  rig.playback.offline = false;
  rig.window.window = false;
  rig.main.RouteEvent(1000, 0xB0, 0);
  // The first event came while offline, the second without a window; either condition alone keeps
  // listeners uninformed.
  EXPECT_TRUE(listener.routed.empty());
  rig.window.window = true;
  rig.main.RouteEvent(1000, 0xB0, 0);
  EXPECT_EQ(listener.routed.size(), 1u);
  rig.main.RemoveListener(&listener);
}

TEST(JorvoMainTest, ListboxEventOfTheActivePlaylistRefreshesTheDeckDisplay) {
  Rig rig;
  // 2951 is the active playlist from the start, so an event of 2970 concerns a list the display
  // does not show and posts nothing.
  rig.main.OnListboxEvent(2970);
  EXPECT_TRUE(rig.window.posted.empty());
  rig.main.OnListboxEvent(2951);
  ASSERT_EQ(rig.window.posted.size(), 1u);
  EXPECT_EQ(rig.window.posted[0].first, 1259u);
  EXPECT_EQ(rig.window.posted[0].second, 1u);
}

TEST(JorvoMainTest, EachStartCountsThePhotoEffectSetting) {
  // The counters are globals that other tests raise too by making controllers, so only differences
  // are compared, and the setting is put back afterwards.
  const int on = g_crmPHOTOFX_DestructiveOn;
  const int off = g_crmPHOTOFX_DestructiveOff;
  const int setting = g_regSetup_DestructiveFotoFX;
  g_regSetup_DestructiveFotoFX = 1;
  { CJorvoMain main; }
  EXPECT_EQ(g_crmPHOTOFX_DestructiveOn - on, 1);
  EXPECT_EQ(g_crmPHOTOFX_DestructiveOff - off, 0);
  g_regSetup_DestructiveFotoFX = 0;
  { CJorvoMain main; }
  EXPECT_EQ(g_crmPHOTOFX_DestructiveOff - off, 1);
  g_regSetup_DestructiveFotoFX = setting;
  // The start values of the state.
  CJorvoMain main;
  EXPECT_EQ(main.GetCrossfader(), 64);
  EXPECT_EQ(main.GetCrossfadeTime(), 0);
  EXPECT_EQ(main.GetActivePlaylistId(), 2951);
  EXPECT_EQ(main.IsFirstWindow(), 1);
  EXPECT_FALSE(main.IsWizardActive());
  main.SetWizardActive(true);
  EXPECT_TRUE(main.IsWizardActive());
  EXPECT_EQ(main.GetScanState(0), 0);
  // Deck 2 has no scan state; -1 sets it apart from the 0 of an idle deck.
  EXPECT_EQ(main.GetScanState(2), -1);
  EXPECT_NE(main.GetScanCancelEvent(), nullptr);
}

TEST(JorvoMainTest, ActivatePlaylistWorksOnTheInstance) {
  CJorvoMain::DestroyInstance();
  CJorvoMain::ActivatePlaylist(2970);
  // The static call makes the instance when there is none, and the id it was given is kept by that
  // new instance.
  ASSERT_TRUE(CJorvoMain::IsCreated());
  EXPECT_EQ(CJorvoMain::GetInstance()->GetActivePlaylistId(), 2970);
  CJorvoMain::DestroyInstance();
}

TEST(JorvoMainTest, ThePlayerClockDrivesTheRenderStep) {
  Rig rig;
  rig.playback.main = nullptr;  // the clock thread renders; no lock records
  rig.playback.framesToWrite = 441;
  rig.main.AttachToPlayerClock();
  CTimeFuncThread clock;
  ASSERT_TRUE(clock.Start());
  // About every 25 ms; a loaded machine may take longer, so wait for the
  // ticks rather than for a time.
  for (int i = 0; i < 2000 && rig.playback.renderCount.load() < 3; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The clock thread must have ended before the plain vectors below are read; only renderCount may
  // be read while it runs.
  EXPECT_TRUE(clock.Stop());
  EXPECT_GE(rig.playback.renderCount.load(), 3);
  EXPECT_EQ(rig.playback.advances.size(), rig.playback.renders.size());

  // Detached, the sink is gone; another engine's sink would stay.
  rig.main.DetachFromPlayerClock();
  // SetPlayerClockTickSink returns the sink it replaces, which is how the test sees what was
  // installed. Null here means that the controller has removed itself.
  EXPECT_EQ(SetPlayerClockTickSink(nullptr), nullptr);
  struct OtherSink : IPlayerClockTick {
    void OnPlayerClockTick(double) override {}
  } other;
  SetPlayerClockTickSink(&other);
  // The installed sink is not the controller's own, so detaching must leave it alone. The next
  // line takes it out again before it goes out of scope.
  rig.main.DetachFromPlayerClock();
  EXPECT_EQ(SetPlayerClockTickSink(nullptr), &other);
}

// The file lists reach the controller through the seam it installs when it
// is made: their defaults answer from its player while it exists, and as
// without a controller before and after.
TEST(JorvoMainTest, TheFileListsAskTheControllerWhileItExists) {
  CJorvoMain::DestroyInstance();
  // The base class itself is used, so the answers come from its default methods and not from an
  // override.
  IFilesListboxServices lists;
  CFileInfo playing;
  EXPECT_EQ(lists.GetActiveDeck(), -1);
  EXPECT_TRUE(lists.IsNothingPlaying());

  FakePlayback playback;
  CJorvoMain* main = CJorvoMain::GetInstance();
  playback.main = main;
  main->ConnectPlayback(&playback);
  playback.activeDeck = 1;
  playback.playerPlaylistId = 2951;
  playback.decks[1].playState = 1;
  playback.decks[1].slots[20] = L"Z:\\b.mp3";
  EXPECT_EQ(lists.GetActiveDeck(), 1);
  EXPECT_EQ(lists.GetPlayerPlaylistId(), 2951);
  EXPECT_FALSE(lists.IsNothingPlaying());
  ASSERT_TRUE(lists.GetPlayingFile(playing));
  EXPECT_EQ(W(playing.GetPath().ToString()), L"Z:\\b.mp3");
  lists.ActivatePlaylist(2970);
  EXPECT_EQ(main->GetActivePlaylistId(), 2970);
  main->ConnectPlayback(nullptr);
  CJorvoMain::DestroyInstance();

  EXPECT_EQ(lists.GetActiveDeck(), -1);
  EXPECT_EQ(lists.GetPlayerPlaylistId(), -1);
  EXPECT_TRUE(lists.IsNothingPlaying());
  EXPECT_FALSE(lists.GetPlayingFile(playing));
  // Asking the lists after the controller was destroyed must not bring it back through
  // GetInstance.
  EXPECT_FALSE(CJorvoMain::IsCreated());
}
