#pragma once
// Finding the file of a library (or of another deliverable) by its Windows
// name: a full Windows path is mapped, a bare name is looked up in the
// program's own folder only.

#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/base/Types.h"

namespace sonvera::win32::detail {

std::wstring Lower(std::wstring_view text);
bool EndsWithNoCase(const std::wstring& text, const std::wstring& tail);
std::wstring FileNamePart(const std::wstring& path);
bool IsBareName(const std::wstring& name);

// The file names a library name may stand for, in order: the name (with
// ".dll" added when it has no extension, unless it ends in a dot); for
// "x.exe" also "x"; for "x.dll" also "x.so" and "libx.so"; last, a name
// without extension as it is (the layer's programs have none).
std::vector<std::wstring> LibraryNameVariants(const std::wstring& fileName);

std::string RealPath(const std::string& path);

// Resolves to the canonical host path of an existing regular file. On
// failure the last error is `missingError` when given, else the mapping's
// error for the name as written (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND…).
bool ResolveLibrary(const std::wstring& name, std::string& hostPath, DWORD missingError);

}  // namespace sonvera::win32::detail
