// The reader base's defaults over a reader that serves bytes from memory:
// reads at and past the end, the kind and length it reports, the path after
// Close, the video reader's duration.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/FMFile.h"
#include "foundation/FMVideoFile.h"

namespace {

// Supplies what the base leaves to a reader and keeps to the base's own Read, GetLength and path
// handling, which are what the tests check.
class CMemoryReader : public CFMFile {
 public:
  CMemoryReader(const wchar_t* path, std::vector<BYTE> data) : CFMFile(path), m_data(std::move(data)) {}
  // The call sits here because a base destructor can no longer reach an override of a derived
  // class.
  ~CMemoryReader() override { Close(); }
  int GetKind() override { return eKindWave; }
  int Open(int, BOOL, DWORD) override {
    // calloc zeroes the structure, so the fields other than nBlockAlign are 0.
    m_pFormat = static_cast<WAVEFORMATEX*>(std::calloc(1, sizeof(WAVEFORMATEX)));
    m_pFormat->nBlockAlign = 4;
    m_open = true;
    return 0;
  }
  void Close() override { m_open = false; }
  ULONGLONG GetSize() override { return m_data.size(); }
  DWORD GetBlockAlign() override { return m_pFormat ? m_pFormat->nBlockAlign : 0; }
  double GetBitRate() override { return 1411200.0; }
  DWORD GetBuffer(ULONGLONG offset, DWORD count, BYTE* destination) override {
    // This check comes first because the subtraction below is unsigned and would wrap for an
    // offset past the end. With 100 bytes, offset 95 and count 10, left is 5 and five bytes are
    // copied.
    if (offset >= m_data.size()) return 0;
    const ULONGLONG left = m_data.size() - offset;
    const DWORD n = count < left ? count : static_cast<DWORD>(left);
    std::memcpy(destination, m_data.data() + offset, n);
    return n;
  }
  bool m_open = false;

 private:
  std::vector<BYTE> m_data;
};

// Rate and frame count are fixed by the test, so that the duration the base derives from them can
// be checked without a real video.
class CFixedVideo : public CFMVideoFile {
 public:
  CFixedVideo(float rate, int frames) : CFMVideoFile(L"Z:\\v.ovv"), m_rate(rate), m_frames(frames) {}
  int Open() override { return 0; }
  void Close() override {}
  int ReadFrame(int, void*) override { return 0; }
  float GetFrameRate() override { return m_rate; }
  int GetFrameCount() override { return m_frames; }

 private:
  float m_rate;
  int m_frames;
};

// Each byte follows from its index, i * 7 + 1 modulo 256, so a test can work out the byte expected
// at a position. Index 99 holds 182.
std::vector<BYTE> Bytes(int n) {
  std::vector<BYTE> v(n);
  for (int i = 0; i < n; ++i) v[i] = static_cast<BYTE>(i * 7 + 1);
  return v;
}

}  // namespace

TEST(FMFileContract, ReadDeliversTheBytesAtAPositionAndNothingPastTheEnd) {
  CMemoryReader reader(L"Z:\\a.wav", Bytes(100));
  ASSERT_EQ(0, reader.Open(0, FALSE, 0));
  BYTE buffer[64];
  struct Case {
    LONGLONG position;
    int count;
    int delivered;
  };
  // The rows cover a cut at the end, a start at and past the end, and negative values. A count of
  // -5 must be stopped in Read: as a DWORD it would be huge, and GetBuffer would copy all 100
  // bytes into a buffer of 64.
  const Case cases[] = {{0, 10, 10}, {95, 10, 5}, {99, 1, 1}, {100, 10, 0}, {1000, 10, 0}, {-1, 10, 0}, {0, 0, 0},
                        {0, -5, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    std::memset(buffer, 0, sizeof(buffer));
    EXPECT_EQ(c.delivered, reader.Read(c.position, c.count, buffer));
    for (int i = 0; i < c.delivered; ++i) EXPECT_EQ(static_cast<BYTE>((c.position + i) * 7 + 1), buffer[i]);
  }
  EXPECT_EQ(0, reader.Read(0, 10, nullptr));
}

TEST(FMFileContract, KindLengthAndPathFollowTheReader) {
  CMemoryReader reader(L"Z:\\tmp\\b.wav", Bytes(44));
  EXPECT_EQ(CFMFile::eKindWave, reader.GetReaderKind());
  // The length is there before Open, as it rests on GetSize alone.
  EXPECT_EQ(44, reader.GetLength());
  EXPECT_EQ(0, reader.IsVariableBitRate());
  // A bare nullptr would not tell which ReadTags overload is meant, hence the casts. The base
  // reads no tags and returns false.
  EXPECT_FALSE(reader.ReadTags(static_cast<CContentInfo*>(nullptr)));
  EXPECT_FALSE(reader.ReadTags(static_cast<CFileInfo*>(nullptr), 0));
  ASSERT_EQ(0, reader.Open(0, FALSE, 0));
  EXPECT_EQ(4u, reader.GetBlockAlign());
  reader.Close();
  EXPECT_FALSE(reader.m_open);
  EXPECT_STREQ(L"Z:\\tmp\\b.wav", static_cast<const wchar_t*>(reader.GetPath()));
}

TEST(FMFileContract, VideoDurationIsFramesOverRate) {
  CFixedVideo video(25.0f, 250);
  // 250 frames at 25 per second last 10 s. A rate of 0 gives a duration of 0 instead of a division
  // by zero.
  EXPECT_EQ(10000, video.GetDurationMs());
  CFixedVideo none(0.0f, 250);
  EXPECT_EQ(0, none.GetDurationMs());
  EXPECT_EQ(0u, video.GetFormat().biSize);
  EXPECT_STREQ(L"Z:\\v.ovv", static_cast<const wchar_t*>(video.GetPath()));
}
