// CFile and CFileException over the file layer: open modes and sharing,
// the errors and their causes, reading, writing, positions, lengths,
// locks, names, status, rename and remove.

#include "platform/mfc/File.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <string>

#include "platform/mfc/tests/MfcTestUtil.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileSystem.h"

using namespace mfc_test;

namespace {

// Holds one fresh directory in both spellings: tests prepare and inspect files through the host
// path and hand the Windows path to CFile. There is no destructor, so the directory is not removed
// here.
struct TempDir {
  explicit TempDir(const char* name) : host(FreshHostDir(name)), win(Win(host)) {}
  std::wstring Path(const wchar_t* name) const { return win + L"\\" + name; }
  std::string Host(const char* name) const { return host + "/" + name; }
  // Must stay declared before win, because members are initialized in declaration order and win is
  // computed from host.
  std::string host;
  std::wstring win;
};

// The exception a call throws, as (cause, OS error); (-1, 0) when none.
template <typename Call>
std::pair<int, LONG> Thrown(Call call) {
  // MFC throws a pointer to an exception object that the catcher has to release, so the two fields
  // are copied before Delete. Exceptions of other types pass through to the test.
  try {
    call();
  } catch (CFileException* e) {
    auto result = std::make_pair(e->m_cause, e->m_lOsError);
    e->Delete();
    return result;
  }
  // The cause is -1 and not 0, because 0 is CFileException::none and could be mistaken for a
  // thrown result.
  return {-1, 0};
}

}  // namespace

TEST(MfcFile, OpenModes) {
  struct Case {
    const char* what;
    bool exists;
    UINT flags;
    bool opens;
    // Compared only when the open is expected to fail; successful rows carry 0 as a filler.
    int cause;
    const char* contentAfter;  // nullptr: no file
  };
  // modeCreate empties an existing file unless modeNoTruncate is added, and both forms make a
  // missing one. The last row sets the bits of modeWrite and modeReadWrite together, which is no
  // valid access mode, and the file has to survive the refused open unchanged.
  const Case cases[] = {
      {"read missing", false, CFile::modeRead, false, CFileException::fileNotFound, nullptr},
      {"read existing", true, CFile::modeRead, true, 0, "old"},
      {"write existing keeps data", true, CFile::modeWrite, true, 0, "old"},
      {"create truncates", true, CFile::modeCreate | CFile::modeWrite, true, 0, ""},
      {"create makes the file", false, CFile::modeCreate | CFile::modeReadWrite, true, 0, ""},
      {"no-truncate keeps data", true, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite, true, 0,
       "old"},
      {"no-truncate makes the file", false, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite, true, 0,
       ""},
      {"typeBinary is accepted", true, CFile::modeRead | CFile::typeBinary, true, 0, "old"},
      {"bad access bits", true, 3u, false, CFileException::genericException, "old"},
  };
  TempDir dir("open");
  int i = 0;
  for (const auto& c : cases) {
    // Each case gets its own file, f0, f1 and so on, so that a file created by one row cannot
    // satisfy a "missing" row later.
    std::string host = dir.host + "/f" + std::to_string(i);
    std::wstring win = dir.win + L"\\f" + std::to_wstring(i);
    ++i;
    if (c.exists) WriteHostFile(host, "old");
    CFile file;
    CFileException error;
    EXPECT_EQ(file.Open(win.c_str(), c.flags, &error) != FALSE, c.opens) << c.what;
    if (!c.opens) {
      EXPECT_EQ(error.m_cause, c.cause) << c.what;
      EXPECT_TRUE(error.m_strFileName == win.c_str()) << c.what;
      EXPECT_EQ(file.m_hFile, CFile::hFileNull) << c.what;
    }
    // Abort closes without throwing and is also fine when the open failed. It comes before the
    // content check so that the file is no longer held open.
    file.Abort();
    // An empty string means that the file exists with no content, whereas nullptr means that it
    // must not exist.
    if (c.contentAfter)
      EXPECT_EQ(ReadHostFile(host), c.contentAfter) << c.what;
    else
      EXPECT_FALSE(std::filesystem::exists(host)) << c.what;
  }
}

