// Artist names written differently: the prepared texts and keys of a table
// of spellings (case, "The", punctuation, "feat.", roman numerals, umlauts),
// which pairs are similar, the collections' order and walk, and -- on the
// engine's own private server over real MP3, Ogg and M4A files -- a group
// written with one spelling: python3-mutagen reads the new artist in every
// file of the group and the old one elsewhere, isql-fb the library's rows,
// ffmpeg still decodes every file.

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "conversion/WriteBackEditors.h"
#include "database/DBAccessMap.h"
#include "database/Write.h"
#include "maintenance/ArtistNameKey.h"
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
#include "tagtools/ArtistMatching.h"

namespace fs = std::filesystem;
using sonvera::win32::WideToUtf8;

namespace {

[[maybe_unused]] auto* const g_env =
    ::testing::AddGlobalTestEnvironment(new maintenancetest::PrivateServerEnvironment);
using maintenancetest::Map;

// Lower-casing of umlauts needs the process's locale, as the program sets it.
[[maybe_unused]] const bool g_locale = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;

std::wstring Prepared(const std::wstring& name) {
  std::wstring text = name;
  PrepareArtistName(text, true, 0);
  return text;
}

CID3ArtistItem* Item(const wchar_t* name) {
  auto* item = new CID3ArtistItem;
  item->AddRef();
  item->SetName(name);
  return item;
}

struct Spelling {
  const wchar_t* name;
  const wchar_t* prepared;
  const wchar_t* key;
};

// The system language is German (0x407), as the key rules assume here.
const Spelling kSpellings[] = {
    {L"The Harbour Lights", L"harbour lights", L"hrbrlghts"},
    {L"Harbour Lights, The", L"harbour lights", L"hrbrlghts"},
    {L"THE HARBOUR LIGHTS", L"harbour lights", L"hrbrlghts"},
    {L"T.N.S.", L"tns", L"tns"},
    {L"T N S", L"tns", L"tns"},
    {L"TNS", L"tns", L"tns"},
    {L"Miller, Anna", L" anna miller", L"nmlr"},
    {L"Part IV", L"part 4", L"prt0"},
    {L"Part 4", L"part 4", L"prt0"},
    {L"XI", L"xi", L"xi"},
    {L"Lena", L"lena", L"ln"},
    {L"Lena feat. Bobby Stone", nullptr, L"lnbbstn"},
    {L"Anna", L"anna", L"ana"},
    {L"V", L"5", L"V"},
    {L"v", L"", L"v"},
    {L"Theatre Kids", L"atre kids", L"trkds"},
    {L"Dj Toast", L"toast", L"tst"},
    {L"M\u00f6tley", L"m\u00f6tley", L"mtl"},
    {L"Moetley", L"motley", L"mtl"},
    {L"Schn\u00e4ppchen", L"shn\u00e4ppchen", L"shnpchn"},
};

}  // namespace

TEST(ArtistMatching, SpellingsPrepareAndKeyAsTheRulesSay) {
  ASSERT_EQ(GetArtistKeyLanguage(), 7);
  for (const Spelling& s : kSpellings) {
    SCOPED_TRACE(WideToUtf8(s.name));
    if (s.prepared != nullptr) {
      EXPECT_EQ(WideToUtf8(Prepared(s.name)), WideToUtf8(s.prepared));
    }
    CID3ArtistItem* item = Item(s.name);
    EXPECT_EQ(WideToUtf8(item->GetKey()), WideToUtf8(s.key));
    EXPECT_EQ(WideToUtf8(item->GetName()), WideToUtf8(s.name));
    item->Release();
  }
}

