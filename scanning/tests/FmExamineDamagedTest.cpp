// The file-system manager's examination of damaged media files: the
// smallest files that once broke it (found by fm_examine_fuzz) are read as
// a scan reads them, and the record must come back sound.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "media/FileInfo.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "scanning/OrvelFM.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

void PutLe32(Bytes& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// Writes the bytes as a file of the name and reads its record through the
// central lookup, as a library scan does.
CFileInfo Examine(const std::string& name, const Bytes& bytes) {
  const std::string dir = sonvera::testing::TestRoot() + "/fm-damaged";
  fs::create_directories(dir);
  const std::string file = dir + "/" + name;
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  CFileInfo record;
  EXPECT_EQ(1, COrvelFM::GetInstance()->GetFileInfo(sonvera::win32::HostToMappedPath(file).c_str(), record, 0,
                                                    nullptr, 0, 0));
  return record;
}

// A BMP file header and a 40-byte info header of the size given, no pixels.
Bytes Bitmap(int32_t width, int32_t height) {
  Bytes bytes(54, 0);
  bytes[0] = 'B';
  bytes[1] = 'M';
  PutLe32(bytes, 2, 54);
  PutLe32(bytes, 10, 54);
  PutLe32(bytes, 14, 40);
  PutLe32(bytes, 18, static_cast<uint32_t>(width));
  PutLe32(bytes, 22, static_cast<uint32_t>(height));
  bytes[26] = 1;
  bytes[28] = 24;
  return bytes;
}

}  // namespace

