/*
 * Feeds the input as a cue sheet to the reader and checks what lands in the recording playlist.
 * The returned count must equal the records taken and may not exceed the document's own count.
 * Each record must then be a region with no negative marker, and its path must start with the
 * sheet's audio path.
 */
#include "media/tests/FuzzMain.h"
#include "playlists/CueSheetDocument.h"
#include "playlists/tests/fuzz/FuzzTextCommon.h"

std::vector<std::vector<unsigned char>> FuzzSeeds() {
  return {plfuzz::Bytes("PERFORMER \"P\"\r\nTITLE \"T\"\r\nFILE \"a.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n"
                        "    TITLE \"x\"\r\n    INDEX 01 00:00:00\r\n  TRACK 02 AUDIO\r\n    INDEX 00 04:10:74\r\n"
                        "    INDEX 01 04:12:00\r\n  TRACK 03 AUDIO\r\n    INDEX 01 99999999999:99:99\r\n"),
          plfuzz::Bytes("FILE b.mp3 MP3\nTRACK 1\nINDEX 1 1:2:3\nTRACK 2\nINDEX\nTRACK 3 AUDIO\nINDEX 01 :\n"),
          plfuzz::Bytes("FILE \"..\\sub\\..\\b.mp3 MP3\nTRACK\nTRACK 0\nTRACK -1\n")};
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  const std::wstring in = plfuzz::InputFile(data, size, ".cue");
  plfuzz::Recording target;
  CJorvoCueSheetDocument doc(&target, 0, 0, 0);
  const int inserted = doc.InsertTracks(plfuzz::RecordOf(in), 0);
  if (inserted != target.records.GetCount() || inserted > doc.GetCount()) plfuzz::Fail("insertions miscounted");
  for (int i = 0; i < target.records.GetCount(); ++i) {
    const CFileInfo* track = target.records.GetAt(i);
    if (!track->IsRegion()) plfuzz::Fail("a track that is no region");
    // The first seed's 99999999999 minutes do not fit in 32 bits, so a conversion that wrapped
    // below zero would show up here.
    if (track->GetInMarker() < 0 || track->GetOutMarker() < 0) plfuzz::Fail("a negative marker");
    const std::wstring path = static_cast<const wchar_t*>(track->GetPath().ToString());
    // rfind with position 0 tests for a prefix only.
    if (path.rfind(static_cast<const wchar_t*>(doc.GetAudioPath()), 0) != 0) plfuzz::Fail("a region of another file");
  }
  return 0;
}
