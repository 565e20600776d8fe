// The properties dialogs on the headless window manager: what they show of
// a record, what OK, "Einzeltitel" and cancel take into it, the year check
// that keeps the dialog open and the record untouched, the playlist
// dialog's check boxes, the end codes and the remembered position.
#include "media/dialogs/FileProperties.h"

#include <gtest/gtest.h>

#include "media/dialogs/tests/SkinnedControls.h"

#include <string>
#include <vector>

#include "media/FileInfo.h"
#include "platform/mfc/tests/DialogTestSupport.h"
#include "platform/win32/commctrl/ToolTip.h"
#include "skin/controls/ComboBox.h"

namespace {

using namespace mfc_dialog_test;

// Goes through the string's const wchar_t* conversion, so the checks compare and print
// std::wstring contents, not pointers.
std::wstring W(const OvOSAL::OvString& s) { return static_cast<const wchar_t*>(s); }
HWND Item(HWND dialog, UINT id) { return ::GetDlgItem(dialog, static_cast<int>(id)); }
std::wstring ItemText(HWND dialog, UINT id) { return TextOf(Item(dialog, id)); }
void SetText(HWND dialog, UINT id, const wchar_t* text) { ::SetWindowTextW(Item(dialog, id), text); }
// Sends the dialog the notification a clicked button would send its parent, without mouse input or
// a focus change. SendMessageW returns only when the handler has finished, so whatever the command
// sets off, a message box included, happens inside this call.
void Click(HWND dialog, UINT id) {
  ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(dialog, id)));
}

void FillSong(CFileInfo& r) {
  r.SetPathText(L"C:\\Musik\\lied.mp3");
  r.SetFileType(CFileInfo::eTypeMp3);
  r.SetTitle(L"Lied");
  r.SetArtist(L"Anna");
  r.SetAlbum(L"Erstes");
  r.SetComment(L"gut");
  r.SetGenre(L"Rock");
  r.SetYear(1999);
  r.SetBitrate(192000.0f);
}

// The state of a record that the dialogs may change; path, type and bit rate are not part of it.
// The defaulted comparison checks all members at once. Take and the expected values fill it by
// position, so a new member must be added there in the same order.
struct Snapshot {
  std::wstring title, artist, album, comment, genre;
  int year;
  // Kept apart from the genre text because the record has its own flag for a set genre, and
  // applying a genre must set both.
  bool hasGenre;
  bool operator==(const Snapshot&) const = default;
};
Snapshot Take(const CFileInfo& r) {
  return {W(r.GetTitle()), W(r.GetArtist()), W(r.GetAlbum()), W(r.GetComment()), W(r.GetGenre()), r.GetYear(),
          r.HasGenre()};
}

