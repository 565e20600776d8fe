/*
 * Converts between UTF-8, UTF-16 and wide text one code point at a time. UTF-8 input goes through
 * DecodeUtf8, which consumes either a whole sequence or one bad byte, and UTF-8 output goes
 * through AppendUtf8. The byte functions wrap the UTF-16 ones and add only the byte order. Casting
 * a code point straight to wchar_t relies on wchar_t having 32 bits.
 */
#include "platform/win32/base/Text.h"

namespace sonvera::win32 {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at text[i]; returns false for a malformed one
// (overlong forms, surrogates and values past U+10FFFF included) and then
// advances by one byte.
bool DecodeUtf8(std::string_view text, size_t& i, char32_t& c) {
  // The caller must ensure i < text.size().
  unsigned char b0 = static_cast<unsigned char>(text[i]);
  if (b0 < 0x80) {
    c = b0;
    ++i;
    return true;
  }
  int len;
  // Smallest code point that needs len bytes. C0 AF decodes to 0x2F, which is below 0x80 and so is
  // rejected as overlong.
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    c = b0 & 0x1F;
    min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    c = b0 & 0x0F;
    min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    c = b0 & 0x07;
    min = 0x10000;
  } else {
    // A continuation byte (0x80 to 0xBF) or a byte from 0xF8 up cannot start a sequence.
    ++i;
    return false;
  }
  if (i + len > text.size()) {
    // Only the lead byte is skipped, so a cut-off E2 82 yields two replacements.
    ++i;
    return false;
  }
  for (int k = 1; k < len; ++k) {
    unsigned char b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) {
      // The byte that broke the sequence is decoded afresh: C3 41 gives U+FFFD and then 'A'.
      ++i;
      return false;
    }
    c = (c << 6) | (b & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return false;
  }
  i += len;
  return true;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t c) {
  if (c >= 0xD800 && c <= 0xDFFF) c = kReplacement;
  if (c > 0x10FFFF) c = kReplacement;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // U+00FC splits into 3 and 0x3C, giving C3 BC.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string WideToUtf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t w : text) AppendUtf8(out, static_cast<char32_t>(w));
  return out;
}

std::wstring Utf8ToWide(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    char32_t c;
    if (!DecodeUtf8(text, i, c)) c = kReplacement;
    out += static_cast<wchar_t>(c);
  }
  return out;
}

bool Utf8ToWideStrict(std::string_view text, std::wstring& out) {
  out.clear();
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    char32_t c;
    // On failure, out still holds the text decoded before the bad sequence.
    if (!DecodeUtf8(text, i, c)) return false;
    out += static_cast<wchar_t>(c);
  }
  return true;
}

std::u16string WideToUtf16(std::wstring_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (wchar_t w : text) {
    char32_t c = static_cast<char32_t>(w);
    if (c >= 0x10000 && c <= 0x10FFFF) {
      // Leaves 20 bits, ten for each half. U+1D11E becomes 0xD11E, which gives 0xD834 and 0xDD1E.
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else if (c > 0x10FFFF) {
      out += static_cast<char16_t>(kReplacement);
    } else {
      // Lone surrogates in wide text pass through unchanged, as Windows keeps them.
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::wstring Utf16ToWide(std::u16string_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t u = text[i];
    // The bounds test precedes the read of text[i + 1], so a high half at the very end falls
    // through to the replacement branch.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // For D83D DE00 this is 0x10000 + 0xF400 + 0x200 = 0x1F600.
      char32_t c = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      out += static_cast<wchar_t>(c);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      // A lone half that WideToUtf16 let through therefore does not survive the way back.
      out += static_cast<wchar_t>(kReplacement);
    } else {
      out += static_cast<wchar_t>(u);
    }
  }
  return out;
}

std::vector<BYTE> WideToUtf16LeBytes(std::wstring_view text) {
  std::u16string u = WideToUtf16(text);
  std::vector<BYTE> out(u.size() * 2);
  for (size_t i = 0; i < u.size(); ++i) {
    out[2 * i] = static_cast<BYTE>(u[i] & 0xFF);
    out[2 * i + 1] = static_cast<BYTE>(u[i] >> 8);
  }
  return out;
}

std::wstring Utf16LeBytesToWide(const BYTE* data, size_t byteCount) {
  // The division drops an odd last byte.
  std::u16string u(byteCount / 2, u'\0');
  for (size_t i = 0; i < u.size(); ++i)
    u[i] = static_cast<char16_t>(data[2 * i] | (static_cast<char16_t>(data[2 * i + 1]) << 8));
  return Utf16ToWide(u);
}

std::wstring Utf16LeTextToWide(const BYTE* data, size_t byteCount) {
  // Counts bytes but moves by whole units, so 61 00 00 01 holds no terminator although two zero
  // bytes are adjacent.
  size_t length = 0;
  while (length + 1 < byteCount && (data[length] | data[length + 1]) != 0) length += 2;
  return Utf16LeBytesToWide(data, length);
}

size_t Utf16Length(std::wstring_view text) {
  size_t n = 0;
  // Agrees with the size WideToUtf16 produces; a value past U+10FFFF counts as 1 because it
  // becomes a single U+FFFD.
  for (wchar_t w : text) n += (static_cast<char32_t>(w) >= 0x10000 && static_cast<char32_t>(w) <= 0x10FFFF) ? 2 : 1;
  return n;
}

}  // namespace sonvera::win32
