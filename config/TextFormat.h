#pragma once
// Small helpers used across the program: strings of the program file's
// version information, a resource text buffer, a plain message box, and the
// display forms of byte counts, durations and system error codes.

#include <cstdint>

#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"

// The value of `key` in the program file's version information, else empty.
OvOSAL::OvString GetVersionInfoString(const wchar_t* key);
OvOSAL::OvString GetVersionInfoString(const wchar_t* file, const wchar_t* key);
OvOSAL::OvString GetOriginalFilename();
OvOSAL::OvString GetProductName();
// "ProductVersion" without blanks, "," replaced by ".".
OvOSAL::OvString GetProductVersion();
// With a text that text, else string resource `id`; the characters live in
// one buffer that the next call overwrites (GUI thread).
const wchar_t* GetResourceText(UINT id, const wchar_t* text = nullptr);
int ShowTextMessage(const wchar_t* text);

// `style` 0 short units ("kB"), 1 "KBytes", 2 "Kilobytes"; `digits` the
// significant digits; `largest` the largest unit index (-1: none).
OvOSAL::OvString FormatByteSize(std::uint64_t bytes, int style, int digits, int largest = -1);
// `layout` 0 to 6 chooses the parts (3: clock form, 6: the two largest
// units); `style` 0 two-digit numbers joined by the time separator, 1 short
// and 2 long unit words.
OvOSAL::OvString FormatDuration(std::uint64_t milliseconds, int layout, int style);
// "<message> (<code>)"; false and `output` untouched when the system has no
// message for the code.
bool FormatSystemError(DWORD code, OvOSAL::OvString& output);
// The user's time separator with one blank either side.
const wchar_t* GetTimeSeparator();
