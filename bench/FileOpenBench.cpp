// Opening, reading and closing every file of a folder through the Win32
// file layer, for a folder of 1 000 and one of 5 000 files, as a library
// scan does; beside it bare POSIX open/read/close of the same files. A
// second pair of figures is the per-file look-up a scan makes besides the
// open: FindFirstFileW on the file's exact name, its attributes, and the
// volume information and drive type of its drive.
//
// Run: build/bin/bench_fileopen. Figures are files per second
// (items_per_second). The layer should stay flat in folder size: the
// 5 000-file folder within 1.2x of the 1 000-file folder per file.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/win32/base/Handles.h"
#include "platform/win32/files/Files.h"
#include "platform/win32/files/Volumes.h"

namespace {

struct Folder {
  std::vector<std::wstring> windows;
  std::vector<std::string> host;
};

struct Fixture {
  std::filesystem::path root;
  Folder small, large;
  Fixture() {
    root = std::filesystem::temp_directory_path() / ("sonvera-fileopen-" + std::to_string(std::random_device{}()));
    Make(small, "f1000", 1000);
    Make(large, "f5000", 5000);
  }
  ~Fixture() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  void Make(Folder& f, const std::string& name, int count) {
    std::filesystem::path dir = root / name;
    std::filesystem::create_directories(dir);
    std::string content(4096, 'x');
    for (int i = 0; i < count; ++i) {
      std::filesystem::path p = dir / ("Track " + std::to_string(i) + ".mp3");
      std::ofstream(p, std::ios::binary) << content;
      f.host.push_back(p.string());
      f.windows.push_back(sonvera::win32::HostToMappedPath(p.string()));
    }
  }
  const Folder& Of(int64_t count) const { return count == 1000 ? small : large; }
};

Fixture& Files() {
  static Fixture* f = new Fixture;
  return *f;
}

void BM_LayerOpenReadClose(benchmark::State& state) {
  const Folder& f = Files().Of(state.range(0));
  char buffer[4096];
  size_t i = 0;
  for (auto _ : state) {
    const std::wstring& path = f.windows[i++ % f.windows.size()];
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      state.SkipWithError("CreateFileW failed");
      break;
    }
    DWORD got = 0;
    ReadFile(h, buffer, sizeof buffer, &got, nullptr);
    benchmark::DoNotOptimize(got);
    CloseHandle(h);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_PosixOpenReadClose(benchmark::State& state) {
  const Folder& f = Files().Of(state.range(0));
  char buffer[4096];
  size_t i = 0;
  for (auto _ : state) {
    const std::string& path = f.host[i++ % f.host.size()];
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      state.SkipWithError("open failed");
      break;
    }
    benchmark::DoNotOptimize(read(fd, buffer, sizeof buffer));
    close(fd);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_LayerScanLookup(benchmark::State& state) {
  const Folder& f = Files().Of(state.range(0));
  size_t i = 0;
  for (auto _ : state) {
    const std::wstring& path = f.windows[i++ % f.windows.size()];
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(path.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
      state.SkipWithError("FindFirstFileW failed");
      break;
    }
    FindClose(find);
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &attributes);
    wchar_t root[4] = {path[0], L':', L'\\', 0};
    wchar_t name[MAX_PATH + 1], fs[MAX_PATH + 1];
    DWORD serial = 0;
    GetVolumeInformationW(root, name, MAX_PATH + 1, &serial, nullptr, nullptr, fs, MAX_PATH + 1);
    benchmark::DoNotOptimize(GetDriveTypeW(root));
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_PosixScanLookup(benchmark::State& state) {
  const Folder& f = Files().Of(state.range(0));
  size_t i = 0;
  for (auto _ : state) {
    struct stat st;
    benchmark::DoNotOptimize(stat(f.host[i++ % f.host.size()].c_str(), &st));
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_LayerOpenReadClose)->Arg(1000)->Arg(5000);
BENCHMARK(BM_PosixOpenReadClose)->Arg(1000)->Arg(5000);
BENCHMARK(BM_LayerScanLookup)->Arg(1000)->Arg(5000);
BENCHMARK(BM_PosixScanLookup)->Arg(1000)->Arg(5000);

}  // namespace

BENCHMARK_MAIN();
