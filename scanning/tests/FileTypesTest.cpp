// The file-type table and the operations built on it: every row's code,
// ProgID, handled flag and icon; typing of paths and records; media classes;
// filters, genres, icons; the media record's own lookups read the same rows.

#include <gtest/gtest.h>

#include <cwchar>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "foundation/OvPath.h"
#include "media/FileInfo.h"
#include "media/FileTypes.h"
#include "scanning/OrvelFM.h"
#include "platform/testing/TestEnv.h"

namespace {

// One row the table must hold, column by column. The handled column has no counterpart read
// directly from the row; it is compared with what IsHandledRow answers.
struct ExpectedRow {
  const wchar_t* extension;
  int code;
  const wchar_t* progId;
  bool handled;
  // Null means that the row's own iconFile must be a null pointer; an empty text would fail the
  // check.
  const wchar_t* icon;
};

const ExpectedRow kExpected[] = {
    {L".wav", 3, L"wav_auto_file", true, L"Wave-Audio.ico"},
    {L".mp3", 4, L"mp3_auto_file", true, L"MP3-Audio.ico"},
    {L".mpg", 18, L"mpg_auto_file", true, L"MP2-Audio.ico"},
    {L".mpeg", 18, L"mpeg_auto_file", true, L"MP2-Audio.ico"},
    {L".wma", 26, L"wma_auto_file", true, L"Windows Media Audio.ico"},
    {L".ogg", 24, L"ogg_auto_file", true, L"OggVorbis-Audio.ico"},
    {L".cda", 2, L"cda_auto_file", true, L"CD Audio.ico"},
    {L".aac", 34, L"aac_auto_file", true, L"AAC-Audio.ico"},
    {L".mp4", 34, L"aac_auto_file", true, L"MP4-Audio.ico"},
    {L".m4a", 34, L"aac_auto_file", true, L"M4A-Audio.ico"},
    {L".au", 5, L"au_auto_file", true, nullptr},
    {L".aif", 5, L"aif_auto_file", true, nullptr},
    {L".snd", 5, L"snd_auto_file", true, nullptr},
    {L".asf", 5, L"asf_auto_file", true, nullptr},
    {L".avi", 6, L"avi_auto_file", true, nullptr},
    {L".ovv", 16, L"ovv_auto_file", true, nullptr},
    {L".wmv", 17, L"wmv_auto_file", true, nullptr},
    {L".mp2", 19, L"mp2_auto_file", true, L"MP2-Audio.ico"},
    {L".mpa", 19, L"mpa_auto_file", true, L"MP2-Audio.ico"},
    {L".jpg", 27, L"jpg_auto_file", false, L"JPEG.ico"},
    {L".jfif", 27, L"jpg_auto_file", false, L"JPEG.ico"},
    {L".jpeg", 27, L"jpg_auto_file", false, L"JPEG.ico"},
    {L".jpe", 27, L"jpg_auto_file", false, L"JPEG.ico"},
    {L".jpx", 28, L"jpx_auto_file", false, nullptr},
    {L".bmp", 27, L"bmp_auto_file", false, L"Bitmap.ico"},
    {L".dib", 27, L"bmp_auto_file", false, L"Bitmap.ico"},
    {L".rle", 27, L"bmp_auto_file", false, L"Bitmap.ico"},
    {L".jvl", 8, L"jvl_auto_file", true, nullptr},
    {L".m3u", 8, L"m3u_auto_file", true, L"Playlist.ico"},
    {L".pls", 8, L"pls_auto_file", true, nullptr},
    {L".pla", 8, L"pla_auto_file", false, L"Playlist.ico"},
    {L".txt", 8, L"txt_auto_file", false, nullptr},
    {L".xml", 8, L"xml_auto_file", false, nullptr},
    {L".aus", 14, L"aus_auto_file", false, nullptr},
    {L".vis", 15, L"vis_auto_file", false, nullptr},
    {L".ovs", 7, L"ovs_auto_file", false, nullptr},
    {L".cue", 8, L"cue_auto_file", true, nullptr},
    {L".mov", 37, L"mov_auto_file", true, nullptr},
    {L".flac", 38, L"flac_auto_file", true, L"Free Lossless Audio.ico"},
    {L".ovpl", 8, L"ovpl_auto_file", true, nullptr},
    {L".xspf", 8, L"xspf_auto_file", true, nullptr},
};

// Copies the text into a std::wstring, so that the expectations compare contents and not pointers.
std::wstring W(const OvOSAL::OvString& s) { return static_cast<const wchar_t*>(s); }

}  // namespace

