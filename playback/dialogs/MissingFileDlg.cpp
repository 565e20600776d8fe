/*
 * Asks the user what to do about a title whose file was not found and lets them pick a
 * replacement. ShowMissingFileDialog alternates between two modal windows: the question (search,
 * remove, cancel) and the search window. The latter starts a CDialogSearch, which works on its own
 * thread and queues messages; each wakes the GUI thread, where OnSynchronize takes them and
 * updates the list, the progress and the texts. Only the GUI thread touches the controls. The
 * search must be stopped before the window object goes, because its thread calls back into it.
 */
#include "playback/dialogs/MissingFileDlg.h"

#include <cmath>
#include <iterator>
#include <mutex>

#include "playback/dialogs/MissingFileSearch.h"
#include "skin/controls/PeakMeter.h"
#include "platform/mfc/CommonDialogs.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"

namespace res = sonvera::win32::res;
using OvOSAL::OvString;

namespace {

enum : UINT {
  kStrNoMatch = 59514,
  kStrOneMatch = 64879,
  kStrMatches = 64878,
  kStrOriginalName = 62337,
  kStrAllFiles = 12063,
  kStrNotFound = 5316,  // the first window's message template
};

const sonvera::win32::StringResource kStrings[] = {
    {kStrNoMatch, L"Die Suche hat keine passenden Dateien gefunden!"},
    {kStrOneMatch,
     L"Es wurde eine passende Datei gefunden. Klicken Sie auf \"Ok\", wenn es sich um den richtigen Pfad handelt."},
    {kStrMatches, L"Es wurden %i passende Dateien gefunden. W\u00e4hlen Sie bitte eine aus und klicken auf \"Ok\"."},
    {kStrOriginalName, L"Originaler Dateiname"},
    {kStrAllFiles, L"Alle Dateien (*.*)"},
};

// The first %s takes the title's display name, the second its full path; the Format call in
// OnInitDialog must keep that order.
constexpr const wchar_t* kNotFoundTemplate = L"Der Titel \"%s\" wurde nicht gefunden.\n\nSpeicherort: %s";

constexpr auto& Item = res::ChildControl;

OvString LoadText(UINT id) {
  OvString text;
  text.LoadStringW(id);
  return text;
}

// The record's title, or its file name with extension.
OvString DisplayName(const CFileInfo& file) {
  if (!file.GetName().IsEmpty()) return file.GetName();
  return file.GetPath().GetFileNameAndExt();
}

void MakeDialogButton(COV_UniButton& button) {
  // A button object without a window is passed over, so the dialog also works when its controls
  // are the plain ones of the template.
  if (button.GetSafeHwnd() != nullptr) button.ModifyOptionFlags(OVB_HANDLE_SHORTCUTS, 0, false);
}

void SetStaticText(HWND dialog, COV_Static& control, int id, const wchar_t* text) {
  if (control.GetSafeHwnd() != nullptr) {
    // DT_NOPREFIX keeps an ampersand in a title or path as a character; without it "A & B" would
    // lose the sign and underline the next character.
    control.SetDrawTextFlags(DT_LEFT | DT_WORDBREAK | DT_NOPREFIX, false);
    control.SetText(CString(text), true);
  } else {
    ::SetDlgItemTextW(dialog, id, text);
  }
}

}  // namespace

// ---- the question ------------------------------------------------------------------

void CMissingFileDlg::RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 280;
    d.cy = 100;
    d.title = L"Titel nicht gefunden";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    const DWORD push = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
    d.items = {
        Item(IDC_STATIC1, L"Static", L"", SS_LEFT | WS_VISIBLE, 10, 10, 260, 56),
        Item(IDC_BUTTON1, L"Button", L"Titel suchen", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 10, 78, 80, 14),
        Item(IDC_BUTTON2, L"Button", L"Titel entfernen", push, 96, 78, 80, 14),
        Item(IDCANCEL, L"Button", L"Abbrechen", push, 210, 78, 60, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
  });
}

CMissingFileDlg::CMissingFileDlg(const CFileInfo& file, CWnd* parent) : COVJorvoDialog(IDD, parent), m_file(file) {
  RegisterResources();
}

void CMissingFileDlg::MapLayoutControls() {
  RegisterControl(L"IDCANCEL", IDCANCEL, &m_btnCancel, this);
  RegisterControl(L"IDC_BUTTON1", IDC_BUTTON1, &m_btnSearch, this);
  RegisterControl(L"IDC_BUTTON2", IDC_BUTTON2, &m_btnRemove, this);
  RegisterControl(L"IDC_STATIC1", IDC_STATIC1, &m_txtMessage, this);
}

