// The main window's services to the rest of the program: the progress
// dialogs it shows, the taskbar button's progress, centring over the
// window, enabling it with its children, the histories and the explorer's
// navigation.

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <memory>
#include <vector>
#include <string>

#include "app/Raradado.h"
#include "appgui/BrowseFileInfo.h"
#include "appgui/InformationDlg.h"
#include "appgui/MVJorvoItem.h"
#include "config/IniFile.h"
#include "foundation/URLEncode.h"
#include "appgui/ProgressDlg.h"
#include "mainwindow/JorvoMain.h"
#include "mainwindow/JorvoMainSeams.h"
#include "mainwindow/RaradaDoDlg.h"
#include "media/FileInfo.h"
#include "platform/win32/resources/StringTable.h"
#include "platform/win32/system/SystemInfo.h"
#include "platform/win32/process/ShellExecute.h"
#include "platform/win32/user/Messages.h"
#include "platform/win32/user/Window.h"
#include "video/VideoMonitorDlg.h"
#include "views/ContentViewFiles.h"
#include "views/lists/DesktopTreeListbox.h"
#include "views/lists/ExplorerListbox.h"

namespace {

// Each id here has its German text in kStrings below. IDS_LIMIT_VIEW has a second use in
// LimitViewSize: it is also the question id under which a stored answer is looked up.
enum : UINT {
  IDS_NOT_READY = 12173,
  IDS_NO_TARGET_FOLDER = 62120,
  IDS_LIMIT_VIEW = 62309,
  IDS_HINT_EXPLORER_FILES = 17102,
  IDS_HINT_TITLES = 17103,
  IDS_HINT_PLAYLIST = 17101,
  IDS_HINT_REPEAT = 17105,
  IDS_HINT_AUDIO_FILE = 17108,
  IDS_HINT_TITLE_LIST = 17110,
  IDS_SCAN_FIRST_SONG = 59682,
};
// The view id 2957 lies in the range 2950 to 2978 that ViewIdAtPoint walks through.
enum : int { kControlFolderText = 5717, kControlSelectionText = 5655, kViewDesktopTree = 2957 };
// In milliseconds, as SetHistoryTimer hands it on to SetTimer.
enum : UINT { kHistoryRefreshDelay = 1000 };

void RegisterTextsOnce();

// The limit text takes two %i: first the number of files in the view, then the number it would be
// cut to. LimitViewSize formats them in that order, so a changed wording has to keep it.
const sonvera::win32::StringResource kStrings[] = {
    {IDS_NOT_READY, L"Laufwerk oder Ordner ist nicht bereit, nicht verfügbar oder geschützt!"},
    {IDS_NO_TARGET_FOLDER, L"Wählen Sie bitte zuerst einen Zielordner im Explorer!"},
    {IDS_LIMIT_VIEW,
     L"Sie haben ein Ansicht von %i Dateien gewählt. Dies kann lange dauern und/oder Speicherknappheit "
     L"verursachen. Soll die Anzeige auf die ersten %i Dateien beschränkt werden?"},
    {IDS_HINT_AUDIO_FILE, L"Für diese Aufgabe müssen Sie zuerst eine Audiodatei in der Musiksammlung markieren!"},
    {IDS_HINT_TITLES, L"Für diese Aufgabe müssen Sie zuerst Titel markieren!"},
    {IDS_HINT_EXPLORER_FILES, L"Für diese Aufgabe müssen Sie zuerst Dateien oder Ordner im Explorer markieren!"},
    {IDS_HINT_PLAYLIST,
     L"Für diese Aufgabe brauchen Sie zuerst eine Playliste!\nZiehen Sie Dateien in die Playliste oder laden Sie "
     L"eine fertige Playliste."},
    {IDS_HINT_TITLE_LIST,
     L"Für diese Aufgabe brauchen Sie zuerst eine Liste mit Titeln!\nZiehen Sie Dateien auf den \"Brenner\" oder "
     L"wechseln Sie zu einer fertigen Playliste und brennen Sie diese."},
    {IDS_HINT_REPEAT, L"Danach können Sie den Assistenten wiederholt ausführen."},
    // The controller's progress while it scans a loaded playlist's first title.
    {IDS_SCAN_FIRST_SONG, L"Lautstärke des ersten Songs der Playliste scannen."},
};

// Registers before it loads, so the first text asked for is found as well. The text is returned by
// value: a caller that casts it to a pointer within a call may use that pointer only until the
// call's full expression ends.
OvOSAL::OvString LoadText(UINT id) {
  RegisterTextsOnce();
  OvOSAL::OvString text;
  text.LoadStringW(id);
  return text;
}

// The work hangs on the initialisation of a local static, which the language runs once, on the
// first call, even when several threads arrive together. Later calls cost next to nothing, so
// callers need not check first.
void RegisterTextsOnce() {
  static const bool registered = [] {
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
    return true;
  }();
  (void)registered;
}

// Setting this alone changes nothing on the button: the window takes the pointer over in
// OnTaskbarButtonCreated. No reference is counted here, so the object has to live as long as a
// window may use it.
CRaradaDoDlg::ITaskbarProgressList* g_taskbarList = nullptr;

// The folder of a file's path with its separator; empty without one.
std::wstring FolderOfPath(const wchar_t* path) {
  // Both kinds of slash count, and the last one stays: "D:\Musik\a.mp3" gives "D:\Musik\", while
  // "a.mp3" or null gives an empty text.
  const std::wstring text = path != nullptr ? path : L"";
  const size_t slash = text.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : text.substr(0, slash + 1);
}

std::wstring PathOfRecord(const CFileInfo& record) {
  return static_cast<const wchar_t*>(record.GetItemPath());
}

// EnumChildWindows also reaches the children of children, so one pass covers the whole tree of
// controls. Returning TRUE keeps the walk going.
BOOL CALLBACK EnableChild(HWND child, LPARAM enable) {
  ::EnableWindow(child, enable != 0 ? TRUE : FALSE);
  return TRUE;
}

// The path a browse item of the explorer names (the pages' own entries go
// back through their pages, RestoreHistoryItem).
std::wstring PathOfBrowseItem(CBrowseFileInfo* item) {
  // A null item fails the cast too and ends in the empty text, which BrowseExplorerTo takes as
  // nowhere to go.
  if (auto* simple = dynamic_cast<CBFISimple*>(item)) return static_cast<const wchar_t*>(simple->GetPath());
  return std::wstring();
}

}  // namespace

