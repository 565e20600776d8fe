// The picture page: what it shows of a picture record, what it writes by
// command, the date split over two pickers, the rating copied whatever the
// command, and the replace buttons.
#include "media/dialogs/ImageInfoPage.h"

#include <gtest/gtest.h>

#include "media/dialogs/tests/SkinnedControls.h"

#include <string>

#include "media/FileInfo.h"
#include "platform/mfc/tests/DialogTestSupport.h"
#include "platform/win32/commctrl/DateTime.h"
#include "skin/controls/DateTime.h"

namespace {

using P = CImageInfoPage;

// Copies the text into a std::wstring, so that EXPECT_EQ compares characters and not pointers.
std::wstring W(const OvOSAL::OvString& s) { return static_cast<const wchar_t*>(s); }

// The value-initialised struct leaves the weekday and the milliseconds at 0; the tests neither set
// nor compare them.
SYSTEMTIME Date(WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD s) {
  SYSTEMTIME t{};
  t.wYear = y;
  t.wMonth = mo;
  t.wDay = d;
  t.wHour = h;
  t.wMinute = mi;
  t.wSecond = s;
  return t;
}

// Supplies the same starting values to the shown record and to the targets of the command test. A
// field that still has one of these values after an apply was therefore not written.
void FillPicture(CFileInfo& r) {
  r.SetPathText(L"C:\\Bilder\\urlaub.jpg");
  r.SetFileType(CFileInfo::eTypePicture);
  r.SetTitle(L"Strand");
  r.SetArtist(L"Anna");
  r.SetAlbum(L"Urlaub");
  r.SetComment(L"Sonne");
  r.SetDate(Date(2024, 7, 14, 18, 30, 5));
  r.GetRating().SetStars(3);
}

// Each test starts with the page created and the filled picture record loaded. Tests that need
// another record call SetFileInfo again on the same page.
class ImageInfoPage : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)mfc_dialog_test::g_headless;
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"Eigenschaften", WS_POPUP | WS_VISIBLE,
                                CRect(0, 0, 480, 520), nullptr, 0));
    ASSERT_TRUE(page.Create(P::IDD, &parent));
    // The record must be filled before it is handed over, as the page shows what it finds at that
    // moment.
    FillPicture(record);
    page.SetFileInfo(&record);
  }
  void TearDown() override {
    page.DestroyWindow();
    parent.DestroyWindow();
  }
  HWND Item(UINT id) const { return ::GetDlgItem(page.GetSafeHwnd(), static_cast<int>(id)); }
  std::wstring Text(UINT id) const { return mfc_dialog_test::TextOf(Item(id)); }
  // Asks the control itself and not the page, so the result is what a user would see. The part the
  // picker does not display is present in the struct too, which is why callers compare only the
  // day fields or only the clock fields.
  SYSTEMTIME Picker(UINT id) const {
    SYSTEMTIME t{};
    ::SendMessageW(Item(id), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&t));
    return t;
  }
  void SetPicker(UINT id, const SYSTEMTIME& t) {
    ::SendMessageW(Item(id), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&t));
  }

  CWnd parent;
  P page;
  CFileInfo record;
};

TEST_F(ImageInfoPage, ShowsThePicturesFieldsDateAndStars) {
  EXPECT_EQ(Text(P::IDC_SONGTITLE), L"Strand");
  EXPECT_EQ(Text(P::IDC_ARTIST), L"Anna");
  EXPECT_EQ(Text(P::IDC_ALBUM), L"Urlaub");
  EXPECT_EQ(Text(P::IDC_COMMENT), L"Sonne");
  // One record date, 2024-07-14 18:30:05, feeds both pickers: the first is checked for the day,
  // the second for hour and minute.
  const SYSTEMTIME day = Picker(P::IDC_CREATION_DATE), clock = Picker(P::IDC_CREATION_TIME);
  EXPECT_EQ(day.wYear, 2024);
  EXPECT_EQ(day.wMonth, 7);
  EXPECT_EQ(day.wDay, 14);
  EXPECT_EQ(clock.wHour, 18);
  EXPECT_EQ(clock.wMinute, 30);
  for (UINT id = P::IDC_STAR_FIRST; id <= P::IDC_STAR_LAST; ++id) {
    EXPECT_NE(page.GetUniButton(id), nullptr) << id;
    // Three stars check the ids FIRST to FIRST + 2 and leave the last two unchecked.
    EXPECT_EQ(page.GetUniButtonCheck(id), id < P::IDC_STAR_FIRST + 3 ? 1 : 0) << id;
  }
  EXPECT_EQ(page.GetRating().GetStars(), 3);
  EXPECT_NE(page.GetUniButton(P::IDC_ALL_DATE), nullptr);
  EXPECT_NE(page.GetUniButton(P::IDC_REPLACE_RATING), nullptr);
  // The layout made the pickers the skinned ones.
  EXPECT_NE(dynamic_cast<COV_DateTimeCtrl*>(CWnd::FromHandlePermanent(Item(P::IDC_CREATION_DATE))), nullptr);
  // The category controls are hidden.
  EXPECT_EQ(::GetWindowLongW(Item(P::IDC_NEW_CATEGORY), GWL_STYLE) & WS_VISIBLE, 0);
}

