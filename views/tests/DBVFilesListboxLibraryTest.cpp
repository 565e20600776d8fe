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
#include "views/core/DBVCoreKavrel.h"
#include "appgui/OvDropTarget.h"
#include "views/lists/DBVSimilarityColumn.h"
#include "views/lists/FVFilesDlg.h"
#include "skin/drawing/GUIUtils.h"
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
  // Stands in for the online request. A null vector means the caller wants no ids, and collected
  // records that for the last call. The result still tells whether anything was found, so a lookup
  // can succeed without handing over a single id.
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
    // An ASSERT in the base SetUp returns from that function alone, so its failure has to be asked
    // for here before the steps below build on it.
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
    // Index 0 becomes the genre list and 1 the artist list, the same numbers SelectValue takes.
    // Their vertical limits are 0 to 180 and 190 to 370, so the two do not overlap.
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
    // An idle core is not enough: the list must also have as many elements as the core counts, or
    // ShownIds could read a partly filled list.
    ASSERT_TRUE(PumpUntil([&] { return core->IsIdle() && list->GetElementCount() == core->GetItemCount(); }));
  }
  // Takes things down in the order core, filter lists, library list, parent window. The null and
  // handle checks matter because a failed ASSERT in SetUp leaves later members unset, while
  // TearDown still runs.
  void TearDown() override {
    if (core) {
      // The core lets go of the list while both still exist, and the pumping lets pending work
      // finish before the core is destroyed.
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
      // Filtered rows can stay in the list without being shown, so the walk over the rows alone
      // does not tell what a filter left.
      if (!list->IsItemShown(row)) continue;
      int id = 0;
      static_cast<CFVFileItem*>(row)->GetId(id);
      ids.push_back(id);
    }
    // Sorted as numbers before the conversion to text: as strings, 10 would come before 9 and the
    // order would differ from isql-fb's.
    std::sort(ids.begin(), ids.end());
    std::vector<std::string> out;
    for (int id : ids) out.push_back(std::to_string(id));
    return out;
  }
  // The condition is appended to a query that already has its WHERE part, so it starts with " AND
  // "; an empty one reads the unfiltered set.
  std::vector<std::string> IdsByIsql(const std::string& condition) {
    return Isql(std::string("SELECT F.C_FileID") + kShownFiles + condition + " ORDER BY F.C_FileID");
  }
  // Selects the row with this key and waits until the core is idle again. The ASSERTs end just
  // this helper, so a caller goes on to its own comparison after a failure.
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
  // Selecting the row for all values lifts the column's filter. The tests do this before they
  // filter by something else, as a filter left in place would narrow the next result too.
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
  // Thirty files less every fifth make 30 - 6 = 24. The fixed number also keeps the comparison
  // below from passing on two empty lists.
  ASSERT_EQ(all.size(), 24u);  // every fifth file is of another media type
  EXPECT_EQ(ShownIds(), all);

  const std::string genre =
      " AND F.C_RefGenreID IN (SELECT G.C_GenreID FROM T_Genre G WHERE G.C_Genre = 'Rock')";
  SelectValue(0, L"Rock");
  const std::vector<std::string> rock = IdsByIsql(genre);
  // Two empty results would compare equal, so the reference reading must have found something
  // first.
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
  // The full-text filter was not cleared, so the expected set is the intersection of both
  // conditions.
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
  // This id may already be in the album. The lookup then carries it twice while the row is shown
  // once, which the unique step on the expected side mirrors.
  list->found.push_back(std::stoi(all[0]));
  std::vector<std::string> expected = album;
  expected.push_back(all[0]);
  // Compares as numbers to match the order of ShownIds. It also brings equal ids together, which
  // std::unique needs, as it drops adjacent duplicates only.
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
  // The setting is global, so it is put back right after the call and before an ASSERT could leave
  // the test early.
  g_regLIRUM_FreeDBResultNode = 0;
  // Two ids, not one, so that the unchanged view is not just the single-title rule from above.
  list->found = {std::stoi(all[1]), std::stoi(all[2])};
  EXPECT_TRUE(list->LookUpAlbumOnline());
  g_regLIRUM_FreeDBResultNode = 1;
  EXPECT_FALSE(list->collected);
  ASSERT_TRUE(Idle());
  EXPECT_EQ(core->GetRequestedItemFilter(), before);
  EXPECT_EQ(ShownIds(), expected);
}

// The library page's files view over the similarity core: a title of its
// own list dropped on the reference text becomes the reference, named as
// isql-fb reads its title and artist; dropping the reference brings the
// no-reference text back.
class FilesViewReferenceTest : public LibraryFixture {};

