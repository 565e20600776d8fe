// The library page over the shared library core and a library in a private
// Firebird server: its list shows the rows isql-fb reads, the status line
// counts them, a search narrows the rows to those isql-fb finds, clearing
// it brings all back, and the page records its searches as browse entries.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "appgui/KeyToCommandMap.h"
#include "appgui/SkinImages.h"
#include "config/IniFile.h"
#include "mainwindow/ShortcutsMainWindow.h"
#include "navigation/tabs/TabViewDB.h"
#include "views/core/DBVCoreKavrel.h"
#include "views/core/FTFVCoreBrowseInfo.h"
#include "views/lists/FVFilesListbox.h"
#include "views/tests/DBVCoreTestSupport.h"

namespace {

using namespace dbvcore_test;
using views_test::PumpUntil;

// The program's dialog host as far as keys go: the main window's keyboard
// handler with its built-in shortcuts (Page Down and Page Up skip titles).
struct KeysHost final : IJorvoDialogHost {
  KeysHost() {
    COVIniFile none;
    keys.GetKeyToCommandMap()->Load(none, L"Global", true, false);
  }
  void ShowHelpTopic(CCRMHelp&, DWORD, UINT) override {}
  void CloseSplash() override {}
  bool GetSkinIntValues(const wchar_t*, const wchar_t*, std::vector<int>&) override { return false; }
  CKeyboardHandlerBase* GetMainKeyboardHandler() override { return &keys; }
  CMainWindowKeyboardHandler keys;
};

class TabViewDBLibraryTest : public LibraryFixture {
 protected:
  void SetUp() override {
    LibraryFixture::SetUp();
    if (HasFatalFailure()) return;
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP | WS_VISIBLE, 40, 40, 900, 600,
                                nullptr, nullptr));
  }
  void TearDown() override {
    if (page) {
      if (page->GetSafeHwnd() != nullptr) page->DestroyWindow();
      page.reset();
    }
    if (combined) {
      PumpUntil([&] { return combined->GetLibraryCore()->IsIdle(); }, 60000);
      combined.reset();
    }
    if (parent.GetSafeHwnd()) parent.DestroyWindow();
    CSkinImageListMgr::SetErrorReporter(nullptr);
    LibraryFixture::TearDown();
  }
  void MakePage() {
    combined = std::make_unique<CFVCombinedCore>(nullptr, nullptr, new CDBVCoreKavrelSort(reader, relay.Get()));
    page = std::make_unique<CTabViewDB>(combined.get(), combined->GetLibraryCore(), nullptr, &parent);
    ASSERT_TRUE(page->CreatePage(&parent));
    page->MoveWindow(0, 0, 880, 580);
    page->ShowWindow(SW_SHOW);
  }
  bool Idle() {
    return PumpUntil([&] { return combined->GetLibraryCore()->IsIdle(); }, 60000);
  }
  // The list's shown rows by file id: "id|title|artist".
  std::vector<std::string> Rows() {
    std::map<int, std::string> byId;
    CFVFilesListbox* list = page->GetFilesListbox();
    for (CFTFVItem* item = list->NextItem(nullptr); item != nullptr; item = list->NextItem(item)) {
      if (!item->IsVisible()) continue;
      auto* file = static_cast<CFVFileItem*>(item);
      int id = 0;
      file->GetId(id);
      const TFTFVString* artist = file->GetArtist();
      byId[id] = std::to_string(id) + "|" + Narrow(file->GetName()) + "|" +
                 (artist != nullptr ? Narrow(artist->GetText()) : std::string());
    }
    std::vector<std::string> rows;
    for (auto& entry : byId) rows.push_back(entry.second);
    return rows;
  }
  std::string Status() { return Narrow(static_cast<const wchar_t*>(page->GetStatusText())); }
  static std::string CountText(size_t n) { return std::to_string(n) + " Titel"; }

  CWnd parent;
  std::unique_ptr<CFVCombinedCore> combined;
  std::unique_ptr<CTabViewDB> page;
};