TEST(FileProperties, ShowsTheRecordAndItsBitRate) {
  Owner owner;
  CFileInfo record;
  FillSong(record);
  // The dialog keeps working with this record until it ends, so the record is declared before it
  // and is destroyed after it.
  CFileProperties dialog(&record, owner.wnd(), CFileProperties::IDD_SINGLE);
  // Create opens the dialog without a modal loop: the test can query the controls directly and has
  // to call DestroyWindow itself. The check is an ASSERT because everything below needs the window
  // handle.
  ASSERT_TRUE(dialog.Create(CFileProperties::IDD_SINGLE, owner.wnd()));
  HWND d = dialog.GetSafeHwnd();
  EXPECT_EQ(ItemText(d, CFileProperties::IDC_SONGTITLE), L"Lied");
  EXPECT_EQ(ItemText(d, CFileProperties::IDC_ARTIST), L"Anna");
  EXPECT_EQ(ItemText(d, CFileProperties::IDC_ALBUM), L"Erstes");
  EXPECT_EQ(ItemText(d, CFileProperties::IDC_COMMENT), L"gut");
  EXPECT_EQ(ItemText(d, CFileProperties::IDC_YEAR), L"1999");
  EXPECT_EQ(ItemText(d, CFileProperties::IDC_FILEPATH), L"C:\\Musik\\lied.mp3");
  EXPECT_EQ(ItemText(d, CFileProperties::IDC_BITRATE_DISP), L"192.0 kBit");
  // The genre box lists the standard genres with the record's selected.
  HWND genre = Item(d, CFileProperties::IDC_GENRE);
  EXPECT_GT(::SendMessageW(genre, CB_GETCOUNT, 0, 0), 100);
  const LRESULT at = ::SendMessageW(genre, CB_GETCURSEL, 0, 0);
  // Stops here without a selection, since CB_ERR would otherwise be passed on as the index for
  // CB_GETLBTEXT.
  ASSERT_NE(at, CB_ERR);
  // CB_GETLBTEXT is told no buffer size, so the array has to be large enough for the selected
  // entry and its final zero.
  wchar_t text[64] = {};
  ::SendMessageW(genre, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, L"Rock");
  // The skin's layout made the genre box the dialog's skinned combo box.
  EXPECT_NE(dynamic_cast<COV_ComboBox*>(CWnd::FromHandlePermanent(genre)), nullptr);
  EXPECT_NE(dialog.GetUniButton(IDOK), nullptr);
  EXPECT_NE(dialog.GetUniButton(IDCANCEL), nullptr);
  // The title is selected as a whole and is the field focused first.
  EXPECT_EQ(dialog.GetLastFocusedField(), Item(d, CFileProperties::IDC_SONGTITLE));
  // EM_GETSEL returns the start of the selection in the low word and its end in the high word. For
  // "Lied" that is 0 and 4, the whole text.
  EXPECT_EQ(static_cast<DWORD>(::SendMessageW(Item(d, CFileProperties::IDC_SONGTITLE), EM_GETSEL, 0, 0)),
            static_cast<DWORD>(MAKELONG(0, 4)));
  dialog.DestroyWindow();
}

TEST(FileProperties, WithoutARecordTheFieldsAreEmptyAndTheYearIs1900) {
  Owner owner;
  CFileProperties dialog(nullptr, owner.wnd(), CFileProperties::IDD_SINGLE);
  ASSERT_TRUE(dialog.Create(CFileProperties::IDD_SINGLE, owner.wnd()));
  HWND d = dialog.GetSafeHwnd();
  for (UINT id : {CFileProperties::IDC_SONGTITLE, CFileProperties::IDC_ARTIST, CFileProperties::IDC_ALBUM,
                  CFileProperties::IDC_COMMENT, CFileProperties::IDC_FILEPATH})
    EXPECT_EQ(ItemText(d, id), L"") << id;
  // The year is the one field that is not blank without a record.
  EXPECT_EQ(ItemText(d, CFileProperties::IDC_YEAR), L"1900");
  // OK without a record changes nothing and ends the dialog.
  EXPECT_TRUE(dialog.EndWith(IDOK));
  EXPECT_FALSE(dialog.IsModified());
  dialog.DestroyWindow();
}

TEST(FileProperties, TypedValuesAreTakenOnOk) {
  Owner owner;
  CFileInfo record;
  FillSong(record);
  CFileProperties dialog(&record, owner.wnd(), CFileProperties::IDD_SINGLE);
  // DoModal returns only when the dialog has ended, so the steps are handed over beforehand and
  // run inside its message loop.
  owner.Steps({[&](HWND d) {
    // The title field has the focus with its text selected: typing replaces it.
    ::SetFocus(Item(d, CFileProperties::IDC_SONGTITLE));
    ::SendMessageW(Item(d, CFileProperties::IDC_SONGTITLE), EM_SETSEL, 0, -1);
    // Typed characters go to whichever window has the focus, hence the SetFocus before each Type.
    // SetText below needs no focus because it addresses the control itself.
    hl::Type(L"Neues Lied");
    ::SetFocus(Item(d, CFileProperties::IDC_YEAR));
    ::SendMessageW(Item(d, CFileProperties::IDC_YEAR), EM_SETSEL, 0, -1);
    hl::Type(L"2004");
    SetText(d, CFileProperties::IDC_COMMENT, L"");
    // Return triggers the dialog's OK, so this test covers the keyboard path without sending the
    // button's command.
    Press(VK_RETURN);
  }});
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(W(record.GetTitle()), L"Neues Lied");
  EXPECT_EQ(record.GetYear(), 2004);
  // A cleared field is written as an empty text.
  EXPECT_EQ(W(record.GetComment()), L"");
  EXPECT_EQ(W(record.GetArtist()), L"Anna");
  EXPECT_EQ(W(record.GetGenre()), L"Rock");
  EXPECT_TRUE(dialog.IsModified());
}

