#pragma once
// CPlaylistITunesXML: the reader of the iTunes library file ("iTunes Music
// Library.xml", a property list in XML). The import reads every track into
// the document, hands the importable ones to an item sink (the media scan
// engine) and saves the library's playlists as player playlist files; the
// player opens a library file as a playlist of its last playlist's tracks.
//
// The file is read as a tree of element objects (the dicts, arrays, keys
// and values of the property list), each knowing what its values mean from
// where it stands: the top dict, the track table, a track, the playlist
// array, a playlist, a playlist's items.

#include <memory>
#include <string>

#include "playlists/PlaylistITunes.h"

class CPlaylistITunesXMLBase;
class CWnd;

class CPlaylistITunesXML : public CPlaylistITunes {
 public:
  static constexpr UINT kStrNotImported = 10224;
  static constexpr UINT kStrAnalysing = 10160;

  CPlaylistITunesXML();
  ~CPlaylistITunesXML() override;

  // Parses the library file for the import; the callback (not owned, may
  // be null) hears the progress and may stop the read. False when the file
  // cannot be opened or does not parse: a damaged file imports nothing.
  virtual bool Import(IPlaylistITunesXMLCB* callback);
  // Parses the file of `source` for the player playlist; its last
  // playlist's tracks are the entries (GetCount, GetEntry).
  virtual bool LoadAsPlaylist(const CFileInfo& source);
  virtual void SetLibraryPath(const OvOSAL::OvPath& path) { m_LibraryPath = path; }
  // Hands every track that is not protected and whose file exists to the
  // sink (may be null) in reading order, until the document is cancelled;
  // protected tracks are counted and reported with message 10224.
  virtual void ReportItems(IPlaylistITunesItemSink* sink);

  bool GetCoverImport() const override { return m_bCoverImport; }
  void SetCoverImport(bool on) override { m_bCoverImport = on; }
  // The library file's path.
  OvOSAL::OvPath GetLocation() const override { return m_LibraryPath; }
  bool GetEntry(int position, CFileInfo& out) const override;
  bool IsExcluded(int position) const override;

  // Tracks left out for protection by the last ReportItems.
  int GetProtectedCount() const { return m_nProtected; }
  // Whether the last parse read the whole file.
  bool ParsedWholeFile() const { return m_bParsed; }

  // A track's "Location": only file URLs of this host ("file://localhost/"
  // or "file:///") with well-formed escapes of UTF-8 text; "/C:/..." is a
  // drive path, "//server/share/..." a network path, any other rooted path
  // a host path in its mapped form. The result is the full Windows path
  // without a trailing separator; false for anything else.
  static bool DecodeLocation(const std::wstring& url, std::wstring& path);

  // Sends the iTunes import's messages elsewhere (tests); null restores the
  // message box.
  static void SetReportMessage(void (*report)(UINT id, const wchar_t* text));
  // The program's message box with the text (or the report set above).
  static void ShowMessage(UINT id, const wchar_t* text, UINT flags, CWnd* parent);

  // ---- used by the element objects ----
  enum class EScope { eOther, eTop, eTrackTable, eTrack, ePlaylistArray, ePlaylist, ePlaylistItems, ePlaylistItem };
  // A value under a key, in the scope of the dict that holds both.
  void OnValue(EScope scope, const std::wstring& key, const OvOSAL::OvString& value);
  // A dict of a scope ended.
  void OnDictEnd(EScope scope);
  // A dict starts: a track or playlist starts afresh.
  void OnDictStart(EScope scope);

 private:
  bool Parse(const OvOSAL::OvPath& path);
  void ResetParse();

  OvOSAL::OvPath m_LibraryPath;
  std::unique_ptr<CPlaylistITunesXMLBase> m_pRoot;
  bool m_bParsed = false;
  int m_nProtected = 0;
  // The last playlist's tracks (the player's entries).
  std::vector<int> m_lastPlaylist;
};
