// The structured values of COVIniFile: 64-bit hexadecimal, rectangles,
// binary data in hexadecimal parts of 500 bytes, and fonts as fifteen
// entries with the GDI constant names where a field has them.

#include <cwchar>
#include <cstring>
#include <vector>

#include "config/IniFile.h"
#include "config/TextFunctions.h"
#include "config/detail/IniLockedCall.h"

using OvOSAL::OvString;

namespace {

const wchar_t kNoEntry[] = L"{3BFC72A0-3298-4147-8863-343F1EFD4503}_noEntry";

// wcstoul with base 16 and a 32-bit unsigned long: blanks, a sign and "0x"
// accepted; saturates at 0xFFFFFFFF; a minus negates.
unsigned long HexToULong(const wchar_t* text) {
  const wchar_t* p = text;
  while (iswspace(static_cast<wint_t>(*p))) ++p;
  bool negative = false;
  if (*p == L'+' || *p == L'-') negative = *p++ == L'-';
  if (p[0] == L'0' && (p[1] == L'x' || p[1] == L'X') && iswxdigit(static_cast<wint_t>(p[2]))) p += 2;
  unsigned long long value = 0;
  bool overflow = false;
  for (; iswxdigit(static_cast<wint_t>(*p)) && *p < 0x80; ++p) {
    unsigned digit = *p <= L'9' ? static_cast<unsigned>(*p - L'0') : static_cast<unsigned>((*p | 0x20) - L'a' + 10);
    value = value * 16 + digit;
    if (value > 0xFFFFFFFFull) overflow = true, value = 0xFFFFFFFFull;
  }
  if (overflow) return 0xFFFFFFFFul;
  unsigned v = static_cast<unsigned>(value);
  return negative ? (0u - v) : v;
}

struct Named {
  const wchar_t* name;
  unsigned value;
};

const Named kWeights[] = {{L"FW_DONTCARE", 0},    {L"FW_THIN", 100},       {L"FW_EXTRALIGHT", 200},
                          {L"FW_LIGHT", 300},     {L"FW_NORMAL", 400},     {L"FW_MEDIUM", 500},
                          {L"FW_SEMIBOLD", 600},  {L"FW_BOLD", 700},       {L"FW_EXTRABOLD", 800},
                          {L"FW_HEAVY", 900},     {L"FW_ULTRALIGHT", 200}, {L"FW_REGULAR", 400},
                          {L"FW_DEMIBOLD", 600},  {L"FW_ULTRABOLD", 800},  {L"FW_BLACK", 900}};
const Named kCharsets[] = {{L"ANSI_CHARSET", 0},        {L"BALTIC_CHARSET", 186},   {L"CHINESEBIG5_CHARSET", 136},
                           {L"DEFAULT_CHARSET", 1},     {L"EASTEUROPE_CHARSET", 238}, {L"GB2312_CHARSET", 134},
                           {L"GREEK_CHARSET", 161},     {L"HANGUL_CHARSET", 129},   {L"HANGEUL_CHARSET", 129},
                           {L"MAC_CHARSET", 77},        {L"OEM_CHARSET", 255},      {L"RUSSIAN_CHARSET", 204},
                           {L"SHIFTJIS_CHARSET", 128},  {L"SYMBOL_CHARSET", 2},     {L"TURKISH_CHARSET", 162},
                           {L"JOHAB_CHARSET", 130},     {L"HEBREW_CHARSET", 177},   {L"ARABIC_CHARSET", 178},
                           {L"THAI_CHARSET", 222},      {L"VIETNAMESE_CHARSET", 163}};
const Named kPrecisions[] = {{L"OUT_DEFAULT_PRECIS", 0}, {L"OUT_STRING_PRECIS", 1},  {L"OUT_CHARACTER_PRECIS", 2},
                             {L"OUT_STROKE_PRECIS", 3},  {L"OUT_TT_PRECIS", 4},      {L"OUT_DEVICE_PRECIS", 5},
                             {L"OUT_RASTER_PRECIS", 6},  {L"OUT_TT_ONLY_PRECIS", 7}, {L"OUT_OUTLINE_PRECIS", 8},
                             {L"OUT_SCREEN_OUTLINE_PRECIS", 9}};
const Named kClips[] = {{L"CLIP_DEFAULT_PRECIS", 0}, {L"CLIP_CHARACTER_PRECIS", 1}, {L"CLIP_STROKE_PRECIS", 2},
                        {L"CLIP_MASK", 15},          {L"CLIP_LH_ANGLES", 16},       {L"CLIP_TT_ALWAYS", 32},
                        {L"CLIP_EMBEDDED", 128}};
const Named kQualities[] = {{L"DEFAULT_QUALITY", 0},        {L"DRAFT_QUALITY", 1},    {L"PROOF_QUALITY", 2},
                            {L"NONANTIALIASED_QUALITY", 3}, {L"ANTIALIASED_QUALITY", 4}, {L"CLEARTYPE_QUALITY", 5},
                            {L"CLEARTYPE_NATURAL_QUALITY", 6}};
const Named kPitches[] = {{L"DEFAULT_PITCH", 0}, {L"FIXED_PITCH", 1}, {L"VARIABLE_PITCH", 2}, {L"MONO_FONT", 8}};
const Named kFamilies[] = {{L"FF_DONTCARE", 0}, {L"FF_ROMAN", 16},  {L"FF_SWISS", 32},
                           {L"FF_MODERN", 48},  {L"FF_SCRIPT", 64}, {L"FF_DECORATIVE", 80}};

template <size_t N>
bool ParseNamed(const OvString& text, const Named (&names)[N], unsigned& value) {
  for (const auto& named : names) {
    if (text.CompareNoCase(named.name) == 0) {
      value = named.value;
      return true;
    }
  }
  int number = 0;
  if (!ParseSignedNumber(text, number)) return false;
  value = static_cast<unsigned>(number);
  return true;
}

template <size_t N>
OvString FormatNamed(unsigned value, const Named (&names)[N]) {
  for (const auto& named : names)
    if (named.value == value) return OvString(named.name);
  OvString text;
  text.Format(L"%u", value);
  return text;
}

}  // namespace

