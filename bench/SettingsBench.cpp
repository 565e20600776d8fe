// Start-up cost of the settings: CDynamicRegistryBase::LoadAll over every
// settings object of the program, from cold files (the ini cache flushed
// and dropped and the file text cache forgotten before each run), with the
// two program ini files holding a value for every setting. It runs on every
// start of the program.
// Baseline: the same two files read from disk and split into a plain
// std::unordered_map by a minimal parser, then one lookup per setting.
// Run: build/bin/bench_settings. Figures are settings per second.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "config/IniFile.h"
#include "config/IniFileReader.h"
#include "config/SettingsEncoding.h"
#include "config/SettingsLibrary.h"
#include "config/SettingsPanorama.h"
#include "config/SettingsPlayer.h"
#include "config/detail/SettingsIni.h"
#include "platform/win32/files/PathMapping.h"

namespace {

// Referenced so that every settings file of the library is linked in.
const void* const kLinked[] = {&g_regSetup_ShowID3TagExplorer, &g_regProxy_Port, &g_regENCODE_FNameMask,
                               &g_regLirumPanorama_X};

struct Fixture {
  std::filesystem::path folder;
  std::wstring user, all;
  std::string userHost, allHost;
  std::vector<std::pair<std::wstring, std::wstring>> names;  // section, key
  INT_PTR count = 0;

  Fixture() {
    folder =
        std::filesystem::temp_directory_path() / ("sonvera-settingsbench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    userHost = (folder / "user.ini").string();
    allHost = (folder / "all.ini").string();
    user = sonvera::win32::HostToMappedPath(userHost);
    all = sonvera::win32::HostToMappedPath(allHost);
    for (const void* anchor : kLinked) benchmark::DoNotOptimize(anchor);
    settings_detail::SetSettingsIniPathsForTesting(user, all);
    // A first start writes every setting into the files.
    CDynamicRegistryBase::LoadAll();
    CDynamicRegistryBase::StoreAll();
    FlushIniCache(true);
    count = CDynamicRegistryBase::GetRegisteredCount();
    for (const std::string& host : {userHost, allHost}) {
      std::printf("%s: %ju bytes\n", host.c_str(), static_cast<uintmax_t>(std::filesystem::file_size(host)));
    }
    std::printf("settings: %ld\n", static_cast<long>(count));
  }
  ~Fixture() {
    settings_detail::SetSettingsIniPathsForTesting(L"", L"");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void Settings_LoadAllFromColdFiles(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    state.PauseTiming();
    FlushIniCache(true);
    ForgetIniFileText(f.user.c_str());
    ForgetIniFileText(f.all.c_str());
    state.ResumeTiming();
    CDynamicRegistryBase::LoadAll();
  }
  state.SetItemsProcessed(state.iterations() * f.count);
}

// Reads UTF-16LE or 8-bit text, good enough for the ASCII files here.
std::unordered_map<std::wstring, std::wstring> SplitFile(const std::string& host) {
  std::ifstream in(host, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::wstring text;
  size_t start = 0, step = 1;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE)
    start = 2, step = 2;
  for (size_t i = start; i < bytes.size(); i += step)
    text += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]));
  std::unordered_map<std::wstring, std::wstring> map;
  std::wstring section;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(L'\n', pos);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    if (!line.empty() && line[0] == L'[') {
      section = line.substr(1, line.find(L']') - 1);
    } else if (size_t eq = line.find(L'='); eq != std::wstring::npos) {
      map[section + L'\1' + line.substr(0, eq)] = line.substr(eq + 1);
    }
    pos = end + 1;
  }
  return map;
}

void Baseline_SplitFilesIntoUnorderedMap(benchmark::State& state) {
  Fixture& f = Shared();
  size_t found = 0;
  for (auto _ : state) {
    auto userMap = SplitFile(f.userHost);
    auto allMap = SplitFile(f.allHost);
    found = userMap.size() + allMap.size();
    std::wstring probe = L"Setup\1ShowID3TagExplorer";
    for (INT_PTR i = 0; i < f.count; ++i) benchmark::DoNotOptimize(userMap.find(probe));
  }
  state.SetItemsProcessed(state.iterations() * f.count);
  state.counters["entries"] = static_cast<double>(found);
}

}  // namespace

BENCHMARK(Settings_LoadAllFromColdFiles)->Unit(benchmark::kMicrosecond);
BENCHMARK(Baseline_SplitFilesIntoUnorderedMap)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
