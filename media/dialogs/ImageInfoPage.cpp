/*
 * Shows and edits the texts, date and rating of an image record on one page. SetFileInfo copies
 * the record into members and resets the change marks, DoDataExchange moves members to and from
 * the controls, and ApplyToFileInfo writes back what differs, either all fields or the one a
 * replace button names. ApplyToFileInfo works on the members, so a saving exchange must come
 * first. The date takes a longer way: two pickers share m_date, and a remembered picture of what
 * they showed tells a user's change from a date they could not display.
 */
#include "media/dialogs/ImageInfoPage.h"

#include <cstring>
#include <mutex>

#include "media/FileInfo.h"
#include "platform/win32/commctrl/DateTime.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "skin/controls/DateTime.h"

namespace res = sonvera::win32::res;

namespace {

using P = CImageInfoPage;

// Has to run before the page's window is created, since the template is found by its id; the
// constructor takes care of that, and repeated calls do nothing.
void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    constexpr auto& Item = res::ChildControl;
    constexpr DWORD kLabel = SS_LEFT | WS_VISIBLE;
    constexpr DWORD kEdit = ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE;
    constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
    res::Dialog d;
    d.style = WS_CHILD;
    d.cx = 234;
    d.cy = 178;
    d.font = res::DialogFont{8, L"MS Sans Serif", 0, 0, 1};
    // The category controls and the write-back check box are listed without WS_VISIBLE, unlike the
    // others.
    d.items = {
        Item(P::IDC_STC_ALL_FILES, L"Static", L"In allen Dateien", SS_CENTER | WS_VISIBLE, 192, 8, 35, 16),
        Item(P::IDC_STC_TITLE, L"Static", L"Titel:", kLabel, 7, 14, 40, 8),
        Item(P::IDC_SONGTITLE, L"Edit", L"", kEdit, 47, 10, 135, 14),
        Item(P::IDC_STC_CREATED, L"Static", L"Erstellt:", kLabel, 7, 31, 36, 8),
        Item(P::IDC_CREATION_DATE, DATETIMEPICK_CLASSW, L"",
             DTS_SHORTDATEFORMAT | DTS_RIGHTALIGN | WS_TABSTOP | WS_VISIBLE, 47, 28, 72, 14),
        Item(P::IDC_CREATION_TIME, DATETIMEPICK_CLASSW, L"", DTS_TIMEFORMAT | DTS_RIGHTALIGN | WS_TABSTOP | WS_VISIBLE,
             124, 28, 59, 14),
        Item(P::IDC_ALL_DATE, L"Button", L"Ersetzen", kButton, 192, 28, 35, 15),
        Item(P::IDC_STC_COMMENT, L"Static", L"Text im Bild:", kLabel, 7, 48, 40, 16),
        Item(P::IDC_COMMENT, L"Edit", L"", kEdit, 47, 46, 136, 14),
        Item(P::IDC_ALL_COMMENT, L"Button", L"Ersetzen", kButton, 192, 46, 35, 15),
        Item(P::IDC_STC_AUTHOR, L"Static", L"Autor:", kLabel, 7, 68, 38, 8),
        Item(P::IDC_ARTIST, L"Edit", L"", kEdit, 47, 64, 136, 14),
        Item(P::IDC_ALL_ARTIST, L"Button", L"Ersetzen", kButton, 192, 64, 35, 15),
        Item(P::IDC_STC_FOLDER, L"Static", L"Ordner:", kLabel, 7, 86, 40, 8),
        Item(P::IDC_ALBUM, L"Edit", L"", kEdit, 47, 82, 136, 14),
        Item(P::IDC_ALL_ALBUM, L"Button", L"Ersetzen", kButton, 192, 82, 35, 15),
        Item(P::IDC_STC_RATING, L"Static", L"Rating:", kLabel, 7, 100, 24, 8),
        Item(P::IDC_NO_RATING, L"Static", L"Keine Bewertung", kLabel, 125, 100, 55, 8),
        Item(P::IDC_REPLACE_RATING, L"Button", L"Ersetzen", kButton, 192, 99, 35, 12),
        Item(P::IDC_STC_CATEGORIES, L"Static", L"Kategorien:", SS_LEFT, 7, 114, 37, 10),
        Item(P::IDC_REPLACE_CATEGORIES, L"Button", L"Ersetzen", BS_PUSHBUTTON, 192, 113, 35, 15),
        Item(P::IDC_NEW_CATEGORY, L"Button", L"Neu", BS_PUSHBUTTON, 5, 126, 41, 14),
        Item(P::IDC_CHECK_WRITEBACK, L"Button", L"Ver\u00e4nderte Informationen auch in die Datei schreiben",
             BS_AUTOCHECKBOX | BS_MULTILINE, 8, 156, 217, 18),
    };
    // Stars stand 15 units apart and are 11 wide: the first at x 47, the third at 47 + 15 * 2 =
    // 77. The ids must be consecutive, because position and click handling both rely on the range.
    for (UINT id = P::IDC_STAR_FIRST; id <= P::IDC_STAR_LAST; ++id)
      d.items.push_back(Item(id, L"Button", L"*", BS_AUTOCHECKBOX | BS_PUSHLIKE | WS_VISIBLE,
                             static_cast<short>(47 + 15 * (id - P::IDC_STAR_FIRST)), 99, 11, 10));
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(P::IDD), 0, res::BuildDialogTemplate(d));
  });
}

