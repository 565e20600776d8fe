/*
 * Builds the dialogs that show and edit the tags of one media record, including their templates
 * and strings, which are registered in code before a dialog is opened. SetFileInfo copies the
 * record into text members, and the data exchange moves those members to the controls and back.
 * Every way out except cancel goes through EndWith, where TakeValues reads the controls, writes
 * the edits into the record and raises the modified flag. ApplyToFileInfo can then copy the same
 * members into further records. A dialog runs either as an ordinary modal dialog or in its own
 * loop through RunModal, and in the second case the window survives from one run to the next.
 */
#include "media/dialogs/FileProperties.h"

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <mutex>

#include "appgui/AutoComplete.h"
#include "media/FileInfo.h"
#include "media/detail/OrvelFM.h"
#include "platform/mfc/CommonControls.h"
#include "platform/mfc/ModuleState.h"
#include "platform/win32/commctrl/ToolTip.h"
#include "platform/win32/controls/Controls.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"
#include "skin/controls/ComboBox.h"

namespace res = sonvera::win32::res;

namespace {

enum : UINT {
  kStrNextFile = 62386,
  kStrPrevFile = 62387,
  kStrGenreLong = CFileProperties::IDS_GENRE_TIP_LONG,
  kStrGenreShort = CFileProperties::IDS_GENRE_TIP_SHORT,
  kStrDynamicPlaylist = 64686,
};

// These texts are found by id at run time: the stepping buttons' tooltips are given only the id,
// and OnNotify loads the genre text by number. The umlauts are written as escapes, so they don't
// depend on the encoding of the source file.
const sonvera::win32::StringResource kStrings[] = {
    {kStrNextFile, L"N\u00e4chste Datei ( Tastaturk\u00fcrzel: Bild ab)"},
    {kStrPrevFile, L"Vorherige Datei ( Tastaturk\u00fcrzel: Bild auf)"},
    {kStrGenreLong, L"W\u00e4hlen Sie ein vorhandenes Genre oder geben Sie ein neues Genre ein."},
    {kStrGenreShort, L"W\u00e4hle ein Genre"},
    {kStrDynamicPlaylist, L"Dynamische Playlisten k\u00f6nnen nicht gel\u00f6scht, ver\u00e4ndert oder umbenannt werden."},
};

using P = CFileProperties;
// Shared by the plain captions of the playlist dialog, which no code looks up. A control that is
// read, enabled or laid out needs an id of its own.
constexpr UINT kNoId = 0xFFFF;
// The name field of the file-information dialog, which runs through the
// same modal loop.
constexpr int kInfoDialogNameField = 4464;

// The skinned combo box draws its own items; the plain one of the playlist
// dialog is a drop-down list.
constexpr DWORD kSkinnedGenreStyle =
    CBS_DROPDOWN | CBS_SORT | CBS_AUTOHSCROLL | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP |
    WS_VISIBLE;
// A template that wants the field present but unseen masks WS_VISIBLE out of this value.
constexpr DWORD kEdit = ES_LEFT | WS_BORDER | WS_TABSTOP | WS_VISIBLE;
constexpr DWORD kLabel = SS_LEFT | WS_VISIBLE;

// Sizes are dialog units, which Windows scales by the dialog's font, so changing the font resizes
// every control placed by the templates. WS_VISIBLE is left out of the style; in the dialog's own
// loop the window is shown by MLF_SHOWONIDLE.
res::Dialog BaseDialog(short cx, short cy, const wchar_t* title) {
  res::Dialog d;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  d.cx = cx;
  d.cy = cy;
  d.title = title;
  d.font = res::DialogFont{8, L"MS Sans Serif", 0, 0, 1};
  return d;
}

void RegisterDialog(UINT id, const res::Dialog& d) {
  sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(id), 0, res::BuildDialogTemplate(d));
}

// "Titel-Info (ID)" (dialog 935).
void RegisterSingleTemplate() {
  constexpr auto& Item = res::ChildControl;
  res::Dialog d = BaseDialog(251, 201, L"Titel-Info (ID)");
  d.items = {
      Item(P::IDC_STC_DEST_DIR, L"Static", L"Datei:", kLabel, 15, 10, 115, 8),
      Item(P::IDC_FILEPATH, L"Static", L"Static", kLabel, 15, 20, 220, 30),
      Item(P::IDC_STC_TITLE, L"Static", L"Titel:", kLabel, 15, 64, 40, 8),
      Item(P::IDC_SONGTITLE, L"Edit", L"", kEdit | ES_AUTOHSCROLL, 55, 60, 136, 14),
      Item(P::IDC_STC_ARTIST, L"Static", L"K\u00fcnstler:", kLabel, 15, 82, 40, 8),
      Item(P::IDC_ARTIST, L"Edit", L"", kEdit | ES_AUTOHSCROLL, 55, 78, 136, 14),
      Item(P::IDC_STC_ALBUM, L"Static", L"Album:", kLabel, 15, 99, 40, 8),
      Item(P::IDC_ALBUM, L"Edit", L"", kEdit | ES_AUTOHSCROLL, 55, 96, 136, 14),
      Item(P::IDC_STC_GENRE, L"Static", L"Genre:", kLabel, 15, 116, 40, 8),
      Item(P::IDC_GENRE, L"ComboBox", L"", kSkinnedGenreStyle, 55, 114, 72, 142),
      Item(P::IDC_BITRATE_DISP, L"Static", L"256 kBit", kLabel, 141, 115, 48, 11),
      Item(P::IDC_STC_YEAR, L"Static", L"Jahr:", kLabel, 15, 133, 40, 8),
      Item(P::IDC_YEAR, L"Edit", L"", kEdit | ES_NUMBER, 55, 130, 33, 14),
      Item(P::IDC_STC_COMMENT, L"Static", L"Kommentar:", kLabel, 15, 150, 40, 8),
      Item(P::IDC_COMMENT, L"Edit", L"", kEdit | ES_AUTOHSCROLL, 55, 148, 136, 14),
      Item(P::IDC_DLG_FRAME, L"Static", L"", SS_LEFT, 5, 5, 240, 170),
      Item(IDOK, L"Button", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 135, 180, 50, 14),
      Item(IDCANCEL, L"Button", L"Abbrechen", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 195, 180, 50, 14),
  };
  RegisterDialog(P::IDD_SINGLE, d);
}

