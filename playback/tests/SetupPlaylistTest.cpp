// The player's playlist: which entry each deck plays next under the repeat
// and shuffle modes, the end of the list and missing files, the slot rules
// for pictures, and the editing operations that keep the decks on their
// entries (removing, moving, sorting, renamed files, temporary files).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "appgui/PlaylistEntry.h"
#include "media/FileInfo.h"
#include "media/detail/OrvelFM.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "playback/PlaylistEntrySettings.h"
#include "playback/SetupPlaylist.h"

namespace {

struct Owner final : ISetupPlaylistOwner {
  int GetCrossfadeTime() override { return 0; }
  bool IsDeckPlaying(int deck) override { return playing[deck & 1]; }
  bool playing[2] = {false, false};
};

// Entry kinds of the fixtures: an audio file that is there, one that is
// missing, a JPEG picture.
enum Kind { A, M, P };

class SetupPlaylistTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = sonvera::testing::TestRoot() + "/setup-playlist-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(dir_);
    list_ = new CSetupPlaylist(&owner_, 2951);
    list_->AddReference();
  }
  void TearDown() override {
    list_->ReleaseReference();
    CSetupPlaylist::SetRandomSource(nullptr);
  }
  std::wstring Mapped(const std::string& host) { return sonvera::win32::HostToMappedPath(host); }
  // Adds entries of the kinds, named "0", "1", ...; the decks are set by the test.
  void Fill(const std::vector<Kind>& kinds) {
    for (Kind k : kinds) {
      const std::string host = dir_ + "/" + std::to_string(n_++) + (k == P ? ".jpg" : ".wav");
      if (k != M) std::ofstream(host) << "x";
      CFileInfo record;
      record.SetPathText(Mapped(host).c_str());
      record.SetFileType(k == P ? CFileInfo::eTypePicture : CFileInfo::eTypeWav);
      list_->InsertFileAt(-1, record);
    }
  }
  void Decks(int d0, int d1) {
    list_->SetCurrentIndex(d0, 0);
    list_->SetCurrentIndex(d1, 1);
  }
  LONG Id(int index) {
    CPlaylistEntry* e = list_->GetEntryAt(index);
    const LONG id = e ? e->GetSequenceNumber() : 0;
    if (e) e->Release();
    return id;
  }
  // The entries' file names in list order ("0 1 2").
  std::string Order() {
    std::string s;
    for (int i = 0; i < list_->GetCount(); ++i) {
      CFileInfo* r = list_->GetEntryFileInfo(i);
      const std::wstring path = static_cast<const wchar_t*>(r->GetPath());
      const std::wstring name = path.substr(path.find_last_of(L'\\') + 1);
      if (!s.empty()) s += ' ';
      s += std::string(name.begin(), name.begin() + long(name.find(L'.')));
    }
    return s;
  }

  Owner owner_;
  CSetupPlaylist* list_ = nullptr;
  std::string dir_;
  int n_ = 0;
};

struct NextCase {
  const char* name;
  std::vector<Kind> kinds;
  int repeat;
  int deck0, deck1;
  int selectFor;
  bool answer;
  int expected;  // the deck's index afterwards
};

TEST_F(SetupPlaylistTest, SelectNextForDeckFollowsTheListTheEndAndTheRepeatModes) {
  const NextCase cases[] = {
      {"after the other deck", {A, A, A, A}, 0, 0, 1, 0, true, 2},
      {"wraps at the end to the first", {A, A}, 0, 0, 1, 0, true, 0},
      {"skips a missing file", {A, M, A}, 0, 2, 0, 0, true, 2},
      {"skips a missing file at the end and wraps", {A, A, M}, 0, 1, 1, 0, true, 0},
      {"repeat entry takes the other deck's entry", {A, A, A}, 2, 0, 1, 0, true, 1},
      {"deck 1 after deck 0", {A, A, A}, 0, 1, 1, 1, true, 2},
      {"nothing playable", {M, M}, 0, 0, 1, 0, false, 0},
      {"deck 0 never takes a picture", {A, A, P}, 0, 0, 1, 0, true, 0},
  };
  for (const NextCase& c : cases) {
    SCOPED_TRACE(c.name);
    list_->Clear();
    Fill(c.kinds);
    list_->SetRepeatMode(c.repeat);
    Decks(c.deck0, c.deck1);
    EXPECT_EQ(list_->SelectNextForDeck(c.selectFor), c.answer);
    EXPECT_EQ(list_->GetDeckIndex(c.selectFor), c.expected);
  }
}

