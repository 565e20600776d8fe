#pragma once
// iTunes library files for tests: a description of tracks and playlists
// written by python's plistlib (playlists/tests/data/make_itunes_library.py)
// and audio files made by sox. Shared by the reader's and the import job's
// tests.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/testing/Tool.h"

namespace itunestest {

// A JSON string of UTF-8 text.
inline std::string Json(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
      out += buffer;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

struct Track {
  int id = 0;
  std::vector<std::pair<std::string, std::string>> texts;  // key, value
  std::vector<std::pair<std::string, long long>> numbers;
  std::vector<std::pair<std::string, bool>> flags;
  Track& Text(const std::string& key, const std::string& value) {
    texts.emplace_back(key, value);
    return *this;
  }
  Track& Number(const std::string& key, long long value) {
    numbers.emplace_back(key, value);
    return *this;
  }
  Track& Flag(const std::string& key, bool value) {
    flags.emplace_back(key, value);
    return *this;
  }
};

struct Playlist {
  std::string name;
  int visible = -1;  // -1 no "Visible" key
  std::vector<int> items;
};

struct Library {
  std::string id = "5D3B2F1A9C8E7D60";
  std::vector<Track> tracks;
  std::vector<Playlist> playlists;
  bool withPlaylists = true;

  Track& Add(int id) {
    tracks.emplace_back();
    tracks.back().id = id;
    return tracks.back();
  }

  std::string ToJson() const {
    std::string out = "{\"library_id\": " + Json(id) + ", \"tracks\": [";
    for (size_t i = 0; i < tracks.size(); ++i) {
      const Track& t = tracks[i];
      out += i ? ", {" : "{";
      out += "\"Track ID\": " + std::to_string(t.id);
      for (const auto& [key, value] : t.texts) out += ", " + Json(key) + ": " + Json(value);
      for (const auto& [key, value] : t.numbers) out += ", " + Json(key) + ": " + std::to_string(value);
      for (const auto& [key, value] : t.flags) out += ", " + Json(key) + ": " + (value ? "true" : "false");
      out += "}";
    }
    out += "]";
    if (withPlaylists) {
      out += ", \"playlists\": [";
      for (size_t i = 0; i < playlists.size(); ++i) {
        const Playlist& p = playlists[i];
        out += i ? ", {" : "{";
        out += "\"Name\": " + Json(p.name);
        if (p.visible >= 0) out += std::string(", \"Visible\": ") + (p.visible ? "true" : "false");
        out += ", \"items\": [";
        for (size_t k = 0; k < p.items.size(); ++k) out += (k ? ", " : "") + std::to_string(p.items[k]);
        out += "]}";
      }
      out += "]";
    }
    return out + "}";
  }

  // Writes the library file with plistlib; the tool's error text on failure.
  std::string WriteTo(const std::string& hostPath) const {
    // The source tree from the test environment, else beside this header
    // (a relative name of it is the build folder's, the test programs' bin/
    // parent).
    const char* source = std::getenv("SONVERA_SOURCE_DIR");
    std::string script;
    if (source != nullptr && *source != 0) {
      script = std::string(source) + "/playlists/tests/data/make_itunes_library.py";
    } else {
      std::filesystem::path header(__FILE__);
      if (header.is_relative()) {
        std::error_code error;
        header = std::filesystem::read_symlink("/proc/self/exe", error).parent_path().parent_path() / header;
      }
      script = (header.parent_path() / "data" / "make_itunes_library.py").string();
    }
    const auto result = sonvera::testing::RunTool({"python3", script, hostPath}, ToJson());
    if (result.exitCode != 0) return "python3 failed: " + result.err;
    return std::string();
  }
};

// A short stereo sound file made by sox (its format from the extension);
// the tool's error text on failure.
inline std::string MakeSound(const std::string& hostPath, double seconds = 0.4, int frequency = 440) {
  std::filesystem::create_directories(std::filesystem::u8path(hostPath).parent_path());
  const auto result = sonvera::testing::RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", hostPath,
                                                 "synth", std::to_string(seconds), "sine",
                                                 std::to_string(frequency)});
  if (result.exitCode != 0) return "sox failed: " + result.err;
  return std::string();
}

}  // namespace itunestest
