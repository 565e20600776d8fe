// The protocol pieces: disc ids (checked against an independent Python
// computation), query lines, replies and xmcd entries.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/outside/ViRozoVE/Cddb.h"

namespace {

using namespace sonvera::virozove;

// Exercises the plain text functions of Cddb.h directly, with no manager, network or cache. A
// table of contents becomes a disc id and query line, a server reply becomes a code with a list of
// matches, and xmcd text becomes an Entry and back again. Each test builds its own input, so they
// can run in any order; only the random-table test leaves the process, to let python3 compute the
// same ids. The entry tests first cut their text into lines here, because ParseEntry takes lines
// without their newline.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// The first id by hand: the offsets start at seconds 2, 202 and 402, whose digits add up to 2 + 4
// + 6 = 12 (0c). The lead-out lies at second 602, 600 seconds after the first track (0258), and
// there are 3 tracks (03). The query line ends with the 602, not the 600.
TEST(CddbDiscId, KnownTables) {
  struct Case {
    std::vector<int> offsets;
    int leadOut;
    const char* line;
  } cases[] = {
      {{150, 15150, 30150}, 45150, "0c025803 3 150 15150 30150 602"},
      {{150, 15000}, 30000, "04018e02 2 150 15000 400"},
      // A single track of exactly one hour.
      {{150}, 150 + 3600 * 75, "020e1001 1 150 3602"},
  };
  for (const Case& c : cases) EXPECT_EQ(CddbQueryLine(c.offsets, c.leadOut), c.line);
}

// The fixed seed gives the same 40 tables on every run. Even the longest possible table ends near
// second 40530, so the playing time stays within the two bytes the id has for it. Long tables can
// push the digit sum past 255, which brings the modulo into play.
TEST(CddbDiscId, AgreesWithPythonForRandomTables) {
  std::mt19937 random(7);
  std::string script =
      "import sys\n"
      "def s(n):\n"
      "  return sum(int(d) for d in str(n))\n"
      "for line in sys.stdin:\n"
      "  v=[int(x) for x in line.split()]\n"
      "  offs, lead = v[:-1], v[-1]\n"
      "  c = sum(s(o//75) for o in offs)\n"
      "  print('%08x' % (((c % 255) << 24) | ((lead//75 - offs[0]//75) << 8) | len(offs)))\n";
  std::string input;
  std::vector<std::pair<std::vector<int>, int>> tables;
  for (int t = 0; t < 40; ++t) {
    const int n = 1 + static_cast<int>(random() % 99);
    std::vector<int> offsets;
    int at = 150 + static_cast<int>(random() % 40000);
    for (int i = 0; i < n; ++i) {
      offsets.push_back(at);
      at += 300 + static_cast<int>(random() % 30000);
    }
    tables.emplace_back(offsets, at);
    for (int o : offsets) input += std::to_string(o) + " ";
    input += std::to_string(at) + "\n";
  }
  const char* tmp = std::getenv("TMPDIR");
  // mkstemp needs the six X at the end and overwrites them in place, so path must point into a
  // writable string that outlives the command built from it below.
  std::string pathText = std::string(tmp && *tmp ? tmp : "/tmp") + "/cddbidXXXXXX";
  char* path = pathText.data();
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  FILE* f = fdopen(fd, "w");
  fputs(input.c_str(), f);
  fclose(f);
  // The quoted 'PY' marker keeps the shell from expanding anything in the script. The tables
  // arrive on standard input, so the script itself has to go in through -c.
  const std::string command = "python3 -c \"$(cat <<'PY'\n" + script + "PY\n)\" < " + path;
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[64];
  // Python prints one id per table in input order, so reading line by line keeps both sides in
  // step. Only the first 8 characters are compared, which drops the newline.
  for (const auto& [offsets, leadOut] : tables) {
    ASSERT_NE(fgets(buf, sizeof(buf), p), nullptr);
    char id[16];
    std::snprintf(id, sizeof(id), "%08x", CddbDiscId(offsets, leadOut));
    EXPECT_EQ(std::string(buf, 8), id);
  }
  EXPECT_EQ(pclose(p), 0);
  unlink(path);
}

// The id comes back in lower case whatever was passed in. The refused lines include a 7-digit id,
// a count of 2 with a single offset, a surplus number at the end, counts of 0 and 100, and
// non-digits inside a number.
TEST(CddbQueryLine, AcceptsOnlyWellFormedLines) {
  QueryLine q;
  ASSERT_TRUE(ParseQueryLine("0C025803 3 150 15150 30150 602", &q));
  EXPECT_EQ(q.discId, "0c025803");
  EXPECT_EQ(q.offsets, (std::vector<int>{150, 15150, 30150}));
  EXPECT_EQ(q.seconds, 602);
  const char* bad[] = {"", "0c025803", "0c02580 1 150 2", "0c025803 2 150 602", "0c025803 1 150 602 7",
                       "0c025803 0 602", "0c025803 1 15x 602", "0c025803 1 150 602&cmd=x", "zz025803 1 150 602",
                       "0c025803 100 150 602"};
  for (const char* text : bad) EXPECT_FALSE(ParseQueryLine(text, &q)) << text;
}

// A 200 reply carries its match in the status line itself, while 210 and 211 put one match on each
// following line up to a lone dot. MatchesOf handles both, so callers need not look at the code
// first.
TEST(CddbReply, StatusAndLists) {
  Reply r;
  ASSERT_TRUE(ParseReply("200 rock 0c025803 Some Artist / Some Title\r\n", &r));
  EXPECT_EQ(r.code, 200);
  std::vector<Match> m = MatchesOf(r);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].category, "rock");
  EXPECT_EQ(m[0].discId, "0c025803");
  EXPECT_EQ(m[0].title, "Some Artist / Some Title");

  ASSERT_TRUE(ParseReply("211 close matches found\r\nrock 0c025803 A / B\r\nmisc 0c025804 C / D\r\n.\r\n", &r));
  m = MatchesOf(r);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[1].category, "misc");
  EXPECT_EQ(m[1].discId, "0c025804");

  // A list cut before its end is not a reply; a one-line code carries no list.
  EXPECT_FALSE(ParseReply("210 Found exact matches\r\nrock 0c025803 A / B\r\n", &r));
  ASSERT_TRUE(ParseReply("202 No match found\r\n", &r));
  EXPECT_EQ(r.code, 202);
  EXPECT_TRUE(MatchesOf(r).empty());
  EXPECT_FALSE(ParseReply("<html>", &r));
  // Words that would change the read command are not taken.
  ASSERT_TRUE(ParseReply("210 x\nrock+x 0c025803 A\nrock 0c02&803 B\n.\n", &r));
  EXPECT_TRUE(MatchesOf(r).empty());
}

