#pragma once
// Test MP3 files for the cover tip: a short tone made by sox and lame, and
// optionally a front cover of one colour embedded by mutagen.

#include <string>

#include "platform/win32/Windows.h"

namespace covertiptest {

// `folder` + name; with `cover` true a w x h PNG of `colour` goes into an
// APIC frame (front cover). Empty on failure (the reason in `error`).
std::string MakeMp3(const std::string& folder, const std::string& name, bool cover, COLORREF colour, int w, int h,
                    std::string& error);
// The program's tag server in the program folder.
std::wstring ServerPath();

}  // namespace covertiptest
