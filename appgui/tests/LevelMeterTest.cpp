#include "appgui/LevelMeter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "appgui/LevelMeterStatic.h"
#include "platform/mfc/AfxWin.h"

namespace {

// The play engine's output as the queue sees it: a sample counter and the
// frames written but not yet heard.
class FakeOutput : public IPeakmeterPositionSource {
 public:
  LONGLONG GetSamplePosition() override { return counter; }
  int GetWritableSamples() override { return room; }
  LONGLONG counter = 0;
  int room = 0;
};

TEST(PeakmeterData, FollowsWhatHasBecomeAudible) {
  FakeOutput out;
  out.room = 4096;
  CPeakmeterData data(&out);
  EXPECT_EQ(data.GetPeak(), 0);
  // Three blocks rendered ahead of the output, one more further ahead.
  out.counter = 4096;
  data.AddPeak(1000, 1024);
  data.AddPeak(9000, 2048);
  data.AddPeak(5000, 3072);
  data.AddPeak(32767, 8192);
  // Heard up to 4096 + 2048 - 4096 = 2048: the first two blocks.
  out.counter = 6144;
  EXPECT_EQ(data.GetCurrentPosition(), 2048);
  EXPECT_EQ(data.GetPeak(), 9000);
  // Nothing new due: the same value again.
  EXPECT_EQ(data.GetPeak(), 9000);
  out.counter = 8000;  // position 3904: the third block
  EXPECT_EQ(data.GetPeak(), 5000);
  EXPECT_EQ(data.GetCount(), 1u);
  // An explicit position reads past the audible one.
  EXPECT_EQ(data.GetPeak(8192), 32767);
  EXPECT_EQ(data.GetCount(), 0u);
  data.Clear();
  EXPECT_EQ(data.GetPeak(), 0);
}

TEST(PeakmeterData, TakesTheMaximumOfAllDueBlocksAtOnce) {
  FakeOutput out;
  out.room = 100;
  CPeakmeterData data(&out);
  out.counter = 100;
  const int levels[] = {300, 7000, 200, 6999};
  for (int i = 0; i < 4; ++i) data.AddPeak(levels[i], 10 + i);
  out.counter = 200;  // position 100: all four
  EXPECT_EQ(data.GetPeak(), 7000);
  // A quieter block later replaces the held value: the meter falls.
  data.AddPeak(12, 150);
  out.counter = 250;
  EXPECT_EQ(data.GetPeak(), 12);
}

TEST(PeakmeterData, DecibelsOfFullScale) {
  struct Case {
    int level;
    float db;
  };
  const Case cases[] = {{0, -120.0f}, {-5, -120.0f}, {32767, 0.0f}, {16384, -6.0205f}, {3277, -19.9997f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    EXPECT_NEAR(CPeakmeterData::LevelToDb(c.level), c.db, 0.001f);
  }
  CPeakmeterData data;  // without an output the position is 0
  data.AddPeak(32767, 0);
  EXPECT_FLOAT_EQ(data.GetPeakDb(), 0.0f);
}

TEST(PeakmeterData, WithoutAConsumerTheQueueStopsGrowing) {
  FakeOutput out;
  out.room = 1024;
  CPeakmeterData data(&out);
  // A producer 512 frames per block ahead, nobody reading: once the oldest
  // entry is more than 2048 frames behind the counter, blocks are dropped.
  for (int block = 0; block < 50000; ++block) {
    out.counter = static_cast<LONGLONG>(block) * 512;
    data.AddPeak(100, out.counter + 1024);
  }
  EXPECT_LE(data.GetCount(), 10u);
  EXPECT_GT(data.GetCount(), 0u);
}

TEST(PeakmeterData, BoundedEvenWhenTheOutputStandsStill) {
  // The counter does not move (a stalled output): nothing counts as
  // unread, and the bound keeps the queue below 10000.
  FakeOutput out;
  out.room = 0;
  CPeakmeterData data(&out);
  size_t largest = 0;
  for (int i = 0; i < 25000; ++i) {
    data.AddPeak(i % 32768, 100 + i);
    largest = std::max(largest, data.GetCount());
  }
  EXPECT_EQ(largest, 10000u);
  // Trimmed to 1000 at the 10001st and again 9001 entries later.
  EXPECT_EQ(data.GetCount(), 1000u + (25000u - 10001u - 9001u));
  // The oldest were dropped: nothing is left up to the last dropped one,
  // the newest are all there.
  EXPECT_EQ(data.GetPeak(100 + 18001), 0);
  EXPECT_EQ(data.GetCount(), 6998u);
  EXPECT_EQ(data.GetPeak(100 + 24999), 24999);
}

// The producer holding the lock must not stall the GUI: the consumer
// gives up after 25 ms and shows the previous value.
class BlockingOutput : public IPeakmeterPositionSource {
 public:
  LONGLONG GetSamplePosition() override {
    if (block) {
      inside = true;
      while (!release) std::this_thread::yield();
    }
    return 0;
  }
  int GetWritableSamples() override { return 1000000; }
  std::atomic<bool> block{false}, inside{false}, release{false};
};

TEST(PeakmeterData, BusyProducerGivesThePreviousValue) {
  BlockingOutput out;
  CPeakmeterData data(&out);
  data.AddPeak(4000, 0);
  EXPECT_EQ(data.GetPeak(0), 4000);
  data.AddPeak(8000, 1);
  out.block = true;
  std::thread producer([&] { data.AddPeak(1, 2); });  // holds the lock inside the source
  while (!out.inside) std::this_thread::yield();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(data.GetPeak(5), 4000);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
  out.release = true;
  producer.join();
  out.block = false;
  EXPECT_EQ(data.GetPeak(5), 8000);
}

class PeakmeterReadout : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP, 0, 0, 300, 100, nullptr, nullptr));
    readout.SetClock([this] { return now; });
    ASSERT_TRUE(readout.Create(L"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 30), &parent, 77));
    readout.Init(77, L"", 12, RGB(10, 20, 30), 0, nullptr, RECT{}, true);
  }
  void Tick(DWORD ms) {
    now += ms;
    readout.SendMessage(WM_TIMER, CPeakmeterStatic::kHoldTimer, 0);
  }
  std::wstring Text() { return std::wstring(static_cast<const wchar_t*>(readout.GetText())); }
  CWnd parent;
  CPeakmeterStatic readout;
  DWORD now = 10000;
};

