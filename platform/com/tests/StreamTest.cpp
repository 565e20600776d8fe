/*
 * Exercises IStream objects over files and over memory, checking byte counts, positions and the
 * HRESULTs of refused calls. File tests take mapped paths under the test root, and the first one
 * reads its file back by host path to see what reached the disk. The steps build on one another:
 * later checks rely on the position, size or file left by earlier ones.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/com/Com.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"

namespace {

std::wstring TempFile(const char* name) {
  return sonvera::win32::HostToMappedPath(sonvera::testing::TestRoot() + "/" + name);
}

LARGE_INTEGER Offset(LONGLONG value) {
  LARGE_INTEGER offset;
  offset.QuadPart = value;
  return offset;
}

TEST(ComStream, FileStreamReadWriteSeekStat) {
  std::wstring path = TempFile("stream-a.bin");
  IStream* stream = nullptr;
  ASSERT_EQ(SHCreateStreamOnFileW(path.c_str(), STGM_CREATE | STGM_READWRITE, &stream), S_OK);
  ULONG done = 0;
  ASSERT_EQ(stream->Write("0123456789", 10, &done), S_OK);
  EXPECT_EQ(done, 10u);
  ULARGE_INTEGER position;
  // Ten bytes were written, so four back from the end is position 6.
  ASSERT_EQ(stream->Seek(Offset(-4), STREAM_SEEK_END, &position), S_OK);
  EXPECT_EQ(position.QuadPart, 6u);
  char buffer[8] = {};
  // Eight bytes are asked for but only four remain, so the read is short: S_FALSE with the count
  // set, not an error.
  EXPECT_EQ(stream->Read(buffer, 8, &done), S_FALSE);
  EXPECT_EQ(done, 4u);
  EXPECT_EQ(std::string(buffer, 4), "6789");
  STATSTG stat;
  ASSERT_EQ(stream->Stat(&stat, STATFLAG_DEFAULT), S_OK);
  EXPECT_EQ(stat.cbSize.QuadPart, 10u);
  EXPECT_EQ(stat.type, DWORD(STGTY_STREAM));
  EXPECT_STREQ(stat.pwcsName, L"stream-a.bin");
  // With STATFLAG_DEFAULT the name is allocated for the caller, who must free it with the COM task
  // allocator.
  CoTaskMemFree(stat.pwcsName);
  ULARGE_INTEGER size;
  size.QuadPart = 3;
  EXPECT_EQ(stream->SetSize(size), S_OK);
  IStream* clone = reinterpret_cast<IStream*>(1);
  EXPECT_EQ(stream->Clone(&clone), E_NOTIMPL);
  // No reference may remain here, because the file is next opened by its host path and must show
  // the truncated content.
  EXPECT_EQ(stream->Release(), 0u);
  std::ifstream check(sonvera::testing::TestRoot() + "/stream-a.bin", std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(check)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "012");
}

TEST(ComStream, FileStreamOpenErrors) {
  IStream* stream = nullptr;
  EXPECT_EQ(SHCreateStreamOnFileW(TempFile("absent.bin").c_str(), STGM_READ, &stream),
            HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(stream, nullptr);
  // A missing directory is reported differently from a missing file in an existing directory.
  EXPECT_EQ(SHCreateStreamOnFileW(TempFile("no/such/dir.bin").c_str(), STGM_READ, &stream),
            HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
  std::wstring path = TempFile("stream-b.bin");
  // The create flag TRUE makes the file that the remaining checks open.
  ASSERT_EQ(SHCreateStreamOnFileEx(path.c_str(), STGM_WRITE, 0, TRUE, nullptr, &stream), S_OK);
  stream->Release();
  // create without STGM_CREATE fails on an existing file.
  EXPECT_EQ(SHCreateStreamOnFileEx(path.c_str(), STGM_WRITE, 0, TRUE, nullptr, &stream),
            HRESULT_FROM_WIN32(ERROR_FILE_EXISTS));
  // A read-only stream refuses to write.
  ASSERT_EQ(SHCreateStreamOnFileW(path.c_str(), STGM_READ, &stream), S_OK);
  ULONG done = 7;
  EXPECT_TRUE(FAILED(stream->Write("x", 1, &done)));
  stream->Release();
  // Sharing: deny-write holders keep writers out.
  IStream* holder = nullptr;
  // The holder must stay open across the next call, since its share mode is what causes the
  // violation.
  ASSERT_EQ(SHCreateStreamOnFileW(path.c_str(), STGM_READ | STGM_SHARE_DENY_WRITE, &holder), S_OK);
  EXPECT_EQ(SHCreateStreamOnFileW(path.c_str(), STGM_WRITE, &stream), HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION));
  holder->Release();
  EXPECT_EQ(SHCreateStreamOnFileW(path.c_str(), STGM_READ | STGM_TRANSACTED, &stream), E_INVALIDARG);
}

TEST(ComStream, MemoryStreamAndCopyTo) {
  IStream* source = SHCreateMemStream(reinterpret_cast<const BYTE*>("abcdefgh"), 8);
  ASSERT_NE(source, nullptr);
  IStream* target = SHCreateMemStream(nullptr, 0);
  ASSERT_NE(target, nullptr);
  ASSERT_EQ(source->Seek(Offset(2), STREAM_SEEK_SET, nullptr), S_OK);
  ULARGE_INTEGER count, read, written;
  // More than the source has left: from position 2 of 8 bytes, only 6 can be copied.
  count.QuadPart = 100;
  ASSERT_EQ(source->CopyTo(target, count, &read, &written), S_OK);
  EXPECT_EQ(read.QuadPart, 6u);
  EXPECT_EQ(written.QuadPart, 6u);
  EXPECT_EQ(source->Seek(Offset(-1), STREAM_SEEK_SET, nullptr), STG_E_INVALIDFUNCTION);
  // Writing past the end grows the stream; the gap is zero.
  ASSERT_EQ(target->Seek(Offset(8), STREAM_SEEK_SET, nullptr), S_OK);
  // The copy left 6 bytes, so writing at 8 leaves a gap at 6 and 7 and makes the size 9.
  ASSERT_EQ(target->Write("Z", 1, nullptr), S_OK);
  STATSTG stat;
  ASSERT_EQ(target->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.cbSize.QuadPart, 9u);
  char all[9];
  ASSERT_EQ(target->Seek(Offset(0), STREAM_SEEK_SET, nullptr), S_OK);
  ULONG done;
  ASSERT_EQ(target->Read(all, 9, &done), S_OK);
  // The explicit length 9 keeps the embedded zeros, which would otherwise end the literal.
  EXPECT_EQ(std::string(all, 9), std::string("cdefgh\0\0Z", 9));
  void* asSequential = nullptr;
  ASSERT_EQ(target->QueryInterface(IID_ISequentialStream, &asSequential), S_OK);
  // A successful QueryInterface added a reference, which has to be given back.
  static_cast<IUnknown*>(asSequential)->Release();
  EXPECT_EQ(target->QueryInterface(IID_IClassFactory, &asSequential), E_NOINTERFACE);
  source->Release();
  target->Release();
}

}  // namespace
