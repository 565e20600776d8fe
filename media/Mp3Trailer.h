#pragma once
// The program's own trailer at the end of MP3 files: the 128-byte block
// "ORVL" (exact length in samples, tempo, stream start and end, extra
// duration; little-endian), optionally preceded by the 132-byte block
// "ORVM" carrying the 124-byte "quib" chunk of the WAV file the MP3 was
// encoded from, and followed by an ID3v1.1 block. Also the ID3v1 text
// coding (UTF-8 when the fields are valid UTF-8, else the ANSI code page)
// and the ID3v1 genre names.

#include <string>

#include "media/TagValues.h"
#include "platform/win32/base/Types.h"

// Writes the trailer of the MP3 file at `path` from the values; with a
// source WAV path whose "quib" chunk can be read the ORVM block goes in
// front. A missing genre is written as 255. The new trailer replaces an old
// one (and a longer old trailer is cut off); the file is rewritten through a
// temporary file in its folder. False for region records, a missing path or
// a failed write (the file then stays as it was).
bool WriteTrailer(LPCWSTR path, const CTagValues& values, LPCWSTR sourceWav = nullptr);
// Reads the trailer at the end of the file into the stream and content
// values; the result is that of the ID3v1 part. The file is only read.
bool ReadTrailer(LPCWSTR path, CTagValues& values);
// The same from the file's last 256 bytes.
bool ReadTrailerBytes(const BYTE* last, CTagValues& values);
// Fills the content values from a 128-byte ID3v1 block (they are cleared
// first); false when the block does not start with "TAG".
bool ReadId3v1(CTagValues& values, const BYTE* block);
// The first 124 bytes of the last "quib" chunk of a WAV file: 124 read, 0
// without such a chunk, -1 when the file cannot be opened.
int ReadQuibChunk(LPCWSTR wavPath, BYTE* buffer);
// The ID3v1 genre list with the Winamp extensions: 0-125, null above.
LPCWSTR GenreName(int index);
// The number of a standard genre name (case-insensitive), 0xFFFF if none.
WORD GenreNumber(LPCWSTR name);

// ID3v1 text coding.
bool IsUtf8Field(const BYTE* bytes, int length, bool& valid);
bool IsUtf8Block(const BYTE* block);
// codePage 65001 for UTF-8, else the ANSI code page.
std::wstring DecodeField(const BYTE* bytes, int length, UINT codePage);
// UTF-8, at most `length` bytes; a shorter text gets a zero byte behind it;
// a multi-byte character split by the cut is dropped.
void EncodeField(BYTE* buffer, const std::wstring& text, int length);

namespace Mp3TrailerLayout {
constexpr int kBlockSize = 128;
constexpr int kChunkCopySize = 132;
constexpr int kQuibSize = 124;
}  // namespace Mp3TrailerLayout
