// The empty-tag marker: which rows count as untagged per column, the
// shared settings of "EmptyTagColumn.ini" and its picture, the controllers
// a list gets, and a click on the icon in a real list: the records passed on
// (the clicked row last) and the menu's "Titel-Info aus Dateinamen
// erstellen..." reaching the dialog runner.
#include "tagtools/dialogs/EmptyTagColumnControl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "appgui/JorvoOVTLCView.h"
#include "appgui/MVJorvoItem.h"
#include "appgui/SkinImages.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "config/IniFileReader.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/GuiThreadCalls.h"
#include "platform/win32/files/PathMapping.h"

namespace {

// Checks the marker from the bare rule up to a click in a list. The first tests feed records and
// setting texts straight to the free functions. The list tests then write an ini file and a
// picture, load them into the settings shared by the markers, and register markers with real list
// boxes. A click there is posted through a replaceable call manager, so a test decides when the
// menu and the dialog runner, both replaced by hooks, get their turn. Files and pictures have to
// be written before the shared settings are reloaded.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

// Ends in a slash, so callers append a bare file name.
std::string Folder() {
  static const std::string folder = infodlg_test::HostPath("empty-tag-column") + "/";
  return folder;
}
std::wstring Mapped(const std::string& path) { return sonvera::win32::HostToMappedPath(path); }

// Writes a settings file so that the next read sees the new text. One test rewrites
// "EmptyTagColumn.ini" after it has been loaded, and a cached copy would hide the change.
void WriteIni(const std::string& name, const std::string& text) {
  std::filesystem::create_directories(Folder());
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // caches are dropped. Binary mode keeps the line ends as given.
  std::ofstream(Folder() + name, std::ios::binary) << text;
  ForgetIniFileText(Mapped(Folder() + name).c_str());
  FlushIniCache(true);
}

// A picture of the given size made by ImageMagick (left half red, right
// half blue, opaque).
bool MakePicture(const std::string& name, int width, int height) {
  const std::string path = Folder() + name;
  std::filesystem::create_directories(Folder());
  // Removing an old picture first means that the existence check at the end speaks for this run's
  // file.
  std::filesystem::remove(path);
  // The right half takes the remainder, so an odd width comes out exactly: 31 is made of 15 and 16
  // pixels.
  const std::string command = "convert -size " + std::to_string(width / 2) + "x" + std::to_string(height) +
                              " xc:red -size " + std::to_string(width - width / 2) + "x" + std::to_string(height) +
                              " xc:blue +append PNG32:" + path + " 2>/dev/null";
  return std::system(command.c_str()) == 0 && std::filesystem::exists(path);
}

// One row and the column it is judged for. The function fills a record that starts with just a
// path and the MP3 type.
struct SRowCase {
  const char* name;
  std::function<void(CFileInfo&)> fill;
  bool folder;
  int column;
  // The columns whose own field must be missing too. It matters only when it contains the column
  // being judged.
  std::vector<int> detect;
  bool empty;
};

// A row counts as untagged when artist and album are blank and the title is missing or merely
// repeats the file name, with or without extension, ignoring case and outer blanks. The year cases
// show the extra condition: 1999 in column 4 clears the marker with {4}, but not with {6}.
// Folders, streams and rows the tag writer skips are never marked.
TEST(EmptyTagRows, TableOfRowsAndColumns) {
  const auto none = [](CFileInfo&) {};
  const std::vector<SRowCase> cases = {
      {"no tags at all", none, false, 1, {}, true},
      {"title equal to the file name with extension", [](CFileInfo& r) { r.SetTitle(L"01 track.MP3"); }, false, 1, {}, true},
      {"title equal to the bare file name, other case", [](CFileInfo& r) { r.SetTitle(L"01 TRACK"); }, false, 0, {}, true},
      {"title with blanks around the file name", [](CFileInfo& r) { r.SetTitle(L"  01 track  "); }, false, 3, {}, true},
      {"a real title", [](CFileInfo& r) { r.SetTitle(L"Erster Schein"); }, false, 1, {}, false},
      {"only an artist", [](CFileInfo& r) { r.SetArtist(L"Anna Berg"); }, false, 1, {}, false},
      {"only an album with umlauts", [](CFileInfo& r) { r.SetAlbum(L"Grüße aus Köln"); }, false, 3, {}, false},
      {"blank artist and album", [](CFileInfo& r) { r.SetArtist(L"   "); r.SetAlbum(L"\t"); }, false, 0, {}, true},
      {"folder row", none, true, 1, {}, false},
      {"the tag writer skips it",
       [](CFileInfo& r) { r.SetStateFlags(MVItemRecordBits::kTagWriteBlocked); }, false, 1, {}, false},
      {"library stream row",
       [](CFileInfo& r) { r.SetFileID(7); r.SetFileType(CFileInfo::eTypeWebStream); }, false, 1, {}, false},
      {"library row without texts", [](CFileInfo& r) { r.SetFileID(7); }, false, 1, {}, true},
      // Columns of "Columns2Detect" must miss their own field too.
      {"year column, detected, no year", none, false, 4, {4, 6, 9}, true},
      {"year column, detected, a year", [](CFileInfo& r) { r.SetYear(1999); }, false, 4, {4}, false},
      {"year column, not detected, a year", [](CFileInfo& r) { r.SetYear(1999); }, false, 4, {6}, true},
      {"genre column, detected, a genre", [](CFileInfo& r) { r.SetGenre(L"Jazz"); }, false, 6, {6}, false},
      {"genre column, detected, an empty genre", [](CFileInfo& r) { r.SetGenre(L""); }, false, 6, {6}, true},
      {"comment column, detected, a comment", [](CFileInfo& r) { r.SetComment(L"live"); }, false, 9, {9}, false},
      {"comment column, detected, no comment", none, false, 9, {9}, true},
      {"title column listed: no own field to miss", none, false, 1, {1}, true},
  };
  for (const SRowCase& c : cases) {
    CFileInfo record;
    // The titles in the table are compared with this name, "01 track.mp3". The file itself is not
    // needed.
    record.SetPathText(L"C:\\Musik\\Anna Berg\\01 track.mp3");
    record.SetFileType(CFileInfo::eTypeMp3);
    // Runs after the defaults so that a case can override them, as the stream row does with the
    // file type.
    c.fill(record);
    const SEmptyTagRow row = DescribeEmptyTagRow(&record, c.folder);
    EXPECT_EQ(IsEmptyTagRow(row, c.column, c.detect), c.empty) << c.name;
  }
  EXPECT_FALSE(IsEmptyTagRow(DescribeEmptyTagRow(nullptr, false), 1, {})) << "no record";
}

// Empty entries and words are dropped without ending the list: "2950, 2957 4711,,12" gives four
// numbers with no zero for the double comma, and "4,x,6 9" still yields 6 and 9. A null pointer
// gives an empty list.
TEST(EmptyTagRows, IdListsTakeCommasAndBlanks) {
  EXPECT_EQ(ParseIdList(L"2950, 2957 4711,,12"), (std::vector<int>{2950, 2957, 4711, 12}));
  EXPECT_EQ(ParseIdList(L"  "), std::vector<int>{});
  EXPECT_EQ(ParseIdList(L"4,x,6 9"), (std::vector<int>{4, 6, 9}));
  EXPECT_EQ(ParseIdList(nullptr), std::vector<int>{});
}

TEST(EmptyTagSettings, ValuesDefaultsAndSite) {
  WriteIni("a.ini",
           "[Placement]\r\nsite=7\r\noffset=3\r\ninterspace=2\r\nCheck_MouseOver=0\r\nCheck_SelectOnly=1\r\n"
           "AcceptedLBs=2950 2957\r\nColumns2Detect=4,9\r\nDib=icon.png\r\n");
  SEmptyTagSettings s = ReadEmptyTagSettings(Mapped(Folder() + "a.ini").c_str());
  EXPECT_EQ(s.site, 1) << "a site outside 0..2 counts as right";
  EXPECT_EQ(s.offset, 3);
  EXPECT_EQ(s.interspace, 2);
  EXPECT_FALSE(s.checkMouseOver);
  EXPECT_TRUE(s.checkSelectOnly);
  EXPECT_TRUE(s.checkOnlyMouseOverColumn) << "default";
  EXPECT_EQ(s.acceptedLists, (std::vector<int>{2950, 2957}));
  EXPECT_EQ(s.columnsToDetect, (std::vector<int>{4, 9}));
  EXPECT_EQ(s.picture, L"icon.png");
  // This file is never written. The values are defaults again, with nothing carried over from the
  // first read: the mouse-over check is back on although a.ini turned it off.
  s = ReadEmptyTagSettings(Mapped(Folder() + "missing.ini").c_str());
  EXPECT_TRUE(s.acceptedLists.empty());
  EXPECT_EQ(s.site, 1);
  EXPECT_TRUE(s.checkMouseOver);
}

// Gives each test freshly loaded shared settings and a parent window. The hooks are global, so
// TearDown puts them back for the tests that follow.
class EmptyTagListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static infodlg_test::Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    infodlg_test::App();
    previousCalls_ = GetGuiThreadCalls();
    // The test skin has no image lists: the lists' rating stars stay off quietly.
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    // The picture holds two images side by side, so 32 by 16 pixels make an icon of 16 by 16. The
    // odd one cannot be halved and serves the inactive case.
    ASSERT_TRUE(MakePicture("icon.png", 32, 16));
    ASSERT_TRUE(MakePicture("odd.png", 31, 16));
    WriteIni("EmptyTagColumn.ini",
             "[Placement]\r\nsite=1\r\noffset=2\r\nCheck_MouseOver=0\r\nCheck_OnlyMOColumn=0\r\n"
             "AcceptedLBs=2950\r\nColumns2Detect=4\r\nDib=icon.png\r\n");
    CEmptyID3TagColumnControl::ReloadSharedSettings(Mapped(Folder() + "EmptyTagColumn.ini").c_str());
    ASSERT_TRUE(parent_.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP | WS_VISIBLE, 50, 50, 500, 300,
                                 nullptr, nullptr));
  }
  void TearDown() override {
    // Drops the reference MakeList took on each list, before the parent window that contains them
    // goes.
    for (CJorvoBaseListbox* list : lists_) list->Release();
    if (parent_.GetSafeHwnd() != nullptr) parent_.DestroyWindow();
    CEmptyID3TagColumnControl::SetMenuChooser(nullptr);
    CEmptyID3TagColumnControl::SetDialogRunner(nullptr);
    SetGuiThreadCalls(previousCalls_);
    CSkinImageListMgr::SetErrorReporter(nullptr);
  }
  CJorvoBaseListbox* MakeList(int id) {
    auto* list = new CJorvoBaseListbox();
    // The fixture's own reference. The list is noted for release before it is created, so a failed
    // creation is cleaned up as well.
    list->AddRef();
    lists_.push_back(list);
    EXPECT_EQ(list->Create(&parent_, id, 0, 0, 480, 260), 0);
    CEmptyID3TagColumnControl::RegisterWithList(list);
    return list;
  }
  // A null artist leaves the record without tags, which makes the row one to be marked; an artist
  // makes it a tagged one.
  static CMVJorvoItem* Add(CJorvoBaseListbox* list, const wchar_t* path, const wchar_t* artist) {
    auto* record = new CFileInfo();
    record->SetPathText(path);
    record->SetFileType(CFileInfo::eTypeMp3);
    if (artist != nullptr) record->SetArtist(artist);
    auto* item = new CMVJorvoItem(record);
    EXPECT_TRUE(list->AddItem(item));
    return item;
  }
  // Returns null when the column has no controller or one of another class.
  static CEmptyID3TagColumnControl* Marker(CJorvoBaseListbox* list, UINT column) {
    ILBColumnController* controller = nullptr;
    if (!list->GetColumnController(column, &controller)) return nullptr;
    auto* marker = dynamic_cast<CEmptyID3TagColumnControl*>(controller);
    // Gives back the reference the lookup handed out. The marker returned here is therefore
    // borrowed and may be used just as long as the list still holds it.
    controller->Release();
    return marker;
  }
  CWnd parent_;
  std::vector<CJorvoBaseListbox*> lists_;
  IGuiThreadCalls* previousCalls_ = nullptr;
};

