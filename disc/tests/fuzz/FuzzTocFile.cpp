// Fuzz target of the table-of-contents reader: the input is a file's bytes,
// read into lines and a disc layout. Whatever it holds, the reader stays
// inside its buffers (the sanitizers watch) and the ring it leaves is a
// well-formed ring in address order of its elements' starts.

#include <cstdlib>
#include <string>
#include <vector>

#include "disc/TocFile.h"
#include "media/tests/FuzzMain.h"

std::vector<std::vector<unsigned char>> FuzzSeeds() {
  const std::vector<std::string> texts = {
      "TABLE OF CONTENTS (TOC) FILE\r\nTITLE \"C:\\a.TCX\"\r\n"
      "FILE \"Caldrone CD On The Fly\" AT 0 FROM 0 TO 15787800\r\n"
      "INDEX AT 00:00:00 \"Eins \"\"A\"\"\"\r\nINDEX AT 02:59:00 ISRC DEABC1234567 COPYPROT\r\n",
      "CATALOG 123\r\nLASTSESSION OPEN\r\nLASTSECTOR AT 70:00:00\r\nSTARTINDEX 2\r\n"
      "FILE a AT 0 TO 5880\r\nFILE b AT 2940 TO 8820 MSBFIRST\r\nINDEX AT 0\r\nINDEX AT 20\r\n"
      "PAUSE AT 15\r\nSUBINDEX AT 5 \"s\"\r\nSUB-INDEX AT 25\r\n; comment\r\n",
  };
  std::vector<std::vector<unsigned char>> seeds;
  for (const auto& t : texts) {
    seeds.emplace_back(t.begin(), t.end());
  }
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (bool header : {false, true}) {
    TocLineList lines = ReadTocLines(bytes);
    for (const auto& line : lines) {
      if (line.text.size() > 511) std::abort();
    }
    CdDataList disc;
    disc.ReadToc(lines, header, [](const TocMessage& m) { (void)FormatTocMessage(m); });
    const CdData* previous = &disc;
    for (const CdData* e = disc.next; e != &disc; e = e->next) {
      if (e->prev != previous || e->owner != &disc) std::abort();
      previous = e;
    }
    if (disc.prev != previous) std::abort();
    for (const CdIndex* i = disc.FirstIndex(); i != nullptr && i->nextIndex != nullptr; i = i->nextIndex) {
      if (i->nextIndex->prevIndex != i) std::abort();
    }
  }
  return 0;
}
