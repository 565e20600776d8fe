/*
 * Checks the stream, volume and visual parts of a media record: which values count as set, what
 * the getters fall back to, and how a raw exchange record is turned into fields. Stream times are
 * in 100 ns units, while the exchange record counts samples at 44.1 kHz, so many expectations are
 * conversions by 100000/441. The record tests start from a zeroed buffer, so a field not written
 * reads as zero.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "media/StreamInfo.h"
#include "media/VisualInfo.h"
#include "media/VolumeInfo.h"
#include "media/detail/ExchangeRecord.h"

using namespace media_detail;

TEST(StreamInfo, EndlessStreamLengths) {
  CStreamInfo s;
  s.SetStreamLength(1234);
  s.SetEndless(TRUE);
  EXPECT_EQ(s.GetStreamLength(), 0x7FFFFFFFFFFFLL);
  // 0x7FFFFFFFFFFF is 140737488355327; divided by 10000 units per millisecond and truncated, it
  // gives 14073748835.
  EXPECT_EQ(s.GetStreamLengthMs(), 14073748835LL);
  EXPECT_EQ(s.GetPlayEnd(), 0x7FFFFFFFFFFFLL);
  EXPECT_EQ(s.GetPlayLength(), 0x7FFFFFFFFFFFLL);
}

TEST(StreamInfo, MarkersGivePlayLength) {
  CStreamInfo s;
  s.SetStreamLength(600000000);
  s.SetInMarker(100000000);
  s.SetOutMarker(500000000);
  EXPECT_EQ(s.GetPlayLength(), 400000000);
  EXPECT_EQ(s.GetPlayLengthMs(), 40000);
  // 40 s at 44100 samples a second: 400000000 * 441 / 100000 = 1764000 samples.
  EXPECT_EQ(s.GetPlayLengthSamples(), 400000000LL * 441 / 100000);
}

TEST(StreamInfo, OutMarkerZeroGivesLength) {
  CStreamInfo s;
  s.SetStreamLength(777);
  // An out marker of zero means no marker, so the play end falls back to the stream length.
  s.SetOutMarker(0);
  EXPECT_EQ(s.GetPlayEnd(), 777);
  // Without in marker the play length is the length.
  EXPECT_EQ(s.GetPlayLength(), 777);
}

TEST(StreamInfo, TempoBitFollowsValue) {
  CStreamInfo s;
  s.SetTempo(120.5f);
  EXPECT_TRUE(s.HasTempo());
  s.SetTempo(0);
  EXPECT_FALSE(s.HasTempo());
  EXPECT_EQ(s.GetTempo(), 0.0f);
  s.SetTempo(-3);
  EXPECT_FALSE(s.HasTempo());
}

TEST(StreamInfo, AssignmentKeepsEndlessCopyTakesIt) {
  CStreamInfo endless;
  endless.SetEndless(TRUE);
  CStreamInfo plain;
  plain.SetStreamLength(5);
  // Assignment leaves the target's endless flag alone, so the assigned length of 5 stays hidden
  // behind the endless length. Copy construction below does take the flag over.
  endless = plain;
  EXPECT_TRUE(endless.IsEndless());
  EXPECT_EQ(endless.GetStreamLength(), 0x7FFFFFFFFFFFLL);
  CStreamInfo source;
  source.SetEndless(TRUE);
  CStreamInfo copy(source);
  EXPECT_TRUE(copy.IsEndless());
}

TEST(StreamInfo, ClearKeepsBitrateTypeValue) {
  CStreamInfo s;
  s.SetBitrateType(1);
  s.SetStreamLength(10);
  s.Clear();
  EXPECT_EQ(s.GetStreamValidBits(), 0);
  // Clear drops the valid bits but not this value, so a getter alone does not tell whether the
  // field is set.
  EXPECT_EQ(s.GetBitrateType(), 1);
  EXPECT_EQ(s.GetStreamLength(), 0);
}

TEST(StreamInfo, ReadsExchangeRecord) {
  BYTE r[exchange::kSize] = {};
  // 441000 samples are 10 s, read back as 441000 * 100000 / 441 = 100000000 units.
  WriteU64(r + exchange::kLengthSamples, 441000);
  WriteF32(r + exchange::kBitrate, 128.0f);
  WriteU32(r + exchange::kStart, 441);
  WriteU64(r + exchange::kInMarker, 882);
  WriteU64(r + exchange::kPlayEnd, 44100);
  WriteU32(r + exchange::kFlags, 0x2);
  WriteF64(r + exchange::kTempo, 99.0);
  // 100000 samples overflow a 32-bit product; the 64-bit form is exact.
  WriteU32(r + exchange::kExtraDuration, 100000);
  WriteF32(r + exchange::kLoudness, -3.5f);
  CStreamInfo s;
  s.ReadExchangeRecord(r);
  EXPECT_EQ(s.GetStreamLength(), 100000000);
  EXPECT_TRUE(s.HasBitrate());
  EXPECT_TRUE(s.HasBitrateType());
  EXPECT_EQ(s.GetBitrate(), 128.0f);
  EXPECT_TRUE(s.HasStart());
  EXPECT_EQ(s.GetStart(), 100000);
  // The record's end was left at zero, which must not set the valid bit.
  EXPECT_FALSE(s.HasEnd());
  EXPECT_EQ(s.GetInMarker(), 200000);
  EXPECT_TRUE(s.HasOutMarker());
  // The record's play end arrives as the out marker: 44100 samples are one second, or 10000000
  // units.
  EXPECT_EQ(s.GetOutMarker(), 10000000);
  EXPECT_TRUE(s.HasTempo());
  EXPECT_EQ(s.GetTempo(), 99.0f);
  EXPECT_EQ(s.GetExtraDuration(), 100000ull * 100000 / 441);
  EXPECT_TRUE(s.HasLoudness());
  EXPECT_EQ(s.GetLoudness(), -3.5f);
}

TEST(VolumeInfo, RemovableDriveTypes) {
  // Win32 drive types: removable (2) and CD-ROM (5) count as removable; unknown, fixed and remote
  // drives do not.
  struct Case {
    DWORD type;
    bool removable;
  } cases[] = {{0, false}, {2, true}, {3, false}, {4, false}, {5, true}};
  for (const Case& c : cases) {
    CVolumeInfo v;
    v.SetDriveType(c.type);
    EXPECT_EQ(v.IsRemovableDrive(), c.removable) << c.type;
  }
}

TEST(VolumeInfo, StreamTypeRecordHasNoDrive) {
  BYTE r[exchange::kSize] = {};
  WriteU32(r + exchange::kFileType, 22);
  WriteFieldText(r + exchange::kItemPath, exchange::kTextField, L"Z:\\");
  WriteFieldText(r + exchange::kVolumeName, 32, L"Disc");
  WriteU32(r + exchange::kSerial, 0xCAFEBABE);
  WriteFieldText(r + exchange::kFileSystem, 8, L"NTFS");
  CVolumeInfo v;
  // Both values are set beforehand so that the test shows the read resetting them, although the
  // item path names a drive.
  v.SetDriveType(3);
  v.SetLibraryVolumeId(7);
  v.ReadExchangeRecord(r);
  EXPECT_EQ(v.GetDriveType(), 0u);
  EXPECT_FALSE(v.HasLibraryVolumeId());
  EXPECT_STREQ(v.GetVolumeName(), L"Disc");
  EXPECT_EQ(v.GetSerialNumber(), 0xCAFEBABEu);
  EXPECT_STREQ(v.GetFileSystemName(), L"NTFS");
}

TEST(VolumeInfo, LocalRecordTakesDriveTypeOfItsDrive) {
  BYTE r[exchange::kSize] = {};
  WriteU32(r + exchange::kFileType, 4);
  WriteFieldText(r + exchange::kItemPath, exchange::kTextField, L"Z:\\tmp\\a.mp3");
  CVolumeInfo v;
  v.ReadExchangeRecord(r);
  EXPECT_NE(v.GetDriveType(), 0u);
  // 0 is DRIVE_UNKNOWN and 1 is DRIVE_NO_ROOT_DIR, so the type must come from a real lookup of the
  // path's drive.
  EXPECT_NE(v.GetDriveType(), 1u);
  // A URL of type 9 has no drive.
  WriteU32(r + exchange::kFileType, 9);
  WriteFieldText(r + exchange::kItemPath, exchange::kTextField, L"HTTP://radio.example/stream");
  // The same object is read again, so the drive type found for the local file must be overwritten,
  // not kept.
  v.ReadExchangeRecord(r);
  EXPECT_EQ(v.GetDriveType(), 0u);
}

TEST(VolumeInfo, NullBlockChangesNothing) {
  CVolumeInfo v;
  v.SetVolumeName(L"Keep");
  v.SetFromVolumeBlock(nullptr);
  v.ReadExchangeRecord(nullptr);
  EXPECT_STREQ(v.GetVolumeName(), L"Keep");
}

TEST(VisualInfo, ValidBits) {
  CVisualInfo v;
  EXPECT_FALSE(v.HasDimensions());
  v.SetDimensions(640, 480);
  FILETIME ft{1, 2};
  v.SetCompanionTime(ft);
  // Dimensions and companion time each own one of the two low bits, so setting both gives 0x03.
  EXPECT_EQ(v.GetVisualFlags(), 0x03);
  CVisualInfo copy;
  copy.CopyFrom(v);
  EXPECT_EQ(copy.GetWidth(), 640u);
  EXPECT_EQ(copy.GetCompanionTime().dwHighDateTime, 2u);
  v.Clear();
  EXPECT_FALSE(v.HasDimensions());
  EXPECT_FALSE(v.HasCompanionTime());
}