// Mixes tabs and spaces before the offsets, gives two ids in DISCID, and splits TTITLE2 over two
// lines with the space kept at the end of the first part.
const char kEntry[] =
    "# xmcd\n"
    "#\n"
    "# Track frame offsets:\n"
    "#\t150\n"
    "#       15150\n"
    "#\t30150\n"
    "#\n"
    "# Disc length: 602 seconds\n"
    "#\n"
    "# Revision: 4\n"
    "#\n"
    "DISCID=0c025803,0c025804\n"
    "DTITLE=Die \xc3\x84rzte / Geräusch\n"
    "DYEAR=2003\n"
    "DGENRE=Punk\n"
    "TTITLE0=Erster Titel\n"
    "TTITLE1=Gast / Zweiter\n"
    "TTITLE2=Ein sehr langer Titel, der \n"
    "TTITLE2=auf zwei Zeilen steht\n"
    "EXTD=Zeile eins\\nZeile zwei\\tmit Tab und \\\\\n"
    "EXTT0=Live\n"
    "EXTT1=\n"
    "EXTT2=\n"
    "PLAYORDER=\n";

// The first id of the DISCID list is the one kept. A track title without " / " takes the disc's
// artist, as track 0 does, while "Gast / Zweiter" splits into its own artist and title.
TEST(CddbEntry, ReadsContinuedLinesEscapesAndTrackArtists) {
  Entry e;
  ASSERT_TRUE(ParseEntry(Lines(kEntry), &e));
  EXPECT_EQ(e.discId, "0c025803");
  EXPECT_EQ(e.revision, 4);
  EXPECT_EQ(e.artist, L"Die \u00c4rzte");
  EXPECT_EQ(e.title, L"Ger\u00e4usch");
  EXPECT_EQ(e.year, 2003);
  EXPECT_EQ(e.genre, L"Punk");
  EXPECT_EQ(e.extendedData, L"Zeile eins\nZeile zwei\tmit Tab und \\");
  EXPECT_EQ(e.offsets, (std::vector<int>{150, 15150, 30150}));
  EXPECT_EQ(e.seconds, 602);
  ASSERT_EQ(e.tracks.size(), 3u);
  EXPECT_EQ(e.tracks[0].artist, L"Die \u00c4rzte");
  EXPECT_EQ(e.tracks[0].title, L"Erster Titel");
  EXPECT_EQ(e.tracks[0].extendedData, L"Live");
  EXPECT_EQ(e.tracks[1].artist, L"Gast");
  EXPECT_EQ(e.tracks[1].title, L"Zweiter");
  EXPECT_EQ(e.tracks[2].title, L"Ein sehr langer Titel, der auf zwei Zeilen steht");
}

