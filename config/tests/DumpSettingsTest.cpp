// The crash-dump settings in "debug.ini" of the user configuration folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "config/ConfigurationManager.h"
#include "config/DumpSettings.h"
#include "config/IniFileReader.h"
#include "platform/win32/files/PathMapping.h"

namespace fs = std::filesystem;

namespace {
std::string HostOf(const OvOSAL::OvPath& path) {
  std::string host;
  sonvera::win32::MapToHostPath(std::wstring(static_cast<const wchar_t*>(path.ToString())),
                                sonvera::win32::MapPurpose::Create, host);
  return host;
}
void Forget(const OvOSAL::OvPath& path) {
  FlushIniCache(true);
  ForgetIniFileText(path);
}
}  // namespace

TEST(CrashDumpSettings, TypeTable) {
  struct Case {
    const char* content;  // null: no file
    DWORD type;
  } cases[] = {
      {nullptr, 0},
      {"[dumps]\r\n", 0x1000},
      {"[dumps]\r\ntype=0\r\n", 0x1000},
      {"[dumps]\r\ntype=1\r\n", 0x1926},
      {"[dumps]\r\ntype=2\r\n", 0},
      {"[dumps]\r\ntype=-1\r\n", 0},
      {"[other]\r\ntype=1\r\n", 0x1000},
      {"\x01\x02garbage", 0x1000},
  };
  OvOSAL::OvPath path = GetDumpSettingsPath();
  ASSERT_FALSE(path.IsEmpty());
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(path.GetFileNameAndExt())), L"debug.ini");
  std::string host = HostOf(path);
  for (const Case& c : cases) {
    fs::remove(host);
    if (c.content) std::ofstream(host, std::ios::binary) << c.content;
    Forget(path);
    CCrashDumpSettings settings;
    EXPECT_EQ(settings.GetDumpType(), c.type) << (c.content ? c.content : "no file");
  }
  fs::remove(host);
  Forget(path);
}

TEST(CrashDumpSettings, DebugSwitchWritesTwoLinesAndNodebugDeletes) {
  OvOSAL::OvPath path = GetDumpSettingsPath();
  std::string host = HostOf(path);
  std::ofstream(host, std::ios::binary) << "[dumps]\r\ntype=0\r\n; a much longer previous content\r\n";
  WriteFullDumpSettings();
  std::ifstream in(host, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, "[dumps]\r\ntype=1\r\n");
  Forget(path);
  EXPECT_EQ(CCrashDumpSettings().GetDumpType(), 0x1926u);
  DeleteDumpSettings();
  EXPECT_FALSE(fs::exists(host));
  Forget(path);
  EXPECT_EQ(CCrashDumpSettings().GetDumpType(), 0u);
  OvConfigurationManager::DestroyInstance();
  FlushIniCache(true);
}
