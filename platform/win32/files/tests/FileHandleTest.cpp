/*
 * Drives the Windows file calls against files in fresh host folders and checks the outcome from
 * both sides: the handle and last error the caller sees, and the content or existence of the host
 * file. Tables of cases cover creation, opening and sharing, while separate tests follow one
 * handle through seeks, times, deletion and byte locks. The sharing rules are tried within one
 * process and then between two, for which RunChild starts this same test binary with ChildProcess
 * as its one test. The job travels to the child in environment variables and comes back as its
 * exit status. A last error has to be read before the next file call, which may replace it.
 */
#include "platform/win32/files/FileHandle.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/tests/FilesTestUtil.h"

// POSIX leaves the declaration of this variable to the program; RunChild copies the environment
// from it.
extern char** environ;

using namespace sonvera::win32;
using namespace files_test;

namespace {

// Reads from the handle's current position, not from the start, and stops at a read of zero bytes
// or a failed one without telling them apart. On a pipe the end comes only once the write end is
// closed, so close that first or this waits.
std::string ReadAll(HANDLE h) {
  std::string out;
  char buffer[256];
  DWORD got = 0;
  while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) out.append(buffer, got);
  return out;
}

// A short write counts as failure: the result is true only when every byte was taken.
bool WriteText(HANDLE h, const std::string& text) {
  DWORD put = 0;
  return WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &put, nullptr) && put == text.size();
}

// One row of the table: whether a file holding "old" is there before the call, and what the call
// must leave behind. `error` is checked on success too, since CREATE_ALWAYS and OPEN_ALWAYS return
// a good handle together with ERROR_ALREADY_EXISTS when the file was there.
struct DispositionCase {
  DWORD disposition;
  bool exists;
  bool succeeds;
  DWORD error;             // last error after the call
  const char* contentAfter;  // host file content afterwards (nullptr: no file)
};

