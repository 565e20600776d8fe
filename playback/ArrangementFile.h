#pragma once
// The arrangement file: a RIFF form "MAKE" whose "STUP" lists carry a
// deck's arrangement record chunk by chunk (header, song file record, track
// records with their file records, video effect parameters and audio parts,
// the song's header and events, the MIDI track table).
// CJorvoSetup::LoadArrangement reads one into a deck; the list reader
// and the writer below are its parts.

#include <cstdint>
#include <string>

#include "platform/win32/base/Types.h"
#include "platform/winmm/Mmio.h"

class CSetupInfo;

namespace arrangement {

// Chunk sizes the reader takes at most (the rest of a larger chunk is
// skipped).
constexpr int kSplitBytes = 644;
constexpr int kFileRecordBytes = 1328;
constexpr int kAudioPartBytes = 84;
constexpr int kHeaderBytes = 64;
constexpr int kSongHeaderBytes = 32;
constexpr int kEventBufferBytes = 120000;
constexpr int kOldMidiTrackBytes = 76;
constexpr int kMidiTrackBytes = 32;
constexpr int kMidiTracks = 9;
constexpr int kVideoHeaderBytes = 20;
constexpr int kEffectRecordBytes = 1512;
// Track offsets.
constexpr int kTrackEffectRecord = 1968;
constexpr int kTrackAudioPart = 3480;
// Header flag: the song file record's 64-bit length is exact.
constexpr int32_t kFlagExactLength = 0x80;

// Where the reader's messages go: a message box unless a handler is set
// (null restores the box). Answers the handler it replaces.
typedef void (*MessageHandler)(const wchar_t* text);
MessageHandler SetMessageHandler(MessageHandler handler);
void ShowMessage(const wchar_t* text);

// Reads the sub-chunks of one "STUP" list (`list` found by mmioDescend) into
// `content`; the tracks first … last take their track chunks, `fullRead`
// the arrangement's own chunks. The handle is left at the end of the last
// sub-chunk read. `deck` is stored into every track read. True when the
// list was read to its end; false when a sub-chunk ended short (what came
// before it stays).
bool ReadList(HMMIO handle, MMCKINFO* list, CSetupInfo& content, bool fullRead, int first, int last, int deck);

// Writes `content` as an arrangement file of one "STUP" list: header, song
// file record, song header and its events, every track (SPLT, FMFI when it has a file, AVIF
// when it has video effect parameters, WAVI) and the MIDI track table
// (MTRK). The header carries the exact-length flag. True when the whole
// file was written; a failed write removes what was written.
bool WriteFile(LPCWSTR path, CSetupInfo& content);

// A track's file path as the arrangement file names it, resolved for the
// file in `folder` (the arrangement's own folder, with or without a
// trailing separator): a path with a drive or a root stays as it is; a
// relative one is joined to the folder with its "." and ".." steps taken.
// False (and `out` empty) when a relative path would leave the folder.
bool ResolveTrackPath(const std::wstring& folder, const std::wstring& path, std::wstring& out);

}  // namespace arrangement
