#include "app/ShellIcons.h"

#include <cwchar>
#include <cwctype>
#include <algorithm>
#include <map>
#include <vector>

#include "app/Raradado.h"
#include "appgui/SkinImages.h"
#include "config/ProgramPath.h"
#include "platform/crt/Strings.h"
#include "platform/mfc/ImageList.h"
#include "platform/shell/FileInfo.h"
#include "platform/shell/ItemIdList.h"
#include "platform/shell/ShellFolder.h"
#include "platform/shlwapi/Shlwapi.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/gdi/Bitmaps.h"
#include "platform/win32/gdi/Dc.h"
#include "platform/win32/gdi/Icons.h"
#include "platform/win32/gdi/ImageList.h"
#include "platform/win32/kernel/Interlocked.h"
#include "platform/win32/profile/Profile.h"
#include "platform/win32/registry/Registry.h"
#include "platform/win32/resources/ResourceBitmaps.h"
#include "platform/win32/files/SpecialFolders.h"
#include "platform/win32/user/SystemMetrics.h"

namespace {

struct NoCaseLess {
  bool operator()(const std::wstring& a, const std::wstring& b) const {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
      const wint_t x = std::towlower(a[i]);
      const wint_t y = std::towlower(b[i]);
      if (x != y) return x < y;
    }
    return a.size() < b.size();
  }
};

// GUI thread only: neither cache has a lock.
CShellIcon* g_stock[CShellIcon::kStockIconCount][2] = {};
std::map<std::wstring, CShellIcon*, NoCaseLess> g_fileTypes;

enum class ESource { None, SkinList, Bitmap, Shell };
struct StockSource {
  ESource kind;
  int list;  // skin image list, bitmap resource, or shell icon index
  int item;  // item in the list or strip; for shell icons the fallback index (-1 none)
  int size;  // bitmap strips: icon size
};

StockSource StockSourceOf(int index) {
  static const int kBitmap964[][2] = {{4, 1},   {5, 0},   {10, 2},  {11, 3},  {12, 4},  {13, 5},  {14, 6},
                                      {15, 7},  {16, 8},  {21, 9},  {23, 10}, {25, 11}, {26, 12}, {27, 13},
                                      {28, 14}, {29, 15}, {30, 16}, {31, 17}, {32, 18}, {36, 19}, {57, 20},
                                      {58, 21}, {59, 22}, {66, 23}, {67, 24}, {68, 25}};
  for (const auto& row : kBitmap964)
    if (row[0] == index) return {ESource::Bitmap, 964, row[1], 16};
  switch (index) {
    case 0: case 1: return {ESource::SkinList, 20, 0, 0};
    case 2: case 3: return {ESource::SkinList, 20, 1, 0};
    case 6: return {ESource::Bitmap, 18035, 0, 32};
    case 22: return {ESource::Bitmap, 18035, 1, 32};
    case 24: return {ESource::Bitmap, 18035, 2, 32};
    case 7: case 8: case 9: return {ESource::Bitmap, 18036, index - 7, 16};
    case 17: return {ESource::SkinList, 5, 1, 0};
    case 18: return {ESource::SkinList, 5, 0, 0};
    case 19: return {ESource::SkinList, 5, 2, 0};
    case 20: return {ESource::SkinList, 5, 3, 0};
    case 33: return {ESource::Shell, 85, 9, 0};
    case 34: return {ESource::Shell, 9, -1, 0};
    case 35: return {ESource::Shell, 10, -1, 0};
    case 63: return {ESource::Shell, 13, -1, 0};
    case 64: return {ESource::Shell, 18, -1, 0};
    case 65: return {ESource::Shell, 15, -1, 0};
    case 37: return {ESource::Bitmap, 1393, 0, 16};
    case 38: return {ESource::Bitmap, 1393, 4, 16};
    case 39: return {ESource::Bitmap, 1393, 3, 16};
    case 40: return {ESource::Bitmap, 1393, 1, 16};
    case 41: return {ESource::Bitmap, 1393, 2, 16};
    case 42: return {ESource::SkinList, 13, 0, 0};
    case 43: return {ESource::SkinList, 14, 1, 0};
    case 44: return {ESource::SkinList, 14, 0, 0};
    case 45: return {ESource::SkinList, 14, 2, 0};
    default: break;
  }
  if (index >= 46 && index <= 50) return {ESource::SkinList, 7, index - 42, 0};
  if (index >= 51 && index <= 56) return {ESource::SkinList, 15, index - 51, 0};
  if (index >= 60 && index <= 62) return {ESource::SkinList, 17, index - 60, 0};
  return {ESource::None, 0, 0, 0};
}

