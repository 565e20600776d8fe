// Bounded fuzz runs of the readers that take outside data, mutated from
// well-formed seeds: "connection", the connection options element of the
// web-radio options document; "clipboard", playlist-entry blocks that
// another process put on the clipboard. Run as
// `appgui_fuzz <mode> [iterations] [seed]`; exits non-zero on a broken
// invariant (a sanitizer report ends the run by itself).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "appgui/ClipboardManager.h"
#include "appgui/ConnectionOptions.h"
#include "appgui/detail/PlaylistEntryRecord.h"
#include "media/FileInfo.h"
#include "platform/win32/user/Clipboard.h"
#include "platform/win32/base/Text.h"
#include "platform/wininet/InternetOpenParams.h"

namespace {

std::string Mutate(std::string s, std::mt19937& rng, const char* alphabet) {
  const size_t alphabetSize = std::strlen(alphabet);
  const int edits = 1 + static_cast<int>(rng() % 8);
  for (int i = 0; i < edits; ++i) {
    const size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
    switch (rng() % 5) {
      case 0: s.insert(at, 1, alphabet[rng() % alphabetSize]); break;
      case 1: if (at < s.size()) s.erase(at, 1 + rng() % 4); break;
      case 2: if (at < s.size()) s[at] = static_cast<char>(rng()); break;
      case 3: if (at < s.size()) s.insert(at, s.substr(at, rng() % 40)); break;
      default: s.insert(at, std::string(rng() % 200, alphabet[rng() % alphabetSize])); break;
    }
  }
  return s;
}

sonvera::xml::Node Find(sonvera::xml::Node n, const std::wstring& name, int depth = 0) {
  for (; !n.IsNull() && depth < 64; n = n.GetNextSibling()) {
    if (n.GetNodeName() == name) return n;
    sonvera::xml::Node below = Find(n.GetFirstChild(), name, depth + 1);
    if (!below.IsNull()) return below;
  }
  return {};
}

int FuzzConnection(long iterations, std::mt19937& rng) {
  const std::string seed =
      "<?xml version=\"1.0\"?><document><ConnectionOptions ConnType=\"2\" ProxyServer=\" http=p:80 ;socks=s:1 \"/>"
      "</document>";
  long parsed = 0;
  for (long i = 0; i < iterations; ++i) {
    const std::string text = Mutate(seed, rng, "<>\"'=&;:/ \t\n0123456789-+abcABC\xc3\xa4\xff\x01");
    sonvera::xml::Document doc;
    if (!doc.LoadXML(sonvera::win32::Utf8ToWide(text))) continue;
    ++parsed;
    CConnectionOptions options;
    if (!options.Read(Find(doc.GetFirstChild(), L"ConnectionOptions"))) {
      std::fprintf(stderr, "iteration %ld: Read returned false\n", i);
      return 1;
    }
    DWORD access = 99;
    const wchar_t* proxy = nullptr;
    const wchar_t* bypass = nullptr;
    options.GetInternetOpenParams(access, proxy, bypass);
    if ((access != 0 && access != 1 && access != 3) || bypass != nullptr ||
        (proxy != nullptr && (access != 3 || *proxy == 0))) {
      std::fprintf(stderr, "iteration %ld: open arguments out of their table\n", i);
      return 1;
    }
    sonvera::inet::CurlProxyOptions curl;
    if (sonvera::inet::MapInternetOpenParams(access, proxy, bypass, &curl) && curl.setProxy &&
        curl.proxy.find_first_of(",\r\n") != std::string::npos) {
      std::fprintf(stderr, "iteration %ld: a proxy string with a separator\n", i);
      return 1;
    }
    // What was read must write out and read back the same.
    sonvera::xml::Document out;
    const sonvera::xml::Node root = out.CreateElement(L"document");
    out.GetDocumentNode().AppendChild(root);
    options.Write(out, root);
    sonvera::xml::Document again;
    if (!again.LoadXML(sonvera::win32::Utf8ToWide(out.GetXML()))) {
      std::fprintf(stderr, "iteration %ld: the written options do not parse\n", i);
      return 1;
    }
    CConnectionOptions back;
    back.Read(Find(again.GetFirstChild(), L"ConnectionOptions"));
    if (back.m_connType != options.m_connType) {
      std::fprintf(stderr, "iteration %ld: the connection type changed on the way back\n", i);
      return 1;
    }
  }
  std::printf("%ld of %ld mutated documents parsed\n", parsed, iterations);
  return 0;
}

// Field offsets worth aiming at: the header, the lengths and numbers, the
// first units of each text.
const size_t kHotOffsets[] = {0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 48, 2096, 3120, 4144, 5168};

int FuzzClipboard(long iterations, std::mt19937& rng) {
  appgui_detail::PlaylistEntryRecord seed;
  seed.path = L"C:\\Musik\\\u00c4rger \U0001F3B5.mp3";
  seed.title = L"Titel";
  seed.artist = L"K\u00fcnstler";
  seed.album = L"Album";
  seed.genre = L"Pop";
  seed.trackNumber = 3;
  seed.year = 2001;
  std::vector<BYTE> record;
  if (!appgui_detail::WritePlaylistEntryRecord(seed, &record)) return 1;
  const UINT format = GetPlaylistEntryClipboardFormat();
  long items = 0;
  for (long i = 0; i < iterations; ++i) {
    std::vector<BYTE> block;
    const int records = static_cast<int>(rng() % 4);
    for (int r = 0; r < records; ++r) block.insert(block.end(), record.begin(), record.end());
    if (rng() % 3 == 0) block.resize(block.size() + rng() % 7192, static_cast<BYTE>(rng()));
    if (!block.empty()) {
      const int edits = 1 + static_cast<int>(rng() % 12);
      for (int e = 0; e < edits; ++e) {
        size_t at = rng() % 2 ? rng() % block.size()
                              : (rng() % (records ? records : 1)) * appgui_detail::kPlaylistEntryRecordSize +
                                    kHotOffsets[rng() % (sizeof kHotOffsets / sizeof kHotOffsets[0])] + rng() % 4;
        if (at >= block.size()) at = block.size() - 1;
        block[at] = rng() % 4 ? static_cast<BYTE>(rng()) : (rng() % 2 ? 0xFF : 0x00);
      }
    }
    if (!OpenClipboard(nullptr) || !EmptyClipboard()) return 1;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, block.empty() ? 1 : block.size());
    if (!block.empty()) std::memcpy(GlobalLock(h), block.data(), block.size());
    GlobalUnlock(h);
    SetClipboardData(format, h);
    CloseClipboard();
    CClipboardManager manager;
    manager.ReadClipboard(nullptr);
    const int count = manager.GetCount();
    if (count < 0 || static_cast<size_t>(count) > block.size() / appgui_detail::kPlaylistEntryRecordSize ||
        manager.GetItem(count) != nullptr) {
      std::fprintf(stderr, "iteration %ld: %d items from %zu bytes\n", i, count, block.size());
      return 1;
    }
    for (int n = 0; n < count; ++n) {
      CFileInfo* info = manager.GetItem(n)->GetFileInfo();
      const wchar_t* path = info ? static_cast<const wchar_t*>(info->GetPath()) : nullptr;
      if (path == nullptr || *path == 0 || info->GetRefCount() != 1) {
        std::fprintf(stderr, "iteration %ld: item %d without a sound record\n", i, n);
        return 1;
      }
    }
    items += count;
  }
  std::printf("%ld items read in %ld blocks\n", items, iterations);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const long iterations = argc > 2 ? std::atol(argv[2]) : 2000;
  std::mt19937 rng(argc > 3 ? static_cast<unsigned>(std::atol(argv[3])) : 12345u);
  if (mode == "connection") return FuzzConnection(iterations, rng);
  if (mode == "clipboard") return FuzzClipboard(iterations, rng);
  std::fprintf(stderr, "usage: appgui_fuzz connection|clipboard [iterations] [seed]\n");
  return 2;
}
