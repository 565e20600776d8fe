/*
 * Converts text between Windows code pages and wide strings and answers questions about those
 * pages. A call first turns a pseudo page such as CP_ACP into a real number with Resolve and looks
 * it up in kPages. The entry's kind then picks the way: a cached table for single-byte pages, code
 * written here for UTF-8 and the symbol page, iconv for double-byte pages and UTF-7. Calls share
 * the two page overrides, which are atomic, and the table cache, which sits behind a mutex. The
 * two conversion functions report failure as 0 plus the last error.
 */
#include "platform/win32/base/Text.h"
#include "platform/win32/nls/CodePage.h"

#include <iconv.h>
#include <unicode/unorm2.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/nls/Locale.h"
#include "platform/win32/nls/detail/NlsInternal.h"

namespace sonvera::win32::nls {

namespace {

// Marks "no character", both in a table's toWide and as BestFit's answer. It lies above 0x10FFFF,
// so it cannot collide with a real code point.
constexpr uint32_t kInvalid = 0xFFFFFFFFu;

// Picks the conversion path, not the exact byte count: GB18030 is listed as kDouble although its
// characters take up to four bytes, because it goes through iconv like the others of that kind.
enum class Kind { kSingle, kDouble, kUtf8, kUtf7, kSymbol };

// iconvName is null for the pages converted without iconv (symbol and UTF-8), so check the kind
// before passing it to iconv_open.
struct PageInfo {
  UINT cp;
  const char* iconvName;
  Kind kind;
  const char* name;  // as GetCPInfoExW names it
};

// The pages this layer converts. Single-byte pages are turned into tables
// from iconv once; double-byte pages go through iconv for each call.
const PageInfo kPages[] = {
    {37, "IBM037", Kind::kSingle, "37   (IBM EBCDIC - U.S./Canada)"},
    {437, "CP437", Kind::kSingle, "437   (OEM - United States)"},
    {737, "CP737", Kind::kSingle, "737   (OEM - Greek 437G)"},
    {775, "CP775", Kind::kSingle, "775   (OEM - Baltic)"},
    {850, "CP850", Kind::kSingle, "850   (OEM - Multilingual Latin I)"},
    {852, "CP852", Kind::kSingle, "852   (OEM - Latin II)"},
    {855, "CP855", Kind::kSingle, "855   (OEM - Cyrillic)"},
    {857, "CP857", Kind::kSingle, "857   (OEM - Turkish)"},
    {858, "CP858", Kind::kSingle, "858   (OEM - Multilingual Latin I + Euro)"},
    {860, "CP860", Kind::kSingle, "860   (OEM - Portuguese)"},
    {861, "CP861", Kind::kSingle, "861   (OEM - Icelandic)"},
    {862, "CP862", Kind::kSingle, "862   (OEM - Hebrew)"},
    {863, "CP863", Kind::kSingle, "863   (OEM - Canadian French)"},
    {864, "CP864", Kind::kSingle, "864   (OEM - Arabic)"},
    {865, "CP865", Kind::kSingle, "865   (OEM - Nordic)"},
    {866, "CP866", Kind::kSingle, "866   (OEM - Russian)"},
    {869, "CP869", Kind::kSingle, "869   (OEM - Modern Greek)"},
    {874, "CP874", Kind::kSingle, "874   (ANSI/OEM - Thai)"},
    {932, "CP932", Kind::kDouble, "932   (ANSI/OEM - Japanese Shift-JIS)"},
    {936, "CP936", Kind::kDouble, "936   (ANSI/OEM - Simplified Chinese GBK)"},
    {949, "CP949", Kind::kDouble, "949   (ANSI/OEM - Korean)"},
    {950, "CP950", Kind::kDouble, "950   (ANSI/OEM - Traditional Chinese Big5)"},
    {1250, "CP1250", Kind::kSingle, "1250  (ANSI - Central Europe)"},
    {1251, "CP1251", Kind::kSingle, "1251  (ANSI - Cyrillic)"},
    {1252, "CP1252", Kind::kSingle, "1252  (ANSI - Latin I)"},
    {1253, "CP1253", Kind::kSingle, "1253  (ANSI - Greek)"},
    {1254, "CP1254", Kind::kSingle, "1254  (ANSI - Turkish)"},
    {1255, "CP1255", Kind::kSingle, "1255  (ANSI - Hebrew)"},
    {1256, "CP1256", Kind::kSingle, "1256  (ANSI - Arabic)"},
    {1257, "CP1257", Kind::kSingle, "1257  (ANSI - Baltic)"},
    {1258, "CP1258", Kind::kSingle, "1258  (ANSI/OEM - Viet Nam)"},
    {10000, "MACINTOSH", Kind::kSingle, "10000 (MAC - Roman)"},
    {20127, "ASCII", Kind::kSingle, "20127 (US-ASCII)"},
    {20866, "KOI8-R", Kind::kSingle, "20866 (Russian - KOI8)"},
    {21866, "KOI8-U", Kind::kSingle, "21866 (Ukrainian - KOI8-U)"},
    {28591, "ISO-8859-1", Kind::kSingle, "28591 (ISO 8859-1 Latin I)"},
    {28592, "ISO-8859-2", Kind::kSingle, "28592 (ISO 8859-2 Central Europe)"},
    {28593, "ISO-8859-3", Kind::kSingle, "28593 (ISO 8859-3 Latin 3)"},
    {28594, "ISO-8859-4", Kind::kSingle, "28594 (ISO 8859-4 Baltic)"},
    {28595, "ISO-8859-5", Kind::kSingle, "28595 (ISO 8859-5 Cyrillic)"},
    {28596, "ISO-8859-6", Kind::kSingle, "28596 (ISO 8859-6 Arabic)"},
    {28597, "ISO-8859-7", Kind::kSingle, "28597 (ISO 8859-7 Greek)"},
    {28598, "ISO-8859-8", Kind::kSingle, "28598 (ISO 8859-8 Hebrew: Visual Ordering)"},
    {28599, "ISO-8859-9", Kind::kSingle, "28599 (ISO 8859-9 Latin 5)"},
    {28603, "ISO-8859-13", Kind::kSingle, "28603 (ISO 8859-13 Latin 7)"},
    {28605, "ISO-8859-15", Kind::kSingle, "28605 (ISO 8859-15 Latin 9)"},
    {54936, "GB18030", Kind::kDouble, "54936 (GB18030 Simplified Chinese)"},
    {CP_SYMBOL, nullptr, Kind::kSymbol, "42    (Symbol)"},
    {CP_UTF7, "UTF-7", Kind::kUtf7, "65000 (UTF-7)"},
    {CP_UTF8, nullptr, Kind::kUtf8, "65001 (UTF-8)"},
};

// Null means the page is not supported. The pointer leads into the static table and stays valid
// for the life of the program.
const PageInfo* FindPage(UINT cp) {
  for (const PageInfo& p : kPages)
    if (p.cp == cp) return &p;
  return nullptr;
}

// ---- the current ANSI and OEM pages ----

std::atomic<UINT> g_acpOverride{0};
// In both overrides 0 means "not set", which works because no entry of kPages has the number 0.
std::atomic<UINT> g_oemOverride{0};

// Gives 0 unless the whole value is a decimal number of a page in kPages. "1252" is accepted;
// "1252x" stops at the "x" and counts as not set.
UINT FromEnvironment(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return 0;
  char* end = nullptr;
  unsigned long cp = std::strtoul(v, &end, 10);
  if (*end || !FindPage(static_cast<UINT>(cp))) return 0;
  return static_cast<UINT>(cp);
}

// ---- single-byte tables ----

struct SingleTable {
  // Indexed by byte, with kInvalid where the byte has no character. toByte is the reverse and has
  // no entry for such bytes.
  uint32_t toWide[256];
  std::unordered_map<uint32_t, BYTE> toByte;
};

// Windows fills the five holes of 1252 (0x81 0x8D 0x8F 0x90 0x9D) and the
// holes of its other ANSI pages in 0x80-0x9F with the C1 control of the same
// value, so every byte converts and converts back.
uint32_t FillHole(UINT cp, int b) {
  if (b >= 0x80 && b <= 0x9F && cp >= 1250 && cp <= 1258) return static_cast<uint32_t>(b);
  return kInvalid;
}

// 1252 is the default ANSI page and its table is needed at start-up, when
// opening the C library's converter (it loads the converter's module) costs
// milliseconds: its 32 characters that differ from Latin-1 are written here.
// They are what the C library's CP1252 converter gives, holes filled.
constexpr uint16_t k1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Derives the reverse map from toWide, so it must run after all 256 entries are set. Running
// downwards lets the lower byte overwrite the higher one.
void IndexBytes(SingleTable& t) {
  // Lower bytes win when two bytes map to the same character.
  for (int b = 255; b >= 0; --b)
    if (t.toWide[b] != kInvalid) t.toByte[t.toWide[b]] = static_cast<BYTE>(b);
}

// Fills toWide first and indexes it last. Null means that the converter could not be opened;
// Single passes that on to its callers.
std::unique_ptr<SingleTable> BuildSingle(const PageInfo& page) {
  auto t = std::make_unique<SingleTable>();
  if (page.cp == 1252) {
    // Outside 0x80-0x9F the byte is its own code point, as in Latin-1. Byte 0x80 reads
    // k1252High[0], the euro sign U+20AC, and byte 0x9F reads k1252High[31], U+0178.
    for (int b = 0; b < 256; ++b) t->toWide[b] = b >= 0x80 && b < 0xA0 ? k1252High[b - 0x80] : static_cast<uint32_t>(b);
    IndexBytes(*t);
    return t;
  }
  iconv_t cd = iconv_open("UTF-32LE", page.iconvName);
  if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
  for (int b = 0; b < 256; ++b) {
    char in = static_cast<char>(b);
    unsigned char out[8];
    char* ip = &in;
    char* op = reinterpret_cast<char*>(out);
    size_t il = 1, ol = sizeof out;
    // Puts the converter back into its initial state, so that no byte is read in the light of the
    // one before.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    // Only an output of exactly one UTF-32 unit is taken as the byte's character; the buffer has
    // room for two, so a longer result is noticed. Otherwise FillHole decides.
    if (r != static_cast<size_t>(-1) && sizeof out - ol == 4) {
      t->toWide[b] = out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<uint32_t>(out[3]) << 24);
    } else {
      t->toWide[b] = FillHole(page.cp, b);
    }
  }
  iconv_close(cd);
  IndexBytes(*t);
  return t;
}

// Builds a page's table on first use and keeps it. Entries are never removed, so the returned
// pointer stays valid after the lock is released. A failed build is stored as null as well and is
// not tried again; callers must test for null.
const SingleTable* Single(const PageInfo& page) {
  static std::mutex m;
  static std::map<UINT, std::unique_ptr<SingleTable>> tables;
  std::lock_guard<std::mutex> lock(m);
  auto it = tables.find(page.cp);
  if (it == tables.end()) it = tables.emplace(page.cp, BuildSingle(page)).first;
  return it->second.get();
}

// ---- best fit ----

// A similar character for one the page lacks, as Windows' best-fit tables
// give: letters lose their accents (via the canonical decomposition),
// full-width forms become ASCII, and a few punctuation marks their plain forms.
uint32_t BestFit(uint32_t c) {
  // The full-width forms run parallel to ASCII from "!" on: U+FF21 gives 0xFF21 - 0xFF01 + 0x21 =
  // 0x41, "A".
  if (c >= 0xFF01 && c <= 0xFF5E) return c - 0xFF01 + 0x21;
  switch (c) {
    case 0x2018: case 0x2019: case 0x201A: case 0x2032: return '\'';
    case 0x201C: case 0x201D: case 0x201E: case 0x2033: return '"';
    case 0x2013: case 0x2014: case 0x2212: return '-';
    case 0x2026: return kInvalid;  // no single-character fit
    case 0x00A0: case 0x2002: case 0x2003: case 0x2009: case 0x3000: return ' ';
    case 0x2039: return '<';
    case 0x203A: return '>';
    // The one fit outside ASCII. The caller looks each fit up in the page again, so a page without
    // U+00B7 still ends at the default character.
    case 0x2022: return 0x00B7;
    // From here on come letters whose stroke or missing dot is not a combining mark in Unicode.
    // They have no canonical decomposition, so the code below could not reduce them.
    case 0x0131: return 'i';
    case 0x0141: return 'L';
    case 0x0142: return 'l';
    case 0x0110: return 'D';
    case 0x0111: return 'd';
    case 0x0126: return 'H';
    case 0x0127: return 'h';
    case 0x0166: return 'T';
    case 0x0167: return 't';
    case 0x0180: return 'b';
    case 0x01B5: return 'Z';
    case 0x01B6: return 'z';
    default: break;
  }
  // No canonical decomposition exists below U+00C0, so the lookup can be spared.
  if (c < 0xC0) return kInvalid;
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
  if (U_FAILURE(status)) return kInvalid;
  UChar buf[16];
  int32_t n = unorm2_getRawDecomposition(nfd, static_cast<UChar32>(c), buf, 16, &status);
  if (U_FAILURE(status) || n <= 0) return kInvalid;
  // Decompose fully: the first code point of the raw decomposition may
  // itself decompose ('Ǟ' -> 'Ä' + macron -> 'A').
  uint32_t first = buf[0];
  // Follows the first unit of each decomposition until nothing is left to split. The limit of four
  // rounds bounds the loop.
  for (int depth = 0; depth < 4; ++depth) {
    UChar inner[16];
    UErrorCode st = U_ZERO_ERROR;
    int32_t m = unorm2_getRawDecomposition(nfd, static_cast<UChar32>(first), inner, 16, &st);
    if (U_FAILURE(st) || m <= 0) break;
    first = inner[0];
  }
  // Only an ASCII base letter counts as a fit: U+0101 ends at "a", while a Greek letter with an
  // accent ends at a Greek letter and gives kInvalid. The test also drops a surrogate unit that
  // buf[0] may hold.
  return first < 0x80 ? first : kInvalid;
}

// ---- UTF-8 ----

// Decodes UTF-8; each maximal ill-formed subsequence becomes one U+FFFD.
bool DecodeUtf8(const unsigned char* s, size_t n, std::u32string& out) {
  // Turns false at the first ill-formed sequence, but decoding goes on. The caller decides whether
  // that is an error.
  bool clean = true;
  size_t i = 0;
  while (i < n) {
    unsigned char c = s[i];
    if (c < 0x80) {
      out += c;
      ++i;
      continue;
    }
    int need;
    uint32_t cp;
    // Bounds for the second byte only; later bytes take 0x80-0xBF. The narrower bounds set below
    // shut out overlong forms (after 0xE0 and 0xF0), surrogates (after 0xED) and values above
    // 0x10FFFF (after 0xF4).
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      need = 1, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      need = 2, cp = c & 0x0F;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      need = 3, cp = c & 0x07;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      // A stray continuation byte, or a byte that can start no sequence (0xC0, 0xC1, 0xF5 and up),
      // is replaced on its own.
      out += 0xFFFD;
      clean = false;
      ++i;
      continue;
    }
    size_t j = i + 1;
    int got = 0;
    while (got < need && j < n) {
      unsigned char d = s[j];
      unsigned char l = got == 0 ? lo : 0x80, h = got == 0 ? hi : 0xBF;
      if (d < l || d > h) break;
      // Each continuation byte adds six bits: E2 82 AC starts as 2, becomes 0x82 and ends as
      // U+20AC.
      cp = (cp << 6) | (d & 0x3F);
      ++j, ++got;
    }
    if (got == need) {
      out += cp;
    } else {
      out += 0xFFFD;
      clean = false;
    }
    // Resumes at the byte that broke the sequence, not after it. E2 82 41 gives one U+FFFD and
    // then "A"; skipping the 0x41 would swallow a good character.
    i = j;
  }
  return clean;
}