TEST(FmExamineDamaged, BitmapHeightsTopDownAndOutOfRange) {
  struct Case {
    int32_t width, height;
    bool sized;
    DWORD expectWidth, expectHeight;
  };
  const Case cases[] = {
      {5, 7, true, 5, 7},
      {5, -7, true, 5, 7},  // top-down
      {5, INT32_MIN, false, 0, 0},
      {5, 0, false, 0, 0},
      {-5, 7, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const CFileInfo record = Examine("picture.bmp", Bitmap(c.width, c.height));
    EXPECT_EQ(27u, record.GetFileType());
    EXPECT_EQ(c.sized, record.HasDimensions());
    if (c.sized) {
      EXPECT_EQ(c.expectWidth, record.GetWidth());
      EXPECT_EQ(c.expectHeight, record.GetHeight());
    }
  }
}

namespace {

bool HaveTool(const char* tool) {
  return sonvera::testing::RunTool({"sh", "-c", std::string("command -v ") + tool}).exitCode == 0;
}

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// A Windows Media file whose header states a play duration beyond what a
// signed 100-ns length holds: the record gets no length rather than a
// negative one; a sound header reads as before.
TEST(FmExamineDamaged, WindowsMediaPlayDurationOutOfRange) {
  if (!HaveTool("ffmpeg") || !HaveTool("ffprobe")) GTEST_SKIP() << "ffmpeg or ffprobe missing";
  const std::string dir = sonvera::testing::TestRoot() + "/fm-damaged";
  fs::create_directories(dir);
  const std::string made = dir + "/made.wma";
  ASSERT_EQ(0, sonvera::testing::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                          "sine=frequency=440:duration=0.5", "-c:a", "wmav2", "-b:a", "32k",
                                          "-metadata", "title=Fuzz", made})
                   .exitCode);
  const Bytes sound = ReadAll(made);
  // The file properties object; its play duration lies 64 bytes into it.
  static const unsigned char kFileProperties[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                                    0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
  const auto at = std::search(sound.begin(), sound.end(), std::begin(kFileProperties), std::end(kFileProperties));
  ASSERT_NE(sound.end(), at);
  const size_t play = size_t(at - sound.begin()) + 64;

  const CFileInfo good = Examine("sound.wma", sound);
  EXPECT_EQ(26u, good.GetFileType());
  const auto probe = sonvera::testing::RunTool(
      {"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", made});
  EXPECT_NEAR(std::atof(probe.out.c_str()), good.GetStreamLength() / 1e7, 0.05);
  EXPECT_EQ("Fuzz", std::string(fs::path(static_cast<const wchar_t*>(good.GetTitle())).string()));

  for (const uint64_t stated : {0xFFFFFFFFFFFFFFF0ull, 0x8000000000000000ull}) {
    SCOPED_TRACE(stated);
    Bytes damaged = sound;
    for (int i = 0; i < 8; ++i) damaged[play + i] = static_cast<unsigned char>(stated >> (8 * i));
    const CFileInfo record = Examine("damaged.wma", damaged);
    EXPECT_EQ(26u, record.GetFileType());
    EXPECT_GE(record.GetStreamLength(), 0);
  }
}

namespace {

// The page checksum of Ogg (polynomial 0x04C11DB7, not reflected, start 0).
uint32_t OggCrc(const unsigned char* bytes, size_t size) {
  uint32_t crc = 0;
  for (size_t i = 0; i < size; ++i) {
    crc ^= uint32_t(bytes[i]) << 24;
    for (int bit = 0; bit < 8; ++bit) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

// The offsets of the pages; each page's checksum made right again.
std::vector<size_t> FixOggPages(Bytes& bytes) {
  std::vector<size_t> pages;
  for (size_t at = 0; at + 27 <= bytes.size() && std::memcmp(&bytes[at], "OggS", 4) == 0;) {
    const size_t segments = bytes[at + 26];
    size_t size = 27 + segments;
    if (at + size > bytes.size()) break;
    for (size_t s = 0; s < segments; ++s) size += bytes[at + 27 + s];
    if (at + size > bytes.size()) break;
    PutLe32(bytes, at + 22, 0);
    PutLe32(bytes, at + 22, OggCrc(&bytes[at], size));
    pages.push_back(at);
    at += size;
  }
  return pages;
}

}  // namespace

// An Ogg Vorbis stream of a very low sample rate whose last granule makes
// more seconds than a 100-ns length holds: no length instead of an
// overflowed one; the same rate with a small granule keeps its exact length.
TEST(FmExamineDamaged, OggVorbisLowRateLargeGranule) {
  if (!HaveTool("oggenc") || !HaveTool("sox")) GTEST_SKIP() << "oggenc or sox missing";
  const std::string dir = sonvera::testing::TestRoot() + "/fm-damaged";
  fs::create_directories(dir);
  const std::string wav = dir + "/tone.wav", ogg = dir + "/tone.ogg";
  ASSERT_EQ(0, sonvera::testing::RunTool({"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", wav, "synth", "0.2",
                                          "sine", "300"})
                   .exitCode);
  ASSERT_EQ(0, sonvera::testing::RunTool({"oggenc", "-Q", "-o", ogg, wav}).exitCode);
  const Bytes sound = ReadAll(ogg);
  const CFileInfo good = Examine("sound.ogg", sound);
  EXPECT_EQ(24u, good.GetFileType());
  EXPECT_NEAR(0.2, good.GetStreamLength() / 1e7, 0.01);

  struct Case {
    int64_t granule;
    LONGLONG length;  // 100-ns units; 0: none
  };
  const Case cases[] = {{1000, 1000 * 10000000LL}, {int64_t(1) << 49, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.granule);
    Bytes damaged = sound;
    const unsigned char identification[] = {1, 'v', 'o', 'r', 'b', 'i', 's'};
    const auto id = std::search(damaged.begin(), damaged.end(), std::begin(identification), std::end(identification));
    ASSERT_NE(damaged.end(), id);
    PutLe32(damaged, size_t(id - damaged.begin()) + 12, 1);  // one sample a second
    std::vector<size_t> pages = FixOggPages(damaged);
    ASSERT_GE(pages.size(), 3u);
    for (int i = 0; i < 8; ++i) damaged[pages.back() + 6 + i] = static_cast<unsigned char>(uint64_t(c.granule) >> (8 * i));
    FixOggPages(damaged);
    const CFileInfo record = Examine("damaged.ogg", damaged);
    EXPECT_EQ(24u, record.GetFileType());
    EXPECT_EQ(c.length, record.GetStreamLength());
  }
}
