// Thumbnails of camera-size JPEGs against libjpeg-turbo's djpeg doing the
// same work: N JPEGs of 4000 x 3000 (ImageMagick's, a different picture in
// each file); each is made into a thumbnail of 160 (the importer's JPEG
// decode at the smallest DCT scale that covers the box, then the fine
// resize), and djpeg decodes each file at 1/8 (what covers the box) to
// /dev/null. djpeg's time includes its process starts; ImageMagick's
// `convert -thumbnail` on the same files is printed beside both.
//
// Run: build/bin/bench_thumbnail [--pictures N] [--runs N] [--box N]

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchTools.h"
#include "images/Thumbnail.h"
#include "platform/win32/files/PathMapping.h"

namespace fs = std::filesystem;

namespace {

// Seconds for every picture's thumbnail; -1 when one is not made.
double MakeAll(const std::vector<std::wstring>& pictures, int box) {
  const auto start = bench::Clock::now();
  for (const std::wstring& picture : pictures) {
    CThumbnail thumbnail;
    if (!thumbnail.LoadPicture(picture, box, 0) || !thumbnail.EnsureSize(box, false)) return -1;
  }
  return bench::Seconds(bench::Clock::now() - start);
}

double BestLoop(const std::vector<std::vector<std::string>>& commands, int runs) {
  double best = -1;
  for (int r = 0; r < runs; ++r) {
    const auto start = bench::Clock::now();
    for (const auto& command : commands)
      if (bench::RunTimed(command) < 0) {
        std::fprintf(stderr, "%s failed on %s\n", command[0].c_str(), command.back().c_str());
        return -1;
      }
    const double t = bench::Seconds(bench::Clock::now() - start);
    if (best < 0 || t < best) best = t;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("SONVERA_HEADLESS", "1", 1);
  const int count = bench::IntOption(argc, argv, "--pictures", 200);
  const int runs = bench::IntOption(argc, argv, "--runs", 3);
  const int box = bench::IntOption(argc, argv, "--box", 160);
  const std::string root = bench::MakeTempFolder("bench-thumbnail");
  if (root.empty()) return 1;
  const std::string base = root + "/base.png";
  if (bench::RunTimed({"convert", "-size", "4000x3000", "plasma:fractal", "-seed", "11", base}) < 0) {
    std::fprintf(stderr, "ImageMagick could not make the picture\n");
    return 1;
  }
  std::vector<std::wstring> pictures;
  std::vector<std::vector<std::string>> djpeg, convert;
  const std::string box2 = std::to_string(box) + "x" + std::to_string(box);
  for (int i = 0; i < count; ++i) {
    const std::string jpeg = root + "/IMG_" + std::to_string(1000 + i) + ".jpg";
    const std::string colour = "rgb(" + std::to_string(i % 256) + "," + std::to_string(i * 7 % 256) + "," +
                               std::to_string(i * 13 % 256) + ")";
    if (bench::RunTimed({"convert", base, "-fill", colour, "-draw", "rectangle 200,200 1800,1400", "-quality", "90",
                         jpeg}) < 0) {
      std::fprintf(stderr, "ImageMagick could not make %s\n", jpeg.c_str());
      return 1;
    }
    pictures.push_back(sonvera::win32::HostToMappedPath(jpeg));
    djpeg.push_back({"djpeg", "-scale", "1/8", "-outfile", "/dev/null", jpeg});
    convert.push_back({"convert", jpeg, "-thumbnail", box2, "null:"});
  }
  double ours = -1;
  for (int r = 0; r < runs; ++r) {
    const double t = MakeAll(pictures, box);
    if (t < 0) {
      std::fprintf(stderr, "a thumbnail was not made\n");
      return 1;
    }
    if (ours < 0 || t < ours) ours = t;
  }
  const double djpegTime = BestLoop(djpeg, runs);
  const double convertTime = BestLoop(convert, 1);
  if (djpegTime < 0 || convertTime < 0) return 1;
  std::printf(
      "thumbnails: %d JPEGs of 4000 x 3000 into %d in %.3f s (%.1f ms each); djpeg -scale 1/8 on the same files "
      "%.3f s, ratio %.2f; convert -thumbnail %.3f s, ratio %.2f\n",
      count, box, ours, 1000.0 * ours / count, djpegTime, djpegTime > 0 ? ours / djpegTime : 0.0, convertTime,
      convertTime > 0 ? ours / convertTime : 0.0);
  fs::remove_all(root);
  return 0;
}
