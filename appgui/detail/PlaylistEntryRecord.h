#pragma once
// The "jorvo PLAYLISTENTRY" clipboard record: 7192 bytes, little endian,
// nothing in it is a pointer or a reference count.
//
//   0  DWORD  version (1)
//   4  DWORD  record size (7192)
//   8  DWORD  path length      (UTF-16 units, 1..1024)
//  12  DWORD  title length     (0..512)
//  16  DWORD  artist length    (0..512)
//  20  DWORD  album length     (0..512)
//  24  DWORD  genre length     (0..128)
//  28  DWORD  duration in milliseconds
//  32  LONG   track number     (0..32767)
//  36  LONG   year             (0..9999)
//  40  QWORD  file size in bytes
//  48  path,   1024 UTF-16 units
//  2096 title,  512 units
//  3120 artist, 512 units
//  4144 album,  512 units
//  5168 genre,  128 units
//  5424..7191 reserved (not read)
//
// Texts are UTF-16LE without terminator; a zero unit or a lone surrogate
// inside a length, and the path's control characters, make the record
// unusable.

#include <string>
#include <vector>

#include "platform/win32/base/Types.h"

namespace appgui_detail {

constexpr size_t kPlaylistEntryRecordSize = 7192;
constexpr DWORD kPlaylistEntryRecordVersion = 1;

struct PlaylistEntryRecord {
  std::wstring path, title, artist, album, genre;
  DWORD durationMs = 0;
  int trackNumber = 0;
  int year = 0;
  ULONGLONG fileSize = 0;
};

// Reads one record from exactly kPlaylistEntryRecordSize bytes; false (out
// untouched) when the size, version or any field is out of its bounds.
bool ReadPlaylistEntryRecord(const BYTE* data, size_t size, PlaylistEntryRecord* out);
// The record's bytes; false when a field does not fit.
bool WritePlaylistEntryRecord(const PlaylistEntryRecord& record, std::vector<BYTE>* out);

}  // namespace appgui_detail
