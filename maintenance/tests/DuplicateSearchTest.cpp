// The duplicate search over a real library on the engine's own private
// server: MP3 files made by sox and lame, two of them byte copies, two with the
// same artist and title written differently. For each method mask the
// groups must be exactly the expected ones; sha1sum judges the copies.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "database/DBAccessMap.h"
#include "database/DBDesign.h"
#include "database/Errors.h"
#include "database/Write.h"
#include "maintenance/ArtistNameKey.h"
#include "maintenance/DatabaseHandler.h"
#include "maintenance/DuplicateFinder.h"
#include "appgui/KeyToCommandMap.h"
#include "appgui/ListColumnTable.h"
#include "appgui/RoutableCmd.h"
#include "maintenance/DuplicateResultDlg.h"
#include "maintenance/DuplicateResultList.h"
#include "maintenance/DuplicateSearch.h"
#include "appgui/SkinImages.h"
#include "platform/mfc/AfxWin.h"
#include "scanning/MediaFileOperation.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/Windows.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "scanning/LibraryExtensions.h"
#include "maintenance/tests/PrivateServerEnvironment.h"

using sonvera::testing::RunTool;
namespace fs = std::filesystem;

namespace {

[[maybe_unused]] auto* const g_env =
    ::testing::AddGlobalTestEnvironment(new maintenancetest::PrivateServerEnvironment);
using maintenancetest::Map;

HRESULT Open() { return maintenancetest::OpenLibrary("duplicates"); }

HRESULT WriteRow(const std::wstring& path, DWORD fileFlags = 0) {
  ovdba::TOVDBPtr<ovdba::IOVDBWrite> write;
  if (ovdba::IOVDBWrite::Construct(&write) != 0 || !write) return ovdba::OVDB_E_OUTOFMEMORY;
  const LONGLONG written = 128835000000000000LL;
  write->SetPath(path.c_str());
  write->SetLastWriteTime(&written);
  write->SetFilesize(4096);
  if (fileFlags != 0) write->AddFileFlags(fileFlags);
  HRESULT result = write->Execute();
  if (result == 0) result = write->Commit();
  return result;
}

using maintenancetest::DatabaseFileHost;

using maintenancetest::HaveIsql;

// The file names isql-fb lists for the rows of a folder (its name as the
// last part of the row's directory).
std::multiset<std::string> RowsInFolder(const std::string& folder) {
  auto map = Map();
  const auto run = RunTool(
      {"isql-fb", "-q", "-ch", "UTF8", map->GetIbppServerName() + ":" + DatabaseFileHost()},
      "SET LIST ON;\nSELECT n.C_Filename AS NAME FROM T_Files f"
      " JOIN T_Directory d ON d.C_DirectoryID = f.C_RefDirectoryID"
      " JOIN T_Filename n ON n.C_FilenameID = f.C_RefFilenameID WHERE d.C_Directory LIKE '%\\" +
          folder + "\\';\nQUIT;\n",
      {"ISC_USER=" + ovdba::ToUtf8(map->GetUser()), "ISC_PASSWORD=" + ovdba::ToUtf8(map->GetPasssword())});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::multiset<std::string> names;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("NAME ", 0) != 0) continue;
    const size_t value = line.find_first_not_of(' ', 4);
    names.insert(value == std::string::npos ? "" : line.substr(value));
  }
  return names;
}

fs::path Root() { return fs::path(sonvera::testing::TestRoot()) / "duplicates"; }

