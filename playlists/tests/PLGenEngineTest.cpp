// The similarity playlist generator over a small library in the private
// Firebird server (rows written through the engine's update object) and a
// similarity technology of the test's own, whose answers are fixed lists:
// the generated lists follow the rules (length, no repeats, start songs
// first, doubles, ignored artists, blocks, moods).

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "appgui/ProgressManager.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "config/IniFile.h"
#include "config/IniFileReader.h"
#include "database/DBAccess.h"
#include "database/DBDesign.h"
#include "database/Write.h"
#include "database/testing/ServerFixture.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "playlists/KavrelParameters.h"
#include "playlists/PLGenCommand.h"
#include "playlists/PLGenEngine.h"
#include "playlists/PLGenEngineAsync.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"
#include "playlists/PLGenLibrary.h"
#include "playlists/PLGenParameters.h"

using namespace ovdba;

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

std::string Narrow(const std::wstring& text) { return sonvera::win32::WideToUtf8(text); }

// One library row.
struct Song {
  std::wstring title, artist, album, genre;
  LONGLONG seconds = 200;
  bool analysed = true;
  bool hidden = false;
  bool video = false;
};

// The library: songs 0..39 analysed audio by artists "A0".."A19" (two
// songs each), albums "L0".."L39"; 40 and 41 not analysed; 42 hidden; 43
// a video; 44 a 60-second song; 45 a 600-second song; 46 the same title
// and artist as song 0 (a metadata double).
std::vector<Song> MakeSongs() {
  std::vector<Song> songs;
  for (int i = 0; i < 40; ++i) {
    Song s;
    s.title = L"Song " + std::to_wstring(i);
    s.artist = L"A" + std::to_wstring(i / 2);
    s.album = L"L" + std::to_wstring(i);
    s.genre = i % 2 == 0 ? L"Jazz" : L"Rock";
    s.seconds = 200 + i;
    songs.push_back(s);
  }
  for (int i = 40; i < 47; ++i) {
    Song s;
    s.title = L"Song " + std::to_wstring(i);
    s.artist = L"B" + std::to_wstring(i);
    s.album = L"M" + std::to_wstring(i);
    s.genre = L"Pop";
    songs.push_back(s);
  }
  songs[40].analysed = songs[41].analysed = false;
  songs[42].hidden = true;
  songs[43].video = true;
  songs[44].seconds = 60;
  songs[45].seconds = 600;
  songs[46].title = songs[0].title;
  songs[46].artist = songs[0].artist;
  return songs;
}

std::wstring PathOf(int i, const Song& s) {
  return L"D:\\Music\\Folder " + std::to_wstring(i % 3) + L"\\song" + std::to_wstring(i) + (s.video ? L".avi" : L".mp3");
}

// A similarity technology with fixed answers: per seed file id the list of
// song indexes (the seed itself first), and the mood answers.
class FakeSimilarity : public IPLGenSimilarity {
 public:
  int GetHalfTrackCount() override { return halfTracks; }
  bool FindSimilar(CFileInfo& file, CKavrelParameters2& parameters, CKavrelAnswers& answers) override {
    counts.push_back(parameters.GetCount());
    tasksDuringQuery = CProgressManager::GetInstance()->GetCount();
    auto found = similar.find(file.GetFileID());
    if (found == similar.end()) return false;
    int given = 0;
    for (uint64_t tuid : found->second) {
      if (parameters.GetCount() >= 0 && given >= parameters.GetCount()) break;
      answers.Add(tuid, 1.0f - 0.01f * static_cast<float>(given));
      ++given;
    }
    return given > 0;
  }
  bool FindByParameters(CKavrelParameters2& parameters, CKavrelAnswers& answers) override {
    moodQueries.push_back(parameters.Parameters());
    thresholds.push_back(parameters.GetThreshold());
    for (uint64_t tuid : moodAnswers) answers.Add(tuid, 0.9f);
    return !moodAnswers.empty();
  }
  int halfTracks = 20;
  std::map<int, std::vector<uint64_t>> similar;
  std::vector<uint64_t> moodAnswers;
  std::vector<int> counts;
  std::vector<std::map<int32_t, int32_t>> moodQueries;
  std::vector<float> thresholds;
  size_t tasksDuringQuery = 0;
};

struct Shown {
  UINT id;
  std::wstring text;
};
std::vector<Shown> g_shown;
int g_answer = IDNO;
int Collect(UINT id, const wchar_t* text, UINT) {
  g_shown.push_back({id, text});
  return g_answer;
}

int g_randomValue = 0;
int FixedRandom() { return g_randomValue; }

class PLGenEngineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InstallDBDesign();
    s_db = sonvera::dbtest::NewDatabase("plgen");
    CDBDesign design;
    design.VerifyDBObjects(s_db);
    s_access = new CDBAccess(nullptr);
    s_access->AddRef();
    s_access->SetDatabase(sonvera::dbtest::OtherAttachment(s_db));
    WriteSongs();
    // The types as the file-type registry marks them, once the rows exist.
    sonvera::dbtest::Execute(s_db, "UPDATE T_Extension SET C_MediatypeFlags = 1 WHERE C_Extension = 'mp3'");
    sonvera::dbtest::Execute(s_db, "UPDATE T_Extension SET C_MediatypeFlags = 2 WHERE C_Extension = 'avi'");
    // Song i is the one file of 4000000 + 1000 i bytes.
    for (const std::string& row :
         sonvera::dbtest::QueryColumn(s_db, "SELECT C_FileID || '|' || C_Filesize FROM T_Files")) {
      const size_t bar = row.find('|');
      const int index = (std::stoi(row.substr(bar + 1)) - 4000000) / 1000;
      s_ids[index] = std::stoi(row.substr(0, bar));
    }
    ASSERT_EQ(s_ids.size(), MakeSongs().size());
  }
  static void TearDownTestSuite() {
    if (s_access != nullptr) s_access->Release();
    s_access = nullptr;
    // Let the attachment go while the server runs, not at the program's end.
    s_db = IBPP::Database();
  }
  static void WriteSongs() {
    IOVDBWrite* raw = nullptr;
    ASSERT_EQ(CWrite::Create(*s_access, &raw), 0);
    TOVDBPtr<IOVDBWrite> write;
    write.Attach(raw);
    const LONGLONG written = 128835000000000000LL;
    const std::vector<Song> songs = MakeSongs();
    // Stream flags reach a new row with its next update: analysed songs are
    // written twice.
    for (int pass = 0; pass < 2; ++pass) {
      for (size_t i = 0; i < songs.size(); ++i) {
        const Song& s = songs[i];
        if (pass == 1 && !s.analysed) continue;
        const std::wstring path = PathOf(static_cast<int>(i), s);
        write->SetPath(path.c_str());
        write->SetLocation(ovdbvlLocalFixedHD);
        write->SetVolumeSerial(0x5EB0A7C1u);
        write->SetVolumeName(L"Musik");
        write->SetFilesystemName(L"NTFS");
        write->SetDirectoryType(0);
        write->SetLastWriteTime(&written);
        write->SetFilesize(4000000 + 1000 * static_cast<LONGLONG>(i));
        write->SetTitle(s.title.c_str());
        write->SetArtist(s.artist.c_str());
        write->SetAlbum(s.album.c_str());
        write->SetGenre(s.genre.c_str());
        write->SetStreamlen(s.seconds * 10000000LL);
        if (pass == 1) write->AddStreamFlags(1);
        if (s.hidden) write->AddFileFlags(4);
        ASSERT_EQ(write->Execute(), 0) << Narrow(static_cast<const wchar_t*>(s_access->GetLastErrorText()));
      }
    }
    ASSERT_EQ(write->Commit(), 0) << Narrow(static_cast<const wchar_t*>(s_access->GetLastErrorText()));
  }

  void SetUp() override {
    g_shown.clear();
    g_answer = IDNO;
    SetPLGenSimilarity(&similarity);
    SetPLGenMessageBox(Collect);
    SetPLGenRandom(FixedRandom);
    library = std::make_unique<CPLGenLibrary>(s_access);
  }
  void TearDown() override {
    SetPLGenSimilarity(nullptr);
    SetPLGenMessageBox(nullptr);
    SetPLGenRandom(nullptr);
  }

  static uint64_t Tuid(int song) { return static_cast<uint64_t>(s_ids.at(song)) + 1; }
  static int Id(int song) { return s_ids.at(song); }
  // The similar songs of a seed: the seed first, then the songs given.
  void Similar(int seed, std::vector<int> songs) {
    std::vector<uint64_t> tuids{Tuid(seed)};
    for (int s : songs) tuids.push_back(Tuid(s));
    similarity.similar[Id(seed)] = tuids;
  }
  // A selection of library records.
  void Select(CFileInfoArray& selection, std::vector<int> songs) {
    for (int s : songs) {
      auto* record = new CFileInfo;
      ASSERT_TRUE(library->LoadFileInfoById(Id(s), *record)) << s;
      selection.Add(record);
    }
  }
  // Song indexes of a generated list.
  static std::vector<int> Songs(const CFileInfoArray& list) {
    std::vector<int> songs;
    for (int i = 0; i < list.GetCount(); ++i) {
      int found = -1;
      for (const auto& [song, id] : s_ids)
        if (id == list.GetAt(i)->GetFileID()) found = song;
      songs.push_back(found);
    }
    return songs;
  }
  static CPLGenParameters Parameters(int rule, int size) {
    CPLGenParameters p;
    p.InternFlags = PLGEN_DEBUG_REPORT;  // the log, no length bounds, no recent table
    p.ProgressionRule = rule;
    p.SizeUnit = 0;
    p.Size = size;
    p.MinTitleLen = 0;
    p.MaxTitleLen = 0;
    return p;
  }
  bool ShownMessage(UINT id) const {
    for (const Shown& s : g_shown)
      if (s.id == id) return true;
    return false;
  }

  FakeSimilarity similarity;
  std::unique_ptr<CPLGenLibrary> library;
  static IBPP::Database s_db;
  static CDBAccess* s_access;
  static std::map<int, int> s_ids;  // song index -> file id
};

IBPP::Database PLGenEngineTest::s_db;
CDBAccess* PLGenEngineTest::s_access = nullptr;
std::map<int, int> PLGenEngineTest::s_ids;

}  // namespace