// ---- progress dialogs ---------------------------------------------------------------------

int CRaradaDoDlg::CreateProgressDlg(CProgressMessageDlg*& dialog, const wchar_t* title, UINT templateId, bool cancel,
                                    CWnd* owner) {
  CWnd* parent = owner != nullptr ? owner : this;
  // The object goes into the caller's pointer and stays there even when Create fails below, so a
  // later call tries again with the same object. DestroyProgressDlg is what frees it.
  if (dialog == nullptr) dialog = new CProgressMessageDlg(parent, templateId);
  // A dialog that already has a window is merely shown again; title, Cancel button and position
  // stay as they were. The answer 0 therefore stands for "already there" as well as for a failed
  // Create, and callers judge success by the window handle.
  if (dialog->GetSafeHwnd() != nullptr) {
    dialog->ShowWindow(SW_SHOW);
    return 0;
  }
  if (!dialog->Create(templateId, parent)) return 0;
  RECT rect{};
  dialog->GetWindowRect(&rect);
  CenterRectOverWindow(rect);
  // SWP_NOSIZE makes the two zero sizes meaningless; only the position is applied.
  dialog->SetWindowPos(nullptr, rect.left, rect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The layouts' Cancel button may be a skinned or a plain one.
  dialog->ShowCancel(cancel ? SW_SHOW : SW_HIDE);
  if (HWND button = ::GetDlgItem(dialog->GetSafeHwnd(), IDCANCEL)) ::ShowWindow(button, cancel ? SW_SHOW : SW_HIDE);
  dialog->SetWindowText(title != nullptr ? title : L"");
  // Shown after position, Cancel button and title are settled.
  dialog->ShowWindow(SW_SHOW);
  return 1;
}

bool CRaradaDoDlg::ShowProgressDlgIn(CProgressMessageDlg*& dialog, UINT templateId, UINT textId, bool cancel,
                                     CWnd* owner) {
  // textId may be one of this file's own ids and is passed on below without going through
  // LoadText, so the texts have to be registered by then.
  RegisterTextsOnce();
  CreateProgressDlg(dialog, L"", templateId, cancel, owner);
  if (dialog == nullptr || dialog->GetSafeHwnd() == nullptr) return false;
  // This also applies to a dialog that was open before, so a second call can change the text while
  // title and Cancel button stay. With 0 the text is left alone.
  if (textId != 0) dialog->SetText1(textId);
  return true;
}

bool CRaradaDoDlg::ShowProgressDlg(UINT templateId, UINT textId, bool cancel) {
  return ShowProgressDlgIn(m_pProgressDlg, templateId, textId, cancel, nullptr);
}

bool CRaradaDoDlg::ShowProgressDlgEx(const wchar_t* title, UINT templateId, bool cancel) {
  CreateProgressDlg(m_pProgressDlg, title, templateId, cancel, nullptr);
  // Also true when the dialog was open already, in which case the new title was not taken over.
  return m_pProgressDlg != nullptr && m_pProgressDlg->GetSafeHwnd() != nullptr;
}

void CRaradaDoDlg::DestroyProgressDlg(CProgressMessageDlg*& dialog) {
  if (dialog == nullptr) return;
  CProgressMessageDlg* gone = dialog;
  // The caller's pointer is cleared before the window goes: code that runs from messages during
  // DestroyWindow then finds no dialog instead of one that is half gone.
  dialog = nullptr;
  if (gone->GetSafeHwnd() != nullptr) gone->DestroyWindow();
  delete gone;
}

void CRaradaDoDlg::CloseProgressDlg() { DestroyProgressDlg(m_pProgressDlg); }

// True means the user cancelled. False covers both "go on" and "no dialog", so a long task can
// call this in its loop whether or not a dialog is shown.
bool CRaradaDoDlg::PumpProgressDlg() {
  if (m_pProgressDlg == nullptr || m_pProgressDlg->GetSafeHwnd() == nullptr) return false;
  m_pProgressDlg->PumpMessages();
  // The pump may have run a close of the window.
  return m_pProgressDlg != nullptr && m_pProgressDlg->IsCancelled() != FALSE;
}

void CRaradaDoDlg::SetProgressDlgPos(int percent) {
  if (m_pProgressDlg == nullptr || m_pProgressDlg->GetSafeHwnd() == nullptr) return;
  // Layouts differ: one with the single bar gets the value there, any other gets it on its total
  // bar.
  if (m_pProgressDlg->GetPeakMeterCtrl(IDC_SINGLE_PROGRESS) != nullptr)
    m_pProgressDlg->SetProgress(percent);
  else
    m_pProgressDlg->SetTotalProgress(percent);
}

// ---- the taskbar button ---------------------------------------------------------------------

void CRaradaDoDlg::SetTaskbarProgressList(ITaskbarProgressList* list) { g_taskbarList = list; }

void CRaradaDoDlg::OnTaskbarButtonCreated() {
  if (GetSafeHwnd() == nullptr) return;
  // While no list was held, remembered figures belong to nothing that was shown, so they start
  // from 0. If a list was held, they are kept for the replay below.
  if (m_pTaskbarList == nullptr) m_nTaskbarState = m_nTaskbarValue = 0;
  m_pTaskbarList = g_taskbarList;
  if (m_pTaskbarList == nullptr) return;
  // A progress shown before the button was made again is shown on it.
  if (m_nTaskbarState != 0) {
    // Sent directly and not through SetTaskbarProgress, which would compare with the remembered
    // state, find it equal and send nothing to the new button.
    m_pTaskbarList->SetProgressState(GetSafeHwnd(), m_nTaskbarState);
    // State 1 goes without a percentage in all the methods of this section.
    if (m_nTaskbarState != 1)
      m_pTaskbarList->SetProgressValue(GetSafeHwnd(), static_cast<ULONGLONG>(m_nTaskbarValue), 100);
  }
}

// State 0 is refused here; taking the progress away is the job of ClearTaskbarProgress. Long tasks
// may call this often, since an unchanged state and an unchanged percentage are not sent again.
bool CRaradaDoDlg::SetTaskbarProgress(int percent, int state) {
  if (GetSafeHwnd() == nullptr || m_pTaskbarList == nullptr || state == 0) return false;
  if (state != m_nTaskbarState) {
    if (!m_pTaskbarList->SetProgressState(GetSafeHwnd(), state)) return false;
    // Remembered only after the list accepted it, so a refused state is tried again on the next
    // call.
    m_nTaskbarState = state;
  }
  // A negative percentage means "change the state only".
  if (state == 1 || percent < 0) return true;
  percent = std::min(percent, 100);
  if (percent == m_nTaskbarValue) return true;
  m_nTaskbarValue = percent;
  return m_pTaskbarList->SetProgressValue(GetSafeHwnd(), static_cast<ULONGLONG>(percent), 100);
}

// Unlike SetTaskbarProgress, this sends the state even when it is the current one and starts the
// bar again at 0.
bool CRaradaDoDlg::SetTaskbarProgressState(int state) {
  if (GetSafeHwnd() == nullptr || m_pTaskbarList == nullptr || state == 0) return false;
  if (!m_pTaskbarList->SetProgressState(GetSafeHwnd(), state)) return false;
  m_nTaskbarValue = 0;
  m_nTaskbarState = state;
  if (state != 1 && !m_pTaskbarList->SetProgressValue(GetSafeHwnd(), 0, 100)) return false;
  return true;
}

void CRaradaDoDlg::ClearTaskbarProgress() {
  if (GetSafeHwnd() == nullptr || m_pTaskbarList == nullptr || m_nTaskbarState == 0) return;
  // With state 0 remembered, a button created again later gets no replay from
  // OnTaskbarButtonCreated.
  m_nTaskbarState = 0;
  m_pTaskbarList->SetProgressState(GetSafeHwnd(), 0);
}

// ---- the window ------------------------------------------------------------------------------

void CRaradaDoDlg::CenterRectOverWindow(RECT& rect) {
  RECT window{};
  // Without a window to centre over, the rectangle stays as the caller passed it.
  if (GetSafeHwnd() == nullptr || !::GetWindowRect(GetSafeHwnd(), &window)) return;
  // Taken before left and top are overwritten, because the right and bottom edges are rebuilt from
  // them at the end.
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  // A window from 100 to 900 and a width of 300 give 100 + (800 - 300) / 2 = 350.
  rect.left = window.left + (window.right - window.left - width) / 2;
  rect.top = window.top + (window.bottom - window.top - height) / 2;
  const int limit = ::GetSystemMetrics(SM_CYMAXIMIZED);
  // Keeps the lower edge within the height of a maximised window: with a limit of 1050, a height
  // of 400 and a top of 800, the top moves up to 650.
  if (limit > 0 && rect.top + height > limit) rect.top = limit - height;
  rect.right = rect.left + width;
  rect.bottom = rect.top + height;
}

// The video monitor is handled on its own, before the check of this window's handle, so it follows
// even when the main window has none. Disabling also stops the keyboard handler, since
// PreTranslateMessage hands it no keys while the window is disabled.
void CRaradaDoDlg::EnableMainWindow(bool enable) {
  if (m_pVideoMonitor && m_pVideoMonitor->GetSafeHwnd() != nullptr)
    ::EnableWindow(m_pVideoMonitor->GetSafeHwnd(), enable ? TRUE : FALSE);
  if (GetSafeHwnd() == nullptr) return;
  ::EnableWindow(GetSafeHwnd(), enable ? TRUE : FALSE);
  ::EnumChildWindows(GetSafeHwnd(), EnableChild, enable ? 1 : 0);
}

void CRaradaDoDlg::SetButtonCheck(int controlId, int state) {
  HWND control = GetSafeHwnd() != nullptr ? ::GetDlgItem(GetSafeHwnd(), controlId) : nullptr;
  if (control == nullptr) return;
  // The state is read at once but the change is posted, so it takes effect when the button's
  // messages are next processed. A BM_GETCHECK right after this call can still answer the old
  // state.
  if (static_cast<int>(::SendMessageW(control, BM_GETCHECK, 0, 0)) != state)
    ::PostMessageW(control, BM_SETCHECK, static_cast<WPARAM>(state), 0);
}

void CRaradaDoDlg::ClearStartFlagIfIdle() {
  // IsCreated is asked first, so this check does not reach for a main object that is not there.
  IJorvoPlayback* playback = CJorvoMain::IsCreated() ? CJorvoMain::GetInstance()->GetPlayback() : nullptr;
  if (playback == nullptr) return;
  // A single deck with a play state other than 0 keeps the flag; a deck that does not exist counts
  // as idle.
  for (int deck = 0; deck < 2; ++deck)
    if (IJorvoDeck* setup = playback->GetDeck(deck); setup != nullptr && setup->GetPlayState() != 0) return;
  playback->SetStartFlag(false);
}

int CRaradaDoDlg::ShowServiceMessage(UINT textId, UINT type) {
  // The loaded text is a temporary that lives until the message box has returned, so the pointer
  // stays valid throughout.
  return ShowServiceText(static_cast<const wchar_t*>(LoadText(textId)), type, 0);
}

int CRaradaDoDlg::ShowServiceText(const wchar_t* text, UINT type, UINT questionId) {
  CRaradaDoApp* app = CRaradaDoApp::Get();
  // Without an application object the answer is IDCANCEL, so a caller that tests for IDYES takes
  // it as a refusal.
  return app != nullptr ? app->DoMessageBox(text, type, questionId) : IDCANCEL;
}

void CRaradaDoDlg::ShowTaskHint(int kind, bool repeatNote) {
  // The order is the meaning of kind: 0 audio file, 1 titles, 2 explorer files, 3 playlist, 4
  // title list. Inserting an entry in the middle would shift the hints of existing callers; any
  // other kind shows nothing.
  static constexpr UINT kHints[] = {IDS_HINT_AUDIO_FILE, IDS_HINT_TITLES, IDS_HINT_EXPLORER_FILES, IDS_HINT_PLAYLIST,
                                    IDS_HINT_TITLE_LIST};
  if (kind < 0 || kind >= static_cast<int>(std::size(kHints))) return;
  std::wstring text = static_cast<const wchar_t*>(LoadText(kHints[kind]));
  if (repeatNote) text += L"\n" + std::wstring(static_cast<const wchar_t*>(LoadText(IDS_HINT_REPEAT)));
  ShowServiceText(text.c_str(), MB_OK | MB_ICONINFORMATION, 0);
}

void CRaradaDoDlg::GetMemoryFigures(ULONGLONG& physical, ULONGLONG& freeVirtual) {
  MEMORYSTATUSEX status{};
  // GlobalMemoryStatusEx fails unless the structure's size is filled in first.
  status.dwLength = sizeof(status);
  // Both figures are 0 if the query fails; LimitViewSize then falls to its lower bound of 100
  // files.
  physical = freeVirtual = 0;
  if (!::GlobalMemoryStatusEx(&status)) return;
  physical = status.ullTotalPhys;
  freeVirtual = status.ullAvailVirtual;
}

// Returns how many files the view shall show: either count itself or a smaller round number the
// user agreed to. Nothing is cut without a Yes.
int CRaradaDoDlg::LimitViewSize(int count, float sizeFactor) {
  constexpr int kAlwaysShown = 500;
  constexpr ULONGLONG kBytesPerFile = 30568;
  if (count <= kAlwaysShown) return count;
  int stored = 0;
  // A result of 0 ends the matter with the full count, before memory is looked at; the value
  // written to stored is not used.
  if (CBaseInformationDlg<>::FindStoredAnswer(IDS_LIMIT_VIEW, &stored) == 0) return count;
  ULONGLONG physical = 0, freeVirtual = 0;
  GetMemoryFigures(physical, freeVirtual);
  // A tenth of the physical memory or the free virtual memory, whichever is smaller, counted in
  // files. With 8 GiB and plenty of free virtual memory that is 858993459 / 30568 = 28101 files.
  const ULONGLONG memory = std::min<ULONGLONG>(physical / 10, freeVirtual) / kBytesPerFile;
  const double bySize = 4.0 * static_cast<double>(sizeFactor);
  double limit = std::min(bySize, static_cast<double>(memory));
  // The bounds hold whatever the two figures say, so a view of more than 5000 files always gets as
  // far as the question.
  limit = std::clamp(limit, 100.0, 5000.0);
  // Rounded down to full hundreds: a sizeFactor of 312.7 gives 1250.8 and so 1200. As the limit is
  // at least 100, the result cannot drop to 0.
  const int allowed = static_cast<int>(limit) / 100 * 100;
  if (allowed >= count) return count;
  OvOSAL::OvString text;
  text.Format(static_cast<const wchar_t*>(LoadText(IDS_LIMIT_VIEW)), count, allowed);
  const int answer =
      ShowServiceText(static_cast<const wchar_t*>(text), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, IDS_LIMIT_VIEW);
  // No, a closed box and a missing application all keep the full count. No is also the default
  // button.
  return answer == IDYES ? allowed : count;
}

// ---- skin values ------------------------------------------------------------------------------

namespace {

// The value of the key in the folder's "Surface.ini"; false when the file or
// the key is not there.
bool ReadSurfaceValue(const std::wstring& folder, const wchar_t* section, const wchar_t* key, std::wstring& value) {
  // An empty folder has to be refused before path.back() below, which needs at least one
  // character.
  if (folder.empty() || section == nullptr || key == nullptr) return false;
  std::wstring path = folder;
  if (path.back() != L'\\') path += L'\\';
  path += L"Surface.ini";
  // The file is opened anew for each value asked for, so a changed skin file shows at the next
  // call.
  COVIniFile ini(path.c_str());
  if (!ini.IsLoaded()) return false;
  // A value no skin writes tells a missing key from an empty one.
  static constexpr const wchar_t* kMissing = L"\x01missing\x01";
  const OvOSAL::OvString text = ini.GetString(section, key, kMissing);
  if (std::wcscmp(static_cast<const wchar_t*>(text), kMissing) == 0) return false;
  value = static_cast<const wchar_t*>(text);
  return true;
}

std::vector<int> SplitNumbers(const std::wstring& text) {
  std::vector<int> numbers;
  size_t at = 0;
  // The comparison includes the end of the text, so a trailing comma still yields a last part:
  // "1,2," gives 1, 2, 0, and an empty text gives a single 0.
  while (at <= text.size()) {
    const size_t comma = text.find(L',', at);
    const std::wstring part = text.substr(at, comma == std::wstring::npos ? std::wstring::npos : comma - at);
    // wcstol skips leading blanks and stops at the first character that is no digit: "12px"
    // becomes 12, and an empty or wordy part becomes 0.
    numbers.push_back(static_cast<int>(std::wcstol(part.c_str(), nullptr, 10)));
    if (comma == std::wstring::npos) break;
    at = comma + 1;
  }
  return numbers;
}

}  // namespace

// The answer tells whether a skin had the key, not whether the buffer holds something: on false
// the buffer holds the default value. A null skinFolder means the current skin, and the default
// skin is asked only with useFallback. A null buffer is allowed when just the answer matters.
bool CRaradaDoDlg::GetSkinString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue,
                                 wchar_t* buffer, int size, const wchar_t* skinFolder, bool useFallback) {
  const std::wstring folder = skinFolder != nullptr ? skinFolder : static_cast<const wchar_t*>(GetSkinFolder());
  std::wstring value;
  bool found = ReadSurfaceValue(folder, section, key, value);
  if (!found && useFallback)
    found = ReadSurfaceValue(static_cast<const wchar_t*>(GetDefaultSkinFolder()), section, key, value);
  if (!found) value = defaultValue != nullptr ? defaultValue : L"";
  if (buffer != nullptr && size > 0) {
    // size counts the closing zero: with size 4, "12345" is stored as "123".
    const size_t count = std::min(value.size(), static_cast<size_t>(size - 1));
    std::wmemcpy(buffer, value.data(), count);
    buffer[count] = 0;
  }
  return found;
}

