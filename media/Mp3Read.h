#pragma once
// Reading an MP3 file's tags and play length in one pass over one open
// file: the ID3v2 tag through the tag server (handed a read stream on the
// open file), the program's trailer with the ID3v1 block at the end, and
// the play length from the audio's own counts, nothing decoded.

#include "media/TagValues.h"
#include "platform/win32/base/Types.h"

class COvID3v2Core;

// Reads the MP3 file at `path` into the values, opening it once: the
// trailer and ID3v1 block as ReadTrailer does (the content is cleared
// first and filled from ID3v1), then the ID3v2 frames the program keeps
// (title, artist, album, comment, genre, track, year, tempo) over it, then
// the play length where the trailer gave none. `core` is the tag server's
// client (the process-wide one when null); without the server the ID3v2
// part is skipped. False when the file cannot be opened or read.
bool ReadMp3Tags(LPCWSTR path, CTagValues& values, COvID3v2Core* core = nullptr);
