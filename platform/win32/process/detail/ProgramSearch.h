#pragma once
// Finding the program a Windows name stands for.

#include <string>
#include <vector>

namespace sonvera::win32::detail {

// The names tried for a program: as given; without ".exe" (the layer's own
// programs carry no extension on Linux); with ".exe" added when the name has
// no extension, as Windows adds it.
std::vector<std::wstring> ProgramNameVariants(const std::wstring& name);

// Resolves a program given as a Windows path (mapped through the drive
// mapping) or as a bare file name (looked up in the program's own folder,
// then in the folders of PATH; never in the current folder). On failure
// the last error is ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND,
// ERROR_ACCESS_DENIED (a folder or a file without execute permission) or
// ERROR_BAD_EXE_FORMAT (neither an ELF image nor a "#!" script).
bool FindProgram(const std::wstring& name, std::string& hostPath);

// True when the host file can be started: a regular file with execute
// permission holding an ELF image or a "#!" script. Sets the last error.
bool CheckExecutable(const std::string& hostPath);

// The folders of $PATH.
std::vector<std::string> SearchPathFolders();

}  // namespace sonvera::win32::detail
