// The video frame's building blocks at 640x480, 1280x720 and 1920x1080: a
// 12-megapixel picture brought down to the frame by the image scaler, a
// two-layer mix and a cross-fade of two frames, one colour effect, the fire
// and a warp, each timed per frame, beside ffmpeg (-threads 1) doing the
// same to the same frames: scale (area) for the picture, blend for the mix
// and the cross-fade, lutrgb with the same gamma for the colour effect,
// remap through the warp's own maps for the warp, and for the fire (which
// ffmpeg has no filter for) the blend of a layer over the frame that the
// flames amount to. The ratio of each pair is printed (goal: within twice
// ffmpeg's time). ffmpeg's time of only reading its inputs is subtracted
// from its runs.
//
//   bench_videocompose [--frames N]

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchTools.h"
#include "platform/win32/gdi/GdiTypes.h"
#include "video/PackedPicture.h"
#include "video/VideoImageScaler.h"
#include "visuals/effects/ColorEffects.h"
#include "visuals/effects/FireEffect.h"
#include "visuals/effects/IplEffects.h"
#include "visuals/effects/WarpEffects.h"
#include "visuals/effects/WarpMaps.h"
#include "visuals/pictures/LayerMixer.h"

namespace {

int Stride(int width) { return (width * 3 + 3) & ~3; }

// A packed 24-bit picture with a smooth pattern (seeded differently).
BITMAPINFOHEADER* MakePicture(int width, int height, int seed) {
  BITMAPINFOHEADER* picture = nullptr;
  if (CreatePackedPicture(&picture, width, height, 24) == 0 || picture == nullptr) return nullptr;
  BYTE* pixels = PackedPicturePixels(picture);
  const int stride = Stride(width);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      BYTE* p = pixels + static_cast<size_t>(y) * stride + x * 3;
      p[0] = static_cast<BYTE>((x * 7 + seed) & 0xFF);
      p[1] = static_cast<BYTE>((y * 5 + seed * 3) & 0xFF);
      p[2] = static_cast<BYTE>(((x + y) * 3 + seed * 7) & 0xFF);
    }
  return picture;
}

// A binary PPM of a packed bottom-up picture.
bool WritePpm(const std::string& path, const BITMAPINFOHEADER* picture) {
  std::ofstream out(path, std::ios::binary);
  const int width = picture->biWidth, height = picture->biHeight, stride = Stride(width);
  out << "P6\n" << width << " " << height << "\n255\n";
  const BYTE* pixels = reinterpret_cast<const BYTE*>(picture) + sizeof(BITMAPINFOHEADER);
  std::vector<char> row(static_cast<size_t>(width) * 3);
  for (int y = height - 1; y >= 0; --y) {
    const BYTE* p = pixels + static_cast<size_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      row[x * 3] = static_cast<char>(p[x * 3 + 2]);
      row[x * 3 + 1] = static_cast<char>(p[x * 3 + 1]);
      row[x * 3 + 2] = static_cast<char>(p[x * 3]);
    }
    out.write(row.data(), static_cast<std::streamsize>(row.size()));
  }
  return static_cast<bool>(out);
}

// A 16-bit PGM (ffmpeg reads it as gray16) of the nearest source column
// (or row) of each pixel of a warp map, top row first like the PPMs.
bool WriteMapPgm(const std::string& path, CIplEffectMaps& map, bool columns) {
  const int width = map.GetWidth(), height = map.GetHeight();
  std::ofstream out(path, std::ios::binary);
  out << "P5\n" << width << " " << height << "\n65535\n";
  std::vector<char> row(static_cast<size_t>(width) * 2);
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const float v = columns ? map.X(x, y) : static_cast<float>(height - 1) - map.Y(x, y);
      const int limit = columns ? width - 1 : height - 1;
      const int n = std::clamp(static_cast<int>(v + 0.5f), 0, limit);
      row[x * 2] = static_cast<char>(n >> 8);
      row[x * 2 + 1] = static_cast<char>(n & 0xFF);
    }
    out.write(row.data(), static_cast<std::streamsize>(row.size()));
  }
  return static_cast<bool>(out);
}

