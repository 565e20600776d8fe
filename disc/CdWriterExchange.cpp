/*
 * Converts pairs of file path and disc path to the bytes of the exchange text and back. Encoding
 * escapes the characters that structure a line, so decoding can first split at CR LF and the first
 * ";" and only then undo the escapes. Both directions convert between UTF-32 characters and UTF-16
 * surrogate pairs.
 */
#include "disc/CdWriterExchange.h"

namespace cdwriter {

namespace {

void PutUnit(std::string& out, unsigned unit) {
  out += static_cast<char>(unit & 0xFF);
  out += static_cast<char>((unit >> 8) & 0xFF);
}

// UTF-16 units of a wide text (wchar_t holds UTF-32 here).
void PutText(std::string& out, const std::wstring& text, bool escape) {
  static const char kHex[] = "0123456789ABCDEF";
  for (wchar_t c : text) {
    const auto code = static_cast<unsigned long>(c);
    // The percent sign needs escaping too, or a path holding "%41" would come back as "A". A ";"
    // becomes "%3B".
    if (escape && (c == L'%' || c == L';' || c == L'\r' || c == L'\n')) {
      PutUnit(out, '%');
      PutUnit(out, static_cast<unsigned>(kHex[(code >> 4) & 0xF]));
      PutUnit(out, static_cast<unsigned>(kHex[code & 0xF]));
    } else if (code >= 0x10000 && code <= 0x10FFFF) {
      const unsigned long v = code - 0x10000;
      PutUnit(out, static_cast<unsigned>(0xD800 + (v >> 10)));
      PutUnit(out, static_cast<unsigned>(0xDC00 + (v & 0x3FF)));
    } else {
      PutUnit(out, static_cast<unsigned>(code));
    }
  }
}

int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  return -1;
}

// Accepts any two hexadecimal digits, not just the escapes PutText writes. On false, out holds the
// part before the broken escape.
bool Unescape(const std::wstring& text, std::wstring& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != L'%') {
      out += text[i];
      continue;
    }
    // Both digits must be there: "%41" passes, "a%4" fails.
    if (i + 2 >= text.size()) return false;
    const int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
    if (high < 0 || low < 0) return false;
    out += static_cast<wchar_t>(high * 16 + low);
    i += 2;
  }
  return true;
}

}  // namespace

std::string EncodeExchange(const ExchangeEntries& entries) {
  std::string out = "\xFF\xFE";
  for (const auto& [path, discPath] : entries) {
    PutText(out, path, true);
    PutUnit(out, ';');
    PutText(out, discPath, true);
    PutUnit(out, '\r');
    PutUnit(out, '\n');
  }
  return out;
}

bool DecodeExchange(const std::string& bytes, ExchangeEntries& entries) {
  entries.clear();
  if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
      static_cast<unsigned char>(bytes[1]) != 0xFE || bytes.size() % 2 != 0)
    return false;
  std::wstring text;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const unsigned unit = static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
    // A high surrogate joins the next unit only if that is a low one; a lone half is kept as it
    // is.
    if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
      const unsigned next =
          static_cast<unsigned char>(bytes[i + 2]) | (static_cast<unsigned char>(bytes[i + 3]) << 8);
      if (next >= 0xDC00 && next < 0xE000) {
        text += static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
        i += 2;
        continue;
      }
    }
    text += static_cast<wchar_t>(unit);
  }
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(L"\r\n", start);
    if (end == std::wstring::npos) end = text.size();
    const std::wstring line = text.substr(start, end - start);
    // After a last line without CR LF this lies past the end, which simply ends the loop.
    start = end + 2;
    if (line.empty()) continue;
    // The first ";" separates, so a further unescaped one would become part of the disc path.
    const size_t separator = line.find(L';');
    if (separator == std::wstring::npos) return false;
    std::wstring path, discPath;
    if (!Unescape(line.substr(0, separator), path) || !Unescape(line.substr(separator + 1), discPath)) return false;
    entries.emplace_back(std::move(path), std::move(discPath));
  }
  return true;
}

}  // namespace cdwriter
