/*
 * Numbers a set of media records: OnOK writes track numbers, titles, artist and album into the
 * tags of the audio files and then renames the files. The constructor fills m_Options and the
 * start number from the saved settings and g_values, OnInitDialog puts them into the controls, and
 * ReadControls takes them back after a click or an edit, whereupon the example is rebuilt. Example
 * and real run both get their names from MakeNames. m_bUpdating keeps the dialog from reacting to
 * its own text changes, and OK and Cancel both end in StoreValues.
 */
#include "tagtools/dialogs/AutoNumberingDlg.h"

#include <cstdio>
#include <memory>
#include <mutex>

#include "appgui/ProgressDlg.h"

#include "config/SettingsEncoding.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/FileInfoEx.h"
#include "media/WriteContentInfo.h"
#include "platform/win32/controls/Controls.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/user/Messages.h"
#include "scanning/MediaFileOperation.h"

namespace res = sonvera::win32::res;
using D = CAutoNumberingDlg;

namespace {

// Kept for the program's run only.
struct SProcessValues {
  // The number last typed by the user, offered when numbering is not continued.
  unsigned start = 1;
  // The number after the last one given out by OnOK, offered when numbering is continued.
  unsigned next = 1;
  bool setArtist = false, setAlbum = false, continueNumbering = false;
};
SProcessValues g_values;
// Called for each audio file before it is written, while the progress window is up; null for none.
CAutoNumberingDlg::ProgressWatcher g_progressWatcher = nullptr;

// String 60160.
constexpr const wchar_t* kCorrectingFile = L"Die Datei \"%ls\" wird korrigiert.";

// Positions are in dialog units and the order of the items is the tab order.
std::vector<BYTE> Template() {
  res::Dialog d;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  d.cx = 300;
  d.cy = 250;
  d.title = L"Automatische Nummerierung";
  d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  d.items.push_back(res::LText(L"Geben Sie bitte hier die Start-Tracknummer ein:", D::IDC_STC_TXT1, 7, 9, 180, 10));
  d.items.push_back(res::EditText(D::IDC_EDT_START_TRACK, 190, 7, 40, 14, ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP));
  d.items.push_back(res::LText(L"Erweiterte Einstellungen (H\u00f6rbuch-Anpassungen):", D::IDC_STC_TXT3, 7, 26, 200, 10));
  d.items.push_back(res::AutoCheckBox(L"Nummerierung automatisch fortsetzen", D::IDC_CHK_CONTINUE_NUMBER, 14, 38, 200, 10, WS_TABSTOP));
  d.items.push_back(res::GroupBox(L"Erweiterte Nummerierung", D::IDC_STC_BOX2, 7, 52, 286, 110));
  d.items.push_back(res::AutoCheckBox(L"Den Titelnamen ver\u00e4ndern", D::IDC_CHK_WITH_TITLE_TAG, 14, 64, 200, 10, WS_TABSTOP));
  d.items.push_back(res::AutoCheckBox(L"Den Dateinamen ver\u00e4ndern", D::IDC_CHK_WITH_FILENAME, 14, 76, 200, 10, WS_TABSTOP));
  d.items.push_back(res::AutoCheckBox(L"Den Titelnamen durch den Dateinamen (ohne Erweiterung) ersetzen",
                                      D::IDC_CHK_COPY_FILENAME_TO_TAG, 24, 88, 262, 10, WS_TABSTOP));
  d.items.push_back(res::LText(L"Wie soll die Nummer angeh\u00e4ngt werden:", D::IDC_STC_TXT2, 14, 102, 140, 10));
  // WS_GROUP here and on the check box after "Rechts" encloses the two radio buttons, so that
  // choosing one clears the other and the arrow keys stay between them.
  d.items.push_back(res::AutoRadioButton(L"Links", D::IDC_RD_NUMBER_LEFT, 160, 102, 40, 10, WS_GROUP | WS_TABSTOP));
  d.items.push_back(res::AutoRadioButton(L"Rechts", D::IDC_RD_NUMBER_RIGHT, 205, 102, 50, 10));
  d.items.push_back(res::AutoCheckBox(L"Alle restlichen Nummerierungen eliminieren", D::IDC_CHK_REMOVE_ALL_NUMBERS,
                                      14, 114, 200, 10, WS_GROUP | WS_TABSTOP));
  d.items.push_back(res::LText(L"Beispiel f\u00fcr den Dateinamen:", D::IDC_STC_TXT4, 14, 130, 104, 10));
  d.items.push_back(res::EditText(D::IDC_EDT_EXAMPLE, 120, 128, 166, 12, ES_READONLY | ES_AUTOHSCROLL | WS_BORDER));
  d.items.push_back(res::LText(L"Beispiel f\u00fcr den Titelnamen:", D::IDC_STC_TXT5, 14, 146, 104, 10));
  d.items.push_back(res::EditText(D::IDC_EDT_EXAMPLE_TITLE, 120, 144, 166, 12, ES_READONLY | ES_AUTOHSCROLL | WS_BORDER));
  d.items.push_back(res::GroupBox(L"In allen Dateien Metadaten wie folgt anpassen", D::IDC_STC_BOX3, 7, 166, 286, 50));
  d.items.push_back(res::AutoCheckBox(L"Den K\u00fcnstlernamen durch diesen ersetzen:", D::IDC_CHK_SET_ARTIST, 14, 180, 154, 10, WS_TABSTOP));
  d.items.push_back(res::EditText(D::IDC_EDT_NEW_ARTIST, 170, 178, 116, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP));
  d.items.push_back(res::AutoCheckBox(L"Das Album durch dieses ersetzen:", D::IDC_CHK_SET_ALBUM, 14, 198, 154, 10, WS_TABSTOP));
  d.items.push_back(res::EditText(D::IDC_EDT_NEW_ALBUM, 170, 196, 116, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP));
  d.items.push_back(res::PushButton(L"Hilfe", D::ID_HELP_BUTTON, 7, 229, 50, 14, WS_TABSTOP));
  d.items.push_back(res::DefPushButton(L"\u00dcbernehmen", IDOK, 187, 229, 50, 14, WS_TABSTOP));
  d.items.push_back(res::PushButton(L"Abbrechen", IDCANCEL, 243, 229, 50, 14, WS_TABSTOP));
  return res::BuildDialogTemplate(d);
}

std::wstring PathOf(const CFileInfo& record) { return static_cast<const wchar_t*>(record.GetPath().ToString()); }

}  // namespace

