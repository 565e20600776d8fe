#include "skin/treelist/TextblockMarkup.h"

#include <cwchar>

namespace markup {

namespace {

bool XmlCanCarry(wchar_t c) {
  const unsigned long u = static_cast<unsigned long>(c);
  if (u < 0x20) return u == 0x9 || u == 0xA || u == 0xD;
  if (u >= 0xD800 && u <= 0xDFFF) return false;
  if (u == 0xFFFE || u == 0xFFFF) return false;
  return u <= 0x10FFFF;
}

std::wstring WithoutLineFeedsAndTabs(const std::wstring& s) {
  std::wstring out;
  out.reserve(s.size());
  for (wchar_t c : s)
    if (c != L'\n' && c != L'\t') out += c;
  return out;
}

}  // namespace

std::wstring EscapeMarkupText(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  for (wchar_t c : text) {
    switch (c) {
      case L'<': out += L"&lt;"; break;
      case L'>': out += L"&gt;"; break;
      case L'&': out += L"&amp;"; break;
      case L'"': out += L"&quot;"; break;
      default:
        if (XmlCanCarry(c)) out += c;
        break;
    }
  }
  return out;
}

std::wstring WrapInTextblock(const std::wstring& text, unsigned int flags, const LOGFONTW* font) {
  std::wstring size = L"14";
  std::wstring face = kCorporateFontFace;
  if (font != nullptr) {
    size = std::to_wstring(font->lfHeight);
    face.assign(font->lfFaceName, wcsnlen(font->lfFaceName, LF_FACESIZE));
  }
  std::wstring align;
  if (flags & 0x1)
    align = L"center";
  else if (flags & 0x2)
    align = L"right";
  if (flags & 0x8) align += align.empty() ? L"bottom" : L"|bottom";

  std::wstring doc = L"<textblock fontfamily=\"" + EscapeMarkupText(face) + L"\" fontsize=\"" + size + L"\"";
  if (!align.empty()) doc += L" textalignment=\"" + align + L"\"";
  doc += align.empty() ? L"  " : L" ";
  doc += L" >";
  doc += EscapeMarkupText(text);
  doc += L"</textblock>";
  return doc;
}

std::vector<TextPiece> SplitTextNode(const std::wstring& text) {
  std::vector<TextPiece> pieces;
  if (text.find(L' ') == std::wstring::npos) {
    std::wstring word = text;
    for (wchar_t& c : word)
      if (c == L'\n') c = L' ';
    pieces.push_back({WithoutLineFeedsAndTabs(word), false});
    return pieces;
  }
  size_t start = 0;
  for (;;) {
    const size_t space = text.find(L' ', start);
    if (space == std::wstring::npos) {
      if (start < text.size()) pieces.push_back({WithoutLineFeedsAndTabs(text.substr(start)), false});
      break;
    }
    pieces.push_back({WithoutLineFeedsAndTabs(text.substr(start, space - start)), false});
    pieces.push_back({std::wstring(), true});
    start = space + 1;
  }
  return pieces;
}

}  // namespace markup
