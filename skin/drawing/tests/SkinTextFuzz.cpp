// Bounded fuzz run of the skin-text parsers: surface-ini number lists and
// texture-font description files, mutated from well-formed seeds. Run as
// `skintext_fuzz [iterations] [seed]`; exits non-zero on a broken invariant
// (a crash or sanitizer report ends the run by itself).

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/win32/files/PathMapping.h"
#include "skin/drawing/SkinText.h"
#include "skin/drawing/TexFontMapper.h"

namespace {

// Takes the text by value and returns the changed copy, so the caller's seed stays intact for the
// next iteration. Between 1 and 8 edits are applied in turn, each one to the result of the
// previous.
std::string Mutate(std::string s, std::mt19937& rng) {
  const int edits = 1 + static_cast<int>(rng() % 8);
  static const char kAlphabet[] = "0123456789-+ ,;.:\n\r\t xX\xff\x80";
  for (int i = 0; i < edits; ++i) {
    // The position may equal the size, which means append. Erase and overwrite need an existing
    // character, so they check the position again and do nothing at the end.
    const size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
    switch (rng() % 4) {
      // The - 1 leaves out the literal's terminating null, so a zero byte can come in only through
      // the overwrite case.
      case 0: s.insert(at, 1, kAlphabet[rng() % (sizeof(kAlphabet) - 1)]); break;
      case 1: if (at < s.size()) s.erase(at, 1 + rng() % 4); break;
      case 2: if (at < s.size()) s[at] = static_cast<char>(rng()); break;
      // Inserts a run of 0 to 299 equal digits, which can be far longer than an int can represent.
      default: s.insert(at, std::string(rng() % 300, static_cast<char>('0' + rng() % 10))); break;
    }
  }
  return s;
}

// The temporary stream is closed at the end of the statement, so the parser that runs next finds
// the whole file. Binary mode keeps the mutated line ends as they are.
void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

}  // namespace

int main(int argc, char** argv) {
  const long iterations = argc > 1 ? std::atol(argv[1]) : 2000;
  std::mt19937 rng(argc > 2 ? static_cast<unsigned>(std::atol(argv[2])) : 12345u);
  const char* root = std::getenv("HOME");
  const std::string folder = std::string(root ? root : "/tmp") + "/skintext-fuzz";
  std::filesystem::create_directories(folder);
  const std::wstring ini = sonvera::win32::HostToMappedPath(folder + "/surface.ini");
  const std::wstring font = sonvera::win32::HostToMappedPath(folder + "/cap");
  // A 3 x 2 strip, 24 bits, bottom-up.
  std::string strip = "BM";
  auto u16 = [&](unsigned v) { strip += char(v & 0xFF), strip += char((v >> 8) & 0xFF); };
  auto u32 = [&](unsigned v) { u16(v & 0xFFFF), u16(v >> 16); };
  // A row of 3 pixels takes 9 bytes and is padded to 12, so two rows give the 24 bytes of pixels
  // behind the 54 header bytes.
  u32(54 + 24), u32(0), u32(54), u32(40), u32(3), u32(2), u16(1), u16(24), u32(0), u32(24), u32(0), u32(0), u32(0),
      u32(0);
  strip.append(24, '\0');
  Write(folder + "/cap.bmp", strip);
  const std::string iniSeed = "[S]\nk=10, 20;30,-40\n";
  const std::string fontSeed = "name\n1\n2\n3\n4\nC. 65 W: 1\nC. 66 W: 2\n";
  for (long i = 0; i < iterations; ++i) {
    Write(folder + "/surface.ini", Mutate(iniSeed, rng));
    CIniFile reader;
    reader.SetFiles(ini.c_str(), nullptr);
    int v[4] = {0, 0, 0, 0};
    const bool ok = reader.ReadNumbers(L"S", L"k", &v[0], &v[1], &v[2], &v[3]);
    // The variables start at 0, so the two ones must have been written by the failed read itself.
    if (!ok && !(v[0] == 0 && v[1] == 0 && v[2] == 1 && v[3] == 1)) {
      std::fprintf(stderr, "iteration %ld: a failed read must leave 0, 0, 1, 1\n", i);
      return 1;
    }
    LOGFONTW lf;
    reader.ReadFont(L"S", &lf);
    if (lf.lfFaceName[31] != 0) return 1;
    wchar_t text[8];
    reader.ReadString(L"S", L"k", L"", text, 8);
    if (text[7] != 0 && wcslen(text) > 7) return 1;

    Write(folder + "/cap.bmp.description.txt", Mutate(fontSeed, rng));
    COVTexFontMapper mapper;
    // A refused description is a valid outcome; the checks below apply to accepted ones.
    if (mapper.Load(font.c_str())) {
      if (mapper.GetFirstCode() < 0 || mapper.GetLastCode() > 255) return 1;
      int total = 0;
      for (int c = mapper.GetFirstCode(); c <= mapper.GetLastCode(); ++c) total += mapper.GetGlyphWidth(c);
      // The seed's widths 1 and 2 fill the 3-pixel strip exactly, so a larger sum means some glyph
      // reaches beyond it.
      if (total > 3) {
        std::fprintf(stderr, "iteration %ld: glyphs past the strip were accepted\n", i);
        return 1;
      }
    }
  }
  std::printf("%ld iterations\n", iterations);
  return 0;
}
