#include "platform/shell/FileOperations.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/shell/ShellItems.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/user/Input.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/PathMapping.h"

namespace {

// shell32.dll of the layer offers these calls to code that binds by name.
[[maybe_unused]] const bool kShellExportsRegistered = (sonvera::shell::RegisterShellExports(), true);

using sonvera::win32::FullWindowsPath;
using sonvera::win32::WindowsNamesEqual;

constexpr int kMaxDepth = 64;  // deeper trees are refused, as MAX_PATH would refuse them
constexpr int kPathTooDeep = 0x79;  // DE_PATHTOODEEP

std::vector<std::wstring> ParseList(LPCWSTR list) {
  std::vector<std::wstring> items;
  if (!list) return items;
  while (*list) {
    std::wstring item(list);
    list += item.size() + 1;
    items.push_back(std::move(item));
  }
  return items;
}

bool Attributes(const std::wstring& path, DWORD& attributes) {
  attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES;
}

bool IsFolder(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
bool IsLink(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
  if (!folder.empty() && folder.back() == L'\\') return folder + name;
  return folder + L"\\" + name;
}

std::wstring NameOf(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring FolderOf(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return std::wstring();
  // Keep the root's separator ("C:\").
  if (slash == 2 && path[1] == L':') return path.substr(0, 3);
  return path.substr(0, slash);
}

bool HasWildcard(const std::wstring& name) { return name.find_first_of(L"*?") != std::wstring::npos; }

// True when `inner` is `outer` or lies below it.
bool IsWithin(const std::wstring& inner, const std::wstring& outer) {
  if (inner.size() < outer.size()) return false;
  if (!WindowsNamesEqual(inner.substr(0, outer.size()), outer)) return false;
  return inner.size() == outer.size() || inner[outer.size()] == L'\\' || outer.back() == L'\\';
}

struct Operation {
  FILEOP_FLAGS flags;
  bool aborted = false;
  bool Confirmed() const { return (flags & FOF_NOCONFIRMATION) != 0; }
  int Cancel() {
    aborted = true;
    return DE_OPCANCELLED;
  }
};

struct Source {
  std::wstring path;
  DWORD attributes;
};

// Expands one given source into the items it names. A plain path must
// exist; a wildcard name may match nothing.
int ExpandSource(const std::wstring& given, const Operation& op, std::vector<Source>& out, bool& wildcard) {
  std::wstring full;
  if (!FullWindowsPath(given, full)) return static_cast<int>(GetLastError());
  wildcard = HasWildcard(NameOf(full));
  if (!wildcard) {
    DWORD attributes;
    if (!Attributes(full, attributes)) return static_cast<int>(GetLastError());
    out.push_back({full, attributes});
    return 0;
  }
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(full.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES ? 0 : static_cast<int>(error);
  }
  std::wstring folder = FolderOf(full);
  do {
    std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    if (IsFolder(data.dwFileAttributes) && (op.flags & (FOF_FILESONLY | FOF_NORECURSION))) continue;
    out.push_back({Join(folder, name), data.dwFileAttributes});
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return 0;
}

std::vector<std::wstring> ListFolder(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(Join(folder, L"*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return names;
}

int LastError() {
  DWORD error = GetLastError();
  return error ? static_cast<int>(error) : static_cast<int>(ERROR_GEN_FAILURE);
}

// Creates a folder and any missing folders above it.
int CreateFolders(const std::wstring& folder, Operation& op) {
  DWORD attributes;
  if (Attributes(folder, attributes)) return IsFolder(attributes) ? 0 : DE_FLDDESTISFILE;
  if (!(op.flags & (FOF_NOCONFIRMMKDIR | FOF_NOCONFIRMATION))) return op.Cancel();
  std::wstring parent = FolderOf(folder);
  if (!parent.empty() && parent != folder) {
    int result = CreateFolders(parent, op);
    if (result) return result;
  }
  if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return LastError();
  return 0;
}

// ---- delete ----------------------------------------------------------------

int DeleteFileItem(const std::wstring& path, DWORD attributes, Operation& op) {
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    // The shell asks before it deletes a read-only file.
    if (!op.Confirmed()) return op.Cancel();
    if (!SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) return LastError();
  }
  return DeleteFileW(path.c_str()) ? 0 : LastError();
}

int DeleteTree(const std::wstring& path, DWORD attributes, Operation& op, int depth) {
  if (!IsFolder(attributes)) return DeleteFileItem(path, attributes, op);
  if (IsLink(attributes)) {
    // A link to a folder goes, not what it leads to.
    if (RemoveDirectoryW(path.c_str()) || DeleteFileW(path.c_str())) return 0;
    return LastError();
  }
  if (depth > kMaxDepth) return kPathTooDeep;
  for (const std::wstring& name : ListFolder(path)) {
    std::wstring child = Join(path, name);
    DWORD childAttributes;
    if (!Attributes(child, childAttributes)) return LastError();
    int result = DeleteTree(child, childAttributes, op, depth + 1);
    if (result) return result;
  }
  return RemoveDirectoryW(path.c_str()) ? 0 : LastError();
}

// The home trash in the freedesktop.org trash layout: the item goes
// to Trash/files, a .trashinfo file in Trash/info says where it came from.
std::string EscapeTrashPath(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char ch : path) {
    if (std::isalnum(ch) || ch == '/' || ch == '-' || ch == '_' || ch == '.' || ch == '~') {
      out += static_cast<char>(ch);
    } else {
      out += '%';
      out += hex[ch >> 4];
      out += hex[ch & 15];
    }
  }
  return out;
}

int MoveToTrash(const std::wstring& path) {
  std::string host;
  if (!sonvera::win32::MapToHostPath(path, sonvera::win32::MapPurpose::Existing, host)) return LastError();
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  std::string trash = dataHome && *dataHome ? std::string(dataHome) + "/Trash"
                                            : std::string(home ? home : "") + "/.local/share/Trash";
  if (!sonvera::win32::EnsureHostDir(trash + "/files", 0700) || !sonvera::win32::EnsureHostDir(trash + "/info", 0700))
    return static_cast<int>(ERROR_ACCESS_DENIED);
  std::string base = host.substr(host.find_last_of('/') + 1);
  for (int n = 1; n < 10000; ++n) {
    std::string name = n == 1 ? base : base + "." + std::to_string(n);
    std::string info = trash + "/info/" + name + ".trashinfo";
    int fd = open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return static_cast<int>(sonvera::win32::ErrorFromErrno(errno));
    }
    char date[32];
    std::time_t now = std::time(nullptr);
    std::tm local;
    localtime_r(&now, &local);
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    std::string text = "[Trash Info]\nPath=" + EscapeTrashPath(host) + "\nDeletionDate=" + date + "\n";
    bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    std::string target = trash + "/files/" + name;
    if (!written || rename(host.c_str(), target.c_str()) != 0) {
      int err = written ? errno : EIO;
      unlink(info.c_str());
      // Items on another file system would need that volume's own trash.
      return static_cast<int>(sonvera::win32::ErrorFromErrno(err));
    }
    return 0;
  }
  return static_cast<int>(ERROR_FILE_EXISTS);
}

// ---- copy and move ---------------------------------------------------------

std::wstring CollisionName(const std::wstring& target) {
  std::wstring folder = FolderOf(target), name = NameOf(target);
  for (int n = 1;; ++n) {
    std::wstring candidate = Join(folder, (n == 1 ? std::wstring(L"Kopie von ")
                                                  : L"Kopie (" + std::to_wstring(n) + L") von ") + name);
    DWORD attributes;
    if (!Attributes(candidate, attributes)) return candidate;
  }
}

int CopyItem(const std::wstring& source, DWORD attributes, std::wstring target, Operation& op, int depth);

int CopyFolderContents(const std::wstring& source, const std::wstring& target, Operation& op, int depth) {
  if (depth > kMaxDepth) return kPathTooDeep;
  for (const std::wstring& name : ListFolder(source)) {
    std::wstring child = Join(source, name);
    DWORD childAttributes;
    if (!Attributes(child, childAttributes)) return LastError();
    int result = CopyItem(child, childAttributes, Join(target, name), op, depth + 1);
    if (result) return result;
  }
  return 0;
}

int CopyItem(const std::wstring& source, DWORD attributes, std::wstring target, Operation& op, int depth) {
  DWORD targetAttributes;
  bool exists = Attributes(target, targetAttributes);
  if (exists && WindowsNamesEqual(source, target)) {
    if (!(op.flags & FOF_RENAMEONCOLLISION)) return DE_SAMEFILE;
    target = CollisionName(target);
    exists = false;
  }
  if (IsFolder(attributes) && IsWithin(target, source)) return DE_DESTSUBTREE;
  if (exists) {
    if (op.flags & FOF_RENAMEONCOLLISION) {
      target = CollisionName(target);
      exists = false;
    } else if (IsFolder(attributes) != IsFolder(targetAttributes)) {
      return IsFolder(attributes) ? DE_FLDDESTISFILE : DE_FILEDESTISFLD;
    } else if (!IsFolder(attributes) && !op.Confirmed()) {
      return op.Cancel();  // "replace the file?" cannot be asked
    }
  }
  if (!IsFolder(attributes)) return CopyFileW(source.c_str(), target.c_str(), FALSE) ? 0 : LastError();
  if (!exists && !CreateDirectoryW(target.c_str(), nullptr)) return LastError();
  return CopyFolderContents(source, target, op, depth);
}

int MoveItem(const std::wstring& source, DWORD attributes, const std::wstring& target, Operation& op) {
  if (sonvera::shell::IsDriveOrShareRoot(source)) return DE_ROOTDIR;
  DWORD targetAttributes;
  bool exists = Attributes(target, targetAttributes);
  bool sameName = WindowsNamesEqual(source, target);
  if (sameName && source == target) return DE_SAMEFILE;
  if (IsFolder(attributes) && !sameName && IsWithin(target, source)) return DE_DESTSUBTREE;
  if (exists && !sameName) {
    if (IsFolder(attributes) != IsFolder(targetAttributes))
      return IsFolder(attributes) ? DE_FLDDESTISFILE : DE_FILEDESTISFLD;
    if (!op.Confirmed()) return op.Cancel();
    if (IsFolder(attributes)) {
      // Folders merge: move the contents, then remove the emptied source.
      for (const std::wstring& name : ListFolder(source)) {
        std::wstring child = Join(source, name);
        DWORD childAttributes;
        if (!Attributes(child, childAttributes)) return LastError();
        int result = MoveItem(child, childAttributes, Join(target, name), op);
        if (result) return result;
      }
      return RemoveDirectoryW(source.c_str()) ? 0 : LastError();
    }
  }
  DWORD moveFlags = MOVEFILE_COPY_ALLOWED | (exists && !sameName ? MOVEFILE_REPLACE_EXISTING : 0);
  if (MoveFileExW(source.c_str(), target.c_str(), moveFlags)) return 0;
  if (GetLastError() != ERROR_NOT_SAME_DEVICE || !IsFolder(attributes)) return LastError();
  // A folder moves to another file system as a copy and a delete.
  int result = CopyItem(source, attributes, target, op, 0);
  if (result) return result;
  return DeleteTree(source, attributes, op, 0);
}

// The shell's question before a delete, in the German shell's words: one
// item by its name, several by their count; into the recycle bin with
// FOF_ALLOWUNDO, for good without it.
bool ConfirmDelete(HWND owner, const std::vector<Source>& items, bool toTrash) {
  std::wstring text, caption;
  if (items.size() == 1) {
    const bool folder = IsFolder(items[0].attributes);
    caption = folder ? L"L\u00f6schen von Ordnern best\u00e4tigen" : L"L\u00f6schen von Dateien best\u00e4tigen";
    text = L"M\u00f6chten Sie \"" + NameOf(items[0].path) + L"\"";
    if (folder && !toTrash) text += L" und den gesamten Inhalt";
  } else {
    caption = L"L\u00f6schen mehrerer Dateien best\u00e4tigen";
    text = L"M\u00f6chten Sie diese " + std::to_wstring(items.size()) + L" Elemente";
  }
  text += toTrash ? L" wirklich in den Papierkorb verschieben?" : L" wirklich l\u00f6schen?";
  // A question without an owner would leave the window that asked it
  // taking input under it.
  if (owner == nullptr) owner = GetActiveWindow();
  return MessageBoxW(owner, text.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

int RunDelete(const std::vector<std::wstring>& from, Operation& op, HWND owner) {
  std::vector<Source> items;
  for (const std::wstring& given : from) {
    bool wildcard = false;
    int result = ExpandSource(given, op, items, wildcard);
    if (result) return result;
  }
  for (const Source& item : items)
    if (sonvera::shell::IsDriveOrShareRoot(item.path)) return DE_ROOTDIR;
  // Without FOF_NOCONFIRMATION the shell asks once for all the items.
  if (!items.empty() && !op.Confirmed() && !ConfirmDelete(owner, items, (op.flags & FOF_ALLOWUNDO) != 0))
    return op.Cancel();
  for (const Source& item : items) {
    const int result =
        (op.flags & FOF_ALLOWUNDO) ? MoveToTrash(item.path) : DeleteTree(item.path, item.attributes, op, 0);
    if (result) return result;
  }
  return 0;
}

int RunCopyOrMove(bool move, const std::vector<std::wstring>& from, const std::vector<std::wstring>& to,
                  Operation& op) {
  if (to.empty()) return static_cast<int>(ERROR_INVALID_PARAMETER);
  bool multi = (op.flags & FOF_MULTIDESTFILES) != 0;
  if (multi ? to.size() != from.size() : to.size() != 1) return DE_MANYDEST;
  for (size_t i = 0; i < from.size(); ++i) {
    std::vector<Source> items;
    bool wildcard = false;
    int result = ExpandSource(from[i], op, items, wildcard);
    if (result) return result;
    std::wstring destination;
    if (!FullWindowsPath(to[multi ? i : 0], destination)) return LastError();
    DWORD attributes;
    bool destinationIsFolder = Attributes(destination, attributes) && IsFolder(attributes);
    // One named source and a destination that is not an existing folder:
    // the destination is the new name. Otherwise it is the folder the
    // items go into, made when missing.
    bool asName = !wildcard && (multi || (from.size() == 1 && !destinationIsFolder));
    if (!asName) {
      result = CreateFolders(destination, op);
      if (result) return result;
    } else {
      std::wstring parent = FolderOf(destination);
      if (!parent.empty()) {
        result = CreateFolders(parent, op);
        if (result) return result;
      }
    }
    for (const Source& item : items) {
      std::wstring target = asName ? destination : Join(destination, NameOf(item.path));
      result = move ? MoveItem(item.path, item.attributes, target, op)
                    : CopyItem(item.path, item.attributes, target, op, 0);
      if (result) return result;
    }
  }
  return 0;
}

int RunRename(const std::vector<std::wstring>& from, const std::vector<std::wstring>& to, Operation& op) {
  if (from.size() != 1 || to.size() != 1) return from.size() > 1 ? DE_MANYSRC1DEST : DE_MANYDEST;
  std::wstring source, target;
  if (!FullWindowsPath(from[0], source)) return LastError();
  DWORD attributes;
  if (!Attributes(source, attributes)) return LastError();
  if (sonvera::shell::IsDriveOrShareRoot(source)) return DE_ROOTDIR;
  std::wstring given = to[0];
  if (given.find_first_of(L"\\/:") == std::wstring::npos) given = Join(FolderOf(source), given);
  if (!FullWindowsPath(given, target)) return LastError();
  if (!WindowsNamesEqual(FolderOf(source), FolderOf(target))) return DE_DIFFDIR;
  DWORD targetAttributes;
  if (!WindowsNamesEqual(source, target) && Attributes(target, targetAttributes))
    return static_cast<int>(ERROR_ALREADY_EXISTS);
  (void)op;
  return MoveFileW(source.c_str(), target.c_str()) ? 0 : LastError();
}

}  // namespace

namespace sonvera::shell {

bool IsDriveOrShareRoot(std::wstring_view windowsPath) {
  std::wstring full;
  if (!sonvera::win32::FullWindowsPath(windowsPath, full)) return false;
  while (full.size() > 3 && full.back() == L'\\') full.pop_back();
  if (full.size() <= 3 && full.size() >= 2 && full[1] == L':') return true;  // "C:\", "C:"
  if (full.size() > 2 && full[0] == L'\\' && full[1] == L'\\') {
    // "\\server" or "\\server\share": nothing after the share's name.
    size_t server = full.find(L'\\', 2);
    if (server == std::wstring::npos) return true;
    size_t share = full.find(L'\\', server + 1);
    if (share == std::wstring::npos || share + 1 >= full.size()) return true;
  }
  std::string host;
  if (!sonvera::win32::MapToHostPath(full, sonvera::win32::MapPurpose::Existing, host)) return false;
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  if (host == "/") return true;
  for (const sonvera::win32::MappedDrive& drive : sonvera::win32::MappedDrives()) {
    if (drive.hostRoot == host) return true;
  }
  return false;
}

}  // namespace sonvera::shell

int SHFileOperationW(LPSHFILEOPSTRUCTW lpFileOp) {
  if (!lpFileOp) return static_cast<int>(ERROR_INVALID_PARAMETER);
  Operation op{lpFileOp->fFlags};
  lpFileOp->fAnyOperationsAborted = FALSE;
  lpFileOp->hNameMappings = nullptr;
  std::vector<std::wstring> from = ParseList(lpFileOp->pFrom);
  if (from.empty()) return DE_INVALIDFILES;
  std::vector<std::wstring> to = ParseList(lpFileOp->pTo);
  int result;
  switch (lpFileOp->wFunc) {
    case FO_DELETE: result = RunDelete(from, op, lpFileOp->hwnd); break;
    case FO_COPY: result = RunCopyOrMove(false, from, to, op); break;
    case FO_MOVE: result = RunCopyOrMove(true, from, to, op); break;
    case FO_RENAME: result = RunRename(from, to, op); break;
    default: result = static_cast<int>(ERROR_INVALID_PARAMETER); break;
  }
  lpFileOp->fAnyOperationsAborted = op.aborted ? TRUE : FALSE;
  return result;
}