TEST_F(PLGenEngineTest, LikeTheStartSongsStopsAtTheWantedTitlesWithTheSeedsFirstAndNoRepeats) {
  Similar(0, {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24});
  Similar(3, {5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27});
  CFileInfoArray selection, out;
  Select(selection, {0, 3});
  const size_t tasks = CProgressManager::GetInstance()->GetCount();
  CPLGenEngine engine(Parameters(0, 10), library.get());
  ASSERT_TRUE(engine.GenerateFromSelection(selection, out));
  // The run is listed with the running tasks while it lasts.
  EXPECT_EQ(similarity.tasksDuringQuery, tasks + 1);
  EXPECT_EQ(CProgressManager::GetInstance()->GetCount(), tasks);
  const std::vector<int> songs = Songs(out);
  ASSERT_EQ(songs.size(), 10u);
  EXPECT_EQ(songs[0], 0);
  EXPECT_EQ(songs[1], 3);
  // One song per start song and cycle, in the order of their answers.
  EXPECT_EQ(songs, (std::vector<int>{0, 3, 2, 5, 4, 7, 6, 9, 8, 11}));
  EXPECT_TRUE(engine.IsFull());
  EXPECT_NE(engine.GetLog().find(L"*** Does not fit into out array ***"), std::wstring::npos);
  EXPECT_FALSE(ShownMessage(64622));
  EXPECT_EQ(engine.GetTotalSeconds(), 200 + 203 + 202 + 205 + 204 + 207 + 206 + 209 + 208 + 211);
}

// The list of the wanted length whose last candidate was the last song
// found: enough titles were found, though none was refused for size.
TEST_F(PLGenEngineTest, AListThatTakesTheLastSongFoundHasEnoughTitles) {
  Similar(0, {2, 4, 6, 8});
  CFileInfoArray selection, out;
  Select(selection, {0});
  CPLGenEngine engine(Parameters(0, 5), library.get());
  ASSERT_TRUE(engine.GenerateFromSelection(selection, out));
  EXPECT_EQ(Songs(out), (std::vector<int>{0, 2, 4, 6, 8}));
  EXPECT_FALSE(engine.IsFull());
  EXPECT_TRUE(engine.HasWantedLength());
  EXPECT_FALSE(ShownMessage(64622));
  // One more wanted than there are: too few.
  g_shown.clear();
  CPLGenEngine more(Parameters(0, 6), library.get());
  ASSERT_TRUE(more.GenerateFromSelection(selection, out));
  EXPECT_EQ(out.GetCount(), 5);
  EXPECT_FALSE(more.HasWantedLength());
  EXPECT_TRUE(ShownMessage(64622));
}

TEST_F(PLGenEngineTest, ASongReachedFromTwoSeedsEntersOnce) {
  Similar(0, {10, 11, 12});
  Similar(3, {10, 46, 13, 14});  // 46: song 0 again by title and artist
  CFileInfoArray selection, out;
  Select(selection, {0, 3});
  CPLGenEngine engine(Parameters(0, 6), library.get());
  ASSERT_TRUE(engine.GenerateFromSelection(selection, out));
  const std::vector<int> songs = Songs(out);
  EXPECT_EQ(songs, (std::vector<int>{0, 3, 10, 13, 11, 14}));
  EXPECT_NE(engine.GetLog().find(L"*** Skip double by TUID!!!!!!!! ***"), std::wstring::npos);
  EXPECT_NE(engine.GetLog().find(L"*** Skip double \"Song 0\"  (Artist: A0) by MetaData!!!!!!!! ***"),
            std::wstring::npos);
}

TEST_F(PLGenEngineTest, FiltersRejectHiddenShortOtherGenreAndSameArtistSongs) {
  // 1 and 46 share artist A0 with the start song 0; 42 is hidden; 44 too
  // short; 40 not analysed; 3 is rock and shares A1 with 2.
  Similar(0, {1, 42, 44, 45, 46, 40, 2, 3, 4});  // 45: too long
  CFileInfoArray selection, out;
  Select(selection, {0});
  CPLGenParameters p = Parameters(0, 3);
  p.InternFlags |= PLGEN_MIN_LENGTH | PLGEN_MAX_LENGTH;
  p.MinTitleLen = 120000;
  p.MaxTitleLen = 480000;
  p.IgnoreArtist = true;
  p.HasFilterGenre = true;
  p.FilterGenre = L"jazz";
  CPLGenEngine engine(p, library.get());
  ASSERT_TRUE(engine.GenerateFromSelection(selection, out));
  EXPECT_EQ(Songs(out), (std::vector<int>{0, 2, 4}));
  const std::wstring log = engine.GetLog();
  EXPECT_NE(log.find(L"Skip invisible song"), std::wstring::npos);
  EXPECT_NE(log.find(L"Skip too short song: 60 seconds"), std::wstring::npos);
  EXPECT_NE(log.find(L"Skip too long song: 600 seconds"), std::wstring::npos);
}

TEST_F(PLGenEngineTest, TheArtistAndAlbumListsFillBeforeTheOtherTests) {
  // Song 3 (rock, artist A1) is refused for its genre, but its artist is
  // taken already, so song 2 (jazz, A1) is refused too.
  Similar(0, {3, 2, 4});
  CFileInfoArray selection, out;
  Select(selection, {0});
  CPLGenParameters p = Parameters(0, 3);
  p.IgnoreArtist = true;
  p.HasFilterGenre = true;
  p.FilterGenre = L"JAZZ";
  CPLGenEngine engine(p, library.get());
  engine.GenerateFromSelection(selection, out);
  EXPECT_EQ(Songs(out), (std::vector<int>{0, 4}));
}

