#pragma once
// CCueSheetDocument: reads a cue sheet (".cue") that describes the tracks
// inside one WAVE or MP3 file and gives one region record per track.
// CJorvoCueSheetDocument inserts those records into a player playlist.
//
// Keywords (FILE, TITLE, PERFORMER, TRACK, INDEX) are the first word of a
// line, in capitals. The FILE names a file in the sheet's own folder (a
// folder part in it is dropped). INDEX times are minutes, seconds and
// frames of 1/75 s.

#include "foundation/OvString.h"
#include "playlists/TextPlaylistDocument.h"

class CCueSheetDocument : public CPlaylistenDocument {
 public:
  enum EFileType { eTypeNone = 0, eTypeBinary, eTypeMotorola, eTypeAiff, eTypeWave, eTypeMp3 };

  CCueSheetDocument() = default;
  ~CCueSheetDocument() override;

  // Opens the sheet, finds its audio file and counts its tracks. False for
  // an unreadable sheet, one without FILE line or TRACK, an audio file of
  // another type than WAVE or MP3, or one the file-system manager cannot
  // describe.
  virtual bool LoadSheet(const CFileInfo& sheet, UINT openFlags);
  virtual bool ReadFileLine();
  virtual bool ReadHeader();
  virtual bool CountTracks();
  void ResetCounters() override;
  // The number of tracks.
  int GetCount() const override { return m_nTracks; }

  // The region record of track `index` (0-based); false when the sheet has
  // no track with the number index + 1 or the record's type is unknown.
  bool GetTrack(int index, CFileInfo& out);
  OvOSAL::OvString GetTitle() const { return m_sTitle; }
  OvOSAL::OvString GetPerformer() const { return m_sPerformer; }
  OvOSAL::OvString GetAudioPath() const { return m_sAudioPath; }
  LONGLONG GetAudioLength() const { return m_llAudioLengthMs; }
  int GetAudioFileType() const { return m_nFileType; }

  // An INDEX time "mm:ss:ff" in 100-ns units (0 when nothing can be read,
  // missing parts count as 0).
  static LONGLONG ParseIndexTime(const wchar_t* text);

 protected:
  CFileInfo* m_pAudio = nullptr;
  OvOSAL::OvString m_sAudioPath;
  OvOSAL::OvString m_sPerformer;
  OvOSAL::OvString m_sTitle;
  OvOSAL::OvString m_sFileValue;
  int m_nFileType = eTypeNone;
  LONGLONG m_llAudioLengthMs = 0;
  int m_nTracks = 0;
};

class CJorvoCueSheetDocument : public CCueSheetDocument {
 public:
  CJorvoCueSheetDocument(ISetupPlaylist* target, int insertPosition, DWORD insertFlags, DWORD insertContext) {
    m_pTarget = target;
    m_nInsertPosition = insertPosition;
    m_dwInsertFlags = insertFlags;
    m_dwInsertContext = insertContext;
  }
  // Loads the sheet and inserts every track's record at the running insert
  // position; the number of records the playlist took (every track without
  // a playlist; 0 when the sheet was refused). A refused record still
  // moves the position on.
  int InsertTracks(const CFileInfo& sheet, UINT openFlags);
};
