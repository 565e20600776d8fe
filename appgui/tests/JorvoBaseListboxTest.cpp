// The player's list base in headless windows: the sort rule with folders
// first, column controller chains and dispatch, the list settings through
// the per-user ini and the skin's "Surface.ini", view modes, renames and the
// status text.
#include "appgui/JorvoBaseListbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "appgui/JorvoOVTLCView.h"
#include "appgui/KeyboardHandlerBase.h"
#include "appgui/ListColumnTable.h"
#include "appgui/ListCoverTip.h"
#include "appgui/ListItemAsyncWork.h"
#include "appgui/MVJorvoItem.h"
#include "appgui/RatingColumnControl.h"
#include "appgui/SkinImages.h"
#include "appgui/Tooltip.h"
#include "appgui/tests/AppGuiTestSupport.h"
#include "config/CRMCounter.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "config/IniFileReader.h"
#include "config/SettingsPlayer.h"
#include "media/FileInfo.h"
#include "platform/mfc/AfxWin.h"
#include "platform/mfc/Menu.h"
#include "platform/testing/Tool.h"
#include "skin/controls/tests/ControlTestSupport.h"

namespace {

// The function-local static makes the folder once, on first use, and every later call returns the
// same string. The ini paths below append their file names to it directly, without adding a
// separator.
const std::string& Folder() {
  static const std::string folder = appguitest::MakeFolder("listbase");
  return folder;
}
// This is the host's path, as std::filesystem and the Python reader need it. Wherever the
// program's own ini code is given the file, the path goes through appguitest::Mapped first.
std::string UserIni() { return Folder() + "Program.ini"; }
std::string SkinIni() { return Folder() + "Surface.ini"; }

// Stands in for the program's configuration manager, so code that opens the user ini through the
// manager reads and writes the file in the test folder.
class ListManager : public OvConfigurationManager {
 public:
  COVIniFile OpenUserProgramIni() override { return COVIniFile(appguitest::Mapped(UserIni()).c_str()); }
};

class ListFactory : public OvConfigurationManagerFactory {
 public:
  OvConfigurationManager* GetConfigurationManager() override {
    // Made on the first call and kept for the rest of the process, so every caller gets the same
    // manager and none of them owns it.
    static ListManager* manager = new ListManager;
    return manager;
  }
};

// The list's parent window, which records what the list tells it. The tests read two codes here: 1
// for a changed selection and 2 for the default action.
class CommandParent : public CWnd {
 public:
  std::vector<int> codes;
  std::vector<WPARAM> listChanged;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The notification code is the high word of wParam. The message is answered here and not
    // passed on to CWnd, so the vector is the complete record of the commands that arrived.
    if (message == WM_COMMAND) {
      codes.push_back(HIWORD(wParam));
      return 0;
    }
    // The list-changed message carries the list's control id in wParam, which is why the timer
    // test expects 4711 from it.
    if (message == WM_USER + 352) {
      listChanged.push_back(wParam);
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// A size of 0 or a null artist leaves that field unset instead of storing an empty value. The sort
// tests rely on this to get items that have no key for a column.
CFileInfo* Record(const wchar_t* path, UINT type, ULONGLONG size = 0, const wchar_t* artist = nullptr) {
  auto* record = new CFileInfo();
  record->SetFileType(type);
  record->SetPathText(path);
  if (size != 0) record->SetFileSize(size);
  if (artist != nullptr) record->SetArtist(artist);
  return record;
}

// Writes every call into a shared log under its own name, so a test can read the order in which a
// chain was asked. `claims` decides whether it answers true, which ends the chain, or leaves the
// answer to the base class. The log must outlive the controller, because the destructor writes to
// it too.
class Controller : public ILBColumnController {
 public:
  Controller(std::vector<std::string>* log, std::string name, bool claims)
      : m_log(log), m_name(std::move(name)), m_claims(claims) {}
  bool DrawCell(HDC dc, const RECT& cell, CMVJorvoItem* item, CJorvoBaseListbox* list) override {
    m_log->push_back(m_name + ":draw");
    return m_claims || ILBColumnController::DrawCell(dc, cell, item, list);
  }
  bool OnTimer(UINT_PTR id, CJorvoBaseListbox* list) override {
    m_log->push_back(m_name + ":timer" + std::to_string(id));
    // Even a claiming controller takes timer 77 alone. Any other id gets the base class's answer,
    // so the list's own timers still reach the list.
    return (m_claims && id == 77) || ILBColumnController::OnTimer(id, list);
  }
  void OnListReady(CJorvoBaseListbox* list) override {
    m_log->push_back(m_name + ":ready");
    ILBColumnController::OnListReady(list);
  }
  // The ":gone" entry marks the moment the last reference is dropped, which lets the chain test
  // see when the list lets a controller go.
  ~Controller() override { m_log->push_back(m_name + ":gone"); }

 private:
  std::vector<std::string>* m_log;
  std::string m_name;
  bool m_claims;
};

// Gives each test a visible parent window, one list with control id 4711 on it, and ini files that
// start out absent. The id matters twice: it names the settings section "LISTBOX_4711", and it
// comes back in the list-changed message.
class JorvoListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Static because TearDown does not unset the factory, so the registered pointer has to stay
    // valid after the test that set it.
    static ListFactory factory;
    OvConfigurationManager::SetFactory(&factory);
    // The test skin has no image lists: the rating stars stay off quietly.
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    // The files go before the list is made, so settings left by an earlier run or test cannot
    // reach this one.
    ResetFiles();
    SetCurrentSkinFolder(appguitest::Mapped(Folder()).c_str());
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP | WS_VISIBLE, 50, 50, 400, 300,
                                nullptr, nullptr));
    // The fixture keeps its own reference from here until TearDown, so the list stays usable for
    // the whole test. Create answers 0 on success.
    list = new CJorvoBaseListbox();
    list->AddRef();
    ASSERT_EQ(list->Create(&parent, 4711, 0, 0, 300, 200), 0);
    ASSERT_NE(list->GetJorvoView(), nullptr);
  }
  void TearDown() override {
    // The list goes while its parent window and the `log` member still exist. Controllers that the
    // list still holds write their last entry at this point.
    list->Release();
    if (parent.GetSafeHwnd()) parent.DestroyWindow();
    SetCurrentSkinFolder(nullptr);
    CSkinImageListMgr::SetErrorReporter(nullptr);
    ResetFiles();
  }
  // Deleting the files is not enough, since the ini code also keeps their text in memory. Each
  // file's remembered text is therefore dropped together with the file, with a cache flush on
  // either side. std::filesystem::remove accepts a file that does not exist, so this also works
  // before anything was written.
  static void ResetFiles() {
    FlushIniCache(true);
    for (const std::string& file : {UserIni(), SkinIni()}) {
      std::filesystem::remove(file);
      ForgetIniFileText(appguitest::Mapped(file).c_str());
    }
    FlushIniCache(true);
  }
  // The remembered text is dropped after the new text is on disk, so the next load reads the new
  // content. A test that wrote the file directly could still be answered with the old text.
  static void WriteFile(const std::string& path, const std::string& text) {
    appguitest::WriteText(path, text);
    ForgetIniFileText(appguitest::Mapped(path).c_str());
    FlushIniCache(true);
  }
  // The list holds the item after AddItem. The returned pointer is borrowed, and without a further
  // AddRef it is good only as long as the list keeps the item.
  CMVFileItem* Add(CFileInfo* record) {
    auto* item = new CMVFileItem(record);
    EXPECT_TRUE(list->AddItem(item));
    return item;
  }
  // The rows go in unsorted, and the sizes and artists run against the names: x.mp3 has 300 and
  // "B", y.mp3 has 100 and "A". Sorting by size or artist thus gives a different order than
  // sorting by name. z.mp3 has neither and covers the missing key.
  void AddMix() {
    Add(Record(L"C:\\M\\x.mp3", CFileInfo::eTypeMp3, 300, L"B"));
    Add(Record(L"C:\\M\\Beta", CFileInfo::eTypeFolder));
    Add(Record(L"C:\\M\\z.mp3", CFileInfo::eTypeMp3));
    Add(Record(L"C:\\M\\Alpha", CFileInfo::eTypeFolder));
    Add(Record(L"C:\\M\\y.mp3", CFileInfo::eTypeMp3, 100, L"A"));
  }
  // Walks the top level in list order, starting from the first child of the null root. Children of
  // an item are not visited, so a nested item does not show up in the result.
  std::vector<std::wstring> RootTexts() {
    std::vector<std::wstring> out;
    for (COV_OVTLCViewItem* i = list->GetChildItem(nullptr); i; i = list->GetNextSiblingItem(i))
      out.push_back(static_cast<LPCWSTR>(i->GetText()));
    return out;
  }
  // Reads the saved section with Python's configparser, so the result does not depend on the
  // program's own ini reader. The flush puts pending writes on disk first. The script picks the
  // encoding by the byte order mark, keeps the case of the keys and takes "%" literally. A missing
  // key makes it fail, which shows as a nonzero exit code.
  static std::string ReadWithConfigParser(const std::string& section) {
    FlushIniCache(true);
    const char* script =
        "import configparser,sys\n"
        "raw=open(sys.argv[1],'rb').read()\n"
        "text=raw.decode('utf-16') if raw[:2] in (b'\\xff\\xfe',b'\\xfe\\xff') else raw.decode('utf-8-sig')\n"
        "p=configparser.ConfigParser(interpolation=None)\n"
        "p.optionxform=str\n"
        "p.read_string(text)\n"
        "for k in ('SortColumn','SortReverse','Viewmode','BigIconsisze'): print(k+'='+p.get(sys.argv[2],k))\n";
    // With "-c" the script sees the file as argv[1] and the section as argv[2]. The keys are
    // printed in a fixed order, so callers can compare the whole output with one string.
    auto result = sonvera::testing::RunTool({"python3", "-c", script, UserIni(), section});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.out;
  }

  // Controllers write here until the list lets them go in TearDown.
  std::vector<std::string> log;
  CommandParent parent;
  CJorvoBaseListbox* list = nullptr;
};

