// The library's figures on the engine's own private server, beside what
// isql-fb counts and sums in the same database, and beside the generated
// records themselves: hidden records and records of folders that are no
// plain folders do not count.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "config/CRMSurvey.h"
#include "database/DBAccessMap.h"
#include "database/DBDesign.h"
#include "database/Errors.h"
#include "database/Write.h"
#include "maintenance/DatabaseHandler.h"
#include "maintenance/LibraryStatistics.h"
#include "maintenance/OVDBStats.h"
#include "media/detail/UserInterfaceCallback.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/Windows.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "scanning/LibraryExtensions.h"
#include "maintenance/tests/PrivateServerEnvironment.h"

using sonvera::testing::RunTool;

namespace {

// Fills the engine's private database with generated records and checks that three sources agree
// on fourteen figures: the totals tallied while generating, the gathering under test, and plain
// SQL run through isql-fb. Each source is brought into one order of numbers, so whole vectors can
// be compared, and the same order is then checked against the survey's words. A second test
// cancels a gathering after a few steps. The database is shared by the whole run, and the first
// test expects it empty at its start, so nothing may write records before it. The environment
// registered here is owned by GoogleTest from then on.
[[maybe_unused]] auto* const g_env =
    ::testing::AddGlobalTestEnvironment(new maintenancetest::PrivateServerEnvironment);
using maintenancetest::Map;

// The static local runs the login once per process, and later calls get the stored result, a
// failure included. Either test can therefore call it first or run alone.
HRESULT Login() {
  static const HRESULT result = [] {
    const std::wstring log =
        sonvera::win32::HostToMappedPath(sonvera::testing::TestRoot() + "/statistics-engine.log");
    const HRESULT r = Map()->Login(4, log.c_str(), false);
    // The extensions know their media types, as after the program's start.
    if (r == 0) scanning::SyncLibraryExtensions(Map().Get());
    return r;
  }();
  return result;
}

using maintenancetest::DatabaseFileHost;

using maintenancetest::Isql;

// A null name, a zero length and zero flags mean that Write leaves the value unset; size and
// directory type are always written. Records below are filled by position, so the order of the
// fields matters.
struct Record {
  std::wstring path;
  const wchar_t* artist = nullptr;
  const wchar_t* album = nullptr;
  const wchar_t* genre = nullptr;
  LONGLONG size = 0;
  LONGLONG length = 0;  // 100-ns units
  DWORD streamFlags = 0;
  DWORD fileFlags = 0;
  DWORD directoryType = 0;
};

// Stores one record in up to two committed writes, first the file with its tags, then the stream
// flags. The first nonzero result ends it and is returned, and a commit follows only a successful
// Execute.
HRESULT Write(const Record& record) {
  ovdba::IOVDBWrite* raw = nullptr;
  if (ovdba::IOVDBWrite::Construct(&raw) != 0 || raw == nullptr) return ovdba::OVDB_E_OUTOFMEMORY;
  ovdba::TOVDBPtr<ovdba::IOVDBWrite> write;
  write.Attach(raw);
  const LONGLONG written = 128835000000000000LL;
  // Captures the pointer by reference, so the second call fills the write object attached later.
  // Both writes must name the same path, volume and directory type to reach the same record.
  auto place = [&] {
    write->SetPath(record.path.c_str());
    write->SetLocation(ovdba::ovdbvlLocalFixedHD);
    write->SetVolumeSerial(0x57A75000u);
    write->SetVolumeName(L"Stats");
    write->SetFilesystemName(L"NTFS");
    write->SetDirectoryType(record.directoryType);
    write->SetLastWriteTime(&written);
  };
  place();
  write->SetFilesize(record.size);
  if (record.artist) write->SetArtist(record.artist);
  if (record.album) write->SetAlbum(record.album);
  if (record.genre) write->SetGenre(record.genre);
  if (record.length != 0) write->SetStreamlen(record.length);
  if (record.fileFlags != 0) write->AddFileFlags(record.fileFlags);
  HRESULT r = write->Execute();
  if (r == 0) r = write->Commit();
  if (r != 0 || record.streamFlags == 0) return r;
  // The similarity analysis marks titles the library has.
  raw = nullptr;
  if (ovdba::IOVDBWrite::Construct(&raw) != 0 || raw == nullptr) return ovdba::OVDB_E_OUTOFMEMORY;
  write.Attach(raw);
  place();
  write->AddStreamFlags(record.streamFlags);
  r = write->Execute();
  if (r == 0) r = write->Commit();
  return r;
}

// Ticks of 100 ns in one second.
constexpr LONGLONG kSecond = 10000000;

// The generated library: what it must count, by construction.
LibraryStatistics MakeLibrary() {
  LibraryStatistics expected;
  LONGLONG audioBytes = 0, audioTicks = 0;
  const wchar_t* artists[] = {L"Artist A", L"Artist B", L"Artist C", L"Artist D"};
  const wchar_t* albums[] = {L"Album 1", L"Album 2", L"Album 3"};
  const wchar_t* genres[] = {L"Rock", L"Jazz"};
  // The remainders spread 12 songs over 4 artists, 3 albums and 2 genres, so every name is used
  // more than once and counting without removing duplicates would fail.
  for (int i = 0; i < 12; ++i) {
    Record song;
    song.path = L"D:\\Stats\\Music\\Song " + std::to_wstring(i) + L".mp3";
    song.artist = artists[i % 4];
    song.album = albums[i % 3];
    song.genre = genres[i % 2];
    song.size = 3000000 + i * 250000LL;
    song.length = (170 + 7 * i) * kSecond;
    // Only flags of exactly 1 count. Songs 0, 3, 6 and 9 get 1; songs 1, 4, 7 and 10 get 3, which
    // contains the same bit but must not be counted; the rest get none. That makes 4.
    song.streamFlags = i % 3 == 0 ? 1 : (i % 3 == 1 ? 3 : 0);
    EXPECT_EQ(Write(song), 0);
    audioBytes += song.size;
    audioTicks += song.length;
    if (song.streamFlags == 1) ++expected.withSimilarity;
  }
  expected.audioFiles = 12;
  expected.artists = 4;
  expected.albums = 3;
  expected.genres = 2;
  // Totals are divided once, after summing. The songs add up to 52,500,000 bytes, which gives 50
  // MiB, while cutting each file down to whole MiB first would give 45. The 2502 seconds become 41
  // minutes in the same way.
  expected.audioSizeMiB = static_cast<int32_t>(audioBytes / 1048576);
  expected.audioMinutes = static_cast<int32_t>(audioTicks / (60 * kSecond));

  // Not counted: a hidden title and one in a folder that is no plain folder,
  // each with names of its own.
  Record hidden{L"D:\\Stats\\Music\\Hidden.mp3", L"Hidden Artist", L"Hidden Album", L"Hidden Genre",
                400000000, 3600 * kSecond, 1, 0x2};
  EXPECT_EQ(Write(hidden), 0);
  Record special{L"D:\\Stats\\Special\\Other.mp3", L"Other Artist", L"Other Album", L"Other Genre",
                 300000000, 1800 * kSecond, 1, 0, 2};
  EXPECT_EQ(Write(special), 0);

  for (int i = 0; i < 3; ++i) {
    Record video{L"D:\\Stats\\Video\\Film " + std::to_wstring(i) + L".avi"};
    // The odd 12,345 bytes per film add up to 37,035, less than one MiB, so the total is still cut
    // down to 2100. The lengths sum to 16,290 seconds, or 271 whole minutes.
    video.size = 700LL * 1048576 + 12345;
    video.length = (90 * 60 + i * 30) * kSecond;
    EXPECT_EQ(Write(video), 0);
  }
  expected.videos = 3;
  expected.videoSizeMiB = 2100;
  expected.videoMinutes = static_cast<int32_t>((3 * 90 * 60 + 90) / 60);

  for (int i = 0; i < 5; ++i) {
    Record picture{L"D:\\Stats\\Pictures\\Photo " + std::to_wstring(i) + L".jpg"};
    picture.size = 2500000;
    EXPECT_EQ(Write(picture), 0);
  }
  expected.pictures = 5;
  expected.pictureSizeMiB = static_cast<int32_t>(5 * 2500000LL / 1048576);

  for (int i = 0; i < 2; ++i) {
    Record list{L"D:\\Stats\\Lists\\List " + std::to_wstring(i) + L".vuz"};
    list.size = 1000;
    EXPECT_EQ(Write(list), 0);
  }
  expected.playlistFiles = 2;
  Record album{L"D:\\Stats\\Lists\\Collection.alb"};
  album.size = 1000;
  EXPECT_EQ(Write(album), 0);
  expected.albumFiles = 1;
  return expected;
}

// Splits at any white space, so column widths and line breaks don't matter. A word that doesn't
// start with a number makes stoll throw, which is why the query turns headings off.
std::vector<long long> Numbers(const std::string& out) {
  std::vector<long long> numbers;
  std::istringstream in(out);
  for (std::string word; in >> word;) {
    if (word == "<null>") word = "0";
    numbers.push_back(std::stoll(word));
  }
  return numbers;
}

// The same figures as isql-fb counts them in the database, written in plain
// SQL over the tables: plain folders (type 0) on volumes of locations 1 to
// 4, records without the hidden bits 0x1 and 0x2.
std::vector<long long> IsqlFigures() {
  // The left joins keep files that have no stream information or tags; inner joins there would
  // drop them from the counts.
  const std::string from =
      " FROM T_Files f JOIN T_Directory d ON d.C_DirectoryID = f.C_RefDirectoryID"
      " JOIN T_Volume v ON v.C_VolumeID = d.C_RefVolumeID"
      " JOIN T_Extension e ON e.C_ExtensionID = f.C_RefExtensionID"
      " LEFT JOIN T_StreamInfo s ON s.C_RefFileID = f.C_FileID"
      " LEFT JOIN T_Artist a ON a.C_ArtistID = f.C_RefArtistID"
      " LEFT JOIN T_Album al ON al.C_AlbumID = f.C_RefAlbumID"
      " LEFT JOIN T_Genre g ON g.C_GenreID = f.C_RefGenreID"
      " WHERE d.C_DirectoryType = 0 AND v.C_Location BETWEEN 1 AND 4 AND BIN_AND(f.C_FileFlags, 3) = 0";
  // The mask picks the media type by bit: 1 for audio, 2 for video, 4 for pictures.
  auto kind = [&](const std::string& mask) { return from + " AND BIN_AND(e.C_MediatypeFlags, " + mask + ") <> 0"; };
  // A null name would form one more distinct row and be counted. The generated songs all carry
  // artist, album and genre, so this doesn't arise.
  auto distinct = [&](const std::string& column) {
    return "(SELECT COUNT(*) FROM (SELECT DISTINCT " + column + kind("1") + "))";
  };
  // The columns must stay in the order of Figures. RDB$DATABASE has a single row, so one row of
  // fourteen numbers comes back. 600000000 is one minute in ticks, and integer division drops the
  // remainder as MakeLibrary does.
  const std::string sql =
      "SET HEADING OFF;\nSELECT"
      " (SELECT COUNT(*)" + kind("4") + "),"
      " (SELECT COUNT(*)" + kind("1") + "),"
      " (SELECT COUNT(*)" + kind("2") + "),"
      " (SELECT COUNT(*)" + from + " AND UPPER(e.C_Extension) = 'ALB'),"
      " (SELECT COUNT(*)" + from + " AND UPPER(e.C_Extension) = 'VUZ'),"
      " " + distinct("g.C_Genre") + ", " + distinct("al.C_Album") + ", " + distinct("a.C_Artist") + ","
      " (SELECT COALESCE(SUM(f.C_Filesize), 0) / 1048576" + kind("1") + "),"
      " (SELECT COALESCE(SUM(f.C_Filesize), 0) / 1048576" + kind("2") + "),"
      " (SELECT COALESCE(SUM(f.C_Filesize), 0) / 1048576" + kind("4") + "),"
      " (SELECT COALESCE(SUM(s.C_Streamlen), 0) / 600000000" + kind("1") + "),"
      " (SELECT COALESCE(SUM(s.C_Streamlen), 0) / 600000000" + kind("2") + "),"
      " (SELECT COUNT(*)" + kind("1") + " AND s.C_StreamFlags = 1)"
      " FROM RDB$DATABASE;";
  const auto run = Isql(sql);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  return Numbers(run.out);
}

// This order is shared by the SQL columns and the survey's words; a change here must be made there
// too.
std::vector<long long> Figures(const LibraryStatistics& s) {
  return {s.pictures,     s.audioFiles,   s.videos,         s.albumFiles,   s.playlistFiles,
          s.genres,       s.albums,       s.artists,        s.audioSizeMiB, s.videoSizeMiB,
          s.pictureSizeMiB, s.audioMinutes, s.videoMinutes, s.withSimilarity};
}

// Stops after a number of steps, noting the positions it was set to.
class StoppingProgress : public CUserInterfaceCallback {
 public:
  explicit StoppingProgress(int steps) : m_steps(steps) {}
  void ShowText(const wchar_t*) override {}
  void SetPosition(int position) override { positions.push_back(position); }
  // Counts the positions noted so far, so with 5 steps the answer turns false once the fifth has
  // been set.
  bool GoOn() override { return static_cast<int>(positions.size()) < m_steps; }
  std::vector<int> positions;

