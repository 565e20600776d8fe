#pragma once
// CPlaylistEntry: one entry of a playlist, holding a reference to its media
// record and the entry's own metadata. This is the least that the interface
// base needs of it (the clipboard reader); the playlists subsystem replaces
// this header with its full entry.

#include "platform/mfc/String.h"
#include "platform/win32/base/Types.h"

class CFileInfo;

class CPlaylistEntry {
 public:
  // Takes a reference to record (may be null). detailsLoaded: whether the
  // record's details (tags, stream values) are read already.
  explicit CPlaylistEntry(CFileInfo* record = nullptr, bool detailsLoaded = true);
  // Takes the other entry's record reference and copies its metadata.
  CPlaylistEntry(const CPlaylistEntry& other);
  CPlaylistEntry& operator=(const CPlaylistEntry& other);
  virtual ~CPlaylistEntry();

  // The entry's media record. With noLoad false the record's details are
  // loaded first when they are not loaded yet (through the loader set with
  // SetDetailsLoader; without one they stay unloaded).
  CFileInfo* GetFileInfo(bool noLoad);
  bool AreDetailsLoaded() const { return m_bDetailsLoaded; }

  // Metadata of the entry itself (not of the record).
  CString m_sDisplayTitle;
  DWORD m_dwDurationMs = 0;

  // Loads the details of a record; returns whether it did. Process-wide,
  // set once by the media scanner when it starts.
  using DetailsLoader = bool (*)(CFileInfo* record);
  static void SetDetailsLoader(DetailsLoader loader);

 private:
  CFileInfo* m_pFileInfo = nullptr;
  bool m_bDetailsLoaded = true;
};
