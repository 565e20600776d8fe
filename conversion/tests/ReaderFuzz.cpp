// A bounded fuzz driver for the FLAC, Ogg Vorbis and Windows Media readers
// and the reader of effects setup files: files made by the flac, oggenc
// and ffmpeg tools and by the setup writer are mutated (bytes changed, cut, blocks repeated or
// removed, garbage put in) and opened by every reader; the audio readers
// then read them through with jumps. A crash, a hang past ctest's time-out
// or a sanitizer report fails it; so does a reader that delivers more than
// asked or data past the length it reported.
//
//   reader_fuzz [iterations] [seed]
//
// The files live in $HOME/reader_fuzz (ctest points HOME at the test root).

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "conversion/FlacDecoder.h"
#include "conversion/OggVorbisFile.h"
#include "conversion/RiffHelpers.h"
#include "conversion/WMA9File.h"
#include "conversion/detail/AsfHeader.h"
#include "media/ContentInfo.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"

namespace {

using sonvera::testing::RunTool;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return bool(out);
}

bool Make(const std::vector<std::string>& argv) {
  const auto result = RunTool(argv);
  if (result.exitCode != 0) std::fprintf(stderr, "reader_fuzz: %s failed: %s\n", argv[0].c_str(), result.err.c_str());
  return result.exitCode == 0;
}

std::string Mutate(std::mt19937& random, std::string bytes) {
  const int steps = 1 + int(random() % 6);
  for (int i = 0; i < steps && !bytes.empty(); ++i) {
    // Mostly near the front, where the headers and metadata are.
    const size_t span = random() % 3 == 0 ? bytes.size() : std::min<size_t>(bytes.size(), 8192);
    const size_t at = random() % span;
    switch (random() % 6) {
      case 0:
        bytes[at] = char(random() % 256);
        break;
      case 1:
        bytes[at] = char(bytes[at] ^ (1 << (random() % 8)));
        break;
      case 2:
        bytes.resize(at + 1);
        break;
      case 3:
        bytes.erase(at, 1 + random() % 512);
        break;
      case 4:
        bytes.insert(at, std::string(1 + random() % 300, char(random() % 2 ? 0xFF : random() % 256)));
        break;
      default: {
        const size_t from = random() % bytes.size();
        bytes.insert(at, bytes.substr(from, 1 + random() % 2048));
      }
    }
    if (bytes.size() > 4u << 20) bytes.resize(4u << 20);
  }
  return bytes;
}

