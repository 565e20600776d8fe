#pragma once
// Whether a path names a file that is there (not a folder): the one check
// the layers above make before they open, load or offer a file.

#include <string>

namespace sonvera::win32 {

bool IsExistingFile(const wchar_t* path);
inline bool IsExistingFile(const std::wstring& path) { return IsExistingFile(path.c_str()); }

}  // namespace sonvera::win32
