// The mood playlist dialog headless: what it copies from the settings and
// from the selection, the moods its radios store (alone, or combined with
// the left Ctrl key), the corrections of the list length per unit, what
// every applied change leaves in the settings, both layouts, and the modal
// run that switches between them and ends with OK or Cancel.

#include "playlists/KavrelMoodSelectDlg.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "platform/win32/commctrl/UpDown.h"
#include "playlists/PLGenParameters.h"

namespace {

using Dlg = CKavrelMoodSelectDlg;

// ControlHeld reads this flag and the dialog asks it through SetControlKeyProbe, so a test decides
// whether the Ctrl key counts as held and the real keyboard has no say.
bool g_control = false;
bool ControlHeld() { return g_control; }

// Hands back a bare new record, which the tests pass straight to CFileInfoArray::Add and never
// free themselves. A null title or artist leaves that field unset, which the naming cases depend
// on.
CFileInfo* Record(const wchar_t* path, const wchar_t* title, const wchar_t* artist) {
  auto* record = new CFileInfo();
  record->SetPath(OvOSAL::OvPath(path));
  if (title != nullptr) record->SetTitle(title);
  if (artist != nullptr) record->SetArtist(artist);
  return record;
}

// The map sorts by mood id, so comparisons do not depend on the order in which moods were clicked.
std::map<int, int> Moods(const CPLGenParameters& parameters) {
  std::map<int, int> moods;
  parameters.GetMoods(moods);
  return moods;
}

// A missing control leaves the zeroed buffer as it is and gives an empty string; a text longer
// than 511 characters comes back cut.
std::wstring TextOf(HWND dialog, UINT id) {
  wchar_t text[512] = {};
  ::GetDlgItemTextW(dialog, static_cast<int>(id), text, 512);
  return text;
}

// Reads the control's own style bit. IsWindowVisible would also require a visible parent, so its
// answer would depend on whether the dialog itself is shown.
bool Visible(HWND dialog, UINT id) {
  return (::GetWindowLongW(::GetDlgItem(dialog, static_cast<int>(id)), GWL_STYLE) & WS_VISIBLE) != 0;
}

bool Enabled(HWND dialog, UINT id) { return ::IsWindowEnabled(::GetDlgItem(dialog, static_cast<int>(id))) != FALSE; }

bool Checked(HWND dialog, UINT id) { return ::IsDlgButtonChecked(dialog, static_cast<int>(id)) == BST_CHECKED; }

// Sends the notification alone, without touching the button's check state, and returns once the
// dialog has handled it, so a test can check the result on the next line.
void Click(HWND dialog, UINT id) {
  ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(dialog, static_cast<int>(id))));
}

// The check state has to change before the notification goes out, since a handler that reads the
// button must find the new state, as after a real click.
void Toggle(HWND dialog, UINT id) {
  ::CheckDlgButton(dialog, static_cast<int>(id), Checked(dialog, id) ? BST_UNCHECKED : BST_CHECKED);
  Click(dialog, id);
}

// CB_SETCURSEL changes the selection without notifying the parent, so CBN_SELCHANGE is sent by
// hand; without it the dialog would not learn of the new unit.
void ChooseUnit(HWND dialog, int unit) {
  ::SendDlgItemMessageW(dialog, Dlg::IDC_CB_COUNT_TYPE, CB_SETCURSEL, static_cast<WPARAM>(unit), 0);
  ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(Dlg::IDC_CB_COUNT_TYPE, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(::GetDlgItem(dialog, Dlg::IDC_CB_COUNT_TYPE)));
}

class MoodSelectDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_control = false;
    Dlg::SetControlKeyProbe(&ControlHeld);
  }
  // The probe is static and would outlive the test, so it is taken out again. Some tests destroy
  // their window themselves, hence the check for a live handle before DestroyWindow.
  void TearDown() override {
    Dlg::SetControlKeyProbe(nullptr);
    if (dialog != nullptr && dialog->GetSafeHwnd() != nullptr) dialog->DestroyWindow();
    dialog.reset();
  }
  // Creates the dialog modeless, so the test goes on while it is open. A second call replaces the
  // previous dialog object, which is why loops destroy their window at the end of each pass.
  HWND Open(bool simple, int mode = Dlg::eModeNone, const CFileInfoArray* selection = nullptr) {
    dialog = std::make_unique<Dlg>(&parameters, simple, mode, selection, nullptr);
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and this method has
    // to return a handle.
    EXPECT_TRUE(dialog->Create(Dlg::IDD, nullptr));
    return dialog->GetSafeHwnd();
  }

  // Declared before the dialog, which keeps a pointer to it: members are destroyed in reverse
  // order, so the settings outlive the dialog.
  CPLGenParameters parameters;
  std::unique_ptr<Dlg> dialog;
};

