// The choice between several discs of a lookup answer, opened modally from
// its template and the default skin's layout and driven with clicks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appgui/SkinImages.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "disc/FreedbMatchDlg.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

using namespace infodlg_test;
using cdimport::SDiscMatch;

namespace {

// Runs the match dialog modally while queued steps act on it: main.Script takes the lambdas,
// DoModal gives them their turns, and the results are compared after it has returned. The steps
// therefore leave what they saw in locals captured by reference. Row texts come from walking the
// lists item by item, selections go in through SelectItemNotify, and warnings are caught in
// g_warnings by a hook that SetUp installs and TearDown removes. The last test goes through
// cdimport::ChooseInMatchDialog and edits cells. The variable sets the environment before a test
// runs; its 0 keeps a value already set.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

// Each inner list is title, artist, comment, and t[0] to t[2] are read unchecked, so all three
// must be given, empty or not. Genre "Rock" and revision 3 are fixed and come back as the last two
// cells of a disc row.
SDiscMatch Disc(const wchar_t* artist, const wchar_t* album, const wchar_t* comment, int year,
                std::vector<std::vector<const wchar_t*>> tracks) {
  SDiscMatch disc;
  disc.artist = artist;
  disc.album = album;
  disc.extendedData = comment;
  disc.genre = L"Rock";
  disc.year = year;
  disc.revision = 3;
  for (const auto& t : tracks) {
    SAlbumLookupTrack track;
    track.title = t[0];
    track.artist = t[1];
    track.extendedData = t[2];
    disc.tracks.push_back(track);
  }
  return disc;
}

// The rows of a list: each row's cells in column order, joined with "|".
std::vector<std::wstring> Rows(CFreedbMatchListbox* list, std::vector<int> columns) {
  std::vector<std::wstring> rows;
  if (list == nullptr) return rows;
  for (COV_OVTLCViewItem* item = list->GetChildItem(nullptr); item != nullptr; item = list->GetNextItem(item)) {
    std::wstring row;
    for (int column : columns) {
      // Zeroed anew for each column, so no text of the previous cell can be left in it.
      wchar_t cell[128] = {};
      item->GetColumnText(column, cell, 128);
      // The separator depends on text already in the row, so a filled first cell is what keeps
      // later empty cells visible: "Erstes Album|Erste Band||--" has an empty comment between two
      // bars.
      if (!row.empty()) row += L"|";
      row += cell;
    }
    rows.push_back(row);
  }
  return rows;
}

// Selects the row at `index` of the list as a click does (with Ctrl: in
// addition to the selected rows).
void ClickRow(CFreedbMatchListbox* list, int index, bool control = false) {
  COV_OVTLCViewItem* item = list->GetChildItem(nullptr);
  // An index past the last row ends in null, which the assertion below reports; it leaves only
  // this helper, and the calling step goes on.
  for (int i = 0; i < index && item != nullptr; ++i) item = list->GetNextItem(item);
  ASSERT_NE(nullptr, item);
  list->SelectItemNotify(item, true, control);
  Pump();
}

// Global, because the dialog is given a plain function, which cannot capture the fixture.
std::vector<std::wstring> g_warnings;
void RecordWarning(const wchar_t* text, CWnd*) { g_warnings.push_back(text); }

class FreedbMatchDlgTest : public ::testing::Test {
 protected:
  // A failed ASSERT ends SetUp and skips the test body, yet TearDown still runs. The factory is
  // static so that the pointer handed over stays valid beyond this call.
  void SetUp() override {
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    RegisterSkinnedControlsWithDesigner();
    // The lists' icons are no part of these tests.
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    ASSERT_TRUE(main.Make());
    App().m_pMainWnd = &main;
    // The vector outlives a test, so warnings of the previous one would be counted here.
    g_warnings.clear();
    CFreedbMatchDlg::SetWarning(&RecordWarning);
    // Given in another order than their titles': the list sorts by title.
    discs = {Disc(L"Zweite Band", L"Zweites Album", L"vom Band", 1999,
                  {{L"drei", L"", L""}, {L"vier", L"Gast", L"eigener"}}),
             Disc(L"Erste Band", L"Erstes Album", L"", 0, {{L"eins", L"", L""}, {L"zwei", L"", L""}})};
  }
  void TearDown() override {
    CFreedbMatchDlg::SetWarning(nullptr);
    CSkinImageListMgr::SetErrorReporter(nullptr);
    // Cleared before the window goes: main dies with the fixture, the application object does not.
    App().m_pMainWnd = nullptr;
    // If Make failed in SetUp, there may be no window to destroy.
    if (main.GetSafeHwnd() != nullptr) main.DestroyWindow();
    Pump();
  }
  COVGUIUtils utils;
  MainWindow main;
  std::vector<SDiscMatch> discs;
};

// OK is pressed twice: without a selection it warns and the dialog stays, with one row selected it
// closes the dialog. The number of warnings must therefore still be 1 at the end.
TEST_F(FreedbMatchDlgTest, TheSelectedDiscShowsItsTracksAndOkHandsItBack) {
  std::vector<std::wstring> discRows, tracksBefore, tracksOfSecond;
  // 99 is neither 0 nor the expected 1, so a step that never ran shows up.
  size_t warningsBefore = 99;
  CFreedbMatchDlg dialog(discs, &main);
  main.Script({[&](HWND) {
                 // The columns read are album, artist, comment, year, genre and revision, in this
                 // order; a year of 0 is shown as "--".
                 discRows = Rows(dialog.GetDiscList(), {0, 1, 2, 5, 4, 6});
                 tracksBefore = Rows(dialog.GetTrackList(), {0, 1, 2, 3});
                 // Nothing selected: OK warns and the dialog stays.
                 ClickOn(::GetDlgItem(dialog.GetSafeHwnd(), IDOK));
                 Pump();
                 warningsBefore = g_warnings.size();
               },
               [&](HWND) { ClickRow(dialog.GetDiscList(), 1); },
               [&](HWND) {
                 tracksOfSecond = Rows(dialog.GetTrackList(), {0, 1, 2, 3});
                 ClickOn(::GetDlgItem(dialog.GetSafeHwnd(), IDOK));
               }});
  EXPECT_EQ(IDOK, dialog.DoModal());
  EXPECT_FALSE(main.Exhausted());
  EXPECT_EQ((std::vector<std::wstring>{L"Erstes Album|Erste Band||--|Rock|3",
                                       L"Zweites Album|Zweite Band|vom Band|1999|Rock|3"}),
            discRows);
  EXPECT_TRUE(tracksBefore.empty());
  EXPECT_EQ(1u, warningsBefore);
  // A failed count above does not stop the test, so an empty vector must not reach front().
  EXPECT_EQ(std::wstring(L"Bitte markieren Sie nur eine CD in der CD-Liste, die Sie \u00fcbernehmen wollen."),
            g_warnings.empty() ? std::wstring() : g_warnings.front());
  // A track without a comment of its own shows the disc's.
  EXPECT_EQ((std::vector<std::wstring>{L"drei||vom Band|1", L"vier|Gast|eigener|2"}), tracksOfSecond);
  // The second row is the first disc given.
  EXPECT_EQ(0, dialog.GetChosenIndex());
  // An ASSERT, as the lines below dereference the disc.
  ASSERT_NE(nullptr, dialog.GetChosenDisc());
  // The inherited comment is written into the track of the result: given empty, it comes back as
  // "vom Band", while the second track keeps its own.
  EXPECT_EQ(std::wstring(L"vom Band"), std::wstring(dialog.GetChosenDisc()->tracks[0].extendedData));
  EXPECT_EQ(std::wstring(L"eigener"), std::wstring(dialog.GetChosenDisc()->tracks[1].extendedData));
  EXPECT_EQ(1u, g_warnings.size());
}

TEST_F(FreedbMatchDlgTest, TwoSelectedDiscsEmptyTheTracksAndOkWarnsCancelChoosesNone) {
  std::vector<std::wstring> tracksOfOne, tracksOfTwo;
  CFreedbMatchDlg dialog(discs, &main);
  main.Script({[&](HWND) { ClickRow(dialog.GetDiscList(), 0); },
               [&](HWND) {
                 tracksOfOne = Rows(dialog.GetTrackList(), {0, 3});
                 // With Ctrl, row 0 stays selected, which makes two.
                 ClickRow(dialog.GetDiscList(), 1, true);
               },
               [&](HWND) {
                 tracksOfTwo = Rows(dialog.GetTrackList(), {0, 3});
                 // Refused with a warning, so the dialog is still there for the next step to
                 // cancel.
                 ClickOn(::GetDlgItem(dialog.GetSafeHwnd(), IDOK));
               },
               [&](HWND) { ClickOn(::GetDlgItem(dialog.GetSafeHwnd(), IDCANCEL)); }});
  EXPECT_EQ(IDCANCEL, dialog.DoModal());
  EXPECT_FALSE(main.Exhausted());
  // Row 0 is "Erstes Album", the second disc given; column 3 numbers the tracks from 1.
  EXPECT_EQ((std::vector<std::wstring>{L"eins|1", L"zwei|2"}), tracksOfOne);
  EXPECT_TRUE(tracksOfTwo.empty());
  EXPECT_EQ(1u, g_warnings.size());
  EXPECT_EQ(-1, dialog.GetChosenIndex());
  EXPECT_EQ(nullptr, dialog.GetChosenDisc());
}

}  // namespace

