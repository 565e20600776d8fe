// Fuzz target of the effect settings files (".afx", RIFF form "AUFX"): the
// input is written as a file and read; what reads is written again and read
// back, and must come back the same (chains, pairs, equaliser positions).
// The reader must stay inside the file's chunks and bound its counts (the
// sanitizers watch).

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "effects/EffectSettingsFile.h"
#include "effects/ParamRecords.h"
#include "media/tests/FuzzMain.h"
#include "platform/win32/files/PathMapping.h"

namespace {

std::string Folder() {
  const char* root = std::getenv("SONVERA_TEST_ROOT");
  const std::string folder = std::string(root && *root ? root : "/tmp") + "/afx_fuzz";
  std::filesystem::create_directories(folder);
  return folder;
}

std::wstring Mapped(const std::string& host) { return sonvera::win32::HostToMappedPath(host); }

void WriteBytes(const std::string& path, const unsigned char* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

AudioParamRecordSet* MakeSet(int records, int pairs) {
  auto* set = new AudioParamRecordSet;
  set->count = records;
  set->records = new AudioParamRecord[records];
  for (int i = 0; i < records; ++i) {
    AudioParamRecord& r = set->records[i];
    r.position = i;
    r.effectId = 41 + i;
    r.switches = i & 3;
    r.count = pairs;
    r.pairs = new uint32_t[2 * pairs];
    for (int j = 0; j < 2 * pairs; ++j) r.pairs[j] = j % 2 ? 0x40000000u * unsigned(j) : 0x10000000u | unsigned(j);
  }
  return set;
}

bool SameSet(const AudioParamRecordSet* a, const AudioParamRecordSet* b) {
  const int na = a ? a->count : 0, nb = b ? b->count : 0;
  if (na != nb) return false;
  for (int i = 0; i < na; ++i) {
    const AudioParamRecord &x = a->records[i], &y = b->records[i];
    if (x.position != y.position || x.effectId != y.effectId || x.switches != y.switches || x.count != y.count)
      return false;
    for (int j = 0; j < 2 * x.count; ++j)
      if (x.pairs[j] != y.pairs[j]) return false;
  }
  return true;
}

}  // namespace

std::vector<std::vector<unsigned char>> FuzzSeeds() {
  const std::string path = Folder() + "/seed.afx";
  CAudioFxContent content;
  content.master = MakeSet(4, 6);
  content.further[0] = MakeSet(1, 2);
  content.eqPositions[3] = 100;
  content.states[0] = {'S', 'T', 'D', 'X', 1, 2, 3, 4, 5};
  if (!SaveAudioFxFile(Mapped(path).c_str(), content)) std::abort();
  FreeAudioFxContent(content);
  std::ifstream in(path, std::ios::binary);
  return {std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())};
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  // How many inputs read as settings (and went round the writer).
  static long loaded = [] {
    std::atexit([] { std::printf("%ld of them read as settings and came back the same\n", loaded); });
    return 0L;
  }();
  static const std::string input = Folder() + "/input.afx", again = Folder() + "/again.afx";
  WriteBytes(input, data, size);
  CAudioFxContent content;
  if (LoadAudioFxFile(Mapped(input).c_str(), content)) {
    // What was read is written whole and reads back the same.
    if (!SaveAudioFxFile(Mapped(again).c_str(), content)) std::abort();
    CAudioFxContent back;
    if (!LoadAudioFxFile(Mapped(again).c_str(), back)) std::abort();
    if (!SameSet(content.master, back.master) || !SameSet(content.further[0], back.further[0]) ||
        !SameSet(content.further[1], back.further[1]))
      std::abort();
    for (int i = 0; i < kAfxEqualiserBands; ++i)
      if (content.eqPositions[i] != back.eqPositions[i]) std::abort();
    FreeAudioFxContent(back);
    ++loaded;
  }
  FreeAudioFxContent(content);
  return 0;
}