TEST_F(SetupPlaylistTest, CanPlayDeckEndsAListThatReachedItsEndUnlessItRepeats) {
  Fill({A, A, A});
  Decks(0, 2);
  // Deck 0 wrapped to the first entry while deck 1 plays the last: the end.
  EXPECT_FALSE(list_->CanPlayDeck(0));
  list_->SetRepeatMode(CSetupPlaylist::eRepeatAll);
  EXPECT_TRUE(list_->CanPlayDeck(0));
  list_->SetRepeatMode(CSetupPlaylist::eRepeatOff);
  list_->SetShuffle(1);
  EXPECT_TRUE(list_->CanPlayDeck(0));
  list_->SetShuffle(0);
  Decks(1, 2);
  EXPECT_TRUE(list_->CanPlayDeck(0));
  // Repeating one entry plays even when every file is missing.
  list_->Clear();
  Fill({M, M});
  Decks(0, 1);
  EXPECT_FALSE(list_->CanPlayDeck(0));
  list_->SetRepeatMode(CSetupPlaylist::eRepeatEntry);
  EXPECT_TRUE(list_->CanPlayDeck(0));
  list_->Clear();
  EXPECT_FALSE(list_->CanPlayDeck(0));
}

TEST_F(SetupPlaylistTest, GetDeckEntryHandsOutACopyOfThePresentEntryOnly) {
  Fill({A, M});
  Decks(0, 1);
  CPlaylistEntry entry;
  ASSERT_TRUE(list_->GetDeckEntry(entry, 0));
  EXPECT_STREQ(static_cast<const wchar_t*>(entry.GetFileInfo(true)->GetPath()),
               static_cast<const wchar_t*>(list_->GetEntryFileInfo(0)->GetPath()));
  EXPECT_NE(entry.GetFileInfo(true), list_->GetEntryFileInfo(0));
  CPlaylistEntry missing;
  EXPECT_FALSE(list_->GetDeckEntry(missing, 1));
}

// The file-system manager's check as the program installs it: answers as
// told and, for "usable", names the path the file was found under.
struct ScriptedCheck final : media_detail::COrvelFM {
  bool ChecksFilesBeforePlay() const override { return true; }
  int CheckFileBeforePlay(CFileInfo* record, bool mayAsk, bool, const wchar_t*) override {
    ++calls;
    asked = mayAsk;
    if (answer == ePlayUsable) record->SetPathText(found.c_str());
    return answer;
  }
  int answer = ePlayUsable;
  std::wstring found;
  int calls = 0;
  bool asked = false;
};

TEST_F(SetupPlaylistTest, AMissingEntryAboutToPlayIsCheckedAndTheAnswerTakenAsTheCheckMeansIt) {
  struct Case {
    const char* name;
    int answer;
    bool handedOut;
    int count;  // entries afterwards
    bool moved;
    bool modified;
  };
  const Case cases[] = {
      {"found under a new path", media_detail::COrvelFM::ePlayUsable, true, 2, true, true},
      {"not usable", media_detail::COrvelFM::ePlayNotUsable, false, 2, false, false},
      {"removed by the user", media_detail::COrvelFM::ePlayRemoveEntry, false, 1, false, true},
      {"cancelled by the user", media_detail::COrvelFM::ePlayCancelled, false, 2, false, false},
  };
  ScriptedCheck check;
  media_detail::COrvelFM::SetInstance(&check);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list_->Clear();
    Fill({A, M});
    Decks(0, 1);
    list_->SetModified(false);
    const std::string moved = dir_ + "/Sub/" + std::to_string(n_ - 1) + ".wav";
    std::filesystem::create_directories(dir_ + "/Sub");
    std::ofstream(moved) << "x";
    check.answer = c.answer;
    check.found = Mapped(moved);
    check.calls = 0;
    // Choosing what plays next tests existence only.
    EXPECT_FALSE(list_->IsEntryPlayable(1));
    EXPECT_EQ(check.calls, 0);
    // The entry about to play is handed to the check, which may ask.
    CPlaylistEntry entry;
    EXPECT_EQ(list_->GetDeckEntry(entry, 1), c.handedOut);
    EXPECT_EQ(check.calls, 1);
    EXPECT_TRUE(check.asked);
    EXPECT_EQ(list_->GetCount(), c.count);
    EXPECT_EQ(list_->IsModified(), c.modified);
    if (c.moved) {
      EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(entry.GetFileInfo(true)->GetPath())), Mapped(moved));
      EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(list_->GetEntryFileInfo(1)->GetPath())), Mapped(moved));
    }
    // A present entry is not the check's business.
    CPlaylistEntry first;
    EXPECT_TRUE(list_->GetDeckEntry(first, 0));
    EXPECT_EQ(check.calls, 1);
    std::filesystem::remove(moved);
  }
  media_detail::COrvelFM::SetInstance(nullptr);
}

