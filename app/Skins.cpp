// The installed skins below "Skins\" beside the program, the start-up's
// skin check, the program cursors, and the tutorial videos the installation
// configuration lists.

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <cwchar>

#include "app/JorvoConfigIni.h"
#include "app/PathInfo.h"
#include "app/Raradado.h"
#include "appgui/SkinImages.h"
#include "config/CRMCounterMaps.h"
#include "config/IniFile.h"
#include "config/ProgramPath.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/Volumes.h"
#include "platform/win32/gdi/Icons.h"
#include "platform/win32/user/Input.h"
#include "platform/win32/user/Menu.h"
#include "skin/controls/Menu.h"

namespace {

bool IsFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Compares lower-cased characters one by one; when one string is the start of the other, the
// shorter sorts first. "Blue" against "blue2" gives -1, "Blue" against "BLUE" gives 0.
int CompareNoCase(const std::wstring& a, const std::wstring& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const wint_t x = std::towlower(a[i]), y = std::towlower(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// An empty path stays empty, so an unset folder does not turn into the root "\".
std::wstring WithSeparator(std::wstring path) {
  if (!path.empty() && path.back() != L'\\') path += L'\\';
  return path;
}

// The skin's display name: "SkinName" of its "Localizations.ini"; until the
// interface languages come, the section "Default".
std::wstring SkinName(const std::wstring& folder) {
  const std::wstring file = folder + L"\\Localizations.ini";
  // A skin without this file gets an empty name; ScanSkins still lists it, and it sorts ahead of
  // all named skins.
  if (!IsFile(file)) return std::wstring();
  COVIniFile ini(file.c_str());
  return static_cast<const wchar_t*>(ini.GetString(L"Default", L"SkinName", L""));
}

}  // namespace

// The list owns its entries. Pointers from GetSkinEntry and GetSkinFolderOfEntry dangle after this
// call, and so after each ScanSkins or BuildSkinGalleryMenu.
void CRaradaDoApp::ClearSkinList() {
  for (CPathInfo* entry : m_skins) delete entry;
  m_skins.clear();
}

void CRaradaDoApp::ScanSkins() {
  ClearSkinList();
  const std::wstring skins = static_cast<const wchar_t*>(GetFilePathInProgramFolder(L"Skins\\"));
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW((skins + L"*").c_str(), &data);
  // The old list is already gone here, so a missing skins folder leaves an empty list.
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = data.cFileName;
    // In a do-while, continue jumps to the condition, so the search still moves on to the next
    // entry.
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || name == L"." || name == L"..") continue;
    const std::wstring folder = skins + name;
    const std::wstring surface = folder + L"\\surface.ini";
    if (GetFileAttributesW(surface.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
    COVIniFile ini(surface.c_str());
    // Hides the skin from the list only; ValidateSkin does not consult the list, so a hidden skin
    // can still be the current one.
    if (ini.GetInt(L"About", L"Hide_Menu", 0) != 0) continue;
    auto* entry = new CPathInfo();
    entry->folder = folder;
    entry->name = SkinName(folder);
    entry->installIndex = ini.GetInt(L"About", L"INSTALL_IDX", 0);
    // Before the first entry whose name is not smaller: of two equal names
    // the one found later comes first.
    auto at = m_skins.begin();
    while (at != m_skins.end() && CompareNoCase((*at)->name, entry->name) < 0) ++at;
    m_skins.insert(at, entry);
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

// Rescans first, so each command id matches the fresh list: id minus kSkinMenuFirst is the index
// into m_skins, e.g. kSkinMenuFirst + 2 for the third skin. The ids hold only until the next scan.
int CRaradaDoApp::BuildSkinGalleryMenu(COV_Menu& menu) {
  ScanSkins();
  const std::wstring current = GetCurrentSkinFolder();
  for (size_t i = 0; i < m_skins.size(); ++i) {
    const UINT id = kSkinMenuFirst + static_cast<UINT>(i);
    menu.AppendItem(MF_STRING, id, m_skins[i]->name.c_str());
    // Entry folders are stored without a trailing backslash while the current folder has one, so
    // it is added before comparing.
    if (CompareNoCase(WithSeparator(m_skins[i]->folder), current) == 0) CheckMenuItem(menu, id, MF_BYCOMMAND | MF_CHECKED);
  }
  // The configured string only switches the entry on; the caption shown is the fixed one below.
  if (!std::wstring(GetConfigString(L"SkinGallery", L"MenuString", L"")).empty()) {
    menu.AppendItem(MF_SEPARATOR, 0, nullptr);
    menu.AppendItem(MF_STRING, kSkinGalleryCommand, L"Skin Gallery");
  }
  // A single skin without the gallery entry gives 0, as there is nothing to choose. One skin plus
  // separator and gallery entry makes three items and gives 1.
  return GetMenuItemCount(menu) > 1 ? 1 : 0;
}

const CPathInfo* CRaradaDoApp::GetSkinEntry(int index) const {
  return index >= 0 && index < static_cast<int>(m_skins.size()) ? m_skins[index] : nullptr;
}

const wchar_t* CRaradaDoApp::GetSkinFolderOfEntry(int index) const {
  const CPathInfo* entry = GetSkinEntry(index);
  return entry != nullptr ? entry->folder.c_str() : nullptr;
}

std::wstring CRaradaDoApp::GetCurrentSkinFolder() const { return WithSeparator(m_settings.skinFolder); }

// The buffer must hold MAX_PATH characters even for a short path, because wcsncpy fills the rest
// with zeros. It adds no terminator when the path is too long, hence the explicit last zero; such
// a path is cut.
void CRaradaDoApp::GetSkinSurfaceIniPath(wchar_t* buffer) const {
  if (buffer == nullptr) return;
  const std::wstring path = GetCurrentSkinFolder() + L"Surface.ini";
  wcsncpy(buffer, path.c_str(), MAX_PATH - 1);
  buffer[MAX_PATH - 1] = 0;
}

// Repairs m_settings.skinFolder in place, so GetCurrentSkinFolder and what builds on it see the
// repaired folder only after this has run.
BOOL CRaradaDoApp::ValidateSkin() {
  std::wstring& setting = m_settings.skinFolder;
  if (setting.empty()) setting = GetSkinPath();
  std::wstring folder = setting;
  while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  const DWORD attributes = folder.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(folder.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    // The setting cannot be empty here, since its trimmed copy named an existing folder; back()
    // relies on that.
    if (setting.back() != L'\\' && setting.size() + 1 < MAX_PATH) setting += L'\\';
  } else {
    // A skin that was removed falls back to the default one silently.
    setting = GetSkinPath();
  }
  // Usage statistics: which skins are in use ("Skin_<folder>").
  std::wstring last = setting;
  while (!last.empty() && last.back() == L'\\') last.pop_back();
  // Keeps the last path component: "C:\App\Skins\Blue\" is trimmed, cut to "Blue" and counted as
  // "_Blue".
  last = last.substr(last.find_last_of(L"\\/") == std::wstring::npos ? 0 : last.find_last_of(L"\\/") + 1);
  if (!last.empty()) g_crmMapSkin.Add(OvOSAL::OvString((L"_" + last).c_str()), 1);
  if (!SelectSkinFolder(setting.c_str())) {
    LogStartup((L"The default skin is missing: " + GetSkinPath() + L"Surface.ini").c_str());
    std::fprintf(stderr, "sonvera: the default skin is missing beside the program\n");
    return FALSE;
  }
  return TRUE;
}

void CRaradaDoApp::LoadCursorsAndIcons() {
  // The program's own cursors and icon; a build without them keeps the
  // system's, and the views draw with what they get.
  static const int kCursors[3] = {677, 679, 678};
  // The resource numbers are not in ascending order: slot 1 holds 679 and slot 2 holds 678.
  for (int i = 0; i < 3; ++i) m_programCursors[i] = LoadCursorW(m_hInstance, MAKEINTRESOURCEW(kCursors[i]));
  m_programIcon = static_cast<HICON>(
      LoadImageW(m_hInstance, MAKEINTRESOURCEW(861), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR | LR_DEFAULTSIZE));
  // The image lists are cut from the chosen skin's strips on first use.
  const std::wstring skinFolder = GetCurrentSkinFolder();
  CSkinImageListMgr* images = CSkinImageListMgr::GetInstance();
  if (images == nullptr) {
    LogNotAvailable(L"Skin image lists");
    return;
  }
  images->SetSkinFolder(skinFolder.c_str());
  LogStartup((L"Skin image lists: " + skinFolder).c_str());
}

// The index counts from 0 but the keys from 1: index 0 reads "VideoName_1".
bool CRaradaDoApp::GetTutorialVideoName(int index, std::wstring& name) {
  wchar_t key[32];
  swprintf(key, 32, L"VideoName_%d", index + 1);
  name = static_cast<const wchar_t*>(GetConfigString(L"Tutorial", key, L""));
  return !name.empty();
}

// Rewrites the path in place, even on failure: a relative path becomes one in the program folder,
// and a drive search that finds nothing leaves it empty.
bool CRaradaDoApp::FindTutorialFile(std::wstring& path, bool searchCDDrives) {
  // Only a drive letter or a leading double backslash makes a path absolute; "\Videos\a.avi"
  // counts as relative.
  const bool relative = path.size() < 2 || (path[1] != L':' && !(path[0] == L'\\' && path[1] == L'\\'));
  if (relative) {
    path = static_cast<const wchar_t*>(GetFilePathInProgramFolder(path.c_str()));
    return IsFile(path);
  }
  // Without the drive search an absolute path is accepted without checking that the file exists.
  if (!searchCDDrives) return !path.empty();
  // Drops the drive part, as a disc's letter differs between computers: "D:\Video\a.avi" is tried
  // as "E:\Video\a.avi" if E: is a CD drive.
  const std::wstring rest = path.size() > 3 ? path.substr(3) : std::wstring();
  path.clear();
  for (wchar_t drive = L'A'; drive <= L'Z'; ++drive) {
    const wchar_t root[4] = {drive, L':', L'\\', 0};
    if (GetDriveTypeW(root) != DRIVE_CDROM) continue;
    const std::wstring candidate = std::wstring(root) + rest;
    if (IsFile(candidate)) {
      // The file-system manager reads the disc's media record once it exists.
      path = candidate;
      return true;
    }
  }
  return false;
}

// The file comes first, the link is the fallback: kind 0 is a file, 1 an embedded name, 2 any
// other link, 3 a number. An entry without "VideoPath_" fails even if it has a link.
bool CRaradaDoApp::GetTutorialVideo(int index, STutorialVideo& video, bool searchCDDrives) {
  wchar_t key[32];
  swprintf(key, 32, L"VideoPath_%d", index + 1);
  std::wstring path = static_cast<const wchar_t*>(GetConfigString(L"Tutorial", key, L""));
  if (path.empty()) return false;
  video.text = path;
  // The search may change or clear video.text, so after a false return its content means nothing.
  if (FindTutorialFile(video.text, searchCDDrives)) {
    video.kind = 0;
    return true;
  }
  swprintf(key, 32, L"VideoLink_%d", index + 1);
  const std::wstring link = static_cast<const wchar_t*>(GetConfigString(L"Tutorial", key, L""));
  if (link.empty()) return false;
  bool digits = true;
  for (wchar_t c : link) digits = digits && c >= L'0' && c <= L'9';
  // The link is not empty here, so this needs at least one digit. Only the number is set;
  // video.text keeps what the failed file search left.
  if (digits) {
    video.kind = 3;
    video.number = static_cast<unsigned>(wcstoul(link.c_str(), nullptr, 10));
  } else if (link.size() >= 10 && CompareNoCase(link.substr(0, 10), L"<embedded>") == 0) {
    video.kind = 1;
    video.text = link.substr(10);
  } else {
    video.kind = 2;
    video.text = link;
  }
  return true;
}