// ---- iconv for double-byte pages and UTF-7 ----

// Converts with iconv; an undecodable byte becomes `replacement` (or fails
// when strict).
bool IconvDecode(const PageInfo& page, const unsigned char* s, size_t n, std::u32string& out, uint32_t replacement,
                 bool& clean) {
  // False is returned only when the converter cannot be opened. Bad bytes are reported through
  // `clean` instead.
  iconv_t cd = iconv_open("UTF-32LE", page.iconvName);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  clean = true;
  // Room for one UTF-32 unit per input byte and a little more. Should it still run full, the E2BIG
  // branch goes round again with the buffer emptied.
  std::vector<char> buf(n * 4 + 16);
  char* ip = const_cast<char*>(reinterpret_cast<const char*>(s));
  size_t il = n;
  while (true) {
    char* op = buf.data();
    size_t ol = buf.size();
    // iconv moves ip and lowers il past what it has converted, also when it stops at an error. The
    // units produced so far must therefore be collected before r is examined, or the text before a
    // bad byte would be lost.
    size_t r = iconv(cd, il ? &ip : nullptr, &il, &op, &ol);
    size_t produced = (buf.size() - ol) / 4;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(buf.data());
    for (size_t k = 0; k < produced; ++k)
      out += static_cast<char32_t>(b[4 * k] | (b[4 * k + 1] << 8) | (b[4 * k + 2] << 16) |
                                   (static_cast<uint32_t>(b[4 * k + 3]) << 24));
    if (r != static_cast<size_t>(-1)) {
      if (il == 0) break;
      continue;
    }
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL (truncated at the end): skip one byte.
    clean = false;
    // One replacement stands for one skipped byte, and the reset below keeps a half-read sequence
    // from affecting the next. A lone 0x81 at the end of page 932 text yields a single U+30FB.
    out += replacement;
    ++ip;
    --il;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (il == 0) break;
  }
  iconv_close(cd);
  return true;
}

