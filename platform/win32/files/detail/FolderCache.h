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

// The host path a Windows path below a drive or share root maps to when
// every name in it exists exactly as written, found without asking the
// host anything. A caller that looks at the item anyway looks at this
// path first and maps the path in full (case-insensitively) only when the
// item is not there. False for a root, or a path that maps to nothing; the
// last error is left as it was.
bool ExactHostPath(std::wstring_view windowsPath, std::string& hostPath);

// How many times folders were read in full for look-ups (for tests).
unsigned long FolderReads();

}  // namespace sonvera::win32::detail
