#include "platform/outside/OrvelZomra/Protocol.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace orvelzomra {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsKeyChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool ValidUtf8(std::string_view text) {
  std::u16string ignored;
  return Utf8ToUtf16(text, ignored);
}

}  // namespace

bool PercentDecode(std::string_view text, std::string& out) {
  out.clear();
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size()) return false;
    const int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return true;
}

std::string PercentEncode(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (unsigned char c : text) {
    if (std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::string FormEncode(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string out;
  for (const auto& [key, value] : fields) {
    if (!out.empty()) out.push_back('&');
    out += PercentEncode(key);
    out.push_back('=');
    out += PercentEncode(value);
  }
  return out;
}

bool ParseReply(std::string_view body, Reply& reply) {
  reply = Reply();
  if (body.size() > kMaxReplyBytes) return false;
  size_t pos = 0;
  auto nextLine = [&](std::string_view& line) {
    if (pos >= body.size()) return false;
    size_t end = body.find('\n', pos);
    if (end == std::string_view::npos) end = body.size();
    line = body.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
  };
  std::string_view line;
  if (!nextLine(line)) return false;
  constexpr std::string_view kMagic = "ZOMRA/1 ";
  if (line.substr(0, kMagic.size()) != kMagic) return false;
  std::string_view digits = line.substr(kMagic.size());
  if (digits.empty() || digits.size() > 9) return false;
  long code = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    code = code * 10 + (c - '0');
  }
  reply.code = code;
  Fields* part = &reply.head;
  while (nextLine(line)) {
    if (line.empty()) continue;
    if (line == "--") {
      if (reply.items.size() >= kMaxItems) return false;
      reply.items.emplace_back();
      part = &reply.items.back();
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos || eq == 0) return false;
    const std::string_view key = line.substr(0, eq);
    if (!std::all_of(key.begin(), key.end(), IsKeyChar)) return false;
    std::string value;
    if (!PercentDecode(line.substr(eq + 1), value) || !ValidUtf8(value)) return false;
    if (!part->emplace(std::string(key), std::move(value)).second) return false;
  }
  return true;
}

bool FieldNumber(const Fields& fields, const char* key, long long& value) {
  const auto it = fields.find(key);
  if (it == fields.end()) return false;
  const std::string& text = it->second;
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  if (i == text.size() || text.size() - i > 18) return false;
  long long v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  value = negative ? -v : v;
  return true;
}

std::string FieldText(const Fields& fields, const char* key) {
  const auto it = fields.find(key);
  return it == fields.end() ? std::string() : it->second;
}

bool Utf8ToUtf16(std::string_view text, std::u16string& out) {
  out.clear();
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    char32_t cp;
    size_t n;
    if (c < 0x80) {
      cp = c;
      n = 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
      cp = c & 0x1F;
      n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      cp = c & 0x0F;
      n = 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
      cp = c & 0x07;
      n = 4;
    } else {
      return false;
    }
    if (i + n > text.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      const unsigned char d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += n;
  }
  return true;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;  // a lone surrogate
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::u16string SanitizeComponent(std::u16string_view name, std::u16string_view fallback, size_t maxLength) {
  std::u16string out;
  for (char16_t c : name) {
    const bool forbidden = c < 0x20 || c == 0x7F || c == u'\\' || c == u'/' || c == u':' || c == u'*' ||
                           c == u'?' || c == u'"' || c == u'<' || c == u'>' || c == u'|';
    out.push_back(forbidden ? u'_' : c);
  }
  auto trim = [](std::u16string& s) {
    auto junk = [](char16_t c) { return c == u' ' || c == u'.'; };
    while (!s.empty() && junk(s.back())) s.pop_back();
    size_t start = 0;
    while (start < s.size() && junk(s[start])) ++start;
    s.erase(0, start);
  };
  trim(out);
  // Device names stay devices with any extension ("NUL.txt").
  std::u16string stem = out.substr(0, out.find(u'.'));
  for (char16_t& c : stem)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  static const std::array<std::u16string_view, 6> kDevices = {u"CON", u"PRN", u"AUX", u"NUL", u"COM", u"LPT"};
  bool device = false;
  for (std::u16string_view d : kDevices) {
    if (d.size() == 3 && (d == u"COM" || d == u"LPT")) {
      device = device || (stem.size() == 4 && std::u16string_view(stem).substr(0, 3) == d && stem[3] >= u'1' &&
                          stem[3] <= u'9');
    } else {
      device = device || stem == d;
    }
  }
  if (device) out.insert(out.begin(), u'_');
  if (out.size() > maxLength) {
    out.resize(maxLength);
    if (!out.empty() && out.back() >= 0xD800 && out.back() <= 0xDBFF) out.pop_back();
    trim(out);
  }
  if (out.empty()) out = std::u16string(fallback.substr(0, maxLength));
  return out;
}

}  // namespace orvelzomra