bool CRaradaDoDlg::GetSkinIntValues(const wchar_t* section, const wchar_t* key, int (&record)[4],
                                    const wchar_t* skinFolder, bool useFallback) {
  const std::wstring folder = skinFolder != nullptr ? skinFolder : static_cast<const wchar_t*>(GetSkinFolder());
  std::wstring value;
  bool found = ReadSurfaceValue(folder, section, key, value);
  if (!found && useFallback)
    found = ReadSurfaceValue(static_cast<const wchar_t*>(GetDefaultSkinFolder()), section, key, value);
  if (!found) {
    // A missing key gives 0, 0, 1, 1 with false, whereas a key that is there but blank gives four
    // zeros with true. Callers can tell the two apart by either.
    record[0] = record[1] = 0;
    record[2] = record[3] = 1;
    return false;
  }
  record[0] = record[1] = record[2] = record[3] = 0;
  if (value.find_first_not_of(L" \t") == std::wstring::npos) return true;
  const std::vector<int> numbers = SplitNumbers(value);
  // Missing numbers stay 0 and surplus ones are dropped: "10,20" gives 10, 20, 0, 0.
  for (size_t i = 0; i < 4 && i < numbers.size(); ++i) record[i] = numbers[i];
  return true;
}

int CRaradaDoDlg::GetSkinPoints(const wchar_t* section, const wchar_t* key, std::unique_ptr<POINT[]>& points,
                                const wchar_t* skinFolder) {
  // Emptied first, so each early return leaves a null array to go with the count 0.
  points.reset();
  const std::wstring folder = skinFolder != nullptr ? skinFolder : static_cast<const wchar_t*>(GetSkinFolder());
  std::wstring value;
  // An empty value has to stop here, because SplitNumbers would make one 0 of it and so a point at
  // 0,0. Unlike the two readers above, this one does not turn to the default skin.
  if (!ReadSurfaceValue(folder, section, key, value) || value.empty()) return 0;
  // A value is read up to 4096 characters.
  if (value.size() > 4095) value.resize(4095);
  const std::vector<int> numbers = SplitNumbers(value);
  // (commas + 1) / 2 rounded up: an odd last number is a point with y 0.
  const int count = static_cast<int>((numbers.size() + 1) / 2);
  points = std::make_unique<POINT[]>(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    points[i].x = numbers[2 * i];
    points[i].y = static_cast<size_t>(2 * i + 1) < numbers.size() ? numbers[2 * i + 1] : 0;
  }
  return count;
}