TEST_F(SetupPlaylistTest, ShuffleDrawsUnplayedAudioAndStartsOverOnlyWhenRepeating) {
  list_->SetAudioOnly(true);
  Fill({A, P, A, A});
  list_->SetShuffle(1);
  Decks(0, -1);
  list_->MarkDeckPlayed(0);
  // Draws of 0 (deck 1's own start is -1) ... the draw sequence is fixed.
  std::vector<int> draws = {0, 10923, 32767 / 3 * 2};  // h = 0, 1, 2 for count - 1 = 3
  size_t next = 0;
  CSetupPlaylist::SetRandomSource([&] { return draws[next++ % draws.size()]; });
  // Entry 0 is played and entry 1 a picture: the third draw, entry 2, is taken.
  ASSERT_TRUE(list_->SelectNextForDeck(1));
  EXPECT_EQ(list_->GetDeckIndex(1), 2);
  list_->MarkDeckPlayed(1);
  Decks(3, 2);
  list_->MarkDeckPlayed(0);
  // Every audio entry played: no repeat ends it, repeat starts over.
  EXPECT_FALSE(list_->SelectNextForDeck(1));
  list_->SetRepeatMode(CSetupPlaylist::eRepeatAll);
  next = 0;
  EXPECT_TRUE(list_->SelectNextForDeck(1));
  EXPECT_EQ(list_->GetDeckIndex(1), 0);
}

// The largest draw names the last entry, never one past the end.
TEST_F(SetupPlaylistTest, TheLargestShuffleDrawTakesTheLastEntry) {
  std::vector<Kind> kinds(1001, A);
  kinds[0] = M;
  Fill(kinds);
  list_->SetShuffle(1);
  Decks(5, 7);
  CSetupPlaylist::SetRandomSource([] { return 32767; });
  EXPECT_EQ(CSetupPlaylist::RandomIndex(1000), 1000);
  ASSERT_TRUE(list_->SelectNextForDeck(0));
  EXPECT_EQ(list_->GetDeckIndex(0), 1000);
}

// The program's own draws over 0 .. n are uniform by scipy's chi-square
// test, for short and long lists alike.
TEST_F(SetupPlaylistTest, ShuffleDrawsAreUniformByScipysChiSquare) {
  CSetupPlaylist::SetRandomSource(nullptr);
  for (int n : {1, 2, 9, 99, 999}) {
    std::vector<int> counts(static_cast<size_t>(n) + 1, 0);
    const int draws = 2000 * (n + 1);
    for (int i = 0; i < draws; ++i) {
      const int r = CSetupPlaylist::RandomIndex(n);
      ASSERT_GE(r, 0);
      ASSERT_LE(r, n);
      ++counts[static_cast<size_t>(r)];
    }
    std::string text;
    for (int c : counts) text += std::to_string(c) + " ";
    const auto r = sonvera::testing::RunTool(
        {"/usr/bin/python3", "-c",
         "import sys\nfrom scipy.stats import chisquare\n"
         "c = [int(t) for t in sys.stdin.read().split()]\nprint(chisquare(c).pvalue)\n"},
        text);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_GT(std::stod(r.out), 1e-4) << "n " << n << ": " << text.substr(0, 200);
  }
}

TEST_F(SetupPlaylistTest, AShuffleWhoseOnlyUnplayedTitleIsTheOtherDecksEndsWithoutHanging) {
  Fill({A, A});
  list_->SetShuffle(1);
  Decks(1, 0);
  list_->MarkDeckPlayed(0);
  // Every draw names deck 1's own entry 0.
  CSetupPlaylist::SetRandomSource([] { return 0; });
  EXPECT_TRUE(list_->SelectNextForDeck(0));
  EXPECT_EQ(list_->GetDeckIndex(0), 0);
}

TEST_F(SetupPlaylistTest, SlotIndicesAreClampedAndKeepThePicturesApart) {
  Fill({A, A, A});
  list_->SetCurrentIndex(5, 0);
  EXPECT_EQ(list_->GetDeckIndex(0), 2);
  list_->SetCurrentIndex(0, CSetupPlaylist::kVisualSlot);
  EXPECT_EQ(list_->GetDeckIndex(CSetupPlaylist::kVisualSlot), -1);
  list_->Clear();
  Fill({A, A, P});
  list_->SetCurrentIndex(1, 0);
  list_->SetCurrentIndex(5, 0);
  EXPECT_EQ(list_->GetDeckIndex(0), 1);
  list_->SetCurrentIndex(2, CSetupPlaylist::kVisualSlot);
  EXPECT_EQ(list_->GetDeckIndex(CSetupPlaylist::kVisualSlot), 2);
}

TEST_F(SetupPlaylistTest, MoveDeckIndexWrapsBackwardAndStopsAtTheEnd) {
  Fill({A, A, A, A});
  Decks(0, 3);
  list_->MoveDeckIndex(0, -1);
  EXPECT_EQ(list_->GetDeckIndex(0), 3);
  list_->MoveDeckIndex(1, 1);
  EXPECT_EQ(list_->GetDeckIndex(1), 3);
}