TEST_F(MoodSelectDlgTest, WithoutSelectionCheerfulIsChosenAndTheReferenceIsOff) {
  // A mood that must be gone after opening. With nothing stored beforehand, the comparison below
  // could not show that old moods are cleared.
  parameters.SetMood(PLGEN_MOOD_QUIET, 40);
  HWND d = Open(true);
  EXPECT_EQ(dialog->GetMode(), Dlg::eModeCheerful);
  // The stored moods are cleared first: only cheerful with 100.
  EXPECT_EQ(Moods(parameters), (std::map<int, int>{{PLGEN_MOOD_CHEERFUL, 100}}));
  EXPECT_EQ(parameters.ProgressionRule, 4);
  EXPECT_TRUE(Checked(d, Dlg::IDC_RD_CHEERFUL));
  EXPECT_FALSE(Checked(d, Dlg::IDC_RD_REF_TITLE));
  EXPECT_FALSE(Enabled(d, Dlg::IDC_RD_REF_TITLE));
  EXPECT_FALSE(Enabled(d, Dlg::IDC_STC_TXT4));
  EXPECT_EQ(TextOf(d, Dlg::IDC_STC_TXT4), L"Kein Titel ausgew\u00e4hlt");
  // The reference radio does nothing without a reference.
  Click(d, Dlg::IDC_RD_REF_TITLE);
  EXPECT_EQ(dialog->GetMode(), Dlg::eModeCheerful);
}

TEST_F(MoodSelectDlgTest, AnotherMoodReplacesTheFirstUnlessTheLeftControlKeyIsHeld) {
  HWND d = Open(true);
  Click(d, Dlg::IDC_RD_SAD);
  EXPECT_EQ(Moods(parameters), (std::map<int, int>{{PLGEN_MOOD_SAD, 100}}));
  EXPECT_EQ(dialog->GetMode(), Dlg::eModeSad);
  EXPECT_TRUE(Checked(d, Dlg::IDC_RD_SAD));
  EXPECT_FALSE(Checked(d, Dlg::IDC_RD_CHEERFUL));
  // While the key is held, each click adds its mood with 100 and keeps the others: sad, then
  // cheerful, then excited gives three entries. Once it is released, the next click starts over
  // and leaves quiet alone.
  g_control = true;
  Click(d, Dlg::IDC_RD_CHEERFUL);
  EXPECT_EQ(Moods(parameters), (std::map<int, int>{{PLGEN_MOOD_CHEERFUL, 100}, {PLGEN_MOOD_SAD, 100}}));
  Click(d, Dlg::IDC_RD_EXCITED);
  EXPECT_EQ(Moods(parameters),
            (std::map<int, int>{{PLGEN_MOOD_EXCITED, 100}, {PLGEN_MOOD_CHEERFUL, 100}, {PLGEN_MOOD_SAD, 100}}));
  g_control = false;
  Click(d, Dlg::IDC_RD_QUIET);
  EXPECT_EQ(Moods(parameters), (std::map<int, int>{{PLGEN_MOOD_QUIET, 100}}));
  EXPECT_EQ(parameters.ProgressionRule, 4);
}