// "CD-Info" (dialog 32624).
void RegisterAudioCdTemplate() {
  constexpr auto& Item = res::ChildControl;
  res::Dialog d = BaseDialog(251, 145, L"CD-Info");
  // The title field and the path are created without WS_VISIBLE instead of being left out.
  // DoDataExchange exchanges both in every dialog of this class, and MFC's exchange fails on a
  // control that doesn't exist.
  d.items = {
      Item(P::IDC_SONGTITLE, L"Edit", L"", kEdit & ~static_cast<DWORD>(WS_VISIBLE), 7, 122, 39, 14),
      Item(P::IDC_STC_ARTIST, L"Static", L"K\u00fcnstler:", kLabel, 15, 17, 40, 8),
      Item(P::IDC_ARTIST, L"Edit", L"", kEdit | ES_AUTOHSCROLL, 55, 13, 136, 14),
      Item(P::IDC_STC_ALBUM, L"Static", L"Album:", kLabel, 15, 34, 40, 8),
      Item(P::IDC_ALBUM, L"Edit", L"", kEdit | ES_AUTOHSCROLL, 55, 31, 136, 14),
      Item(P::IDC_STC_GENRE, L"Static", L"Genre:", kLabel, 15, 52, 40, 8),
      Item(P::IDC_GENRE, L"ComboBox", L"", kSkinnedGenreStyle, 55, 49, 72, 142),
      Item(P::IDC_BITRATE_DISP, L"Static", L"256 kBit", kLabel, 141, 50, 48, 11),
      Item(P::IDC_STC_YEAR, L"Static", L"Jahr:", kLabel, 15, 68, 40, 8),
      Item(P::IDC_YEAR, L"Edit", L"", kEdit | ES_NUMBER, 55, 65, 33, 14),
      Item(P::IDC_STC_COMMENT, L"Static", L"Kommentar:", kLabel, 15, 86, 40, 8),
      Item(P::IDC_COMMENT, L"Edit", L"", kEdit | ES_AUTOHSCROLL, 55, 84, 136, 14),
      Item(P::IDC_FILEPATH, L"Static", L"Static", SS_LEFT, 48, 122, 27, 17),
      Item(P::IDC_DLG_FRAME, L"Static", L"", SS_LEFT, 5, 5, 240, 112),
      Item(P::IDC_SINGLE_TRACK, L"Button", L"Einzeltitel", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 88, 127, 42, 14),
      Item(IDOK, L"Button", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 135, 127, 50, 14),
      Item(IDCANCEL, L"Button", L"Abbrechen", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 195, 127, 50, 14),
  };
  RegisterDialog(P::IDD_AUDIOCD, d);
}

