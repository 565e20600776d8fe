#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/OvPath.h"
#include "media/ContentInfo.h"
#include "media/RatingInfo.h"
#include "media/detail/ExchangeRecord.h"

using namespace media_detail;
using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {

std::wstring Field(const BYTE* block, size_t offset, size_t size) { return ReadFieldText(block + offset, size); }

}  // namespace

TEST(ContentInfo, BlockGoldenBytes) {
  CContentInfo c;
  c.SetTitle(L"T\u00e4");
  c.SetArtist(L"A");
  c.SetAlbum(L"B");
  c.SetComment(L"C");
  c.SetYear(2007);
  c.SetGenre(L"Rock");
  BYTE block[132];
  std::memset(block, 0xEE, sizeof block);
  c.WriteContentBlock(block);
  BYTE expected[132] = {};
  expected[0] = 'T';
  expected[1] = 0xE4;  // "ä" in Windows-1252
  expected[31] = 'A';
  expected[62] = 'B';
  std::memcpy(expected + 93, "2007", 4);
  expected[98] = 'C';
  expected[130] = 17;
  expected[131] = 0;
  EXPECT_EQ(std::memcmp(block, expected, 132), 0);
}

TEST(ContentInfo, BlockCutsLongTextsAndKeepsCommentTail) {
  CContentInfo c;
  c.SetTitle(std::wstring(40, L'x').c_str());
  c.SetComment(std::wstring(40, L'y').c_str());
  BYTE block[132];
  c.WriteContentBlock(block);
  // 30 characters at most; the comment's last two bytes stay zero.
  EXPECT_EQ(Field(block, content_block::kTitle, 31), std::wstring(30, L'x'));
  EXPECT_EQ(block[30], 0);
  EXPECT_EQ(Field(block, content_block::kComment, 32), std::wstring(30, L'y'));
  EXPECT_EQ(block[128], 0);
  EXPECT_EQ(block[129], 0);
}

TEST(ContentInfo, BlockYearCases) {
  struct Case {
    bool set;
    WORD year;
    const char* text;
  } cases[] = {{true, 2007, "2007"}, {true, 1, "1"}, {true, 9998, "9998"}, {true, 0, ""}, {true, 9999, ""},
               {false, 2007, ""}};
  for (const Case& k : cases) {
    CContentInfo c;
    if (k.set) c.SetYear(k.year);
    BYTE block[132];
    c.WriteContentBlock(block);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block + 93), strnlen(reinterpret_cast<const char*>(block + 93), 5)),
              k.text)
        << k.year;
  }
}

TEST(ContentInfo, BlockGenreNumbers) {
  CContentInfo c;
  BYTE block[132];
  c.WriteContentBlock(block);
  EXPECT_EQ(ReadU16(block + 130), 0xFFFF);  // no genre
  c.SetGenre(L"Polka-Metal");
  c.WriteContentBlock(block);
  EXPECT_EQ(ReadU16(block + 130), 0xFFFF);
  c.SetGenre(L"Dance Hall");
  EXPECT_EQ(c.GetGenreNumber(), 125);
}

TEST(ContentInfo, ReadBlock) {
  BYTE block[132] = {};
  WriteFieldText(block + content_block::kTitle, 31, L"Title");
  WriteFieldText(block + content_block::kAlbum, 31, L"Album");
  std::memcpy(block + 93, "1999", 4);
  WriteU16(block + 130, 125);
  CContentInfo c;
  c.SetArtist(L"old");
  c.ReadContentBlock(block);
  EXPECT_STREQ(c.GetTitle(), L"Title");
  EXPECT_STREQ(c.GetAlbum(), L"Album");
  EXPECT_FALSE(c.HasArtist());  // empty field clears
  EXPECT_TRUE(c.HasDate());
  EXPECT_EQ(c.GetYear(), 1999);
  EXPECT_STREQ(c.GetGenre(), L"Dance Hall");
  EXPECT_TRUE(c.IsContentLoaded());
  WriteU16(block + 130, 0xFFFF);
  std::memset(block + 93, 0, 5);
  c.ReadContentBlock(block);
  EXPECT_FALSE(c.HasGenre());
  EXPECT_FALSE(c.HasDate());
}

TEST(ContentInfo, ClearKeepsRating) {
  CContentInfo c;
  c.SetTitle(L"x");
  c.SetTrackNumber(3);
  c.GetRating().SetStars(4);
  c.SetMetaDataSource(1);
  c.Clear();
  EXPECT_FALSE(c.HasTitle());
  EXPECT_EQ(c.GetTrackNumber(), -1);
  EXPECT_EQ(c.GetContentFlags(), 0);
  EXPECT_EQ(c.GetMetaDataSource(), 0);
  EXPECT_EQ(c.GetRating().GetStars(), 4);
}