TEST_F(SetupPlaylistTest, RemovingEntriesKeepsTheDecksOnTheirEntriesAndRenumbers) {
  Fill({A, A, A});
  Decks(2, 1);
  list_->RemoveEntryAt(1, true);
  EXPECT_EQ(list_->GetDeckIndex(0), 1);
  EXPECT_EQ(list_->GetDeckIndex(1), 0);
  EXPECT_EQ(Order(), "0 2");

  list_->Clear();
  Fill({A, A});
  Decks(0, 1);
  list_->RemoveEntryAt(0, true);
  EXPECT_EQ(list_->GetDeckIndex(0), 0);
  list_->Clear();
  Fill({A, P});
  Decks(0, -1);
  list_->RemoveEntryAt(0, true);
  EXPECT_EQ(list_->GetDeckIndex(0), -1);

  list_->Clear();
  Fill({A, A, A, A});
  EXPECT_EQ(list_->RemoveEntriesById({Id(0), Id(2), 12345678}, true), 2);
  CPlaylistEntry* b = list_->GetEntryAt(0);
  CPlaylistEntry* d = list_->GetEntryAt(1);
  EXPECT_EQ(b->m_nListPosition, 0);
  EXPECT_EQ(d->m_nListPosition, 1);
  b->Release();
  d->Release();
  // The last entry gone empties the playlist.
  list_->RemoveEntriesById({Id(0), Id(1)}, true);
  EXPECT_EQ(list_->GetCount(), 0);
  EXPECT_EQ(list_->GetDeckIndex(0), -1);
}

TEST_F(SetupPlaylistTest, DraggedEntriesLandBeforeTheTargetAndKeepAudioBeforePictures) {
  struct Drag {
    std::vector<Kind> kinds;
    int dragged;
    int target;  // -1: the end
    const char* order;
  };
  const Drag drags[] = {
      {{A, A, A, A}, 0, 3, "1 2 0 3"},
      {{A, A, A, A}, 3, 0, "3 0 1 2"},
      {{A, A, P, P}, 0, -1, "1 0 2 3"},
      {{A, A, P, P}, 3, 0, "0 1 3 2"},
  };
  for (const Drag& d : drags) {
    list_->Clear();
    n_ = 0;
    Fill(d.kinds);
    Decks(0, 1);
    const LONG deck0 = Id(0);
    list_->MoveEntriesTo({Id(d.dragged)}, d.target < 0 ? 0 : Id(d.target));
    EXPECT_EQ(Order(), d.order);
    EXPECT_EQ(Id(list_->GetDeckIndex(0)), deck0);
  }
}

TEST_F(SetupPlaylistTest, SortingByLengthBothWaysAndBackToTheListOrder) {
  const int minutes[] = {3, 5, 4};
  for (int m : minutes) {
    CFileInfo record;
    record.SetPathText(Mapped(dir_ + "/" + std::to_string(m) + ".wav").c_str());
    record.SetFileType(CFileInfo::eTypeWav);
    record.SetStreamLength(LONGLONG(m) * 60 * 10000000);
    list_->InsertFileAt(-1, record);
  }
  list_->SetCurrentIndex(0, 0);
  list_->SetSort(CSetupPlaylist::eSortLength, false);
  EXPECT_EQ(Order(), "5 4 3");
  EXPECT_EQ(list_->GetDeckIndex(0), 2);  // still on the 3-minute entry
  list_->SetSort(CSetupPlaylist::eSortLength, true);
  EXPECT_EQ(Order(), "3 4 5");
  list_->SetSort(CSetupPlaylist::eSortOrder, false);
  EXPECT_EQ(Order(), "3 5 4");
}

TEST_F(SetupPlaylistTest, RenamedFoldersMoveTheirEntriesAndRemovedOnesTakeThem) {
  CFileInfo a, b, c;
  a.SetPathText(L"C:\\Old\\x\\a.mp3");
  b.SetPathText(L"C:\\Older\\b.mp3");
  c.SetPathText(L"C:\\Old\\a.mp3.bak");
  list_->InsertFileAt(-1, a);
  list_->InsertFileAt(-1, b);
  list_->InsertFileAt(-1, c);
  list_->UpdatePaths(L"C:\\Old\\", L"C:\\New\\", 0);
  EXPECT_STREQ(static_cast<const wchar_t*>(list_->GetEntryFileInfo(0)->GetPath()), L"C:\\New\\x\\a.mp3");
  EXPECT_STREQ(static_cast<const wchar_t*>(list_->GetEntryFileInfo(1)->GetPath()), L"C:\\Older\\b.mp3");
  EXPECT_STREQ(static_cast<const wchar_t*>(list_->GetEntryFileInfo(2)->GetPath()), L"C:\\New\\a.mp3.bak");
  // A file's path matches only as a whole.
  list_->UpdatePaths(L"C:\\Older\\b", L"C:\\Z\\b", 0);
  EXPECT_STREQ(static_cast<const wchar_t*>(list_->GetEntryFileInfo(1)->GetPath()), L"C:\\Older\\b.mp3");
  list_->UpdatePaths(L"C:\\New\\", L"", 0);
  ASSERT_EQ(list_->GetCount(), 1);
  EXPECT_STREQ(static_cast<const wchar_t*>(list_->GetEntryFileInfo(0)->GetPath()), L"C:\\Older\\b.mp3");
}

