#pragma once
// The online lookup of the titles of the disc in the CD import dialog: the
// disc's query text goes through the disc-lookup client library (CDDB over
// HTTP) to the configured server, and the disc that is chosen from its
// answer gives the tracks their titles and artists and the album its
// artist and name.

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "foundation/OvString.h"
#include "media/FileInfoArray.h"
#include "platform/win32/base/Types.h"
#include "views/AlbumLookup.h"

class CFileInfo;
class CWnd;

namespace cdimport {

// One disc of a lookup answer.
struct SDiscMatch {
  OvOSAL::OvString artist;
  OvOSAL::OvString album;
  OvOSAL::OvString genre;
  OvOSAL::OvString extendedData;  // the disc's comment
  int year = 0;  // 0: unknown
  long revision = 0;
  std::vector<SAlbumLookupTrack> tracks;
};

struct SDiscLookupAnswer {
  enum Outcome { eFound, eNotFound, eFailed } outcome = eFailed;
  std::vector<SDiscMatch> discs;  // filled when found
};

// Where the lookups go. The program installs its settings; without them
// (or with an empty server setting) the public default server is asked.
using LookupServerSource = album_lookup::SDiscLookupServer (*)();
void SetLookupServerSource(LookupServerSource source);
album_lookup::SDiscLookupServer CurrentLookupServer();
// The server of the settings: an empty host is the public default server
// with its port.
album_lookup::SDiscLookupServer LookupServerOf(const std::wstring& host, long port, long timeoutMs);

// Asks the server (or the client's cache) for `query` ("%08x n offsets...
// seconds"). Every disc of the answer is listed. The client library's
// progress reports are posted to the window in `progress` while it holds
// one.
SDiscLookupAnswer LookUpDiscMatches(const album_lookup::SDiscLookupServer& server, const std::string& query,
                                    std::atomic<HWND>* progress = nullptr);
// Runs `work` on a worker thread behind the progress window (owned by
// `owner`), which hears of the work's progress through `progress`; false
// when the user cancelled: the work then finishes on its own and must own
// everything it uses.
bool RunBehindProgress(CWnd* owner, std::function<void(std::atomic<HWND>* progress)> work);
// The lookup on a worker thread behind the progress window (owned by
// `owner`); `cancelled` tells of the user's Cancel, which drops the answer.
SDiscLookupAnswer LookUpBehindProgress(const album_lookup::SDiscLookupServer& server, const std::string& query,
                                       CWnd* owner, bool& cancelled);

// Writes the disc's texts into the tracks (in disc order: the i-th record
// gets the i-th title) and into the album record: title, artist (the
// track's, else the disc's), album, genre and year where the disc has them.
void ApplyMatch(const SDiscMatch& disc, CFileInfoArray& tracks, CFileInfo& album);

// Which of several discs to take: its index, or -1 for none. `owner` is
// the window the choice belongs to (a CWnd) or null; the chooser may
// correct the chosen disc. Without a chooser of its own the match dialog
// asks the user.
using MatchChooser = int (*)(std::vector<SDiscMatch>& discs, void* owner);
void SetMatchChooser(MatchChooser chooser);

// The whole lookup of the dialog: asks (behind the progress window when
// there is an owning window, else on the caller's thread), lets the user
// choose between several discs and applies the chosen one. On failure the records stay as
// they were and `errorText` says why; false also when nothing was chosen
// (then without a text). `messageId` receives the text's id (0 without).
// A cancelled lookup answers false without a text.
bool LookUpAndApply(const std::string& query, CFileInfoArray& tracks, CFileInfo& album, OvOSAL::OvString& errorText,
                    void* owner = nullptr, unsigned* messageId = nullptr);

enum : unsigned {
  IDS_LOOKUP_NOT_FOUND = 59477,
  IDS_LOOKUP_NO_CONNECTION = 59478,
};
// "Die CD wurde in der Online-CD-Datenbank nicht gefunden." and the text of
// a server that could not be asked or gave no usable answer.
OvOSAL::OvString LookupMessageText(unsigned id);

}  // namespace cdimport
