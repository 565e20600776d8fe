// The cover cache loading JPEG covers against djpeg decoding the same files:
// N folders, each with one track name and a "folder.jpg" of 500 x 500
// (ImageMagick's, a different picture in each folder); the cache, new and
// empty, is asked for each track's cover (read, decoded, kept fitted into the
// cover size), djpeg decodes each file to /dev/null. djpeg's time includes
// its process starts.
//
// Run: build/bin/bench_covercache [--covers N] [--runs N]

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchTools.h"
#include "images/CoverCache.h"
#include "images/OVC3Manager.h"
#include "platform/win32/files/PathMapping.h"

namespace fs = std::filesystem;

namespace {

// Seconds the new cache takes for every track's cover; -1 when one is missing.
double LoadAll(const std::vector<std::wstring>& tracks) {
  CCoverCache::DestroyInstance();
  COVC3Manager::ResetInstance();
  const auto start = bench::Clock::now();
  for (const std::wstring& track : tracks) {
    CoverItemPtr item;
    if (!CCoverCache::GetInstance()->GetCoverItemForPath(track, 0, item) || !item || !item->HasBitmap()) return -1;
  }
  return bench::Seconds(bench::Clock::now() - start);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("SONVERA_HEADLESS", "1", 1);
  const int covers = bench::IntOption(argc, argv, "--covers", 1000);
  const int runs = bench::IntOption(argc, argv, "--runs", 3);
  const std::string root = bench::MakeTempFolder("bench-covercache");
  if (root.empty()) return 1;
  // One picture, then each folder's copy with a square of its own colour.
  const std::string base = root + "/base.png";
  if (bench::RunTimed({"convert", "-size", "500x500", "plasma:fractal", "-seed", "7", base}) < 0) {
    std::fprintf(stderr, "ImageMagick could not make the picture\n");
    return 1;
  }
  std::vector<std::wstring> tracks;
  std::vector<std::string> jpegs;
  for (int i = 0; i < covers; ++i) {
    const fs::path folder = fs::path(root) / ("album" + std::to_string(i));
    fs::create_directories(folder);
    const std::string jpeg = (folder / "folder.jpg").string();
    const std::string colour = "rgb(" + std::to_string(i % 256) + "," + std::to_string(i * 7 % 256) + "," +
                               std::to_string(i * 13 % 256) + ")";
    if (bench::RunTimed({"convert", base, "-fill", colour, "-draw", "rectangle 20,20 180,180", "-quality", "85",
                         jpeg}) < 0) {
      std::fprintf(stderr, "ImageMagick could not make %s\n", jpeg.c_str());
      return 1;
    }
    jpegs.push_back(jpeg);
    // The folder picture is the cover of the folder's audio files.
    const fs::path track = folder / "01 Titel.mp3";
    std::FILE* made = std::fopen(track.c_str(), "wb");
    if (made != nullptr) std::fclose(made);
    tracks.push_back(sonvera::win32::HostToMappedPath(track.string()));
  }
  double ours = -1;
  for (int r = 0; r < runs; ++r) {
    const double t = LoadAll(tracks);
    if (t < 0) {
      std::fprintf(stderr, "the cache found no cover for a track\n");
      return 1;
    }
    if (ours < 0 || t < ours) ours = t;
  }
  CCoverCache::DestroyInstance();
  double djpeg = -1;
  for (int r = 0; r < runs; ++r) {
    const auto start = bench::Clock::now();
    for (const std::string& jpeg : jpegs)
      if (bench::RunTimed({"djpeg", "-outfile", "/dev/null", jpeg}) < 0) {
        std::fprintf(stderr, "djpeg failed on %s\n", jpeg.c_str());
        return 1;
      }
    const double t = bench::Seconds(bench::Clock::now() - start);
    if (djpeg < 0 || t < djpeg) djpeg = t;
  }
  std::printf("cover cache: %d JPEG covers of 500 x 500 loaded in %.3f s, djpeg on the same files %.3f s, ratio %.2f\n",
              covers, ours, djpeg, djpeg > 0 ? ours / djpeg : 0.0);
  fs::remove_all(root);
  return 0;
}
