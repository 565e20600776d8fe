#pragma once
// What the file lists need of the library, the main controller and the
// player: storing hidden and lock states and the favourite mark, telling the
// main window about changed files, making a list the active playlist, and
// the few questions about what the player plays.
//
// The program installs its own object (SetFilesListboxServices); the
// defaults reach the main controller through the controller it installs
// (FilesListboxController.h) and answer "not done" (false) for every store
// that belongs to the library maintenance, so that nothing is reported as
// stored that was not.

#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"

class CFileInfo;
class CFileInfoArray;
class CFilesListbox;

class IFilesListboxServices {
 public:
  virtual ~IFilesListboxServices() = default;

  // ---- main controller and main window ----
  // Makes the list id the one the transport works on.
  virtual void ActivatePlaylist(int listId);
  // Message 1366 (file changed) with the code; old and new path.
  virtual void PostFileChange(const wchar_t* oldPath, const wchar_t* newPath, DWORD code);
  // Asks the main window to look up the album or disc information of the
  // list online; false when nobody can.
  virtual bool LookUpAlbumOnline(CFilesListbox& list) {
    (void)list;
    return false;
  }
  // A command the list does not handle, when the list has no parent window.
  virtual void SendCommandToMainWindow(UINT id);

  // ---- drives and disc information ----
  // Whether the drive (0 for A: to 25 for Z:) holds an audio CD.
  virtual bool IsAudioCdDrive(int driveNumber);
  // Hands the disc's files (sorted by track) with the drive's path to the
  // disc-information submission; false when nobody takes them.
  virtual bool SubmitDiscInfo(const OvOSAL::OvString& drivePath, CFileInfoArray& files) {
    (void)drivePath, (void)files;
    return false;
  }

  // ---- the library ----
  // The folder's hidden state through the library's folder hiding.
  virtual bool StoreHiddenFolder(CFileInfo& folder, bool hidden) {
    (void)folder, (void)hidden;
    return false;
  }
  // The record as it stands (its hidden flag among the rest).
  virtual bool StoreFile(CFileInfo& record) {
    (void)record;
    return false;
  }
  // A region of a larger recording: its flags written back into the tags.
  virtual bool WriteRegionTags(CFileInfo& record) {
    (void)record;
    return false;
  }
  // The lock state of a file or folder for the other users.
  virtual bool StoreLockState(CFileInfo& record, bool locked) {
    (void)record, (void)locked;
    return false;
  }
  // The favourite mark of a library file; on success the record takes it
  // (by default in the library on the calling thread's connection).
  virtual bool StoreFavourite(CFileInfo& record, bool favourite);
  // The name the library records as the owner of the user's own files.
  virtual OvOSAL::OvString GetCurrentUserName();

  // ---- the player ----
  // The playlist player's active deck (0 or 1), -1 without player.
  virtual int GetActiveDeck();
  // The list id of the playlist the player plays, -1 when none.
  virtual int GetPlayerPlaylistId();
  // Whether the deck is playing exactly this file.
  virtual bool IsDeckPlaying(int deck, const CFileInfo& file);
  // Whether nothing plays (true without player).
  virtual bool IsNothingPlaying();
  // A copy of the file the player's active deck holds; false for none.
  virtual bool GetPlayingFile(CFileInfo& out);
};

IFilesListboxServices& GetFilesListboxServices();
// Installs `services` (not owned; null: the defaults); returns the one before.
IFilesListboxServices* SetFilesListboxServices(IFilesListboxServices* services);