// Encodes one character at a time so that each unmappable one can be
// replaced. Returns false when the page cannot be opened.
bool IconvEncodeChar(iconv_t cd, uint32_t c, std::string& out) {
  // The bytes are laid out by hand in little-endian order, matching the "UTF-32LE" the converter
  // was opened with whatever the machine's own order.
  unsigned char in[4] = {static_cast<unsigned char>(c), static_cast<unsigned char>(c >> 8),
                         static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 24)};
  char obuf[16];
  char* ip = reinterpret_cast<char*>(in);
  char* op = obuf;
  size_t il = 4, ol = sizeof obuf;
  size_t r = iconv(cd, &ip, &il, &op, &ol);
  // A positive count means iconv made a substitution of its own. That is treated as unmappable
  // too, so that best fit and the default character stay under the caller's control. `out` is
  // untouched in this case.
  if (r == static_cast<size_t>(-1) || r > 0) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return false;
  }
  out.append(obuf, sizeof obuf - ol);
  return true;
}

// Takes a real page number, so callers resolve pseudo pages first. Single-byte and Unicode pages
// have no lead bytes.
bool IsLeadByte(UINT cp, BYTE b) {
  switch (cp) {
    case 932: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:
    case 949:
    case 950:
    case 54936: return b >= 0x81 && b <= 0xFE;
    default: return false;
  }
}

