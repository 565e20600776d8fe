#pragma once
// What the video engine needs of the program above it (the application,
// the main window and the play engine). The application installs the host
// at start; without one the engine runs on the settings' defaults, has no
// main window and so renders nothing.

#include <string>

#include "platform/win32/base/Types.h"

class CVideoEngine;
class IVideoArrangement;
struct SVideoSongTags;

class IVideoEngineHost {
 public:
  virtual ~IVideoEngineHost() = default;
  // The application's profile reader and writer.
  virtual int GetProfileInt(const wchar_t* section, const wchar_t* key, int def) = 0;
  virtual void WriteProfileInt(const wchar_t* section, const wchar_t* key, int value) = 0;
  // The application's fixed-ratio mode ("VideoEngine"/"FixedRatioMode"):
  // taken by the engine thread after it made the engine, handed back at its end.
  virtual int GetFixedRatioMode() = 0;
  virtual void SetFixedRatioMode(int mode) = 0;
  // The application's copy of the engine pointer (null when the engine goes).
  virtual void SetEngine(CVideoEngine* engine) = 0;
  // The main window, null while none exists.
  virtual HWND GetMainWindow() = 0;
  // The play engine's hold flag (burning, conversion and the like keep the
  // sound output silent and the video still).
  virtual int IsPlaybackHeld() = 0;
  // The play engine has at least one active slot.
  virtual int HasActivePlaySlot() = 0;
  // The option to always show the visualizer ("Visualizer immer zeigen").
  virtual int AlwaysShowVisualizer() = 0;
  // The playlist player's decks (0 and 1) and its active one; null for a
  // deck without an arrangement.
  virtual int GetActiveDeck() { return 0; }
  virtual IVideoArrangement* GetDeckArrangement(int) { return nullptr; }
  // The main window's video monitor window, null when it has none.
  virtual HWND GetVideoMonitorWindow() { return nullptr; }
  // The song of the active deck; false (tags untouched) without one.
  virtual bool GetPlayingSongTags(SVideoSongTags*) { return false; }
  // The path of the song loaded on the active deck; empty without one.
  virtual std::wstring GetPlayingSongPath() { return std::wstring(); }
  // Clears the video slots of the active deck's arrangement; 1 when there
  // was one to clear.
  virtual int ClearDeckVideo() { return 0; }
  // Ties the engine's own arrangement to the playing song; 1 on success.
  virtual int LinkOwnSetupToSong(IVideoArrangement*) { return 0; }
  // The interactive visuals of the start-up (the mouse effects).
  virtual void CreateInteractiveVisuals() {}
  // The folder file dialogs start in (the application's default folder).
  virtual std::wstring GetDefaultFolder() { return std::wstring(); }
};

IVideoEngineHost* SetVideoEngineHost(IVideoEngineHost* host);
IVideoEngineHost* GetVideoEngineHost();
