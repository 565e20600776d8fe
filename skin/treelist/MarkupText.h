#pragma once
// The smallest form of the framework's marked-up text document: tags in
// angle brackets are dropped, "<br>" breaks the line, "&lt;", "&gt;" and
// "&amp;" give their characters; the rest is drawn with DrawText in the
// given format and font.

#include <memory>
#include <string>

#include "platform/mfc/Dc.h"
#include "platform/mfc/String.h"
#include "platform/win32/gdi/LogFont.h"

class COVMarkupTextDocument {
 public:
  COVMarkupTextDocument() = default;
  virtual ~COVMarkupTextDocument() = default;
  // format 0xFFFFFFFF: word-wrapped, left aligned.
  void SetText(const CString& text, unsigned int format, const std::shared_ptr<LOGFONTW>& font);
  void Draw(CDC* dc, const RECT& rect);
  const std::wstring& GetPlainText() const { return m_plain; }

 private:
  std::wstring m_plain;
  unsigned int m_format = 0;
  std::shared_ptr<LOGFONTW> m_font;
};
