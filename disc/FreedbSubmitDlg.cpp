/*
 * Lets the user edit a disc's data and its tracks, one track at a time, and checks them for gaps.
 * Data passes through three places: the controls, the CString members and the FreeDBSubmission
 * record. UpdateData moves it between controls and members, StoreTrack and LoadTrack between track
 * members and record. A track change therefore has a fixed order: UpdateData(TRUE), StoreTrack for
 * the old track, LoadTrack for the new one, UpdateData(FALSE). OnOK fills the record's disc
 * fields, then tests the record and either closes or leads the user to the first gap.
 */
#include "disc/FreedbSubmitDlg.h"

#include <cwchar>
#include <iterator>
#include <mutex>

#include "appgui/InformationDlg.h"
#include "platform/mfc/DataExchange.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"

namespace res = sonvera::win32::res;

namespace {

const sonvera::win32::StringResource kStrings[] = {
    {CFreedbSubmitDlg::kStrFillEverything, L"Bitte f\u00fcllen Sie alle Felder vollst\u00e4ndig aus."},
    {CFreedbSubmitDlg::kStrFirstDisc, L"Erste CD"},
};

void RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
    using D = CFreedbSubmitDlg;
    const DWORD text = ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER | WS_VISIBLE;
    const DWORD lines =
        ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_TABSTOP | WS_BORDER | WS_VISIBLE;
    // There is no CBS_SORT here, so both lists keep the order of insertion. The track combo relies
    // on it: its selected index serves directly as the index into the record's tracks.
    const DWORD list = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE;
    const DWORD button = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
    const DWORD label = SS_LEFT | SS_NOPREFIX | WS_VISIBLE;
    auto Item = res::ChildControl;
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 330;
    d.cy = 280;
    d.title = L"CD-Informationen von freeDB";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    d.items = {
        Item(D::IDC_STC_TXT1, L"Static",
             L"Um die Daten dieser CD an freeDB zu senden, sind drei Schritte n\u00f6tig: 1. Geben Sie unten alle "
             L"Daten ein oder pr\u00fcfen Sie sie. 2. Klicken Sie auf \"Submit\". 3. Senden Sie die automatisch "
             L"erstellte E-Mail an freedb-submit@freedb.org.",
             label, 7, 20, 316, 26),
        Item(D::IDC_STC_BOX3, L"Static", L"", SS_BITMAP | SS_CENTERIMAGE, 270, 4, 53, 12),
        Item(5832, L"Static", L"Disk ID", label, 7, 50, 30, 9),
        Item(D::IDC_STC_TXT5, L"Static", L"", label, 40, 50, 50, 9),
        Item(5834, L"Static", L"Anzahl Tracks", label, 100, 50, 50, 9),
        Item(D::IDC_STC_TXT6, L"Static", L"", label, 152, 50, 20, 9),
        Item(5835, L"Static", L"Revision:", label, 200, 50, 40, 9),
        Item(D::IDC_EDT_REVISION, L"Edit", L"", text, 243, 48, 80, 12),
        Item(5867, L"Button", L"CD Info", BS_GROUPBOX | WS_VISIBLE, 7, 64, 316, 94),
        Item(5840, L"Static", L"Albumname:", label, 14, 76, 60, 9),
        Item(D::IDC_DISC_TITLE, L"Edit", L"", text, 80, 74, 236, 12),
        Item(5841, L"Static", L"K\u00fcnstler:", label, 14, 92, 60, 9),
        Item(D::IDC_DISC_ARTIST, L"Edit", L"", text, 80, 90, 236, 12),
        Item(5842, L"Static", L"Genre:", label, 14, 108, 60, 9),
        Item(D::IDC_CB_GENRE, L"ComboBox", L"", list, 80, 106, 100, 120),
        Item(5843, L"Static", L"Genre (Text):", label, 188, 108, 48, 9),
        Item(D::IDC_GENRE, L"Edit", L"", text, 240, 106, 76, 12),
        Item(5844, L"Static", L"Jahr:", label, 14, 124, 60, 9),
        Item(D::IDC_YEAR, L"Edit", L"", text | ES_NUMBER, 80, 122, 40, 12),
        Item(6324, L"Static", L"Kommentar:", label, 14, 140, 60, 9),
        Item(D::IDC_EXTD, L"Edit", L"", lines, 80, 138, 236, 16),
        Item(5868, L"Button", L"Track Infos", BS_GROUPBOX | WS_VISIBLE, 7, 162, 316, 90),
        Item(D::IDC_CB_TRACKNUM, L"ComboBox", L"", list, 14, 174, 40, 120),
        Item(D::IDC_PREV_TRACK, L"Button", L"<<", button, 60, 173, 22, 14),
        Item(D::IDC_NEXT_TRACK, L"Button", L">>", button, 86, 173, 22, 14),
        Item(6326, L"Static", L"Titel:", label, 14, 194, 60, 9),
        Item(D::IDC_TTITLE, L"Edit", L"", text, 80, 192, 236, 12),
        Item(6327, L"Static", L"K\u00fcnstler:", label, 14, 210, 60, 9),
        Item(D::IDC_TARTIST, L"Edit", L"", text, 80, 208, 236, 12),
        Item(6328, L"Static", L"Kommentar:", label, 14, 226, 60, 9),
        Item(D::IDC_TEXT, L"Edit", L"", lines, 80, 224, 236, 22),
        Item(IDOK, L"Button", L"Submit", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 214, 259, 54, 15),
        Item(IDCANCEL, L"Button", L"Abbrechen", button, 269, 259, 54, 15),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(D::IDD), 0, res::BuildDialogTemplate(d));
  });
}

