/*
 * Edits the tags of one audio file or of a whole selection on one page, and adds a title and
 * picture removal on the derived tag page. SetSelection comes first, because SetFileInfo uses its
 * results to decide whether the picture may be edited. SetFileInfo then copies the record's texts
 * into members and keeps a second set as the loaded state. User input returns to the members
 * through UpdateData, and ApplyToFileInfo compares it with the loaded state and with the target
 * record, writing only what differs. The picture and the rating are instead guarded by changed
 * flags that user actions set.
 */
#include "media/dialogs/MultiInfoPage.h"

#include <cwchar>
#include <iterator>
#include <mutex>

#include "appgui/AutoComplete.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/FileInfoEx.h"
#include "media/dialogs/FileProperties.h"
#include "media/dialogs/ImageInfoPage.h"
#include "platform/win32/controls/Controls.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"
#include "skin/controls/ComboBox.h"
#include "skin/controls/Edit.h"

namespace res = sonvera::win32::res;

namespace {

using P = CMultiInfoPage;

enum : UINT {
  kStrExportFirst = 59748,
  kStrNoPicture = 59749,
};

// ShowPictureControls loads these by id, so they have to be registered before a page can refuse a
// picture.
const sonvera::win32::StringResource kStrings[] = {
    {kStrExportFirst,
     L"Um diesem Song ein Bild zuweisen zu k\u00f6nnen, exportieren Sie  ihn bitte zuerst in eine MP3-Audiodatei "
     L"(Kontextmen\u00fc > \"Titel schneiden\")."},
    {kStrNoPicture, L"Dieser Audiodatei kann kein Bild zugewiesen werden."},
};

constexpr DWORD kLabel = SS_LEFT | WS_VISIBLE;
constexpr DWORD kEdit = ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
// The drop-down style gives the box an inner edit field, which OnInitDialog looks up.
// CBS_HASSTRINGS keeps the item texts in the box although it is owner-drawn.
constexpr DWORD kGenre = CBS_DROPDOWN | CBS_SORT | CBS_AUTOHSCROLL | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL |
                         WS_TABSTOP | WS_VISIBLE;
// An auto check box flips its own state before the click is reported, so OnStarClicked reads the
// new state.
constexpr DWORD kStar = BS_AUTOCHECKBOX | BS_PUSHLIKE | WS_VISIBLE;
// SS_NOTIFY is needed for a static control to report clicks at all.
constexpr DWORD kPicture = SS_BLACKRECT | SS_NOTIFY | WS_VISIBLE;

res::Dialog Page(short cx, short cy) {
  res::Dialog d;
  // The page is a child window, placed inside another window; sizes and positions here are dialog
  // units.
  d.style = WS_CHILD;
  d.cx = cx;
  d.cy = cy;
  d.font = res::DialogFont{8, L"MS Sans Serif", 0, 0, 1};
  return d;
}

// The multi-file page (dialog 24148).
void RegisterMultiPageTemplate() {
  constexpr auto& Item = res::ChildControl;
  res::Dialog d = Page(233, 198);
  d.items = {
      Item(P::IDC_STC_ALL_FILES, L"Static", L"In allen Dateien", SS_CENTER | WS_VISIBLE, 190, 6, 35, 16),
      Item(P::IDC_STC_ARTIST, L"Static", L"K\u00fcnstler:", kLabel, 5, 30, 40, 8),
      Item(P::IDC_ARTIST, L"Edit", L"", kEdit, 45, 26, 136, 14),
      Item(P::IDC_ALL_ARTIST, L"Button", L"Ersetzen", kButton, 190, 26, 35, 15),
      Item(P::IDC_STC_ALBUM, L"Static", L"Album:", kLabel, 5, 47, 40, 8),
      Item(P::IDC_ALBUM, L"Edit", L"", kEdit, 45, 44, 136, 14),
      Item(P::IDC_ALL_ALBUM, L"Button", L"Ersetzen", kButton, 190, 44, 35, 15),
      Item(P::IDC_STC_GENRE, L"Static", L"Genre:", kLabel, 5, 64, 40, 8),
      Item(P::IDC_GENRE, L"ComboBox", L"", kGenre, 45, 62, 72, 142),
      Item(P::IDC_BITRATE_DISP, L"Static", L"256 kBit", kLabel, 141, 63, 40, 11),
      Item(P::IDC_ALL_GENRE, L"Button", L"Ersetzen", kButton, 190, 61, 35, 15),
      Item(P::IDC_STC_YEAR, L"Static", L"Jahr:", kLabel, 5, 81, 40, 8),
      Item(P::IDC_YEAR, L"Edit", L"", kEdit | ES_NUMBER, 45, 78, 40, 14),
      Item(P::IDC_STC_TRACK, L"Static", L"Track:", kLabel, 110, 81, 28, 8),
      Item(P::IDC_TRACK, L"Edit", L"", kEdit, 141, 78, 40, 14),
      Item(P::IDC_ALL_YEAR, L"Button", L"Ersetzen", kButton, 190, 79, 35, 15),
      Item(P::IDC_STC_COMMENT, L"Static", L"Kommentar:", kLabel, 5, 98, 40, 8),
      Item(P::IDC_COMMENT, L"Edit", L"", kEdit, 45, 95, 135, 14),
      Item(P::IDC_ALL_COMMENT, L"Button", L"Ersetzen", kButton, 190, 96, 35, 15),
      Item(P::IDC_STC_RATING, L"Static", L"Wertung:", kLabel, 5, 110, 30, 8),
      Item(P::IDC_NO_RATING, L"Static", L"Keine", kLabel, 115, 112, 19, 8),
      Item(P::IDC_REPLACE_RATING, L"Button", L"Ersetzen", kButton, 155, 111, 35, 12),
      Item(P::IDC_STC_CATEGORIES, L"Static", L"Kategorien:", kLabel, 5, 119, 37, 17),
      Item(P::IDC_REPLACE_CATEGORIES, L"Button", L"Ersetzen", kButton, 190, 115, 35, 15),
      Item(P::IDC_NEW_CATEGORY, L"Button", L"Neu", kButton, 3, 128, 41, 14),
      Item(P::IDC_PIC_FROM_COVERCACHE, L"Button", L"Aus Album", kButton, 164, 141, 69, 14),
      Item(P::IDC_SONG_PICTURE, L"Static", L"", kPicture, 75, 149, 80, 49),
      Item(P::IDC_STC_PICTURE, L"Button", L"Cover f\u00fcr alle Dateien", BS_GROUPBOX | WS_VISIBLE, 9, 152, 150, 40),
      Item(P::IDC_PIC_PASTE, L"Button", L"Ablage einf\u00fcgen", kButton, 162, 155, 71, 14),
      Item(P::IDC_PIC_NEW, L"Button", L"Bild laden...", kButton, 163, 169, 70, 14),
      Item(P::IDC_PIC_RESET, L"Button", L"Zur\u00fccksetzen", kButton, 165, 183, 65, 14),
  };
  // The star ids must run without a gap, because the rating code computes a star's number from its
  // id: i = 0 gives 5795 and i = 4 gives 5799.
  const short xs[] = {44, 57, 72, 86, 99};
  for (UINT i = 0; i < 5; ++i) d.items.push_back(Item(P::IDC_STAR_FIRST + i, L"Button", L"*", kStar, xs[i], 111, 11, 10));
  sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(CMultiInfoPage::IDD), 0,
                                   res::BuildDialogTemplate(d));
}