// "Eigenschaften von..." (dialog 1553), a tool window with the "Ersetze in Liste:" boxes.
void RegisterPlaylistTemplate() {
  constexpr auto& Item = res::ChildControl;
  res::Dialog d = BaseDialog(276, 151, L"Eigenschaften von...");
  d.exStyle = WS_EX_TOOLWINDOW;
  constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE;
  // The hidden title field is here for the data exchange, as in the CD dialog. The genre box is a
  // pure drop-down list without an edit part, so a genre can be picked but not typed;
  // FillGenreComboBox therefore adds a name that the list lacks.
  d.items = {
      Item(kNoId, L"Static", L"Datei:", kLabel, 15, 8, 135, 8),
      Item(P::IDC_FILEPATH, L"Static", L"Static", kLabel, 15, 19, 245, 20),
      Item(kNoId, L"Static", L"Ersetze in Liste:", kLabel, 197, 41, 62, 8),
      Item(kNoId, L"Static", L"K\u00fcnstler:", kLabel, 12, 53, 38, 8),
      Item(P::IDC_ARTIST, L"Edit", L"", kEdit | ES_AUTOHSCROLL, 51, 51, 136, 14),
      Item(P::IDC_CHK_ARTIST, L"Button", L"K\u00fcnstler", kCheck, 197, 53, 60, 10),
      Item(kNoId, L"Static", L"Album:", kLabel, 12, 69, 38, 8),
      Item(P::IDC_ALBUM, L"Edit", L"", kEdit | ES_AUTOHSCROLL, 51, 68, 136, 14),
      Item(P::IDC_CHK_ALBUM, L"Button", L"Album", kCheck, 197, 71, 60, 8),
      Item(kNoId, L"Static", L"Jahr:", kLabel, 12, 87, 38, 8),
      Item(P::IDC_YEAR, L"Edit", L"", kEdit | ES_NUMBER, 51, 85, 42, 14),
      Item(P::IDC_GENRE, L"ComboBox", L"", CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE, 112, 85,
           76, 140),
      Item(P::IDC_CHK_YEAR, L"Button", L"Jahr", kCheck, 197, 87, 31, 8),
      Item(P::IDC_CHK_GENRE, L"Button", L"Genre", kCheck, 230, 87, 33, 8),
      Item(kNoId, L"Static", L"Kommentar:", kLabel, 11, 104, 40, 8),
      Item(P::IDC_COMMENT, L"Edit", L"", kEdit | ES_AUTOHSCROLL, 51, 101, 136, 14),
      Item(P::IDC_CHK_COMMENT, L"Button", L"Kommentar", kCheck, 197, 104, 59, 8),
      Item(P::IDC_SONGTITLE, L"Edit", L"", kEdit & ~static_cast<DWORD>(WS_VISIBLE), 15, 126, 9, 13),
      Item(P::IDC_BITRATE_DISP, L"Static", L"256 kBit", SS_LEFT, 112, 128, 37, 11),
      Item(P::IDC_DLG_FRAME, L"Static", L"", SS_LEFT, 5, 5, 265, 121),
      Item(IDOK, L"Button", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 160, 131, 50, 14),
      Item(IDCANCEL, L"Button", L"Abbrechen", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 220, 131, 50, 14),
  };
  RegisterDialog(P::IDD_PLAYLIST, d);
}

void RegisterTemplates() {
  RegisterSingleTemplate();
  RegisterAudioCdTemplate();
  RegisterPlaylistTemplate();
}

bool HasItem(HWND dialog, UINT id) { return ::GetDlgItem(dialog, static_cast<int>(id)) != nullptr; }

// An id the dialog doesn't have is ignored, so callers may pass the ids of several templates at
// once.
void EnableItem(HWND dialog, UINT id, bool enable) {
  if (HWND item = ::GetDlgItem(dialog, static_cast<int>(id))) ::EnableWindow(item, enable ? TRUE : FALSE);
}

// Enables or disables a window and each of its ancestors.
void EnableChain(CWnd* window, bool enable) {
  // For a popup window GetParent returns the owner, so the walk goes on from a dialog to the
  // window behind it and ends at a top-level window without an owner. A null window or one without
  // a handle changes nothing.
  for (HWND w = window != nullptr ? window->GetSafeHwnd() : nullptr; w != nullptr; w = ::GetParent(w))
    ::EnableWindow(w, enable ? TRUE : FALSE);
}

void SelectAll(HWND field) {
  ::SendMessageW(field, EM_SETSEL, 0, -1);
  ::SendMessageW(field, EM_SCROLLCARET, 0, 0);
}

// An exact comparison: "rock" and "Rock" differ, so correcting only the case of a title still
// counts as a change.
bool SameText(const CString& a, const OvOSAL::OvString& b) {
  return std::wcscmp(static_cast<LPCWSTR>(a), static_cast<const wchar_t*>(b)) == 0;
}

}  // namespace

// May be called any number of times and from several threads; the first call does the work and the
// others wait for it. It has to come before a dialog is created from one of the ids, because the
// templates are found by id.
void RegisterFilePropertiesResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
    RegisterTemplates();
  });
}

// ---- CFilePropertiesBase ----------------------------------------------------

CFilePropertiesBase::CFilePropertiesBase(UINT nIDTemplate, CWnd* pParent) : CJorvoDlg(nIDTemplate, pParent) {}

CFilePropertiesBase::~CFilePropertiesBase() = default;

// Only stores the position; OnInitDialog applies it, so a call made after the window exists
// doesn't move it. OnMove later overwrites the same two members.
void CFilePropertiesBase::SetPosition(int left, int top) {
  m_nPosLeft = left;
  m_nPosTop = top;
  m_bPositionGiven = 1;
}

// Once the dialog is initialized this is the place the user last moved it to, so a caller can hand
// it to SetPosition of the next dialog.
void CFilePropertiesBase::GetPosition(int& left, int& top) const {
  left = m_nPosLeft;
  top = m_nPosTop;
}

// A button missing from the template is skipped.
void CFilePropertiesBase::ShowNavigationButtons(BOOL show) {
  for (UINT id : {CFileProperties::IDC_PREV_FILE, CFileProperties::IDC_NEXT_FILE})
    if (HWND button = ::GetDlgItem(GetSafeHwnd(), static_cast<int>(id))) ::ShowWindow(button, show ? SW_SHOW : SW_HIDE);
}

