#include <gtest/gtest.h>

#include "config/CRMCounter.h"
#include "media/CRMIntMapFileExtensionTemplate.h"
#include "media/FileInfo.h"

namespace {

struct KindCase {
  const wchar_t* path;
  UINT type;
  bool region;
  const wchar_t* kind;
};

TEST(CRMFileKindCounter, KindTexts) {
  const KindCase cases[] = {
      {L"C:\\Musik\\a.mp3", CFileInfo::eTypeMp3, false, L"MP3"},
      {L"C:\\Musik\\b.Flac", CFileInfo::eTypeFlac, false, L"FLAC"},
      {L"C:\\Musik\\c..ogg", CFileInfo::eTypeOgg, false, L"OGG"},
      {L"C:\\Musik\\a.mp3", CFileInfo::eTypeMp3, true, L"REGION"},
      {L"http://radio.example/live", CFileInfo::eTypeWebStream, false, L"STREAM"},
      {L"http://radio.example/live", CFileInfo::eTypeRadio, false, L"RADIO"},
      {L"http://upnp.example/1", CFileInfo::eTypeStream, false, L"UPNP"},
      {L"C:\\Musik\\Alben", CFileInfo::eTypeFolder, false, L"FOLDER"},
      {L"C:\\Musik\\backup.001", CFileInfo::eTypeUnknownExt, false, L""},   // digits only
      {L"C:\\Musik\\x.verylong", CFileInfo::eTypeUnknownExt, false, L""},   // longer than six
      {L"C:\\Musik\\x.sixsix", CFileInfo::eTypeUnknownExt, false, L"SIXSIX"},
      {L"C:\\Musik\\noext", CFileInfo::eTypeUnknownExt, false, L""},
  };
  for (const KindCase& c : cases) {
    CFileInfo f;
    f.SetPathText(c.path);
    f.SetFileType(c.type);
    if (c.region) f.SetKindFlags(f.GetKindFlags() | CFileInfo::eKindRegion);
    EXPECT_EQ(std::wstring(CCRMIntMapFileExtensionTemplate::GetKindText(&f)), std::wstring(c.kind)) << c.path;
  }
  EXPECT_TRUE(CCRMIntMapFileExtensionTemplate::GetKindText(nullptr).IsEmpty());
}

TEST(CRMFileKindCounter, CountsKindTextAndMp3Rates) {
  CCRMIntMapFileExtensionTemplate map(CRM::PLAYED_TYPES, L"Format", L"Format", CRM::eVersion0, true);
  CFileInfo cbr;
  cbr.SetPathText(L"C:\\Musik\\a.mp3");
  cbr.SetFileType(CFileInfo::eTypeMp3);
  cbr.SetBitrate(128000.0f);
  cbr.SetBitrateType(0);
  CFileInfo vbr(cbr);
  vbr.SetBitrate(191600.0f);  // rounds to 192 kbit/s
  vbr.SetBitrateType(1);
  CFileInfo unknown;
  unknown.SetPathText(L"C:\\Musik\\b.mp3");
  unknown.SetFileType(CFileInfo::eTypeMp3);
  CFileInfo ogg;
  ogg.SetPathText(L"C:\\Musik\\c.ogg");
  ogg.SetFileType(CFileInfo::eTypeOgg);
  ogg.SetBitrate(160000.0f);

  map.Count(&cbr, L"Deck_", L"_Played", 2);
  map.Count(&vbr, L"Deck_", L"_Played");
  map.AddForFile(&unknown);
  map.AddForFile(&ogg);
  map.AddForFile(nullptr);

  EXPECT_EQ(map.GetAmount(L"Deck_MP3_Played"), 3);
  EXPECT_EQ(map.GetAmount(L"MP3"), 1);
  EXPECT_EQ(map.GetAmount(L"OGG"), 1);
  EXPECT_EQ(map.GetEntryCount(), 3u);
  // The rate maps count one per file whatever the amount, and only MP3s.
  EXPECT_EQ(map.GetBitrateMap().GetAmount(L"MP3_Bitrate_0128"), 1);
  EXPECT_EQ(map.GetBitrateMap().GetAmount(L"MP3_Bitrate_0192"), 1);
  EXPECT_EQ(map.GetBitrateMap().GetEntryCount(), 2u);  // no rate for the file without one
  EXPECT_EQ(map.GetBitrateTypeMap().GetAmount(L"MP3_BitrateType_CBR"), 1);
  EXPECT_EQ(map.GetBitrateTypeMap().GetAmount(L"MP3_BitrateType_VBR"), 1);
  EXPECT_EQ(map.GetBitrateTypeMap().GetAmount(L"MP3_BitrateType_Unknown"), 1);
}

TEST(CRMFileKindCounter, UncountedKindCountsNoRatesEither) {
  CCRMIntMapFileExtensionTemplate map(CRM::EXPORT, L"Format", L"Format", CRM::eVersion0, true);
  CFileInfo f;
  f.SetPathText(L"C:\\Musik\\take.0001");
  f.SetFileType(CFileInfo::eTypeMp3);
  f.SetBitrate(128000.0f);
  map.AddForFile(&f);
  EXPECT_EQ(map.GetEntryCount(), 0u);
  EXPECT_EQ(map.GetBitrateMap().GetEntryCount(), 0u);
  EXPECT_EQ(map.GetBitrateTypeMap().GetEntryCount(), 0u);
}

}  // namespace
