/*
 * Turns the plug-in's Windows path into a host path, resolves its links and applies one ownership
 * and mode check to three places; a path that fails to map or resolve answers false.
 */
#include "platform/outside/IOvPU/PluginFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "platform/win32/files/PathMapping.h"

namespace sonvera::outside {

namespace {

// stat follows links, so it judges the target of a link. Mode 0755 passes; 0775 fails on the
// group's write bit.
bool OwnedAndClosed(const std::string& hostPath) {
  struct stat info {};
  if (::stat(hostPath.c_str(), &info) != 0) return false;
  if (info.st_uid != ::geteuid() && info.st_uid != 0) return false;
  return (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

bool IsPluginPathTrusted(const wchar_t* windowsPath) {
  if (windowsPath == nullptr) return false;
  std::string host;
  if (!sonvera::win32::MapToHostPath(windowsPath, sonvera::win32::MapPurpose::Existing, host)) return false;
  // "/x.dll" and a name without a slash both give "/".
  auto folderOf = [](const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
  };
  // The folder the program looks in, the file a link there names, and the
  // folder that really holds that file.
  char resolved[PATH_MAX];
  if (::realpath(host.c_str(), resolved) == nullptr) return false;
  const std::string file = resolved;
  return OwnedAndClosed(folderOf(host)) && OwnedAndClosed(file) && OwnedAndClosed(folderOf(file));
}

}  // namespace sonvera::outside
