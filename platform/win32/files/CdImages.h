#pragma once
// Audio CDs held by disc images: a drives.ini letter whose entry names a cue
// sheet ("K=/music/disc.cue") is a CD-ROM drive holding that disc. Its root
// lists one "TrackNN.cda" file per audio track, as Windows shows an audio
// CD, and the volume calls tell of the disc ("Audio CD", its freedb id as
// the serial). With the sheet missing the drive is empty.

#include <string>
#include <vector>

#include "platform/win32/base/Types.h"

namespace sonvera::win32 {

struct CdImageTrack {
  int number = 0;
  bool audio = true;
  DWORD start = 0;    // sector of INDEX 01 from the disc's start (the 2 s lead-in not counted)
  DWORD sectors = 0;  // up to the next track's INDEX 01 or the lead-out
};

struct CdImageDisc {
  std::vector<CdImageTrack> tracks;
  DWORD leadOut = 0;  // sector of the lead-out
  DWORD discId = 0;   // the freedb disc id
};

// The size of every ".cda" file, and the time all of them show.
constexpr DWORD kCdTrackFileSize = 44;
FILETIME CdTrackFileTime();

// True when the letter's drives.ini entry names a cue sheet (a name ending
// in ".cue", any case, that is not a folder), whether the sheet is there
// now or not; `sheet` receives its host path.
bool CdImageSheetOfDrive(WCHAR letter, std::string* sheet = nullptr);
// The disc a sheet describes: its tracks with their sectors from the FILE,
// TRACK and INDEX 01 lines, the lead-out from the size of the last file.
// False when the sheet or its files cannot be read or hold no track.
// Kept while the sheet and its files keep their size and time.
bool ReadCdImageDisc(const std::string& sheet, CdImageDisc& disc);
// "Track01.cda" for track 1.
std::wstring CdTrackFileName(int number);
// The freedb disc id of a table of contents.
DWORD FreedbDiscId(const std::vector<CdImageTrack>& tracks, DWORD leadOut);

}  // namespace sonvera::win32