// The character put in place of undecodable bytes by MultiByteToWideChar, and the one GetCPInfoExW
// reports, so the two agree.
uint32_t UnicodeDefault(UINT cp) {
  switch (cp) {
    case 932: return 0x30FB;
    case CP_UTF8:
    case CP_UTF7: return 0xFFFD;
    default: return '?';
  }
}

// Maps the pseudo pages to real ones and passes any other number through unchecked, which is why
// callers still need FindPage.
UINT Resolve(UINT cp) {
  switch (cp) {
    case CP_ACP: return GetACP();
    case CP_THREAD_ACP: {
      // The ANSI page of the thread's locale, unless the ANSI page was set.
      if (g_acpOverride.load() || std::getenv("SONVERA_ACP")) return GetACP();
      // This inner cp is the language's page and hides the parameter. A result of 0 falls back to
      // the ANSI page.
      UINT cp = LanguageAnsiCodePage(static_cast<LANGID>(GetThreadLocale()));
      return cp ? cp : GetACP();
    }
    case CP_OEMCP: return GetOEMCP();
    case CP_MACCP: return 10000;
    default: return cp;
  }
}

// Text as 32-bit units: surrogate pairs that reached a WCHAR string one unit
// each (text taken over from UTF-16 without combining) combine here.
std::u32string WideInput(const WCHAR* w, size_t n) {
  std::u32string out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    uint32_t c = static_cast<uint32_t>(w[i]);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n) {
      uint32_t d = static_cast<uint32_t>(w[i + 1]);
      if (d >= 0xDC00 && d <= 0xDFFF) {
        // Example: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        out += static_cast<char32_t>(0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00));
        ++i;
        continue;
      }
    }
    // An unpaired surrogate is passed on as it is; the encoders deal with it, each in its own way.
    out += static_cast<char32_t>(c);
  }
  return out;
}

