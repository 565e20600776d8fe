#pragma once
// What the main controller's playlist operations need of the application,
// the main window, the file dialogs and the player playlists beyond the
// seams of JorvoMainSeams.h, and the playlist export writers.
//
// The owner installs it with CJorvoMain::ConnectPlaylistFiles and removes
// it before it goes; without it every playlist operation logs
// "<what>: not available" and answers 0.

#include <vector>

#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"

class CFileInfo;
class ISetupPlaylist;

// One open or save dialog of the playlist operations.
struct CPlaylistFileDialog {
  struct Filter {
    OvOSAL::OvString text;
    OvOSAL::OvString patterns;
  };
  OvOSAL::OvString title;
  std::vector<Filter> filters;
  int filterIndex = 1;  // 1-based, as the dialog reports it back
  OvOSAL::OvString defaultExtension;
  OvOSAL::OvString startFolder;
  OvOSAL::OvString fileName;
  DWORD flags = 0;
  int bufferChars = 260;
};

class IJorvoPlaylistFiles {
 public:
  // ---- the application ----
  // The folder playlist dialogs start in and new playlists are made in.
  virtual OvOSAL::OvString GetPlaylistFolder() = 0;
  // The program's own playlist extension (".ovpl").
  virtual OvOSAL::OvString GetPlaylistExtension() = 0;
  virtual bool RunsFromCD() = 0;
  // The application's profile ini.
  virtual int GetProfileInt(const wchar_t* section, const wchar_t* key, int defaultValue) = 0;
  virtual void WriteProfileInt(const wchar_t* section, const wchar_t* key, int value) = 0;

  // ---- the main window ----
  // Whether the window shows its playlist panel (MasterDlg/ShowDestNavi).
  virtual bool ShowsPlaylistPanel() = 0;
  // The list with that id starts (true) or stops being the active player
  // list; the controller's list-box listener goes along with it.
  virtual void SetActivePlayerList(int id, bool active) = 0;
  virtual void RefreshWindow() = 0;
  // The explorer list (2950) opens the playlist file; its playlist (not a
  // new reference) or null.
  virtual ISetupPlaylist* OpenInExplorer(const CFileInfo& record) = 0;
  // The window's task hint with a text (message 17101 and its second line).
  virtual void ShowTaskHint(int hint, UINT textId) = 0;
  // The program's message box with a text (MB_* flags).
  virtual int ShowText(const wchar_t* text, UINT flags) = 0;

  // ---- dialogs ----
  // OK fills `paths` (one or more) and the dialog's filter index.
  virtual bool RunOpenDialog(CPlaylistFileDialog& dialog, std::vector<OvOSAL::OvString>& paths) = 0;
  virtual bool RunSaveDialog(CPlaylistFileDialog& dialog, OvOSAL::OvString& path) = 0;

  // ---- player playlists ----
  // Whether the file is reachable (asks for the medium when it is not).
  virtual bool IsFileAvailable(const CFileInfo& record) = 0;
  // Loads a playlist file (or a list filter's dynamic playlist) into a new
  // player playlist with one reference; null on failure.
  virtual ISetupPlaylist* LoadPlaylist(const CFileInfo& record, DWORD flags, int id) = 0;
  // A new empty player playlist with one reference, owned by the controller.
  virtual ISetupPlaylist* CreateTemporaryPlaylist() = 0;
  virtual bool IsModified(ISetupPlaylist& playlist) = 0;
  virtual bool IsDynamic(ISetupPlaylist& playlist) = 0;
  // Whether the playlist has nothing to save (empty and without a file).
  virtual bool HasNothingToSave(ISetupPlaylist& playlist) = 0;
  // No entries, no path, no current entries, not modified; its listeners
  // are told.
  virtual void Clear(ISetupPlaylist& playlist) = 0;
  // The playlist saves itself to the path (its own format by extension).
  virtual bool SaveTo(ISetupPlaylist& playlist, const wchar_t* path) = 0;
  // The batch converter writes the playlist with its entries converted.
  virtual bool ConvertTo(ISetupPlaylist& playlist, const wchar_t* path) = 0;
  // The new main playlist takes over the player values of the old one.
  virtual void TakePlayerValues(ISetupPlaylist& to, ISetupPlaylist& from) = 0;
  // The playlist's own record after it was written to a new file.
  virtual void SetOwnRecord(ISetupPlaylist& playlist, const CFileInfo& record) = 0;

 protected:
  ~IJorvoPlaylistFiles() = default;
};

// The export writers: the playlist's entries as an extended M3U list and
// as XSPF (UTF-8). False when the file cannot be written.
bool WriteM3UPlaylist(ISetupPlaylist& playlist, const wchar_t* path);
bool WriteXSPFPlaylist(ISetupPlaylist& playlist, const wchar_t* path);
// The file URI of a path ("C:\a b.mp3" -> "file:///C:/a%20b.mp3").
OvOSAL::OvString FilePathToUri(const wchar_t* path);
