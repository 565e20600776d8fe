#pragma once
// Localized folder names: some folders show under another name (Musik for
// Music), named by the folder's "desktop.ini". The shell is asked first
// when it offers the lookup, then "desktop.ini" is read; every answer found
// is kept in a process-wide cache keyed by the folder path in lower case
// without trailing separators. Any thread may ask.

#include <functional>

#include "foundation/OvString.h"

// Makes the cache (and looks up the shell's lookup once). True when the
// cache is there; the shell's lookup is optional.
bool InitLocalizedNames();
// Empties and deletes the cache and forgets the shell's lookup.
void ShutdownLocalizedNames();

// True when the folder has a non-empty localized name. Network paths are
// not looked up.
bool GetLocalizedFolderName(const wchar_t* folderPath, OvOSAL::OvString& name);
// True when at least one folder of the path has a localized name; `text`
// then is the whole path with each level in its shown form, each followed
// by "\".
bool GetLocalizedPath(const wchar_t* path, OvOSAL::OvString& text);

// The line of "desktop.ini" that names the localized name, lower-cased:
// "localizedresourcename=@%systemroot%\system32\shell32.dll,-21790" gives
// the module path and the string id (its absolute value). False for other
// lines.
bool ParseLocalizedResourceLine(const OvOSAL::OvString& line, OvOSAL::OvString& module, UINT& id);
// The module path with the environment variable between its first and its
// last "%" replaced by the variable's value.
OvOSAL::OvString ExpandModulePath(const OvOSAL::OvString& module);

// In place of the shell's lookup (tests); an empty function restores it.
void SetShellLocalizedNameLookup(std::function<bool(const wchar_t* folder, OvOSAL::OvString& name)> lookup);
// Folder lookups that missed the cache (tests).
long GetLocalizedNameLookups();