ULONGLONG COVIniFile::GetInt64Hex(const wchar_t* section, const wchar_t* key, ULONGLONG def) {

  CBaseInternLock scoped(content ? &content->lock : nullptr, lockHeld);
  if (!scoped.IsLocked()) return def;
  OvString text = GetString(section, key, L"");
  text.Trim(L" \\/()[].,_");
  int length = text.GetLength();
  if (length == 0 || length > 16) return def;
  if (length <= 8) return HexToULong(text);
  OvString high = text.Left(length - 8);
  OvString low = text.Right(8);
  return (static_cast<ULONGLONG>(HexToULong(high)) << 32) | HexToULong(low);
}

bool COVIniFile::WriteInt64Hex(const wchar_t* section, const wchar_t* key, ULONGLONG value) {
  CBaseInternLock scoped(content ? &content->lock : nullptr, lockHeld);
  if (!scoped.IsLocked() || content->IsReadOnly()) return false;
  OvString text;
  text.Format(L"%I64x", value);
  return WriteString(section, key, text);
}

bool COVIniFile::GetRect(const wchar_t* section, const wchar_t* key, RECT* rect) {
  if (rect) *rect = RECT{0, 0, 0, 0};
  CBaseInternLock scoped(content ? &content->lock : nullptr, lockHeld);
  if (!scoped.IsLocked() || !rect) return false;
  wchar_t buffer[128];
  if (GetString(section, key, L"", buffer, 128) == 0) return false;
  OvString text(buffer);
  text.Trim();
  if (text.IsEmpty()) return true;
  LONG* fields[4] = {&rect->left, &rect->top, &rect->right, &rect->bottom};
  int start = 0;
  for (int part = 0; part < 4 && start <= text.GetLength(); ++part) {
    int comma = text.Find(L',', start);
    OvString piece = comma < 0 ? text.Mid(start) : text.Mid(start, comma - start);
    piece.Trim();
    long long number = wcstoll(piece, nullptr, 10);
    if (number > 2147483647LL) number = 2147483647LL;
    if (number < -2147483648LL) number = -2147483648LL;
    *fields[part] = static_cast<LONG>(number);
    if (comma < 0) break;
    start = comma + 1;
  }
  return true;
}

bool COVIniFile::WriteRect(const wchar_t* section, const wchar_t* key, const RECT& rect) {
  CBaseInternLock scoped(content ? &content->lock : nullptr, lockHeld);
  if (!scoped.IsLocked() || content->IsReadOnly()) return false;
  OvString text;
  text.Format(L"%i,%i,%i,%i", rect.left, rect.top, rect.right, rect.bottom);
  return WriteString(section, key, text);
}

