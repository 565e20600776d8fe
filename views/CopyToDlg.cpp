/*
 * Lets the user settle on a destination folder and on moving or copying, and keeps a short list of
 * earlier destinations. m_destination holds the whole path, while the combo box may show a
 * shortened form, so the field is read back only when its text is edited. The history lives in the
 * combo box's list: it is loaded from the ini, extended on OK and saved by reading the list again,
 * so the list has to be refilled before it is saved. A process-wide getter and setter, guarded by
 * a mutex, connect the dialog to a start folder kept elsewhere.
 */
#include "views/CopyToDlg.h"

#include <iterator>
#include <mutex>
#include <vector>

#include "appgui/FolderBrowser.h"
#include "appgui/InformationDlg.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "foundation/TextCase.h"
#include "platform/crt/Strings.h"
#include "platform/shlwapi/Shlwapi.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"
#include "platform/win32/files/SpecialFolders.h"
#include "skin/controls/ComboBox.h"

namespace res = sonvera::win32::res;
using OvOSAL::OvString;

namespace {

constexpr const wchar_t* kSection = L"CopyTo";

enum : UINT {
  kStrNotFound = 12142,     // "Datei nicht gefunden!"
  kStrChooseFolder = 33282, // "Wählen Sie einen Ordner..."
  kStrInvalidPath = 62108,  // "Ungültiger Pfad!"
};

const sonvera::win32::StringResource kStrings[] = {
    {kStrNotFound, L"Datei nicht gefunden!"},
    {kStrChooseFolder, L"W\u00E4hlen Sie einen Ordner..."},
    {kStrInvalidPath, L"Ung\u00FCltiger Pfad!"},
};

// The once flag makes this run a single time per process, however many dialogs are constructed.
void RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
    constexpr auto& Item = res::ChildControl;
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 272;
    d.cy = 89;
    d.title = L"Kopiere nach...";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    // CBS_HASSTRINGS makes the owner-drawn combo box keep the texts itself, which the CB_GETLBTEXT
    // calls in GetHistory and OnCommand rely on. There is no CBS_SORT, so entries stay in the
    // order they are added, which is the order of the history. The combo box's height of 100
    // includes its dropped-down list.
    d.items = {
        Item(CCopyToDlg::IDC_STC_DESTDIR, L"Static", L"Zielordner:", SS_LEFT | WS_VISIBLE, 7, 7, 200, 9),
        Item(CCopyToDlg::IDC_PATH_DESTINATION, L"ComboBox", L"",
             CBS_DROPDOWN | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP |
                 WS_VISIBLE,
             7, 18, 224, 100),
        Item(CCopyToDlg::IDC_BROWSE, L"Button", L"Browse", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 235, 17, 30, 14),
        Item(CCopyToDlg::IDC_MOVE_FILES, L"Button", L"Dateien verschieben",
             BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 7, 40, 200, 10),
        Item(IDOK, L"Button", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 158, 68, 50, 14),
        Item(IDCANCEL, L"Button", L"Abbrechen", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 215, 68, 50, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(CCopyToDlg::IDD), 0,
                                     res::BuildDialogTemplate(d));
  });
}

// Guards the two functions below. They are copied out under the lock and called after it is
// released, so a callback may itself call SetStartFolderAccess or GetStartFolder without a
// deadlock.
std::mutex g_startLock;
CCopyToDlg::StartFolderGetter g_getStart;
CCopyToDlg::StartFolderSetter g_setStart;

// Without a configuration manager this gives a default-constructed ini object; the callers test
// IsLoaded() before they read or write.
COVIniFile UserIni() {
  OvConfigurationManager* manager = OvConfigurationManager::GetInstance();
  return manager != nullptr ? manager->OpenUserProgramIni() : COVIniFile();
}

// The same folder: equal without regard to case and a trailing separator.
bool SameFolder(const wchar_t* a, const wchar_t* b) {
  // Null counts as an empty path. "C:\Music\" and "c:\music" are the same folder here, but
  // separators inside a path are compared as they stand, so "C:/Music" and "C:\Music" differ.
  std::wstring x = a != nullptr ? a : L"", y = b != nullptr ? b : L"";
  for (std::wstring* s : {&x, &y})
    while (!s->empty() && (s->back() == L'\\' || s->back() == L'/')) s->pop_back();
  return sonvera::text::EqualsNoCase(x, y);
}