TEST(MfcFile, OpenErrorsCarryTheOsError) {
  TempDir dir("errors");
  WriteHostFile(dir.Host("ro.txt"), "x");
  // The write permission is removed on the host side, so the refusal has to be translated from the
  // host's error into ERROR_ACCESS_DENIED.
  chmod(dir.Host("ro.txt").c_str(), 0444);
  struct Case {
    std::wstring path;
    UINT flags;
    int cause;
    LONG osError;
  };
  // A missing file and a missing folder on the way to it give different causes. The bar in the
  // last name is legal on a POSIX host but not in a Windows name, so the name itself has to be
  // refused.
  const Case cases[] = {
      {dir.Path(L"missing.txt"), CFile::modeRead, CFileException::fileNotFound, ERROR_FILE_NOT_FOUND},
      {dir.Path(L"nodir\\x.txt"), CFile::modeRead, CFileException::badPath, ERROR_PATH_NOT_FOUND},
      {dir.Path(L"ro.txt"), CFile::modeWrite, CFileException::accessDenied, ERROR_ACCESS_DENIED},
      {dir.Path(L"bad|name.txt"), CFile::modeCreate | CFile::modeWrite, CFileException::badPath,
       ERROR_INVALID_NAME},
  };
  for (const auto& c : cases) {
    CFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(c.path.c_str(), c.flags, &error));
    EXPECT_EQ(error.m_cause, c.cause);
    EXPECT_EQ(error.m_lOsError, c.osError);
    // The constructor throws the same.
    auto thrown = Thrown([&] { CFile opened(c.path.c_str(), c.flags); });
    EXPECT_EQ(thrown.first, c.cause);
    EXPECT_EQ(thrown.second, c.osError);
  }
}

TEST(MfcFile, ShareModes) {
  struct Case {
    UINT first;
    UINT second;
    bool secondOpens;
  };
  // An open succeeds when the first handle's sharing admits the second's access and the second's
  // sharing admits the first's access. In the fifth row the first handle reads and denies reading;
  // the second only writes and denies nothing, so both conditions hold. shareCompat refuses a
  // second reader here, just as shareExclusive does.
  const Case cases[] = {
      {CFile::modeRead | CFile::shareDenyNone, CFile::modeReadWrite | CFile::shareDenyNone, true},
      {CFile::modeRead | CFile::shareDenyWrite, CFile::modeRead | CFile::shareDenyNone, true},
      {CFile::modeRead | CFile::shareDenyWrite, CFile::modeWrite | CFile::shareDenyNone, false},
      {CFile::modeRead | CFile::shareDenyRead, CFile::modeRead | CFile::shareDenyNone, false},
      {CFile::modeRead | CFile::shareDenyRead, CFile::modeWrite | CFile::shareDenyNone, true},
      {CFile::modeRead | CFile::shareExclusive, CFile::modeRead | CFile::shareDenyNone, false},
      {CFile::modeRead | CFile::shareCompat, CFile::modeRead | CFile::shareDenyNone, false},
      // The second handle itself must allow the first one's access.
      {CFile::modeWrite | CFile::shareDenyNone, CFile::modeRead | CFile::shareDenyWrite, false},
  };
  TempDir dir("share");
  WriteHostFile(dir.Host("s.txt"), "data");
  std::wstring path = dir.Path(L"s.txt");
  for (const auto& c : cases) {
    // Both files are local to the loop body, so their destructors release the share modes before
    // the next row opens the same path.
    CFile first;
    ASSERT_TRUE(first.Open(path.c_str(), c.first));
    CFile second;
    CFileException error;
    EXPECT_EQ(second.Open(path.c_str(), c.second, &error) != FALSE, c.secondOpens)
        << std::hex << c.first << " then " << c.second;
    if (!c.secondOpens) {
      EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
    }
  }
}