using Texts = std::vector<std::wstring>;

TEST_F(JorvoListTest, FoldersComeFirstInBothDirectionsByEveryColumn) {
  AddMix();
  // By size ascending, the file without a size leads: none, 100, 300 gives z, y, x, and descending
  // turns that round. The folders have neither size nor artist, so for those columns they tie and
  // stay Alpha, Beta in both directions. By path or name they do have a key, and descending gives
  // Beta, Alpha.
  struct Case {
    int kind;
    bool reverse;
    Texts order;
  } cases[] = {
      {eColFileSize, false, Texts{L"Alpha", L"Beta", L"z.mp3", L"y.mp3", L"x.mp3"}},
      {eColFileSize, true, Texts{L"Alpha", L"Beta", L"x.mp3", L"y.mp3", L"z.mp3"}},
      {eColPath, false, Texts{L"Alpha", L"Beta", L"x.mp3", L"y.mp3", L"z.mp3"}},
      {eColPath, true, Texts{L"Beta", L"Alpha", L"z.mp3", L"y.mp3", L"x.mp3"}},
      {eColName, false, Texts{L"Alpha", L"Beta", L"x.mp3", L"y.mp3", L"z.mp3"}},
      {eColName, true, Texts{L"Beta", L"Alpha", L"z.mp3", L"y.mp3", L"x.mp3"}},
      {eColArtist, false, Texts{L"Alpha", L"Beta", L"z.mp3", L"y.mp3", L"x.mp3"}},
      {eColArtist, true, Texts{L"Alpha", L"Beta", L"x.mp3", L"y.mp3", L"z.mp3"}},
  };
  // The rows are not added afresh between cases. Each sort starts from the order the previous one
  // left, so the expected order must not depend on where the rows stood before.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + (c.reverse ? " reverse" : ""));
    list->SetSortColumn(c.kind, c.reverse);
    EXPECT_EQ(RootTexts(), c.order);
    EXPECT_EQ(list->GetSortColumn(), c.kind);
  }
}

TEST_F(JorvoListTest, CompareBreaksTiesByNameAndGivesItemsWithoutKeyTheFront) {
  auto* a = Add(Record(L"C:\\M\\b.mp3", CFileInfo::eTypeMp3, 10));
  auto* b = Add(Record(L"C:\\M\\a.mp3", CFileInfo::eTypeMp3, 10));
  auto* none = Add(Record(L"C:\\M\\c.mp3", CFileInfo::eTypeMp3));
  EXPECT_EQ(list->CompareItems(a, b, eColFileSize, false), 1);  // same size: "b.mp3" after "a.mp3"
  // A missing size counts as smaller than any size, so the item without one compares as -1 against
  // the one with 10.
  EXPECT_EQ(list->CompareItems(none, a, eColFileSize, false), -1);
  // Still 1 with the reverse flag set, although a descending list shows files without a size last.
  // The returned number alone therefore does not give the order on screen.
  EXPECT_EQ(list->CompareItems(a, none, eColFileSize, true), 1);
  EXPECT_EQ(list->CompareItems(a, a, eColName, false), 0);
}

// A counter's name is built from the column's name and the direction, as in
// "Sort_Column_FileSize_1" for descending. The counters are shared by all lists of the process, so
// the test compares with readings taken beforehand instead of with fixed numbers.
TEST_F(JorvoListTest, SortingIsCountedPerColumnAndDirection) {
  auto& statistics = CJorvoBaseListbox::SortStatistics();
  const int before = statistics.GetAmount(L"Sort_Column_FileSize_1");
  const int ascending = statistics.GetAmount(L"Sort_Column_FileSize_0");
  list->SetSortColumn(eColFileSize, true);
  // Choosing the same column and direction again does not change the order but still counts, hence
  // the expected difference of 2.
  list->SetSortColumn(eColFileSize, true);
  EXPECT_EQ(statistics.GetAmount(L"Sort_Column_FileSize_1"), before + 2);
  EXPECT_EQ(statistics.GetAmount(L"Sort_Column_FileSize_0"), ascending);
  // Kind 30 has no name of its own and is counted under "unknown". No earlier reading was taken
  // for that counter, so the check asks for at least 1.
  list->SetSortColumn(30, false);
  EXPECT_GE(statistics.GetAmount(L"Sort_Column_unknown_0"), 1);
  std::vector<std::wstring> names;
  for (int kind : {0, 10, 24, 35, 39}) names.push_back(CJorvoBaseListbox::GetSortStatisticName(kind));
  EXPECT_EQ(names, (Texts{L"Artist", L"FileSize", L"unknown", L"UserRating", L"KavrelInfo"}));
}

TEST_F(JorvoListTest, ControllerChainsConsultInFrontFirstAndAppendedLast) {
  // Every list starts with the rating stars on kind 35 (inactive here: the
  // test skin has no stars).
  ILBColumnController* builtIn = nullptr;
  // GetColumnController hands out a reference along with the pointer, so each successful call in
  // this test is paired with a Release.
  ASSERT_TRUE(list->GetColumnController(35, &builtIn));
  auto* stars = dynamic_cast<CRatingColumnControl*>(builtIn);
  ASSERT_NE(stars, nullptr);
  EXPECT_FALSE(stars->IsActive());
  EXPECT_EQ(stars->GetParameter(), 17);
  builtIn->Release();
  // Takes the built-in controller out, so the chain for kind 35 starts empty. The logs below then
  // hold nothing but the test's own controllers.
  list->RemoveColumnController(35, true);
  EXPECT_FALSE(list->SetColumnController(35, nullptr, true));
  auto* rating = new Controller(&log, "rating", false);
  auto* second = new Controller(&log, "second", true);
  // The last argument chooses the end of the chain: true puts the controller in front, false
  // appends it. Starting from nothing, this gives rating, then second.
  ASSERT_TRUE(list->SetColumnController(35, rating, true));
  ASSERT_TRUE(list->SetColumnController(35, second, false));
  CMVFileItem* item = Add(Record(L"C:\\a.mp3", CFileInfo::eTypeMp3));
  HDC dc = ::CreateCompatibleDC(nullptr);
  // "rating" is asked first and declines, so the question moves on to "second", which claims it.
  // With no claim at all the answer would come from the base class.
  EXPECT_TRUE(list->DrawCellByController(dc, RECT{0, 0, 10, 10}, 35, item));
  EXPECT_EQ(log, (std::vector<std::string>{"rating:draw", "second:draw"}));
  log.clear();
  // The first in front claims alone.
  auto* front = new Controller(&log, "front", true);
  ASSERT_TRUE(list->SetColumnController(35, front, true));
  EXPECT_TRUE(list->DrawCellByController(dc, RECT{0, 0, 10, 10}, 35, item));
  EXPECT_EQ(log, (std::vector<std::string>{"front:draw"}));
  ::DeleteDC(dc);
  ILBColumnController* found = nullptr;
  ASSERT_TRUE(list->GetColumnController(35, &found));
  EXPECT_EQ(found, front);
  // This reference has to go before the removals below. While the test still held it, taking
  // "front" off the chain would not destroy it and "front:gone" would be missing from the log.
  found->Release();
  EXPECT_FALSE(list->GetColumnController(36, &found));
  log.clear();
  // Removing the last, then the first.
  list->RemoveColumnController(35, false);
  EXPECT_EQ(log, (std::vector<std::string>{"second:gone"}));
  // The chain goes from front, rating, second to front, rating, and with this call to rating
  // alone. The flag means the same end as when adding: true is the front, false the back.
  list->RemoveColumnController(35, true);
  EXPECT_EQ(log, (std::vector<std::string>{"second:gone", "front:gone"}));
  ASSERT_TRUE(list->GetColumnController(35, &found));
  EXPECT_EQ(found, rating);
  found->Release();
  list->RemoveColumnController(35, true);
  EXPECT_FALSE(list->GetColumnController(35, &found));
  list->RemoveColumnController(35, true);  // nothing left: nothing happens
}

// Each timer and idle pass is shown to the column controllers before the list acts on it. A
// claimed timer ends there; an unclaimed one is handled by the list.
TEST_F(JorvoListTest, TimersAndIdlePassesReachTheControllersFirst) {
  list->SetColumnController(3, new Controller(&log, "album", true), true);
  list->OnTimer(77);  // the controller's own
  EXPECT_EQ(log, (std::vector<std::string>{"album:timer77"}));
  log.clear();
  // The selection timer is the list's: it reaches the parent as code 1.
  list->OnTimer(CJorvoBaseListbox::eTimerSelectionNotify);
  EXPECT_EQ(log, (std::vector<std::string>{"album:timer1034"}));
  // The notice to the parent is posted rather than sent, so messages have to be pumped before the
  // code can be seen.
  ASSERT_TRUE(skintest::PumpUntil([&] { return !parent.codes.empty(); }));
  EXPECT_EQ(parent.codes, (std::vector<int>{1}));
  log.clear();
  list->OnIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"album:ready"}));
  // A new list starts with work pending, and the idle pass has just cleared that flag.
  EXPECT_FALSE(list->IsPendingWork());
  list->PostListChanged();
  ASSERT_TRUE(skintest::PumpUntil([&] { return !parent.listChanged.empty(); }));
  EXPECT_EQ(parent.listChanged[0], 4711u);
}

