#pragma once
// Windows-1252 (the layer's ANSI code page by default) to wide text, for the
// few ANSI texts this area receives (thread names, ANSI environment blocks).

#include <string>

namespace sonvera::win32::detail {

std::wstring AnsiToWide(const char* text);

}  // namespace sonvera::win32::detail