// True for what may be encoded: the Unicode range without the surrogates.
bool IsScalar(uint32_t c) { return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF); }

// Lets the int functions set the error and return their failure value 0 in one statement.
int Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

}  // namespace

// The first source that gives a page wins: the override, the environment, the system language,
// then 1252. The language's page counts only when kPages has it, so the result is a page that
// FindPage knows.
UINT DefaultAnsiCodePage() {
  if (UINT o = g_acpOverride.load()) return o;
  if (UINT e = FromEnvironment("SONVERA_ACP")) return e;
  UINT cp = LanguageAnsiCodePage(SystemLangId());
  return cp && FindPage(cp) ? cp : 1252;
}

// Same order as for the ANSI page, with 850 as the last resort.
UINT DefaultOemCodePage() {
  if (UINT o = g_oemOverride.load()) return o;
  if (UINT e = FromEnvironment("SONVERA_OEMCP")) return e;
  UINT cp = LanguageOemCodePage(SystemLangId());
  return cp && FindPage(cp) ? cp : 850;
}

}  // namespace sonvera::win32::nls

using namespace sonvera::win32::nls;

namespace sonvera::win32 {

// 0 removes the override and brings back the environment or language choice. Pseudo pages are
// refused because kPages does not list them; otherwise GetACP could hand out a number that needs
// resolving again.
bool SetAnsiCodePage(UINT codePage) {
  if (codePage && (!FindPage(codePage) || codePage == CP_UTF7 || codePage == CP_SYMBOL)) return false;
  g_acpOverride = codePage;
  return true;
}

bool SetOemCodePage(UINT codePage) {
  if (codePage && (!FindPage(codePage) || codePage == CP_UTF7 || codePage == CP_SYMBOL)) return false;
  g_oemOverride = codePage;
  return true;
}

}  // namespace sonvera::win32

// Worked out anew on each call, so a changed override is seen at once.
UINT GetACP() { return DefaultAnsiCodePage(); }
UINT GetOEMCP() { return DefaultOemCodePage(); }

BOOL IsValidCodePage(UINT codePage) {
  // The pseudo pages CP_ACP, CP_OEMCP … are not code pages of their own.
  if (codePage <= CP_THREAD_ACP) return FALSE;
  // Being listed is not enough for single-byte and double-byte pages: the C library's converter
  // must also open, and it may be absent on a given system.
  const PageInfo* p = FindPage(codePage);
  if (!p) return FALSE;
  if (p->kind == Kind::kSingle || p->kind == Kind::kDouble) {
    iconv_t cd = iconv_open("UTF-32LE", p->iconvName);
    if (cd == reinterpret_cast<iconv_t>(-1)) return FALSE;
    iconv_close(cd);
  }
  return TRUE;
}

