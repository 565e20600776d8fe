#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/shell/NotifyIcon.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/process/Modules.h"

namespace {

// Without a display the notification area does not exist: adding fails as
// it does on Windows while there is no taskbar, and nothing can be changed.
TEST(ShellNotifyIcon, WithoutDisplayAddFailsLikeWithoutTaskbar) {
  setenv("SONVERA_HEADLESS", "1", 1);
  NOTIFYICONDATAW data{};
  data.cbSize = NOTIFYICONDATAW_V3_SIZE;
  data.uFlags = NIF_TIP | NIF_MESSAGE;
  data.uCallbackMessage = 0x8001;
  wcscpy(data.szTip, L"tip");
  SetLastError(0);
  EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &data));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
  EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &data));
  EXPECT_FALSE(Shell_NotifyIconW(NIM_DELETE, &data));
}

TEST(ShellNotifyIcon, UnknownSizesAndMessagesAreRefused) {
  setenv("SONVERA_HEADLESS", "1", 1);
  NOTIFYICONDATAW data{};
  for (DWORD size : {0u, 87u, 100u, 951u, 953u}) {
    data.cbSize = size;
    SetLastError(0);
    EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &data)) << size;
    EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError()) << size;
  }
  data.cbSize = sizeof(NOTIFYICONDATAW);
  SetLastError(0);
  EXPECT_FALSE(Shell_NotifyIconW(7, &data));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
  EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, nullptr));
}

// Code that binds by name finds the call in the layer's shell32.dll.
TEST(ShellNotifyIcon, BoundByNameFromShell32) {
  HMODULE shell = LoadLibraryW(L"shell32.dll");
  ASSERT_NE(nullptr, shell);
  EXPECT_EQ(reinterpret_cast<void*>(&Shell_NotifyIconW), reinterpret_cast<void*>(GetProcAddress(shell, "Shell_NotifyIconW")));
  FreeLibrary(shell);
}

}  // namespace
