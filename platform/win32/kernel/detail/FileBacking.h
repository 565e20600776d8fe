#pragma once
// The file side of file-backed mappings, kept apart so that only
// FileMappingFile.cpp needs the file layer.

#include <cstdint>
#include <string>

#include "platform/win32/base/Types.h"

namespace sonvera::win32::kernel {

// For CreateFileMappingW on a file HANDLE: checks the handle's access
// against `writable`, resolves `size` (0: the file's size; larger than the
// file: grows a writable file), and returns a descriptor of our own on the
// file and its host path. False with the last error set.
bool PrepareFileBacking(HANDLE file, bool writable, uint64_t& size, int& fd, std::string& hostPath);

}  // namespace sonvera::win32::kernel
