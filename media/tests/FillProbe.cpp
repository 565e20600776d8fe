// Fills one record from a file as a scan does (the disk part, then the
// format's reader) so that a test can count the system calls of that fill
// alone: a first fill of another file loads and warms everything, and the
// measured fill stands between two marker calls (access() of the names
// "/sonvera-fill-begin" and "/sonvera-fill-end"), which strace shows.
//
// Usage: media_fill_probe TAG-SERVER WARM-UP-FILE FILE [--disk-only]
// (host paths). Prints the filled record's title and its length in 100-ns
// units. --disk-only stops each fill after the disk part and one open and
// close of the file through the file layer (what every reader pays for
// its open), so that the readers' own calls are the difference between
// the two runs.

#include <unistd.h>

#include <cstdio>
#include <string>

#include "foundation/OvPath.h"
#include "media/FileInfo.h"
#include "media/OvID3v2Core.h"
#include "media/TagRecord.h"
#include "media/detail/OrvelFM.h"
#include "media/detail/TagFileIo.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"

namespace {

bool g_diskOnly = false;

bool Fill(COvID3v2Core& core, const std::string& hostPath, CFileInfo& record) {
  const std::wstring path = sonvera::win32::HostToMappedPath(hostPath);
  if (!media_detail::COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(path.c_str()), record, 0, 0)) return false;
  if (g_diskOnly) {
    media_detail::CTagFile file;
    return file.Open(path, media_detail::CTagFile::eRead);
  }
  switch (record.GetFileType()) {
    case 4:
      return ReadMp3Tags(&record, &core);
    case 24:
      return ReadOggTags(&record);
    case 34:
      return ReadAacTags(&record);
    default:
      return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && !(argc == 5 && std::string(argv[4]) == "--disk-only")) {
    std::fprintf(stderr, "usage: media_fill_probe TAG-SERVER WARM-UP-FILE FILE [--disk-only]\n");
    return 2;
  }
  g_diskOnly = argc == 5;
  COvID3v2Core core(sonvera::win32::HostToMappedPath(argv[1]).c_str());
  CFileInfo warm;
  if (!Fill(core, argv[2], warm)) return 1;
  CFileInfo record;
  access("/sonvera-fill-begin", F_OK);
  bool ok = Fill(core, argv[3], record);
  access("/sonvera-fill-end", F_OK);
  if (!ok) return 1;
  std::printf("%s %lld\n", sonvera::win32::WideToUtf8(static_cast<const wchar_t*>(record.GetTitle())).c_str(),
              static_cast<long long>(record.GetStreamLength()));
  return 0;
}