// The tag page (dialog 24143); the controls without behaviour are left out.
void RegisterTagPageTemplate() {
  constexpr auto& Item = res::ChildControl;
  res::Dialog d = Page(258, 224);
  d.items = {
      Item(P::IDC_STC_ALL_FILES, L"Static", L"In allen Dateien", SS_CENTER | WS_VISIBLE, 227, 1, 31, 18),
      Item(P::IDC_STC_TITLE, L"Static", L"Titel:", kLabel, 4, 6, 35, 8),
      Item(P::IDC_SONGTITLE, L"Edit", L"", kEdit, 51, 3, 138, 14),
      Item(P::IDC_STC_ARTIST, L"Static", L"K\u00fcnstler:", kLabel, 4, 21, 35, 8),
      Item(P::IDC_ARTIST, L"Edit", L"", kEdit, 51, 19, 138, 14),
      Item(P::IDC_ALL_ARTIST, L"Button", L"Ersetzen", kButton, 223, 20, 35, 12),
      Item(P::IDC_STC_ALBUM, L"Static", L"Album:", kLabel, 4, 36, 35, 8),
      Item(P::IDC_ALBUM, L"Edit", L"", kEdit, 51, 35, 138, 14),
      Item(P::IDC_ALL_ALBUM, L"Button", L"Ersetzen", kButton, 223, 37, 35, 12),
      Item(P::IDC_STC_GENRE, L"Static", L"Genre:", kLabel, 4, 51, 35, 8),
      Item(P::IDC_GENRE, L"ComboBox", L"", kGenre, 51, 51, 78, 142),
      Item(P::IDC_BITRATE_DISP, L"Static", L"256 kBit", kLabel, 144, 52, 37, 11),
      Item(P::IDC_ALL_GENRE, L"Button", L"Ersetzen", kButton, 223, 53, 35, 12),
      Item(P::IDC_STC_YEAR, L"Static", L"Jahr:", kLabel, 4, 66, 35, 8),
      Item(P::IDC_YEAR, L"Edit", L"", kEdit | ES_NUMBER, 51, 66, 47, 14),
      Item(P::IDC_STC_TRACK, L"Static", L"Track:", kLabel, 116, 68, 21, 8),
      Item(P::IDC_TRACK, L"Edit", L"", kEdit, 142, 66, 47, 14),
      Item(P::IDC_ALL_YEAR, L"Button", L"Ersetzen", kButton, 223, 67, 35, 12),
      Item(P::IDC_STC_COMMENT, L"Static", L"Kommentar:", kLabel, 4, 85, 44, 8),
      Item(P::IDC_COMMENT, L"Edit", L"", kEdit, 51, 82, 138, 14),
      Item(P::IDC_ALL_COMMENT, L"Button", L"Ersetzen", kButton, 223, 84, 35, 12),
      Item(P::IDC_STC_RATING, L"Static", L"Wertung:", kLabel, 4, 100, 30, 8),
      Item(P::IDC_NO_RATING, L"Static", L"Keine", kLabel, 125, 100, 19, 8),
      Item(P::IDC_REPLACE_RATING, L"Button", L"Ersetzen", kButton, 223, 99, 35, 12),
      Item(P::IDC_STC_PICTURE, L"Static", L"Bild:", kLabel, 4, 112, 14, 8),
      Item(P::IDC_STC_NOSUPPORT_PIC, L"Static", L"...", kLabel, 46, 111, 133, 18),
      Item(P::IDC_ALL_PICTURE, L"Button", L"Ersetzen", kButton, 223, 113, 35, 12),
      Item(P::IDC_SONG_PICTURE, L"Static", L"", kPicture, 45, 131, 136, 70),
      Item(P::IDC_PIC_FROM_COVERCACHE, L"Button", L"Aus Album", kButton, 189, 170, 68, 14),
      Item(P::IDC_PIC_PASTE, L"Button", L"Ablage einf\u00fcgen", kButton, 187, 183, 71, 14),
      Item(P::IDC_PIC_NEW, L"Button", L"Bild laden...", kButton, 188, 195, 70, 14),
      Item(P::IDC_PIC_DEL, L"Button", L"Bild entfernen", kButton, 188, 208, 70, 14),
      Item(P::IDC_REPLACE_CATEGORIES, L"Button", L"Ersetzen", BS_PUSHBUTTON, 223, 131, 35, 15),
      Item(P::IDC_STC_CATEGORIES, L"Static", L"Kategorien:", SS_LEFT, 3, 152, 37, 10),
  };
  // The same five consecutive star ids as on the other page, at this page's own positions.
  const short xs[] = {46, 61, 76, 91, 106};
  for (UINT i = 0; i < 5; ++i) d.items.push_back(Item(P::IDC_STAR_FIRST + i, L"Button", L"*", kStar, xs[i], 99, 11, 10));
  sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(CID3InfoPage::IDD), 0,
                                   res::BuildDialogTemplate(d));
}

