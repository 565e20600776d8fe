#pragma once
// Text services of the skinned framework: locale codes ("de_DE"), the
// interface code page with its font-signature bit and character set, and
// CIniFile, the reader of a skin's "surface.ini" with a fallback skin's copy.

#include <map>
#include <string>
#include <vector>

#include "foundation/OvPath.h"
#include "platform/win32/base/Types.h"
#include "platform/win32/gdi/GdiTypes.h"
#include "platform/win32/gdi/LogFont.h"
#include "platform/win32/nls/Locale.h"

// ---- locale codes --------------------------------------------------------------
// A code is language "_" country. Both parts are empty when there is no "_";
// the country is everything after the first "_".
std::wstring GetLocaleLanguage(const std::wstring& code);
std::wstring GetLocaleCountry(const std::wstring& code);
std::wstring MakeLocaleCode(const std::wstring& language, const std::wstring& country);
// Language lower case, country upper case ("en" has neither and gives "_").
std::wstring NormalizeLocaleCode(const std::wstring& code);
// The three-letter language the C runtime's locale setting takes ("deu"),
// matched exactly (case-sensitive); empty for a code it does not know.
std::wstring GetRuntimeLanguageCode(const std::wstring& code);
// id & 0x3FF; for 0 the primary language of the interface language.
LANGID GetPrimaryLanguage(LANGID id);

// ---- interface code page ---------------------------------------------------------
// Recomputes the interface code page (the language's ANSI code page, else
// its OEM one unless that reads 1; a 0 keeps the previous value), its bit
// in the font-signature table and the character set.
void UpdateInterfaceCodePage(LANGID id);
UINT GetInterfaceCodePage();
// Double-word index (bit / 32) and bit number (bit % 32); -1, -1 when the
// code page is not in the table; 0, 0 before the first update.
void GetInterfaceCodePageBit(int* word, int* bit);
int GetInterfaceCharSet();
// Back to the start state (code page 0, bit 0/0, DEFAULT_CHARSET).
void ResetInterfaceCodePage();
// Where UpdateInterfaceCodePage reads the locale's code pages (null:
// GetLocaleInfoW). Tests give locales the host does not have.
using InterfaceLocaleInfoFn = int (*)(LCID lcid, DWORD type, LPWSTR buffer, int size);
void SetInterfaceLocaleInfoSource(InterfaceLocaleInfoFn source);

// The font-signature table: fsCsb bit (0..63) -> code page, 0 for none.
UINT CodePageOfSignatureBit(int bit);
// The first bit whose entry equals codePage (0 finds the first empty
// entry, bit 9); -1 when none.
int FindCodePageBit(UINT codePage);
// TranslateCharsetInfo(TCI_SRCCODEPAGE / TCI_SRCCHARSET) for the code pages
// with a GDI character set; false when there is none.
bool CharSetOfCodePage(UINT codePage, BYTE* charSet);
bool CodePageOfCharSet(BYTE charSet, UINT* codePage);

// ---- font substitution scan ---------------------------------------------------------
// What the substitute-font search hands to the two enumeration callbacks
// (as their LPARAM): the code-page bit wanted, the wanted font with its
// cache of chosen substitutes (code page -> LOGFONTW), the best score so
// far (8 none, 0 perfect), the full names met in one face scan, and the
// search's own face scan and scoring.
struct COVFontScanState {
  int bitIndex = 0;  // 0..63 in the code-page table
  int word = 0;      // bitIndex / 32
  int bit = 0;       // bitIndex % 32
  LOGFONTW wanted{};
  bool relaxedPitch = false;  // the wanted font's relaxed-pitch flag while scoring
  std::map<UINT, LOGFONTW>* cache = nullptr;
  int bestScore = 8;
  std::vector<std::wstring> seenNames;  // lower case
  BYTE charSet = DEFAULT_CHARSET;       // of the code page being searched
  bool relaxed = false;                 // of the current face scan
  BYTE wantedPitchAndFamily = 0;
  std::wstring preferredFace;
  // The face scan (enumerates one face's styles into EnumFaceStyleProc)
  // and the scoring of a candidate against the wanted font.
  int (*scanFace)(COVFontScanState* state, const wchar_t* face, bool relaxed) = nullptr;
  int (*scoreFont)(const COVFontScanState& state, const LOGFONTW& candidate) = nullptr;
};

// EnumFontFamiliesExW callbacks; lParam is a COVFontScanState*. Non-zero
// goes on enumerating (until the best score reaches 0).
int EnumSubstituteFaceProc(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type, LPARAM lParam);
int EnumFaceStyleProc(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type, LPARAM lParam);

// ---- surface ini ------------------------------------------------------------------
class CIniFile {
 public:
  CIniFile() = default;
  virtual ~CIniFile() = default;

  // Nothing for a null primary; an empty or null fallback keeps the one
  // set before.
  void SetFiles(const wchar_t* primary, const wchar_t* fallback);

  // Up to four decimal integers of the value ("10, 20" -> 10, 20, 0, 0),
  // from the primary file, else the fallback. False with (0, 0, 1, 1) when
  // neither has a non-empty value.
  bool ReadNumbers(const wchar_t* section, const wchar_t* key, int* a, int* b, int* c, int* d);
  // At most 127 characters; the default when neither file has the key.
  void ReadString(const wchar_t* section, const wchar_t* key, const wchar_t* def, wchar_t* out, int size);
  // Font_Height (negated; -11 when absent) and Font_Name ("Arial").
  void ReadFont(const wchar_t* section, LOGFONTW* font);
  // name+attribute, "Btn"+attribute, then [Default] defaultName+attribute.
  bool ReadButtonValue(const wchar_t* section, const wchar_t* name, const wchar_t* attribute,
                       const wchar_t* defaultName, int* a, int* b, int* c, int* d);
  // name+attribute, "STAT"+attribute, then [Default] defaultName+attribute
  // (or "STAT"+attribute without a default name).
  bool ReadStaticValue(const wchar_t* section, const wchar_t* name, const wchar_t* attribute,
                       const wchar_t* defaultName, int* a, int* b, int* c, int* d);
  // One value of one file parsed into four integers; false for an absent
  // or empty value. text receives the raw value.
  bool ReadProfileInts(const wchar_t* section, const wchar_t* key, int* a, int* b, int* c, int* d, wchar_t* text,
                       int size, const wchar_t* file);

  const OvOSAL::OvPath& GetPrimaryFile() const { return m_primary; }
  const OvOSAL::OvPath& GetFallbackFile() const { return m_fallback; }
  bool HasFallback() const { return m_fallbackSet; }

 private:
  OvOSAL::OvPath m_primary;
  OvOSAL::OvPath m_fallback;
  bool m_fallbackSet = false;
};
