/*
 * Drives the static encoder-settings store through the user's ini file: patterned parameter blocks
 * go in by Write or Save and come back by Load, while marks held per encoder type decide whether a
 * call reaches the file, answers from memory or is refused. The selected set picks the ini
 * section, so a call's result depends on the set chosen before it. Save needs the type to have
 * been loaded, defaulted or marked first. Because this state outlives a test object, the fixture
 * resets sets, marks and stored blocks around each case.
 */
#include "conversion/EncsSetProc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "conversion/Encoders.h"
#include "conversion/LameMP3Encoder.h"
#include "conversion/OggVorbisEncoder.h"
#include "conversion/tests/ConversionTestUtil.h"
#include "media/detail/AudioEncoder.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"

namespace {

const wchar_t* const kLameKey = L"MP3 Lame";

// Stored sizes the cases rely on: type 5 takes 52 bytes, type 9 takes 20 and type 13 takes 308.
// Load buffers are 320 bytes, so they hold the largest of these.
class EncsSetProcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CEncsSetProc::SetCurrentSet(0);
    CEncsSetProc::ClearMarks();
    // Reset works on the selected set, so each set has to be selected in turn. The loop ends with
    // the last set selected, which is why set 0 is chosen again afterwards.
    for (int set = 0; set < CEncsSetProc::kSetCount; ++set) {
      CEncsSetProc::SetCurrentSet(set);
      for (int type : {5, 9, 11, 13, 18}) CEncsSetProc::Reset(type);
    }
    CEncsSetProc::SetCurrentSet(0);
    conversion::RegisterEncoders();
  }
  void TearDown() override {
    conversion::UnregisterEncoders();
    // The blocks written here would be the next case's stored settings.
    convtest::ForgetStoredEncoderBlocks();
  }
  static COVIniFile Ini() { return OvConfigurationManager::GetInstance()->OpenUserProgramIni(); }
  // The ini API works with a Windows path, while IniValue opens the file from outside by its host
  // path.
  static std::string IniHostPath() {
    std::string host;
    sonvera::win32::MapToHostPath(
        static_cast<const wchar_t*>(OvConfigurationManager::GetInstance()->GetUserProgramIni()),
        sonvera::win32::MapPurpose::Existing, host);
    return host;
  }
  // Bytes step by 7 and wrap at 256: seed 3 gives 3, 10, 17 and so on, byte 36 is 255 and byte 37
  // is 6. As 7 is odd, no value repeats within 256 bytes, so a shifted copy shows up. Two
  // different seeds differ at every position.
  static void Block(BYTE* block, unsigned size, BYTE seed) {
    for (unsigned i = 0; i < size; ++i) block[i] = BYTE(seed + i * 7);
  }
};

TEST_F(EncsSetProcTest, SavedBlockIsTheIniValueAndIsReadBack) {
  EncoderSettings record;
  std::memset(&record, 0, sizeof record);
  record.type = 5;
  EXPECT_FALSE(CEncsSetProc::Load(5, record.params));  // nothing stored: marks the type
  Block(record.params, 52, 3);
  // Accepted because the failed Load above left type 5 marked; without that call Save would refuse
  // the record.
  ASSERT_TRUE(CEncsSetProc::Save(&record));
  // The next check reads the file without the ini API, so cached writes must reach the disk first.
  FlushIniCache(false);

  // python's configparser reads the value the program wrote: 52 bytes in hex.
  std::string expected;
  char hex[3];
  for (int i = 0; i < 52; ++i) {
    // Two lowercase digits per byte, with the leading zero kept: the bytes 3, 10, 17 become
    // "030a11". The third char of the buffer holds the terminator.
    std::snprintf(hex, sizeof hex, "%02x", record.params[i]);
    expected += hex;
  }
  bool read = false;
  EXPECT_EQ(sonvera::testing::IniValue(IniHostPath(), "RipEncoderSettings", "MP3 Lame", &read), expected);
  EXPECT_TRUE(read);

  BYTE loaded[320] = {};
  ASSERT_TRUE(CEncsSetProc::Load(5, loaded));
  EXPECT_EQ(std::memcmp(loaded, record.params, 52), 0);
  EXPECT_EQ(loaded[52], 0);  // only the type's size is read
}

