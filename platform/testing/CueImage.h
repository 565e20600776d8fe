#pragma once
// Test discs: a cue sheet and its BINARY file, the audio made by sox.
// Each track's audio is one sox signal; a track with a pre-gap gets an
// INDEX 00 line that many sectors before its INDEX 01, the pre-gap being
// the first sectors of its signal.

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/testing/Tool.h"

namespace sonvera::testing {

struct CueTrackSpec {
  int sectors;            // pre-gap included
  int pregap;             // sectors before INDEX 01 (0: no INDEX 00 line)
  std::string signal;     // sox synth arguments after the length
  std::string title;      // empty: no TITLE line
  std::string performer;  // empty: no PERFORMER line
};

struct CueImage {
  std::string cue, bin;
  std::string data;            // the bytes of the bin file
  std::vector<long> index01;   // sector of each track's INDEX 01
  long leadOut = 0;            // sectors in the bin
  bool ok = false;
  std::string error;
  // What a track's audio is: from its INDEX 01 to the next INDEX 01 (or
  // the end), so a following pre-gap belongs to the track before it.
  std::string TrackBytes(size_t track) const {
    const long end = track + 1 < index01.size() ? index01[track + 1] : leadOut;
    return data.substr(static_cast<size_t>(index01[track]) * 2352,
                       static_cast<size_t>(end - index01[track]) * 2352);
  }
};

inline std::string Msf(long sector) {
  const auto two = [](long value) { return (value < 10 ? "0" : "") + std::to_string(value); };
  return two(sector / (75 * 60)) + ":" + two((sector / 75) % 60) + ":" + two(sector % 75);
}

inline CueImage MakeCueImage(const std::string& folder, const std::string& name,
                             const std::vector<CueTrackSpec>& tracks, const std::string& discTitle,
                             const std::string& discPerformer) {
  CueImage image;
  image.cue = folder + "/" + name + ".cue";
  image.bin = folder + "/" + name + ".bin";
  std::string sheet;
  if (!discTitle.empty()) sheet += "TITLE \"" + discTitle + "\"\n";
  if (!discPerformer.empty()) sheet += "PERFORMER \"" + discPerformer + "\"\n";
  sheet += "FILE \"" + name + ".bin\" BINARY\n";
  long at = 0;
  for (size_t i = 0; i < tracks.size(); ++i) {
    const CueTrackSpec& t = tracks[i];
    std::vector<std::string> argv = {"sox", "-r", "44100", "-c", "2", "-n", "-b", "16", "-e", "signed", "-L",
                                     "-t", "raw", "-", "synth", std::to_string(t.sectors * 588) + "s"};
    size_t from = 0;
    while (from < t.signal.size()) {
      const size_t space = t.signal.find(' ', from);
      argv.push_back(t.signal.substr(from, space == std::string::npos ? std::string::npos : space - from));
      if (space == std::string::npos) break;
      from = space + 1;
    }
    const ToolResult made = RunTool(argv);
    if (made.exitCode != 0 || made.out.size() != static_cast<size_t>(t.sectors) * 2352) {
      image.error = "sox: " + made.err;
      return image;
    }
    image.data += made.out;
    sheet += "  TRACK " + std::string(i + 1 < 10 ? "0" : "") + std::to_string(i + 1) + " AUDIO\n";
    if (!t.title.empty()) sheet += "    TITLE \"" + t.title + "\"\n";
    if (!t.performer.empty()) sheet += "    PERFORMER \"" + t.performer + "\"\n";
    if (t.pregap > 0) sheet += "    INDEX 00 " + Msf(at) + "\n";
    sheet += "    INDEX 01 " + Msf(at + t.pregap) + "\n";
    image.index01.push_back(at + t.pregap);
    at += t.sectors;
  }
  image.leadOut = at;
  std::ofstream(image.bin, std::ios::binary) << image.data;
  std::ofstream(image.cue, std::ios::binary) << sheet;
  image.ok = true;
  return image;
}

// The three-track disc of the tests: track 2 has a pre-gap of 20 sectors,
// track 2 has no performer of its own.
inline std::vector<CueTrackSpec> ThreeTrackDisc() {
  return {
      {200, 0, "sine 440 vol 0.5", "Erster Titel", "Anna"},
      {310, 20, "whitenoise vol 0.3", "Zweiter Titel", ""},
      {251, 0, "sine 1000 sine 1500 vol 0.4", "Dritter Titel", "Bert"},
  };
}

}  // namespace sonvera::testing