TEST_F(SetupPlaylistTest, FileChangeNoticesRenameTheListAndMarkChangedEntries) {
  CFileInfo own;
  own.SetPathText(L"C:\\Lists\\Alt.ovpl");
  list_->SetOwnRecord(own);
  list_->SetTitle(L"Alt");
  CFileInfo a, b;
  a.SetPathText(L"C:\\M\\a.mp3");
  b.SetPathText(L"C:\\M\\b.mp3");
  list_->InsertFileAt(-1, a);
  list_->InsertFileAt(-1, b);
  ISetupPlaylist& playlist = *list_;
  // The list's own file got a new name: the title follows the new name.
  CFileInfo renamed;
  renamed.SetPathText(L"C:\\Lists\\Neu.ovpl");
  list_->SetOwnRecord(renamed);
  playlist.OnFileChange(L"C:\\Lists\\Alt.ovpl", L"c:\\lists\\NEU.ovpl", 0);
  EXPECT_STREQ(static_cast<const wchar_t*>(list_->GetName()), L"NEU");
  // Changed in place: the entry stays and its record is to be read again.
  list_->GetEntryFileInfo(0)->SetUpToDate(true);
  list_->GetEntryFileInfo(1)->SetUpToDate(true);
  playlist.OnFileChange(L"C:\\M\\A.MP3", L"C:\\M\\a.mp3", 0);
  ASSERT_EQ(list_->GetCount(), 2);
  EXPECT_EQ(list_->GetEntryFileInfo(0)->GetStateFlags() & CFileInfo::eStateUpToDate, 0);
  EXPECT_NE(list_->GetEntryFileInfo(1)->GetStateFlags() & CFileInfo::eStateUpToDate, 0);
  // A copy (flag 2) changes nothing; a deletion takes the entry.
  playlist.OnFileChange(L"C:\\M\\b.mp3", L"", 2);
  EXPECT_EQ(list_->GetCount(), 2);
  playlist.OnFileChange(L"C:\\M\\b.mp3", L"", 0);
  ASSERT_EQ(list_->GetCount(), 1);
  EXPECT_STREQ(static_cast<const wchar_t*>(list_->GetEntryFileInfo(0)->GetPath()), L"C:\\M\\a.mp3");
}

TEST_F(SetupPlaylistTest, TemporaryFilesGoWithTheirEntriesOnlyInsideTheTemporaryFolder) {
  const std::string temp = dir_ + "/temp", outside = dir_ + "/temp2";
  std::filesystem::create_directories(temp);
  std::filesystem::create_directories(outside);
  const std::string inside = temp + "/made.wav", other = outside + "/kept.wav", plain = temp + "/user.wav";
  for (const std::string& f : {inside, other, plain}) std::ofstream(f) << "x";
  list_->SetTemporaryFolder(Mapped(temp).c_str());
  list_->SetOwnsTemporaryFiles(true);
  for (const std::string& f : {inside, other, plain}) {
    CFileInfo r;
    r.SetPathText(Mapped(f).c_str());
    list_->InsertFileAt(-1, r);
  }
  list_->MarkTemporary(Id(0));
  list_->MarkTemporary(Id(1));
  list_->RemoveEntryAt(0, true);
  EXPECT_FALSE(std::filesystem::exists(inside));
  list_->Clear();
  EXPECT_TRUE(std::filesystem::exists(other));
  EXPECT_TRUE(std::filesystem::exists(plain));
}

// A new list takes its temporary folder from the source the program
// installs (the application's temporary folder); without a source it has
// none and deletes nothing.
std::wstring g_sourceFolder;
std::wstring SourceFolder() { return g_sourceFolder; }