TEST(ContentInfo, TargetNameModes) {
  struct Case {
    int mode;
    const wchar_t* artist;
    const wchar_t* album;
    SHORT track;
    const wchar_t* expected;
  } cases[] = {
      {6, L"A", nullptr, 3, L"03_A-T"},   {6, L"A", nullptr, -1, L"A-T"},  {6, nullptr, L"B", 3, L"B_03_T"},
      {6, nullptr, L"B", -1, L"B-T"},     {5, L"A", L"B", 3, L"A-B_03_T"}, {5, L"A", L"B", -1, L"A-B-T"},
      {5, L"A", nullptr, 3, L"A-T"},      {7, L"A", L"B", 3, L"A-T"},      {4, nullptr, L"B", 12, L"B_12_T"},
      {3, L"A", L"B", 3, L"B-T"},         {2, L"A", L"B", 3, L"03_T"},     {2, nullptr, nullptr, -1, L"T"},
      {6, L"", nullptr, -1, L"T"},
  };
  for (const Case& k : cases) {
    CContentInfo c;
    c.SetTitle(L"T");
    if (k.artist) c.SetArtist(k.artist);
    if (k.album) c.SetAlbum(k.album);
    c.SetTrackNumber(k.track);
    OvString out;
    ASSERT_TRUE(c.MakeTargetName(k.mode, out)) << k.mode;
    EXPECT_STREQ(out, k.expected) << k.mode << " " << (k.artist ? "artist" : "") << " " << k.track;
  }
}

TEST(ContentInfo, TargetNameUnknownsAndCorrections) {
  CContentInfo c;
  OvString out = L"unchanged";
  EXPECT_FALSE(c.MakeTargetName(1, out));
  EXPECT_FALSE(c.MakeTargetName(8, out));
  EXPECT_STREQ(out, L"unchanged");
  ASSERT_TRUE(c.MakeTargetName(2, out));
  EXPECT_STREQ(out, L"unbekannter Titel");
  c.SetTitle(L"a:b/c\\d");
  ASSERT_TRUE(c.MakeTargetName(2, out));
  EXPECT_STREQ(out, L"a b-c-d");
}

TEST(ContentInfo, TargetFileNameLimitsLength) {
  CContentInfo c;
  c.SetTitle(L"abcdefghijklmnopqrstuvwxyz");
  std::wstring folder = L"C:\\" + std::wstring(250 - 3 - 1 - 5, L'f') + L"\\";
  OvPath path((folder + L"x.mp3").c_str());
  ASSERT_EQ(path.ToString().GetLength(), 250);
  ASSERT_TRUE(c.MakeTargetFileName(2, path));
  EXPECT_STREQ(path.GetFileName(), L"abcdefghi");  // 259 - 250
  EXPECT_STREQ(path.GetExt(), L".mp3");
  OvPath shortPath(L"C:\\m\\x.mp3");
  ASSERT_TRUE(c.MakeTargetFileName(2, shortPath));
  EXPECT_STREQ(shortPath.ToString(), L"C:\\m\\abcdefghijklmnopqrstuvwxyz.mp3");
  OvPath kept(L"C:\\m\\x.mp3");
  EXPECT_FALSE(c.MakeTargetFileName(9, kept));
  EXPECT_STREQ(kept.ToString(), L"C:\\m\\x.mp3");
}

TEST(ContentInfo, KeepCommonValues) {
  CContentInfo a, b;
  a.SetAlbum(L"Same");
  b.SetAlbum(L"Same");
  a.SetTitle(L"One");
  b.SetTitle(L"Two");
  a.SetArtist(L"X");
  b.SetArtist(L"x");  // case matters
  a.SetTrackNumber(4);
  b.SetTrackNumber(4);
  a.SetYear(2000);
  a.GetRating().SetStars(3);
  b.GetRating().SetStars(3);
  a.KeepCommonValues(b);
  EXPECT_STREQ(a.GetAlbum(), L"Same");
  EXPECT_FALSE(a.HasTitle());
  EXPECT_FALSE(a.HasArtist());
  EXPECT_EQ(a.GetTrackNumber(), 4);
  EXPECT_FALSE(a.HasDate());
  EXPECT_EQ(a.GetRating().GetStars(), 3);
  b.GetRating().SetStars(5);
  a.KeepCommonValues(b);
  EXPECT_TRUE(a.GetRating().IsValid());
  EXPECT_EQ(a.GetRating().GetStars(), 0);
}

TEST(RatingInfo, FromRatioTable) {
  struct Case {
    int value;
    int stars;
    int byte;
    bool valid;
  } cases[] = {{0, 0, 0, false},    {1, 1, 51, true},    {51, 1, 51, true},    {52, 2, 102, true},
               {102, 2, 102, true}, {103, 3, 153, true}, {154, 4, 204, true},  {204, 4, 204, true},
               {205, 5, 255, true}, {255, 5, 255, true}, {256, 5, 255, true},  {257, 0, 0, false},
               {-1, 0, 0, false}};
  for (const Case& k : cases) {
    CRatingInfo r;
    r.SetFromRatio(k.value, 256);
    EXPECT_EQ(r.GetStars(), k.stars) << k.value;
    EXPECT_EQ(r.GetRatingByte(), k.byte) << k.value;
    EXPECT_EQ(r.IsValid(), k.valid) << k.value;
    EXPECT_EQ(r.IsEmptyRating(), !k.valid) << k.value;
  }
}

