// The duplicate search by identical content over a generated tree beside
// sha1sum reading the same files: files of a few sizes, a quarter of them
// byte copies of others (so that equal sizes meet and their digests are
// compared). Prints both times and their ratio.
//   bench_duplicate_search [--files N] [--kib K] [--runs R]

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchTools.h"
#include "maintenance/DuplicateFinder.h"
#include "platform/win32/files/PathMapping.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  const int files = bench::IntOption(argc, argv, "--files", 400);
  const int kib = bench::IntOption(argc, argv, "--kib", 256);
  const int runs = std::max(1, bench::IntOption(argc, argv, "--runs", 3));
  const std::string folder = bench::MakeTempFolder("sonvera-duplicates");
  if (folder.empty()) return 1;
  std::mt19937 random(7);
  std::vector<std::string> paths;
  std::vector<std::string> contents;
  for (int i = 0; i < files; ++i) {
    std::string bytes;
    if (i % 4 == 3 && !contents.empty()) {
      bytes = contents[random() % contents.size()];  // a copy
    } else {
      // Four sizes only, so that many files share one and are hashed.
      bytes.resize(static_cast<size_t>(kib) * 1024 + (i % 4) * 4096);
      for (char& c : bytes) c = static_cast<char>(random());
      contents.push_back(bytes);
    }
    const std::string path = folder + "/d" + std::to_string(i % 10) + "/f" + std::to_string(i) + ".mp3";
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    paths.push_back(path);
  }

  double best = -1;
  size_t groups = 0;
  for (int run = 0; run < runs; ++run) {
    const auto start = bench::Clock::now();
    CFileSearchResultDoublet result;
    result.SetMethod(2);
    result.SetMaxResults(files);
    for (const std::string& path : paths) {
      auto* record = new CSearchFileInfo;
      record->AddRef();
      record->SetPathText(sonvera::win32::HostToMappedPath(path).c_str());
      record->SetFileSize(fs::file_size(path));
      result.Add(record);
    }
    groups = result.CollectGroups().size();
    const double seconds = bench::Seconds(bench::Clock::now() - start);
    if (best < 0 || seconds < best) best = seconds;
  }
  std::vector<std::string> sha1sum{"sha1sum"};
  sha1sum.insert(sha1sum.end(), paths.begin(), paths.end());
  const double reference = bench::BestOfRuns(sha1sum, runs);
  std::printf("duplicate search (identical content): %d files of %d KiB, %zu groups: %.3f s\n", files, kib, groups,
              best);
  std::printf("sha1sum of the same files: %.3f s\n", reference);
  if (reference > 0) std::printf("ratio: %.2f\n", best / reference);
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return 0;
}