// Checks the arguments, then takes a direct path for single-byte pages or collects the whole
// result in a string first. With wideChars 0 it returns the size needed and writes nothing.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int bytes, LPWSTR wide, int wideChars) {
  // Lengths are positive or -1, and 0 is an error rather than empty text. Converting in place is
  // refused, because output would overwrite bytes not yet read.
  if (!text || bytes == 0 || bytes < -1 || wideChars < 0 || (wideChars > 0 && !wide) ||
      (wide && static_cast<const void*>(wide) == static_cast<const void*>(text)))
    return Fail(ERROR_INVALID_PARAMETER);
  UINT cp = Resolve(codePage);
  const PageInfo* page = FindPage(cp);
  if (!page) return Fail(ERROR_INVALID_PARAMETER);
  const DWORD known = MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS;
  if (flags & ~known) return Fail(ERROR_INVALID_FLAGS);
  if ((flags & MB_PRECOMPOSED) && (flags & MB_COMPOSITE)) return Fail(ERROR_INVALID_FLAGS);
  // The Unicode and symbol pages take no composition flags. The number test brings in 54936, which
  // is kDouble by kind.
  if ((page->kind == Kind::kUtf8 || page->kind == Kind::kUtf7 || page->kind == Kind::kSymbol || cp >= 50000) &&
      (flags & ~MB_ERR_INVALID_CHARS))
    return Fail(ERROR_INVALID_FLAGS);
  if (page->kind == Kind::kUtf7 && flags) return Fail(ERROR_INVALID_FLAGS);
  const bool strict = flags & MB_ERR_INVALID_CHARS;

  // -1 counts the terminator, so it is converted and included in the result: "ab" gives 3. With an
  // explicit length no terminator is added.
  size_t n = bytes == -1 ? std::strlen(text) + 1 : static_cast<size_t>(bytes);
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
  // MB_COMPOSITE stays out of this path because one byte may then become several characters.
  if (page->kind == Kind::kSingle && !(flags & MB_COMPOSITE)) {
    // One character per byte, each in the basic plane: straight into the
    // caller's buffer.
    const SingleTable* t = Single(*page);
    if (!t) return Fail(ERROR_INVALID_PARAMETER);
    if (n > 0x7FFFFFFF) return Fail(ERROR_INVALID_PARAMETER);
    // The whole input is checked before anything is written, so a strict failure leaves the buffer
    // alone and a size query fails the same way.
    if (strict)
      for (size_t i = 0; i < n; ++i)
        if (t->toWide[s[i]] == kInvalid) return Fail(ERROR_NO_UNICODE_TRANSLATION);
    const int needed = static_cast<int>(n);
    if (wideChars == 0) return needed;
    // A short buffer is filled as far as it goes before the call fails: five bytes into room for
    // three writes three characters and returns 0.
    const size_t written = std::min(n, static_cast<size_t>(wideChars));
    const WCHAR fallback = static_cast<WCHAR>(UnicodeDefault(cp));
    for (size_t i = 0; i < written; ++i) {
      const uint32_t c = t->toWide[s[i]];
      wide[i] = c == kInvalid ? fallback : static_cast<WCHAR>(c);
    }
    if (needed > wideChars) return Fail(ERROR_INSUFFICIENT_BUFFER);
    return needed;
  }
  std::u32string out;
  bool clean = true;
  switch (page->kind) {
    case Kind::kUtf8: clean = DecodeUtf8(s, n, out); break;
    case Kind::kSymbol:
      // The symbol page maps byte b to U+F000 + b (the symbol fonts' area).
      for (size_t i = 0; i < n; ++i) out += s[i] < 0x20 ? s[i] : 0xF000 + s[i];
      break;
    case Kind::kSingle: {
      const SingleTable* t = Single(*page);
      if (!t) return Fail(ERROR_INVALID_PARAMETER);
      for (size_t i = 0; i < n; ++i) {
        uint32_t c = t->toWide[s[i]];
        if (c == kInvalid) {
          clean = false;
          c = UnicodeDefault(cp);
        }
        out += c;
      }
      break;
    }
    case Kind::kDouble:
    case Kind::kUtf7:
      // IconvDecode sets `clean` itself; a false return means the converter is not available.
      if (!IconvDecode(*page, s, n, out, UnicodeDefault(cp), clean)) return Fail(ERROR_INVALID_PARAMETER);
      break;
  }
  // Tested after decoding but before the buffer is touched.
  if (strict && !clean) return Fail(ERROR_NO_UNICODE_TRANSLATION);
  if (flags & MB_COMPOSITE) {
    // Precomposed characters are handed out decomposed.
    std::u32string decomposed;
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
    for (char32_t c : out) {
      UChar buf[32];
      UErrorCode st = U_ZERO_ERROR;
      // Gives the full decomposition, so no repeated lookup is needed as in BestFit. A negative
      // count means that the character has none and is kept. Byte 0xE9 of page 1252 becomes "e"
      // and U+0301, two characters.
      int32_t m = U_SUCCESS(status) ? unorm2_getDecomposition(nfd, static_cast<UChar32>(c), buf, 32, &st) : -1;
      if (m <= 0 || U_FAILURE(st)) {
        decomposed += c;
        continue;
      }
      for (int32_t k = 0; k < m; ++k) {
        uint32_t u = buf[k];
        // ICU answers in UTF-16, so pairs are joined again to keep one character per WCHAR.
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < m) {
          u = 0x10000 + ((u - 0xD800) << 10) + (buf[k + 1] - 0xDC00);
          ++k;
        }
        decomposed += static_cast<char32_t>(u);
      }
    }
    out.swap(decomposed);
  }
  // The result is an int, so a longer text could not be reported.
  if (out.size() > 0x7FFFFFFF) return Fail(ERROR_INVALID_PARAMETER);
  int needed = static_cast<int>(out.size());
  if (wideChars == 0) return needed;
  if (needed > wideChars) {
    for (int i = 0; i < wideChars; ++i) wide[i] = static_cast<WCHAR>(out[i]);
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  for (int i = 0; i < needed; ++i) wide[i] = static_cast<WCHAR>(out[i]);
  return needed;
}

