// The library list box in a headless window over a core of library items:
// what a drag carries (read back as a receiver reads it: file names,
// elements and the source), the move within the list against the library's
// say for other data, drops handed to the library, the row picked after
// excluding titles, and the analyse command routed to the similarity
// column.
#include "views/lists/DBVFilesListbox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "appgui/OvAPCManagerGUIThread.h"
#include "appgui/OvDragDrop.h"
#include "appgui/OvDropTarget.h"
#include "media/FileInfo.h"
#include "media/detail/OrvelFM.h"
#include "views/core/DBVCore.h"
#include "views/core/DBVCoreKavrel.h"
#include "views/core/FTFVFilter.h"
#include "views/core/FTFVStringPool.h"
#include "views/core/FVCore.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "views/lists/DBVSimilarityColumn.h"
#include "views/lists/FVFilesDlg.h"
#include "views/lists/FVFileItem.h"
#include "views/tests/CoreTestSupport.h"
#include "views/tests/FilesListTestSupport.h"

namespace {

using views_test::PumpUntil;

// Library items 1..n on a share, so that each has its full path.
class LibraryItemsCore : public CFVCore {
 public:
  // libraryRows: the library core's own rows (without volume, so without
  // full path).
  LibraryItemsCore(int count, bool libraryRows) : m_count(count), m_libraryRows(libraryRows) {}
  // The worker is stopped here and not left to the base destructor, because by then this class's
  // LoadItems and fields are already gone.
  ~LibraryItemsCore() override { StopWorker(); }

 protected:
  void LoadItems(CFTFVSortingState*) override {
    auto* volume = new CFVolumeInfo(1, CFVolumeInfo::eNetwork, L"\\\\nas\\music");
    for (int i = 1; i <= m_count; ++i) {
      CFVFileItem* item = m_libraryRows ? new CDBVFileItem(i, nullptr) : new CFVFileItem(volume);
      item->SetFileId(i);
      wchar_t name[64];
      // Five digits make sorting by text agree with sorting by number: 00010 follows 00009, where
      // a plain 10 would come before 9. The tests count on this when they take row 0 for title 1.
      std::swprintf(name, 64, L"Song %05d.mp3", i);
      item->SetTitle(m_stringPool.Intern(name));
      item->SetDirectory(m_stringPool.Intern(L"Pop\\"));
      item->SetFileName(m_stringPool.Intern(name));
      IndexItem(item);
    }
    volume->Release();
  }
  int CollectChanges(CFVChangeMap&, CUpdateJob*) override { return 0; }

 private:
  int m_count;
  bool m_libraryRows;
};

class FakeDropHandler : public IDBVLibraryDropHandler {
 public:
  // Counts the questions so that a test can tell a verdict of the library from a decision the list
  // took alone. The effect may be null and then goes unwritten.
  bool CanDropOnLibrary(IDataObject*, DROPEFFECT* effect) override {
    ++asked;
    if (effect != nullptr) *effect = accept ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return accept;
  }
  // The paths are stored in the member because the reader ends with this call and the test looks
  // at them afterwards.
  bool ImportDroppedFiles(IDataObject* data) override {
    COvDataObject reader(data);
    imported = reader.GetFilePaths();
    return true;
  }
  bool accept = false;
  int asked = 0;
  std::vector<std::wstring> imported;
};

class DBVFilesListboxTest : public fileslist_test::ListFixture<CDBVFilesListbox> {
 protected:
  // The message window serves the whole test process: the static flag has it made once, and a
  // failed attempt is repeated by the next test's SetUp.
  void SetUp() override {
    static bool made = false;
    if (!made) made = COvAPCManagerGUIThread::Instance()->CreateMessageWindow();
    ListFixture::SetUp();
    if (HasFatalFailure()) return;
    before = SetDBVLibraryDropHandler(&drops);
  }
  // The core is detached and pumped until idle before ListFixture takes the list away. A null core
  // means that the test attached none or has released it itself.
  void TearDown() override {
    if (core != nullptr) {
      core->DetachContentView();
      PumpUntil([&] { return core->IsIdle(); });
      core->Release();
    }
    SetDBVLibraryDropHandler(before);
    ListFixture::TearDown();
  }
  // Sorting is set before attaching, so that the rows arrive in order and row i is title i + 1.
  // The wait ends once all the rows are in the list, so a test can index them at once.
  void Attach(int count, bool libraryRows = false) {
    core = new LibraryItemsCore(count, libraryRows);
    core->AddRef();
    core->SetSortColumn(1, false);
    core->AttachContentView(list);
    ASSERT_TRUE(PumpUntil([&] { return core->IsIdle() && list->GetElementCount() == count; }, 60000));
  }
  std::vector<CFVFileItem*> Rows() {
    std::vector<CFVFileItem*> rows;
    for (CFTFVItem* row = list->NextItem(nullptr); row != nullptr; row = list->NextItem(row))
      rows.push_back(static_cast<CFVFileItem*>(row));
    return rows;
  }
  // Takes row indexes from zero, so {7, 3} means titles 8 and 4. The old selection is cleared
  // first, which makes the given rows the whole selection.
  void SelectRows(const std::vector<int>& indexes) {
    const std::vector<CFVFileItem*> rows = Rows();
    list->CJorvoBaseListbox::SelectAll(false);
    for (int i : indexes) list->CJorvoBaseListbox::SelectItem(rows[static_cast<size_t>(i)], true, true);
  }
  // Puts together volume, directory and file name as LoadItems sets them: PathOf(2) is
  // \\nas\music\Pop\Song 00002.mp3. The two formats have to change together.
  static std::wstring PathOf(int id) {
    wchar_t path[96];
    std::swprintf(path, 96, L"\\\\nas\\music\\Pop\\Song %05d.mp3", id);
    return path;
  }

