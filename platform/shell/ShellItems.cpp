/*
 * Wraps a file-system path in an IShellItem and publishes the shell functions under their DLL
 * names. An id list is decoded and walked down from the desktop node to a path, and that path is
 * the whole state of the item made from it. Names and parents are worked out from the path text
 * alone, while attributes are read from the file system at the time of the call. Virtual places
 * such as the computer have no path here, so no item is made for them, neither from a list nor as
 * a parent.
 */
#include "platform/shell/ShellItems.h"

#include <atomic>
#include <cstring>
#include <cwchar>
#include <string>

#include "platform/com/Unknown.h"
#include "platform/shell/FileInfo.h"
#include "platform/shell/FileOperations.h"
#include "platform/shell/NotifyIcon.h"
#include "platform/win32/process/ShellExecute.h"
#include "platform/shell/detail/Namespace.h"
#include "platform/shlwapi/Shlwapi.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/files/Volumes.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/system/Uuid.h"

namespace {

// The file-system path an item list leads to; false for virtual items
// (the desktop, the computer) and for lists this layer did not make.
bool PathOf(PCIDLIST_ABSOLUTE list, std::wstring& path) {
  // The checks run in this order because each fills what the next one reads: items from the list,
  // then node from the items. On failure `path` is left as it was.
  std::vector<sonvera::shell::detail::Item> items;
  sonvera::shell::detail::Node node;
  if (!sonvera::shell::detail::DecodeList(list, items) ||
      !sonvera::shell::detail::Walk(sonvera::shell::detail::DesktopNode(), items, node) ||
      node.kind != sonvera::shell::detail::NodeKind::FileSystem)
    return false;
  path = node.path;
  return true;
}

// True for "C:\" but not for "C:" or "C:\x". The first character is not checked to be a letter.
bool IsDriveRoot(const std::wstring& path) { return path.size() == 3 && path[1] == L':' && path[2] == L'\\'; }

// The name Explorer shows: the drive's label and letter for a drive, the
// share's name for a share, else the name on disk. Extensions are shown
// (the shell's "hide extensions of known types" is not kept here).
std::wstring NormalDisplayName(const std::wstring& path) {
  // Must come before the trimming below, which would turn "C:\" into "C:" and hide that it is a
  // root.
  if (IsDriveRoot(path)) return sonvera::shell::detail::DriveDisplayName(path);
  std::wstring trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == L'\\') trimmed.pop_back();
  // "C:\Data\a.txt" gives "a.txt"; "\\server\share\" is trimmed first and gives "share".
  size_t slash = trimmed.find_last_of(L'\\');
  return slash == std::wstring::npos ? trimmed : trimmed.substr(slash + 1);
}

// The copy includes the terminator and belongs to the caller, who frees it with CoTaskMemFree.
// `out` is written only on success.
HRESULT CopyOut(const std::wstring& text, LPWSTR* out) {
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(WCHAR)));
  if (!copy) return E_OUTOFMEMORY;
  std::wmemcpy(copy, text.c_str(), text.size() + 1);
  *out = copy;
  return S_OK;
}

// The path is set on construction and not changed afterwards. Nothing checks that it still exists,
// so an item can outlive its file.
class ShellItem final : public sonvera::com::SingleInterfaceObject<IShellItem, IID_IShellItem> {
 public:
  explicit ShellItem(std::wstring path) : m_path(std::move(path)) {}

  HRESULT STDMETHODCALLTYPE BindToHandler(void*, REFGUID, REFIID, void** object) override {
    // No shell extensions (folders, streams, property stores) exist here.
    if (object) *object = nullptr;
    return MK_E_NOOBJECT;
  }

