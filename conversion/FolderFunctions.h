#pragma once
// Questions that destination and option folders ask: whether a text names
// a drive root, whether a folder exists, whether a path names a folder,
// and creating a folder together with its missing parents.

#include "platform/win32/base/Types.h"

namespace OvOSAL {
class OvPath;
}

// "C:" or "C:\" (a letter, ":", and "\" when there are three characters)
// on a drive of type 2 to 6 (removable, fixed, remote, CD-ROM, RAM disk).
// False for null.
bool IsDriveRoot(const wchar_t* text);
// Creates the folder and, where needed, its parents. True when the folder
// is there afterwards; a file of that name (or of a parent's) is not a
// folder and makes it false.
bool CreateFolderPath(const wchar_t* path, LPSECURITY_ATTRIBUTES attributes = nullptr);
// False for an empty path; true for a drive root, or when the item exists
// and is a folder.
bool FolderExists(const OvOSAL::OvPath& path);
// Non-zero for a folder: 0 for an empty text, 1 for a drive root; a longer
// text without its trailing "\" and "/" is a folder when the first match
// of a search for it has the folder attribute (non-zero, the attribute
// bit); 0 otherwise.
int IsFolderPath(const wchar_t* text);
