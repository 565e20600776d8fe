/*
 * Loads the input as an M3U file, writes the inserted records to a second file and loads that one
 * as well. Two separate recorders keep the passes apart, so their record counts can be compared at
 * the end.
 */
#include "media/tests/FuzzMain.h"
#include "playlists/PlaylistM3U.h"
#include "playlists/tests/fuzz/FuzzTextCommon.h"

namespace {
bool Agree(const wchar_t*) { return true; }
// Keeps the low byte of each character, so a path survives only if it is plain ASCII.
std::string Narrow(const std::wstring& w) {
  std::string out;
  for (wchar_t c : w) out += static_cast<char>(c);
  return out;
}
}  // namespace

std::vector<std::vector<unsigned char>> FuzzSeeds() {
  const std::string a = Narrow(plfuzz::AudioPath("a.wav"));
  return {plfuzz::Bytes("#EXTM3U\r\n#EXTINF:12,x\r\n  " + a + "\r\nb.mp3\r\nsub\\c.mp3\n#c\n\nhttp://h/x.mp3\r\n"),
          plfuzz::Bytes("\xff\xfe" "b\0.\0m\0p\0" "3\0\r\0\n\0"),
          plfuzz::Bytes("\xef\xbb\xbf" "b.mp3\r\n\\\\srv\\share\\x.mp3\r\n" + std::string(3000, 'z'))};
}

// What was read is written and read again: as many entries come back.
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  const std::wstring in = plfuzz::InputFile(data, size, ".m3u");
  // The asker is set for the whole class, so it is set again on each run: an odd size installs one
  // that agrees, an even size installs none.
  CPlaylistenDocument::SetNetworkConsentAsker(size % 2 ? Agree : nullptr);
  plfuzz::Recording first;
  CPlaylistM3U doc(&first, 0, 0, 0);
  if (!doc.Load(plfuzz::RecordOf(in), 0, nullptr, false)) plfuzz::Fail("a file that exists did not load");
  if (doc.GetCount() != first.records.GetCount()) plfuzz::Fail("count differs from the insertions");
  doc.CheckNotEmpty();
  // A name other than the input's text_in.m3u, so that writing leaves the input file intact.
  const std::wstring saved = sonvera::win32::HostToMappedPath(plfuzz::Folder() + "/text_saved.m3u");
  if (!CPlaylistM3U::Write(saved.c_str(), first.records, false, nullptr)) plfuzz::Fail("write failed");
  plfuzz::Recording second;
  CPlaylistM3U back(&second, 0, 0, 0);
  if (!back.Load(plfuzz::RecordOf(saved), 0, nullptr, false) || second.records.GetCount() != first.records.GetCount())
    plfuzz::Fail("written entries did not read back");
  return 0;
}
