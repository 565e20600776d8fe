#include "platform/shell/ItemIdList.h"

#include <algorithm>
#include <cstring>
#include <cwctype>

#include "platform/shell/ShellFolder.h"
#include "platform/shell/detail/Namespace.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/files/Volumes.h"
#include "platform/win32/system/Uuid.h"

namespace sonvera::shell::detail {

namespace {

// Ids are not aligned: read and write the count byte-wise.
USHORT CountOf(const BYTE* at) {
  USHORT cb;
  std::memcpy(&cb, at, sizeof cb);
  return cb;
}

void PutCount(BYTE* at, USHORT cb) { std::memcpy(at, &cb, sizeof cb); }

std::vector<BYTE> Payload(const Item& item) {
  std::vector<BYTE> bytes;
  switch (item.kind) {
    case ItemKind::Computer: {
      const GUID& clsid = CLSID_MyComputer;
      bytes.resize(sizeof clsid);
      std::memcpy(bytes.data(), &clsid, sizeof clsid);
      break;
    }
    case ItemKind::Drive:
      for (wchar_t c : item.name) bytes.push_back(static_cast<BYTE>(c));
      bytes.push_back(0);
      break;
    default:
      bytes = sonvera::win32::WideToUtf16LeBytes(item.name);
      bytes.push_back(0);
      bytes.push_back(0);
      break;
  }
  return bytes;
}

wchar_t Fold(wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); }

int CompareNoCase(const std::wstring& a, const std::wstring& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    wchar_t x = Fold(a[i]), y = Fold(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int Rank(ItemKind kind) {
  switch (kind) {
    case ItemKind::Computer: return 0;
    case ItemKind::Share: return 1;
    case ItemKind::Drive: return 2;
    case ItemKind::Folder: return 3;
    default: return 4;
  }
}

bool IsDriveRoot(const std::wstring& path) {
  return path.size() == 3 && path[1] == L':' && path[2] == L'\\' && std::iswalpha(path[0]);
}

}  // namespace

bool DecodeId(LPCSHITEMID id, Item& out) {
  const BYTE* at = reinterpret_cast<const BYTE*>(id);
  USHORT cb = CountOf(at);
  if (cb < 3) return false;
  const BYTE* data = at + 3;
  size_t size = cb - 3u;
  out.name.clear();
  switch (at[2]) {
    case static_cast<BYTE>(ItemKind::Computer):
      out.kind = ItemKind::Computer;
      return size == sizeof(GUID) && std::memcmp(data, &CLSID_MyComputer, sizeof(GUID)) == 0;
    case static_cast<BYTE>(ItemKind::Drive):
      out.kind = ItemKind::Drive;
      if (size != 4 || data[3] != 0) return false;
      for (size_t i = 0; i < 3; ++i) out.name.push_back(static_cast<wchar_t>(data[i]));
      return IsDriveRoot(out.name);
    case static_cast<BYTE>(ItemKind::Folder):
    case static_cast<BYTE>(ItemKind::File):
    case static_cast<BYTE>(ItemKind::Share):
      out.kind = static_cast<ItemKind>(at[2]);
      if (size < 4 || size % 2 != 0 || data[size - 1] != 0 || data[size - 2] != 0) return false;
      out.name = sonvera::win32::Utf16LeBytesToWide(data, size - 2);
      return !out.name.empty();
    default:
      return false;
  }
}

bool DecodeList(PCUIDLIST_RELATIVE list, std::vector<Item>& out) {
  out.clear();
  if (!list) return false;
  const BYTE* at = reinterpret_cast<const BYTE*>(list);
  while (CountOf(at) != 0) {
    Item item;
    if (!DecodeId(reinterpret_cast<LPCSHITEMID>(at), item)) return false;
    out.push_back(std::move(item));
    at += CountOf(at);
  }
  return true;
}

PIDLIST_RELATIVE MakeList(const std::vector<Item>& items) {
  std::vector<BYTE> bytes;
  for (const Item& item : items) {
    std::vector<BYTE> payload = Payload(item);
    size_t cb = payload.size() + 3;
    if (cb > 0xFFFF) return nullptr;
    size_t at = bytes.size();
    bytes.resize(at + cb);
    PutCount(&bytes[at], static_cast<USHORT>(cb));
    bytes[at + 2] = static_cast<BYTE>(item.kind);
    std::memcpy(&bytes[at + 3], payload.data(), payload.size());
  }
  bytes.push_back(0);
  bytes.push_back(0);
  void* block = CoTaskMemAlloc(bytes.size());
  if (!block) return nullptr;
  std::memcpy(block, bytes.data(), bytes.size());
  return static_cast<PIDLIST_RELATIVE>(block);
}

std::wstring DesktopDirectory() {
  WCHAR path[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, path))) return path;
  return path;
}

Node DesktopNode() { return Node{}; }

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty()) return name;
  if (folder.back() == L'\\') return folder + name;
  return folder + L"\\" + name;
}

