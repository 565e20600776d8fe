// A picture bitmap's comment: its text options (the program's caption
// settings), where it sits in the picture, and a new comment taken over.

#include <cwchar>

#include "foundation/OvString.h"
#include "images/BitmapInfo.h"
#include "visuals/pictures/TzBitmap.h"

namespace {

ScrollingTextSettings CaptionSettings(const BitmapTextRenderOptions& o, double fontFactor) {
  ScrollingTextSettings s;
  // The cast drops the fraction: a height of 255 with a factor of 1.3 gives 331.
  s.sizeFactor = static_cast<int>(o.fontHeightTwips * fontFactor);
  s.textColour = o.color;
  std::wcsncpy(s.faceName, o.faceName, 31);
  // wcsncpy writes no terminator when the name has 31 or more characters, so the last element is
  // set here.
  s.faceName[31] = 0;
  s.shadowOn = o.useShadow;
  s.shadowX = o.shadowOffsetX;
  s.shadowY = o.shadowOffsetY;
  s.shadowColour = o.shadowColor;
  s.styleFlags = (o.richEditEffects & 1) != 0 ? 1 : 0;
  s.positionX = o.centerX;
  s.positionY = o.centerY;
  s.boxOn = o.drawRect;
  s.boxColour = o.rectColor;
  s.boxAlpha = o.rectAlpha;
  s.alwaysScroll = o.scrollText;
  s.textBox.left = o.textBox.left;
  s.textBox.top = o.textBox.top;
  s.textBox.right = o.textBox.right;
  s.textBox.bottom = o.textBox.bottom;
  return s;
}

}  // namespace

// Replaces all text options, the position included, so it is called only when a comment first
// appears.
void CTzBitmap::ResetTextOptions(double fontFactor) {
  m_textOptions = CaptionSettings(CRegBitmapTextRenderOptions::GetInstance().m_Options, fontFactor);
}

void CTzBitmap::LayoutComment(int slot) {
  int width = m_geometry.displayWidth, height = m_geometry.displayHeight;
  // If either display side is not yet known, both are taken from the held pixels, so the two
  // always come from the same source.
  if ((width <= 0 || height <= 0) && m_holder[slot]) m_holder[slot]->GetSize(&width, &height);
  CScrollingTextGenerator text;
  text.SetText(m_edits.comment.c_str());
  text.ApplySettings(m_textOptions);
  SScrollingTextBox area;
  // A failed layout keeps the previous comment area.
  if (text.ComputeLayoutRect(width, height, &area) != 0) m_commentArea = area;
}

// The path must still be that of this picture, whatever its case; otherwise, or with null text,
// nothing changes and the result is 0. Empty text is accepted and removes the comment. No pixels
// are loaded again.
int CTzBitmap::SetComment(const std::wstring& path, const wchar_t* text) {
  if (text == nullptr || OvOSAL::OvString(path.c_str()).CompareNoCase(m_path.c_str()) != 0) return 0;
  const std::wstring comment = std::wstring(text).substr(0, 255);
  if (m_edits.comment.empty() && !comment.empty()) {
    // The font follows the held pixels when they are larger than shown.
    int heldWidth = 0;
    if (m_holder[0]) m_holder[0]->GetSize(&heldWidth, nullptr);
    const int shown = m_geometry.displayWidth;
    ResetTextOptions(shown >= 1 && shown < heldWidth ? static_cast<double>(heldWidth) / shown : 1.0);
  }
  m_edits.comment = comment;
  LayoutComment();
  SetModified(1);
  return 1;
}
