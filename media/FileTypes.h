#pragma once
// The one file-type table: 41 rows of nine columns that map a file's
// extension to its type code and tell how the program offers the type
// (open-file filters, file associations, type icons). Lookups walk the rows
// in order and take the first match. This header has no dependency beyond
// the platform's base types, so that the media record's own type lookups
// read the same rows as the file-system manager.
// The rows are constant data: any thread may read them without a lock.

#include "platform/win32/base/Types.h"

namespace scanning {

// The file type codes of the media records (CFileInfo::GetFileType): those
// of the table's rows, and those the examination and other parts of the
// program give (the finer codes of a file it read, streams, devices).
enum class EFileType : UINT {
  none = 0,
  unknownExtension = 1,
  cdTrack = 2,             // ".cda"
  wav = 3,
  mp3 = 4,
  otherMedia = 5,          // ".au", ".aif", ".snd", ".asf"
  avi = 6,
  ownSound = 7,            // ".ovs"
  playlist = 8,
  url = 9,
  audioPreset = 14,        // ".aus"
  videoPreset = 15,        // ".vis"
  ownVideo = 16,           // ".ovv"
  windowsMediaVideo = 17,  // ".wmv"
  mpeg = 18,               // ".mpg", ".mpeg"
  mpegAudio = 19,          // ".mp2", ".mpa"; an MPEG file of sound alone
  mpegVideo = 20,
  mpegVideoAndAudio = 21,
  webStream = 22,
  aviWithoutSound = 23,
  ogg = 24,
  folder = 25,             // also a drive root
  wma = 26,
  picture = 27,
  pictureCompanion = 28,   // ".jpx"
  otherMediaVideo = 29,
  otherMediaVideoAndAudio = 30,
  otherMediaAudio = 31,    // a file of code 5 whose sound the source reader opens
  kept = 32,
  device = 33,
  aac = 34,                // ".aac", ".mp4", ".m4a"
  radio = 35,
  stream = 36,
  quickTime = 37,          // ".mov"
  flac = 38,
};

constexpr UINT FileTypeCode(EFileType type) { return static_cast<UINT>(type); }

// Web streams, radio stations and streams: items with no file of their own
// behind them, so they have no drive and are always available.
constexpr bool IsStreamFileType(UINT code) {
  return code == FileTypeCode(EFileType::webStream) || code == FileTypeCode(EFileType::radio) ||
         code == FileTypeCode(EFileType::stream);
}

struct FileTypeRow {
  const wchar_t* extension;    // a: with its leading dot
  int typeCode;                // b
  BYTE audioBearing;           // c: 1 for the rows that carry sound, and ".mov"
  UINT descriptionId;          // d: string id of the localised description
  DWORD flags;                 // e: low byte = handled (offered and listed)
  const wchar_t* progId;       // f: ProgID of the file association
  const wchar_t* shortText;    // g
  const wchar_t* iconFile;     // h: file in "Icons" beside the program, or null
  DWORD mask;                  // i
};

constexpr DWORD kFileTypeHandled = 0x1;

// The rows and their count (41).
const FileTypeRow* FileTypeRows();
int FileTypeRowCount();

// The first row whose extension equals `extension` without regard to case;
// the leading dot may be missing. Null when no row matches.
const FileTypeRow* FindFileTypeRow(const wchar_t* extension);

inline bool IsHandledRow(const FileTypeRow& row) { return (row.flags & 0xFF) != 0; }

}  // namespace scanning
