#pragma once
// Whether a plug-in library may be loaded from where it lies: the file and
// the folder that holds it belong to the user running the program (or to
// root) and no other user can write them. A library that another user can
// replace, or that lies in a folder where another user can put one, would
// run that user's code inside the program.

namespace sonvera::outside {

// `windowsPath` is the library's path as the program uses it ("Z:\...").
// False also when the path does not map to a host file.
bool IsPluginPathTrusted(const wchar_t* windowsPath);

}  // namespace sonvera::outside