template <typename F>
double MsPerFrame(int frames, F step) {
  step(0);  // warm
  const auto start = bench::Clock::now();
  for (int i = 0; i < frames; ++i) step(i);
  return bench::Seconds(bench::Clock::now() - start) * 1000.0 / frames;
}

// ffmpeg's time per frame for a filter graph over looped inputs, less the
// time of the same inputs passed through untouched.
double FfmpegMsPerFrame(const std::vector<std::string>& inputs, const std::string& graph, const std::string& plain,
                        int frames) {
  // Each input is read and decoded once and repeated from memory by the
  // loop filter, so the runs time the filters and not the file decoding.
  auto run = [&](std::string g) {
    std::vector<std::string> args = {"ffmpeg", "-v", "error", "-threads", "1", "-filter_threads", "1",
                                     "-filter_complex_threads", "1"};
    std::string loops;
    for (size_t i = 0; i < inputs.size(); ++i) {
      args.insert(args.end(), {"-i", inputs[i]});
      const std::string from = "[" + std::to_string(i) + "]", to = "[in" + std::to_string(i) + "]";
      loops += from + "loop=loop=-1:size=1:start=0" + to + ";";
      for (size_t at = g.find(from); at != std::string::npos; at = g.find(from, at + to.size())) g.replace(at, from.size(), to);
    }
    args.insert(args.end(), {"-filter_complex", loops + g, "-frames:v", std::to_string(frames), "-f", "null", "-"});
    return bench::BestOfRuns(args, 3);
  };
  const double full = run(graph), base = run(plain);
  if (full < 0 || base < 0) return -1;
  return std::max(full - base, 1e-6) * 1000.0 / frames;
}