TEST_F(PLGenEngineTest, BlockwiseWithOneSongAddsARandomStartSongAndBlocksOfTheBlocksize) {
  // The random pick: index 0 of the analysed audio rows in file-id order.
  g_randomValue = 0;
  int first = -1;
  for (const auto& [song, id] : s_ids)
    if (song < 40 && (first < 0 || id < Id(first))) first = song;
  ASSERT_GE(first, 0);
  ASSERT_NE(first, 5);
  Similar(5, {20, 21, 22, 23, 24, 25, 26, 27});
  Similar(first, {30, 31, 32, 33, 34, 35, 36, 37});
  // Later cycles: four songs similar to each seed, the last song added.
  Similar(22, {23, 24, 25, 26, 27});
  Similar(32, {33, 34, 35, 36});
  CFileInfoArray selection, out;
  Select(selection, {5});
  CPLGenParameters p = Parameters(2, 12);
  p.Blocksize = 4;
  CPLGenEngine engine(p, library.get());
  ASSERT_TRUE(engine.GenerateFromSelection(selection, out));
  const std::vector<int> songs = Songs(out);
  ASSERT_EQ(songs.size(), 12u);
  // First cycle: each start song and three similar to it.
  EXPECT_EQ(std::vector<int>(songs.begin(), songs.begin() + 8),
            (std::vector<int>{5, 20, 21, 22, first, 30, 31, 32}));
  EXPECT_EQ(std::vector<int>(songs.begin() + 8, songs.end()), (std::vector<int>{23, 24, 25, 26}));
  EXPECT_TRUE(engine.IsFull());
  EXPECT_NE(engine.GetLog().find(L"Add random file to input array:"), std::wstring::npos);
}

TEST_F(PLGenEngineTest, BlocksAskForThreeMoreFirstThenDoubleAndStopPast256) {
  similarity.halfTracks = 1000;
  Similar(0, {2});  // one usable answer, then nothing new
  CFileInfoArray selection, out;
  Select(selection, {0});
  CPLGenEngine engine(Parameters(1, 5), library.get());
  EXPECT_TRUE(engine.GenerateFromSelection(selection, out));
  EXPECT_EQ(Songs(out), (std::vector<int>{0, 2}));
  ASSERT_GE(similarity.counts.size(), 2u);
  // The block after the start song asks a + 3 = 4 and finds song 2 (never
  // answer 0, the seed); the block after song 2 finds nothing: 4, 8, 16,
  // ... 256, and stops before asking 512.
  EXPECT_EQ(similarity.counts, (std::vector<int>{4, 4, 8, 16, 32, 64, 128, 256}));
  EXPECT_TRUE(ShownMessage(64622));  // not enough titles, none refused for size
}

TEST_F(PLGenEngineTest, MoodRunsTakeTheThresholdFromTheWeakestMoodAndAddTheCompanion) {
  similarity.moodAnswers = {Tuid(6), Tuid(7), Tuid(8), Tuid(9)};
  {
    CPLGenParameters p = Parameters(4, 3);
    p.LirumMoodRandom = false;
    p.SetMood(PLGEN_MOOD_CHEERFUL, 100);
    p.SetMood(PLGEN_MOOD_SAD, 60);
    CPLGenEngine engine(p, library.get());
    CFileInfoArray none, out;
    ASSERT_TRUE(engine.GenerateFromSelection(none, out));
    EXPECT_EQ(Songs(out), (std::vector<int>{6, 7, 8}));
    EXPECT_FLOAT_EQ(similarity.thresholds.back(), 0.4f);
    EXPECT_EQ(similarity.moodQueries.back().count(PLGEN_MOOD_CHEERFUL_COMPANION), 0u);
  }
  {
    CPLGenParameters p = Parameters(4, 3);
    p.SetMood(PLGEN_MOOD_CHEERFUL, 100);
    CPLGenEngine engine(p, library.get());
    CFileInfoArray none, out;
    ASSERT_TRUE(engine.GenerateFromSelection(none, out));
    EXPECT_EQ(out.GetCount(), 3);  // scattered order, three of the four
    EXPECT_FLOAT_EQ(similarity.thresholds.back(), 0.8f);
    EXPECT_EQ(similarity.moodQueries.back().at(PLGEN_MOOD_CHEERFUL_COMPANION), 100);
  }
}

TEST_F(PLGenEngineTest, MoreThan30SelectedSongsAreCutTo30AudioSongs) {
  CFileInfoArray selection, out;
  Select(selection, {43});  // a video first: not counted
  std::vector<int> songs;
  for (int i = 0; i < 30; ++i) songs.push_back(i);
  Select(selection, songs);
  ASSERT_EQ(selection.GetCount(), 31);
  CPLGenEngine engine(Parameters(0, 30), library.get());
  ASSERT_TRUE(engine.GenerateFromSelection(selection, out));
  ASSERT_FALSE(g_shown.empty());
  EXPECT_EQ(g_shown[0].id, 64954u);
  EXPECT_NE(g_shown[0].text.find(L"ersten 30 verwendet"), std::wstring::npos);
  EXPECT_EQ(Songs(out), songs);
}