CString LoadText(UINT id) {
  RegisterResources();
  CString text;
  text.LoadString(id);
  return text;
}

void WarnByDefault(const wchar_t* text, CWnd* parent) {
  CBaseInformationDlg<>::ShowFromAnyThread(text, CFreedbSubmitDlg::kStrFillEverything, MB_OK | MB_ICONWARNING, -1,
                                           parent, nullptr);
}

CFreedbSubmitDlg::Warning g_warning = &WarnByDefault;

CString Number(int value) {
  CString text;
  text.Format(L"%d", value);
  return text;
}

// A decimal number; 0 for a text that is none.
int NumberOf(const CString& text) { return static_cast<int>(std::wcstol(text.GetString(), nullptr, 10)); }

}  // namespace

void CFreedbSubmitDlg::SetWarning(Warning warning) { g_warning = warning != nullptr ? warning : &WarnByDefault; }

// Keeps the pointer, so the record must not be null and must outlive the dialog. Its tracks must
// also stay in place and in number while the dialog is open, as the track combo holds pointers to
// the entries.
CFreedbSubmitDlg::CFreedbSubmitDlg(FreeDBSubmission* record, CWnd* parent)
    : COVJorvoDialog(IDD, parent), m_pRecord(record) {
  RegisterResources();
  SetHelpTopicName(L"FreeDB_Submit");
  m_discTitle = record->title.c_str();
  m_discArtist = record->artist.c_str();
  // An unknown year of -1 becomes the text "-1", which OnOK treats as missing.
  m_year = Number(record->year);
  m_discId = record->discId.c_str();
  m_discExtd = record->extendedData.c_str();
  m_genreText = record->genre.c_str();
  // OnOK compares the typed revision with this. With 3 here, typing 5 stores 5, while 2 or
  // letters, which read as 0, leave the record at 3.
  m_oldRevision = record->revision;
  m_revision = record->revision < 0 ? LoadText(kStrFirstDisc) : Number(record->revision);
  m_trackCount = static_cast<int>(record->tracks.size());
}

