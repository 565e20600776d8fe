/*
 * Tests the text form of a hive in memory, without a registry or files: trees are built by hand,
 * turned into text by SerializeHive and read back by ParseHive. One tree of hard cases feeds the
 * round trip, the check of the line format and the truncation test. Hand-written texts then cover
 * what the parser must refuse or accept, and a last test pins down the name folding by which
 * subkeys are keyed.
 */
#include <gtest/gtest.h>

#include "platform/win32/registry/detail/Hive.h"

using namespace sonvera::win32::registry;

namespace {

// Writes the low byte first, the order in which RegValue keeps strings: 0xD800 becomes 00 D8. No
// terminator is added.
std::vector<BYTE> Utf16(const std::u16string& s) {
  std::vector<BYTE> out;
  for (char16_t c : s) {
    out.push_back(static_cast<BYTE>(c & 0xFF));
    out.push_back(static_cast<BYTE>(c >> 8));
  }
  return out;
}

// Siblings need names that differ even after folding, as emplace does not replace an existing
// entry and the returned pointer is valid only if the key was inserted.
RegKey* AddKey(RegKey& parent, const std::wstring& name) {
  auto k = std::make_unique<RegKey>();
  k->name = name;
  // The number of siblings goes into the time, so the first child ends in 0 and the second in 1,
  // and a mix-up between them shows.
  k->lastWrite = 133000000000000000ull + parent.subkeys.size();
  RegKey* raw = k.get();
  parent.subkeys.emplace(FoldName(name), std::move(k));
  return raw;
}

// Walks both trees in step and compares values by position, since their order has to survive too.
// The sizes are asserted first so that indexing b cannot run past its end.
void ExpectSameTree(const RegKey& a, const RegKey& b, const std::wstring& where) {
  EXPECT_EQ(a.name, b.name) << std::string(where.begin(), where.end());
  EXPECT_EQ(a.lastWrite, b.lastWrite);
  ASSERT_EQ(a.values.size(), b.values.size());
  for (size_t i = 0; i < a.values.size(); ++i) {
    EXPECT_TRUE(a.values[i].name == b.values[i].name) << i;
    EXPECT_EQ(a.values[i].type, b.values[i].type) << i;
    EXPECT_EQ(a.values[i].data, b.values[i].data) << i;
  }
  ASSERT_EQ(a.subkeys.size(), b.subkeys.size());
  for (const auto& [f, k] : a.subkeys) {
    // With equal sizes, finding each key of a in b also proves that b has no extra ones.
    auto it = b.subkeys.find(f);
    ASSERT_NE(it, b.subkeys.end());
    ExpectSameTree(*k, *it->second, where + L"\\" + k->name);
  }
}

// A tree with the awkward cases: every byte value, names full of the
// format's own punctuation, non-ASCII and control characters, lone
// surrogates, odd-sized string data and types the format has no word for.
RegKey AwkwardTree() {
  RegKey root;
  root.lastWrite = 133000000000000001ull;
  std::vector<BYTE> every;
  for (int i = 0; i < 256; ++i) every.push_back(static_cast<BYTE>(i));
  root.values.push_back({L"", 1, Utf16(u"default \"value\"\n")});
  root.values.push_back({L"bin", 3, every});
  root.values.push_back({L"a=b \"q\" \\ [x] ; % @", 1, Utf16(u"C:\\Program Files\\x\\")});
  root.values.push_back({L"line\nbreak\r\ttab\x01\x7f", 4, {0x2A, 0, 0, 0}});
  root.values.push_back({L"Grüße €\U0001F3B5", 11, {1, 2, 3, 4, 5, 6, 7, 8}});
  // The length is spelled out because the literal alone would end at its first zero: 3 + 1 + 3 + 2
  // = 9 units.
  root.values.push_back({L"multi", 7, Utf16(std::u16string(u"one\0two\0\0", 9))});
  root.values.push_back({L"expand", 2, Utf16(u"%APPDATA%\\Orvel")});
  // A lone surrogate has no valid UTF-8 form, so the text cannot carry it as a plain character.
  root.values.push_back({L"lone surrogate", 1, Utf16(std::u16string(1, char16_t(0xD800)) + u"x")});
  root.values.push_back({L"odd", 1, {0x41, 0x00, 0x42}});
  // Two bytes do not fill the eight digits of the dword form, yet type and length must be kept.
  root.values.push_back({L"short dword", 4, {1, 2}});
  root.values.push_back({L"none", 0, {}});
  root.values.push_back({L"custom type", 0x12345678, {0xFF}});
  root.values.push_back({L"c1 \x85\x9f nul-free", 1, Utf16(u"\u0085\u009F\u00A0")});
  RegKey* software = AddKey(root, L"Software");
  RegKey* odd = AddKey(*software, L"Key [with] %brackets% and spaces");
  odd->values.push_back({L"x", 4, {0xFF, 0xFF, 0xFF, 0xFF}});
  AddKey(*odd, L"Ünïcödé \U0001F3B5 \x7f");
  AddKey(*software, L"empty");
  return root;
}

}  // namespace