TEST(ArtistMatching, WhichSpellingsAreSimilar) {
  struct Pair {
    const wchar_t* group;      // the group's item
    const wchar_t* candidate;  // asked about the group's item
    bool similar;
  };
  static const Pair kPairs[] = {
      {L"The Harbour Lights", L"Harbour Lights, The", true},
      {L"Harbour Lights, The", L"The Harbour Lights", true},
      {L"The Harbour Lights", L"harbour lights", true},
      {L"T.N.S.", L"T N S", true},
      {L"T N S", L"TNS", true},
      {L"TNS", L"T.N.S.", true},
      {L"Anna Miller", L"Miller, Anna", true},
      {L"Part IV", L"Part 4", true},
      {L"Lena", L"Lena feat. Bobby Stone", false},
      {L"Lena feat. Bobby Stone", L"Lena", false},
      {L"Stone", L"Stonehenge Crew", false},
      {L"Stonehenge Crew", L"Stone", false},
      {L"Luis Marino", L"Marino", true},
      {L"Marino", L"Luis Marino", true},
      {L"M\u00f6tley", L"Moetley", true},
      {L"Anna", L"Hanna Berg", false},
      {L"Miller", L"Mueller", false},
      {L"The", L"The", false},  // no words at all: never similar
  };
  for (const Pair& p : kPairs) {
    SCOPED_TRACE(WideToUtf8(std::wstring(p.candidate) + L" about " + p.group));
    CID3ArtistItem* group = Item(p.group);
    CID3ArtistItem* candidate = Item(p.candidate);
    EXPECT_EQ(candidate->IsSimilar(*group), p.similar);
    group->Release();
    candidate->Release();
  }
}

TEST(ArtistMatching, CommonPartsAndWords) {
  // 'mrn' is 60 per cent of 'lsmrn'; 'stn' only 33 per cent of 'stnhngcrw'.
  EXPECT_TRUE(HasCommonPart(L"lsmrn", L"mrn", 50));
  EXPECT_FALSE(HasCommonPart(L"stnhngcrw", L"stn", 50));
  EXPECT_FALSE(HasCommonPart(L"stn", L"stnhngcrw", 50));
  // The longest part of Y in X, of both lengths: 'abcd' of 'abcdxy' and 'zabcd'.
  EXPECT_TRUE(HasCommonPart(L"abcdxy", L"zabcd", 50));
  EXPECT_FALSE(HasCommonPart(L"abcdxyzuvw", L"zabcd", 50));
  EXPECT_FALSE(HasCommonPart(L"ab", L"abc", 50));
  // The first name's last word of one character is not taken: 'Kim Z'
  // has the word 'kim' only, too few letters against 'Z'; taken as the
  // second name the 'z' counts.
  EXPECT_FALSE(HaveSimilarWords(L"Kim Z", L"Z", true, 50));
  EXPECT_FALSE(HaveSimilarWords(L"Z", L"Kim Z", true, 50));
  EXPECT_TRUE(HaveSimilarWords(L"Kay", L"Kay Z", true, 50));
  EXPECT_TRUE(HaveSimilarWords(L"Luis Marino", L"Marino", true, 50));
  EXPECT_FALSE(HaveSimilarWords(L"Various", L"Various", true, 50));
  std::wstring words = L"Gr\u00fc\u00df-Gott!";
  NormaliseArtistWords(words, true);
  EXPECT_EQ(WideToUtf8(words), "grus gott ");
  // The plain comparison of other parts of the program.
  EXPECT_TRUE(CompareArtistTexts(L"Anna Berg", L"Berg", 0));
  EXPECT_TRUE(CompareArtistTexts(L"Berg", L"Anna Berg", 0));
  EXPECT_FALSE(CompareArtistTexts(L"Berg", L"Anna Berg", 1));
  EXPECT_FALSE(CompareArtistTexts(L"Berg", L"berg", 2));
  EXPECT_TRUE(CompareArtistTexts(L"Berg", L"Berg", 7));
  EXPECT_TRUE(CompareArtistTexts(L"Bergmann", L"Berg", 4));
  EXPECT_FALSE(CompareArtistTexts(L"Berg", L"Bergmann Chor", 4));
  EXPECT_TRUE(CompareArtistTexts(L"Berg", L"Bergmann", 3));
}