TEST(FileTypes, EveryRowInOrderWithItsColumns) {
  // This has to stop the test on failure: the loop below indexes both arrays up to 40 and would
  // run past the end of a shorter table.
  ASSERT_EQ(41, scanning::FileTypeRowCount());
  const scanning::FileTypeRow* rows = scanning::FileTypeRows();
  for (int i = 0; i < 41; ++i) {
    const ExpectedRow& e = kExpected[i];
    SCOPED_TRACE(std::wstring(e.extension).size());
    const scanning::FileTypeRow& row = rows[i];
    EXPECT_STREQ(e.extension, row.extension) << i;
    EXPECT_EQ(e.code, row.typeCode) << i;
    EXPECT_STREQ(e.progId, row.progId) << i;
    EXPECT_EQ(e.handled, scanning::IsHandledRow(row)) << i;
    if (e.icon) EXPECT_STREQ(e.icon, row.iconFile) << i;
    else EXPECT_EQ(nullptr, row.iconFile) << i;
    // Upper case and a missing dot find the same row.
    std::wstring upper = e.extension;
    for (wchar_t& c : upper) c = static_cast<wchar_t>(std::towupper(c));
    // Comparing addresses also shows that no other row answers for this extension, which a
    // comparison of codes would miss: .jpg and .bmp both have 27.
    EXPECT_EQ(&row, scanning::FindFileTypeRow(upper.c_str())) << i;
    EXPECT_EQ(&row, scanning::FindFileTypeRow(e.extension + 1)) << i;
    EXPECT_EQ(static_cast<UINT>(e.code), COrvelFM::LookupFileType(e.extension)) << i;
  }
}

TEST(FileTypes, FlacHasAProgIdOfItsOwn) {
  std::set<std::wstring> audioIds;
  const auto* flac = scanning::FindFileTypeRow(L".flac");
  const auto* ogg = scanning::FindFileTypeRow(L".ogg");
  ASSERT_NE(nullptr, flac);
  ASSERT_NE(nullptr, ogg);
  // Windows keeps the icon and open command of a file type under its ProgID, so two formats
  // sharing one could not be registered separately.
  EXPECT_STRNE(ogg->progId, flac->progId);
}

TEST(FileTypes, TypesOfPathsAndItems) {
  struct Case {
    const wchar_t* path;
    int ofPath;
    int ofItem;
  };
  // An extension without a row gives 1, and a path whose last part has no extension gives 25, the
  // folder code. Only the last part counts: in C:\a.b\c the dot belongs to the folder, so the
  // answer is 25 and not 1.
  const Case cases[] = {
      {L"C:\\Music\\a.MP3", 4, 4}, {L"C:\\Music\\a.mp3", 4, 4},   {L"C:\\x\\b.dat", 1, 1},
      {L"C:\\Music\\", 25, 25},    {L"C:\\Music\\noext", 25, 25}, {L"D:\\", 25, 25},
      {L"C:\\a\\b.FLAC", 38, 38},  {L"\\\\srv\\share\\c.ogg", 24, 24}, {L"C:\\a.b\\c", 25, 25},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.ofPath, COrvelFM::GetFileTypeOfPath(c.path)) << c.path;
    EXPECT_EQ(c.ofItem, COrvelFM::GetFileTypeOfItem(c.path)) << c.path;
  }
  // An empty path is neither a folder (25) nor an unknown file (1).
  EXPECT_EQ(0, COrvelFM::GetFileTypeOfItem(L""));
  // The bare table lookup answers 0 for a missing row, where typing a whole path ending in .dat
  // answers 1.
  EXPECT_EQ(0, COrvelFM::LookupFileType(L".dat"));
  EXPECT_EQ(0, COrvelFM::LookupFileType(L""));
  EXPECT_EQ(0, COrvelFM::LookupFileType(L"."));
}

TEST(FileTypes, TypeOfNameAsksTheFileSystemForFolders) {
  const std::string dir = sonvera::testing::TestRoot() + "/types-folder.mp3";
  std::filesystem::create_directories(dir);
  // Drive Z: stands for the host's root directory here. Widening byte by byte is right only for an
  // ASCII test root.
  const std::wstring mapped = L"Z:" + std::wstring(dir.begin(), dir.end());
  std::wstring windows = mapped;
  for (wchar_t& c : windows)
    if (c == L'/') c = L'\\';
  // The folder exists on disk, so it wins over its .mp3 ending, which alone would give 4.
  EXPECT_EQ(25, COrvelFM::GetFileTypeOfName(windows.c_str()));
  // Nothing exists under this name, so the extension decides.
  EXPECT_EQ(4, COrvelFM::GetFileTypeOfName((windows + L"-missing.mp3").c_str()));
}

