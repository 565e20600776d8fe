#pragma once
// The file calls' part for disc-image drives (CdImages.h): the root of such
// a drive lists the disc's "TrackNN.cda" files; nothing else is on it.

#include <string>
#include <vector>

#include "platform/win32/files/FileSystem.h"

namespace sonvera::win32::detail {

// True when the full Windows path "X:\..." lies on a disc-image drive;
// `sheet` receives the drive's cue sheet, `rest` the path below the root
// (without leading separators).
bool OnCdImageDrive(const std::wstring& full, std::string& sheet, std::wstring& rest);
// The entries of folder `rest` that match `pattern`. False with the last
// error set: ERROR_NOT_READY without a disc, ERROR_PATH_NOT_FOUND below the
// root, ERROR_FILE_NOT_FOUND when nothing matches.
bool FindCdImageEntries(const std::string& sheet, const std::wstring& rest, const std::wstring& pattern,
                        bool caseSensitive, std::vector<WIN32_FIND_DATAW>& entries);
// What the attribute calls tell of the item `rest` (empty: the root).
bool CdImageItem(const std::string& sheet, const std::wstring& rest, WIN32_FIND_DATAW& data);

}  // namespace sonvera::win32::detail
