#pragma once
// CMSM_ITunesImport: the media scan engine's job that brings the tracks of
// an iTunes library file into the media library and saves the library's
// playlists as player playlist files. It owns its library reader; a job
// still queued at exit is written with the file's path and the cover switch
// and made again at the next start.

#include <memory>
#include <string>

#include "scanning/ScanMessages.h"

class CPlaylistITunesXML;

// Gives an imported track the picture of its artwork cache file (in the
// track's tags); installed by the program, none: no covers are taken.
using ITunesArtworkApplier = bool (*)(const std::wstring& trackPath, const std::wstring& artworkPath);
ITunesArtworkApplier SetITunesArtworkApplier(ITunesArtworkApplier applier);

class CMSM_ITunesImport : public CMediaScanMessage2 {
 public:
  static constexpr DWORD kType = 6;
  // Takes the reader (null makes one with the default library path).
  explicit CMSM_ITunesImport(CPlaylistITunesXML* reader = nullptr);
  ~CMSM_ITunesImport() override;

  int GetWorkClass() const override { return 1; }
  EKind GetKind() const override { return kITunesImport; }
  // The common keys, "Type" again, "iTunes_FileName" and
  // "iTunes_CoverImport"; false without a reader.
  bool Save(const wchar_t* section, COVIniFile& ini) override;
  bool Load(COVIniFile& ini, const wchar_t* section) override;

  CPlaylistITunesXML* GetReader() const { return m_pReader.get(); }

  // What the last run did: tracks read into the library and playlist files
  // saved (the reader counts the refused locations and missing files).
  int GetImported() const { return m_nImported; }
  int GetSavedPlaylists() const { return m_nSavedPlaylists; }
  void SetResult(int imported, int playlists) {
    m_nImported = imported;
    m_nSavedPlaylists = playlists;
  }

 private:
  std::unique_ptr<CPlaylistITunesXML> m_pReader;
  int m_nImported = 0;
  int m_nSavedPlaylists = 0;
};

// The program's own playlists folder (in the music folder), where imported
// playlists go until the user set the player's playlist folder; the program
// installs it. Without one, or when it answers empty, they go nowhere.
using OwnPlaylistsFolderSource = std::wstring (*)();
void SetOwnPlaylistsFolderSource(OwnPlaylistsFolderSource source);

// Lets the unfinished-jobs file make iTunes imports again (the engine does
// this when it starts).
void RegisterITunesImportJobType();

class CWnd;

// "iTunes-Datenbank importieren...": the import dialog over a reader of the
// library file (expanded when there is none where iTunes keeps it); OK
// queues the import with the media scan engine. False when nothing was
// queued.
bool ImportITunesLibrary(CWnd* parent);