std::string Sha1(const fs::path& file) {
  const auto run = RunTool({"sha1sum", file.string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return run.out.substr(0, run.out.find(' '));
}

// A tagged MP3 of a sine tone (sox, then lame).
void MakeSong(const std::string& name, const std::string& artist, const std::string& title, int frequency) {
  const fs::path file = Root() / name;
  fs::create_directories(file.parent_path());
  const std::string wav = file.string() + ".wav";
  auto run = RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "3", "sine",
                      std::to_string(frequency)});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  run = RunTool({"lame", "--quiet", "-b", "128", "--ta", artist, "--tt", title, wav, file.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  fs::remove(wav);
}

bool HaveTools() {
  return RunTool({"sh", "-c", "command -v sox && command -v lame && command -v sha1sum"}).exitCode == 0;
}

// The library's songs: the byte copy, the same title written twice, and
// files the tags must never group (no artist, no title).
class DuplicateSearch : public ::testing::TestWithParam<int> {
 public:
  static void SetUpTestSuite() {
    if (!HaveTools()) return;
    fs::remove_all(Root());
    MakeSong("A/Alpha One.mp3", "Alpha", "One", 440);
    fs::create_directories(Root() / "B");
    fs::copy_file(Root() / "A/Alpha One.mp3", Root() / "B/Alpha One.mp3");
    MakeSong("A/Bravo Two.mp3", "Bravo", "Two", 550);
    MakeSong("C/Bravo Two (live).mp3", "The Bravo", "two", 660);
    MakeSong("C/No Artist.mp3", "", "Two", 770);
    MakeSong("C/Charlie.mp3", "Charlie", "", 880);
    MakeSong("B/Charlie.mp3", "Charlie", "", 990);
    ASSERT_EQ(Open(), 0);
    for (const auto& entry : fs::recursive_directory_iterator(Root())) {
      if (entry.is_regular_file()) {
        ASSERT_EQ(WriteRow(sonvera::win32::HostToMappedPath(entry.path().string())), 0) << entry.path();
      }
    }
    // A hidden row of a byte copy is no candidate.
    fs::copy_file(Root() / "A/Alpha One.mp3", Root() / "C/Alpha One (hidden).mp3");
    ASSERT_EQ(WriteRow(sonvera::win32::HostToMappedPath((Root() / "C/Alpha One (hidden).mp3").string()), 0x2), 0);
    s_ready = true;
  }
  static bool s_ready;
};
bool DuplicateSearch::s_ready = false;

std::string Relative(const CFileInfo* file) {
  std::string host;
  sonvera::win32::MapToHostPath(static_cast<const wchar_t*>(file->GetPath().ToString()),
                                sonvera::win32::MapPurpose::Existing, host);
  return fs::relative(host, Root()).string();
}

// A group as its files (relative paths) with their kinds, the master
// with kind 0 first.
using Group = std::map<std::string, int>;

struct Expected {
  int mask;
  std::set<Group> groups;
};

const Group kCopies2 = {{"A/Alpha One.mp3", 2}, {"B/Alpha One.mp3", 2}};
const Group kCopies4 = {{"A/Alpha One.mp3", 4}, {"B/Alpha One.mp3", 4}};
const Group kBravo4 = {{"A/Bravo Two.mp3", 4}, {"C/Bravo Two (live).mp3", 4}};

TEST_P(DuplicateSearch, GroupsExactlyTheTitlesTheMethodsFind) {
  if (!HaveTools()) GTEST_SKIP() << "sox, lame and sha1sum are needed";
  ASSERT_TRUE(s_ready);
  static const std::map<int, std::set<Group>> kTable = {
      {2, {kCopies2}},            // identical content only
      {4, {kCopies4, kBravo4}},   // same tags only: the copies have equal tags too
      {6, {kCopies2, kBravo4}},   // the program's search: content first, then tags
      {1, {kCopies2, kBravo4}},   // every criterion (similar sound finds nothing here)
      {8, {}},                    // similar sound alone: no analysis, no group
  };
  const int mask = GetParam();
  CFileSearchDescriptionDoublet search;
  search.SetMethod(mask);
  search.SetSearchOnDisk(0);
  search.SetOption(0);
  search.StartClock();
  search.Run(nullptr);
  ASSERT_NE(search.GetResult(), nullptr);

  std::set<Group> found;
  for (CSearchExDoubletResultData* data : search.GetResult()->CollectGroups()) {
    // The library also holds the files of the other tests.
    if (Relative(data->GetMaster()).rfind("..", 0) == 0) continue;
    ASSERT_EQ(GetSearchKindOf(data->GetMaster()), 0);
    ASSERT_FALSE(data->GetDuplicates().empty());
    const int kind = GetSearchKindOf(data->GetDuplicates().front().Get());
    Group group = {{Relative(data->GetMaster()), kind}};
    const std::string masterSha = Sha1(Root() / Relative(data->GetMaster()));
    for (const CFileRef& file : data->GetDuplicates()) {
      EXPECT_EQ(GetSearchKindOf(file.Get()), kind);
      group[Relative(file.Get())] = GetSearchKindOf(file.Get());
      // A copy by content has the master's bytes.
      if (kind == 2) {
        EXPECT_EQ(Sha1(Root() / Relative(file.Get())), masterSha) << Relative(file.Get());
      }
    }
    found.insert(group);
  }
  EXPECT_EQ(found, kTable.at(mask)) << "mask " << mask;
}

INSTANTIATE_TEST_SUITE_P(Masks, DuplicateSearch, ::testing::Values(2, 4, 6, 1, 8),
                         [](const auto& info) { return "Mask" + std::to_string(info.param); });

// A file that cannot be read has no digest: it equals no file, not even an
// empty one (whose content would be the same as "nothing read").
TEST(DuplicateDigest, AFileThatCannotBeReadEqualsNothing) {
  const fs::path folder = fs::path(sonvera::testing::TestRoot()) / "digest";
  fs::create_directories(folder);
  std::ofstream(folder / "empty.mp3").close();
  std::ofstream(folder / "same1.mp3", std::ios::binary) << "the same bytes";
  std::ofstream(folder / "same2.mp3", std::ios::binary) << "the same bytes";
  std::ofstream(folder / "other.mp3", std::ios::binary) << "other bytes!!!";
  auto digest = [&](const char* name) {
    auto hash = std::make_unique<CHashMSC>();
    hash->SetFilePath(sonvera::win32::HostToMappedPath((folder / name).string()).c_str());
    return hash;
  };
  EXPECT_TRUE(digest("same1.mp3")->Compare(*digest("same2.mp3")));
  EXPECT_FALSE(digest("same1.mp3")->Compare(*digest("other.mp3")));
  EXPECT_TRUE(digest("empty.mp3")->Compare(*digest("empty.mp3")));
  EXPECT_FALSE(digest("missing.mp3")->Compare(*digest("empty.mp3")));
  EXPECT_FALSE(digest("empty.mp3")->Compare(*digest("missing.mp3")));
  EXPECT_FALSE(digest("missing.mp3")->Compare(*digest("missing.mp3")));
}

TEST(DuplicateKeys, SpellingsOfOneNameGiveOneKey) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    bool same;
  } cases[] = {
      {L"The Harbour Lights", L"Harbour Lights, The", true},
      {L"T.N.S.", L"T N S", true},
      {L"Miller, Anna", L"Anna Miller", true},
      {L"Rocky IV", L"Rocky 4", true},
      {L"Bravo", L"The Bravo", true},
      {L"Bravo", L"Brave", true},  // vowels dropped
      {L"Bravo", L"Bruno", false},
      {L"One", L"Two", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CSearchExDoubletSearchMeta::MakeKey(c.a) == CSearchExDoubletSearchMeta::MakeKey(c.b), c.same)
        << sonvera::win32::WideToUtf8(c.a) << " / "
        << sonvera::win32::WideToUtf8(c.b);
}

// The analysis the similar-sound criterion asks, by the titles' names:
// their song keys (0: not analysed; analysing gives `analysedKey`) and what
// it finds similar to each.
class FakeSimilarity : public IDoubletSimilarity {
 public:
  void* Lock() override {
    ++locks;
    return available ? this : nullptr;
  }
  void Unlock(void*) override { ++unlocks; }
  ULONGLONG GetSongKey(CFileInfo& file) override {
    const std::wstring name = static_cast<const wchar_t*>(file.GetPath().GetFileNameAndExt());
    if (analysed.count(name)) return analysed[name];
    return keys.count(name) ? keys[name] : 0;
  }
  int AnalyseForSimilarity(CFileInfo& file, DWORD flags) override {
    const std::wstring name = static_cast<const wchar_t*>(file.GetPath().GetFileNameAndExt());
    analyses.push_back(name);
    EXPECT_EQ(flags, 4u);
    if (!analysedKey.count(name)) return 1;
    analysed[name] = analysedKey[name];
    return 0;
  }
  bool FindSimilar(void* lock, CFileInfo&, ULONGLONG key, int answers, float minimum,
                   std::vector<ULONGLONG>& found) override {
    EXPECT_EQ(lock, this);
    EXPECT_EQ(answers, 255);
    EXPECT_FLOAT_EQ(minimum, 0.98f);
    found.push_back(key);
    for (ULONGLONG other : similar[key]) found.push_back(other);
    return true;
  }
  bool available = true;
  int locks = 0, unlocks = 0;
  std::map<std::wstring, ULONGLONG> keys, analysedKey, analysed;
  std::map<ULONGLONG, std::vector<ULONGLONG>> similar;
  std::vector<std::wstring> analyses;
};

// The groups of a run over the titles (in this order), each "master:dup,dup"
// with the duplicates' kinds checked to be 8.
std::set<std::string> SimilarGroups(const std::vector<std::wstring>& names, BYTE option) {
  CFileSearchResultDoublet result;
  result.SetMethod(8);
  result.SetOption(option);
  const fs::path folder = fs::path(sonvera::testing::TestRoot()) / "similar";
  fs::create_directories(folder);
  for (const std::wstring& name : names) {
    const fs::path file = folder / name;
    std::ofstream(file, std::ios::binary) << sonvera::win32::WideToUtf8(name);
    auto* record = new CSearchFileInfo;
    record->AddRef();
    record->SetPathText(sonvera::win32::HostToMappedPath(file.string()).c_str());
    result.Add(record);
  }
  std::set<std::string> groups;
  auto nameOf = [](CFileInfo* file) {
    return sonvera::win32::WideToUtf8(static_cast<const wchar_t*>(file->GetPath().GetFileNameAndExt()));
  };
  for (CSearchExDoubletResultData* group : result.CollectGroups()) {
    std::string text = nameOf(group->GetMaster()) + ":";
    for (const CFileRef& duplicate : group->GetDuplicates()) {
      EXPECT_EQ(GetSearchKindOf(duplicate.Get()), 8);
      text += nameOf(duplicate.Get()) + ",";
    }
    groups.insert(text);
  }
  return groups;
}

// Similar sound: a title joins the earlier one the analysis found it
// similar to; a title without a song key is analysed on the spot only with
// the option, and without a key it groups nothing; without the analysis
// nothing is grouped at all.
TEST(DuplicateSimilarSound, ATitleJoinsTheEarlierOneTheAnalysisFoundSimilar) {
  FakeSimilarity analysis;
  analysis.keys = {{L"A.mp3", 10}, {L"B.mp3", 20}, {L"C.mp3", 30}, {L"E.mp3", 50}};
  analysis.similar = {{10, {20}}, {40, {50}}};
  analysis.analysedKey = {{L"D.mp3", 40}};
  IDoubletSimilarity* old = SetDoubletSimilarity(&analysis);
  const std::vector<std::wstring> titles = {L"A.mp3", L"B.mp3", L"C.mp3", L"D.mp3", L"E.mp3", L"F.mp3"};
  // D is analysed (and E joins it), F has nothing to analyse.
  EXPECT_EQ(SimilarGroups(titles, 1), (std::set<std::string>{"A.mp3:B.mp3,", "D.mp3:E.mp3,"}));
  EXPECT_EQ(analysis.analyses, (std::vector<std::wstring>{L"D.mp3", L"F.mp3"}));
  // Without the option nothing is analysed: D has no key and E none to join.
  analysis.analyses.clear();
  analysis.analysed.clear();
  EXPECT_EQ(SimilarGroups(titles, 0), (std::set<std::string>{"A.mp3:B.mp3,"}));
  EXPECT_TRUE(analysis.analyses.empty());
  EXPECT_EQ(analysis.locks, analysis.unlocks);
  analysis.available = false;
  EXPECT_TRUE(SimilarGroups(titles, 1).empty());
  SetDoubletSimilarity(old);
  EXPECT_TRUE(SimilarGroups(titles, 1).empty());
}

TEST(DuplicateTables, NextPrimeSizesTheTables) {
  EXPECT_EQ(NextPrime(100000), 100003);
  EXPECT_EQ(NextPrime(0), 1);
  EXPECT_EQ(NextPrime(1), 1);
  EXPECT_EQ(NextPrime(8), 11);
}

// The result list's item menu names what its last entry does here: the
// title's folder opens in the desktop's file manager, no Windows program.
TEST(DuplicateResultMenu, ItsFolderEntryNamesTheFileManager) {
  HMENU menu = CSearchExDoubletResultList::CreateItemMenu();
  ASSERT_NE(menu, nullptr);
  std::vector<std::wstring> texts;
  for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
    wchar_t text[128] = {};
    ::GetMenuStringW(menu, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
    texts.emplace_back(text);
  }
  ::DestroyMenu(menu);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), L"Im Dateimanager \u00f6ffnen");
  for (const std::wstring& text : texts)
    EXPECT_EQ(text.find(L"Windows"), std::wstring::npos) << sonvera::win32::WideToUtf8(text);
}