// ---- histories and the explorer -------------------------------------------------------------

CWnd* CRaradaDoDlg::GetActiveView() {
  return CJorvoMain::IsCreated() ? GetView(CJorvoMain::GetInstance()->GetActivePlaylistId()) : nullptr;
}

OvOSAL::OvString CRaradaDoDlg::GetBrowseHistoryEntry(int index) const {
  CBrowseFileInfo* entry = m_browseHistory.GetAt(index);
  return entry != nullptr ? entry->GetDisplayName() : OvOSAL::OvString();
}

// Records the folder of a file, not the file, and only for files from the explorer page. The drive
// list is no folder to return to and is refused.
bool CRaradaDoDlg::AddToWorkHistory(const CFileInfo& file, int viewId) {
  if (viewId != kViewExplorer) return false;
  const std::wstring folder = FolderOfPath(PathOfRecord(file).c_str());
  if (folder.empty() || CExplorerListBox::IsDriveListPath(folder.c_str())) return false;
  if (m_workHistory.AddFolder(folder.c_str(), CBrowseHistoryList::kWorkHistoryKind, nullptr) == nullptr) return false;
  // The tree is refreshed if its view exists; the answer is true either way, since the folder has
  // been recorded.
  if (auto* tree = dynamic_cast<CDesktopTreeListBox*>(GetView(kViewDesktopTree))) tree->RefreshKeepingSelection();
  return true;
}