// The record's text, or none when it has no such field or an empty one.
bool Present(bool has, const OvOSAL::OvString& value) { return has && !value.IsEmpty(); }

// Written when the user emptied a field the record has, or typed a text the
// record lacks or has otherwise (exactly, case counts).
bool TakeText(const CString& edited, bool has, const OvOSAL::OvString& value) {
  const bool present = Present(has, value);
  // An emptied edit is a change only if there was a text to remove; a field that is present but
  // empty counts as absent.
  if (edited.IsEmpty()) return present;
  // With "Berlin" in the record, "Berlin" is not written but "berlin" is. Where the record has no
  // text, whatever was typed is written.
  return !present || std::wcscmp(static_cast<LPCWSTR>(edited), static_cast<const wchar_t*>(value)) != 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(CImageInfoPage, CInfoPageWithCategoryListbox)
  ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

CImageInfoPage::CImageInfoPage(CWnd* pParent)
    : CInfoPageWithCategoryListbox(IDD, pParent),
      CRatingDlgHandler(this),
      m_pTime(std::make_unique<COV_DateTimeCtrl>()),
      m_pDate(std::make_unique<COV_DateTimeCtrl>()) {
  RegisterTemplate();
  SetHelpTopicName(L"InfoPage_Image");
  m_nIDHelp = IDD;
}

CImageInfoPage::~CImageInfoPage() = default;

void CImageInfoPage::MapLayoutControls() {
  // The strings are the names used for the layout and do not always match the constants:
  // "IDC_ALL_RATING" stands for IDC_REPLACE_RATING and "IDC_STC_NO_RATING" for IDC_NO_RATING.
  // Renaming one side does not rename the other.
  static const struct {
    const wchar_t* name;
    UINT id;
  } kNames[] = {
      {L"IDC_STC_ALL_FILES", IDC_STC_ALL_FILES}, {L"IDC_STC_TITLE", IDC_STC_TITLE},
      {L"IDC_SONGTITLE", IDC_SONGTITLE},         {L"IDC_STC_CREATED", IDC_STC_CREATED},
      {L"IDC_ALL_DATE", IDC_ALL_DATE},           {L"IDC_STC_COMMENT", IDC_STC_COMMENT},
      {L"IDC_COMMENT", IDC_COMMENT},             {L"IDC_ALL_COMMENT", IDC_ALL_COMMENT},
      {L"IDC_STC_AUTHOR", IDC_STC_AUTHOR},       {L"IDC_ARTIST", IDC_ARTIST},
      {L"IDC_ALL_ARTIST", IDC_ALL_ARTIST},       {L"IDC_STC_FOLDER", IDC_STC_FOLDER},
      {L"IDC_ALBUM", IDC_ALBUM},                 {L"IDC_ALL_ALBUM", IDC_ALL_ALBUM},
      {L"IDC_STC_RATING", IDC_STC_RATING},       {L"IDC_RATING_0", IDC_STAR_FIRST},
      {L"IDC_RATING_1", IDC_STAR_FIRST + 1},     {L"IDC_RATING_2", IDC_STAR_FIRST + 2},
      {L"IDC_RATING_3", IDC_STAR_FIRST + 3},     {L"IDC_RATING_4", IDC_STAR_FIRST + 4},
      {L"IDC_STC_NO_RATING", IDC_NO_RATING},     {L"IDC_ALL_RATING", IDC_REPLACE_RATING},
      {L"IDC_CHECK_WRITEBACK", IDC_CHECK_WRITEBACK},
  };
  for (const auto& n : kNames) RegisterControl(n.name, static_cast<int>(n.id), nullptr, nullptr);
  // Only the two pickers are registered with control objects; m_pDate and m_pTime keep owning
  // them.
  RegisterControl(L"IDC_CREATION_DATE", IDC_CREATION_DATE, m_pDate.get(), nullptr);
  RegisterControl(L"IDC_CREATION_TIME", IDC_CREATION_TIME, m_pTime.get(), nullptr);
}

BOOL CImageInfoPage::OnInitDialog() {
  CInfoPageWithCategoryListbox::OnInitDialog();
  UpdateData(FALSE);
  // Applies a state that was requested before the window existed, when EnableReplaceButtons could
  // only store it.
  EnableReplaceButtons(m_bReplaceButtons != 0);
  return TRUE;
}

void CImageInfoPage::EnableReplaceButtons(bool enable) {
  // Stored before the window test so that OnInitDialog can catch up later.
  m_bReplaceButtons = enable ? 1 : 0;
  if (GetSafeHwnd() == nullptr) return;
  // Ids without a control on this page are skipped, so the list may name more buttons than the
  // template holds. CFileProperties uses 4562 to 4565 and 4567 for its replace boxes.
  for (UINT id : {4562u, 4563u, 4564u, 4567u, 4565u, static_cast<UINT>(IDC_REPLACE_CATEGORIES), 5041u})
    if (HWND button = ::GetDlgItem(GetSafeHwnd(), static_cast<int>(id))) ::EnableWindow(button, enable ? TRUE : FALSE);
}

// A null record clears the change marks but leaves the fields as they were; the window is
// refreshed either way.
int CImageInfoPage::SetFileInfo(CFileInfo* record) {
  m_bChanged = 0;
  // Without this reset, a date edited for the previous record could be written into the next one.
  m_bDateChanged = 0;
  if (record != nullptr) {
    m_strFolder = record->HasAlbum() ? static_cast<const wchar_t*>(record->GetAlbum()) : L"";
    m_strAuthor = record->HasArtist() ? static_cast<const wchar_t*>(record->GetArtist()) : L"";
    m_strText = record->HasComment() ? static_cast<const wchar_t*>(record->GetComment()) : L"";
    m_strTitle = record->HasTitle() ? static_cast<const wchar_t*>(record->GetTitle()) : L"";
    // Must be set before UpdateData below, which sends it to the pickers and records what they
    // then show.
    m_date = record->GetDate();
    SetFromFileInfo(record);
    ShowStars(GetRating().GetStars(), false);
  }
  if (GetSafeHwnd() != nullptr) UpdateData(FALSE);
  return 1;
}

void CImageInfoPage::DoDataExchange(CDataExchange* pDX) {
  CInfoPageWithCategoryListbox::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_ALBUM, m_strFolder);
  DDX_Text(pDX, IDC_ARTIST, m_strAuthor);
  DDX_Text(pDX, IDC_SONGTITLE, m_strTitle);
  DDX_Text(pDX, IDC_COMMENT, m_strText);
  DDX_Check(pDX, IDC_CHECK_WRITEBACK, m_bWriteBack);
  // The pickers have no DDX call here, so only the direction is passed on.
  ExchangeDate(pDX->m_bSaveAndValidate != FALSE);
}