void RunAutoNumberingDialog(const CFileInfoArray& records, CWnd* parent) {
  CAutoNumberingDlg dialog(records, parent);
  dialog.DoModal();
}

// Takes a count on each record for the life of the dialog; null entries are left out, so the rest
// of the class can use m_Records without testing.
CAutoNumberingDlg::CAutoNumberingDlg(const CFileInfoArray& records, CWnd* parent) : CJorvoDlg(IDD, parent) {
  RegisterResources();
  SetHelpTopicName(L"AutoNumbering");
  for (int i = 0; i < records.GetCount(); ++i) {
    if (CFileInfo* record = records.GetAt(i)) {
      record->AddRef();
      m_Records.push_back(record);
    }
  }
  if (!m_Records.empty()) m_sFirstPath = PathOf(*m_Records.front());
  // Title, artist and album are each the first non-empty one found, so they may come from three
  // different records. The title serves the example, the other two are proposals for the edit
  // fields.
  for (CFileInfo* record : m_Records) {
    if (m_sFirstTitle.empty() && record->HasTitle()) m_sFirstTitle = static_cast<const wchar_t*>(record->GetTitle());
    if (m_sArtist.empty() && record->HasArtist()) m_sArtist = static_cast<const wchar_t*>(record->GetArtist());
    if (m_sAlbum.empty() && record->HasAlbum()) m_sAlbum = static_cast<const wchar_t*>(record->GetAlbum());
    if (!m_sFirstTitle.empty() && !m_sArtist.empty() && !m_sAlbum.empty()) break;
  }
  m_Options.changeFileName = g_regAutoNumbering_WithFilename != FALSE;
  m_Options.changeTitle = g_regAutoNumbering_WithTitleTag != FALSE;
  m_Options.fileNameToTitle = g_regAutoNumbering_CopyFNToTitle != FALSE;
  m_Options.removeOtherNumbers = g_regAutoNumbering_RemoveNmbrs != FALSE;
  // Any stored value but 1 is read as 0 (left), so exactly one radio button gets checked.
  m_Options.position = int(g_regAutoNumbering_PlaceNumber) == 1 ? 1 : 0;
  m_Options.continueNumbering = g_values.continueNumbering;
  m_bSetArtist = g_values.setArtist;
  m_bSetAlbum = g_values.setAlbum;
  // After a run that gave out 5, 6 and 7 this is 8 with continued numbering, otherwise the stored
  // start number.
  m_nStart = m_Options.continueNumbering ? g_values.next : g_values.start;
}

