/*
 * Runs the input through the shared load, save and reload check in the debug format, where both
 * loads must give the same item count.
 */
#include "media/tests/FuzzMain.h"
#include "playlists/tests/fuzz/FuzzCommon.h"

std::vector<std::vector<unsigned char>> FuzzSeeds() {
  // The second seed holds lines of 1999 and 2100 characters.
  return {plfuzz::Bytes(" A\r\nZ:\\m\xc3\xbcsic\\#1.mp3\r\n\r\nhttp://x/y\n"),
          plfuzz::Bytes(" " + std::string(1998, 'y') + "\r\nz\r\n" + std::string(2100, 'q')),
          plfuzz::Bytes("\xff\xfe\x80 broken \xc3")};
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  plfuzz::ReadSaveRead(data, size, OvPlaylist::CPlaylist::eFormatDebug, ".pl_debug");
  return 0;
}
