/*
 * Loads the input as a PLS file and compares the document's counters with each other and with the
 * records inserted.
 */
#include "media/tests/FuzzMain.h"
#include "playlists/PlaylistPLS.h"
#include "playlists/tests/fuzz/FuzzTextCommon.h"

std::vector<std::vector<unsigned char>> FuzzSeeds() {
  return {plfuzz::Bytes("x\r\n[Playlist]\r\nFile1=b.mp3\r\nTitle1=t\r\nFILE2=sub\\c.mp3\r\nfile4=a.wav\r\n"
                        "file3=b.mp3\r\nNumberOfEntries=3\r\n"),
          plfuzz::Bytes("\xfe\xff\0[\0p\0l\0a\0y\0l\0i\0s\0t\0]\0\n\0f\0i\0l\0e\0" "1\0=\0b\0.\0m\0p\0" "3"),
          plfuzz::Bytes("[playlist]\nfile99999999999999999999=b.mp3\nfile1=\nfile2=http://x/y\n")};
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  const std::wstring in = plfuzz::InputFile(data, size, ".pls");
  plfuzz::Recording target;
  CPlaylistPLS doc(&target, 3, 1, 0);
  // The result is not tested: the counts below must agree even after a failed load.
  doc.Load(plfuzz::RecordOf(in), 0, nullptr, false);
  if (doc.GetCount() != target.records.GetCount()) plfuzz::Fail("count differs from the insertions");
  if (doc.GetCount() > doc.GetMatchedCount()) plfuzz::Fail("more entries than file keys");
  // The recorder ignores positions, so a gap shows only in the document's own counter: starting at
  // 3, two entries must leave it at 5.
  if (doc.GetInsertPosition() != 3 + doc.GetCount()) plfuzz::Fail("insert positions with gaps");
  doc.CheckNotEmpty();
  return 0;
}