TEST(MfcFile, ReadWriteSeekAndLength) {
  TempDir dir("io");
  CFile file(dir.Path(L"io.bin").c_str(), CFile::modeCreate | CFile::modeReadWrite);
  file.Write("hello world", 11);
  EXPECT_EQ(file.GetPosition(), 11u);
  EXPECT_EQ(file.GetLength(), 11u);
  file.SeekToBegin();
  char buffer[32] = {};
  EXPECT_EQ(file.Read(buffer, 5), 5u);
  EXPECT_STREQ(buffer, "hello");
  // Three back from the end of 11 bytes is position 8.
  EXPECT_EQ(file.Seek(-3, CFile::end), 8u);
  // A read that reaches the end returns the shorter count instead of throwing: 32 bytes are asked
  // for and 3 are left.
  EXPECT_EQ(file.Read(buffer, 32), 3u);
  // The buffer still holds the tail of the first read, now "rldlo", so only the three bytes just
  // read are compared.
  EXPECT_EQ(std::string(buffer, 3), "rld");
  EXPECT_EQ(file.Read(buffer, 32), 0u);  // at the end
  EXPECT_EQ(file.Seek(2, CFile::current), 13u);  // beyond the end is allowed
  // The position is 11 + 2 = 13, so one byte written there makes the length 14, with a gap at
  // offsets 11 and 12.
  file.Write("!", 1);
  EXPECT_EQ(file.GetLength(), 14u);
  // Cuts off the gap and the end of the text, which leaves the "hello" that the host file is
  // compared with at the end.
  file.SetLength(5);
  EXPECT_EQ(file.GetLength(), 5u);
  EXPECT_EQ(file.SeekToEnd(), 5u);
  auto negative = Thrown([&] { file.Seek(-10, CFile::begin); });
  EXPECT_EQ(negative.first, CFileException::badSeek);
  EXPECT_EQ(negative.second, static_cast<LONG>(ERROR_NEGATIVE_SEEK));
  file.Flush();
  file.Close();
  EXPECT_EQ(file.m_hFile, CFile::hFileNull);
  EXPECT_EQ(ReadHostFile(dir.Host("io.bin")), "hello");
}

TEST(MfcFile, WrongAccessThrows) {
  TempDir dir("access");
  WriteHostFile(dir.Host("a.txt"), "abc");
  // Both handles deny nothing. Otherwise opening the writer would fail with a sharing violation
  // before the access checks could be reached.
  CFile reader(dir.Path(L"a.txt").c_str(), CFile::modeRead | CFile::shareDenyNone);
  auto write = Thrown([&] { reader.Write("x", 1); });
  EXPECT_EQ(write.first, CFileException::accessDenied);
  EXPECT_EQ(write.second, static_cast<LONG>(ERROR_ACCESS_DENIED));
  CFile writer(dir.Path(L"a.txt").c_str(), CFile::modeWrite | CFile::shareDenyNone);
  char c;
  auto read = Thrown([&] { writer.Read(&c, 1); });
  EXPECT_EQ(read.first, CFileException::accessDenied);
  // Calls on a closed file fail with an invalid handle.
  CFile closed;
  // This object was never opened, so it holds no handle, and the failure arrives as an exception
  // rather than as a length of 0.
  auto onClosed = Thrown([&] { closed.GetLength(); });
  EXPECT_EQ(onClosed.first, CFileException::fileNotFound);  // MFC's cause for ERROR_INVALID_HANDLE
  EXPECT_EQ(onClosed.second, static_cast<LONG>(ERROR_INVALID_HANDLE));
}

TEST(MfcFile, NamesOfTheFile) {
  TempDir dir("names");
  // The test creates no folder named sub, so the dot parts have to be resolved in the path text
  // before the file is created.
  CFile file((dir.win + L"\\.\\sub\\..\\Lied.final.mp3").c_str(), CFile::modeCreate | CFile::modeWrite);
  EXPECT_TRUE(file.GetFilePath() == (dir.win + L"\\Lied.final.mp3").c_str());  // made full
  EXPECT_TRUE(file.GetFileName() == L"Lied.final.mp3");
  // Only the last extension is dropped; the dot inside the name stays.
  EXPECT_TRUE(file.GetFileTitle() == L"Lied.final");
  // Changes the recorded name and not the open file, so the new path need not exist.
  file.SetFilePath(L"C:\\x\\y.txt");
  EXPECT_TRUE(file.GetFileName() == L"y.txt");
  file.Close();
  // Close forgets the name along with the handle.
  EXPECT_TRUE(file.GetFilePath().IsEmpty());
}

