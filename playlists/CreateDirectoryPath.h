#pragma once
// CreateDirectoryPath makes sure a folder exists, creating missing parents
// on the way, and tells the user (the program's message box, from any
// thread) why it could not unless asked to stay silent.

#include "foundation/OvPath.h"
#include "platform/win32/base/Types.h"

// True when the folder exists or was created. With `applySecurity` a
// folder that refuses access gets the descriptor of `attributes` (entries
// inherited from its parent allowed) and is looked at again.
bool CreateDirectoryPath(const OvOSAL::OvPath& folder, bool silent, LPSECURITY_ATTRIBUTES attributes = nullptr,
                         bool applySecurity = false);
// These append a trailing separator when missing and call the form above.
bool CreateDirectoryPath(const OvOSAL::OvString& folder, bool silent, LPSECURITY_ATTRIBUTES attributes = nullptr,
                         bool applySecurity = false);
bool CreateDirectoryPath(const wchar_t* folder, bool silent, LPSECURITY_ATTRIBUTES attributes = nullptr,
                         bool applySecurity = false);

// What CheckFolder found.
enum EFolderCheck : int {
  eFolderExists = 0,
  eFolderMissing = 1,
  eFolderDenied = 2,    // access to it is denied
  eFolderRelative = 3,  // a relative path, not looked at
};
// Whether the folder exists; `kind` gets an EFolderCheck.
bool CheckFolder(const OvOSAL::OvPath& folder, int& kind);

// Where the failure texts go instead of the message box (tests); null
// restores the box.
void SetCreateDirectoryPathReport(void (*report)(const wchar_t* text));