TEST_F(PLGenEngineTest, WithoutTheSimilarityTechnologyNothingIsMade) {
  SetPLGenSimilarity(nullptr);
  CFileInfoArray selection, out;
  Select(selection, {0});
  out.Add(new CFileInfo);
  CPLGenEngine engine(Parameters(0, 5), library.get());
  EXPECT_FALSE(engine.GenerateFromSelection(selection, out));
  EXPECT_EQ(out.GetCount(), 1);  // left as it was
  EXPECT_TRUE(ShownMessage(64622));
}

TEST_F(PLGenEngineTest, ACancelledRunIsUsedOnlyWhenTheUserSaysSo) {
  class Cancelling : public CPLGenEngine {
   public:
    using CPLGenEngine::CPLGenEngine;
    void OnProgress(int) override { Cancel(); }
  };
  Similar(0, {2, 4, 6, 8});
  for (int answer : {IDNO, IDYES}) {
    g_shown.clear();
    g_answer = answer;
    CFileInfoArray selection, out;
    Select(selection, {0});
    Cancelling engine(Parameters(0, 5), library.get());
    EXPECT_EQ(engine.GenerateFromSelection(selection, out), answer == IDYES);
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0].id, 64623u);
    EXPECT_EQ(out.GetCount(), answer == IDYES ? 1 : 0);
  }
}

TEST_F(PLGenEngineTest, RandomStartSongsAreAnalysedVisibleAudioWithinTheLengthBounds) {
  // Bounds that leave only song 45 (600 s) among the analysed audio songs.
  std::vector<CFileInfo*> picked;
  ASSERT_TRUE(library->ReadRandom(1, false, 500000, 700000, FixedRandom, picked));
  ASSERT_EQ(picked.size(), 1u);
  EXPECT_EQ(picked[0]->GetFileID(), Id(45));
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(picked[0]->GetTitle())), L"Song 45");
  picked[0]->Release();
  picked.clear();
  // Not analysed, hidden and video rows never come: 40 of 47 rows qualify
  // without bounds (0..39, 44, 45, 46 less the too-long and short ones).
  g_randomValue = 32767;  // the last row
  ASSERT_TRUE(library->ReadRandom(1, false, 0, 0, FixedRandom, picked));
  ASSERT_EQ(picked.size(), 1u);
  const int id = picked[0]->GetFileID();
  EXPECT_NE(id, Id(40));
  EXPECT_NE(id, Id(41));
  EXPECT_NE(id, Id(42));
  EXPECT_NE(id, Id(43));
  picked[0]->Release();
  std::vector<CFileInfo*> none;
  EXPECT_FALSE(library->ReadRandom(1, false, 900000, 0, FixedRandom, none));
  EXPECT_TRUE(none.empty());
}

TEST_F(PLGenEngineTest, TheLibrarySizeCheckAsksBelow40Titles) {
  EXPECT_GE(library->CountAudioTitles(40), 40);
  EXPECT_TRUE(CPLGenEngine::CheckLibrarySize(library.get()));
  EXPECT_TRUE(g_shown.empty());
  EXPECT_EQ(library->CountAudioTitles(10), 10);
  // Far fewer titles in a second, empty library.
  IBPP::Database empty = sonvera::dbtest::NewDatabase("plgen-empty");
  CDBDesign design;
  design.VerifyDBObjects(empty);
  auto* access = new CDBAccess(nullptr);
  access->AddRef();
  access->SetDatabase(sonvera::dbtest::OtherAttachment(empty));
  {
    CPLGenLibrary small(access);
    EXPECT_EQ(small.CountAudioTitles(40), 0);
    // "Ja" opens the import dialog (once), "Nein" does not.
    static int opened;
    opened = 0;
    SetPLGenImportOpener([] { ++opened; });
    g_answer = IDNO;
    EXPECT_TRUE(CPLGenEngine::CheckLibrarySize(&small));
    EXPECT_EQ(0, opened);
    g_answer = IDYES;
    EXPECT_FALSE(CPLGenEngine::CheckLibrarySize(&small));
    EXPECT_EQ(1, opened);
    SetPLGenImportOpener(nullptr);
    ASSERT_EQ(g_shown.size(), 2u);
    EXPECT_EQ(g_shown[0].id, 62104u);
  }
  access->Release();
}