TEST_F(JorvoListTest, SettingsFallBackToTheSkinAndRoundTripThroughTheUserIni) {
  // SetUp removed the user ini, so each value read back here can only come from the skin's file.
  // In SetAlternatingColor the position is the index: "1,0,1" turns it on for 0 and 2 and off for
  // 1.
  WriteFile(SkinIni(),
            "[LISTBOX_4711]\r\nSortColumn=10\r\nSortReverse=1\r\nViewmode=1\r\nSetAlternatingColor=1,0,1\r\n");
  list->LoadListSettings();
  EXPECT_EQ(list->GetSortColumn(), 10);
  EXPECT_TRUE(list->IsSortDescending());
  EXPECT_EQ(list->GetViewMode(), CJorvoBaseListbox::eModeDetailThumbs);
  CJorvoOVTLCView* view = list->GetJorvoView();
  EXPECT_TRUE(view->GetAlternatingColor(0));
  EXPECT_FALSE(view->GetAlternatingColor(1));
  EXPECT_TRUE(view->GetAlternatingColor(2));

  // A stored column without a stored direction reads the direction 0 from
  // the user ini; "Viewmode" 7 counts as absent.
  WriteFile(UserIni(), "[LISTBOX_4711]\r\nSortColumn=3\r\nViewmode=7\r\nBigIconsisze=140\r\n");
  list->LoadListSettings();
  // The column now comes from the user ini. The skin's SortReverse=1 is not mixed in with it,
  // while the unusable view mode does fall back to the skin's 1. The one number stored for the big
  // icons sets both width and height.
  EXPECT_EQ(list->GetSortColumn(), 3);
  EXPECT_FALSE(list->IsSortDescending());
  EXPECT_EQ(list->GetViewMode(), CJorvoBaseListbox::eModeDetailThumbs);
  EXPECT_EQ(list->GetBigIconSize().cx, 140);
  EXPECT_EQ(list->GetBigIconSize().cy, 140);

  list->SetSortColumn(eColRating, true);
  list->SetViewMode(CJorvoBaseListbox::eModeThumbnailsNoText);
  list->SaveListSettings();
  EXPECT_EQ(ReadWithConfigParser("LISTBOX_4711"), "SortColumn=35\nSortReverse=1\nViewmode=3\nBigIconsisze=140\n");

  // A second list with the same control id shares the section "LISTBOX_4711", so it must come up
  // with exactly what the first one saved.
  auto* other = new CJorvoBaseListbox();
  other->AddRef();
  ASSERT_EQ(other->Create(&parent, 4711, 0, 0, 300, 200), 0);
  other->LoadListSettings();
  EXPECT_EQ(other->GetSortColumn(), eColRating);
  EXPECT_TRUE(other->IsSortDescending());
  EXPECT_EQ(other->GetViewMode(), CJorvoBaseListbox::eModeThumbnailsNoText);
  other->Release();
}

TEST_F(JorvoListTest, NamedSectionsAndDefaultsWithoutAnyFile) {
  // The list remembers the section name given here: SaveListSettings takes no argument and still
  // writes to "MyList" instead of the section named after the control id.
  list->LoadListSettings(L"MyList");
  EXPECT_EQ(list->GetSortColumn(), eColName);
  EXPECT_FALSE(list->IsSortDescending());
  EXPECT_EQ(list->GetViewMode(), CJorvoBaseListbox::eModeThumbnails);
  EXPECT_EQ(list->GetBigIconSize().cx, 100);
  // The default columns survive when no layout is stored anywhere.
  EXPECT_EQ(list->GetJorvoView()->GetColData(), CString(L"0,1"));
  list->SetSortColumn(eColAlbum, false);
  list->SaveListSettings();
  EXPECT_EQ(ReadWithConfigParser("MyList"), "SortColumn=3\nSortReverse=0\nViewmode=2\nBigIconsisze=100\n");
}

// Modes 2 and 3 share view type 4 and differ in the text area alone, so reading the mode back
// needs both values. A mapping from the type by itself would lose one of the two.
TEST_F(JorvoListTest, ViewModesMapToViewTypesAndBack) {
  struct Case {
    int mode;
    int type;
    bool textArea;
  } cases[] = {{0, 1, true}, {1, 3, true}, {2, 4, true}, {3, 4, false}, {4, 6, false}, {5, 2, true}, {6, 5, true}};
  for (const Case& c : cases) {
    list->SetViewMode(c.mode);
    EXPECT_EQ(list->GetViewType(), c.type) << c.mode;
    EXPECT_EQ(list->GetTextArea(), c.textArea) << c.mode;
    EXPECT_EQ(list->GetViewMode(), c.mode) << c.mode;
  }
  // View type 7 belongs to no mode and reads back as eModeOther. The mapping is not symmetric: 7
  // is no mode either, so setting it leaves the type as it was.
  list->SetViewType(7);
  EXPECT_EQ(list->GetViewMode(), CJorvoBaseListbox::eModeOther);
  list->SetViewMode(7);  // no view type: unchanged
  EXPECT_EQ(list->GetViewType(), 7);
}

// The mean of the three channels decides: (20+30+250)/3 = 100 counts as dark and gives white text,
// (250+200+10)/3 = 153 counts as light and gives black.
TEST_F(JorvoListTest, BackColourChoosesTextColoursByBrightness) {
  CJorvoOVTLCView* view = list->GetJorvoView();
  list->SetBackColor(RGB(20, 30, 250));  // mean 100: dark
  EXPECT_EQ(view->GetColor(OVTLCV_COL_TEXT), 0xFFFFFFu);
  EXPECT_EQ(view->GetColor(OVTLCV_COL_ALTTEXT), 0xFFFFFFu);
  EXPECT_EQ(view->GetColor(OVTLCV_COL_COMMENT), 0xC8C8C8u);
  // On a dark ground the alternate rows are 15 lighter per channel, held at 255: 20, 30, 250
  // becomes 35, 45, 255. On a light ground they are 15 darker, held at 0, so 250, 200, 10 becomes
  // 235, 185, 0. The top byte is set to FF in both cases.
  EXPECT_EQ(view->GetColor(OVTLCV_COL_ALTBKG), RGB(35, 45, 255) | 0xFF000000u);
  list->SetBackColor(RGB(250, 200, 10));  // mean 153: light
  EXPECT_EQ(view->GetColor(OVTLCV_COL_TEXT), 0u);
  EXPECT_EQ(view->GetColor(OVTLCV_COL_COMMENT), 0x373737u);
  EXPECT_EQ(view->GetColor(OVTLCV_COL_ALTBKG), RGB(235, 185, 0) | 0xFF000000u);
}

TEST_F(JorvoListTest, RenamingTakesTheItemOutAndMovesTheCurrentOnlyWhenItWasCurrent) {
  Add(Record(L"C:\\M\\a.mp3", CFileInfo::eTypeMp3));
  auto* b = Add(Record(L"C:\\M\\b.mp3", CFileInfo::eTypeMp3));
  Add(Record(L"C:\\M\\c.mp3", CFileInfo::eTypeMp3));
  // Makes b both current and selected, which the two halves of this test need: renaming c must
  // leave that state alone, and renaming b must hand it on.
  list->SetCurrentItem(b);
  list->SelectItem(b, true, false);
  // Not the current item: gone, selection unchanged, no notice.
  EXPECT_EQ(list->OnItemRenamed(L"c:\\m\\c.mp3", L"C:\\M\\d.mp3", 0), 0);
  EXPECT_EQ(RootTexts(), (Texts{L"a.mp3", L"b.mp3"}));
  EXPECT_EQ(list->GetJorvoView()->GetCurrentItem(), b);
  // A notice would arrive through the message queue, so the check that none came needs some time
  // in which a wrong one could show up.
  skintest::PumpFor(50);
  EXPECT_TRUE(parent.codes.empty());
  // Only the letter case: refreshed, kept.
  EXPECT_EQ(list->OnItemRenamed(L"C:\\M\\a.mp3", L"C:\\M\\A.MP3", 0), 0);
  EXPECT_EQ(RootTexts().size(), 2u);
  // Flag 2 only compares.
  EXPECT_EQ(list->OnItemRenamed(L"C:\\M\\a.mp3", L"C:\\M\\b.mp3", 2), 1);
  EXPECT_EQ(RootTexts().size(), 2u);
  // Nothing known by that name.
  EXPECT_EQ(list->OnItemRenamed(L"C:\\M\\q.mp3", L"C:\\M\\r.mp3", 0), 0);
  EXPECT_EQ(list->OnItemRenamed(L"", L"C:\\M\\r.mp3", 0), 0);
  // The current item: its neighbour takes over and the parent hears of it.
  EXPECT_EQ(list->OnItemRenamed(L"C:\\M\\b.mp3", L"C:\\M\\e.mp3", 0),
            static_cast<int>(CJorvoBaseListbox::eTimerSelectionNotify));
  EXPECT_EQ(RootTexts(), (Texts{L"a.mp3"}));
  // With c gone earlier and b gone now, a.mp3 is the one row left and takes over as both current
  // and selected item. The return value above is the id of the selection timer, the sign that a
  // notice to the parent is on its way.
  COV_OVTLCViewItem* current = list->GetJorvoView()->GetCurrentItem();
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(std::wstring(current->GetText()), L"a.mp3");
  EXPECT_TRUE(list->GetJorvoView()->IsItemSelected(current));
  ASSERT_TRUE(skintest::PumpUntil([&] { return !parent.codes.empty(); }));
  EXPECT_EQ(parent.codes, (std::vector<int>{1}));
}

TEST_F(JorvoListTest, BroadcastReachesEveryLiveList) {
  auto* other = new CJorvoBaseListbox();
  other->AddRef();
  ASSERT_EQ(other->Create(&parent, 4712, 0, 0, 300, 200), 0);
  other->AddItem(new CMVFileItem(Record(L"C:\\M\\a.mp3", CFileInfo::eTypeMp3)));
  Add(Record(L"C:\\M\\a.mp3", CFileInfo::eTypeMp3));
  Add(Record(L"C:\\M\\b.mp3", CFileInfo::eTypeMp3));
  // This is a reference to the registry itself and not a copy, so the last check sees the list's
  // removal without asking again.
  const auto& live = CJorvoBaseListbox::GetLiveListboxes();
  EXPECT_NE(std::find(live.begin(), live.end(), other), live.end());
  // Static, so it works through the registered lists instead of one object. Both lists hold a.mp3
  // and lose it, while b.mp3 stays because its path does not match.
  CJorvoBaseListbox::BroadcastItemRenamed(L"C:\\M\\a.mp3", L"C:\\M\\z.mp3", 0);
  EXPECT_EQ(RootTexts(), (Texts{L"b.mp3"}));
  EXPECT_EQ(other->GetChildItem(nullptr), nullptr);
  other->Release();
  EXPECT_EQ(std::find(live.begin(), live.end(), other), live.end());
}