std::wstring LastComponent(const std::wstring& path) {
  std::wstring trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == L'\\') trimmed.pop_back();
  size_t slash = trimmed.find_last_of(L'\\');
  return slash == std::wstring::npos ? trimmed : trimmed.substr(slash + 1);
}

bool IsValidFileName(const std::wstring& name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  for (wchar_t c : name)
    if (c < 32 || std::wcschr(L"\\/:*?\"<>|", c)) return false;
  return true;
}

bool Walk(const Node& start, const std::vector<Item>& items, Node& out) {
  Node node = start;
  for (const Item& item : items) {
    Node next;
    switch (node.kind) {
      case NodeKind::Desktop:
        if (item.kind == ItemKind::Computer) {
          next.kind = NodeKind::Computer;
        } else if (item.kind == ItemKind::Share) {
          next.kind = NodeKind::FileSystem;
          next.path = item.name;
          next.share = true;
        } else if (item.kind == ItemKind::Folder || item.kind == ItemKind::File) {
          next.kind = NodeKind::FileSystem;
          next.path = JoinPath(DesktopDirectory(), item.name);
          next.folder = item.kind == ItemKind::Folder;
        } else {
          return false;
        }
        break;
      case NodeKind::Computer:
        if (item.kind != ItemKind::Drive) return false;
        next.kind = NodeKind::FileSystem;
        next.path = item.name;
        next.drive = true;
        break;
      case NodeKind::FileSystem:
        if (!node.folder || (item.kind != ItemKind::Folder && item.kind != ItemKind::File)) return false;
        next.kind = NodeKind::FileSystem;
        next.path = JoinPath(node.path, item.name);
        next.folder = item.kind == ItemKind::Folder;
        break;
    }
    node = std::move(next);
  }
  out = std::move(node);
  return true;
}

