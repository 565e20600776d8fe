#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/process/ExitWindows.h"
#include "platform/win32/process/HostProgram.h"
#include "platform/win32/system/Environment.h"

using namespace sonvera::win32;

namespace {

// Fake systemctl and loginctl first on PATH: each writes its name and
// arguments to the record file and ends with $SONVERA_FAKE_CTL_CODE.
class ExitWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = sonvera::testing::TestRoot() + "/exitwindows";
    std::filesystem::create_directories(root_ + "/fakebin");
    for (const char* tool : {"systemctl", "loginctl"}) {
      std::string path = root_ + "/fakebin/" + tool;
      std::ofstream(path) << "#!/bin/sh\necho " << tool << " \"$@\" > \"$SONVERA_FAKE_CTL_RECORD\"\n"
                          << "exit ${SONVERA_FAKE_CTL_CODE:-0}\n";
      std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
    record_ = root_ + "/record";
    std::filesystem::remove(record_);
    SetEnvironmentVariableW(L"SONVERA_FAKE_CTL_RECORD", Utf8ToWide(record_).c_str());
    SetEnvironmentVariableW(L"SONVERA_FAKE_CTL_CODE", nullptr);
    wchar_t buffer[32768];
    DWORD n = GetEnvironmentVariableW(L"PATH", buffer, 32768);
    oldPath_ = n && n < 32768 ? std::wstring(buffer, n) : std::wstring();
    SetEnvironmentVariableW(L"PATH", (Utf8ToWide(root_) + L"/fakebin:" + oldPath_).c_str());
  }
  void TearDown() override {
    SetEnvironmentVariableW(L"PATH", oldPath_.c_str());
    SetEnvironmentVariableW(L"XDG_SESSION_ID", nullptr);
  }
  std::string Record() {
    std::ifstream in(record_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string root_, record_;
  std::wstring oldPath_;
};

TEST_F(ExitWindows, EachKindRunsItsTool) {
  struct Case {
    UINT flags;
    const char* expected;
  } cases[] = {
      {EWX_POWEROFF, "systemctl poweroff\n"},
      {EWX_SHUTDOWN, "systemctl poweroff\n"},
      {EWX_POWEROFF | EWX_FORCE, "systemctl poweroff --ignore-inhibitors\n"},
      {EWX_REBOOT, "systemctl reboot\n"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(record_);
    EXPECT_TRUE(ExitWindowsEx(c.flags, 0)) << c.flags;
    EXPECT_EQ(Record(), c.expected) << c.flags;
  }
}

TEST_F(ExitWindows, LogOffNeedsTheSessionOfTheDesktop) {
  SetEnvironmentVariableW(L"XDG_SESSION_ID", nullptr);
  EXPECT_FALSE(ExitWindowsEx(EWX_LOGOFF, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  EXPECT_FALSE(std::filesystem::exists(record_));
  SetEnvironmentVariableW(L"XDG_SESSION_ID", L"c7");
  EXPECT_TRUE(ExitWindowsEx(EWX_LOGOFF, 0));
  EXPECT_EQ(Record(), "loginctl terminate-session c7\n");
}

TEST_F(ExitWindows, ARefusalIsReported) {
  SetEnvironmentVariableW(L"SONVERA_FAKE_CTL_CODE", L"1");
  EXPECT_FALSE(ExitWindowsEx(EWX_REBOOT, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  SetEnvironmentVariableW(L"PATH", L"/nonexistent");
  EXPECT_FALSE(ExitWindowsEx(EWX_POWEROFF, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(ExitWindows, HostProgramsGetTheirArgumentsAsTheyAre) {
  // A shell would split and expand this argument; an argument vector keeps it.
  EXPECT_EQ(RunHostProgram({"systemctl", "a b; $HOME"}, 10000), 0);
  EXPECT_EQ(Record(), "systemctl a b; $HOME\n");
  EXPECT_EQ(RunHostProgram({}, 1000), -1);
}

}  // namespace
