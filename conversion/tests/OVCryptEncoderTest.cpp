/*
 * Writes encrypted files from generated tones and checks their bytes and what the reader gives
 * back. Samples go through an encoder in pieces, are gathered into units of fixed size and land
 * behind a scrambled 420-byte header, which the tests unscramble to look at single fields.
 * CCryptFile then reads the same file: PCM must come back bit for bit, ADPCM only closely.
 * Encoders must be registered before one is created or default settings are made, so the fixture
 * does that first.
 */
#include "conversion/OVCryptEncoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "conversion/Encoders.h"
#include "conversion/tests/ConversionTestUtil.h"
#include "foundation/CryptFile.h"
#include "foundation/OvcsContainer.h"
#include "media/ContentInfo.h"

namespace {

WAVEFORMATEX Stereo16() {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = 2;
  f.nSamplesPerSec = 44100;
  f.nAvgBytesPerSec = 176400;
  f.nBlockAlign = 4;
  f.wBitsPerSample = 16;
  return f;
}

// Each frame is two 16-bit values, four bytes. The channels differ in pitch and level, so swapped
// channels would not compare equal.
std::string Tone(size_t frames) {
  std::string pcm(frames * 4, '\0');
  auto* v = reinterpret_cast<int16_t*>(pcm.data());
  for (size_t i = 0; i < frames; ++i) {
    v[2 * i] = int16_t(9000 * std::sin(double(i) * 0.05));
    v[2 * i + 1] = int16_t(7000 * std::sin(double(i) * 0.031));
  }
  return pcm;
}

class OVCryptEncoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    conversion::RegisterEncoders();
    dir = convtest::ScratchDir("ovcs");
    std::memset(&settings, 0, sizeof settings);
    CAudioEncoder::InitDefaultSettings(eEncOvs, &settings);
  }
  void TearDown() override { conversion::UnregisterEncoders(); }

  // The piece size sets how the input is split over Encode calls; the last piece is shorter if the
  // length does not divide evenly.
  bool Write(const std::string& path, const std::string& pcm, DWORD piece = 4096 * 4) {
    std::unique_ptr<CAudioEncoder> e(CAudioEncoder::Create(eEncOvs));
    if (!e) return false;
    CContentInfo tags;
    const WAVEFORMATEX format = Stereo16();
    if (!e->Open(convtest::WinPath(path).c_str(), &tags, settings.params, &format)) return false;
    bool ok = true;
    for (size_t at = 0; ok && at < pcm.size(); at += piece)
      ok = e->Encode(reinterpret_cast<const BYTE*>(pcm.data() + at), DWORD(std::min<size_t>(piece, pcm.size() - at)));
    // Close comes first in the condition so that it runs even after a failed Encode.
    return e->Close() && ok;
  }
  // The plain header of a written file.
  static std::string PlainHeader(const std::string& path) {
    std::string header = convtest::ReadBytes(path).substr(0, 420);
    // A file shorter than the header is returned as it is, since unscrambling needs all 420 bytes.
    if (header.size() == 420) OvcsHeaderUnscramble(reinterpret_cast<BYTE*>(header.data()));
    return header;
  }
  // With size 2 only the low half of v is filled and the rest stays 0, which relies on a
  // little-endian machine.
  static uint32_t Le(const std::string& h, int at, int size = 4) {
    uint32_t v = 0;
    std::memcpy(&v, h.data() + at, size);
    return v;
  }

  EncoderSettings settings;
  std::string dir;
};

TEST_F(OVCryptEncoderTest, DefaultKeysAreFreshPrintableTexts) {
  // The short key has the 32 bytes from 56 to 88, so 31 characters and the terminator fill its
  // place exactly.
  const char* shortKey = reinterpret_cast<const char*>(settings.params + 56);
  const char* longKey = reinterpret_cast<const char*>(settings.params + 88);
  ASSERT_EQ(std::strlen(shortKey), 31u);
  ASSERT_EQ(std::strlen(longKey), 95u);
  for (const char* key : {shortKey, longKey})
    for (const char* c = key; *c; ++c) {
      EXPECT_GE(static_cast<unsigned char>(*c), 32);
      EXPECT_LE(static_cast<unsigned char>(*c), 127);
    }
  EncoderSettings other;
  CAudioEncoder::InitDefaultSettings(eEncOvs, &other);
  // A second set of defaults must have another long key: keys are made anew for each call and are
  // not constants.
  EXPECT_NE(std::string(longKey), std::string(reinterpret_cast<const char*>(other.params + 88)));
  // The default is plain PCM: 44100 * 2 channels * 16 bits = 1411200.
  EXPECT_EQ(CAudioEncoder::GetBitrate(&settings), 1411200);
  EXPECT_EQ(CAudioEncoder::GetBitrateCount(eEncOvs), 4);
  EXPECT_EQ(CAudioEncoder::GetBitrateByIndex(eEncOvs, 1), 354872);
  // Four rates have the indexes 0 to 3, so 4 is the first one outside and gives 0.
  EXPECT_EQ(CAudioEncoder::GetBitrateByIndex(eEncOvs, 4), 0);
  EXPECT_EQ(LeastCommonMultiple(4, 126), 252);
  EXPECT_EQ(LeastCommonMultiple(0, 126), 0);
}

