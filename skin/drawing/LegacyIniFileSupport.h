#pragma once
// COVLegacyIniFileSupport: the skin-ini readers every skinned control and
// dialog inherits. Values are read from (section, key) of an ini file with a
// default file and section per object and a fallback section per call;
// every value goes through a 260-character buffer and longer values are
// cut. An entry that exists with an empty value counts as missing.
//
// Every argument must be non-null (a null one makes the call answer false
// with nothing read); any may be empty. A default value is written in the
// value's own syntax ("255,0,0" for a colour).

#include "platform/win32/base/Types.h"
#include "platform/win32/gdi/LogFont.h"

class COVIniFileReader;

class COVLegacyIniFileSupport {
 public:
  static constexpr int kMaxText = 260;  // buffers, file and section names (259 + terminator)
  static constexpr int kMaxFace = 32;   // LOGFONTW.lfFaceName

  COVLegacyIniFileSupport();
  virtual ~COVLegacyIniFileSupport() = default;

  virtual void SetAuxText(const wchar_t* text);
  // Copies into a caller buffer of at least kMaxText characters.
  virtual void GetAuxText(wchar_t* buffer) const;
  virtual void SetDefaults(const wchar_t* file, const wchar_t* section);
  // out (kMaxText) = prefix immediately followed by the value; no separator
  // is inserted between them.
  virtual bool GetPathValue(wchar_t* out, const wchar_t* prefix, const wchar_t* defaultValue, const wchar_t* key,
                            const wchar_t* section, const wchar_t* file, const wchar_t* fallbackSection);
  // "l, t, r, b": true only when found and four numbers were read; out is set in any case.
  virtual bool GetRectValue(RECT* out, const wchar_t* defaultValue, const wchar_t* key, const wchar_t* section,
                            const wchar_t* file, const wchar_t* fallbackSection);
  // Reads faceKey and specKey; an unusable face (IsFontFaceUsable) is replaced
  // by the fonts under faceKey + ".alternative" / specKey + ".alternative".
  virtual bool GetFontValue(LOGFONTW* out, const wchar_t* faceDefault, const wchar_t* specDefault,
                            const wchar_t* faceKey, const wchar_t* specKey, const wchar_t* section,
                            const wchar_t* file, const wchar_t* fallbackSection);
  // "r, g, b" → RGB(r, g, b) (low bytes); true only when found and three numbers were read.
  virtual bool GetColorValue(COLORREF* out, const wchar_t* defaultValue, const wchar_t* key,
                             const wchar_t* section, const wchar_t* file, const wchar_t* fallbackSection);
  virtual bool GetIntValue(int* out, int defaultInt, const wchar_t* key, const wchar_t* section, const wchar_t* file,
                           const wchar_t* fallbackSection);

  // out has room for kMaxText characters. True when the key delivered at
  // least one character from section or fallback section.
  bool GetString(wchar_t* out, const wchar_t* defaultValue, const wchar_t* key, const wchar_t* section,
                 const wchar_t* file, const wchar_t* fallbackSection);
  // The font read without the alternative fallback. The spec value is
  // "height, weight, italic, underline, nonAntialiased, charset, quality".
  bool ReadFont(LOGFONTW* out, const wchar_t* faceDefault, const wchar_t* specDefault, const wchar_t* faceKey,
                const wchar_t* specKey, const wchar_t* section, const wchar_t* file,
                const wchar_t* fallbackSection);

  // An attached reader answers the lookups instead of the file; not owned.
  void AttachReader(COVIniFileReader* reader) { m_pReader = reader; }

 private:
  // One lookup; the number of characters delivered.
  int Lookup(const wchar_t* file, const wchar_t* section, const wchar_t* key, wchar_t* out);

  wchar_t m_defaultFile[kMaxText];
  wchar_t m_defaultSection[kMaxText];
  wchar_t m_auxText[kMaxText];
  COVIniFileReader* m_pReader = nullptr;
};
