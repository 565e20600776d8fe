// The encoders against the bare tools with the same settings, side by side,
// on one generated 44.1 kHz stereo 16-bit WAV:
//   mp3   LAME (type 5, its defaults: 192 kbit/s, stereo, CRC) against
//         `lame -b 192 -m s -p`;
//   mp3fh the Fraunhofer type (19, its defaults: 160 kbit/s joint stereo,
//         careful search, no Info frame) against `lame -b 160 -m j -q 2 -t`;
//   flac  FLAC (type 18, level 5) against `flac -5`;
//   ogg   Ogg Vorbis (type 9, its defaults: 128 kbit/s managed) against
//         `oggenc --managed -b 128`;
//   m4a   AAC (type 15, its defaults: 96 kbit/s stereo, MP4) against
//         `ffmpeg -c:a aac -b:a 96k`;
//   wma   Windows Media Audio (type 8, its defaults: 128 kbit/s) against
//         `ffmpeg -c:a wmav2 -b:a 128k`.
// Ours read the WAV file and encode it in blocks of 4096 frames, as the
// conversion thread hands them over. Each figure is the best of a few runs;
// the tools' times include their start.
//
// Run: build/bin/bench_encode [--seconds N] [--runs N]

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchTools.h"
#include "conversion/EncsSetProc.h"
#include "conversion/Encoders.h"
#include "media/ContentInfo.h"
#include "media/detail/AudioEncoder.h"
#include "platform/win32/files/PathMapping.h"

namespace fs = std::filesystem;

namespace {

using bench::Clock;
using bench::RunTimed;
using bench::Seconds;

// The WAV file read in one piece; `offset` and `size` give its data chunk.
bool ReadWav(const std::string& path, std::vector<char>& bytes, size_t& offset, size_t& size) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  bytes.resize(size_t(in.tellg()));
  in.seekg(0);
  if (!in.read(bytes.data(), std::streamsize(bytes.size()))) return false;
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    uint32_t chunk;
    std::memcpy(&chunk, bytes.data() + at + 4, 4);
    if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
      offset = at + 8;
      size = std::min<size_t>(chunk, bytes.size() - offset);
      return true;
    }
    at += 8 + chunk + (chunk & 1);
  }
  return false;
}

// Reads the WAV and encodes it whole; -1 when a call fails.
double EncodeOurs(int type, const std::string& wav, const std::string& out) {
  EncoderSettings settings;
  std::memset(&settings, 0, sizeof settings);
  CAudioEncoder::InitDefaultSettings(type, &settings);
  std::unique_ptr<CAudioEncoder> encoder(CAudioEncoder::Create(type));
  if (!encoder) return -1;
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 2;
  format.nSamplesPerSec = 44100;
  format.nAvgBytesPerSec = 176400;
  format.nBlockAlign = 4;
  format.wBitsPerSample = 16;
  CContentInfo tags;
  const auto start = Clock::now();
  std::vector<char> file;
  size_t offset = 0, size = 0;
  if (!ReadWav(wav, file, offset, size) ||
      !encoder->Open(sonvera::win32::HostToMappedPath(out).c_str(), &tags, settings.params, &format))
    return -1;
  const char* pcm = file.data() + offset;
  bool ok = true;
  for (size_t at = 0; ok && at < size; at += 4096 * 4)
    ok = encoder->Encode(reinterpret_cast<const BYTE*>(pcm + at), DWORD(std::min<size_t>(4096 * 4, size - at)));
  ok = encoder->Close() && ok;
  return ok ? Seconds(Clock::now() - start) : -1;
}

void Row(const char* name, double ours, double tool, const char* toolName) {
  if (ours < 0 || tool < 0) {
    std::printf("%-5s  failed (ours %.3f s, %s %.3f s)\n", name, ours, toolName, tool);
    return;
  }
  std::printf("%-5s  ours %7.3f s   %-7s %7.3f s   ours/tool %.3f\n", name, ours, toolName, tool, ours / tool);
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 60, runs = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::atoi(argv[i + 1]);
  }
  char pattern[] = "/tmp/bench_encode.XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string dir = pattern;
  const std::string wav = dir + "/tone.wav";
  if (RunTimed({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", std::to_string(seconds), "sine",
                "300-3000", "sine", "2500-200", "gain", "-3"}) < 0) {
    std::fprintf(stderr, "sox is needed\n");
    fs::remove_all(dir);
    return 1;
  }
  conversion::RegisterEncoders();
  // The defaults, not whatever a stored settings set holds.
  for (int type : {5, 8, 9, 15}) CEncsSetProc::Reset(type);

  struct Case {
    const char* name;
    int type;
    std::vector<std::string> tool;
    double ours = 1e9, bare = 1e9;
  } cases[] = {
      {"mp3", 5, {"lame", "--silent", "-b", "192", "-m", "s", "-p", wav, dir + "/cli.mp3"}},
      {"mp3fh", 19, {"lame", "--silent", "-b", "160", "-m", "j", "-q", "2", "-t", wav, dir + "/cli.mp3fh"}},
      {"flac", 18, {"flac", "-s", "-f", "-5", "-o", dir + "/cli.flac", wav}},
      {"ogg", 9, {"oggenc", "-Q", "--managed", "-b", "128", "-o", dir + "/cli.ogg", wav}},
      {"m4a", 15, {"ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a", "aac", "-b:a", "96k", dir + "/cli.m4a"}},
      {"wma", 8, {"ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a", "wmav2", "-b:a", "128k", dir + "/cli.wma"}},
  };
  for (int r = 0; r < runs; ++r) {
    for (Case& c : cases) {
      const double ours = EncodeOurs(c.type, wav, dir + "/ours." + c.name);
      c.ours = ours < 0 ? -1 : std::min(c.ours, ours);
      const double bare = RunTimed(c.tool);
      c.bare = bare < 0 ? -1 : std::min(c.bare, bare);
    }
  }
  std::printf("%d s of 44.1 kHz stereo 16-bit, best of %d runs\n", seconds, runs);
  for (const Case& c : cases) {
    Row(c.name, c.ours, c.bare, c.tool[0].c_str());
    std::printf("       sizes: ours %llu bytes, %s %llu bytes\n",
                (unsigned long long)fs::file_size(dir + "/ours." + c.name), c.tool[0].c_str(),
                (unsigned long long)fs::file_size(dir + "/cli." + c.name));
  }
  fs::remove_all(dir);
  return 0;
}
