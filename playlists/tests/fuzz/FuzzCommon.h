#pragma once
// Shared by the playlist fuzz targets (the driver is media's): the input
// goes into a file in the private test folder and is read by a format; what
// was read is saved and read again, and must give as many items.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win32/files/PathMapping.h"
#include "playlists/Playlist.h"

namespace plfuzz {

inline std::string Folder() {
  const char* root = std::getenv("SONVERA_TEST_ROOT");
  std::string folder = std::string(root && *root ? root : "/tmp") + "/playlists_fuzz";
  std::system(("mkdir -p '" + folder + "'").c_str());
  return folder;
}

inline void ReadSaveRead(const unsigned char* data, size_t size, int format, const char* extension) {
  static const std::string folder = Folder();
  const std::string in = folder + "/in" + extension;
  {
    std::ofstream out(in, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  OvPlaylist::CPlaylist doc;
  if (!doc.Load(sonvera::win32::HostToMappedPath(in).c_str(), format)) {
    std::fprintf(stderr, "a file that exists did not load\n");
    std::abort();
  }
  const std::wstring saved = sonvera::win32::HostToMappedPath(folder + "/saved" + extension);
  if (!doc.Save(saved.c_str(), format)) {
    std::fprintf(stderr, "save failed\n");
    std::abort();
  }
  OvPlaylist::CPlaylist back;
  if (!back.Load(saved.c_str(), format) || back.GetCount() != doc.GetCount()) {
    std::fprintf(stderr, "read %d items, saved and read back %d\n", doc.GetCount(), back.GetCount());
    std::abort();
  }
}

inline std::vector<unsigned char> Bytes(const std::string& s) { return std::vector<unsigned char>(s.begin(), s.end()); }

}  // namespace plfuzz
