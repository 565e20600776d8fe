#pragma once
// What the codec tests ask of the public tools: a sox tone as raw samples,
// ffprobe's stream facts, a decode by ffmpeg or mpg123, and the level and
// frequency of 16-bit samples.

#include <cstdint>
#include <string>
#include <vector>

namespace sonvera::codectest {

std::string Root(const std::string& name);  // a path in the test's private folder
// "Z:\..." for a host path.
std::wstring WindowsPath(const std::string& host);
std::vector<uint8_t> ReadAll(const std::string& path);
bool WriteAll(const std::string& path, const std::vector<uint8_t>& bytes);
// A sine tone from sox as interleaved 16-bit samples (volume 0.5).
std::vector<int16_t> SoxTone(int rate, int channels, double seconds, int frequency);
// ffprobe's stream entries, "key=value" lines.
std::string Probe(const std::string& path, const std::string& entries = "stream=codec_name,sample_rate,channels,bit_rate");
std::string ProbeValue(const std::string& path, const std::string& section, const std::string& key);
std::vector<int16_t> DecodeWithFfmpeg(const std::string& path);
// mpg123 -w, read back as samples (the 44-byte header skipped by sox).
std::vector<int16_t> DecodeWithMpg123(const std::string& path);
double Rms(const std::vector<int16_t>& samples, int channels, int channel);
// Upward zero crossings per second of one channel (a tone louder than 1000).
double Frequency(const std::vector<int16_t>& samples, int channels, int channel, int rate);

}  // namespace sonvera::codectest
