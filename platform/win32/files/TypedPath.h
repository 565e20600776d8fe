#pragma once
// Paths as a person types them into a field that takes a folder or a file.

#include <string>
#include <string_view>

namespace sonvera::win32 {

// The host forms become the program's form ("/home/a" -> "Z:\home\a";
// "~/Musik" and "~" from the user's home folder; through HostToMappedPath,
// so a folder under another mapped drive's root shows on that drive); every
// other text (a program path "C:\...", "\\server\share", "//server/share",
// a relative name) comes back unchanged, so does an empty one. Blanks
// around a host form are dropped; a closing "/" stays as "\".
std::wstring TypedPathToWindows(std::wstring_view typed);

}  // namespace sonvera::win32
