#pragma once
// What the players held when the program last ended: the recent song (path,
// position) and the recent audio effect settings ("Recent.afx"), recorded at
// exit and loaded again when the first main window has come up.

#include <string>

#include "effects/RecentAudioFxSetting.h"
#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"

class COVIniFile;
class CRaradaDoApp;
class CRegBOOL;
class CRegInt64;

// The main controller's part: its players and its effect files. The main
// window hands itself over when it loads and records the content.
class IRecentContentHost {
 public:
  virtual ~IRecentContentHost() = default;
  // False when the player does not exist or has nothing loaded.
  virtual bool GetPlayerContent(int player, std::wstring& path, LONGLONG& position) = 0;
  // A command-line path with a file extension (streams, files).
  virtual void HandleCommandLine(const wchar_t* path) = 0;
  // Starts the file on the player at the position; false when it cannot be read.
  virtual bool PlayFile(int player, const wchar_t* path, LONGLONG position) = 0;
  virtual bool LoadAudioFxFile(const wchar_t* path) = 0;
  virtual bool SaveAudioFxFile(const wchar_t* path) = 0;
};

// "RecentSong"/"LoadRecentSong" and "RecentSong"/"Songposition" of the
// user's program ini; loaded on first use. "COMMON"/"LoadRecentAudioFX" is
// the effects' LoadRecentAudioFxSetting.
CRegBOOL& LoadRecentSongSetting();
CRegInt64& RecentSongPositionSetting();
// The process-wide recent-song path.
OvOSAL::OvString GetRecentSongPath();
void SetRecentSongPath(const wchar_t* path);

// "RecentSong"/"Path" of `ini` into the recent-song path.
void LoadRecentSongPath(COVIniFile& ini);
// Records the song of player 0, then of player 1 (the second wins), and
// writes the path into the user's program ini.
void SaveRecentSong(IRecentContentHost& host);
// "Recent.afx" in the user's configuration folder.
std::wstring GetRecentAudioFxPath();
bool LoadRecentAudioFx(IRecentContentHost& host);
// Saves the effect settings when "LoadRecentAudioFX" is 1, else removes
// the file of an earlier run.
bool SaveRecentAudioFx(IRecentContentHost& host);

// Loads the first content once per process: the command line's file, else
// the recent song.
class CInitialContentLoader {
 public:
  CInitialContentLoader(CRaradaDoApp& app, IRecentContentHost& host);
  virtual ~CInitialContentLoader() = default;
  void LoadInitialContent(CRaradaDoApp& app, IRecentContentHost& host);
  bool StartRecentSong(IRecentContentHost& host);
  // Set after the first loading; tests clear it.
  static bool IsContentLoaded();
  static void ResetContentLoaded();
};