// Runs an already created window modally and returns the code that EndWith gave to EndModalLoop.
// The window is not destroyed at the end, so the caller can load another record and call this
// again. Without a window the result is IDCANCEL, which callers can treat like a dismissal.
int CFilePropertiesBase::RunModal(CWnd* owner) {
  if (GetSafeHwnd() == nullptr || !::IsWindow(GetSafeHwnd())) return IDCANCEL;
  // The handle comes from an earlier focus change or from OnInitDialog, so its window may be gone
  // by now; IsWindow is asked before it is used.
  if (m_hLastFocused != nullptr && ::IsWindow(m_hLastFocused)) {
    ::SetFocus(m_hLastFocused);
    // Going back to a text field selects its content, so the user can type over the value of the
    // next record at once. The genre box is not in the list: the selection messages are meant for
    // edit controls.
    switch (::GetDlgCtrlID(m_hLastFocused)) {
      case CFileProperties::IDC_SONGTITLE:
      case CFileProperties::IDC_ARTIST:
      case CFileProperties::IDC_ALBUM:
      case CFileProperties::IDC_YEAR:
      case CFileProperties::IDC_COMMENT:
      case CFileProperties::IDC_FILEPATH:
      case kInfoDialogNameField:
        SelectAll(m_hLastFocused);
        break;
      default:
        break;
    }
  }
  m_pModalOwner = owner;
  // The loop itself doesn't block other windows. Disabling the owner and its ancestors does, and
  // EndWith must undo it with the owner stored here.
  EnableChain(owner, false);
  m_bOwnModal = 1;
  return RunModalLoop(MLF_SHOWONIDLE);
}

// The common way out for buttons, keys, OK and cancel. It returns false, with the dialog still
// open, when TakeValues refuses the input. Cancel skips TakeValues, so an invalid year never keeps
// the user from leaving and the record stays untouched.
bool CFilePropertiesBase::EndWith(UINT code) {
  if (code != IDCANCEL && !TakeValues(code)) return false;
  if (m_bOwnModal) {
    // The owner is enabled before it is activated, because a disabled window gets no mouse or
    // keyboard input. Only then does the loop end and RunModal return the code.
    EnableChain(m_pModalOwner, true);
    if (m_pModalOwner != nullptr && m_pModalOwner->GetSafeHwnd() != nullptr)
      ::SetActiveWindow(m_pModalOwner->GetSafeHwnd());
    EndModalLoop(static_cast<int>(code));
    return true;
  }
  // The base handlers are named explicitly. A plain OnOK or OnCancel would reach the overrides
  // below, which call EndWith again without end.
  if (code == IDOK)
    COVJorvoDialog::OnOK();
  else if (code == IDCANCEL)
    COVJorvoDialog::OnCancel();
  else
    EndDialog(static_cast<int>(code));
  return true;
}

// ---- CFileProperties --------------------------------------------------------

BEGIN_MESSAGE_MAP(CFileProperties, CFilePropertiesBase)
  ON_MESSAGE(CFileProperties::kTrapMessage, OnTrapMessage)
  ON_WM_MOVE()
  ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

CFileProperties::CFileProperties(CFileInfo* record, CWnd* pParent, UINT nIDTemplate)
    : CFilePropertiesBase(nIDTemplate, pParent), m_nDialogId(nIDTemplate), m_pGenreBox(std::make_unique<COV_ComboBox>()) {
  // The template must be registered before the window is created, and the constructor is the last
  // point sure to run before that. SetFileInfo finds no window yet, so here it only fills the
  // members.
  RegisterFilePropertiesResources();
  SetHelpTopicName(L"FileProperties");
  SetFileInfo(record);
}

// Defined where the combo box and tooltip classes are complete, which the unique_ptr members need
// in order to delete them.
CFileProperties::~CFileProperties() = default;

// The playlist dialog and any foreign template id give null. MapLayoutControls makes the same
// distinction, and the two have to agree: a dialog with a layout file needs its controls
// registered.
const wchar_t* CFileProperties::GetLayoutFileName() const {
  switch (m_nDialogId) {
    case IDD_SINGLE: return L"Dialogs\\SongDescriptionSingle.ini";
    case IDD_AUDIOCD: return L"Dialogs\\SongDescriptionAudioCD.ini";
    default: return nullptr;
  }
}

