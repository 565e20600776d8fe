#pragma once
// CFormatDebug: a playlist as the bare list of its locations (".pl_debug"):
// one space byte, then each location and CR LF, in UTF-8.

#include "playlists/Playlist.h"

namespace OvPlaylist {

class CFormatDebug : public CFormatBase {
 public:
  // False when the file cannot be read; each line gives one item.
  bool Read(const OvOSAL::OvURL& url, CPlaylist& playlist) override;
  // False when the file cannot be written (an old file then stays).
  bool Write(const OvOSAL::OvURL& url, CPlaylist& playlist) override;
  static const wchar_t* GetExtension() { return L".pl_debug"; }
};

}  // namespace OvPlaylist
