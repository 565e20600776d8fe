// A bounded mutation run over the song scan's wish-list reader under
// AddressSanitizer and UBSan: a valid "Brimset.xml" is damaged at random
// (bytes, cuts, stray markup, entities, long and odd attribute values),
// read, its entries matched against a title as a recording would, and the
// list written and read again, which must give the same entries. Any
// memory fault ends the run.

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "webradio/recording/BrimsetWishList.h"

namespace {

const char* const kValid =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<document versionMajor=\"1\" versionMinor=\"0\"><RecordingWhiteList>"
    "<WebRadioMetaInfo Album=\"\" Author=\"Anna &amp; Bert\" Title=\"*Eins?\" FilePos=\"12\" SampleFilePos=\"4\" "
    "Time=\"45000.5\" Bitrate=\"128\" Filelen=\"9\" IsTimeShift=\"0\" TimeSpan=\"1.5\" Year=\"1999\" Genre=\"Pop\"/>"
    "<WebRadioMetaInfo Author=\"*\" Title=\"Zw?i\" Album=\"\xc3\x84lbum\"/>"
    "</RecordingWhiteList></document>";

const char* const kPieces[] = {"<WebRadioMetaInfo Title=\"", "\"/>", "</RecordingWhiteList>", "<RecordingWhiteList>",
                               "&amp;", "&#0;", "&#x10FFFF;", "]]>", "<![CDATA[", "<!DOCTYPE d [<!ENTITY e \"x\">]>",
                               "FilePos=\"99999999999999999999999\"", "Time=\"nan\"", "Year=\"-2147483649\"",
                               "\xff\xfe", "\xc3", "*?*?*?*", "<document>"};

}  // namespace

int main(int argc, char** argv) {
  const long runs = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 10000;
  std::mt19937 random(20270102);
  long read = 0;
  CWebRadioMetaInfo heard;
  heard.author = L"Anna & Bert";
  heard.title = L"Zweimal Eins";
  for (long run = 0; run < runs; ++run) {
    std::string bytes = kValid;
    const int kind = int(random() % 5);
    const int edits = 1 + int(random() % 8);
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
      const size_t at = random() % bytes.size();
      switch (kind) {
        case 0: bytes[at] = char(random()); break;
        case 1: bytes.resize(at); break;
        case 2: bytes.insert(at, kPieces[random() % (sizeof kPieces / sizeof kPieces[0])]); break;
        case 3: bytes.insert(at, std::string(1 + random() % 4096, char(random() % 2 == 0 ? '*' : 'a'))); break;
        default: bytes.erase(at, 1 + random() % 32); break;
      }
    }
    CWebRadioMetaInfoList list;
    if (!ReadBrimsetWishListXml(bytes, list)) {
      if (!list.IsEmpty()) {
        std::fprintf(stderr, "run %ld: a refused file left %zu entries\n", run, list.GetCount());
        return 1;
      }
      continue;
    }
    ++read;
    list.Matches(heard);
    CWebRadioMetaInfoList again;
    if (!again.LoadXml(list.SaveXml()) || again.GetCount() != list.GetCount()) {
      std::fprintf(stderr, "run %ld: %zu entries written, %zu read again\n", run, list.GetCount(), again.GetCount());
      return 1;
    }
    const auto a = list.GetEntries(), b = again.GetEntries();
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i].title != b[i].title || a[i].author != b[i].author || a[i].album != b[i].album) {
        std::fprintf(stderr, "run %ld: entry %zu differs after writing\n", run, i);
        return 1;
      }
  }
  std::printf("%ld runs, %ld lists read\n", runs, read);
  return 0;
}
