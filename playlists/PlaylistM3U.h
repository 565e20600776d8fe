#pragma once
// CPlaylistM3U: reads an ".m3u" playlist into a player playlist, and writes
// the one M3U form the program's exports follow.
//
// Written form: "#EXTM3U" before the first written entry, then per entry
// "#EXTINF:<seconds>,<title>" and the location, every line ending CR LF.
// The text is 8-bit ANSI when every character has its place in the code
// page, otherwise UTF-8 with a byte-order mark (which the readers take).
// Regions of larger files and pictures are not written.

#include <string>
#include <vector>

#include "playlists/TextPlaylistDocument.h"

class CFileInfoArray;

class CPlaylistM3U : public CPlaylistenDocument {
 public:
  static constexpr UINT kStrRegionsSkipped = 64209;
  static constexpr UINT kStrPicturesSkipped = 64210;

  CPlaylistM3U() = default;
  CPlaylistM3U(ISetupPlaylist* target, int insertPosition, DWORD insertFlags, DWORD insertContext)
      : CPlaylistenDocument(target, insertPosition, insertFlags, insertContext) {}

  bool Load(const CFileInfo& source, UINT openFlags, CProgressMessageUI* progress, bool showProgress) override;
  bool Read() override;

  // The file's bytes for the records; namesOnly writes file names with
  // their extension instead of full paths. Each message id of a skipped
  // kind is collected once into `messages` (when given).
  static std::string Format(const CFileInfoArray& records, bool namesOnly, std::vector<UINT>* messages);
  // Writes Format's bytes anew (a failed write leaves an old file as it
  // was); false when the file could not be written.
  static bool Write(const wchar_t* path, const CFileInfoArray& records, bool namesOnly,
                    std::vector<UINT>* messages);
};
