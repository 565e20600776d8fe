// Two real processes saving the same ini file: the named mutex of the file
// serialises the saves, and each save stands on what the other process
// saved last, so no entry of either is lost.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "config/IniFile.h"
#include "config/tests/IniTestUtil.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/system/Environment.h"

using namespace initest;
using OvOSAL::OvString;

namespace {

constexpr int kKeysPerWriter = 120;

std::wstring EnvValue(const wchar_t* name) {
  wchar_t buffer[2048];
  DWORD n = GetEnvironmentVariableW(name, buffer, 2048);
  return n > 0 && n < 2048 ? std::wstring(buffer, n) : std::wstring();
}

// Writes its own keys one by one, saving after each, and bumps a shared
// counter under the file's lock-free read-modify-write (that one may race;
// only the own keys are checked).
// Answers what failed (empty when all went well).
std::string RunWriter(const std::wstring& path, const std::wstring& tag) {
  COVIniFile ini(path.c_str());
  if (!ini.IsLoaded()) return "not loaded, error " + std::to_string(GetLastError());
  for (int i = 0; i < kKeysPerWriter; ++i) {
    std::wstring key = tag + L"_" + std::to_wstring(i);
    if (!ini.WriteString(L"Keys", key.c_str(), std::to_wstring(i * 7).c_str()))
      return "write " + std::to_string(i) + " refused, error " + std::to_string(GetLastError());
    if (!ini.WriteString(tag.c_str(), L"last", std::to_wstring(i).c_str()))
      return "last " + std::to_string(i) + " refused, error " + std::to_string(GetLastError());
    if (!ini.Save()) return "save " + std::to_string(i) + " failed, error " + std::to_string(GetLastError());
  }
  return {};
}

}  // namespace

// Runs only as the child started by the test below (disabled otherwise).
TEST(COVIniFileChild, DISABLED_Writer) {
  std::wstring path = EnvValue(L"SONVERA_INI_CHILD_FILE");
  if (path.empty()) GTEST_SKIP() << "child mode only";
  ASSERT_EQ(RunWriter(path, L"child"), "");
}

TEST(COVIniFileCrossProcess, TwoProcessesKeepEachOthersEntries) {
  WriteBytes("two.ini", "; written by hand\r\n\r\n[Keys]\r\nhand=1\r\n\r\n");
  std::wstring path = WinPath("two.ini");
  std::string self = std::filesystem::canonical("/proc/self/exe").string();
  int childCode = -1;
  std::thread child([&] {
    childCode = RunProgram({HostArg(self), L"--gtest_filter=COVIniFileChild.DISABLED_Writer",
                            L"--gtest_also_run_disabled_tests"},
                           60000,
                           {L"SONVERA_INI_CHILD_FILE=" + path});
  });
  std::string parentFailure = RunWriter(path, L"parent");
  child.join();
  ASSERT_EQ(parentFailure, "");
  ASSERT_EQ(childCode, 0);

  // Judge the file itself, not this process's cached view of it.
  ForgetIniFileText(path.c_str());
  COVIniFileReader reader;
  ASSERT_TRUE(reader.LoadFromFile(path.c_str()));
  wchar_t value[32];
  for (const wchar_t* tag : {L"parent", L"child"}) {
    for (int i = 0; i < kKeysPerWriter; ++i) {
      std::wstring key = std::wstring(tag) + L"_" + std::to_wstring(i);
      reader.GetString(L"Keys", key.c_str(), L"lost", value, 32);
      ASSERT_EQ(std::wstring(value), std::to_wstring(i * 7)) << "key " << OvString(key.c_str()).GetLength();
    }
    EXPECT_EQ(reader.GetInt(tag, L"last", -1), kKeysPerWriter - 1);
  }
  EXPECT_EQ(reader.GetInt(L"Keys", L"hand", 0), 1);
  // The comment another program wrote stays at the top.
  std::string bytes = ReadBytes("two.ini");
  EXPECT_EQ(bytes.rfind("; written by hand\r\n", 0), 0u);
  // No temporary file is left beside it.
  for (const auto& item : std::filesystem::directory_iterator(std::filesystem::path(HostPath("two.ini")).parent_path()))
    EXPECT_EQ(item.path().filename(), "two.ini");
}

// A reader that holds the file open without delete sharing (as another
// program may) delays a save rather than failing it.
TEST(COVIniFileCrossProcess, SaveWaitsForAReaderWithoutDeleteSharing) {
  WriteBytes("held.ini", "[Keys]\r\nold=1\r\n");
  std::wstring path = WinPath("held.ini");
  HANDLE reader = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  std::thread release([reader] {
    Sleep(300);
    CloseHandle(reader);
  });
  bool saved;
  {
    COVIniFile ini(path.c_str());
    ASSERT_TRUE(ini.IsLoaded());
    ASSERT_TRUE(ini.WriteString(L"Keys", L"new", L"2"));
    saved = ini.Save();
  }
  release.join();
  ASSERT_TRUE(saved) << GetLastError();
  ForgetIniFileText(path.c_str());
  COVIniFileReader check;
  ASSERT_TRUE(check.LoadFromFile(path.c_str()));
  EXPECT_EQ(check.GetInt(L"Keys", L"new", 0), 2);
  EXPECT_EQ(check.GetInt(L"Keys", L"old", 0), 1);
}