TEST_F(TabViewDBLibraryTest, ThePageShowsTheLibraryAndItsCountAndASearchNarrowsIt) {
  WriteRecords(writer, MakeRecords(0, 120));
  MarkAudioTypes();
  ASSERT_NO_FATAL_FAILURE(MakePage());
  ASSERT_TRUE(Idle());
  const std::vector<std::string> all = ShownByIsql();
  ASSERT_GT(all.size(), 60u);
  EXPECT_TRUE(PumpUntil([&] { return Rows() == all; }, 60000));
  EXPECT_EQ(Rows(), all);
  EXPECT_EQ(Status().rfind(CountText(all.size()), 0), 0u) << Status();
  EXPECT_EQ(page->GetListbox(2972), static_cast<CJorvoBaseListbox*>(page->GetFilesListbox()));
  EXPECT_EQ(page->GetListbox(2951), nullptr);

  // Titles with "Rain": isql-fb finds them in the title (artists and albums
  // have no such word).
  const std::vector<std::string> rain =
      Isql(std::string("SELECT F.C_FileID || '|' || COALESCE(F.C_Title, '') || '|' || COALESCE(A.C_Artist, '')") +
           kShownFiles + " AND F.C_Title CONTAINING 'Rain' ORDER BY F.C_FileID");
  ASSERT_FALSE(rain.empty());
  ASSERT_LT(rain.size(), all.size());
  page->SearchFor(L"rain");
  EXPECT_EQ(Narrow(static_cast<const wchar_t*>(page->GetSearchText())), "rain");
  EXPECT_TRUE(PumpUntil([&] { return combined->GetLibraryCore()->IsIdle() && Rows() == rain; }, 60000));
  EXPECT_EQ(Rows(), rain);
  EXPECT_TRUE(PumpUntil([&] { return Status().rfind(CountText(rain.size()), 0) == 0; }, 20000)) << Status() << " / " << rain.size() << " of " << all.size() << " now " << Narrow(static_cast<const wchar_t*>(page->BuildStatusText(page->GetFilesListbox())));

  // The search is recorded as the page's current entry.
  page->Browse(nullptr, false);
  ASSERT_NE(page->GetCurrentBrowseInfo(), nullptr);
  EXPECT_EQ(Narrow(static_cast<const wchar_t*>(page->GetCurrentBrowseInfo()->GetFullText())), "rain");

  page->OnClearSearch();
  EXPECT_TRUE(PumpUntil([&] { return combined->GetLibraryCore()->IsIdle() && Rows() == all; }, 60000));
  EXPECT_EQ(Rows(), all);
  EXPECT_TRUE(PumpUntil([&] { return Status().rfind(CountText(all.size()), 0) == 0; }, 20000)) << Status();
}

TEST_F(TabViewDBLibraryTest, TheViewButtonsSwitchTheListBetweenDetailsAndCovers) {
  WriteRecords(writer, MakeRecords(0, 20));
  MarkAudioTypes();
  ASSERT_NO_FATAL_FAILURE(MakePage());
  ASSERT_TRUE(Idle());
  EXPECT_FALSE(page->GetFilesListbox()->IsCoverMode());
  page->SetViewMode(CTabViewFV::eViewCover);
  EXPECT_EQ(page->GetViewMode(), CTabViewFV::eViewCover);
  EXPECT_TRUE(page->GetFilesListbox()->IsCoverMode());
  EXPECT_NE(page->GetContentView(), nullptr);
  page->SetViewMode(CTabViewFV::eViewList);
  EXPECT_FALSE(page->GetFilesListbox()->IsCoverMode());
  // The filter pane shows above the list and goes again.
  EXPECT_FALSE(page->IsFilterPaneShown());
  page->ToggleFilterPane();
  EXPECT_TRUE(page->IsFilterPaneShown());
  EXPECT_TRUE(page->GetFilterPane().IsWindowVisible());
  page->ToggleFilterPane();
  EXPECT_FALSE(page->IsFilterPaneShown());
}

