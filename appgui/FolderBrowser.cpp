#include "appgui/FolderBrowser.h"

#include <iterator>
#include <mutex>
#include <vector>

#include "foundation/OvPath.h"
#include "platform/com/Ole.h"
#include "platform/shell/ShellFolder.h"
#include "platform/win32/commdlg/BrowseFolder.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/resources/StringTable.h"
#include "platform/win32/system/Uuid.h"

using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {

constexpr size_t kPathBuffer = 0x8000;

const sonvera::win32::StringResource kStrings[] = {
    {CFolderPicker::kDefaultTitle, L"Ordner w\u00e4hlen"},
    {CFolderPicker::kOptionsTitle, L"W\u00e4hlen Sie einen Ordner..."},
    {60182, L"Auswahl Quellordner"},
    {10264, L"Ordner mit Musikdateien ausw\u00e4hlen:"},
    {10273,
     L"Die Musik vom MP3 Player wird zuerst auf den Computer kopiert und dann in die Datenbank importiert. Wohin sollen "
     L"die Dateien kopiert werden?"},
};

// The path of an item list, or empty when it has none (virtual folders).
OvString PathOfList(PCIDLIST_ABSOLUTE list) {
  std::vector<wchar_t> buffer(kPathBuffer, L'\0');
  if (list == nullptr || !SHGetPathFromIDListW(list, buffer.data())) return OvString();
  return OvString(buffer.data());
}

}  // namespace

void RegisterFolderChooserStrings() {
  static std::once_flag once;
  std::call_once(once, [] {
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
  });
}

bool IsExistingFolder(const wchar_t* path) {
  if (path == nullptr || *path == L'\0') return false;
  const DWORD attributes = ::GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// ---- CBrowseForFolder -------------------------------------------------------------

CBrowseForFolder::CBrowseForFolder(HWND owner, const wchar_t* title, UINT flags)
    : m_owner(owner), m_title(title != nullptr ? title : L""), m_flags(flags) {
  if ((m_flags & BIF_NEWDIALOGSTYLE) != 0) m_bOle = SUCCEEDED(OleInitialize(nullptr));
}

CBrowseForFolder::~CBrowseForFolder() {
  FreeList();
  if (m_bOle) OleUninitialize();
}

void CBrowseForFolder::FreeList() {
  if (m_list != nullptr) CoTaskMemFree(m_list);
  m_list = nullptr;
}

int CALLBACK CBrowseForFolder::Callback(HWND hwnd, UINT message, LPARAM, LPARAM data) {
  auto* self = reinterpret_cast<CBrowseForFolder*>(data);
  if (message == BFFM_INITIALIZED && self != nullptr && !self->m_startFolder.IsEmpty())
    ::SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(static_cast<const wchar_t*>(self->m_startFolder)));
  return 0;
}

int CBrowseForFolder::Browse() {
  m_path.Empty();
  FreeList();
  wchar_t display[MAX_PATH] = L"";
  BROWSEINFOW info{};
  info.hwndOwner = m_owner;
  info.pidlRoot = nullptr;
  info.pszDisplayName = display;
  info.lpszTitle = m_title.IsEmpty() ? nullptr : static_cast<const wchar_t*>(m_title);
  info.ulFlags = m_flags;
  info.lpfn = &CBrowseForFolder::Callback;
  info.lParam = reinterpret_cast<LPARAM>(this);
  m_list = SHBrowseForFolderW(&info);
  if (m_list != nullptr) m_path = PathOfList(m_list);
  // Only a folder that exists is handed back: the edit box of the new style
  // lets the user type any name, and a file picked there is no folder.
  if (!m_path.IsEmpty() && !IsExistingFolder(m_path)) m_path.Empty();
  if (!m_path.IsEmpty()) OvPath::VerifyTrailingPathSeparator(m_path);
  return m_list != nullptr && !m_path.IsEmpty() ? IDOK : IDCANCEL;
}

// ---- ShowFolderBrowser and CFolderPicker -------------------------------------------

namespace {

int CALLBACK PickerCallback(HWND hwnd, UINT message, LPARAM, LPARAM data) {
  const auto* start = reinterpret_cast<const wchar_t*>(data);
  switch (message) {
    case BFFM_INITIALIZED:
      ::SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(start));
      ::SendMessageW(hwnd, BFFM_SETEXPANDED, TRUE, reinterpret_cast<LPARAM>(start));
      return 0;
    case BFFM_VALIDATEFAILEDW:
      return 1;  // a typed name that is no folder keeps the browser open
    default:
      return 0;
  }
}

}  // namespace

bool ShowFolderBrowser(const wchar_t* title, OvString& folder, CWnd* parent, UINT options) {
  RegisterFolderChooserStrings();
  HWND owner = nullptr;
  if (parent != nullptr) {
    owner = parent->GetSafeHwnd();
  } else if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd != nullptr) {
    owner = app->m_pMainWnd->GetSafeHwnd();
  }
  OvString titleText;
  if (IS_INTRESOURCE(title)) titleText.LoadStringW(static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(title)));
  else titleText = title;

  const OvString start = folder;
  wchar_t display[MAX_PATH] = L"";
  BROWSEINFOW info{};
  info.hwndOwner = owner;
  info.pszDisplayName = display;
  info.lpszTitle = titleText;
  // With the edit box the browser validates what was typed, so that the
  // callback's answer to a name that is no folder keeps it open.
  info.ulFlags = BIF_NEWDIALOGSTYLE | ((options & 1u) != 0 ? BIF_EDITBOX | BIF_VALIDATE : 0u);
  info.lpfn = &PickerCallback;
  info.lParam = reinterpret_cast<LPARAM>(static_cast<const wchar_t*>(start));
  PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&info);
  if (list == nullptr) return false;
  OvString chosen = PathOfList(list);
  CoTaskMemFree(list);
  if (chosen.IsEmpty()) {
    folder.Empty();
    return false;
  }
  // A name that is no folder on disk (typed into the edit box) is refused
  // like a cancel: the caller keeps its folder.
  if (!IsExistingFolder(chosen)) return false;
  OvPath::VerifyTrailingPathSeparator(chosen);
  folder = chosen;
  return true;
}

CFolderPicker::CFolderPicker(const wchar_t* startFolder, UINT flags) : m_folder(startFolder != nullptr ? startFolder : L"") {
  UINT kept = flags & 0xC1FFu;
  if ((flags & 0x80u) != 0) kept |= 0x40u;
  if ((flags & 0x40u) != 0) kept |= 0x20u;
  if ((flags & 0x20u) != 0) kept |= 0x08u;
  if ((flags & 0x10u) != 0) kept |= 0x08u;
  m_flags = kept;
}

INT_PTR CFolderPicker::DoModal() {
  // The picker is opened from a dialog (a wizard page, an option page): that
  // dialog, the active window, is its parent, so that the dialog is the
  // window shut off while the picker runs and gets the input back after it.
  // Opened from nowhere it belongs to the main window.
  CWnd* parent = nullptr;
  if (HWND active = ::GetActiveWindow(); active != nullptr && ::IsWindowEnabled(active)) parent = CWnd::FromHandle(active);
  return ShowFolderBrowser(MAKEINTRESOURCEW(m_titleId), m_folder, parent, m_flags) ? IDOK : IDCANCEL;
}