void CRaradaDoDlg::ConnectWorkHistory(bool on) {
  // Remembers which window installed the source. When a new main window has connected before the
  // old one disconnects, the old one's call with false leaves the new source in place.
  static CRaradaDoDlg* connected = nullptr;
  if (on) {
    connected = this;
    // The function holds this window's address, so the window has to disconnect before it is
    // destroyed. The list is built afresh on each call and leaves out entries of other types and
    // those without a path.
    CExplorerListBox::WorkHistorySource() = [this] {
      std::vector<OvOSAL::OvString> places;
      for (int i = 0; i < m_workHistory.GetCount(); ++i)
        if (auto* place = dynamic_cast<CBFISimple*>(m_workHistory.GetAt(i)))
          if (!place->GetPath().IsEmpty()) places.push_back(place->GetPath());
      return places;
    };
  } else if (connected == this) {
    connected = nullptr;
    CExplorerListBox::WorkHistorySource() = nullptr;
  }
}

void CRaradaDoDlg::ExploreDrive(wchar_t drive) {
  auto* list = dynamic_cast<CExplorerListBox*>(OpenView(kViewExplorer, 0, 1));
  if (list == nullptr) return;
  CJorvoMain::ActivatePlaylist(kViewExplorer);
  // Anything but a letter just opens the explorer page where it last stood.
  if (std::iswalpha(drive)) {
    // Kept so that the page can return to its former folder when the drive turns out not to be
    // ready.
    const OvOSAL::OvString before = list->GetCurrentPathText();
    // 'd' becomes "D:\".
    const wchar_t root[] = {static_cast<wchar_t>(std::towupper(drive)), L':', L'\\', 0};
    if (!list->ChangeDirectory(root, list->GetNavigationFlags(), nullptr)) {
      ShowServiceMessage(IDS_NOT_READY, MB_OK);
      if (!before.IsEmpty()) list->Navigate(before, list->GetNavigationFlags());
    }
  }
  // Read back from the list and not from the request, so the text names the folder really shown,
  // also after a failed change.
  SetControlText(kControlFolderText, static_cast<const wchar_t*>(list->GetCurrentPathText()));
}

