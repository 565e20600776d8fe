// The frame reader of video files beside ffprobe and ffmpeg's own decode:
// the reported size, rate and count, frames 0 to 2 as header-and-pixels
// blocks one after the other, an index past the end reading the last
// frame, a buffer too small for the range, and the refusals.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "media/FileInfo.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "video/PackedPicture.h"
#include "video/files/MMVideoFile.h"

using sonvera::testing::RunTool;

namespace {

// The tests read frames of one short clip through three layers: CMMVideoFile, CVCMFile above
// single frames, and the functions OpenVideoFile, ReadVideoFrame and CloseVideoFile that work on a
// file record. A block in the buffer is a 40-byte header followed by bottom-up 24-bit rows, and
// MeanDiff holds those rows against ffmpeg's top-down decode. The process-wide counters of living
// objects and open readers show whether a reader was left behind, also after a refused open.
std::string Root() { return sonvera::testing::TestRoot() + "/mmvideo-" + std::to_string(getpid()); }
std::wstring Win(const std::string& host) { return sonvera::win32::HostToMappedPath(host); }

// A run that fails is reported and the function goes on; the missing output then reads as an empty
// vector, which MeanDiff rejects by its size.
std::vector<uint8_t> FfmpegFrame(const std::string& file, int n) {
  const std::string out = Root() + "/f" + std::to_string(n) + ".bgr";
  auto r = RunTool({"ffmpeg", "-v", "error", "-y", "-i", file, "-vf", "select=eq(n\\," + std::to_string(n) + ")",
                    "-vframes", "1", "-f", "rawvideo", "-pix_fmt", "bgr24", out});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::ifstream f(out, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// Bottom-up rows (stride `stride`) against top-down rows.
double MeanDiff(const uint8_t* pixels, int w, int h, const std::vector<uint8_t>& topDown) {
  const size_t stride = PackedPictureStride(w, 24);
  // The check also protects the loop, which indexes topDown by w and h alone.
  if (topDown.size() != size_t(w) * h * 3) return 1e9;
  double sum = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * 3; ++x)
      sum += std::abs(int(pixels[size_t(h - 1 - y) * stride + x]) - int(topDown[size_t(y) * w * 3 + x]));
  return sum / (double(w) * h * 3);
}

class MMVideoFile : public ::testing::Test {
 protected:
  // 2 seconds at 20 frames give 40 frames, enough for the reads at 5, 7 and 8 to lie well inside
  // the clip.
  static void SetUpTestSuite() {
    std::filesystem::create_directories(Root());
    auto r = RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=96x72:rate=20:duration=2",
                      "-c:v", "mpeg4", "-q:v", "2", Root() + "/clip.avi"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::ofstream(Root() + "/text.avi") << std::string(400, 't');
  }
};

TEST_F(MMVideoFile, TheRangeIsHeaderAndPixelsPerFrameAsFfmpegDecodesThem) {
  const std::string clip = Root() + "/clip.avi";
  CVCMFile file;
  SVCMFileInfo info;
  ASSERT_EQ(file.Open(Win(clip).c_str(), &info), 0);
  EXPECT_EQ(info.width, 96);
  EXPECT_EQ(info.height, 72);
  EXPECT_FLOAT_EQ(info.frameRate, 20.0f);
  auto probe = RunTool({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=nb_frames", "-of",
                        "default=nw=1:nk=1", clip});
  EXPECT_EQ(info.frameCount, std::stoi(probe.out));
  const BITMAPINFOHEADER* format = file.GetFrameFormat();
  ASSERT_NE(format, nullptr);
  const size_t image = format->biSizeImage;
  // A row is 96 * 3 = 288 bytes, already a multiple of 4, so the image takes 288 * 72 = 20736
  // bytes.
  EXPECT_EQ(image, PackedPictureStride(96, 24) * 72);

  // The 7 bytes behind the three blocks are filled with 0xEE to reveal a write past the range.
  std::vector<uint8_t> buffer(3 * (40 + image) + 7, 0xEE);
  // Both ends of the range are included: 0 to 2 is three frames, and the answer is the bytes
  // written, 3 * 20776 = 62328.
  ASSERT_EQ(file.ReadFrames(0, 2, buffer.data(), buffer.size()), 3 * (40 + image));
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    const uint8_t* block = buffer.data() + n * (40 + image);
    // Each block repeats the full header, so a block can be used as a picture by itself.
    EXPECT_EQ(std::memcmp(block, format, 40), 0);
    EXPECT_LT(MeanDiff(block + 40, 96, 72, FfmpegFrame(clip, n)), 2.0);
  }
  EXPECT_EQ(buffer[3 * (40 + image)], 0xEE) << "nothing is written behind the range";

  // Room for one and a half frames: one is read.
  EXPECT_EQ(file.ReadFrames(5, 6, buffer.data(), 40 + image + image / 2), 40 + image);
  EXPECT_LT(MeanDiff(buffer.data() + 40, 96, 72, FfmpegFrame(clip, 5)), 2.0);
}

TEST_F(MMVideoFile, AnIndexPastTheEndReadsTheLastFrame) {
  const std::string clip = Root() + "/clip.avi";
  CMMVideoFile file(OvOSAL::OvString(Win(clip).c_str()));
  ASSERT_EQ(file.Open(), 0);
  const int count = file.GetFrameCount();
  const size_t image = file.GetFormat().biSizeImage;
  std::vector<uint8_t> last(image), past(image);
  // GetFrame writes pixels alone, but its answer adds 40 for the header: 20776 for a buffer of
  // 20736 bytes. The answer must not be taken as the number of bytes in the buffer.
  EXPECT_EQ(file.GetFrame(count - 1, last.data(), int(image)), int(image) + 40);
  EXPECT_EQ(file.GetFrame(count + 10, past.data(), int(image)), int(image) + 40);
  EXPECT_EQ(last, past);
  EXPECT_LT(MeanDiff(last.data(), 96, 72, FfmpegFrame(clip, count - 1)), 2.0);
  // A small room takes only that many bytes.
  std::vector<uint8_t> small(100, 0xAB);
  // With room for 50 bytes the answer is 50 + 40 = 90, and the byte at index 50 keeps its old
  // value.
  EXPECT_EQ(file.GetFrame(0, small.data(), 50), 90);
  EXPECT_EQ(small[50], 0xAB);
}

TEST_F(MMVideoFile, FilesNoReaderTakesAreRefused) {
  // The count is compared with its value at the start, since objects from elsewhere in the process
  // may be alive.
  const int living = CMMVideoFile::LivingObjects();
  struct SCase {
    std::wstring path;
    int result;
  };
  // An empty path has its own code, 3; a file that is missing and one that cannot be read share
  // the code 4.
  const SCase cases[] = {{L"", 3}, {Win(Root() + "/text.avi"), 4}, {Win(Root() + "/missing.avi"), 4}};
  for (const SCase& c : cases) {
    // The object lives for one round of the loop, so all of them are gone when the counters are
    // checked.
    CVCMFile file;
    SVCMFileInfo info;
    EXPECT_EQ(file.Open(c.path.c_str(), &info), c.result);
    EXPECT_EQ(file.GetFrameFormat(), nullptr);
    std::vector<uint8_t> buffer(100);
    EXPECT_EQ(file.ReadFrames(0, 0, buffer.data(), buffer.size()), 0u);
  }
  EXPECT_EQ(CMMVideoFile::LivingObjects(), living);
  EXPECT_EQ(CMMVideoFile::OpenReaders(), 0);
}

// The file-system manager's frame access: a record's clip opened with its
// format, ranges of frames read as ffmpeg decodes them, the refusals by
// their codes, and every reader closed again.
TEST_F(MMVideoFile, TheManagersFrameAccessOpensReadsAndCloses) {
  // The object count is taken before the open, so it must come back to the same value after
  // CloseVideoFile and after each refused open.
  const std::string clip = Root() + "/clip.avi";
  const int living = CMMVideoFile::LivingObjects();
  CFileInfo record;
  record.SetPathString(Win(clip).c_str());
  CVCMFile* reader = nullptr;
  SVideoFileFormat format;
  ASSERT_EQ(OpenVideoFile(&record, &reader, 0, &format, 0), 0);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(format.width, 96);
  EXPECT_EQ(format.height, 72);
  EXPECT_EQ(format.rate, 20);
  auto probe = RunTool({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=nb_frames", "-of",
                        "default=nw=1:nk=1", clip});
  EXPECT_EQ(format.frameCount, std::stoi(probe.out));
  const size_t each = 40 + PackedPictureStride(96, 24) * 72;
  std::vector<uint8_t> buffer(2 * each);
  // Here the arguments are a start and a number of frames, unlike ReadFrames with its first and
  // last index: 7 and 2 read frames 7 and 8. The answer is a status, 0 for success, not a byte
  // count.
  ASSERT_EQ(ReadVideoFrame(reader, 7, 2, buffer.data(), buffer.size()), 0);
  for (int n = 0; n < 2; ++n) {
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(buffer.data() + n * each);
    EXPECT_EQ(header->biWidth, 96);
    EXPECT_EQ(header->biHeight, 72);
    EXPECT_LT(MeanDiff(buffer.data() + n * each + 40, 96, 72, FfmpegFrame(clip, 7 + n)), 2.0) << n;
  }
  // Missing arguments, no frames or too little room.
  EXPECT_EQ(ReadVideoFrame(nullptr, 0, 1, buffer.data(), buffer.size()), 1);
  EXPECT_EQ(ReadVideoFrame(reader, 0, 1, nullptr, buffer.size()), 1);
  EXPECT_EQ(ReadVideoFrame(reader, 0, 0, buffer.data(), buffer.size()), 1);
  // Three frames need 62328 bytes and the buffer has 41552. The call refuses as a whole, where
  // ReadFrames would deliver the frames that fit.
  EXPECT_EQ(ReadVideoFrame(reader, 0, 3, buffer.data(), buffer.size()), 1);
  // Closing ends the reader's life, as the two counters show; the pointer must not be used for
  // reading after this.
  CloseVideoFile(reader);
  EXPECT_EQ(CMMVideoFile::LivingObjects(), living);
  EXPECT_EQ(CMMVideoFile::OpenReaders(), 0);

  struct SCase {
    std::wstring path;
    int result;
  };
  const SCase cases[] = {{L"", 3}, {Win(Root() + "/text.avi"), 4}, {Win(Root() + "/missing.avi"), 4}};
  for (const SCase& c : cases) {
    CFileInfo other;
    if (!c.path.empty()) other.SetPathString(c.path.c_str());
    // The pointer starts as a value that is not null and is never followed. It proves that a
    // refused open writes null into it.
    CVCMFile* none = reinterpret_cast<CVCMFile*>(1);
    EXPECT_EQ(OpenVideoFile(&other, &none, 0, &format, 0), c.result);
    EXPECT_EQ(none, nullptr);
  }
  // Missing arguments answer 1, apart from the codes 3 and 4 that concern the path and the file.
  EXPECT_EQ(OpenVideoFile(nullptr, &reader, 0, &format, 0), 1);
  EXPECT_EQ(OpenVideoFile(&record, nullptr, 0, &format, 0), 1);
  EXPECT_EQ(CMMVideoFile::LivingObjects(), living);
}

}  // namespace
