#pragma once
// CPlaylistITunes: the common base of the iTunes readers. It collects the
// fields of one track at a time, turns a completed track into a media
// record, keeps the tracks of a library with their iTunes track ids,
// gathers the entries of each iTunes playlist and saves the completed
// playlists as player playlist files, and finds the iTunes artwork files.
// A document is made for one read and used on one thread.

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/OvPath.h"
#include "foundation/OvString.h"
#include "playlists/TextPlaylistDocument.h"

// What a library import tells its caller while the file is read (the media
// scan engine's import job).
class IPlaylistITunesXMLCB {
 public:
  // False stops the import.
  virtual bool ShouldContinue() = 0;
  virtual void DoIdleWork() = 0;
  virtual void OnTracksRead(int count) = 0;
  virtual void OnPlaylistEntriesRead(int count) = 0;

 protected:
  ~IPlaylistITunesXMLCB() = default;
};

class CPlaylistITunes;

// Receives each importable track: the document (SetCancelled stops the
// report), the track's file and its artwork file (empty when none).
class IPlaylistITunesItemSink {
 public:
  virtual void OnITunesTrack(CPlaylistITunes& document, const OvOSAL::OvPath& file,
                             const OvOSAL::OvPath& artwork) = 0;

 protected:
  ~IPlaylistITunesItemSink() = default;
};

class CPlaylistITunes : public CPlaylistenDocument {
 public:
  // Field numbers of a track (the text list's columns, 0-based).
  enum EField {
    eFieldTitle = 0,
    eFieldArtist = 1,
    eFieldAlbum = 3,
    eFieldGenre = 5,
    eFieldTrackNumber = 10,
    eFieldYear = 12,
    eFieldBitRate = 15,
    eFieldComment = 20,
    eFieldPlayCount = 21,
    eFieldRating = 25,
    eFieldLocation = 26,
    eFieldCount = 27,
  };
  static constexpr UINT kStrITunesFolder = 10193;     // "iTunes"
  static constexpr UINT kStrLibraryFileName = 10192;  // "iTunes Music Library.xml"
  static constexpr UINT kStrArtworkFolder = 10220;    // "Album Artwork"

  // The library reader: no target playlist.
  CPlaylistITunes();
  // The text list: inserts into `target` (not owned).
  CPlaylistITunes(ISetupPlaylist* target, int insertPosition, DWORD insertFlags, DWORD insertContext);
  ~CPlaylistITunes() override;

  virtual bool GetCoverImport() const { return false; }
  virtual void SetCoverImport(bool) {}
  // The current track's location (the library reader: the library file).
  virtual OvOSAL::OvPath GetLocation() const;
  // The text list's step at the end of a line with a location.
  virtual void AddCurrentTrack();
  // The entries of the current (for the text list: the read) playlist.
  int GetCount() const override { return m_nPlaylistEntries; }

  // Stores one field of the current track (see EField).
  void SetTrackField(const OvOSAL::OvString& text, int field);
  // Clears the current track; with `resetCount` also the playlist entries.
  void ResetTrack(bool resetCount);
  // Takes the current track into the library's track list.
  void CommitTrack();
  // Enters the track with this id (decimal text) into the current playlist.
  void AddPlaylistTrack(const OvOSAL::OvString& trackId);
  // Ends the current iTunes playlist: a visible one with entries waits to
  // be saved (SavePlaylists); the current playlist is cleared.
  void CommitPlaylist();
  // Saves every playlist that waits: each as "<name><own extension>" in the
  // playlist folder, with the tracks that are not protected and whose files
  // exist; a playlist left with none writes no file.
  void SavePlaylists();
  // Finds the artwork files (".itc") below the iTunes folder's artwork
  // folder.
  void ScanArtwork();
  // As ScanArtwork, below another folder (tests).
  void ScanArtworkIn(const OvOSAL::OvPath& folder);

