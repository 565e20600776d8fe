/*
 * Runs the input through the shared load, save and reload check in the XSPF format; only item
 * counts are compared, not the fields.
 */
#include "media/tests/FuzzMain.h"
#include "playlists/tests/fuzz/FuzzCommon.h"

std::vector<std::vector<unsigned char>> FuzzSeeds() {
  // The first seed mixes a percent-encoded file URL, a relative location and a raw path with a
  // bare percent sign. The second has a negative duration and one too large for 64 bits.
  return {plfuzz::Bytes(
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">"
              "<title>T</title><creator>c</creator><annotation>n</annotation><trackList>"
              "<track><location>file:///Z:/a%20b%23c.mp3</location><title>t</title><creator>a</creator>"
              "<album>l</album><trackNum>3</trackNum><duration>246321</duration>"
              "<extension application=\"http://e\"><title>x</title></extension></track>"
              "<track><location>relative%20dir/x.ogg</location></track>"
              "<track><location>Z:\\raw\\100%.mp3</location></track></trackList></playlist>"),
          plfuzz::Bytes("<playlist><trackList><track><duration>-5</duration></track><track><duration>"
                        "99999999999999999999</duration></track></trackList></playlist>")};
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  plfuzz::ReadSaveRead(data, size, OvPlaylist::CPlaylist::eFormatXSPF, ".xspf");
  return 0;
}
