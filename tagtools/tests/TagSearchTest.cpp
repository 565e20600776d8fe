// The tag search and replace: a table of matches (whole words, case), the
// replacement of every match of a field, the fields' texts and setters,
// and -- on the engine's private server (ArtistMatchingTest.cpp starts it)
// over real MP3 and Ogg files -- the library walk that finds a field's
// text, then the replaced value written through the tag writer, read back
// by python3-mutagen and from the library's row.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "conversion/WriteBackEditors.h"
#include "database/DBAccessMap.h"
#include "database/Write.h"
#include "maintenance/DatabaseHandler.h"
#include "maintenance/tests/PrivateServerEnvironment.h"
#include "media/FileInfo.h"
#include "media/FileInfoLibrary.h"
#include "media/OvID3v2Core.h"
#include "media/WriteContentInfo.h"
#include "media/tests/TagTestUtil.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/Windows.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "scanning/LibraryExtensions.h"
#include "tagtools/TagSearch.h"

namespace fs = std::filesystem;
using sonvera::win32::WideToUtf8;

TEST(TagSearch, MatchesOfWholeWordsAndCase) {
  struct Case {
    const wchar_t* pattern;
    const wchar_t* text;
    // These two flags fill STagMatchOptions in this order: whole words first, then case.
    bool whole, caseSensitive;
    // The match is the half-open range from position to end: "rock" in "hard rock" is 5 to 9. Both
    // are -1 when nothing matches.
    int position, end;
  };
  // In "rocker rock" the whole-word search has to pass over the hit at 0, which runs on into "er",
  // and go on to 7. An empty pattern matches nothing, and ignoring case has to work for umlauts
  // too.
  static const Case kCases[] = {
      {L"rock", L"hard rock", true, false, 5, 9},
      {L"rock", L"rock me", true, false, 0, 4},
      {L"rock", L"rocker", true, false, -1, -1},
      {L"rock", L"hard-rock", true, false, -1, -1},  // only blanks separate words
      {L"rock", L"rocker rock", true, false, 7, 11},
      {L"rock", L"rocker", false, false, 0, 4},
      {L"ROCK", L"Hard Rock", false, false, 5, 9},
      {L"ROCK", L"Hard Rock", false, true, -1, -1},
      {L"Rock", L"Hard Rock", true, true, 5, 9},
      {L"", L"Hard Rock", false, false, -1, -1},
      {L"\u00c4rger", L"viel \u00e4rger", true, false, 5, 10},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(WideToUtf8(std::wstring(c.pattern) + L" in " + c.text));
    // Both start at 0, a value no miss may leave behind: the call itself has to write the -1.
    int position = 0, end = 0;
    FindTagMatch({c.whole, c.caseSensitive}, c.pattern, c.text, position, end);
    EXPECT_EQ(position, c.position);
    EXPECT_EQ(end, c.end);
  }
}