TEST_F(FilesViewReferenceTest, ATitleDroppedFromItsOwnListBecomesTheReferenceAndClearingResetsTheText) {
  CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
  COVGUIUtils utils;  // the skinned controls the layout names
  WriteRecords(writer, MakeRecords(0, 30));
  MarkAudioTypes();
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP | WS_VISIBLE, 0, 0, 640, 420, nullptr,
                              nullptr));
  auto* core = new CDBVCoreKavrelSort(reader, relay.Get(), nullptr);
  core->AddRef();
  auto* list = new CDBVFilesListbox();
  list->AddRef();
  {
    // The dialog lives in this inner block, so it is destroyed before the list and the core it
    // works with are released below.
    CFVFilesDlgKavrel dialog(core, 2972, list, L"Dialogs\\DBVFilesDlgKavrel.ini", &parent);
    ASSERT_TRUE(dialog.Create(CFVFilesDlgKavrel::IDD, &parent));
    ASSERT_NE(list->GetSafeHwnd(), nullptr) << "the layout made no list";
    core->AttachContentView(list);
    ASSERT_TRUE(PumpUntil([&] { return core->IsIdle() && list->GetElementCount() == core->GetItemCount(); }, 60000));
    // The core registered its similarity column with the list.
    ILBColumnController* column = nullptr;
    // Hands out a reference of its own, which the Release below gives back.
    ASSERT_TRUE(list->GetColumnController(39, &column));
    EXPECT_EQ(column, static_cast<ILBColumnController*>(core->GetSimilarityColumn()));
    column->Release();

    const std::wstring none = dialog.GetReferenceText();
    EXPECT_FALSE(dialog.ShowsReferenceLook());
    // An analysed title of the list, dragged onto the reference.
    CFVFileItem* chosen = nullptr;
    // Stops at the first row with a title id, since that id is what the core and the column are
    // later expected to keep as the reference.
    for (CFTFVItem* row = list->NextItem(nullptr); row != nullptr && chosen == nullptr; row = list->NextItem(row)) {
      std::uint64_t id = 0;
      if (static_cast<CFVFileItem*>(row)->GetTitleId(id)) chosen = static_cast<CFVFileItem*>(row);
    }
    ASSERT_NE(chosen, nullptr);
    int fileId = 0;
    chosen->GetId(fileId);
    // The qualified names call the base class's versions directly, past any override. Clearing
    // first leaves the chosen title as the whole drag.
    list->CJorvoBaseListbox::SelectAll(false);
    list->CJorvoBaseListbox::SelectItem(chosen, true, true);
    COvDataObject_Jorvo* data = nullptr;
    ASSERT_TRUE(list->GetDragDataObject(&data, 0));
    // Both calls start with an effect other than the expected one, so the checks prove that the
    // dialog wrote it.
    DROPEFFECT effect = DROPEFFECT_NONE;
    EXPECT_EQ(dialog.OnDropTargetDragOver(data->GetInterface(), 0, POINT{}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DROPEFFECT>(DROPEFFECT_LINK));
    effect = DROPEFFECT_MOVE;
    EXPECT_EQ(dialog.OnDropTargetDrop(data->GetInterface(), &effect, POINT{}), S_OK);
    EXPECT_EQ(effect, static_cast<DROPEFFECT>(DROPEFFECT_NONE));
    data->ExternalRelease();
    ASSERT_TRUE(PumpUntil([&] { return core->IsIdle(); }, 60000));

    const std::vector<std::string> named =
        Isql("SELECT F.C_Title || ' / ' || A.C_Artist FROM T_Files F JOIN T_Artist A ON A.C_ArtistID = "
             "F.C_RefArtistID WHERE F.C_FileID = " + std::to_string(fileId));
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(Narrow(dialog.GetReferenceText()), named[0]);
    EXPECT_TRUE(dialog.ShowsReferenceLook());
    std::uint64_t titleId = 0;
    chosen->GetTitleId(titleId);
    EXPECT_EQ(core->GetColumnReference(), titleId);
    EXPECT_EQ(core->GetSimilarityColumn()->GetReference(), titleId);
    HWND text = ::GetDlgItem(dialog.GetSafeHwnd(), CFVFilesDlgKavrel::IDC_STC_TXT2);
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(::IsWindowEnabled(text));

    // The remove button drops the reference.
    ::SendMessageW(dialog.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(CFVFilesDlgKavrel::IDC_DBV_SCOL_REF_REMOVE, BN_CLICKED),
                   0);
    EXPECT_EQ(dialog.GetReferenceText(), none);
    EXPECT_FALSE(dialog.ShowsReferenceLook());
    EXPECT_FALSE(::IsWindowEnabled(text));
    EXPECT_EQ(core->GetSimilarityColumn()->GetReference(), 0u);

    // The list is still a window of the dialog, so the core is detached and given time to become
    // idle before the dialog goes.
    core->DetachContentView();
    PumpUntil([&] { return core->IsIdle(); });
    dialog.DestroyWindow();
  }
  list->Release();
  core->Release();
  parent.DestroyWindow();
  CSkinImageListMgr::SetErrorReporter(nullptr);
}

}  // namespace
