// The application object's folders: the log file, the temporary folder, the
// four media folders ("My Music", "My Photos", "My Videos", "Library") of
// the per-user program ini, and the folders the program empties for its own
// work.

#include <cwctype>
#include <cwchar>

#include "app/InitialContent.h"
#include "app/Raradado.h"
#include "app/detail/AppStrings.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "config/ProgramPath.h"
#include "config/SecurityAttributes.h"
#include "foundation/OvPath.h"
#include "foundation/TextCase.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/SpecialFolders.h"
#include "platform/win32/files/Volumes.h"

namespace {

constexpr const wchar_t* kMediaKeys[4] = {L"My Music", L"My Photos", L"My Videos", L"Library"};

COVIniFile UserIni() { return OvConfigurationManager::GetInstance()->OpenUserProgramIni(); }

void AddSeparator(std::wstring& path) {
  if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Creates the folder with its parents; true when it exists afterwards.
bool CreateFolderPath(const std::wstring& folder, const SECURITY_ATTRIBUTES* security = nullptr) {
  std::wstring path = folder;
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  if (path.empty()) return false;
  if (IsFolder(path)) return true;
  const size_t cut = path.find_last_of(L"\\/");
  if (cut != std::wstring::npos && cut > 2 && !CreateFolderPath(path.substr(0, cut), security)) return false;
  if (CreateDirectoryW(path.c_str(), const_cast<SECURITY_ATTRIBUTES*>(security))) return true;
  return IsFolder(path);
}

std::wstring FullPath(const std::wstring& path) {
  wchar_t buffer[MAX_PATH + 1] = {};
  const DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH, buffer, nullptr);
  if (n == 0 || n > MAX_PATH) return std::wstring();
  return buffer;
}

using sonvera::text::Lower;

// A drive path ("C:\\…") or a network path ("\\\\server\\…"): a stored folder
// of another form would be taken relative to the current folder.
bool IsFullPath(const std::wstring& path) {
  if (path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/')) return true;
  return path.size() >= 3 && path[0] == L'\\' && path[1] == L'\\';
}

// True when a folder on the way from `root` (exclusive) down to `path` is a
// link: emptying through it would empty where it points.
bool PassesALink(const std::wstring& root, const std::wstring& path) {
  std::wstring walk = root;
  while (!walk.empty() && walk.back() == L'\\') walk.pop_back();
  size_t at = walk.size();
  while (at < path.size()) {
    size_t next = path.find(L'\\', at + 1);
    if (next == std::wstring::npos) next = path.size();
    const std::wstring part = path.substr(0, next);
    const DWORD attributes = GetFileAttributesW(part.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return true;
    at = next;
  }
  return false;
}

// True when `path` lies strictly below `folder` (both full, Windows form).
bool IsBelow(const std::wstring& path, std::wstring folder) {
  if (folder.empty()) return false;
  AddSeparator(folder);
  const std::wstring lowerPath = Lower(path), lowerFolder = Lower(folder);
  return lowerPath.size() > lowerFolder.size() && lowerPath.compare(0, lowerFolder.size(), lowerFolder) == 0;
}

// Deletes what a folder holds; links are removed themselves, never followed.
void DeleteFolderContents(const std::wstring& folder) {
  std::wstring base = folder;
  AddSeparator(base);
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW((base + L"*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring child = base + name;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      if (!DeleteFileW(child.c_str())) RemoveDirectoryW(child.c_str());
    } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      DeleteFolderContents(child);
      RemoveDirectoryW(child.c_str());
    } else {
      SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(child.c_str());
    }
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

}  // namespace

const wchar_t* CRaradaDoApp::GetProgramPath() {
  if (m_programPath.empty()) m_programPath = static_cast<const wchar_t*>(GetProgramFilePath());
  return m_programPath.c_str();
}

bool CRaradaDoApp::InitLogAndFolders() {
  GetProgramPath();
  OvOSAL::OvPath log = OvConfigurationManager::GetInstance()->GetCommonFilePath(L"Logfile.txt", 0);
  m_logFilePath = static_cast<const wchar_t*>(log.ToString());
  // From a disc nothing can be written beside the program.
  m_troubleShooting = m_fromCD ? 0 : static_cast<DWORD>(GetProfileIniInt(L"TroubleShooting", L"Logfile", 0));
  return InitDefaultFolders();
}

bool CRaradaDoApp::InitTempFolder() {
  COVIniFile user = UserIni();
  std::wstring folder = static_cast<const wchar_t*>(user.GetString(L"Path", L"Temp", L""));
  AddSeparator(folder);
  bool storedUsed = IsFullPath(folder) && CreateFolderPath(folder);
  if (!storedUsed) {
    wchar_t system[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathW(MAX_PATH, system);
    folder = n > 0 && n <= MAX_PATH ? system : L"C:\\";
    AddSeparator(folder);
    folder += L"sonvera\\";
    if (CreateFolderPath(folder)) {
      user.WriteString(L"Path", L"Temp", folder.c_str());
      user.Save();
    }
  }
  wchar_t longPath[MAX_PATH + 1] = {};
  const DWORD n = GetLongPathNameW(folder.c_str(), longPath, MAX_PATH);
  if (n > 0 && n <= MAX_PATH) {
    folder = longPath;
    AddSeparator(folder);
  }
  m_tempFolder = folder;
  return storedUsed;
}

bool CRaradaDoApp::SettleMediaFolder(int index, const std::wstring& fallback) {
  COVIniFile user = UserIni();
  // Empty when the key is missing (an empty folder is no full path either).
  const std::wstring written = static_cast<const wchar_t*>(user.GetString(L"Path", kMediaKeys[index], L""));
  std::wstring stored = written.empty() ? fallback : written;
  bool ok = true;
  if (!IsFullPath(stored) || !CreateFolderPath(stored)) {
    stored = fallback;
    ok = CreateFolderPath(stored);
  }
  m_mediaFolders[index] = stored;
  // A folder stored as it is needs no write: every start would otherwise
  // rewrite (and flush) the user's ini four times before its first window.
  if (stored == written) return ok;
  return user.WriteString(L"Path", kMediaKeys[index], stored.c_str()) && user.Save() && ok;
}

bool CRaradaDoApp::InitDefaultFolders() {
  InitTempFolder();
  if (m_fromCD) {
    m_cdBaseFolder = m_tempFolder.empty() ? L"C:\\Orvel\\CDR Temp" : m_tempFolder + L"Orvel CDR Temp";
    CreateFolderPath(m_cdBaseFolder);
  }
  // The folder beside the program, or in the CD base folder from a disc.
  auto local = [this](const wchar_t* name) {
    if (m_fromCD) {
      std::wstring folder = m_cdBaseFolder;
      AddSeparator(folder);
      return folder + name;
    }
    return std::wstring(static_cast<const wchar_t*>(GetFilePathInProgramFolder(name))) + L"\\";
  };
  wchar_t shell[MAX_PATH + 1] = {};
  std::wstring music, pictures, videos, library;
  // The user's own folders are made when missing: beside an installed
  // program nothing can be written.
  const bool hasMusic = SHGetSpecialFolderPathW(nullptr, shell, CSIDL_MYMUSIC, TRUE) != FALSE;
  music = hasMusic ? std::wstring(shell) : local(L"My Music");
  pictures = SHGetSpecialFolderPathW(nullptr, shell, CSIDL_MYPICTURES, TRUE) ? std::wstring(shell) : local(L"My Photos");
  if (SHGetSpecialFolderPathW(nullptr, shell, CSIDL_MYVIDEO, TRUE)) {
    videos = shell;
  } else if (SHGetSpecialFolderPathW(nullptr, shell, CSIDL_PERSONAL, FALSE)) {
    videos = shell;
    AddSeparator(videos);
    videos += static_cast<const wchar_t*>(app_detail::LoadAppString(app_detail::eStrMyVideos));
    if (!CreateFolderPath(videos)) videos = local(L"My Videos");
  } else {
    videos = local(L"My Videos");
  }
  if (hasMusic) {
    library = music;
    AddSeparator(library);
    library += static_cast<const wchar_t*>(GetPlaylistTerm(true));
  } else {
    library = local(L"Library");
  }
  bool ok = true;
  const std::wstring fallbacks[4] = {music, pictures, videos, library};
  for (int i = 0; i < 4; ++i) ok = SettleMediaFolder(i, fallbacks[i]) && ok;
  COVIniFile user = UserIni();
  LoadRecentSongPath(user);
  return ok;
}

CString CRaradaDoApp::GetMyMusicFolder() const { return CString(m_mediaFolders[0].c_str()); }

const std::wstring& CRaradaDoApp::GetMediaFolder(int index) const {
  static const std::wstring none;
  return index >= 0 && index < 4 ? m_mediaFolders[index] : none;
}

BOOL CRaradaDoApp::GetSpecialFolderPath(wchar_t* buffer, int csidl) {
  if (buffer == nullptr) return FALSE;
  if (SHGetSpecialFolderPathW(nullptr, buffer, csidl, TRUE)) return TRUE;
  unsigned id = 0;
  if (csidl == CSIDL_MYMUSIC) id = app_detail::eStrMyMusic;
  else if (csidl == CSIDL_MYVIDEO) id = app_detail::eStrMyVideos;
  else if (csidl == CSIDL_MYPICTURES) id = app_detail::eStrMyPictures;
  if (id == 0) return FALSE;
  wchar_t documents[MAX_PATH + 1] = {};
  if (!SHGetSpecialFolderPathW(nullptr, documents, CSIDL_PERSONAL, FALSE)) return FALSE;
  std::wstring folder = documents;
  AddSeparator(folder);
  folder += static_cast<const wchar_t*>(app_detail::LoadAppString(id));
  if (folder.size() > MAX_PATH - 1) return FALSE;
  wcscpy(buffer, folder.c_str());
  return CreateFolderPath(folder) ? TRUE : FALSE;
}

bool CRaradaDoApp::GetBurnDataFolder(std::wstring& path) {
  if (m_tempFolder.empty()) return false;
  const std::wstring folder = m_tempFolder + L"My BurnData";
  // Other users' burning tools read it; nobody else may write into it.
  CSecurityAttributes security;
  CSecurityAttributes::SharedFolder(security);
  if (!CreateFolderPath(folder, security.Get())) return false;
  path = folder;
  return true;
}

BOOL CRaradaDoApp::CreateOrEmptyFolder(const wchar_t* path) {
  if (path == nullptr || *path == 0) return FALSE;
  const std::wstring folder = FullPath(path);
  if (folder.empty()) return FALSE;
  if (CreateDirectoryW(folder.c_str(), nullptr)) return TRUE;
  if (GetLastError() != ERROR_ALREADY_EXISTS || !IsFolder(folder)) return FALSE;
  // Only a work folder of the program's own is emptied: one below its
  // temporary folder or the CD base folder. Anything else (a folder a
  // caller got from outside, a user's media folder) is refused.
  const bool belowTemp = IsBelow(folder, m_tempFolder), belowCD = IsBelow(folder, m_cdBaseFolder);
  if ((!belowTemp && !belowCD) || PassesALink(belowTemp ? m_tempFolder : m_cdBaseFolder, folder)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  DeleteFolderContents(folder);
  return TRUE;
}
