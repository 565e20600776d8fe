/*
 * Runs sox, ffmpeg and ffprobe through RunTool and reduces exit code and output to a bool, a byte
 * string or a number. A failed tool shows up only in that result, so callers check it before going
 * on. ReadAll and MaxSampleDifference start no tool: one gathers a reader's bytes, the other
 * compares byte strings such as FfmpegPcm returns.
 */
#include "conversion/tests/ReaderTestUtil.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "foundation/FMFile.h"
#include "platform/testing/Tool.h"

namespace readertest {

using sonvera::testing::RunTool;
using sonvera::testing::ToolResult;

bool MakeTone(const std::string& path, double seconds, int rate, int channels, int bits) {
  std::vector<std::string> args = {"sox", "-n", "-r", std::to_string(rate), "-c", std::to_string(channels),
                                   "-b", std::to_string(bits), path, "synth", std::to_string(seconds)};
  static const char* const kTones[] = {"440", "661", "883", "1171", "1367", "1553", "1789", "1993"};
  for (int c = 0; c < channels; ++c) {
    args.push_back("sine");
    // Tones differ for up to eight channels; a ninth (c = 8) gets 440 again.
    args.push_back(kTones[c % 8]);
  }
  // Loud enough that every bit of a deep file is used, not clipped.
  args.insert(args.end(), {"vol", "0.7"});
  return RunTool(args).exitCode == 0;
}

std::string FfmpegPcm(const std::string& path) {
  ToolResult decoded =
      RunTool({"ffmpeg", "-v", "error", "-i", path, "-map", "0:a:0", "-f", "s16le", "-acodec", "pcm_s16le", "-"});
  if (decoded.exitCode != 0) return {};
  return decoded.out;
}

double FfprobeSeconds(const std::string& path) {
  ToolResult probed = RunTool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", "stream=duration",
                               "-of", "csv=p=0", path});
  if (probed.exitCode != 0 || probed.out.empty()) return -1.0;
  return std::atof(probed.out.c_str());
}

std::string ReadAll(CFMFile& reader, unsigned chunk, unsigned long long start, unsigned long long limit) {
  std::string all;
  std::vector<BYTE> buffer(chunk);
  unsigned long long position = start;
  while (all.size() < limit) {
    const DWORD got = reader.GetBuffer(position, chunk, buffer.data());
    if (got == 0) break;
    all.append(reinterpret_cast<const char*>(buffer.data()), got);
    // Moves by the bytes delivered, not by chunk, so a short read leaves no gap.
    position += got;
  }
  return all;
}

int MaxSampleDifference(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return -1;
  int worst = 0;
  for (size_t i = 0; i + 1 < a.size(); i += 2) {
    // The cast to BYTE keeps a negative char from sign-extending into the high byte: 00 80 gives
    // -32768, FF 7F gives 32767.
    const int x = int16_t(uint16_t(BYTE(a[i])) | uint16_t(BYTE(a[i + 1])) << 8);
    const int y = int16_t(uint16_t(BYTE(b[i])) | uint16_t(BYTE(b[i + 1])) << 8);
    worst = std::max(worst, std::abs(x - y));
  }
  return worst;
}

}  // namespace readertest