  void SetTrackId(const OvOSAL::OvString& text);
  void SetPersistentId(const OvOSAL::OvString& text) { m_sPersistentId = text; }
  void SetLibraryPersistentId(const OvOSAL::OvString& text) { m_sLibraryPersistentId = text; }
  void SetPlaylistName(const OvOSAL::OvString& text) { m_sPlaylistName = text; }
  void SetProtected() { m_bProtected = true; }
  void SetPlaylistHidden(bool hidden) { m_bPlaylistHidden = hidden; }
  // A location that named no local file: the track stays without one.
  void SetLocationRefused() { m_bLocationRefused = true; }

  // Where SavePlaylists writes (the player's playlist folder).
  void SetPlaylistFolder(const OvOSAL::OvPath& folder) { m_PlaylistFolder = folder; }
  const OvOSAL::OvPath& GetPlaylistFolder() const { return m_PlaylistFolder; }
  // The files SavePlaylists wrote.
  const std::vector<OvOSAL::OvPath>& GetSavedPlaylists() const { return m_savedPlaylists; }

  // Tracks read, tracks whose location was refused (not a local file URL),
  // and tracks whose file was not there when they were reported.
  int GetTrackCount() const { return m_nAdded; }
  int GetRefusedCount() const { return m_nRefused; }
  int GetMissingCount() const { return m_nMissing; }
  // The record of the n-th track read (null out of range).
  const CPlaylistenDocumentListItem* GetTrack(int index) const;

  // The file name an iTunes playlist is saved under: characters a file
  // name cannot hold become "_", so the file always lies directly in the
  // playlist folder.
  static OvOSAL::OvString PlaylistFileName(const OvOSAL::OvString& name);

  // The iTunes folder in the user's music folder, its library file, and
  // whether that file exists.
  static OvOSAL::OvPath GetITunesFolder();
  static OvOSAL::OvPath GetLibraryPath();
  static bool LibraryExists();
  // The German text of the iTunes readers' message ids.
  static std::wstring ITunesText(UINT id);

 protected:
  // Whether the track's file is there (a file, not a folder).
  static bool FileExists(const OvOSAL::OvPath& path);
  void CallbackProgress(bool tracks, int count);

  struct CPendingPlaylist {
    OvOSAL::OvString name;
    std::vector<int> trackIds;
  };

  bool m_bCoverImport = true;
  bool m_bNoLookup = false;
  bool m_bPlaylistHidden = false;
  bool m_bProtected = false;
  bool m_bLocationRefused = false;
  bool m_bHasTrackId = false;
  IPlaylistITunesXMLCB* m_pCallback = nullptr;
  OvOSAL::OvString m_sPersistentId;
  std::unordered_map<int, CPlaylistenDocumentListItem*> m_trackMap;
  std::map<std::wstring, OvOSAL::OvPath> m_artwork;
  OvOSAL::OvString m_sLibraryPersistentId;
  OvOSAL::OvString m_sPlaylistName;
  int m_nTrackId = 0;
  int m_nPlaylistEntries = 0;
  std::vector<int> m_playlistTrackIds;
  OvOSAL::OvString m_fields[eFieldCount];
  OvOSAL::OvPath m_Location;
  OvOSAL::OvPath m_PlaylistFolder;
  std::vector<CPendingPlaylist> m_pendingPlaylists;
  std::vector<OvOSAL::OvPath> m_savedPlaylists;
  int m_nRefused = 0;
  int m_nMissing = 0;
};

// CPlaylistITunesTXT: the tab-separated song list iTunes exports as text,
// read into a player playlist (the player's reader for ".txt").
class CPlaylistITunesTXT : public CPlaylistITunes {
 public:
  using CPlaylistITunes::CPlaylistITunes;
  bool Load(const CFileInfo& source, UINT openFlags, CProgressMessageUI* progress, bool showProgress) override;
  bool Read() override;
};