void CFileProperties::MapLayoutControls() {
  const bool single = m_nDialogId == IDD_SINGLE, cd = m_nDialogId == IDD_AUDIOCD;
  if (!single && !cd) return;
  // The CD dialog keeps path and title hidden and has no captions for them, so only the
  // single-title dialog offers them to the layout.
  if (single) {
    RegisterControl(L"IDC_STC_DEST_DIR", IDC_STC_DEST_DIR, nullptr, nullptr);
    RegisterControl(L"IDC_FILEPATH", IDC_FILEPATH, nullptr, nullptr);
    RegisterControl(L"IDC_STC_TITLE", IDC_STC_TITLE, nullptr, nullptr);
    RegisterControl(L"IDC_SONGTITLE", IDC_SONGTITLE, nullptr, nullptr);
  }
  RegisterControl(L"IDC_DLG_FRAME", IDC_DLG_FRAME, nullptr, nullptr);
  RegisterControl(L"IDC_STC_ARTIST", IDC_STC_ARTIST, nullptr, nullptr);
  RegisterControl(L"IDC_STC_ALBUM", IDC_STC_ALBUM, nullptr, nullptr);
  RegisterControl(L"IDC_STC_GENRE", IDC_STC_GENRE, nullptr, nullptr);
  RegisterControl(L"IDC_STC_YEAR", IDC_STC_YEAR, nullptr, nullptr);
  RegisterControl(L"IDC_STC_COMMENT", IDC_STC_COMMENT, nullptr, nullptr);
  RegisterControl(L"IDC_ARTIST", IDC_ARTIST, nullptr, nullptr);
  RegisterControl(L"IDC_ALBUM", IDC_ALBUM, nullptr, nullptr);
  // The genre box is the one control given a window object of its own; that object belongs to this
  // dialog and lives as long as it does.
  RegisterControl(L"IDC_GENRE", IDC_GENRE, m_pGenreBox.get(), nullptr);
  RegisterControl(L"IDC_YEAR", IDC_YEAR, nullptr, nullptr);
  RegisterControl(L"IDC_COMMENT", IDC_COMMENT, nullptr, nullptr);
  RegisterControl(L"IDC_BITRATE_DISP", IDC_BITRATE_DISP, nullptr, nullptr);
  RegisterControl(L"IDOK", IDOK, nullptr, nullptr);
  RegisterControl(L"IDCANCEL", IDCANCEL, nullptr, nullptr);
  if (cd) RegisterControl(L"IDC_SINGLE_TRACK", IDC_SINGLE_TRACK, nullptr, nullptr);
}

// Starts a fresh edit: the modified flag is cleared, the members take the record's values, and
// TakeValues will later write into this same record. Null is allowed and shows empty fields with
// the year 1900. On an open dialog, whatever was typed and not yet taken is overwritten.
void CFileProperties::SetFileInfo(CFileInfo* record) {
  m_bModified = 0;
  m_pFileInfo = record;
  if (record != nullptr) {
    m_strAlbum = static_cast<const wchar_t*>(record->GetAlbum());
    m_strArtist = static_cast<const wchar_t*>(record->GetArtist());
    m_strComment = static_cast<const wchar_t*>(record->GetComment());
    m_strTitle = static_cast<const wchar_t*>(record->GetTitle());
    m_strFilePath = static_cast<const wchar_t*>(record->GetPath());
    m_nYear = static_cast<int>(static_cast<WORD>(record->GetYear()));
    // A record without a genre gives an empty name, which ApplyGenre later takes as "leave the
    // genre alone".
    m_strGenre = record->HasGenre() ? static_cast<const wchar_t*>(record->GetGenre()) : L"";
  } else {
    m_strAlbum.Empty();
    m_strArtist.Empty();
    m_strComment.Empty();
    m_strFilePath.Empty();
    m_strTitle.Empty();
    m_nYear = 1900;
    m_strGenre.Empty();
  }
  FillGenreBox();
}

// Used to step to another record without creating the window anew. Without a window only the
// members change, and OnInitDialog brings them into the controls later.
void CFileProperties::ReloadFileInfo(CFileInfo* record) {
  SetFileInfo(record);
  if (GetSafeHwnd() != nullptr) {
    UpdateData(FALSE);
    UpdateControlStates();
  }
}

void FillGenreComboBox(HWND box, const CFileInfo* record, const wchar_t* genre) {
  if (box == nullptr) return;
  // Null counts as an empty name, which leaves the box without a selection.
  const std::wstring wanted = genre != nullptr ? genre : L"";
  ::SendMessageW(box, CB_RESETCONTENT, 0, 0);
  // The list of genres depends on the file type, so the box is refilled for each record; without a
  // record the MP3 list serves.
  const UINT type = record != nullptr ? record->GetFileType() : static_cast<UINT>(CFileInfo::eTypeMp3);
  // The number of genres isn't known beforehand; the first null name ends the list.
  for (UINT n = 0;; ++n) {
    const wchar_t* name = media_detail::COrvelFM::GetGenreName(n, type);
    if (name == nullptr) break;
    ::SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  }
  // The search ignores case and compares whole names. If nothing is found, or the name is empty,
  // CB_ERR goes to CB_SETCURSEL, which clears the selection.
  LRESULT at = CB_ERR;
  if (!wanted.empty())
    at = ::SendMessageW(box, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(wanted.c_str()));
  ::SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
  // A genre the list doesn't know is added and selected. With "Blues" and "Rock" in the box and
  // "Polka" wanted, the search gives CB_ERR, CB_ADDSTRING returns the index where sorting put
  // "Polka", and that index is selected. Without this step a drop-down list would show nothing and
  // the exchange would read an empty genre.
  if (::SendMessageW(box, CB_GETCURSEL, 0, 0) == CB_ERR && !wanted.empty()) {
    at = ::SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wanted.c_str()));
    ::SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
  }
  // A drop-down shows the selection in its edit part.
  // (The low two style bits tell simple, drop-down and drop-down list apart.)
  if ((::GetWindowLongW(box, GWL_STYLE) & CBS_DROPDOWNLIST) == CBS_DROPDOWN) ::SetWindowTextW(box, wanted.c_str());
}

// The exchange runs first because filling the box resets its content; the other way round, the
// fill would not have the last word on the genre. Before the window exists this does nothing,
// which the call from the constructor relies on.
void CFileProperties::FillGenreBox() {
  HWND dialog = GetSafeHwnd();
  if (dialog == nullptr) return;
  UpdateData(FALSE);
  FillGenreComboBox(::GetDlgItem(dialog, IDC_GENRE), m_pFileInfo, static_cast<LPCWSTR>(m_strGenre));
}