TEST(FilesCreateFile, Dispositions) {
  const DispositionCase cases[] = {
      {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
      {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
      {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
  };
  std::string dir = FreshHostDir("disp");
  int i = 0;
  for (const auto& c : cases) {
    // Every row has a file name of its own, so what one row leaves behind cannot pass for the
    // starting state of the next.
    std::string host = dir + "/f" + std::to_string(i++);
    if (c.exists) WriteHostFile(host, "old");
    // A value no row expects: a successful open has to set ERROR_SUCCESS itself, and leaving the
    // old error in place fails the row.
    SetLastError(12345);
    HANDLE h = CreateFileW(Win(host).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.succeeds) << "disposition " << c.disposition << " exists " << c.exists;
    EXPECT_EQ(GetLastError(), c.error) << "disposition " << c.disposition << " exists " << c.exists;
    if (h != INVALID_HANDLE_VALUE) {
      EXPECT_TRUE(CloseHandle(h));
    }
    if (c.contentAfter) {
      EXPECT_EQ(ReadHostFile(host), c.contentAfter) << "disposition " << c.disposition;
    } else {
      EXPECT_FALSE(HostExists(host));
    }
  }
}

TEST(FilesCreateFile, ErrorsForBadPathsAndAccess) {
  std::string dir = FreshHostDir("errs");
  std::wstring base = Win(dir);
  // The rows tell a missing folder (path not found) from a missing last name (file not found). The
  // last two name a file that does not exist and still expect ERROR_INVALID_PARAMETER, so the
  // arguments must be judged before the file is looked for: truncating needs write access, and 0
  // is no disposition.
  struct {
    std::wstring path;
    DWORD access, disposition, flags, error;
  } cases[] = {
      {base + L"\\missing\\x.txt", GENERIC_WRITE, CREATE_ALWAYS, 0, ERROR_PATH_NOT_FOUND},
      {base + L"\\missing.txt", GENERIC_READ, OPEN_EXISTING, 0, ERROR_FILE_NOT_FOUND},
      {base + L"\\bad?name.txt", GENERIC_WRITE, CREATE_ALWAYS, 0, ERROR_INVALID_NAME},
      {base + L"\\bad<name.txt", GENERIC_WRITE, CREATE_ALWAYS, 0, ERROR_INVALID_NAME},
      {L"Q:\\unmapped.txt", GENERIC_READ, OPEN_EXISTING, 0, ERROR_PATH_NOT_FOUND},
      {base, GENERIC_READ, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED},  // a folder without backup semantics
      {base + L"\\x.txt", GENERIC_READ, TRUNCATE_EXISTING, 0, ERROR_INVALID_PARAMETER},
      {base + L"\\x.txt", GENERIC_READ, 0, 0, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    HANDLE h = CreateFileW(c.path.c_str(), c.access, 0, nullptr, c.disposition, c.flags, nullptr);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE) << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path;
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  DWORD got;
  char byte;
  EXPECT_FALSE(ReadFile(reinterpret_cast<HANDLE>(0x7777), &byte, 1, &got, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(HostDescriptorOfFile(reinterpret_cast<HANDLE>(0x7777)), -1);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// Opening an existing item to read it: by its exact host name, by other
// case, through links, a dangling link, a folder with and without backup
// semantics, a FIFO, a name under a file, missing items; each opens what
// it names (checked by its contents) or fails as Windows does.
TEST(FilesCreateFile, OpeningToReadFindsWhatThePathNames) {
  const std::string dir = FreshHostDir("readopen");
  WriteHostFile(dir + "/Lied.mp3", "exact");
  EnsureHostDir(dir + "/Ordner");
  WriteHostFile(dir + "/Ordner/inner.mp3", "inner");
  // Link targets are relative, so the host resolves them from the folder the link is in.
  ASSERT_EQ(0, symlink("Lied.mp3", (dir + "/link.mp3").c_str()));
  ASSERT_EQ(0, symlink("Ordner", (dir + "/linkdir").c_str()));
  ASSERT_EQ(0, symlink("nowhere", (dir + "/dangling.mp3").c_str()));
  // No writer opens this FIFO. A plain blocking open for reading would wait for one, so the open
  // under test must return without it or the test hangs.
  ASSERT_EQ(0, mkfifo((dir + "/pipe.mp3").c_str(), 0600));
  const std::wstring base = Win(dir);
  struct Case {
    std::wstring path;
    DWORD flags;
    const char* contents;  // nullptr: opens without reading ("" for a FIFO or folder)
    DWORD error;           // when it does not open
  } cases[] = {
      {base + L"\\Lied.mp3", 0, "exact", 0},
      {base + L"\\LIED.MP3", 0, "exact", 0},
      {base + L"\\ordner\\INNER.mp3", 0, "inner", 0},
      {base + L"\\link.mp3", 0, "exact", 0},
      {base + L"\\linkdir\\inner.mp3", 0, "inner", 0},
      {base + L"\\Ordner", FILE_FLAG_BACKUP_SEMANTICS, nullptr, 0},
      {base + L"\\pipe.mp3", 0, nullptr, 0},
      {base + L"\\Ordner", 0, nullptr, ERROR_ACCESS_DENIED},
      {base + L"\\linkdir", 0, nullptr, ERROR_ACCESS_DENIED},
      {base + L"\\dangling.mp3", 0, nullptr, ERROR_FILE_NOT_FOUND},
      {base + L"\\Lied.mp3\\x.mp3", 0, nullptr, ERROR_PATH_NOT_FOUND},
      {base + L"\\fehlt.mp3", 0, nullptr, ERROR_FILE_NOT_FOUND},
      {base + L"\\fehlt\\x.mp3", 0, nullptr, ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.path));
    SetLastError(0);
    HANDLE h = CreateFileW(c.path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, c.flags, nullptr);
    // An `error` of 0 marks a row that must open; the remaining checks need a handle and are
    // skipped for the others.
    if (c.error != 0) {
      EXPECT_EQ(INVALID_HANDLE_VALUE, h);
      EXPECT_EQ(c.error, GetLastError());
      if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
      continue;
    }
    ASSERT_NE(INVALID_HANDLE_VALUE, h) << GetLastError();
    if (c.contents != nullptr) {
      // The buffer is longer than any of the contents, so one read gets a whole file and a surplus
      // byte would show.
      char buffer[32] = {};
      DWORD got = 0;
      EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &got, nullptr));
      EXPECT_EQ(std::string(c.contents), std::string(buffer, got));
    }
    // The open takes part in sharing: a writer that denies reading is refused.
    if (!(c.flags & FILE_FLAG_BACKUP_SEMANTICS) && c.contents != nullptr) {
      // The writer's share mode of 0 denies reading, which `h` already does, so it is refused
      // although `h` itself asks for nothing but reading. Rows without contents, the folder and
      // the FIFO, are left out.
      HANDLE writer = CreateFileW(c.path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      EXPECT_EQ(INVALID_HANDLE_VALUE, writer);
      EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
      if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
    }
    CloseHandle(h);
  }
}

TEST(FilesCreateFile, ReadOnlyAttributeOnCreateAndOpen) {
  std::string dir = FreshHostDir("ro");
  std::wstring path = Win(dir) + L"\\ro.txt";
  // The attribute takes effect for later opens, not for the handle that creates the file;
  // otherwise a read-only file could not be given any content.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_READONLY, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(WriteText(h, "data"));  // the creating handle may write
  CloseHandle(h);
  EXPECT_EQ(ReadHostFile(dir + "/ro.txt"), "data");
  EXPECT_TRUE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_READONLY);
  // Opening it for writing is refused even for a privileged user.
  EXPECT_EQ(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // Asking for read access alone does not help here: CREATE_ALWAYS would empty the file, so it is
  // refused like an open for writing.
  EXPECT_EQ(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadAll(h), "data");
  DWORD put;
  // This refusal comes from the access the handle was opened with, which holds no write right.
  EXPECT_FALSE(WriteFile(h, "x", 1, &put, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(h);
}

TEST(FilesCreateFile, PointerSizeAndOverlappedOffsets) {
  std::string dir = FreshHostDir("io");
  std::wstring path = Win(dir) + L"\\io.bin";
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(WriteText(h, "0123456789"));
  // Preset to a value that is wrong for a small file, to show that the call writes the high half
  // even when it is 0.
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(h, &high), 10u);
  EXPECT_EQ(high, 0u);
  // Ten bytes less four is position 6, from where four bytes are left to read.
  EXPECT_EQ(SetFilePointer(h, -4, nullptr, FILE_END), 6u);
  EXPECT_EQ(ReadAll(h), "6789");
  EXPECT_EQ(SetFilePointer(h, 2, nullptr, FILE_BEGIN), 2u);
  EXPECT_EQ(SetFilePointer(h, 3, nullptr, FILE_CURRENT), 5u);
  // From position 5 this would reach -1. The refused move must leave the pointer at 5, because
  // SetEndOfFile below cuts the file there and the size is then expected to be 5.
  EXPECT_EQ(SetFilePointer(h, -6, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  EXPECT_TRUE(SetEndOfFile(h));
  LARGE_INTEGER size;
  ASSERT_TRUE(GetFileSizeEx(h, &size));
  EXPECT_EQ(size.QuadPart, 5);

  // Beyond 4 GiB through the high part (a sparse file).
  LONG hi = 1;
  // The two halves make 1 * 2^32 + 16. `hi` is both input and output, and the high half of the new
  // position comes back in it. Moving the pointer past the end does not make the file longer.
  EXPECT_EQ(SetFilePointer(h, 16, &hi, FILE_BEGIN), 16u);
  EXPECT_EQ(hi, 1);
  LARGE_INTEGER move, now;
  move.QuadPart = 0;
  ASSERT_TRUE(SetFilePointerEx(h, move, &now, FILE_CURRENT));
  EXPECT_EQ(now.QuadPart, (1LL << 32) + 16);

  // Offsets in OVERLAPPED are honoured and move the pointer of a synchronous handle.
  OVERLAPPED ov{};
  ov.Offset = 1;
  DWORD put = 0;
  // The pointer stands beyond 4 GiB, yet the bytes go to offset 1: "01234" becomes "0AB34". The
  // read below from offset 0 then gives "0AB3" and leaves the pointer at 4, the end of that read.
  ASSERT_TRUE(WriteFile(h, "AB", 2, &put, &ov));
  EXPECT_EQ(put, 2u);
  EXPECT_EQ(ov.InternalHigh, 2u);
  char buffer[8] = {};
  DWORD got = 0;
  ov.Offset = 0;
  ASSERT_TRUE(ReadFile(h, buffer, 4, &got, &ov));
  EXPECT_EQ(std::string(buffer, got), "0AB3");
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 4u);
  ov.Offset = 1000;
  // Offset 1000 lies past the five bytes. With an OVERLAPPED this is a failure with
  // ERROR_HANDLE_EOF, not a successful read of zero bytes.
  EXPECT_FALSE(ReadFile(h, buffer, 4, &got, &ov));
  EXPECT_EQ(GetLastError(), ERROR_HANDLE_EOF);
  EXPECT_EQ(GetFileType(h), FILE_TYPE_DISK);
  EXPECT_TRUE(FlushFileBuffers(h));
  CloseHandle(h);
}

TEST(FilesCreateFile, AppendOnlyAccessWritesAtTheEnd) {
  std::string dir = FreshHostDir("append");
  WriteHostFile(dir + "/log.txt", "first\n");
  // FILE_APPEND_DATA without the general write right sends every write to the end of the file,
  // wherever the pointer is.
  HANDLE h = CreateFileW((Win(dir) + L"\\log.txt").c_str(), FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ, nullptr,
                         OPEN_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // Moved to the start on purpose: if the pointer counted, the write would replace "first" instead
  // of following it.
  SetFilePointer(h, 0, nullptr, FILE_BEGIN);
  EXPECT_TRUE(WriteText(h, "second\n"));
  CloseHandle(h);
  EXPECT_EQ(ReadHostFile(dir + "/log.txt"), "first\nsecond\n");
}

TEST(FilesCreateFile, FileTimesConvertExactly) {
  std::string dir = FreshHostDir("times");
  std::wstring path = Win(dir) + L"\\t.txt";
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // 2021-03-04 05:06:07.1234567 UTC = 1614834367 s after 1970.
  const ULONGLONG ticks = (1614834367ULL + 11644473600ULL) * 10000000ULL + 1234567ULL;
  // A FILETIME counts 100 ns steps since 1601, low half first; the 11644473600 above are the
  // seconds from 1601 to 1970. The access time is one second (10000000 steps) earlier, so that
  // swapped times would be noticed.
  FILETIME write{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  FILETIME access{static_cast<DWORD>(ticks - 10000000), static_cast<DWORD>((ticks - 10000000) >> 32)};
  // A null pointer leaves that time alone. The creation time is therefore not known here, and
  // below it is only checked to be present.
  ASSERT_TRUE(SetFileTime(h, nullptr, &access, &write));
  FILETIME gotWrite{}, gotAccess{}, created{};
  ASSERT_TRUE(GetFileTime(h, &created, &gotAccess, &gotWrite));
  EXPECT_EQ(gotWrite.dwLowDateTime, write.dwLowDateTime);
  EXPECT_EQ(gotWrite.dwHighDateTime, write.dwHighDateTime);
  EXPECT_EQ(gotAccess.dwLowDateTime, access.dwLowDateTime);
  EXPECT_NE(created.dwHighDateTime, 0u);
  CloseHandle(h);
  struct stat st;
  ASSERT_EQ(stat((dir + "/t.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1614834367);
  // 1234567 steps of 100 ns are 123456700 ns, so no digit may be lost on the way to the host file.
  EXPECT_EQ(st.st_mtim.tv_nsec, 123456700);

  BY_HANDLE_FILE_INFORMATION info;
  // An access of 0 asks for neither reading nor writing, which is enough to query the file's
  // information.
  h = CreateFileW(path.c_str(), 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(GetFileInformationByHandle(h, &info));
  // The file index is the host's inode number; its low 32 bits are compared.
  EXPECT_EQ(info.nFileIndexLow, static_cast<DWORD>(st.st_ino));
  EXPECT_EQ(info.nNumberOfLinks, 1u);
  EXPECT_EQ(info.ftLastWriteTime.dwLowDateTime, write.dwLowDateTime);
  EXPECT_EQ(info.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
  CloseHandle(h);
}

TEST(FilesCreateFile, FoldersWithBackupSemanticsAndDeleteOnClose) {
  std::string dir = FreshHostDir("dirs");
  // Without FILE_FLAG_BACKUP_SEMANTICS a folder is refused with ERROR_ACCESS_DENIED, as the tables
  // above expect. With it the handle serves for queries, but reading bytes from it fails.
  HANDLE h = CreateFileW(Win(dir).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  BY_HANDLE_FILE_INFORMATION info;
  ASSERT_TRUE(GetFileInformationByHandle(h, &info));
  EXPECT_TRUE(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  char byte;
  DWORD got;
  EXPECT_FALSE(ReadFile(h, &byte, 1, &got, nullptr));
  CloseHandle(h);

  std::wstring temp = Win(dir) + L"\\scratch.tmp";
  h = CreateFileW(temp.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  HANDLE dup = nullptr;
  // The duplicate stands for the same open, so the deletion waits until both handles are closed.
  ASSERT_TRUE(DuplicateHandle(CurrentProcessPseudoHandle(), h, CurrentProcessPseudoHandle(), &dup, 0, FALSE,
                              DUPLICATE_SAME_ACCESS));
  CloseHandle(h);
  EXPECT_TRUE(HostExists(dir + "/scratch.tmp"));  // a duplicate still holds it
  // Others must share delete with a delete-on-close handle.
  EXPECT_EQ(CreateFileW(temp.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                        nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  // The same request as the refused one, with FILE_SHARE_DELETE added: that flag alone makes the
  // difference.
  HANDLE sharing = CreateFileW(temp.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(sharing, INVALID_HANDLE_VALUE);
  CloseHandle(sharing);
  // The last handle of the delete-on-close open goes here, and the host file with it.
  CloseHandle(dup);
  EXPECT_FALSE(HostExists(dir + "/scratch.tmp"));
}

TEST(FilesCreateFile, HandlesOverHostDescriptors) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // Without a third argument the handle takes over the descriptor: closing the handle closes it,
  // so the test does not close `fds` itself.
  HANDLE readEnd = HandleForHostDescriptor(fds[0], GENERIC_READ);
  HANDLE writeEnd = HandleForHostDescriptor(fds[1], GENERIC_WRITE);
  ASSERT_NE(readEnd, nullptr);
  ASSERT_NE(writeEnd, nullptr);
  EXPECT_EQ(GetFileType(readEnd), FILE_TYPE_PIPE);
  // The text is far smaller than a pipe's buffer, so the write finishes although nobody is reading
  // yet.
  EXPECT_TRUE(WriteText(writeEnd, "through the pipe"));
  CloseHandle(writeEnd);  // closes the descriptor: the reader sees the end
  EXPECT_EQ(ReadAll(readEnd), "through the pipe");
  DWORD put;
  EXPECT_FALSE(WriteFile(readEnd, "x", 1, &put, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(readEnd);
  // The descriptor went with `readEnd`, so its number names nothing now. This relies on no other
  // descriptor being opened in between, since the host would give out the same number again.
  EXPECT_EQ(HandleForHostDescriptor(fds[0], GENERIC_READ), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // A borrowed descriptor stays open.
  int dupFd = dup(1);
  // With false the caller keeps the descriptor. That the close() below succeeds proves that
  // CloseHandle left it open.
  HANDLE borrowed = HandleForHostDescriptor(dupFd, GENERIC_WRITE, false);
  ASSERT_NE(borrowed, nullptr);
  CloseHandle(borrowed);
  EXPECT_EQ(close(dupFd), 0);
}

// Access and share mode of two opens of one file, and whether the second succeeds while the first
// is held.
struct ShareCase {
  DWORD access1, share1, access2, share2;
  bool secondOpens;
};

TEST(FilesSharing, WithinOneProcess) {
  const DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE,
              SD = FILE_SHARE_DELETE;
  // Two opens go together when each one's share mode allows everything the other's access does.
  // {W, SR} against {R, SR} fails because the second does not allow the writing that is already
  // going on; with SR | SW it passes.
  const ShareCase cases[] = {
      {R, SR, R, SR, true},
      {R, 0, R, SR, false},
      {R, SR, W, SR | SW, false},   // the first does not share writing
      {R, SR | SW, W, SR, true},    // the second denies writing, which the first does not do
      {R, SR | SW, W, SR | SW, true},
      {W, SR, R, SR | SW, true},
      {W, SR, R, SR, false},        // the second denies writing the first already does
      {R | W, SR | SW, R | W, SR | SW, true},
      {DELETE, SR, R, SR | SD, true},
      {DELETE, SR | SW, R, SR | SW, false},  // the second does not share delete
      {FILE_READ_ATTRIBUTES, 0, R | W, 0, true},  // attribute-only opens take no part
      {R, SR, FILE_READ_ATTRIBUTES, 0, true},
  };
  std::string dir = FreshHostDir("share");
  WriteHostFile(dir + "/s.txt", "x");
  std::wstring path = Win(dir) + L"\\s.txt";
  int row = 0;
  for (const auto& c : cases) {
    ++row;
    HANDLE first = CreateFileW(path.c_str(), c.access1, c.share1, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(first, INVALID_HANDLE_VALUE) << row;
    HANDLE second = CreateFileW(path.c_str(), c.access2, c.share2, nullptr, OPEN_EXISTING, 0, nullptr);
    if (c.secondOpens) {
      EXPECT_NE(second, INVALID_HANDLE_VALUE) << "row " << row;
    } else {
      EXPECT_EQ(second, INVALID_HANDLE_VALUE) << "row " << row;
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION) << "row " << row;
    }
    // Both handles are closed before the next row, or their share modes would decide that row too.
    if (second != INVALID_HANDLE_VALUE) CloseHandle(second);
    CloseHandle(first);
  }
  // Closing the last handle releases its share mode.
  HANDLE again = CreateFileW(path.c_str(), R | W, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  // Asking for reading and writing while sharing nothing conflicts with any reader or writer left
  // over, so success shows that the rows released everything.
  EXPECT_NE(again, INVALID_HANDLE_VALUE);
  // Deleting and renaming need FILE_SHARE_DELETE from every open handle.
  EXPECT_FALSE(DeleteFileW(path.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(MoveFileW(path.c_str(), (Win(dir) + L"\\t.txt").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  CloseHandle(again);
  HANDLE shared = CreateFileW(path.c_str(), R, SR | SD, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(shared, INVALID_HANDLE_VALUE);
  // Deleting succeeds while `shared` is still open, because that handle allows it.
  EXPECT_TRUE(DeleteFileW(path.c_str()));
  CloseHandle(shared);
}

// Child side of the cross-process test: opens the file named by the
// environment and exits with the last error (0 on success).
TEST(FilesSharing, ChildProcess) {
  const char* path = std::getenv("FILES_SHARING_CHILD_PATH");
  if (!path) GTEST_SKIP() << "runs only as the child of CrossProcess";
  std::wstring wpath = sonvera::win32::Utf8ToWide(path);
  const char* mode = std::getenv("FILES_SHARING_CHILD_MODE");
  // _Exit ends the child on the spot with this status. Returning to gtest would give the status of
  // the test run instead of the last error.
  if (std::string(mode) == "delete") std::_Exit(DeleteFileW(wpath.c_str()) ? 0 : static_cast<int>(GetLastError()));
  if (std::string(mode).rfind("open:", 0) == 0) {
    // "open:<access>:<share>", both in hex.
    const std::string spec = std::string(mode).substr(5);
    // "open:80000000:1" gives access 0x80000000 (GENERIC_READ) and share 1 (FILE_SHARE_READ).
    const DWORD access = static_cast<DWORD>(std::stoul(spec.substr(0, spec.find(':')), nullptr, 16));
    const DWORD share = static_cast<DWORD>(std::stoul(spec.substr(spec.find(':') + 1), nullptr, 16));
    HANDLE h = CreateFileW(wpath.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr);
    std::_Exit(h == INVALID_HANDLE_VALUE ? static_cast<int>(GetLastError()) : 0);
  }
  // These modes share both reading and writing, so a refusal can only come from what the parent's
  // handle denies.
  DWORD access = std::string(mode) == "write" ? GENERIC_WRITE : GENERIC_READ;
  HANDLE h = CreateFileW(wpath.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  std::_Exit(h == INVALID_HANDLE_VALUE ? static_cast<int>(GetLastError()) : 0);
}

// Returns the child's exit status: 0 when its call succeeded, otherwise the last error. -1 means
// it could not be started or did not exit normally, which no caller expects. An exit status holds
// 8 bits, enough for the errors compared here, such as ERROR_SHARING_VIOLATION (32).
int RunChild(const std::wstring& path, const char* mode) {
  std::string exe = "/proc/self/exe";
  std::vector<std::string> args = {exe, "--gtest_filter=FilesSharing.ChildProcess"};
  std::vector<std::string> env;
  // The whole environment is passed on, so the child runs with the same settings as the parent,
  // plus the two variables that name its job.
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.push_back("FILES_SHARING_CHILD_PATH=" + sonvera::win32::WideToUtf8(path));
  env.push_back(std::string("FILES_SHARING_CHILD_MODE=") + mode);
  // Pointers are taken only after `args` and `env` are complete, because a growing vector moves
  // its strings. Both lists must end in a null pointer.
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  int status = 0;
  // Waiting for the end of the child also makes sure that its opens are gone before the parent
  // goes on.
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FilesSharing, BetweenProcesses) {
  std::string dir = FreshHostDir("xshare");
  WriteHostFile(dir + "/x.txt", "x");
  std::wstring path = Win(dir) + L"\\x.txt";
  EXPECT_EQ(RunChild(path, "read"), 0);
  // This handle writes and lets others only read: the child's read passes, while its write and its
  // delete both need a sharing right that was not given.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(RunChild(path, "read"), static_cast<int>(ERROR_SUCCESS));  // reading is shared
  EXPECT_EQ(RunChild(path, "write"), static_cast<int>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(RunChild(path, "delete"), static_cast<int>(ERROR_SHARING_VIOLATION));
  CloseHandle(h);
  EXPECT_EQ(RunChild(path, "write"), 0);
  h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The child may delete the file although the parent has it open, since all three rights are
  // shared. The name is gone from the host once both are done.
  EXPECT_EQ(RunChild(path, "delete"), 0);
  CloseHandle(h);
  EXPECT_FALSE(HostExists(dir + "/x.txt"));
}

// The share modes of the table above, held by this process and asked for
// by another (both ways round: whether two opens conflict does not depend
// on which came first), so every combination of the share lock bytes the
// table makes is placed by one process and looked for by the other.
TEST(FilesSharing, TheSameRulesHoldBetweenProcesses) {
  const DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE,
              SD = FILE_SHARE_DELETE;
  const ShareCase cases[] = {
      {R, SR, R, SR, true},
      {R, 0, R, SR, false},
      {R, SR, W, SR | SW, false},
      {R, SR | SW, W, SR, true},
      {R, SR | SW, W, SR | SW, true},
      {W, SR, R, SR | SW, true},
      {W, SR, R, SR, false},
      {R | W, SR | SW, R | W, SR | SW, true},
      {R, SR | SW | SD, R | W, SR | SW | SD, true},
      {R, SR | SD, R, SR | SW, true},  // each denies only what the other does not do
      {DELETE, SR, R, SR | SD, true},
      {DELETE, SR | SW, R, SR | SW, false},
      {R | DELETE, SR | SW | SD, R, SR | SW, false},
      {FILE_READ_ATTRIBUTES, 0, R | W, 0, true},
  };
  std::string dir = FreshHostDir("xsharetable");
  WriteHostFile(dir + "/t.txt", "x");
  const std::wstring path = Win(dir) + L"\\t.txt";
  // Builds the text that ChildProcess takes apart again: access and share mode in hex, without a
  // prefix.
  auto spec = [](DWORD access, DWORD share) {
    char text[40];
    std::snprintf(text, sizeof text, "open:%x:%x", access, share);
    return std::string(text);
  };
  int row = 0;
  for (const ShareCase& c : cases) {
    ++row;
    for (int order = 0; order < 2; ++order) {
      // The second round swaps the roles. For {R, 0} and {R, SR}, the held open first denies
      // reading to the child; then the child is the one that denies it to the holder. Both must be
      // refused.
      const DWORD heldAccess = order == 0 ? c.access1 : c.access2, heldShare = order == 0 ? c.share1 : c.share2;
      const DWORD askedAccess = order == 0 ? c.access2 : c.access1, askedShare = order == 0 ? c.share2 : c.share1;
      HANDLE held = CreateFileW(path.c_str(), heldAccess, heldShare, nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(held, INVALID_HANDLE_VALUE) << "row " << row;
      const int result = RunChild(path, spec(askedAccess, askedShare).c_str());
      EXPECT_EQ(c.secondOpens ? 0 : static_cast<int>(ERROR_SHARING_VIOLATION), result)
          << "row " << row << (order == 0 ? "" : ", the other way round");
      // Released before the next child starts, so that one open at a time is held against it.
      CloseHandle(held);
    }
  }
}

TEST(FilesLocks, ByteRangesBetweenHandles) {
  std::string dir = FreshHostDir("locks");
  WriteHostFile(dir + "/l.bin", std::string(100, 'x'));
  std::wstring path = Win(dir) + L"\\l.bin";
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  HANDLE a = CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
  HANDLE b = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(a, INVALID_HANDLE_VALUE);
  ASSERT_NE(b, INVALID_HANDLE_VALUE);
  // Locks bytes 10 to 19. The arguments are offset and length, each as a low and a high half, so
  // byte 15 below lies inside and byte 20 does not.
  ASSERT_TRUE(LockFile(a, 10, 0, 10, 0));  // exclusive, through a read-only handle
  EXPECT_FALSE(LockFile(b, 15, 0, 1, 0));
  EXPECT_EQ(GetLastError(), ERROR_LOCK_VIOLATION);
  EXPECT_TRUE(LockFile(b, 20, 0, 5, 0));  // adjacent ranges do not overlap
  OVERLAPPED ov{};
  ov.Offset = 0;
  // Asks for a shared lock from 0 over nearly the whole 64-bit range, which runs into the
  // exclusive bytes 10 to 19. LOCKFILE_FAIL_IMMEDIATELY makes it return with an error instead of
  // waiting for them.
  EXPECT_FALSE(LockFileEx(b, LOCKFILE_FAIL_IMMEDIATELY, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, &ov));
  EXPECT_EQ(GetLastError(), ERROR_LOCK_VIOLATION);
  EXPECT_FALSE(UnlockFile(a, 10, 0, 5, 0));  // only a range exactly as locked
  EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
  EXPECT_TRUE(UnlockFile(a, 10, 0, 10, 0));
  // The same byte that was refused above is free now, so the failed partial unlock did no harm and
  // the exact one released the whole range.
  EXPECT_TRUE(LockFile(b, 15, 0, 1, 0));
  CloseHandle(a);
  CloseHandle(b);
}

}  // namespace
