#pragma once
// The host folders the layer keeps its own state in. Everything is derived
// from the XDG base directories, so tests give a process a private set by
// setting XDG_CONFIG_HOME and XDG_DATA_HOME (see platform/testing).

#include <string>

namespace sonvera::win32 {

// $XDG_CONFIG_HOME/sonvera (default ~/.config/sonvera): drives.ini, the
// current user's registry hive, the user's configuration.
std::string HostConfigDir();
// $XDG_DATA_HOME/sonvera (default ~/.local/share/sonvera).
std::string HostDataDir();
// $XDG_CACHE_HOME/sonvera (default ~/.cache/sonvera): what the program
// keeps for the user only and may lose (crash dumps).
std::string HostCacheDir();
// The program's system folder, mapped as drive C:.
std::string HostSystemDriveDir();
// Folder of state shared by all users of the machine: $SONVERA_ALL_USERS_DIR
// when set, else $HostDataDir()/all-users.
std::string HostAllUsersDir();
// The folder the running executable lives in (no trailing slash).
std::string HostProgramDir();
// The full host path of the running executable.
std::string HostProgramPath();
// Creates a folder and its parents with the given mode; true when it exists afterwards.
bool EnsureHostDir(const std::string& path, unsigned mode = 0700);
// Takes every right of group and others from a file (0600) or folder
// (0700) of the user's; false when it is missing or not the user's to change.
bool MakeHostOwnerOnly(const std::string& path);

}  // namespace sonvera::win32
