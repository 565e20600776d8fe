/*
 * Checks the encoder layer's helpers that work on a raw settings block, then the conversion of
 * floats to 16-bit samples. Most tests fill a block with a known byte, plant or read 32-bit values
 * at fixed byte offsets and compare them with what the static CAudioEncoder functions return or
 * store. Type routines live in a process-wide registry, so the test that builds encoders empties
 * it first and takes its own entry out again. The current ACM bit rate outlives a single block
 * too, which makes the order of calls in the ACM test matter.
 */
#include "conversion/AudioEncoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "conversion/Encoders.h"

namespace {

// The fill byte reaches the whole block before the type is set, so a later check can tell what a
// call wrote from what it left alone: a byte still at 0x77 was not touched.
EncoderSettings Filled(int type, BYTE fill) {
  EncoderSettings s;
  std::memset(&s, fill, sizeof(s));
  s.type = type;
  return s;
}
// Offsets count from the start of the block, not from params. Copying with memcpy reads the value
// without requiring the address to be aligned for an int32_t.
int32_t At(const EncoderSettings& s, int offset) {
  int32_t v;
  std::memcpy(&v, reinterpret_cast<const BYTE*>(&s) + offset, 4);
  return v;
}
void Put(EncoderSettings& s, int offset, int32_t v) { std::memcpy(reinterpret_cast<BYTE*>(&s) + offset, &v, 4); }

TEST(EncoderSettingsTest, BitRateIsReadWhereEachTypeKeepsIt) {
  // An offset of -1 marks a type with a constant rate, for which nothing is planted. An expected 0
  // marks a type without a rate.
  struct Case {
    int type, offset, expected;
  } cases[] = {{1, -1, 1411200}, {18, -1, 1441000}, {5, 8, 128000},  {6, 8, 160000},  {8, 8, 64000},
               {19, 8, 192000},  {9, 12, 112000},  {11, 192, 96000}, {13, 308, 88200}, {15, 4, 48000},
               {16, 4, 40000},   {17, 4, 32000},   {2, 8, 0},        {0, 8, 0},        {-3, 8, 0}};
  for (const Case& c : cases) {
    EncoderSettings s = Filled(c.type, 0x5A);
    // Where 0 is expected, 12345 is planted instead, so the answer 0 shows that types 2, 0 and -3
    // do not take the number stored there.
    if (c.offset >= 0) Put(s, c.offset, c.expected ? c.expected : 12345);
    EXPECT_EQ(CAudioEncoder::GetBitrate(&s), c.expected) << "type " << c.type;
  }
}

TEST(EncoderSettingsTest, DefaultsOfReservedAndKeptTypes) {
  EncoderSettings s = Filled(3, 0x77);
  CAudioEncoder::InitDefaultSettings(12, &s);
  EXPECT_EQ(s.type, 12);
  for (BYTE b : s.params) ASSERT_EQ(b, 0);

  s = Filled(3, 0x77);
  CAudioEncoder::InitDefaultSettings(16, &s);
  EXPECT_EQ(s.type, 16);
  for (BYTE b : s.params) ASSERT_EQ(b, 0x77);

  s = Filled(3, 0x77);
  CAudioEncoder::InitDefaultSettings(4, &s);
  EXPECT_EQ(s.type, 4);
  for (BYTE b : s.params) ASSERT_EQ(b, 0);

  s = Filled(3, 0x77);
  CAudioEncoder::InitDefaultSettings(15, &s);
  EXPECT_EQ(s.type, 15);
  EXPECT_EQ(At(s, 4), 96000);
  EXPECT_EQ(At(s, 8), 2);
  EXPECT_EQ(At(s, 12), 2);
  EXPECT_EQ(At(s, 16), 0);
  // The block is not refilled here: type 17 starts from what type 15 left, and the 96000 at offset
  // 4 has to become 56000.
  CAudioEncoder::InitDefaultSettings(17, &s);
  EXPECT_EQ(At(s, 4), 56000);
}

TEST(EncoderSettingsTest, AcmDefaultsArePcmAndSetBitrateWithoutBlockOnlyMovesTheCurrentRate) {
  EncoderSettings s = Filled(0, 0x33);
  CAudioEncoder::InitDefaultSettings(13, &s);
  const auto* src = reinterpret_cast<const WAVEFORMATEX*>(reinterpret_cast<const BYTE*>(&s) + 4);
  // The source format starts at 4 and takes the 18 packed bytes of a WAVEFORMATEX, so the
  // destination format follows at 4 + 18 = 22. Both pointers look into s and show later changes to
  // it.
  const auto* dst = reinterpret_cast<const WAVEFORMATEX*>(reinterpret_cast<const BYTE*>(&s) + 22);
  EXPECT_EQ(src->wFormatTag, 1);
  // 44100 frames of 4 bytes make 176400 bytes per second; times 8 that is the 1411200 bit/s
  // expected at offset 308.
  EXPECT_EQ(src->nAvgBytesPerSec, 176400u);
  EXPECT_EQ(dst->nBlockAlign, 4);
  EXPECT_EQ(dst->cbSize, 0);
  EXPECT_EQ(At(s, 296), 0);
  EXPECT_EQ(At(s, 308), 1411200);
  EXPECT_EQ(CAudioEncoder::GetBitrateByIndex(13, 7), 1411200);

  // Without a block the call moves just the current rate that index lookups report, to 64000,
  // while the block keeps 1411200. The lookup above therefore has to come before this call.
  EXPECT_EQ(conversion::AcmSetBitrate(64000, nullptr), 0);
  EXPECT_EQ(CAudioEncoder::GetBitrateByIndex(13, 0), 64000);
  EXPECT_EQ(At(s, 308), 1411200);
  // The result is 0 although the block's rate does change, so for type 13 the return value does
  // not tell whether a rate was stored.
  EXPECT_EQ(CAudioEncoder::SetBitrate(32000, &s), 0);
  EXPECT_EQ(At(s, 308), 32000);

  CAudioEncoder::InitDefaultSettings(13, &s, TRUE);
  EXPECT_EQ(dst->wFormatTag, 85);
  EXPECT_EQ(dst->nSamplesPerSec, 22050u);
  EXPECT_EQ(dst->nAvgBytesPerSec, 7000u);
  EXPECT_EQ(dst->cbSize, 12);
}

TEST(EncoderSettingsTest, AacSetBitrateTakesThePresetWithMostChannels) {
  EncoderSettings s = Filled(15, 0);
  Put(s, 12, 0);
  Put(s, 16, 1);
  EXPECT_EQ(CAudioEncoder::SetBitrate(48000, &s), 1);
  EXPECT_EQ(At(s, 4), 48000);
  EXPECT_EQ(At(s, 8), 2);
  EXPECT_EQ(At(s, 12), 2);
  EXPECT_EQ(At(s, 16), 0);
  // A rate that is not in the list is refused, and the comparison over the whole block shows that
  // a refusal changes no byte.
  const EncoderSettings before = s;
  EXPECT_EQ(CAudioEncoder::SetBitrate(50000, &s), 0);
  EXPECT_EQ(std::memcmp(&before, &s, sizeof(s)), 0);
  EXPECT_EQ(CAudioEncoder::SetBitrate(24000, &s), 1);
  EXPECT_EQ(At(s, 8), 1);  // 24000 is mono only for AAC LC

  EncoderSettings p = Filled(17, 0);
  EXPECT_EQ(CAudioEncoder::SetBitrate(20000, &p), 1);
  EXPECT_EQ(At(p, 4), 20000);
  EXPECT_EQ(At(p, 8), 1);
  EXPECT_EQ(CAudioEncoder::SetBitrate(112000, &p), 0);

  EncoderSettings w = Filled(1, 9), f = Filled(18, 9), u = Filled(7, 9);
  EXPECT_EQ(CAudioEncoder::SetBitrate(1, &w), 1);
  EXPECT_EQ(CAudioEncoder::SetBitrate(1, &f), 1);
  EXPECT_EQ(CAudioEncoder::SetBitrate(1, &u), 0);
}

TEST(EncoderSettingsTest, BitRateLists) {
  EXPECT_EQ(CAudioEncoder::GetBitrateCount(15), 14);
  EXPECT_EQ(CAudioEncoder::GetBitrateCount(17), 13);
  EXPECT_EQ(CAudioEncoder::GetBitrateCount(1), 1);
  EXPECT_EQ(CAudioEncoder::GetBitrateCount(18), 1);
  EXPECT_EQ(CAudioEncoder::GetBitrateCount(13), 1);
  EXPECT_EQ(CAudioEncoder::GetBitrateCount(12), 0);
  EXPECT_EQ(CAudioEncoder::GetBitrateByIndex(15, 0), 24000);
  EXPECT_EQ(CAudioEncoder::GetBitrateByIndex(15, 13), 256000);
  EXPECT_EQ(CAudioEncoder::GetBitrateByIndex(15, 14), 0);
  EXPECT_EQ(CAudioEncoder::GetBitrateByIndex(15, -1), 0);
  EXPECT_EQ(CAudioEncoder::GetBitrateByIndex(17, 12), 96000);
  // The index is ignored for type 1: its count is 1, yet index 5 still gives the constant rate.
  // Type 15 in contrast answers 0 outside 0 to 13.
  EXPECT_EQ(CAudioEncoder::GetBitrateByIndex(1, 5), 1411200);
  EXPECT_EQ(CAudioEncoder::GetBitrateByIndex(18, 0), 1441000);
  // The text starts non-empty so that the check below proves the call clears it.
  CString text = L"stale";
  EXPECT_EQ(CAudioEncoder::GetBitrateEntry(15, 2, text), 40000);
  EXPECT_TRUE(text.IsEmpty());
}

TEST(EncoderSettingsTest, TypeNames) {
  struct Case {
    int type;
    const wchar_t* name;
  } cases[] = {{0, L"no encoder selected"},       {1, L"Wavefile (*.WAV)"},
               {4, L"MP3 Standard (*.mp3)"},     {5, L"MP3 L.A.M.E. (*.mp3)"},
               {13, L"Microsoft ACM (*.WAV)"},   {15, L"AAC (*.MP4/*.AAC)"},
               {17, L"AAC PLUS (*.MP4)"},        {18, L"Free Lossless Audio (*.FLAC)"},
               {19, L"mp3 [LAME] (*.mp3)"}, {7, L"unknown encoder"},
               {16, L"unknown encoder"},         {12, L"unknown encoder"},
               {-1, L"unknown encoder"}};
  for (const Case& c : cases) {
    CString text;
    EXPECT_TRUE(CAudioEncoder::GetTypeName(text, c.type));
    EXPECT_STREQ(text.GetString(), c.name) << c.type;
  }
}

// A registered type answers through its routines; without them it offers
// nothing.
int g_created = 0;
class FakeEncoder : public CAudioEncoder {
 public:
  BOOL Open(LPCWSTR, CContentInfo*, const BYTE*, const WAVEFORMATEX*) override { return TRUE; }
  BOOL Close() override { return TRUE; }
  BOOL Encode(const BYTE*, DWORD) override { return TRUE; }
  int GetType() override { return eEncLame; }
};

TEST(EncoderSettingsTest, EncodersByTypeAndUnavailableTypes) {
  // None of the encoders an earlier case of the program registered.
  conversion::UnregisterEncoders();
  std::unique_ptr<CAudioEncoder> wave(CAudioEncoder::Create(1));
  ASSERT_NE(wave, nullptr);
  EXPECT_EQ(wave->GetType(), 1);
  // Types 5, 15 and 13 are refused here because the registry was emptied above; type 1 needs no
  // registration.
  for (int type : {0, 4, 12, 16, 2, 20, 5, 15, 13})
    EXPECT_EQ(CAudioEncoder::Create(type), nullptr) << type;
  EXPECT_EQ(CAudioEncoder::GetBitrateCount(5), 0);
  EncoderSettings s = Filled(5, 0x11);
  CAudioEncoder::InitDefaultSettings(5, &s);
  EXPECT_EQ(s.params[0], 0x11);
  EXPECT_EQ(CAudioEncoder::SetBitrate(128000, &s), 0);
  EXPECT_FALSE(CAudioEncoder::ShowOptionsDialog(nullptr, &s));

  // The registry is given a pointer to this table, so it is static and outlives the test body.
  static const EncoderTypeRoutines lame = [] {
    EncoderTypeRoutines r;
    r.initDefaults = [](BYTE* p) { std::memset(p, 0, 320); p[4] = 0x80; };
    r.bitrateCount = [] { return 18; };
    r.bitrateByIndex = [](int i) { return i == 3 ? 32000 : 0; };
    r.create = []() -> CAudioEncoder* { ++g_created; return new FakeEncoder(); };
    return r;
  }();
  CAudioEncoder::RegisterType(5, &lame);
  CAudioEncoder::InitDefaultSettings(5, &s);
  EXPECT_EQ(s.type, 5);
  EXPECT_EQ(s.params[0], 0);
  EXPECT_EQ(s.params[4], 0x80);
  EXPECT_EQ(CAudioEncoder::GetBitrateCount(5), 18);
  EXPECT_EQ(CAudioEncoder::GetBitrateByIndex(5, 3), 32000);
  std::unique_ptr<CAudioEncoder> made(CAudioEncoder::Create(5));
  EXPECT_NE(made, nullptr);
  EXPECT_EQ(g_created, 1);
  // Registering null takes the type out again; otherwise later tests would still get the fake
  // encoder for type 5.
  CAudioEncoder::RegisterType(5, nullptr);
  EXPECT_EQ(CAudioEncoder::Create(5), nullptr);
}

TEST(EncoderSettingsTest, ShowOptionsDialogWithoutDialogs) {
  EncoderSettings s = Filled(1, 0);
  EXPECT_TRUE(CAudioEncoder::ShowOptionsDialog(nullptr, &s));
  s.type = 11;
  EXPECT_FALSE(CAudioEncoder::ShowOptionsDialog(nullptr, &s));
  s.type = 13;
  EXPECT_TRUE(CAudioEncoder::ShowOptionsDialog(nullptr, &s));
  s.type = 42;
  EXPECT_FALSE(CAudioEncoder::ShowOptionsDialog(nullptr, &s));
}

}  // namespace