// ---- the result list ----

// A result list in a headless window; its dialog answers are recorded.
class ResultList : public ::testing::Test, public IDoubletResultDialog {
 protected:
  void SetUp() override {
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP | WS_VISIBLE, 50, 50, 600, 400,
                                nullptr, nullptr));
    list = new CSearchExDoubletResultList();
    list->AddRef();
    ASSERT_EQ(list->Create(&parent, 5043, 0, 0, 500, 300), 0);
    list->SetDialog(this);
  }
  void TearDown() override {
    if (list != nullptr) list->Release();
    if (parent.GetSafeHwnd()) parent.DestroyWindow();
    CSkinImageListMgr::SetErrorReporter(nullptr);
  }
  // Groups of paths (relative to the list's folder), the first of each the
  // master, the others with `kind`.
  void Fill(const std::vector<std::vector<std::string>>& groups, int kind = 4) {
    int number = 0;
    for (const auto& group : groups) {
      ++number;
      CSearchExDoubletResultItem* last = nullptr;
      for (size_t i = 0; i < group.size(); ++i) {
        fs::create_directories((folder / group[i]).parent_path());
        auto* record = new CSearchFileInfo;
        record->AddRef();
        record->SetPathText(sonvera::win32::HostToMappedPath((folder / group[i]).string()).c_str());
        record->SetSearchKind(i == 0 ? 0 : kind);
        last = new CSearchExDoubletResultItem(record, number);
        record->Release();
        ASSERT_TRUE(list->AddItem(last));
        names.push_back(group[i]);
      }
      last->SetGroupEnd(true);
    }
  }
  std::string NameOf(CSearchExDoubletResultItem* item) {
    std::string host;
    sonvera::win32::MapToHostPath(static_cast<const wchar_t*>(item->CMVJorvoItem::GetFileInfo()->GetPath().ToString()),
                                  sonvera::win32::MapPurpose::Create, host);
    return fs::relative(host, folder).generic_string();
  }
  std::vector<std::string> Marked() {
    std::vector<std::string> marked;
    for (CSearchExDoubletResultItem* item : list->GetResultItems())
      if (list->IsMarked(item)) marked.push_back(NameOf(item));
    return marked;
  }
  std::vector<std::string> Listed(std::vector<std::string>* ends = nullptr) {
    std::vector<std::string> listed;
    for (CSearchExDoubletResultItem* item : list->GetResultItems()) {
      listed.push_back(NameOf(item));
      if (ends != nullptr && item->IsGroupEnd()) ends->push_back(NameOf(item));
    }
    return listed;
  }
  void Mark(const std::vector<std::string>& which) {
    list->OnMarkNone();
    for (CSearchExDoubletResultItem* item : list->GetResultItems())
      for (const std::string& name : which)
        if (NameOf(item) == name) list->CJorvoBaseListbox::SelectItem(item, true, true);
  }
  // Real files with rows in the library.
  void MakeFiles(const std::string& name, const std::vector<std::string>& files) {
    folder = fs::path(sonvera::testing::TestRoot()) / name;
    fs::remove_all(folder);
    ASSERT_EQ(Open(), 0);
    for (const std::string& file : files) {
      fs::create_directories((folder / file).parent_path());
      std::ofstream(folder / file, std::ios::binary) << "the same bytes of " << name;
      ASSERT_EQ(WriteRow(sonvera::win32::HostToMappedPath((folder / file).string())), 0) << file;
    }
  }

  bool IsDeleteFromDiskChecked() override { return fromComputer; }
  bool AskDeleteSameFolder(bool&, bool&) override { return false; }
  void ShowMessage(const wchar_t* text) override { messages.push_back(text); }

  CWnd parent;
  CSearchExDoubletResultList* list = nullptr;
  fs::path folder = fs::path(sonvera::testing::TestRoot()) / "list";
  std::vector<std::string> names;
  std::vector<std::wstring> messages;
  bool fromComputer = false;
};