TEST_F(ImageInfoPage, OkWithUntouchedPickersLeavesTheDateAlone) {
  // A record without a date: the pickers cannot show it and show another day.
  CFileInfo undated;
  undated.SetPathText(L"C:\\Bilder\\ohne.jpg");
  undated.SetFileType(CFileInfo::eTypePicture);
  undated.SetTitle(L"Ohne Datum");
  page.SetFileInfo(&undated);
  ASSERT_TRUE(page.UpdateData(TRUE));
  EXPECT_FALSE(page.IsDateChanged());
  // The answer for IDOK is 1 even though nothing was changed. Whether something changed is told by
  // IsChanged, which stays false here.
  EXPECT_EQ(page.ApplyToFileInfo(&undated, IDOK), 1);
  EXPECT_FALSE(undated.HasDate());
  EXPECT_FALSE(page.IsChanged());
}

TEST_F(ImageInfoPage, ChangingOnlyTheTimeWritesItWithTheSameDay) {
  // The loaded 18:30:05 becomes 09:15:00, while 2024-07-14 has to come from the date picker and
  // not from the 2000-01-01 sent here.
  SetPicker(P::IDC_CREATION_TIME, Date(2000, 1, 1, 9, 15, 0));  // its day part is not read
  ASSERT_TRUE(page.UpdateData(TRUE));
  EXPECT_TRUE(page.IsDateChanged());
  EXPECT_EQ(page.ApplyToFileInfo(&record, IDOK), 1);
  EXPECT_TRUE(page.IsChanged());
  const SYSTEMTIME& d = record.GetDate();
  EXPECT_EQ(d.wYear, 2024);
  EXPECT_EQ(d.wMonth, 7);
  EXPECT_EQ(d.wDay, 14);
  EXPECT_EQ(d.wHour, 9);
  EXPECT_EQ(d.wMinute, 15);
  EXPECT_EQ(d.wSecond, 0);
}

// All edits are made once, then each command is applied to a fresh record, so a row shows exactly
// which of the edited fields that command lets through.
TEST_F(ImageInfoPage, CommandsWriteTheirFields) {
  ::SetWindowTextW(Item(P::IDC_SONGTITLE), L"Meer");
  ::SetWindowTextW(Item(P::IDC_ARTIST), L"");
  ::SetWindowTextW(Item(P::IDC_ALBUM), L"urlaub");  // a change of case counts
  ::SetWindowTextW(Item(P::IDC_COMMENT), L"Sonne");
  // Only the year is compared later: 2023 means the picker's date was written, 2024 means the
  // record kept its own.
  SetPicker(P::IDC_CREATION_DATE, Date(2023, 1, 2, 0, 0, 0));
  ASSERT_TRUE(page.UpdateData(TRUE));
  // The result column is the expected return value: 1 for IDOK, 4510 and the single-field
  // commands, 0 for 4564 and the rating command. IDC_ALL_COMMENT answers 1 although the comment
  // text equals the record's own.
  struct Case {
    UINT command;
    int result;
    const wchar_t *title, *author, *folder;
    WORD year;
  } cases[] = {
      {IDOK, 1, L"Meer", L"", L"urlaub", 2023},
      {4510, 1, L"Meer", L"", L"urlaub", 2023},
      {P::IDC_ALL_ARTIST, 1, L"Strand", L"", L"Urlaub", 2024},
      {P::IDC_ALL_ALBUM, 1, L"Strand", L"Anna", L"urlaub", 2024},
      {P::IDC_ALL_DATE, 1, L"Strand", L"Anna", L"Urlaub", 2023},
      {P::IDC_ALL_COMMENT, 1, L"Strand", L"Anna", L"Urlaub", 2024},
      {4564, 0, L"Strand", L"Anna", L"Urlaub", 2024},
      {P::IDC_REPLACE_RATING, 0, L"Strand", L"Anna", L"Urlaub", 2024},
  };
  for (const Case& c : cases) {
    CFileInfo target;
    FillPicture(target);
    // Differs from the page's three stars, so a 3 afterwards can only have come from the page.
    target.GetRating().SetStars(1);
    EXPECT_EQ(page.ApplyToFileInfo(&target, c.command), c.result) << c.command;
    EXPECT_EQ(W(target.GetTitle()), c.title) << c.command;
    EXPECT_EQ(W(target.GetArtist()), c.author) << c.command;
    EXPECT_EQ(W(target.GetAlbum()), c.folder) << c.command;
    EXPECT_EQ(target.GetDate().wYear, c.year) << c.command;
    // The page's rating reaches every record, whatever the command.
    EXPECT_EQ(target.GetRating().GetStars(), 3) << c.command;
  }
}

