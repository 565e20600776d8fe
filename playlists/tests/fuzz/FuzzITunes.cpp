// The iTunes library reader on mutated library files, and the location
// decoder on mutated URLs: nothing may crash or leak, a decoded location is
// always a full Windows path, and a saved playlist always lies directly in
// the playlist folder.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "database/DBAccessMap.h"
#include "database/Errors.h"
#include "media/tests/FuzzMain.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "playlists/PlaylistITunesXML.h"
#include "playlists/tests/fuzz/FuzzCommon.h"

namespace {

// A saved playlist names the library it belongs to, so the first save logs
// into the library and starts its private server. The run stops it again,
// as the program does at its end: nothing of a run may outlive it.
bool g_libraryReached = false;

void StopLibraryServer() {
  // The lookup's connection may have been logged out with its thread (the
  // map goes with the last one); the server runs on until it is stopped.
  ovdba::CDBAccessMap::LogoutGlobalMap();
  ovdba::TOVDBPtr<ovdba::CDBAccessMap> map;
  if (ovdba::CDBAccessMap::GetInstance(map, true)) {
    ovdba::CErrorStatus status;
    map->ShutdownServer(status);
  }
  map.Clear();
  ovdba::CDBAccessMap::LogoutGlobalMap();
}

void Fail(const char* what, const std::wstring& text) {
  std::fprintf(stderr, "%s: %s\n", what, sonvera::win32::WideToUtf8(text).c_str());
  if (g_libraryReached) StopLibraryServer();
  std::abort();
}

void CheckPath(const std::wstring& path) {
  const bool drive = path.size() >= 3 && path[1] == L':' && path[2] == L'\\';
  const bool unc = path.size() > 2 && path[0] == L'\\' && path[1] == L'\\';
  if (!drive && !unc) Fail("not a full path", path);
  for (wchar_t c : path)
    if (c < 32 || c == L'/') Fail("a control character or slash", path);
  if (path.find(L"\\..\\") != std::wstring::npos || path.find(L"\\.\\") != std::wstring::npos)
    Fail("a relative component", path);
}

struct Sink : IPlaylistITunesItemSink {
  void OnITunesTrack(CPlaylistITunes&, const OvOSAL::OvPath& file, const OvOSAL::OvPath&) override {
    CheckPath(static_cast<const wchar_t*>(file.ToString()));
  }
};

struct Callback : IPlaylistITunesXMLCB {
  bool ShouldContinue() override { return true; }
  void DoIdleWork() override {}
  void OnTracksRead(int) override {}
  void OnPlaylistEntriesRead(int) override {}
};

}  // namespace

std::vector<std::vector<unsigned char>> FuzzSeeds() {
  const std::string folder = plfuzz::Folder();
  const std::string track = sonvera::win32::WideToUtf8(sonvera::win32::HostToMappedPath(folder + "/a b.wav"));
  std::string url = "file://localhost/" + track;
  for (char& c : url)
    if (c == '\\') c = '/';
  return {plfuzz::Bytes(
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\"><dict>"
              "<key>Library Persistent ID</key><string>0123</string><key>Tracks</key><dict>"
              "<key>1</key><dict><key>Track ID</key><integer>1</integer><key>Name</key><string>x</string>"
              "<key>Rating</key><integer>60</integer><key>Bit Rate</key><integer>128</integer>"
              "<key>Location</key><string>" + url + "</string></dict>"
              "<key>2</key><dict><key>Track ID</key><integer>2</integer><key>Protected</key><true/>"
              "<key>Location</key><string>file://localhost//srv/share/%C3%A4.m4p</string></dict></dict>"
              "<key>Playlists</key><array><dict><key>Name</key><string>../AC/DC</string>"
              "<key>Playlist Items</key><array><dict><key>Track ID</key><integer>1</integer></dict>"
              "<dict><key>Track ID</key><integer>2</integer></dict></array></dict>"
              "<dict><key>Name</key><string>Versteckt</string><key>Visible</key><false/></dict></array>"
              "</dict></plist>\n"),
          plfuzz::Bytes("file://localhost/C:/M%C3%BCsik/../a%20b/%25.mp3")};
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  static const std::string folder = plfuzz::Folder();
  static const bool made = [] {
    std::ofstream(folder + "/a b.wav") << "RIFF";
    // The protected titles' message box would wait for a person.
    CPlaylistITunesXML::SetReportMessage([](UINT, const wchar_t*) {});
    return true;
  }();
  (void)made;
  // The input as a location.
  std::wstring url;
  if (sonvera::win32::Utf8ToWideStrict(std::string(reinterpret_cast<const char*>(data), size), url)) {
    std::wstring path;
    if (CPlaylistITunesXML::DecodeLocation(url, path)) CheckPath(path);
  }
  // The input as a library file.
  const std::string in = folder + "/library.xml";
  {
    std::ofstream out(in, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const std::string lists = folder + "/itunes-playlists";
  std::filesystem::remove_all(lists);
  std::filesystem::create_directories(lists);
  CPlaylistITunesXML reader;
  reader.SetLibraryPath(OvOSAL::OvPath(sonvera::win32::HostToMappedPath(in).c_str()));
  reader.SetPlaylistFolder(OvOSAL::OvPath(sonvera::win32::HostToMappedPath(lists).c_str()));
  Callback callback;
  if (reader.Import(&callback)) {
    Sink sink;
    reader.ReportItems(&sink);
    reader.SavePlaylists();
    // Registered once the library's objects exist, so that it runs before
    // they are destroyed at the end of the run.
    static const bool stopAtEnd = std::atexit(&StopLibraryServer) == 0;
    g_libraryReached = stopAtEnd;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(lists))
      if (entry.path().parent_path() != std::filesystem::path(lists))
        Fail("a playlist outside the folder", sonvera::win32::Utf8ToWide(entry.path().string()));
  }
  return 0;
}
