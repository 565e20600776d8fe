#pragma once
// Breaking a flat run of entities into lines (SimpleFormatter) and drawing
// and measuring text with GDI (GDIRenderTarget).
//
// The laid-out tree: the target container holds one block container (made at
// the first text entity, at (0, 0)); the block holds one line container per
// line (at (0, line top)); each line holds its entities. Positions are
// relative to the bounds' top-left corner, which the caller passes as the
// drawing origin.

#include "platform/win32/base/Types.h"
#include "skin/treelist/GraphicalEntities.h"

namespace markup {

enum : int { kAlignLeft = 0, kAlignCenter = 1, kAlignRight = 2 };

class SimpleFormatter : public IFormatter {
 public:
  SimpleFormatter() = default;
  SimpleFormatter(int horizontal, int vertical) : m_horizontal(horizontal), m_vertical(vertical) {}

  // Rebuilds the target's children from the source's run. An entity goes to
  // a new line when it does not fit after the ones before it, or when it is
  // a line break; line breaks and empty entities never enter a line. All
  // entities of a line share one baseline, set by the largest descent of the
  // whole text so far. The vertical alignment is kept and moves nothing.
  void Format(IRenderTarget* target, const RECT& bounds, const GraphicalEntityPtr& source) override;
  void SetTarget(IGraphicalEntity* target) override { m_target = target; }
  void SetHorizontalAlignment(int value) override { m_horizontal = value; }
  void SetVerticalAlignment(int value) override { m_vertical = value; }
  int GetHorizontalAlignment() const override { return m_horizontal; }
  int GetVerticalAlignment() const override { return m_vertical; }

 private:
  void AlignLine(IGraphicalEntity& line, IRenderTarget* target, int descent, int width, RECT* lineRect) const;

  IGraphicalEntity* m_target = nullptr;
  int m_horizontal = kAlignLeft;
  int m_vertical = kAlignLeft;
};

class GDIRenderTarget : public IRenderTarget {
 public:
  // alpha: the surface keeps per-pixel alpha; text is then drawn with the
  // framework's alpha text drawing. Owns neither the DC nor anything else.
  GDIRenderTarget(HDC dc, bool alpha) : m_dc(dc), m_alpha(alpha) {}

  void FillRect(int left, int top, int right, int bottom, uint8_t red, uint8_t green, uint8_t blue) override;
  // A font is made from the format for every call; "&" is shown as written.
  void DrawText(SIZE* size, const std::wstring& text, const EntityFormat& format, RECT& rect, int* descent,
                unsigned int flags) override;
  void DrawPicture(const std::shared_ptr<void>&, int, int) override {}

 private:
  HDC m_dc;
  bool m_alpha;
};

}  // namespace markup