TEST(FileTypes, RetypingKeepsAFinerCodeOnlyOverItsOwnCoarseCode) {
  struct Case {
    const wchar_t* path;
    UINT before;
    UINT after;
    // The expected return value of UpdateFileType. It is false just for the .dat case, whose code
    // becomes 1; a folder counts as known.
    bool known;
  };
  // The extension's table code is the coarse one. For .mpg that is 18, and 19, 20 or 21 survive
  // over it; for .avi it is 6, so 23 survives but 19 is replaced by 6. In the same way 21 is kept
  // for .mpg yet becomes 5 for .au.
  const Case cases[] = {
      {L"C:\\v.mpg", 21, 21, true}, {L"C:\\v.mpg", 19, 19, true}, {L"C:\\v.mpeg", 20, 20, true},
      {L"C:\\v.avi", 19, 6, true},  {L"C:\\v.avi", 23, 23, true}, {L"C:\\v.au", 31, 31, true},
      {L"C:\\v.au", 21, 5, true},   {L"C:\\v.dat", 4, 1, false},  {L"C:\\s.mp3", 22, 22, true},
      {L"C:\\s.mp3", 35, 35, true}, {L"C:\\s.mp3", 36, 36, true}, {L"C:\\f\\", 4, 25, true},
  };
  for (const Case& c : cases) {
    CFileInfo record;
    record.SetPathText(c.path);
    record.SetFileType(c.before);
    EXPECT_EQ(c.known, COrvelFM::GetInstance()->UpdateFileType(record)) << c.path << " " << c.before;
    EXPECT_EQ(c.after, record.GetFileType()) << c.path << " " << c.before;
  }
}

TEST(FileTypes, MediaClassesOfTheCodes) {
  // The index is the type code and the value its class: 1 audio, 2 video, 3 picture, 4 playlist, 0
  // none of these. For example .mpg (18) is video although its icon is an audio one, and .jpx (28)
  // has no class although .jpg (27) is a picture.
  const int expected[39] = {0, 0, 1, 1, 1, 2, 2, 1, 4, 0, 0, 2, 2, 3, 0, 0, 2, 2, 2, 1,
                            2, 2, 1, 2, 1, 0, 1, 3, 0, 2, 2, 1, 1, 0, 1, 1, 0, 2, 1};
  for (int code = 0; code <= 38; ++code) EXPECT_EQ(expected[code], COrvelFM::GetMediaClass(code)) << code;
  EXPECT_EQ(0, COrvelFM::GetMediaClass(39));
  // As a UINT this is the largest value, so the range check must hold for it as well as for 39,
  // the first code past the end.
  EXPECT_EQ(0, COrvelFM::GetMediaClass(static_cast<UINT>(-1)));
}

TEST(FileTypes, HandledCodes) {
  // One handled row is enough for its code: 8 is handled through .m3u, although .txt and .xml with
  // the same code are not.
  for (int code : {2, 3, 4, 5, 6, 8, 16, 17, 18, 19, 24, 26, 34, 37, 38}) EXPECT_TRUE(COrvelFM::IsHandledTypeCode(code)) << code;
  for (int code : {0, 1, 7, 14, 15, 25, 27, 28, 39}) EXPECT_FALSE(COrvelFM::IsHandledTypeCode(code)) << code;
}

TEST(FileTypes, OpenFileFilters) {
  OvOSAL::OvString text;
  ASSERT_TRUE(COrvelFM::BuildOpenFileFilter(text, 0));
  EXPECT_EQ(L"Alle Dateien (*.*)|*.*", W(text));
  ASSERT_TRUE(COrvelFM::BuildOpenFileFilter(text, 1));
  // The patterns are the handled rows of class 1 in table order. That leaves out .mpg and .au,
  // whose codes 18 and 5 are class 2.
  EXPECT_EQ(L"Alle unterst\u00fctzten Audioformate|*.wav;*.mp3;*.wma;*.ogg;*.cda;*.aac;*.mp4;*.m4a;*.mp2;*.mpa;*.flac",
            W(text));
  // No picture row is offered: the text ends with the bar and the answer is no.
  EXPECT_FALSE(COrvelFM::BuildOpenFileFilter(text, 3));
  EXPECT_EQ(L"Alle unterst\u00fctzten Bildformate|", W(text));
  text = L"kept";
  // Unlike kind 3, this kind fails without touching the caller's text.
  EXPECT_FALSE(COrvelFM::BuildOpenFileFilter(text, 2));
  EXPECT_EQ(L"kept", W(text));
}