// Runs what is posted at once, as the interface thread would next.
class ImmediateCalls : public IGuiThreadCalls {
 public:
  bool IsGuiThread() override { return true; }
  bool Post(std::function<void()> call) override {
    // The call waits here until RunAll, which lets a test look at the state, or take the list
    // away, between the click and its effect.
    queued.push_back(std::move(call));
    return true;
  }
  bool Send(std::function<void()> call, DWORD) override {
    call();
    return true;
  }
  void RunAll() {
    // The queue is moved out before it is run. A call that posts another one then adds to the new
    // queue instead of changing the vector being walked, and the new call waits for the next
    // RunAll.
    auto calls = std::move(queued);
    queued.clear();
    for (auto& call : calls) call();
  }
  std::vector<std::function<void()>> queued;
};

// Global because the hooks capture nothing: the paths the dialog runner was given, in their order,
// or a word showing that it ran.
std::vector<std::wstring> g_passed;
bool g_askedWithLookup = false;

// Title, artist and album (columns 1, 0 and 3) get a marker in any case, column 4 because the ini
// file lists it. Registration does not look at the list's id; a list outside AcceptedLBs gets its
// marker too, which then declines it.
TEST_F(EmptyTagListTest, TheListGetsMarkersForTitleArtistAlbumAndTheDetectedColumns) {
  CJorvoBaseListbox* list = MakeList(2950);
  for (UINT column : {1u, 0u, 3u, 4u}) {
    CEmptyID3TagColumnControl* marker = Marker(list, column);
    ASSERT_NE(marker, nullptr) << column;
    EXPECT_EQ(marker->GetColumn(), int(column));
    EXPECT_TRUE(marker->IsAcceptedList(list));
  }
  EXPECT_EQ(Marker(list, 6), nullptr) << "genre is not in Columns2Detect";
  // The object expression is evaluated before the argument, so lists_.back() is already the list
  // made in this line.
  EXPECT_FALSE(Marker(MakeList(4711), 1)->IsAcceptedList(lists_.back())) << "not among AcceptedLBs";
  // A picture of odd width leaves every marker inactive.
  WriteIni("EmptyTagColumn.ini", "[Placement]\r\nAcceptedLBs=2950\r\nDib=odd.png\r\n");
  CEmptyID3TagColumnControl::ReloadSharedSettings(Mapped(Folder() + "EmptyTagColumn.ini").c_str());
  EXPECT_FALSE(CEmptyID3TagColumnControl::IsActive());
  // The settings are shared, so a marker registered earlier turns down the very list it accepted
  // above, without being registered again.
  EXPECT_FALSE(Marker(list, 1)->IsAcceptedList(list));
}

