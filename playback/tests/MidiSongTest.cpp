// The song transport: timing, positions advanced by the engine, due
// events, the countdown, the stop point and the end.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "playback/MidiSong.h"
#include "platform/win32/kernel/Sync.h"
#include "playback/PlayEngine.h"

namespace {

struct Dispatched {
  int source;
  DWORD message;
  int64_t time;
};

class Owner final : public IMidiSongOwner {
 public:
  double GetTempoFactor() override { return factor; }
  int64_t GetStartPosition() override { return start; }
  int64_t GetStopPosition() override { return stop; }
  void ReleaseSoundingNotes(int64_t at) override { released.push_back(at); }
  void PauseVoices(bool pause) override {
    if (onPause) onPause();
    pauses.push_back(pause);
  }
  void DispatchEvent(int source, DWORD message, int64_t time) override {
    events.push_back({source, message, time});
    if (onDispatch) onDispatch();
  }
  bool IsCountdownShown() override { return countdown; }
  void PostCountdown(int seconds) override { countdowns.push_back(seconds); }

  double factor = 1.0;
  int64_t start = 0, stop = 0;
  bool countdown = false;
  std::vector<int64_t> released;
  std::vector<bool> pauses;
  std::vector<Dispatched> events;
  std::vector<int> countdowns;
  std::function<void()> onDispatch;
  std::function<void()> onPause;
};

void PutEvent(CMidiSong& song, int index, int bar, int beat, int tick, DWORD message) {
  uint8_t* e = song.GetEventBuffer() + index * CMidiSong::kEventBytes;
  const uint16_t fields[3] = {uint16_t(bar), uint16_t(beat), uint16_t(tick)};
  std::memcpy(e, fields, 6);
  e[6] = e[7] = 0;
  std::memcpy(e + 8, &message, 4);
}

// One clock tick of a deck: the song plays its due events, then the engine
// renders the block and moves the song on.
void Tick(CMidiSong& song, CPlayEngine& engine, int n) {
  song.Advance(&engine, n);
  engine.RenderOffline(n * 4, false);
}

class SongTest : public ::testing::Test {
 protected:
  SongTest() : engine(352800), song(120.0, 1000) {
    engine.SetPlayUnitCount(1);
    EXPECT_TRUE(engine.OpenDevices());
    engine.RenderOffline(4, false);  // the output clock's reset
    song.SetOwner(&owner);
    engine.SetSetupSong(0, &song);
  }
  CPlayEngine engine;
  CMidiSong song;
  Owner owner;
};

}  // namespace

TEST_F(SongTest, TimingAndEventTimes) {
  EXPECT_EQ(song.GetTicksPerQuarter(), 384);
  EXPECT_EQ(song.GetTicksPerBar(), 1536);
  EXPECT_EQ(song.GetMicrosecondsPerTick(), 1302u);  // 60,000,000 / (120 × 384)
  EXPECT_EQ(song.EventTime(1, 0, 0), 88200);
  EXPECT_EQ(song.EventTime(0, 1, 0), 22050);
  EXPECT_EQ(song.EventTime(0, 0, 1), 57);  // trunc(2,646,000 / 46,080)
  song.SetTempo(60.0);
  EXPECT_EQ(song.GetMicrosecondsPerTick(), 2604u);
  EXPECT_EQ(song.EventTime(1, 0, 0), 176400);
}

TEST_F(SongTest, ASongWithoutLengthDoesNotStartAndPositionsStayInside) {
  EXPECT_FALSE(song.Start(&engine, 0));
  EXPECT_EQ(song.GetState(), CMidiSong::eStopped);
  song.SetLength(1000);
  EXPECT_FALSE(song.SetPosition(1001));
  EXPECT_TRUE(song.SetPosition(1000));
  EXPECT_FALSE(song.SetStartOffset(1001));
  EXPECT_EQ(song.GetStartOffset(), 0);
  owner.start = 200;
  owner.stop = 900;
  EXPECT_TRUE(song.Start(&engine, 5));
  EXPECT_EQ(song.GetPosition(), 200);
  EXPECT_EQ(song.GetStopPosition(), 900);
  EXPECT_EQ(song.GetStartEngineTime(), 5);
}