TEST_F(PLGenEngineTest, RecentlyPlayedSongsAreAvoidedUntilReleased) {
  // Songs 2 and 4 were played last (4 most recently), every other one before.
  sonvera::dbtest::Execute(s_db, "UPDATE T_Files SET C_LastUseTm = '2023-01-01 10:00:00'");
  sonvera::dbtest::Execute(s_db, "UPDATE T_Files SET C_LastUseTm = '2024-01-01 10:00:00' WHERE C_FileID = " +
                                     std::to_string(Id(2)));
  sonvera::dbtest::Execute(s_db, "UPDATE T_Files SET C_LastUseTm = '2024-01-02 10:00:00' WHERE C_FileID = " +
                                     std::to_string(Id(4)));
  CPLGenRecentlyPlayed recent;
  recent.Load(true, *library);
  ASSERT_TRUE(recent.IsEnabled());
  ASSERT_GE(recent.GetCount(), 2);
  recent.BlockAll();
  EXPECT_FALSE(recent.IsFree(Tuid(2)));
  EXPECT_FALSE(recent.IsFree(Tuid(4)));
  EXPECT_TRUE(recent.IsFree(Tuid(40)));  // not analysed: not in the table
  EXPECT_FALSE(recent.IsFree(0x100000001ull + 1));  // not a 32-bit file id
  // Release walks from the least recently used: the never-again-played
  // ones first, then 2, and 4 last.
  ASSERT_TRUE(recent.Release(recent.GetCount() - 2));
  EXPECT_FALSE(recent.IsFree(Tuid(2)));
  EXPECT_FALSE(recent.IsFree(Tuid(4)));
  EXPECT_TRUE(recent.IsFree(Tuid(6)));
  ASSERT_TRUE(recent.Release(0));  // at least one
  EXPECT_TRUE(recent.IsFree(Tuid(2)));
  EXPECT_FALSE(recent.IsFree(Tuid(4)));
  ASSERT_TRUE(recent.Release(5));
  EXPECT_TRUE(recent.IsFree(Tuid(4)));
  EXPECT_FALSE(recent.Release(1));  // nothing blocked any more
}

TEST_F(PLGenEngineTest, MinutesAndMegabytesStopBeforeTheTotalPassesTheSize) {
  Similar(0, {2, 4, 6, 8});
  struct Case {
    int unit, size;
    std::vector<int> songs;
  } cases[] = {
      // 200 + 202 s fit in 10 minutes, the 204 s of song 4 do not.
      {1, 10, {0, 2}},
      // About 3.8 MB a song: two fit in 10 MB (8 MB rounded up), three not.
      {2, 10, {0, 2}},
      {2, 12, {0, 2}},
      {2, 13, {0, 2, 4}},
  };
  for (const Case& c : cases) {
    CFileInfoArray selection, out;
    Select(selection, {0});
    CPLGenParameters p = Parameters(0, c.size);
    p.SizeUnit = c.unit;
    CPLGenEngine engine(p, library.get());
    ASSERT_TRUE(engine.GenerateFromSelection(selection, out)) << c.unit << " " << c.size;
    EXPECT_EQ(Songs(out), c.songs) << c.unit << " " << c.size;
    EXPECT_TRUE(engine.IsFull()) << c.unit << " " << c.size;
  }
}

TEST_F(PLGenEngineTest, RecentlyPlayedAnswersAreSkippedUntilReleasedOldestFirst) {
  // Every analysed song was played; 2 and 4 longest ago, 6 last.
  sonvera::dbtest::Execute(s_db, "UPDATE T_Files SET C_LastUseTm = '2024-06-01 10:00:00'");
  sonvera::dbtest::Execute(s_db, "UPDATE T_Files SET C_LastUseTm = '2025-01-01 10:00:00' WHERE C_FileID = " +
                                     std::to_string(Id(6)));
  sonvera::dbtest::Execute(s_db, "UPDATE T_Files SET C_LastUseTm = '2020-01-01 10:00:00' WHERE C_FileID IN (" +
                                     std::to_string(Id(2)) + "," + std::to_string(Id(4)) + ")");
  Similar(0, {6, 2, 4});
  for (bool avoid : {false, true}) {
    CFileInfoArray selection, out;
    Select(selection, {0});
    CPLGenParameters p = Parameters(0, 3);
    if (avoid) p.InternFlags |= PLGEN_AVOID_RECENT;
    CPLGenEngine engine(p, library.get());
    ASSERT_TRUE(engine.GenerateFromSelection(selection, out));
    // The start song is taken as it is; with the table, 6 stays blocked
    // while the songs played longest ago are released.
    EXPECT_EQ(Songs(out), avoid ? (std::vector<int>{0, 2, 4}) : (std::vector<int>{0, 6, 2})) << avoid;
  }
}

TEST(PLGenRecentlyPlayed, ADisabledTableBlocksNothing) {
  CPLGenRecentlyPlayed recent;
  EXPECT_TRUE(recent.IsFree(5));  // disabled: everything is free
  EXPECT_FALSE(recent.Release(1));
  CPLGenLibrary none(nullptr);
  recent.Load(true, none);  // nothing read: stays disabled
  EXPECT_FALSE(recent.IsEnabled());
}

TEST(PLGenRecentlyPlayed, TheTableKeepsIdsSortedAndFullAt150) {
  CPLGenRecentlyPlayed recent;
  // Insert reports full at 150; doubles are ignored.
  bool full = false;
  int inserted = 0;
  for (int id = 302; id > 0 && !full; id -= 2) {
    full = recent.Insert(id);
    ++inserted;
  }
  EXPECT_TRUE(full);
  EXPECT_EQ(inserted, 150);
  EXPECT_EQ(recent.GetCount(), 150);
  EXPECT_GE(recent.Find(302), 0);
  EXPECT_GE(recent.Find(4), 0);
  EXPECT_EQ(recent.Find(299), -1);
  EXPECT_EQ(recent.Find(2), -1);  // never inserted: the table was full
}

