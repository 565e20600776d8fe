// The pictures of ffmpeg-made clips for positions: each picture of a clip
// has its own grey level, and the picture given for a position is the one
// ffmpeg itself decodes for that position's index (its centre pixel, as
// bgr24); seeking back, the end, and files that are missing, damaged or
// without a video stream refused.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "video/PackedPicture.h"
#include "video/VideoFrames.h"

namespace {

using sonvera::testing::RunTool;

std::string Root(const std::string& name) { return sonvera::testing::TestRoot() + "/" + name; }

constexpr int kWidth = 64, kHeight = 48;

// A clip of `seconds` at `fps` whose picture n is grey level 8 + 9 n.
std::string MakeClip(const std::string& name, const std::string& codec, int fps, int seconds,
                     const std::string& pixelFormat = "yuv420p") {
  const std::string path = Root(name);
  const auto r = RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                          "color=c=black:s=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                              ":r=" + std::to_string(fps) + ":d=" + std::to_string(seconds),
                          "-vf", "geq=lum='8+9*N':cb=128:cr=128", "-pix_fmt", pixelFormat, "-c:v", codec, "-q:v", "1",
                          path});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return path;
}

// ffmpeg's own centre pixel (b, g, r) of picture `index`.
std::vector<int> ReferencePixel(const std::string& clip, int64_t index) {
  const auto r = RunTool({"ffmpeg", "-v", "error", "-i", clip, "-vf", "select=eq(n\\," + std::to_string(index) + ")",
                          "-vsync", "0", "-frames:v", "1", "-pix_fmt", "bgr24", "-f", "rawvideo", "-"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const size_t at = (size_t(kHeight / 2) * kWidth + kWidth / 2) * 3;
  if (r.out.size() < at + 3) {
    ADD_FAILURE() << "no picture " << index << " from ffmpeg";
    return {-1, -1, -1};
  }
  return {uint8_t(r.out[at]), uint8_t(r.out[at + 1]), uint8_t(r.out[at + 2])};
}

// Our centre pixel (bottom-up rows).
std::vector<int> CentrePixel(BITMAPINFOHEADER* picture) {
  const uint32_t stride = PackedPictureStride(kWidth, 24);
  const BYTE* row = PackedPicturePixels(picture) + size_t(kHeight - 1 - kHeight / 2) * stride;
  const BYTE* p = row + (kWidth / 2) * 3;
  return {p[0], p[1], p[2]};
}

void ExpectNearPixel(const std::vector<int>& ours, const std::vector<int>& theirs, double ms) {
  ASSERT_EQ(ours.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(ours[size_t(i)], theirs[size_t(i)], 3) << "channel " << i << " at " << ms;
}

}  // namespace

TEST(VideoFrames, EachPositionGivesThePictureFfmpegDecodesForItsIndex) {
  for (const std::string codec : {"mpeg4", "mjpeg"}) {
    SCOPED_TRACE(codec);
    const std::string clip = MakeClip("clip-" + codec + ".avi", codec, 10, 2, codec == "mjpeg" ? "yuvj420p" : "yuv420p");
    CVideoFrameSource source;
    ASSERT_TRUE(source.Open(clip));
    EXPECT_EQ(source.GetWidth(), kWidth);
    EXPECT_EQ(source.GetHeight(), kHeight);
    EXPECT_DOUBLE_EQ(source.GetFrameRate(), 10.0);
    EXPECT_NEAR(source.GetLengthMs(), 2000.0, 1.0);
    // Forward, on and between picture boundaries, then back again.
    for (const double ms : {0.0, 99.0, 100.0, 250.0, 999.9, 1000.0, 1550.0, 1999.0, 300.0, 0.0}) {
      BITMAPINFOHEADER* picture = source.GetFrame(ms);
      ASSERT_NE(picture, nullptr) << ms;
      const int64_t index = source.FrameIndexAt(ms);
      EXPECT_EQ(index, int64_t(ms / 100.0 + 1e-9));
      EXPECT_EQ(source.GetLastIndex(), index);
      EXPECT_EQ(picture->biWidth, kWidth);
      EXPECT_EQ(picture->biHeight, kHeight);
      EXPECT_EQ(picture->biBitCount, 24);
      ExpectNearPixel(CentrePixel(picture), ReferencePixel(clip, index), ms);
      ReleasePackedPicture(picture);
    }
    // Past the end nothing is shown.
    EXPECT_EQ(source.GetFrame(2000.0), nullptr);
    EXPECT_EQ(source.GetFrame(-1.0), nullptr);
  }
}

TEST(VideoFrames, MissingDamagedAndSoundOnlyFilesAreRefused) {
  CVideoFrameSource source;
  EXPECT_FALSE(source.Open(Root("no-such-clip.avi")));
  EXPECT_FALSE(source.IsOpen());
  // The head of a real clip with the rest cut off and scrambled.
  const std::string clip = MakeClip("whole.avi", "mpeg4", 10, 1);
  std::ifstream in(clip, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 400u);
  bytes.resize(300);
  for (size_t i = 12; i < bytes.size(); ++i) bytes[i] = char(i * 37);
  const std::string damaged = Root("damaged.avi");
  std::ofstream(damaged, std::ios::binary) << bytes;
  EXPECT_FALSE(source.Open(damaged));
  EXPECT_EQ(source.GetFrame(0), nullptr);
  const std::string sound = Root("sound.wav");
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", sound, "synth", "0.5", "sine", "440"}).exitCode, 0);
  EXPECT_FALSE(source.Open(sound));
  // A refused file leaves the source closed; a good one opens afterwards.
  EXPECT_TRUE(source.Open(clip));
  EXPECT_TRUE(source.IsOpen());
}