// A list with its own answer to file changes records what it heard.
class FileChangeRecordingList : public CJorvoBaseListbox {
 public:
  std::vector<std::wstring> heard;
  // Does not call the base, so this list's rows are left alone by file changes. A null path is
  // written as empty text, and the entry has the form old>new/flags.
  void OnFileChange(const wchar_t* oldPath, const wchar_t* newPath, DWORD flags) override {
    heard.push_back(std::wstring(oldPath ? oldPath : L"") + L">" + (newPath ? newPath : L"") + L"/" +
                    std::to_wstring(flags));
  }
};

// Counts the refreshes and still passes each one on, so the item behaves like an ordinary file
// item.
class RefreshCountingItem : public CMVFileItem {
 public:
  using CMVFileItem::CMVFileItem;
  int refreshes = 0;
  void Refresh(int flag) override {
    ++refreshes;
    CMVFileItem::Refresh(flag);
  }
};

TEST_F(JorvoListTest, FileChangesReachEveryLiveListThroughItsOwnHandling) {
  auto* other = new FileChangeRecordingList();
  other->AddRef();
  ASSERT_EQ(other->Create(&parent, 4713, 0, 0, 300, 200), 0);
  auto* a = new RefreshCountingItem(Record(L"C:\\M\\a.mp3", CFileInfo::eTypeMp3));
  list->AddItem(a);
  Add(Record(L"C:\\M\\b.mp3", CFileInfo::eTypeMp3));
  Add(Record(L"C:\\M\\c.mp3", CFileInfo::eTypeMp3));
  // Changed in place: the item stays and reads its record again.
  CJorvoBaseListbox::NotifyFileChange(L"c:\\m\\A.mp3", L"C:\\M\\a.mp3", 0);
  EXPECT_EQ(RootTexts(), (Texts{L"a.mp3", L"b.mp3", L"c.mp3"}));
  // Exactly one refresh: the old and new path differ only in letter case, so this counts as a
  // change in place and not as a move.
  EXPECT_EQ(a->refreshes, 1);
  // A refresh request leaves the base's items alone.
  CJorvoBaseListbox::NotifyFileChange(L"C:\\M\\b.mp3", L"", 1);
  EXPECT_EQ(RootTexts(), (Texts{L"a.mp3", L"b.mp3", L"c.mp3"}));
  // Gone, and moved elsewhere: the items leave the list.
  CJorvoBaseListbox::NotifyFileChange(L"C:\\M\\b.mp3", L"", 0);
  CJorvoBaseListbox::NotifyFileChange(L"C:\\M\\c.mp3", L"D:\\c.mp3", 0);
  EXPECT_EQ(RootTexts(), (Texts{L"a.mp3"}));
  // Without an old path (a new file) the base has nothing to follow.
  CJorvoBaseListbox::NotifyFileChange(L"", L"C:\\M\\n.mp3", 0);
  EXPECT_EQ(RootTexts(), (Texts{L"a.mp3"}));
  // All five calls arrive, including the two for which the base list does nothing: the refresh
  // request with flag 1 and the new file without an old path. Choosing what to ignore is thus left
  // to each list's own OnFileChange.
  EXPECT_EQ(other->heard, (std::vector<std::wstring>{L"c:\\m\\A.mp3>C:\\M\\a.mp3/0", L"C:\\M\\b.mp3>/1",
                                                      L"C:\\M\\b.mp3>/0", L"C:\\M\\c.mp3>D:\\c.mp3/0",
                                                      L">C:\\M\\n.mp3/0"}));
  other->Release();
}

// Refilling works by mark and sweep: mark every item missing, mark those found again as present,
// then remove the rest. Items that survive keep their object, as b does here.
TEST_F(JorvoListTest, MissingItemsLeaveAndLookupsFindByPathAndFileId) {
  auto* a = Add(Record(L"C:\\M\\a.mp3", CFileInfo::eTypeMp3));
  auto* b = Add(Record(L"C:\\M\\b.mp3", CFileInfo::eTypeMp3));
  a->GetFileInfo()->SetFileID(42);
  EXPECT_EQ(list->FindItem(L"c:\\m\\B.mp3"), b);
  EXPECT_EQ(list->FindItemByFileId(42), a);
  EXPECT_EQ(list->FindItemByFileId(43), nullptr);
  list->SetCurrentItem(a);
  list->SelectItem(a, true, false);
  list->MarkAllMissing(nullptr);
  EXPECT_FALSE(a->IsPresent());
  b->MarkPresent();  // the refill found b again
  // Removes a, which is still marked missing. The pointer to it must not be used after this call,
  // since the test holds no reference of its own.
  list->RemoveMissingItemsAndNotify();
  EXPECT_EQ(RootTexts(), (Texts{L"b.mp3"}));
  // The current item went: its neighbour is current and selected, and the
  // parent hears of the selection at once.
  EXPECT_EQ(list->GetJorvoView()->GetCurrentItem(), b);
  EXPECT_TRUE(list->GetJorvoView()->IsItemSelected(b));
  ASSERT_TRUE(skintest::PumpUntil([&] { return !parent.codes.empty(); }));
  EXPECT_EQ(parent.codes, (std::vector<int>{1}));
}

TEST_F(JorvoListTest, StatusTextCountsFilesFoldersAndSelection) {
  Add(Record(L"C:\\M\\Alpha", CFileInfo::eTypeFolder));
  auto* parentEntry = Add(Record(L"C:\\M\\..", CFileInfo::eTypeFolder));
  // The entry with the name "[..]" leads to the parent folder and is not counted. Two folder
  // records are in the list, but the expected count is 1.
  parentEntry->GetFileInfo()->SetName(L"[..]");
  auto* x = Add(Record(L"C:\\M\\x.mp3", CFileInfo::eTypeMp3, 2048));
  Add(Record(L"C:\\M\\y.mp3", CFileInfo::eTypeMp3, 1024));
  list->SelectItem(x, true, false);
  int folders = 0, files = 0, selected = 0;
  ULONGLONG total = 0, selectedSize = 0, length = 0;
  ASSERT_TRUE(list->GetItemStatistics(&folders, &files, &selected, &total, &selectedSize, &length));
  EXPECT_EQ(folders, 1);
  EXPECT_EQ(files, 2);
  EXPECT_EQ(selected, 1);
  EXPECT_EQ(total, 3072u);
  EXPECT_EQ(selectedSize, 2048u);
  // The formatter is shared by all lists. A plain number keeps the expected text independent of
  // how sizes are normally written, and the null at the end of the test takes it out again.
  CJorvoBaseListbox::ByteSizeFormatter() = [](ULONGLONG size) { return OvOSAL::OvString(std::to_wstring(size).c_str()); };
  // With the first two flags set, the text gives selected over total for sizes and files, 2048 of
  // 3072 and 1 of 2, followed by the folder count. With both off, the total and the number of
  // files remain.
  EXPECT_STREQ(list->FormatStatusText(true, true, false, false), L"2048 / 3072 in 1 / 2 Datei(en)  -  1 Ordner");
  EXPECT_STREQ(list->FormatStatusText(false, false, false, false), L"3072 in 2 Datei(en)");
  CJorvoBaseListbox::ByteSizeFormatter() = nullptr;
}

// A filtered list hides rows; hidden rows count for nothing, the first row
// as much as any other.
TEST_F(JorvoListTest, StatusCountsOnlyShownRowsTheFirstOneAsWell) {
  // The sizes 100, 200 and 400 give a different total for each combination of rows, so a wrong
  // total also tells which row was miscounted. Hiding a leaves 200 + 400 = 600.
  auto* a = Add(Record(L"C:\\M\\a.mp3", CFileInfo::eTypeMp3, 100));
  auto* b = Add(Record(L"C:\\M\\b.mp3", CFileInfo::eTypeMp3, 200));
  auto* c = Add(Record(L"C:\\M\\c.mp3", CFileInfo::eTypeMp3, 400));
  struct Case {
    std::vector<COV_OVTLCViewItem*> hidden;
    int files;
    ULONGLONG total;
  };
  const Case cases[] = {{{}, 3, 700u}, {{a}, 2, 600u}, {{b}, 2, 500u}, {{c}, 2, 300u}, {{a, b}, 1, 400u}, {{a, b, c}, 0, 0u}};
  for (const Case& test : cases) {
    // Shows all three rows again first, so no case inherits hidden rows from the one before it.
    for (auto* row : {a, b, c}) list->SetItemHidden(row, false, 0);
    for (auto* row : test.hidden) list->SetItemHidden(row, true, 0);
    int files = 0;
    ULONGLONG total = 0;
    // Figures that are not wanted may be passed as null; the others are still filled in.
    ASSERT_TRUE(list->GetItemStatistics(nullptr, &files, nullptr, &total, nullptr, nullptr));
    EXPECT_EQ(files, test.files) << test.hidden.size();
    EXPECT_EQ(total, test.total) << test.hidden.size();
  }
}

// A list that shows what the base hands to its derived lists.
class HoverList : public CJorvoBaseListbox {
 public:
  struct Hover {
    int kind;
    COV_OVTLCViewItem* item;
  };
  std::vector<Hover> hovers;
  void OnEditableCellHover(int kind, COV_OVTLCViewItem* item, const RECT&) override { hovers.push_back({kind, item}); }
  // The list owns its column menu, so the old one is deleted before the new one takes its place,
  // and the caller must not delete what it passed. `ids` runs parallel to the menu: entry 0
  // belongs to command 1026, entry 1 to 1027 and so on.
  void SetColumnMenu(CMenu* menu, std::vector<UINT> ids) {
    delete m_pColumnMenu;
    m_pColumnMenu = menu;
    m_columnMenuIds = std::move(ids);
  }
  void SetLastClick(POINT point) { m_lastClick = point; }
  // Takes the place of the real mouse position for the list. Tests set it before OnHover, which is
  // given the item but not the point.
  POINT cursor{-1, -1};