// After a click into the list the window's keys move the list's focus:
// the arrows by a row, Page Down and Page Up by a page, End and Home to the
// ends; the focused row is the one selected row and is scrolled into view.
TEST_F(TabViewDBLibraryTest, AfterAClickIntoTheListTheKeysMoveItsFocusAndScrollIt) {
  KeysHost host;
  host.keys.SetTargetWindow(&parent);
  host.keys.SetCommandWindow(&parent);
  IJorvoDialogHost* previous = GetJorvoDialogHost();
  SetJorvoDialogHost(&host);
  WriteRecords(writer, MakeRecords(0, 120));
  MarkAudioTypes();
  ASSERT_NO_FATAL_FAILURE(MakePage());
  ASSERT_TRUE(Idle());
  const size_t count = ShownByIsql().size();
  ASSERT_GT(count, 60u);
  ASSERT_TRUE(PumpUntil([&] { return Rows().size() == count; }, 60000));
  CFVFilesListbox* list = page->GetFilesListbox();
  std::vector<COV_OVTLCViewItem*> order;
  for (COV_OVTLCViewItem* i = list->GetChildItem(nullptr); i != nullptr; i = list->GetNextItem(i)) order.push_back(i);
  ASSERT_EQ(order.size(), count);
  HWND control = list->GetViewHwnd();
  ASSERT_NE(control, nullptr);
  RECT client{};
  ::GetClientRect(control, &client);
  RECT firstRow{};
  ASSERT_TRUE(list->GetItemRectInView(order[0], &firstRow));
  const int rowHeight = firstRow.bottom - firstRow.top;
  ASSERT_GT(rowHeight, 0);
  // The rows a page of the list's area holds.
  const RECT& area = list->GetView()->GetViewRect();
  const int perPage = (area.bottom - area.top) / rowHeight;
  ASSERT_GT(perPage, 3);
  ASSERT_LT(static_cast<size_t>(perPage) * 2, count);

  // The list is one of the window's keyboard targets; a click on its first
  // row makes it the active one.
  bool listed = false;
  for (int i = 0; i < host.keys.GetTargetCount(); ++i)
    listed = listed || host.keys.GetTarget(i) == static_cast<CActiveKeyboardTarget*>(list);
  EXPECT_TRUE(listed) << "the library list is no keyboard target of the window";
  const LPARAM at = MAKELPARAM(firstRow.left + 20, (firstRow.top + firstRow.bottom) / 2);
  ::SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, at);
  ::SendMessageW(control, WM_LBUTTONUP, 0, at);
  PumpUntil([] { return false; }, 100);
  EXPECT_EQ(host.keys.GetActiveTarget(), static_cast<CActiveKeyboardTarget*>(list));
  ASSERT_EQ(list->GetCurrentItem(), order[0]);

  auto indexOf = [&](COV_OVTLCViewItem* item) {
    for (size_t i = 0; i < order.size(); ++i)
      if (order[i] == item) return static_cast<int>(i);
    return -1;
  };
  const int last = static_cast<int>(count) - 1;
  struct Step {
    UINT key;
    UINT scan;  // with the extended-key bit of the navigation keys
    int expected;
  };
  const Step steps[] = {
      {VK_DOWN, 0x150, 1},
      {VK_NEXT, 0x151, perPage},
      {VK_NEXT, 0x151, 2 * perPage - 1},
      {VK_PRIOR, 0x149, perPage},
      {VK_UP, 0x148, perPage - 1},
      {VK_END, 0x14F, last},
      {VK_UP, 0x148, last - 1},
      {VK_HOME, 0x147, 0},
  };
  for (const Step& step : steps) {
    page->SendMessage(WM_KEYDOWN, step.key, MAKELPARAM(1, step.scan));
    page->SendMessage(WM_KEYUP, step.key, MAKELPARAM(1, step.scan | 0xC000));
    PumpUntil([] { return false; }, 50);
    COV_OVTLCViewItem* current = list->GetCurrentItem();
    const int index = indexOf(current);
    EXPECT_EQ(index, step.expected) << "key " << step.key;
    // The focused row is the selection and can be seen.
    EXPECT_EQ(list->GetSelectedCount(), 1) << "key " << step.key;
    EXPECT_TRUE(current != nullptr && list->GetView()->IsItemSelected(current)) << "key " << step.key;
    RECT r{};
    ASSERT_TRUE(current != nullptr && list->GetItemRectInView(current, &r));
    EXPECT_GE(r.top, client.top) << "key " << step.key;
    EXPECT_LE(r.bottom, client.bottom) << "key " << step.key;
  }
  SetJorvoDialogHost(previous);
}

