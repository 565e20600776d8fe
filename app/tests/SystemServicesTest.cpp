// Ending the session or the machine on request, the display-name holder and
// the resources' language.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/SystemServices.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/system/Environment.h"
#include "platform/win32/system/Uuid.h"
#include "platform/win32/user/Messages.h"

namespace {

// A fake systemctl first on PATH records how it was called.
class ShutdownRequest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string bin = sonvera::testing::TestRoot() + "/fake-systemctl";
    std::filesystem::create_directories(bin);
    std::ofstream(bin + "/systemctl") << "#!/bin/sh\necho \"$@\" > \"" << Record() << "\"\n";
    std::filesystem::permissions(bin + "/systemctl", std::filesystem::perms::owner_all);
    std::filesystem::remove(Record());
    wchar_t buffer[32768];
    const DWORD n = GetEnvironmentVariableW(L"PATH", buffer, 32768);
    path_.assign(buffer, n < 32768 ? n : 0);
    SetEnvironmentVariableW(L"PATH", (sonvera::win32::Utf8ToWide(bin) + L":" + path_).c_str());
  }
  void TearDown() override {
    SetEnvironmentVariableW(L"PATH", path_.c_str());
    RequestWindowsShutdown(eShutdownNone, false, 0);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  static std::string Record() { return sonvera::testing::TestRoot() + "/systemctl-called"; }
  static std::string Called() {
    std::ifstream in(Record());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::wstring path_;
};

TEST_F(ShutdownRequest, NoneStoredMeansNothingHappensAtTheEnd) {
  ASSERT_TRUE(RequestWindowsShutdown(eShutdownNone, true, 3));
  EXPECT_EQ(GetRequestedShutdownKind(), eShutdownNone);
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_FALSE(ShutDownWindows());
  EXPECT_FALSE(std::filesystem::exists(Record()));
}

TEST_F(ShutdownRequest, APowerOffEndsTheLoopAndThenTheMachine) {
  ASSERT_TRUE(RequestWindowsShutdown(eShutdownPowerOff, true, 7));
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_TRUE(IsRequestedShutdownForced());
  EXPECT_TRUE(ShutDownWindows());
  EXPECT_EQ(Called(), "poweroff --ignore-inhibitors\n");
  ASSERT_TRUE(RequestWindowsShutdown(eShutdownRestart, false, 0));
  EXPECT_TRUE(ShutDownWindows());
  EXPECT_EQ(Called(), "reboot\n");
}

TEST(StrRetHolder, EachKindOfRecordGivesItsText) {
  {
    CStrRetHolder holder;
    STRRET* record = holder.GetBuffer();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(holder.GetBuffer(), record);
    record->uType = STRRET_OFFSET;
    record->uOffset = 4;
    EXPECT_STREQ(holder.GetTextPointer(), L"");
  }
  {
    CStrRetHolder holder;
    STRRET* record = holder.GetBuffer();
    record->uType = STRRET_WSTR;
    record->pOleStr = static_cast<LPWSTR>(CoTaskMemAlloc(6 * sizeof(wchar_t)));
    wcscpy(record->pOleStr, L"Titel");
    EXPECT_STREQ(holder.GetTextPointer(), L"Titel");
    // The record is gone; the text stays.
    EXPECT_STREQ(holder.GetTextPointer(), L"Titel");
  }
  {
    CStrRetHolder holder;
    STRRET* record = holder.GetBuffer();
    record->uType = STRRET_CSTR;
    strcpy(record->cStr, "Ordner");
    EXPECT_STREQ(holder.GetTextPointer(), L"Ordner");
  }
  {
    // A record never read is freed with the holder.
    CStrRetHolder holder;
    STRRET* record = holder.GetBuffer();
    record->uType = STRRET_WSTR;
    record->pOleStr = static_cast<LPWSTR>(CoTaskMemAlloc(4 * sizeof(wchar_t)));
  }
}

TEST(ResourceLanguage, TheFirstMenuNamesTheLanguage) {
  ResetResourceLanguage();
  WORD primary = 1, sub = 1;
  GetResourceLanguage(primary, sub);
  EXPECT_EQ(primary, 0);
  EXPECT_EQ(sub, 0);
  const BYTE menu[] = {0, 0, 0, 0};
  sonvera::win32::RegisterResource(nullptr, RT_MENU, L"MAINMENU", 0x0407, menu, sizeof menu);
  GetResourceLanguage(primary, sub);
  EXPECT_EQ(primary, 7);
  EXPECT_EQ(sub, 1);
  EXPECT_EQ(GetResourceLanguageId(), 0x0407);
}

}  // namespace