TEST(MfcFile, DuplicateSharesThePosition) {
  TempDir dir("dup");
  WriteHostFile(dir.Host("d.txt"), "0123456789");
  CFile file(dir.Path(L"d.txt").c_str(), CFile::modeRead);
  file.Seek(4, CFile::begin);
  // Duplicate returns a new object that the caller owns, hence the unique_ptr.
  std::unique_ptr<CFile> copy(file.Duplicate());
  EXPECT_NE(copy->m_hFile, file.m_hFile);
  EXPECT_EQ(copy->GetPosition(), 4u);
  char c;
  // Reads the byte at offset 4 and moves the common position to 5, which the original then
  // reports.
  copy->Read(&c, 1);
  EXPECT_EQ(c, '4');
  EXPECT_EQ(file.GetPosition(), 5u);  // one open file description, as DuplicateHandle gives
  EXPECT_TRUE(copy->GetFilePath() == file.GetFilePath());
  copy->Close();
  EXPECT_EQ(file.Read(&c, 1), 1u);  // the original stays open
}

TEST(MfcFile, LockRanges) {
  TempDir dir("lock");
  WriteHostFile(dir.Host("l.txt"), "0123456789");
  CFile first(dir.Path(L"l.txt").c_str(), CFile::modeReadWrite | CFile::shareDenyNone);
  CFile second(dir.Path(L"l.txt").c_str(), CFile::modeReadWrite | CFile::shareDenyNone);
  // The arguments are position and count, so this locks bytes 2 to 5. The request for bytes 4 and
  // 5 below overlaps it, while bytes 6 and 7 are free.
  first.LockRange(2, 4);
  auto overlap = Thrown([&] { second.LockRange(4, 2); });
  EXPECT_EQ(overlap.first, CFileException::lockViolation);
  second.LockRange(6, 2);  // next to it: fine
  // An unlock has to name exactly the range that was locked: (2, 3) does not match (2, 4) and
  // leaves the lock in place.
  auto notLocked = Thrown([&] { first.UnlockRange(2, 3); });
  EXPECT_EQ(notLocked.first, CFileException::genericException);  // ERROR_NOT_LOCKED has no cause of its own
  EXPECT_EQ(notLocked.second, static_cast<LONG>(ERROR_NOT_LOCKED));
  first.UnlockRange(2, 4);
  // Passes by not throwing: bytes 2 and 3 were covered by the first lock and are free after its
  // release.
  second.LockRange(2, 2);
}

TEST(MfcFile, StatusOfOpenAndNamedFiles) {
  TempDir dir("status");
  WriteHostFile(dir.Host("st.txt"), "12345");
  CFileStatus status;
  ASSERT_TRUE(CFile::GetStatus(dir.Path(L"st.txt").c_str(), status));
  EXPECT_EQ(status.m_size, 5u);
  EXPECT_STREQ(status.m_szFullName, dir.Path(L"st.txt").c_str());
  EXPECT_EQ(status.m_attribute & CFile::directory, 0);
  CTime now = CTime::GetCurrentTime();
  EXPECT_LE(std::llabs((now - status.m_mtime).GetTotalSeconds()), 120);
  // The failed call must leave status as it was, because its m_mtime is compared with the open
  // file's time further down.
  EXPECT_FALSE(CFile::GetStatus(dir.Path(L"none.txt").c_str(), status));

  CFileStatus folder;
  ASSERT_TRUE(CFile::GetStatus(dir.win.c_str(), folder));
  // Distinguishes a folder from a file by the directory bit, the same bit that had to be clear for
  // st.txt.
  EXPECT_NE(folder.m_attribute & CFile::directory, 0);

  CFile file(dir.Path(L"st.txt").c_str(), CFile::modeRead);
  CFileStatus open;
  ASSERT_TRUE(file.GetStatus(open));
  EXPECT_EQ(open.m_size, 5u);
  EXPECT_TRUE(open.m_mtime == status.m_mtime);
  EXPECT_STREQ(open.m_szFullName, dir.Path(L"st.txt").c_str());

  // SetStatus: a new write time and the read-only attribute.
  file.Close();
  CFileStatus change = status;
  change.m_mtime = CTime(2020, 5, 17, 10, 30, 0);
  // An empty CTime means that this time is left unchanged, so only the write time is set.
  change.m_ctime = CTime();
  change.m_atime = CTime();
  change.m_attribute = CFile::readOnly;
  CFile::SetStatus(dir.Path(L"st.txt").c_str(), change);
  ASSERT_TRUE(CFile::GetStatus(dir.Path(L"st.txt").c_str(), status));
  EXPECT_TRUE(status.m_mtime == change.m_mtime);
  EXPECT_NE(status.m_attribute & CFile::readOnly, 0);
  change.m_attribute = CFile::normal;
  // The file is read-only at this point and change still carries a write time, so SetStatus has to
  // cope with a read-only file as well as clear the attribute.
  CFile::SetStatus(dir.Path(L"st.txt").c_str(), change);
  ASSERT_TRUE(CFile::GetStatus(dir.Path(L"st.txt").c_str(), status));
  EXPECT_EQ(status.m_attribute & CFile::readOnly, 0);
}