// A bitmap resource cut into icons of `size` pixels, magenta transparent.
HICON IconFromStrip(int resource, int item, int size) {
  HBITMAP strip = LoadBitmapW(nullptr, MAKEINTRESOURCEW(resource));
  if (strip == nullptr) return nullptr;
  HICON icon = nullptr;
  if (HIMAGELIST list = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 0, 1)) {
    ImageList_AddMasked(list, strip, RGB(255, 0, 255));
    icon = ImageList_GetIcon(list, item, 0);
    ImageList_Destroy(list);
  }
  DeleteObject(strip);
  return icon;
}

bool IsDriveList(const wchar_t* path) { return _wcsicmp(path, L"DRIVELIST\\") == 0; }

bool IsDesktopFolder(const wchar_t* path) {
  wchar_t desktop[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathW(nullptr, desktop, CSIDL_DESKTOPDIRECTORY, FALSE)) return false;
  std::wstring a = path, b = desktop;
  while (!a.empty() && a.back() == L'\\') a.pop_back();
  while (!b.empty() && b.back() == L'\\') b.pop_back();
  return !a.empty() && _wcsicmp(a.c_str(), b.c_str()) == 0;
}

CShellIcon* Referenced(CShellIcon* icon) {
  if (icon != nullptr) icon->AddRef();
  return icon;
}

}  // namespace

CShellIcon::CShellIcon(HICON icon, int size) : m_icon(icon), m_size(icon != nullptr ? size : 0) {}

CShellIcon::~CShellIcon() {
  if (m_icon != nullptr) DestroyIcon(m_icon);
}

LONG CShellIcon::AddRef() { return InterlockedIncrement(&m_refs); }

LONG CShellIcon::Release() {
  const LONG left = InterlockedDecrement(&m_refs);
  if (left == 0) delete this;
  return left;
}

HICON LoadShellIcon(int index, bool small) {
  wchar_t name[16];
  swprintf(name, 16, L"%d", index);
  wchar_t location[MAX_PATH] = {};
  DWORD bytes = sizeof(location);
  HICON icon = nullptr;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Icons", name,
                   RRF_RT_REG_SZ, nullptr, location, &bytes) == ERROR_SUCCESS) {
    if (wchar_t* comma = wcsrchr(location, L',')) {
      *comma = L'\0';
      const int number = static_cast<int>(wcstol(comma + 1, nullptr, 10));
      ExtractIconExW(location, number, small ? nullptr : &icon, small ? &icon : nullptr, 1);
    }
  }
  if (icon == nullptr) ExtractIconExW(L"SHELL32.DLL", index, small ? nullptr : &icon, small ? &icon : nullptr, 1);
  return icon;
}

HICON MakePaleIcon(HICON icon) {
  if (icon == nullptr) return nullptr;
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return nullptr;
  HICON pale = nullptr;
  BITMAP colour{};
  if (info.hbmColor != nullptr && GetObjectW(info.hbmColor, sizeof(colour), &colour) != 0 && colour.bmWidth > 0 &&
      colour.bmHeight > 0) {
    const int width = colour.bmWidth;
    const int height = colour.bmHeight;
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    header.bmiHeader.biWidth = width;
    header.bmiHeader.biHeight = -height;  // top-down
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> pixels(static_cast<size_t>(width) * height);
    std::vector<DWORD> mask(pixels.size(), 0);
    HDC dc = CreateCompatibleDC(nullptr);
    const bool colourRead = GetDIBits(dc, info.hbmColor, 0, height, pixels.data(), &header, DIB_RGB_COLORS) != 0;
    BITMAPINFO maskHeader = header;
    const bool maskRead =
        info.hbmMask == nullptr || GetDIBits(dc, info.hbmMask, 0, height, mask.data(), &maskHeader, DIB_RGB_COLORS) != 0;
    if (colourRead && maskRead) {
      for (size_t i = 0; i < pixels.size(); ++i) {
        if ((mask[i] & 0x00FFFFFFu) != 0) continue;  // transparent: left alone
        DWORD value = pixels[i];
        DWORD result = value & 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) result |= ((((value >> shift) & 0xFFu) / 2 + 127) << shift);
        pixels[i] = result;
      }
      SetDIBits(dc, info.hbmColor, 0, height, pixels.data(), &header, DIB_RGB_COLORS);
      pale = CreateIconIndirect(&info);
    }
    DeleteDC(dc);
  }
  if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
  if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
  return pale;
}

