// Fuzz target of the disc-lookup client's reading of server answers: the
// input is a reply as the server sends it. The reply reader, the matches,
// the query line of each match's line and the xmcd entry of a read reply
// stay inside their buffers (the sanitizers watch); an entry that reads
// writes again and reads back with the same disc title and track titles.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/outside/ViRozoVE/Cddb.h"
#include "platform/testing/FuzzLoop.h"

using namespace sonvera::virozove;

// Names the broken property and the input (also kept in
// "fuzz_cddb-failure.bin") before it aborts.
#define FUZZ_CHECK(condition)                                                              \
  do {                                                                                     \
    if (!(condition)) {                                                                    \
      std::fprintf(stderr, "fuzz_cddb: %s fails for:\n%.*s\n", #condition, int(size),     \
                   reinterpret_cast<const char*>(data));                                   \
      if (FILE* kept = std::fopen("fuzz_cddb-failure.bin", "wb")) {                        \
        std::fwrite(data, 1, size, kept);                                                  \
        std::fclose(kept);                                                                 \
      }                                                                                    \
      std::abort();                                                                        \
    }                                                                                      \
  } while (false)

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size);

static std::vector<std::vector<unsigned char>> FuzzSeeds() {
  auto b = [](const std::string& s) { return std::vector<unsigned char>(s.begin(), s.end()); };
  return {b("200 rock 0c025803 Eine Band / Ein Album\r\n"),
          b("211 close matches found\r\nrock 0c025803 A / B\r\nblues 0c025804 C / D\r\n.\r\n"),
          b("210 found exact matches\nmisc 1a2b3c4d X / Y\n.\n"),
          b("210 Found exact matches, list follows (until terminating marker)\r\n.\r\n"),
          b("202 No match for disc ID 0c025803.\r\n"),
          b("210 rock 0c025803 CD database entry follows (until terminating `.')\r\n"
            "# xmcd\r\n#\r\n# Track frame offsets:\r\n#\t150\r\n#\t15150\r\n#\r\n# Disc length: 602 seconds\r\n"
            "#\r\nDISCID=0c025803\r\nDTITLE=Eine Band / Ein \\\"Album\\\"\r\nDYEAR=1999\r\nDGENRE=Rock\r\n"
            "TTITLE0=Erstes St\xc3\xbc" "ck\r\nTTITLE1=Gast / Zweites\r\nTTITLE1= geht weiter\r\nEXTD=Zeile\\nzwei\r\n"
            "EXTT0=\\t\r\nEXTT1=\r\nPLAYORDER=\r\n.\r\n"),
          b("211 close\nrock 0c025803\n\n.\n"), b("0c025803 3 150 15150 30150 602")};
}

namespace {

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  QueryLine query;
  if (ParseQueryLine(text, &query)) FUZZ_CHECK(!query.offsets.empty() && query.offsets.size() <= 99);
  Reply reply;
  if (!ParseReply(text, &reply)) return 0;
  FUZZ_CHECK(reply.code >= 0 && reply.code <= 999);
  for (const Match& match : MatchesOf(reply)) {
    FUZZ_CHECK(!match.category.empty() || IsCategory(match.category));
  }
  Entry entry;
  if (!ParseEntry(reply.lines, &entry)) return 0;
  const std::string written = WriteEntry(entry, "fuzz");
  for (const std::string& line : SplitLines(written))
    FUZZ_CHECK(line.size() <= 256);
  // Read back as the server would send it, through the same reader.
  Reply back;
  FUZZ_CHECK(ParseReply("210 rock " + entry.discId + " entry follows\r\n" + written + ".\r\n", &back));
  Entry again;
  FUZZ_CHECK(ParseEntry(back.lines, &again));
  // The format holds no carriage return: the writer leaves them out.
  auto held = [](std::wstring text) {
    text.erase(std::remove(text.begin(), text.end(), L'\r'), text.end());
    return text;
  };
  // "artist / title" is split at its first " / ": texts holding a slash
  // themselves may split elsewhere when read again.
  auto plain = [](const std::wstring& text) { return text.find(L'/') == std::wstring::npos; };
  if (plain(entry.artist) && plain(entry.title))
    FUZZ_CHECK(again.artist == held(entry.artist) && again.title == held(entry.title));
  FUZZ_CHECK(again.tracks.size() == entry.tracks.size());
  // A track without an artist of its own is the disc artist's.
  auto artistOf = [](const Entry& e, size_t i) { return e.tracks[i].artist.empty() ? e.artist : e.tracks[i].artist; };
  for (size_t i = 0; i < entry.tracks.size(); ++i)
    if (plain(entry.artist) && plain(entry.tracks[i].artist) && plain(entry.tracks[i].title))
      FUZZ_CHECK(again.tracks[i].title == held(entry.tracks[i].title) &&
                 artistOf(again, i) == held(artistOf(entry, i)));
  return 0;
}

int main(int argc, char** argv) {
  return sonvera::testing::RunFuzzLoop(argc, argv, FuzzSeeds(),
                                       {"\r\n", "\n", ".\r\n", "=", " / ", "\\n", "\\", "TTITLE12=", "DTITLE=", "EXTT3=",
                           "#\t150\r\n", "DISCID=", "\xc3", "\xff", "211 ", "210 rock 0c025803 "},
                                       &LLVMFuzzerTestOneInput);
}