TEST(RatingInfo, StarsScaleAndCopy) {
  CRatingInfo r;
  r.SetStars(3);
  EXPECT_EQ(r.GetRatingByte(), 153);
  EXPECT_EQ(r.ScaleStars(100), 60);
  CRatingInfo copy;
  copy.CopyFrom(r);
  EXPECT_EQ(copy.GetStars(), 3);
  EXPECT_EQ(copy.GetScaleMaximum(), 5);
  r.Reset();
  EXPECT_FALSE(r.IsValid());
  EXPECT_EQ(r.GetRatingByte(), 0);
}

TEST(RatingInfo, TagKeepsRawByteAndCounter) {
  CRatingTag tag(0x1C7, 5, 1, "user@example.org");
  EXPECT_EQ(tag.GetStars(), 4);  // 0xC7 = 199
  EXPECT_EQ(tag.GetRatingByte(), 0xC7);
  EXPECT_EQ(tag.GetPlayCounter(), (1ull << 32) | 5);
  EXPECT_STREQ(static_cast<const wchar_t*>(tag.GetEmail()), L"user@example.org");
  BYTE data[3] = {1, 2, 3};
  tag.SetData(data, 3);
  EXPECT_EQ(tag.GetDataSize(), 3u);
  tag.Reset();
  EXPECT_EQ(tag.GetData(), nullptr);
}

#include "media/ContentInfoURL.h"

TEST(ContentInfoURL, SettingsStayOnCopy) {
  CContentInfoURL a;
  const DWORD defaults[6] = {3, 1, 10240, 102400, 204800, 1024};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(a.GetSetting(i), defaults[i]);
  EXPECT_STREQ(a.GetText(), L"");
  CContentInfoURL b;
  b.SetSetting(0, 99);
  b.SetTitle(L"Online");
  b.SetStreamLength(3723000LL * 10000);  // 1 h 2 min 3 s
  b.SetFlag(1);
  b.GetFileInfo().SetPathText(L"C:\\cache\\x.mp3");
  b.GetURL() = OvString(L"http://example.org/x");
  a.CopyFrom(b);
  EXPECT_EQ(a.GetSetting(0), 3u);
  EXPECT_STREQ(a.GetTitle(), L"Online");
  EXPECT_EQ(a.GetFlag(), 1);
  EXPECT_STREQ(a.GetFileInfo().GetPath().ToString(), L"C:\\cache\\x.mp3");
  OvString text;
  a.GetLengthText(text);
  EXPECT_STREQ(text, L"1 h 02 min 03 s");
  CContentInfoURL c(b);
  EXPECT_EQ(c.GetSetting(0), 3u);
  EXPECT_NE(c.GetText(), b.GetText());  // its own empty text, not the source's
  EXPECT_STREQ(c.GetTitle(), L"Online");
}

TEST(ContentInfoURL, TimeSpanStyle3) {
  struct Case {
    LONGLONG ms;
    int unitWords;
    const wchar_t* text;
  } cases[] = {{5000, 0, L"0 min 05 s"},       {5000, 1, L"5 s"},
               {65000, 1, L"1 min 05 s"},      {3600000, 1, L"1 h 00 min 00 s"},
               {90061000, 1, L"1 d 01 h 01 min 01 s"}};
  for (const Case& c : cases) EXPECT_STREQ(media_detail::FormatTimeSpan(c.ms, 3, c.unitWords), c.text) << c.ms;
  EXPECT_TRUE(media_detail::FormatTimeSpan(5000, 7, 0).IsEmpty());
}

// A date tag's text that no 16-bit year can hold is no year: a full date
// written as digits ("20240101"), a negative number or 65536 would else
// wrap round into an unrelated year with the date flag set.
TEST(ContentInfo, YearTextOutsideTheYearRangeIsNoYear) {
  for (const wchar_t* text : {L"20240101", L"-1", L"-2024", L"65536", L"99999999999999999999"}) {
    CContentInfo c;
    c.SetYear(1977);
    c.SetYearFromText(text);
    EXPECT_FALSE(c.HasDate()) << text;
    EXPECT_EQ(c.GetYear(), 1900) << text;
  }
  struct Case {
    const wchar_t* text;
    WORD year;
  };
  for (const Case& k : {Case{L"1", 1}, Case{L"2024-01-01", 2024}, Case{L"65535", 65535}}) {
    CContentInfo c;
    c.SetYearFromText(k.text);
    EXPECT_TRUE(c.HasDate()) << k.text;
    EXPECT_EQ(c.GetYear(), k.year) << k.text;
  }
}