namespace {

// The row at `index` of a list.
CMVJorvoItem* Row(CFreedbMatchListbox* list, int index) {
  COV_OVTLCViewItem* item = list->GetChildItem(nullptr);
  for (int i = 0; i < index && item != nullptr; ++i) item = list->GetNextItem(item);
  // A null item gives null here too, so an index past the end and a row of another class look
  // alike to the caller.
  return dynamic_cast<CMVJorvoItem*>(item);
}

// Types `text` into the open cell editor and confirms it with Enter.
void TypeIntoEditor(const wchar_t* text) {
  CColumnEditDlg* editor = CColumnEditDlg::GetCurrent();
  ASSERT_NE(nullptr, editor);
  ::SetDlgItemTextW(editor->GetSafeHwnd(), CColumnEditDlg::IDC_EDIT, text);
  ::SendMessageW(editor->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  Pump();
}

// Three tracks start without a comment and show the disc's. Track 1 gets "live" first and the
// disc's comment is changed afterwards, so the second edit tells a track with its own text from
// those that still follow the disc.
TEST_F(FreedbMatchDlgTest, EditedCellsGoWithTheChosenDiscAndOnlyTheEditedTrackStopsInheriting) {
  // Not const: the dialog's edits are written back into this vector.
  std::vector<SDiscMatch> given = {
      Disc(L"Band", L"Album", L"vom Band", 1999, {{L"a", L"", L""}, {L"b", L"", L""}, {L"c", L"", L""}})};
  std::vector<std::wstring> afterTrackEdit, afterDiscEdit, discRow;
  // Both calls are expected to return false, so the results start as true.
  bool revisionEditor = true, sameCellAgain = true;
  const RECT cell{100, 100, 200, 118};
  main.Script({[&](HWND box) {
                 // The dialog is made inside ChooseInMatchDialog, so the step gets it from its
                 // window handle. FromHandlePermanent makes no temporary object, so the cast sees
                 // the real class or null.
                 auto* dialog = dynamic_cast<CFreedbMatchDlg*>(CWnd::FromHandlePermanent(box));
                 ASSERT_NE(nullptr, dialog);
                 // The selection fills the track list; without it there would be no track row to
                 // edit below.
                 dialog->GetDiscList()->SelectItemNotify(Row(dialog->GetDiscList(), 0), true, false);
                 Pump();
                 ASSERT_TRUE(dialog->GetTrackList()->EditCell(Row(dialog->GetTrackList(), 1), 2, cell));
                 TypeIntoEditor(L"live");
                 afterTrackEdit = Rows(dialog->GetTrackList(), {0, 2});
                 ASSERT_TRUE(dialog->GetDiscList()->EditCell(Row(dialog->GetDiscList(), 0), 2, cell));
                 TypeIntoEditor(L"neu vom Band");
                 afterDiscEdit = Rows(dialog->GetTrackList(), {0, 2});
                 ASSERT_TRUE(dialog->GetDiscList()->EditCell(Row(dialog->GetDiscList(), 0), 5, cell));
                 TypeIntoEditor(L"");
                 discRow = Rows(dialog->GetDiscList(), {0, 2, 5});
                 revisionEditor = dialog->GetDiscList()->EditCell(Row(dialog->GetDiscList(), 0), 6, cell);
                 // Column 5 was the last cell edited in this row, and asking for it again opens no
                 // editor, even with the refused column 6 in between.
                 sameCellAgain = dialog->GetDiscList()->EditCell(Row(dialog->GetDiscList(), 0), 5, cell);
               },
               [&](HWND box) { ClickOn(::GetDlgItem(box, IDOK)); }});
  EXPECT_EQ(0, cdimport::ChooseInMatchDialog(given, &main));
  EXPECT_FALSE(main.Exhausted());
  EXPECT_EQ((std::vector<std::wstring>{L"a|vom Band", L"b|live", L"c|vom Band"}), afterTrackEdit);
  EXPECT_EQ((std::vector<std::wstring>{L"a|neu vom Band", L"b|live", L"c|neu vom Band"}), afterDiscEdit);
  EXPECT_EQ((std::vector<std::wstring>{L"Album|neu vom Band|--"}), discRow) << "an emptied year is 0";
  EXPECT_FALSE(revisionEditor) << "the revision is not edited";
  EXPECT_FALSE(sameCellAgain);
  // The corrections went with the chosen disc; the inheriting tracks carry
  // the disc's comment.
  EXPECT_EQ(0, given[0].year);
  EXPECT_EQ(std::wstring(L"neu vom Band"), std::wstring(given[0].extendedData));
  EXPECT_EQ(std::wstring(L"neu vom Band"), std::wstring(given[0].tracks[0].extendedData));
  EXPECT_EQ(std::wstring(L"live"), std::wstring(given[0].tracks[1].extendedData));
  EXPECT_EQ(std::wstring(L"neu vom Band"), std::wstring(given[0].tracks[2].extendedData));
}

}  // namespace
