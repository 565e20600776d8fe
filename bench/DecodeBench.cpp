// The file readers against the tools on the same files, side by side:
//   mp3   a lame-made 192 kbit/s MP3 read whole through the MP3 file
//         decoder (CMP3Fraunhofer2009Decoder, 16-bit PCM), against
//         `mpg123 -s` and `ffmpeg -f s16le` writing their samples to
//         /dev/null;
//   m4a   an ffmpeg-made 128 kbit/s AAC track in MP4 read whole through the
//         AAC reader (CAACFile), against `ffmpeg -f s16le`;
//   src   the same MP3 through the common source reader (CACMFile) as the
//         conversion thread reads it, in blocks of 4096 frames.
// Each is the best of a few runs; the tools' times include their start.
//
// Run: build/bin/bench_decode [--seconds N] [--runs N]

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
#include <string>
#include <vector>

#include "bench/BenchTools.h"
#include "conversion/AACFile.h"
#include "conversion/ACMFile.h"
#include "conversion/MP3Fraunhofer2009Decoder.h"
#include "foundation/OvString.h"
#include "platform/win32/files/PathMapping.h"

namespace fs = std::filesystem;

namespace {

using bench::Clock;
using bench::ReadAll;
using bench::RunTimed;
using bench::Seconds;

OvOSAL::OvString WinPath(const std::string& host) {
  return OvOSAL::OvString(sonvera::win32::HostToMappedPath(host).c_str());
}

// Reads a reader from start to end in pieces of `piece` bytes; bytes read.
template <class Reader>
unsigned long long ReadWhole(Reader& reader, ULONGLONG size, DWORD piece) {
  std::vector<BYTE> buffer(piece);
  unsigned long long total = 0;
  for (ULONGLONG at = 0; at < size; at += piece) {
    const DWORD got = reader.GetBuffer(at, piece, buffer.data());
    total += got;
    if (got == 0) break;
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 60, runs = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::atoi(argv[i + 1]);
  }
  char pattern[] = "/tmp/bench_decode.XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string dir = pattern;
  const std::string wav = dir + "/tone.wav", mp3 = dir + "/tone.mp3", m4a = dir + "/tone.m4a";
  if (RunTimed({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", std::to_string(seconds), "sine",
                "300-3000", "sine", "2500-200", "gain", "-3"}) < 0 ||
      RunTimed({"lame", "--silent", "-b", "192", wav, mp3}) < 0 ||
      RunTimed({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", wav, "-c:a", "aac", "-b:a", "128k", m4a}) < 0) {
    std::fprintf(stderr, "sox, lame and ffmpeg are needed\n");
    fs::remove_all(dir);
    return 1;
  }
  double mp3Ours = 1e9, mp3Mpg123 = 1e9, mp3Ffmpeg = 1e9, m4aOurs = 1e9, m4aFfmpeg = 1e9, srcOurs = 1e9;
  unsigned long long mp3Bytes = 0, m4aBytes = 0, srcFrames = 0;
  for (int r = 0; r < runs; ++r) {
    auto start = Clock::now();
    {
      CMP3Fraunhofer2009Decoder d(WinPath(mp3));
      if (d.Open(0, FALSE, 0) == 0) mp3Bytes = ReadWhole(d, d.GetLength(), 4096 * 4);
    }
    mp3Ours = std::min(mp3Ours, Seconds(Clock::now() - start));
    double t = RunTimed({"mpg123", "-q", "-s", mp3});
    if (t > 0) mp3Mpg123 = std::min(mp3Mpg123, t);
    t = RunTimed({"ffmpeg", "-nostdin", "-v", "error", "-i", mp3, "-f", "s16le", "-"});
    if (t > 0) mp3Ffmpeg = std::min(mp3Ffmpeg, t);

    start = Clock::now();
    {
      CAACFile a(WinPath(m4a));
      if (a.Open() == 0) m4aBytes = ReadWhole(a, a.GetSize(), 4096 * 4);
    }
    m4aOurs = std::min(m4aOurs, Seconds(Clock::now() - start));
    t = RunTimed({"ffmpeg", "-nostdin", "-v", "error", "-i", m4a, "-f", "s16le", "-"});
    if (t > 0) m4aFfmpeg = std::min(m4aFfmpeg, t);

    start = Clock::now();
    {
      CACMFile source;
      if (source.Open(-1, sonvera::win32::HostToMappedPath(mp3).c_str()) == 0) {
        std::vector<BYTE> block(4096 * 4);
        srcFrames = 0;
        for (ULONGLONG at = 0; at < source.GetLengthInFrames(); at += 4096) {
          source.ReadFrames(at, 4096, block.data());
          srcFrames += 4096;
        }
      }
    }
    srcOurs = std::min(srcOurs, Seconds(Clock::now() - start));
  }
  fs::remove_all(dir);
  std::printf("%d s stereo 44.1 kHz sweep, best of %d\n", seconds, runs);
  std::printf("%-6s %12s %12s %8s\n", "", "ours (s)", "tool (s)", "ratio");
  std::printf("%-6s %12.3f %12.3f %8.2f   %llu bytes | mpg123 -s\n", "mp3", mp3Ours, mp3Mpg123, mp3Ours / mp3Mpg123,
              mp3Bytes);
  std::printf("%-6s %12.3f %12.3f %8.2f   %llu bytes | ffmpeg -f s16le\n", "mp3", mp3Ours, mp3Ffmpeg,
              mp3Ours / mp3Ffmpeg, mp3Bytes);
  std::printf("%-6s %12.3f %12.3f %8.2f   %llu bytes | ffmpeg -f s16le\n", "m4a", m4aOurs, m4aFfmpeg,
              m4aOurs / m4aFfmpeg, m4aBytes);
  std::printf("%-6s %12.3f %12.3f %8.2f   %llu frames through the source reader | mpg123 -s\n", "src", srcOurs,
              mp3Mpg123, srcOurs / mp3Mpg123, srcFrames);
  return 0;
}