void Row(const char* what, double ours, double theirs) {
  if (theirs > 0)
    std::printf("  %-34s %8.3f ms  ffmpeg %8.3f ms  ratio %5.2f\n", what, ours, theirs, ours / theirs);
  else
    std::printf("  %-34s %8.3f ms\n", what, ours);
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = bench::IntOption(argc, argv, "--frames", 20);
  const std::string folder = bench::MakeTempFolder("videocompose");
  if (folder.empty()) return 1;
  std::unique_ptr<BITMAPINFOHEADER, void (*)(BITMAPINFOHEADER*)> big(MakePicture(4000, 3000, 1),
                                                                      &ReleasePackedPicture);
  if (!big || !WritePpm(folder + "/big.ppm", big.get())) return 1;
  VidEffIplGroup() = new CVidGroupIpl;
  const struct {
    int width, height;
  } sizes[] = {{640, 480}, {1280, 720}, {1920, 1080}};
  for (const auto& size : sizes) {
    const int w = size.width, h = size.height;
    std::printf("%dx%d (%d frames)\n", w, h, frames);
    auto free = &ReleasePackedPicture;
    std::unique_ptr<BITMAPINFOHEADER, void (*)(BITMAPINFOHEADER*)> frame(MakePicture(w, h, 0), free);
    std::unique_ptr<BITMAPINFOHEADER, void (*)(BITMAPINFOHEADER*)> a(MakePicture(w, h, 2), free);
    std::unique_ptr<BITMAPINFOHEADER, void (*)(BITMAPINFOHEADER*)> b(MakePicture(w, h, 3), free);
    if (!frame || !a || !b) return 1;
    const std::string aPath = folder + "/a.ppm", bPath = folder + "/b.ppm";
    WritePpm(aPath, a.get());
    WritePpm(bPath, b.get());
    BYTE* pixels = PackedPicturePixels(frame.get());
    const size_t bytes = static_cast<size_t>(Stride(w)) * h;
    const std::string box = std::to_string(w) + ":" + std::to_string(h);

    // The slide's picture: 12 megapixels down to the frame, aspect kept.
    const double scale = MsPerFrame(frames, [&](int) {
      CVideoImageScaler scaler(frame.get(), big.get());
      scaler.m_allowFastReduction = 1;
      scaler.Scale();
    });
    const double ffScale = FfmpegMsPerFrame({folder + "/big.ppm"},
                                            "[0]scale=" + box + ":force_original_aspect_ratio=decrease:flags=area,"
                                            "pad=" + box + ":-1:-1,format=bgr24",
                                            "[0]null", std::max(4, frames / 4));
    Row("12 MP picture into the frame", scale, ffScale);

    // Two layers mixed half and half, and a cross-fade step by step.
    std::memcpy(pixels, PackedPicturePixels(a.get()), bytes);
    const double mix = MsPerFrame(frames, [&](int) { CFadeMix(128).Mix(pixels, PackedPicturePixels(b.get()), w, h); });
    const double ffBlend = FfmpegMsPerFrame(
        {aPath, bPath}, "[0]format=gbrp[x];[1]format=gbrp[y];[x][y]blend=all_mode=normal:all_opacity=0.5,format=bgr24",
        "[1]nullsink;[0]format=bgr24", frames);
    Row("two-layer mix", mix, ffBlend);
    CFadeMixCrossfade crossfade;
    const double fade = MsPerFrame(frames, [&](int i) {
      crossfade.Blend(pixels, PackedPicturePixels(b.get()), w, h, 255 - (i * 255) / std::max(1, frames));
    });
    Row("cross-fade", fade, ffBlend);

    // One effect, the fire and a warp on the frame.
    VidEffDesc desc;
    CGammaCorrect gamma(desc, 0);
    const double effect =
        MsPerFrame(frames, [&](int) { gamma.Apply(pixels, static_cast<int>(bytes), w, h, 0, nullptr); });
    // A table per channel as the effect's; ffmpeg's time does not depend on the value.
    const std::string lut = "gammaval(0.8)";
    const double ffGamma = FfmpegMsPerFrame({aPath}, "[0]format=bgr24,lutrgb=r=" + lut + ":g=" + lut + ":b=" + lut,
                                            "[0]format=bgr24", frames);
    Row("colour effect (gamma)", effect, ffGamma);
    CFireEffect fire(2, desc, L"", 1);
    const double burn =
        MsPerFrame(frames, [&](int) { fire.Apply(pixels, static_cast<int>(bytes), w, h, 0, nullptr); });
    Row("fire (ffmpeg: blend of a layer)", burn, ffBlend);
    CRemapEffects warp(desc, &WarpMaps::Whirlpool(), 40);
    // The warp runs inside the image-library group's frame, as in a chain.
    const double warped = MsPerFrame(frames, [&](int) {
      VidEffIplGroup()->Begin(pixels, static_cast<int>(bytes), w, h, 0, nullptr, nullptr);
      warp.Apply(pixels, static_cast<int>(bytes), w, h, 0, nullptr);
      VidEffIplGroup()->End();
    });
    const std::string xPath = folder + "/x.pgm", yPath = folder + "/y.pgm";
    double ffWarp = -1;
    if (WriteMapPgm(xPath, WarpMaps::Whirlpool(), true) && WriteMapPgm(yPath, WarpMaps::Whirlpool(), false))
      ffWarp = FfmpegMsPerFrame({aPath, xPath, yPath}, "[0]format=bgr24[s];[s][1][2]remap",
                                "[1]nullsink;[2]nullsink;[0]format=bgr24", frames);
    Row("warp (whirlpool; ffmpeg: remap)", warped, ffWarp);
    const double total = scale + mix + fade + effect + burn + warped;
    const double ffTotal = ffScale > 0 && ffBlend > 0 ? ffScale + 2 * ffBlend : -1;
    Row("scale, mix and cross-fade together", scale + mix + fade, ffTotal);
    std::printf("  all steps of a frame               %8.3f ms\n", total);
  }
  delete VidEffIplGroup();
  VidEffIplGroup() = nullptr;
  bench::RunTimed({"rm", "-rf", folder});
  return 0;
}