TEST_F(SetupPlaylistTest, ANewListTakesItsTemporaryFolderFromTheInstalledSource) {
  const std::string temp = dir_ + "/apptemp";
  std::filesystem::create_directories(temp);
  const std::string made = temp + "/made.wav", second = temp + "/second.wav";
  for (const std::string& f : {made, second}) std::ofstream(f) << "x";
  g_sourceFolder = Mapped(temp);
  struct Uninstall {
    ~Uninstall() { CSetupPlaylist::SetTemporaryFolderSource(nullptr); }
  } uninstall;
  for (const bool installed : {true, false}) {
    CSetupPlaylist::SetTemporaryFolderSource(installed ? &SourceFolder : nullptr);
    CSetupPlaylist* list = new CSetupPlaylist(&owner_, 2952);
    list->AddReference();
    list->SetOwnsTemporaryFiles(true);
    CFileInfo r;
    r.SetPathText(Mapped(installed ? made : second).c_str());
    list->InsertFileAt(-1, r);
    CPlaylistEntry* entry = list->GetEntryAt(0);
    ASSERT_NE(entry, nullptr);
    list->MarkTemporary(entry->GetSequenceNumber());
    entry->Release();
    list->RemoveEntryAt(0, true);
    EXPECT_EQ(std::filesystem::exists(installed ? made : second), !installed) << installed;
    list->ReleaseReference();
  }
}

}  // namespace

// The existence check keeps what it found in the entry's record: a file
// found present is not looked for again (its removal goes unseen until the
// record is checked anew), and one found missing stays missing for the
// choice of what plays next (mode 0); only the entry about to play
// (mode 1) looks at the disk again.
TEST_F(SetupPlaylistTest, ACheckedEntryIsAnsweredFromItsRecordWithoutTheDisk) {
  Fill({A, M});
  const std::string present = dir_ + "/0.wav", missing = dir_ + "/1.wav";
  EXPECT_EQ(list_->CheckEntry(0, 0), CSetupPlaylist::eFilePresent);
  EXPECT_EQ(list_->CheckEntry(1, 0), CSetupPlaylist::eFileMissing);
  std::filesystem::remove(present);
  std::ofstream(missing) << "x";
  EXPECT_EQ(list_->CheckEntry(0, 0), CSetupPlaylist::eFilePresent);
  EXPECT_EQ(list_->CheckEntry(0, 1), CSetupPlaylist::eFilePresent);
  EXPECT_EQ(list_->CheckEntry(1, 0), CSetupPlaylist::eFileMissing);
  EXPECT_FALSE(list_->IsEntryPlayable(1));
  EXPECT_EQ(list_->CheckEntry(1, 1), CSetupPlaylist::eFilePresent);
  EXPECT_TRUE(list_->IsEntryPlayable(1));
  // A record that was never checked is looked at on the disk.
  CFileInfo record;
  record.SetPathText(Mapped(present).c_str());
  record.SetFileType(CFileInfo::eTypeWav);
  list_->InsertFileAt(-1, record);
  EXPECT_EQ(list_->CheckEntry(2, 0), CSetupPlaylist::eFileMissing);
}

// The entries of the sort table, in list order; the file of entry i is
// "i.mp3". Tempo 0 and stars -1: none.
struct SortFixture {
  const wchar_t* name;
  const wchar_t* artist;
  const wchar_t* album;
  const wchar_t* genre;
  int minutes;
  float bpm;
  int stars;
};
const SortFixture kSortEntries[] = {
    {L"zebra", L"Ärzte", L"Zeit", L"Rock", 4, 0, 3},
    {L"Apfel", L"abba", L"Gold", L"pop", 3, 128, -1},
    {L"ähre", L"ABBA", L"Arrival", L"Pop", 5, 120, 1},
    {L"Birne", L"", L"", L"", 4, 90, -1},
    {L"apfel", L"Beatles", L"gold", L"Rock", 2, 140, 3},
};

struct SortCase {
  int column;
  bool descending;
  const char* order;
};

