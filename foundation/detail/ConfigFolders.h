#pragma once
// The program's configuration folders, worked out the way the configuration
// manager does it: the all-users folder is the common application-data
// folder plus the installation key ("Orvel\" + the drive of the program's
// folder with ':' as '_' + the folder's last component), the user's folder
// the same under the user's application-data folder. Used by the crash
// guard, the trace logs and the performance monitor, which run before (and
// after) the configuration manager exists.

#include <string>

namespace OvOSAL::detail {

// The program file's full (mapped) path; empty when it can't be read.
std::wstring ProgramFilePath();
// Its folder with a trailing backslash; empty when unknown.
std::wstring ProgramFolder();
// The program file's name without folder and extension ("sonvera").
std::wstring ProgramBaseName();
// "Orvel\Z_program" for a program in Z:\...\program\.
std::wstring InstallationKey();

// Once the configuration manager exists it answers for the folders (its
// rules cover shared installations and the user-profile switch); until
// then, and when it has no answer, the folders are worked out here.
// `userFolder` picks the user's folder, else the all-users one; the answer
// ends with a backslash, or is empty.
using ConfigFolderSource = std::wstring (*)(bool userFolder);
void SetConfigFolderSource(ConfigFolderSource source);

// Folders with a trailing backslash, created on first use; empty when
// they can't be found or made.
std::wstring CommonConfigDir();
std::wstring UserConfigDir();
// The all-users program ini: CommonConfigDir() + ProgramBaseName() + ".ini".
std::wstring CommonProgramIni();

// Creates a folder and its parents (Windows path); true when it exists.
bool CreateFolderTree(const std::wstring& folder);
// True when the path names an existing file (not a folder).
bool FileExists(const std::wstring& path);

}  // namespace OvOSAL::detail
