/*
 * Derives host paths from environment variables, the password database and /proc, and creates or
 * restricts files and folders. The path functions only build strings; a caller that needs the
 * folder to exist passes the result to EnsureHostDir.
 */
#include "platform/win32/base/HostDirs.h"

#include <sys/stat.h>
#include <unistd.h>
#include <pwd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace sonvera::win32 {

namespace {

std::string HomeDir() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/tmp";
}

std::string XdgDir(const char* variable, const char* fallback) {
  // A relative or empty value is ignored. With HOME=/home/u and XDG_DATA_HOME unset, HostDataDir
  // gives /home/u/.local/share/sonvera.
  if (const char* value = std::getenv(variable); value && *value == '/') return value;
  return HomeDir() + "/" + fallback;
}

}  // namespace

std::string HostConfigDir() { return XdgDir("XDG_CONFIG_HOME", ".config") + "/sonvera"; }

std::string HostDataDir() { return XdgDir("XDG_DATA_HOME", ".local/share") + "/sonvera"; }

std::string HostCacheDir() { return XdgDir("XDG_CACHE_HOME", ".cache") + "/sonvera"; }

std::string HostSystemDriveDir() { return HostDataDir() + "/drive_c"; }

std::string HostAllUsersDir() {
  if (const char* value = std::getenv("SONVERA_ALL_USERS_DIR"); value && *value == '/') return value;
  return HostDataDir() + "/all-users";
}

std::string HostProgramPath() {
  std::vector<char> buffer(4096);
  ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return {};
  // readlink writes no terminating zero, so the length must come from its result.
  return std::string(buffer.data(), static_cast<size_t>(n));
}

std::string HostProgramDir() {
  std::string path = HostProgramPath();
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // A program directly under / keeps the slash, since cutting at 0 would leave an empty string.
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool EnsureHostDir(const std::string& path, unsigned mode) {
  if (path.empty()) return false;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    // Parents come first: with only /a present, /a/b/c creates /a/b and then /a/b/c.
    if (!EnsureHostDir(path.substr(0, slash), mode)) return false;
  }
  if (mkdir(path.c_str(), mode) == 0) return true;
  // Someone else may create the folder between stat and mkdir, which still counts as success.
  return errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeHostOwnerOnly(const std::string& path) {
  struct stat st;
  // chmod follows symbolic links, so a link is refused here instead of changing its target's mode.
  if (lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return false;
  return chmod(path.c_str(), S_ISDIR(st.st_mode) ? 0700 : 0600) == 0;
}

}  // namespace sonvera::win32