HRESULT ItemsUnder(const std::wstring& folderPath, const std::wstring& relative, std::vector<Item>& out) {
  std::vector<std::wstring> parts;
  std::wstring part;
  for (wchar_t c : relative + L"\\") {
    if (c == L'\\' || c == L'/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  std::wstring folder = folderPath;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::wstring& name = parts[i];
    bool last = i + 1 == parts.size();
    if (name == L".") continue;
    if (!IsValidFileName(name)) return HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(JoinPath(folder, name).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(last ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
    FindClose(find);
    bool isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (!last && !isFolder) return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    out.push_back(Item{isFolder ? ItemKind::Folder : ItemKind::File, data.cFileName});
    folder = JoinPath(folder, data.cFileName);
  }
  return S_OK;
}

HRESULT ItemsForPath(const std::wstring& path, std::vector<Item>& out) {
  out.clear();
  std::wstring full;
  if (path.empty() || !sonvera::win32::FullWindowsPath(path, full)) return HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
  if (full.size() >= 2 && full[1] == L':' && std::iswalpha(full[0])) {
    std::wstring root = {static_cast<wchar_t>(std::towupper(full[0])), L':', L'\\'};
    std::string hostRoot;
    if (!sonvera::win32::HostRootOfDrive(root[0], hostRoot)) return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    out.push_back(Item{ItemKind::Computer, L""});
    out.push_back(Item{ItemKind::Drive, root});
    return ItemsUnder(root, full.size() > 3 ? full.substr(3) : L"", out);
  }
  if (full.size() > 2 && full[0] == L'\\' && full[1] == L'\\') {
    size_t server = full.find(L'\\', 2);
    if (server == std::wstring::npos || server == 2) return HRESULT_FROM_WIN32(ERROR_BAD_NETPATH);
    size_t share = full.find(L'\\', server + 1);
    std::wstring root = full.substr(0, share);
    if (root.size() == server + 1) return HRESULT_FROM_WIN32(ERROR_BAD_NETPATH);
    if (GetFileAttributesW(root.c_str()) == INVALID_FILE_ATTRIBUTES) return HRESULT_FROM_WIN32(ERROR_BAD_NETPATH);
    out.push_back(Item{ItemKind::Share, root});
    return ItemsUnder(root, share == std::wstring::npos ? L"" : full.substr(share + 1), out);
  }
  return HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
}

int CompareItems(const std::vector<Item>& a, const std::vector<Item>& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    int ra = Rank(a[i].kind), rb = Rank(b[i].kind);
    if (ra != rb) return ra < rb ? -1 : 1;
    int names = CompareNoCase(a[i].name, b[i].name);
    if (names != 0) return names;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::wstring DriveTypeName(const std::wstring& root) {
  switch (GetDriveTypeW(root.c_str())) {
    case DRIVE_CDROM: return L"CD-Laufwerk";
    case DRIVE_REMOVABLE: return L"Wechseldatenträger";
    case DRIVE_REMOTE: return L"Netzlaufwerk";
    default: return L"Lokaler Datenträger";
  }
}

std::wstring DriveDisplayName(const std::wstring& root) {
  WCHAR label[MAX_PATH + 1] = {};
  GetVolumeInformationW(root.c_str(), label, MAX_PATH, nullptr, nullptr, nullptr, nullptr, 0);
  std::wstring name = label;
  if (name.empty()) name = DriveTypeName(root);
  return name + L" (" + root.substr(0, 2) + L")";
}

}  // namespace sonvera::shell::detail

namespace {

const BYTE* Bytes(PCUIDLIST_RELATIVE list) { return reinterpret_cast<const BYTE*>(list); }

USHORT Count(const BYTE* at) {
  USHORT cb;
  std::memcpy(&cb, at, sizeof cb);
  return cb;
}

}  // namespace

using namespace sonvera::shell::detail;

UINT ILGetSize(PCUIDLIST_RELATIVE list) {
  if (!list) return 0;
  const BYTE* at = Bytes(list);
  UINT size = 0;
  while (USHORT cb = Count(at + size)) size += cb;
  return size + sizeof(USHORT);
}

PIDLIST_RELATIVE ILGetNext(PCUIDLIST_RELATIVE list) {
  if (!list) return nullptr;
  USHORT cb = Count(Bytes(list));
  if (cb == 0) return nullptr;
  return reinterpret_cast<PIDLIST_RELATIVE>(const_cast<BYTE*>(Bytes(list) + cb));
}

PITEMID_CHILD ILFindLastID(PCUIDLIST_RELATIVE list) {
  if (!list) return nullptr;
  const BYTE* at = Bytes(list);
  const BYTE* last = at;
  while (USHORT cb = Count(at)) {
    last = at;
    at += cb;
  }
  return reinterpret_cast<PITEMID_CHILD>(const_cast<BYTE*>(last));
}

BOOL ILRemoveLastID(PIDLIST_RELATIVE list) {
  if (ILIsEmpty(list)) return FALSE;
  BYTE* last = reinterpret_cast<BYTE*>(ILFindLastID(list));
  const USHORT zero = 0;
  std::memcpy(last, &zero, sizeof zero);
  return TRUE;
}

PIDLIST_RELATIVE ILClone(PCUIDLIST_RELATIVE list) {
  if (!list) return nullptr;
  UINT size = ILGetSize(list);
  void* copy = CoTaskMemAlloc(size);
  if (!copy) return nullptr;
  std::memcpy(copy, list, size);
  return static_cast<PIDLIST_RELATIVE>(copy);
}

PITEMID_CHILD ILCloneFirst(PCUIDLIST_RELATIVE list) {
  if (!list) return nullptr;
  USHORT cb = Count(Bytes(list));
  auto* copy = static_cast<BYTE*>(CoTaskMemAlloc(cb + sizeof(USHORT)));
  if (!copy) return nullptr;
  std::memcpy(copy, list, cb);
  std::memset(copy + cb, 0, sizeof(USHORT));
  return reinterpret_cast<PITEMID_CHILD>(copy);
}

PIDLIST_ABSOLUTE ILCombine(PCIDLIST_ABSOLUTE first, PCUIDLIST_RELATIVE second) {
  if (!first && !second) return nullptr;
  if (!first) return ILClone(second);
  if (!second) return ILClone(first);
  UINT a = ILGetSize(first) - sizeof(USHORT);
  UINT b = ILGetSize(second);
  auto* combined = static_cast<BYTE*>(CoTaskMemAlloc(a + b));
  if (!combined) return nullptr;
  std::memcpy(combined, first, a);
  std::memcpy(combined + a, second, b);
  return reinterpret_cast<PIDLIST_ABSOLUTE>(combined);
}

BOOL ILIsEqual(PCIDLIST_ABSOLUTE a, PCIDLIST_ABSOLUTE b) {
  if (!a || !b) return FALSE;
  std::vector<Item> x, y;
  if (!DecodeList(a, x) || !DecodeList(b, y)) {
    UINT size = ILGetSize(a);
    return size == ILGetSize(b) && std::memcmp(a, b, size) == 0;
  }
  return CompareItems(x, y) == 0;
}

BOOL ILIsParent(PCIDLIST_ABSOLUTE parent, PCIDLIST_ABSOLUTE child, BOOL immediate) {
  std::vector<Item> p, c;
  if (!DecodeList(parent, p) || !DecodeList(child, c) || p.size() >= c.size()) return FALSE;
  if (immediate && p.size() + 1 != c.size()) return FALSE;
  c.resize(p.size());
  return CompareItems(p, c) == 0;
}

PIDLIST_ABSOLUTE ILCreateFromPathW(LPCWSTR path) {
  if (!path) return nullptr;
  std::vector<Item> items;
  HRESULT hr = ItemsForPath(path, items);
  if (FAILED(hr)) {
    SetLastError(HRESULT_CODE(hr));
    return nullptr;
  }
  return MakeList(items);
}

void ILFree(PIDLIST_RELATIVE list) { CoTaskMemFree(list); }