TEST(RegistryHive, TextRoundTripKeepsEveryByteAndName) {
  RegKey root = AwkwardTree();
  std::string text = SerializeHive(root);
  RegKey back;
  std::string error;
  ASSERT_TRUE(ParseHive(text, back, &error)) << error << "\n" << text;
  ExpectSameTree(root, back, L"");
  // Writing the parsed tree again must give the same text, which also covers the order of keys and
  // values.
  EXPECT_EQ(SerializeHive(back), text);
}

TEST(RegistryHive, TextIsVersionedReadableAndLineSafe) {
  std::string text = SerializeHive(AwkwardTree());
  // rfind from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(text.rfind("SONVERA-REGISTRY 1\n", 0), 0u);
  // Readable where it can be: plain names and strings appear as written.
  EXPECT_NE(text.find("\"expand\"=expand_sz:\"%APPDATA%\\\\Orvel\""), std::string::npos) << text;
  EXPECT_NE(text.find("Grüße"), std::string::npos);
  EXPECT_NE(text.find("dword:0000002a"), std::string::npos);
  // Every line is a header, a comment, a key, a value or the end line: no
  // name or data can break a line.
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    ASSERT_NE(nl, std::string::npos);
    std::string line = text.substr(pos, nl - pos);
    pos = nl + 1;
    ASSERT_FALSE(line.empty());
    char c = line[0];
    EXPECT_TRUE(c == 'S' || c == ';' || c == '[' || c == '"' || c == '@' || c == '.') << line;
    // Taken as unsigned so that UTF-8 bytes of 0x80 and up do not turn negative where char is
    // signed.
    for (unsigned char ch : line) EXPECT_GE(ch, 0x20) << line;
  }
}

TEST(RegistryHive, RejectsTornAndForeignFiles) {
  std::string text = SerializeHive(AwkwardTree());
  RegKey out;
  // Any cut short of the full text is refused, wherever the cut falls.
  for (size_t cut = 0; cut < text.size(); cut += 7) EXPECT_FALSE(ParseHive(text.substr(0, cut), out)) << cut;
  // Steps of 7 can miss the cut that loses only the last byte, the newline after .end.
  EXPECT_FALSE(ParseHive(text.substr(0, text.size() - 1), out));

  // The value given twice is spelled a and A, so duplicates count without regard to case. The
  // empty component reaches the parser as two backslashes with nothing between them.
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"other version", "SONVERA-REGISTRY 2\n[] 1\n.end\n"},
      {"no header", "[] 1\n.end\n"},
      {"value before key", "SONVERA-REGISTRY 1\n\"a\"=dword:00000001\n[] 1\n.end\n"},
      {"bad dword", "SONVERA-REGISTRY 1\n[] 1\n\"a\"=dword:1\n.end\n"},
      {"bad hex", "SONVERA-REGISTRY 1\n[] 1\n\"a\"=hex:0g\n.end\n"},
      {"unknown escape", "SONVERA-REGISTRY 1\n[] 1\n\"a\\q\"=hex:\n.end\n"},
      {"open quote", "SONVERA-REGISTRY 1\n[] 1\n\"a=hex:\n.end\n"},
      {"bad utf-8", "SONVERA-REGISTRY 1\n[] 1\n\"a\xff\"=hex:\n.end\n"},
      {"value twice", "SONVERA-REGISTRY 1\n[] 1\n\"a\"=hex:\n\"A\"=hex:\n.end\n"},
      {"text after end", "SONVERA-REGISTRY 1\n[] 1\n.end\n[x] 1\n"},
      {"empty component", "SONVERA-REGISTRY 1\n[a\\\\b] 1\n.end\n"},
  };
  for (const Case& c : cases) EXPECT_FALSE(ParseHive(c.text, out)) << c.name;

  // Comments and blank lines are accepted, and [A\B] needs no section for A before it: A must
  // exist all the same, and both are found by lower-case names.
  EXPECT_TRUE(ParseHive("SONVERA-REGISTRY 1\n; a comment\n\n[] 1\n@=sz:\"\"\n[A\\B] 2\n.end\n", out));
  ASSERT_NE(out.FindSubkey(L"a"), nullptr);
  EXPECT_NE(out.FindSubkey(L"a")->FindSubkey(L"b"), nullptr);
}

TEST(RegistryHive, FoldingIgnoresCaseBeyondAscii) {
  EXPECT_EQ(FoldName(L"Software"), FoldName(L"SOFTWARE"));
  EXPECT_EQ(FoldName(L"grüße"), FoldName(L"GRÜßE"));
  EXPECT_EQ(FoldName(L"\u00E9t\u00E9"), FoldName(L"\u00C9T\u00C9"));
  EXPECT_NE(FoldName(L"a"), FoldName(L"b"));
}
