// The submission form of a disc, opened modally from its template and
// driven through its controls: the record's data shown, the tracks turned
// with "<<" and ">>", the revision that only counts up, the disc title
// taken from a track, and the warning that leads to the missing field.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appgui/tests/InfoDlgTestSupport.h"
#include "disc/FreedbSubmitDlg.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

using namespace infodlg_test;
using D = CFreedbSubmitDlg;

namespace {

// Drives the submission form with messages sent straight to its box and compares the record it
// fills after DoModal has returned. Press and the text calls are sent, not posted, so a step can
// read the effect in its next line. The dialog gets the caller's record by pointer; the tests
// build one with TwoTracks, change the form, and look at the same record after OK. Warnings land
// in g_warnings through a hook set for the length of a test.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

// Text beyond 255 characters is cut; a missing control gives an empty text.
std::wstring Text(HWND box, int id) {
  wchar_t text[256] = {};
  ::GetDlgItemTextW(box, id, text, 256);
  return text;
}
bool Enabled(HWND box, int id) { return ::IsWindowEnabled(::GetDlgItem(box, id)) != FALSE; }
// Goes to the box's command handler and not to the button, so the handler has finished when this
// returns, and a disabled button would not hold it back.
void Press(HWND box, int id) {
  ::SendMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(box, id)));
}

std::vector<std::wstring> g_warnings;
void Record(const wchar_t* text, CWnd*) { g_warnings.push_back(text); }

// The title and the second track's artist stay empty: the form fills in the first, and the second
// brings the warning.
FreeDBSubmission TwoTracks(int revision) {
  FreeDBSubmission r;
  r.discId = L"0c025803";
  r.revision = revision;
  r.artist = L"Band";
  // The form's choices, separated by commas: index 1 is "misc", and an untouched form stores
  // "rock".
  r.category = L"rock,misc,jazz";
  r.genre = L"Rock";
  r.year = 2001;
  // Artist, title, comment, in this order.
  r.tracks = {{L"Anna", L"Eins", L""}, {L"", L"Zwei", L""}};
  return r;
}

class SubmitDlg : public ::testing::Test {
 protected:
  void SetUp() override {
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    RegisterSkinnedControlsWithDesigner();
    ASSERT_TRUE(main.Make());
    App().m_pMainWnd = &main;
    D::SetWarning(&Record);
    g_warnings.clear();
  }
  void TearDown() override {
    D::SetWarning(nullptr);
    App().m_pMainWnd = nullptr;
    if (main.GetSafeHwnd() != nullptr) main.DestroyWindow();
    Pump();
  }
  COVGUIUtils utils;
  MainWindow main;
};

