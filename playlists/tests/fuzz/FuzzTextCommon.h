#pragma once
// Shared by the fuzz targets of the text playlist readers: the input goes
// into a file beside a few small audio files the seeds name, and a
// recording player playlist takes what the reader inserts.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/PlaylistSource.h"
#include "platform/win32/files/PathMapping.h"
#include "playlists/TextPlaylistDocument.h"
#include "playlists/tests/fuzz/FuzzCommon.h"

namespace plfuzz {

class Recording : public ISetupPlaylist {
 public:
  void AddRef() override {}
  void Release() override {}
  int GetEntryCount() override { return records.GetCount(); }
  CFileInfo* GetEntryFileInfo(int index) override { return records.GetAt(index); }
  OvOSAL::OvPath GetPath() override { return OvOSAL::OvPath(); }
  OvOSAL::OvString GetName() override { return OvOSAL::OvString(); }
  bool InsertFiles(int, CFileInfoArray& files, DWORD) override {
    for (int i = 0; i < files.GetCount(); ++i) records.Add(new CFileInfo(*files.GetAt(i)));
    return true;
  }
  CFileInfoArray records;
};

inline void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

inline void Quiet(UINT, const wchar_t*) {}

// The input as a file with the extension; its Windows path. Creates the
// audio files "a.wav", "b.mp3" and "sub\c.mp3" once.
inline std::wstring InputFile(const unsigned char* data, size_t size, const char* extension) {
  static const std::string folder = [] {
    const std::string f = Folder();
    std::system(("mkdir -p '" + f + "/sub'").c_str());
    for (const char* name : {"/a.wav", "/b.mp3", "/sub/c.mp3"}) std::ofstream(f + name) << "RIFF";
    CPlaylistenDocument::SetMessageReport(Quiet);
    return f;
  }();
  const std::string in = folder + "/text_in" + extension;
  std::ofstream out(in, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  return sonvera::win32::HostToMappedPath(in);
}

inline std::wstring AudioPath(const char* name) { return sonvera::win32::HostToMappedPath(Folder() + "/" + name); }

inline CFileInfo RecordOf(const std::wstring& path) {
  CFileInfo record;
  record.SetPath(OvOSAL::OvPath(path.c_str()));
  return record;
}

}  // namespace plfuzz