void CImageInfoPage::ExchangeDate(bool save) {
  HWND page = GetSafeHwnd();
  if (page == nullptr) return;
  HWND date = ::GetDlgItem(page, IDC_CREATION_DATE), time = ::GetDlgItem(page, IDC_CREATION_TIME);
  // Asks the date picker for the day and the time picker for the clock. If a picker is missing or
  // reports no valid time, m_date stands in, so the caller always gets two filled structures.
  auto read = [&](SYSTEMTIME& day, SYSTEMTIME& clock) {
    day = clock = m_date;
    if (date == nullptr || ::SendMessageW(date, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&day)) != GDT_VALID)
      day = m_date;
    if (time == nullptr || ::SendMessageW(time, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&clock)) != GDT_VALID)
      clock = m_date;
  };
  // Takes the day from one structure and the clock from the other, down to seconds. Weekday and
  // milliseconds are left out, so a difference there is no change.
  auto same = [](const SYSTEMTIME& day, const SYSTEMTIME& clock, const SYSTEMTIME& otherDay,
                 const SYSTEMTIME& otherClock) {
    return day.wYear == otherDay.wYear && day.wMonth == otherDay.wMonth && day.wDay == otherDay.wDay &&
           clock.wHour == otherClock.wHour && clock.wMinute == otherClock.wMinute &&
           clock.wSecond == otherClock.wSecond;
  };
  if (!save) {
    // Both pickers receive the full value, although only the day of one and the clock of the other
    // are read back.
    for (HWND picker : {date, time})
      if (picker != nullptr) ::SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&m_date));
    // What the pickers show now: a date they cannot show (a record without
    // one) leaves them on another day, which is not the user's change.
    read(m_shownDay, m_shownClock);
    return;
  }
  SYSTEMTIME day{}, clock{};
  read(day, clock);
  if (same(day, clock, m_shownDay, m_shownClock)) return;  // untouched since loading
  // Compares with m_date as well, so a repeated save finds nothing new. With 1 May loaded and 2
  // May picked, the first save sets wDay to 2 and the mark; the second sees 2 on both sides and
  // the mark stays set.
  if (!same(day, clock, m_date, m_date)) {
    m_date.wYear = day.wYear;
    m_date.wMonth = day.wMonth;
    m_date.wDay = day.wDay;
    m_date.wHour = clock.wHour;
    m_date.wMinute = clock.wMinute;
    m_date.wSecond = clock.wSecond;
    m_bDateChanged = 1;
  }
}