// A page made before the library could be read: it shows an empty list and
// asks its source on a timer; once the source answers, the page shows the
// library core's rows, its filter pane serves that core and a search goes
// to it.
TEST_F(TabViewDBLibraryTest, APageMadeBeforeTheLibraryTakesItsCoreOnceTheSourceAnswers) {
  WriteRecords(writer, MakeRecords(0, 40));
  MarkAudioTypes();
  const std::vector<std::string> all = ShownByIsql();
  ASSERT_GT(all.size(), 20u);
  int questions = 0;
  bool ready = false;
  page = std::make_unique<CTabViewDB>(
      [&]() -> CFVCombinedCore* {
        ++questions;
        if (!ready) return nullptr;
        if (!combined)
          combined = std::make_unique<CFVCombinedCore>(nullptr, nullptr, new CDBVCoreKavrelSort(reader, relay.Get()));
        return combined.get();
      },
      nullptr, &parent);
  ASSERT_TRUE(page->CreatePage(&parent));
  page->MoveWindow(0, 0, 880, 580);
  page->ShowWindow(SW_SHOW);
  EXPECT_TRUE(page->IsWaitingForCore());
  EXPECT_EQ(page->GetViewCore(), nullptr);
  EXPECT_TRUE(page->GetFilterPane().GetAvailableFilters().empty());
  // Asked at the set-up and then on the timer.
  EXPECT_TRUE(PumpUntil([&] { return questions >= 3; }, 20000)) << questions;
  EXPECT_EQ(page->GetViewCore(), nullptr);
  EXPECT_EQ(Rows(), std::vector<std::string>());

  ready = true;
  ASSERT_TRUE(PumpUntil([&] { return page->GetViewCore() != nullptr; }, 20000));
  EXPECT_FALSE(page->IsWaitingForCore());
  ASSERT_TRUE(combined);
  EXPECT_EQ(page->GetViewCore(), combined->GetLibraryCore());
  EXPECT_TRUE(PumpUntil([&] { return combined->GetLibraryCore()->IsIdle() && Rows() == all; }, 60000));
  EXPECT_EQ(Rows(), all);
  EXPECT_TRUE(PumpUntil([&] { return Status().rfind(CountText(all.size()), 0) == 0; }, 20000)) << Status();
  // The source is not asked again.
  const int asked = questions;
  PumpUntil([] { return false; }, 3 * CTabViewDB::kCoreRetryMs);
  EXPECT_EQ(questions, asked);

  EXPECT_EQ(page->GetFilterPane().GetCore(), combined->GetLibraryCore());
  EXPECT_EQ(page->GetFilterPane().GetAvailableFilters().size(), 3u);
  page->ToggleFilterPane();
  EXPECT_TRUE(page->IsFilterPaneShown());
  page->ToggleFilterPane();

  const std::vector<std::string> night =
      Isql(std::string("SELECT F.C_FileID || '|' || COALESCE(F.C_Title, '') || '|' || COALESCE(A.C_Artist, '')") +
           kShownFiles + " AND F.C_Title CONTAINING 'Night' ORDER BY F.C_FileID");
  ASSERT_FALSE(night.empty());
  ASSERT_LT(night.size(), all.size());
  page->SearchFor(L"night");
  EXPECT_TRUE(PumpUntil([&] { return combined->GetLibraryCore()->IsIdle() && Rows() == night; }, 60000));
  EXPECT_EQ(Rows(), night);
}

}  // namespace