// Each page constructor calls this, but the work is done once per process, even with several
// threads. Both templates are registered together, so it does not matter which kind of page is
// created first.
void RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
    RegisterMultiPageTemplate();
    RegisterTagPageTemplate();
  });
}

// A text that is flagged as set but empty counts as absent, so the apply methods treat both cases
// alike.
bool Present(bool has, const OvOSAL::OvString& value) { return has && !value.IsEmpty(); }

// The largest year the record's 16-bit year holds, and the largest track
// number its signed 16-bit field holds besides "none" (-1).
constexpr unsigned long kLargestYear = 0xFFFF;
constexpr unsigned long kLargestTrack = 0x7FFE;
// The track number that stands for none.
constexpr WORD kNoTrack = 0xFFFF;

// "%hu": leading blanks, then decimal digits; false without a digit and for
// a number above `largest` (which would otherwise wrap round into another
// value).
bool ReadUnsigned16(const CString& text, WORD& value, unsigned long largest) {
  // Text after the digits is ignored, so "7/12" reads as 7. The value is written only on success;
  // on false the caller's variable keeps what it had.
  const wchar_t* p = static_cast<LPCWSTR>(text);
  while (*p == L' ' || *p == L'\t') ++p;
  if (*p < L'0' || *p > L'9') return false;
  unsigned long v = 0;
  for (; *p >= L'0' && *p <= L'9'; ++p) {
    v = v * 10 + static_cast<unsigned long>(*p - L'0');
    // Checking after each digit also keeps v from overflowing. With a limit of 65535, "70000"
    // passes 7, 70, 700 and 7000 and fails at the fifth digit.
    if (v > largest) return false;
  }
  value = static_cast<WORD>(v);
  return true;
}

}  // namespace

BEGIN_MESSAGE_MAP(CMultiInfoPage, CInfoPageWithCategoryListbox)
  ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

CMultiInfoPage::CMultiInfoPage(CWnd* pParent, UINT nIDTemplate)
    : CInfoPageWithCategoryListbox(nIDTemplate, pParent),
      CRatingDlgHandler(this),
      m_nTemplate(nIDTemplate),
      m_view(this),
      m_pGenreBox(std::make_unique<COV_ComboBox>()) {
  // The dialog can only be created once its template is registered, so this is done as early as
  // construction.
  RegisterResources();
  for (auto& edit : m_edits) edit = std::make_unique<COV_Edit>();
  SetHelpTopicName(L"InfoPage_Multi");
  // Replaces the help id set by CSubPageBase; OnInitDialog sets it again according to the mode.
  m_nIDHelp = IDD;
}

CMultiInfoPage::~CMultiInfoPage() {
  // Gives back the reference that KeepAlbumCover took.
  if (m_pAlbumCoverRecord != nullptr) m_pAlbumCoverRecord->Release();
}

// Ties the names used in the layout file to control ids. Some names differ from the constants,
// such as IDC_RATING_0 for IDC_STAR_FIRST, so a rename on one side must not be carried over
// blindly.
void CMultiInfoPage::MapLayoutControls() {
  static const struct {
    const wchar_t* name;
    UINT id;
  } kNames[] = {
      {L"IDC_ALL_ARTIST", IDC_ALL_ARTIST},   {L"IDC_ALL_ALBUM", IDC_ALL_ALBUM},
      {L"IDC_ALL_GENRE", IDC_ALL_GENRE},     {L"IDC_ALL_YEAR", IDC_ALL_YEAR},
      {L"IDC_ALL_COMMENT", IDC_ALL_COMMENT}, {L"IDC_STC_ARTIST", IDC_STC_ARTIST},
      {L"IDC_STC_ALBUM", IDC_STC_ALBUM},     {L"IDC_STC_YEAR", IDC_STC_YEAR},
      {L"IDC_STC_COMMENT", IDC_STC_COMMENT}, {L"IDC_STC_GENRE", IDC_STC_GENRE},
      {L"IDC_BITRATE_DISP", IDC_BITRATE_DISP}, {L"IDC_STC_ALL_FILES", IDC_STC_ALL_FILES},
      {L"IDC_STC_TRACK", IDC_STC_TRACK},     {L"IDC_STC_PICTURE", IDC_STC_PICTURE},
      {L"IDC_PIC_NEW", IDC_PIC_NEW},         {L"IDC_PIC_PASTE", IDC_PIC_PASTE},
      {L"IDC_PIC_FROM_COVERCACHE", IDC_PIC_FROM_COVERCACHE}, {L"IDC_PIC_RESET", IDC_PIC_RESET},
      {L"IDC_STC_RATING", IDC_STC_RATING},   {L"IDC_RATING_0", IDC_STAR_FIRST},
      {L"IDC_RATING_1", IDC_STAR_FIRST + 1}, {L"IDC_RATING_2", IDC_STAR_FIRST + 2},
      {L"IDC_RATING_3", IDC_STAR_FIRST + 3}, {L"IDC_RATING_4", IDC_STAR_FIRST + 4},
      {L"IDC_ALL_RATING", IDC_REPLACE_RATING}, {L"IDC_STC_NO_RATING", IDC_NO_RATING},
  };
  // These controls have no window object of their own, hence the null pointers.
  for (const auto& n : kNames) RegisterControl(n.name, static_cast<int>(n.id), nullptr, nullptr);
  // The three sequences run in parallel: entry i of the ids, of the names and of m_edits describe
  // the same field. A new field has to take the same position in each.
  const UINT edits[] = {IDC_ARTIST, IDC_ALBUM, IDC_YEAR, IDC_TRACK, IDC_COMMENT};
  const wchar_t* names[] = {L"IDC_ARTIST", L"IDC_ALBUM", L"IDC_YEAR", L"IDC_TRACK", L"IDC_COMMENT"};
  for (size_t i = 0; i < 5; ++i) RegisterControl(names[i], static_cast<int>(edits[i]), m_edits[i].get(), nullptr);
  RegisterControl(L"IDC_GENRE", IDC_GENRE, m_pGenreBox.get(), nullptr);
  RegisterControl(L"IDC_SONG_PICTURE", IDC_SONG_PICTURE, &m_view, nullptr);
}