// Reads the stream through (sequential reads and a few jumps); false when
// the reader breaks its promises.
bool Exercise(CFMFile& reader, std::mt19937& random, const char* what) {
  const ULONGLONG length = reader.GetSize();
  std::vector<BYTE> buffer(20000);
  ULONGLONG position = 0, total = 0;
  for (int reads = 0; reads < 2000; ++reads) {
    const DWORD count = 1 + DWORD(random() % buffer.size());
    if (random() % 16 == 0) position = length > 0 ? random() % (length + 100) : random() % 1000;
    const DWORD got = reader.GetBuffer(position, count, buffer.data());
    if (got > count || (got > 0 && position + got > length)) {
      std::fprintf(stderr, "reader_fuzz: %s delivered %u of %u at %llu (length %llu)\n", what, got, count,
                   (unsigned long long)position, (unsigned long long)length);
      return false;
    }
    total += got;
    if (got == 0) {
      if (random() % 2) break;
      position = 0;
      continue;
    }
    position += got;
  }
  (void)total;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int iterations = argc > 1 ? std::atoi(argv[1]) : 300;
  const unsigned seed = argc > 2 ? unsigned(std::strtoul(argv[2], nullptr, 10)) : 20261228u;
  const char* home = std::getenv("HOME");
  if (home == nullptr) return 2;
  const std::string dir = std::string(home) + "/reader_fuzz";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);

  const std::string wav16 = dir + "/tone16.wav", wav24 = dir + "/tone24.wav";
  if (!Make({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav16, "synth", "0.6", "sine", "440", "sine", "660"}) ||
      !Make({"sox", "-n", "-r", "22050", "-c", "1", "-b", "24", wav24, "synth", "0.4", "sine", "300"}) ||
      !Make({"flac", "-s", "-f", "--tag=TITLE=Fuzz", "--tag=ALBUM=Seeds", "-b", "1152", "-o", dir + "/a.flac", wav16}) ||
      !Make({"flac", "-s", "-f", "--tag=ARTIST=Deep", "-o", dir + "/b.flac", wav24}) ||
      !Make({"oggenc", "-Q", "-c", "TITLE=Fuzz", "-c", "GENRE=13", "-o", dir + "/c.ogg", wav16}) ||
      !Make({"oggenc", "-Q", "-o", dir + "/d.ogg", wav24}) ||
      !Make({"ffmpeg", "-v", "error", "-y", "-i", wav16, "-c:a", "wmav2", "-b:a", "96k", dir + "/f.wma"}))
    return 2;
  {
    SEffectChain main, chains[2];
    for (int e = 0; e < 3; ++e) {
      SEffectEntry entry;
      entry.values[0] = DWORD(e);
      entry.pairs = {1, 2, 3, 4};
      entry.values[3] = 2;
      main.entries.push_back(entry);
    }
    chains[0] = main;
    DWORD equaliser[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const std::vector<BYTE> states[2] = {std::vector<BYTE>(40, 0x5A), std::vector<BYTE>(3, 1)};
    if (!WriteEffectsSetup(sonvera::win32::HostToMappedPath(dir + "/e.afx").c_str(), main, 2, chains, 10, equaliser, 2,
                           states))
      return 2;
  }
  std::vector<std::string> seeds;
  for (const char* name : {"a.flac", "b.flac", "c.ogg", "d.ogg", "e.afx", "f.wma"}) seeds.push_back(ReadFile(dir + "/" + name));

  std::mt19937 random(seed);
  const std::string mutant = dir + "/mutant.bin";
  const std::wstring path = sonvera::win32::HostToMappedPath(mutant);
  int opened = 0;
  for (int i = 0; i < iterations; ++i) {
    const size_t pick = random() % seeds.size();
    if (!WriteFile(mutant, Mutate(random, seeds[pick]))) return 2;
    if (pick == seeds.size() - 1) {
      // Windows Media mutants only go to its reader (FFmpeg is slow to
      // give up on other files).
      // The tag writer's header edit on the mutant's header.
      const std::string bytes = ReadFile(mutant);
      if (bytes.size() >= 30) {
        uint64_t headerSize = 0;
        for (int b = 7; b >= 0; --b) headerSize = (headerSize << 8) | static_cast<unsigned char>(bytes[16 + b]);
        if (headerSize <= bytes.size()) {
          std::vector<BYTE> header(bytes.begin(), bytes.begin() + std::ptrdiff_t(headerSize));
          conversion_detail::SetAsfTextAttributes(header, bytes.size() - headerSize,
                                                  {{"Title", "x"}, {"WM/Genre", "y"}, {"WM/TrackNumber", "4"}});
        }
      }
      CWMA9File wma(path.c_str());
      if (wma.Open(0, FALSE, 0) == 0) {
        ++opened;
        CContentInfo content;
        wma.ReadTags(&content);
        if (!Exercise(wma, random, "WMA")) return 1;
      }
      continue;
    }
    {
      CFlacDecoder flac(path.c_str());
      if (flac.Open(0, FALSE, 0) == 0) {
        ++opened;
        CContentInfo content;
        flac.ReadTags(&content);
        if (!Exercise(flac, random, "FLAC")) return 1;
      }
    }
    {
      COggVorbisFile ogg(path.c_str());
      if (ogg.Open(0, FALSE, 0) == 0) {
        ++opened;
        CContentInfo content;
        ogg.ReadTags(&content);
        if (!Exercise(ogg, random, "Ogg")) return 1;
      }
    }
    {
      SEffectChain main, chains[2];
      DWORD equaliser[10];
      std::vector<BYTE> states[4];
      if (ReadEffectsSetup(path.c_str(), main, 2, chains, 10, equaliser, 4, states)) ++opened;
    }
  }
  std::printf("reader_fuzz: %d iterations, %d mutants opened\n", iterations, opened);
  std::filesystem::remove_all(dir);
  return 0;
}
