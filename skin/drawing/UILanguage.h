#pragma once
// The interface language: the current language code ("de_DE": ISO 639
// language in lower case, ISO 3166 country in upper case, "UK" for Great
// Britain), its Windows language identifier, ANSI code page and character
// set; the language variants of skin and data files ("N_de_DE.ext",
// "N_de.ext", "N_DE.ext"); and the adjustment of skin fonts so that their
// face can show the language's script, with a substitute face found among
// the installed fonts when it cannot.

#include <string>

#include "platform/win32/base/Types.h"
#include "platform/win32/gdi/LogFont.h"

// The locale-code helpers (GetLocaleLanguage, NormalizeLocaleCode,
// GetRuntimeLanguageCode, GetPrimaryLanguage ...) and the code-page table
// are in SkinText.h.

// ---- language state ----------------------------------------------------------

void SetUILanguage(const std::wstring& code);
std::wstring GetUILanguage();
LANGID GetUILangID();
UINT GetUICodePage();
BYTE GetUICharSet();
// The code page's position in the font-signature table (word 0/1, bit
// 0..31); both -1 when the table has none.
void GetUICodePageBit(int* word, int* bit);
// The runtime language name SetUILanguage chose (the host's own locale is
// not switched: character classification here is Unicode throughout).
std::wstring GetUICrtLanguageName();
void SetPreferredFontFace(const wchar_t* face);
std::wstring GetPreferredFontFace();

std::wstring NormalizeLanguageCode(const std::wstring& code);
LANGID LangIdFromCode(const std::wstring& code);
std::wstring CodeFromLangId(LANGID id);

// ---- files ---------------------------------------------------------------------

// A path without folder or root is taken in the program's folder. The
// candidates "N_<code>", "N_<language>", "N_<country>" (folder and
// extension kept) are tried in order; the first that exists replaces path.
bool FindLocalizedFile(std::wstring* path, const std::wstring& code);

// ---- fonts ---------------------------------------------------------------------

// Checks whether the face of font can show codePage (or, with none, the
// language's ANSI code page); when it cannot and adjust is set, a
// substitute installed TrueType face replaces face, italic, pitch and
// family and weight. With adjust the character set is set too. False (font
// unchanged) for an empty face or without a language. Mode 1 passes a
// character set in *codePage instead of a code page. hwnd is unused (the
// screen's fonts are the only ones).
bool CreateSkinFont(HWND hwnd, LOGFONTW* font, bool adjustCharSet, const UINT* codePage, int mode);

// Drops the font cache (tests).
void ClearSkinFontCache();

// The exception of the framework's text layer: one formatted message.
class COVTextException {
 public:
  // printf-style with wide arguments; the message is cut at 511 characters.
  COVTextException(const wchar_t* format, ...);
  virtual ~COVTextException() = default;
  COVTextException(const COVTextException&) = default;
  COVTextException& operator=(const COVTextException&) = default;
  const std::wstring& GetMessage() const { return m_message; }

 private:
  std::wstring m_message;
};