// The header's column menu: the search column ("how the title was found")
// is offered with every available column, all by their header texts in
// order, each entry's command its column kind; the item menu offers the
// title information of the marked titles.
TEST_F(ResultList, TheHeaderMenuOffersTheSearchColumnAndTheColumnsByTitle) {
  std::unique_ptr<CMenu> menu(list->GetColumnMenu());
  ASSERT_NE(menu, nullptr);
  std::vector<std::wstring> texts;
  std::vector<UINT> kinds;
  for (int i = 0; i < static_cast<int>(menu->GetMenuItemCount()); ++i) {
    wchar_t text[129] = {};
    menu->GetMenuString(static_cast<UINT>(i), text, 128, MF_BYPOSITION);
    texts.push_back(text);
    kinds.push_back(menu->GetMenuItemID(i));
  }
  ASSERT_GE(texts.size(), 20u);
  for (size_t i = 1; i < texts.size(); ++i) EXPECT_LE(_wcsicmp(texts[i - 1].c_str(), texts[i].c_str()), 0) << i;
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), UINT(eColSearch)), 1) << "no search column to choose";
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), UINT(8)), 1) << "no path column to choose";
  CString search;
  CListColumnTable::Instance().GetHeaderText(search, eColSearch);
  const auto at = std::find(kinds.begin(), kinds.end(), UINT(eColSearch)) - kinds.begin();
  EXPECT_EQ(texts[static_cast<size_t>(at)], std::wstring(static_cast<const wchar_t*>(search)));

  HMENU items = CSearchExDoubletResultList::CreateItemMenu();
  bool edit = false;
  for (int i = 0; i < ::GetMenuItemCount(items); ++i)
    if (::GetMenuItemID(items, i) == CSearchExDoubletResultList::ID_DOUBLET_EDIT_PROPERTIES) {
      wchar_t text[128] = {};
      ::GetMenuStringW(items, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
      EXPECT_EQ(std::wstring(text), L"&Eigenschaften (Titel-Info) bearbeiten...");
      edit = true;
    }
  ::DestroyMenu(items);
  EXPECT_TRUE(edit);
}