TEST_F(MoodSelectDlgTest, OneSelectedTitleIsNamedWithItsArtistAndIsTheReference) {
  struct Case {
    const wchar_t* title;
    const wchar_t* artist;
    std::wstring text;
  };
  const Case cases[] = {
      {L"Lied", L"K\u00fcnstler", L"Lied von K\u00fcnstler"},
      {L"Lied", nullptr, L"Lied"},
      {nullptr, L"K\u00fcnstler", L"song.mp3 von K\u00fcnstler"},
  };
  for (const Case& c : cases) {
    CFileInfoArray selection;
    selection.Add(Record(L"C:\\Musik\\song.mp3", c.title, c.artist));
    parameters.LastRule4Ref = 1;
    HWND d = Open(true, Dlg::eModeNone, &selection);
    EXPECT_EQ(TextOf(d, Dlg::IDC_STC_TXT4), c.text);
    EXPECT_EQ(dialog->GetMode(), Dlg::eModeReference);
    EXPECT_TRUE(Checked(d, Dlg::IDC_RD_REF_TITLE));
    EXPECT_TRUE(Enabled(d, Dlg::IDC_RD_REF_TITLE));
    ASSERT_NE(dialog->GetReferenceFile(), nullptr);
    // Compares pointers: the reference is the selection's own record and not a copy of it.
    EXPECT_EQ(dialog->GetReferenceFile(), selection.GetAt(0));
    // Reference and moods exclude each other here, so a dialog that opens on a reference leaves no
    // mood stored.
    EXPECT_TRUE(Moods(parameters).empty());
    dialog->DestroyWindow();
  }
}

TEST_F(MoodSelectDlgTest, SeveralTitlesAreCountedAndTheFirstAudioEntryIsTheReference) {
  CFileInfoArray selection;
  // The picture comes first on purpose. It counts in the "3 Titel" of the text but is passed over
  // for the reference, which is therefore entry 1 and not entry 0.
  selection.Add(Record(L"C:\\Bilder\\cover.jpg", L"Bild", nullptr));
  selection.Add(Record(L"C:\\Musik\\a.flac", L"A", L"X"));
  selection.Add(Record(L"C:\\Musik\\b.mp3", L"B", L"Y"));
  HWND d = Open(true, Dlg::eModeNone, &selection);
  EXPECT_EQ(TextOf(d, Dlg::IDC_STC_TXT4), L"3 Titel ausgew\u00e4hlt");
  EXPECT_EQ(dialog->GetReferenceFile(), selection.GetAt(1));
  // Choosing the reference after a mood: no progression chosen, rule 0.
  parameters.LastRule4Ref = 0;
  // Choosing a mood first stores rule 4, so the 0 expected at the end can come only from the
  // switch back to the reference.
  Click(d, Dlg::IDC_RD_SAD);
  EXPECT_EQ(parameters.ProgressionRule, 4);
  ::CheckDlgButton(d, Dlg::IDC_RD_SIM_TO_FIRST, BST_UNCHECKED);
  Click(d, Dlg::IDC_RD_REF_TITLE);
  EXPECT_EQ(dialog->GetMode(), Dlg::eModeReference);
  EXPECT_EQ(parameters.ProgressionRule, 0);
}

// The text depends on whether a reference was found, not on the number of entries: two files
// without audio read the same as no selection at all, and the mode falls back to cheerful.
TEST_F(MoodSelectDlgTest, ASelectionWithoutAudioHasNoReference) {
  CFileInfoArray selection;
  selection.Add(Record(L"C:\\Bilder\\cover.jpg", L"Bild", nullptr));
  selection.Add(Record(L"C:\\Filme\\film.avi", L"Film", nullptr));
  HWND d = Open(true, Dlg::eModeNone, &selection);
  EXPECT_EQ(dialog->GetReferenceFile(), nullptr);
  EXPECT_EQ(TextOf(d, Dlg::IDC_STC_TXT4), L"Kein Titel ausgew\u00e4hlt");
  EXPECT_EQ(dialog->GetMode(), Dlg::eModeCheerful);
}