  LibraryItemsCore* core = nullptr;
  FakeDropHandler drops;
  IDBVLibraryDropHandler* before = nullptr;
};

TEST_F(DBVFilesListboxTest, ADragOfSixThousandTitlesCarriesTheFirst4999AsFileNamesAndCountedItems) {
  Attach(6000);
  // 6000 titles exceed the 4999 that a drag carries, so the cut itself is tested: the last path
  // must be that of title 4999.
  list->CJorvoBaseListbox::SelectAll(true);
  COvDataObject_Jorvo* data = nullptr;
  ASSERT_TRUE(list->GetDragDataObject(&data, 0));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(COvDataObject_Jorvo::FromDataObject(data->GetInterface()), data);

  // As a receiver of the program reads the data.
  const std::vector<CFVFileItem*> rows = Rows();
  LONG held = 0;
  {
  COvDataObject reader(data->GetInterface());
  const std::vector<std::wstring>& paths = reader.GetFilePaths();
  ASSERT_EQ(paths.size(), 4999u);
  EXPECT_EQ(paths.front(), PathOf(1));
  EXPECT_EQ(paths.back(), PathOf(4999));
  CDBVFilesListbox* source = nullptr;
  EXPECT_TRUE(reader.GetSourceAs(&source));
  EXPECT_EQ(source, list);
  EXPECT_EQ(reader.GetProviderClassName(), typeid(CDBVFilesListbox).name());
  const std::vector<COvElementPtr>& elements = reader.GetElements();
  ASSERT_EQ(elements.size(), 4999u);
  // The element must refer to the row's item itself and not to a copy, so the checks compare
  // pointers. The null check comes first because the next line reads through the result.
  auto* first = elements[0]->GetValueAs<CRCPtr<CMVJorvoItem>>();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->get(), rows[0]);
  EXPECT_EQ(elements[4998]->GetValueAs<CRCPtr<CMVJorvoItem>>()->get(), rows[4998]);
  EXPECT_EQ(elements[0]->m_text, PathOf(1));
  // The elements hold their items: one reference more while the data lives.
  held = rows[0]->AddRef() - 1;
  rows[0]->Release();
  }
  data->ExternalRelease();
  // AddRef returns the count with the new reference in it, so subtracting one gives the count
  // before the call. If held was 4, 3 must remain once the data is gone.
  const LONG after = rows[0]->AddRef() - 1;
  rows[0]->Release();
  EXPECT_EQ(after, held - 1);
}

TEST_F(DBVFilesListboxTest, ADragStartsFromTheFirstSelectedRowAndAnEmptySelectionDragsNothing) {
  Attach(12);
  COvDataObject_Jorvo* data = nullptr;
  EXPECT_FALSE(list->GetDragDataObject(&data, 0));
  EXPECT_EQ(data, nullptr);
  SelectRows({7, 3, 10});
  ASSERT_TRUE(list->GetDragDataObject(&data, 0));
  COvDataObject reader(data->GetInterface());
  // The paths follow the list, not the order of selecting: rows 3, 7 and 10 are titles 4, 8 and
  // 11. The extra parentheses keep the commas in the braces from splitting the macro's arguments.
  EXPECT_EQ(reader.GetFilePaths(), (std::vector<std::wstring>{PathOf(4), PathOf(8), PathOf(11)}));
  // A move is what the source prefers.
  EXPECT_EQ(reader.GetPreferredDropEffect(), static_cast<DWORD>(DROPEFFECT_MOVE));
  data->ExternalRelease();
}