bool COVIniFile::DecodeBinary(CCacheContent* from, const wchar_t* section, const wchar_t* key, BYTE* buffer,
                              unsigned capacity, unsigned& count) {
  count = 0;
  std::vector<OvString> parts;
  OvString whole = ReadText(from, section, key, kNoEntry);
  if (whole.Compare(kNoEntry) != 0) {
    parts.push_back(whole);
  } else {
    for (int i = 0;; ++i) {
      OvString name;
      name.Format(L"%s_%d", key, i);
      OvString part = ReadText(from, section, name, kNoEntry);
      if (part.Compare(kNoEntry) == 0) break;
      parts.push_back(part);
    }
    if (parts.empty()) return false;
  }
  for (const auto& part : parts) {
    int length = part.GetLength();
    if (length % 2) return false;
    for (int i = 0; i < length; i += 2) {
      // The low bytes of the two code units, converted like strtoul base 16.
      char pair[3] = {static_cast<char>(part[i] & 0xFF), static_cast<char>(part[i + 1] & 0xFF), 0};
      BYTE byte = static_cast<BYTE>(strtoul(pair, nullptr, 16));
      if (buffer && count < capacity) buffer[count] = byte;
      ++count;
    }
  }
  return true;
}

bool COVIniFile::ReadBinary(CCacheContent* from, const wchar_t* section, const wchar_t* key, void* buffer,
                            unsigned* size, const void* defaultData, unsigned defaultSize) {
  if (!key || !size) return false;
  unsigned stored = 0;
  bool found = DecodeBinary(from, section, key, nullptr, 0, stored);
  if (found && stored > 0) {
    if (!buffer) {
      *size = stored;
      return true;
    }
    unsigned capacity = std::min(stored, *size);
    unsigned count = 0;
    bool ok = DecodeBinary(from, section, key, static_cast<BYTE*>(buffer), capacity, count);
    *size = capacity;
    return ok;
  }
  if (defaultData && defaultSize && buffer) {
    unsigned n = std::min(*size, defaultSize);
    memmove(buffer, defaultData, n);  // the default may lie inside the output
    *size = n;
  }
  return false;
}

bool COVIniFile::DoGetBinary(const wchar_t* section, const wchar_t* key, void* buffer, unsigned* size,
                             const void* defaultData, unsigned defaultSize) {
  INI_LOCKED(false);
  return ReadBinary(content, section, key, buffer, size, defaultData, defaultSize);
}

bool COVIniFile::WriteBinaryTo(CCacheContent* to, const wchar_t* section, const wchar_t* key, const void* data,
                               unsigned size) {
  if (!key || (!data && size)) return false;
  static const wchar_t digits[] = L"0123456789abcdef";
  const BYTE* bytes = static_cast<const BYTE*>(data);
  auto hexOf = [&](unsigned from, unsigned count) {
    std::wstring text(count * 2, L'0');
    for (unsigned i = 0; i < count; ++i) {
      text[2 * i] = digits[bytes[from + i] >> 4];
      text[2 * i + 1] = digits[bytes[from + i] & 15];
    }
    return text;
  };
  OvString name;
  auto removeNumberedFrom = [&](int first) {
    for (int i = first;; ++i) {
      name.Format(L"%s_%d", key, i);
      if (!to->HasEntry(section, name)) break;
      to->WriteString(section, name, nullptr);
    }
  };
  if (size <= 500) {
    bool ok = to->WriteString(section, key, hexOf(0, size).c_str());
    // A former long value leaves no numbered parts behind.
    removeNumberedFrom(0);
    return ok;
  }
  to->WriteString(section, key, nullptr);
  bool ok = true;
  int part = 0;
  for (unsigned from = 0; from < size && ok; from += 500, ++part) {
    name.Format(L"%s_%d", key, part);
    ok = to->WriteString(section, name, hexOf(from, std::min(500u, size - from)).c_str());
  }
  removeNumberedFrom(part);
  return ok;
}

bool COVIniFile::DoWriteBinary(const wchar_t* section, const wchar_t* key, const void* data, unsigned size) {
  INI_WRITE_LOCKED(false);
  return WriteBinaryTo(content, section, key, data, size);
}

bool COVIniFile::GetLogFont(const wchar_t* section, const wchar_t* key, LOGFONTW* font, IniLogFontCallback callback) {
  CBaseInternLock scoped(content ? &content->lock : nullptr, lockHeld);
  if (!scoped.IsLocked()) return false;
  ReadLogFont(content, section, key, font, callback);
  return true;
}