BOOL CMissingFileDlg::OnInitDialog() {
  COVJorvoDialog::OnInitDialog();
  for (COV_UniButton* b : {&m_btnCancel, &m_btnSearch, &m_btnRemove}) MakeDialogButton(*b);
  OvString text;
  // The pointers come from temporary strings that live until the end of this statement. They are
  // good for this call but must not be stored.
  text.Format(kNotFoundTemplate, static_cast<const wchar_t*>(DisplayName(m_file)),
              static_cast<const wchar_t*>(m_file.GetPath().ToString()));
  SetStaticText(m_hWnd, m_txtMessage, IDC_STATIC1, text);
  return TRUE;
}

BOOL CMissingFileDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  // BN_CLICKED is 0, and the dialog manager sends Esc as IDCANCEL with 0 in the high word as well,
  // so the key takes the same way as the button. The id given to EndDialog becomes the result of
  // DoModal that ShowMissingFileDialog switches on.
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDC_BUTTON1: EndDialog(IDC_BUTTON1); return TRUE;
      case IDC_BUTTON2: EndDialog(IDC_BUTTON2); return TRUE;
      case IDCANCEL: EndDialog(IDCANCEL); return TRUE;
      default: break;
    }
  }
  return COVJorvoDialog::OnCommand(wParam, lParam);
}

// ---- the search window ---------------------------------------------------------------

namespace {
// The search's messages wake the window through its synchronizer.
class CDialogSearch final : public CMissingFileSearch {
 public:
  // Only a reference is kept, so the window has to outlive the search; it does, since it owns the
  // search through m_pSearch.
  explicit CDialogSearch(CThreadSynchronizer& owner) : m_owner(owner) {}
  // The thread must be over before this part of the object goes: it calls
  // OnMessageQueued.
  ~CDialogSearch() override { Stop(); }

 protected:
  // Runs on the search's thread and must not touch a control. It only asks for a call on the GUI
  // thread; OnSynchronize ignores its argument, so the 0 carries no meaning.
  void OnMessageQueued() override { m_owner.InvokeInGUIThread(0); }

 private:
  CThreadSynchronizer& m_owner;
};
}  // namespace

void CMissingFileDlgEx::RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 300;
    d.cy = 130;
    d.title = L"Titel suchen";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    const DWORD push = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
    d.items = {
        Item(IDC_STATIC1, L"Static", L"", SS_LEFT | WS_VISIBLE, 10, 8, 280, 30),
        Item(IDC_STATIC3, L"Static", L"", SS_LEFT | WS_VISIBLE, 10, 42, 280, 10),
        Item(IDC_PATH, L"ComboBox", L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE, 10, 54, 220, 80),
        Item(IDC_BROWSE, L"Button", L"...", push, 236, 54, 54, 14),
        Item(IDC_STATIC2, L"Static", L"", SS_LEFT | SS_PATHELLIPSIS | WS_VISIBLE, 10, 74, 280, 10),
        Item(IDC_PROGRESS1, L"Static", L"", SS_LEFT | WS_VISIBLE, 10, 88, 280, 8),
        Item(IDOK, L"Button", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE | WS_DISABLED, 176, 108, 54, 14),
        Item(IDCANCEL, L"Button", L"Abbrechen", push, 236, 108, 54, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
    // The same string table as for the question window. Each class registers it, so neither
    // depends on the other having been created first.
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
  });
}

CMissingFileDlgEx::CMissingFileDlgEx(const CFileInfo& file, CWnd* parent)
    : COVJorvoDialog(IDD, parent), m_file(file) {
  RegisterResources();
}

// Covers a window that goes without OnOK or OnCancel. After those two this is a further Stop, and
// ~CDialogSearch makes one more, so Stop has to bear repeated calls.
CMissingFileDlgEx::~CMissingFileDlgEx() { StopSearch(); }

void CMissingFileDlgEx::MapLayoutControls() {
  RegisterControl(L"IDOK", IDOK, &m_btnOk, this);
  RegisterControl(L"IDCANCEL", IDCANCEL, &m_btnCancel, this);
  RegisterControl(L"IDC_BROWSE", IDC_BROWSE, &m_btnBrowse, this);
  RegisterControl(L"IDC_STATIC1", IDC_STATIC1, &m_txtMessage, this);
  RegisterControl(L"IDC_STATIC2", IDC_STATIC2, &m_txtFolder, this);
  RegisterControl(L"IDC_STATIC3", IDC_STATIC3, &m_txtLabel, this);
  // No member is bound to the bar; the code fetches it by id through GetPeakMeterCtrl each time
  // and does nothing when there is none.
  RegisterControl(L"IDC_PROGRESS1", IDC_PROGRESS1, nullptr, this);
}

void CMissingFileDlgEx::ShowProgress() {
  if (COV_PeakMeterCtrl* bar = GetPeakMeterCtrl(IDC_PROGRESS1))
    bar->SetLevel(static_cast<float>(m_nProgress), false, 0, true);
}

