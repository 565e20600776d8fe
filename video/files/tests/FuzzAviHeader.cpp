// Fuzz target of the AVI header walk: any bytes as an ".avi" file. The
// sanitizers watch every read; the walk must end (a chunk size that does
// not move it on would loop), answer 0 or 1, and leave the answer alone
// when it refuses the file.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "media/tests/FuzzMain.h"
#include "platform/win32/files/PathMapping.h"
#include "video/files/VideoFileProbes.h"

namespace {

// Each run writes the fuzzer's bytes to one ".avi" file and lets ReadAviVideoHeader read it by
// path; an answer that breaks the reader's contract aborts the process, which the fuzzer records
// as a crash. The seeds are small AVI files put together from nested chunks, so that mutation
// starts from input that already gets deep into the walk. The file is overwritten by the next run.
std::string FilePath() {
  const char* root = std::getenv("SONVERA_TEST_ROOT");
  const std::string folder = std::string(root && *root ? root : "/tmp") + "/avi_header_fuzz";
  std::filesystem::create_directories(folder);
  return folder + "/input.avi";
}

using Bytes = std::vector<unsigned char>;

// Shifting writes the low byte first on any machine: 0x01020304 becomes 04 03 02 01.
void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void PutId(Bytes& b, const char* id) { b.insert(b.end(), id, id + 4); }

// Odd data gets a padding byte that the size field does not count: 33 bytes of data give a size of
// 33 and 42 bytes in all.
Bytes Chunk(const char* id, const Bytes& data) {
  Bytes b;
  PutId(b, id);
  Put32(b, static_cast<uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  if (data.size() & 1) b.push_back(0);
  return b;
}
// The size counts the four bytes of the type as well, so an empty list has size 4. The chunks
// inside are already padded to even lengths.
Bytes List(const char* type, const std::vector<Bytes>& kids) {
  Bytes data;
  PutId(data, type);
  for (const Bytes& k : kids) data.insert(data.end(), k.begin(), k.end());
  Bytes b;
  PutId(b, "LIST");
  Put32(b, static_cast<uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}
Bytes Strh(const char* type, uint32_t scale, uint32_t rate, uint32_t length, int w, int h, size_t size = 56) {
  // The full header, then cut to `size` (a short header keeps its start).
  Bytes s(56, 0);
  std::memcpy(s.data(), type, 4);
  std::memcpy(s.data() + 20, &scale, 4);
  std::memcpy(s.data() + 24, &rate, 4);
  std::memcpy(s.data() + 32, &length, 4);
  const int16_t rect[4] = {0, 0, static_cast<int16_t>(w), static_cast<int16_t>(h)};
  std::memcpy(s.data() + 48, rect, 8);
  // Cut to 21 bytes, the header ends after the first byte of the scale; rate, length and rectangle
  // are gone.
  s.resize(size);
  return Chunk("strh", s);
}
Bytes Strf(int w, int h) {
  Bytes s(40, 0);
  const int32_t v[3] = {40, w, h};
  std::memcpy(s.data(), v, 12);
  return Chunk("strf", s);
}
Bytes Riff(const std::vector<Bytes>& kids) {
  Bytes data;
  PutId(data, "AVI ");
  for (const Bytes& k : kids) data.insert(data.end(), k.begin(), k.end());
  Bytes b;
  PutId(b, "RIFF");
  Put32(b, static_cast<uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

}  // namespace

std::vector<std::vector<unsigned char>> FuzzSeeds() {
  const Bytes avih = Chunk("avih", Bytes(56, 1));
  const Bytes movi = List("movi", {Chunk("00dc", Bytes(33, 7))});
  // The seeds cover a plain clip, a sound stream before a video stream with negative height, an
  // "iavs" stream without a format chunk, and a cut stream header followed by an odd-sized chunk.
  return {
      Riff({List("hdrl", {avih, List("strl", {Strh("vids", 1, 25, 50, 160, 120), Strf(160, 120)})}), movi}),
      Riff({List("hdrl", {avih, List("strl", {Strh("auds", 1, 44100, 88200, 0, 0), Chunk("strf", Bytes(18, 2))}),
                          List("strl", {Strh("vids", 1001, 30000, 9, 64, 48), Strf(64, -48)})}),
            movi}),
      Riff({List("hdrl", {avih, List("strl", {Strh("iavs", 1, 25, 5, 720, 576)})})}),
      Riff({List("hdrl", {avih, List("strl", {Strh("vids", 0, 25, 5, 32, 32, 21), Chunk("JUNK", Bytes(3, 0)),
                                              Strf(32, 32)})})}),
  };
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  const std::string path = FilePath();
  // The temporary stream is closed at the end of the statement, so all bytes are in the file
  // before the reader opens it.
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                std::streamsize(size));
  // The odd start values show what was written. A refusal must leave the width at -12345, yet must
  // still set dv from 9 to 0.
  SAviVideoInfo info;
  info.width = -12345;
  DWORD dv = 9;
  const int result = ReadAviVideoHeader(sonvera::win32::HostToMappedPath(path).c_str(), &info, &dv);
  if (result != 0 && result != 1) std::abort();
  if (result == 0 && (info.width != -12345 || dv != 0)) std::abort();
  if (dv > 1) std::abort();
  return 0;
}

