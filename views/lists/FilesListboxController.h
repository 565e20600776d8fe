#pragma once
// The main controller as the file lists reach it: the playlist the
// transport works on, the main window's notices and commands, what the
// player plays, and the player-playlist commands of the playlist lists.
// The controller sits above the lists; it installs its object here when it
// is made (SetFilesListboxController). Without one every call does
// nothing and every question answers as without a controller: no deck
// (-1), no playlist (-1), nothing playing.

#include "platform/win32/base/Types.h"

class CFileInfo;
class IPlaylist;
class ISetupPlaylist;

class IFilesListboxController {
 public:
  // ---- the transport and the main window ----
  // Makes the list id the one the transport works on.
  virtual void ActivatePlaylist(int listId) = 0;
  // Message 1366 (file changed) to the main window with the code.
  virtual void PostFileChange(const wchar_t* oldPath, const wchar_t* newPath, DWORD code) = 0;
  // WM_COMMAND with the id to the main window.
  virtual void SendCommandToMainWindow(UINT id) = 0;

  // ---- the player ----
  // The playlist player's active deck (0 or 1), -1 without player.
  virtual int GetActiveDeck() = 0;
  // The list id of the playlist the player plays, -1 when none.
  virtual int GetPlayerPlaylistId() = 0;
  // Whether the deck is playing exactly this file.
  virtual bool IsDeckPlaying(int deck, const CFileInfo& file) = 0;
  // Whether nothing plays.
  virtual bool IsNothingPlaying() = 0;
  // A copy of the file the player's active deck holds; false for none.
  virtual bool GetPlayingFile(CFileInfo& out) = 0;
  // The list becomes the player's playlist and the deck plays its focused
  // title; whether playing started.
  virtual bool PlayFocusedTitle(IPlaylist* list, int deck) = 0;

  // ---- a player playlist shown in a list ----
  // Saves it as a new playlist file (converting its entries).
  virtual void SavePlaylistAsNew(ISetupPlaylist* playlist) = 0;
  // Starts a new playlist in its place.
  virtual void NewPlaylist(ISetupPlaylist* playlist) = 0;
  // The import of playlist files.
  virtual void ImportPlaylists() = 0;
  // Writes it as an M3U playlist.
  virtual void ExportPlaylistAsM3U(ISetupPlaylist* playlist) = 0;

 protected:
  ~IFilesListboxController() = default;
};

// Not owned; null removes it. Returns the one before.
IFilesListboxController* SetFilesListboxController(IFilesListboxController* controller);
// The installed controller, null for none.
IFilesListboxController* GetFilesListboxController();