TEST(TagSearch, EveryMatchOfAFieldIsReplacedOnce) {
  struct Case {
    const wchar_t* pattern;
    const wchar_t* text;
    const wchar_t* replacement;
    bool whole;
    const wchar_t* result;
  };
  // For "ab ab" the first match leaves " ab"; the second "ab" then goes as well and only the blank
  // remains. In "abab" neither half ends at a blank or at the end of a word of its own, so nothing
  // is replaced.
  static const Case kCases[] = {
      {L"a", L"banana", L"aa", false, L"baanaanaa"},  // the text put in is not searched again
      {L"rock", L"Rock rock ROCK", L"Pop", false, L"Pop Pop Pop"},
      {L"rock", L"rocker rock", L"Pop", true, L"rocker Pop"},
      {L"x", L"axbxc", L"", false, L"abc"},
      {L"live", L"studio", L"x", false, L"studio"},
      // After a replacement the rest counts as a text of its own.
      {L"ab", L"ab ab", L"", true, L" "},
      {L"ab", L"abab", L"", true, L"abab"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(WideToUtf8(std::wstring(c.pattern) + L" in " + c.text));
    // The second option is fixed to false, so every row ignores case; that is why "Rock rock ROCK"
    // becomes three times "Pop".
    EXPECT_EQ(WideToUtf8(ReplaceAllTagMatches({c.whole, false}, c.pattern, c.text, c.replacement)), WideToUtf8(c.result));
  }
}

TEST(TagSearch, FieldTextsAndSetters) {
  CFileInfo record;
  // An unset number reads as empty text, not as "0"; the next step shows that a track set to 0
  // does give "0".
  for (int field = 0; field < eXchgFieldCount; ++field) EXPECT_EQ(GetXchgFieldText(record, field), L"") << field;
  SetXchgFieldText(record, eXchgTrack, L"abc");  // the integer value of the text
  EXPECT_EQ(GetXchgFieldText(record, eXchgTrack), L"0");
  SetXchgFieldText(record, eXchgTrack, L"15");
  EXPECT_EQ(GetXchgFieldText(record, eXchgTrack), L"15");
  SetXchgFieldText(record, eXchgYear, L"1999");
  EXPECT_EQ(GetXchgFieldText(record, eXchgYear), L"1999");
  SetXchgFieldText(record, eXchgComment, L"Notiz");
  EXPECT_EQ(WideToUtf8(GetXchgFieldText(record, eXchgComment)), "Notiz");
  EXPECT_EQ(WideToUtf8(XchgFieldName(eXchgArtist)), "K\u00fcnstler");
  EXPECT_EQ(WideToUtf8(XchgFieldName(eXchgComment)), "Kommentar");
}

namespace {

using maintenancetest::Map;

HRESULT Open() { return maintenancetest::OpenLibrary("tagsearch"); }

struct Song {
  const char* file;
  const char* title;
  int track;
};

// The titles and tracks are chosen to tell the searches apart: "Rocker" matches only as part of a
// word, "Suchlied rock" only when case is ignored, and tracks 5 and 15 share a digit.
const Song kSongs[] = {
    {"a.mp3", "Hard Rock Suchlied", 5},
    {"b.ogg", "Rocker Suchlied", 15},
    {"c.mp3", "Suchlied rock", 7},
    {"d.flac", "Rock im Flac", 3},
    {"e.m4a", "Rock aus Mp4", 9},
};

// Encodes half a second of a sine tone and lets the encoder write title and track, so the tags
// come from outside the code under test. The extension picks the encoder. The ASSERT macros only
// leave this function, so the caller has to check for fatal failures itself.
void MakeSong(const fs::path& folder, const Song& song) {
  const std::string path = (folder / song.file).string();
  const std::string wav = path + ".wav";
  auto run = sonvera::testing::RunTool({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", wav, "synth", "0.5", "sine", "440"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  if (fs::path(path).extension() == ".mp3")
    run = sonvera::testing::RunTool({"lame", "--quiet", "-b", "128", "--id3v2-only", "--tt", song.title, "--tn",
                                     std::to_string(song.track), wav, path});
  else if (fs::path(path).extension() == ".flac" || fs::path(path).extension() == ".m4a")
    run = sonvera::testing::RunTool({"ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a",
                                     fs::path(path).extension() == ".flac" ? "flac" : "aac", "-metadata",
                                     std::string("title=") + song.title, "-metadata",
                                     "track=" + std::to_string(song.track), path});
  else
    run = sonvera::testing::RunTool({"oggenc", "-Q", "-q", "1", "-t", song.title, "-N", std::to_string(song.track),
                                     "-o", path, wav});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Only the finished songs may stay in the folder.
  fs::remove(wav);
}

// Enters the song in the library directly instead of scanning the file. Time and size come from
// the file on disk, title and track from the table. Returns 0 on success, otherwise the first
// failure.
HRESULT WriteRow(const fs::path& file, const Song& song) {
  const std::wstring path = sonvera::win32::HostToMappedPath(file.string());
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return E_FAIL;
  // The two 32-bit halves of the file time become one 64-bit number: high 1 and low 5 give
  // 4294967301. The cast comes before the shift because a 32-bit value cannot be shifted by 32.
  const LONGLONG written =
      static_cast<LONGLONG>((ULONGLONG(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime);
  ovdba::TOVDBPtr<ovdba::IOVDBWrite> write;
  if (ovdba::IOVDBWrite::Construct(&write) != 0 || !write) return E_FAIL;
  write->SetPath(path.c_str());
  write->SetLastWriteTime(&written);
  // The low half is the whole size for files under 4 GB, and these hold half a second of sound.
  write->SetFilesize(data.nFileSizeLow);
  write->SetTitle(sonvera::win32::Utf8ToWide(song.title).c_str());
  write->SetTrackNr(song.track);
  write->SetGenre(L"");
  write->SetMetaDataSource(2);
  // This record exists only to be asked which fields its file type requires; nothing but the type
  // is set on it.
  CFileInfo record;
  record.SetFileType(file.extension() == ".mp3"    ? CFileInfo::eTypeMp3
                     : file.extension() == ".flac" ? CFileInfo::eTypeFlac
                     : file.extension() == ".m4a"  ? CFileInfo::eTypeAac
                                                   : CFileInfo::eTypeOgg);
  write->AddFACFlags(record.GetRequiredFieldMask());
  HRESULT result = write->Execute();
  // Commit runs only after a successful Execute, so an error from Execute is the one returned.
  if (result == 0) result = write->Commit();
  return result;
}

std::string FileTitle(const std::string& path) {
  // The path goes in as an argument and not into the script text, so blanks in it need no quoting.
  // Several titles would be joined by "|", and a file without one gives an empty string.
  const auto run = sonvera::testing::RunTool(
      {"/usr/bin/python3", "-c",
       "import sys, mutagen\nf = mutagen.File(sys.argv[1], easy=True)\nprint('|'.join(f.get('title', [])))\n", path});
  std::string out = run.out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

bool HaveTools() {
  // The commands are chained with &&, so a single missing tool or the missing Python module makes
  // the exit code nonzero.
  return sonvera::testing::RunTool({"sh", "-c",
                                    "command -v sox && command -v lame && command -v oggenc && command -v ffmpeg && "
                                    "/usr/bin/python3 -c 'import mutagen'"})
             .exitCode == 0;
}

// The files of the folder the walk finds, by name.
std::set<std::string> Found(const std::wstring& pattern, int field, const STagMatchOptions& options) {
  std::set<std::string> names;
  CTagLibrarySearch search;
  int position = 0, end = 0;
  // Next hands over one record per call and null at the end. The caller gives each record back
  // with Release.
  while (CFileInfo* record = search.Next(pattern, field, options, position, end)) {
    const std::string path = WideToUtf8(static_cast<const wchar_t*>(record->GetPath().ToString()));
    // Rows outside the test's own folder are ignored. The name starts after the last backslash
    // because the library holds Windows paths.
    if (path.find("Suchordner") != std::string::npos) names.insert(path.substr(path.find_last_of('\\') + 1));
    EXPECT_GE(position, 0);
    record->Release();
  }
  return names;
}

}  // namespace

TEST(TagSearchLibrary, TheWalkFindsTheFieldsTextAndTheReplacementReachesFileAndRow) {
  if (!HaveTools()) GTEST_SKIP() << "sox, lame, oggenc, ffmpeg and python3-mutagen are needed";
  const fs::path folder = fs::path(sonvera::testing::TestRoot()) / "tagsearch-library" / "Suchordner";
  // Files left by an earlier run would otherwise be mixed with the new ones.
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (const Song& song : kSongs) ASSERT_NO_FATAL_FAILURE(MakeSong(folder, song));
  // The songs exist before their rows are written, since WriteRow reads time and size from the
  // files.
  ASSERT_EQ(Open(), 0);
  for (const Song& song : kSongs) ASSERT_EQ(WriteRow(folder / song.file, song), 0) << song.file;

  using Names = std::set<std::string>;
  // The options are whole word, then case. "Rocker" in b.ogg drops out here, returns when parts of
  // words count, and "Suchlied rock" drops out once case matters.
  EXPECT_EQ(Found(L"rock", eXchgTitle, {true, false}), (Names{"a.mp3", "c.mp3", "d.flac", "e.m4a"}));
  EXPECT_EQ(Found(L"rock", eXchgTitle, {false, false}), (Names{"a.mp3", "b.ogg", "c.mp3", "d.flac", "e.m4a"}));
  EXPECT_EQ(Found(L"Rock", eXchgTitle, {false, true}), (Names{"a.mp3", "b.ogg", "d.flac", "e.m4a"}));
  // Tracks and years by their number: 5 is not 15; out of range finds nothing.
  EXPECT_EQ(Found(L"5", eXchgTrack, {}), (Names{"a.mp3"}));
  EXPECT_EQ(Found(L"0", eXchgTrack, {}), Names{});
  EXPECT_EQ(Found(L"256", eXchgTrack, {}), Names{});
  // WriteRow sets no year, and a search for 0 must not return these rows for that.
  EXPECT_EQ(Found(L"0", eXchgYear, {}), Names{});
  EXPECT_EQ(Found(L"3001", eXchgYear, {}), Names{});

  // "Alle ersetzen" of whole-word "rock" by "Pop": the new values through
  // one tag writer.
  COvID3v2Core core{mediatest::Mapped(std::string(SONVERA_PROGRAM_DIR_FOR_TESTS) + "/OvID3v2.dll").c_str()};
  // The writer class keeps using this local object until SetId3Core(nullptr) below, so the pointer
  // has to be cleared before the test returns.
  CWriteContentInfo::SetId3Core(&core);
  CWriteContentInfo::SetMp3Options(false, true);
  // The FLAC editor, as the program registers it at start-up.
  conversion::RegisterWriteBackTagEditors();
  // With the database handler set as the library, a tag write also reaches the row, which is
  // checked at the end.
  SetFileInfoLibrary(&CDatabaseHandler::GetInstance());
  {
    // One writer serves the whole walk. The block destroys it and the search before the library
    // and the ID3 core are detached.
    CWriteContentInfo writer(true, false);
    CTagLibrarySearch search;
    int position = 0, end = 0;
    const STagMatchOptions options{true, false};
    while (CFileInfo* record = search.Next(L"rock", eXchgTitle, options, position, end)) {
      const std::wstring path = static_cast<const wchar_t*>(record->GetPath().ToString());
      if (path.find(L"Suchordner") != std::wstring::npos) {
        // Search and replacement share the same options, so the text replaced is the text that was
        // found: "Hard Rock Suchlied" becomes "Hard Pop Suchlied". The record is changed first,
        // then written to its file.
        SetXchgFieldText(*record, eXchgTitle,
                         ReplaceAllTagMatches(options, L"rock", GetXchgFieldText(*record, eXchgTitle), L"Pop"));
        EXPECT_TRUE(writer.WriteTags(record, true, true, false));
      }
      record->Release();
    }
  }
  SetFileInfoLibrary(nullptr);
  CWriteContentInfo::SetId3Core(nullptr);

  EXPECT_EQ(FileTitle((folder / "a.mp3").string()), "Hard Pop Suchlied");
  // Unchanged, because "Rocker" is not the whole word.
  EXPECT_EQ(FileTitle((folder / "b.ogg").string()), "Rocker Suchlied");
  EXPECT_EQ(FileTitle((folder / "c.mp3").string()), "Suchlied Pop");
  EXPECT_EQ(FileTitle((folder / "d.flac").string()), "Pop im Flac");
  EXPECT_EQ(FileTitle((folder / "e.m4a").string()), "Pop aus Mp4");
  // A fresh record loaded by path shows what the database holds, not what the walk's record held
  // in memory.
  CFileInfo row;
  ASSERT_TRUE(CDatabaseHandler::GetInstance().LoadFileInfoByPath(
      sonvera::win32::HostToMappedPath((folder / "a.mp3").string()).c_str(), row));
  EXPECT_EQ(WideToUtf8(static_cast<const wchar_t*>(row.GetTitle())), "Hard Pop Suchlied");
  // Decoding every file to nowhere proves that the tag writing left the sound intact. The error
  // text is checked too, as ffmpeg can report damage and still exit with 0.
  for (const Song& song : kSongs) {
    const auto decoded = sonvera::testing::RunTool({"ffmpeg", "-v", "error", "-i", (folder / song.file).string(), "-f", "null", "-"});
    EXPECT_TRUE(decoded.exitCode == 0 && decoded.err.empty()) << song.file << ": " << decoded.err;
  }
}