TEST_F(MoodSelectDlgTest, TheSettingsAreShownInTheAdvancedLayout) {
  parameters.Size = 42;
  parameters.SizeUnit = 1;
  // Lengths are stored in milliseconds and shown in minutes: 180000 appears as 3, and the 719999
  // of the next line as 11, because the remainder is dropped and not rounded up to 12.
  parameters.MinTitleLen = 3 * 60000;
  parameters.MaxTitleLen = 11 * 60000 + 59999;  // minutes are whole
  // The maximum's bit is set and the minimum's is not, so the two rows must differ below: the
  // maximum can be edited, while the minimum is disabled but still shows its stored 3.
  parameters.InternFlags = PLGEN_MAX_LENGTH | PLGEN_AVOID_RECENT;
  // The value picks one of the three progression radios; 2 stands for IDC_RD_SIM_TO_PREV_MOOD.
  parameters.LastRule4Ref = 2;
  parameters.LirumMoodRandom = false;
  parameters.IgnoreArtist = true;
  parameters.IgnoreAlbum = false;
  parameters.HasFilterGenre = true;
  parameters.FilterGenre = L"Jazz";
  HWND d = Open(false);
  EXPECT_EQ(TextOf(d, Dlg::IDC_EDT_COUNT), L"42");
  EXPECT_EQ(::SendDlgItemMessageW(d, Dlg::IDC_CB_COUNT_TYPE, CB_GETCURSEL, 0, 0), 1);
  // Seven entries, so the valid units run from 0 to 6.
  EXPECT_EQ(::SendDlgItemMessageW(d, Dlg::IDC_CB_COUNT_TYPE, CB_GETCOUNT, 0, 0), 7);
  EXPECT_EQ(TextOf(d, Dlg::IDC_EDT_MIN), L"3");
  EXPECT_EQ(TextOf(d, Dlg::IDC_EDT_MAX), L"11");
  EXPECT_EQ(::SendDlgItemMessageW(d, Dlg::IDC_SPIN_MAX, UDM_GETPOS32, 0, 0), 11);
  EXPECT_FALSE(Checked(d, Dlg::IDC_CHK_MIN));
  EXPECT_FALSE(Enabled(d, Dlg::IDC_EDT_MIN));
  EXPECT_FALSE(Enabled(d, Dlg::IDC_SPIN_MIN));
  EXPECT_TRUE(Checked(d, Dlg::IDC_CHK_MAX));
  EXPECT_TRUE(Enabled(d, Dlg::IDC_EDT_MAX));
  EXPECT_TRUE(Checked(d, Dlg::IDC_CHK_LAST_PLAYED));
  EXPECT_TRUE(Checked(d, Dlg::IDC_RD_SIM_TO_PREV_MOOD));
  EXPECT_FALSE(Checked(d, Dlg::IDC_RD_SIM_TO_FIRST));
  EXPECT_FALSE(Checked(d, Dlg::IDC_CHK_CHANGE_MOOD_LIST));
  EXPECT_TRUE(Checked(d, Dlg::IDC_CHK_IGNORE_ARTIST));
  EXPECT_FALSE(Checked(d, Dlg::IDC_CHK_IGNORE_ALBUM));
  EXPECT_TRUE(Checked(d, Dlg::IDC_CHK_FILTER_GENRE));
  EXPECT_TRUE(Enabled(d, Dlg::IDC_GENRE));
  EXPECT_EQ(TextOf(d, Dlg::IDC_GENRE), L"Jazz");
  for (UINT id : {Dlg::IDC_BTN_EASY, Dlg::IDC_STC_BOX1, Dlg::IDC_EDT_MIN, Dlg::IDC_GENRE, Dlg::IDC_RD_SIM_TO_PREV})
    EXPECT_TRUE(Visible(d, id)) << id;
  EXPECT_FALSE(Visible(d, Dlg::IDC_BTN_ADVANCE));
  EXPECT_FALSE(dialog->IsSimple());
}

