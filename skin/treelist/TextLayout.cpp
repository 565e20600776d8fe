#include "skin/treelist/TextLayout.h"

#include "platform/win32/gdi/WinGdi.h"
#include "skin/drawing/TextEffects.h"

namespace markup {

void SimpleFormatter::Format(IRenderTarget* target, const RECT& bounds, const GraphicalEntityPtr& source) {
  if (m_target == nullptr) return;
  m_target->RemoveAllChildren();
  if (!source || source.get() == m_target) return;
  const int width = bounds.right - bounds.left;
  bool first = true, newLine = true;
  int x = 0, lineTop = 0, largestDescent = 0;
  RECT lastLine{0, 0, 0, 0};
  std::shared_ptr<FormattingEntity> block, line;
  for (int i = 0; i < source->GetChildCount(); ++i) {
    const GraphicalEntityPtr item = source->GetChild(i);
    if (!item) continue;
    if (item->IsContainer()) {
      m_target->AddChild(item);
      continue;
    }
    RECT r{0, 0, 0, 0};
    item->Measure(&r, target);
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (item->GetDescent() > largestDescent) largestDescent = item->GetDescent();
    if (width < w + x || item->IsLineBreak()) newLine = true;
    if (first) {
      block = std::make_shared<FormattingEntity>();
      block->SetPosition(0, 0);
      m_target->AddChild(block);
      first = false;
    }
    if (newLine) {
      lineTop += lastLine.bottom - lastLine.top;
      x = 0;
      line = std::make_shared<FormattingEntity>();
      line->SetPosition(0, lineTop);
      block->AddChild(line);
      newLine = false;
    }
    if (!item->IsLineBreak() && (w > 0 || h > 0)) {
      line->AddChild(item);
      AlignLine(*line, target, largestDescent, width, &lastLine);
    }
    x += w;
  }
}

void SimpleFormatter::AlignLine(IGraphicalEntity& line, IRenderTarget* target, int descent, int width,
                                RECT* lineRect) const {
  const int lineTop = line.GetPosition().y;
  RECT m{0, 0, 0, 0};
  line.Measure(&m, target);
  const int total = m.right - m.left, height = m.bottom - m.top;
  int x = 0;
  if (m_horizontal == kAlignCenter)
    x = (width - total) / 2;
  else if (m_horizontal == kAlignRight)
    x = width - total;
  *lineRect = RECT{x, 0, x + total, height};
  for (int i = 0; i < line.GetChildCount(); ++i) {
    const GraphicalEntityPtr e = line.GetChild(i);
    if (!e) continue;
    const RECT b = e->GetBounds();
    const int we = b.right - b.left, he = b.bottom - b.top;
    e->SetPosition(x, lineTop + height - he - (descent - e->GetDescent()));
    x += we;
  }
}

void GDIRenderTarget::FillRect(int left, int top, int right, int bottom, uint8_t red, uint8_t green, uint8_t blue) {
  if (m_dc == nullptr) return;
  HBRUSH brush = CreateSolidBrush(RGB(red, green, blue));
  if (brush == nullptr) return;
  const RECT r{left, top, right, bottom};
  ::FillRect(m_dc, &r, brush);
  DeleteObject(brush);
}

void GDIRenderTarget::DrawText(SIZE* size, const std::wstring& text, const EntityFormat& f, RECT& rect, int* descent,
                               unsigned int flags) {
  if (m_dc == nullptr) {
    if (size) *size = SIZE{0, 0};
    if (descent) *descent = 0;
    return;
  }
  HFONT font = CreateFontW(f.height, f.width, f.escapement, f.orientation, f.weight, f.italic, f.underline, f.strikeOut,
                           f.charSet, f.outPrecision, f.clipPrecision, f.quality, f.pitchAndFamily, f.face.c_str());
  HGDIOBJ old = font ? SelectObject(m_dc, font) : nullptr;
  TEXTMETRICW tm{};
  if (descent) *descent = GetTextMetricsW(m_dc, &tm) ? tm.tmDescent : 0;
  SetBkMode(m_dc, TRANSPARENT);
  const COLORREF color = RGB(f.red, f.green, f.blue);
  if (!m_alpha || (flags & DT_CALCRECT)) {
    SetTextColor(m_dc, color);
    DrawTextW(m_dc, text.c_str(), static_cast<int>(text.size()), &rect, flags | DT_NOPREFIX);
  } else {
    DrawTextWithEffect(m_dc, text.c_str(), rect, font, flags | DT_NOPREFIX, color);
  }
  if (old) SelectObject(m_dc, old);
  if (font) DeleteObject(font);
  if (size) *size = SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace markup
