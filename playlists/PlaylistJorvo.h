#pragma once
// CPlaylistJorvo: the playlist document (own XML format, XSPF, debug dump)
// between a file and a player playlist: loads a file into a player
// playlist, inserts a file's contents at a position of one, and saves one.

#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"
#include "playlists/Playlist.h"

class CFileInfo;
class CProgressMessageUI;
class ISetupPlaylist;

class CPlaylistJorvo : public OvPlaylist::CPlaylist {
 public:
  // Appends every item of the file `source` names, in the given format, to
  // `target` (append flags 0x1008 and `appendContext` are the player
  // playlist's). Records of the own format from version 3 on keep the
  // file's sizes, dates and volume data; older files and the other formats
  // have their records read again from the disk. Nothing is appended when
  // the file does not load; the load's result.
  bool LoadInto(ISetupPlaylist& target, const CFileInfo& source, int format, void* appendContext,
                CProgressMessageUI* progress);
  // Inserts every item of the file at `position` and on through the player
  // playlist's general insertion (which expands nested playlists), with
  // insertion flags 10 and the two values passed on.
  bool ExpandInto(ISetupPlaylist& target, int position, const CFileInfo& file, int format, WPARAM passA,
                  LPARAM passB);
  // Saves the player playlist's entries at `path` in the format, with the
  // program's name as creator, the library's id, the total length and the
  // playlist's name as title.
  bool SaveFrom(ISetupPlaylist& source, const wchar_t* path, int format);

  // The own format's extension with its dot.
  static OvOSAL::OvString GetExtension();

  // The region-name rule of the loader: a file name "region" + three
  // characters (any case, 9 in all, without the extension) inside a path
  // whose folder part names an existing file that is not a folder.
  static bool IsRegionPath(const OvOSAL::OvString& path);

  enum : DWORD { kAppendFlags = 0x1008, kInsertFlags = 10 };
};
