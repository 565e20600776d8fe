#pragma once
// Shared by the font engine's sources: the Windows face substitutions and
// serialised access to fontconfig and the FreeType library object.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/base/Types.h"

typedef struct FT_LibraryRec_* FT_Library;
typedef struct _FcPattern FcPattern;

namespace sonvera::gdi::text::detail {

// The family that stands in for a Windows face ("Arial" -> "Liberation
// Sans"), or an empty string when the face is not one of the substituted
// ones. Case-insensitive, as Windows face names are.
std::string SubstituteFamily(std::wstring_view face);

// The table's spelling of a substituted face ("arial" -> "Arial"), or an
// empty string when the face is not substituted.
std::wstring CanonicalSubstitutedFace(std::wstring_view face);

// The Windows TrueType faces that stand for an installed family and are
// listed by font enumeration under their Windows name ("Arial", "Tahoma").
// Aliases Windows itself does not enumerate (MS Shell Dlg, System) are not
// in this list; SubstituteFamily still resolves them.
struct ListedSubstitute {
  std::wstring face;
  std::string family;
};
std::vector<ListedSubstitute> ListedSubstitutes();

// The family used when LOGFONTW names no face: chosen by the pitch and
// family byte the way the Windows font mapper does (roman -> the Times New
// Roman substitute, modern or fixed pitch -> the Courier New substitute,
// swiss -> the Arial substitute, anything else -> the GUI font's substitute).
std::string DefaultFamily(BYTE pitchAndFamily);

// The family and style names GDI knows a font by. fontconfig lists the
// typographic family first ("DejaVu Sans") and the legacy one, which is the
// name GDI uses, after it ("DejaVu Sans Condensed"); take the last English
// (or untagged) name, or the first name when none is English.
std::string GdiFamilyName(FcPattern* font);
std::string GdiStyleName(FcPattern* font);

// fontconfig initialised once; its matching calls run under this lock.
std::mutex& FontConfigLock();
bool EnsureFontConfig();

// The process's FreeType library. FT_New_Face/FT_Done_Face run under
// FreeTypeLock(); use of one FT_Face is serialised by its owner.
FT_Library FreeTypeLibrary();
std::mutex& FreeTypeLock();

// The fontconfig language tag that stands for a Windows charset ("ru" for
// RUSSIAN_CHARSET), or nullptr for ANSI/DEFAULT/OEM/SYMBOL and unknown ones.
const char* CharsetLanguage(BYTE charSet);

}  // namespace sonvera::gdi::text::detail
