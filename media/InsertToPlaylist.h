#pragma once
// The post-processing step that puts the files a conversion job or a copy
// produced into a playlist: the player's playlist when one is given,
// otherwise the playlist file named by its record through the main window.
// Calls from workers are carried into the interface thread
// (GuiThreadCalls.h); the work itself always runs there.

#include "media/FileInfo.h"
#include "media/FileMonitor.h"
#include "media/PlaylistSource.h"

class CFileInfoArray;

// The main window's insertion into a playlist file (the playlist whose own
// record is `playlist`), at `position`; the application implements it.
class IPlaylistFileInserter {
 public:
  virtual ~IPlaylistFileInserter() = default;
  virtual bool InsertIntoPlaylistFile(CFileInfoArray& files, const CFileInfo& playlist, int position) = 0;
};
void SetPlaylistFileInserter(IPlaylistFileInserter* inserter);  // not owned; null for none

class CInsertToPlaylist : public IFilePostProcess {
 public:
  // `playlist` may be null; a negative position appends; with `hidden` every
  // inserted record is hidden.
  CInsertToPlaylist(ISetupPlaylist* playlist, int position, BOOL hidden);
  ~CInsertToPlaylist() override;

  void Process(const wchar_t* path, CFileInfo* record) override;

  int GetPosition() const { return m_position; }

 private:
  void ProcessOnGuiThread(const OvOSAL::OvString& path, CFileInfo* record);

  CFileInfo m_playlistInfo;
  int m_position;
  BOOL m_hidden;
  ISetupPlaylist* m_playlist;
};