void CFreedbSubmitDlg::MapLayoutControls() {
  // Most of these ids have no enum constant, so the same bare numbers stand in the dialog template
  // and have to be changed in both places.
  static const struct {
    const wchar_t* name;
    UINT id;
  } kLabels[] = {
      {L"IDC_STC_TXT1", 5830},  {L"IDC_STC_TXT2", 5832},  {L"IDC_STC_TXT3", 5834},  {L"IDC_STC_TXT4", 5835},
      {L"IDC_STC_TXT5", 5836},  {L"IDC_STC_TXT6", 5837},  {L"IDC_STC_TXT8", 5840},  {L"IDC_STC_TXT9", 5841},
      {L"IDC_STC_TXT10", 5842}, {L"IDC_STC_TXT11", 5843}, {L"IDC_STC_TXT12", 5844}, {L"IDC_STC_TXT13", 6324},
      {L"IDC_STC_TXT14", 6326}, {L"IDC_STC_TXT15", 6327}, {L"IDC_STC_TXT16", 6328},
  };
  for (const auto& label : kLabels) RegisterControl(label.name, label.id, nullptr, this);
  RegisterControl(L"IDOK", IDOK, nullptr, this);
  RegisterControl(L"IDCANCEL", IDCANCEL, nullptr, this);
  RegisterControl(L"IDC_PREV_TRACK", IDC_PREV_TRACK, nullptr, this);
  RegisterControl(L"IDC_NEXT_TRACK", IDC_NEXT_TRACK, nullptr, this);
}

// UpdateData(TRUE) overwrites every bound member from the controls, m_currentTrack included, so
// callers that still need the previous track must save its index first.
void CFreedbSubmitDlg::DoDataExchange(CDataExchange* pDX) {
  COVJorvoDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_DISC_TITLE, m_discTitle);
  DDX_Text(pDX, IDC_DISC_ARTIST, m_discArtist);
  DDX_Text(pDX, IDC_YEAR, m_year);
  DDX_Text(pDX, IDC_STC_TXT5, m_discId);
  // The count is also read back from this label, so the label has to hold the plain number
  // whenever UpdateData(TRUE) runs.
  DDX_Text(pDX, IDC_STC_TXT6, m_trackCount);
  DDX_Text(pDX, IDC_GENRE, m_genreText);
  DDX_Text(pDX, IDC_EXTD, m_discExtd);
  DDX_Text(pDX, IDC_TTITLE, m_trackTitle);
  DDX_Text(pDX, IDC_TARTIST, m_trackArtist);
  DDX_Text(pDX, IDC_TEXT, m_trackExtd);
  DDX_Text(pDX, IDC_EDT_REVISION, m_revision);
  // A combo without a selection gives -1 here, which OnOK, StoreTrack and LoadTrack check for.
  DDX_CBIndex(pDX, IDC_CB_GENRE, m_category);
  DDX_CBIndex(pDX, IDC_CB_TRACKNUM, m_currentTrack);
}

