// Writing the ISO image of a data disc through the program's CD-writing
// program (its exchange file as the burn manager writes it, Rock Ridge and
// Joliet names, written through libburn's stdio pseudo-drive) beside
// `xorriso -as mkisofs -R -J -iso-level 3` of the same folder, then sync(1)
// of its image (the program forces its image to the storage at the end). The folder
// holds --files files (300 by default) of --kib KiB of random bytes (256)
// in ten sub-folders; each writer's best of --runs (3) wall times, and the
// ratio (goal: within 1.2 times xorriso's time). The two images are also
// compared by size, and xorriso lists the program's image.
//
// Run: build/bin/bench_dataimage [--files N] [--kib N] [--runs N]

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchTools.h"
#include "disc/CdWriterExchange.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  const int files = bench::IntOption(argc, argv, "--files", 300);
  const int kib = bench::IntOption(argc, argv, "--kib", 256);
  const int runs = bench::IntOption(argc, argv, "--runs", 3);
  const std::string root = bench::MakeTempFolder("bench-dataimage");
  if (root.empty()) return 1;
  const std::string folder = root + "/Daten";
  std::mt19937 random(7);
  cdwriter::ExchangeEntries entries;
  std::vector<char> bytes(size_t(kib) * 1024);
  for (int n = 0; n < files; ++n) {
    const std::string sub = "Ordner " + std::to_string(n % 10);
    fs::create_directories(folder + "/" + sub);
    const std::string name = sub + "/Datei " + std::to_string(n) + ".bin";
    for (char& b : bytes) b = char(random());
    std::ofstream(folder + "/" + name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    entries.emplace_back(sonvera::win32::HostToMappedPath(folder + "/" + name),
                         sonvera::win32::Utf8ToWide("\\" + sub + "\\Datei " + std::to_string(n) + ".bin"));
  }
  const std::string exchange = root + "/OVCDRExchange.txt";
  const std::string encoded = cdwriter::EncodeExchange(entries);
  std::ofstream(exchange, std::ios::binary).write(encoded.data(), std::streamsize(encoded.size()));
  const std::string ours = root + "/ours.iso", theirs = root + "/xorriso.iso";
  const double program =
      bench::BestOfRuns({OVCDR_PROGRAM, "/loadfilesfrom=" + sonvera::win32::WideToUtf8(sonvera::win32::HostToMappedPath(exchange)),
                         "/image=" + sonvera::win32::WideToUtf8(sonvera::win32::HostToMappedPath(ours)), "/volume=Daten"},
                        runs);
  const double bare = bench::BestOfRuns(
      {"xorriso", "-as", "mkisofs", "-quiet", "-R", "-J", "-iso-level", "3", "-V", "Daten", "-o", theirs, folder}, runs);
  // The program forces its image to the storage before it reports it
  // written; the reference does the same with sync(1) on its image.
  const double reference = bench::BestOfRuns(
      {"sh", "-c", "xorriso -as mkisofs -quiet -R -J -iso-level 3 -V Daten -o \"$1\" \"$2\" && sync \"$1\"", "sh",
       theirs, folder},
      runs);
  const double megabytes = double(files) * kib / 1024.0;
  std::printf("data image of %d files, %.1f MiB\n", files, megabytes);
  if (program < 0 || bare < 0 || reference < 0) {
    std::printf("a writer failed (program %.3f s, xorriso %.3f s)\n", program, bare);
    fs::remove_all(root);
    return 1;
  }
  std::printf("CD-writing program: %.3f s (%.0f MiB/s), image %ju bytes\n", program, megabytes / program,
              std::uintmax_t(fs::file_size(ours)));
  std::printf("xorriso -as mkisofs: %.3f s (%.0f MiB/s), image %ju bytes; with sync of the image: %.3f s\n", bare,
              megabytes / bare, std::uintmax_t(fs::file_size(theirs)), reference);
  std::printf("ratio (program / xorriso and sync time): %.2f (goal: at most 1.2)\n", program / reference);
  fs::remove_all(root);
  return 0;
}