void CMultiInfoPage::ShowItem(UINT id, bool show) {
  // An id without a control is passed over. Callers rely on this, since they name controls that
  // only one of the two templates has, such as IDC_PIC_DEL and IDC_PIC_RESET.
  if (HWND item = ::GetDlgItem(GetSafeHwnd(), static_cast<int>(id))) ::ShowWindow(item, show ? SW_SHOW : SW_HIDE);
}

void CMultiInfoPage::EnableItem(UINT id, bool enable) {
  if (HWND item = ::GetDlgItem(GetSafeHwnd(), static_cast<int>(id))) ::EnableWindow(item, enable ? TRUE : FALSE);
}

BOOL CMultiInfoPage::OnInitDialog() {
  CInfoPageWithCategoryListbox::OnInitDialog();
  HWND page = GetSafeHwnd();
  // The picture view is the page's own drawing of control 5800.
  if (m_view.GetSafeHwnd() == nullptr) m_view.SubclassDlgItem(IDC_SONG_PICTURE, this);
  // Typing in the genre box goes to its inner edit, not to the box, so key trapping and completion
  // need that window's handle. It stays null if the box is missing or reports no separate edit.
  HWND genreEdit = nullptr;
  if (HWND box = ::GetDlgItem(page, IDC_GENRE)) {
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    if (::GetComboBoxInfo(box, &info) && info.hwndItem != nullptr && info.hwndItem != box) genreEdit = info.hwndItem;
  }
  for (UINT id : {IDC_ARTIST, IDC_ALBUM, IDC_COMMENT, IDC_GENRE, IDC_TRACK, IDC_YEAR})
    if (HWND field = ::GetDlgItem(page, static_cast<int>(id))) m_trap.Attach(field);
  if (genreEdit != nullptr) m_trap.Attach(genreEdit);
  // The setting may have been made before the window existed; the remembered flag is applied now.
  EnableReplaceButtons(m_bReplaceButtons != 0);
  m_view.SetBackground(RGB(30, 34, 42));
  if (IsSingleMode()) {
    m_view.SetCollecting(false);
    m_nIDHelp = CSubPageBase::kHelpId;
  } else {
    m_view.SetCollecting(true);
    // The picture controls start hidden when several files are edited. ShowPictureControls brings
    // back the suitable ones when SetFileInfo runs with a window.
    for (UINT id : {IDC_SONG_PICTURE, IDC_PIC_FROM_COVERCACHE, IDC_PIC_PASTE, IDC_PIC_NEW, IDC_PIC_RESET})
      ShowItem(id, false);
    m_nIDHelp = IDD;
  }
  // Completion is optional: without a manager the fields stay plain edits.
  if (COvACManager* completion = COvACManager::GetInstance()) {
    if (HWND artist = ::GetDlgItem(page, IDC_ARTIST)) completion->AttachAutoComplete(artist, 0, false, false);
    if (HWND album = ::GetDlgItem(page, IDC_ALBUM)) completion->AttachAutoComplete(album, 1, false, false);
    if (genreEdit != nullptr) completion->AttachAutoComplete(genreEdit, 2, false, false);
  }
  return TRUE;
}

// Virtual, so that EnableReplaceButtons in this class also switches the derived page's own set. An
// id that has no control on the page does no harm, because EnableItem skips it.
const std::vector<UINT>& CMultiInfoPage::ReplaceButtons() const {
  static const std::vector<UINT> kButtons = {IDC_ALL_ARTIST, IDC_ALL_ALBUM, IDC_ALL_GENRE, IDC_ALL_YEAR,
                                             IDC_ALL_COMMENT, IDC_REPLACE_CATEGORIES, CImageInfoPage::IDC_ALL_DATE,
                                             IDC_REPLACE_RATING};
  return kButtons;
}

void CMultiInfoPage::EnableReplaceButtons(bool enable) {
  // Stored before the window check, so that a call made too early still takes effect in
  // OnInitDialog.
  m_bReplaceButtons = enable ? 1 : 0;
  if (GetSafeHwnd() == nullptr) return;
  for (UINT id : ReplaceButtons()) EnableItem(id, enable);
}