TEST(ArtistMatching, CollectionsKeepNameOrderAndWalkPastRemovedItems) {
  CID3BaseCollection all;
  for (const wchar_t* name : {L"b", L"D", L"a", L"B", L"c"}) {
    CID3ArtistItem* item = Item(name);
    ASSERT_TRUE(all.Add(item));
    item->Release();
  }
  std::vector<std::string> names;
  for (CID3Item* at = all.GetNext(nullptr); at != nullptr; at = all.GetNext(at)) names.push_back(WideToUtf8(at->GetName()));
  // Ordinal order: the upper-case spellings first; case makes two items.
  EXPECT_EQ(names, (std::vector<std::string>{"B", "D", "a", "b", "c"}));
  EXPECT_EQ(WideToUtf8(all.GetPrev(nullptr)->GetName()), "c");
  CID3ArtistItem* gone = Item(L"a");
  ASSERT_TRUE(all.Remove(gone));
  EXPECT_FALSE(all.Remove(gone));
  EXPECT_TRUE(all.Remove(nullptr));
  // An item that is no longer there: the next greater, the next smaller.
  EXPECT_EQ(WideToUtf8(all.GetNext(gone)->GetName()), "b");
  EXPECT_EQ(WideToUtf8(all.GetPrev(gone)->GetName()), "D");
  gone->Release();
  EXPECT_EQ(all.FindByName(L"A"), nullptr);
  ASSERT_NE(all.FindByName(L"D"), nullptr);
  EXPECT_EQ(all.GetNext(all.GetPrev(nullptr)), nullptr);
  CID3ArtistItem* nameless = Item(L"");
  EXPECT_THROW(all.FindByName(L"b")->Compare(*nameless), CID3ItemFailure);
  nameless->Release();
}

TEST(ArtistMatching, AGroupHoldsTheSimilarNamesWithItsItemFirst) {
  CID3BaseCollection all;
  for (const wchar_t* name : {L"Harbour Lights, The", L"Lena", L"The Harbour Lights", L"Harbour Lights",
                              L"Lena feat. Bobby Stone", L"Zed"}) {
    CID3ArtistItem* item = Item(name);
    all.Add(item);
    item->Release();
  }
  CID3BaseCollection group;
  ASSERT_TRUE(all.CollectSimilar(all.FindByName(L"The Harbour Lights"), group));
  std::vector<std::string> names;
  for (const auto& member : group.Items()) names.push_back(WideToUtf8(member.Get()->GetName()));
  EXPECT_EQ(names, (std::vector<std::string>{"The Harbour Lights", "Harbour Lights", "Harbour Lights, The"}));
  ASSERT_TRUE(all.CollectSimilar(all.FindByName(L"Lena"), group));
  ASSERT_EQ(group.GetCount(), 1u);
  EXPECT_EQ(WideToUtf8(group.Items().front().Get()->GetName()), "Lena");
}

// ---- over the library -----------------------------------------------------------

