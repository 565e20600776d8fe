// A bounded mutation run over the meta trailer's reader and writer under
// AddressSanitizer and UBSan: a file with a leading tag, audio and a valid
// trailer is damaged at random (bytes, the tag and frame sizes, cuts,
// stray "ID3" and "PRIV"), then its trailer is looked for, read, rewritten
// with a list of another length and read again. Any memory fault ends the
// run; the answers only have to be answers.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/PathMapping.h"
#include "webradio/streams/WebRadioID3v2.h"

namespace {

CWebRadioMetaInfoList MakeList(int count) {
  CWebRadioMetaInfoList list;
  for (int i = 0; i < count; ++i) {
    CWebRadioMetaInfo m;
    m.author = L"Artist " + std::to_wstring(i);
    m.title = L"Title <&> " + std::to_wstring(i);
    m.filePos = 1000 * i;
    list.Add(m);
  }
  return list;
}

}  // namespace

int main(int argc, char** argv) {
  const long runs = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 10000;
  const char* root = std::getenv("SONVERA_TEST_ROOT");
  const std::filesystem::path dir = std::filesystem::path(root != nullptr ? root : "/tmp") / "webradio-trailer-fuzz";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "case.mp3").string();
  const std::wstring mapped = sonvera::win32::HostToMappedPath(path);

  CWebRadioMetaInfo lead;
  lead.author = L"Vorne";
  lead.title = L"Lead";
  const std::string valid = CMP3WebRadioID3v2::MakeTag(lead) + std::string(3000, '\x55') +
                            CMP3WebRadioID3v2::MakeTrailer(MakeList(3));
  std::mt19937 random(20270101);
  long found = 0;
  for (long run = 0; run < runs; ++run) {
    std::string bytes = valid;
    const int kind = int(random() % 6);
    const int edits = 1 + int(random() % 8);
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
      const size_t at = random() % bytes.size();
      switch (kind) {
        case 0: bytes[at] = char(random()); break;
        case 1: {  // the trailer's tag or frame size
          const size_t trailer = valid.size() - (valid.size() - valid.rfind("ID3"));
          const size_t field = trailer + (random() % 2 == 0 ? 6 : 14) + random() % 4;
          if (field < bytes.size()) bytes[field] = char(random());
          break;
        }
        case 2: bytes.resize(at); break;
        case 3: bytes.erase(0, at); break;
        case 4: bytes.replace(at, std::min<size_t>(4, bytes.size() - at), random() % 2 == 0 ? "ID3\x04" : "PRIV"); break;
        default: bytes.insert(at, std::string(1 + random() % 64, char(random()))); break;
      }
    }
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << bytes;
    }
    HANDLE file = ::CreateFileW(mapped.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      std::fprintf(stderr, "cannot open %s\n", path.c_str());
      return 2;
    }
    CMP3WebRadioID3v2 tags;
    CWebRadioMetaInfoList list;
    tags.HasMetaTrailer(file);
    if (tags.ReadMetaTrailer(file, list)) ++found;
    tags.UpdateMetaTrailer(file, MakeList(int(random() % 12)));
    tags.ReadMetaTrailer(file, list);
    ::CloseHandle(file);
  }
  std::printf("%ld runs, %ld trailers read\n", runs, found);
  return 0;
}
