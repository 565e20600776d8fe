#include "skin/treelist/MarkupText.h"

#include <cwctype>

#include "platform/win32/gdi/WinGdi.h"

void COVMarkupTextDocument::SetText(const CString& text, unsigned int format, const std::shared_ptr<LOGFONTW>& font) {
  const std::wstring source = static_cast<const wchar_t*>(text);
  m_plain.clear();
  for (size_t i = 0; i < source.size(); ++i) {
    if (source[i] == L'<') {
      const size_t end = source.find(L'>', i);
      if (end == std::wstring::npos) break;
      std::wstring tag = source.substr(i + 1, end - i - 1);
      for (wchar_t& c : tag) c = static_cast<wchar_t>(std::towlower(c));
      if (tag == L"br" || tag == L"br/" || tag == L"br /") m_plain += L'\n';
      i = end;
    } else if (source[i] == L'&') {
      static const struct {
        const wchar_t* name;
        wchar_t c;
      } kEntities[] = {{L"&lt;", L'<'}, {L"&gt;", L'>'}, {L"&amp;", L'&'}};
      bool done = false;
      for (const auto& e : kEntities) {
        const std::wstring name = e.name;
        if (source.compare(i, name.size(), name) == 0) {
          m_plain += e.c;
          i += name.size() - 1;
          done = true;
          break;
        }
      }
      if (!done) m_plain += L'&';
    } else {
      m_plain += source[i];
    }
  }
  m_format = format;
  m_font = font;
}

void COVMarkupTextDocument::Draw(CDC* dc, const RECT& rect) {
  if (dc == nullptr || m_plain.empty()) return;
  HDC hdc = dc->GetSafeHdc();
  HFONT font = m_font ? CreateFontIndirectW(m_font.get()) : nullptr;
  HGDIOBJ old = font ? SelectObject(hdc, font) : nullptr;
  const int oldMode = SetBkMode(hdc, TRANSPARENT);
  RECT r = rect;
  const UINT format = m_format == 0xFFFFFFFF ? (DT_WORDBREAK | DT_NOPREFIX) : (m_format | DT_NOPREFIX);
  DrawTextW(hdc, m_plain.c_str(), -1, &r, format);
  SetBkMode(hdc, oldMode);
  if (old) SelectObject(hdc, old);
  if (font) DeleteObject(font);
}