// Must run again after each change of record, since both states depend on the file type. Playlist
// files get no genre, and playlists and pictures show no bit rate.
void CFileProperties::UpdateControlStates() {
  if (m_pFileInfo == nullptr || GetSafeHwnd() == nullptr) return;
  HWND dialog = GetSafeHwnd();
  const bool playlistFile = media_detail::IsPlaylistFile(*m_pFileInfo);
  for (UINT id : {IDC_GENRE, IDC_CHK_GENRE, IDC_REPLACE_GENRE}) EnableItem(dialog, id, !playlistFile);
  if (HWND label = ::GetDlgItem(dialog, IDC_BITRATE_DISP)) {
    const UINT type = m_pFileInfo->GetFileType();
    ::ShowWindow(label, type == CFileInfo::eTypePlaylist || type == CFileInfo::eTypePicture ? SW_HIDE : SW_SHOW);
  }
}

BOOL CFileProperties::OnInitDialog() {
  CFilePropertiesBase::OnInitDialog();
  EnableToolTips(TRUE);
  HWND dialog = GetSafeHwnd();
  // Only the corner is replaced; width and height come from the current placement. A window from
  // 100 to 500 that is given left 20 ends at 420. OnMove reads the position from the same
  // structure, so both use the same coordinates and a stored position returns to the same spot.
  if (m_bPositionGiven) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    if (::GetWindowPlacement(dialog, &placement)) {
      RECT& r = placement.rcNormalPosition;
      const LONG width = r.right - r.left, height = r.bottom - r.top;
      r.left = m_nPosLeft;
      r.top = m_nPosTop;
      r.right = r.left + width;
      r.bottom = r.top + height;
      ::SetWindowPlacement(dialog, &placement);
    }
  }
  FillGenreBox();
  UpdateControlStates();
  if (m_pFileInfo != nullptr) {
    wchar_t text[32] = {};
    // The rate is divided by 1000 and shown with one decimal: 128000 gives "128.0 kBit".
    swprintf(text, 32, L"%.1f kBit", static_cast<double>(m_pFileInfo->GetBitrate()) / 1000.0);
    ::SetDlgItemTextW(dialog, IDC_BITRATE_DISP, text);
  }
  if (HWND title = ::GetDlgItem(dialog, IDC_SONGTITLE)) {
    // The title becomes the remembered field, so a first RunModal starts there with the text
    // selected.
    SelectAll(title);
    m_hLastFocused = title;
  }
  // Set only after the placement above, so that the moves made while the window is being built
  // don't overwrite the position given by the caller.
  m_bInitialized = 1;
  // None of the templates registered above has the stepping buttons, so tooltips and key traps
  // serve only a dialog created from another template.
  if (HasItem(dialog, IDC_NEXT_FILE) && HasItem(dialog, IDC_PREV_FILE)) {
    m_pToolTip = std::make_unique<CToolTipCtrl>();
    if (m_pToolTip->Create(this)) {
      m_pToolTip->Activate(TRUE);
      m_pToolTip->AddTool(GetDlgItem(IDC_NEXT_FILE), kStrNextFile);
      m_pToolTip->AddTool(GetDlgItem(IDC_PREV_FILE), kStrPrevFile);
    }
    // The index advances only for fields that exist, so the traps are filled without gaps and
    // never past the end of the array.
    size_t next = 0;
    for (UINT id : {IDC_SONGTITLE, IDC_ALBUM, IDC_ARTIST, IDC_COMMENT, IDC_YEAR, IDC_GENRE})
      if (HWND field = ::GetDlgItem(dialog, static_cast<int>(id)); field != nullptr && next < std::size(m_traps))
        m_traps[next++].Attach(field);
    for (OvOSAL::CMsgTrap& trap : m_traps) trap.SetReceiver(dialog, kTrapMessage);
  }
  COvACManager* completion = COvACManager::GetInstance();
  if (completion != nullptr) {
    if (HWND album = ::GetDlgItem(dialog, IDC_ALBUM)) completion->AttachAutoComplete(album, 1, false, false);
    if (HWND artist = ::GetDlgItem(dialog, IDC_ARTIST)) completion->AttachAutoComplete(artist, 0, false, false);
    if (HWND box = ::GetDlgItem(dialog, IDC_GENRE)) {
      // Completion works on an edit control, and in a combo box that is a separate child window. A
      // box that reports no such child, or reports itself, is left without completion.
      COMBOBOXINFO info{};
      info.cbSize = sizeof(info);
      if (::GetComboBoxInfo(box, &info) && info.hwndItem != nullptr && info.hwndItem != box)
        completion->AttachAutoComplete(info.hwndItem, 2, false, false);
    }
  }
  return TRUE;
}

