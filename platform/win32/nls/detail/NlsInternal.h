#pragma once
// Shared between the code-page and the locale parts.

#include "platform/win32/base/Types.h"

namespace sonvera::win32::nls {

LANGID SystemLangId();
// The ANSI / OEM code page of a language's default locale; 0 when unknown.
UINT LanguageAnsiCodePage(LANGID lang);
UINT LanguageOemCodePage(LANGID lang);
UINT DefaultAnsiCodePage();
UINT DefaultOemCodePage();
// The ICU locale name ("de_DE") for an LCID that GetLocaleInfoW knows;
// "en_US" otherwise.
const char* IcuLocaleName(LCID lcid);
// True for a locale argument GetLocaleInfoW accepts (defaults resolved).
bool KnownLocale(LCID lcid);
// IcuLocaleName for a known locale, null for one KnownLocale refuses: one
// look-up where a caller needs both.
const char* KnownIcuLocaleName(LCID lcid);

}  // namespace sonvera::win32::nls