void CMultiInfoPage::EnableFields(bool enable) {
  if (GetSafeHwnd() == nullptr) return;
  // Takes in the two category controls of the base version, which is not called here, and the
  // title field that only the tag page has. Stars and picture buttons are not switched here.
  const UINT fields[] = {IDC_GENRE, IDC_ALBUM, IDC_ARTIST, IDC_COMMENT, IDC_YEAR, IDC_TRACK, IDC_SONGTITLE,
                         IDC_NEW_CATEGORY, IDC_CATEGORIES};
  for (UINT id : fields)
    EnableItem(id, enable);
}

// Has to run before SetFileInfo, as PictureStateFor reads both flags set here and selects among
// the candidates loaded here.
void CMultiInfoPage::SetSelection(bool sameAlbum, const CFileInfoArray& list) {
  m_bSameAlbum = sameAlbum ? 1 : 0;
  m_view.LoadCandidates(list);
  m_bUnsupportedInSelection = 0;
  for (int i = 0; i < list.GetCount(); ++i) {
    const CFileInfo* r = list.GetAt(i);
    // One record that is neither MP3 nor AAC is enough to rule out picture editing for the whole
    // selection. Null entries do not count.
    if (r != nullptr && r->GetFileType() != CFileInfo::eTypeMp3 && r->GetFileType() != CFileInfo::eTypeAac)
      m_bUnsupportedInSelection = 1;
  }
}

int CMultiInfoPage::SetFileInfo(CFileInfo* record) {
  // The flags are cleared even for a null record, which otherwise leaves the texts and the picture
  // state of the previous one in place.
  m_bRatingChanged = 0;
  m_bChanged = 0;
  m_bPictureChanged = 0;
  if (record == nullptr) return 1;
  LoadTexts(*record);
  // The state has to be known before ShowPictureControls and KeepAlbumCover, which both read it.
  m_pictureState = PictureStateFor(record);
  SetFromFileInfo(record);
  ShowPictureControls(*record);
  KeepAlbumCover(*record);
  // The rating was just copied by SetFromFileInfo, so the stars are only drawn; notifying would
  // set m_Rating again from the star count.
  ShowStars(GetRating().GetStars(), false);
  if (GetSafeHwnd() != nullptr) ShowItem(IDC_NO_RATING, !GetRating().IsValid());
  return 1;
}

// Such a file either is a region or has regions. PictureStateFor bars it from getting a picture,
// and ShowPictureControls picks the refusal text by it.
bool CMultiInfoPage::IsRegionBoundMp3(const CFileInfo& record) {
  return record.GetFileType() == CFileInfo::eTypeMp3 &&
         (record.GetKindFlags() & (CFileInfo::eKindRegion | CFileInfo::eKindHasRegions)) != 0;
}

void CMultiInfoPage::LoadTexts(const CFileInfo& record) {
  m_strAlbum = record.HasAlbum() ? static_cast<const wchar_t*>(record.GetAlbum()) : L"";
  m_strArtist = record.HasArtist() ? static_cast<const wchar_t*>(record.GetArtist()) : L"";
  m_strComment = record.HasComment() ? static_cast<const wchar_t*>(record.GetComment()) : L"";
  m_strYear.Empty();
  // A record without a complete date shows an empty year rather than 0, and ApplyYear relies on
  // empty meaning no year.
  if (record.HasCompleteDate()) m_strYear.Format(L"%d", static_cast<int>(record.GetYear()));
  // A value of 192500 is shown as "192.5 kBit".
  m_strBitrate.Format(L"%.1f kBit", static_cast<double>(record.GetBitrate()) / 1000.0);
  m_strGenre = record.HasGenre() ? static_cast<const wchar_t*>(record.GetGenre()) : L"";
  m_strTrack = static_cast<const wchar_t*>(record.GetTrackNumberText());
  HWND page = GetSafeHwnd();
  // Without a window only the members are filled, and they reach the controls at a later
  // UpdateData(FALSE).
  if (page != nullptr && ::GetDlgItem(page, IDC_GENRE) != nullptr) {
    UpdateData(FALSE);
    FillGenreComboBox(::GetDlgItem(page, IDC_GENRE), &record, static_cast<LPCWSTR>(m_strGenre));
  }
  // These copies let the apply methods tell a field the user emptied from one that was empty from
  // the start. They must be renewed with each load, or a clear would be judged against the
  // previous record.
  m_loadedAlbum = m_strAlbum;
  m_loadedArtist = m_strArtist;
  m_loadedComment = m_strComment;
  m_loadedYear = m_strYear;
  m_loadedGenre = m_strGenre;
  m_loadedTrack = m_strTrack;
}

// More than a query: in single mode it also makes the picture view select the record's own
// picture.
CMultiInfoPage::EPictureState CMultiInfoPage::PictureStateFor(CFileInfo* record) {
  const UINT type = record->GetFileType();
  auto* extended = dynamic_cast<CFileInfoEx*>(record);
  if (extended == nullptr) return ePictureNone;
  // In single mode a barred file is refused, with a message to the user. Among several files the
  // same case gives no picture editing and no message.
  if (m_bUnsupportedInSelection || (type != CFileInfo::eTypeAac && (type != CFileInfo::eTypeMp3 || IsRegionBoundMp3(*record))))
    return IsSingleMode() ? ePictureRefused : ePictureNone;
  // Several files can share a picture only if they belong to the same album.
  if (!IsSingleMode()) return m_bSameAlbum ? ePictureEditable : ePictureNone;
  m_view.SelectCandidate(extended->GetPicture());
  return ePictureEditable;
}

