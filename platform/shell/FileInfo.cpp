/*
 * Describes a path or an item list the way the shell does, with display name, type name,
 * attributes and theme icon, and extracts icons from .ico files or by shell32.dll index.
 * SHGetFileInfoW first turns its input into a Node, either by walking the decoded list or from the
 * path and its attributes, and the helpers then answer from that Node. An icon is chosen as a list
 * of theme names in order of preference, whose SystemIconIndex result is used as an index into the
 * system image lists. With SHGFI_USEFILEATTRIBUTES a path is described from the caller's
 * attributes instead of those on disk.
 */
#include "platform/shell/FileInfo.h"

#include <cwctype>

#include "platform/shell/detail/MimeDatabase.h"
#include "platform/shell/detail/Namespace.h"
#include "platform/shell/detail/SystemImageList.h"
#include "platform/shlwapi/Shlwapi.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/files/Volumes.h"

namespace sonvera::shell::detail {

namespace {

// Without the dot: "a.tar.gz" gives "gz", while "name" and "name." both give an empty string.
std::wstring Extension(const std::wstring& name) {
  size_t dot = name.find_last_of(L'.');
  return dot == std::wstring::npos ? std::wstring() : name.substr(dot + 1);
}

// Prefers the MIME database's German description. Without one, "song.xyz" becomes "XYZ-Datei", and
// a name without an extension is just "Datei".
std::wstring FileTypeName(const std::wstring& name) {
  std::wstring comment = MimeComment(MimeTypeOfName(name), "de");
  if (!comment.empty()) return comment;
  std::wstring ext = Extension(name);
  if (ext.empty()) return L"Datei";
  for (wchar_t& c : ext) c = static_cast<wchar_t>(std::towupper(c));
  return ext + L"-Datei";
}

// The user's own folders have their own pictures, as in Explorer. Their
// paths do not change while the program runs.
std::string SpecialFolderIcon(const std::wstring& path) {
  // Built once, on the first call. The order matters if two kinds share a path: the first one
  // listed gives the icon.
  static const std::vector<std::pair<std::wstring, std::string>> folders = [] {
    std::vector<std::pair<std::wstring, std::string>> list;
    const std::pair<int, const char*> kinds[] = {
        {CSIDL_DESKTOPDIRECTORY, "user-desktop"}, {CSIDL_PERSONAL, "folder-documents"},
        {CSIDL_MYMUSIC, "folder-music"},          {CSIDL_MYPICTURES, "folder-pictures"},
        {CSIDL_MYVIDEO, "folder-videos"},         {CSIDL_PROFILE, "user-home"},
    };
    for (const auto& [csidl, icon] : kinds) {
      WCHAR folder[MAX_PATH] = {};
      SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder);
      // The buffer starts out empty, so a kind for which no path was filled in is left out.
      if (folder[0]) list.emplace_back(folder, icon);
    }
    return list;
  }();
  // The length test is a cheap filter, so the item comparison runs only for paths that can match.
  for (const auto& [folder, icon] : folders)
    if (folder.size() == path.size() && CompareItems({Item{ItemKind::Folder, folder}}, {Item{ItemKind::Folder, path}}) == 0)
      return icon;
  return {};
}

// The open flag matters only for ordinary folders; drives, shares and the user's own folders look
// the same either way.
std::vector<std::string> IconNames(const Node& node, bool open) {
  switch (node.kind) {
    case NodeKind::Desktop: return {"user-desktop", "folder"};
    case NodeKind::Computer: return {"computer"};
    case NodeKind::FileSystem: break;
  }
  // Drives and shares are tested before folders, because SHGetFileInfoW marks both of them as
  // folders too.
  if (node.drive) {
    switch (GetDriveTypeW(node.path.c_str())) {
      case DRIVE_CDROM: return {"drive-optical", "media-optical", "drive-harddisk"};
      case DRIVE_REMOVABLE: return {"drive-removable-media", "drive-harddisk"};
      case DRIVE_REMOTE: return {"folder-remote", "drive-harddisk"};
      default: return {"drive-harddisk"};
    }
  }
  if (node.share) return {"folder-remote", "folder"};
  if (node.folder) {
    std::string special = SpecialFolderIcon(node.path);
    if (!special.empty()) return {special, "folder"};
    return open ? std::vector<std::string>{"folder-open", "folder"} : std::vector<std::string>{"folder"};
  }
  std::vector<std::string> names = MimeIconNames(MimeTypeOfName(LastComponent(node.path)));
  // Added last, so a file whose type has no icon names still has one to look up.
  names.push_back("application-x-generic");
  return names;
}

// Uses the same order of tests as IconNames, for the same reason.
std::wstring TypeNameOf(const Node& node) {
  if (node.kind != NodeKind::FileSystem) return L"Systemordner";
  if (node.drive) return DriveTypeName(node.path);
  if (node.folder) return L"Dateiordner";
  return FileTypeName(LastComponent(node.path));
}

std::wstring DisplayNameOf(const Node& node, bool fromDisk) {
  switch (node.kind) {
    case NodeKind::Desktop: return L"Desktop";
    case NodeKind::Computer: return L"Arbeitsplatz";
    case NodeKind::FileSystem: break;
  }
  if (node.drive) return DriveDisplayName(node.path);
  // A share's root has no directory entry of its own to find, so its name comes from the path. If
  // the search fails, the caller's spelling is used as well.
  if (fromDisk && !node.share) {
    // The name as spelled on disk, whatever case the caller used.
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(node.path.c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
      FindClose(find);
      return data.cFileName;
    }
  }
  return LastComponent(node.path);
}

// Cuts the text to fit: a capacity of 80 keeps at most 79 characters. The capacity must be at
// least 1, or the subtraction would wrap around. The copy adds no terminator, so it is set by
// hand.
void CopyText(const std::wstring& text, WCHAR* out, size_t capacity) {
  size_t n = std::min(text.size(), capacity - 1);
  text.copy(out, n);
  out[n] = 0;
}

// Matches "C:\" but not "C:" or "C:\x". The length test comes first and guards the indexing after
// it.
bool IsDriveRoot(const std::wstring& path) {
  return path.size() == 3 && path[1] == L':' && path[2] == L'\\' && std::iswalpha(path[0]);
}

}  // namespace

