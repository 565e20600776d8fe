// Drop statistics by source and target, and media records from dropped
// file paths.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "appgui/DropStatistics.h"
#include "appgui/OvDragDrop.h"
#include "config/CRMCounterMaps.h"
#include "config/CRMCounterTable.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/detail/OrvelFM.h"
#include "media/detail/UserInterfaceCallback.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/user/Clipboard.h"

namespace {

// Runs before main, like any initialiser at namespace scope. The final argument 1 replaces a value
// that is already set.
const int g_headless = setenv("SONVERA_HEADLESS", "1", 1);

// These lists have no behaviour of their own; they exist so that a drag source can be told by its
// class. DBPlaylistList derives only from DBList, and its second kind comes from its own
// registration in SetUp.
class DBList : public COvDataSourceProvider {};
class PlaylistList : public COvDataSourceProvider {};
// A list that is both (a derived class passes both class tests).
class DBPlaylistList : public DBList {};
// Deliberately never registered, so it stands for an internal source of no known kind.
class UnknownList : public COvDataSourceProvider {};

// The tests call the counting function directly with a target, so the two overrides only fill in
// the interface.
class Target : public COvDropTarget {
 public:
  void OnDrop(COvDataObject*, POINT*) override {}
  HRESULT OnDragEnter(DWORD, COvDataObject*, DWORD*) override { return E_FAIL; }
};
class PlaylistTarget : public Target {};
class ExplorerTarget : public Target {};
class OtherTarget : public Target {};
// The field kinds is the bit mask the tree will answer with, and asked keeps the last point it was
// asked about. The start value -1, -1 shows when no question came.
class Tree : public Target {
 public:
  unsigned kinds = 0;
  POINT asked{-1, -1};
};

// The tree's answer as the navigator gives it: the point in its view's
// client coordinates (here 100, 50 off the screen's).
unsigned TreeNodes(COvDropTarget* target, POINT screen) {
  // Targets that are not a tree give a null pointer and answer 0, meaning no node.
  auto* tree = dynamic_cast<Tree*>(target);
  if (tree == nullptr) return 0;
  // The drop at screen point (130, 70) is recorded as (30, 20).
  tree->asked = POINT{screen.x - 100, screen.y - 50};
  return tree->kinds;
}

// A snapshot of the twelve global counters. They keep their values from one test to the next, so
// only the difference since construction says anything. All and Names are matched by index and
// must stay in the same order.
struct Counters {
  std::vector<int> values;
  static std::vector<OvCRM::CJorvoCrmInt*> All() {
    return {&g_crmDRAG_DROP_Source_Extern,
            &g_crmDRAG_DROP_Source_Intern,
            &g_crmDRAG_DROP_Source_Intern_DB,
            &g_crmDRAG_DROP_Source_Intern_Playlist,
            &g_crmDRAG_DROP_Source_Intern_Explorer,
            &g_crmDRAG_DROP_Target_Burner,
            &g_crmDRAG_DROP_Target_DB,
            &g_crmDRAG_DROP_Target_Playlist,
            &g_crmDRAG_DROP_Target_Explorer,
            &g_crmDRAG_DROP_Target_LirumDrive,
            &g_crmDRAG_DROP_Target_Portable,
            &g_crmDRAG_DROP_Target_WebRadioTimer};
  }
  static const std::vector<std::string>& Names() {
    static const std::vector<std::string> names{"Source_Extern", "Source_Intern", "Source_Intern_DB",
                                                "Source_Intern_Playlist", "Source_Intern_Explorer", "Target_Burner",
                                                "Target_DB", "Target_Playlist", "Target_Explorer",
                                                "Target_LirumDrive", "Target_Portable", "Target_WebRadioTimer"};
    return names;
  }
  Counters() {
    for (auto* c : All()) values.push_back(c->GetValue());
  }
  // The names of the counters that grew by one since; any other change fails.
  std::vector<std::string> Grown() const {
    std::vector<std::string> grown;
    const auto all = All();
    for (size_t i = 0; i < all.size(); ++i) {
      const int d = all[i]->GetValue() - values[i];
      if (d == 1) grown.push_back(Names()[i]);
      // A counter that went down or rose by two is reported here and also left out of the result.
      // The loop goes on, so all such counters are named in one run.
      EXPECT_TRUE(d == 0 || d == 1) << Names()[i] << " changed by " << d;
    }
    return grown;
  }
};

class DropStatisticsTest : public ::testing::Test {
 protected:
  // The class registrations are global. They are cleared before the new ones are added and again
  // in TearDown, so that no test counts with another one's classes.
  void SetUp() override {
    ::OleInitialize(nullptr);
    ClearDropClasses();
    RegisterDropSourceClass<DBList>(EDropSourceKind::DB);
    RegisterDropSourceClass<PlaylistList>(EDropSourceKind::Playlist);
    RegisterDropSourceClass<DBPlaylistList>(EDropSourceKind::Playlist);
    RegisterDropTargetClass<PlaylistTarget>(EDropTargetKind::Playlist);
    RegisterDropTargetClass<ExplorerTarget>(EDropTargetKind::Explorer);
    RegisterDropTargetClass<Tree>(EDropTargetKind::NavigatorTree);
    SetDropTreeNodeQuery(&TreeNodes);
  }
  void TearDown() override { ClearDropClasses(); }
};

TEST_F(DropStatisticsTest, DropsAreCountedBySourceAndTarget) {
  DBList db;
  DBPlaylistList both;
  UnknownList unknown;
  PlaylistTarget playlist;
  ExplorerTarget explorer;
  OtherTarget other;
  Tree tree;

  struct Case {
    const char* name;
    COvDataSourceProvider* source;  // null: a drag from the shell
    COvDropTarget* target;
    unsigned nodes;
    std::wstring trace;
    std::vector<std::string> grown;
  };
  // A source of two kinds raises both counters, and its trace joins the kinds to "DBPlaylist"; two
  // node bits likewise give two "_To_" parts and two target counters. A tree that answers 0 is
  // counted as LirumDrive, while an unregistered target raises no target counter and is traced as
  // "unknown".
  const Case cases[] = {
      {"shell onto a playlist", nullptr, &playlist, 0, L"Trace_Extern_To_Playlist",
       {"Source_Extern", "Target_Playlist"}},
      {"library onto the tree's playlist node", &db, &tree, kDropNodePlaylist, L"Trace_DB_To_Playlist",
       {"Source_Intern", "Source_Intern_DB", "Target_Playlist"}},
      {"library onto an empty area of the tree", &db, &tree, 0, L"Trace_DB_To_LirumDrive",
       {"Source_Intern", "Source_Intern_DB", "Target_LirumDrive"}},
      {"onto the tree's burner and portable nodes at once", &db, &tree, kDropNodeBurner | kDropNodePortable,
       L"Trace_DB_To_Burner_To_Portable", {"Source_Intern", "Source_Intern_DB", "Target_Burner", "Target_Portable"}},
      {"onto the radio timer node", nullptr, &tree, kDropNodeWebRadioTimer, L"Trace_Extern_To_WebRadioTimer",
       {"Source_Extern", "Target_WebRadioTimer"}},
      {"a list of two kinds onto the explorer", &both, &explorer, 0, L"Trace_DBPlaylist_To_Explorer",
       {"Source_Intern", "Source_Intern_DB", "Source_Intern_Playlist", "Target_Explorer"}},
      {"an unknown list onto an unknown window", &unknown, &other, 0, L"Trace_unknown_To_unknown",
       {"Source_Intern"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    COleDataSource* offer;
    if (c.source) {
      auto* s = new COvDataSource(c.source, typeid(*c.source).name(), L"");
      s->CacheFormats();
      offer = s;
    } else {
      offer = new COleDataSource;
      // Offers plain file paths as the shell does, with no list behind them, which is what makes
      // the source count as external.
      offer->CacheGlobalData(CF_HDROP, sonvera::win32::user::MakeDropFiles({L"C:\\a.mp3", L"C:\\b.mp3"}));
    }
    // Must be set before the drop is counted, because the tree is asked during that call.
    tree.kinds = c.nodes;
    // The map counts per trace text and keeps its entries across cases, so the check below
    // compares with the amount before the drop.
    const int before = g_crmMapDropTarget.GetAmount(OvOSAL::OvString(c.trace.c_str()));
    const Counters counters;
    {
      // The inner block ends the data object's use of the offer before the offer is released
      // below.
      COvDataObject data(offer->GetInterface());
      EXPECT_EQ(CountDropStatistics(&data, c.target, POINT{130, 70}), c.trace);
    }
    EXPECT_EQ(counters.Grown(), c.grown);
    EXPECT_EQ(g_crmMapDropTarget.GetAmount(OvOSAL::OvString(c.trace.c_str())), before + 1);
    // Gives up the reference held since new; the object is reference counted and must not be
    // deleted directly.
    offer->ExternalRelease();
  }
  // The tree was asked about the drop's point.
  EXPECT_EQ(tree.asked.x, 30);
  EXPECT_EQ(tree.asked.y, 20);
}

// A null data object ends the counting before anything is touched: the trace is empty, no counter
// moves and the map gains no entry, not even one for the empty text.
TEST_F(DropStatisticsTest, NothingIsCountedWithoutData) {
  PlaylistTarget playlist;
  const size_t entries = g_crmMapDropTarget.GetEntryCount();
  const Counters counters;
  EXPECT_EQ(CountDropStatistics(nullptr, &playlist, POINT{0, 0}), L"");
  EXPECT_TRUE(counters.Grown().empty());
  EXPECT_EQ(g_crmMapDropTarget.GetEntryCount(), entries);
}

// Payload whose type marks an element as a link; the listing selects by this type, not by the
// text.
struct Link {
  int n;
};

TEST_F(DropStatisticsTest, LinksToDownloadAreListedEachQuotedOnALine) {
  auto* s = new COvDataSource(static_cast<DBList*>(nullptr), L"");
  s->AddObjectElement(new Link{1}, L"http://example.invalid/a.mp3", -1);
  // Has a value but of another type, so it must not appear in the list.
  s->AddObjectElement(new int(3), L"not a link", -1);
  s->AddObjectElement(new Link{2}, L"http://example.invalid/b c.mp3", -1);
  // Carries the type name of a link but a null value, so it is left out as well. Of the four
  // elements only two are listed.
  s->Append(new COvObjectElement(L"no value", -1, typeid(Link).name(), nullptr, 0));
  s->CacheFormats();
  {
    COvDataObject data(s->GetInterface());
    // The heading appears once, then one quoted line for each link in the order they were added.
    // The blank in "b c.mp3" shows why the quotes are useful.
    EXPECT_EQ(FormatLinksToDownload(data.GetElements(), typeid(Link)),
              L"Sie m\u00fcssen die folgenden Dateien herunterladen, bevor Sie sie verwenden k\u00f6nnen:\n"
              L" - \"http://example.invalid/a.mp3\"\r\n - \"http://example.invalid/b c.mp3\"\r\n");
    // With no element of the asked type even the heading is dropped, so an empty text means there
    // is nothing to download.
    EXPECT_EQ(FormatLinksToDownload(data.GetElements(), typeid(double)), L"");
    // Not from the web-link list: nothing is shown.
    EXPECT_FALSE(ShowLinksToDownload(&data, typeid(Link)));
  }
  s->ExternalRelease();
}

class Progress : public CUserInterfaceCallback {
 public:
  void ShowText(const wchar_t*) override {}
  void SetPosition(int p) override { positions.push_back(p); }
  // Counts each question and agrees to the first "allowed" of them: with 0 the first question is
  // refused, with 2 the third.
  bool GoOn() override { return ++asked <= allowed; }
  int allowed = 1000;
  int asked = 0;
  std::vector<int> positions;
};

class DropRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::path(::testing::TempDir()) / "drop records";
    std::filesystem::create_directories(dir);
    // Each stream is a temporary that closes at the end of its pass, so the files are complete
    // before they are read. The list of paths has one name more, fehlt.mp3, which is never
    // written.
    for (const char* name : {"eins.mp3", "zwei.mp3", "notiz.xyz"}) std::ofstream(dir / name) << "x";
    for (const char* name : {"eins.mp3", "zwei.mp3", "notiz.xyz", "fehlt.mp3"})
      paths.push_back(sonvera::win32::HostToMappedPath((dir / name).string()));
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
  std::vector<std::wstring> paths;
};

TEST_F(DropRecordsTest, RecordsComeFromTheFilesThatExistAndHaveAType) {
  // The check flag makes no difference for these paths: both ways drop notiz.xyz, which has no
  // media type, and the file that does not exist.
  for (bool check : {false, true}) {
    SCOPED_TRACE(check);
    CFileInfoArray records;
    Progress progress;
    CollectFileInfosFromPaths(paths, check, &progress, records);
    ASSERT_EQ(records.GetCount(), 2);
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(records.GetAt(0)->GetPath())), paths[0]);
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(records.GetAt(1)->GetPath())), paths[1]);
    // The positions follow the records collected, not the paths visited: 1 of 4 gives 25, 2 of 4
    // gives 50, and the two skipped paths report 50 again.
    EXPECT_EQ(progress.positions, (std::vector<int>{25, 50, 50, 50}));
  }
  CFileInfoArray records;
  // An empty list and a null progress callback are both accepted.
  CollectFileInfosFromPaths({}, false, nullptr, records);
  EXPECT_EQ(records.GetCount(), 0);

  EXPECT_TRUE(PathsHaveMediaFiles(paths));
  EXPECT_FALSE(PathsHaveMediaFiles({paths[2]}));
  EXPECT_FALSE(PathsHaveMediaFiles({}));
  EXPECT_TRUE(PathsContainMediaClass(paths, CFileInfo::eMediaAudio));
  EXPECT_FALSE(PathsContainMediaClass(paths, CFileInfo::eMediaVideo));
}