TEST_F(PeakmeterReadout, HoldsAPeakForOneSecondThenFollows) {
  EXPECT_EQ(readout.GetTimerId(), -1);
  readout.SetPeak(-3.0f);
  EXPECT_EQ(readout.GetTimerId(), 1);
  EXPECT_EQ(Text(), L"-3.0 dB");
  Tick(500);
  readout.SetPeak(-10.0f);
  EXPECT_EQ(Text(), L"-3.0 dB");
  Tick(500);  // exactly one second: still held
  readout.SetPeak(-12.5f);
  EXPECT_EQ(Text(), L"-3.0 dB");
  Tick(50);
  readout.SetPeak(-12.46f);
  EXPECT_EQ(Text(), L"-12.5 dB");
  // A louder value shows at once.
  readout.SetPeak(-6.0f);
  EXPECT_EQ(Text(), L"-6.0 dB");
  EXPECT_FLOAT_EQ(readout.GetHeldPeak(), -6.0f);
}

TEST_F(PeakmeterReadout, AboveZeroTurnsRedAndTheNextShownValueRestoresTheColour) {
  readout.SetPeak(-1.0f);
  EXPECT_EQ(readout.GetTextColorForState(1), RGB(10, 20, 30));
  readout.SetPeak(0.4f);
  EXPECT_EQ(Text(), L"0.4 dB");
  EXPECT_TRUE(readout.IsClipping());
  EXPECT_EQ(readout.GetTextColorForState(1), RGB(255, 0, 0));
  readout.SetPeak(1.5f);  // still clipping: the saved colour stays the original
  Tick(1001);
  readout.SetPeak(0.0f);
  EXPECT_EQ(Text(), L"0.0 dB");
  EXPECT_FALSE(readout.IsClipping());
  EXPECT_EQ(readout.GetTextColorForState(1), RGB(10, 20, 30));
}

TEST_F(PeakmeterReadout, DestroyStopsItsTimer) {
  readout.SetPeak(-20.0f);
  EXPECT_EQ(readout.GetTimerId(), 1);
  readout.DestroyWindow();
  EXPECT_EQ(readout.GetTimerId(), -1);
}

}  // namespace