void CMultiInfoPage::ShowPictureControls(const CFileInfo& record) {
  HWND page = GetSafeHwnd();
  if (page == nullptr) return;
  const bool single = IsSingleMode(), editable = m_pictureState == ePictureEditable;
  if (single) {
    ShowItem(IDC_SONG_PICTURE, editable);
    // The caption stays visible for a refused picture too, as it belongs to the message shown in
    // its place.
    ShowItem(IDC_STC_PICTURE, m_pictureState != ePictureNone);
  } else {
    if (!editable && m_view.GetSafeHwnd() != nullptr) {
      // The selection's covers, to look at only: centred in the page.
      RECT client{}, view{};
      ::GetClientRect(page, &client);
      ::GetWindowRect(m_view.GetSafeHwnd(), &view);
      ::MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&view), 2);
      // The view's rectangle was mapped from screen to page coordinates, which SetWindowPos
      // expects for a child window. In a page 400 wide, a view 120 wide moves to x = 140; its
      // height on the page stays the same.
      const int width = view.right - view.left;
      ::SetWindowPos(m_view.GetSafeHwnd(), nullptr, (client.right - width) / 2, view.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      m_view.SetPassive(true);
    }
    ShowItem(IDC_SONG_PICTURE, true);
  }
  ShowItem(IDC_ALL_PICTURE, editable);
  ShowItem(IDC_PIC_NEW, editable);
  if (single) {
    // Removal is not offered for AAC files.
    ShowItem(IDC_PIC_DEL, editable && record.GetFileType() != CFileInfo::eTypeAac);
  } else {
    ShowItem(IDC_PIC_RESET, editable);
    // There is nothing to reset yet; choosing, loading or pasting a picture enables the button.
    EnableItem(IDC_PIC_RESET, false);
  }
  ShowItem(IDC_PIC_PASTE, editable);
  ShowItem(IDC_PIC_FROM_COVERCACHE, editable);
  // Only the tag page has this control. Its text is set just for a refusal, where a region-bound
  // MP3 gets the advice to export it first and other files the plain refusal.
  if (HWND message = ::GetDlgItem(page, IDC_STC_NOSUPPORT_PIC)) {
    if (m_pictureState == ePictureRefused) {
      CString text;
      text.LoadString(IsRegionBoundMp3(record) ? kStrExportFirst : kStrNoPicture);
      ::SetWindowTextW(message, static_cast<LPCWSTR>(text));
    }
    ::ShowWindow(message, m_pictureState == ePictureRefused ? SW_SHOW : SW_HIDE);
  }
}

void CMultiInfoPage::KeepAlbumCover(const CFileInfo& record) {
  if (m_pAlbumCoverRecord != nullptr) {
    m_pAlbumCoverRecord->Release();
    // Must be null before the checks below, since they may not put a new record here and the
    // destructor would otherwise release the old one again.
    m_pAlbumCoverRecord = nullptr;
  }
  bool cover = false;
  if (m_pictureState == ePictureEditable) {
    // A temporary viewer tries the load, so the picture on the page is not touched by the test.
    CEasyPicViewer probe;
    if (probe.SetFromCoverCache(record)) {
      // The page keeps a record built from this one for a later click on the cover button. The
      // added reference is the page's own, released at the next load or in the destructor.
      m_pAlbumCoverRecord = new CFileInfo(&record);
      m_pAlbumCoverRecord->AddRef();
      cover = true;
    }
  }
  if (GetSafeHwnd() != nullptr) EnableItem(IDC_PIC_FROM_COVERCACHE, cover);
}

// Year and track are exchanged as text, so incomplete or odd input raises no message here; the
// apply methods parse it.
void CMultiInfoPage::DoDataExchange(CDataExchange* pDX) {
  CInfoPageWithCategoryListbox::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_ALBUM, m_strAlbum);
  DDX_Text(pDX, IDC_ARTIST, m_strArtist);
  DDX_Text(pDX, IDC_COMMENT, m_strComment);
  DDX_Text(pDX, IDC_YEAR, m_strYear);
  DDX_Text(pDX, IDC_BITRATE_DISP, m_strBitrate);
  DDX_Text(pDX, IDC_TRACK, m_strTrack);
  DDX_CBString(pDX, IDC_GENRE, m_strGenre);
}

// Tells whether the edited text should be written to a record. An empty field counts only if it
// was loaded with text and the record has some: loaded "Live" and then emptied clears a record
// holding "Demo", while a field that was empty from the start leaves "Demo" alone. Other text is
// written whenever it differs from the record's, case included, even if the user did not alter it;
// that is how an unchanged value can replace those of other files.
bool CMultiInfoPage::ApplyText(const CString& edited, const CString& loaded, bool has, const OvOSAL::OvString& value) {
  const bool present = Present(has, value);
  if (edited.IsEmpty()) return !loaded.IsEmpty() && present;
  return !present || std::wcscmp(static_cast<LPCWSTR>(edited), static_cast<const wchar_t*>(value)) != 0;
}

void CMultiInfoPage::ApplyArtist(CFileInfo* record) {
  if (!ApplyText(m_strArtist, m_loadedArtist, record->HasArtist(), record->GetArtist())) return;
  record->SetArtist(m_strArtist);
  // Set only after a real write, here and in the sibling methods, so IsChanged stays false when
  // nothing differed.
  m_bChanged = 1;
}

void CMultiInfoPage::ApplyAlbum(CFileInfo* record) {
  if (!ApplyText(m_strAlbum, m_loadedAlbum, record->HasAlbum(), record->GetAlbum())) return;
  record->SetAlbum(m_strAlbum);
  m_bChanged = 1;
}

void CMultiInfoPage::ApplyComment(CFileInfo* record) {
  if (!ApplyText(m_strComment, m_loadedComment, record->HasComment(), record->GetComment())) return;
  record->SetComment(m_strComment);
  m_bChanged = 1;
}

