// The library page over the shared library core and a library in a private
// Firebird server: its list shows the rows isql-fb reads, the status line
// counts them, a search narrows the rows to those isql-fb finds, clearing
// it brings all back, and the page records its searches as browse entries.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "appgui/SkinImages.h"
#include "navigation/tabs/TabViewDB.h"
#include "views/core/DBVCoreKavrel.h"
#include "views/core/FTFVCoreBrowseInfo.h"
#include "views/lists/FVFilesListbox.h"
#include "views/tests/DBVCoreTestSupport.h"

namespace {

using namespace dbvcore_test;
using views_test::PumpUntil;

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