// Returns 1 when the command is one that takes fields, even if nothing differed; m_bChanged tells
// whether a text or the date was written.
int CImageInfoPage::ApplyToFileInfo(CFileInfo* record, UINT command) {
  if (record == nullptr) return 0;
  // An invalid rating on the page leaves the record's own rating alone.
  if (GetRating().IsValid()) record->GetRating().CopyFrom(GetRating());
  // One lambda per field lets the full save and the single replace commands share the same test,
  // write and change mark.
  auto title = [&] {
    if (!TakeText(m_strTitle, record->HasTitle(), record->GetTitle())) return;
    record->SetTitle(m_strTitle);
    m_bChanged = 1;
  };
  auto author = [&] {
    if (!TakeText(m_strAuthor, record->HasArtist(), record->GetArtist())) return;
    record->SetArtist(m_strAuthor);
    m_bChanged = 1;
  };
  auto folder = [&] {
    if (!TakeText(m_strFolder, record->HasAlbum(), record->GetAlbum())) return;
    record->SetAlbum(m_strFolder);
    m_bChanged = 1;
  };
  auto text = [&] {
    if (!TakeText(m_strText, record->HasComment(), record->GetComment())) return;
    record->SetComment(m_strText);
    m_bChanged = 1;
  };
  auto date = [&] {
    // Only a date the user changed is a candidate; the default a picker shows for a record without
    // a date must not be stored.
    if (!m_bDateChanged) return;
    // HasDate is asked first, so a record without a date receives the new one whatever bytes
    // GetDate returns.
    if (record->HasDate() && std::memcmp(&record->GetDate(), &m_date, sizeof(SYSTEMTIME)) == 0) return;
    record->SetDate(m_date);
    m_bChanged = 1;
  };
  // OK and moving to the previous or next file take all four texts and the date; a replace command
  // takes just its own field, leaving other edits on the page unwritten.
  switch (command) {
    case IDOK:
    case kPrevFileCommand:
    case kNextFileCommand:
      title();
      author();
      folder();
      text();
      date();
      return 1;
    case IDC_ALL_ARTIST: author(); return 1;
    case IDC_ALL_ALBUM: folder(); return 1;
    case IDC_ALL_COMMENT: text(); return 1;
    case IDC_ALL_DATE: date(); return 1;
    default: return 0;
  }
}

BOOL CImageInfoPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  // The stars are handled as an id range here instead of one message map entry each. Other
  // notifications from them, and all other controls, go to the base class.
  if (id >= IDC_STAR_FIRST && id <= IDC_STAR_LAST && HIWORD(wParam) == BN_CLICKED) {
    OnStarClicked(id);
    return TRUE;
  }
  return CInfoPageWithCategoryListbox::OnCommand(wParam, lParam);
}

void CImageInfoPage::OnShowWindow(BOOL bShow, UINT nStatus) {
  CInfoPageWithCategoryListbox::OnShowWindow(bShow, nStatus);
  // Puts the caret in the title when the page appears; nothing is done on hiding, so focus is not
  // pulled to a page that is going away.
  if (bShow)
    if (HWND title = ::GetDlgItem(GetSafeHwnd(), IDC_SONGTITLE)) ::SetFocus(title);
}
