// The gogo MP3 type without its library: the defaults, the lists, the
// bit-rate rule by MPEG class, and that it answers as not available.
#include "conversion/GogoMP3Encoder.h"

#include <gtest/gtest.h>

#include <cstring>

#include "conversion/EncsSetProc.h"
#include "conversion/Encoders.h"
#include "media/detail/AudioEncoder.h"

namespace {

int32_t At(const BYTE* p, int offset) {
  int32_t v;
  std::memcpy(&v, p + offset, 4);
  return v;
}

struct RateCase {
  int rate;
  int sampleRate;
  int wantSampleRate;
  int wantRate;
};

TEST(GogoMP3Encoder, DefaultsListsAndTheBitRateRule) {
  conversion::RegisterEncoders();
  CEncsSetProc::SetCurrentSet(0);
  CEncsSetProc::Reset(eEncGogo);
  EncoderSettings s{};
  CAudioEncoder::InitDefaultSettings(eEncGogo, &s);
  EXPECT_EQ(At(s.params, gogo_block::kSampleRate), 44100);
  EXPECT_EQ(At(s.params, gogo_block::kBitRate), 192000);
  EXPECT_EQ(At(s.params, gogo_block::kReserved), 2);
  EXPECT_EQ(At(s.params, gogo_block::kMode), 1);
  EXPECT_EQ(At(s.params, gogo_block::kPsychoAcoustic), 1);
  EXPECT_EQ(At(s.params, gogo_block::kLowPass), 1);
  EXPECT_EQ(At(s.params, gogo_block::kVbr), 0);
  EXPECT_TRUE(CEncsSetProc::IsToSave(eEncGogo));
  EXPECT_EQ(CAudioEncoder::GetBitrateCount(eEncGogo), 18);
  EXPECT_EQ(CGogoMP3Encoder::GetBitrateAt(12), 144000);
  EXPECT_EQ(CGogoMP3Encoder::GetSampleRateCount(), 6);
  EXPECT_EQ(CGogoMP3Encoder::GetSampleRateAt(5), 48000);
  EXPECT_EQ(CGogoMP3Encoder::GetSampleRateAt(6), 0);

  const RateCase cases[] = {
      {128000, 22050, 44100, 128000},  // class 1 doubles below 32000
      {128000, 44100, 44100, 128000},
      {64000, 44100, 22050, 64000},    // class 0 halves from 32000
      {144000, 32000, 16000, 144000},
      {64000, 22050, 22050, 64000},
      {33000, 44100, 44100, 192000},   // not listed: unchanged
  };
  for (const RateCase& c : cases) {
    SCOPED_TRACE(c.rate);
    EncoderSettings t = s;
    std::memcpy(t.params + gogo_block::kSampleRate, &c.sampleRate, 4);
    EXPECT_TRUE(CGogoMP3Encoder::SetBitrate(c.rate, t.params));
    EXPECT_EQ(At(t.params, gogo_block::kSampleRate), c.wantSampleRate);
    EXPECT_EQ(At(t.params, gogo_block::kBitRate), c.wantRate);
  }
  EXPECT_FALSE(CGogoMP3Encoder::SetBitrate(64000, nullptr));
  // No library, no encoder.
  EXPECT_FALSE(CGogoMP3Encoder::IsAvailable());
  EXPECT_EQ(CAudioEncoder::Create(eEncGogo), nullptr);
  conversion::UnregisterEncoders();
}

}  // namespace
