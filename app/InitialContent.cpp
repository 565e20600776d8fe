/*
 * Carries the recent song and effect settings from one run to the next and picks the first content
 * to load. SaveRecentSong and SaveRecentAudioFx record what the host holds. On the next start
 * LoadRecentSongPath has to run before a CInitialContentLoader is built, because StartRecentSong
 * takes the path from process-wide memory and not from the ini. The loader's constructor does
 * nothing once g_contentLoaded is set.
 */
#include "app/InitialContent.h"

#include <atomic>
#include <mutex>

#include "app/Raradado.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "config/RegistrySettings.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"

namespace {

std::mutex g_pathLock;
OvOSAL::OvString g_recentSongPath;
std::atomic<bool> g_contentLoaded{false};

// `once` must belong to this one setting: a flag shared by two would load just the first.
// Concurrent callers wait until Load has finished.
template <class T>
T& LoadedOnce(T& setting, std::once_flag& once) {
  // Made after the start-up's load of all settings: it loads itself.
  std::call_once(once, [&setting] { setting.Load(); });
  return setting;
}

}  // namespace

CRegBOOL& LoadRecentSongSetting() {
  static CRegBOOL setting(L"RecentSong", L"LoadRecentSong", 1, CJorvoDRBase::ePerUser);
  static std::once_flag once;
  return LoadedOnce(setting, once);
}

CRegInt64& RecentSongPositionSetting() {
  static CRegInt64 setting(L"RecentSong", L"Songposition", 0, CJorvoDRBase::ePerUser);
  static std::once_flag once;
  return LoadedOnce(setting, once);
}

OvOSAL::OvString GetRecentSongPath() {
  // The return value is built before `hold` is released, so a change on another thread cannot
  // interrupt it.
  std::lock_guard<std::mutex> hold(g_pathLock);
  return g_recentSongPath;
}

void SetRecentSongPath(const wchar_t* path) {
  std::lock_guard<std::mutex> hold(g_pathLock);
  g_recentSongPath = path != nullptr ? path : L"";
}

void LoadRecentSongPath(COVIniFile& ini) {
  SetRecentSongPath(static_cast<const wchar_t*>(ini.GetString(L"RecentSong", L"Path", L"")));
}

void SaveRecentSong(IRecentContentHost& host) {
  CRegBOOL& load = LoadRecentSongSetting();
  CRegInt64& position = RecentSongPositionSetting();
  // Starts from nothing recorded: with both players empty the setting stays 0 and the position 0.
  // Player 0 at 500 and player 1 empty give 1, 500 and player 0's path.
  load = 0;
  std::wstring path;
  LONGLONG at = 0;
  for (int player = 0; player < 2; ++player) {
    std::wstring content;
    LONGLONG contentAt = 0;
    if (!host.GetPlayerContent(player, content, contentAt)) continue;
    path = content;
    at = contentAt;
    load = 1;
  }
  position = at;
  SetRecentSongPath(path.c_str());
  COVIniFile user = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
  user.WriteString(L"RecentSong", L"Path", path.c_str());
  user.Save();
}

std::wstring GetRecentAudioFxPath() {
  return static_cast<const wchar_t*>(
      OvConfigurationManager::GetInstance()->GetUserFilePath(L"Recent.afx", 0).ToString());
}

bool LoadRecentAudioFx(IRecentContentHost& host) {
  const std::wstring path = GetRecentAudioFxPath();
  // The setting is not asked here: when it is off, SaveRecentAudioFx deletes the file, and a
  // missing file loads nothing.
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  return host.LoadAudioFxFile(path.c_str());
}

bool SaveRecentAudioFx(IRecentContentHost& host) {
  const std::wstring path = GetRecentAudioFxPath();
  if (static_cast<int>(LoadRecentAudioFxSetting()) == 1) return host.SaveAudioFxFile(path.c_str());
  DeleteFileW(path.c_str());
  return true;
}

CInitialContentLoader::CInitialContentLoader(CRaradaDoApp& app, IRecentContentHost& host) {
  if (g_contentLoaded.load()) return;
  // The video engine's output devices and the progress indication come
  // with their subsystems; the loading does not wait for them.
  app.SetSplashText(L"Load initial content");
  LoadInitialContent(app, host);
}

void CInitialContentLoader::LoadInitialContent(CRaradaDoApp& app, IRecentContentHost& host) {
  // A path without the extension flag is passed over, and the recent song gets its chance.
  const std::wstring& path = app.GetPathArgument();
  if (!path.empty() && (app.GetCommandLineFlags() & CMDL_HAS_EXTENSION) != 0)
    host.HandleCommandLine(path.c_str());
  else if (static_cast<int>(LoadRecentSongSetting()) == 1)
    StartRecentSong(host);
  // Set even when no song started, so a later loader does not try again.
  g_contentLoaded = true;
}

bool CInitialContentLoader::StartRecentSong(IRecentContentHost& host) {
  if (static_cast<int>(LoadRecentSongSetting()) != 1) return false;
  const OvOSAL::OvString path = GetRecentSongPath();
  if (path.IsEmpty()) return false;
  // A song that is gone or unreadable starts nothing.
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  // The song goes to player 0 even if it was recorded from player 1.
  return host.PlayFile(0, path, static_cast<LONGLONG>(RecentSongPositionSetting()));
}

bool CInitialContentLoader::IsContentLoaded() { return g_contentLoaded.load(); }
void CInitialContentLoader::ResetContentLoaded() { g_contentLoaded = false; }