TEST(FileTypes, GenresAndIcons) {
  // The second argument is a file type code that selects the genre list; 125 is the last index of
  // the audio list.
  ASSERT_NE(nullptr, COrvelFM::GetGenreName(125, 4));
  EXPECT_EQ(nullptr, COrvelFM::GetGenreName(126, 4));
  EXPECT_STREQ(L"Blues", COrvelFM::GetGenreName(0, 4));
  // Codes 8 and 25 are not audio, yet they search the same list as code 4.
  EXPECT_EQ(125, COrvelFM::GetGenreIndex(COrvelFM::GetGenreName(125, 4), 8));
  EXPECT_EQ(0, COrvelFM::GetGenreIndex(L"Blues", 25));
  // Not found is 0xFFFF, since 0 is a valid index, that of Blues.
  EXPECT_EQ(0xFFFF, COrvelFM::GetGenreIndex(L"No Such Genre", 4));
  OvOSAL::OvString icon;
  // The .au row exists but has no icon, while .dat has no row; both are answered with false.
  EXPECT_FALSE(COrvelFM::GetTypeIconPath(L".au", icon));
  EXPECT_FALSE(COrvelFM::GetTypeIconPath(L".dat", icon));
  ASSERT_TRUE(COrvelFM::GetTypeIconPath(L".FLAC", icon));
  // Only the last 30 characters are compared, the length of the expected tail, because the folder
  // before it depends on the installation.
  EXPECT_EQ(L"\\Icons\\Free Lossless Audio.ico", W(icon).substr(W(icon).size() - 30));
}

TEST(FileTypes, TheMediaRecordsListsReadTheHandledRows) {
  const scanning::FileTypeRow* rows = scanning::FileTypeRows();
  for (int i = 0; i < scanning::FileTypeRowCount(); ++i) {
    const std::wstring path = std::wstring(L"C:\\m\\x") + rows[i].extension;
    // Two separate lookups must agree on every row, or a file could be handled by one part of the
    // program and ignored by the other.
    EXPECT_EQ(scanning::IsHandledRow(rows[i]), media_detail::IsListedMediaFile(OvOSAL::OvPath(path.c_str())))
        << i;
  }
  EXPECT_FALSE(media_detail::IsListedMediaFile(OvOSAL::OvPath(L"C:\\m\\x")));
}

TEST(FileTypes, RecycleBinPaths) {
  struct Case {
    const wchar_t* path;
    bool bin;
  };
  // The bin's name must be the whole first folder below the drive or share, in either spelling and
  // any case. RecyclerX is too long a name, and C:\a\Recycler lies one level too deep.
  const Case cases[] = {{L"C:\\RECYCLER\\x.mp3", true}, {L"D:\\Recycled", true},  {L"C:\\recycled\\", true},
                        {L"C:\\RecyclerX\\a", false},   {L"C:\\a\\Recycler\\", false}, {L"", false},
                        {L"\\\\srv\\share\\Recycler\\a", true}};
  for (const Case& c : cases) EXPECT_EQ(c.bin, COrvelFM::IsRecycleBinPath(c.path)) << c.path;
}

TEST(FileTypes, VideoAndPictureGenreListsAreFilledByOthers) {
  // The video list must still be empty here, so nothing earlier in the same process may have added
  // to it.
  EXPECT_EQ(nullptr, COrvelFM::GetGenreName(0, 6));
  EXPECT_EQ(0xFFFF, COrvelFM::GetGenreIndex(L"Doku", 6));
  // Adding takes a media class (2 video, 3 picture), whereas the lookups take a type code: 6, 17
  // and 37 all reach the list of class 2, and 27 that of class 3.
  ASSERT_TRUE(media_detail::COrvelFM::AddMediaGenre(2, L"Doku"));
  ASSERT_TRUE(media_detail::COrvelFM::AddMediaGenre(2, L"Konzert"));
  EXPECT_FALSE(media_detail::COrvelFM::AddMediaGenre(2, L"Doku")) << "a name is listed once";
  EXPECT_FALSE(media_detail::COrvelFM::AddMediaGenre(1, L"Doku")) << "the audio list is the standard one";
  ASSERT_TRUE(media_detail::COrvelFM::AddMediaGenre(3, L"Urlaub"));
  const wchar_t* first = COrvelFM::GetGenreName(0, 17);
  EXPECT_STREQ(L"Doku", first);
  EXPECT_STREQ(L"Konzert", COrvelFM::GetGenreName(1, 6));
  EXPECT_EQ(nullptr, COrvelFM::GetGenreName(2, 6));
  EXPECT_EQ(1, COrvelFM::GetGenreIndex(L"Konzert", 37));
  EXPECT_EQ(0xFFFF, COrvelFM::GetGenreIndex(L"konzert", 37)) << "whole texts";
  EXPECT_STREQ(L"Urlaub", COrvelFM::GetGenreName(0, 27));
  EXPECT_EQ(0xFFFF, COrvelFM::GetGenreIndex(L"Doku", 27));
  // Names handed out stay where they are while the list grows.
  for (int i = 0; i < 200; ++i) media_detail::COrvelFM::AddMediaGenre(2, (L"G" + std::to_wstring(i)).c_str());
  // Callers may hold on to the pointer, so the list's storage must not move its texts when it
  // grows.
  EXPECT_EQ(first, COrvelFM::GetGenreName(0, 6));
  EXPECT_STREQ(L"Doku", first);
}
