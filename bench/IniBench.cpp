// The ini library on a 5 MB file with 100 000 keys (1000 sections of 100),
// generated in a temporary folder: loading it from disk, parsing the kept
// text again, querying every key, and reopening an unchanged cached file.
// Baseline: a plain std::unordered_map filled with (and queried for) the
// same pairs, and the same text split into such a map by a minimal parser.
// Run: build/bin/bench_ini. Figures are keys per second (items_per_second).

#include <benchmark/benchmark.h>

#include <cwchar>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "config/IniFile.h"
#include "config/IniFileReader.h"
#include "platform/win32/files/PathMapping.h"

namespace {

// Compares the ini reader with a plain hash map on one generated data set. Data builds the Fixture
// on first use, and every benchmark then reads the same file path, key lists and text from it
// without changing them. The reader rows differ in what they repeat per iteration: disk load,
// parse and query, parse and query, or query alone. QueryAll is the common query pass and also
// checks that the right data came back.
constexpr int kSections = 1000;
constexpr int kKeysPerSection = 100;
constexpr int kKeys = kSections * kKeysPerSection;

struct Fixture {
  std::wstring path;
  // For example, keys[250] is Key_2_50 and belongs to sections[2].
  std::vector<std::wstring> sections, keys, values;  // keys[i] lives in sections[i / kKeysPerSection]
  std::wstring text;