void CMultiInfoPage::ApplyGenre(CFileInfo* record) {
  if (!ApplyText(m_strGenre, m_loadedGenre, record->HasGenre(), record->GetGenre())) return;
  record->SetGenre(m_strGenre);
  m_bChanged = 1;
}

void CMultiInfoPage::ApplyYear(CFileInfo* record) {
  // Empty before and after means the user did not touch the year, so other records keep theirs.
  if (m_strYear.IsEmpty() && m_loadedYear.IsEmpty()) return;
  WORD year = 0;
  // Input without leading digits or above 65535 leaves the record's year as it is.
  if (!m_strYear.IsEmpty() && !ReadUnsigned16(m_strYear, year, kLargestYear)) return;
  const WORD current = record->HasCompleteDate() ? record->GetYear() : 0;
  if (year == current) return;
  // Year 0 comes from an emptied field or a typed 0 and clears the date. Records that count as
  // having no year have already returned above.
  if (year != 0) {
    record->SetYear(year);
  } else {
    record->SetDateComplete(1);
    record->ClearDate();
  }
  m_bChanged = 1;
}

void CMultiInfoPage::ApplyTrackNumber(CFileInfo* record) {
  if (m_strTrack.IsEmpty() && m_loadedTrack.IsEmpty()) return;
  WORD number = kNoTrack;
  // Unlike the year, unreadable input stands for no track number: "40000" exceeds 32766 and is
  // handled as if the field had been emptied.
  if (!m_strTrack.IsEmpty() && !ReadUnsigned16(m_strTrack, number, kLargestTrack)) number = kNoTrack;
  // The signed field is compared as a WORD, so a stored -1 equals kNoTrack. Without the cast it
  // would be compared as -1 against 65535 and never match.
  if (record->HasTrackNumber() && static_cast<WORD>(record->GetTrackNumber()) == number) return;
  record->SetTrackNumber(static_cast<SHORT>(number));
  m_bChanged = 1;
}

void CMultiInfoPage::ApplyPicture(CFileInfo* record) {
  // An untouched picture is never written. After a removal the flag is set as well, and the view's
  // reset picture is what goes to the record.
  if (!m_bPictureChanged) return;
  auto* extended = dynamic_cast<CFileInfoEx*>(record);
  const UINT type = record->GetFileType();
  if (extended == nullptr || (type != CFileInfo::eTypeMp3 && type != CFileInfo::eTypeAac)) return;
  extended->SetPicture(&m_view.GetPicture());
  m_bChanged = 1;
}

void CMultiInfoPage::ApplyRating(CFileInfo* record) {
  // The flag stays set until the next SetFileInfo, so one click on a star can be applied to many
  // records in turn.
  if (!m_bRatingChanged || !GetRating().IsValid()) return;
  record->GetRating().CopyFrom(GetRating());
  m_bChanged = 1;
}

// Works on the members, not on the controls, so UpdateData(TRUE) has to have run first, as
// OnShowWindow does when the page is hidden. The result tells whether the command is known here,
// not whether anything changed; IsChanged answers that.
int CMultiInfoPage::ApplyToFileInfo(CFileInfo* record, UINT command) {
  if (record == nullptr) return 0;
  switch (command) {
    // The same three commands as in TakesEveryField; a change to one list needs the other changed
    // too.
    case IDOK:
    case kPrevFileCommand:
    case kNextFileCommand:
      ApplyArtist(record);
      ApplyAlbum(record);
      ApplyYear(record);
      ApplyComment(record);
      ApplyGenre(record);
      ApplyTrackNumber(record);
      ApplyPicture(record);
      ApplyRating(record);
      return 1;
    // The tag page has already applied the picture before it calls this method, so the command
    // only needs to be accepted.
    case IDC_ALL_PICTURE: return 1;
    case IDC_ALL_ARTIST: ApplyArtist(record); return 1;
    case IDC_ALL_ALBUM: ApplyAlbum(record); return 1;
    case IDC_ALL_GENRE: ApplyGenre(record); return 1;
    case IDC_ALL_COMMENT: ApplyComment(record); return 1;
    // This command takes the year alone; the track number is written only by the three commands
    // above.
    case IDC_ALL_YEAR: ApplyYear(record); return 1;
    case IDC_REPLACE_RATING: ApplyRating(record); return 1;
    default: return 0;
  }
}

void CMultiInfoPage::OnPictureChosen() {
  // Marks a choice made in the picture view just as OnCommand marks a loaded or pasted picture.
  m_bPictureChanged = 1;
  if (!IsSingleMode()) EnableItem(IDC_PIC_RESET, true);
}