TEST_F(ResultList, MarkingDuplicatesLeavesTheFirstOfEachGroup) {
  Fill({{"A.mp3", "B.mp3"}, {"C.mp3", "D.mp3", "E.mp3"}});
  Mark({"A.mp3", "C.mp3"});
  list->OnMarkDuplicates();
  EXPECT_EQ(Marked(), (std::vector<std::string>{"B.mp3", "D.mp3", "E.mp3"}));
  list->OnMarkNone();
  EXPECT_TRUE(Marked().empty());
}

// Deleting from the library: the marked titles' rows go (isql-fb), their
// files stay, and the separator of a deleted last title passes to the title
// above it.
TEST_F(ResultList, DeletingTheMarkedTitlesRemovesTheirRowsOnly) {
  if (!HaveIsql()) GTEST_SKIP() << "isql-fb is needed";
  MakeFiles("list-library", {"A.mp3", "B.mp3", "C.mp3", "D.mp3", "E.mp3"});
  Fill({{"A.mp3", "B.mp3"}, {"C.mp3", "D.mp3", "E.mp3"}});
  ASSERT_EQ(RowsInFolder("list-library"), (std::multiset<std::string>{"A.mp3", "B.mp3", "C.mp3", "D.mp3", "E.mp3"}));
  list->OnMarkDuplicates();
  list->OnDeleteMarked();
  EXPECT_TRUE(messages.empty()) << sonvera::win32::WideToUtf8(messages.empty() ? L"" : messages.front());
  std::vector<std::string> ends;
  EXPECT_EQ(Listed(&ends), (std::vector<std::string>{"A.mp3", "C.mp3"}));
  EXPECT_EQ(ends, (std::vector<std::string>{"A.mp3", "C.mp3"}));
  EXPECT_EQ(RowsInFolder("list-library"), (std::multiset<std::string>{"A.mp3", "C.mp3"}));
  for (const char* file : {"A.mp3", "B.mp3", "C.mp3", "D.mp3", "E.mp3"}) EXPECT_TRUE(fs::exists(folder / file));
}

