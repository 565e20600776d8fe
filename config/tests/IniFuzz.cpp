// A bounded fuzz driver for the ini parser: random and mutated texts (ini
// fragments, line ends, directives, binary garbage) are parsed, queried,
// changed, built back and parsed again, for a fixed number of iterations
// with a fixed seed. It fails when a value does not survive the round trip;
// a crash or a sanitizer report fails it anyway.
//
//   ini_fuzz [iterations] [seed]

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "config/IniFile.h"
#include "config/IniFileReader.h"

namespace {

const char* const kSeeds[] = {
    "; comment\r\n\r\n[Section]\r\nkey=value\r\nother = spaced value \r\n\r\n",
    "[A]\nx=1\n[B]\ny=2\n[A]\nz=3\n",
    "[S]\nk=1\nk=2\n\"q\"=\"quoted\"\n=novalue\n",
    "$include <missing.ini>\n[S]\nk=v\n",
    "[a]]b\n[ ]\n[]\n[ x ]\nk=\n",
    "header=line\n#c\n;c\n[S]\r\r\n\n\na=b=c\n",
};

const char* const kTokens[] = {"[", "]", "=", "\r\n", "\n", "\r", "\"", ";", "#", "$include <", ">", " ", "\t",
                               "[S]", "k=v", "$ include <x>", "\xEF\xBB\xBF", "\xFF\xFE", "\x80", "\xC3\xA9"};

std::string Mutate(std::mt19937& random, std::string text) {
  int steps = 1 + static_cast<int>(random() % 8);
  for (int i = 0; i < steps; ++i) {
    size_t at = text.empty() ? 0 : random() % (text.size() + 1);
    switch (random() % 5) {
      case 0:
        text.insert(at, kTokens[random() % (sizeof kTokens / sizeof *kTokens)]);
        break;
      case 1:
        if (!text.empty() && at < text.size()) text.erase(at, 1 + random() % 8);
        break;
      case 2:
        if (at < text.size()) text[at] = static_cast<char>(random() % 256);
        break;
      case 3:
        text.insert(at, std::string(random() % 64, static_cast<char>(random() % 256)));
        break;
      default: {
        size_t from = text.empty() ? 0 : random() % text.size();
        text.insert(at, text.substr(from, random() % 32));
      }
    }
    if (text.size() > 8192) text.resize(8192);
  }
  return text;
}

std::wstring Widen(std::mt19937& random, const std::string& bytes) {
  std::wstring wide;
  for (unsigned char c : bytes) wide += static_cast<wchar_t>(c);
  // Now and then characters beyond Latin-1, including astral ones.
  if (!wide.empty() && random() % 4 == 0) wide[random() % wide.size()] = static_cast<wchar_t>(0x100 + random() % 0x10000);
  if (!wide.empty() && random() % 8 == 0) wide[random() % wide.size()] = static_cast<wchar_t>(0x1F3B5);
  return wide;
}

int g_failures = 0;

void Check(bool ok, const char* what, const std::wstring& text) {
  if (ok) return;
  if (++g_failures <= 5) std::fprintf(stderr, "round trip lost %s (input of %zu characters)\n", what, text.size());
}

// Every key the first parse found has its value after building and parsing
// the text again.
void RoundTrip(const std::wstring& text) {
  COVIniFileReader first;
  first.SetQuoteMode(0);
  if (!first.LoadFromText(text.c_str(), static_cast<int>(text.size()))) return;
  std::wstring built = first.BuildText();
  COVIniFileReader second;
  second.SetQuoteMode(0);
  Check(second.LoadFromText(built.c_str()), "the load", text);
  int needed = first.GetSectionNames(nullptr, 0);
  std::vector<wchar_t> names(static_cast<size_t>(needed) + 1, 0);
  first.GetSectionNames(names.data(), static_cast<unsigned>(names.size()));
  std::vector<wchar_t> key(8192), value(8192), again(8192);
  for (const wchar_t* section = names.data(); *section; section += wcslen(section) + 1) {
    for (bool ok = first.GetFirstEntry(section, key.data(), value.data(), 8192); ok;
         ok = first.GetNextEntry(section, key.data(), value.data(), 8192)) {
      second.GetString(section, key.data(), L"\x1<absent>", again.data(), 8192);
      Check(wcscmp(value.data(), again.data()) == 0, "a value", text);
    }
  }
  // Queries with tiny buffers and changes must hold up too.
  wchar_t tiny[3];
  first.GetString(nullptr, nullptr, L"d", tiny, 3);
  first.GetString(names.data(), nullptr, L"d", tiny, 3);
  first.GetSection(names.data(), tiny, 3);
  if (*names.data()) {
    first.WriteString(names.data(), L"added", L"1");
    first.WriteString(names.data(), nullptr, nullptr);
  }
  first.BuildText();
  first.ClearChanged();
}

}  // namespace

int main(int argc, char** argv) {
  long iterations = argc > 1 ? std::atol(argv[1]) : 20000;
  unsigned seed = argc > 2 ? static_cast<unsigned>(std::atol(argv[2])) : 20261221u;
  std::mt19937 random(seed);
  std::vector<std::string> pool(std::begin(kSeeds), std::end(kSeeds));
  COVIniFile memory(L"Z:\\fuzz\\memory.ini", OVINI_MEMORY_ONLY);
  for (long i = 0; i < iterations; ++i) {
    std::string bytes = Mutate(random, pool[random() % pool.size()]);
    if (pool.size() < 256) pool.push_back(bytes);
    else pool[random() % pool.size()] = bytes;
    std::wstring text = Widen(random, bytes);
    RoundTrip(text);
    // The 8-bit form goes through the code page.
    COVIniFileReader narrow;
    narrow.LoadFromText(bytes.c_str(), static_cast<int>(bytes.size()));
    narrow.BuildText();
    // Typed reads of arbitrary texts.
    memory.WriteString(L"T", L"v", text.substr(0, 900).c_str());
    RECT rect;
    memory.GetRect(L"T", L"v", &rect);
    memory.GetInt64Hex(L"T", L"v", 0);
    memory.GetInt64(L"T", L"v", 0);
    memory.GetDouble(L"T", L"v", 0);
    unsigned size = 64;
    unsigned char binary[64];
    memory.GetBinary(L"T", L"v", binary, &size, nullptr, 0);
    LOGFONTW font{};
    memory.WriteString(L"T", L"f.name", text.substr(0, 60).c_str());
    memory.WriteString(L"T", L"f.weight", text.substr(0, 20).c_str());
    memory.GetLogFont(L"T", L"f", &font, nullptr);
  }
  std::printf("ini_fuzz: %ld iterations, seed %u, %d round-trip failures\n", iterations, seed, g_failures);
  return g_failures == 0 ? 0 : 1;
}