namespace {

HRESULT Open() { return maintenancetest::OpenLibrary("artists"); }

std::string DatabaseFileHost() {
  std::string host;
  sonvera::win32::MapToHostPath(static_cast<const wchar_t*>(Map()->GetDatabaseFile().ToString()),
                                sonvera::win32::MapPurpose::Create, host);
  return host;
}

// The library's artist of every row below the folder, by file name (isql-fb).
std::map<std::string, std::string> LibraryArtists(const std::string& folder) {
  auto map = Map();
  const auto run = sonvera::testing::RunTool(
      {"isql-fb", "-q", "-ch", "UTF8", map->GetIbppServerName() + ":" + DatabaseFileHost()},
      "SET LIST ON;\nSELECT n.C_Filename AS NAME, a.C_Artist AS ARTIST FROM T_Files f"
      " JOIN T_Directory d ON d.C_DirectoryID = f.C_RefDirectoryID"
      " JOIN T_Filename n ON n.C_FilenameID = f.C_RefFilenameID"
      " LEFT JOIN T_Artist a ON a.C_ArtistID = f.C_RefArtistID WHERE d.C_Directory LIKE '%\\" +
          folder + "\\';\nQUIT;\n",
      {"ISC_USER=" + ovdba::ToUtf8(map->GetUser()), "ISC_PASSWORD=" + ovdba::ToUtf8(map->GetPasssword())});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::map<std::string, std::string> artists;
  std::istringstream in(run.out);
  std::string name;
  for (std::string line; std::getline(in, line);) {
    const size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    const size_t value = line.find_first_not_of(' ', space);
    const std::string text = value == std::string::npos ? "" : line.substr(value);
    if (line.rfind("NAME ", 0) == 0) name = text;
    if (line.rfind("ARTIST ", 0) == 0) artists[name] = text;
  }
  return artists;
}

// The artist python3-mutagen reads from the file.
std::string FileArtist(const std::string& path) {
  const auto run = sonvera::testing::RunTool(
      {"/usr/bin/python3", "-c",
       "import sys, mutagen\nf = mutagen.File(sys.argv[1], easy=True)\nprint('|'.join(f.get('artist', [])))\n", path});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::string out = run.out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

bool Decodes(const std::string& path) {
  const auto run = sonvera::testing::RunTool({"ffmpeg", "-v", "error", "-i", path, "-f", "null", "-"});
  return run.exitCode == 0 && run.err.empty();
}

struct Song {
  const char* file;
  const char* artist;
  const char* title;
  DWORD fileFlags;  // 0x2: hidden in the library
};

const Song kSongs[] = {
    {"eins.mp3", "The Harbour Lights", "Eins", 0},
    {"zwei.ogg", "Harbour Lights, The", "Zwei", 0},
    {"drei.m4a", "Harbour Lights, The", "Drei", 0},
    {"neun.flac", "Harbour Lights, The", "Neun", 0},
    {"vier.mp3", "Harbour-Lights", "Vier", 0},
    {"acht.mp3", "Harbour Lights", "Acht", 0},
    {"fuenf.mp3", "Lena", "F\u00fcnf", 0},
    {"sechs.ogg", "Lena feat. Bobby Stone", "Sechs", 0},
    {"sieben.mp3", "The Harbour Lights", "Sieben", 0x2},
};

// A tagged file of a short tone: lame, oggenc, or ffmpeg's AAC or FLAC.
void MakeSong(const fs::path& folder, const Song& song) {
  const std::string path = (folder / song.file).string();
  const std::string wav = path + ".wav";
  auto run = sonvera::testing::RunTool({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", wav, "synth", "0.5", "sine", "440"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string extension = fs::path(path).extension().string();
  if (extension == ".mp3")
    run = sonvera::testing::RunTool({"lame", "--quiet", "-b", "128", "--ta", song.artist, "--tt", song.title, wav, path});
  else if (extension == ".ogg")
    run = sonvera::testing::RunTool({"oggenc", "-Q", "-q", "1", "-a", song.artist, "-t", song.title, "-o", path, wav});
  else
    run = sonvera::testing::RunTool({"ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a",
                                     extension == ".flac" ? "flac" : "aac", "-metadata",
                                     std::string("artist=") + song.artist, "-metadata",
                                     std::string("title=") + song.title, path});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  fs::remove(wav);
}

// The file's row as the scan would store it: its real time and size, its tags.
HRESULT WriteRow(const fs::path& file, const Song& song) {
  const std::wstring path = sonvera::win32::HostToMappedPath(file.string());
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return E_FAIL;
  const LONGLONG written =
      static_cast<LONGLONG>((ULONGLONG(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime);
  ovdba::TOVDBPtr<ovdba::IOVDBWrite> write;
  if (ovdba::IOVDBWrite::Construct(&write) != 0 || !write) return E_FAIL;
  write->SetPath(path.c_str());
  write->SetLastWriteTime(&written);
  write->SetFilesize(data.nFileSizeLow);
  write->SetArtist(sonvera::win32::Utf8ToWide(song.artist).c_str());
  write->SetTitle(sonvera::win32::Utf8ToWide(song.title).c_str());
  // No genre, as the scan stores a file without one: an empty text.
  write->SetGenre(L"");
  write->SetMetaDataSource(2);
  // The fields the scan read for the file's type.
  const std::string extension = file.extension().string();
  CFileInfo record;
  record.SetFileType(extension == ".mp3"    ? CFileInfo::eTypeMp3
                     : extension == ".ogg"  ? CFileInfo::eTypeOgg
                     : extension == ".flac" ? CFileInfo::eTypeFlac
                                            : CFileInfo::eTypeAac);
  write->AddFACFlags(record.GetRequiredFieldMask());
  if (song.fileFlags != 0) write->AddFileFlags(song.fileFlags);
  HRESULT result = write->Execute();
  if (result == 0) result = write->Commit();
  return result;
}

bool HaveTools() {
  return sonvera::testing::RunTool({"sh", "-c",
                                    "command -v sox && command -v lame && command -v oggenc && command -v ffmpeg && "
                                    "command -v isql-fb && /usr/bin/python3 -c 'import mutagen'"})
             .exitCode == 0;
}

}  // namespace

TEST(ArtistLibrary, AGroupWrittenWithOneSpellingChangesItsFilesAndRowsOnly) {
  if (!HaveTools()) GTEST_SKIP() << "sox, lame, oggenc, ffmpeg, isql-fb and python3-mutagen are needed";
  const fs::path folder = fs::path(sonvera::testing::TestRoot()) / "artists-library" / "Lichter";
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (const Song& song : kSongs) ASSERT_NO_FATAL_FAILURE(MakeSong(folder, song));
  ASSERT_EQ(Open(), 0);
  for (const Song& song : kSongs) ASSERT_EQ(WriteRow(folder / song.file, song), 0) << song.file;

  COvID3v2Core core{mediatest::Mapped(std::string(SONVERA_PROGRAM_DIR_FOR_TESTS) + "/OvID3v2.dll").c_str()};
  CWriteContentInfo::SetId3Core(&core);
  CWriteContentInfo::SetMp3Options(false, true);
  // FLAC files are written by the conversion layer's tag editors.
  conversion::RegisterWriteBackTagEditors();
  SetFileInfoLibrary(&CDatabaseHandler::GetInstance());

  auto* all = new CID3ArtistCollection;
  all->AddRef();
  ASSERT_TRUE(all->IsLoaded());
  std::set<std::string> loaded;
  for (const auto& element : all->Items()) loaded.insert(WideToUtf8(element.Get()->GetName()));
  // One item per distinct text of the shown rows; the hidden row adds none.
  for (const char* name :
       {"The Harbour Lights", "Harbour Lights, The", "Harbour-Lights", "Harbour Lights", "Lena", "Lena feat. Bobby Stone"})
    EXPECT_EQ(loaded.count(name), 1u) << name;

  auto* group = new CID3BaseCollection;
  group->AddRef();
  ASSERT_TRUE(all->CollectSimilar(all->FindByName(L"Harbour Lights, The"), *group));
  ASSERT_EQ(group->GetCount(), 4u);
  EXPECT_EQ(WideToUtf8(group->Items().front().Get()->GetName()), "Harbour Lights, The");
  // The user keeps one spelling out of the write.
  ASSERT_TRUE(group->Remove(all->FindByName(L"Harbour-Lights")));
  ASSERT_TRUE(all->ReplaceGroup(*group, L"Harbour Lights"));
  group->Release();

  // The written spellings leave the collection, the kept one stays.
  EXPECT_EQ(all->FindByName(L"Harbour Lights, The"), nullptr);
  EXPECT_EQ(all->FindByName(L"Harbour Lights"), nullptr);
  EXPECT_EQ(all->FindByName(L"The Harbour Lights"), nullptr);
  EXPECT_NE(all->FindByName(L"Harbour-Lights"), nullptr);
  all->Release();
  SetFileInfoLibrary(nullptr);
  CWriteContentInfo::SetId3Core(nullptr);

  const std::map<std::string, std::string> expected = {
      {"eins.mp3", "Harbour Lights"}, {"zwei.ogg", "Harbour Lights"},
      {"drei.m4a", "Harbour Lights"}, {"neun.flac", "Harbour Lights"}, {"vier.mp3", "Harbour-Lights"},
      {"acht.mp3", "Harbour Lights"}, {"fuenf.mp3", "Lena"},
      {"sechs.ogg", "Lena feat. Bobby Stone"},
      // Hidden in the library: not one of the shown files.
      {"sieben.mp3", "The Harbour Lights"}};
  const auto rows = LibraryArtists("Lichter");
  for (const auto& [file, artist] : expected) {
    SCOPED_TRACE(file);
    EXPECT_EQ(FileArtist((folder / file).string()), artist);
    ASSERT_TRUE(rows.count(file));
    EXPECT_EQ(rows.at(file), artist);
    EXPECT_TRUE(Decodes((folder / file).string()));
  }
}

TEST(ArtistLibrary, TheSameNameWritesNothingAndAMissingNameFails) {
  CWriteContentInfo writer(false, false);
  CID3ArtistItem* item = Item(L"Niemand");
  EXPECT_TRUE(item->WriteName(L"Niemand", writer));
  EXPECT_THROW(item->WriteName(nullptr, writer), CID3ItemFailure);
  item->Release();
}