// Only real folders: the explorer's pseudo paths (its "desktop" and device
// roots have no drive or share) are no destinations.
bool IsFileSystemPath(const wchar_t* path) {
  if (path == nullptr || path[0] == 0) return false;
  // The tests stop at the first mismatch, so a very short text is not read past its end.
  // "\\server" and "D:" pass, while "\\" alone and "Desktop" do not. Whether the folder exists is
  // not checked here.
  if (path[0] == L'\\' && path[1] == L'\\') return path[2] != 0;
  return ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) && path[1] == L':';
}

CString LoadText(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

}  // namespace

// Both functions are replaced under one lock. Either may be empty: without a getter GetStartFolder
// falls back to the music folder, and without a setter OnOK stores no start folder.
void CCopyToDlg::SetStartFolderAccess(StartFolderGetter get, StartFolderSetter set) {
  std::lock_guard<std::mutex> hold(g_startLock);
  g_getStart = std::move(get);
  g_setStart = std::move(set);
}

OvString CCopyToDlg::GetStartFolder() {
  StartFolderGetter get;
  {
    std::lock_guard<std::mutex> hold(g_startLock);
    get = g_getStart;
  }
  if (get) return get();
  wchar_t music[MAX_PATH] = {};
  // When the shell cannot name the music folder either, the result is empty, and EnsureFolder
  // refuses an empty path on OK.
  if (SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_MYMUSIC, nullptr, 0, music))) return OvString(music);
  return OvString();
}

CCopyToDlg::CCopyToDlg(CWnd* parent) : COVJorvoDialog(IDD, parent), m_pCombo(std::make_unique<COV_ComboBox>()) {
  // The template has to be registered before a window is created from IDD, so the constructor does
  // it.
  RegisterResources();
  EnableHelp(true);
  SetHelpTopicName(L"CopyTo");
}

// Defined here because unique_ptr needs the complete COV_ComboBox to delete it, and the header
// only declares that class.
CCopyToDlg::~CCopyToDlg() = default;

void CCopyToDlg::MapLayoutControls() {
  // m_pCombo stays the owner and lends a plain pointer; the other controls are registered without
  // an object.
  RegisterControl(L"IDC_PATH_DESTINATION", IDC_PATH_DESTINATION, m_pCombo.get(), this);
  RegisterControl(L"IDC_BROWSE", IDC_BROWSE, nullptr, this);
  RegisterControl(L"IDC_MOVE_FILES", IDC_MOVE_FILES, nullptr, this);
  RegisterControl(L"IDC_STC_DESTDIR", IDC_STC_DESTDIR, nullptr, this);
  RegisterControl(L"IDOK", IDOK, nullptr, this);
  RegisterControl(L"IDCANCEL", IDCANCEL, nullptr, this);
}

BOOL CCopyToDlg::OnInitDialog() {
  COVJorvoDialog::OnInitDialog();
  // CB_RESETCONTENT in LoadHistory clears the edit field as well, so the destination is shown
  // afterwards. A path given through SetDestination before the dialog opens wins over the start
  // folder.
  LoadHistory();
  if (m_destination.IsEmpty()) m_destination = GetStartFolder();
  ShowDestination(false);
  CheckDlgButton(IDC_MOVE_FILES, m_nMove != 0 ? BST_CHECKED : BST_UNCHECKED);
  return TRUE;
}

void CCopyToDlg::LoadHistory() {
  HWND combo = ::GetDlgItem(GetSafeHwnd(), IDC_PATH_DESTINATION);
  if (combo == nullptr) return;
  ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  COVIniFile ini = UserIni();
  if (!ini.IsLoaded()) return;
  for (int n = 0; n < kHistoryLimit; ++n) {
    wchar_t key[16];
    swprintf(key, 16, L"Path_%d", n);
    const OvString value = ini.GetString(kSection, key, L"");
    // A missing key yields the empty default and is skipped like a pseudo path. The loop goes on,
    // so a gap between the keys does not end the history.
    if (!IsFileSystemPath(static_cast<const wchar_t*>(value))) continue;
    ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const wchar_t*>(value)));
  }
}

