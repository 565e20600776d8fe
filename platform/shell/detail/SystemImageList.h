#pragma once
// The shell's system image list: one list of 16 x 16 and one of 32 x 32
// icons for the whole process, with the same index in both, filled from
// the freedesktop.org icon theme (Adwaita, then hicolor, below "icons" in
// $XDG_DATA_HOME and $XDG_DATA_DIRS; PNG files decoded by the drawing
// layer). The first five entries are those the Windows lists start with:
// 0 unknown file, 1 document, 2 program, 3 folder, 4 open folder.
// One lock guards the lists and the name cache, so any thread may ask.

#include <string>
#include <vector>

#include "platform/win32/gdi/ImageList.h"

namespace sonvera::shell::detail {

// Created on first use; owned by the process (never destroy them).
HIMAGELIST SystemImageList(bool small);
// The index of the first of `names` that the theme has (added on first
// use, then cached by name); the layer's built-in application icon when the
// theme has none of them.
int SystemIconIndex(const std::vector<std::string>& names);

}  // namespace sonvera::shell::detail
