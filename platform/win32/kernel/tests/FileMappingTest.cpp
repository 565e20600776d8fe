/*
 * Exercises file mappings through the Win32 calls, with memory behind them from the paging file or
 * from a real file. Each test creates or opens a mapping, maps views of it, and compares what one
 * view writes with what another view or an ordinary read of the host file then sees. Every
 * expected failure is preceded by SetLastError(0), so the code checked afterwards must come from
 * the call under test. Handles are mostly closed by a scope guard, while views are raw pointers
 * the tests must unmap themselves. Named tests take their names from UniqueName, because named
 * mappings live in a namespace shared between processes.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "platform/testing/TestEnv.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/kernel/Memory.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/kernel/tests/ChildProcess.h"

namespace {

// Closes its handle at scope end. Both failure values are skipped, since CreateFileMappingW fails
// with null and CreateFileW with INVALID_HANDLE_VALUE. A test that closes h early must set it to
// null.
struct Handle {
  HANDLE h = nullptr;
  explicit Handle(HANDLE value) : h(value) {}
  ~Handle() {
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  operator HANDLE() const { return h; }
};

// INVALID_HANDLE_VALUE in place of a file asks for paging-file memory. The high half of the size
// is fixed at 0, so sizes stay below 4 GiB.
HANDLE Paging(DWORD protect, DWORD size, const wchar_t* name = nullptr) {
  return CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, protect, 0, size, name);
}

// The leaf names share one root directory, so each test needs names of its own.
std::string HostFile(const char* leaf) { return sonvera::testing::TestRoot() + "/" + leaf; }

// CreateFileW takes the Windows form of a path, while the streams and stat() in these tests take
// the host form.
std::wstring WindowsPath(const std::string& host) { return sonvera::win32::HostToMappedPath(host); }

// Reads through a plain stream and not a view, so it shows what reached the file. A file that
// cannot be opened reads as an empty string.
std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(KernelFileMapping, AnonymousPagingMappingViewsShareMemory) {
  // Three 64 KiB units let the second view start at a nonzero aligned offset and still end before
  // the mapping does.
  Handle map(Paging(PAGE_READWRITE, 3 * 65536));
  ASSERT_NE(map.h, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  auto* whole = static_cast<char*>(MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  auto* second = static_cast<char*>(MapViewOfFile(map, FILE_MAP_WRITE, 0, 65536, 65536));
  auto* reader = static_cast<const char*>(MapViewOfFile(map, FILE_MAP_READ, 0, 0, 100));
  ASSERT_NE(whole, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(reader, nullptr);
  // This view starts at offset 65536, so its first byte is whole[65536].
  std::strcpy(second, "at 64 KiB");
  EXPECT_STREQ(whole + 65536, "at 64 KiB");
  whole[5] = 'q';
  EXPECT_EQ(reader[5], 'q');
  // Flushing accepts an address inside a view, whereas unmapping needs the view's start; length 0
  // means up to the end of the view.
  EXPECT_TRUE(FlushViewOfFile(whole + 10, 0));
  EXPECT_TRUE(UnmapViewOfFile(reader));
  EXPECT_TRUE(UnmapViewOfFile(second));
  // The view outlives the mapping handle.
  CloseHandle(map.h);
  // Keeps the destructor from closing the same handle again.
  map.h = nullptr;
  // Index 196607 is the last byte of the mapping, so the full length must still be mapped, not
  // just its first page.
  whole[3 * 65536 - 1] = 'e';
  EXPECT_TRUE(UnmapViewOfFile(whole));
}

TEST(KernelFileMapping, CopyOnWriteViewIsPrivate) {
  Handle map(Paging(PAGE_READWRITE, 4096));
  auto* shared = static_cast<char*>(MapViewOfFile(map, FILE_MAP_WRITE, 0, 0, 0));
  auto* copy = static_cast<char*>(MapViewOfFile(map, FILE_MAP_COPY, 0, 0, 0));
  ASSERT_NE(shared, nullptr);
  ASSERT_NE(copy, nullptr);
  shared[0] = 'a';
  copy[1] = 'b';
  // Paging-file memory starts zeroed, so a 0 here means the write to the copy stayed private.
  EXPECT_EQ(shared[1], 0);
  UnmapViewOfFile(shared);
  UnmapViewOfFile(copy);
}

TEST(KernelFileMapping, Errors) {
  SetLastError(0);
  EXPECT_EQ(Paging(PAGE_READWRITE, 0), nullptr);  // the paging file needs a size
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetLastError(0);
  EXPECT_EQ(Paging(PAGE_NOACCESS, 4096), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetLastError(0);
  // The bogus value must differ from INVALID_HANDLE_VALUE, which would select the paging file
  // instead of failing.
  EXPECT_EQ(CreateFileMappingW(reinterpret_cast<HANDLE>(0x4444), nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  Handle ro(Paging(PAGE_READONLY, 65536 * 2));
  ASSERT_NE(ro.h, nullptr);
  // Each row is one refused view of the 131072-byte read-only mapping; bytes 0 means up to its
  // end. In the fourth row 65536 + 65537 = 131073, one byte too many.
  struct Case {
    DWORD access;
    DWORD offset;
    SIZE_T bytes;
    DWORD error;
  } cases[] = {
      {FILE_MAP_WRITE, 0, 0, ERROR_ACCESS_DENIED},       // read-only mapping
      {FILE_MAP_READ, 4096, 0, ERROR_MAPPED_ALIGNMENT},  // offsets are 64 KiB multiples
      {FILE_MAP_READ, 65536 * 2, 0, ERROR_ACCESS_DENIED},  // at the end
      {FILE_MAP_READ, 65536, 65537, ERROR_ACCESS_DENIED},  // past the end
      {FILE_MAP_EXECUTE | FILE_MAP_READ, 0, 0, ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(MapViewOfFile(ro, c.access, 0, c.offset, c.bytes), nullptr) << c.access << "@" << c.offset;
    EXPECT_EQ(GetLastError(), c.error) << c.access << "@" << c.offset;
  }
  // The valid counterpart of the rows above: an aligned offset with length 0 maps the remaining
  // 65536 bytes.
  void* view = MapViewOfFile(ro, FILE_MAP_READ, 0, 65536, 0);
  ASSERT_NE(view, nullptr);
  SetLastError(0);
  EXPECT_FALSE(UnmapViewOfFile(static_cast<char*>(view) + 4096));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
  EXPECT_TRUE(UnmapViewOfFile(view));
  SetLastError(0);
  EXPECT_FALSE(UnmapViewOfFile(view));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
  // A live handle of another kind must be refused just like an unknown one.
  Handle event(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  SetLastError(0);
  EXPECT_EQ(MapViewOfFile(event, FILE_MAP_READ, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(KernelFileMapping, ViewAtAChosenAddress) {
  Handle map(Paging(PAGE_READWRITE, 65536));
  char* first = static_cast<char*>(MapViewOfFile(map, FILE_MAP_WRITE, 0, 0, 0));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 65536, 0u);  // views start on 64 KiB boundaries
  std::strcpy(first, "placed");
  SetLastError(0);
  EXPECT_EQ(MapViewOfFileEx(map, FILE_MAP_READ, 0, 0, 0, first), nullptr);  // in use
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
  SetLastError(0);
  // This address is also inside the live view, so the expected code requires the alignment error
  // to win over the address being in use.
  EXPECT_EQ(MapViewOfFileEx(map, FILE_MAP_READ, 0, 0, 0, first + 4096), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MAPPED_ALIGNMENT);
  ASSERT_TRUE(UnmapViewOfFile(first));
  // The range is free again after the unmap, and the open mapping handle has kept the contents
  // although no view was left.
  char* again = static_cast<char*>(MapViewOfFileEx(map, FILE_MAP_READ, 0, 0, 0, first));
  ASSERT_EQ(again, first);
  EXPECT_STREQ(again, "placed");
  SetLastError(0);
  EXPECT_FALSE(FlushViewOfFile(again + 65536, 0));  // past the view
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
  EXPECT_TRUE(UnmapViewOfFile(again));
}

TEST(KernelFileMapping, NamedMappingKeepsFirstSizeAndAccess) {
  std::wstring name = kernel_test::UniqueName(L"KernelMapNamed");
  Handle first(Paging(PAGE_READWRITE, 65536, name.c_str()));
  ASSERT_NE(first.h, nullptr);
  Handle second(Paging(PAGE_READWRITE, 4 * 65536, name.c_str()));
  ASSERT_NE(second.h, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // The existing mapping's size holds, not the one asked for.
  SetLastError(0);
  // The second handle asked for 262144 bytes but refers to the existing 65536-byte mapping, so a
  // view of 131072 bytes does not fit.
  EXPECT_EQ(MapViewOfFile(second, FILE_MAP_READ, 0, 0, 2 * 65536), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  auto* a = static_cast<char*>(MapViewOfFile(first, FILE_MAP_WRITE, 0, 0, 0));
  // The access given here limits this handle alone; the mapping itself is still read-write.
  Handle opened(OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str()));
  ASSERT_NE(opened.h, nullptr);
  auto* b = static_cast<const char*>(MapViewOfFile(opened, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  std::strcpy(a, "shared");
  EXPECT_STREQ(b, "shared");
  // A handle opened for reading gives no write views.
  SetLastError(0);
  EXPECT_EQ(MapViewOfFile(opened, FILE_MAP_WRITE, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  UnmapViewOfFile(a);
  UnmapViewOfFile(b);
}

TEST(KernelFileMapping, ViewKeepsNameAliveAfterHandlesClose) {
  std::wstring name = kernel_test::UniqueName(L"KernelMapView");
  HANDLE map = Paging(PAGE_READWRITE, 4096, name.c_str());
  void* view = MapViewOfFile(map, FILE_MAP_WRITE, 0, 0, 0);
  ASSERT_NE(view, nullptr);
  CloseHandle(map);
  Handle again(OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str()));
  EXPECT_NE(again.h, nullptr);
  // This handle holds a reference too, so it must go before the unmap below can drop the last one
  // and free the name.
  CloseHandle(again.h);
  again.h = nullptr;
  UnmapViewOfFile(view);
  SetLastError(0);
  EXPECT_EQ(OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(KernelFileMapping, FileBackedViewsReadAndWriteTheFile) {
  std::string host = HostFile("mapped.bin");
  {
    // The inner scope closes the stream, which writes its buffered bytes out before the file is
    // opened and mapped.
    std::ofstream out(host, std::ios::binary);
    out << "hello, mapping";
  }
  Handle file(CreateFileW(WindowsPath(host).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_NE(file.h, INVALID_HANDLE_VALUE);
  // Size 0 takes the file's current size, here 14 bytes.
  Handle map(CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, 0, nullptr));
  ASSERT_NE(map.h, nullptr);
  auto* view = static_cast<char*>(MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(std::string(view, 14), "hello, mapping");
  std::memcpy(view, "HELLO", 5);
  ASSERT_TRUE(FlushViewOfFile(view, 5));
  EXPECT_TRUE(UnmapViewOfFile(view));
  EXPECT_EQ(ReadHostFile(host), "HELLO, mapping");

  // A larger size grows a writable file.
  Handle bigger(CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, 65536 + 10, nullptr));
  ASSERT_NE(bigger.h, nullptr);
  struct stat st {};
  ASSERT_EQ(stat(host.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 65536 + 10);
  // Offset 65536 plus 10 bytes ends exactly at the new file size of 65546.
  auto* tail = static_cast<char*>(MapViewOfFile(bigger, FILE_MAP_WRITE, 0, 65536, 10));
  ASSERT_NE(tail, nullptr);
  std::memcpy(tail, "0123456789", 10);
  UnmapViewOfFile(tail);
  EXPECT_EQ(ReadHostFile(host).substr(65536), "0123456789");
}

TEST(KernelFileMapping, FileBackedAccessRules) {
  std::string host = HostFile("readonly.bin");
  {
    std::ofstream out(host, std::ios::binary);
    out << "abc";
  }
  std::string empty = HostFile("empty.bin");
  { std::ofstream out(empty, std::ios::binary); }
  Handle ro(CreateFileW(WindowsPath(host).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr));
  Handle none(CreateFileW(WindowsPath(empty).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_NE(ro.h, INVALID_HANDLE_VALUE);
  ASSERT_NE(none.h, INVALID_HANDLE_VALUE);
  // Each row is one refused mapping. Size 0 stands for the file's own size, which is 0 for the
  // empty file, and 4096 exceeds the 3 bytes of the read-only one.
  struct Case {
    HANDLE file;
    DWORD protect;
    DWORD size;
    DWORD error;
  } cases[] = {
      {ro, PAGE_READWRITE, 0, ERROR_ACCESS_DENIED},    // the handle cannot write
      {none, PAGE_READONLY, 0, ERROR_FILE_INVALID},    // an empty file at its own size
      {ro, PAGE_READONLY, 4096, ERROR_NOT_ENOUGH_MEMORY},  // a read-only file cannot grow
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(CreateFileMappingW(c.file, nullptr, c.protect, 0, c.size, nullptr), nullptr) << c.error;
    EXPECT_EQ(GetLastError(), c.error);
  }
  Handle map(CreateFileMappingW(ro, nullptr, PAGE_READONLY, 0, 0, nullptr));
  ASSERT_NE(map.h, nullptr);
  auto* view = static_cast<const char*>(MapViewOfFile(map, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(std::string(view, 3), "abc");
  UnmapViewOfFile(view);
  // The mapping holds the file: closing the file handle first is fine.
  CloseHandle(ro.h);
  ro.h = nullptr;
  // A fresh view, not one made earlier, shows that the mapping can still reach the file without
  // the caller's handle.
  view = static_cast<const char*>(MapViewOfFile(map, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view[2], 'c');
  UnmapViewOfFile(view);
}

TEST(KernelFileMapping, NamedFileBackedMappingOpensByName) {
  std::string host = HostFile("named.bin");
  {
    std::ofstream out(host, std::ios::binary);
    out << std::string(100, 'n');
  }
  std::wstring name = kernel_test::UniqueName(L"KernelMapFile");
  Handle file(CreateFileW(WindowsPath(host).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  Handle map(CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, 0, name.c_str()));
  ASSERT_NE(map.h, nullptr);
  // Full access is asked for because the write view below is mapped through this handle, not the
  // creator's.
  Handle opened(OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name.c_str()));
  ASSERT_NE(opened.h, nullptr);
  auto* view = static_cast<char*>(MapViewOfFile(opened, FILE_MAP_WRITE, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  // Index 99 is the last of the 100 bytes, so the mapping opened by name covers the whole file.
  EXPECT_EQ(view[99], 'n');
  view[0] = 'N';
  UnmapViewOfFile(view);
  EXPECT_EQ(ReadHostFile(host)[0], 'N');
}
