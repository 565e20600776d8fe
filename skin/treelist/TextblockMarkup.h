#pragma once
// The textblock markup as the framework writes it and cuts its texts:
// plain text wrapped into a "textblock" document, and the rule by which the
// text of a text node becomes words and spaces.

#include <string>
#include <vector>

#include "platform/win32/gdi/LogFont.h"

namespace markup {

// The face the wrapper names when it is given no font.
inline constexpr const wchar_t* kCorporateFontFace = L"Arial";

// "<textblock fontfamily=".." fontsize=".." [textalignment=".."] >text</textblock>".
// Size: the font's height ("14" without a font); face: the font's face
// (the corporate face without one). Alignment from the DrawText flags: 0x1
// "center", else 0x2 "right"; 0x8 adds "bottom" (after a "|"). The text and
// the face are escaped ("<", ">", "&", '"'), and characters XML cannot carry
// are left out, so the document is always well-formed and shows the text
// exactly as given.
std::wstring WrapInTextblock(const std::wstring& text, unsigned int flags, const LOGFONTW* font);

// Escapes "<", ">", "&" and '"' as references and drops characters that XML
// 1.0 cannot carry (controls other than tab, line feed and carriage return,
// U+FFFE, U+FFFF, surrogates, values past U+10FFFF).
std::wstring EscapeMarkupText(const std::wstring& text);

struct TextPiece {
  std::wstring text;   // empty for a space
  bool space = false;
};

// A text with spaces is cut at every space: every piece before a space (an
// empty one too) is a word followed by a space, the piece after the last
// space a word when it is not empty; words lose their line feeds and tabs.
// A text without spaces is one word whose line feeds become spaces and whose
// tabs are dropped.
std::vector<TextPiece> SplitTextNode(const std::wstring& text);

}  // namespace markup
