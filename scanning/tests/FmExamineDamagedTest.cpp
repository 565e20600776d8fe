// The file-system manager's examination of damaged media files: the
// smallest files that once broke it (found by fm_examine_fuzz) are read as
// a scan reads them, and the record must come back sound.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "media/FileInfo.h"
#include "platform/testing/TestEnv.h"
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
