#pragma once
// The online album lookup of a file list: the titles of an audio CD, or
// audio files on disk or in the library that together form one album, are
// looked up in the online disc database (freeDB protocol). For files, the
// table of contents of an imagined CD is built from their play lengths so
// that the database can match the album; the results become the titles'
// tags.
//
// The engine works over two seams: the list it runs on (IAlbumLookupList,
// given by the list box) and what it needs of the rest of the program
// (IAlbumLookupService: the connection, drives, the disc lookup, tags,
// the library, messages), installed by the program.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"

class CFileInfo;
class CFileInfoArray;

// One track of a lookup answer.
struct SAlbumLookupTrack {
  OvOSAL::OvString title;
  OvOSAL::OvString artist;  // empty: the album's artist
  OvOSAL::OvString extendedData;
};

// The answer of one disc lookup.
struct SAlbumLookupResult {
  std::vector<SAlbumLookupTrack> tracks;
  OvOSAL::OvString artist;
  OvOSAL::OvString album;
  OvOSAL::OvString extra;  // genre and year as the database sends them
};

// The list a lookup runs on. Indexes run over the list's items in their
// order on the screen.
class IAlbumLookupList {
 public:
  virtual ~IAlbumLookupList() = default;
  virtual int GetItemCount() = 0;
  // A copy of the item's record; false for an item without one.
  virtual bool GetItemRecord(int index, CFileInfo& out) = 0;
  virtual bool IsItemSelected(int index) = 0;
  // The number of selected items the list's view counts.
  virtual int GetSelectedCount() = 0;
  virtual void ClearSelection() = 0;
  virtual void SelectItem(int index) = 0;
  // Copies of the selected records (with `wholeList` every item's) into
  // `files`, appended in list order.
  virtual void CollectFiles(CFileInfoArray& files, bool wholeList) = 0;
  // A view over the library database (its file ids are collected).
  virtual bool IsLibraryView() = 0;
  // The explorer list, which is refreshed after a lookup.
  virtual bool IsExplorerList() = 0;
  virtual void Refresh() = 0;
};

class IAlbumLookupService {
 public:
  virtual ~IAlbumLookupService() = default;
  // The file-system manager (without it nothing can be prepared).
  virtual bool HasFileSystemManager() = 0;
  virtual bool IsConnectedToInternet() = 0;
  // Drive number (0 for A: ... 25 for Z:) of a CD-ROM drive.
  virtual bool IsCDDrive(int driveNumber) = 0;
  // Whether a folder lies on the network.
  virtual bool IsNetworkFolder(const CFileInfo& folder) = 0;
  // The lookup key ("%08x n off1 ... offn seconds") of the disc in a drive.
  virtual bool GetDriveDiscQuery(int driveNumber, std::string& query) = 0;
  // Runs the online lookup of one query; false when it failed (the
  // service has told the user why where that was its task).
  virtual bool LookUpDisc(const std::string& query, SAlbumLookupResult& result) = 0;
  // Gives `record` the track's title and the album's artist and album and
  // writes its tags; false when the tags could not be written.
  virtual bool ApplyResult(CFileInfo& record, const SAlbumLookupTrack& track, const SAlbumLookupResult& result);
  // Every library title of the first title's album, or of its folder when
  // it has no album.
  virtual bool QueryLibraryAlbum(const CFileInfo& first, CFileInfoArray& titles) = 0;
  // The question before a lookup of `count` audio titles; true to go on.
  virtual bool ConfirmAudioCount(int count) = 0;
  // An error message with one of the lookup's texts.
  virtual void ShowError(UINT textId) = 0;
  // "[artist] album" in the main window's status line.
  virtual void ShowAlbumText(const OvOSAL::OvString& text) = 0;
  // Where "Files.ini" is kept (the application's data folder); empty: not
  // written.
  virtual OvOSAL::OvString GetFilesIniPath() = 0;
  // Writes the tags of a record the lookup changed.
  virtual bool WriteTags(CFileInfo& record) = 0;
};

// The service in force: the program's, else one that answers that the
// machine is not connected (this build reaches no disc database of its own).
IAlbumLookupService& GetAlbumLookupService();
// Installs `service` (not owned; null: the default again); the one before.
IAlbumLookupService* SetAlbumLookupService(IAlbumLookupService* service);

namespace album_lookup {

enum : UINT {
  IDS_NO_INTERNET = 62142,     // "Keine Verbindung zum Internet."
  IDS_TOO_FEW_TITLES = 60183,  // "Es wurde nicht genug Audiotitel ..."
  IDS_NO_AUDIO_TRACKS = 64399, // "Die eingelegte CD hat keine Audiotracks."
};
constexpr int kFirstOffset = 150;  // the lead-in in frames
constexpr int kConfirmSilent = 25;
constexpr int kConfirmAlways = 100;

// The file types whose titles go into a table of contents.
bool IsTocFileType(UINT fileType);

// Frames (75 per second) of a play length in milliseconds.
int FramesOfMilliseconds(LONGLONG milliseconds);

// The table of contents of the titles: 150, then the running sum of the
// frames of every title of a lookup file type with a known, non-zero play
// length. With `fileIds`, every such title's valid library file id is
// appended to it.
std::vector<int> BuildTableOfContents(const CFileInfoArray& titles, std::vector<int>* fileIds);

// The disc id and the query text of a table of contents (its last offset
// is the lead-out); false with fewer than two offsets or more than 99
// tracks.
bool ComputeDiscQuery(const std::vector<int>& offsets, uint32_t& discId, std::string& query);

// The number a file name (without extension) gives: with `trailing` the last
// run of digits, which must end the name (blanks aside); otherwise the
// leading number after blanks. -1 without one.
int NumberOfName(const OvOSAL::OvString& name, bool trailing);

// Puts the titles in album order: by track numbers when every title has a
// distinct one, else by the numbers of their file names (the name when two
// are equal); a list whose names give no numbers keeps its order. Always
// succeeds.
bool OrderTitles(CFileInfoArray& titles);

// Where the disc-lookup client asks: a host (or a full "http://" /
// "https://" address of cddb.cgi), its port and the connection time-out.
struct SDiscLookupServer {
  std::wstring host;
  LONG port = 80;
  LONG timeoutMs = 10000;
  std::wstring clientName = L"sonvera";
};
// Runs `query` through the disc-lookup client library (CDDB over HTTP, with
// its cache): the first disc of the answer. False when the server could not
// be asked or knows no such disc.
bool LookUpDiscThroughClient(const SDiscLookupServer& server, const std::string& query, SAlbumLookupResult& result);

// The whole lookup on a list (the counter of one lookup at a time is the
// caller's). `fileIds` receives the library ids of the titles used.
bool RunLookup(IAlbumLookupService& service, IAlbumLookupList& list, std::vector<int>& fileIds);

// The preparation: the titles in their final order and the CD mode;
// false after its message.
bool PrepareTitles(IAlbumLookupService& service, IAlbumLookupList& list, CFileInfoArray& titles, bool& cdMode);

}  // namespace album_lookup
