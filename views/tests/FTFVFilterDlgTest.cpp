// The filter panel and its panes: configurations (also hand-edited ones),
// adding, removing and swapping filter kinds, the pane layout, and the
// panes' value lists filled by a real view core on its worker thread.
#include "views/lists/FTFVFilterDlg.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "appgui/OvAPCManagerGUIThread.h"
#include "media/FileInfo.h"
#include "platform/mfc/AfxWin.h"
#include "platform/win32/Windows.h"
#include "views/core/FTFVCore.h"
#include "views/core/FTFVFilter.h"
#include "views/lists/FVFileItem.h"
#include "views/tests/CoreTestSupport.h"
#include "views/tests/FilterDlgTestSupport.h"

namespace {

using views_test::FakeView;
using views_test::PumpPending;
using views_test::PumpUntil;

using filterdlg_test::kAlbum;
using filterdlg_test::kArtist;
using filterdlg_test::kGenre;
using filterdlg_test::kSongs;
using filterdlg_test::SongCore;

// The panel with its message box recorded instead of shown.
class TestPanel : public CFTFVFilterDlg {
 public:
  using CFTFVFilterDlg::CFTFVFilterDlg;
  std::vector<int> messages;

 protected:
  void ShowTooManyFiltersMessage(int maximum) override { messages.push_back(maximum); }
};

struct PanelEvents : IFTFVFilterDlgListener {
  void OnLastFilterRemoved() override { ++lastRemoved; }
  void OnFiltersChanged() override { ++changed; }
  int lastRemoved = 0;
  int changed = 0;
};

// The window's own visible style (the test's parent window is never shown).
bool Shown(HWND window) { return (::GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0; }

class FTFVFilterDlgTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static bool made = false;
    if (!made) made = COvAPCManagerGUIThread::Instance()->CreateMessageWindow();
  }
  void SetUp() override {
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP, 0, 0, 800, 400, nullptr, nullptr));
  }
  void TearDown() override {
    panel.reset();
    core.reset();
    PumpPending();
    if (parent.GetSafeHwnd()) parent.DestroyWindow();
  }

  // A panel over a core with `columns` filter kinds; with `window` the
  // panel and its panes get their windows (301 pixels wide).
  void Make(size_t columns = 3, bool window = false) {
    core.reset(new SongCore(columns));
    panel.reset(new TestPanel(core.get(), &parent));
    panel->AddListener(&events);
    std::vector<CFTFVFilterDefinition*> available;
    for (int i = 0; i < static_cast<int>(columns); ++i) available.push_back(core->GetFilterDefinition(i));
    panel->SetAvailableFilters(available);
    if (window) {
      ASSERT_TRUE(panel->Create(CFTFVFilterDlg::IDD, &parent));
      panel->SetWindowPos(nullptr, 0, 0, 301, 200, SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  CFTFVFilterDefinition* Kind(int id) {
    for (CFTFVFilterDefinition* d : panel->GetAvailableFilters())
      if (d->GetNameId() == id) return d;
    return nullptr;
  }
  std::wstring Configuration() { return std::wstring(static_cast<const wchar_t*>(panel->GetConfiguration())); }
  std::vector<int> LastFlags() {
    std::vector<int> flags;
    for (int i = 0; i < panel->GetShownPaneCount(); ++i) flags.push_back(panel->GetPane(i)->IsLast() ? 1 : 0);
    return flags;
  }
  bool Idle() { return PumpUntil([&] { return core->IsIdle(); }); }
  // The value rows of a pane's list ("text" with its count), All entry first.
  std::vector<std::wstring> Values(int pane) {
    std::vector<std::wstring> out;
    CFTFVFilterListbox* list = panel->GetPane(pane)->GetValueList();
    if (list == nullptr) return out;
    for (int i = 0; i < list->GetElementCount(); ++i)
      if (COV_OVTLCViewItem* row = list->GetItemByIndex(i)) out.emplace_back(static_cast<LPCWSTR>(row->GetText()));
    return out;
  }

  CWnd parent;
  std::unique_ptr<SongCore> core;
  std::unique_ptr<TestPanel> panel;
  PanelEvents events;
};

TEST_F(FTFVFilterDlgTest, ConfigurationTextsAppliedAndReadBack) {
  struct Case {
    const wchar_t* text;
    bool changed;
    const wchar_t* configuration;
    int panes;
  } cases[] = {
      {L"", false, L"", 0},
      {L"33452;59488", true, L"33452;59488", 2},
      {L"33452;59488", false, L"33452;59488", 2},       // the same again changes nothing
      {L"  59490;33452;59488", true, L"59490;33452;59488", 3},
      {L"59488", true, L"59488", 1},
      {L"59490;33452;59488;59490;1", true, L"59490;33452;59488", 3},  // at most three
      {L"1;2;33452", true, L"33452", 1},                 // unknown ids are skipped
      {L"33452;33452;59488", true, L"33452;59488", 2},   // a kind named twice shows once
      {L"abc;;x59488 ;+59490", true, L"59488;59490", 2},  // stray characters are skipped
      {L"99999999999999999999999;33452", true, L"33452", 1},  // too large: no filter
      {L"-33452", false, L"33452", 1},                   // nothing known: no change
      {L"\x01\xFFFF;;;", false, L"33452", 1},
      {L";", false, L"33452", 1},
  };
  Make();
  for (const Case& c : cases) {
    EXPECT_EQ(panel->ApplyConfiguration(c.text), c.changed) << "'" << testing::PrintToString(std::wstring(c.text));
    EXPECT_EQ(Configuration(), c.configuration) << testing::PrintToString(std::wstring(c.text));
    EXPECT_EQ(panel->GetShownPaneCount(), c.panes) << testing::PrintToString(std::wstring(c.text));
    // Only the rightmost pane in use shows the buttons.
    if (c.panes > 0) {
      std::vector<int> expected(static_cast<size_t>(c.panes), 0);
      expected.back() = 1;
      EXPECT_EQ(LastFlags(), expected) << testing::PrintToString(std::wstring(c.text));
    }
  }
  EXPECT_FALSE(panel->ApplyConfiguration(nullptr));
}

TEST_F(FTFVFilterDlgTest, HandEditedConfigurationCannotStallTheReading) {
  Make();
  std::wstring hostile;
  for (int i = 0; i < 20000; ++i) hostile += (i % 3 == 0) ? L"x" : (i % 3 == 1 ? L"-" : L";");
  hostile += L";59488";
  EXPECT_TRUE(panel->ApplyConfiguration(hostile.c_str()));
  EXPECT_EQ(Configuration(), L"59488");
}

TEST_F(FTFVFilterDlgTest, AddingBeyondTheAvailableFiltersShowsTheMessage) {
  Make(2);
  ASSERT_EQ(panel->GetMaximumFilters(), 2);
  panel->AddFilter();
  panel->AddFilter();
  EXPECT_EQ(panel->GetShownPaneCount(), 2);
  EXPECT_TRUE(panel->messages.empty());
  EXPECT_EQ(events.changed, 2);
  EXPECT_EQ(LastFlags(), (std::vector<int>{0, 1}));
  // A new pane has no kind yet: its combo box opens for the user to pick one.
  EXPECT_EQ(panel->GetPane(1)->GetComboOpenCount(), 1);
  panel->AddFilter();
  EXPECT_EQ(panel->messages, (std::vector<int>{2}));
  EXPECT_EQ(panel->GetShownPaneCount(), 2);
  EXPECT_EQ(events.changed, 2);
  // The message text names the maximum.
  EnsureFilterDialogResources();
  wchar_t* text = nullptr;
  const int length = ::LoadStringW(nullptr, CFTFVFilterDlg::IDS_TOO_MANY_FILTERS, reinterpret_cast<LPWSTR>(&text), 0);
  EXPECT_EQ(std::wstring(text, static_cast<size_t>(length)),
            L"Es k\u00f6nnen leider nicht mehr als %i Filter gleichzeitig benutzt werden.");
}

TEST_F(FTFVFilterDlgTest, ChoosingAKindShownInAnotherPaneSwapsTheKinds) {
  Make();
  ASSERT_TRUE(panel->ApplyConfiguration(L"33452;59488"));
  panel->OnFilterChosen(panel->GetPane(1), Kind(kArtist));
  EXPECT_EQ(Configuration(), L"59488;33452");
  EXPECT_EQ(events.changed, 1);
  // The same kind again changes nothing.
  panel->OnFilterChosen(panel->GetPane(1), Kind(kArtist));
  EXPECT_EQ(events.changed, 1);
  // A hidden pane or no choice is ignored.
  panel->OnFilterChosen(panel->GetPane(2), Kind(kGenre));
  panel->OnFilterChosen(panel->GetPane(0), nullptr);
  EXPECT_EQ(Configuration(), L"59488;33452");
  EXPECT_EQ(events.changed, 1);
  // The core was handed the panes' filters in pane order.
  ASSERT_TRUE(Idle());
  const std::vector<CFTFVFilterDefinition*>& active = core->GetActiveFilters();
  ASSERT_GE(active.size(), 2u);
  EXPECT_EQ(active[0]->GetNameId(), kAlbum);
  EXPECT_EQ(active[1]->GetNameId(), kArtist);
}

TEST_F(FTFVFilterDlgTest, AnEmptyPaneTakingAnotherPanesKindLeavesThatPaneToChooseAgain) {
  Make();
  ASSERT_TRUE(panel->ApplyConfiguration(L"33452"));
  panel->AddFilter();
  ASSERT_EQ(panel->GetShownPaneCount(), 2);
  const int opensBefore = panel->GetPane(0)->GetComboOpenCount();
  panel->OnFilterChosen(panel->GetPane(1), Kind(kArtist));
  EXPECT_EQ(panel->GetPane(0)->GetFilter(), nullptr);
  EXPECT_EQ(panel->GetPane(1)->GetFilter(), Kind(kArtist));
  EXPECT_EQ(panel->GetPane(0)->GetComboOpenCount(), opensBefore + 1);
  EXPECT_EQ(Configuration(), L"33452");
}

TEST_F(FTFVFilterDlgTest, RemovingTakesTheRightmostPaneAndTheOnlyPaneGoesToTheListener) {
  Make();
  ASSERT_TRUE(panel->ApplyConfiguration(L"59490;33452;59488"));
  panel->RemoveFilter();
  EXPECT_EQ(panel->GetShownPaneCount(), 2);
  EXPECT_EQ(Configuration(), L"59490;33452");
  EXPECT_EQ(panel->GetPane(2)->GetFilter(), nullptr);
  EXPECT_EQ(LastFlags(), (std::vector<int>{0, 1}));
  EXPECT_EQ(events.changed, 1);
  panel->RemoveFilter();
  EXPECT_EQ(Configuration(), L"59490");
  EXPECT_EQ(events.lastRemoved, 0);
  panel->RemoveFilter();
  EXPECT_EQ(events.lastRemoved, 1);
  EXPECT_EQ(panel->GetShownPaneCount(), 1);
  EXPECT_EQ(Configuration(), L"59490");
  EXPECT_EQ(events.changed, 2);
  // A pane shown again by an add starts without a kind.
  panel->AddFilter();
  EXPECT_EQ(panel->GetPane(1)->GetFilter(), nullptr);
  EXPECT_EQ(Configuration(), L"59490");
}

TEST_F(FTFVFilterDlgTest, PaneSpansOverlapByOnePixel) {
  struct Case {
    int width;
    int count;
    std::vector<std::pair<int, int>> spans;
  } cases[] = {
      {301, 3, {{0, 101}, {100, 201}, {200, 301}}},
      {301, 1, {{0, 301}}},
      {300, 2, {{0, 151}, {150, 300}}},  // 150.5 wide: rounded at both ends
      {100, 3, {{0, 34}, {33, 67}, {66, 100}}},
      {0, 0, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CFTFVFilterDlg::ComputePaneSpans(c.width, c.count, -1), c.spans) << c.width << "/" << c.count;
}

TEST_F(FTFVFilterDlgTest, PanesAreLaidOutAndFilledByTheCore) {
  Make(3, true);
  FakeView view;
  core->AttachContentView(&view);
  ASSERT_TRUE(Idle());
  // No pane is in use yet: all three are hidden.
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(panel->GetPane(i)->GetSafeHwnd(), nullptr);
    EXPECT_FALSE(Shown(panel->GetPane(i)->GetSafeHwnd())) << i;
  }
  ASSERT_TRUE(panel->ApplyConfiguration(L"59490;33452;59488"));
  std::vector<CFTFVFilterDefinition*> list;
  panel->BuildFilterList(list);
  ASSERT_EQ(list.size(), 3u);
  core->AttachFilters(list);
  for (CFTFVFilterDefinition* d : list) d->Release();
  ASSERT_TRUE(Idle());
  const int lefts[] = {0, 100, 200};
  for (int i = 0; i < 3; ++i) {
    HWND pane = panel->GetPane(i)->GetSafeHwnd();
    RECT r{};
    ::GetWindowRect(pane, &r);
    ::MapWindowPoints(nullptr, panel->GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, lefts[i]) << i;
    EXPECT_EQ(r.right - r.left, 101) << i;
    EXPECT_TRUE(Shown(pane)) << i;
  }
  EXPECT_EQ(Values(0), (std::vector<std::wstring>{L"Alle (2 Genres)", L"Pop  (2)", L"Rock  (2)"}));
  EXPECT_EQ(Values(1), (std::vector<std::wstring>{L"Alle (3 K\u00fcnstler)", L"Abba  (1)", L"Beatles  (2)",
                                                   L"Stones  (1)"}));
  // Swapping two kinds swaps what the two panes show.
  panel->OnFilterChosen(panel->GetPane(0), Kind(kArtist));
  ASSERT_TRUE(Idle());
  EXPECT_EQ(Values(0).front(), L"Alle (3 K\u00fcnstler)");
  EXPECT_EQ(Values(1).front(), L"Alle (2 Genres)");
  // The artist value is found whatever its case, and narrows the list.
  EXPECT_TRUE(panel->SelectArtistValue(L"BEATLES"));
  ASSERT_TRUE(Idle());
  EXPECT_EQ(view.Shown().size(), 2u);
  EXPECT_FALSE(panel->SelectArtistValue(L"Nobody"));
  // Resetting selects every pane's first row (the All entries) again.
  panel->ResetSelections();
  ASSERT_TRUE(Idle());
  EXPECT_EQ(view.Shown().size(), kSongs.size());
  // Narrowed to one pane, the pane takes the whole width.
  panel->RemoveFilter();
  panel->RemoveFilter();
  ASSERT_TRUE(Idle());
  RECT r{};
  ::GetWindowRect(panel->GetPane(0)->GetSafeHwnd(), &r);
  EXPECT_EQ(r.right - r.left, 301);
  EXPECT_FALSE(Shown(panel->GetPane(1)->GetSafeHwnd()));
  EXPECT_EQ(Configuration(), L"33452");
  core->DetachContentView();
  ASSERT_TRUE(Idle());
}

}  // namespace
