#pragma once
// The tag data of recorded and time-shift MP3 files: the leading ID3v2 tag
// with a title's texts, and the meta trailer at the very end of a file, an
// ID3v2.4 tag whose one PRIV frame holds the file's title marks as XML
// (zero-terminated), followed by the 14-byte marker "ZuzovUrurEvar\0".
// Every operation works on a file the caller opened for reading and
// writing, and answers false rather than failing loudly.

#include <cstdint>
#include <string>

#include "platform/win32/base/Types.h"
#include "webradio/streams/WebRadioMetaInfoList.h"

class CMP3WebRadioID3v2 {
 public:
  virtual ~CMP3WebRadioID3v2() = default;

  static constexpr char kMarker[] = "ZuzovUrurEvar";  // with its zero: 14 bytes
  static constexpr DWORD kMarkerSize = 14;
  // Only this much of a file's end is searched for a trailer.
  static constexpr DWORD kTrailerWindow = 524288;

  bool HasMetaTrailer(HANDLE file);
  // Empties `list`, then fills it from the trailer.
  bool ReadMetaTrailer(HANDLE file, CWebRadioMetaInfoList& list);
  bool AppendMetaTrailer(HANDLE file, const CWebRadioMetaInfoList& list);
  // Writes the list into the trailer that is there: a shorter text keeps
  // the file's length and the frame's size, a longer one grows both.
  bool UpdateMetaTrailer(HANDLE file, const CWebRadioMetaInfoList& list);
  // The same four calls as the region files' editor knows them: the
  // trailer is the recording's meta-file block.
  bool HasMetaFileBlock(HANDLE file) { return HasMetaTrailer(file); }
  bool ReadMetaFileBlock(HANDLE file, CWebRadioMetaInfoList& list) { return ReadMetaTrailer(file, list); }
  bool AppendMetaFileBlock(HANDLE file, const CWebRadioMetaInfoList& list) { return AppendMetaTrailer(file, list); }
  bool UpdateMetaFileBlock(HANDLE file, const CWebRadioMetaInfoList& list) { return UpdateMetaTrailer(file, list); }
  // Appends an ID3v2.4 tag with the year, album, artist, title and genre.
  bool WriteTag(HANDLE file, const CWebRadioMetaInfo& info);
  // "PRIV" with the header's size made a plain number in place.
  static bool IsPrivFrame(BYTE* header, bool version4);
  static void SeekTo(HANDLE file, int64_t position);

  static uint32_t ToSynchsafe(uint32_t value);
  static uint32_t FromSynchsafe(uint32_t value);
  static uint32_t SwapBytes32(uint32_t value);

  // The bytes of a trailer holding the list (tag, frame, marker).
  static std::string MakeTrailer(const CWebRadioMetaInfoList& list);
  // The bytes of the leading tag of a title.
  static std::string MakeTag(const CWebRadioMetaInfo& info);
};