TEST_F(SetupPlaylistTest, EachSortColumnOrdersByItsKeysTieRulesAndDirection) {
  for (size_t i = 0; i < std::size(kSortEntries); ++i) {
    const SortFixture& f = kSortEntries[i];
    CFileInfo record;
    record.SetPathText((L"C:\\Musik\\" + std::to_wstring(i) + L".mp3").c_str());
    record.SetFileType(CFileInfo::eTypeMp3);
    record.SetName(f.name);
    record.SetArtist(f.artist);
    record.SetAlbum(f.album);
    record.SetGenre(f.genre);
    record.SetStreamLength(LONGLONG(f.minutes) * 60 * 10000000);
    if (f.bpm > 0) record.SetTempo(f.bpm);
    if (f.stars >= 0) record.GetRating().SetStars(f.stars);
    list_->InsertFileAt(-1, record);
  }
  const SortCase cases[] = {
      // Case-insensitive in the linguistic order: "Ärzte" before "Beatles",
      // "ähre" before "Apfel"; the empty artist first; equal artists by album.
      {CSetupPlaylist::eSortArtist, false, "3 2 1 0 4"},
      {CSetupPlaylist::eSortArtist, true, "4 0 1 2 3"},
      // Equal names ("Apfel", "apfel") keep their list order both ways.
      {CSetupPlaylist::eSortName, false, "2 1 4 3 0"},
      {CSetupPlaylist::eSortName, true, "0 3 1 4 2"},
      // The longest first; the two of four minutes in list order.
      {CSetupPlaylist::eSortLength, false, "2 0 3 1 4"},
      {CSetupPlaylist::eSortLength, true, "4 1 0 3 2"},
      // Equal albums by the order key, turned round with the direction.
      {CSetupPlaylist::eSortAlbum, false, "3 2 1 4 0"},
      {CSetupPlaylist::eSortAlbum, true, "0 4 1 2 3"},
      // Genre, then artist, then album.
      {CSetupPlaylist::eSortGenre, false, "3 2 1 0 4"},
      {CSetupPlaylist::eSortGenre, true, "4 0 1 2 3"},
      // The fastest first; no tempo counts as 120 and ties the 120 one.
      {CSetupPlaylist::eSortTempo, false, "4 1 0 2 3"},
      {CSetupPlaylist::eSortTempo, true, "3 0 2 1 4"},
      // Unrated first, then one star, then the two of three stars.
      {CSetupPlaylist::eSortRating, false, "1 3 2 0 4"},
      {CSetupPlaylist::eSortRating, true, "0 4 2 1 3"},
      {CSetupPlaylist::eSortOrder, true, "4 3 2 1 0"},
      // A column without a comparison of its own sorts by the list order.
      {22, false, "0 1 2 3 4"},
  };
  for (const SortCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.column) + (c.descending ? " descending" : " ascending"));
    list_->SetSort(CSetupPlaylist::eSortOrder, false);
    ASSERT_EQ(Order(), "0 1 2 3 4");
    list_->SetSort(c.column, c.descending);
    EXPECT_EQ(Order(), c.order);
    EXPECT_EQ(list_->GetSortColumn(), c.column);
    // The comparison object of the column gives the same order.
    list_->SortEntries(CSetupPlaylist::GetComparison(CSetupPlaylist::eSortOrder, false).get());
    list_->SortEntries(CSetupPlaylist::GetComparison(c.column, c.descending).get());
    EXPECT_EQ(Order(), c.order);
  }
}

TEST_F(SetupPlaylistTest, TheFolderListHasOneEntryPerFolderWithItsTitlesLengthSortedByName) {
  const struct {
    const wchar_t* path;
    int minutes;
  } titles[] = {{L"C:\\Zeit\\x.mp3", 1}, {L"C:\\A\\1.mp3", 3}, {L"C:\\B\\2.mp3", 2}, {L"c:\\a\\3.mp3", 4}};
  for (const auto& t : titles) {
    CFileInfo record;
    record.SetPathText(t.path);
    record.SetFileType(CFileInfo::eTypeMp3);
    record.SetStreamLength(LONGLONG(t.minutes) * 60 * 10000000);
    list_->InsertFileAt(-1, record);
  }
  CSetupPlaylist* target = new CSetupPlaylist(&owner_, 7);
  target->AddReference();
  CFileInfo stale;
  stale.SetPathText(L"C:\\Alt\\alt.mp3");
  stale.SetFileType(CFileInfo::eTypeMp3);
  target->InsertFileAt(-1, stale);
  list_->BuildFolderList(*target);
  ASSERT_EQ(target->GetCount(), 3);
  const struct {
    const wchar_t* name;
    const wchar_t* path;
    int minutes;
  } expected[] = {{L"A", L"C:\\A\\", 7}, {L"B", L"C:\\B\\", 2}, {L"Zeit", L"C:\\Zeit\\", 1}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    CFileInfo* folder = target->GetEntryFileInfo(i);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(std::wstring(folder->GetName()), expected[i].name);
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(folder->GetPath())), expected[i].path);
    EXPECT_EQ(folder->GetFileType(), 25u);
    EXPECT_EQ(folder->GetStreamLength(), LONGLONG(expected[i].minutes) * 60 * 10000000);
    EXPECT_EQ(folder->GetOutMarker(), folder->GetStreamLength());
  }
  EXPECT_EQ(std::wstring(target->GetOwnRecord().GetAlbum()), L"Neue Playliste");
  EXPECT_EQ(target->GetOwnRecord().GetFileType(), 8u);
  EXPECT_TRUE(target->IsNamed());
  EXPECT_EQ(list_->GetCount(), 4);  // the list itself is left as it was
  target->ReleaseReference();
}

