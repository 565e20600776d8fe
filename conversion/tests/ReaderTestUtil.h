#pragma once
// Helpers of the reader tests: tone fixtures made by sox, the PCM FFmpeg
// decodes from a file (the judge of every reader), and whole-stream reads
// through a reader in chunks of a given size.

#include <string>

class CFMFile;

namespace readertest {

// A WAV file of `seconds` with a different tone on each channel, made by
// sox at `bits` per sample.
bool MakeTone(const std::string& path, double seconds, int rate, int channels, int bits);
// The file decoded by ffmpeg as interleaved signed 16-bit little-endian
// PCM; empty when ffmpeg fails.
std::string FfmpegPcm(const std::string& path);
// The duration ffprobe reports for the file's first audio stream, in
// seconds; negative when ffprobe fails.
double FfprobeSeconds(const std::string& path);
// Everything the reader delivers from `start` on, in reads of `chunk`
// bytes, until a read delivers nothing (at most `limit` bytes).
std::string ReadAll(CFMFile& reader, unsigned chunk, unsigned long long start = 0,
                    unsigned long long limit = 1ull << 32);
// The largest difference of two 16-bit PCM byte strings, sample by sample
// (over the shorter one); -1 when the sizes differ.
int MaxSampleDifference(const std::string& a, const std::string& b);

}  // namespace readertest