int SystemIconIndexOf(const Node& node, bool open) { return SystemIconIndex(IconNames(node, open)); }

}  // namespace sonvera::shell::detail

using namespace sonvera::shell::detail;

// Returns 0 on failure, the image list's handle with SHGFI_SYSICONINDEX, and 1 otherwise.
DWORD_PTR SHGetFileInfoW(LPCWSTR path, DWORD fileAttributes, SHFILEINFOW* info, UINT infoSize, UINT flags) {
  if (flags & SHGFI_EXETYPE) {
    // No file here is a Windows program: the shell answers 0 for those.
    SetLastError(ERROR_SUCCESS);
    return 0;
  }
  if (!path || !info || infoSize < sizeof(SHFILEINFOW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  bool useAttributes = (flags & SHGFI_USEFILEATTRIBUTES) != 0;
  Node node;
  DWORD attributes = INVALID_FILE_ATTRIBUTES;
  if (flags & SHGFI_PIDL) {
    std::vector<Item> items;
    // With SHGFI_PIDL the path argument is not text but an item list in disguise, so it must be
    // decoded before any string function sees it.
    if (!DecodeList(reinterpret_cast<PCIDLIST_ABSOLUTE>(path), items) || !Walk(DesktopNode(), items, node)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    // The desktop and the computer are not on disk, so their attributes stay
    // INVALID_FILE_ATTRIBUTES.
    if (node.kind == NodeKind::FileSystem && !useAttributes) {
      attributes = GetFileAttributesW(node.path.c_str());
      if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
    }
  } else {
    std::wstring full = path;
    if (!useAttributes) {
      if (!sonvera::win32::FullWindowsPath(path, full)) return 0;
      attributes = GetFileAttributesW(full.c_str());
      if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
    } else {
      // INVALID_FILE_ATTRIBUTES has all bits set and would pass for a directory, so it is taken as
      // 0, a plain file.
      attributes = fileAttributes == INVALID_FILE_ATTRIBUTES ? 0 : fileAttributes;
      // This branch skips FullWindowsPath, so slashes are turned here for the drive and share
      // tests below: "C:/" becomes "C:\".
      for (wchar_t& c : full)
        if (c == L'/') c = L'\\';
    }
    node.kind = NodeKind::FileSystem;
    node.path = full;
    node.drive = IsDriveRoot(full);
    node.share = !node.drive && PathIsUNCServerShareW(full.c_str());
    // A drive or share is a folder even if the caller's attributes lack the directory bit.
    node.folder = node.drive || node.share || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }

  bool small = (flags & SHGFI_SMALLICON) != 0;
  if (flags & SHGFI_DISPLAYNAME) CopyText(DisplayNameOf(node, !useAttributes), info->szDisplayName, MAX_PATH);
  if (flags & SHGFI_TYPENAME) CopyText(TypeNameOf(node), info->szTypeName, 80);
  if (flags & SHGFI_ATTRIBUTES) {
    // dwAttributes is both input and output: with SHGFI_ATTR_SPECIFIED it holds the wanted bits
    // and has to be read before the result replaces it.
    SFGAOF wanted = (flags & SHGFI_ATTR_SPECIFIED) ? info->dwAttributes : ~0u;
    // Without the disk, nothing can be said about what is inside a folder.
    if (useAttributes) wanted &= ~(SFGAO_HASSUBFOLDER | SFGAO_VALIDATE);
    info->dwAttributes = NodeAttributes(node, attributes, wanted);
  }
  if (flags & SHGFI_ICONLOCATION) {
    // Icons come from the theme, not from files with icon resources.
    info->szDisplayName[0] = 0;
    info->iIcon = 0;
  }
  if (flags & (SHGFI_ICON | SHGFI_SYSICONINDEX)) {
    int index = SystemIconIndexOf(node, (flags & SHGFI_OPENICON) != 0);
    info->iIcon = index;
    HIMAGELIST list = SystemImageList(small);
    if (flags & SHGFI_ICON) {
      // The icon is made for the caller, who must release it with DestroyIcon.
      info->hIcon = ImageList_GetIcon(list, index, ILD_NORMAL);
      if (!info->hIcon) return 0;
    }
    // This is the system's image list, which the caller must not destroy.
    if (flags & SHGFI_SYSICONINDEX) return reinterpret_cast<DWORD_PTR>(list);
  }
  return 1;
}

namespace {

// The shell32.dll icon indices Windows programs name, as theme icons.
const std::vector<std::vector<std::string>>& Shell32Icons() {
  // The position in the table is the icon index, so entries must not be moved or inserted in
  // between. The names within an entry go from preferred to fallback.
  static const std::vector<std::vector<std::string>> icons = {
      {"application-x-generic"},                         // 0 unknown file
      {"text-x-generic"},                                // 1 document
      {"application-x-executable"},                      // 2 program
      {"folder"},                                        // 3 folder
      {"folder-open", "folder"},                         // 4 open folder
      {"media-floppy", "drive-removable-media"},         // 5 5.25" floppy
      {"media-floppy", "drive-removable-media"},         // 6 3.5" floppy
      {"drive-removable-media", "drive-harddisk"},       // 7 removable drive
      {"drive-harddisk"},                                // 8 hard disk
      {"folder-remote", "network-server"},               // 9 network drive
      {"folder-remote", "network-offline"},              // 10 network drive, not connected
      {"drive-optical", "media-optical"},                // 11 CD drive
      {"drive-harddisk"},                                // 12 RAM disk
      {"network-workgroup", "network-wired"},            // 13 entire network
      {"network-workgroup", "web-browser"},              // 14 globe
      {"computer"},                                      // 15 computer
      {"printer"},                                       // 16 printer
      {"network-workgroup"},                             // 17 network neighbourhood
      {"network-workgroup"},                             // 18 workgroup
  };
  return icons;
}

// Looks only at the last component in lower case, so "SHELL32.DLL" matches with or without a
// folder.
bool IsShell32(const std::wstring& file) {
  std::wstring name = LastComponent(file);
  for (wchar_t& c : name) c = static_cast<wchar_t>(std::towlower(c));
  return name == L"shell32.dll" || name == L"shell32";
}

// Needs more than four characters, so a bare ".ico" does not count.
bool IsIconFile(const std::wstring& file) {
  std::wstring ext = file.size() > 4 ? file.substr(file.size() - 4) : L"";
  for (wchar_t& c : ext) c = static_cast<wchar_t>(std::towlower(c));
  return ext == L".ico";
}

}  // namespace

// Both results are cleared first, so each early return leaves null. At most one icon is given per
// call, in the first element, however large count is.
UINT ExtractIconExW(LPCWSTR fileText, int index, HICON* large, HICON* small, UINT count) {
  if (large) *large = nullptr;
  if (small) *small = nullptr;
  if (!fileText) return 0;
  std::wstring file = fileText;
  if (IsShell32(file)) {
    const auto& icons = Shell32Icons();
    // Index -1 without result pointers asks for the number of icons, 19 for this table. The test
    // must come before negative indices are refused.
    if (index == -1 && !large && !small) return static_cast<UINT>(icons.size());
    if (index < 0 || count == 0 || static_cast<size_t>(index) >= icons.size()) return 0;
    int at = SystemIconIndex(icons[static_cast<size_t>(index)]);
    if (large) *large = ImageList_GetIcon(SystemImageList(false), at, ILD_NORMAL);
    if (small) *small = ImageList_GetIcon(SystemImageList(true), at, ILD_NORMAL);
    return 1;
  }
  if (!IsIconFile(file) || GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) return 0;
  if (index == -1 && !large && !small) return 1;
  // An .ico file counts as one icon in several sizes, so only index 0 exists.
  if (index != 0 || count == 0) return 0;
  if (large)
    *large = static_cast<HICON>(LoadImageW(nullptr, file.c_str(), IMAGE_ICON, 32, 32, LR_LOADFROMFILE));
  if (small)
    *small = static_cast<HICON>(LoadImageW(nullptr, file.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
  // One loaded size is enough for success; the other result may still be null.
  return (large && *large) || (small && *small) ? 1 : 0;
}

// An index of UINT -1 becomes -1 but is no count request here, since a result pointer is passed;
// the answer is then null.
HICON ExtractIconW(HINSTANCE, LPCWSTR file, UINT index) {
  HICON icon = nullptr;
  ExtractIconExW(file, static_cast<int>(index), &icon, nullptr, 1);
  return icon;
}
