#pragma once
// Opening a shared library on first use and finding its functions, for the
// layer's loaders that keep large libraries out of the program's start
// (platform/ffmpeg, platform/ziparchive, platform/ibpp).

#include <string>

namespace sonvera::dynlib {

// Opens `soname` for the rest of the process (RTLD_NOW | RTLD_LOCAL, never
// closed); nullptr with "cannot load <soname>: <reason>" in `error`.
void* Open(const std::string& soname, std::string& error);
// A function of an opened library; nullptr with "<soname> has no function
// <name>" in `error`.
void* Function(void* library, const std::string& soname, const char* name, std::string& error);
// The one line on the standard error when a feature's library is missing:
// "sonvera: <what> is not available (<error>); <consequence>".
void ReportMissing(const char* what, const std::string& error, const char* consequence);

}  // namespace sonvera::dynlib