BOOL CFreedbSubmitDlg::OnInitDialog() {
  COVJorvoDialog::OnInitDialog();
  if (m_pRecord->logo != nullptr)
    ::SendDlgItemMessageW(GetSafeHwnd(), IDC_STC_BOX3, STM_SETIMAGE, IMAGE_BITMAP,
                          reinterpret_cast<LPARAM>(m_pRecord->logo));
  // The categories the database allows; the record receives the choice.
  const std::wstring categories = m_pRecord->category;
  // Splits at commas and skips empty parts: "blues,,rock" adds blues and rock. For the last part
  // end is the length, 11, so start becomes 12 and the loop stops.
  for (size_t start = 0; start <= categories.size();) {
    size_t end = categories.find(L',', start);
    if (end == std::wstring::npos) end = categories.size();
    const std::wstring part = categories.substr(start, end - start);
    if (!part.empty())
      ::SendDlgItemMessageW(GetSafeHwnd(), IDC_CB_GENRE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(part.c_str()));
    start = end + 1;
  }
  // The list is gone from the record from here on, even if the user cancels, so it has to be
  // filled in again before another dialog uses the record.
  m_pRecord->category.clear();
  for (int i = 0; i < m_trackCount; ++i) {
    const CString number = Number(i + 1);
    const LRESULT at = ::SendDlgItemMessageW(GetSafeHwnd(), IDC_CB_TRACKNUM, CB_ADDSTRING, 0,
                                             reinterpret_cast<LPARAM>(number.GetString()));
    ::SendDlgItemMessageW(GetSafeHwnd(), IDC_CB_TRACKNUM, CB_SETITEMDATA, static_cast<WPARAM>(at),
                          reinterpret_cast<LPARAM>(&m_pRecord->tracks[static_cast<size_t>(i)]));
  }
  // A new disc shows the first-disc text instead of a number, so there is nothing to edit.
  if (m_oldRevision < 0)
    if (HWND revision = ::GetDlgItem(GetSafeHwnd(), IDC_EDT_REVISION)) ::EnableWindow(revision, FALSE);
  UpdateData(FALSE);
  LoadTrack(0);
  // This second pass shows the first track, plus a disc title or artist that LoadTrack may have
  // taken from it.
  UpdateData(FALSE);
  EnableTrackButtons();
  Focus(IDC_TTITLE);
  // FALSE tells Windows to leave the focus where Focus has just put it.
  return FALSE;
}

void CFreedbSubmitDlg::Focus(UINT id) {
  if (HWND control = ::GetDlgItem(GetSafeHwnd(), static_cast<int>(id))) ::SetFocus(control);
}

// Takes the members as they are, so UpdateData(TRUE) has to come first. It writes to the record at
// once, not only at OK. An index outside the tracks, such as -1 on a disc without tracks, is
// ignored.
void CFreedbSubmitDlg::StoreTrack(int index) {
  if (index < 0 || index >= m_trackCount) return;
  FreeDBSubmissionTrack& track = m_pRecord->tracks[static_cast<size_t>(index)];
  track.title = m_trackTitle.GetString();
  track.artist = m_trackArtist.GetString();
  track.extendedData = m_trackExtd.GetString();
}

// Changes members only; the caller has to follow with UpdateData(FALSE) to show them, and with
// EnableTrackButtons if the track changed.
void CFreedbSubmitDlg::LoadTrack(int index) {
  if (index < 0 || index >= m_trackCount) return;
  const FreeDBSubmissionTrack& track = m_pRecord->tracks[static_cast<size_t>(index)];
  m_currentTrack = index;
  m_trackTitle = track.title.c_str();
  m_trackArtist = track.artist.c_str();
  m_trackExtd = track.extendedData.c_str();
  // A disc without title or artist takes the track's.
  if (m_discTitle.IsEmpty()) m_discTitle = m_trackTitle;
  if (m_discArtist.IsEmpty()) m_discArtist = m_trackArtist;
}

void CFreedbSubmitDlg::EnableTrackButtons() {
  if (HWND prev = ::GetDlgItem(GetSafeHwnd(), IDC_PREV_TRACK)) ::EnableWindow(prev, m_currentTrack > 0);
  if (HWND next = ::GetDlgItem(GetSafeHwnd(), IDC_NEXT_TRACK)) ::EnableWindow(next, m_currentTrack < m_trackCount - 1);
}

void CFreedbSubmitDlg::ShowTrack(int index) {
  const int old = m_currentTrack;
  UpdateData(TRUE);  // the combo's index comes in as the current track
  if (index < 0 || index >= m_trackCount) index = old;
  // The track members still hold the old track's fields at this point and must be stored before
  // LoadTrack replaces them.
  if (index != old) StoreTrack(old);
  LoadTrack(index);
  UpdateData(FALSE);
  EnableTrackButtons();
}