void CMissingFileDlgEx::SetItemText(int id, const wchar_t* text) {
  // Every id other than IDC_STATIC1 and IDC_STATIC2 falls to m_txtLabel, so a new text control
  // needs its own case here.
  COV_Static* control = id == IDC_STATIC1 ? &m_txtMessage : id == IDC_STATIC2 ? &m_txtFolder : &m_txtLabel;
  SetStaticText(m_hWnd, *control, id, text);
}

BOOL CMissingFileDlgEx::OnInitDialog() {
  COVJorvoDialog::OnInitDialog();
  for (COV_UniButton* b : {&m_btnOk, &m_btnCancel, &m_btnBrowse}) MakeDialogButton(*b);
  m_nProgress = 0;
  if (COV_PeakMeterCtrl* bar = GetPeakMeterCtrl(IDC_PROGRESS1)) bar->SetLevelOffset(kProgressRange);
  ShowProgress();
  OvString text;
  text.Format(L"\"%s\"", static_cast<const wchar_t*>(DisplayName(m_file)));
  SetItemText(IDC_STATIC1, text);
  // The search starts last, when the controls are ready for its results, and m_pSearch is set
  // before Start so that OnSynchronize finds it from the first message on.
  m_pSearch = std::make_unique<CDialogSearch>(*this);
  if (!m_pSearch->Start(static_cast<const wchar_t*>(m_file.GetPath().ToString()))) {
    // When the search can't start, the window stays open as after a search without matches. OK
    // remains disabled until the user adds a file through Browse.
    m_pSearch.reset();
    m_bFinished = true;
    SetItemText(IDC_STATIC1, LoadText(kStrNoMatch));
  }
  return TRUE;
}

void CMissingFileDlgEx::StopSearch() {
  // The object is kept after the stop; only the thread ends here.
  if (m_pSearch) m_pSearch->Stop();
}

void CMissingFileDlgEx::AddCandidate(const wchar_t* path, bool select) {
  const LRESULT at = ::SendDlgItemMessageW(m_hWnd, IDC_PATH, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path));
  // CB_ADDSTRING answers with the new index, or a negative value on failure. OK becomes usable
  // only here, once an entry has really been added and selected.
  if (select && at >= 0) {
    ::SendDlgItemMessageW(m_hWnd, IDC_PATH, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    if (m_btnOk.GetSafeHwnd() != nullptr)
      m_btnOk.EnableWindow(TRUE);
    else
      ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), TRUE);
  }
}

void CMissingFileDlgEx::OnSynchronize(DWORD) {
  // A call requested earlier can still arrive when the search never started or the window is
  // already destroyed; then there is nothing to update.
  if (!m_pSearch || m_hWnd == nullptr) return;
  // One call may take several queued messages, so a later call may find none left. That is
  // harmless, as the loop then does nothing.
  for (const CMissingFileSearch::Message& m : m_pSearch->TakeMessages()) {
    switch (m.kind) {
      case CMissingFileSearch::Message::eMatch: {
        ++m_nMatches;
        // The first match is selected so that OK works at once. Later matches are only appended,
        // which leaves alone whatever the user has picked in the meantime.
        const bool first = m_chosen.IsEmpty();
        if (first) m_chosen = m.path.c_str();
        AddCandidate(m.path.c_str(), first);
        break;
      }
      case CMissingFileSearch::Message::eProgress:
        SetItemText(IDC_STATIC2, m.path.c_str());
        // The test for zero guards the division; without a size the bar stays where it is and only
        // the folder text changes.
        if (const uint64_t used = m_pSearch->GetUsedBytes(); used > 0) {
          // The root makes the bar run ahead early on: with 1% of the bytes scanned it stands at
          // 10% of its range, with 25% at half. The share is capped at 1 because the scanned bytes
          // may exceed the used ones.
          const double share = std::sqrt(double(m.scanned) / double(used));
          m_nProgress = int(std::min(share, 1.0) * kProgressRange);
          ShowProgress();
        }
        break;
      case CMissingFileSearch::Message::eFinished: {
        m_bFinished = true;
        OvString text;
        // m_nMatches counts what the search found, not files added through Browse. None and one
        // have fixed sentences; only the text for several has a %i to fill.
        if (m_nMatches == 0)
          text = LoadText(kStrNoMatch);
        else if (m_nMatches == 1)
          text = LoadText(kStrOneMatch);
        else
          text.Format(static_cast<const wchar_t*>(LoadText(kStrMatches)), m_nMatches);
        SetItemText(IDC_STATIC1, text);
        SetItemText(IDC_STATIC2, L"");
        // The share reached so far need not be 1 at the end, so the bar is set to full explicitly.
        m_nProgress = kProgressRange;
        ShowProgress();
        break;
      }
    }
  }
}