int GetSystemIconSize(bool large) {
  const int x = GetSystemMetrics(large ? SM_CXICON : SM_CXSMICON);
  const int y = GetSystemMetrics(large ? SM_CYICON : SM_CYSMICON);
  return x > y ? x : y;
}

int GetStockIconSize(int which) {
  CShellIcon* icon = CShellIcon::GetStockIcon(which == 1 ? 1 : 0, false);
  const int size = icon != nullptr ? icon->GetSize() : 0;
  if (icon != nullptr) icon->Release();
  return size;
}

HICON GetStockIconPicture(int index) {
  CShellIcon* icon = CShellIcon::GetStockIcon(index, false);
  if (icon == nullptr) return nullptr;
  HICON picture = icon->GetIcon();
  icon->Release();
  return picture;
}

CShellIcon* CShellIcon::CreateStock(int index, bool pale) {
  if (pale) {
    CShellIcon* normal = GetStockIcon(index, false);
    if (normal == nullptr) return nullptr;
    auto* made = new CShellIcon(MakePaleIcon(normal->GetIcon()), normal->GetSize());
    normal->Release();
    return made;
  }
  const StockSource source = StockSourceOf(index);
  HICON icon = nullptr;
  int size = 0;
  switch (source.kind) {
    case ESource::SkinList: {
      CImageList* list = CSkinImageListMgr::GetInstance()->GetImageList(source.list);
      if (list != nullptr && list->GetSafeHandle() != nullptr) {
        int cx = 0, cy = 0;
        ImageList_GetIconSize(list->GetSafeHandle(), &cx, &cy);
        icon = list->ExtractIcon(source.item);
        size = cx;
      }
      break;
    }
    case ESource::Bitmap:
      icon = IconFromStrip(source.list, source.item, source.size);
      size = source.size;
      break;
    case ESource::Shell:
      icon = LoadShellIcon(source.list, true);
      if (icon == nullptr && source.item >= 0) icon = LoadShellIcon(source.item, true);
      size = GetSystemIconSize(false);
      break;
    case ESource::None:
      break;
  }
  return new CShellIcon(icon, size);
}

CShellIcon* CShellIcon::GetStockIcon(int index, bool pale) {
  if (index < 0 || index >= kStockIconCount) return nullptr;
  CShellIcon*& slot = g_stock[index][pale ? 1 : 0];
  if (slot == nullptr) {
    CShellIcon* made = CreateStock(index, pale);
    if (made == nullptr) return nullptr;
    made->AddRef();
    CShellIcon* earlier = slot;  // a nested call may have filled it
    slot = made;
    if (earlier != nullptr) earlier->Release();
  }
  return Referenced(slot);
}

std::wstring CShellIcon::MakeCacheKey(const wchar_t* path, bool large, bool open, bool pale) {
  const int number = (large ? 1 : 0) + (open ? 2 : 0) + (pale ? 4 : 0);
  const wchar_t* extension = path ? PathFindExtensionW(path) : L"";
  if (*extension == L'.') ++extension;
  wchar_t key[MAX_PATH + 16];
  swprintf(key, MAX_PATH + 16, L"%i.%ls", number, extension);
  return key;
}