// Titles the library knows by their ids leave it by their ids, also one
// read while its volume was away (its path "*:..." names no drive, so that
// its path alone finds no row): afterwards isql-fb finds only the master.
TEST_F(ResultList, DeletingFromTheLibraryTakesTheRowsOfTheTitlesIds) {
  if (!HaveIsql()) GTEST_SKIP() << "isql-fb is needed";
  MakeFiles("list-ids", {"A.mp3", "B.mp3", "C.mp3"});
  ASSERT_EQ(RowsInFolder("list-ids"), (std::multiset<std::string>{"A.mp3", "B.mp3", "C.mp3"}));
  CSearchExDoubletResultItem* last = nullptr;
  for (const char* name : {"A.mp3", "B.mp3", "C.mp3"}) {
    const std::wstring path = sonvera::win32::HostToMappedPath((folder / name).string());
    auto* record = new CSearchFileInfo;
    record->AddRef();
    ASSERT_TRUE(CDatabaseHandler::GetInstance().LoadFileInfoByPath(path.c_str(), *record)) << name;
    ASSERT_TRUE(record->HasFileID()) << name;
    if (std::string(name) == "C.mp3") {
      record->SetPathText((L"*:" + path.substr(2)).c_str());
      record->SetOffline(true);
    }
    record->SetSearchKind(std::string(name) == "A.mp3" ? 0 : 4);
    last = new CSearchExDoubletResultItem(record, 1);
    record->Release();
    ASSERT_TRUE(list->AddItem(last));
  }
  last->SetGroupEnd(true);
  list->OnMarkDuplicates();
  list->OnDeleteMarked();
  EXPECT_TRUE(messages.empty()) << sonvera::win32::WideToUtf8(messages.empty() ? L"" : messages.front());
  EXPECT_EQ(list->GetResultItems().size(), 1u);
  EXPECT_EQ(RowsInFolder("list-ids"), (std::multiset<std::string>{"A.mp3"}));
  for (const char* file : {"A.mp3", "B.mp3", "C.mp3"}) EXPECT_TRUE(fs::exists(folder / file));
}

