#pragma once
// What the program tests of a loopback web-radio station share: the
// station's audio, 30 seconds of a 440 Hz tone as a 128 kbit/s MP3, and the
// web-radio options of an earlier run.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/testing/Tool.h"

namespace apptest {

// The tone made by sox and lame in `home` (station.wav, station.mp3); the
// MP3 file's bytes, empty when a tool failed.
inline std::string ToneMp3(const std::string& home) {
  using sonvera::testing::RunTool;
  const std::string wav = home + "/station.wav", mp3 = home + "/station.mp3";
  if (RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "30", "sine", "440", "vol", "0.5"})
              .exitCode != 0 ||
      RunTool({"lame", "--quiet", "-b", "128", wav, mp3}).exitCode != 0)
    return std::string();
  std::ifstream in(mp3, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes "WebRadioOptions.xml" beside the job list at `jobs` with one
// option element carrying `attributes` (` Name="value"` pairs); returns the
// file's path.
inline std::string WriteWebRadioOptions(const std::string& jobs, const std::string& attributes) {
  const std::string options = (std::filesystem::path(jobs).parent_path() / "WebRadioOptions.xml").string();
  std::ofstream(options, std::ios::binary)
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document versionMajor=\"1\" versionMinor=\"0\">"
         "<WebRadioOption"
      << attributes << "/></document>\n";
  return options;
}

}  // namespace apptest