TEST_F(SetupPlaylistTest, EntrySettingsAreCopiedFlaggedClearedAndGoWithTheirEntry) {
  Fill({A, A});
  list_->SetModified(false);
  CPlaylistEntrySettings source;
  source.blocks[0][0] = 0x11;
  source.blocks[1][CPlaylistEntrySettings::kBlockBytes - 1] = 0x22;
  EXPECT_FALSE(list_->SetEntrySettings(2, source));
  EXPECT_FALSE(list_->SetEntrySettings(-1, source));
  EXPECT_FALSE(list_->IsModified());
  ASSERT_TRUE(list_->SetEntrySettings(1, source));
  source.blocks[0][0] = 0x33;  // a copy, not the deck's record itself
  EXPECT_TRUE(list_->IsModified());
  EXPECT_NE(list_->GetEntryFileInfo(1)->GetFlagsWord() & 0x08, 0u);
  EXPECT_EQ(list_->GetEntryFileInfo(0)->GetFlagsWord() & 0x08, 0u);
  auto kept = list_->GetEntrySettings(1);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->blocks[0][0], 0x11);
  EXPECT_EQ(kept->blocks[1][CPlaylistEntrySettings::kBlockBytes - 1], 0x22);
  EXPECT_EQ(list_->GetEntrySettings(0), nullptr);
  // Clearing a flag that is not set leaves the list unmodified.
  list_->SetModified(false);
  list_->ClearEntrySettings(0);
  EXPECT_FALSE(list_->IsModified());
  list_->ClearEntrySettings(1);
  EXPECT_TRUE(list_->IsModified());
  EXPECT_EQ(list_->GetEntryFileInfo(1)->GetFlagsWord() & 0x08, 0u);
  EXPECT_EQ(list_->GetEntrySettings(1), nullptr);
  // The blocks go with their entry: the entry that moves up has none.
  ASSERT_TRUE(list_->SetEntrySettings(0, source));
  list_->RemoveEntryAtAndMark(0);
  EXPECT_EQ(list_->GetEntrySettings(0), nullptr);
  EXPECT_TRUE(list_->IsModified());
}

TEST_F(SetupPlaylistTest, DroppedItemsOfThisListMoveAndThoseOfAnotherListArePassedOver) {
  Fill({A, A, A, A});
  Decks(1, 2);
  const CPlaylistEntryID items[] = {{Id(0), 2951}, {Id(1), 2952}, {Id(2), 2951}};
  list_->MoveEntriesTo(items, std::size(items), 0);
  EXPECT_EQ(Order(), "1 3 0 2");
  EXPECT_EQ(list_->GetDeckIndex(0), 0);  // the decks stay on their entries
  EXPECT_EQ(list_->GetDeckIndex(1), 3);
}

TEST_F(SetupPlaylistTest, RemovingAllEntriesDeletesTheListsTemporaryFilesAndKeepsItsTitle) {
  const std::string temp = dir_ + "/temp";
  std::filesystem::create_directories(temp);
  const std::string made = temp + "/made.wav", kept = dir_ + "/kept.wav";
  for (const std::string& f : {made, kept}) std::ofstream(f) << "x";
  list_->SetTemporaryFolder(Mapped(temp).c_str());
  list_->SetOwnsTemporaryFiles(true);
  list_->SetTitle(L"Abendliste");
  for (const std::string& f : {made, kept}) {
    CFileInfo r;
    r.SetPathText(Mapped(f).c_str());
    r.SetFileType(CFileInfo::eTypeWav);
    list_->InsertFileAt(-1, r);
  }
  list_->MarkTemporary(Id(0));
  Decks(0, 1);
  list_->RemoveAllEntries();
  EXPECT_EQ(list_->GetCount(), 0);
  EXPECT_FALSE(std::filesystem::exists(made));
  EXPECT_TRUE(std::filesystem::exists(kept));
  EXPECT_EQ(list_->GetDeckIndex(0), -1);
  EXPECT_EQ(list_->GetDeckIndex(1), -1);
  EXPECT_EQ(std::wstring(list_->GetName()), L"Abendliste");
}

// The class count goes by each entry's record, missing files included, and
// follows removals.
TEST_F(SetupPlaylistTest, CountMediaClassCountsTheEntriesOfEachClass) {
  struct Case {
    std::vector<Kind> kinds;
    int audio, pictures;
  } const cases[] = {
      {{}, 0, 0}, {{A}, 1, 0}, {{P}, 0, 1}, {{A, M, P}, 2, 1}, {{P, A, P, P}, 1, 3},
  };
  for (const Case& c : cases) {
    list_->Clear();
    Fill(c.kinds);
    EXPECT_EQ(c.audio, list_->CountMediaClass(CFileInfo::eMediaAudio)) << c.kinds.size() << " entries";
    EXPECT_EQ(c.pictures, list_->CountMediaClass(CFileInfo::eMediaPicture)) << c.kinds.size() << " entries";
    EXPECT_EQ(0, list_->CountMediaClass(CFileInfo::eMediaVideo));
    EXPECT_EQ(c.audio > 0, list_->HasMediaClass(CFileInfo::eMediaAudio));
  }
  list_->RemoveEntryAt(1, true);  // the last case's only audio entry
  EXPECT_EQ(0, list_->CountMediaClass(CFileInfo::eMediaAudio));
  EXPECT_EQ(3, list_->CountMediaClass(CFileInfo::eMediaPicture));
}