  Fixture() {
    folder = std::filesystem::temp_directory_path() / ("sonvera-inibench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    std::string bytes;
    bytes.reserve(5500000);
    for (int s = 0; s < kSections; ++s) {
      std::string section = "Section_" + std::to_string(s);
      bytes += "[" + section + "]\r\n";
      // Widening character by character is correct because the generated names are plain ASCII;
      // the same holds for the keys, values and text below.
      sections.emplace_back(section.begin(), section.end());
      for (int k = 0; k < kKeysPerSection; ++k) {
        std::string key = "Key_" + std::to_string(s) + "_" + std::to_string(k);
        // 7919 is larger than the number of keys per section, so no two keys share a value.
        // Section 2, key 5 gives 2 * 7919 + 5 = 15843; the largest, 7911180, is far within int.
        std::string value = "value " + std::to_string(s * 7919 + k) + " padding text of the entry";
        bytes += key + "=" + value + "\r\n";
        keys.emplace_back(key.begin(), key.end());
        values.emplace_back(value.begin(), value.end());
      }
      bytes += "\r\n";
    }
    text.assign(bytes.begin(), bytes.end());
    auto file = folder / "big.ini";
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // benchmark opens it.
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    path = sonvera::win32::HostToMappedPath(file.string());
    std::printf("ini file: %zu bytes, %d keys\n", bytes.size(), kKeys);
  }
  ~Fixture() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::filesystem::path folder;
};

Fixture& Data() {
  // Built by the first benchmark that asks, ahead of its timed loop; its destructor removes the
  // folder at program exit.
  static Fixture fixture;
  return fixture;
}

void QueryAll(COVIniFileReader& reader, benchmark::State& state) {
  Fixture& d = Data();
  wchar_t buffer[128];
  for (int i = 0; i < kKeys; ++i) {
    reader.GetString(d.sections[static_cast<size_t>(i / kKeysPerSection)].c_str(), d.keys[static_cast<size_t>(i)].c_str(),
                     L"", buffer, 128);
    benchmark::DoNotOptimize(buffer[0]);
  }
  // The buffer holds the answer to the last query, so it is compared with the last value. That one
  // is 39 characters long and fits the 128-character buffer.
  if (wcscmp(buffer, d.values.back().c_str()) != 0) state.SkipWithError("wrong value read");
}

void Ini_LoadFromDiskAndQuery(benchmark::State& state) {
  Fixture& d = Data();
  for (auto _ : state) {
    // Drops the text kept from an earlier load, so that every pass goes back to the disk; without
    // it this row would measure the same as the next one.
    ForgetIniFileText(d.path.c_str());
    COVIniFileReader reader;
    if (!reader.LoadFromFile(d.path.c_str())) state.SkipWithError("load failed");
    QueryAll(reader, state);
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}

void Ini_ParseKeptTextAndQuery(benchmark::State& state) {
  Fixture& d = Data();
  { COVIniFileReader warm; warm.LoadFromFile(d.path.c_str()); }
  for (auto _ : state) {
    // A new reader each pass makes the parse part of the figure, while the text kept by the
    // warm-up load spares the disk.
    COVIniFileReader reader;
    if (!reader.LoadFromFile(d.path.c_str())) state.SkipWithError("load failed");
    QueryAll(reader, state);
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}

void Ini_QueryLoaded(benchmark::State& state) {
  Fixture& d = Data();
  COVIniFileReader reader;
  // Loaded once outside the loop, so only the queries are timed.
  reader.LoadFromFile(d.path.c_str());
  for (auto _ : state) QueryAll(reader, state);
  state.SetItemsProcessed(state.iterations() * kKeys);
}

// An unchanged file opened again while its content is cached: no read, no
// parse, one lookup.
void Ini_ReopenCachedFile(benchmark::State& state) {
  Fixture& d = Data();
  // Stays open for the whole loop and pins the content; the short-lived objects below then find it
  // cached each time.
  COVIniFile keep(d.path.c_str(), OVINI_PIN);
  for (auto _ : state) {
    COVIniFile ini(d.path.c_str());
    benchmark::DoNotOptimize(ini.GetInt(L"Section_999", L"Key_999_99", 0));
  }
  // One lookup per pass, so items are not multiplied by kKeys as in the other rows.
  state.SetItemsProcessed(state.iterations());
}

void Baseline_UnorderedMapFillAndQuery(benchmark::State& state) {
  Fixture& d = Data();
  for (auto _ : state) {
    std::unordered_map<std::wstring, std::wstring> map;
    // The \x1 between section and key occurs in neither, so pairs such as "a" + "bc" and "ab" +
    // "c" cannot collide. Joining the strings is part of the measured cost, here and in the
    // lookups.
    for (int i = 0; i < kKeys; ++i)
      map.emplace(d.sections[static_cast<size_t>(i / kKeysPerSection)] + L'\x1' + d.keys[static_cast<size_t>(i)],
                  d.values[static_cast<size_t>(i)]);
    for (int i = 0; i < kKeys; ++i)
      benchmark::DoNotOptimize(
          map.find(d.sections[static_cast<size_t>(i / kKeysPerSection)] + L'\x1' + d.keys[static_cast<size_t>(i)]));
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}

void Baseline_SplitTextIntoUnorderedMap(benchmark::State& state) {
  Fixture& d = Data();
  for (auto _ : state) {
    std::unordered_map<std::wstring, std::wstring> map;
    std::wstring section;
    size_t pos = 0;
    while (pos < d.text.size()) {
      size_t end = d.text.find(L"\r\n", pos);
      if (end == std::wstring::npos) end = d.text.size();
      // Skips the empty line that follows each section.
      if (end > pos) {
        if (d.text[pos] == L'[') {
          // The length leaves out both brackets: "[Section_0]" has 11 characters, and 9 are copied
          // from the second one on.
          section.assign(d.text, pos + 1, end - pos - 2);
        } else {
          // The first equals sign divides the line. This relies on every line that is neither
          // empty nor a section header having one, which holds for the generated text.
          size_t eq = d.text.find(L'=', pos);
          map.emplace(section + L'\x1' + d.text.substr(pos, eq - pos), d.text.substr(eq + 1, end - eq - 1));
        }
      }
      // Steps over the two-character line end; after the last line this reaches the end of the
      // text and stops the loop.
      pos = end + 2;
    }
    benchmark::DoNotOptimize(map.size());
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}

}  // namespace

BENCHMARK(Ini_LoadFromDiskAndQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(Ini_ParseKeptTextAndQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(Ini_QueryLoaded)->Unit(benchmark::kMillisecond);
// Keeps the default unit of nanoseconds, since a pass is one open and one lookup rather than
// 100,000 keys.
BENCHMARK(Ini_ReopenCachedFile);
BENCHMARK(Baseline_UnorderedMapFillAndQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(Baseline_SplitTextIntoUnorderedMap)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