  HRESULT STDMETHODCALLTYPE GetParent(IShellItem** parent) override {
    if (!parent) return E_POINTER;
    *parent = nullptr;
    // Trailing backslashes go first, or the cut below would only remove the empty part after the
    // last one. Stopping at three characters keeps "C:\" whole.
    std::wstring folder = m_path;
    while (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
    if (IsDriveRoot(folder) || PathIsUNCServerShareW(folder.c_str())) return E_FAIL;  // the computer is virtual
    size_t slash = folder.find_last_of(L'\\');
    if (slash == std::wstring::npos) return E_FAIL;
    folder = folder.substr(0, slash);
    // "C:\Data" is cut to "C:", which on Windows means the current directory of that drive; the
    // backslash makes it the root again.
    if (folder.size() == 2 && folder[1] == L':') folder += L'\\';
    *parent = new ShellItem(folder);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetDisplayName(SIGDN form, LPWSTR* name) override {
    if (!name) return E_POINTER;
    *name = nullptr;
    switch (form) {
      case SIGDN_NORMALDISPLAY:
      case SIGDN_PARENTRELATIVEPARSING:
      case SIGDN_PARENTRELATIVEEDITING:
        return CopyOut(NormalDisplayName(m_path), name);
      case SIGDN_FILESYSPATH:
      case SIGDN_DESKTOPABSOLUTEPARSING:
      case SIGDN_DESKTOPABSOLUTEEDITING:
        return CopyOut(m_path, name);
      case SIGDN_URL: {
        WCHAR url[3 * MAX_PATH] = {};
        // Counted in characters, not bytes: 3 * 260 = 780.
        DWORD size = sizeof url / sizeof url[0];
        HRESULT hr = UrlCreateFromPathW(m_path.c_str(), url, &size, 0);
        return FAILED(hr) ? hr : CopyOut(url, name);
      }
      default:
        return E_INVALIDARG;
    }
  }

  HRESULT STDMETHODCALLTYPE GetAttributes(SFGAOF mask, SFGAOF* attributes) override {
    if (!attributes) return E_POINTER;
    DWORD file = GetFileAttributesW(m_path.c_str());
    // SFGAO_FILESYSTEM is reported even when the attributes can't be read; the folder and
    // read-only bits need a successful read.
    SFGAOF all = SFGAO_FILESYSTEM;
    if (file != INVALID_FILE_ATTRIBUTES && (file & FILE_ATTRIBUTE_DIRECTORY)) all |= SFGAO_FOLDER;
    if (file != INVALID_FILE_ATTRIBUTES && (file & FILE_ATTRIBUTE_READONLY)) all |= SFGAO_READONLY;
    *attributes = all & mask;
    // S_OK only if every bit asked for is set. Asking for SFGAO_FOLDER | SFGAO_READONLY on a
    // writable folder gives SFGAO_FOLDER and S_FALSE.
    return *attributes == mask ? S_OK : S_FALSE;
  }

  HRESULT STDMETHODCALLTYPE Compare(IShellItem* other, SICHINTF, int* order) override {
    if (!other || !order) return E_POINTER;
    LPWSTR theirs = nullptr;
    // Goes through the interface, since `other` may be another implementation; if it has no
    // file-system path, its error is returned and `order` stays unwritten.
    HRESULT hr = other->GetDisplayName(SIGDN_FILESYSPATH, &theirs);
    if (FAILED(hr)) return hr;
    *order = StrCmpIW(m_path.c_str(), theirs);
    CoTaskMemFree(theirs);
    // S_FALSE is still a success code: the items differ and the sign of `order` tells which comes
    // first, ignoring case.
    return *order == 0 ? S_OK : S_FALSE;
  }

 private:
  std::wstring m_path;
};

template <class F>
FARPROC Export(F* function) {
  // The pointer only carries the address; a caller must cast it back to the function's real
  // signature before calling.
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

}  // namespace

HRESULT SHCreateItemFromIDList(PCIDLIST_ABSOLUTE list, REFIID riid, void** item) {
  if (!item) return E_POINTER;
  *item = nullptr;
  std::wstring path;
  if (!list || !PathOf(list, path)) return E_INVALIDARG;
  auto* made = new ShellItem(path);
  HRESULT hr = made->QueryInterface(riid, item);
  // Drops the reference from creation. After a successful QueryInterface the caller's reference
  // keeps the item alive; after a failed one this destroys it.
  made->Release();
  return hr;
}

namespace sonvera::shell {

void RegisterShellExports() {
  static const win32::BuiltinExport exports[] = {
      {"ILCreateFromPathW", Export(&ILCreateFromPathW)},
      {"ILFree", Export(&ILFree)},
      {"SHCreateItemFromIDList", Export(&SHCreateItemFromIDList)},
      {"SHFileOperationW", Export(&SHFileOperationW)},
      {"SHGetFileInfoW", Export(&SHGetFileInfoW)},
      {"SHGetDesktopFolder", Export(&SHGetDesktopFolder)},
      {"SHGetMalloc", Export(&SHGetMalloc)},
      {"SHGetPathFromIDListW", Export(&SHGetPathFromIDListW)},
      {"SHGetSpecialFolderLocation", Export(&SHGetSpecialFolderLocation)},
      {"SHGetFolderLocation", Export(&SHGetFolderLocation)},
      {"SHGetKnownFolderIDList", Export(&SHGetKnownFolderIDList)},
      {"SHParseDisplayName", Export(&SHParseDisplayName)},
      {"SHBindToParent", Export(&SHBindToParent)},
      {"SHChangeNotify", Export(&SHChangeNotify)},
      {"SHAddToRecentDocs", Export(&SHAddToRecentDocs)},
      {"ShellExecuteW", Export(&ShellExecuteW)},
      {"ShellExecuteExW", Export(&ShellExecuteExW)},
      {"ExtractIconExW", Export(&ExtractIconExW)},
      {"ExtractIconW", Export(&ExtractIconW)},
      {"ILClone", Export(&ILClone)},
      {"ILCombine", Export(&ILCombine)},
      {"ILGetSize", Export(&ILGetSize)},
      {"ILGetNext", Export(&ILGetNext)},
      {"ILFindLastID", Export(&ILFindLastID)},
      {"ILRemoveLastID", Export(&ILRemoveLastID)},
      {"ILIsEqual", Export(&ILIsEqual)},
      {"ILIsParent", Export(&ILIsParent)},
      {"Shell_NotifyIconW", Export(&Shell_NotifyIconW)},
  };
  static const win32::BuiltinExport shlwapi[] = {
      {"StrRetToBufW", Export(&StrRetToBufW)},
      {"StrRetToStrW", Export(&StrRetToStrW)},
  };
  win32::RegisterBuiltinModule(L"shlwapi.dll", shlwapi, sizeof shlwapi / sizeof shlwapi[0]);
  // The initialiser of a local static runs once, so later calls don't register shell32.dll again.
  static const bool registered =
      win32::RegisterBuiltinModule(L"shell32.dll", exports, sizeof exports / sizeof exports[0]) != nullptr;
  (void)registered;
}

}  // namespace sonvera::shell
