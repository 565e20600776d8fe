#pragma once
// CPlaylistEntrySettings: the two playback settings blocks an entry of a
// player playlist may carry instead of the deck's (the record's own-settings
// flag, CFileInfo flag word bit 0x08, says they are in use). Their contents
// are the deck's track settings; the playlist only keeps and copies them.

#include <array>
#include <cstddef>

#include "platform/win32/base/Types.h"

struct CPlaylistEntrySettings {
  static constexpr std::size_t kBlockBytes = 3568;
  std::array<BYTE, kBlockBytes> blocks[2]{};
};
