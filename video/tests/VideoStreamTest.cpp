// The FFmpeg stream behind the video stream interface: an ffmpeg-made clip
// whose picture n has grey level 8 + 9 n gives, for a time, the picture
// ffmpeg itself decodes at that time's index; its size, rate and length are
// ffprobe's; the calls in the wrong state or time format answer their
// codes. The reader over either stream serves frame i as ffmpeg decodes it.

#include "video/VideoStream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "video/OvvStream.h"
#include "video/PackedPicture.h"

namespace {

using sonvera::testing::RunTool;

// Each clip made here has this size, and both grey helpers compute their byte offsets from it, so
// a clip of another size would be sampled at the wrong place.
constexpr int kWidth = 64, kHeight = 48;

std::string Root(const std::string& name) { return sonvera::testing::TestRoot() + "/" + name; }

// Makes fps * seconds flat grey pictures: 10 and 2 give 20, 25 and 1 give 25. The 25th has luma 8
// + 9 * 24 = 224, so the ramp still fits a byte. An older clip of the same name is overwritten.
std::string MakeClip(const std::string& name, int fps, int seconds) {
  const std::string path = Root(name);
  const auto r = RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                          "color=c=black:s=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                              ":r=" + std::to_string(fps) + ":d=" + std::to_string(seconds),
                          "-vf", "geq=lum='8+9*N':cb=128:cr=128", "-pix_fmt", "yuv420p", "-c:v", "mpeg4", "-q:v", "1",
                          path});
  // ASSERT needs a function that returns void, so a failed tool run is only recorded here and the
  // path is returned all the same.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return path;
}