TEST_F(MoodSelectDlgTest, TheSimpleLayoutShowsOnlyTheChoicesTheLengthAndOk) {
  HWND d = Open(true);
  const UINT hidden[] = {Dlg::IDC_BTN_EASY,        Dlg::IDC_STC_BOX1,           Dlg::IDC_STC_BOX2,
                         Dlg::IDC_STC_BOX3,        Dlg::IDC_STC_BOX4,           Dlg::IDC_STC_TXT5,
                         Dlg::IDC_STC_TXT6,        Dlg::IDC_STC_TXT7,           Dlg::IDC_SPIN_MIN,
                         Dlg::IDC_SPIN_MAX,        Dlg::IDC_EDT_MIN,            Dlg::IDC_EDT_MAX,
                         Dlg::IDC_CHK_MIN,         Dlg::IDC_CHK_MAX,            Dlg::IDC_CHK_CHANGE_MOOD_LIST,
                         Dlg::IDC_CHK_LAST_PLAYED, Dlg::IDC_RD_SIM_TO_FIRST,    Dlg::IDC_RD_SIM_TO_PREV,
                         Dlg::IDC_RD_SIM_TO_PREV_MOOD, Dlg::IDC_CHK_IGNORE_ALBUM, Dlg::IDC_CHK_IGNORE_ARTIST,
                         Dlg::IDC_CHK_FILTER_GENRE, Dlg::IDC_GENRE};
  for (UINT id : hidden) EXPECT_FALSE(Visible(d, id)) << id;
  for (UINT id : std::initializer_list<UINT>{Dlg::IDC_RD_REF_TITLE, Dlg::IDC_RD_CHEERFUL, Dlg::IDC_RD_SAD, Dlg::IDC_RD_EXCITED, Dlg::IDC_RD_QUIET,
                  Dlg::IDC_EDT_COUNT, Dlg::IDC_CB_COUNT_TYPE, Dlg::IDC_BTN_OK, static_cast<UINT>(IDCANCEL),
                  Dlg::IDC_BTN_ADVANCE})
    EXPECT_TRUE(Visible(d, id)) << id;
  // The buttons moved up into the dialog, which ends below them.
  RECT client{}, ok{};
  ::GetClientRect(d, &client);
  ::GetWindowRect(::GetDlgItem(d, Dlg::IDC_BTN_OK), &ok);
  // GetWindowRect answers in screen coordinates, while the client rectangle starts at 0,0, so the
  // button's corner is converted before the two are compared.
  POINT bottom{ok.right, ok.bottom};
  ::ScreenToClient(d, &bottom);
  EXPECT_LE(bottom.y, client.bottom);
  // Together with the line before, this puts the button's lower edge in the last 40 pixels of the
  // client area: for a height of 300, anywhere from 261 to 300. A dialog left at its full height
  // would fail here.
  EXPECT_GT(bottom.y, client.bottom - 40);
  RECT box{};
  ::GetWindowRect(::GetDlgItem(d, Dlg::IDC_STC_BOX5), &box);
  // Both rectangles are still in screen coordinates here. A rectangle's bottom lies just outside
  // it, so a button that starts exactly at the box's bottom passes.
  EXPECT_GT(ok.top, box.bottom - 1);
}

