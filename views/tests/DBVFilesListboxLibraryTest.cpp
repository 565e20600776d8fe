// The library list box over the library view core and a library of thirty
// files in a private Firebird server: the rows a genre, an artist and a
// full-text filter leave shown, and the titles an album lookup found, each
// set checked against isql-fb's reading of the same library.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "config/SettingsLibrary.h"
#include "views/core/DBVCore.h"
#include "views/core/FTFVFilter.h"
#include "views/lists/DBVFilesListbox.h"
#include "views/tests/DBVCoreTestSupport.h"
#include "views/tests/FilesListTestSupport.h"

namespace {

using namespace dbvcore_test;
using views_test::PumpUntil;

// The online lookup answers with the ids the test gives it.
class LookupListbox : public CDBVFilesListbox {
 public:
  std::vector<int> found;
  bool collected = false;

 protected:
  bool RunAlbumLookup(std::vector<int>* ids) override {
    collected = ids != nullptr;
    if (ids != nullptr) *ids = found;
    return !found.empty();
  }
};

class DBVFilesListboxLibraryTest : public LibraryFixture {
 protected:
  void SetUp() override {
    LibraryFixture::SetUp();
    if (HasFatalFailure()) return;
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP | WS_VISIBLE, 50, 50, 700, 400,
                                nullptr, nullptr));
    list = new LookupListbox();
    list->AddRef();
    ASSERT_EQ(list->Create(&parent, 2972, 0, 0, 480, 380), 0);
    list->SetViewType(CFVFilesListbox::kDetailsView);
    HDITEMW column{};
    column.mask = HDI_LPARAM | HDI_WIDTH;
    column.cxy = 120;
    column.lParam = 1;
    ASSERT_TRUE(list->GetView()->InsertColumn(0, &column));

    WriteRecords(writer, MakeRecords(0, 30));
    MarkAudioTypes();
    core = std::make_unique<CDBVCore>(reader, relay.Get());
    for (int i = 0; i < 2; ++i) {
      auto* values = new CFTFVFilterListbox(i);
      ASSERT_EQ(values->Create(&parent, 300 + i, 490, i * 190, 690, i * 190 + 180), 0);
      filters.push_back(values);
      core->SetFilterListbox(i, values);
    }
    core->AttachContentView(list);
    ASSERT_TRUE(Idle());
    core->AttachFilters({core->GetFilterDefinition(0), core->GetFilterDefinition(1)});  // genre, artist
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(PumpUntil([&] { return core->IsIdle() && list->GetElementCount() == core->GetItemCount(); }));
  }
  void TearDown() override {
    if (core) {
      core->DetachContentView();
      Idle();
      core.reset();
    }
    for (CFTFVFilterListbox* values : filters) values->Release();
    if (list != nullptr) {
      if (list->GetSafeHwnd()) list->DestroyWindow();
      list->Release();
    }
    if (parent.GetSafeHwnd()) parent.DestroyWindow();
    CSkinImageListMgr::SetErrorReporter(nullptr);
    LibraryFixture::TearDown();
  }
  bool Idle() { return PumpUntil([&] { return core->IsIdle(); }, 60000); }
  // The shown rows' file ids, ascending.
  std::vector<std::string> ShownIds() {
    std::vector<int> ids;
    for (CFTFVItem* row = list->NextItem(nullptr); row != nullptr; row = list->NextItem(row)) {
      if (!list->IsItemShown(row)) continue;
      int id = 0;
      static_cast<CFVFileItem*>(row)->GetId(id);
      ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    std::vector<std::string> out;
    for (int id : ids) out.push_back(std::to_string(id));
    return out;
  }
  std::vector<std::string> IdsByIsql(const std::string& condition) {
    return Isql(std::string("SELECT F.C_FileID") + kShownFiles + condition + " ORDER BY F.C_FileID");
  }
  void SelectValue(int column, const wchar_t* key) {
    CFTFVFilterListbox* values = filters[static_cast<size_t>(column)];
    bool found = false;
    for (int i = 0; i < values->GetElementCount(); ++i) {
      auto* row = static_cast<CFTFVFilterItem*>(values->GetItemByIndex(i));
      if (std::wstring(static_cast<LPCWSTR>(row->GetKeyText())) == key) {
        values->SelectItemNotify(row, true, false);
        found = true;
      }
    }
    ASSERT_TRUE(found) << Narrow(key);
    ASSERT_TRUE(Idle());
  }
  void SelectAllValues(int column) {
    CFTFVFilterListbox* values = filters[static_cast<size_t>(column)];
    values->SelectItemNotify(values->GetAllRow(), true, false);
    ASSERT_TRUE(Idle());
  }

  CWnd parent;
  LookupListbox* list = nullptr;
  std::unique_ptr<CDBVCore> core;
  std::vector<CFTFVFilterListbox*> filters;
};