TEST_F(DBVFilesListboxTest, OwnTitlesMoveWithinTheListAndOtherDataIsTheLibrarysToJudge) {
  Attach(5);
  SelectRows({1});
  COvDataObject_Jorvo* own = nullptr;
  ASSERT_TRUE(list->GetDragDataObject(&own, 0));
  // Starts as copy, so that a move must have been written by the call. The zero count below shows
  // that the library was not asked about the list's own titles.
  DROPEFFECT effect = DROPEFFECT_COPY;
  EXPECT_EQ(list->GetDropEffect(own->GetInterface(), POINT{}, nullptr, 0, 0, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DROPEFFECT>(DROPEFFECT_MOVE));
  EXPECT_EQ(drops.asked, 0);

  // The same titles over another library list: the library decides.
  CDBVFilesListbox other;
  other.AddRef();
  ASSERT_EQ(other.Create(&parent, 2974, 0, 0, 100, 100), 0);
  effect = DROPEFFECT_MOVE;
  EXPECT_EQ(other.GetDropEffect(own->GetInterface(), POINT{}, nullptr, 0, 0, &effect), E_FAIL);
  EXPECT_EQ(effect, static_cast<DROPEFFECT>(DROPEFFECT_NONE));
  EXPECT_EQ(drops.asked, 1);
  drops.accept = true;
  EXPECT_EQ(other.GetDropEffect(own->GetInterface(), POINT{}, nullptr, 0, 0, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DROPEFFECT>(DROPEFFECT_COPY));

  // The drop goes to the library's import.
  EXPECT_EQ(other.OnDropData(own->GetInterface(), POINT{}, nullptr), 1);
  EXPECT_EQ(drops.imported, std::vector<std::wstring>{PathOf(2)});
  if (other.GetSafeHwnd()) other.DestroyWindow();
  own->ExternalRelease();
}

TEST_F(DBVFilesListboxTest, TheRowAfterTheSelectionIsTheFirstUnselectedOneAfterItElseBeforeIt) {
  Attach(6);
  // The search starts after the first selected row, not the last: {1, 2, 4} skips 2 and gives 3,
  // although 4 is selected too. With {3, 4, 5} nothing unselected follows, so the nearest row
  // before them, 2, is taken. With all six selected no row is left.
  struct Case {
    std::vector<int> selected;
    int expected;  // row index, -1: none
  } cases[] = {
      {{1}, 2}, {{1, 2, 4}, 3}, {{3, 4, 5}, 2}, {{5}, 4}, {{0}, 1}, {{0, 1, 2, 3, 4, 5}, -1}, {{2, 5}, 3},
  };
  const std::vector<CFVFileItem*> rows = Rows();
  for (const Case& c : cases) {
    SelectRows(c.selected);
    COV_OVTLCViewItem* picked = list->PickRowAfterSelection();
    if (c.expected < 0)
      EXPECT_EQ(picked, nullptr);
    else
      EXPECT_EQ(picked, rows[static_cast<size_t>(c.expected)]) << "first selected " << c.selected.front();
  }
}

// The analysis as the column sees it: every start recorded.
struct RecordingAnalysis : IDBVTitleAnalysis {
  // Returns true for a started analysis but does not call back, so a title once started stays in
  // progress. The repeated command in the test below relies on this.
  bool StartAnalysis(CFVFileItem* item, IDBVTitleAnalysisCallback*) override {
    int id = 0;
    item->GetId(id);
    started.push_back(id);
    return true;
  }
  std::vector<int> started;
};

// Hands out a new record with one reference added for the caller. The path depends on the id
// alone, so title 2 is /music/2.mp3.
CFileInfo* RecordForId(int id) {
  auto* record = new CFileInfo();
  record->SetPathText((L"/music/" + std::to_wstring(id) + L".mp3").c_str());
  record->AddRef();
  return record;
}

TEST_F(DBVFilesListboxTest, AnalyseGoesToTheSimilarityColumnOncePerTitle) {
  Attach(4, true);
  RecordingAnalysis analysis;
  // The analysis and the record loader are set for the whole process, so both are put back at the
  // end; the analysis object itself lives just as long as this test.
  IDBVTitleAnalysis* earlier = SetDBVTitleAnalysis(&analysis);
  CFVFileItem::SetRecordLoader(&RecordForId);
  auto* column = new CDBVSimilarityColumn(17, nullptr);
  list->SetColumnController(CDBVSimilarityColumn::kColumnId, column, true);
  SelectRows({0, 2});
  list->AnalyseSelection();
  EXPECT_EQ(analysis.started, (std::vector<int>{1, 3}));
  EXPECT_TRUE(column->IsScanRunning(1));
  // Asked again while they run: nothing new starts.
  SelectRows({0, 1, 2});
  // Titles 1 and 3 are still running, so of the three selected rows just title 2 is added.
  list->AnalyseSelection();
  EXPECT_EQ(analysis.started, (std::vector<int>{1, 3, 2}));
  list->RemoveColumnController(CDBVSimilarityColumn::kColumnId, true);
  CFVFileItem::SetRecordLoader(nullptr);
  SetDBVTitleAnalysis(earlier);
}

TEST_F(DBVFilesListboxTest, TheCollectionViewsContainerSizesItsChildToItsClientArea) {
  CLirumPanoramaCtrlContainer container;
  ASSERT_TRUE(container.Create(&parent, RECT{10, 10, 210, 160}));
  EXPECT_EQ(::GetDlgCtrlID(container.GetSafeHwnd()), CLirumPanoramaCtrlContainer::kControlId);
  CWnd child;
  // Made as a child of the test's parent, so that the GetParent check proves that SetChild moved
  // it into the container.
  ASSERT_TRUE(child.CreateEx(0, AfxRegisterWndClass(0), L"3d", WS_CHILD, 0, 0, 20, 20, parent.GetSafeHwnd(), nullptr));
  container.SetChild(&child);
  EXPECT_EQ(::GetParent(child.GetSafeHwnd()), container.GetSafeHwnd());
  auto size = [](HWND window) {
    RECT r{};
    ::GetClientRect(window, &r);
    return std::make_pair(static_cast<int>(r.right), static_cast<int>(r.bottom));
  };
  EXPECT_EQ(size(child.GetSafeHwnd()), size(container.GetSafeHwnd()));
  // SWP_NOMOVE makes the two zeros meaningless; just the size changes, to 320 by 90.
  container.SetWindowPos(nullptr, 0, 0, 320, 90, SWP_NOZORDER | SWP_NOMOVE);
  EXPECT_EQ(size(child.GetSafeHwnd()), std::make_pair(320, 90));
  // A forgotten child no longer follows.
  container.ClearChild();
  container.SetWindowPos(nullptr, 0, 0, 100, 50, SWP_NOZORDER | SWP_NOMOVE);
  EXPECT_EQ(size(child.GetSafeHwnd()), std::make_pair(320, 90));
  // Destroyed before the container, since DestroyWindow also takes the child windows still inside.
  child.DestroyWindow();
  container.DestroyWindow();
}

TEST_F(DBVFilesListboxTest, ExcludingFromSimilaritySelectsAndFocusesTheRowAfterTheSelection) {
  Attach(6, true);
  // Library rows have no volume here, so the paths handed over come from the loaded records.
  CFVFileItem::SetRecordLoader(&RecordForId);
  SelectRows({1, 2});
  list->ExcludeFromSimilarity();
  CFVFileItem::SetRecordLoader(nullptr);
  // The titles went to the similarity exclusion.
  ASSERT_EQ(host.handOvers.size(), 1u);
  EXPECT_EQ(host.handOvers[0].what, EContentViewHandOver::eExcludeSimilarity);
  EXPECT_EQ(host.handOvers[0].paths, (std::vector<std::wstring>{L"/music/2.mp3", L"/music/3.mp3"}));
  // The row after them is selected alone and is the current row.
  const std::vector<CFVFileItem*> rows = Rows();
  std::vector<COV_OVTLCViewItem*> selected;
  for (COV_OVTLCViewItem* row = list->GetFirstSelectedItem(); row != nullptr; row = list->GetNextSelectedItem(row))
    selected.push_back(row);
  EXPECT_EQ(selected, std::vector<COV_OVTLCViewItem*>{rows[3]});
  EXPECT_EQ(list->GetView()->GetCurrentItem(), rows[3]);  // the focus row
}

// ---- retagging by a drop on a filter value ----

std::string g_oggFolder;

// Loader for rows backed by real files. The record gets its title and artist in memory, while the
// file stays without tags until a drop writes them; this is why a probe can tell whether writing
// took place. The added reference is the caller's.
CFileInfo* OggRecordForId(int id) {
  auto* record = new CFileInfo();
  const std::string path = g_oggFolder + "/track" + std::to_string(id) + ".ogg";
  // As the library hands out a file's record: read from the file.
  if (!media_detail::COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(fileslist_test::Mapped(path).c_str()), *record,
                                                          0, 0))
    record->SetPathText(fileslist_test::Mapped(path).c_str());
  record->SetUpToDate(true);
  record->SetTitle((L"Song " + std::to_wstring(id)).c_str());
  record->SetArtist(L"Old Artist");
  record->AddRef();
  return record;
}

TFTFVString* ArtistOf(CFTFVItem* item) { return static_cast<CFVFileItem*>(item)->GetArtist(); }

// The tags ffprobe reads from a file: "title|artist".
std::string ProbeTags(int id) {
  const std::string path = g_oggFolder + "/track" + std::to_string(id) + ".ogg";
  const sonvera::testing::ToolResult run = sonvera::testing::RunTool(
      {"ffprobe", "-v", "error", "-show_entries", "stream_tags=title,artist:format_tags=title,artist", "-of",
       "default=nw=1:nk=0", path});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::string title, artist;
  std::istringstream lines(run.out);
  std::string line;
  // Calling rfind with position 0 and comparing with 0 is a prefix test. The keys are accepted in
  // both spellings, and 10 and 11 are the lengths of the prefixes cut off. A file without these
  // tags leaves both strings empty and yields "|".
  while (std::getline(lines, line)) {
    if (line.rfind("TAG:title=", 0) == 0 || line.rfind("TAG:TITLE=", 0) == 0) title = line.substr(10);
    if (line.rfind("TAG:artist=", 0) == 0 || line.rfind("TAG:ARTIST=", 0) == 0) artist = line.substr(11);
  }
  return title + "|" + artist;
}

class FilterRetagTest : public DBVFilesListboxTest {
 protected:
  void SetUp() override {
    DBVFilesListboxTest::SetUp();
    if (HasFatalFailure()) return;
    g_oggFolder = sonvera::testing::TestRoot() + "/retag";
    ASSERT_EQ(std::system(("mkdir -p '" + g_oggFolder + "'").c_str()), 0);
    for (int id = 1; id <= 3; ++id) {
      const std::string path = g_oggFolder + "/track" + std::to_string(id) + ".ogg";
      const sonvera::testing::ToolResult made =
          sonvera::testing::RunTool({"sox", "-n", "-r", "22050", "-c", "1", path, "synth", "0.3", "sine", "440"});
      ASSERT_EQ(made.exitCode, 0) << made.err;
    }
    CFVFileItem::SetRecordLoader(&OggRecordForId);
    artist = new CStringFilterDefinition(33452, 0, &ArtistOf, pool.Intern(L""), L"K\u00fcnstler", L"Ohne K\u00fcnstler",
                                         L"Alle (%u K\u00fcnstler)");
    value = new CFTFVStringFilterItem(pool.Intern(L"New Artist"), nullptr);
    all = new CFTFVFilterItemAll(L"Alle (%u K\u00fcnstler)");
  }
  // Deleting null does nothing, so a SetUp that stopped early is covered. The two values are plain
  // objects, while the definition is counted and gets a Release instead.
  void TearDown() override {
    delete all;
    delete value;
    if (artist != nullptr) artist->Release();
    CFVFileItem::SetRecordLoader(nullptr);
    DBVFilesListboxTest::TearDown();
  }
  // Does the work of SelectRows for whichever list is given, since the refusal test drags from a
  // second one. The caller ends the returned data with ExternalRelease.
  COvDataObject_Jorvo* Drag(CDBVFilesListbox* from, const std::vector<int>& rows) {
    std::vector<CFTFVItem*> items;
    for (CFTFVItem* row = from->NextItem(nullptr); row != nullptr; row = from->NextItem(row)) items.push_back(row);
    from->CJorvoBaseListbox::SelectAll(false);
    for (int i : rows) from->CJorvoBaseListbox::SelectItem(static_cast<CFVFileItem*>(items[static_cast<size_t>(i)]), true, true);
    COvDataObject_Jorvo* data = nullptr;
    EXPECT_TRUE(from->GetDragDataObject(&data, 0));
    return data;
  }

  CFTFVStringPool pool;
  CStringFilterDefinition* artist = nullptr;
  CFTFVStringFilterItem* value = nullptr;
  CFTFVFilterItemAll* all = nullptr;
};

TEST_F(FilterRetagTest, TitlesOfTheLibraryListDroppedOnAnArtistTakeItIntoTheirTags) {
  Attach(3, true);
  // Rows 0 and 2 are files 1 and 3, which leaves file 2 as the control.
  COvDataObject_Jorvo* data = Drag(list, {0, 2});
  ASSERT_NE(data, nullptr);
  DWORD effect = DROPEFFECT_COPY;
  EXPECT_EQ(artist->DragOverValue(nullptr, data, value, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_MOVE));
  // The entry that stands for every value refuses.
  EXPECT_EQ(artist->DragOverValue(nullptr, data, all, &effect), E_FAIL);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  EXPECT_EQ(artist->DropOnValue(nullptr, data, all), E_FAIL);
  EXPECT_TRUE(host.questions.empty());

  // The user says no: nothing is written.
  host.answer = false;
  EXPECT_EQ(artist->DropOnValue(nullptr, data, value), E_FAIL);
  ASSERT_EQ(host.questions.size(), 1u);
  EXPECT_EQ(host.questions[0], (contentview_test::Question{2, 40, 200, 62377}));
  EXPECT_EQ(ProbeTags(1), "|");
  host.answer = true;
  // The drop arrives at the artist column's value list, which hands it to
  // its definition.
  auto* values = new CFTFVFilterListbox(1);
  values->SetDefinition(artist);
  EXPECT_EQ(values->GetDropEffect(data->GetInterface(), POINT{}, value, 0, 0, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_MOVE));
  EXPECT_EQ(values->GetDropEffect(data->GetInterface(), POINT{}, nullptr, 0, 0, &effect), E_FAIL);
  EXPECT_EQ(values->OnDropData(data->GetInterface(), POINT{}, value), 1);
  // The fixture still holds the definition and releases it in TearDown, so the list is parted from
  // it before it goes.
  values->SetDefinition(nullptr);
  values->Release();
  // The second question belongs to the second drop: one for the whole drop, though it carries two
  // titles.
  ASSERT_EQ(host.questions.size(), 2u);
  // ffprobe reads the new artist from the two dropped files, the third is untouched.
  EXPECT_EQ(ProbeTags(1), "Song 1|New Artist");
  // The title came along from the record, since the file had none before.
  EXPECT_EQ(ProbeTags(3), "Song 3|New Artist");
  EXPECT_EQ(ProbeTags(2), "|");
  data->ExternalRelease();
}

TEST_F(FilterRetagTest, TitlesOfOtherListsAreRefused) {
  Attach(3, true);
  CDBVFilesListbox other;
  other.AddRef();
  ASSERT_EQ(other.Create(&parent, 2974, 0, 0, 100, 100), 0);
  // The same core moves to the second list, so rows and records stay the same and the dragging
  // list is what differs from the test above.
  core->DetachContentView();
  ASSERT_TRUE(PumpUntil([&] { return core->IsIdle(); }));
  core->AttachContentView(&other);
  ASSERT_TRUE(PumpUntil([&] { return core->IsIdle() && other.GetElementCount() == 3; }));
  COvDataObject_Jorvo* data = Drag(&other, {0, 1});
  ASSERT_NE(data, nullptr);
  DWORD effect = DROPEFFECT_COPY;
  EXPECT_EQ(artist->DragOverValue(nullptr, data, value, &effect), E_FAIL);
  EXPECT_EQ(artist->DropOnValue(nullptr, data, value), E_FAIL);
  EXPECT_TRUE(host.questions.empty());
  EXPECT_EQ(ProbeTags(1), "|");
  data->ExternalRelease();
  // The second list is local and ends with this test, so the core is taken off it and released
  // here. Setting the pointer to null keeps TearDown from releasing it again.
  core->DetachContentView();
  ASSERT_TRUE(PumpUntil([&] { return core->IsIdle(); }));
  core->Release();
  core = nullptr;
  if (other.GetSafeHwnd()) other.DestroyWindow();
}

}  // namespace
