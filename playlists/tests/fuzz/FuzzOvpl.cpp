/*
 * Runs the input through the shared load, save and reload check in the eFormatOv format, which
 * aborts if a step fails or the item count changes.
 */
#include "media/tests/FuzzMain.h"
#include "playlists/tests/fuzz/FuzzCommon.h"

std::vector<std::vector<unsigned char>> FuzzSeeds() {
  // The first seed pairs a track with many fields, among them the largest unsigned 32-bit
  // volume_id, with one that has just a location. The second varies the root name and the case of
  // the tags and has an empty track.
  return {plfuzz::Bytes(
              "<?xml version=\"1.0\"?><playlist version=\"3\" xmlns=\"http://www.sonvera.net/xml/playlist/3/\">"
              "<title>T</title><creator>c</creator><dbid>9</dbid><length>100</length><tracklist><count>2</count>"
              "<track><ovid>1</ovid><length>5</length><region>true</region><created>131000000000000000</created>"
              "<drivetype>4</drivetype><filesize>77</filesize><filesystem>NTFS</filesystem>"
              "<modified>131000000000000001</modified><unc>\\\\h\\s</unc><volume_name>V</volume_name>"
              "<volume_id>4294967295</volume_id><title>a &amp; b</title><creator>x</creator><album>y</album>"
              "<location>Z:\\a #1 100%.mp3</location></track><track><location>b</location></track>"
              "</tracklist></playlist>"),
          plfuzz::Bytes("<list><TRACKLIST><track><location>a</location></track><Track/></TRACKLIST></list>")};
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  plfuzz::ReadSaveRead(data, size, OvPlaylist::CPlaylist::eFormatOv, ".ovpl");
  return 0;
}