#include "conversion/detail/Pcm16.h"

namespace {

// The scale is 32767 on both sides, so -1.0 gives -32767 and -32768 is reached only by clamping:
// -1.01 x 32767 is about -33095. 0.5 gives 16383.5, cut to 16383 where rounding would give 16384.
TEST(Pcm16Test, FloatsAreScaledClampedAndTruncatedTowardZero) {
  struct Case {
    float unit;
    int16_t expected;
  } cases[] = {{0.0f, 0},          {1.0f, 32767},    {1.5f, 32767},    {-1.0f, -32767}, {-1.01f, -32768},
               {-7.0f, -32768},    {0.5f, 16383},    {-0.5f, -16383},  {1e-5f, 0},      {-1e-5f, 0}};
  for (const Case& c : cases) EXPECT_EQ(conversion_detail::UnitFloatToPcm16(c.unit), c.expected) << c.unit;
  struct Scaled {
    float value;
    int16_t expected;
  } scaled[] = {{40000.0f, 32767}, {-40000.0f, -32768}, {1.9f, 1}, {-1.9f, -1}, {32767.5f, 32767}, {-32768.0f, -32768}};
  for (const Scaled& c : scaled) EXPECT_EQ(conversion_detail::ScaledFloatToPcm16(c.value), c.expected) << c.value;
}

}  // namespace