TEST_F(SubmitDlg, TheTracksTurnAndAMissingArtistLeadsToItsTrackBeforeTheRecordIsFilled) {
  FreeDBSubmission record = TwoTracks(4);
  std::wstring discTitle, revision, discId, count, secondTitle, afterWarningTitle;
  // Each starts as the opposite of what is expected, so a state that was never read fails.
  bool prevFirst = true, nextFirst = false, prevSecond = false, nextSecond = true;
  int trackAfterWarning = -1;
  HWND focusAfterWarning = nullptr, artistEdit = nullptr;
  D dialog(&record, &main);
  main.Script({[&](HWND box) {
                 // The disc has no title: it takes the first track's.
                 discTitle = Text(box, D::IDC_DISC_TITLE);
                 revision = Text(box, D::IDC_EDT_REVISION);
                 discId = Text(box, D::IDC_STC_TXT5);
                 count = Text(box, D::IDC_STC_TXT6);
                 prevFirst = Enabled(box, D::IDC_PREV_TRACK);
                 nextFirst = Enabled(box, D::IDC_NEXT_TRACK);
                 ::SetDlgItemTextW(box, D::IDC_TEXT, L"erster Kommentar");
                 // Turning to the next track must keep the comment just typed; it is looked for in
                 // tracks[0] at the end.
                 Press(box, D::IDC_NEXT_TRACK);
                 secondTitle = Text(box, D::IDC_TTITLE);
                 prevSecond = Enabled(box, D::IDC_PREV_TRACK);
                 nextSecond = Enabled(box, D::IDC_NEXT_TRACK);
                 // Back on the first track, so that OK has to turn to the second by itself.
                 Press(box, D::IDC_PREV_TRACK);
                 ::SendDlgItemMessageW(box, D::IDC_CB_GENRE, CB_SETCURSEL, 1, 0);
                 ::SetDlgItemTextW(box, D::IDC_EDT_REVISION, L"3");
                 // The second track has no artist: OK warns and shows it.
                 Press(box, IDOK);
                 trackAfterWarning = dialog.GetCurrentTrack();
                 afterWarningTitle = Text(box, D::IDC_TTITLE);
                 // Both handles are read while the window lives and compared after it has closed.
                 focusAfterWarning = ::GetFocus();
                 artistEdit = ::GetDlgItem(box, D::IDC_TARTIST);
               },
               [&](HWND box) {
                 ::SetDlgItemTextW(box, D::IDC_TARTIST, L"Gast");
                 // The form still shows the second track, so the artist goes there and this OK
                 // succeeds.
                 Press(box, IDOK);
               }});
  EXPECT_EQ(IDOK, dialog.DoModal());
  EXPECT_FALSE(main.Exhausted());
  EXPECT_EQ(L"Eins", discTitle);
  EXPECT_EQ(L"4", revision);
  EXPECT_EQ(L"0c025803", discId);
  EXPECT_EQ(L"2", count);
  EXPECT_FALSE(prevFirst);
  EXPECT_TRUE(nextFirst);
  EXPECT_EQ(L"Zwei", secondTitle);
  EXPECT_TRUE(prevSecond);
  EXPECT_FALSE(nextSecond);
  // Exactly one entry: the second OK gave no warning.
  EXPECT_EQ((std::vector<std::wstring>{L"Bitte f\u00fcllen Sie alle Felder vollst\u00e4ndig aus."}), g_warnings);
  EXPECT_EQ(1, trackAfterWarning);
  EXPECT_EQ(L"Zwei", afterWarningTitle);
  EXPECT_EQ(artistEdit, focusAfterWarning);
  // The record holds what the form held.
  EXPECT_EQ(L"Eins", record.title);
  EXPECT_EQ(L"misc", record.category);
  EXPECT_EQ(4, record.revision) << "a smaller revision is not taken";
  EXPECT_EQ(2001, record.year);
  EXPECT_EQ(L"erster Kommentar", record.tracks[0].extendedData);
  EXPECT_EQ(L"Gast", record.tracks[1].artist);
}

// A record with revision 4 takes the entered 5. With -1 the field reads "Erste CD" and cannot be
// edited, and the record still holds -1 after OK.
TEST_F(SubmitDlg, AGreaterRevisionIsTakenAndANewOneDiscCannotHaveOne) {
  struct Case {
    int revision;
    const wchar_t* entered;  // null: left as shown
    size_t tracks;
    const wchar_t* shown;
    bool editable;
    int stored;
  } cases[] = {
      {4, L"5", 2, L"4", true, 5},
      {-1, nullptr, 1, L"Erste CD", false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.revision);
    FreeDBSubmission record = TwoTracks(c.revision);
    record.tracks.resize(c.tracks);
    // With an artist in each track, the first OK closes the dialog instead of warning.
    record.tracks[0].artist = L"Anna";
    // tracks[1] exists only in the case with two tracks.
    if (c.tracks > 1) record.tracks[1].artist = L"Bert";
    std::wstring shown;
    bool editable = !c.editable, prev = true, next = true;
    D dialog(&record, &main);
    main.Script({[&](HWND box) {
      shown = Text(box, D::IDC_EDT_REVISION);
      editable = Enabled(box, D::IDC_EDT_REVISION);
      prev = Enabled(box, D::IDC_PREV_TRACK);
      next = Enabled(box, D::IDC_NEXT_TRACK);
      if (c.entered != nullptr) ::SetDlgItemTextW(box, D::IDC_EDT_REVISION, c.entered);
      Press(box, IDOK);
    }});
    EXPECT_EQ(IDOK, dialog.DoModal());
    EXPECT_FALSE(main.Exhausted());
    EXPECT_EQ(std::wstring(c.shown), shown);
    EXPECT_EQ(c.editable, editable);
    // The form opens on the first track, so neither case has a previous one.
    EXPECT_FALSE(prev);
    EXPECT_EQ(c.tracks > 1, next) << "one track: both buttons are off";
    EXPECT_EQ(c.stored, record.revision);
    // No choice was made in the list, so the first category stands.
    EXPECT_EQ(L"rock", record.category);
  }
  EXPECT_TRUE(g_warnings.empty());
}

}  // namespace