// Collects the bytes in a string, substituting what the page lacks, and only then looks at the
// caller's buffer. The size returned for bytes 0 therefore matches what a real call writes.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideChars, LPSTR text, int bytes,
                        LPCSTR defaultChar, LPBOOL usedDefaultChar) {
  if (!wide || wideChars == 0 || wideChars < -1 || bytes < 0 || (bytes > 0 && !text) ||
      (text && static_cast<const void*>(wide) == static_cast<const void*>(text)))
    return Fail(ERROR_INVALID_PARAMETER);
  UINT cp = Resolve(codePage);
  const PageInfo* page = FindPage(cp);
  if (!page) return Fail(ERROR_INVALID_PARAMETER);
  const DWORD known =
      WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_ERR_INVALID_CHARS | WC_COMPOSITECHECK | WC_NO_BEST_FIT_CHARS;
  if (flags & ~known) return Fail(ERROR_INVALID_FLAGS);
  const bool unicodePage = page->kind == Kind::kUtf8 || page->kind == Kind::kUtf7;
  if (unicodePage) {
    // Windows takes no default character for the Unicode pages.
    if (defaultChar || usedDefaultChar) return Fail(ERROR_INVALID_PARAMETER);
    if (flags & ~WC_ERR_INVALID_CHARS) return Fail(ERROR_INVALID_FLAGS);
    if (page->kind == Kind::kUtf7 && flags) return Fail(ERROR_INVALID_FLAGS);
  } else if (flags & WC_ERR_INVALID_CHARS) {
    return Fail(ERROR_INVALID_FLAGS);
  }
  size_t n = wideChars == -1 ? std::wcslen(wide) + 1 : static_cast<size_t>(wideChars);
  std::u32string in = WideInput(wide, n);

  std::string out;
  bool usedDefault = false;
  const char fallback = defaultChar ? defaultChar[0] : '?';
  auto useDefault = [&] {
    out += fallback;
    usedDefault = true;
  };
  switch (page->kind) {
    case Kind::kUtf8:
      for (char32_t c : in) {
        // Catches unpaired surrogates and values above 0x10FFFF, which UTF-8 cannot carry. They
        // fail the call under WC_ERR_INVALID_CHARS and otherwise become U+FFFD.
        if (!IsScalar(c)) {
          if (flags & WC_ERR_INVALID_CHARS) return Fail(ERROR_NO_UNICODE_TRANSLATION);
          c = 0xFFFD;
        }
        sonvera::win32::AppendUtf8(out, c);
      }
      break;
    case Kind::kSymbol:
      // Accepts both the symbol area and plain Latin-1, so U+F041 and U+0041 both give byte 0x41.
      for (char32_t c : in) {
        if (c < 0x20)
          out += static_cast<char>(c);
        else if (c >= 0xF020 && c <= 0xF0FF)
          out += static_cast<char>(c - 0xF000);
        else if (c >= 0x20 && c <= 0xFF)
          out += static_cast<char>(c);
        else
          useDefault();
      }
      break;
    case Kind::kSingle: {
      const SingleTable* t = Single(*page);
      if (!t) return Fail(ERROR_INVALID_PARAMETER);
      for (char32_t c : in) {
        // An exact match goes first, then the best fit, then the default character. On page 1252,
        // U+0101 is missing and fits to "a"; this does not count as use of the default character.
        auto it = t->toByte.find(c);
        if (it != t->toByte.end()) {
          out += static_cast<char>(it->second);
          continue;
        }
        if (!(flags & WC_NO_BEST_FIT_CHARS)) {
          uint32_t fit = BestFit(c);
          auto f = fit == kInvalid ? t->toByte.end() : t->toByte.find(fit);
          if (f != t->toByte.end()) {
            out += static_cast<char>(f->second);
            continue;
          }
        }
        useDefault();
      }
      break;
    }
    case Kind::kDouble:
    case Kind::kUtf7: {
      // The direction is the reverse of decoding: the target page comes first. One converter
      // serves the whole text, because UTF-7 carries its shift state from one character to the
      // next.
      iconv_t cd = iconv_open(page->iconvName, "UTF-32LE");
      if (cd == reinterpret_cast<iconv_t>(-1)) return Fail(ERROR_INVALID_PARAMETER);
      for (char32_t c : in) {
        if (!IsScalar(c)) {
          if (unicodePage) c = 0xFFFD;
          else {
            useDefault();
            continue;
          }
        }
        if (IconvEncodeChar(cd, c, out)) continue;
        // Best fit is tried only after the exact encoding has failed, and its result must itself
        // be encodable in the page.
        if (!(flags & WC_NO_BEST_FIT_CHARS) && !unicodePage) {
          uint32_t fit = BestFit(c);
          if (fit != kInvalid && IconvEncodeChar(cd, fit, out)) continue;
        }
        useDefault();
      }
      if (page->kind == Kind::kUtf7) {
        // Close a pending base64 run.
        char obuf[16];
        char* op = obuf;
        size_t ol = sizeof obuf;
        iconv(cd, nullptr, nullptr, &op, &ol);
        out.append(obuf, sizeof obuf - ol);
      }
      iconv_close(cd);
      break;
    }
  }
  // Set before the size checks, so a size query or a buffer that is too small also tells whether
  // the default character was needed.
  if (usedDefaultChar) *usedDefaultChar = usedDefault ? TRUE : FALSE;
  if (out.size() > 0x7FFFFFFF) return Fail(ERROR_INVALID_PARAMETER);
  int needed = static_cast<int>(out.size());
  if (bytes == 0) return needed;
  if (needed > bytes) {
    // Fills the buffer to its last byte, so the cut may fall inside a multi-byte character. The
    // return value is still 0.
    std::memcpy(text, out.data(), static_cast<size_t>(bytes));
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(text, out.data(), out.size());
  return needed;
}

BOOL GetCPInfoExW(UINT codePage, DWORD flags, LPCPINFOEXW info) {
  if (!info || flags) return sonvera::win32::FailWith(ERROR_INVALID_PARAMETER);
  UINT cp = Resolve(codePage);
  const PageInfo* page = FindPage(cp);
  if (!page || !IsValidCodePage(cp)) return sonvera::win32::FailWith(ERROR_INVALID_PARAMETER);
  // The zeros also end the lead-byte list and fill the unused part of each array.
  std::memset(info, 0, sizeof *info);
  switch (page->kind) {
    case Kind::kUtf8: info->MaxCharSize = 4; break;
    case Kind::kUtf7: info->MaxCharSize = 5; break;
    case Kind::kDouble: info->MaxCharSize = cp == 54936 ? 4 : 2; break;
    default: info->MaxCharSize = 1; break;
  }
  info->DefaultChar[0] = '?';
  if (page->kind == Kind::kDouble) {
    // Lead-byte ranges as pairs, ended by a zero pair.
    int k = 0;
    // Page 932 gives 81 9F E0 FC and then zeros. The bound keeps two bytes free for the closing
    // zero pair, and setting b to e resumes the search after the range just stored.
    for (int b = 0x80; b < 0x100 && k < MAX_LEADBYTES - 2; ++b) {
      if (!IsLeadByte(cp, static_cast<BYTE>(b))) continue;
      int e = b;
      while (e + 1 < 0x100 && IsLeadByte(cp, static_cast<BYTE>(e + 1))) ++e;
      info->LeadByte[k++] = static_cast<BYTE>(b);
      info->LeadByte[k++] = static_cast<BYTE>(e);
      b = e;
    }
  }
  info->UnicodeDefaultChar = static_cast<WCHAR>(UnicodeDefault(cp));
  info->CodePage = cp;
  size_t i = 0;
  // The names in kPages are plain ASCII, so widening byte by byte is enough. The bound leaves room
  // for the terminator.
  for (const char* c = page->name; *c && i + 1 < MAX_PATH; ++c) info->CodePageName[i++] = static_cast<WCHAR>(*c);
  info->CodePageName[i] = 0;
  return TRUE;
}

// Takes the shared fields from GetCPInfoExW, which also sets the last error when the page is
// refused.
BOOL GetCPInfo(UINT codePage, LPCPINFO info) {
  if (!info) return sonvera::win32::FailWith(ERROR_INVALID_PARAMETER);
  CPINFOEXW ex;
  if (!GetCPInfoExW(codePage, 0, &ex)) return FALSE;
  info->MaxCharSize = ex.MaxCharSize;
  std::memcpy(info->DefaultChar, ex.DefaultChar, sizeof info->DefaultChar);
  std::memcpy(info->LeadByte, ex.LeadByte, sizeof info->LeadByte);
  return TRUE;
}

// FALSE has two meanings: an unknown page, with the last error set, or a byte that is no lead
// byte, with the last error left alone.
BOOL IsDBCSLeadByteEx(UINT codePage, BYTE testChar) {
  UINT cp = Resolve(codePage);
  if (!FindPage(cp)) return sonvera::win32::FailWith(ERROR_INVALID_PARAMETER);
  return IsLeadByte(cp, testChar) ? TRUE : FALSE;
}

// GetACP already gives a real page, so neither Resolve nor a lookup is needed.
BOOL IsDBCSLeadByte(BYTE testChar) { return IsLeadByte(GetACP(), testChar) ? TRUE : FALSE; }
