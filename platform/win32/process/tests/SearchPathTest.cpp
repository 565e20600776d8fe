// SearchPathW: the folders it tries, the extension it adds, its sizes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cwctype>
#include <fstream>
#include <string>

#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/system/SystemInfo.h"

namespace {

// Returns 0 when both texts are equal after lowering each character. It works on copies, so the
// caller's buffer keeps its case.
int IgnoringCase(const wchar_t* a, const std::wstring& b) {
  std::wstring x(a), y(b);
  for (auto& c : x) c = static_cast<wchar_t>(towlower(c));
  for (auto& c : y) c = static_cast<wchar_t>(towlower(c));
  return x.compare(y);
}

// The searches without a path depend on the current folder, which belongs to the whole process.
// Each test therefore runs inside the search folder and puts the old one back.
class SearchPath : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = sonvera::testing::TestRoot() + "/search";
    ::mkdir(host_.c_str(), 0700);
    ::mkdir((host_ + "/other").c_str(), 0700);
    // The capital letter matters: one case asks for "tool.dll" and must still find this file.
    std::ofstream(host_ + "/Tool.dll") << "x";
    // Lies one folder deeper, so a bare name does not find it unless that folder is listed.
    std::ofstream(host_ + "/other/notes.txt") << "x";
    dir_ = sonvera::win32::HostToMappedPath(host_);
    wchar_t cwd[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, cwd);
    oldCwd_ = cwd;
    ASSERT_TRUE(SetCurrentDirectoryW(dir_.c_str()));
  }
  void TearDown() override { SetCurrentDirectoryW(oldCwd_.c_str()); }
  std::string host_;
  std::wstring dir_, oldCwd_;
};

TEST_F(SearchPath, FindsFilesWhereWindowsLooksAndSaysWhatItNeeds) {
  struct Case {
    const wchar_t* path;
    std::wstring name;
    const wchar_t* extension;
    std::wstring expected;  // empty: not found
  } cases[] = {
      {nullptr, L"tool.dll", nullptr, dir_ + L"\\tool.dll"},  // the current folder; names without case
      {nullptr, L"Tool", L".dll", dir_ + L"\\Tool.dll"},
      {nullptr, L"Tool.dll", L".exe", dir_ + L"\\Tool.dll"},  // a name with an extension keeps it
      {nullptr, L"notes.txt", nullptr, L""},                   // not in any searched folder
      {L"C:\\nowhere;", L"notes.txt", nullptr, L""},
      {nullptr, L"other\\notes.txt", nullptr, dir_ + L"\\other\\notes.txt"},  // a folder in the name
      {nullptr, L"other\\none.txt", nullptr, L""},
  };
  // The first folder does not exist, so the search has to go on to the second.
  std::wstring list = L"C:\\nowhere;" + dir_ + L"\\other";
  for (const Case& c : cases) {
    wchar_t buffer[MAX_PATH] = {};
    LPWSTR part = nullptr;
    SetLastError(0);
    DWORD n = SearchPathW(c.path, c.name.c_str(), c.extension, MAX_PATH, buffer, &part);
    if (c.expected.empty()) {
      EXPECT_EQ(n, 0u) << c.name;
      EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND) << c.name;
      continue;
    }
    // On success the result is the length without the terminator.
    ASSERT_EQ(n, c.expected.size()) << c.name;
    // Case of the folders as the file system has them is not compared.
    EXPECT_EQ(IgnoringCase(buffer, c.expected), 0) << c.name;
    ASSERT_NE(part, nullptr);
    // The returned pointer leads to the file name inside the buffer, after the last backslash.
    EXPECT_EQ(std::wstring(part), c.expected.substr(c.expected.find_last_of(L'\\') + 1));
  }
  wchar_t buffer[MAX_PATH];
  EXPECT_GT(SearchPathW(list.c_str(), L"notes.txt", nullptr, MAX_PATH, buffer, nullptr), 0u) << "a folder list";
  const std::wstring full = dir_ + L"\\Tool.dll";
  wchar_t small[4];
  // When the buffer is too small the result is the size needed, this time with the terminator: one
  // more than the length of the path.
  EXPECT_EQ(SearchPathW(nullptr, L"Tool.dll", nullptr, 4, small, nullptr), full.size() + 1);
  // An empty name is an invalid argument, not a file that was not found.
  EXPECT_EQ(SearchPathW(nullptr, L"", nullptr, MAX_PATH, buffer, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