CWnd* CRaradaDoDlg::BrowseExplorerTo(CBrowseFileInfo* item) {
  // Stops a refresh still pending from an earlier call.
  SetHistoryTimer(0);
  auto* list = dynamic_cast<CExplorerListBox*>(OpenView(kViewExplorer, 0, 1));
  if (list == nullptr) return nullptr;
  // Without an item the page is refreshed now and the history timer is set for a second later. The
  // null returned here is no sign of failure.
  if (item == nullptr) {
    list->RefreshKeepingSelection();
    SetHistoryTimer(kHistoryRefreshDelay);
    return nullptr;
  }
  const std::wstring path = PathOfBrowseItem(item);
  if (path.empty()) return nullptr;
  // The explorer page records the place it moves to in the browse history
  // and makes it the start folder.
  const bool same = list->GetCurrentPathText().CompareNoCase(path.c_str()) == 0;
  // A folder already shown, compared without regard to case, is not navigated to again. If the
  // move fails, the active playlist and the folder text stay as they were.
  if (!same && !list->Navigate(path.c_str(), list->GetNavigationFlags())) return nullptr;
  CJorvoMain::ActivatePlaylist(kViewExplorer);
  // The item is used again after the navigation, so the caller has to keep it alive until this
  // method returns.
  SetControlText(kControlFolderText, static_cast<const wchar_t*>(item->GetDisplayName()));
  return list;
}