TEST_F(MoodSelectDlgTest, AStoredUnitBeyondDataDvdOpensWithTitlesAndTheStoredCount) {
  // The first value past the list's last index, 6. Opening the dialog is enough to write 0 back to
  // the settings; nothing is clicked.
  parameters.SizeUnit = 7;
  parameters.Size = 33;
  HWND d = Open(true);
  EXPECT_EQ(::SendDlgItemMessageW(d, Dlg::IDC_CB_COUNT_TYPE, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(TextOf(d, Dlg::IDC_EDT_COUNT), L"33");
  EXPECT_EQ(parameters.SizeUnit, 0);
}

TEST_F(MoodSelectDlgTest, ANewUnitCorrectsACountOutsideItsRange) {
  struct Case {
    int unit;
    unsigned count;
    unsigned expected;
  };
  // The counts lie on and beyond the limits. A count out of range is not cut to the nearest limit
  // but replaced by a value of the unit's own: for unit 0, 10 and 1000 stay, while 5 and 1001 both
  // become 25; for unit 2, 3999 stays and 4000 becomes 700.
  const Case cases[] = {
      {0, 5, 25},   {0, 1001, 25}, {0, 10, 10},   {0, 1000, 1000}, {1, 5, 80},   {1, 181, 80},  {1, 180, 180},
      {2, 4000, 700}, {2, 3999, 3999}, {2, 1, 1}, {4, 10, 1},      {5, 25, 1},   {6, 25, 1},    {6, 9, 9},
  };
  for (const Case& c : cases) {
    HWND d = Open(true);
    ::SetDlgItemInt(d, Dlg::IDC_EDT_COUNT, c.count, FALSE);
    // The correction runs on the notification, not on a real change of unit, so choosing the unit
    // that is already selected corrects the count too. The settings carry over between passes,
    // which is why the count is typed anew each time.
    ChooseUnit(d, c.unit);
    EXPECT_EQ(TextOf(d, Dlg::IDC_EDT_COUNT), std::to_wstring(c.expected)) << c.unit << " " << c.count;
    EXPECT_EQ(parameters.SizeUnit, c.unit);
    EXPECT_EQ(parameters.Size, static_cast<int>(c.expected));
    dialog->DestroyWindow();
  }
}

TEST_F(MoodSelectDlgTest, EveryChangeIsAppliedToTheSettingsAtOnce) {
  parameters.InternFlags = 0;
  parameters.LastRule4Ref = 0;
  HWND d = Open(false);
  struct Case {
    UINT id;
    std::function<bool(const CPLGenParameters&)> holds;
  };
  const Case cases[] = {
      {Dlg::IDC_CHK_MIN, [](const CPLGenParameters& p) { return (p.InternFlags & PLGEN_MIN_LENGTH) != 0; }},
      {Dlg::IDC_CHK_MAX, [](const CPLGenParameters& p) { return (p.InternFlags & PLGEN_MAX_LENGTH) != 0; }},
      {Dlg::IDC_CHK_LAST_PLAYED, [](const CPLGenParameters& p) { return (p.InternFlags & PLGEN_AVOID_RECENT) != 0; }},
      {Dlg::IDC_CHK_IGNORE_ARTIST, [](const CPLGenParameters& p) { return p.IgnoreArtist; }},
      {Dlg::IDC_CHK_IGNORE_ALBUM, [](const CPLGenParameters& p) { return p.IgnoreAlbum; }},
      {Dlg::IDC_CHK_FILTER_GENRE, [](const CPLGenParameters& p) { return p.HasFilterGenre; }},
  };
  for (const Case& c : cases) {
    // Each switch is compared with its own earlier state, so the defaults of the settings do not
    // matter. The second toggle puts the setting back, and the checks after the loop start from
    // the same state.
    const bool before = c.holds(parameters);
    Toggle(d, c.id);
    EXPECT_NE(c.holds(parameters), before) << c.id;
    Toggle(d, c.id);
    EXPECT_EQ(c.holds(parameters), before) << c.id;
  }
  // The length switches enable their edit and spin; the genre switch its box.
  Toggle(d, Dlg::IDC_CHK_MIN);
  EXPECT_TRUE(Enabled(d, Dlg::IDC_EDT_MIN));
  EXPECT_TRUE(Enabled(d, Dlg::IDC_SPIN_MIN));
  Toggle(d, Dlg::IDC_CHK_MIN);
  EXPECT_FALSE(Enabled(d, Dlg::IDC_EDT_MIN));
  Toggle(d, Dlg::IDC_CHK_FILTER_GENRE);
  EXPECT_TRUE(Enabled(d, Dlg::IDC_GENRE));
  // Minutes: the spin follows the edit; OK stores them in milliseconds.
  ::SetDlgItemInt(d, Dlg::IDC_EDT_MIN, 4, FALSE);
  EXPECT_EQ(::SendDlgItemMessageW(d, Dlg::IDC_SPIN_MIN, UDM_GETPOS32, 0, 0), 4);
  ::SetDlgItemInt(d, Dlg::IDC_EDT_MAX, 61, FALSE);  // out of range: kept
  ::SetDlgItemTextW(d, Dlg::IDC_GENRE, L"Blues");
  ::CheckDlgButton(d, Dlg::IDC_RD_SIM_TO_PREV, BST_CHECKED);
  // Stored at once as 1 although a mood is chosen: the progression for a reference is remembered
  // apart from the rule in force, which stays 4 below.
  Click(d, Dlg::IDC_RD_SIM_TO_PREV);
  EXPECT_EQ(parameters.LastRule4Ref, 1);
  dialog->Apply();
  // Stored although the minimum's switch was turned off again above: the switch and the length are
  // independent settings.
  EXPECT_EQ(parameters.MinTitleLen, 4 * 60000);
  // The 61 is not cut down to some upper limit; the setting still holds its earlier 8 minutes,
  // 480000 milliseconds.
  EXPECT_EQ(parameters.MaxTitleLen, 8 * 60000);
  EXPECT_EQ(parameters.FilterGenre, OvOSAL::OvString(L"Blues"));
  // A mood mode keeps progression by mood whatever radio is set.
  EXPECT_EQ(dialog->GetMode(), Dlg::eModeCheerful);
  EXPECT_EQ(parameters.ProgressionRule, 4);
}

// ---- the modal run ---------------------------------------------------------------------------

std::vector<std::function<void(Dlg&)>> g_steps;
// Index of the next step and, after a run, the number of steps done, which tests compare to see
// that no dialog was missed.
size_t g_next = 0;
HWND g_lastDialog = nullptr;
// Layout and mode of each dialog in the order they opened, noted before its step runs, so the mode
// is the one it opened with and not the one the step chose.
std::vector<bool> g_simpleSeen;
std::vector<int> g_modeSeen;

// Timer callback that the modal loop itself dispatches while RunMoodSelectDialog blocks the test.
// Each tick looks for the topmost mood dialog and runs the next step on it, one step per window.
void CALLBACK Drive(HWND, UINT, UINT_PTR, DWORD) {
  auto* top = dynamic_cast<Dlg*>(COVJorvoDialog::GetTopModalDialog());
  if (top == nullptr || top->GetSafeHwnd() == nullptr || g_next >= g_steps.size()) return;
  // A dialog that has had its step gets no other; the following steps wait until a switch of
  // layout has opened a new window. Otherwise the next tick could run the second step on the first
  // dialog.
  if (top->GetSafeHwnd() == g_lastDialog && ::IsWindow(g_lastDialog)) return;
  g_lastDialog = top->GetSafeHwnd();
  g_simpleSeen.push_back(top->IsSimple());
  g_modeSeen.push_back(top->GetMode());
  // The handle is noted and the index advanced before the step is called, so a tick that arrives
  // while the step is still running cannot start it again.
  g_steps[g_next++](*top);
}

// The script lives in globals because a timer callback gets no pointer of the caller's, so each
// test has to start from cleared ones.
class MoodSelectRunTest : public MoodSelectDlgTest {
 protected:
  void SetUp() override {
    MoodSelectDlgTest::SetUp();
    g_steps.clear();
    g_next = 0;
    g_lastDialog = nullptr;
    g_simpleSeen.clear();
    g_modeSeen.clear();
    // A timer without a window ignores the id passed in and returns a new one, which KillTimer
    // needs later.
    timer = ::SetTimer(nullptr, 0, 20, &Drive);
  }
  // The timer stops first, so no tick can run a step while the base class takes the dialog down.
  // Steps may also hold references to locals of a test that has ended.
  void TearDown() override {
    ::KillTimer(nullptr, timer);
    MoodSelectDlgTest::TearDown();
  }
  UINT_PTR timer = 0;
};

TEST_F(MoodSelectRunTest, SwitchingLayoutsKeepsTheModeAndTheValuesUntilOk) {
  g_steps = {
      [](Dlg& d) {
        Click(d.GetSafeHwnd(), Dlg::IDC_RD_EXCITED);
        ::SetDlgItemInt(d.GetSafeHwnd(), Dlg::IDC_EDT_COUNT, 60, FALSE);
        Click(d.GetSafeHwnd(), Dlg::IDC_BTN_ADVANCE);
      },
      [](Dlg& d) {
        EXPECT_EQ(TextOf(d.GetSafeHwnd(), Dlg::IDC_EDT_COUNT), L"60");
        EXPECT_TRUE(Checked(d.GetSafeHwnd(), Dlg::IDC_RD_EXCITED));
        Toggle(d.GetSafeHwnd(), Dlg::IDC_CHK_IGNORE_ALBUM);
        Click(d.GetSafeHwnd(), Dlg::IDC_BTN_EASY);
      },
      [](Dlg& d) { Click(d.GetSafeHwnd(), Dlg::IDC_BTN_OK); },
  };
  parameters.IgnoreAlbum = false;
  // Blocks through all three dialogs, simple, advanced and simple again, and returns once the last
  // step has clicked OK.
  EXPECT_EQ(Dlg::RunMoodSelectDialog(parameters, nullptr, nullptr), IDOK);
  EXPECT_EQ(g_next, 3u);
  EXPECT_EQ(g_simpleSeen, (std::vector<bool>{true, false, true}));
  // The first entry is cheerful because it was noted before the first step clicked excited; the
  // later dialogs already open with excited.
  EXPECT_EQ(g_modeSeen, (std::vector<int>{Dlg::eModeCheerful, Dlg::eModeExcited, Dlg::eModeExcited}));
  // The mood chosen in the first layout survives the reopenings (each
  // clears the moods and chooses the mode's again).
  EXPECT_EQ(Moods(parameters), (std::map<int, int>{{PLGEN_MOOD_EXCITED, 100}}));
  EXPECT_EQ(parameters.Size, 60);
  EXPECT_TRUE(parameters.IgnoreAlbum);
  EXPECT_EQ(parameters.ProgressionRule, 4);
}

TEST_F(MoodSelectRunTest, CancelEndsTheRunAndLeavesTheAppliedChanges) {
  g_steps = {
      [](Dlg& d) {
        // The mood is in the settings as soon as it is clicked, so Cancel has nothing to take
        // back. Cancel is posted and not sent, so the dialog handles it after the step has
        // returned.
        Click(d.GetSafeHwnd(), Dlg::IDC_RD_QUIET);
        ::PostMessageW(d.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      },
  };
  EXPECT_EQ(Dlg::RunMoodSelectDialog(parameters, nullptr, nullptr), IDCANCEL);
  EXPECT_EQ(g_next, 1u);
  EXPECT_EQ(Moods(parameters), (std::map<int, int>{{PLGEN_MOOD_QUIET, 100}}));
}

// What the program installs at start: the generator's dialog opens over
// the main window it names and the mood-list switch carries the product's
// feature strings 38 and 39; without it the dialog has no owner and the
// switch no names.
CWnd* g_programWindow = nullptr;

TEST_F(MoodSelectRunTest, TheGeneratorsDialogOpensOverTheProgramsWindowWithItsFeatureNames) {
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, L"Static", L"main-window", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr));
  // A global, since the lambda below captures nothing; it points to a local window and is cleared
  // at the end of the test.
  g_programWindow = &owner;
  KavrelMoodProgram program;
  program.mainWindow = []() { return g_programWindow; };
  program.featureString = [](int id) {
    // String 38 brings its own leading blank and 39 has none, yet the label expected below has one
    // blank before each. Any other id would put a question mark in the label.
    return OvOSAL::OvString(id == 38 ? L" Orvel" : id == 39 ? L"Stimmungsliste" : L"?");
  };
  SetKavrelMoodProgram(program);
  HWND seenOwner = nullptr;
  std::wstring seenLabel;
  g_steps = {[&](Dlg& d) {
    // For a popup window with an owner, GetParent returns the owner.
    seenOwner = ::GetParent(d.GetSafeHwnd());
    seenLabel = TextOf(d.GetSafeHwnd(), Dlg::IDC_CHK_CHANGE_MOOD_LIST);
    ::PostMessageW(d.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  }};
  EXPECT_FALSE(RunPLGenMoodDialog(parameters, nullptr));
  EXPECT_EQ(seenOwner, owner.GetSafeHwnd());
  EXPECT_EQ(seenLabel, L"Stimmungen abwechselnd w\u00e4hlen Orvel Stimmungsliste");

  // A default program has neither function. Setting it checks the plain case and also takes the
  // lambdas out again for later tests.
  SetKavrelMoodProgram(KavrelMoodProgram{});
  // The next dialog's window may get the handle of the destroyed one, and Drive would then take it
  // for a dialog already served.
  g_lastDialog = nullptr;
  // Appended and not assigned anew: g_next already stands at 1, so the second step has to be at
  // index 1.
  g_steps.push_back([&](Dlg& d) {
    seenOwner = ::GetParent(d.GetSafeHwnd());
    seenLabel = TextOf(d.GetSafeHwnd(), Dlg::IDC_CHK_CHANGE_MOOD_LIST);
    ::PostMessageW(d.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  EXPECT_FALSE(RunPLGenMoodDialog(parameters, nullptr));
  EXPECT_EQ(seenOwner, nullptr);
  EXPECT_EQ(seenLabel, L"Stimmungen abwechselnd w\u00e4hlen");
  owner.DestroyWindow();
  g_programWindow = nullptr;
}

TEST_F(MoodSelectRunTest, TheGeneratorsDialogAnswersTrueOnlyForOk) {
  CFileInfoArray selection;
  selection.Add(Record(L"C:\\Musik\\song.mp3", L"Lied", L"K\u00fcnstler"));
  g_steps = {[](Dlg& d) {
    EXPECT_EQ(d.GetMode(), Dlg::eModeReference);
    ::PostMessageW(d.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  }};
  EXPECT_TRUE(RunPLGenMoodDialog(parameters, &selection));
  g_lastDialog = nullptr;
  g_steps.push_back([](Dlg& d) { ::PostMessageW(d.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); });
  // An empty selection is none: a mood is chosen.
  CFileInfoArray none;
  EXPECT_FALSE(RunPLGenMoodDialog(parameters, &none));
  // The last entry belongs to the second dialog; the first one opened with the reference.
  EXPECT_EQ(g_modeSeen.back(), Dlg::eModeCheerful);
}

}  // namespace