TEST(FileProperties, AClickOnTheSkinnedOkButtonTakesTheValues) {
  Owner owner;
  CFileInfo record;
  FillSong(record);
  CFileProperties dialog(&record, owner.wnd(), CFileProperties::IDD_SINGLE);
  // Move, press and release are separate steps, so the message loop gets to run between them and
  // the button sees them one after the other. GetWindowRect gives screen coordinates, and the
  // halved sums are the middle of the button.
  owner.Steps({[&](HWND d) {
    SetText(d, CFileProperties::IDC_ARTIST, L"Berta");
    RECT r{};
    ::GetWindowRect(Item(d, IDOK), &r);
    hl::MouseMove((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  },
  [&](HWND d) {
    RECT r{};
    ::GetWindowRect(Item(d, IDOK), &r);
    hl::MouseButton(VK_LBUTTON, true, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  },
  [&](HWND d) {
    RECT r{};
    ::GetWindowRect(Item(d, IDOK), &r);
    hl::MouseButton(VK_LBUTTON, false, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  },
  [](HWND) {}, [](HWND) {}});
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(W(record.GetArtist()), L"Berta");
}

TEST(FileProperties, ACaseChangeCountsAndAnEmptiedGenreKeepsTheRecordsGenre) {
  Owner owner;
  CFileInfo record;
  FillSong(record);
  CFileProperties dialog(&record, owner.wnd(), CFileProperties::IDD_SINGLE);
  ASSERT_TRUE(dialog.Create(CFileProperties::IDD_SINGLE, owner.wnd()));
  HWND d = dialog.GetSafeHwnd();
  // The result says that the values were accepted, not that something changed: it is true here
  // while IsModified stays false.
  EXPECT_TRUE(dialog.TakeValues(IDOK));
  EXPECT_FALSE(dialog.IsModified()) << "nothing was changed";
  // Differs from "Lied" in case alone; a comparison that ignores case would treat the title as
  // unchanged and not write it.
  SetText(d, CFileProperties::IDC_SONGTITLE, L"LIED");
  ::SendMessageW(Item(d, CFileProperties::IDC_GENRE), CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  // A combo box has a list selection and an edit text. The selection was removed with index -1 and
  // the text is emptied here, so neither can still supply "Rock".
  SetText(d, CFileProperties::IDC_GENRE, L"");
  EXPECT_TRUE(dialog.TakeValues(IDOK));
  EXPECT_TRUE(dialog.IsModified());
  EXPECT_EQ(W(record.GetTitle()), L"LIED");
  // An emptied genre box leaves the old genre in place, unlike the comment field, whose cleared
  // text is written to the record.
  EXPECT_EQ(W(record.GetGenre()), L"Rock");
  dialog.DestroyWindow();
}

TEST(FileProperties, AGenreTheListLacksIsAddedSelectedAndMarksTheRecordsGenreAsSet) {
  Owner owner;
  CFileInfo record;
  FillSong(record);
  // A genre outside the standard list, so the box can select it only after adding it.
  record.SetGenre(L"Krautrock Spezial");
  CFileProperties dialog(&record, owner.wnd(), CFileProperties::IDD_SINGLE);
  ASSERT_TRUE(dialog.Create(CFileProperties::IDD_SINGLE, owner.wnd()));
  HWND genre = Item(dialog.GetSafeHwnd(), CFileProperties::IDC_GENRE);
  const LRESULT at = ::SendMessageW(genre, CB_GETCURSEL, 0, 0);
  ASSERT_NE(at, CB_ERR);
  wchar_t text[64] = {};
  ::SendMessageW(genre, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, L"Krautrock Spezial");
  dialog.DestroyWindow();

  // ApplyGenre writes an unchanged genre too, so a record without one gets it.
  CFileInfo other;
  // The starting point: a new record has no genre, so the flag seen below can only come from
  // ApplyToFileInfo. The dialog's window is already destroyed, so the genre comes from values the
  // dialog holds and not from its controls.
  EXPECT_FALSE(other.HasGenre());
  EXPECT_TRUE(dialog.ApplyToFileInfo(&other, CFileProperties::IDC_REPLACE_GENRE));
  EXPECT_TRUE(other.HasGenre());
  EXPECT_EQ(W(other.GetGenre()), L"Krautrock Spezial");
}

// One rejected year input: the name labels the test case, the text goes into the year field, and
// the message is the one expected in return.
struct BadYear {
  const char* name;
  const wchar_t* text;
  const wchar_t* message;
};
// Two different messages are covered. "12345" is a whole number but lies above 9999, so it gets
// the range message. The empty text and "19x9" are not whole numbers; the latter must not be read
// as 19.
const BadYear kBadYears[] = {
    {"TooLarge", L"12345", L"Geben Sie eine ganze Zahl zwischen 0 und 9999 ein."},
    {"Empty", L"", L"Geben Sie eine ganze Zahl ein."},
    {"NotANumber", L"19x9", L"Geben Sie eine ganze Zahl ein."},
};
// googletest finds this overload through the parameter's namespace and prints the case name in
// place of the struct's raw bytes.
void PrintTo(const BadYear& c, std::ostream* out) { *out << c.name; }

class FilePropertiesBadYear : public ::testing::TestWithParam<BadYear> {};

// The year is checked before anything is taken: the message comes once, the
// dialog stays open with the year focused, and not one field of the record
// changed, whichever command the user chose.
TEST_P(FilePropertiesBadYear, KeepsTheDialogOpenAndTheRecordUntouched) {
  const BadYear& c = GetParam();
  // Both commands take values from the dialog, so both must run the year check first. The casts
  // give the two entries one common type, which the braced list needs.
  for (UINT command : {static_cast<UINT>(IDOK), static_cast<UINT>(CFileProperties::IDC_SINGLE_TRACK)}) {
    Owner owner;
    CFileInfo record;
    FillSong(record);
    const Snapshot before = Take(record);
    // The single track command is tried in the audio CD dialog, OK in the dialog for a single
    // file.
    const UINT idd = command == IDOK ? CFileProperties::IDD_SINGLE : CFileProperties::IDD_AUDIOCD;
    CFileProperties dialog(&record, owner.wnd(), idd);
    // Declared outside the steps so that the caught texts can be read after DoModal, but created
    // inside the first one, since it needs the dialog's handle.
    std::unique_ptr<MessageBoxCatcher> catcher;
    bool stillOpen = false;
    int focus = 0;
    owner.Steps({
        [&](HWND d) {
          // Three other fields get valid new values along with the bad year. If any of them were
          // written before the year is checked, the snapshot comparison at the end would fail.
          SetText(d, CFileProperties::IDC_ARTIST, L"Berta");
          SetText(d, CFileProperties::IDC_ALBUM, L"Zweites");
          SetText(d, CFileProperties::IDC_COMMENT, L"neu");
          SetText(d, CFileProperties::IDC_YEAR, c.text);
          // Must exist before the click: the message box appears while Click is still running, and
          // nothing after that line could catch it in time.
          catcher = std::make_unique<MessageBoxCatcher>(d);
          Click(d, command);
        },
        [&](HWND d) {
          // Runs as a step of its own, after the rejected command has returned, and reads the
          // state the user would be left with.
          stillOpen = ::IsWindowVisible(d) != FALSE;
          focus = FocusId();
          // Ends the loop. DoModal returning IDCANCEL therefore also shows that the first command
          // did not end the dialog with its own code.
          Click(d, IDCANCEL);
        },
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL) << command;
    // The catcher is still null if the first step never ran; the test then stops before using it.
    ASSERT_TRUE(catcher);
    // Compares the whole list, so a missing message fails just as a repeated one does.
    EXPECT_EQ(catcher->texts(), std::vector<std::wstring>{c.message}) << command;
    EXPECT_TRUE(stillOpen) << command;
    EXPECT_EQ(focus, static_cast<int>(CFileProperties::IDC_YEAR)) << command;
    EXPECT_EQ(Take(record), before) << command;
    EXPECT_FALSE(dialog.IsModified()) << command;
  }
}

// The generator makes the case name the last part of the test name, as in "TooLarge". googletest
// accepts only letters, digits and underscores there, and each name once.
INSTANTIATE_TEST_SUITE_P(Cases, FilePropertiesBadYear, ::testing::ValuesIn(kBadYears),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FileProperties, SingleTrackTakesEverythingAndCancelNothing) {
  {
    Owner owner;
    CFileInfo record;
    FillSong(record);
    CFileProperties dialog(&record, owner.wnd(), CFileProperties::IDD_AUDIOCD);
    owner.Steps({[&](HWND d) {
      SetText(d, CFileProperties::IDC_ARTIST, L"Berta");
      // 0 is the lower end of the accepted range and must be stored as a year, not rejected like
      // an empty field.
      SetText(d, CFileProperties::IDC_YEAR, L"0");
      Click(d, CFileProperties::IDC_SINGLE_TRACK);
    }});
    // The end code is the button's control id itself, which lets the caller tell it from IDOK.
    EXPECT_EQ(dialog.DoModal(), static_cast<INT_PTR>(CFileProperties::IDC_SINGLE_TRACK));
    EXPECT_EQ(W(record.GetArtist()), L"Berta");
    EXPECT_EQ(record.GetYear(), 0);
  }
  {
    Owner owner;
    CFileInfo record;
    FillSong(record);
    const Snapshot before = Take(record);
    CFileProperties dialog(&record, owner.wnd(), CFileProperties::IDD_SINGLE);
    owner.Steps({[&](HWND d) {
      SetText(d, CFileProperties::IDC_ARTIST, L"Berta");
      SetText(d, CFileProperties::IDC_YEAR, L"99999");  // not even looked at
      Press(VK_ESCAPE);
    }});
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(Take(record), before);
  }
}

TEST(FileProperties, ApplyWritesTheFieldsOfItsCommand) {
  CFileInfo source;
  FillSong(source);
  // This dialog never gets a window, so ApplyToFileInfo has to work from the values of the source
  // record alone.
  CFileProperties dialog(&source, nullptr, CFileProperties::IDD_SINGLE);
  struct Case {
    UINT command;
    BOOL result;
    Snapshot expected;
  };
  // What a new record looks like, the base for each expected result below.
  const Snapshot empty = Take(CFileInfo());
  // Copies the empty snapshot and changes only what the command may write. A replace command that
  // also touched another field would fail the comparison.
  auto with = [&](auto change) {
    Snapshot s = empty;
    change(s);
    return s;
  };
  const Snapshot all = {L"Lied", L"Anna", L"Erstes", L"gut", L"Rock", 1999, true};
  // OK, previous and next write all fields, and each replace command writes its own. Single track
  // and cancel return FALSE and leave the target alone. For single track this concerns only
  // ApplyToFileInfo: as a button in the dialog it does take the values into the dialog's own
  // record.
  const Case cases[] = {
      {IDOK, TRUE, all},
      {CFileProperties::IDC_PREV_FILE, TRUE, all},
      {CFileProperties::IDC_NEXT_FILE, TRUE, all},
      {CFileProperties::IDC_REPLACE_ARTIST, TRUE, with([](Snapshot& s) { s.artist = L"Anna"; })},
      {CFileProperties::IDC_REPLACE_ALBUM, TRUE, with([](Snapshot& s) { s.album = L"Erstes"; })},
      {CFileProperties::IDC_REPLACE_COMMENT, TRUE, with([](Snapshot& s) { s.comment = L"gut"; })},
      {CFileProperties::IDC_REPLACE_YEAR, TRUE, with([](Snapshot& s) { s.year = 1999; })},
      {CFileProperties::IDC_REPLACE_GENRE, TRUE, with([](Snapshot& s) {
         s.genre = L"Rock";
         // Replacing the genre is the one single-field command that changes two members, the text
         // and the flag.
         s.hasGenre = true;
       })},
      {CFileProperties::IDC_SINGLE_TRACK, FALSE, empty},
      {IDCANCEL, FALSE, empty},
  };
  for (const Case& c : cases) {
    // A new target for each case, so that nothing written by an earlier command can satisfy a
    // later one.
    CFileInfo target;
    EXPECT_EQ(dialog.ApplyToFileInfo(&target, c.command), c.result) << c.command;
    EXPECT_EQ(Take(target), c.expected) << c.command;
  }
  EXPECT_FALSE(dialog.ApplyToFileInfo(nullptr, IDOK));
}

TEST(FileProperties, RunModalEndsWithTheButtonsCodeAndNeedsAWindow) {
  Owner owner;
  CFileInfo record;
  FillSong(record);
  CFileProperties dialog(&record, owner.wnd(), CFileProperties::IDD_AUDIOCD);
  // Without a window RunModal returns IDCANCEL at once instead of entering a loop.
  EXPECT_EQ(dialog.RunModal(owner.wnd()), IDCANCEL) << "no window yet";
  ASSERT_TRUE(dialog.Create(CFileProperties::IDD_AUDIOCD, owner.wnd()));
  HWND d = dialog.GetSafeHwnd();
  // The artist field lost the focus last: the next loop starts there.
  ::SendMessageW(d, WM_COMMAND, MAKEWPARAM(CFileProperties::IDC_ARTIST, EN_KILLFOCUS),
                 reinterpret_cast<LPARAM>(Item(d, CFileProperties::IDC_ARTIST)));
  EXPECT_EQ(dialog.GetLastFocusedField(), Item(d, CFileProperties::IDC_ARTIST));
  // Inside the loop: where the focus is, whether the owner is disabled,
  // then the click that ends the loop.
  int focusInLoop = 0;
  bool ownerDisabledInLoop = false;
  // Two rounds on the same window: ending RunModal must leave the dialog alive, so that it can be
  // run again without another Create.
  for (int round = 0; round < 2; ++round) {
    // A different text in each round, so the second cannot pass on the album stored by the first.
    SetText(d, CFileProperties::IDC_ALBUM, round == 0 ? L"Eins" : L"Zwei");
    // Reset both results, or values left from the first round would hide a second loop that set no
    // focus or did not disable the owner.
    focusInLoop = 0;
    ownerDisabledInLoop = false;
    owner.Steps({[&](HWND) {
      focusInLoop = FocusId();
      ownerDisabledInLoop = !::IsWindowEnabled(owner.hwnd());
      Click(d, CFileProperties::IDC_SINGLE_TRACK);
    }});
    EXPECT_EQ(dialog.RunModal(owner.wnd()), static_cast<int>(CFileProperties::IDC_SINGLE_TRACK)) << round;
    EXPECT_TRUE(dialog.HasOwnModalLoop());
    EXPECT_EQ(focusInLoop, static_cast<int>(CFileProperties::IDC_ARTIST)) << round;
    EXPECT_TRUE(ownerDisabledInLoop) << round;
    // Checked after each round: an owner left disabled would no longer take any input once the
    // dialog is gone.
    EXPECT_TRUE(::IsWindowEnabled(owner.hwnd())) << "the owner is enabled again";
    EXPECT_EQ(W(record.GetAlbum()), round == 0 ? L"Eins" : L"Zwei");
  }
  // Loading another record into the open dialog shows its values.
  CFileInfo next;
  next.SetPathText(L"C:\\Musik\\zwei.mp3");
  next.SetFileType(CFileInfo::eTypeMp3);
  next.SetArtist(L"Carla");
  // Switches the open window to another record. IsModified is false afterwards although the album
  // was changed in both rounds before.
  dialog.ReloadFileInfo(&next);
  EXPECT_EQ(ItemText(d, CFileProperties::IDC_ARTIST), L"Carla");
  EXPECT_FALSE(dialog.IsModified());
  dialog.DestroyWindow();
}

TEST(FileProperties, PlaylistAndPictureRecordsDisableTheGenreAndHideTheBitRate) {
  Owner owner;
  struct Case {
    const wchar_t* path;
    UINT type;
    bool genreEnabled;
    bool bitRateShown;
  } cases[] = {
      {L"C:\\Listen\\beste.m3u", CFileInfo::eTypePlaylist, false, false},
      {L"C:\\Bilder\\cover.jpg", CFileInfo::eTypePicture, true, false},
      {L"C:\\Musik\\lied.mp3", CFileInfo::eTypeMp3, true, true},
  };
  for (const Case& c : cases) {
    CFileInfo record;
    record.SetPathText(c.path);
    record.SetFileType(c.type);
    CPlaylistProperties dialog(&record, owner.wnd());
    ASSERT_TRUE(dialog.Create(CFileProperties::IDD_PLAYLIST, owner.wnd()));
    HWND d = dialog.GetSafeHwnd();
    EXPECT_EQ(::IsWindowEnabled(Item(d, CFileProperties::IDC_GENRE)) != FALSE, c.genreEnabled) << c.type;
    EXPECT_EQ(::IsWindowEnabled(Item(d, CFileProperties::IDC_CHK_GENRE)) != FALSE, c.genreEnabled) << c.type;
    // The dialog itself is not shown: the label's own style tells.
    const LONG style = ::GetWindowLongW(Item(d, CFileProperties::IDC_BITRATE_DISP), GWL_STYLE);
    EXPECT_EQ((style & WS_VISIBLE) != 0, c.bitRateShown) << c.type;
    dialog.DestroyWindow();
  }
}

TEST(PlaylistProperties, TheCheckBoxesTellWhatToReplace) {
  Owner owner;
  CFileInfo record;
  record.SetPathText(L"C:\\Listen\\beste.m3u");
  record.SetFileType(CFileInfo::eTypePlaylist);
  CPlaylistProperties dialog(&record, owner.wnd());
  // The year box is checked without a new year being entered, and the album box along with a new
  // text: a check box reports the user's choice, not whether the field changed.
  owner.Steps({[&](HWND d) {
    SetText(d, CFileProperties::IDC_ALBUM, L"Sammlung");
    ::SendMessageW(Item(d, CFileProperties::IDC_CHK_ALBUM), BM_SETCHECK, BST_CHECKED, 0);
    ::SendMessageW(Item(d, CFileProperties::IDC_CHK_YEAR), BM_SETCHECK, BST_CHECKED, 0);
    Click(d, IDOK);
  }});
  EXPECT_EQ(dialog.DoModal(), IDOK);
  // Read after DoModal has returned and the window is gone, so OK must have copied the check boxes
  // into these members.
  EXPECT_EQ(dialog.m_bAlbum, 1);
  EXPECT_EQ(dialog.m_bYear, 1);
  EXPECT_EQ(dialog.m_bArtist, 0);
  EXPECT_EQ(dialog.m_bComment, 0);
  EXPECT_EQ(dialog.m_bGenre, 0);
  // OK also writes the edited album into the playlist's own record, apart from what the check
  // boxes report.
  EXPECT_EQ(W(record.GetAlbum()), L"Sammlung");
  // The playlist dialog keeps its resource layout: no layout file.
  EXPECT_EQ(dialog.GetLayoutFileName(), nullptr);
}

TEST(FileProperties, AGivenPositionMovesTheDialogAndKeepsItsSize) {
  Owner owner;
  CFileInfo record;
  FillSong(record);
  // The size of a dialog that was given no position, measured first as the reference for the
  // placed one.
  RECT plain{};
  {
    CFileProperties dialog(&record, owner.wnd(), CFileProperties::IDD_SINGLE);
    ASSERT_TRUE(dialog.Create(CFileProperties::IDD_SINGLE, owner.wnd()));
    ::GetWindowRect(dialog.GetSafeHwnd(), &plain);
    dialog.DestroyWindow();
  }
  CFileProperties dialog(&record, owner.wnd(), CFileProperties::IDD_SINGLE);
  // Called before Create, so that the window already has its place when it is first measured.
  dialog.SetPosition(300, 200);
  ASSERT_TRUE(dialog.Create(CFileProperties::IDD_SINGLE, owner.wnd()));
  RECT placed{};
  ::GetWindowRect(dialog.GetSafeHwnd(), &placed);
  EXPECT_EQ(placed.left, 300);
  EXPECT_EQ(placed.top, 200);
  EXPECT_EQ(placed.right - placed.left, plain.right - plain.left);
  EXPECT_EQ(placed.bottom - placed.top, plain.bottom - plain.top);
  // A move is remembered for the next dialog.
  ::SetWindowPos(dialog.GetSafeHwnd(), nullptr, 120, 90, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  // Both start at 0, which is neither the given nor the moved position. GetPosition must return
  // 120 and 90, the place after the move, and not the 300 and 200 set at the start.
  int left = 0, top = 0;
  dialog.GetPosition(left, top);
  EXPECT_EQ(left, 120);
  EXPECT_EQ(top, 90);
  dialog.DestroyWindow();
}

TEST(FileProperties, TheGenreBoxAsksForItsTooltipText) {
  Owner owner;
  CFileInfo record;
  FillSong(record);
  CFileProperties dialog(&record, owner.wnd(), CFileProperties::IDD_SINGLE);
  ASSERT_TRUE(dialog.Create(CFileProperties::IDD_SINGLE, owner.wnd()));
  HWND d = dialog.GetSafeHwnd();
  for (UINT id : {CFileProperties::IDC_GENRE, CFileProperties::IDC_ARTIST}) {
    // Zeroed for each control, so for the artist field an untouched szText is still empty.
    NMTTDISPINFOW info{};
    // No real tooltip is involved: the test fills in the request itself and sends it to the
    // dialog, with the owner window standing in as the sender.
    info.hdr.hwndFrom = owner.hwnd();
    info.hdr.idFrom = reinterpret_cast<UINT_PTR>(Item(d, id));
    info.hdr.code = TTN_NEEDTEXTW;
    // With this flag idFrom holds a window handle, not a control id, so the dialog has to
    // recognise the genre box by its handle.
    info.uFlags = TTF_IDISHWND;
    ::SendMessageW(d, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    if (id == CFileProperties::IDC_GENRE) {
      // Compares addresses: the text has to be placed in the structure's own buffer. That holds 80
      // characters, and the 68 of this sentence fit with their final zero.
      EXPECT_EQ(info.lpszText, info.szText);
      EXPECT_EQ(std::wstring(info.szText),
                L"W\u00e4hlen Sie ein vorhandenes Genre oder geben Sie ein neues Genre ein.");
    } else {
      EXPECT_EQ(info.szText[0], 0) << "only the genre box has this text";
    }
  }
  dialog.DestroyWindow();
}

}  // namespace