CShellIcon* CShellIcon::CreateForPath(const wchar_t* path, const std::wstring& text, bool large, bool open,
                                      bool pale) {
  if (pale) {
    CShellIcon* normal = GetForPath(path, large, open, false);
    if (normal == nullptr) return new CShellIcon(nullptr, 0);
    auto* made = new CShellIcon(MakePaleIcon(normal->GetIcon()), normal->GetSize());
    made->m_text = text.empty() ? normal->m_text : text;
    normal->Release();
    return made;
  }
  SHFILEINFOW info{};
  const UINT flags = SHGFI_ICON | SHGFI_SHELLICONSIZE | (open ? SHGFI_OPENICON : 0u) | (large ? 0u : SHGFI_SMALLICON);
  DWORD_PTR found = 0;
  const bool driveList = IsDriveList(path);
  if (driveList || IsDesktopFolder(path)) {
    // The computer folder and the desktop by their item lists.
    PIDLIST_ABSOLUTE list = nullptr;
    if (SHGetSpecialFolderLocation(nullptr, driveList ? CSIDL_DRIVES : CSIDL_DESKTOP, &list) == S_OK && list) {
      found = SHGetFileInfoW(reinterpret_cast<LPCWSTR>(list), 0, &info, sizeof(info), flags | SHGFI_PIDL);
      ILFree(list);
    }
  } else {
    // A file that need not exist: its name decides.
    const DWORD attributes = PathIsRootW(path) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    found = SHGetFileInfoW(path, attributes, &info, sizeof(info), flags | SHGFI_USEFILEATTRIBUTES);
  }
  int size = 0;
  if (found != 0 && info.hIcon != nullptr) size = GetSystemIconSize(large);
  auto* made = new CShellIcon(info.hIcon, size);
  made->m_text = text;
  return made;
}

CShellIcon* CShellIcon::GetForPath(const wchar_t* path, bool large, bool open, bool pale) {
  if (path == nullptr || *path == L'\0') return nullptr;
  std::wstring full = path;
  if (full.size() == 2 && full[1] == L':') full.push_back(L'\\');
  const wchar_t* name = PathFindFileNameW(full.c_str());
  const DWORD attributes = GetFileAttributesW(full.c_str());
  const bool isFolder = IsDriveList(full.c_str()) || IsDesktopFolder(full.c_str()) ||
                        (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) ||
                        full.back() == L'\\';
  if (PathIsRootW(full.c_str())) return Referenced(CreateForPath(full.c_str(), L"", large, open, pale));
  if (!isFolder && name != nullptr && *name != L'\0') {
    const std::wstring key = MakeCacheKey(full.c_str(), large, open, pale);
    auto found = g_fileTypes.find(key);
    if (found == g_fileTypes.end()) {
      CShellIcon* made = CreateForPath(full.c_str(), key, large, open, pale);
      made->AddRef();
      found = g_fileTypes.emplace(key, made).first;
    }
    return Referenced(found->second);
  }
  if (IsDriveList(full.c_str()) || IsDesktopFolder(full.c_str()))
    return Referenced(CreateForPath(full.c_str(), L"", large, open, pale));
  // Every other folder shows the skin's folder icon.
  return GetStockIcon(large ? 1 : (open ? 2 : 0), pale);
}

void CShellIcon::ReleaseCaches() {
  for (auto& slots : g_stock) {
    for (CShellIcon*& slot : slots) {
      if (slot != nullptr) slot->Release();
      slot = nullptr;
    }
  }
  for (auto& entry : g_fileTypes) entry.second->Release();
  g_fileTypes.clear();
}

CShellExtAddManually::CShellExtAddManually(const wchar_t* iniFile)
    : m_iniFile(iniFile != nullptr ? std::wstring(iniFile)
                                   : std::wstring(static_cast<const wchar_t*>(
                                         GetFilePathInProgramFolder(L"IOvPShellExt.ini")))) {
  wchar_t mode[261] = {};
  GetPrivateProfileStringW(L"MODE", L"APPLICATION_MODE", L"", mode, 261, m_iniFile.c_str());
  if (_wcsicmp(mode, L"audio") == 0)
    m_mode = eModeAudio;
  else if (_wcsicmp(mode, L"image") == 0)
    m_mode = eModeImage;
}

void CShellExtAddManually::LimitSuppressAutoConnect() {
  const int value = static_cast<int>(GetPrivateProfileIntW(L"MODE", L"SUPRESS_AUTOCONNECT", 0, m_iniFile.c_str()));
  if (value > 1) WritePrivateProfileStringW(L"MODE", L"SUPRESS_AUTOCONNECT", L"1", m_iniFile.c_str());
}