CAutoNumberingDlg::~CAutoNumberingDlg() {
  for (CFileInfo* record : m_Records) record->Release();
}

void CAutoNumberingDlg::RegisterResources() {
  static std::once_flag once;
  // Each dialog's constructor comes through here, but the template is built and registered only
  // the first time.
  std::call_once(once, [] { sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, Template()); });
}

bool CAutoNumberingDlg::Checked(UINT id) const {
  // A missing control reads as not checked, as a message to no window returns 0.
  return ::SendMessageW(ControlWindow(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}
void CAutoNumberingDlg::Check(UINT id, bool on) {
  ::SendMessageW(ControlWindow(id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Ties the names used in the layout to the control ids; a control without an entry here cannot be
// placed by name.
void CAutoNumberingDlg::MapLayoutControls() {
  static const struct {
    const wchar_t* name;
    UINT id;
  } kNames[] = {{L"IDOK", IDOK},
                {L"IDCANCEL", IDCANCEL},
                {L"ID_HELP", ID_HELP_BUTTON},
                {L"IDC_STC_TXT1", IDC_STC_TXT1},
                {L"IDC_EDT_START_TRACK", IDC_EDT_START_TRACK},
                {L"IDC_STC_TXT3", IDC_STC_TXT3},
                {L"IDC_CHK_CONTINUE_NUMBER", IDC_CHK_CONTINUE_NUMBER},
                {L"IDC_STC_BOX2", IDC_STC_BOX2},
                {L"IDC_CHK_WITH_TITLE_TAG", IDC_CHK_WITH_TITLE_TAG},
                {L"IDC_CHK_WITH_FILENAME", IDC_CHK_WITH_FILENAME},
                {L"IDC_CHK_COPY_FILENAME_TO_TAG", IDC_CHK_COPY_FILENAME_TO_TAG},
                {L"IDC_STC_TXT2", IDC_STC_TXT2},
                {L"IDC_RD_NUMBER_LEFT", IDC_RD_NUMBER_LEFT},
                {L"IDC_RD_NUMBER_RIGHT", IDC_RD_NUMBER_RIGHT},
                {L"IDC_CHK_REMOVE_ALL_NUMBERS", IDC_CHK_REMOVE_ALL_NUMBERS},
                {L"IDC_STC_TXT4", IDC_STC_TXT4},
                {L"IDC_EDT_EXAMPLE", IDC_EDT_EXAMPLE},
                {L"IDC_STC_TXT5", IDC_STC_TXT5},
                {L"IDC_EDT_EXAMPLE_TITLE", IDC_EDT_EXAMPLE_TITLE},
                {L"IDC_STC_BOX3", IDC_STC_BOX3},
                {L"IDC_CHK_SET_ARTIST", IDC_CHK_SET_ARTIST},
                {L"IDC_EDT_NEW_ARTIST", IDC_EDT_NEW_ARTIST},
                {L"IDC_CHK_SET_ALBUM", IDC_CHK_SET_ALBUM},
                {L"IDC_EDT_NEW_ALBUM", IDC_EDT_NEW_ALBUM},
                {L"IDC_STC_BOX1", 5867}};
  for (const auto& entry : kNames) RegisterControl(entry.name, static_cast<int>(entry.id), nullptr, this);
}

BOOL CAutoNumberingDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  // Setting the start number sends EN_CHANGE. Unguarded, OnCommand would call ReadControls while
  // the check boxes are still empty and so wipe the options just loaded.
  m_bUpdating = true;
  ::SetWindowTextW(ControlWindow(IDC_EDT_START_TRACK), std::to_wstring(m_nStart).c_str());
  ::SetWindowTextW(ControlWindow(IDC_EDT_NEW_ARTIST), m_sArtist.c_str());
  ::SetWindowTextW(ControlWindow(IDC_EDT_NEW_ALBUM), m_sAlbum.c_str());
  Check(IDC_CHK_CONTINUE_NUMBER, m_Options.continueNumbering);
  Check(IDC_CHK_WITH_TITLE_TAG, m_Options.changeTitle);
  Check(IDC_CHK_WITH_FILENAME, m_Options.changeFileName);
  Check(IDC_CHK_COPY_FILENAME_TO_TAG, m_Options.fileNameToTitle);
  // BM_SETCHECK does not clear the other button of a group, so both are set.
  Check(IDC_RD_NUMBER_LEFT, m_Options.position == 0);
  Check(IDC_RD_NUMBER_RIGHT, m_Options.position == 1);
  Check(IDC_CHK_REMOVE_ALL_NUMBERS, m_Options.removeOtherNumbers);
  Check(IDC_CHK_SET_ARTIST, m_bSetArtist);
  Check(IDC_CHK_SET_ALBUM, m_bSetAlbum);
  m_bUpdating = false;
  // Comes after the guard is lifted and brings the enabled states and the example in line with the
  // values just shown.
  UpdateControls();
  return TRUE;
}

void CAutoNumberingDlg::ReadControls() {
  const std::wstring start = static_cast<const wchar_t*>(GetControlText(IDC_EDT_START_TRACK));
  // Keeps the low 16 bits, the range of a track number here: 65537 becomes 1. An empty field or
  // text without leading digits gives 0.
  m_nStart = unsigned(std::wcstoul(start.c_str(), nullptr, 10)) & 0xFFFFu;
  m_Options.continueNumbering = Checked(IDC_CHK_CONTINUE_NUMBER);
  m_Options.changeTitle = Checked(IDC_CHK_WITH_TITLE_TAG);
  m_Options.changeFileName = Checked(IDC_CHK_WITH_FILENAME);
  m_Options.fileNameToTitle = Checked(IDC_CHK_COPY_FILENAME_TO_TAG);
  m_Options.position = Checked(IDC_RD_NUMBER_RIGHT) ? 1 : 0;
  m_Options.removeOtherNumbers = Checked(IDC_CHK_REMOVE_ALL_NUMBERS);
  m_bSetArtist = Checked(IDC_CHK_SET_ARTIST);
  m_bSetAlbum = Checked(IDC_CHK_SET_ALBUM);
  m_sArtist = static_cast<const wchar_t*>(GetControlText(IDC_EDT_NEW_ARTIST));
  m_sAlbum = static_cast<const wchar_t*>(GetControlText(IDC_EDT_NEW_ALBUM));
}

// Works from m_Options and the two flags, not from the controls, so ReadControls has to run first
// after a change.
void CAutoNumberingDlg::UpdateControls() {
  // Number position and removal of other numbers matter only if a title or a file name is changed.
  // Track numbers are written in either case.
  const bool numbered = m_Options.changeTitle || m_Options.changeFileName;
  for (UINT id : {UINT(IDC_RD_NUMBER_LEFT), UINT(IDC_RD_NUMBER_RIGHT), UINT(IDC_CHK_REMOVE_ALL_NUMBERS),
                  UINT(IDC_STC_TXT2), UINT(IDC_STC_TXT4), UINT(IDC_STC_TXT5)})
    ::EnableWindow(ControlWindow(id), numbered ? TRUE : FALSE);
  ::EnableWindow(ControlWindow(IDC_CHK_COPY_FILENAME_TO_TAG), numbered && m_Options.changeFileName ? TRUE : FALSE);
  ::EnableWindow(ControlWindow(IDC_EDT_NEW_ARTIST), m_bSetArtist ? TRUE : FALSE);
  ::EnableWindow(ControlWindow(IDC_EDT_NEW_ALBUM), m_bSetAlbum ? TRUE : FALSE);
  UpdateExample();
}

// Passes the full record count and the start number along with each single number, so that the
// example and all files of a run are built from the same figures. With `renames` null no renames
// are collected, as the example needs it.
int CAutoNumberingDlg::MakeNames(const std::wstring& path, const std::wstring& title, std::wstring& fileName,
                                 std::wstring& newTitle, unsigned number,
                                 std::vector<std::pair<std::wstring, std::wstring>>* renames) const {
  // Non-audio records count for the digits too.
  return MakeAutoNumberNames(m_Options, path, title, int(m_Records.size()), m_nStart, number, fileName, newTitle,
                             renames);
}

std::wstring CAutoNumberingDlg::FormatNumber(const std::wstring& text, unsigned number, int digits) const {
  return FormatAutoNumber(text, number, digits, m_Options);
}

std::wstring CAutoNumberingDlg::TrimNumber(const std::wstring& text, bool leading) {
  // The leading :: is needed: without it the name would find this member again and the call would
  // never end.
  return ::TrimNumber(text, leading);
}

// Shows what the first record would become with the start number. A part that the current options
// do not build is shown empty.
void CAutoNumberingDlg::UpdateExample() {
  std::wstring name, title;
  const int built = MakeNames(m_sFirstPath, m_sFirstTitle, name, title, m_nStart, nullptr);
  m_bUpdating = true;
  ::SetWindowTextW(ControlWindow(IDC_EDT_EXAMPLE), (built & eAutoFileNameBuilt) != 0 ? name.c_str() : L"");
  ::SetWindowTextW(ControlWindow(IDC_EDT_EXAMPLE_TITLE), (built & eAutoTitleBuilt) != 0 ? title.c_str() : L"");
  m_bUpdating = false;
}

BOOL CAutoNumberingDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  // OK, Cancel and Help are left to the base class; any other click may change an option, so
  // everything is read anew.
  if (!m_bUpdating && code == BN_CLICKED && id != IDOK && id != IDCANCEL && id != ID_HELP_BUTTON) {
    ReadControls();
    // Numbering the title and replacing it by the file name exclude each other; the box checked
    // last wins. BM_SETCHECK sends no click, so these changes do not come back here.
    if (id == IDC_CHK_WITH_TITLE_TAG && m_Options.changeTitle) {
      m_Options.fileNameToTitle = false;
      Check(IDC_CHK_COPY_FILENAME_TO_TAG, false);
    } else if (id == IDC_CHK_COPY_FILENAME_TO_TAG && m_Options.fileNameToTitle) {
      m_Options.changeTitle = false;
      Check(IDC_CHK_WITH_TITLE_TAG, false);
    } else if (id == IDC_CHK_CONTINUE_NUMBER) {
      // Overrides the number ReadControls has just taken from the field, so switching the box
      // changes between the stored start and the next number, and an edit not yet stored is lost.
      m_nStart = m_Options.continueNumbering ? g_values.next : g_values.start;
      // The field already gets the final number; the guard saves a second reading caused by its
      // EN_CHANGE.
      m_bUpdating = true;
      ::SetWindowTextW(ControlWindow(IDC_EDT_START_TRACK), std::to_wstring(m_nStart).c_str());
      m_bUpdating = false;
    }
    UpdateControls();
    return TRUE;
  }
  // Only the example depends on the start number, so the enabled states are left as they are.
  if (!m_bUpdating && code == EN_CHANGE && id == IDC_EDT_START_TRACK) {
    ReadControls();
    UpdateExample();
    return TRUE;
  }
  return CJorvoDlg::OnCommand(wParam, lParam);
}

void CAutoNumberingDlg::StoreValues(bool withNext) {
  g_regAutoNumbering_WithFilename = m_Options.changeFileName ? TRUE : FALSE;
  g_regAutoNumbering_WithTitleTag = m_Options.changeTitle ? TRUE : FALSE;
  g_regAutoNumbering_CopyFNToTitle = m_Options.fileNameToTitle ? TRUE : FALSE;
  g_regAutoNumbering_RemoveNmbrs = m_Options.removeOtherNumbers ? TRUE : FALSE;
  g_regAutoNumbering_PlaceNumber = m_Options.position;
  // While numbering is continued the field holds a running number, which must not replace the
  // start the user once typed.
  if (!m_Options.continueNumbering) g_values.start = m_nStart;
  (void)withNext;
  g_values.setArtist = m_bSetArtist;
  g_values.setAlbum = m_bSetAlbum;
  g_values.continueNumbering = m_Options.continueNumbering;
}

// Works in two passes: first the tags of all audio files are written under their old paths, and
// the wanted renames are only collected; then the files are renamed together. Renaming at once
// would leave the records pointing to paths that no longer exist.
void CAutoNumberingDlg::OnOK() {
  ReadControls();
  std::vector<std::pair<std::wstring, std::wstring>> renames;
  unsigned number = m_nStart;
  bool cancelled = false;
  {
    // The progress over the dialog: the file being written, its share of
    // the set, and a cancel that stops before the next file.
    CProgressMessageDlg::RegisterResources();
    std::unique_ptr<CProgressMessageDlg> progress(new CProgressMessageDlg(this, IDD_PROGRESS_MESSAGE));
    if (progress->Create(IDD_PROGRESS_MESSAGE, this)) {
      progress->ShowWindow(SW_SHOW);
      progress->EnableCancel(TRUE);
      progress->ShowCancel(SW_SHOW);
    } else {
      // Without a progress window the run goes on, but it cannot be cancelled then.
      progress.reset();
    }
    CWriteContentInfo writer(m_Records.size() > 1, true);
    const size_t count = m_Records.size();
    for (size_t i = 0; i < count; ++i) {
      CFileInfo* record = m_Records[i];
      // Other media are skipped before a number is used, so the audio files are numbered without
      // gaps.
      if (record->GetMediaClass() != CFileInfo::eMediaAudio) continue;
      if (progress) {
        wchar_t text[600];
        std::swprintf(text, 600, kCorrectingFile, static_cast<const wchar_t*>(record->GetName()));
        progress->SetText1(text);
        // The share is counted over all records, not just audio: with three records it is 33, 66
        // and 100. The division is done last, since (i + 1) / count alone would be 0 until the
        // end.
        progress->SetProgress(int(100 * (i + 1) / count));
        if (g_progressWatcher != nullptr) g_progressWatcher(*progress, int(i));
        // The loop keeps the thread busy, so a click on Cancel is only noticed if messages are
        // handled here. The check follows before this file is touched; tags already written stay.
        progress->PumpMessages();
        if (progress->IsCancelled()) {
          cancelled = true;
          break;
        }
      }
      // The changes go into an extended record made from the listed one, and the writer gets that.
      // If none can be made, the file is passed over and uses up no number.
      CFileInfoEx* copy = CFileInfoEx::CreateExtended(record);
      if (copy == nullptr) continue;
      copy->AddRef();
      copy->SetTrackNumber(SHORT(number & 0xFFFF));
      std::wstring name, title;
      // Reads path and title from the listed record, not from the copy, and adds a wanted rename
      // to `renames`.
      const int built = MakeNames(PathOf(*record),
                                  record->HasTitle() ? std::wstring(record->GetTitle()) : std::wstring(), name, title,
                                  number, &renames);
      if ((built & eAutoTitleBuilt) != 0) copy->SetTitle(title.c_str());
      // Stays within 16 bits, so 65535 is followed by 0.
      number = (number + 1) & 0xFFFF;
      if (m_bSetArtist) copy->SetArtist(m_sArtist.c_str());
      if (m_bSetAlbum) copy->SetAlbum(m_sAlbum.c_str());
      writer.WriteTags(copy, true, true, true);
      copy->Release();
    }
    // Taken down before the renames start; the end of the block then also destroys the writer.
    if (progress) progress->Destroy();
  }
  // A cancelled run renames nothing; otherwise all renames or none.
  if (!cancelled && !renames.empty()) {
    CMediaFileOperation operation;
    bool all = true;
    // Rename stands before && so that it is called for each pair, even after one was refused.
    // These calls only gather the work; Execute does it, and runs only if every pair was accepted.
    for (const auto& [from, to] : renames) all = operation.Rename(from.c_str(), to.c_str()) > 0 && all;
    if (all) {
      HCURSOR previous = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
      operation.Execute(0);
      ::SetCursor(previous);
    }
  }
  // Also set after a cancelled run: it is the number the next file would have had, so continued
  // numbering leaves no gap.
  g_values.next = number;
  StoreValues(true);
  CJorvoDlg::OnOK();
}

void CAutoNumberingDlg::SetProgressWatcher(ProgressWatcher watcher) { g_progressWatcher = watcher; }

// Cancel discards no settings: the options and, unless numbering is continued, the start number
// are kept for the next time. g_values.next stays as it was, since no number was given out.
void CAutoNumberingDlg::OnCancel() {
  ReadControls();
  StoreValues(false);
  CJorvoDlg::OnCancel();
}
