// The file-view item: cell texts, the name rule, existence and copying.
#include "views/lists/FVFileItem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "media/FileInfo.h"
#include "media/FileInfoLibrary.h"
#include "views/core/FTFVStringPool.h"

namespace {

// The buffer starts full of question marks, so a call that returns false without writing an empty
// text is noticed. Each use also checks that the return value is true exactly when the text is not
// empty. The size counts the terminator.
std::wstring Cell(CFVFileItem& item, int column, int size = 128) {
  std::wstring buffer(static_cast<size_t>(size), L'?');
  const bool filled = item.GetColumnText(column, buffer.data(), size);
  std::wstring text(buffer.c_str());
  EXPECT_EQ(filled, !text.empty()) << "column " << column;
  return text;
}

// Items are reference counted, so the smart pointer gives up its reference instead of deleting the
// object.
struct ItemRelease {
  void operator()(CFVFileItem* item) const { item->Release(); }
};

class FVFileItemTest : public ::testing::Test {
 protected:
  CFVFileItem* Make() {
    auto* item = new CFVFileItem(volume);
    made.emplace_back(item);
    return item;
  }
  // The items in made outlive this call, as members are destroyed after TearDown. That works
  // because an item holds its own reference to its volume.
  void TearDown() override { volume->Release(); }
  CFTFVStringPool pool;
  CFVolumeInfo* volume = new CFVolumeInfo(1, 3, L"/media/music");
  // Declared after the pool and therefore destroyed before it, so the items never outlive their
  // texts.
  std::vector<std::unique_ptr<CFVFileItem, ItemRelease>> made;
};

TEST_F(FVFileItemTest, TheTitleNamesTheItemAndTheFileNameStandsInForAnEmptyOne) {
  CFVFileItem* item = Make();
  item->SetFileName(pool.Intern(L"song.mp3"));
  EXPECT_EQ(Cell(*item, 1), L"song.mp3");
  // An interned empty title counts as no title, so the file name stays.
  item->SetTitle(pool.Intern(L""));
  EXPECT_EQ(Cell(*item, 1), L"song.mp3");
  item->SetTitle(pool.Intern(L"Yesterday"));
  EXPECT_EQ(Cell(*item, 1), L"Yesterday");
  // Room for four characters is three letters and the terminator; a longer text is cut, not
  // refused.
  EXPECT_EQ(Cell(*item, 1, 4), L"Yes");
  // The extension comes from the file name, without the dot, even though the title now names the
  // item.
  EXPECT_EQ(Cell(*item, 12), L"mp3");
}

TEST_F(FVFileItemTest, CellTextsOfTheValueColumns) {
  // One row per rule. The setters are lambdas without captures, so they fit a plain function
  // pointer, and the value they point to has to last just for the call.
  struct Case {
    const char* what;
    void (*set)(CFVFileItem&);
    int column;
    const wchar_t* text;
  };
  // Zero is treated differently by column: play count 0 gives an empty cell, year 0 gives "0".
  // Passing null to a setter clears an earlier value. Bit rates are cut to whole thousands, so
  // 127999 gives 127. The length is in 100 ns units: 2055 s is 34 * 60 + 15, shown as 34:15.
  const Case cases[] = {
      {"loudness 0", [](CFVFileItem& i) { float v = 0.0f; i.SetLoudness(&v); }, 23, L"-10.00 db"},
      {"loudness -5", [](CFVFileItem& i) { float v = -5.0f; i.SetLoudness(&v); }, 23, L"0.00 db"},
      {"no loudness", [](CFVFileItem& i) { i.SetLoudness(nullptr); }, 23, L""},
      {"128000 bit/s", [](CFVFileItem& i) { float v = 128000.0f; i.SetBitRate(&v); }, 16, L"128 kBit"},
      {"127999 bit/s", [](CFVFileItem& i) { float v = 127999.0f; i.SetBitRate(&v); }, 16, L"127 kBit"},
      {"play count 0", [](CFVFileItem& i) { WORD v = 0; i.SetPlayCount(&v); }, 22, L""},
      {"play count 7", [](CFVFileItem& i) { WORD v = 7; i.SetPlayCount(&v); }, 22, L"7"},
      {"year 0", [](CFVFileItem& i) { short v = 0; i.SetYear(&v); }, 4, L"0"},
      {"no year", [](CFVFileItem& i) { short v = 1999; i.SetYear(&v); i.SetYear(nullptr); }, 4, L""},
      {"tempo", [](CFVFileItem& i) { float v = 120.25f; i.SetTempo(&v); }, 19, L"120.2 BPM"},
      {"track", [](CFVFileItem& i) { BYTE v = 12; i.SetTrackNumber(&v); }, 28, L"12"},
      {"length", [](CFVFileItem& i) { std::uint64_t v = 2055ull * 10000000ull; i.SetLength(&v); }, 2, L"34:15"},
      {"rating draws itself", [](CFVFileItem& i) { BYTE v = 4; i.SetRating(&v); }, 35, L""},
      {"created column", [](CFVFileItem&) {}, 21, L""},
      {"not added", [](CFVFileItem&) {}, 37, L""},
      {"never played", [](CFVFileItem&) {}, 38, L""},
      {"unknown column", [](CFVFileItem&) {}, 99, L""},
  };
  for (const Case& c : cases) {
    // A new item for each case, so a value set by one case cannot show up in the next.
    CFVFileItem* item = Make();
    c.set(*item);
    EXPECT_EQ(Cell(*item, c.column), c.text) << c.what;
  }
}

TEST_F(FVFileItemTest, PooledTextsByColumnAndThePathOnTheVolumeRoot) {
  CFVFileItem* item = Make();
  item->SetArtist(pool.Intern(L"Artist"));
  item->SetAlbum(pool.Intern(L"Album"));
  item->SetGenre(pool.Intern(L"Genre"));
  item->SetComment(pool.Intern(L"Comment"));
  item->SetOwner(pool.Intern(L"Owner"));
  item->SetDirectory(pool.Intern(L"rock/"));
  item->SetFileName(pool.Intern(L"a.ogg"));
  EXPECT_EQ(Cell(*item, 0), L"Artist");
  EXPECT_EQ(Cell(*item, 3), L"Album");
  EXPECT_EQ(Cell(*item, 6), L"Genre");
  EXPECT_EQ(Cell(*item, 9), L"Comment");
  EXPECT_EQ(Cell(*item, 36), L"Owner");
  // Column 1 has no single pooled text, because its cell may come from either the title or the
  // file name.
  EXPECT_EQ(item->GetPooledText(1), nullptr);
  const std::wstring path = Cell(*item, 8, 260);
  // Just the root (12 characters) and the tail (10 characters) are compared; the separator between
  // them is left open.
  EXPECT_EQ(path.substr(0, 12), L"/media/music");
  EXPECT_EQ(path.substr(path.size() - 10), L"rock/a.ogg");
  // The network root is the volume's own text; other volumes need a drive.
  EXPECT_EQ(std::wstring(item->GetFullPath()), L"rock/a.ogg");
  auto* share = new CFVolumeInfo(2, CFVolumeInfo::eNetwork, L"//server/share");
  CFVFileItem* remote = new CFVFileItem(share);
  // The item took its own reference in the constructor, so the test can give up its own before the
  // volume is used.
  share->Release();
  remote->SetDirectory(pool.Intern(L"rock/"));
  remote->SetFileName(pool.Intern(L"a.ogg"));
  EXPECT_EQ(std::wstring(remote->GetFullPath()).substr(0, 14), L"//server/share");
  remote->Release();
  // A root that ends with a separator and a folder that starts with one
  // are joined by one.
  auto* rooted = new CFVolumeInfo(3, CFVolumeInfo::eNetwork, L"//server/share/");
  CFVFileItem* joined = new CFVFileItem(rooted);
  rooted->Release();
  joined->SetDirectory(pool.Intern(L"\\rock\\"));
  joined->SetFileName(pool.Intern(L"a.ogg"));
  // The root's "/" is kept and the folder's leading "\" is dropped; the folder's closing "\"
  // already separates the file name.
  EXPECT_EQ(std::wstring(joined->GetFullPath()), L"//server/share/rock\\a.ogg");
  joined->Release();
}

TEST_F(FVFileItemTest, ExistenceIsTestedOnceAndKept) {
  const char* root = std::getenv("SONVERA_TEST_ROOT");
  const std::string dir = std::string(root != nullptr ? root : "/tmp") + "/fvfileitem";
  std::system(("mkdir -p '" + dir + "'").c_str());
  const std::string file = dir + "/present.mp3";
  // Removes a file left by an earlier run, since the first answer has to be false.
  std::remove(file.c_str());
  // Widens byte by byte, which is enough for a path of plain ASCII characters.
  auto* local = new CFVolumeInfo(3, 3, std::wstring(dir.begin(), dir.end()).c_str());
  CFVFileItem* item = new CFVFileItem(local);
  local->Release();
  item->SetDirectory(pool.Intern(L""));
  item->SetFileName(pool.Intern(L"present.mp3"));
  EXPECT_FALSE(item->FileExists());
  FILE* f = std::fopen(file.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_FALSE(item->FileExists());  // the first answer is kept
  // The answer is kept per item, so a second item for the same path looks at the disk itself. The
  // volume pointer is still valid here because the first item holds a reference.
  CFVFileItem* fresh = new CFVFileItem(local);
  fresh->SetDirectory(pool.Intern(L""));
  fresh->SetFileName(pool.Intern(L"present.mp3"));
  EXPECT_TRUE(fresh->FileExists());
  item->Release();
  fresh->Release();
  std::remove(file.c_str());
}

TEST_F(FVFileItemTest, CopyingKeepsTheOwnSimilarityWhenTheTitleIdPresenceIsTheSame) {
  CFVFileItem* source = Make();
  CFVFileItem* target = Make();
  source->SetSimilarity(0.5f);
  target->SetSimilarity(0.9f);
  source->SetArtist(pool.Intern(L"New"));
  target->CopyValues(*source);
  // Neither item has a title id, so the target keeps its own 0.9 while the other values, such as
  // the artist, are copied.
  EXPECT_FLOAT_EQ(target->GetSimilarity(), 0.9f);
  EXPECT_EQ(target->GetArtist(), source->GetArtist());

  std::uint64_t id = 42;
  source->SetTitleId(&id);
  target->CopyValues(*source);
  // Now the source has a title id and the target has none. With the presence different, the
  // similarity is taken over too.
  EXPECT_FLOAT_EQ(target->GetSimilarity(), 0.5f);
  std::uint64_t out = 0;
  EXPECT_TRUE(target->GetTitleId(out));
  EXPECT_EQ(out, 42u);
  std::uint64_t zero = 0;
  // A title id of 0 means none: the getter returns false and sets its output to 0, replacing the
  // 42 read before.
  target->SetTitleId(&zero);
  EXPECT_FALSE(target->GetTitleId(out));
  EXPECT_EQ(out, 0u);
}

// The loader is a plain function pointer without a context argument, so its call count and the
// path it returns are kept in globals.
int g_loads = 0;
std::wstring g_recordPath;

// A record older than its file (its modified time is not set).
CFileInfo* LoadStaleRecord(int) {
  ++g_loads;
  auto* record = new CFileInfo();
  record->SetPathText(g_recordPath.c_str());
  // Takes the reference that goes to the caller with the returned pointer.
  record->AddRef();
  return record;
}

TEST_F(FVFileItemTest, TheRecordIsLoadedOnceByIdAndAStaleOneIsHandedOutOnlyWithoutVerification) {
  const char* root = std::getenv("SONVERA_TEST_ROOT");
  const std::string dir = std::string(root != nullptr ? root : "/tmp") + "/fvrecord";
  std::system(("mkdir -p '" + dir + "'").c_str());
  const std::string file = dir + "/song.mp3";
  FILE* f = std::fopen(file.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("data", f);
  std::fclose(f);
  g_recordPath.assign(file.begin(), file.end());
  CFVFileItem::SetRecordLoader(&LoadStaleRecord);
  g_loads = 0;
  CFVFileItem* anonymous = Make();
  // Without a file id there is nothing to load by, so the loader is not even called.
  EXPECT_EQ(anonymous->GetFileInfo(true), nullptr);
  EXPECT_EQ(g_loads, 0);

  CFVFileItem* item = Make();
  item->SetFileId(7);
  CFileInfo* first = item->GetFileInfo(true);
  ASSERT_NE(first, nullptr);
  CFileInfo* again = item->GetFileInfo(true);
  // The second request returns the record the item kept, so the counter stays at 1. Both calls
  // handed out a reference, and both are released below.
  EXPECT_EQ(again, first);
  EXPECT_EQ(g_loads, 1);
  again->Release();
  first->Release();
  // The file changed after the record was read: a verified request drops it.
  EXPECT_EQ(item->GetFileInfo(false), nullptr);
  // Asks the base class for the record it holds without starting a new load, which shows that the
  // stale one was dropped and not just withheld.
  EXPECT_EQ(item->CMVJorvoItem::GetFileInfo(), nullptr);
  // The loader is shared by all items, so it is taken out again before other tests run.
  CFVFileItem::SetRecordLoader(nullptr);
  EXPECT_EQ(item->GetFileInfo(true), nullptr);
  std::remove(file.c_str());
}

// The library's side asked by path: it remembers what it was asked and
// fills the record of the one path it holds.
struct PathLibrary : IFileInfoLibrary {
  bool EnsureOpen() override { return true; }
  bool FlushFileInfo(CFileInfo&) override { return true; }
  bool ReadFileInfo(const wchar_t* path, CFileInfo& record) override {
    // Noted before the comparison, so failed lookups are counted as well.
    asked.push_back(path);
    if (held != path) return false;
    record.SetPathText(path);
    return true;
  }
  std::vector<std::wstring> asked;
  std::wstring held;
};

bool RootOfVolume(const CFVolumeInfo& volume, OvOSAL::OvString& root) {
  // Resolves volume 5 alone; the fixture's own volume has id 1 and gets no root from here.
  if (volume.GetId() != 5) return false;
  root = L"Z:";
  return true;
}

// Without a loader by id, a library row's record is the library's entry of
// its file's path (its volume's root, folder and name); a row without id,
// a path the library does not hold or no library give none.
TEST_F(FVFileItemTest, WithoutALoaderTheRecordIsTheLibrarysEntryOfThePath) {
  PathLibrary library;
  library.held = L"Z:\\musik\\a.ogg";
  // Library and root resolver are process-wide settings. The earlier library is put back at the
  // end, and the local one must not stay registered after this function.
  IFileInfoLibrary* before = GetFileInfoLibrary();
  SetFileInfoLibrary(&library);
  CFVolumeInfo::SetRootResolver(&RootOfVolume);
  auto* drive = new CFVolumeInfo(5, 3, L"Z:");
  // An id of 0 leaves the file id unset. The items go into made, so the fixture holds their
  // references.
  auto make = [&](const wchar_t* name, int id) {
    auto* item = new CFVFileItem(drive);
    made.emplace_back(item);
    item->SetDirectory(pool.Intern(L"\\musik\\"));
    item->SetFileName(pool.Intern(name));
    if (id != 0) item->SetFileId(id);
    return item;
  };
  CFVFileItem* held = make(L"a.ogg", 11);
  CFileInfo* record = held->GetFileInfo(true);
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(library.asked.size(), 1u);
  // Drive root, folder and name joined without a doubled separator: "Z:" + "\musik\" + "a.ogg".
  EXPECT_EQ(library.asked[0], L"Z:\\musik\\a.ogg");
  CFileInfo* again = held->GetFileInfo(true);
  EXPECT_EQ(again, record);  // kept: asked once
  again->Release();
  record->Release();
  EXPECT_EQ(library.asked.size(), 1u);

  // This row has an id, so the library is asked, but it does not hold the path. The next row names
  // a path it does hold, but has no id and never gets that far.
  EXPECT_EQ(make(L"b.ogg", 12)->GetFileInfo(true), nullptr);
  EXPECT_EQ(make(L"a.ogg", 0)->GetFileInfo(true), nullptr);
  ASSERT_EQ(library.asked.size(), 2u);  // the row without id asks nothing
  EXPECT_EQ(library.asked[1], L"Z:\\musik\\b.ogg");
  SetFileInfoLibrary(nullptr);
  // A new row is used because a row that already has its record would not need the library.
  EXPECT_EQ(make(L"a.ogg", 13)->GetFileInfo(true), nullptr);
  EXPECT_EQ(library.asked.size(), 2u);

  // Releases the rows before the test gives up its own reference to their volume.
  made.clear();
  drive->Release();
  CFVolumeInfo::SetRootResolver(nullptr);
  SetFileInfoLibrary(before);
}

// The list finds its rows by file id through the item's own answer; the
// library rows answer it before their records are loaded.
TEST_F(FVFileItemTest, ARowAnswersItsFileIdWithoutItsRecord) {
  // The case with 0 leaves SetFileId uncalled, and the row must then say that it has no id.
  struct Case {
    int id;  // 0: none set
    bool answered;
  } cases[] = {{7, true}, {0, false}};
  for (const Case& c : cases) {
    CFVFileItem* item = Make();
    if (c.id != 0) item->SetFileId(c.id);
    // The call goes through the base type, the way a list sees its rows.
    CMVJorvoItem* row = item;
    int id = -1;
    EXPECT_EQ(row->GetFileId(&id), c.answered) << c.id;
    if (c.answered) {
      EXPECT_EQ(id, c.id);
    }
    // Checked after the question, so it shows that answering did not load the record.
    EXPECT_FALSE(item->HasRecord()) << "the record was loaded";
  }
}

}  // namespace