CWnd* CRaradaDoDlg::BrowseExplorerTo(const wchar_t* folder) {
  if (folder == nullptr || *folder == 0) return nullptr;
  auto* place = new CBFISimple(kBrowseKindExplorer, folder);
  // Held for the whole call, because the overload above still reads the item after navigating, and
  // given up afterwards.
  place->AddRef();
  // Sets the name the overload above writes into the folder text.
  place->ApplyDisplayNameRule(folder, /*withNetworkRoot=*/false);
  CWnd* shown = BrowseExplorerTo(place);
  place->Release();
  return shown;
}

bool CRaradaDoDlg::OpenUrlInBrowser(const wchar_t* address) {
  if (address == nullptr || *address == 0) return false;
  OvOSAL::CURLEncode encoder(address, true);
  const OvOSAL::OvString& encoded = encoder.GetEncodedURL();
  // Judged on exactly what the desktop would be given.
  if (!OvOSAL::IsWebAddress(encoded)) {
    ::SetLastError(ERROR_ACCESS_DENIED);
    // The error code is set directly before returning, so the caller can still read the reason
    // with GetLastError.
    return false;
  }
  CRaradaDoDlg* window = GetMainDlg();
  const INT_PTR result = reinterpret_cast<INT_PTR>(::ShellExecuteW(
      window != nullptr ? window->GetSafeHwnd() : nullptr, L"open", encoded, nullptr, nullptr, SW_SHOWMAXIMIZED));
  // ShellExecute reports success with a value above 32; lower values are error codes.
  return result > 32;
}