TEST_F(EmptyTagListTest, TheIconSitsAtTheRightEdgeAndItsClickPassesTheSelectionWithTheClickedRowLast) {
  CJorvoBaseListbox* list = MakeList(2950);
  CMVJorvoItem* a = Add(list, L"C:\\Musik\\a.mp3", nullptr);
  CMVJorvoItem* b = Add(list, L"C:\\Musik\\b.mp3", L"Anna Berg");
  CMVJorvoItem* c = Add(list, L"C:\\Musik\\c.mp3", nullptr);
  // The selection grows in the order a, b, c, with a, the row clicked later, first. The expected
  // order b, c, a can therefore only come from moving the clicked row to the end.
  list->SelectItem(a, true, false);
  list->SelectItem(b, true, true);
  list->SelectItem(c, true, true);
  CEmptyID3TagColumnControl* marker = Marker(list, 1);
  ASSERT_NE(marker, nullptr);
  EXPECT_TRUE(marker->IsCellEmpty(a));
  EXPECT_FALSE(marker->IsCellEmpty(b));
  const RECT cell{100, 20, 300, 38};
  // The cell is 200 wide and 18 high. The icon ends at 300 - 2 = 298, starts at 298 - 16 = 282 and
  // is centred vertically: 20 + (18 - 16) / 2 = 21.
  const RECT icon = marker->GetIconRect(cell, true, nullptr);
  EXPECT_EQ(icon.right, 298) << "offset 2 from the right edge";
  EXPECT_EQ(icon.right - icon.left, 16) << "half of the 32-pixel picture";
  EXPECT_EQ(icon.top, 21);

  ImmediateCalls calls;
  SetGuiThreadCalls(&calls);
  g_passed.clear();
  CEmptyID3TagColumnControl::SetMenuChooser([](bool withLookup) {
    g_askedWithLookup = withLookup;
    return int(CEmptyID3TagColumnControl::ID_TAGS_FROM_NAMES);
  });
  CEmptyID3TagColumnControl::SetDialogRunner([](CFileInfoArray& records, CWnd*) {
    for (int i = 0; i < records.GetCount(); ++i)
      g_passed.push_back(static_cast<const wchar_t*>(records.GetAt(i)->GetPath().ToString()));
    return true;
  });
  // Beside the icon: not taken, nothing posted.
  EXPECT_FALSE(marker->OnCellClick(POINT{cell.left + 5, 29}, a, cell, list));
  EXPECT_TRUE(calls.queued.empty());
  // A row with tags: not taken.
  EXPECT_FALSE(marker->OnCellClick(POINT{icon.left + 3, 29}, b, cell, list));
  // The click at x = 285 is taken, yet just one call is queued; menu and dialog follow when the
  // queue runs.
  EXPECT_TRUE(marker->OnCellClick(POINT{icon.left + 3, 29}, a, cell, list));
  ASSERT_EQ(calls.queued.size(), 1u);
  calls.RunAll();
  // b.mp3 has an artist and no marker, but it is selected and so goes along.
  EXPECT_EQ(g_passed, (std::vector<std::wstring>{L"C:\\Musik\\b.mp3", L"C:\\Musik\\c.mp3", L"C:\\Musik\\a.mp3"}));
  EXPECT_TRUE(g_askedWithLookup) << "several records: the album lookup is offered";
}