TEST(PLGenEngineUnits, SizeUnitsConvertToMinutesAndMegabytes) {
  struct Case {
    int unit, size, effectiveUnit, effectiveSize, target;
  } cases[] = {
      {0, 10, 0, 10, 10},  {1, 90, 1, 90, 30},     {2, 700, 2, 700, 233}, {4, 2, 1, 148, 49},
      {5, 1, 2, 650, 216}, {6, 1, 2, 4600, 1533}, {8, 30, 2, 30, 10},    {3, 5, 3, 5, 100},
  };
  CPLGenLibrary none(nullptr);
  for (const Case& c : cases) {
    CPLGenParameters p;
    p.InternFlags = 0;
    p.SizeUnit = c.unit;
    p.Size = c.size;
    CPLGenEngine engine(p, &none);
    EXPECT_EQ(engine.GetUnit(), c.effectiveUnit) << c.unit;
    EXPECT_EQ(engine.GetSize(), c.effectiveSize) << c.unit;
    EXPECT_EQ(engine.GetSongTarget(), c.target) << c.unit;
  }
}

// ---- the progress dialog and the report ---------------------------------------

namespace {

// The dialog with a record of what reached its window, in order.
class RecordingAsync : public CPLGenEngineAsync {
 public:
  using CPLGenEngineAsync::CPLGenEngineAsync;
  std::vector<int> progress;  // percentages, then -1 for the closing IDOK
  std::wstring lastPercentText;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    const LRESULT result = CPLGenEngineAsync::WindowProc(message, wParam, lParam);
    if (message == WM_PLGEN_PROGRESS) {
      progress.push_back(static_cast<int>(wParam));
      wchar_t text[64] = {};
      ::GetWindowTextW(::GetDlgItem(GetSafeHwnd(), IDC_PROGRESS_TEXT2), text, 64);
      lastPercentText = text;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) progress.push_back(-1);
    return result;
  }
};

std::vector<std::wstring> g_reports;
void RecordReport(const wchar_t* text) { g_reports.push_back(text); }

}  // namespace

class PLGenEngineAsyncTest : public PLGenEngineTest {
 protected:
  void SetUp() override {
    PLGenEngineTest::SetUp();
    static infodlg_test::Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    infodlg_test::App();
    RegisterSkinnedControlsWithDesigner();
    g_reports.clear();
  }
  void TearDown() override {
    infodlg_test::Pump();
    PLGenEngineTest::TearDown();
  }
  COVGUIUtils utils;
};

TEST_F(PLGenEngineAsyncTest, ARunThatEndsAtOnceStillShowsTheDialogWhichClosesByItself) {
  CPLGenParameters p = Parameters(3, 5);  // no such progression rule: nothing to do
  RecordingAsync dialog(p, library.get());
  dialog.GetEngine().SetReportShower(RecordReport);
  CFileInfoArray out;
  EXPECT_FALSE(dialog.GetEngine().GenerateFromAnalysis(nullptr, out));
  EXPECT_TRUE(dialog.WorkerStarted());
  EXPECT_EQ(dialog.progress, (std::vector<int>{-1}));
  EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
  EXPECT_TRUE(ShownMessage(64622));
  EXPECT_EQ(g_reports.size(), 1u);  // bit 0x10: the log is reported
}

TEST_F(PLGenEngineAsyncTest, ProgressArrivesBeforeTheClosingOk) {
  Similar(0, {2, 4, 6, 8, 10});
  CFileInfoArray selection, out;
  Select(selection, {0});
  RecordingAsync dialog(Parameters(0, 4), library.get());
  dialog.GetEngine().SetReportShower(RecordReport);
  ASSERT_TRUE(dialog.GetEngine().GenerateFromSelection(selection, out));
  EXPECT_EQ(Songs(out), (std::vector<int>{0, 2, 4, 6}));
  EXPECT_EQ(dialog.progress, (std::vector<int>{25, 50, 75, 100, -1}));
  EXPECT_EQ(dialog.lastPercentText, L"100 %");
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_NE(g_reports[0].find(L"Add start song to out array:"), std::wstring::npos);
}

TEST_F(PLGenEngineAsyncTest, CancelDuringAQueryWaitsForTheQueryAndThenClosesTheDialog) {
  // The query of the worker presses Cancel and waits until the dialog has
  // taken it; the dialog must still be open when the query returns.
  class SlowSimilarity : public FakeSimilarity {
   public:
    CPLGenEngineAsync* dialog = nullptr;
    std::atomic<bool> openWhenReturning{false};
    bool FindSimilar(CFileInfo& file, CKavrelParameters2& parameters, CKavrelAnswers& answers) override {
      if (dialog != nullptr && !dialog->GetEngine().IsCancelled()) {
        ::PostMessageW(dialog->GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!dialog->GetEngine().IsCancelled() && std::chrono::steady_clock::now() < deadline)
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        openWhenReturning = ::IsWindow(dialog->GetSafeHwnd()) != FALSE;
      }
      return FakeSimilarity::FindSimilar(file, parameters, answers);
    }
  } slow;
  slow.similar = similarity.similar;
  SetPLGenSimilarity(&slow);
  std::vector<uint64_t> tuids{Tuid(0), Tuid(2), Tuid(4), Tuid(6)};
  slow.similar[Id(0)] = tuids;
  CFileInfoArray selection, out;
  Select(selection, {0});
  RecordingAsync dialog(Parameters(0, 4), library.get());
  dialog.GetEngine().SetReportShower(RecordReport);
  slow.dialog = &dialog;
  g_answer = IDYES;  // use what was made
  EXPECT_TRUE(dialog.GetEngine().GenerateFromSelection(selection, out));
  EXPECT_TRUE(dialog.GetEngine().IsCancelled());
  EXPECT_TRUE(slow.openWhenReturning);
  ASSERT_FALSE(dialog.progress.empty());
  EXPECT_EQ(dialog.progress.back(), -1);
  EXPECT_TRUE(ShownMessage(64623));
  EXPECT_EQ(Songs(out), (std::vector<int>{0}));
}