bool CRaradaDoDlg::ShowFileInExplorer(const CFileInfo& file) {
  const std::wstring path = PathOfRecord(file);
  const std::wstring folder = FolderOfPath(path.c_str());
  if (folder.empty()) return false;
  auto* list = dynamic_cast<CExplorerListBox*>(BrowseExplorerTo(folder.c_str()));
  if (list == nullptr) return false;
  // The row whose file has the exact path.
  COV_OVTLCViewItem* item = list->GetChildItem(nullptr);
  // Rows of other types fail the cast and are passed over. If the loop runs to the end, item is
  // null and the file is not listed.
  for (; item != nullptr; item = list->GetNextSiblingItem(item)) {
    auto* row = dynamic_cast<CMVJorvoItem*>(item);
    CFileInfo* shown = row != nullptr ? row->CMVJorvoItem::GetFileInfo() : nullptr;
    if (shown != nullptr && shown->GetItemPath().CompareNoCase(path.c_str()) == 0) break;
  }
  // The explorer has already moved to the folder by now and stays there.
  if (item == nullptr) return false;
  // The old selection is cleared first, so that the file ends up as the only one selected.
  list->CJorvoBaseListbox::SelectAll(false);
  list->CJorvoBaseListbox::SelectItem(item, true, false);
  list->EnsureItemVisible(item);
  return true;
}

bool CRaradaDoDlg::CopyToExplorerFolder(int sourceId, int targetId, DWORD flags) {
  auto* source = dynamic_cast<CContentViewFiles*>(GetView(sourceId));
  if (source == nullptr) return false;
  CWnd* target = GetView(targetId);
  std::wstring folder;
  // For the desktop tree the target is the first selected entry. For any other targetId it is the
  // folder the explorer page shows, whichever view the id names.
  if (targetId == kViewDesktopTree) {
    if (auto* tree = dynamic_cast<CJorvoBaseListbox*>(target))
      if (auto* first = dynamic_cast<CMVJorvoItem*>(tree->GetFirstSelectedItem()))
        if (CFileInfo* record = first->CMVJorvoItem::GetFileInfo()) folder = PathOfRecord(*record);
  } else if (auto* explorer = dynamic_cast<CExplorerListBox*>(GetView(kViewExplorer))) {
    // Only a folder of the file system takes files (not the drive list or
    // the library's view).
    const OvOSAL::OvString shown = explorer->GetCurrentPathText();
    if (CExplorerListBox::IsFileSystemPath(shown)) folder = static_cast<const wchar_t*>(shown);
  }
  // A missing target view and a target without a usable folder get the same message, and nothing
  // is transferred.
  if (target == nullptr || folder.empty()) {
    ShowServiceMessage(IDS_NO_TARGET_FOLDER, MB_OK);
    return false;
  }
  const bool move = (flags & kCopyToFolderMove) != 0;
  // The last two arguments are always opposites. The result of the transfer is not looked at, so
  // the true below means that it was asked for.
  source->TransferSelectionTo(folder.c_str(), move, !move);
  // Refreshed after the transfer, so that the page reads its folder with the new files in it.
  if (targetId == kViewExplorer)
    if (auto* explorer = dynamic_cast<CExplorerListBox*>(GetView(kViewExplorer))) explorer->RefreshKeepingSelection();
  return true;
}