void COVIniFile::ReadLogFont(CCacheContent* from, const wchar_t* section, const wchar_t* key, LOGFONTW* font,
                             IniLogFontCallback callback) {
  if (!font || !key) return;
  auto read = [&](const wchar_t* suffix) {
    OvString name(key);
    name += suffix;
    return ReadText(from, section, name, L"");
  };
  auto number = [&](const wchar_t* suffix, int& value) {
    OvString text = read(suffix);
    return !text.IsEmpty() && ParseSignedNumber(text, value);
  };
  auto named = [&](const wchar_t* suffix, auto& names, unsigned& value) {
    OvString text = read(suffix);
    return !text.IsEmpty() && ParseNamed(text, names, value);
  };
  int n = 0;
  unsigned u = 0;
  if (number(L".height", n)) font->lfHeight = -std::abs(n);
  if (number(L".width", n)) font->lfWidth = n;
  if (number(L".escapement", n)) font->lfEscapement = n;
  if (number(L".orientation", n)) font->lfOrientation = n;
  if (named(L".weight", kWeights, u)) font->lfWeight = static_cast<LONG>(u);
  if (number(L".italic", n)) font->lfItalic = n != 0;
  if (number(L".underline", n)) font->lfUnderline = n != 0;
  if (number(L".strikeout", n)) font->lfStrikeOut = n != 0;
  if (named(L".charset", kCharsets, u)) font->lfCharSet = static_cast<BYTE>(u);
  if (named(L".precision", kPrecisions, u)) font->lfOutPrecision = static_cast<BYTE>(u);
  if (named(L".clip", kClips, u)) font->lfClipPrecision = static_cast<BYTE>(u);
  if (named(L".quality", kQualities, u)) font->lfQuality = static_cast<BYTE>(u);
  if (named(L".pitch", kPitches, u))
    font->lfPitchAndFamily = static_cast<BYTE>((font->lfPitchAndFamily & ~3u) | (u & 3u));
  if (named(L".family", kFamilies, u))
    font->lfPitchAndFamily = static_cast<BYTE>((font->lfPitchAndFamily & 0x0Fu) | (u & 0xF0u));
  OvString face = read(L".name");
  if (!face.IsEmpty()) {
    size_t length = std::min<size_t>(static_cast<size_t>(face.GetLength()), LF_FACESIZE - 1);
    wmemcpy(font->lfFaceName, face, length);
    font->lfFaceName[length] = 0;
    if (callback) callback(font);
  }
}

bool COVIniFile::WriteLogFont(const wchar_t* section, const wchar_t* key, const LOGFONTW& font) {
  CBaseInternLock scoped(content ? &content->lock : nullptr, lockHeld);
  if (!scoped.IsLocked() || content->IsReadOnly()) return false;
  return WriteLogFontEntries(section, key, font);
}

bool COVIniFile::WriteLogFontEntries(const wchar_t* section, const wchar_t* key, const LOGFONTW& font) {
  if (!key) return false;
  auto write = [&](const wchar_t* suffix, const OvString& text) {
    OvString name(key);
    name += suffix;
    return WriteString(section, name, text);
  };
  auto num = [](const wchar_t* format, unsigned value) {
    OvString text;
    text.Format(format, value);
    return text;
  };
  return write(L".height", num(L"%d", static_cast<unsigned>(font.lfHeight))) &&
         write(L".width", num(L"%u", static_cast<unsigned>(font.lfWidth))) &&
         write(L".escapement", num(L"%u", static_cast<unsigned>(font.lfEscapement))) &&
         write(L".orientation", num(L"%u", static_cast<unsigned>(font.lfOrientation))) &&
         write(L".weight", FormatNamed(static_cast<unsigned>(font.lfWeight), kWeights)) &&
         write(L".italic", num(L"%u", font.lfItalic)) && write(L".underline", num(L"%u", font.lfUnderline)) &&
         write(L".strikeout", num(L"%u", font.lfStrikeOut)) &&
         write(L".charset", FormatNamed(font.lfCharSet, kCharsets)) &&
         write(L".precision", FormatNamed(font.lfOutPrecision, kPrecisions)) &&
         write(L".clip", FormatNamed(font.lfClipPrecision, kClips)) &&
         write(L".quality", FormatNamed(font.lfQuality, kQualities)) &&
         write(L".pitch", FormatNamed(font.lfPitchAndFamily & 3u, kPitches)) &&
         write(L".family", FormatNamed(font.lfPitchAndFamily & 0xF0u, kFamilies)) &&
         write(L".name", OvString(font.lfFaceName));
}