// The order matters. The range check must directly follow the year it checks, and a failure there
// ends the exchange with the fields above already read and the genre not yet. ReadControls is
// built around this.
void CFileProperties::DoDataExchange(CDataExchange* pDX) {
  CFilePropertiesBase::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_ALBUM, m_strAlbum);
  DDX_Text(pDX, IDC_ARTIST, m_strArtist);
  DDX_Text(pDX, IDC_COMMENT, m_strComment);
  DDX_Text(pDX, IDC_FILEPATH, m_strFilePath);
  DDX_Text(pDX, IDC_SONGTITLE, m_strTitle);
  DDX_Text(pDX, IDC_YEAR, m_nYear);
  DDV_MinMaxInt(pDX, m_nYear, 0, 9999);
  DDX_CBString(pDX, IDC_GENRE, m_strGenre);
}

// Reads all controls or changes no member. The exchange writes straight into the members, so they
// are copied first. If the user types a new album and the year 12000, the album is already read
// when the range check refuses the year; everything is then put back, including the 12000 itself.
// The controls keep what was typed, so it can be corrected.
bool CFileProperties::ReadControls() {
  const CString album = m_strAlbum, artist = m_strArtist, comment = m_strComment, path = m_strFilePath,
                title = m_strTitle, genre = m_strGenre;
  const int year = m_nYear;
  if (UpdateData(TRUE)) return true;
  // The exchange stopped at the year: the fields before it were read
  // already. Nothing of this attempt is kept.
  m_strAlbum = album;
  m_strArtist = artist;
  m_strComment = comment;
  m_strFilePath = path;
  m_strTitle = title;
  m_strGenre = genre;
  m_nYear = year;
  return false;
}

// False means invalid input, and the dialog stays open. Without a record there is nothing to write
// and the result is true, so the dialog can still close. The modified flag is only ever raised
// here, never cleared; SetFileInfo does that.
bool CFileProperties::TakeValues(UINT) {
  if (GetSafeHwnd() != nullptr && !ReadControls()) return false;
  CFileInfo* record = m_pFileInfo;
  if (record == nullptr) return true;
  if (!SameText(m_strTitle, record->GetTitle())) {
    m_bModified = 1;
    record->SetTitle(m_strTitle);
  }
  if (!SameText(m_strArtist, record->GetArtist())) {
    m_bModified = 1;
    record->SetArtist(m_strArtist);
  }
  if (!SameText(m_strAlbum, record->GetAlbum())) {
    m_bModified = 1;
    record->SetAlbum(m_strAlbum);
  }
  // The range check has limited a year read from the control to 0 to 9999, so the cast to WORD
  // below loses nothing.
  if (m_nYear != static_cast<int>(record->GetYear())) {
    m_bModified = 1;
    record->SetYear(static_cast<WORD>(m_nYear));
  }
  if (!SameText(m_strComment, record->GetComment())) {
    m_bModified = 1;
    record->SetComment(m_strComment);
  }
  ApplyGenre(record);
  return true;
}

// An empty genre means "no entry", not "delete": the record keeps the genre it has. The flag is
// raised only for a different name, though the genre is set either way.
void CFileProperties::ApplyGenre(CFileInfo* record) {
  if (record == nullptr || m_strGenre.IsEmpty()) return;
  if (!SameText(m_strGenre, record->GetGenre())) m_bModified = 1;
  record->SetGenre(m_strGenre);
}

// Copies the members, not the controls, so the values are those of the last successful TakeValues.
// OK and the stepping buttons carry over all tags, and a replace button carries over just its own
// field. The path is never copied, so the call suits other files' records. TRUE means that the
// command is one that applies values, not that the record differs afterwards.
BOOL CFileProperties::ApplyToFileInfo(CFileInfo* record, UINT command) {
  if (record == nullptr) return FALSE;
  switch (command) {
    case IDOK:
    case IDC_PREV_FILE:
    case IDC_NEXT_FILE:
      record->SetTitle(m_strTitle);
      record->SetArtist(m_strArtist);
      record->SetAlbum(m_strAlbum);
      record->SetYear(static_cast<WORD>(m_nYear));
      record->SetComment(m_strComment);
      ApplyGenre(record);
      return TRUE;
    case IDC_REPLACE_GENRE: ApplyGenre(record); return TRUE;
    case IDC_REPLACE_ARTIST: record->SetArtist(m_strArtist); return TRUE;
    case IDC_REPLACE_ALBUM: record->SetAlbum(m_strAlbum); return TRUE;
    case IDC_REPLACE_COMMENT: record->SetComment(m_strComment); return TRUE;
    case IDC_REPLACE_YEAR: record->SetYear(static_cast<WORD>(m_nYear)); return TRUE;
    default: return FALSE;
  }
}

// Replaces the framework's ending, which would close the window with EndDialog; EndWith decides by
// the kind of loop that is running.
void CFileProperties::OnOK() { EndWith(IDOK); }

void CFileProperties::OnCancel() { EndWith(IDCANCEL); }

// These buttons end the dialog with their own id as the code, which tells the caller what to do
// next. The click counts as handled even when EndWith refuses the input and the dialog stays open.
// OK and cancel go on to the base class, which calls OnOK and OnCancel.
BOOL CFileProperties::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == BN_CLICKED) {
    switch (id) {
      case IDC_PREV_FILE:
      case IDC_NEXT_FILE:
      case IDC_REPLACE_ARTIST:
      case IDC_REPLACE_ALBUM:
      case IDC_REPLACE_GENRE:
      case IDC_REPLACE_COMMENT:
      case IDC_REPLACE_YEAR:
      case IDC_SINGLE_TRACK:
        EndWith(id);
        return TRUE;
      default:
        break;
    }
  }
  return CFilePropertiesBase::OnCommand(wParam, lParam);
}