// ffprobe's value of the first video stream (or the format with `format`).
std::string Probe(const std::string& clip, const std::string& entry, bool format = false) {
  // Counting the frames makes ffprobe decode the stream, which nb_read_frames needs. The output
  // options strip section names and keys and leave the bare value.
  const auto r = RunTool({"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                          (format ? "format=" : "stream=") + entry, "-of", "default=nw=1:nk=1", clip});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The closing line break has to go, or the text would not equal std::to_string of a number.
  std::string out = r.out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// ffmpeg's centre grey (green byte of bgr24) of picture `index`.
int ReferenceGrey(const std::string& clip, int64_t index) {
  // The select filter lets through only the picture of that number. The comma is escaped because a
  // bare one would end the filter, and -vsync 0 keeps ffmpeg from repeating or dropping pictures
  // to hold a rate.
  const auto r = RunTool({"ffmpeg", "-v", "error", "-i", clip, "-vf", "select=eq(n\\," + std::to_string(index) + ")",
                          "-vsync", "0", "-frames:v", "1", "-pix_fmt", "bgr24", "-f", "rawvideo", "-"});
  // Raw bgr24 comes top row first without row padding, so row 24, column 32 starts at (24 * 64 +
  // 32) * 3 = 4704.
  const size_t at = (size_t(kHeight / 2) * kWidth + kWidth / 2) * 3;
  // A failed run or too little output gives -1 instead of a read past the end.
  if (r.exitCode != 0 || r.out.size() < at + 3) return -1;
  return uint8_t(r.out[at + 1]);
}

// Reads the same pixel as ReferenceGrey, but from a packed picture, whose rows are stored bottom
// up: row 24 from the top is row 48 - 1 - 24 = 23 in memory, and each row takes the padded stride.
int CentreGrey(const BITMAPINFOHEADER* picture) {
  const uint32_t stride = PackedPictureStride(kWidth, 24);
  const BYTE* bits = reinterpret_cast<const BYTE*>(picture) + picture->biSize;
  return bits[size_t(kHeight - 1 - kHeight / 2) * stride + (kWidth / 2) * 3 + 1];
}

TEST(VideoStream, TheFfmpegStreamGivesWhatFfmpegDecodes) {
  const std::string clip = MakeClip("stream-clip.avi", 10, 2);
  const std::wstring path = sonvera::win32::HostToMappedPath(clip);
  CFfmpegVideoStream stream;
  SVideoStreamInfo info;
  // Nothing named yet.
  EXPECT_EQ(stream.GetInfo(&info), E_FAIL);
  EXPECT_EQ(stream.Start(), kVideoStreamNotReady);
  ASSERT_EQ(stream.OpenAs(path), S_OK);
  int64_t time = 0;
  const BITMAPINFOHEADER* frame = nullptr;
  EXPECT_EQ(stream.GetFrame(kVideoTimeFormatMs, &time, nullptr, &frame), kVideoStreamNotReady) << "not started";
  EXPECT_EQ(stream.GetInfo(nullptr), E_POINTER);
  ASSERT_EQ(stream.GetInfo(&info), S_OK);
  EXPECT_EQ(info.kind, CFfmpegVideoStream::kKind);
  EXPECT_EQ(std::to_string(info.width), Probe(clip, "width"));
  EXPECT_EQ(std::to_string(info.height), Probe(clip, "height"));
  // ffprobe writes the rate as a fraction, such as 10/1.
  EXPECT_EQ(std::to_string(static_cast<int>(info.framesPerSecond)) + "/1", Probe(clip, "r_frame_rate"));
  EXPECT_EQ(std::to_string(info.frameCount), Probe(clip, "nb_read_frames"));
  int64_t length = 0;
  ASSERT_EQ(stream.GetLength(2, kVideoTimeFormatMs, &length), S_OK);
  // ffprobe gives seconds and the stream milliseconds, hence the factor of 1000.
  EXPECT_NEAR(static_cast<double>(length), std::atof(Probe(clip, "duration", true).c_str()) * 1000.0, 1.0);
  EXPECT_EQ(stream.GetLength(2, 1, &length), kVideoStreamBadTimeFormat);
  EXPECT_EQ(stream.GetLength(2, kVideoTimeFormatMs, nullptr), E_POINTER);
  EXPECT_EQ(stream.OpenAs(L"C:\\another.avi"), E_FAIL) << "another file while one is open";

  ASSERT_EQ(stream.Start(), S_OK);
  EXPECT_EQ(stream.GetFrame(1, &time, nullptr, &frame), kVideoStreamBadTimeFormat);
  // Forward, then back again.
  for (const int64_t ms : {0, 150, 999, 1000, 1950, 420, 0}) {
    // Set anew for each call, since GetFrame takes the time by address.
    time = ms;
    int64_t duration = 0;
    ASSERT_EQ(stream.GetFrame(kVideoTimeFormatMs, &time, &duration, &frame), S_OK) << ms;
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->biWidth, kWidth);
    EXPECT_EQ(frame->biHeight, kHeight);
    EXPECT_EQ(frame->biBitCount, 24);
    EXPECT_EQ(duration, 100);
    // At 10 frames a second each picture covers 100 ms, so 150 falls in picture 1 and 1950 in 19.
    // The pair 999 and 1000 pins the border between pictures 9 and 10.
    EXPECT_NEAR(CentreGrey(frame), ReferenceGrey(clip, ms / 100), 3) << ms;
  }
  // Twenty pictures of 100 ms cover 0 to 1999, so 2000 is the first time past the end.
  time = 2000;
  EXPECT_EQ(stream.GetFrame(kVideoTimeFormatMs, &time, nullptr, &frame), E_FAIL) << "past the end";
  time = -1;
  EXPECT_EQ(stream.GetFrame(kVideoTimeFormatMs, &time, nullptr, &frame), E_FAIL);
  EXPECT_EQ(stream.Stop(), S_OK);
  EXPECT_EQ(stream.Stop(), kVideoStreamNotReady);
  // Closed, it opens again when asked.
  EXPECT_EQ(stream.Close(), S_OK);
  // Close lets go of the file but not of its name: Start refuses until Reset, which takes no path,
  // has opened it again.
  ASSERT_EQ(stream.Start(), kVideoStreamNotReady);
  ASSERT_EQ(stream.Reset(), S_OK);
  ASSERT_EQ(stream.Start(), S_OK);
  time = 550;
  ASSERT_EQ(stream.GetFrame(kVideoTimeFormatMs, &time, nullptr, &frame), S_OK);
  EXPECT_NEAR(CentreGrey(frame), ReferenceGrey(clip, 5), 3);
}

TEST(VideoStream, FilesWithoutPicturesAreRefused) {
  const std::string tone = Root("stream-tone.wav");
  // A sound file that ffmpeg can read but that holds no picture stream. The text file below has a
  // video extension without video content, and the third name is never created.
  ASSERT_EQ(RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=1", tone}).exitCode, 0);
  const std::string text = Root("stream-text.avi");
  ASSERT_EQ(RunTool({"sh", "-c", "printf 'not a video at all' > '" + text + "'"}).exitCode, 0);
  for (const std::string& file : {tone, text, Root("stream-missing.avi")}) {
    SCOPED_TRACE(file);
    CFfmpegVideoStream stream;
    SVideoStreamInfo info;
    // Naming a file succeeds even when it is missing or unusable; the failure shows in GetInfo and
    // Start.
    ASSERT_EQ(stream.OpenAs(sonvera::win32::HostToMappedPath(file)), S_OK);
    EXPECT_EQ(stream.GetInfo(&info), E_FAIL);
    EXPECT_EQ(stream.Start(), kVideoStreamNotReady);
    CVideoStreamReader reader;
    SVideoFormat format;
    EXPECT_EQ(reader.Open(sonvera::win32::HostToMappedPath(file), &format), 4);
    // A 64 x 48 picture needs 9256 bytes, so the read is not refused for want of room.
    std::vector<BYTE> buffer(64 * 1024);
    EXPECT_EQ(reader.ReadFrame(0, buffer.data(), buffer.size()), 1);
  }
}

// The stream of a path: the program's own container by its extension,
// every other file through FFmpeg; the reader serves frame i, the picture
// at the middle of its time.
TEST(VideoStream, TheReaderTakesTheStreamOfItsFile) {
  // The upper-case extension must be recognised too.
  EXPECT_NE(dynamic_cast<CJpegVideoStream*>(CreateVideoStream(L"C:\\Videos\\clip.OVV").get()), nullptr);
  EXPECT_NE(dynamic_cast<CFfmpegVideoStream*>(CreateVideoStream(L"C:\\Videos\\clip.avi").get()), nullptr);
  // Only the last extension counts, so this goes through FFmpeg despite the .ovv inside the name.
  EXPECT_NE(dynamic_cast<CFfmpegVideoStream*>(CreateVideoStream(L"C:\\Videos\\clip.ovv.mkv").get()), nullptr);

  const std::string clip = MakeClip("stream-reader.avi", 25, 1);
  CVideoStreamReader reader;
  SVideoFormat format;
  ASSERT_EQ(reader.Open(sonvera::win32::HostToMappedPath(clip), &format), 0);
  EXPECT_EQ(format.width, kWidth);
  EXPECT_EQ(format.height, kHeight);
  EXPECT_EQ(format.rate, 25);
  EXPECT_EQ(std::to_string(format.frameCount), Probe(clip, "nb_read_frames"));
  // Exactly one picture: a 40-byte header and 48 rows of 192 bytes, 9256 in all. The check with
  // one byte less below depends on this being the exact need.
  const size_t bytes = 40 + size_t(PackedPictureStride(kWidth, 24)) * kHeight;
  std::vector<BYTE> buffer(bytes);
  // Frame 24 is the last of the 25, and 3 after it makes the reader go back.
  for (const int index : {0, 1, 12, 24, 3}) {
    ASSERT_EQ(reader.ReadFrame(index, buffer.data(), buffer.size()), 0) << index;
    EXPECT_NEAR(CentreGrey(reinterpret_cast<BITMAPINFOHEADER*>(buffer.data())), ReferenceGrey(clip, index), 3)
        << index;
  }
  EXPECT_EQ(reader.ReadFrame(25, buffer.data(), buffer.size()), 1) << "past the last frame";
  EXPECT_EQ(reader.ReadFrame(0, buffer.data(), bytes - 1), 1) << "a buffer too small";
  reader.Close();
  EXPECT_EQ(reader.ReadFrame(0, buffer.data(), buffer.size()), 1) << "closed";
}

}  // namespace