void CFreedbSubmitDlg::OnOK() {
  UpdateData(TRUE);
  StoreTrack(m_currentTrack);
  // Reloading the track just stored lets LoadTrack fill an empty disc title or artist from it: a
  // blank album title over a track called "Intro" becomes "Intro" and is not reported as missing.
  LoadTrack(m_currentTrack);
  UpdateData(FALSE);
  FreeDBSubmission& r = *m_pRecord;
  r.title = m_discTitle.GetString();
  r.artist = m_discArtist.GetString();
  r.genre = m_genreText.GetString();
  r.extendedData = m_discExtd.GetString();
  r.year = NumberOf(m_year);
  // CB_GETLBTEXTLEN leaves out the terminator, so a name of up to 127 characters fits. With a
  // longer name or no selection the category stays empty, and none of the checks below asks for
  // it.
  wchar_t category[128] = {};
  if (m_category >= 0 &&
      ::SendDlgItemMessageW(GetSafeHwnd(), IDC_CB_GENRE, CB_GETLBTEXTLEN, static_cast<WPARAM>(m_category), 0) < 128)
    ::SendDlgItemMessageW(GetSafeHwnd(), IDC_CB_GENRE, CB_GETLBTEXT, static_cast<WPARAM>(m_category),
                          reinterpret_cast<LPARAM>(category));
  r.category = category;
  // A known disc's revision only counts up.
  if (m_oldRevision >= 0 && NumberOf(m_revision) > m_oldRevision) r.revision = NumberOf(m_revision);
  // 0 stands for no gap. The disc fields are tested in this order and the first empty one wins;
  // the tracks are looked at only when all four are filled.
  UINT focus = 0;
  if (r.title.empty()) focus = IDC_DISC_TITLE;
  else if (r.artist.empty()) focus = IDC_DISC_ARTIST;
  else if (r.genre.empty()) focus = IDC_GENRE;
  else if (r.year <= 0) focus = IDC_YEAR;
  int incomplete = -1;
  if (focus == 0)
    for (int i = 0; i < m_trackCount && incomplete < 0; ++i) {
      const FreeDBSubmissionTrack& track = r.tracks[static_cast<size_t>(i)];
      if (track.artist.empty() || track.title.empty()) incomplete = i;
    }
  if (focus == 0 && incomplete < 0) {
    COVJorvoDialog::OnOK();
    return;
  }
  g_warning(LoadText(kStrFillEverything).GetString(), this);
  // No StoreTrack is needed before this switch, since the current track was stored at the top of
  // OnOK.
  if (incomplete >= 0) {
    LoadTrack(incomplete);
    UpdateData(FALSE);
    EnableTrackButtons();
    focus = r.tracks[static_cast<size_t>(incomplete)].title.empty() ? IDC_TTITLE : IDC_TARTIST;
  }
  Focus(focus);
}

BOOL CFreedbSubmitDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  if (id == IDC_CB_TRACKNUM && code == CBN_SELCHANGE) {
    // CB_GETCURSEL gives -1 without a selection; then nothing is stored or loaded.
    const int chosen = static_cast<int>(::SendDlgItemMessageW(GetSafeHwnd(), IDC_CB_TRACKNUM, CB_GETCURSEL, 0, 0));
    // The combo already shows the new track: the old one is stored first.
    const int old = m_currentTrack;
    UpdateData(TRUE);
    if (chosen != old && chosen >= 0) {
      StoreTrack(old);
      LoadTrack(chosen);
    }
    UpdateData(FALSE);
    EnableTrackButtons();
    return TRUE;
  }
  if (code == BN_CLICKED && (id == IDC_PREV_TRACK || id == IDC_NEXT_TRACK)) {
    const int old = m_currentTrack;
    // On the first track "<<" gives -1 and is ignored, as is ">>" on the last; the click still
    // counts as handled.
    const int index = id == IDC_PREV_TRACK ? old - 1 : old + 1;
    if (index >= 0 && index < m_trackCount) ShowTrack(index);
    return TRUE;
  }
  return COVJorvoDialog::OnCommand(wParam, lParam);
}
