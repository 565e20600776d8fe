#include "appgui/MarkupStatic.h"

#include "platform/msxml/XmlDom.h"
#include "skin/treelist/MarkupText.h"

CMarkupStatic::CMarkupStatic() = default;
CMarkupStatic::~CMarkupStatic() = default;

int CMarkupStatic::SetMarkup(const std::wstring& markup) {
  if (!m_document) m_document = std::make_unique<COVMarkupTextDocument>();
  if (m_document->Parse(markup) != 0) return 1;
  m_markup = markup;
  m_laidOutFor = SIZE{-1, -1};
  if (GetSafeHwnd() != nullptr) {
    // The window text is the markup's plain text, read as the drawing reads
    // it: every "&" stands for itself.
    std::wstring literal;
    literal.reserve(markup.size());
    for (wchar_t c : markup) {
      if (c == L'&')
        literal += L"&amp;";
      else
        literal += c;
    }
    sonvera::xml::Document doc;
    std::wstring plain;
    if (doc.LoadXML(literal)) plain = doc.GetFirstChild().GetText();
    COV_Static::SetText(CString(plain.c_str()), true);
  }
  return 0;
}

bool CMarkupStatic::OnDrawText(COV_Sender& sender, COVStaticTextDrawInfo& info) {
  if (!m_document || m_markup.empty()) return COV_Static::OnDrawText(sender, info);
  // The whole client area: the markup brings its own line breaks and sizes.
  const auto size = GetSize();
  if (size.cx != m_laidOutFor.cx || size.cy != m_laidOutFor.cy) {
    // Parsed again, the document lays the text out for the new bounds.
    if (m_laidOutFor.cx >= 0) m_document->Parse(m_markup);
    m_laidOutFor = SIZE{static_cast<LONG>(size.cx), static_cast<LONG>(size.cy)};
  }
  m_document->Draw(info.rc, RECT{0, 0, size.cx, size.cy});
  return true;
}