// The list can be destroyed between the click and the posted call. The call must notice this and
// neither ask the menu nor run the dialog.
TEST_F(EmptyTagListTest, APostedClickWhoseListWentDoesNothing) {
  CJorvoBaseListbox* list = MakeList(2950);
  CMVJorvoItem* a = Add(list, L"C:\\Musik\\a.mp3", nullptr);
  CEmptyID3TagColumnControl* marker = Marker(list, 1);
  ImmediateCalls calls;
  SetGuiThreadCalls(&calls);
  g_passed.clear();
  CEmptyID3TagColumnControl::SetMenuChooser([](bool) { return int(CEmptyID3TagColumnControl::ID_TAGS_FROM_NAMES); });
  CEmptyID3TagColumnControl::SetDialogRunner([](CFileInfoArray&, CWnd*) {
    g_passed.push_back(L"ran");
    return true;
  });
  const RECT cell{0, 0, 200, 18};
  const RECT icon = marker->GetIconRect(cell, false, nullptr);
  ASSERT_TRUE(marker->OnCellClick(POINT{icon.left + 2, 9}, a, cell, list));
  // TearDown would otherwise release the same list a second time.
  lists_.clear();
  list->Release();  // the list and its controllers' references go
  calls.RunAll();
  EXPECT_TRUE(g_passed.empty());
}

// The same spot as in the test before, but with nobody to post to. The click is refused, not taken
// and then lost.
TEST_F(EmptyTagListTest, WithoutACallManagerTheClickIsNotTaken) {
  CJorvoBaseListbox* list = MakeList(2950);
  CMVJorvoItem* a = Add(list, L"C:\\Musik\\a.mp3", nullptr);
  CEmptyID3TagColumnControl* marker = Marker(list, 1);
  SetGuiThreadCalls(nullptr);
  const RECT cell{0, 0, 200, 18};
  const RECT icon = marker->GetIconRect(cell, false, nullptr);
  EXPECT_FALSE(marker->OnCellClick(POINT{icon.left + 2, 9}, a, cell, list));
}

}  // namespace
