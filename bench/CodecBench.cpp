// The codec kits against the tools on one file, side by side:
//   encode   a 60 s stereo tone through the be* calls ("lame_enc.dll") into
//            a 192 kbit/s MP3, against `lame -b 192` on the same WAV file;
//   decode   a lame-made MP3 through the MP3 decoder kit to 16-bit samples,
//            against `mpg123 -s` writing its samples to /dev/null.
// Each is the best of a few runs; the tools' times include their start.
//
// Run: build/bin/bench_codecs [--seconds N] [--runs N]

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
#include <iterator>
#include <string>
#include <vector>

#include "bench/BenchTools.h"
#include "platform/fhmp3/FhMp3.h"
#include "platform/lame/LameEnc.h"

namespace fs = std::filesystem;

namespace {

using bench::Clock;
using bench::ReadAll;
using bench::RunTimed;
using bench::Seconds;

// be* over the samples, chunk by chunk as the program encodes; bytes out.
size_t EncodeWithBe(const std::vector<int16_t>& pcm, std::vector<uint8_t>& file) {
  BE_CONFIG c;
  std::memset(&c, 0, sizeof c);
  c.dwConfig = BE_CONFIG_LAME;
  c.format.LHV1.dwStructVersion = 1;
  c.format.LHV1.dwStructSize = sizeof c;
  c.format.LHV1.dwSampleRate = 44100;
  c.format.LHV1.nMode = BE_MP3_MODE_JSTEREO;
  c.format.LHV1.dwBitrate = 192;
  c.format.LHV1.nPreset = LQP_NOPRESET;
  DWORD chunk = 0, outSize = 0;
  HBE_STREAM stream = 0;
  if (beInitStream(&c, &chunk, &outSize, &stream) != BE_ERR_SUCCESSFUL) return 0;
  std::vector<uint8_t> out(outSize);
  file.clear();
  for (size_t at = 0; at < pcm.size(); at += chunk) {
    DWORD n = DWORD(std::min<size_t>(chunk, pcm.size() - at)), written = 0;
    if (beEncodeChunk(stream, n, const_cast<SHORT*>(pcm.data() + at), out.data(), &written) != 0) return 0;
    file.insert(file.end(), out.begin(), out.begin() + written);
  }
  DWORD written = 0;
  beDeinitStream(stream, out.data(), &written);
  file.insert(file.end(), out.begin(), out.begin() + written);
  beCloseStream(stream);
  return file.size();
}

// The decoder kit over the whole file in 16 KiB chunks; samples out.
size_t DecodeWithKit(const std::vector<uint8_t>& file, std::vector<int16_t>& pcm) {
  FhMp3Decoder* d = nullptr;
  if (FhMp3DecCreate(&d) != FHMP3_OK) return 0;
  FhMp3DecPrime(d, file.data(), int(std::min<size_t>(8192, file.size())), int64_t(file.size()), 0, 1);
  std::vector<float> window(2304);
  pcm.clear();
  size_t at = 0;
  bool told = false;
  for (;;) {
    int length = int(std::min<size_t>(16384, file.size() - at));
    if (length == 0 && !told) {
      FhMp3DecSetEndOfStream(d);
      told = true;
    }
    int consumed = 0, samples = 0;
    const int status = FhMp3DecDecode(d, file.data() + at, length, &consumed, window.data(), int(window.size()),
                                      &samples, nullptr, 0, 0, nullptr, nullptr);
    if (status == FHMP3DEC_END || (status != FHMP3_OK && status != FHMP3DEC_NEED_MORE)) break;
    at += size_t(consumed);
    for (int i = 0; i < samples; ++i) {
      float s = window[size_t(i)] * 32767.0f;
      pcm.push_back(int16_t(s > 32767.0f ? 32767.0f : s < -32768.0f ? -32768.0f : s));
    }
  }
  FhMp3DecDestroy(d);
  return pcm.size();
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 60, runs = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::atoi(argv[i + 1]);
  }
  char pattern[] = "/tmp/bench_codecs.XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string dir = pattern;
  const std::string wav = dir + "/tone.wav", raw = dir + "/tone.raw", mp3 = dir + "/lame.mp3";
  if (RunTimed({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", std::to_string(seconds), "sine",
                "440", "vol", "0.5"}) < 0 ||
      RunTimed({"sox", wav, "-t", "raw", raw}) < 0 || RunTimed({"lame", "--silent", "-b", "192", wav, mp3}) < 0) {
    std::fprintf(stderr, "sox and lame are needed\n");
    return 1;
  }
  const auto rawBytes = ReadAll(raw);
  std::vector<int16_t> pcm(rawBytes.size() / 2);
  std::memcpy(pcm.data(), rawBytes.data(), pcm.size() * 2);
  const auto mp3Bytes = ReadAll(mp3);

  double encodeOurs = 1e9, encodeLame = 1e9, decodeOurs = 1e9, decodeMpg123 = 1e9;
  size_t encoded = 0, decoded = 0;
  std::vector<uint8_t> file;
  std::vector<int16_t> samples;
  for (int r = 0; r < runs; ++r) {
    auto start = Clock::now();
    encoded = EncodeWithBe(pcm, file);
    encodeOurs = std::min(encodeOurs, Seconds(Clock::now() - start));
    const double lame = RunTimed({"lame", "--silent", "-b", "192", wav, dir + "/again.mp3"});
    if (lame > 0) encodeLame = std::min(encodeLame, lame);
    start = Clock::now();
    decoded = DecodeWithKit(mp3Bytes, samples);
    decodeOurs = std::min(decodeOurs, Seconds(Clock::now() - start));
    const double mpg123 = RunTimed({"mpg123", "-q", "-s", mp3});
    if (mpg123 > 0) decodeMpg123 = std::min(decodeMpg123, mpg123);
  }
  fs::remove_all(dir);
  std::printf("%d s stereo 44.1 kHz tone, best of %d\n", seconds, runs);
  std::printf("%-8s %12s %12s %8s\n", "", "ours (s)", "tool (s)", "ratio");
  std::printf("%-8s %12.3f %12.3f %8.2f   be* -> %zu bytes | lame -b 192\n", "encode", encodeOurs, encodeLame,
              encodeOurs / encodeLame, encoded);
  std::printf("%-8s %12.3f %12.3f %8.2f   kit -> %zu samples | mpg123 -s\n", "decode", decodeOurs, decodeMpg123,
              decodeOurs / decodeMpg123, decoded);
  return 0;
}
