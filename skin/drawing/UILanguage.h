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

// ---- code helpers ----------------------------------------------------------

std::wstring JoinLanguageCode(const std::wstring& language, const std::wstring& country);
// Language part lower case, country part upper case.
std::wstring CanonicalLanguageCode(const std::wstring& code);
std::wstring LanguagePart(const std::wstring& code);  // before the first "_"
std::wstring CountryPart(const std::wstring& code);   // after the first "_"
// The runtime library's language name ("deu" for "de_DE"); empty when unknown.
std::wstring CrtLanguageName(const std::wstring& code);
// id & 0x3FF; for 0 that of the current interface language.
LANGID PrimaryLangId(LANGID id);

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

// The position (0..63) of a code page in the font-signature table; -1 when absent.
int CodePageSignatureBit(UINT codePage);
// The LOGFONTW character set of a code page; DEFAULT_CHARSET when unknown.
BYTE CharSetFromCodePage(UINT codePage);
UINT CodePageFromCharSet(BYTE charSet);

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
