#pragma once
// A character format as the control keeps it, and the RTF reader and writer
// over it.

#include <string>
#include <vector>

#include "platform/win32/richedit/RichEdit.h"

namespace sonvera::richedit::detail {

struct Format {
  std::wstring face = L"Arial";
  LONG twips = 160;        // height in twips (1/1440 inch)
  DWORD effects = CFE_AUTOCOLOR | CFE_AUTOBACKCOLOR;  // CFE_ bits
  COLORREF color = 0;      // when not CFE_AUTOCOLOR
  COLORREF back = 0xFFFFFF;  // when not CFE_AUTOBACKCOLOR
  WORD weight = 400;
  BYTE charset = 1;        // DEFAULT_CHARSET
  BYTE pitch = 0;
  LONG offset = 0;
  bool operator==(const Format&) const = default;
};

// Text with one format per character.
struct StyledText {
  std::wstring text;  // paragraphs separated by CR
  std::vector<Format> formats;
};

// A minimal RTF document: font and colour tables, \b \i \ul \strike \fs \cf
// \highlight, \par for each CR, \uN for characters outside ASCII.
std::string WriteRtf(const StyledText& in);
// Reads text and the basic character properties of an RTF document
// (\b \i \ul \ulnone \strike \fs \f \cf \cb \highlight \plain \par \line \tab
// \'hh \uN, font and colour tables); other destinations are skipped. False
// when the bytes are not RTF ("{\rtf" missing) or the groups do not close.
bool ReadRtf(const std::string& bytes, const Format& base, StyledText* out);

}  // namespace sonvera::richedit::detail
