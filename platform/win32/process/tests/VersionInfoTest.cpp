/*
 * Tests reading version information through the Win32 calls: ask for the size, fill a block of
 * that size, then query the block by path. ReadBlock does the first two steps and QueryString the
 * last for text values. The tests cover a library with a declared version, the test program's own
 * declaration, files without one, buffers that are too small, and the stored record as readelf
 * sees it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/process/VersionInfo.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/CommandLine.h"
#include "platform/win32/process/Processes.h"

// The test program is a deliverable too: it declares its own version.
SONVERA_DECLARE_VERSION_INFO(1, 0, 4, 2, "Process tests", "Tests of the process layer");

using namespace sonvera::win32;

namespace {

std::wstring ProgramFolderFile(const wchar_t* name) {
  return HostToMappedPath(HostProgramDir()) + L"\\" + name;
}

// The handle starts at 99 so that the check proves the call really writes 0 to it. If either step
// fails, the result is an empty vector, which callers must rule out before they query it.
std::vector<BYTE> ReadBlock(const std::wstring& file) {
  DWORD handle = 99;
  DWORD size = GetFileVersionInfoSizeW(file.c_str(), &handle);
  EXPECT_EQ(handle, 0u);
  std::vector<BYTE> block(size);
  if (size == 0 || !GetFileVersionInfoW(file.c_str(), 0, size, block.data())) block.clear();
  return block;
}

std::wstring QueryString(const void* block, const std::wstring& path) {
  LPVOID value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block, path.c_str(), &value, &length)) return L"<none>";
  auto* text = static_cast<const WCHAR*>(value);
  EXPECT_EQ(length, std::wcslen(text) + 1) << "for " << WideToUtf8(path);
  return text;
}

}  // namespace

TEST(ProcessVersionInfo, LibraryVersionReadBack) {
  std::vector<BYTE> block = ReadBlock(ProgramFolderFile(L"process_versioned.dll"));
  ASSERT_FALSE(block.empty()) << GetLastError();
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // The path "\\" asks for the fixed part. The pointer returned leads into the block, so the block
  // must live as long as it is used.
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<LPVOID*>(&fixed), &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
  EXPECT_EQ(fixed->dwFileVersionMS, (2u << 16) | 5u);
  EXPECT_EQ(fixed->dwFileVersionLS, (31u << 16) | 7u);
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
  EXPECT_EQ(fixed->dwFileType, VFT_DLL);

  WORD* translation = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<LPVOID*>(&translation),
                             &length));
  // Here the length is in bytes: one pair of WORDs, the language and the code page.
  ASSERT_EQ(length, 4u);
  // 0x0407 is German and 0x04B0 is 1200, the code page number of UTF-16. Written as hex digits,
  // the pair makes the "040704b0" in the string paths below.
  EXPECT_EQ(translation[0], 0x0407);
  EXPECT_EQ(translation[1], 0x04B0);

  struct Case {
    const wchar_t* name;
    const wchar_t* value;
  } cases[] = {
      {L"FileVersion", L"2.5.31.7"},
      {L"ProductVersion", L"2.5.31.7"},
      {L"ProductName", L"Sonvera Test Module"},
      {L"FileDescription", L"Versioned test library"},
      {L"CompanyName", L"Test Maker"},
      {L"LegalCopyright", L"(c) the testers"},
      {L"OriginalFilename", L"process_versioned.dll"},
      {L"InternalName", L"process_versioned"},
      {L"Comments", L"<none>"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(QueryString(block.data(), std::wstring(L"\\StringFileInfo\\040704b0\\") + c.name), c.value)
        << WideToUtf8(c.name);
  // Names and the language code are matched without regard to case.
  EXPECT_EQ(QueryString(block.data(), L"\\stringfileinfo\\040704B0\\fileversion"), L"2.5.31.7");
  // The block has no table for US English (0409), and the query must not fall back to the German
  // one.
  EXPECT_EQ(QueryString(block.data(), L"\\StringFileInfo\\040904b0\\FileVersion"), L"<none>");
  // The block holds no pointers: a copy answers the same.
  std::vector<BYTE> copy = block;
  // Wiping the original makes a pointer into it visible: had the copy kept one, the name would no
  // longer be found there.
  block.assign(block.size(), 0);
  EXPECT_EQ(QueryString(copy.data(), L"\\StringFileInfo\\040704b0\\ProductName"), L"Sonvera Test Module");
}

TEST(ProcessVersionInfo, ProgramDeclaresItsOwnVersion) {
  // 0x8000 is 32768 characters, enough for the longest path Windows allows.
  WCHAR path[0x8000];
  ASSERT_GT(GetModuleFileNameW(nullptr, path, 0x8000), 0u);
  std::vector<BYTE> block = ReadBlock(path);
  ASSERT_FALSE(block.empty()) << GetLastError();
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<LPVOID*>(&fixed), &length));
  // The type must tell a program from a library, whose block reports VFT_DLL.
  EXPECT_EQ(fixed->dwFileType, VFT_APP);
  // The declaration is 1, 0, 4, 2. The first number sits in the high word of the MS half and the
  // last in the low word of the LS half, so these two checks catch swapped halves or words.
  EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), 1);
  EXPECT_EQ(LOWORD(fixed->dwFileVersionLS), 2);
  // The declaration above names no company, so the entry must be missing altogether, not present
  // and empty.
  EXPECT_EQ(QueryString(block.data(), L"\\StringFileInfo\\040704b0\\CompanyName"), L"<none>");
  EXPECT_EQ(QueryString(block.data(), L"\\StringFileInfo\\040704b0\\ProductName"), L"Process tests");
}

TEST(ProcessVersionInfo, FilesWithoutVersionInformation) {
  std::string text = sonvera::testing::TestRoot() + "/readme.txt";
  { std::ofstream(text) << "plain text"; }
  // The error tells three cases apart: a file that exists but holds no version record, a missing
  // file in an existing folder, and a missing folder.
  struct Case {
    std::wstring file;
    DWORD error;
  } cases[] = {
      {HostToMappedPath(PROCESS_TEST_MODULE_DIR) + L"\\process_plain.dll", ERROR_RESOURCE_TYPE_NOT_FOUND},
      {HostToMappedPath(text), ERROR_RESOURCE_TYPE_NOT_FOUND},
      {HostToMappedPath(sonvera::testing::TestRoot()) + L"\\missing.dll", ERROR_FILE_NOT_FOUND},
      {HostToMappedPath(sonvera::testing::TestRoot()) + L"\\no folder\\x.dll", ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    // The handle argument is optional, so null is passed here.
    EXPECT_EQ(GetFileVersionInfoSizeW(c.file.c_str(), nullptr), 0u) << WideToUtf8(c.file);
    EXPECT_EQ(GetLastError(), c.error) << WideToUtf8(c.file);
    BYTE buffer[512];
    // A caller that skips the size query must get a failure too, not a buffer it takes for a
    // block.
    EXPECT_FALSE(GetFileVersionInfoW(c.file.c_str(), 0, sizeof buffer, buffer));
  }
}

TEST(ProcessVersionInfo, SmallBuffersKeepWhatFits) {
  std::wstring file = ProgramFolderFile(L"process_versioned.dll");
  DWORD size = GetFileVersionInfoSizeW(file.c_str(), nullptr);
  ASSERT_GT(size, 0u);
  // One byte less than needed is enough to lose the last string, while everything stored before it
  // must stay readable.
  std::vector<BYTE> block(size - 1);
  ASSERT_TRUE(GetFileVersionInfoW(file.c_str(), 0, size - 1, block.data()));
  // The last string did not fit; the fixed part and the others did.
  EXPECT_EQ(QueryString(block.data(), L"\\StringFileInfo\\040704b0\\ProductVersion"), L"<none>");
  EXPECT_EQ(QueryString(block.data(), L"\\StringFileInfo\\040704b0\\FileVersion"), L"2.5.31.7");
  LPVOID fixed = nullptr;
  UINT length = 0;
  EXPECT_TRUE(VerQueryValueW(block.data(), L"\\", &fixed, &length));
  // The fixed part alone takes 52 bytes, so 16 cannot hold anything useful. The call then fails
  // instead of cutting the data short.
  BYTE tiny[16];
  SetLastError(0);
  EXPECT_FALSE(GetFileVersionInfoW(file.c_str(), 0, sizeof tiny, tiny));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // Something that is no version block is refused, not read.
  BYTE garbage[128] = {1, 2, 3};
  EXPECT_FALSE(VerQueryValueW(garbage, L"\\", &fixed, &length));
}

TEST(ProcessVersionInfo, RecordSitsInItsOwnSectionAsReadelfSees) {
  // readelf, an independent reader of ELF files, finds the section and the
  // record's mark in the library that declares a version, and neither in
  // the one that does not.
  struct Case {
    std::string library;
    bool hasRecord;
  } cases[] = {
      {HostProgramDir() + "/libprocess_versioned.so", true},
      {std::string(PROCESS_TEST_MODULE_DIR) + "/process_plain.so", false},
  };
  for (const Case& c : cases) {
    std::string out = sonvera::testing::TestRoot() + "/readelf.txt";
    std::wstring outWindows = HostToMappedPath(out);
    // Both rounds write to the same file. CREATE_ALWAYS empties it first, so the mark found in the
    // first round cannot show up in the second.
    HANDLE file = CreateFileW(outWindows.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    // Without this flag hStdOutput is ignored and the dump would not reach the file.
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = file;
    PROCESS_INFORMATION pi{};
    std::wstring line = L"readelf -x .sonvera_version " + QuoteArgument(Utf8ToWide(c.library));  // arguments stay host text
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
        << GetLastError();
    // The child has its own handle for the output by now, so the test's copy can go before the
    // wait.
    CloseHandle(file);
    // The dump is complete only once readelf has ended; reading earlier could miss the mark.
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    std::ifstream in(out);
    std::string dump((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Both sides are bools, so the check works in both directions: the mark must appear for the
    // first library and must not for the second. It is found in the text column that readelf
    // prints beside the hex bytes, 16 bytes to a row, so the mark has to lie within one row.
    EXPECT_EQ(dump.find("SVVERS01") != std::string::npos, c.hasRecord) << c.library << ":\n" << dump;
  }
}