void CMissingFileDlgEx::Browse() {
  const OvString nameAndExt = m_file.GetPath().GetFileNameAndExt();
  const OvString ext = m_file.GetPath().GetExt();
  OvString filter;
  // The filter is made of pairs of description and pattern, closed by two bars. For Song.mp3 with
  // the extension ".mp3" it reads: Originaler Dateiname|Song.mp3|*.mp3|*.mp3|Alle Dateien
  // (*.*)|*.*||. The star stands directly before the extension, so the pattern relies on GetExt
  // including the dot.
  filter.Format(L"%s|%s|*%s|*%s|%s|*.*||", static_cast<const wchar_t*>(LoadText(kStrOriginalName)),
                static_cast<const wchar_t*>(nameAndExt), static_cast<const wchar_t*>(ext),
                static_cast<const wchar_t*>(ext), static_cast<const wchar_t*>(LoadText(kStrAllFiles)));
  const OvString preset = m_file.GetPath().ToString();
  // OFN_FILEMUSTEXIST makes the box refuse a typed name that doesn't exist, so what comes back
  // named a file at that moment.
  CFileDialog dialog(TRUE, nullptr, preset, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, filter, this);
  if (dialog.DoModal() != IDOK) return;
  const CString path = dialog.GetPathName();
  if (path.IsEmpty()) return;
  // Unlike later search matches, a browsed file is selected at once, and OK is enabled with it.
  AddCandidate(path, true);
}

void CMissingFileDlgEx::OnOK() {
  const LRESULT count = ::SendDlgItemMessageW(m_hWnd, IDC_PATH, CB_GETCOUNT, 0, 0);
  // The list's selection decides, whether it came from the search or from Browse. With an empty
  // list m_chosen stays as it was.
  if (count > 0) {
    LRESULT at = ::SendDlgItemMessageW(m_hWnd, IDC_PATH, CB_GETCURSEL, 0, 0);
    // Without a selection the first entry is taken.
    if (at < 0) at = 0;
    const LRESULT length = ::SendDlgItemMessageW(m_hWnd, IDC_PATH, CB_GETLBTEXTLEN, static_cast<WPARAM>(at), 0);
    if (length > 0) {
      // CB_GETLBTEXTLEN doesn't count the terminating null, but CB_GETLBTEXT writes it. A path of
      // 8 characters needs a buffer of 9, and the resize below drops the null again.
      std::wstring text(static_cast<size_t>(length) + 1, L'\0');
      ::SendDlgItemMessageW(m_hWnd, IDC_PATH, CB_GETLBTEXT, static_cast<WPARAM>(at),
                            reinterpret_cast<LPARAM>(text.data()));
      text.resize(static_cast<size_t>(length));
      m_chosen = text.c_str();
    }
  }
  // The search is stopped while the window still exists, so its thread is over before the controls
  // are destroyed.
  StopSearch();
  EndDialog(IDOK);
}

void CMissingFileDlgEx::OnCancel() {
  StopSearch();
  EndDialog(IDCANCEL);
}

BOOL CMissingFileDlgEx::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDOK: OnOK(); return TRUE;
      case IDCANCEL: OnCancel(); return TRUE;
      case IDC_BROWSE: Browse(); return TRUE;
      default: break;
    }
  }
  return COVJorvoDialog::OnCommand(wParam, lParam);
}

// ---- the flow --------------------------------------------------------------------------

int ShowMissingFileDialog(const CFileInfo& file, IMissingFilePathReceiver* receiver, CWnd* parent) {
  // Folders are not asked about; the caller gets the same 0 as for a cancelled question.
  if (file.IsFolder()) return 0;
  if (parent == nullptr) parent = AfxGetMainWnd();
  // Each round makes new windows, so a repeated search starts without the matches of the one
  // before.
  for (;;) {
    CMissingFileDlg question(file, parent);
    switch (question.DoModal()) {
      case CMissingFileDlg::IDC_BUTTON2:
        // The user chose to remove the title. Nothing is removed here; acting on the 1 is up to
        // the caller.
        return 1;
      case CMissingFileDlg::IDC_BUTTON1: {
        CMissingFileDlgEx search(file, parent);
        // OK with an empty path counts like a cancelled search and leads back to the question.
        if (search.DoModal() == IDOK && !search.GetChosenPath().IsEmpty()) {
          if (receiver != nullptr) receiver->SetNewPath(search.GetChosenPath());
          // A path was chosen. The answer is 2 even without a receiver, in which case the path is
          // passed to nobody.
          return 2;
        }
        break;  // the question again
      }
      default:
        // Takes in IDCANCEL and any other result, such as that of a window that could not be
        // created, so the loop can't spin on a failure.
        return 0;
    }
  }
}
