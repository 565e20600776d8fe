#pragma once
// The string resources the media record quotes. They are registered into
// the program's string table on first use, each only when the table does
// not have it yet (the program's own resources take precedence).
// Any thread: the strings are registered once (std::call_once).

#include "foundation/OvString.h"

namespace media_detail {

enum EMediaString : unsigned {
  eStrUnknownTitle = 59735,     // "unbekannter Titel"
  eStrUnknownArtist = 33451,    // "unbekannter Künstler"
  eStrUnknownAlbum = 59519,     // "unbekanntes Album"
  eStrDateFormat = 62834,       // " %d.%m.%Y"
  eStrDateTimeFormat = 62821,   // " %d.%m.%Y %#X"
  eStrCollectingFiles = 17047,  // "Die zu verarbeitenden Dateien werden gesammelt..."
};

void EnsureMediaStrings();
OvOSAL::OvString LoadMediaString(unsigned id);

}  // namespace media_detail
