/*
 * Runs generated tones and hand-made sample blocks through the equaliser's float and 16-bit
 * sections and compares the result with the response computed from the same coefficients or with
 * known samples. A section keeps its coefficients and both channels' histories in one float array,
 * and a filter call changes the samples in place and the histories with them. Tests therefore copy
 * a section before running it when they need the same starting state twice. The cascade tests pair
 * an array of sections with an array of band records by index and also check how histories are
 * cleaned around a block.
 */
#include "playback/EqSections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "playback/tests/EqTestDesign.h"

namespace {

using eqtest::kPi;

// Copies the bits instead of computing a value, so a test can choose the exact NaN pattern, its
// sign included.
float FromBits(uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// Samples are interleaved, and each channel is shifted by one radian against the one before, so
// the channels carry different samples and a mix-up between them shows in sample comparisons.
std::vector<float> Sine(int frames, double frequency, double amplitude, int channels = 2) {
  std::vector<float> v(size_t(frames) * channels);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      v[size_t(i) * channels + c] = float(amplitude * std::sin(2.0 * kPi * frequency * i / 44100.0 + c));
  return v;
}

// RMS of one channel over the second half of the block (past the settling).
double Rms(const std::vector<float>& v, int channels, int channel) {
  const size_t frames = v.size() / channels;
  double sum = 0;
  size_t n = 0;
  for (size_t i = frames / 2; i < frames; ++i, ++n) sum += double(v[i * channels + channel]) * v[i * channels + channel];
  // A sine of amplitude A has an RMS of A / √2, so the tests divide by that to get the gain: for
  // amplitude 0.25 the unfiltered level is about 0.177.
  return std::sqrt(sum / double(n));
}

TEST(EqSections, PeakingMixWeights) {
  // a = b = 1/2 passes the input; a = 1, b = 0 passes x + p with p the
  // second-order allpass, whose magnitude is 1 at every frequency.
  EqSection s = eqtest::Peaking(1.0, 1000, 200);
  s.v[EqSection::ePeakA] = 0.5f;
  s.v[EqSection::ePeakB] = 0.5f;
  auto block = Sine(4410, 700, 0.5);
  const auto in = block;
  FilterPeak(&s, block.data(), 4410, 2, 2);
  for (size_t i = 0; i < block.size(); ++i) ASSERT_NEAR(block[i], in[i], 1e-6) << i;

  EqSection sum = eqtest::Peaking(1.0, 1000, 200);
  sum.v[EqSection::ePeakA] = 1.0f;
  sum.v[EqSection::ePeakB] = 0.0f;
  for (double f : {1000.0, 200.0, 5000.0}) {
    // A fresh copy for each tone, as the histories left by one frequency would otherwise run into
    // the next.
    EqSection run = sum;
    auto tone = Sine(44100, f, 0.25);
    FilterPeak(&run, tone.data(), 44100, 2, 2);
    EXPECT_NEAR(Rms(tone, 2, 0) / (0.25 / std::sqrt(2.0)), eqtest::PeakResponse(sum, f), 0.01) << f;
  }
}

TEST(EqSections, PeakingResponseFollowsTheTransferFunction) {
  for (double gain : {2.0, 0.5}) {
    const EqSection design = eqtest::Peaking(gain, 3000, 600);
    for (double f : {100.0, 1500.0, 2700.0, 3000.0, 3300.0, 8000.0}) {
      EqSection s = design;
      // One second of tone, so Rms measures the last half second. Each of these frequencies makes
      // a whole number of cycles in it, 50 at 100 Hz, so no cut cycle bends the level.
      auto tone = Sine(44100, f, 0.2);
      FilterPeak(&s, tone.data(), 44100, 2, 2);
      const double want = eqtest::PeakResponse(design, f);
      EXPECT_NEAR(Rms(tone, 2, 0) / (0.2 / std::sqrt(2.0)), want, 0.01 * want) << gain << " at " << f;
      EXPECT_NEAR(Rms(tone, 2, 1) / (0.2 / std::sqrt(2.0)), want, 0.01 * want) << gain << " at " << f;
    }
    // Checks the reference itself: at its centre frequency the computed response must equal the
    // gain asked for. Otherwise filter and formula could agree on a wrong design.
    EXPECT_NEAR(eqtest::PeakResponse(design, 3000), gain, 1e-3);
  }
}

TEST(EqSections, ShelvesFollowTheirTransferFunctions) {
  for (bool high : {false, true}) {
    // Both shelves use the same coefficients; which side is changed depends on the filter function
    // alone.
    const EqSection design = eqtest::Shelving(1.5, 1000);
    for (double f : {50.0, 500.0, 1000.0, 2000.0, 10000.0}) {
      EqSection s = design;
      auto tone = Sine(44100, f, 0.2);
      if (high)
        FilterHighDamping(&s, tone.data(), 44100, 2, 2);
      else
        FilterLowDamping(&s, tone.data(), 44100, 2, 2);
      const double want = eqtest::ShelfResponse(design, f, high);
      EXPECT_NEAR(Rms(tone, 2, 0) / (0.2 / std::sqrt(2.0)), want, 0.01 * want) << high << " at " << f;
    }
  }
  // A shelf of amount 0 is the input scale alone.
  EqSection flat = eqtest::Shelving(0.0, 1000);
  flat.v[EqSection::eScale] = 0.75f;
  auto block = Sine(1000, 440, 0.5);
  const auto in = block;
  FilterLowDamping(&flat, block.data(), 1000, 2, 2);
  for (size_t i = 0; i < block.size(); ++i) ASSERT_NEAR(block[i], 0.75f * in[i], 1e-6) << i;
}

TEST(EqSections, HistoriesCarryAcrossBlocks) {
  for (int type : {0, 1, 2}) {
    EqSection a = type == 0 ? eqtest::Peaking(3.0, 2000, 400) : eqtest::Shelving(2.0, 800);
    // Copied before either one runs, so both start from the same histories.
    EqSection b = a;
    auto whole = Sine(3000, 1234, 0.3);
    auto pieces = whole;
    auto run = [type](EqSection* s, float* p, int frames) {
      if (type == 0) FilterPeak(s, p, frames, 2, 2);
      if (type == 1) FilterLowDamping(s, p, frames, 2, 2);
      if (type == 2) FilterHighDamping(s, p, frames, 2, 2);
    };
    run(&a, whole.data(), 3000);
    run(&b, pieces.data(), 1000);
    // Frame 1000 of a two-channel block starts at sample 2000. If the histories were lost between
    // the calls, the outputs would part from here on.
    run(&b, pieces.data() + 2000, 2000);
    for (size_t i = 0; i < whole.size(); ++i) ASSERT_NEAR(whole[i], pieces[i], 1e-6) << type << " " << i;
  }
}

TEST(EqSections, OneChannelOfAnInterleavedBlock) {
  EqSection s = eqtest::Peaking(4.0, 1000, 300);
  auto block = Sine(2000, 1000, 0.1);
  const auto in = block;
  // One channel with a stride of 2 filters the even samples. The odd ones must stay bit for bit
  // the same, hence the exact comparison.
  FilterPeak(&s, block.data(), 2000, 1, 2);
  for (size_t i = 1; i < block.size(); i += 2) ASSERT_EQ(block[i], in[i]);
  EXPECT_NEAR(Rms(block, 2, 0) / (0.1 / std::sqrt(2.0)), 4.0, 0.05);
  // Without stride 2 the samples are consecutive.
  EqSection m = eqtest::Peaking(4.0, 1000, 300);
  auto mono = Sine(2000, 1000, 0.1, 1);
  FilterPeak(&m, mono.data(), 2000, 1, 1);
  EXPECT_NEAR(Rms(mono, 1, 0) / (0.1 / std::sqrt(2.0)), 4.0, 0.05);
}

TEST(EqSections, SixteenBitSectionsRoundAndClamp) {
  EqSection s = eqtest::Peaking(4.0, 1000, 300);
  std::vector<int16_t> block(2 * 8820);
  for (int i = 0; i < 8820; ++i)
    block[size_t(2 * i)] = block[size_t(2 * i + 1)] = int16_t(20000 * std::sin(2 * kPi * 1000 * i / 44100.0));
  // At the centre frequency the gain of 4 would lift the peak of 20000 to 80000, so both ends must
  // stop at the 16-bit limits instead of wrapping round. The first half is left out while the
  // filter settles.
  FilterPeak16(&s, block.data(), 8820, 2, 2);
  int top = 0, bottom = 0;
  for (size_t i = block.size() / 2; i < block.size(); ++i) {
    top = std::max<int>(top, block[i]);
    bottom = std::min<int>(bottom, block[i]);
  }
  EXPECT_EQ(top, 32767);
  EXPECT_EQ(bottom, -32768);
  // Identity weights with a scale of 1: the output is the input, rounded.
  EqSection same = eqtest::Peaking(1.0, 1000, 300);
  same.v[EqSection::ePeakA] = same.v[EqSection::ePeakB] = 0.5f;
  same.v[EqSection::eScale] = 0.5f;
  std::vector<int16_t> odd = {3, -3, 5, -5, 7, 7};
  FilterPeak16(&same, odd.data(), 3, 2, 2);
  // The telling case is 5: half of it is 2.5, which goes down to 2, where rounding halves away
  // from zero would give 3.
  EXPECT_EQ(odd, (std::vector<int16_t>{2, -2, 2, -2, 4, 4}));  // 1.5 and 3.5 round to even
  EqSection shelf = eqtest::Shelving(3.0, 5000);
  // A constant block is the lowest frequency there is, so the low shelf lifts it in full and the
  // settled end runs into the upper limit.
  std::vector<int16_t> loud(2000, 20000);
  FilterLowDamping16(&shelf, loud.data(), 1000, 2, 2);
  EXPECT_EQ(loud.back(), 32767);
}

TEST(EqSections, FlushingTinySamples) {
  std::vector<float> a(12, 0.0f);
  a[8] = 1e-40f;
  // When the first eight samples are exact zeros, the call returns 8 at once and leaves the rest
  // unread. A result of 8 thus means a silent block just when eight samples were asked for.
  EXPECT_EQ(FlushTinySamples(a.data(), 12, 1), 8);
  EXPECT_EQ(a[8], 1e-40f);  // only the first eight were looked at

  std::vector<float> b = {1e-40f, 0.5f, 0.0f, 0.25f, 0.1f, 0.1f, 0.1f, 0.1f, 1e-20f, FromBits(0x7FC00000u), 0.0f, 2.0f};
  // One non-zero value among the first eight makes it go through the whole block. Tiny values and
  // NaNs become zero, and the result counts the zeros found together with those it made.
  EXPECT_EQ(FlushTinySamples(b.data(), 12, 1), 5);  // 1e-40, the zero, 1e-20, the NaN, the later zero
  EXPECT_EQ(b[0], 0.0f);
  EXPECT_EQ(b[8], 0.0f);
  EXPECT_EQ(b[9], 0.0f);
  EXPECT_EQ(b[11], 2.0f);
  // 2^-47 is the first value that is not tiny.
  std::vector<float> c = {std::ldexp(1.0f, -47), std::ldexp(1.0f, -48)};
  EXPECT_EQ(FlushTinySamples(c.data(), 2, 1), 1);
  EXPECT_EQ(c[0], std::ldexp(1.0f, -47));
  EXPECT_EQ(c[1], 0.0f);
  // Every stride-th sample only.
  std::vector<float> d = {1e-40f, 1e-40f, 1e-40f, 1e-40f};
  // The count is the number of samples visited, not the length of the array: two samples at stride
  // 2 are d[0] and d[2].
  EXPECT_EQ(FlushTinySamples(d.data(), 2, 2), 2);
  EXPECT_EQ(d[1], 1e-40f);
  EXPECT_EQ(d[2], 0.0f);
}

TEST(EqSections, InvalidHistoriesAreClearedBeforeTheSectionRuns) {
  EqSection sections[2] = {eqtest::Peaking(2.0, 1000, 200), eqtest::Shelving(1.0, 500)};
  const EqBandRecord bands[2] = {{6.0f, 1000, 5, 0}, {3.0f, 500, 1, 1}};
  // The histories feed back into the output, so one NaN left here would spread to all later
  // samples of that channel. This pattern has the sign bit set, as x86 produces it for an invalid
  // operation.
  sections[0].v[EqSection::eRightP1] = FromBits(0xFFC00000u);
  sections[1].v[EqSection::eLeftX1] = FromBits(0xFFC00000u);
  EXPECT_TRUE(HasNaNState(&sections[0]));
  EXPECT_TRUE(HasNaNState(&sections[1]));
  auto block = Sine(512, 800, 0.3);
  RunEqCascadeFloat(sections, bands, 2, block.data(), 512, 2, 2);
  for (float f : block) ASSERT_TRUE(std::isfinite(f));
  EXPECT_FALSE(HasNaNState(&sections[0]));
  EXPECT_FALSE(HasNaNState(&sections[1]));
  // The positive NaN is not the invalid value.
  EqSection p = eqtest::Peaking(2.0, 1000, 200);
  // Differs from the pattern above in the sign bit alone, and the check does not report it.
  p.v[EqSection::eLeftX2] = FromBits(0x7FC00000u);
  EXPECT_FALSE(HasNaNState(&p));
}

TEST(EqSections, ResettingStates) {
  EqSection s[2];
  for (auto& one : s)
    for (int i = 0; i < 14; ++i) one.v[i] = (i % 2) ? 0.5f : 1e-13f;  // 1e-13 is below 2^-39
  // With a last argument of 1, the first channel's histories, slots 6, 7, 10 and 11, are cleared
  // whatever they hold. The other channel loses its tiny values only.
  ResetEqStates(s, 2, 1);
  for (const auto& one : s) {
    for (int slot : {6, 7, 10, 11}) EXPECT_EQ(one.v[slot], 0.0f) << slot;
    EXPECT_EQ(one.v[8], 0.0f);   // tiny, cleaned
    EXPECT_EQ(one.v[9], 0.5f);   // kept
    EXPECT_EQ(one.v[12], 0.0f);
    EXPECT_EQ(one.v[13], 0.5f);
    EXPECT_EQ(one.v[0], 1e-13f);  // coefficients are not histories
  }
  // With 2 the second channel is cleared as well, so the 0.5 in slot 9 goes. The section count of
  // 1 leaves the second section as it was.
  ResetEqStates(s, 1, 2);
  EXPECT_EQ(s[0].v[9], 0.0f);
  EXPECT_EQ(s[1].v[9], 0.5f);
}

TEST(EqSections, CascadeRunsTheBandsInOrderAndSkipsFlatOnes) {
  EqSection sections[3] = {eqtest::Peaking(2.0, 2000, 500), eqtest::Peaking(3.0, 400, 100),
                           eqtest::Shelving(1.0, 6000)};
  // The last field selects the filter, 0 for the peak and 2 for the high shelf. A first field of 0
  // marks a flat band, which is skipped although its section is designed with a gain of 3.
  const EqBandRecord bands[3] = {{6.0f, 2000, 4, 0}, {0.0f, 400, 4, 0}, {3.0f, 6000, 1, 2}};
  EqSection one = sections[0], three = sections[2];
  const EqSection untouched = sections[1];
  auto block = Sine(4096, 3000, 0.2);
  auto by_hand = block;
  RunEqCascadeFloat(sections, bands, 3, block.data(), 4096, 2, 2);
  FilterPeak(&one, by_hand.data(), 4096, 2, 2);
  FilterHighDamping(&three, by_hand.data(), 4096, 2, 2);
  for (size_t i = 0; i < block.size(); ++i) ASSERT_NEAR(block[i], by_hand[i], 1e-6) << i;
  // The skipped section must be unchanged as a whole, its histories included.
  EXPECT_EQ(std::memcmp(&sections[1], &untouched, sizeof(EqSection)), 0);

  std::vector<int16_t> b16(2 * 2048), h16;
  for (size_t i = 0; i < b16.size(); ++i) b16[i] = int16_t(8000 * std::sin(0.05 * double(i)));
  h16 = b16;
  EqSection s16[3] = {eqtest::Peaking(2.0, 2000, 500), eqtest::Peaking(3.0, 400, 100), eqtest::Shelving(1.0, 6000)};
  EqSection o16 = s16[0], t16 = s16[2];
  RunEqCascade16(s16, bands, 3, b16.data(), 2048, 2);
  FilterPeak16(&o16, h16.data(), 2048, 2, 2);
  FilterHighDamping16(&t16, h16.data(), 2048, 2, 2);
  // Exact equality holds because both ways round to 16 bits after each section; with that rounding
  // in between, another order could change single samples.
  EXPECT_EQ(b16, h16);
}

TEST(EqSections, ASilentChannelStartsTheNextBlockClean) {
  // With a = b the output is the scaled input whatever the allpass holds, so
  // a silent right input gives a silent right output while its allpass
  // history still rings; the cascade then clears that history.
  auto ringing = [] {
    EqSection s = eqtest::Peaking(1.0, 1000, 200);
    s.v[EqSection::ePeakA] = s.v[EqSection::ePeakB] = 0.5f;
    s.v[EqSection::eScale] = 1e-5f;
    for (int slot : {6, 7, 8, 9, 10, 11, 12, 13}) s.v[slot] = 0.5f;
    return s;
  };
  const EqBandRecord bands[1] = {{6.0f, 1000, 5, 0}};
  // The right channel's history is cleared when the number of zeros counted equals the frames.
  // Eight zeros in 8 frames match. With 64 frames, a tiny first value forces the full count of 64,
  // which matches too, while exact zeros stop the count at 8 and the history stays.
  struct Case {
    int frames;
    bool tinyFirst;  // the right channel's first output is tiny
    bool cleared;
  } cases[] = {
      {8, false, true},     // eight exact zeros: all of the block
      {64, true, true},     // flushing the tiny value makes the whole block counted
      {64, false, false},   // only the first eight exact zeros are counted
  };
  for (const auto& c : cases) {
    EqSection sections[1] = {ringing()};
    std::vector<float> block(size_t(c.frames) * 2, 0.0f);
    for (int i = 0; i < c.frames; ++i) block[size_t(2 * i)] = 0.25f;
    // 1e-10 lies above the limit of 2^-47, about 7.1e-15, but the scaled output of 1e-15 lies
    // below it and is flushed to zero.
    if (c.tinyFirst) block[1] = 1e-10f;  // not tiny itself; scaled by 1e-5 it is
    RunEqCascadeFloat(sections, bands, 1, block.data(), c.frames, 2, 2);
    for (int i = 0; i < c.frames; ++i) ASSERT_EQ(block[size_t(2 * i + 1)], 0.0f);
    const float* v = sections[0].v;
    const bool rightClear = v[8] == 0 && v[9] == 0 && v[12] == 0 && v[13] == 0;
    EXPECT_EQ(rightClear, c.cleared) << c.frames << " " << c.tinyFirst;
    // The left input of 0.25 comes out as 2.5e-6, which is not tiny, so the left channel is not
    // silent and must keep its histories in all three cases.
    EXPECT_NE(v[EqSection::eLeftX1], 0.0f);
    EXPECT_NE(v[EqSection::eLeftP1], 0.0f);
  }
}

}  // namespace