BOOL CMultiInfoPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  if (HIWORD(wParam) == BN_CLICKED) {
    // Star clicks end here with TRUE, so they are not passed on to the owner window. Clicks that
    // this method does not take, such as those on the replace buttons, go to the base class.
    if (id >= IDC_STAR_FIRST && id <= IDC_STAR_LAST) {
      OnStarClicked(id);
      m_bRatingChanged = 1;
      return TRUE;
    }
    switch (id) {
      case IDC_PIC_NEW:
      case IDC_PIC_PASTE:
        // A cancelled file dialog or a failed paste leaves flag and button as they were.
        if (id == IDC_PIC_NEW ? m_view.LoadFromFileDialog() : m_view.PasteFromClipboard()) {
          m_bPictureChanged = 1;
          if (!IsSingleMode()) EnableItem(IDC_PIC_RESET, true);
        }
        return TRUE;
      case IDC_PIC_FROM_COVERCACHE:
        // This sets the picture object directly, past the view, which is why the view is redrawn
        // explicitly afterwards.
        if (m_pAlbumCoverRecord != nullptr && m_view.GetPicture().SetFromCoverCache(*m_pAlbumCoverRecord)) {
          ::RedrawWindow(m_view.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
          m_bPictureChanged = 1;
          if (!IsSingleMode()) EnableItem(IDC_PIC_RESET, true);
        }
        return TRUE;
      case IDC_PIC_RESET:
        if (IsSingleMode()) break;
        m_view.ResetPicture();
        // Back to unchanged, so a later OK does not write a picture.
        m_bPictureChanged = 0;
        EnableItem(IDC_PIC_RESET, false);
        return TRUE;
      case IDC_PIC_DEL:
        if (!IsSingleMode()) break;
        m_view.ResetPicture();
        // The opposite of the reset above: removal is a change in itself and has to reach the
        // record.
        m_bPictureChanged = 1;
        return TRUE;
      default:
        break;
    }
  }
  return CInfoPageWithCategoryListbox::OnCommand(wParam, lParam);
}

void CMultiInfoPage::OnShowWindow(BOOL bShow, UINT nStatus) {
  CInfoPageWithCategoryListbox::OnShowWindow(bShow, nStatus);
  if (!bShow) {
    // Switching to another page saves the typed values into the members, where ApplyToFileInfo
    // finds them.
    UpdateData(TRUE);
  } else if (HWND field = ::GetDlgItem(GetSafeHwnd(), static_cast<int>(FocusFieldId()))) {
    ::SetFocus(field);
  }
}

// ---- CID3InfoPage -----------------------------------------------------------

CID3InfoPage::CID3InfoPage(CWnd* pParent) : CMultiInfoPage(pParent, IDD), m_pTitleEdit(std::make_unique<COV_Edit>()) {
  SetHelpTopicName(L"InfoPage_ID3");
  // The base constructor has just set the multi-file page's help id, so this must come after it.
  m_nIDHelp = CSubPageBase::kHelpId;
}

CID3InfoPage::~CID3InfoPage() = default;

void CID3InfoPage::MapLayoutControls() {
  // The controls added below belong to the tag page alone.
  CMultiInfoPage::MapLayoutControls();
  RegisterControl(L"IDC_STC_TITLE", IDC_STC_TITLE, nullptr, nullptr);
  RegisterControl(L"IDC_ALL_PICTURE", IDC_ALL_PICTURE, nullptr, nullptr);
  RegisterControl(L"IDC_PIC_DEL", IDC_PIC_DEL, nullptr, nullptr);
  RegisterControl(L"IDC_STC_NOSUPPORT_PIC", IDC_STC_NOSUPPORT_PIC, nullptr, nullptr);
  RegisterControl(L"IDC_SONGTITLE", IDC_SONGTITLE, m_pTitleEdit.get(), nullptr);
}

BOOL CID3InfoPage::OnInitDialog() {
  CMultiInfoPage::OnInitDialog();
  // The base version attaches only the fields that both pages share.
  if (HWND title = ::GetDlgItem(GetSafeHwnd(), IDC_SONGTITLE)) m_trap.Attach(title);
  // Shows values that were loaded before the window existed, the title among them.
  UpdateData(FALSE);
  EnableReplaceButtons(m_bReplaceButtons != 0);
  return TRUE;
}

const std::vector<UINT>& CID3InfoPage::ReplaceButtons() const {
  static const std::vector<UINT> kButtons = {IDC_ALL_ARTIST, IDC_ALL_ALBUM, IDC_ALL_GENRE,  IDC_ALL_YEAR,
                                             IDC_ALL_COMMENT, IDC_REPLACE_RATING, IDC_ALL_PICTURE,
                                             IDC_REPLACE_CATEGORIES, CImageInfoPage::IDC_ALL_DATE};
  return kButtons;
}

void CID3InfoPage::EnableFields(bool enable) {
  CMultiInfoPage::EnableFields(enable);
  // The base version leaves this button out, so the tag page switches it together with the fields.
  if (GetSafeHwnd() != nullptr) EnableItem(IDC_REPLACE_RATING, enable);
}

int CID3InfoPage::SetFileInfo(CFileInfo* record) {
  m_bChanged = 0;
  m_bPictureChanged = 0;
  // The title must be set before the base call: LoadTexts runs UpdateData(FALSE) there, and the
  // virtual DoDataExchange writes the title field along with the others. Set later, the field
  // would still show the previous title.
  m_strTitle = record != nullptr && record->HasTitle() ? static_cast<const wchar_t*>(record->GetTitle()) : L"";
  m_loadedTitle = m_strTitle;
  CMultiInfoPage::SetFileInfo(record);
  // The fields are locked for a virtual record only; with a null record they are enabled.
  EnableFields(record == nullptr || !record->IsVirtual());
  return 1;
}

void CID3InfoPage::DoDataExchange(CDataExchange* pDX) {
  CMultiInfoPage::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_SONGTITLE, m_strTitle);
}

int CID3InfoPage::ApplyToFileInfo(CFileInfo* record, UINT command) {
  if (record == nullptr) return 0;
  // The title is taken by OK, previous and next, and no replace command writes it to other files.
  if (TakesEveryField(command)) {
    if (ApplyText(m_strTitle, m_loadedTitle, record->HasTitle(), record->GetTitle())) {
      record->SetTitle(m_strTitle);
      m_bChanged = 1;
    }
  } else if (command == IDC_ALL_PICTURE) {
    // Only this command is handled here; with OK, previous or next the base version applies the
    // picture, so it is not written twice.
    ApplyPicture(record);
  }
  return CMultiInfoPage::ApplyToFileInfo(record, command);
}
