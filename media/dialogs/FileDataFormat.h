#pragma once
// The time, size and duration texts of the file data page, also used by the
// picture view, the burning dialog, the cover view and the main window.
// Text formatting only (with the C locale's decimal point): no lock.

#include <cstdint>

#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"

// A file time (UTC) as local time through wcsftime; `format` null is "%#c"
// (long date and time). False, `out` untouched, when the time cannot be
// converted.
bool FormatLocalFileTime(const FILETIME& time, OvOSAL::OvString& out, const wchar_t* format = nullptr);
// "1,18 MB"; with `withBytes` and more than 1023 bytes " (1234567 Bytes)"
// follows. The decimal separator is the runtime locale's of the moment.
void FormatSizeText(std::uint64_t size, OvOSAL::OvString& out, bool withBytes);
// "1h:02m:03s".
void FormatDuration(std::uint64_t milliseconds, OvOSAL::OvString& out);
