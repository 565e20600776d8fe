/*
 * Converts text between stored bytes and wide strings and does the byte-level work on frames: the
 * UTF-8 check, unsynchronisation and the CRC. The UTF-16 pair DecodeUtf16 and AppendUtf16Le treats
 * one WCHAR as a whole code point, so surrogates exist only in the byte form. Unsynchronised
 * output takes two steps, CountUnsynchronisation to size the buffer and ApplyUnsynchronisation to
 * fill it, and both must test the same condition. The CRC table is the only state built at run
 * time.
 */
#include "id3server/detail/ID3Text.h"

#include <cwctype>

#include "platform/win32/base/Text.h"
#include "platform/win32/nls/CodePage.h"

namespace OvID3Detail {

namespace {

// Windows-1252 0x80..0x9F; 0 marks the five undefined positions, which
// Windows maps to the C1 control of the same value.
const WCHAR kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                               0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                               0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                               0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

WCHAR Cp1252ToWide(BYTE b) {
  // An undefined position holds 0 and falls through to the cast: 0x80 gives U+20AC, but 0x81 stays
  // U+0081.
  if (b >= 0x80 && b < 0xA0 && kCp1252High[b - 0x80]) return kCp1252High[b - 0x80];
  return WCHAR(b);
}

char WideToCp1252(WCHAR c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return char(c);
  for (int i = 0; i < 32; ++i) {
    if (kCp1252High[i] && kCp1252High[i] == c) return char(0x80 + i);
  }
  // Only the undefined positions map back to themselves. U+0081 becomes byte 0x81, while U+0080
  // becomes "?" because byte 0x80 already means U+20AC.
  if (c >= 0x80 && c < 0xA0) {
    int i = int(c) - 0x80;
    if (!kCp1252High[i]) return char(c);
  }
  return '?';
}

}  // namespace

std::wstring DecodeCodePage(const BYTE* data, size_t size, UINT codePage) {
  std::wstring out;
  if (!size) return out;
  // 28591 is ISO 8859-1, which differs from 1252 only in 0x80..0x9F, so both share the loop of one
  // character per byte.
  if (codePage == 1252 || codePage == 28591) {
    out.resize(size);
    for (size_t i = 0; i < size; ++i) out[i] = codePage == 1252 ? Cp1252ToWide(data[i]) : WCHAR(data[i]);
    return out;
  }
  if (codePage == CP_UTF8) {
    return sonvera::win32::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
  }
  // The call without a buffer only returns the length needed; the second call below fills the
  // string.
  int wanted = MultiByteToWideChar(codePage, 0, reinterpret_cast<LPCSTR>(data), int(size), nullptr, 0);
  // The recursion ends at once, as 1252 is handled above without the system's converter.
  if (wanted <= 0) {
    // A page this system cannot convert: read it as Windows-1252 rather
    // than losing the text.
    return DecodeCodePage(data, size, 1252);
  }
  out.resize(size_t(wanted));
  MultiByteToWideChar(codePage, 0, reinterpret_cast<LPCSTR>(data), int(size), out.data(), wanted);
  return out;
}

std::string EncodeCp1252(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (WCHAR c : text) out.push_back(WideToCp1252(c));
  return out;
}

std::string EncodeUtf8(std::wstring_view text) { return sonvera::win32::WideToUtf8(text); }

std::wstring DecodeUtf16(const BYTE* data, size_t units, bool bigEndian) {
  std::wstring out;
  out.reserve(units);
  for (size_t i = 0; i < units; ++i) {
    const BYTE* p = data + 2 * i;
    unsigned unit = bigEndian ? (unsigned(p[0]) << 8 | p[1]) : (unsigned(p[1]) << 8 | p[0]);
    // The check on i + 1 keeps a high surrogate in the last unit from reading past the data.
    // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units) {
      const BYTE* q = p + 2;
      unsigned low = bigEndian ? (unsigned(q[0]) << 8 | q[1]) : (unsigned(q[1]) << 8 | q[0]);
      if (low >= 0xDC00 && low < 0xE000) {
        out.push_back(WCHAR(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
        ++i;
        continue;
      }
    }
    // Only the lone unit is replaced; the unit after it is decoded on its own in the next round.
    if (unit >= 0xD800 && unit < 0xE000) unit = 0xFFFD;
    out.push_back(WCHAR(unit));
  }
  return out;
}

// Appends the bare units, with no byte order mark and no terminator, so a caller that needs either
// must add it.
void AppendUtf16Le(std::vector<BYTE>& out, std::wstring_view text) {
  for (WCHAR c : text) {
    unsigned code = unsigned(c);
    if (code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) code = 0xFFFD;
    if (code >= 0x10000) {
      // U+1F600 leaves v = 0xF600, which splits into D83D and DE00 and is stored as 3D D8 00 DE.
      unsigned v = code - 0x10000;
      unsigned high = 0xD800 + (v >> 10), low = 0xDC00 + (v & 0x3FF);
      out.push_back(BYTE(high));
      out.push_back(BYTE(high >> 8));
      out.push_back(BYTE(low));
      out.push_back(BYTE(low >> 8));
    } else {
      out.push_back(BYTE(code));
      out.push_back(BYTE(code >> 8));
    }
  }
}

bool IsUtf8WithHighBytes(const BYTE* data, size_t size) {
  bool high = false;
  for (size_t i = 0; i < size;) {
    BYTE b = data[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    high = true;
    size_t extra;
    unsigned code;
    if ((b & 0xE0) == 0xC0) {
      extra = 1;
      code = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2;
      code = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3;
      code = b & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the data makes the whole text invalid.
    if (i + extra >= size) return false;
    for (size_t k = 1; k <= extra; ++k) {
      if ((data[i + k] & 0xC0) != 0x80) return false;
      code = code << 6 | (data[i + k] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static const unsigned kMinimum[4] = {0, 0x80, 0x800, 0x10000};
    // The minimum is indexed by the number of continuation bytes: C0 80 decodes to 0, below the
    // 0x80 that a two-byte form must reach.
    if (code < kMinimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) return false;
    i += extra + 1;
  }
  return high;
}

bool EqualNoCase(std::wstring_view a, std::wstring_view b) {
  // Characters are compared one to one, so a folding that changes the length never matches.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && std::towlower(wint_t(a[i])) != std::towlower(wint_t(b[i]))) return false;
  }
  return true;
}

// Works in place, which is possible because out never overtakes i. FF 00 00 becomes FF 00: the
// skipped zero is not looked at again.
size_t RemoveUnsynchronisation(BYTE* data, size_t size) {
  size_t out = 0;
  for (size_t i = 0; i < size; ++i) {
    data[out++] = data[i];
    if (data[i] == 0xFF && i + 1 < size && data[i + 1] == 0x00) ++i;
  }
  return out;
}

size_t CountUnsynchronisation(const BYTE* data, size_t size) {
  size_t count = 0;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] != 0xFF) continue;
    if (i + 1 == size || data[i + 1] == 0x00 || data[i + 1] >= 0xE0) ++count;
  }
  return count;
}

void ApplyUnsynchronisation(const BYTE* data, size_t size, BYTE* out) {
  for (size_t i = 0; i < size; ++i) {
    *out++ = data[i];
    if (data[i] == 0xFF && (i + 1 == size || data[i + 1] == 0x00 || data[i + 1] >= 0xE0)) *out++ = 0x00;
  }
}

DWORD Crc32(const BYTE* data, size_t size) {
  static DWORD table[256];
  // The initialiser of a function-local static runs once, even with several threads, so the table
  // is complete before its first use below.
  static bool ready = [] {
    for (DWORD n = 0; n < 256; ++n) {
      DWORD c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
    return true;
  }();
  (void)ready;
  DWORD crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

}  // namespace OvID3Detail
