// The file-view list box attached to the library view core over a library
// in a private Firebird server: its rows and their cell texts as isql-fb
// reads the library, a change made by isql-fb (another client) reaching
// the rows in place, and the header click sorting the rows by file size as
// isql-fb orders them.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "views/core/DBVCore.h"
#include "views/lists/FVFilesListbox.h"
#include "views/tests/DBVCoreTestSupport.h"
#include "views/tests/FilesListTestSupport.h"

namespace {

using namespace dbvcore_test;
using views_test::PumpUntil;

constexpr int kTitle = 1, kArtist = 0, kAlbum = 3, kGenre = 6, kSize = 10;

class FVFilesListboxLibraryTest : public LibraryFixture {
 protected:
  void SetUp() override {
    LibraryFixture::SetUp();
    if (HasFatalFailure()) return;
    // The test has no skin image lists: the rating stars stay off quietly.
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP | WS_VISIBLE, 50, 50, 500, 400, nullptr,
                                nullptr));
    list = new CFVFilesListbox();
    list->AddRef();
    ASSERT_EQ(list->Create(&parent, 2972, 0, 0, 480, 380), 0);
    list->SetViewType(CFVFilesListbox::kDetailsView);
    for (int id : {kTitle, kArtist, kAlbum, kGenre, kSize}) {
      HDITEMW column{};
      column.mask = HDI_LPARAM | HDI_WIDTH;
      column.cxy = 90;
      column.lParam = id;
      ASSERT_TRUE(list->GetView()->InsertColumn(list->GetView()->GetHeaderItemCount(), &column));
    }
  }
  void TearDown() override {
    if (core) {
      core->DetachContentView();
      Idle();
      core.reset();
    }
    if (list != nullptr) {
      if (list->GetSafeHwnd()) list->DestroyWindow();
      list->Release();
    }
    if (parent.GetSafeHwnd()) parent.DestroyWindow();
    CSkinImageListMgr::SetErrorReporter(nullptr);
    LibraryFixture::TearDown();
  }
  bool Idle() { return PumpUntil([&] { return core->IsIdle(); }, 60000); }
  std::string Cell(CFVFileItem* item, int column) {
    wchar_t text[512] = {};
    if (!item->GetColumnText(column, text, 512)) return std::string();
    return Narrow(text);
  }
  std::vector<CFVFileItem*> Rows() {
    std::vector<CFVFileItem*> rows;
    for (CFTFVItem* row = list->NextItem(nullptr); row != nullptr; row = list->NextItem(row))
      if (list->IsItemShown(row)) rows.push_back(static_cast<CFVFileItem*>(row));
    return rows;
  }
  // "id|title|artist|album|genre" of the shown rows, by file id.
  std::vector<std::string> CellsById() {
    std::map<int, std::string> byId;
    for (CFVFileItem* item : Rows()) {
      int id = 0;
      item->GetId(id);
      byId[id] = std::to_string(id) + "|" + Cell(item, kTitle) + "|" + Cell(item, kArtist) + "|" + Cell(item, kAlbum) +
                 "|" + Cell(item, kGenre);
    }
    std::vector<std::string> rows;
    for (auto& entry : byId) rows.push_back(entry.second);
    return rows;
  }
  std::vector<std::string> CellsByIsql() {
    return Isql(
        std::string("SELECT F.C_FileID || '|' || COALESCE(F.C_Title, '') || '|' || COALESCE(A.C_Artist, '') || '|' || "
                    "COALESCE((SELECT B.C_Album FROM T_Album B WHERE B.C_AlbumID = F.C_RefAlbumID), '') || '|' || "
                    "COALESCE((SELECT G.C_Genre FROM T_Genre G WHERE G.C_GenreID = F.C_RefGenreID), '')") +
        kShownFiles + " ORDER BY F.C_FileID");
  }
  std::vector<std::string> IdsInRowOrder() {
    std::vector<std::string> ids;
    for (CFVFileItem* item : Rows()) {
      int id = 0;
      item->GetId(id);
      ids.push_back(std::to_string(id));
    }
    return ids;
  }
  void ClickHeader(int id) {
    NMHEADERW record{};
    record.iItem = -1;
    for (int i = 0; i < list->GetView()->GetHeaderItemCount(); ++i) {
      HDITEMW item{};
      item.mask = HDI_LPARAM;
      if (list->GetView()->GetHeaderItem(i, &item) && item.lParam == id) record.iItem = i;
    }
    ASSERT_GE(record.iItem, 0);
    list->OnHeaderClick(reinterpret_cast<NMHDR*>(&record));
  }
  void IsqlExecute(const std::string& statement) {
    auto& server = sonvera::dbtest::Server();
    const sonvera::testing::ToolResult run = sonvera::testing::RunTool(
        {"isql-fb", "-q", "-ch", "UTF8", server.ServerName() + ":" + db->DatabaseName()},
        statement + ";\nCOMMIT;\nQUIT;\n", {"ISC_USER=SYSDBA", "ISC_PASSWORD=" + server.Password()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_TRUE(run.err.empty()) << run.err;
  }

  CWnd parent;
  CFVFilesListbox* list = nullptr;
  std::unique_ptr<CDBVCore> core;
};

TEST_F(FVFilesListboxLibraryTest, TheListShowsTheLibraryFollowsAnotherClientAndSortsByHeaderClick) {
  WriteRecords(writer, MakeRecords(0, 320));
  MarkAudioTypes();
  core = std::make_unique<CDBVCore>(reader, relay.Get());
  core->AttachContentView(list);
  ASSERT_TRUE(Idle());
  ASSERT_TRUE(PumpUntil([&] { return list->GetElementCount() == core->GetItemCount(); }));
  EXPECT_EQ(list->GetCore(), core.get());

  // Rows and cells as isql-fb reads the library.
  const std::vector<std::string> expected = CellsByIsql();
  ASSERT_GT(expected.size(), 200u);
  EXPECT_EQ(CellsById(), expected);
  EXPECT_TRUE(list->HasManyRows() == (expected.size() >= 300));

  // Another client changes a title and hides a file; the list follows in
  // place: the same items stay its rows, nothing is filled anew.
  const std::vector<CFVFileItem*> before = Rows();
  int renamed = 0, hidden = 0;
  before[5]->GetId(renamed);
  before[6]->GetId(hidden);
  IsqlExecute("UPDATE T_Files SET C_Title = 'Changed by isql' WHERE C_FileID = " + std::to_string(renamed));
  IsqlExecute("UPDATE T_Files SET C_FileFlags = bin_or(C_FileFlags, 1) WHERE C_FileID = " + std::to_string(hidden));
  const std::vector<std::string> changed = CellsByIsql();
  ASSERT_EQ(changed.size() + 1, expected.size());
  ASSERT_TRUE(DispatchUntil([&] { return core->GetThrottleTimer() == 0 && core->IsIdle() && CellsById() == changed; },
                            60000))
      << CellsById().size() << " rows";
  std::set<CFVFileItem*> kept(before.begin(), before.end());
  for (CFVFileItem* item : Rows()) EXPECT_EQ(kept.count(item), 1u) << "a row that was not there before";
  EXPECT_EQ(list->FindItemById(renamed), before[5]);
  EXPECT_EQ(Cell(before[5], kTitle), "Changed by isql");
  EXPECT_EQ(list->FindItemById(hidden), nullptr);

  // The header click sorts through the core: by size, then by size reversed.
  const std::string order = std::string("SELECT F.C_FileID") + kShownFiles + " ORDER BY F.C_Filesize";
  ClickHeader(kSize);
  ASSERT_TRUE(Idle());
  EXPECT_EQ(IdsInRowOrder(), Isql(order));
  EXPECT_EQ(list->GetSortColumn(), kSize);
  ClickHeader(kSize);
  ASSERT_TRUE(Idle());
  EXPECT_EQ(IdsInRowOrder(), Isql(order + " DESC"));
  EXPECT_TRUE(list->IsSortDescending());
}

}  // namespace
