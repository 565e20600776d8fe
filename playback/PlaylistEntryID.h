#pragma once
// CPlaylistEntryID: a dragged row of a player playlist's view, naming its
// entry by the entry's id and the playlist it came from. A drop inside the
// list moves the entries these items name (CSetupPlaylist::MoveEntriesTo).

#include "platform/win32/base/Types.h"

class CPlaylistEntryID {
 public:
  CPlaylistEntryID(LONG entryId, int playlistId) : m_nEntryId(entryId), m_nPlaylistId(playlistId) {}
  virtual ~CPlaylistEntryID() = default;
  LONG GetEntryId() const { return m_nEntryId; }
  int GetPlaylistId() const { return m_nPlaylistId; }

 private:
  LONG m_nEntryId;
  int m_nPlaylistId;
};
