// CMemFile: growth in steps, fixed attached buffers, Detach, seeking past
// the end, SetLength, and the calls it does not support.

#include "platform/mfc/MemFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

// Checks CMemFile as a growable byte buffer with a file position, first with memory of its own and
// then with attached blocks. Buffer size and file length are separate: the first moves in whole
// grow steps, the second follows the bytes written. The attach tests turn on the grow size, which
// decides whether the block's contents count as the file and whether it may be enlarged.
TEST(MfcMemFile, GrowsInStepsOfTheGrowSize) {
  struct Case {
    UINT growBytes;
    UINT write;
    SIZE_T bufferSize;
  };
  // The size is rounded up to a multiple of the step: 1025 bytes need two steps of 1024, and 250
  // bytes need three of 100.
  const Case cases[] = {
      {1024, 1, 1024}, {1024, 1024, 1024}, {1024, 1025, 2048}, {100, 250, 300}, {1, 7, 7},
  };
  for (const auto& c : cases) {
    CMemFile file(c.growBytes);
    std::string data(c.write, 'x');
    file.Write(data.data(), c.write);
    EXPECT_EQ(file.GetBufferSize(), c.bufferSize) << c.growBytes << "/" << c.write;
    EXPECT_EQ(file.GetLength(), c.write);
  }
}

TEST(MfcMemFile, ReadWriteSeek) {
  CMemFile file;
  file.Write("abcdef", 6);
  EXPECT_EQ(file.GetPosition(), 6u);
  EXPECT_EQ(file.Seek(-4, CFile::end), 2u);
  // Zero-filled, so the four bytes read below end in a terminator for the string comparison.
  char buffer[8] = {};
  EXPECT_EQ(file.Read(buffer, 8), 4u);
  EXPECT_STREQ(buffer, "cdef");
  EXPECT_EQ(file.Read(buffer, 8), 0u);
  // Past the end: the gap reads as zeros once written.
  EXPECT_EQ(file.Seek(3, CFile::current), 9u);
  // The write lands at offset 9, so the length becomes 10 and bytes 6 to 8 form the gap.
  file.Write("Z", 1);
  EXPECT_EQ(file.GetLength(), 10u);
  file.SeekToBegin();
  char all[10];
  EXPECT_EQ(file.Read(all, 10), 10u);
  // The explicit length keeps the embedded zeros, at which a plain C string would stop.
  EXPECT_EQ(std::string(all, 10), std::string("abcdef\0\0\0Z", 10));
  try {
    file.Seek(-1, CFile::begin);
    ADD_FAILURE() << "no exception";
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_cause, CFileException::badSeek);
    e->Delete();
  }
  file.SetLength(3);
  EXPECT_EQ(file.GetLength(), 3u);
  EXPECT_EQ(file.GetPosition(), 3u);  // pulled back with the end
  // Bytes 3 and 4 once held "de"; growing again must show zeros there, not the old data.
  file.SetLength(5);
  file.SeekToBegin();
  EXPECT_EQ(file.Read(all, 10), 5u);
  EXPECT_EQ(std::string(all, 5), std::string("abc\0\0", 5));
}

TEST(MfcMemFile, AttachedFixedBuffer) {
  BYTE block[8] = {'1', '2', '3', '4', '5', '6', '7', '8'};
  CMemFile file(block, sizeof block);  // grow size 0: the whole block is the file
  EXPECT_EQ(file.GetLength(), 8u);
  char buffer[3];
  EXPECT_EQ(file.Read(buffer, 3), 3u);
  EXPECT_EQ(std::string(buffer, 3), "123");
  // The read left the position at 3, so the write goes straight into the caller's array at indexes
  // 3 and 4.
  file.Write("xy", 2);
  EXPECT_EQ(block[3], 'x');
  file.SeekToEnd();
  EXPECT_THROW(file.Write("!", 1), CMemoryException*);  // cannot grow
  EXPECT_EQ(file.Detach(), block);
  EXPECT_EQ(file.GetLength(), 0u);
}

TEST(MfcMemFile, AttachedGrowableBufferStartsEmpty) {
  // The block comes from malloc because the file has to enlarge it and the test later releases it
  // with free.
  BYTE* block = static_cast<BYTE*>(std::malloc(4));
  std::memcpy(block, "old!", 4);
  CMemFile file;
  file.Attach(block, 4, 16);
  EXPECT_EQ(file.GetLength(), 0u);  // the old contents are ignored
  // Ten bytes do not fit in 4, and one step of 16 gives 20.
  file.Write("0123456789", 10);
  EXPECT_EQ(file.GetBufferSize(), 20u);
  // Growing may have moved the memory, so from here on the pointer from Detach counts, not the
  // first one.
  BYTE* detached = file.Detach();
  ASSERT_NE(detached, nullptr);
  EXPECT_EQ(std::memcmp(detached, "0123456789", 10), 0);
  std::free(detached);  // the caller owns it now
}

TEST(MfcMemFile, StatusAndUnsupported) {
  CMemFile file;
  file.Write("abc", 3);
  CFileStatus status;
  EXPECT_TRUE(file.GetStatus(status));
  EXPECT_EQ(status.m_size, 3u);
  EXPECT_EQ(status.m_szFullName[0], 0);
  EXPECT_THROW(file.Duplicate(), CNotSupportedException*);
  EXPECT_THROW(file.LockRange(0, 1), CNotSupportedException*);
  EXPECT_TRUE(file.IsKindOf(RUNTIME_CLASS(CFile)));
  // Close drops the contents, which is why the next length is 0 and the later write starts from an
  // empty file.
  file.Close();
  EXPECT_EQ(file.GetLength(), 0u);
  file.Write("again", 5);  // usable after Close
  EXPECT_EQ(file.GetLength(), 5u);
}