// The same-folder delete takes every listed title of the folder, marked or
// not, masters of other groups too, but never a whole group: a group that
// lies in the folder altogether keeps its first title.
TEST_F(ResultList, TheSameFolderDeleteKeepsATitleOfEveryGroup) {
  if (!HaveIsql()) GTEST_SKIP() << "isql-fb is needed";
  MakeFiles("list-folder", {"X/one.mp3", "Y/one.mp3", "X/two.mp3", "X/three.mp3", "Z/four.mp3", "X/four.mp3"});
  Fill({{"X/one.mp3", "Y/one.mp3"}, {"X/two.mp3", "X/three.mp3"}, {"Z/four.mp3", "X/four.mp3"}});
  Mark({"X/one.mp3"});
  EXPECT_TRUE(list->HasMoreInFolder());
  list->DeleteItems(false, true);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"Y/one.mp3", "X/two.mp3", "Z/four.mp3"}));
  EXPECT_EQ(RowsInFolder("X"), (std::multiset<std::string>{"two.mp3"}));
  EXPECT_EQ(RowsInFolder("Y"), (std::multiset<std::string>{"one.mp3"}));
  EXPECT_EQ(RowsInFolder("Z"), (std::multiset<std::string>{"four.mp3"}));
}

TEST_F(ResultList, TheDeleteQuestionIsOfferedOnlyAfterATitleOfAnotherFolder) {
  struct Case {
    std::vector<std::vector<std::string>> groups;
    std::string marked;
    bool offered;
  } cases[] = {
      {{{"Y/a.mp3", "X/a.mp3"}, {"X/b.mp3", "Z/b.mp3"}}, "X/a.mp3", true},
      {{{"X/a.mp3", "X/b.mp3"}, {"Y/c.mp3", "Z/c.mp3"}}, "X/a.mp3", false},
      {{{"X/a.mp3", "Y/a.mp3"}}, "X/a.mp3", false},
  };
  for (const Case& c : cases) {
    list->DeleteAllItems();
    Fill(c.groups);
    Mark({c.marked});
    EXPECT_EQ(list->HasMoreInFolder(), c.offered) << c.groups.front().front();
  }
}

// The trash: a copy by content goes only while the copy that stays still
// holds its bytes; a copy changed since the search stays, and that is told.
class TrashHost : public IMediaFileOperationHost {
 public:
  void StopPlayersUsingPath(const wchar_t*) override {}
  void PostFileChange(const wchar_t*, const wchar_t*, DWORD, bool) override {}
  void OnPlaylistChanged(const wchar_t*, const wchar_t*) override {}
  int MessageBox(const OvOSAL::OvString&, UINT) override { return IDYES; }
};

TEST_F(ResultList, ACopyThatChangedSinceTheSearchIsNotDeleted) {
  MakeFiles("list-trash", {"Master.mp3", "Copy.mp3", "Changed.mp3"});
  Fill({{"Master.mp3", "Copy.mp3", "Changed.mp3"}}, 2);
  std::ofstream(folder / "Changed.mp3", std::ios::binary | std::ios::app) << "more";
  TrashHost host;
  IMediaFileOperationHost* before = GetMediaFileOperationHost();
  SetMediaFileOperationHost(&host);
  fromComputer = true;
  Mark({"Copy.mp3", "Changed.mp3"});
  list->OnDeleteMarked();
  SetMediaFileOperationHost(before);
  EXPECT_FALSE(fs::exists(folder / "Copy.mp3"));
  EXPECT_TRUE(fs::exists(folder / "Changed.mp3"));
  EXPECT_TRUE(fs::exists(folder / "Master.mp3"));
  EXPECT_EQ(Listed(), (std::vector<std::string>{"Master.mp3", "Changed.mp3"}));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages.front().find(L"Changed.mp3"), std::wstring::npos);
}

}  // namespace