TEST_F(EncsSetProcTest, SecondLoadAnswersFromTheCacheUntilSaved) {
  BYTE stored[52];
  Block(stored, 52, 10);
  ASSERT_TRUE(CEncsSetProc::Write(5, stored, 52));
  BYTE first[320] = {};
  ASSERT_TRUE(CEncsSetProc::Load(5, first));
  EXPECT_EQ(std::memcmp(first, stored, 52), 0);
  EXPECT_TRUE(CEncsSetProc::IsCached(5));

  // Changed behind the cache's back: the cached type is not read again,
  // yet a second caller's own block gets the values the first one got
  // (an encoder made with them would otherwise start from zeros).
  BYTE other[52];
  Block(other, 52, 99);
  // Write changes the ini value but leaves the cached mark alone, so file and cache now disagree:
  // the file starts 99, 106 and the cache 10, 17.
  ASSERT_TRUE(CEncsSetProc::Write(5, other, 52));
  BYTE second[320] = {};
  EXPECT_TRUE(CEncsSetProc::Load(5, second));
  EXPECT_EQ(std::memcmp(second, stored, 52), 0);

  // After a Save the next Load reads the file.
  EncoderSettings record;
  record.type = 5;
  std::memcpy(record.params, other, 52);
  ASSERT_TRUE(CEncsSetProc::Save(&record));
  // Save drops the cached mark, which is what sends the following Load to the file, but the type
  // stays marked for saving.
  EXPECT_FALSE(CEncsSetProc::IsCached(5));
  EXPECT_TRUE(CEncsSetProc::IsToSave(5));
  BYTE third[320] = {};
  EXPECT_TRUE(CEncsSetProc::Load(5, third));
  EXPECT_EQ(std::memcmp(third, other, 52), 0);
}

TEST_F(EncsSetProcTest, SkipCacheOnceLeavesTheTypeUncachedOnce) {
  BYTE stored[20];
  Block(stored, 20, 1);
  ASSERT_TRUE(CEncsSetProc::Write(9, stored, 20));
  // The second argument arms a single skip: the next Load still delivers the block but leaves the
  // type uncached, and the Load after that caches it as usual.
  CEncsSetProc::SetCurrentSet(0, true);
  BYTE block[320] = {};
  EXPECT_TRUE(CEncsSetProc::Load(9, block));
  EXPECT_FALSE(CEncsSetProc::IsCached(9));
  EXPECT_TRUE(CEncsSetProc::Load(9, block));
  EXPECT_TRUE(CEncsSetProc::IsCached(9));
}

TEST_F(EncsSetProcTest, SaveRefusesWhatWasNeverLoadedAndBadRecords) {
  EncoderSettings record;
  std::memset(&record, 0x42, sizeof record);
  record.type = 18;
  // SetUp left type 18 unmarked. The refusal must also leave no FLAC key in the ini file.
  EXPECT_FALSE(CEncsSetProc::Save(&record));
  EXPECT_FALSE(Ini().HasEntry(L"RipEncoderSettings", L"FLAC"));
  EXPECT_FALSE(CEncsSetProc::Save(nullptr));
  record.type = 20;
  EXPECT_FALSE(CEncsSetProc::Save(&record));
  record.type = 7;  // has a key, but never marked
  EXPECT_FALSE(CEncsSetProc::Save(&record));
  // One marked record is refused while set 5 is selected and accepted once set 0 is back, so the
  // set at the time of the call matters and a refusal does not use up the mark.
  CEncsSetProc::MarkToSave(5);
  record.type = 5;
  CEncsSetProc::SetCurrentSet(5);
  EXPECT_FALSE(CEncsSetProc::Save(&record));
  CEncsSetProc::SetCurrentSet(0);
  EXPECT_TRUE(CEncsSetProc::Save(&record));
  EXPECT_FALSE(CEncsSetProc::Load(42, record.params));
  EXPECT_FALSE(CEncsSetProc::Reset(42));
}

TEST_F(EncsSetProcTest, ShortStoredValueIsIgnored) {
  BYTE shortValue[30];
  Block(shortValue, 30, 5);
  ASSERT_TRUE(CEncsSetProc::Write(5, shortValue, 30));
  BYTE block[320];
  // The stored value starts with 5, so a partial copy of its 30 bytes would replace the 0xEE fill.
  // Type 5 needs 52 bytes, and a failed Load must leave the caller's buffer alone.
  std::memset(block, 0xEE, sizeof block);
  EXPECT_FALSE(CEncsSetProc::Load(5, block));
  EXPECT_EQ(block[0], 0xEE);
}

TEST_F(EncsSetProcTest, SetsAreSectionsOfTheirOwn) {
  BYTE ripping[52], recording[52];
  Block(ripping, 52, 1);
  Block(recording, 52, 2);
  CEncsSetProc::Write(5, ripping, 52);
  CEncsSetProc::SetCurrentSet(2);
  CEncsSetProc::Write(5, recording, 52);
  EXPECT_TRUE(Ini().HasEntry(L"RecordEncoderSettings", kLameKey));
  BYTE block[320] = {};
  ASSERT_TRUE(CEncsSetProc::Load(5, block));
  EXPECT_EQ(std::memcmp(block, recording, 52), 0);
  // Type 5 was just loaded under set 2. After the switch back, Load must not answer with that
  // set's block.
  CEncsSetProc::SetCurrentSet(0);
  ASSERT_TRUE(CEncsSetProc::Load(5, block));
  EXPECT_EQ(std::memcmp(block, ripping, 52), 0);
}