TEST_F(ImageInfoPage, AStarClickThenReplaceRatingStillGivesEveryRecordTheRating) {
  HWND star = Item(P::IDC_STAR_FIRST + 4);
  // A WM_COMMAND sent by hand does not toggle the button, so the check is set first, as a real
  // click would have left it.
  page.SetUniButtonCheck(P::IDC_STAR_FIRST + 4, 1, false);
  ::SendMessageW(page.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(P::IDC_STAR_FIRST + 4, BN_CLICKED),
                 reinterpret_cast<LPARAM>(star));
  CFileInfo other;
  // The answer is 0 although the rating does arrive, so the return value must not be read as
  // "nothing was written".
  EXPECT_EQ(page.ApplyToFileInfo(&other, P::IDC_REPLACE_RATING), 0);
  // The offset 4 is the fifth star: five stars, which the rating byte holds as 255.
  EXPECT_EQ(other.GetRating().GetStars(), 5);
  EXPECT_EQ(other.GetRating().GetRatingByte(), 255);
}

TEST_F(ImageInfoPage, AVirtualPictureShowsDisabledStarsAndNoRating) {
  CFileInfo shown;
  FillPicture(shown);
  shown.SetStatusFlags(CFileInfo::eStatusVirtual);
  // The fixture's record has already put three stars on the page, so this load must clear the
  // checks as well as disable the buttons.
  page.SetFileInfo(&shown);
  for (UINT id = P::IDC_STAR_FIRST; id <= P::IDC_STAR_LAST; ++id) {
    EXPECT_FALSE(::IsWindowEnabled(Item(id))) << id;
    EXPECT_EQ(page.GetUniButtonCheck(id), 0) << id;
  }
  EXPECT_EQ(page.GetRating().GetStars(), 0);
  // Nothing of the reset rating reaches a record.
  CFileInfo target;
  // Two stars differ both from the reset 0 and from the three of the shown record, so either one
  // leaking through would be noticed.
  target.GetRating().SetStars(2);
  page.ApplyToFileInfo(&target, IDOK);
  EXPECT_EQ(target.GetRating().GetStars(), 2);
}

// Goes through both states, since a button that was never disabled would pass the second check
// alone.
TEST_F(ImageInfoPage, TheReplaceButtonsFollowTheEditableState) {
  page.EnableReplaceButtons(false);
  for (UINT id : {P::IDC_ALL_ARTIST, P::IDC_ALL_ALBUM, P::IDC_ALL_COMMENT, P::IDC_ALL_DATE})
    EXPECT_FALSE(::IsWindowEnabled(Item(id))) << id;
  EXPECT_TRUE(::IsWindowEnabled(Item(P::IDC_REPLACE_RATING))) << "the rating's button is not among them";
  page.EnableReplaceButtons(true);
  EXPECT_TRUE(::IsWindowEnabled(Item(P::IDC_ALL_DATE)));
}

}  // namespace