 private:
  int m_steps;
};

using maintenancetest::HaveIsql;

}  // namespace

TEST(LibraryStatistics, TheFiguresAreThoseIsqlCountsAndSumsOfTheShownRecords) {
  if (!HaveIsql()) GTEST_SKIP() << "isql-fb is needed";
  ASSERT_EQ(Login(), 0);
  // The empty library: zero everywhere.
  LibraryStatistics empty;
  // A start value other than zero shows that the gathering overwrites the field rather than
  // leaving it alone.
  empty.audioFiles = -1;
  ASSERT_TRUE(CDatabaseHandler::GetInstance().GatherStatistics(empty, nullptr));
  EXPECT_EQ(Figures(empty), std::vector<long long>(14, 0));

  const LibraryStatistics expected = MakeLibrary();
  // Pictures are the extensions of media type 4.
  ASSERT_EQ(Isql("UPDATE T_Extension SET C_MediatypeFlags = 4 WHERE C_Extension = 'jpg';\nCOMMIT;").exitCode, 0);
  LibraryStatistics gathered;
  ASSERT_TRUE(CDatabaseHandler::GetInstance().GatherStatistics(gathered, nullptr));
  EXPECT_EQ(Figures(gathered), Figures(expected));
  EXPECT_EQ(Figures(gathered), IsqlFigures());

  // The survey receives the same figures as its fourteen words.
  uint32_t words[14] = {};
  // Compared below word by word with the figures just gathered, with no write in between.
  GetLibrarySurveySource()->GatherLibraryStatistics(false, words);
  const std::vector<long long> figures = Figures(gathered);
  for (int i = 0; i < 14; ++i) EXPECT_EQ(words[i], static_cast<uint32_t>(figures[i])) << "word " << i;

  // The dialog's text carries them.
  const std::wstring text = static_cast<const wchar_t*>(COVDBStats::FormatText(gathered));
  // Searching backwards from position 0 can only match at the start, so this tests the prefix.
  EXPECT_EQ(text.rfind(L"12 Audiodateien\n\n\t\u2022 Gesamtgr\u00f6\u00dfe\t", 0), 0u) << sonvera::win32::WideToUtf8(text);
  for (const wchar_t* line : {L"\t\u2022 Genres\t2\n", L"\t\u2022 K\u00fcnstler\t4\n", L"\t\u2022 Alben\t3\n",
                              L"\n5 Bilddateien\n", L"\n3 Videodateien\n", L"\n4 Titel mit \u00c4hnlichkeitsinformation\n",
                              L"\t\u2022 Analysiert lokal\t4"})
    EXPECT_NE(text.find(line), std::wstring::npos) << sonvera::win32::WideToUtf8(line);
}

// A cancel stops the gathering: false, and what was not gathered stays 0.
TEST(LibraryStatistics, ACancelEndsTheGatheringWithTheRestAtZero) {
  ASSERT_EQ(Login(), 0);
  StoppingProgress progress(5);
  LibraryStatistics gathered;
  // Must be back at 0 after the cancel, so old contents are cleared even when the gathering fails.
  gathered.pictures = 99;
  EXPECT_FALSE(CDatabaseHandler::GetInstance().GatherStatistics(gathered, &progress));
  // Five positions, 8 apart, and none after the refusal: the gathering stops at the first false
  // answer.
  EXPECT_EQ(progress.positions, (std::vector<int>{0, 8, 16, 24, 32}));
  EXPECT_EQ(gathered.pictures, 0);
  EXPECT_EQ(gathered.audioFiles, 0);
  EXPECT_EQ(gathered.withSimilarity, 0);
}