TEST_F(SongTest, TheEngineMovesTheSongByTheTempoFactor) {
  const struct {
    double factor;
    int n;
    int64_t moved;
  } cases[] = {{1.0, 441, 441}, {2.0, 441, 882}, {0.5, 441, 220}, {1.5, 1103, 1654}};
  for (const auto& c : cases) {
    CMidiSong s(120.0, 1000);
    Owner o;
    o.factor = c.factor;
    o.start = 1000;
    o.stop = 10000000;
    s.SetOwner(&o);
    s.SetLength(10000000);
    ASSERT_TRUE(s.Start(&engine, 0));
    engine.SetSetupSong(0, &s);
    engine.RenderOffline(c.n * 4, false);
    EXPECT_EQ(s.GetPosition(), 1000 + c.moved) << c.factor;
    // The fractions carry on from block to block.
    engine.RenderOffline(c.n * 4, false);
    EXPECT_EQ(s.GetPosition(), 1000 + int64_t(2 * c.n * c.factor)) << c.factor;
  }
  engine.SetSetupSong(0, nullptr);
}

TEST_F(SongTest, EventsAreDispatchedAtTheirOutputTime) {
  owner.factor = 2.0;
  owner.stop = 10000000;
  song.SetLength(10000000);
  // 2,000 song samples are 34.8 ticks at 120 bpm: tick 34 lies at 1,952.
  PutEvent(song, 0, 0, 0, 34, 0x90 | (60 << 8) | (100 << 16));
  PutEvent(song, 1, 0, 0, 36, 0);  // no message: skipped
  PutEvent(song, 2, 1, 0, 0, 0x80 | (60 << 8));
  song.SetEventCount(3);
  ASSERT_TRUE(song.Start(&engine, 0));
  const int64_t b = engine.GetSamplePosition();
  song.Advance(&engine, 1000);  // the block reaches song sample 2,000
  ASSERT_EQ(owner.events.size(), 1u);
  EXPECT_EQ(owner.events[0].source, 1000);
  EXPECT_EQ(owner.events[0].message, DWORD(0x90 | (60 << 8) | (100 << 16)));
  ASSERT_EQ(song.EventTime(0, 0, 34), 1952);
  EXPECT_EQ(owner.events[0].time, b + 976);
  engine.RenderOffline(4000, false);
  for (int i = 0; i < 50 && owner.events.size() < 2; ++i) Tick(song, engine, 1000);
  ASSERT_EQ(owner.events.size(), 2u);
  EXPECT_EQ(owner.events[1].message, DWORD(0x80 | (60 << 8)));
}

TEST_F(SongTest, EventsAreReadOnlyBelowTheCountAndInsideTheBuffer) {
  song.SetLength(10000000);
  owner.stop = 10000000;
  for (int i = 0; i < 5; ++i) PutEvent(song, i, 0, 0, 0, 0x90 + DWORD(i));
  song.SetEventCount(3);
  ASSERT_TRUE(song.Start(&engine, 0));
  song.Advance(&engine, 441);
  EXPECT_EQ(owner.events.size(), 3u);
  // A count beyond the buffer: the 10,000 events of the buffer and no more.
  CMidiSong full(120.0, 1001);
  Owner o;
  o.stop = 10000000;
  full.SetOwner(&o);
  full.SetLength(10000000);
  for (int i = 0; i < CMidiSong::kMaxEvents; ++i) PutEvent(full, i, 0, 0, 0, 0x90);
  full.SetEventCount(20000);
  ASSERT_TRUE(full.Start(&engine, 0));
  full.Advance(&engine, 441);
  EXPECT_EQ(o.events.size(), size_t(CMidiSong::kMaxEvents));
}

TEST_F(SongTest, ADispatchMayStopTheSong) {
  song.SetLength(10000000);
  owner.stop = 10000000;
  for (int i = 0; i < 4; ++i) PutEvent(song, i, 0, 0, i, 0x90);
  song.SetEventCount(4);
  ASSERT_TRUE(song.Start(&engine, 0));
  owner.onDispatch = [&] { song.Stop(&engine); };
  song.Advance(&engine, 441);
  EXPECT_EQ(owner.events.size(), 1u);
  EXPECT_EQ(song.GetState(), CMidiSong::eStopped);
}

