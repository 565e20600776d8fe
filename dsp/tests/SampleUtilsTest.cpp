// In-place sample conversions, the Hamming window, the band-activity test
// and the offline progress relay.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "dsp/SampleUtils.h"

namespace {

TEST(DspSampleUtils, ShortToFloatInPlace) {
  // The floats overlay the 16-bit samples they come from.
  std::vector<float> storage(6);
  // Six samples fill the first 12 of the 24 bytes. Float 0 lies over samples 0 and 1, so a
  // conversion from the front would destroy sample 1 before reading it. The results below need
  // every sample to be read before a float covers it.
  int16_t* shorts = reinterpret_cast<int16_t*>(storage.data());
  const int16_t values[6] = {-32768, 32767, 0, 1, -1, 16384};
  std::memcpy(shorts, values, sizeof values);
  ShortToFloat(storage.data(), shorts, 6);
  EXPECT_FLOAT_EQ(storage[0], -1.0f);
  EXPECT_FLOAT_EQ(storage[1], 32767.0f / 32768.0f);
  EXPECT_FLOAT_EQ(storage[2], 0.0f);
  EXPECT_FLOAT_EQ(storage[3], 1.0f / 32768.0f);
  EXPECT_FLOAT_EQ(storage[4], -1.0f / 32768.0f);
  EXPECT_FLOAT_EQ(storage[5], 0.5f);
  // A count of zero must leave the floats from the first call as they are.
  ShortToFloat(storage.data(), shorts, 0);  // nothing
  EXPECT_FLOAT_EQ(storage[0], -1.0f);
}

TEST(DspSampleUtils, MonoToStereoInPlace) {
  // The buffer has room for twice the input; just the first three entries are read as mono
  // samples.
  std::vector<int32_t> a = {1, 2, 3, 0, 0, 0};
  MonoToStereo32(a.data(), 3);
  EXPECT_EQ(a, (std::vector<int32_t>{1, 1, 2, 2, 3, 3}));
  std::vector<int16_t> b = {-5, 7, 0, 0};
  MonoToStereo16(b.data(), 2);
  EXPECT_EQ(b, (std::vector<int16_t>{-5, -5, 7, 7}));
}

TEST(DspSampleUtils, HammingWindow) {
  std::vector<float> w(5, -1.0f);
  // The pointer names the window's centre and 1 is the half length, so entries 1 to 3 are written
  // and w[0] keeps its marker.
  FillHammingWindow(w.data() + 2, 1);
  EXPECT_FLOAT_EQ(w[0], -1.0f);
  EXPECT_NEAR(w[1], 0.08f, 1e-6);
  EXPECT_FLOAT_EQ(w[2], 1.0f);
  EXPECT_NEAR(w[3], 0.08f, 1e-6);
  std::vector<float> v(9);
  FillHammingWindow(v.data() + 4, 4);
  for (int i = 1; i <= 4; ++i) {
    EXPECT_NEAR(v[4 + i], 0.54 + 0.46 * std::cos(M_PI * i / 4), 1e-6);
    // Exact equality: both sides of the centre must hold the same float, with no tolerance for
    // separately rounded values.
    EXPECT_EQ(v[4 - i], v[4 + i]);
  }
}

TEST(DspSampleUtils, ActiveBands) {
  struct Band { float gain; float f; float q; int32_t type; };
  Band bands[3] = {{0, 60, 1, 1}, {0, 1000, 1, 0}, {0, 16000, 1, 2}};
  // With zero gain, types 0, 1 and 2 all count as inactive.
  EXPECT_EQ(HasActiveBand(bands, 3), 0);
  bands[1].gain = -0.5f;
  EXPECT_EQ(HasActiveBand(bands, 3), 1);
  bands[1].gain = 0;
  // Type 5 is active even at zero gain; with a count of 2 that band is out of range and the answer
  // returns to 0.
  bands[2].type = 5;
  EXPECT_EQ(HasActiveBand(bands, 3), 1);
  EXPECT_EQ(HasActiveBand(bands, 2), 0);
}

struct Sink : IOfflineProgress {
  std::vector<int> seen;
  bool cancel = false;
  void SetPercent(int p) override { seen.push_back(p); }
  bool IsCancelled() override { return cancel; }
};

TEST(DspSampleUtils, ProgressRelay) {
  Sink sink;
  // 100 of 200 is half of a pass, and a pass is half of the job, hence 25. Flag 0x20 adds the 50
  // of a finished first pass, and 0x40 makes the pass the whole job.
  SetOfflineProgress(0, 200, 1, &sink, 1);
  ReportOfflineProgress(100);  // first half of two passes: 25 %
  SetOfflineProgress(0, 200, 1 | 0x20, &sink, 1);
  ReportOfflineProgress(100);  // second half: 75 %
  SetOfflineProgress(0, 200, 1 | 0x40, &sink, 1);
  ReportOfflineProgress(300);  // one pass, clamped to 100
  EXPECT_EQ(sink.seen, (std::vector<int>{25, 75, 100}));
  // Silent while nothing is active or without the report flag.
  ResetOfflineProgress();
  ReportOfflineProgress(50);
  SetOfflineProgress(0, 200, 0x40, &sink, 1);
  ReportOfflineProgress(50);
  EXPECT_EQ(sink.seen.size(), 3u);
  // A cancel answer clears the run flag.
  sink.cancel = true;
  SetOfflineProgress(0, 200, 1, &sink, 1);
  ReportOfflineProgress(10);
  EXPECT_EQ(DspContinueFlag.load(), 0);
  // The run flag is global, so it is set again for whatever runs next in this process.
  DspContinueFlag.store(1);
  ResetOfflineProgress();
}

}  // namespace