// Cancelling throws away everything: even after two agreed steps no partial result is left in the
// array.
TEST_F(DropRecordsTest, ACancelledCollectionIsEmpty) {
  for (int allowed : {0, 2}) {
    SCOPED_TRACE(allowed);
    CFileInfoArray records;
    Progress progress;
    progress.allowed = allowed;
    CollectFileInfosFromPaths(paths, false, &progress, records);
    EXPECT_EQ(records.GetCount(), 0);
  }
}

// The file-system manager of the running program answers its full lookup
// with the library's record of a file it knows (here: a title); the plain
// read from the disk knows no title.
class TitledManager : public media_detail::COrvelFM {
 public:
  // A path the plain read refuses stays refused, so the title is added only to files that would
  // have been taken anyway. It marks which of the two look-ups produced a record.
  bool GetFileInfoWithLength(const OvOSAL::OvPath& path, CFileInfo& record) override {
    if (!COrvelFM::GetFileInfo(path, record, 0, 0)) return false;
    record.SetTitle(L"Dritter Weg");
    return true;
  }
};

TEST_F(DropRecordsTest, DroppedFilesCarryTheRecordOfTheFullLookup) {
  TitledManager manager;
  media_detail::COrvelFM::SetInstance(&manager);
  CFileInfoArray records;
  CollectFileInfosFromPaths(paths, false, nullptr, records);
  // The global instance points to a local object. It is reset before the ASSERT, because a failing
  // ASSERT would leave the test with the pointer dangling.
  media_detail::COrvelFM::SetInstance(nullptr);
  ASSERT_EQ(records.GetCount(), 2);
  for (int i = 0; i < records.GetCount(); ++i)
    EXPECT_STREQ(static_cast<const wchar_t*>(records.GetAt(i)->GetTitle()), L"Dritter Weg");
}

}  // namespace