// The application's quit ends the modal loop while the worker is inside a
// query: the run must not return (and its dialog must not go) before the
// worker is done with them; the worker is cancelled and then waited for.
TEST_F(PLGenEngineAsyncTest, AQuitDuringAQueryEndsTheRunOnlyAfterTheWorker) {
  class QuittingSimilarity : public FakeSimilarity {
   public:
    DWORD gui = 0;
    std::atomic<bool> returned{false};
    bool FindSimilar(CFileInfo& file, CKavrelParameters2& parameters, CKavrelAnswers& answers) override {
      if (!returned) {
        ::PostThreadMessageW(gui, WM_QUIT, 0, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
      }
      const bool found = FakeSimilarity::FindSimilar(file, parameters, answers);
      returned = true;
      return found;
    }
  } quitting;
  quitting.similar = similarity.similar;
  quitting.gui = ::GetCurrentThreadId();
  SetPLGenSimilarity(&quitting);
  quitting.similar[Id(0)] = {Tuid(0), Tuid(2), Tuid(4), Tuid(6)};
  CFileInfoArray selection, out;
  Select(selection, {0});
  bool finishedBeforeTheEnd = false;
  {
    auto dialog = std::make_unique<RecordingAsync>(Parameters(0, 4), library.get());
    dialog->GetEngine().SetReportShower(RecordReport);
    dialog->GetEngine().GenerateFromSelection(selection, out);
    finishedBeforeTheEnd = quitting.returned;
    EXPECT_TRUE(dialog->GetEngine().IsCancelled());
    dialog.reset();
    EXPECT_TRUE(quitting.returned.load());  // the dialog went after its worker at the latest
  }
  EXPECT_TRUE(finishedBeforeTheEnd);
  // The modal loop posted the quit again; it is not this test's.
  MSG quit;
  while (::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  // A worker that outlived the run would still be sleeping: give it the
  // time to touch what is gone, so that a fault shows here.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
}

// The worker's posted end can reach the dialog before the worker is out of
// the door: a run that ended that way is not cancelled afterwards (its
// list would be offered as a cancelled one, or dropped).
TEST_F(PLGenEngineAsyncTest, AWorkerOnItsWayOutIsNotCancelled) {
  Similar(0, {2, 4, 6});
  CFileInfoArray selection;
  Select(selection, {0});
  for (int run = 0; run < 50; ++run) {
    RecordingAsync dialog(Parameters(0, 3), library.get());
    dialog.GetEngine().SetReportShower(RecordReport);
    CFileInfoArray out;
    g_shown.clear();
    ASSERT_TRUE(dialog.GetEngine().GenerateFromSelection(selection, out)) << run;
    ASSERT_FALSE(dialog.GetEngine().IsCancelled()) << run;
    ASSERT_FALSE(ShownMessage(64623)) << run;
  }
}

TEST_F(PLGenEngineAsyncTest, TheReportShowsTheLogInItsEditControl) {
  CReportDlg dialog(L"Zeile 1\r\nZeile 2", nullptr);
  ASSERT_TRUE(dialog.Create(CReportDlg::IDD, nullptr));
  HWND edit = ::GetDlgItem(dialog.GetSafeHwnd(), CReportDlg::IDC_REPORT_TEXT);
  ASSERT_NE(edit, nullptr);
  wchar_t text[64] = {};
  ::GetWindowTextW(edit, text, 64);
  EXPECT_EQ(std::wstring(text), L"Zeile 1\r\nZeile 2");
  EXPECT_NE(::GetDlgItem(dialog.GetSafeHwnd(), IDOK), nullptr);
  dialog.DestroyWindow();
}

TEST_F(PLGenEngineAsyncTest, TheCommandRunsWithTheSettingsOfTheUsersIni) {
  std::filesystem::create_directories(std::filesystem::path(infodlg_test::HostPath("user.ini")).parent_path());
  {
    std::ofstream ini(infodlg_test::HostPath("user.ini"), std::ios::binary | std::ios::trunc);
    ini << "[PlaylistGenerator]\r\nInternFlags=0\r\nSize=3\r\nMinTitleLen=0\r\nMaxTitleLen=0\r\n"
           "DynamicMoodOptions=0\r\n";
  }
  FlushIniCache(true);
  ForgetIniFileText(infodlg_test::WinPath("user.ini").c_str());
  Similar(0, {2, 4, 6, 8});
  CFileInfoArray selection, out;
  Select(selection, {0});
  ASSERT_TRUE(GenerateSimilarityPlaylist(selection, out, library.get()));
  EXPECT_EQ(Songs(out), (std::vector<int>{0, 2, 4}));
  EXPECT_TRUE(g_shown.empty());
}