std::vector<OvString> CCopyToDlg::GetHistory() const {
  std::vector<OvString> out;
  HWND combo = ::GetDlgItem(GetSafeHwnd(), IDC_PATH_DESTINATION);
  if (combo == nullptr) return out;
  const LRESULT count = ::SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    // The length leaves out the terminating null, hence the extra character in the buffer. A
    // negative value is CB_ERR, and that entry is passed over.
    const LRESULT length = ::SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
    if (length < 0) continue;
    std::vector<wchar_t> text(static_cast<size_t>(length) + 1, 0);
    ::SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
    out.emplace_back(text.data());
  }
  return out;
}

void CCopyToDlg::InsertIntoHistory(std::vector<OvString>& history, const wchar_t* path) {
  // A folder that is already listed leaves the order alone: B chosen from A, B, C keeps A, B, C. A
  // new folder D gives D, A, B, C, and if there were ten entries before, the last one drops off.
  for (const OvString& entry : history)
    if (SameFolder(static_cast<const wchar_t*>(entry), path)) return;
  history.insert(history.begin(), OvString(path != nullptr ? path : L""));
  while (static_cast<int>(history.size()) > kHistoryLimit) history.pop_back();
}

void CCopyToDlg::SaveHistory() {
  COVIniFile ini = UserIni();
  if (!ini.IsLoaded()) return;
  const std::vector<OvString> history = GetHistory();
  // The position in the list becomes the number in the key, so the top entry is written as Path_0
  // and is the first one LoadHistory adds.
  for (size_t n = 0; n < history.size(); ++n) {
    if (history[n].IsEmpty()) continue;
    wchar_t key[16];
    swprintf(key, 16, L"Path_%d", static_cast<int>(n));
    ini.WriteString(kSection, key, static_cast<const wchar_t*>(history[n]));
  }
  ini.Save();
}

void CCopyToDlg::ShowDestination(bool full) {
  HWND combo = ::GetDlgItem(GetSafeHwnd(), IDC_PATH_DESTINATION);
  if (combo == nullptr) return;
  if (full) {
    ::SetWindowTextW(combo, static_cast<const wchar_t*>(m_destination));
    return;
  }
  // Shortened with a path ellipsis to what the field shows; the destination
  // itself stays whole.
  RECT client{};
  ::GetClientRect(combo, &client);
  HDC dc = ::GetDC(combo);
  TEXTMETRICW metrics{};
  // The control's own font is selected before measuring; otherwise the width would be that of the
  // device context's default font.
  HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(combo, WM_GETFONT, 0, 0)));
  ::GetTextMetricsW(dc, &metrics);
  if (old != nullptr) ::SelectObject(dc, old);
  ::ReleaseDC(combo, dc);
  const int average = metrics.tmAveCharWidth > 0 ? metrics.tmAveCharWidth : 7;
  // A client width of 324 pixels and an average width of 6 give (324 - 24) / 6 = 50 characters.
  // The result is never below 8, even for a very narrow field.
  const UINT fits = static_cast<UINT>(std::max<LONG>(8, (client.right - client.left - 24) / average));
  std::vector<wchar_t> shown(fits + 1, 0);
  // PathCompactPathExW counts the terminating null in its limit, hence fits + 1. A path shorter
  // than fits, or one the function fails on, is shown whole.
  if (static_cast<UINT>(m_destination.GetLength()) < fits ||
      !::PathCompactPathExW(shown.data(), static_cast<const wchar_t*>(m_destination), fits + 1, 0))
    ::SetWindowTextW(combo, static_cast<const wchar_t*>(m_destination));
  else
    ::SetWindowTextW(combo, shown.data());
}

void CCopyToDlg::Browse() {
  if (!IsExistingFolder(static_cast<const wchar_t*>(m_destination))) m_destination = GetStartFolder();
  // The folder browser works on a copy, so what it writes reaches m_destination only when it
  // returns true.
  OvString folder = m_destination;
  if (ShowFolderBrowser(static_cast<const wchar_t*>(LoadText(kStrChooseFolder)), folder, this, 129)) {
    m_destination = folder;
    ShowDestination(true);
  }
}

