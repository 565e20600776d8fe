#pragma once
// Services of the application object for the whole program: the counted
// allocator of the audio code, the Windows version number, and the one way
// the program starts other programs.

#include <string>
#include <vector>

#include "platform/win32/base/Types.h"
#include "platform/win32/system/SystemInfo.h"

// ---- the counted allocator (memory types 0 to 40) ----
constexpr int kGlobalMemoryTypes = 41;
// Zeroed memory of `size` bytes counted under `type`; null (after a
// message) when there is none. Types 8, 30 and 31 get an address that is
// 8 modulo 16.
void* MyAllocGlobalPtr(int size, int type);
// Frees a block of MyAllocGlobalPtr. The block knows its own size, so a
// caller's size that differs from the allocation's cannot send it to the
// wrong allocator or skew the totals.
void MyFreeGlobalPtr(void* pointer, int size, int type);
// The bytes counted under a type now (with each block's 24 extra bytes).
long GetGlobalMemoryTotal(int type);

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