// The key maps of the two result dialogs: every command by its name, the
// default keys bound as the table gives them (DEL of the result list and
// DEL of the delete dialog are the same key; "DELETE" has none), and the
// shortcut file's entry moves a key.
TEST(DuplicateResultKeys, TheDefaultKeysReachTheirCommands) {
  CKeyToCommandMap& result = CSearchExDoubletResultDlg::GetStaticKeyToCommandMap();
  CKeyToCommandMap& remove = CSearchExDoubletResultDeleteDlg::GetStaticKeyToCommandMap();
  const std::string missing = sonvera::testing::TestRoot() + "/no-shortcuts.ini";
  std::filesystem::remove(missing);
  const std::wstring path = sonvera::win32::HostToMappedPath(missing);
  ASSERT_TRUE(result.LoadShortcutFile(path.c_str(), L"SearchExDoubletResultDlg"));
  ASSERT_TRUE(remove.LoadShortcutFile(path.c_str(), L"SearchExDoubletResultDeleteDlg"));
  for (const wchar_t* name : {L"DELETE", L"PLAY_STOP", L"OK", L"Delete1", L"Delete2", L"Select1", L"Select2"})
    EXPECT_NE(result.FindByName(name), nullptr) << sonvera::win32::WideToUtf8(name);
  for (const wchar_t* name : {L"CANCEL", L"DELETE_BIN", L"EXPLORER"})
    EXPECT_NE(remove.FindByName(name), nullptr) << sonvera::win32::WideToUtf8(name);
  EXPECT_TRUE(result.GetKeyCodes(result.FindByName(L"DELETE")).empty());
  const std::vector<DWORD> del = result.GetKeyCodes(result.FindByName(L"Delete1"));
  ASSERT_EQ(del.size(), 1u);
  EXPECT_EQ(remove.GetKeyCodes(remove.FindByName(L"DELETE_BIN")), del);
  EXPECT_NE(result.GetKeyCodes(result.FindByName(L"Delete2")), del) << "Shift-DEL is not DEL";
  EXPECT_EQ(remove.GetCommandForKey(del[0]), remove.FindByName(L"DELETE_BIN"));
  EXPECT_EQ(result.GetCommandForKey(del[0]), result.FindByName(L"Delete1"));
  // ESC ends either dialog: OK in the result dialog, CANCEL in the other.
  const std::vector<DWORD> esc = result.GetKeyCodes(result.FindByName(L"OK"));
  ASSERT_EQ(esc.size(), 1u);
  EXPECT_EQ(remove.GetKeyCodes(remove.FindByName(L"CANCEL")), esc);
  EXPECT_EQ(result.FindByName(L"OK")->GetCommandId(), static_cast<UINT>(IDOK));
  EXPECT_EQ(remove.FindByName(L"CANCEL")->GetCommandId(), static_cast<UINT>(IDCANCEL));
  EXPECT_EQ(result.FindByName(L"PLAY_STOP")->GetCommandId(), static_cast<UINT>(CSearchExDoubletResultDlg::IDC_BTN_PLAY));
  EXPECT_EQ(remove.FindByName(L"EXPLORER")->GetCommandId(),
            static_cast<UINT>(CSearchExDoubletResultDeleteDlg::IDC_BTN_OPEN_EXPLORER));
  // The user's shortcut file moves "PLAY_STOP" to another key.
  const std::string file = sonvera::testing::TestRoot() + "/doublet-shortcuts.ini";
  std::ofstream(file) << "[Shortcuts_SearchExDoubletResultDlg]\nPLAY_STOP=P\n";
  const std::wstring mapped = sonvera::win32::HostToMappedPath(file);
  ASSERT_TRUE(result.LoadShortcutFile(mapped.c_str(), L"SearchExDoubletResultDlg"));
  const std::vector<DWORD> moved = result.GetKeyCodes(result.FindByName(L"PLAY_STOP"));
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_NE(moved, esc);
  EXPECT_EQ(result.GetCommandForKey(moved[0]), result.FindByName(L"PLAY_STOP"));
  ASSERT_TRUE(result.LoadShortcutFile(path.c_str(), L"SearchExDoubletResultDlg"));
}