BOOL CCopyToDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  if (id == IDC_BROWSE && code == BN_CLICKED) {
    Browse();
    return TRUE;
  }
  if (id == IDC_PATH_DESTINATION) {
    HWND combo = ::GetDlgItem(GetSafeHwnd(), IDC_PATH_DESTINATION);
    switch (code) {
      case CBN_EDITCHANGE: {
        // Typed text replaces the destination at each change. Clearing the field reloads the
        // stored history and brings the start folder back in full.
        wchar_t text[MAX_PATH * 2] = {};
        ::GetWindowTextW(combo, text, MAX_PATH * 2);
        m_destination = text;
        if (text[0] == 0) {
          LoadHistory();
          m_destination = GetStartFolder();
          ShowDestination(true);
        }
        return TRUE;
      }
      case CBN_SELCHANGE: {
        // At CBN_SELCHANGE the edit field still holds the previous text, so the choice is read
        // from the list. No selection, a failed read and an empty entry all end up with a length
        // of zero or less and lead to the message.
        const LRESULT item = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
        const LRESULT length = item >= 0 ? ::SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(item), 0) : 0;
        if (length <= 0) {
          CBaseInformationDlg<>::ShowFromAnyThread(LoadText(kStrNotFound), kStrNotFound, MB_OK | MB_ICONWARNING, -1,
                                                   this, nullptr);
          return TRUE;
        }
        std::vector<wchar_t> text(static_cast<size_t>(length) + 1, 0);
        ::SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(text.data()));
        m_destination = text.data();
        return TRUE;
      }
      case CBN_SETFOCUS:
        // The field must hold the whole path while it has the focus: an edit of the shortened text
        // would arrive as CBN_EDITCHANGE and make the ellipsis part of the destination. Equal
        // start and end positions put the caret at the end with nothing selected.
        ShowDestination(true);
        ::SendMessageW(combo, CB_SETEDITSEL, 0, MAKELPARAM(m_destination.GetLength(), m_destination.GetLength()));
        return TRUE;
      case CBN_KILLFOCUS:
        ShowDestination(false);
        return TRUE;
      default:
        break;
    }
  }
  return COVJorvoDialog::OnCommand(wParam, lParam);
}

bool CCopyToDlg::EnsureFolder(const wchar_t* path) {
  if (!IsFileSystemPath(path)) return false;
  // Trailing separators are dropped only while more than three characters remain, so the root
  // "C:\" keeps its own.
  std::wstring folder = path;
  while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  if (IsExistingFolder(folder.c_str())) return true;
  // Parents first, from the root down.
  size_t at = folder.find(L'\\', folder[0] == L'\\' ? folder.find(L'\\', 2) + 1 : 3);
  for (;;) {
    // For "C:\Music\Rock\Live" the parts are "C:\Music", "C:\Music\Rock" and the whole path. For
    // "\\server\share\New" the first part is "\\server\share", because a server name alone is no
    // folder that can be created.
    const std::wstring part = at == std::wstring::npos ? folder : folder.substr(0, at);
    if (!IsExistingFolder(part.c_str()) && !::CreateDirectoryW(part.c_str(), nullptr) &&
        ::GetLastError() != ERROR_ALREADY_EXISTS)
      return false;
    if (at == std::wstring::npos) break;
    at = folder.find(L'\\', at + 1);
  }
  // ERROR_ALREADY_EXISTS is also reported for a plain file of that name, so this last test settles
  // whether the path really is a folder.
  return IsExistingFolder(folder.c_str());
}

void CCopyToDlg::OnOK() {
  m_nMove = IsDlgButtonChecked(IDC_MOVE_FILES) == BST_CHECKED ? 1 : 0;
  // On failure the dialog stays open and m_destination is kept, so the user can correct the path;
  // neither the history nor the start folder is touched.
  if (!EnsureFolder(static_cast<const wchar_t*>(m_destination))) {
    CString text = LoadText(kStrInvalidPath);
    text += L"\n\"";
    text += static_cast<const wchar_t*>(m_destination);
    text += L"\"";
    CBaseInformationDlg<>::ShowFromAnyThread(text, kStrInvalidPath, MB_OK | MB_ICONWARNING, -1, this, nullptr);
    return;
  }
  std::vector<OvString> history = GetHistory();
  InsertIntoHistory(history, static_cast<const wchar_t*>(m_destination));
  // SaveHistory reads the entries back from this list, so it is refilled first. The reset also
  // clears the edit field, but from here on only m_destination is used.
  if (HWND combo = ::GetDlgItem(GetSafeHwnd(), IDC_PATH_DESTINATION)) {
    ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (const OvString& entry : history)
      ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const wchar_t*>(entry)));
  }
  SaveHistory();
  StartFolderSetter set;
  {
    std::lock_guard<std::mutex> hold(g_startLock);
    set = g_setStart;
  }
  if (set) set(static_cast<const wchar_t*>(m_destination));
  COVJorvoDialog::OnOK();
}