TEST(MfcFile, RenameAndRemove) {
  TempDir dir("rename");
  WriteHostFile(dir.Host("a.txt"), "a");
  CFile::Rename(dir.Path(L"a.txt").c_str(), dir.Path(L"b.txt").c_str());
  EXPECT_EQ(ReadHostFile(dir.Host("b.txt")), "a");
  // The first rename moved a.txt away, so the same source is now missing.
  auto missing = Thrown([&] { CFile::Rename(dir.Path(L"a.txt").c_str(), dir.Path(L"c.txt").c_str()); });
  EXPECT_EQ(missing.first, CFileException::fileNotFound);
  CFile::Remove(dir.Path(L"b.txt").c_str());
  EXPECT_FALSE(std::filesystem::exists(dir.Host("b.txt")));
  auto again = Thrown([&] { CFile::Remove(dir.Path(L"b.txt").c_str()); });
  EXPECT_EQ(again.first, CFileException::fileNotFound);
  EXPECT_EQ(again.second, static_cast<LONG>(ERROR_FILE_NOT_FOUND));
}

TEST(MfcFile, AttachedHandleIsNotClosed) {
  TempDir dir("attach");
  WriteHostFile(dir.Host("h.txt"), "xy");
  HANDLE h = CreateFileW(dir.Path(L"h.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  {
    // A CFile built from an existing handle does not own it. The inner block makes its destructor
    // run before the handle is used again.
    CFile file(h);
    char c;
    EXPECT_EQ(file.Read(&c, 1), 1u);
    EXPECT_EQ(static_cast<HANDLE>(file), h);
  }
  char c;
  DWORD got = 0;
  // The CFile consumed 'x' through this same handle, so the next byte is 'y'; this shows that the
  // handle survived and kept its position.
  EXPECT_TRUE(ReadFile(h, &c, 1, &got, nullptr));  // still open
  EXPECT_EQ(c, 'y');
  EXPECT_TRUE(CloseHandle(h));
}

TEST(MfcFileException, CausesFromOsErrors) {
  struct Case {
    LONG osError;
    int cause;
  };
  // Several errors share a cause, so the cause alone does not identify the OS error. Codes without
  // a cause of their own fall to genericException, as the last two rows show. ERROR_INVALID_HANDLE
  // gives fileNotFound, which is what a call on a closed file reports.
  const Case cases[] = {
      {0, CFileException::none},
      {ERROR_FILE_NOT_FOUND, CFileException::fileNotFound},
      {ERROR_PATH_NOT_FOUND, CFileException::badPath},
      {ERROR_TOO_MANY_OPEN_FILES, CFileException::tooManyOpenFiles},
      {ERROR_ACCESS_DENIED, CFileException::accessDenied},
      {ERROR_INVALID_HANDLE, CFileException::fileNotFound},
      {ERROR_CURRENT_DIRECTORY, CFileException::removeCurrentDir},
      {ERROR_DIR_NOT_EMPTY, CFileException::removeCurrentDir},
      {ERROR_NEGATIVE_SEEK, CFileException::badSeek},
      {ERROR_SHARING_VIOLATION, CFileException::sharingViolation},
      {ERROR_LOCK_VIOLATION, CFileException::lockViolation},
      {ERROR_HANDLE_EOF, CFileException::endOfFile},
      {ERROR_DISK_FULL, CFileException::diskFull},
      {ERROR_HANDLE_DISK_FULL, CFileException::diskFull},
      {ERROR_FILE_EXISTS, CFileException::accessDenied},
      {ERROR_ALREADY_EXISTS, CFileException::accessDenied},
      {ERROR_INVALID_NAME, CFileException::badPath},
      {ERROR_BAD_NETPATH, CFileException::badPath},
      {ERROR_NOT_READY, CFileException::hardIO},
      {ERROR_BAD_EXE_FORMAT, CFileException::invalidFile},
      {ERROR_NOT_LOCKED, CFileException::genericException},
      {ERROR_INVALID_PARAMETER, CFileException::genericException},
  };
  for (const auto& c : cases) EXPECT_EQ(CFileException::OsErrorToException(c.osError), c.cause) << c.osError;
}

TEST(MfcFileException, CausesFromErrno) {
  struct Case {
    int err;
    int cause;
  };
  // This mapping is separate from the one for OS errors: EBADF gives invalidFile, although an
  // invalid handle gives fileNotFound there. EMFILE and ENFILE also differ, and EEXIST falls to
  // the generic cause.
  const Case cases[] = {
      {EPERM, CFileException::accessDenied}, {EACCES, CFileException::accessDenied},
      {EBADF, CFileException::invalidFile},  {EDEADLK, CFileException::sharingViolation},
      {EMFILE, CFileException::tooManyOpenFiles}, {ENOENT, CFileException::fileNotFound},
      {ENFILE, CFileException::fileNotFound}, {ENOSPC, CFileException::diskFull},
      {EINVAL, CFileException::hardIO},      {EIO, CFileException::hardIO},
      {EEXIST, CFileException::genericException},
  };
  for (const auto& c : cases) EXPECT_EQ(CFileException::ErrnoToException(c.err), c.cause) << c.err;
  auto thrown = Thrown([] { CFileException::ThrowErrno(ENOENT, L"x"); });
  EXPECT_EQ(thrown.first, CFileException::fileNotFound);
  // The errno value itself travels in m_lOsError, so for exceptions thrown this way the field
  // holds no Windows code.
  EXPECT_EQ(thrown.second, ENOENT);
  EXPECT_EQ(Thrown([] { CFileException::ThrowOsError(0); }).first, -1);  // no error: nothing thrown
}

TEST(MfcFileException, ErrorMessages) {
  wchar_t text[256];
  // With an OS error: the system's German text.
  CFileException notFound(CFileException::fileNotFound, ERROR_FILE_NOT_FOUND, L"C:\\a.txt");
  ASSERT_TRUE(notFound.GetErrorMessage(text, 256));
  wchar_t system[256];
  // Asks the system for the same message, so the expected text is not written into the test.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_FILE_NOT_FOUND,
                           0, system, 256, nullptr);
  // Checked before n is used as the length of the string.
  ASSERT_GT(n, 0u);
  std::wstring expected(system, n);
  while (!expected.empty() && (expected.back() == L'\n' || expected.back() == L'\r')) expected.pop_back();
  // System messages end in a line break, which was stripped from the expected text because
  // GetErrorMessage returns the message without it.
  EXPECT_EQ(std::wstring(text), expected);
  EXPECT_NE(std::wstring(text).find(L"Datei"), std::wstring::npos);
  // Without one: the framework's text naming the file.
  CFileException noOs(CFileException::diskFull, -1, L"C:\\voll.bin");
  // The OS error -1 stands for none, so the text has to be chosen from the cause.
  ASSERT_TRUE(noOs.GetErrorMessage(text, 256));
  EXPECT_NE(std::wstring(text).find(L"C:\\voll.bin"), std::wstring::npos);
  // Truncated to the buffer.
  ASSERT_TRUE(noOs.GetErrorMessage(text, 6));
  // Six characters of room hold five of text and the terminator; the call still reports success.
  EXPECT_EQ(std::wcslen(text), 5u);
  // With no buffer to write to, the call reports failure.
  EXPECT_FALSE(noOs.GetErrorMessage(nullptr, 0));
}