TEST_F(OVCryptEncoderTest, TheReaderGivesBackWhatWasWritten) {
  // 88533 frames are 354132 bytes: 43 whole units of 8064 and 7380 bytes more, so 44 units are
  // written and the header stores 7380. Pieces of 3000 bytes do not line up with units, so data
  // must carry over between calls.
  const std::string pcm = Tone(44100 * 2 + 333);
  const std::string path = dir + "/tone.ovs";
  ASSERT_TRUE(Write(path, pcm, 3000));
  const std::string header = PlainHeader(path);
  EXPECT_EQ(OvcsHeaderCheck(reinterpret_cast<const BYTE*>(header.data())), 0);
  // Keys 95 + 31 over 4-byte frames: 252-byte steps, 32 of them a unit.
  EXPECT_EQ(Le(header, 324, 2), 95u);
  EXPECT_EQ(Le(header, 326, 2), 31u);
  // The unit is stored as a count of key lengths: 64 * (95 + 31) = 8064.
  EXPECT_EQ(Le(header, 328, 2), 64u);
  EXPECT_EQ(Le(header, 332), pcm.size() % 8064);
  EXPECT_EQ(std::memcmp(header.data() + 20, settings.params, 48), 0);
  const size_t units = (pcm.size() + 8063) / 8064;
  EXPECT_EQ(std::filesystem::file_size(path), 420 + units * 8064);
  // The units are not the plain samples.
  EXPECT_EQ(convtest::ReadBytes(path).find(pcm.substr(0, 64)), std::string::npos);

  CCryptFile reader(convtest::WinPath(path).c_str());
  ASSERT_EQ(reader.Open(0, FALSE, 0), 0);
  std::string back(pcm.size(), '\0');
  const DWORD got = reader.GetBuffer(0, DWORD(back.size()), reinterpret_cast<BYTE*>(back.data()));
  EXPECT_EQ(got, pcm.size());
  // The padding of the last unit must not show: the reader returns the written length and the same
  // bytes.
  EXPECT_TRUE(back == pcm);
  reader.Close();
}

TEST_F(OVCryptEncoderTest, InputShorterThanAUnitGivesOnePaddedUnit) {
  const std::string pcm = Tone(1000);
  const std::string path = dir + "/short.ovs";
  ASSERT_TRUE(Write(path, pcm));
  EXPECT_EQ(std::filesystem::file_size(path), 420u + 8064u);
  EXPECT_EQ(Le(PlainHeader(path), 332), 4000u);
  // The whole-unit case stores the full unit length.
  const std::string whole = dir + "/whole.ovs";
  // 6048 frames are exactly three units. The remainder would be 0, but the field holds the bytes
  // used in the last unit, so it must be 8064.
  ASSERT_TRUE(Write(whole, Tone(8064 / 4 * 3)));
  EXPECT_EQ(Le(PlainHeader(whole), 332), 8064u);
  EXPECT_EQ(std::filesystem::file_size(whole), 420u + 3 * 8064u);
}

TEST_F(OVCryptEncoderTest, AdpcmUnitsDecodeThroughTheCodecSeam) {
  // Choosing this rate switches the settings from PCM to ADPCM; the header checks below confirm
  // it.
  EXPECT_EQ(CAudioEncoder::SetBitrate(354872, &settings), 0);
  const std::string pcm = Tone(44100 * 3 + 77);
  const std::string path = dir + "/adpcm.ovs";
  ASSERT_TRUE(Write(path, pcm, 5000));
  const std::string header = PlainHeader(path);
  EXPECT_EQ(OvcsHeaderCheck(reinterpret_cast<const BYTE*>(header.data())), 0);
  EXPECT_EQ(Le(header, 16), 2u);                 // ACM-compressed
  EXPECT_EQ(Le(header, 336, 2), 2u);             // Microsoft ADPCM
  const unsigned unit = Le(header, 328, 2) * 126;
  // The wave format starts at 336, and its block size is 12 bytes in.
  const unsigned align = Le(header, 336 + 12, 2);
  ASSERT_GT(align, 0u);
  // A codec block never straddles two units, so each unit can be decoded on its own.
  EXPECT_EQ(unit % align, 0u);
  // The codec's blocks (samples per block behind the format) packed into
  // whole units, the last one padded.
  const unsigned perBlock = Le(header, 336 + 18, 2);
  ASSERT_GT(perBlock, 0u);
  // Both divisions round up: a part block still takes a whole block, and a part unit a whole unit.
  const size_t blocks = (pcm.size() / 4 + perBlock - 1) / perBlock;
  const size_t units = (blocks * align + unit - 1) / unit;
  EXPECT_EQ(std::filesystem::file_size(path), 420 + units * unit);

  CCryptFile reader(convtest::WinPath(path).c_str());
  ASSERT_EQ(reader.Open(0, FALSE, 0), 0);
  // The size is that of the original samples, without what fills up the last block and unit.
  EXPECT_EQ(reader.GetSize(), pcm.size());
  std::string back(pcm.size(), '\0');
  ASSERT_EQ(reader.GetBuffer(0, DWORD(back.size()), reinterpret_cast<BYTE*>(back.data())), pcm.size());
  reader.Close();
  // Lossy, but the same tone: the error stays far below the signal.
  const auto* a = reinterpret_cast<const int16_t*>(pcm.data());
  const auto* b = reinterpret_cast<const int16_t*>(back.data());
  double signal = 0, error = 0;
  for (size_t i = 0; i < pcm.size() / 2; ++i) {
    signal += double(a[i]) * a[i];
    error += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
  }
  // The squared error must stay under a hundredth of the signal's, 20 dB below it. A shift or a
  // wrong key would go far over that.
  EXPECT_LT(error, signal / 100) << "signal " << signal << " error " << error;
}