 protected:
  bool GetCursorInView(POINT* point) override {
    *point = cursor;
    return true;
  }
};

TEST_F(JorvoListTest, SortMenuChecksTheSortCommandAndDropsManualSorting) {
  CMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  menu.AppendMenu(MF_STRING, 34277, L"Name");
  menu.AppendMenu(MF_STRING, 34280, L"Gr\u00f6\u00dfe");
  menu.AppendMenu(MF_STRING, 35237, L"Manuell");
  list->SetSortColumn(eColFileSize, true);
  // Removes the command for manual sorting, checks the command of the current column and adds the
  // direction to its text. Three entries therefore become two, and the size entry ends in
  // "absteigend sortiert".
  list->PrepareSortMenu(&menu);
  EXPECT_EQ(menu.GetMenuItemCount(), 2);
  EXPECT_NE(menu.GetMenuState(34280, MF_BYCOMMAND) & MF_CHECKED, 0u);
  EXPECT_EQ(menu.GetMenuState(34277, MF_BYCOMMAND) & MF_CHECKED, 0u);
  wchar_t text[128] = {};
  menu.GetMenuString(34280, text, 128, MF_BYCOMMAND);
  EXPECT_STREQ(text, L"Gr\u00f6\u00dfe absteigend sortiert");
  // A column without sort command checks nothing.
  CMenu other;
  ASSERT_TRUE(other.CreatePopupMenu());
  other.AppendMenu(MF_STRING, 34277, L"Name");
  // The list can be sorted by artist, but no menu command stands for it. The name entry must then
  // stay unchecked rather than serve as a default.
  list->SetSortColumn(eColArtist, false);
  list->PrepareSortMenu(&other);
  EXPECT_EQ(other.GetMenuState(34277, MF_BYCOMMAND) & MF_CHECKED, 0u);

  CMenu views;
  ASSERT_TRUE(views.CreatePopupMenu());
  for (UINT id : {34252u, 34254u, 34253u, 35241u, 35234u, 35296u}) views.AppendMenu(MF_STRING, id, L"x");
  list->SetViewMode(CJorvoBaseListbox::eModeThumbnailsNoText);
  list->CheckViewModeMenu(&views);
  EXPECT_NE(views.GetMenuState(35241, MF_BYCOMMAND) & MF_CHECKED, 0u);
  EXPECT_EQ(views.GetMenuState(34253, MF_BYCOMMAND) & MF_CHECKED, 0u);
}

// Adds a second, wider list in the detail view with a known set of columns, for tests that need to
// hit single cells.
class HoverTest : public JorvoListTest {
 protected:
  void SetUp() override {
    JorvoListTest::SetUp();
    hover = new HoverList();
    hover->AddRef();
    ASSERT_EQ(hover->Create(&parent, 4713, 0, 0, 380, 200), 0);
    hover->SetViewMode(CJorvoBaseListbox::eModeDetails);
    // Kinds, widths and titles run in parallel. The artist kind 0 appears twice, first as an
    // untitled column one pixel wide and then as the real column at position 2. The widths add up
    // to 321, so a point at x = 370 lies behind the last column.
    hover->GetView()->SetColumns(L"0,1,0,10", L"1,120,100,100", L"\"\",\"Name\",\"K\u00fcnstler\",\"Gr\u00f6\u00dfe\"");
    ::ShowWindow(hover->GetViewHwnd(), SW_SHOW);
  }
  void TearDown() override {
    // The second list goes first, because the base class destroys the parent window that both
    // lists live on.
    hover->Release();
    JorvoListTest::TearDown();
  }
  // "C:\M\a.mp3" by "A", 2 s long, added to the list; its tip names the
  // length through a formatter that writes the milliseconds. Null when the
  // list refused it.
  CMVJorvoItem* AddTippedSong() {
    // The formatter is shared by all items and stays set when this returns, so the calling test
    // has to put it back to null.
    CMVJorvoItem::Formatters().duration = [](ULONGLONG ms) { return OvOSAL::OvString(std::to_wstring(ms).c_str()); };
    CFileInfo* record = Record(L"C:\\M\\a.mp3", CFileInfo::eTypeMp3, 0, L"A");
    // The length is in units of 100 nanoseconds: 20,000,000 of them are 2 seconds, which the
    // formatter above receives as 2000 milliseconds.
    record->SetStreamLength(20000000LL);
    record->SetUpToDate(true);
    auto* song = new CMVFileItem(record);
    return hover->AddItem(song) ? song : nullptr;
  }
  // A point in the middle of the item's cell of the header column at `position`.
  POINT CellPoint(COV_OVTLCViewItem* item, int kind) {
    RECT row{};
    EXPECT_TRUE(hover->GetItemRectInView(item, &row));
    for (int x = 0; x < 380; ++x) {
      int hit = -1;
      RECT r{};
      // Tries each x until the hit test names the wanted kind. The bound of 10 skips the one-pixel
      // column at the left edge, which has the artist's kind as well; without it the artist cell
      // would be found there.
      if (hover->HitTestColumn(x, &hit, &r) && hit == kind && x > 10) return POINT{(r.left + r.right) / 2, (row.top + row.bottom) / 2};
    }
    // Records the failure without ending the test, so the caller still gets a point to go on with.
    ADD_FAILURE() << "no column " << kind;
    return POINT{0, 0};
  }
  HoverList* hover = nullptr;
};

TEST_F(HoverTest, EditableCellsAreOfferedOnceUntilTheMouseComesBack) {
  auto* song = new CMVFileItem(Record(L"C:\\M\\a.mp3", CFileInfo::eTypeMp3, 10, L"Queen"));
  ASSERT_TRUE(hover->AddItem(song));
  const POINT artist = CellPoint(song, eColArtist);
  hover->OnItemHover(song, artist);
  ASSERT_EQ(hover->hovers.size(), 1u);
  EXPECT_EQ(hover->hovers[0].kind, eColArtist);
  EXPECT_EQ(hover->hovers[0].item, song);
  // The list remembers the last cell it offered. A second hover over it clears that memory and
  // offers nothing, so the third hover offers the cell again and the count runs 1, 1, 2.
  hover->OnItemHover(song, artist);  // the same cell again: forgotten
  EXPECT_EQ(hover->hovers.size(), 1u);
  hover->OnItemHover(song, artist);
  EXPECT_EQ(hover->hovers.size(), 2u);
  hover->OnItemHover(song, CellPoint(song, eColFileSize));  // not editable
  EXPECT_EQ(hover->hovers.size(), 2u);
  // With the write-blocked flag set the artist cell is no longer offered, though the same cell was
  // offered before. The remaining state flags are kept.
  song->GetFileInfo()->SetStateFlags(song->GetFileInfo()->GetStateFlags() | MVItemRecordBits::kTagWriteBlocked);
  hover->OnItemHover(song, CellPoint(song, eColArtist));
  EXPECT_EQ(hover->hovers.size(), 2u);
  // A folder offers its name wherever an editable cell is hovered.
  auto* folder = new CMVFileItem(Record(L"C:\\M\\Ordner", CFileInfo::eTypeFolder));
  ASSERT_TRUE(hover->AddItem(folder));
  hover->OnItemHover(folder, CellPoint(folder, eColArtist));
  ASSERT_EQ(hover->hovers.size(), 3u);
  EXPECT_EQ(hover->hovers[2].kind, eColName);
  // Outside the detail views nothing is offered.
  hover->SetViewMode(CJorvoBaseListbox::eModeSimpleList);
  hover->OnItemHover(folder, POINT{5, 5});
  EXPECT_EQ(hover->hovers.size(), 3u);
}

TEST_F(HoverTest, HeaderMenuTogglesColumnsButKeepsTheFirstTwo) {
  auto* menu = new CMenu();
  ASSERT_TRUE(menu->CreatePopupMenu());
  menu->AppendMenu(MF_STRING, 1026, L"Album");
  menu->AppendMenu(MF_STRING, 1027, L"K\u00fcnstler");
  menu->AppendMenu(MF_STRING, 1028, L"Name");
  hover->SetColumnMenu(menu, {eColAlbum, eColArtist, eColName});
  // Reads the column kinds in header order. Each header item carries its kind in lParam.
  auto kinds = [&] {
    std::vector<int> out;
    for (int i = 0; i < hover->GetView()->GetHeaderItemCount(); ++i) {
      HDITEMW hd{};
      hd.mask = HDI_LPARAM;
      hover->GetView()->GetHeaderItem(i, &hd);
      out.push_back(static_cast<int>(hd.lParam));
    }
    return out;
  };
  // The artist's kind is also at position 0, but the first two columns are not candidates for
  // removal. The search therefore finds position 2, and 0, 1, 0, 10 becomes 0, 1, 10.
  hover->OnColumnMenuCommand(1027);  // shown at position 2: removed
  EXPECT_EQ(kinds(), (std::vector<int>{0, 1, 10}));
  hover->SetLastClick(POINT{370, 5});  // behind the last column: appended
  hover->OnColumnMenuCommand(1028);  // the name column is one of the first two: a second one is added
  EXPECT_EQ(kinds(), (std::vector<int>{0, 1, 10, 1}));
  hover->OnColumnMenuCommand(1028);  // ... and that one can go again
  EXPECT_EQ(kinds(), (std::vector<int>{0, 1, 10}));
  hover->SetLastClick(POINT{5, 5});  // over the first column: inserted at 2 at least
  hover->OnColumnMenuCommand(1026);
  EXPECT_EQ(kinds(), (std::vector<int>{0, 1, 3, 10}));
  HDITEMW hd{};
  wchar_t title[64] = {};
  hd.mask = HDI_WIDTH | HDI_TEXT;
  hd.pszText = title;
  hd.cchTextMax = 64;
  hover->GetView()->GetHeaderItem(2, &hd);
  EXPECT_STREQ(title, L"Album");
  EXPECT_EQ(hd.cxy, 100);
  // The last click is still over the first column, so the artist column goes in at position 2 too,
  // in front of the album: 0, 1, 0, 3, 10.
  hover->OnColumnMenuCommand(1027);
  EXPECT_EQ(kinds().size(), 5u);
  EXPECT_EQ(kinds()[2], 0);
  hover->OnColumnMenuCommand(2000);  // not a column command
  EXPECT_EQ(kinds().size(), 5u);
}