TEST_F(SongTest, TheLastFifteenSecondsCountDownOncePerSecond) {
  owner.countdown = true;
  owner.stop = 30 * 44100;
  song.SetLength(40 * 44100);
  ASSERT_TRUE(song.Start(&engine, 0));
  for (int tick = 0; tick < 1300 && song.GetState() == CMidiSong::ePlaying; ++tick) Tick(song, engine, 1102);
  EXPECT_EQ(song.GetState(), CMidiSong::eStopPoint);
  std::vector<int> expected;
  for (int s = 14; s >= 0; --s) expected.push_back(s);
  EXPECT_EQ(owner.countdowns, expected);
  // The stop point was passed by the overshoot within the last block.
  EXPECT_GE(song.GetOvershoot(), 0);
  EXPECT_LT(song.GetOvershoot(), 1102);
  // Stop keeps the stop point's state and clears the positions.
  song.Stop(&engine);
  EXPECT_EQ(song.GetState(), CMidiSong::eStopPoint);
  EXPECT_EQ(song.GetPosition(), 0);
  EXPECT_EQ(song.GetRendered(), 0);
  EXPECT_EQ(song.GetCountdownThreshold(), CMidiSong::kCountdownStart);
  EXPECT_TRUE(owner.released.empty());
}

TEST_F(SongTest, AfterTheStopPointTheEndStillComes) {
  owner.stop = 2000;
  song.SetLength(5000);
  ASSERT_TRUE(song.Start(&engine, 0));
  for (int i = 0; i < 10 && song.GetState() == CMidiSong::ePlaying; ++i) Tick(song, engine, 441);
  EXPECT_EQ(song.GetState(), CMidiSong::eStopPoint);
  song.SetSongState(CMidiSong::ePlayingOn);
  for (int i = 0; i < 20 && song.GetState() != CMidiSong::eEnd; ++i) Tick(song, engine, 441);
  EXPECT_EQ(song.GetState(), CMidiSong::eEnd);
  song.Stop(&engine);
  EXPECT_EQ(song.GetState(), CMidiSong::eStopped);
  song.Stop(&engine);  // stopped already: the deck's notes are released
  EXPECT_EQ(owner.released.size(), 1u);
}

TEST_F(SongTest, APauseMovesTheStartByItsLength) {
  song.SetLength(10000000);
  owner.stop = 10000000;
  ASSERT_TRUE(song.Start(&engine, 100));
  EXPECT_EQ(song.TogglePause(&engine), 0);
  EXPECT_EQ(song.GetState(), CMidiSong::ePaused);
  const int64_t position = song.GetPosition();
  engine.RenderOffline(4410 * 4, false);  // a paused song does not move
  EXPECT_EQ(song.GetPosition(), position);
  EXPECT_EQ(song.TogglePause(&engine), CMidiSong::ePlaying);
  EXPECT_EQ(song.GetStartEngineTime(), 100 + 4410);
  EXPECT_EQ(owner.pauses, (std::vector<bool>{true, false}));
  song.SetSongState(CMidiSong::eStopPoint);
  EXPECT_EQ(song.TogglePause(&engine), 1);
}

// A deck holds its voices through the engine, under the engine's lock, as
// the user's pause asks; meanwhile the engine's render, which holds that lock,
// moves the playing song on under the song's lock. Both must take the two
// locks in one order, or a pause on the GUI thread and the render wait for
// each other for good. The toggles run in a child with an alarm: a deadlock
// ends it by the signal instead of holding the test.
TEST_F(SongTest, APauseAndTheEnginesRenderAtOnceNeverWaitForEachOther) {
  song.SetLength(1000000000);
  owner.stop = 1000000000;
  owner.onPause = [this] { CCriticalSectionHold hold(*engine.GetEngineLock()); };
  ASSERT_TRUE(song.Start(&engine, 100));
  EXPECT_EXIT(
      {
        ::alarm(20);
        std::atomic<bool> done{false};
        std::thread render([&] {
          while (!done.load()) engine.RenderOffline(64 * 4, false);
        });
        for (int i = 0; i < 20000; ++i) song.TogglePause(&engine);
        done = true;
        render.join();
        std::_Exit(song.GetState() == CMidiSong::ePlaying ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(SongTest, ASeekOffsetIsTakenByTheEngine) {
  song.SetLength(10000000);
  owner.stop = 10000000;
  ASSERT_TRUE(song.Start(&engine, 0));
  song.SetSeekOffset(5000);
  EXPECT_TRUE(song.HasSeek());
  engine.RenderOffline(1764, false);
  EXPECT_FALSE(song.HasSeek());
  EXPECT_EQ(song.GetSeekOffset(), 0);
}