TEST(CddbEntry, Latin1BeforeProtocolSixAndTitleWithoutSeparator) {
  // The literal is split after \xdf because the following e would otherwise be read as another hex
  // digit. These bytes are not valid UTF-8, which is what makes them count as Latin-1.
  const std::string latin1 = "DTITLE=Gr\xfc\xdf" "e\nTTITLE0=Caf\xe9\n";
  Entry e;
  ASSERT_TRUE(ParseEntry(Lines(latin1), &e));
  EXPECT_EQ(e.artist, L"Gr\u00fc\u00dfe");
  EXPECT_EQ(e.title, L"Gr\u00fc\u00dfe");
  ASSERT_EQ(e.tracks.size(), 1u);
  EXPECT_EQ(e.tracks[0].title, L"Caf\u00e9");
  EXPECT_EQ(e.year, 0);
  // DTITLE is the one field missing here, and without it the entry is refused.
  EXPECT_FALSE(ParseEntry(Lines("TTITLE0=x\n"), &e));
}

TEST(CddbEntry, WrittenEntryReadsBackWithShortLines) {
  Entry e;
  e.discId = "0c025803";
  e.revision = 1;
  e.artist = L"K\u00fcnstler";
  e.title = L"Album";
  e.year = 1999;
  e.genre = L"Rock";
  e.offsets = {150, 15150, 30150};
  e.seconds = 602;
  // Long enough to need several lines; multi-byte characters and escapes
  // sit around the cut points.
  std::wstring longText;
  // Each round adds a two-byte letter, a backslash and a newline, the last two written as
  // two-character escapes. That makes 120 * 6 = 720 bytes, too much for two lines of 256. A cut
  // inside a letter or an escape would show up when the text is read back.
  for (int i = 0; i < 120; ++i) longText += L"\u00e4\\\n";
  e.extendedData = longText;
  e.tracks = {{L"K\u00fcnstler", L"Eins", L""}, {L"Gast", L"Zwei", L"x"}, {L"", L"Drei", L""}};
  const std::string text = WriteEntry(e, "sonvera 1.0");
  std::vector<std::string> lines = Lines(text);
  for (const std::string& l : lines) EXPECT_LE(l.size(), 256u) << l;
  Entry back;
  ASSERT_TRUE(ParseEntry(lines, &back));
  EXPECT_EQ(back.discId, e.discId);
  EXPECT_EQ(back.revision, 1);
  EXPECT_EQ(back.artist, e.artist);
  EXPECT_EQ(back.title, e.title);
  EXPECT_EQ(back.year, 1999);
  EXPECT_EQ(back.extendedData, longText);
  EXPECT_EQ(back.offsets, e.offsets);
  EXPECT_EQ(back.seconds, 602);
  ASSERT_EQ(back.tracks.size(), 3u);
  EXPECT_EQ(back.tracks[0].artist, e.artist);
  EXPECT_EQ(back.tracks[1].artist, L"Gast");
  EXPECT_EQ(back.tracks[1].extendedData, L"x");
  EXPECT_EQ(back.tracks[2].title, L"Drei");
  EXPECT_NE(text.find("# Submitted via: sonvera 1.0\n"), std::string::npos);
}

}  // namespace