TEST_F(JorvoListTest, EnterRunsTheDefaultActionOnTheCurrentItem) {
  auto* a = Add(Record(L"C:\\M\\a.mp3", CFileInfo::eTypeMp3));
  EXPECT_FALSE(list->OnCharKey(L'x', 1, 0));
  list->SelectItem(a, true, false);
  // 13 is the carriage return. The key is reported as handled at once, while the parent learns of
  // the default action, code 2, through a posted message.
  EXPECT_TRUE(list->OnCharKey(13, 1, 0));
  ASSERT_TRUE(skintest::PumpUntil([&] { return !parent.codes.empty(); }));
  EXPECT_EQ(parent.codes, (std::vector<int>{2}));
}

// Counts how often the list starts it and does nothing else, so the count shows which idle passes
// found work pending.
class CountingWork : public CMVListboxAsyncWork {
 public:
  explicit CountingWork(COV_OVTLCBaseListbox* list) : CMVListboxAsyncWork(list) {}
  int Run(bool, bool) override {
    ++runs;
    return 0;
  }
  int runs = 0;
};

TEST_F(JorvoListTest, PendingWorkKicksTheItemWorkOnTheNextIdlePass) {
  EXPECT_EQ(list->KickAsyncWork(), 0);  // none yet
  auto* work = new CountingWork(list);
  // The test's own reference keeps the work object alive after the list has let it go, so its list
  // pointer can still be checked.
  work->AddRef();
  list->SetAsyncWork(work);
  EXPECT_TRUE(list->IsPendingWork());  // a new list has work pending
  list->OnIdle();
  EXPECT_EQ(work->runs, 1);
  list->OnIdle();  // nothing pending any more
  EXPECT_EQ(work->runs, 1);
  // A hidden view sets the flag again.
  ::ShowWindow(list->GetViewHwnd(), SW_HIDE);
  EXPECT_FALSE(list->IsViewVisible());
  // Nothing new was requested since the last pass, yet the work runs again, because the hidden
  // view alone marks work as pending.
  list->OnIdle();
  EXPECT_EQ(work->runs, 2);
  list->SetAsyncWork(nullptr);  // detached and let go by the list
  EXPECT_EQ(work->GetListbox(), nullptr);
  work->Release();
}

// A window that is a keyboard handler as well. The two base classes lie at different addresses
// within the object, so the test casts to the handler class before comparing pointers.
class HandlerParent : public CWnd, public CKeyboardHandlerBase {};