// Remembers the control that last lost the focus. Clicking a stepping button takes the focus from
// the field being edited, and RunModal uses this handle to go back to that field for the next
// record.
LRESULT CFileProperties::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && lParam != 0) {
    const UINT code = HIWORD(wParam);
    if (code == EN_KILLFOCUS || code == CBN_KILLFOCUS) {
      m_hLastFocused = reinterpret_cast<HWND>(lParam);
      return 0;
    }
  }
  return CFilePropertiesBase::DefWindowProc(message, wParam, lParam);
}

BOOL CFileProperties::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (header != nullptr && header->code == TTN_NEEDTEXTW) {
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
    // With TTF_IDISHWND the tool is named by its window handle, not by a number, so the control's
    // id has to be asked from that window. Requests for other tools go to the base class.
    if ((info->uFlags & TTF_IDISHWND) != 0 && ::GetDlgCtrlID(reinterpret_cast<HWND>(header->idFrom)) == IDC_GENRE) {
      CString text;
      text.LoadString(GetGenreToolTipId());
      // The buffer in the structure holds 80 characters. At most 79 are copied, which leaves room
      // for the terminator: a text of 100 characters is cut to 79, with the zero at index 79.
      const int length = std::min(text.GetLength(), 79);
      std::wmemcpy(info->szText, static_cast<LPCWSTR>(text), static_cast<size_t>(length));
      info->szText[length] = 0;
      info->lpszText = info->szText;
      info->hinst = AfxGetResourceHandle();
      if (pResult != nullptr) *pResult = 0;
      return TRUE;
    }
  }
  return CFilePropertiesBase::OnNotify(wParam, lParam, pResult);
}

// Mouse messages go to the buttons, not to the tooltip, so each message is relayed before the base
// class can consume it.
BOOL CFileProperties::PreTranslateMessage(MSG* pMsg) {
  if (m_pToolTip != nullptr && m_pToolTip->GetSafeHwnd() != nullptr) m_pToolTip->RelayEvent(pMsg);
  return CFilePropertiesBase::PreTranslateMessage(pMsg);
}

// The message map names this fixed entry, and the work is done in OnTrappedMessage, which
// CPlaylistProperties replaces.
LRESULT CFileProperties::OnTrapMessage(WPARAM wParam, LPARAM lParam) { return OnTrappedMessage(wParam, lParam); }

// A trapped key takes the same way as a click on the stepping button, so invalid input stops the
// step here too. E_FAIL is returned in every case, including after a step.
LRESULT CFileProperties::OnTrappedMessage(WPARAM, LPARAM lParam) {
  const auto* record = reinterpret_cast<const OvOSAL::CMsgTrap::TrapRecord*>(lParam);
  if (record != nullptr && record->message == WM_KEYDOWN) {
    if (record->wParam == VK_UP) {
      m_hLastFocused = ::GetFocus();
      EndWith(IDC_PREV_FILE);
    } else if (record->wParam == VK_DOWN) {
      EndWith(IDC_NEXT_FILE);
    }
  }
  return E_FAIL;
}

// The arguments give the corner of the client area, not of the window, so the position is taken
// from the placement. Its normal rectangle stays that of the restored window even while it is
// minimized.
void CFileProperties::OnMove(int x, int y) {
  CFilePropertiesBase::OnMove(x, y);
  if (!m_bInitialized) return;
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  if (::GetWindowPlacement(GetSafeHwnd(), &placement)) {
    m_nPosLeft = placement.rcNormalPosition.left;
    m_nPosTop = placement.rcNormalPosition.top;
  }
}

// Ends the handling of mouse moves over the dialog itself: neither the base class nor the default
// procedure is called.
void CFileProperties::OnMouseMove(UINT, CPoint) {}

// ---- CPlaylistProperties ----------------------------------------------------

CPlaylistProperties::CPlaylistProperties(CFileInfo* record, CWnd* pParent, UINT nIDTemplate)
    : CFileProperties(record, pParent, nIDTemplate) {}

BOOL CPlaylistProperties::OnInitDialog() {
  CFileProperties::OnInitDialog();
  return TRUE;
}

// The boxes come after the base fields. A refused year leaves the exchange before any of them is
// read, so the flags keep their values although ReadControls doesn't save them.
void CPlaylistProperties::DoDataExchange(CDataExchange* pDX) {
  CFileProperties::DoDataExchange(pDX);
  DDX_Check(pDX, IDC_CHK_ALBUM, m_bAlbum);
  DDX_Check(pDX, IDC_CHK_ARTIST, m_bArtist);
  DDX_Check(pDX, IDC_CHK_COMMENT, m_bComment);
  DDX_Check(pDX, IDC_CHK_YEAR, m_bYear);
  DDX_Check(pDX, IDC_CHK_GENRE, m_bGenre);
}

// This dialog has no neighbouring file to step to, so trapped keys never end it.
LRESULT CPlaylistProperties::OnTrappedMessage(WPARAM, LPARAM) { return E_FAIL; }
