#pragma once
// Services of the application object for the whole program: the messages
// of the counted allocator, the Windows version number, and the one way
// the program starts other programs.

#include <string>
#include <vector>

#include "foundation/GlobalMemory.h"
#include "platform/win32/base/Types.h"
#include "platform/win32/system/SystemInfo.h"

// The allocator's messages as the application's message boxes (through
// CRaradaDoApp::DoMessageBox, standard error without an application).
int ShowGlobalMemoryMessage(const wchar_t* text, UINT type, UINT id);

// 0 unknown, 1 Windows 95 … 8 Windows XP (build 2600), 9 other 5.1 builds,
// 10 Vista, 11 Windows 7, 12 Windows 8, 13 Windows 8.1, 14 Windows 10.
int GetWindowsVersion(const OSVERSIONINFOW& version);
int GetWindowsVersion();

// Results of LaunchProcess.
enum ELaunchResult { eLaunchStarted = 0, eLaunchFailed = 1, eLaunchDeclined = 2, eLaunchElevated = 3 };
// Starts `file` with `arguments` (each handed to the program as it stands,
// never split again or seen by a shell) in `folder`. With `elevate`, or
// when the system asks for it, the user is asked first (message 64523,
// `reason` shown in it).
int LaunchProcess(HWND owner, const wchar_t* file, const std::vector<std::wstring>& arguments, const wchar_t* folder,
                  const wchar_t* reason, int show, bool elevate);
// The foreground window belongs to this process.
bool IsForegroundProcess();