TEST_F(JorvoListTest, KeyboardHandlerIsTheEnclosingHandlerWindow) {
  EXPECT_EQ(list->GetKeyboardHandler(), nullptr);  // a plain parent has none
  HandlerParent handler;
  ASSERT_TRUE(handler.CreateEx(0, AfxRegisterWndClass(0), L"handler", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
  auto* other = new CJorvoBaseListbox();
  other->AddRef();
  ASSERT_EQ(other->Create(&handler, 4714, 0, 0, 100, 100), 0);
  EXPECT_EQ(other->GetKeyboardHandler(), static_cast<CKeyboardHandlerBase*>(&handler));
  other->Release();
  handler.DestroyWindow();
}

TEST_F(JorvoListTest, DetailRowsWithThumbnailsAreATenthTaller) {
  auto* a = Add(Record(L"C:\\M\\a.mp3", CFileInfo::eTypeMp3));
  // Asks either the view or the list for the height of the same row. The view's answer is the
  // plain height on which the list's answer is based.
  auto measure = [&](bool throughList) {
    TLCMEASUREINFO record{};
    record.item = a->m_hElement;
    if (throughList)
      list->OnMeasureItem(&record);
    else
      list->GetView()->MeasureItem(&record);
    return record.height;
  };
  for (int mode : {CJorvoBaseListbox::eModeDetailThumbs, CJorvoBaseListbox::eModeDetails}) {
    list->SetViewMode(mode);
    const int view = measure(false);
    ASSERT_GT(view, 0) << mode;
    // Integer arithmetic: a plain height of 20 becomes 22, and 21 becomes 23, since 231 / 10 drops
    // the rest. In the plain detail view the list leaves the height as it is.
    EXPECT_EQ(measure(true), mode == CJorvoBaseListbox::eModeDetailThumbs ? view * 11 / 10 : view) << mode;
  }
}

TEST_F(JorvoListTest, ADeletedItemLeavesNoPointerBehindAndQueuedRepaintsKeepItAlive) {
  auto* a = Add(Record(L"C:\\M\\a.mp3", CFileInfo::eTypeMp3));
  auto* b = Add(Record(L"C:\\M\\b.mp3", CFileInfo::eTypeMp3));
  auto* child = new CMVFileItem(Record(L"C:\\M\\c.mp3", CFileInfo::eTypeMp3));
  // The child sits below a, so deleting a has to take it along. That b.mp3 alone remains
  // afterwards shows the top level.
  ASSERT_TRUE(list->InsertItem(child, a, nullptr));
  list->SetHotItem(a);
  list->GetJorvoView()->SetMarkedItem(a);
  list->GetJorvoView()->MarkItem(a);
  list->QueueDeferredRepaint(a);  // the queue holds its own reference
  // The record serves as a gauge for the item's life. The item holds one reference to it and the
  // test adds another, so the count of 2 falls to 1 when the item is really destroyed.
  CFileInfo* record = a->GetFileInfo();
  record->AddRef();
  EXPECT_TRUE(list->DeleteItem(a, false));
  EXPECT_EQ(list->GetHotItem(), nullptr);
  EXPECT_EQ(list->GetJorvoView()->GetMarkedItem(), nullptr);
  EXPECT_FALSE(list->GetJorvoView()->IsMarkedItem(a));
  EXPECT_EQ(RootTexts(), (Texts{L"b.mp3"}));
  EXPECT_EQ(record->GetRefCount(), 2);  // the queued item still holds it
  // Running the timer by hand empties the queue and drops the last reference to the deleted item,
  // so the item must not be touched from here on.
  list->OnTimer(CJorvoBaseListbox::eTimerDeferredRepaint);
  EXPECT_EQ(list->GetDeferredRepaintCount(), 0u);
  EXPECT_EQ(record->GetRefCount(), 1);  // the item went with the queue's reference
  record->Release();
  EXPECT_TRUE(list->DeleteItemAndObject(b));
  EXPECT_TRUE(RootTexts().empty());
}

TEST(JorvoListFilmStrip, TheNeighbourOnTheFarSideIsShownWhenTheCurrentLeavesTheMiddle) {
  // The view's middle is at 300, and b is that less the item's own middle: an item from 50 to 150
  // gives 300 - 100 = 200. The step is 1 when b exceeds the limit e and -1 when it falls below -e.
  // Here e is 150, and reaching it exactly is not enough.
  const RECT view{0, 0, 600, 100};
  struct Case {
    RECT item;
    int step;
  } cases[] = {
      {{250, 0, 350, 100}, 0},   // centred
      {{50, 0, 150, 100}, 1},    // far left: e = 150, b = 200
      {{450, 0, 550, 100}, -1},  // far right: b = -200
      {{100, 0, 200, 100}, 0},   // b = 150 = e: not beyond
      {{400, 0, 500, 100}, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CJorvoBaseListbox::FilmStripStep(c.item, view), c.step) << c.item.left;
}

TEST_F(JorvoListTest, MainListBackgroundComesFromTheUserIni) {
  WriteFile(UserIni(), "[Main]\r\nMainScreenListboxBg=1193046\r\n[Other]\r\nMainScreenListboxBg=7\r\n");
  // A null section name means "Main". The colour is stored as a decimal number and taken over
  // unchanged.
  CJorvoBaseListbox::LoadMainListBackground(nullptr);
  EXPECT_EQ(CJorvoBaseListbox::GetMainListBackground(), 1193046u);
  CJorvoBaseListbox::LoadMainListBackground(L"Other");
  EXPECT_EQ(CJorvoBaseListbox::GetMainListBackground(), 7u);
  // Without a stored value the result is -1, meaning no colour. The 7 read just before must not
  // remain in force.
  CJorvoBaseListbox::LoadMainListBackground(L"Missing");
  EXPECT_EQ(CJorvoBaseListbox::GetMainListBackground(), static_cast<COLORREF>(-1));
}

TEST_F(JorvoListTest, ClearingElementsKeepsTheItemsAlive) {
  auto* a = Add(Record(L"C:\\M\\a.mp3", CFileInfo::eTypeMp3));
  // The second reference keeps the item usable after the list has given it up, and the two
  // releases at the end account for both.
  a->AddRef();
  // Takes the rows out of the view but not the items out of existence. The item's element handle
  // becomes null, which leaves it free to be added again.
  list->ClearItemElements();
  EXPECT_EQ(a->m_hElement, nullptr);
  EXPECT_TRUE(RootTexts().empty());
  EXPECT_TRUE(list->AddItem(a));  // the item can go back in
  EXPECT_EQ(RootTexts(), (Texts{L"a.mp3"}));
  EXPECT_TRUE(list->DetachItem(a));
  EXPECT_TRUE(RootTexts().empty());
  // Detaching hands the list's reference to the caller: both go here.
  EXPECT_EQ(a->Release(), 1);
  EXPECT_EQ(a->Release(), 0);
}

TEST_F(JorvoListTest, ASkinWithoutStarsIsAskedOnceNotOncePerList) {
  int reports = 0;
  // The reporter refers to the local counter, so it has to be replaced before the test returns.
  CSkinImageListMgr::SetErrorReporter([&](const wchar_t*) { ++reports; });
  auto* first = new CJorvoBaseListbox();
  first->AddRef();
  const int afterFirst = reports;
  // Zero is allowed because the fixture has already made a list, which may have used up the single
  // report. What counts is that the second list adds none.
  EXPECT_LE(afterFirst, 1);
  auto* second = new CJorvoBaseListbox();
  second->AddRef();
  EXPECT_EQ(reports, afterFirst);
  second->Release();
  first->Release();
  CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
}

// Takes each click in its column by answering true, and keeps the cell and point it was given for
// the test to compare.
class ClickController : public ILBColumnController {
 public:
  bool OnCellClick(POINT point, CMVJorvoItem* item, const RECT& cell, CJorvoBaseListbox*) override {
    clicks.push_back(item);
    lastCell = cell;
    lastPoint = point;
    return true;
  }
  std::vector<CMVJorvoItem*> clicks;
  RECT lastCell{0, 0, 0, 0};
  POINT lastPoint{0, 0};
};

TEST_F(HoverTest, ClicksInAControlledColumnGoToItsControllerAlone) {
  auto* a = new CMVFileItem(Record(L"C:\\M\\a.mp3", CFileInfo::eTypeMp3, 10, L"A"));
  auto* b = new CMVFileItem(Record(L"C:\\M\\b.mp3", CFileInfo::eTypeMp3, 20, L"B"));
  ASSERT_TRUE(hover->AddItem(a));
  ASSERT_TRUE(hover->AddItem(b));
  auto* sizes = new ClickController();
  ASSERT_TRUE(hover->SetColumnController(eColFileSize, sizes, true));
  hover->m_testKeys = 0;
  const POINT size = CellPoint(b, eColFileSize);
  hover->OnCellClick(size, b);
  ASSERT_EQ(sizes->clicks.size(), 1u);
  EXPECT_EQ(sizes->clicks[0], b);
  // The controller receives the cell in the coordinates of the view, the same ones as the click.
  // Its top and bottom are those of the whole row.
  EXPECT_TRUE(::PtInRect(&sizes->lastCell, size));
  RECT row{};
  hover->GetItemRectInView(b, &row);
  EXPECT_EQ(sizes->lastCell.top, row.top);
  EXPECT_EQ(sizes->lastCell.bottom, row.bottom);
  EXPECT_FALSE(hover->GetView()->IsItemSelected(b));  // consumed: the list did nothing
  // The click point is stored even when a controller has consumed the click.
  EXPECT_EQ(hover->GetLastClickPoint().x, size.x);
  // Another column: the list selects the row as usual.
  hover->OnCellClick(CellPoint(b, eColArtist), b);
  EXPECT_EQ(sizes->clicks.size(), 1u);
  EXPECT_TRUE(hover->GetView()->IsItemSelected(b));
}

// Writes each shown text with its option number, and each hide, into a log owned by the test. The
// list makes the tip through the factory, so the test keeps hold of the log instead of the tip.
class RecordingTip : public IListToolTip {
 public:
  explicit RecordingTip(std::vector<std::wstring>* log) : m_log(log) {}
  void Show(const wchar_t* text, const RECT&, int option) override {
    m_log->push_back(std::wstring(text) + L" @" + std::to_wstring(option));
  }
  void Hide() override { m_log->push_back(L"hide"); }

 private:
  std::vector<std::wstring>* m_log;
};

class TipController : public ILBColumnController {
 public:
  bool GetCellToolTip(POINT, CMVJorvoItem*, const RECT&, CJorvoBaseListbox*, OvOSAL::OvString& text) override {
    text = L"Zelle";
    return true;
  }
};

TEST_F(HoverTest, TipsComeFromTheCellsControllerElseFromTheItem) {
  std::vector<std::wstring> tips;
  CJorvoBaseListbox::ToolTipFactory() = [&](CJorvoBaseListbox*) { return new RecordingTip(&tips); };
  CMVJorvoItem* song = AddTippedSong();
  ASSERT_NE(song, nullptr);
  auto* note = new CMVFileItem(Record(L"C:\\M\\b.txt", 1));
  ASSERT_TRUE(hover->AddItem(note));
  hover->SetColumnController(eColFileSize, new TipController(), true);

  // The cursor decides which cell is meant. Over the artist cell no controller answers and the
  // item's own tip is used; over the size cell the controller's text takes its place.
  hover->cursor = CellPoint(song, eColArtist);
  hover->OnHover(song);
  hover->cursor = CellPoint(song, eColFileSize);
  hover->OnHover(song);
  hover->cursor = CellPoint(note, eColArtist);
  hover->OnHover(note);  // no tip: nothing shown
  // This hover and the one before it leave a single "hide" in the log between them, so the tip is
  // not hidden twice.
  hover->OnHover(nullptr);
  EXPECT_EQ(tips, (std::vector<std::wstring>{L"a.mp3\nL\u00e4nge: 2000</TT_STYLE INI=\"NSK\"> @4",
                                             L"Zelle</TT_STYLE INI=\"NSK\"> @4", L"hide"}));
  // Outside the detail views the cells have no say.
  tips.clear();
  hover->SetViewMode(CJorvoBaseListbox::eModeThumbnails);
  hover->OnHover(song);
  EXPECT_EQ(tips, (std::vector<std::wstring>{L"a.mp3\nL\u00e4nge: 2000</TT_STYLE INI=\"NSK\"> @4"}));
  CMVJorvoItem::Formatters().duration = nullptr;
  CJorvoBaseListbox::ToolTipFactory() = nullptr;
}

TEST_F(HoverTest, TheProgramsTooltipShowsTheItemsTipOverTheView) {
  InstallJorvoToolTip();
  CMVJorvoItem* song = AddTippedSong();
  ASSERT_NE(song, nullptr);
  auto* second = new CMVFileItem(Record(L"C:\\M\\b.mp3", CFileInfo::eTypeMp3));
  second->GetFileInfo()->SetUpToDate(true);
  ASSERT_TRUE(hover->AddItem(second));
  EXPECT_EQ(hover->GetToolTip(), nullptr) << "made on the first hover";

  hover->cursor = CellPoint(song, eColArtist);
  hover->OnHover(song);
  // The list sees its tip through an interface. The cast also confirms that the installed factory
  // made the program's tooltip window and no other kind.
  auto* tip = dynamic_cast<CJorvoToolTip*>(hover->GetToolTip());
  ASSERT_NE(tip, nullptr);
  ASSERT_NE(tip->GetSafeHwnd(), nullptr);
  EXPECT_TRUE(::IsWindowVisible(tip->GetSafeHwnd()));
  TipTool* tool = tip->FindTool(0);
  ASSERT_NE(tool, nullptr);
  EXPECT_NE(tool->text.find(L"a.mp3"), std::wstring::npos);
  EXPECT_NE(tool->text.find(L"2000"), std::wstring::npos);
  EXPECT_EQ(tool->text.find(L"TT_STYLE"), std::wstring::npos) << "the style element is markup, not text";
  // The tool is the item's row in the view window, where the mouse is.
  RECT row{};
  ASSERT_TRUE(hover->GetItemRectInView(song, &row));
  // The tool covers the item's whole row and not just the cell under the mouse.
  EXPECT_TRUE(::EqualRect(&tool->rect, &row));
  EXPECT_NE(tip->GetFlags() & OVTIP_VISIBLE, 0u);

  // The next item's tip replaces the text in the same window.
  hover->cursor = CellPoint(second, eColArtist);
  hover->OnHover(second);
  // The second hover must reuse the first window. The new text and the new row are both put on
  // tool 0.
  EXPECT_EQ(dynamic_cast<CJorvoToolTip*>(hover->GetToolTip()), tip);
  EXPECT_NE(tip->FindTool(0)->text.find(L"b.mp3"), std::wstring::npos);
  RECT secondRow{};
  ASSERT_TRUE(hover->GetItemRectInView(second, &secondRow));
  EXPECT_TRUE(::EqualRect(&tip->FindTool(0)->rect, &secondRow));

  hover->OnHover(nullptr);
  EXPECT_FALSE(::IsWindowVisible(tip->GetSafeHwnd()));
  EXPECT_EQ(tip->GetFlags() & OVTIP_VISIBLE, 0u);
  CMVJorvoItem::Formatters().duration = nullptr;
  CJorvoBaseListbox::ToolTipFactory() = nullptr;
  SetJorvoToolTipFactory(nullptr);
}

TEST_F(JorvoListTest, PathsAreFoundOnTheVolumeInTheirDrive) {
  // The volume of a path is its drive's serial; a record matches by its own
  // serial, and drive roots and network volumes match on any volume.
  CJorvoBaseListbox::VolumeIdOfPath() = [](const wchar_t* path) -> DWORD {
    // Setting bit 0x20 makes an ASCII capital small, so "C" and "c" match alike. A share's path
    // starts with a backslash, does not match, and gets volume 0.
    return (path[0] | 0x20) == L'c' ? 0x5150u : 0u;
  };
  auto* elsewhere = Add(Record(L"C:\\M\\a.mp3", CFileInfo::eTypeMp3));
  elsewhere->GetFileInfo()->SetSerialNumber(0x7777);
  // Given the id that the lookup for drive C asks for, while the serial is a different one. A
  // search that compared the library's id would find this item in place of `here`.
  elsewhere->GetFileInfo()->SetLibraryVolumeId(0x5150);  // the library's id is no serial
  auto* here = Add(Record(L"C:\\M\\a.mp3", CFileInfo::eTypeMp3));
  here->GetFileInfo()->SetSerialNumber(0x5150);
  auto* remote = Add(Record(L"C:\\N\\b.mp3", CFileInfo::eTypeMp3));
  remote->GetFileInfo()->SetSerialNumber(0x1234);
  // Type 4 is a network drive in Win32. The record is found on drive C although its serial 0x1234
  // is not the drive's.
  remote->GetFileInfo()->SetDriveType(4);
  auto* root = Add(Record(L"C:\\", CFileInfo::eTypeFolder));
  auto* share = Add(Record(L"\\\\server\\share\\c.mp3", CFileInfo::eTypeMp3));
  share->GetFileInfo()->SetSerialNumber(0x5150);
  EXPECT_EQ(list->FindItem(L"c:\\m\\A.mp3"), here);
  // Here the caller names the volume itself, so the same path leads to the other record.
  EXPECT_EQ(list->FindItemInTree(L"C:\\M\\a.mp3", 0x7777), elsewhere);
  EXPECT_EQ(list->FindItem(L"C:\\N\\b.mp3"), remote);
  EXPECT_EQ(list->FindItem(L"C:\\"), root);
  // A share's path asks for no drive: volume 0, which the record is not on.
  EXPECT_EQ(list->FindItem(L"\\\\server\\share\\c.mp3"), nullptr);
  CJorvoBaseListbox::VolumeIdOfPath() = nullptr;
  // Unconnected, every path asks for volume 0.
  EXPECT_EQ(list->FindItem(L"C:\\M\\a.mp3"), nullptr);
}

TEST_F(JorvoListTest, MovingTheCurrentItemTellsTheParentAtOnce) {
  auto* a = Add(Record(L"C:\\M\\a.mp3", CFileInfo::eTypeMp3));
  Add(Record(L"C:\\M\\b.mp3", CFileInfo::eTypeMp3));
  list->SelectItem(a, true, false);
  list->SetCurrentItem(a);
  COV_OVTLCViewItem* moved = list->SelectAdjacentItem(false, false, true);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(std::wstring(moved->GetText()), L"b.mp3");
  // Checked without pumping messages first, so a notice that was merely posted would not be in the
  // vector yet.
  EXPECT_EQ(parent.codes, (std::vector<int>{1}));  // sent, not posted
  // At the end nothing moves and nothing is told.
  list->SelectAdjacentItem(false, false, true);
  EXPECT_EQ(parent.codes.size(), 1u);
}

TEST_F(JorvoListTest, TheListViewKeepsItsMeasuredCells) {
  Add(Record(L"C:\\M\\ein recht langer Name.mp3", CFileInfo::eTypeMp3));
  list->SetViewMode(CJorvoBaseListbox::eModeList);
  // The long name has to widen the cell, so the measured width must be kept after the switch to
  // the list mode.
  const SIZE cell = list->GetView()->GetControl()->GetIconCellSize();
  EXPECT_GT(cell.cx, 50);  // the text's width, not a cell of no width
}

// The cover tip as the list drives it: what was asked, in order.
class RecordingCoverTip : public IListCoverTip {
 public:
  std::vector<std::string> calls;
  CFileInfo* requested = nullptr;
  POINT requestedAt{0, 0};
  int state = eIdle;
  bool pollAgain = false;
  CFileInfo* shown = nullptr;
  HWND polledList = nullptr;
  void Request(CFileInfo* record, POINT screen) override {
    calls.push_back("request");
    requested = record;
    requestedAt = screen;
    state = eRequested;
  }
  int GetState() override { return state; }
  bool HandOver() override {
    calls.push_back("handover");
    state = eHandedOver;
    return true;
  }
  bool Poll(HWND list) override {
    calls.push_back("poll");
    polledList = list;
    // While `pollAgain` is set the state stays handed over and the list is told to keep its timer.
    // Otherwise the requested record becomes the shown one and the answer false lets the timer
    // stop.
    if (!pollAgain) {
      shown = requested;
      state = eIdle;
    }
    return pollAgain;
  }
  void Reset() override {
    calls.push_back("reset");
    state = eIdle;
  }
  bool HideUnlessShowing(CFileInfo* record) override {
    // Leaves no entry in the log when the record is the one on show. The null check matters: with
    // nothing shown, a null record would otherwise count as showing.
    if (record == shown && record != nullptr) return true;
    calls.push_back("hide");
    shown = nullptr;
    return false;
  }
};

class CoverTipListTest : public HoverTest {
 protected:
  void SetUp() override {
    HoverTest::SetUp();
    // Replaces the base fixture's columns with a set that includes the album, the column whose
    // cells bring up the cover tip.
    hover->GetView()->SetColumns(L"0,1,3", L"1,150,150", L"\"\",\"Name\",\"Album\"");
    previous = SetListCoverTip(&tip);
    g_regcommon_SpeedCoverTip = TRUE;
  }
  void TearDown() override {
    // The registered tip is a member of this fixture and goes away with it, so the earlier one is
    // put back before the lists are torn down.
    SetListCoverTip(previous);
    g_regcommon_SpeedCoverTip = TRUE;
    HoverTest::TearDown();
  }
  // The mouse at a cell's point of the view: where the cursor is and what
  // the list's mouse move sees.
  POINT MoveTo(COV_OVTLCViewItem* item, int kind) {
    const POINT client = CellPoint(item, kind);
    POINT screen = client;
    ::ClientToScreen(hover->GetViewHwnd(), &screen);
    ::SetCursorPos(screen.x, screen.y);
    // The list gets the point in both coordinate systems. The real cursor is moved as well,
    // because the timer later checks whether the mouse is still where the request was made.
    hover->TrackCoverTip(screen, client, item);
    return screen;
  }
  RecordingCoverTip tip;
  IListCoverTip* previous = nullptr;
};

using Calls = std::vector<std::string>;

TEST_F(CoverTipListTest, RestingOnAFilesAlbumCellRequestsHandsOverAndPolls) {
  CFileInfo* record = Record(L"C:\\M\\a.mp3", CFileInfo::eTypeMp3, 10, L"Queen");
  auto* song = new CMVFileItem(record);
  ASSERT_TRUE(hover->AddItem(song));
  const POINT at = MoveTo(song, eColAlbum);
  EXPECT_EQ(tip.calls, (Calls{"hide", "request"}));
  EXPECT_EQ(tip.requested, record);
  EXPECT_EQ(tip.requestedAt.x, at.x);
  EXPECT_EQ(tip.requestedAt.y, at.y);
  EXPECT_TRUE(hover->IsCoverTipTimerRunning());
  hover->TrackCoverTip(at, CellPoint(song, eColAlbum), song);  // the same point: nothing new
  EXPECT_EQ(tip.calls.size(), 2u);

  // The first tick finds the state eRequested and the cursor unmoved, so it hands the request
  // over. Later ticks find eHandedOver and poll until the answer is false.
  hover->OnTimer(CJorvoBaseListbox::eTimerCoverTip);
  EXPECT_EQ(tip.calls.back(), "handover");
  EXPECT_TRUE(hover->IsCoverTipTimerRunning());
  tip.pollAgain = true;  // the cover is still on its way
  hover->OnTimer(CJorvoBaseListbox::eTimerCoverTip);
  EXPECT_EQ(tip.calls.back(), "poll");
  EXPECT_EQ(tip.polledList, hover->GetViewHwnd());
  EXPECT_TRUE(hover->IsCoverTipTimerRunning());
  tip.pollAgain = false;
  tip.state = IListCoverTip::eHandedOver;
  hover->OnTimer(CJorvoBaseListbox::eTimerCoverTip);
  EXPECT_EQ(tip.calls, (Calls{"hide", "request", "handover", "poll", "poll"}));
  EXPECT_FALSE(hover->IsCoverTipTimerRunning());
  EXPECT_EQ(tip.shown, record);

  // another point of the shown title keeps the tip without a new request
  tip.calls.clear();
  const POINT client = CellPoint(song, eColAlbum);
  // Three pixels to the right is a new point, but the record under it is already shown, so the tip
  // stays without a hide or a new request.
  hover->TrackCoverTip(POINT{at.x + 3, at.y}, POINT{client.x + 3, client.y}, song);
  EXPECT_TRUE(tip.calls.empty());
}

TEST_F(CoverTipListTest, AMoveBeforeTheTimerOrAnotherCellDropsTheRequest) {
  auto* song = new CMVFileItem(Record(L"C:\\M\\a.mp3", CFileInfo::eTypeMp3, 10, L"Queen"));
  auto* other = new CMVFileItem(Record(L"C:\\M\\b.mp3", CFileInfo::eTypeMp3, 10, L"Abba"));
  auto* folder = new CMVFileItem(Record(L"C:\\M\\Ordner", CFileInfo::eTypeFolder));
  for (CMVFileItem* item : {song, other, folder}) ASSERT_TRUE(hover->AddItem(item));
  // the cursor went elsewhere before the timer: the request goes
  const POINT at = MoveTo(song, eColAlbum);
  ::SetCursorPos(at.x, at.y + 40);
  hover->OnTimer(CJorvoBaseListbox::eTimerCoverTip);
  EXPECT_EQ(tip.calls, (Calls{"hide", "request", "reset"}));
  EXPECT_FALSE(hover->IsCoverTipTimerRunning());

  // a move to the name cell while the request waits: reset, no new request
  tip.calls.clear();
  MoveTo(other, eColAlbum);
  MoveTo(other, eColName);
  // The move to the name cell drops the waiting request, which gives "reset", and then hides
  // whatever is shown. No "request" follows, because that cell has no cover tip.
  EXPECT_EQ(tip.calls, (Calls{"hide", "request", "reset", "hide"}));
  EXPECT_FALSE(hover->IsCoverTipTimerRunning());

  // a folder has no cover; nor has anything with the tips switched off
  tip.calls.clear();
  MoveTo(folder, eColAlbum);
  EXPECT_EQ(tip.calls, (Calls{"hide"}));
  // With the tips switched off the list does not talk to the tip at all; even the "hide" that a
  // folder still causes is absent.
  g_regcommon_SpeedCoverTip = FALSE;
  tip.calls.clear();
  MoveTo(song, eColAlbum);
  EXPECT_TRUE(tip.calls.empty());
  EXPECT_FALSE(hover->IsCoverTipTimerRunning());
}

}  // namespace
