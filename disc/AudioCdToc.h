#pragma once
// The table of contents of an audio CD written "on the fly": the player
// renders the playlist (with its cross-fades) into the recorder's buffer, so
// the file describes the disc as one virtual source file with one index per
// entry. Also the cover-print table of contents and the CD-TEXT input block
// filled from the playlist's tags.
//
// The burn hands the entries over as an AudioCdTocSource: the lengths the
// player renders and the tags of each entry and of the playlist itself.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A disc holds at most 99 tracks.
constexpr int kMaxAudioCdTracks = 99;
// 74 minutes: longer playlists are burnt only after the user agreed.
constexpr std::int64_t kAudioCdPlayingTimeMs = 4440000;

struct AudioCdTocEntry {
  std::wstring title;        // empty: the display name is indexed
  std::wstring displayName;  // the file's name
  std::wstring artist;
  std::wstring album;
  std::int64_t lengthMs = 0;
  // The bytes the player renders of it (44.1 kHz 16-bit stereo).
  std::uint64_t byteLength = 0;
};

struct AudioCdTocSource {
  std::wstring displayName;  // the playlist's
  std::wstring title;        // the playlist record's tags
  std::wstring artist;
  std::wstring album;
  std::vector<AudioCdTocEntry> entries;
  int crossfadeMs = 0;
  // Asked when the playing time exceeds 74 minutes: true burns anyway.
  // Without it such a playlist is not burnt.
  std::function<bool()> confirmOverlong;
};

// The cross-fade in bytes as the player renders it: ms × 176.4 rounded,
// down to whole sample frames.
// A text in the ANSI code page the table of contents and CD-TEXT use.
std::string AnsiCdText(const std::wstring& text);

std::uint64_t CrossfadeBytes(int crossfadeMs);
// The sum of the entries' bytes less one cross-fade per pair of neighbours.
std::uint64_t RenderedByteLength(const AudioCdTocSource& source);
std::int64_t TotalLengthMs(const AudioCdTocSource& source);

// "mm:ss:ff" (minutes not limited to 99) of sample frames at `rate`.
std::string FormatCdTime(long rate, std::uint64_t sampleFrames);

// The index lines of every entry: in burn mode (cover mode false) the start
// of each on the disc, in cover mode each one's own length. False for more
// than 99 entries or an overlong playlist the user did not agree to burn.
bool WriteTrackIndexLines(std::string& out, const AudioCdTocSource& source, bool coverMode);
// Writes the ".TCX" file (the path's extension replaced) of the burn; false
// when it cannot be written or there is nothing to burn, nothing written
// for a playlist of more than 99 entries.
bool WriteAudioCdToc(const std::wstring& path, const AudioCdTocSource& source);
// The text of that file.
bool AudioCdTocText(const std::wstring& tocPath, const AudioCdTocSource& source, std::string& out);
// The cover-print table of contents; a "Cover.jpg" beside the file is named
// in it.
bool WriteCoverPrintToc(const std::wstring& path, const AudioCdTocSource& source);
// ".TCX" in place of the path's extension.
std::wstring AudioCdTocPath(const std::wstring& path);

// Fills a CD-TEXT input block (cdtext::kCdTextBlockSize bytes) with the
// disc's and the entries' titles, performers and album. False for no
// entries or more than 99 (the block is then left as it was), or when the
// texts do not fit (those filled so far stay).
bool FillCdTextBlock(const AudioCdTocSource& source, std::uint8_t* block);