TEST_F(DBVFilesListboxLibraryTest, GenreArtistAndFullTextFiltersLeaveTheRowsIsqlFinds) {
  const std::vector<std::string> all = IdsByIsql("");
  ASSERT_EQ(all.size(), 24u);  // every fifth file is of another media type
  EXPECT_EQ(ShownIds(), all);

  const std::string genre =
      " AND F.C_RefGenreID IN (SELECT G.C_GenreID FROM T_Genre G WHERE G.C_Genre = 'Rock')";
  SelectValue(0, L"Rock");
  const std::vector<std::string> rock = IdsByIsql(genre);
  ASSERT_FALSE(rock.empty());
  EXPECT_EQ(ShownIds(), rock);

  SelectAllValues(0);
  SelectValue(1, L"Artist 03");
  const std::vector<std::string> artist = IdsByIsql(" AND A.C_Artist = 'Artist 03'");
  ASSERT_FALSE(artist.empty());
  EXPECT_EQ(ShownIds(), artist);

  SelectAllValues(1);
  core->SetFullText(L"Rain");
  ASSERT_TRUE(Idle());
  const std::vector<std::string> rain = IdsByIsql(" AND UPPER(F.C_Title) CONTAINING 'RAIN'");
  ASSERT_FALSE(rain.empty());
  EXPECT_EQ(ShownIds(), rain);

  // Full text and a genre together.
  SelectValue(0, L"Rock");
  EXPECT_EQ(ShownIds(), IdsByIsql(genre + " AND UPPER(F.C_Title) CONTAINING 'RAIN'"));
}

TEST_F(DBVFilesListboxLibraryTest, AnAlbumLookupShowsJustTheFoundTitlesAndOneTitleDoesNotFilter) {
  const std::vector<std::string> all = IdsByIsql("");
  // One title found: the view stays as it was.
  list->found = {std::stoi(all[3])};
  EXPECT_TRUE(list->LookUpAlbumOnline());
  EXPECT_TRUE(list->collected);
  ASSERT_TRUE(Idle());
  EXPECT_EQ(ShownIds(), all);
  EXPECT_EQ(core->GetRequestedItemFilter(), nullptr);

  // The titles of one album, as isql-fb finds them, and an id the view
  // does not show (an m4a file): just the album's shown titles remain.
  const std::vector<std::string> album = IdsByIsql(
      " AND F.C_RefAlbumID IN (SELECT B.C_AlbumID FROM T_Album B WHERE B.C_Album = 'Album 01')");
  ASSERT_GE(album.size(), 1u);
  const std::vector<std::string> hidden =
      Isql("SELECT F.C_FileID FROM T_Files F JOIN T_Extension E ON E.C_ExtensionID = F.C_RefExtensionID "
           "WHERE E.C_Extension = 'm4a' ORDER BY F.C_FileID");
  ASSERT_FALSE(hidden.empty());
  list->found.clear();
  for (const std::string& id : album) list->found.push_back(std::stoi(id));
  list->found.push_back(std::stoi(hidden.front()));
  list->found.push_back(std::stoi(all[0]));
  std::vector<std::string> expected = album;
  expected.push_back(all[0]);
  std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
    return std::stoi(a) < std::stoi(b);
  });
  expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
  EXPECT_TRUE(list->LookUpAlbumOnline());
  ASSERT_TRUE(Idle());
  EXPECT_NE(dynamic_cast<CDBVFreeDBResultFilter*>(core->GetRequestedItemFilter()), nullptr);
  EXPECT_EQ(ShownIds(), expected);

  // Without [LIRUM] "FreeDBResultNode" the lookup collects no ids and the
  // view keeps its filter.
  CFTFVCoreFilter* before = core->GetRequestedItemFilter();
  g_regLIRUM_FreeDBResultNode = 0;
  list->found = {std::stoi(all[1]), std::stoi(all[2])};
  EXPECT_TRUE(list->LookUpAlbumOnline());
  g_regLIRUM_FreeDBResultNode = 1;
  EXPECT_FALSE(list->collected);
  ASSERT_TRUE(Idle());
  EXPECT_EQ(core->GetRequestedItemFilter(), before);
  EXPECT_EQ(ShownIds(), expected);
}

}  // namespace