TEST_F(EncsSetProcTest, ResetThenDefaultsGivesTheDefaultsMarkedToSave) {
  BYTE stored[52];
  Block(stored, 52, 77);
  CEncsSetProc::Write(5, stored, 52);
  EncoderSettings s;
  CAudioEncoder::InitDefaultSettings(5, &s);
  EXPECT_EQ(std::memcmp(s.params, stored, 52), 0);  // the stored block stands

  // Reset deletes the ini entry and clears the mark. With nothing stored, the next
  // InitDefaultSettings falls through to the built-in values.
  ASSERT_TRUE(CEncsSetProc::Reset(5));
  EXPECT_FALSE(CEncsSetProc::IsToSave(5));
  EXPECT_FALSE(Ini().HasEntry(L"RipEncoderSettings", kLameKey));
  CAudioEncoder::InitDefaultSettings(5, &s);
  // The parameters are a raw byte array, so the fields are copied out by offset: rate at 0, bit
  // rate at 4, mode at 8, crc at 20.
  int32_t rate, bitRate, mode, crc;
  std::memcpy(&rate, s.params + 0, 4);
  std::memcpy(&bitRate, s.params + 4, 4);
  std::memcpy(&mode, s.params + 8, 4);
  std::memcpy(&crc, s.params + 20, 4);
  EXPECT_EQ(rate, 44100);
  EXPECT_EQ(bitRate, 192000);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(crc, 1);
  EXPECT_EQ(CAudioEncoder::GetBitrate(&s), 192000);
  // Reset had cleared this mark, so InitDefaultSettings set it again. That lets Save accept fresh
  // defaults with no separate Load.
  EXPECT_TRUE(CEncsSetProc::IsToSave(5));
  EXPECT_TRUE(CEncsSetProc::Save(&s));
  EXPECT_TRUE(Ini().HasEntry(L"RipEncoderSettings", kLameKey));
}

TEST_F(EncsSetProcTest, AcmKeepsItsPairInsteadOfTheBlock) {
  const int32_t pair[2] = {0x1234, -7};
  CEncsSetProc::SetAcmPair(pair);
  EncoderSettings record;
  std::memset(&record, 0x55, sizeof record);
  record.type = 13;
  CEncsSetProc::MarkToSave(13);
  ASSERT_TRUE(CEncsSetProc::Save(&record));
  const int32_t zero[2] = {0, 0};
  // Zeroing the pair in memory means that any other value seen after Load must have come from the
  // file.
  CEncsSetProc::SetAcmPair(zero);
  // A value shorter than the ACM block size: not found, pair untouched.
  BYTE block[320];
  std::memset(block, 0x55, sizeof block);
  EXPECT_FALSE(CEncsSetProc::Load(13, block));
  int32_t got[2];
  CEncsSetProc::GetAcmPair(got);
  EXPECT_EQ(got[0], 0);
  // A full-size value: its first 8 bytes become the pair, Load still false.
  BYTE full[308] = {};
  // Little-endian, the pair occupies the first 8 bytes as 34 12 00 00 F9 FF FF FF; the remaining
  // 300 stay zero.
  std::memcpy(full, pair, 8);
  CEncsSetProc::Write(13, full, 308);
  EXPECT_FALSE(CEncsSetProc::Load(13, block));
  CEncsSetProc::GetAcmPair(got);
  EXPECT_EQ(got[0], 0x1234);
  EXPECT_EQ(got[1], -7);
  EXPECT_EQ(block[0], 0x55);
  // Cached now, and still false: the values live in the pair.
  EXPECT_FALSE(CEncsSetProc::Load(13, block));
  EXPECT_EQ(block[0], 0x55);
}

TEST_F(EncsSetProcTest, OggDefaultsKeepFlagAndQuality) {
  EncoderSettings s;
  std::memset(&s, 0, sizeof s);
  // The flag at offset 12 and the float at offset 16 are inputs that the defaults must preserve,
  // while the three integers at 0, 4 and 8 are overwritten.
  s.params[12] = 1;
  const float quality = 0.4f;
  std::memcpy(s.params + 16, &quality, 4);
  CAudioEncoder::InitDefaultSettings(9, &s);
  int32_t min, max, nominal;
  std::memcpy(&min, s.params + 0, 4);
  std::memcpy(&max, s.params + 4, 4);
  std::memcpy(&nominal, s.params + 8, 4);
  EXPECT_EQ(min, -1);
  EXPECT_EQ(max, -1);
  EXPECT_EQ(nominal, 128000);
  EXPECT_EQ(s.params[12], 1);
  float kept;
  std::memcpy(&kept, s.params + 16, 4);
  // Exact float comparison is right here, since the value should be kept bit for bit and not
  // recomputed.
  EXPECT_EQ(kept, quality);
  EXPECT_EQ(CAudioEncoder::GetBitrate(&s), 128000);
  EXPECT_TRUE(CEncsSetProc::IsToSave(9));
}

}  // namespace