TEST_F(OVCryptEncoderTest, ModesThatCannotBeWrittenAndBadDestinationsFail) {
  // SetBitrate accepts these rates and stores their modes, but Open refuses them and must leave no
  // file behind.
  struct Case {
    int bitRate, mode;
  } cases[] = {{160000, 3}, {80000, 4}};
  const WAVEFORMATEX format = Stereo16();
  CContentInfo tags;
  for (const Case& c : cases) {
    EncoderSettings s = settings;
    EXPECT_EQ(CAudioEncoder::SetBitrate(c.bitRate, &s), 0);
    int32_t mode;
    std::memcpy(&mode, s.params + 184, 4);
    EXPECT_EQ(mode, c.mode);
    COVCryptEncoder e;
    const std::string path = dir + "/mode" + std::to_string(c.mode) + ".ovs";
    EXPECT_FALSE(e.Open(convtest::WinPath(path).c_str(), &tags, s.params, &format));
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  EncoderSettings s = settings;
  // 123 is not an offered rate, so the settings must still report the PCM rate.
  CAudioEncoder::SetBitrate(123, &s);
  EXPECT_EQ(CAudioEncoder::GetBitrate(&s), 1411200);

  ASSERT_TRUE(convtest::WriteBytes(dir + "/file", "x"));
  COVCryptEncoder e;
  // The parent in this path is a plain file, so the destination cannot be created. After that
  // Encode must fail, while Close still succeeds with nothing to finish.
  const std::string bad = dir + "/file/x.ovs";
  EXPECT_FALSE(e.Open(convtest::WinPath(bad).c_str(), &tags, settings.params, &format));
  const BYTE sample[4] = {};
  EXPECT_FALSE(e.Encode(sample, 4));
  EXPECT_TRUE(e.Close());
  EXPECT_FALSE(std::filesystem::exists(bad));
}

}  // namespace

namespace {

TEST_F(OVCryptEncoderTest, MonoPcmIsStoredAsGiven) {
  WAVEFORMATEX mono = Stereo16();
  mono.nChannels = 1;
  mono.nBlockAlign = 2;
  mono.nAvgBytesPerSec = 88200;
  mono.cbSize = 22;  // ignored for PCM
  // 10000 bytes are 5000 mono samples. They are the stereo tone's interleaved values, which does
  // not matter as only the bytes are compared.
  std::string pcm = Tone(5000).substr(0, 10000);
  const std::string path = dir + "/mono.ovs";
  {
    COVCryptEncoder e;
    CContentInfo tags;
    ASSERT_TRUE(e.Open(convtest::WinPath(path).c_str(), &tags, settings.params, &mono));
    // With 2-byte frames the common multiple with 126 is 126 instead of 252, yet the unit stays 64
    // * 126 = 8064.
    EXPECT_EQ(e.GetUnitSize(), 8064u);
    ASSERT_TRUE(e.Encode(reinterpret_cast<const BYTE*>(pcm.data()), DWORD(pcm.size())));
    ASSERT_TRUE(e.Close());
  }
  const std::string header = PlainHeader(path);
  EXPECT_EQ(Le(header, 336 + 2, 2), 1u);
  // The extra size of 22 given above must be stored as 0, as PCM has no extra format bytes.
  EXPECT_EQ(Le(header, 336 + 16, 2), 0u);
  CCryptFile reader(convtest::WinPath(path).c_str());
  ASSERT_EQ(reader.Open(0, FALSE, 0), 0);
  EXPECT_EQ(reader.GetSize(), pcm.size());
  std::string back(pcm.size(), '\0');
  EXPECT_EQ(reader.GetBuffer(0, DWORD(back.size()), reinterpret_cast<BYTE*>(back.data())), pcm.size());
  EXPECT_TRUE(back == pcm);
}

}  // namespace
