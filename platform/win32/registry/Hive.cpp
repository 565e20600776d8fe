/*
 * Turns a tree of registry keys into a line-based text and back, and supplies the case-insensitive
 * name lookups on that tree. SerializeHive walks the keys depth first, writing a header with the
 * full path for each key and its values below it; ParseHive reads line by line and attaches each
 * value to the key of the latest header. The writing and parsing helpers come in pairs that must
 * stay in step, since a form that only one side knows makes a written hive unreadable. FoldName
 * supplies the map key for subkeys in both parsing and lookup, so both must go through it.
 */
#include "platform/win32/base/Text.h"
#include "platform/win32/registry/detail/Hive.h"

#include <locale.h>
#include <time.h>
#include <wctype.h>

#include <cstdio>
#include <cstring>

namespace sonvera::win32::registry {

namespace {

// ParseHive compares both marker lines exactly, apart from a trailing carriage return, so changing
// either string makes it refuse files already written.
constexpr const char* kHeader = "SONVERA-REGISTRY 1";
constexpr const char* kTrailer = ".end";

// Case folding must not depend on the process's locale: Windows compares
// registry names by its own upper-case table whatever the user's locale.
locale_t FoldLocale() {
  // Created once on first use and kept for the life of the process. Without "C.UTF-8" on the
  // system the plain "C" locale takes over.
  static locale_t loc = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (!l) l = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
    return l;
  }();
  return loc;
}

// Decodes one UTF-8 sequence at text[pos]; false for malformed input.
bool NextUtf8(const std::string& text, size_t& pos, uint32_t& cp) {
  // The caller must have checked that pos is inside the text. On failure pos stays where it was,
  // but cp may already be overwritten.
  auto b = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char c = b(pos);
  int extra;
  uint32_t min;
  if (c < 0x80) {
    cp = c;
    ++pos;
    return true;
  } else if ((c & 0xE0) == 0xC0) {
    extra = 1, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2, cp = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3, cp = c & 0x07, min = 0x10000;
  } else {
    return false;
  }
  // pos + extra is the index of the sequence's last byte, so a sequence cut off by the end of the
  // text is refused before its bytes are read.
  if (pos + extra >= text.size()) return false;
  for (int i = 1; i <= extra; ++i) {
    if ((b(pos + i) & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (b(pos + i) & 0x3F);
  }
  // The minimum rejects overlong forms: C0 80 would decode to 0, below the 0x80 that two bytes
  // must reach. Raw surrogates are refused too, which is why the writer puts them in braces as
  // escapes.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  pos += extra + 1;
  return true;
}

// Characters written as they are: printable, encodable in UTF-8.
bool Plain(uint32_t cp) {
  if (cp < 0x20 || cp == 0x7F) return false;
  if (cp >= 0x80 && cp < 0xA0) return false;
  if (cp >= 0xD800 && cp <= 0xDFFF) return false;
  if (cp > 0x10FFFF) return false;
  return true;
}

// The longest result is the escape character, "u{", eight hex digits and "}", 12 characters plus
// the terminator, so the buffer suffices. Escape '%' with 0x5D gives %u{5D}.
void AppendBraced(std::string& out, char escape, uint32_t cp) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%cu{%X}", escape, cp);
  out += buf;
}

// A quoted string: backslash escapes, \u{HEX} for anything not plain.
void AppendQuoted(std::string& out, const std::vector<uint32_t>& units) {
  out += '"';
  for (uint32_t cp : units) {
    switch (cp) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      // No octal reading follows: ParseQuoted takes exactly one character after the backslash, so
      // a NUL followed by the digit 1 is written \01 and reads back as those two units.
      case 0: out += "\\0"; break;
      default:
        if (Plain(cp))
          AppendUtf8(out, cp);
        else
          AppendBraced(out, '\\', cp);
    }
  }
  out += '"';
}

// Takes each wchar_t as one whole code point; surrogate pairs are not combined here.
std::vector<uint32_t> WideUnits(const std::wstring& s) {
  std::vector<uint32_t> units;
  for (wchar_t c : s) units.push_back(static_cast<uint32_t>(c));
  return units;
}

// Key path component: written raw (blanks too: the header ends at the
// first ']'), '%' escapes what would end or confuse the section header.
void AppendKeyName(std::string& out, const std::wstring& name) {
  for (wchar_t wc : name) {
    uint32_t cp = static_cast<uint32_t>(wc);
    if (cp == '%' || cp == '[' || cp == ']' || !Plain(cp))
      AppendBraced(out, '%', cp);
    else
      AppendUtf8(out, cp);
  }
}

// UTF-16LE bytes to code points; lone surrogates stay as their unit.
std::vector<uint32_t> Utf16Units(const std::vector<BYTE>& data) {
  std::vector<uint32_t> out;
  size_t n = data.size() / 2;
  for (size_t i = 0; i < n; ++i) {
    uint32_t u = data[2 * i] | (data[2 * i + 1] << 8);
    // A high surrogate counts as half of a pair only if a low one follows. D83D DE00 becomes
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the extra ++i skips the second unit.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
      uint32_t v = data[2 * i + 2] | (data[2 * i + 3] << 8);
      if (v >= 0xDC00 && v <= 0xDFFF) {
        out.push_back(0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
        ++i;
        continue;
      }
    }
    out.push_back(u);
  }
  return out;
}

// Reverses Utf16Units: 0x1F600 less 0x10000 is 0xF600, which splits into D83D and DE00. A lone
// surrogate is below 0x10000 and goes out as its own unit, so stored bytes survive a round trip.
// Code points above 0x10FFFF have no such form; the caller must refuse them first.
void AppendUtf16Le(std::vector<BYTE>& out, uint32_t cp) {
  auto put = [&](uint32_t u) {
    out.push_back(static_cast<BYTE>(u & 0xFF));
    out.push_back(static_cast<BYTE>(u >> 8));
  };
  if (cp >= 0x10000) {
    cp -= 0x10000;
    put(0xD800 + (cp >> 10));
    put(0xDC00 + (cp & 0x3FF));
  } else {
    put(cp);
  }
}

bool IsStringType(DWORD type) { return type == 1 || type == 2 || type == 7; }

// Null for types without a word, so AppendValue asks only after IsStringType has agreed.
// ParseValueLine must know the same words.
const char* TypeWord(DWORD type) {
  switch (type) {
    case 1: return "sz";
    case 2: return "expand_sz";
    case 7: return "multi_sz";
    default: return nullptr;
  }
}

void AppendHex(std::string& out, const std::vector<BYTE>& data) {
  static const char* digits = "0123456789abcdef";
  for (size_t i = 0; i < data.size(); ++i) {
    if (i) out += ',';
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
}

// Picks the most readable form that still restores the exact type and bytes. Data whose size does
// not suit its type falls through to hex with the type number: type 1 with the three bytes 41 00
// 42 becomes hex(1):41,00,42.
void AppendValue(std::string& out, const RegValue& v) {
  if (v.name.empty())
    out += '@';
  else
    AppendQuoted(out, WideUnits(v.name));
  out += '=';
  char buf[40];
  if (IsStringType(v.type) && v.data.size() % 2 == 0) {
    out += TypeWord(v.type);
    out += ':';
    AppendQuoted(out, Utf16Units(v.data));
  } else if (v.type == 4 && v.data.size() == 4) {
    // Little-endian bytes, so 2a 01 00 00 prints as dword:0000012a. The cast on the top byte keeps
    // the shift by 24 out of the sign bit of an int.
    uint32_t d = v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (static_cast<uint32_t>(v.data[3]) << 24);
    std::snprintf(buf, sizeof buf, "dword:%08x", d);
    out += buf;
  } else if (v.type == 11 && v.data.size() == 8) {
    uint64_t q = 0;
    for (int i = 7; i >= 0; --i) q = (q << 8) | v.data[i];
    std::snprintf(buf, sizeof buf, "qword:%016llx", static_cast<unsigned long long>(q));
    out += buf;
  } else {
    if (v.type == 3) {
      out += "hex:";
    } else {
      std::snprintf(buf, sizeof buf, "hex(%x):", v.type);
      out += buf;
    }
    AppendHex(out, v.data);
  }
  out += '\n';
}

// Values must come before the subkeys: a value line belongs to the latest header, so after the
// recursion it would land in a descendant. The root has an empty path and is written as "[]".
void AppendKey(std::string& out, const RegKey& key, const std::string& path) {
  out += '[';
  out += path;
  out += "] ";
  out += std::to_string(key.lastWrite);
  out += '\n';
  for (const RegValue& v : key.values) AppendValue(out, v);
  for (const auto& [folded, sub] : key.subkeys) {
    std::string childPath = path;
    if (!childPath.empty()) childPath += '\\';
    AppendKeyName(childPath, sub->name);
    AppendKey(out, *sub, childPath);
  }
}

// ---- parsing ----

struct Cursor {
  // Held by reference, so the string must outlive the cursor. Peek gives '\0' at the end, which a
  // NUL in the text would give as well; loops therefore test AtEnd.
  const std::string& s;
  size_t pos;
  bool AtEnd() const { return pos >= s.size(); }
  char Peek() const { return pos < s.size() ? s[pos] : '\0'; }
};

bool ParseBraced(Cursor& c, uint32_t& cp) {
  // after the escape char and 'u'
  if (c.Peek() != '{') return false;
  ++c.pos;
  uint32_t v = 0;
  int digits = 0;
  while (!c.AtEnd() && c.Peek() != '}') {
    char ch = c.Peek();
    int d;
    if (ch >= '0' && ch <= '9') d = ch - '0';
    else if (ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
    else if (ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
    else return false;
    // Eight hex digits fill the 32 bits of v; a ninth would push the first one out. The value is
    // not checked against the Unicode range here.
    if (++digits > 8) return false;
    v = (v << 4) | static_cast<uint32_t>(d);
    ++c.pos;
  }
  if (c.AtEnd() || digits == 0) return false;
  ++c.pos;
  cp = v;
  return true;
}

// Appends to units and leaves the cursor just behind the closing quote; what may follow is for the
// caller to check.
bool ParseQuoted(Cursor& c, std::vector<uint32_t>& units) {
  if (c.Peek() != '"') return false;
  ++c.pos;
  while (true) {
    if (c.AtEnd()) return false;
    char ch = c.Peek();
    if (ch == '"') {
      ++c.pos;
      return true;
    }
    if (ch == '\\') {
      ++c.pos;
      if (c.AtEnd()) return false;
      char e = c.s[c.pos++];
      switch (e) {
        case '"': units.push_back('"'); break;
        case '\\': units.push_back('\\'); break;
        case 'n': units.push_back('\n'); break;
        case 'r': units.push_back('\r'); break;
        case 't': units.push_back('\t'); break;
        case '0': units.push_back(0); break;
        case 'u': {
          uint32_t cp;
          if (!ParseBraced(c, cp)) return false;
          units.push_back(cp);
          break;
        }
        default: return false;
      }
      continue;
    }
    uint32_t cp;
    if (!NextUtf8(c.s, c.pos, cp)) return false;
    units.push_back(cp);
  }
}

// Empty text yields no parts and means the root. Empty components are refused, be it a leading,
// doubled or trailing backslash; `any` tells a trailing one from empty text.
bool ParseKeyPath(const std::string& text, std::vector<std::wstring>& parts) {
  Cursor c{text, 0};
  std::wstring cur;
  bool any = false;
  while (!c.AtEnd()) {
    char ch = c.Peek();
    if (ch == '\\') {
      if (cur.empty()) return false;
      parts.push_back(cur);
      cur.clear();
      ++c.pos;
      continue;
    }
    any = true;
    if (ch == '%') {
      ++c.pos;
      if (c.Peek() != 'u') return false;
      ++c.pos;
      uint32_t cp;
      if (!ParseBraced(c, cp)) return false;
      cur += static_cast<wchar_t>(cp);
      continue;
    }
    uint32_t cp;
    if (!NextUtf8(c.s, c.pos, cp)) return false;
    cur += static_cast<wchar_t>(cp);
  }
  if (any) {
    if (cur.empty()) return false;
    parts.push_back(cur);
  }
  return true;
}

// Empty text is valid and means zero bytes. After a comma another byte is required, so "0a,ff"
// passes and "0a," fails.
bool ParseHexBytes(const std::string& text, std::vector<BYTE>& out) {
  if (text.empty()) return true;
  size_t i = 0;
  auto hexval = [](char ch) -> int {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
  };
  while (true) {
    if (i + 2 > text.size()) return false;
    int hi = hexval(text[i]), lo = hexval(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<BYTE>(hi * 16 + lo));
    i += 2;
    if (i == text.size()) return true;
    if (text[i] != ',') return false;
    ++i;
  }
}

// The length must match exactly: a dword takes 8 digits, leading zeros included. Callers ask for
// at most 16, which just fit v.
bool ParseHexNumber(const std::string& text, size_t digits, uint64_t& v) {
  if (text.size() != digits) return false;
  v = 0;
  for (char ch : text) {
    int d;
    if (ch >= '0' && ch <= '9') d = ch - '0';
    else if (ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
    else if (ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
    else return false;
    v = (v << 4) | static_cast<uint64_t>(d);
  }
  return true;
}

bool ParseValueLine(const std::string& line, RegValue& v) {
  Cursor c{line, 0};
  if (c.Peek() == '@') {
    ++c.pos;
  } else {
    std::vector<uint32_t> units;
    if (!ParseQuoted(c, units)) return false;
    for (uint32_t u : units) v.name += static_cast<wchar_t>(u);
    if (v.name.empty()) return false;  // the default value is written '@'
  }
  if (c.Peek() != '=') return false;
  ++c.pos;
  // The search starts behind '=', so a colon in the value's name does not count. The first one
  // found ends the type word, and later ones, as in sz:"C:\\x", belong to the data.
  size_t colon = line.find(':', c.pos);
  if (colon == std::string::npos) return false;
  std::string word = line.substr(c.pos, colon - c.pos);
  std::string rest = line.substr(colon + 1);
  if (word == "sz" || word == "expand_sz" || word == "multi_sz") {
    v.type = word == "sz" ? 1 : word == "expand_sz" ? 2 : 7;
    Cursor q{rest, 0};
    std::vector<uint32_t> units;
    if (!ParseQuoted(q, units) || !q.AtEnd()) return false;
    for (uint32_t u : units) {
      // Checked before AppendUtf16Le, whose surrogate arithmetic holds only up to this limit.
      if (u > 0x10FFFF) return false;
      AppendUtf16Le(v.data, u);
    }
    return true;
  }
  if (word == "dword") {
    uint64_t d;
    if (!ParseHexNumber(rest, 8, d)) return false;
    v.type = 4;
    for (int i = 0; i < 4; ++i) v.data.push_back(static_cast<BYTE>(d >> (8 * i)));
    return true;
  }
  if (word == "qword") {
    uint64_t q;
    if (!ParseHexNumber(rest, 16, q)) return false;
    v.type = 11;
    for (int i = 0; i < 8; ++i) v.data.push_back(static_cast<BYTE>(q >> (8 * i)));
    return true;
  }
  if (word == "hex") {
    v.type = 3;
    return ParseHexBytes(rest, v.data);
  }
  // For "hex(7)", six characters long, substr(4, 1) takes the "7". The number is hexadecimal,
  // matching the %x in AppendValue.
  if (word.size() > 5 && word.compare(0, 4, "hex(") == 0 && word.back() == ')') {
    std::string num = word.substr(4, word.size() - 5);
    if (num.empty() || num.size() > 8) return false;
    uint64_t t;
    if (!ParseHexNumber(num, num.size(), t)) return false;
    v.type = static_cast<DWORD>(t);
    return ParseHexBytes(rest, v.data);
  }
  return false;
}

bool Fail(std::string* error, size_t lineNo, const char* what) {
  if (error) *error = "line " + std::to_string(lineNo) + ": " + what;
  return false;
}

}  // namespace

// Maps character by character, so the length never changes; FindValue relies on this to compare
// sizes before folding.
std::wstring FoldName(const std::wstring& name) {
  std::wstring out(name);
  locale_t loc = FoldLocale();
  for (wchar_t& c : out) c = static_cast<wchar_t>(towupper_l(static_cast<wint_t>(c), loc));
  return out;
}

// The map keeps ownership of the returned key; the pointer dies when that entry is erased.
RegKey* RegKey::FindSubkey(const std::wstring& n) const {
  auto it = subkeys.find(FoldName(n));
  return it == subkeys.end() ? nullptr : it->second.get();
}

// Points into the values vector, so adding or erasing a value can invalidate the result.
RegValue* RegKey::FindValue(const std::wstring& n) {
  std::wstring f = FoldName(n);
  for (RegValue& v : values)
    if (v.name.size() == n.size() && FoldName(v.name) == f) return &v;
  return nullptr;
}

const RegValue* RegKey::FindValue(const std::wstring& n) const {
  return const_cast<RegKey*>(this)->FindValue(n);
}

// One second after the Unix epoch gives 116444736010000000.
ULONGLONG FileTimeNow() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  // 100 ns ticks since 1601-01-01.
  return static_cast<ULONGLONG>(ts.tv_sec) * 10000000ull + static_cast<ULONGLONG>(ts.tv_nsec) / 100 +
         116444736000000000ull;
}

std::string SerializeHive(const RegKey& root) {
  std::string out = kHeader;
  out += "\n; sonvera registry hive: one [key path] section per key, values as \"name\"=type:data\n";
  AppendKey(out, root, std::string());
  out += kTrailer;
  out += '\n';
  return out;
}

// Clears root first and fills it as it reads, so after a failure it holds the keys read so far and
// the caller must discard them. `error` may be null.
bool ParseHive(const std::string& text, RegKey& root, std::string* error) {
  root = RegKey();
  size_t pos = 0, lineNo = 0;
  bool header = false, trailer = false;
  RegKey* current = nullptr;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    // Each line the writer produces ends in a newline, so a last line without one points to a
    // cut-off file.
    if (nl == std::string::npos) return Fail(error, lineNo + 1, "unterminated last line");
    std::string line = text.substr(pos, nl - pos);
    pos = nl + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!header) {
      if (line != kHeader) return Fail(error, lineNo, "not a hive of version 1");
      header = true;
      continue;
    }
    if (trailer) {
      if (!line.empty()) return Fail(error, lineNo, "text after the end line");
      continue;
    }
    if (line.empty() || line[0] == ';') continue;
    // The end line shows that the file is complete; without it a hive cut at a line boundary would
    // pass as a smaller one. Only blank lines may follow, not even comments.
    if (line == kTrailer) {
      trailer = true;
      continue;
    }
    if (line[0] == '[') {
      // The first ']' is the right one because AppendKeyName escapes any in a key's name.
      size_t close = line.find(']');
      if (close == std::string::npos) return Fail(error, lineNo, "bad key header");
      std::vector<std::wstring> parts;
      if (!ParseKeyPath(line.substr(1, close - 1), parts)) return Fail(error, lineNo, "bad key path");
      RegKey* key = &root;
      for (const std::wstring& p : parts) {
        std::wstring f = FoldName(p);
        auto it = key->subkeys.find(f);
        // Missing ancestors are created on the way, so a child's header may come before its
        // parent's. The spelling met first becomes the key's name, and a repeated header reopens
        // the same key.
        if (it == key->subkeys.end()) {
          auto k = std::make_unique<RegKey>();
          k->name = p;
          it = key->subkeys.emplace(f, std::move(k)).first;
        }
        key = it->second.get();
      }
      std::string rest = line.substr(close + 1);
      if (!rest.empty()) {
        if (rest[0] != ' ') return Fail(error, lineNo, "bad key header");
        char* end = nullptr;
        unsigned long long t = std::strtoull(rest.c_str() + 1, &end, 10);
        if (*end != '\0') return Fail(error, lineNo, "bad key time");
        key->lastWrite = t;
      }
      // Stays valid while later headers add keys, because the map holds each key through a
      // unique_ptr and does not move it.
      current = key;
      continue;
    }
    if (!current) return Fail(error, lineNo, "value before the first key");
    RegValue v;
    if (!ParseValueLine(line, v)) return Fail(error, lineNo, "bad value");
    // Names are compared folded, so "Path" and "PATH" under one key count as the same value and
    // the hive is refused.
    if (current->FindValue(v.name)) return Fail(error, lineNo, "value twice");
    current->values.push_back(std::move(v));
  }
  if (!header) return Fail(error, 0, "empty file");
  if (!trailer) return Fail(error, lineNo, "hive ends before its end line");
  return true;
}

}  // namespace sonvera::win32::registry
