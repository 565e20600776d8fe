#pragma once
// Look-ups of names in host folders for the file layer: the listing of a
// folder as Windows names, kept for a few folders and read again when the
// folder changes (its inode or time differ, or its time is too recent to
// tell a later change in the same clock tick apart).

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

namespace sonvera::win32::detail {

struct FolderMatch {
  std::string hostName;
  std::wstring windowsName;
};

// The entries of host folder `folder` whose Windows names equal `name`
// without case ("." and ".." included), smallest host name first. False,
// with errno set, when the folder cannot be read.
bool MatchFolderEntries(const std::string& folder, std::wstring_view name, std::vector<FolderMatch>& out);

// MapToHostPath (PathMapping.h) that also gives the lstat of the item it
// found: `*found` is true when `*st` holds it.
bool MapToHostPathStat(std::wstring_view windowsPath, int purpose, std::string& hostPath, struct stat* st,
                       bool* found);

// How many times folders were read in full for look-ups (for tests).
unsigned long FolderReads();

}  // namespace sonvera::win32::detail
