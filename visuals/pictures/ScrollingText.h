#pragma once
// One line of text written into a 24-bit bottom-up picture frame after
// frame: placed in a box (fractions of the picture, the font shrunk until
// it fits) or centred at a position, and scrolled leftwards as a ticker
// when it is wider than the picture or when asked to.

#include <string>

#include "platform/win32/base/Types.h"
#include "platform/win32/gdi/GdiTypes.h"
#include "platform/win32/gdi/LogFont.h"

// The clock of the tickers in milliseconds (timeGetTime unless replaced;
// null puts it back).
using ScrollingTextClock = DWORD (*)();
ScrollingTextClock SetScrollingTextClock(ScrollingTextClock clock);

// A box as fractions of the picture; all 0 for none.
struct SScrollingTextBox {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool IsEmpty() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  // The pixel rectangle for a picture of that size; false for a box that
  // is not valid (outside 0..1, left not below right or top not below
  // bottom).
  bool ToRect(int width, int height, RECT* rect) const;
};

struct ScrollingTextSettings {
  int sizeFactor = 0;
  COLORREF textColour = 0;
  wchar_t faceName[32] = {};
  int shadowOn = 0, shadowX = 0, shadowY = 0;
  COLORREF shadowColour = 0;
  int styleFlags = 0;  // 1 bold, 2 italic, 4 underline, 8 strike-out
  double positionX = 0.5, positionY = 0.2;
  int boxOn = 0;
  COLORREF boxColour = 0;
  int boxAlpha = 255;
  int alwaysScroll = 0;
  SScrollingTextBox textBox;
  int scrollWhenWider = 0;
};

class CScrollingTextGenerator {
 public:
  CScrollingTextGenerator();
  virtual ~CScrollingTextGenerator();
  CScrollingTextGenerator(const CScrollingTextGenerator&) = delete;
  CScrollingTextGenerator& operator=(const CScrollingTextGenerator&) = delete;

  virtual void SetText(const wchar_t* text);
  // Draws this frame's text into a packed 24-bit picture (header, then the
  // rows), inside the margins.
  virtual void Render(BITMAPINFOHEADER* picture, int width, int height, int marginX, int marginY);
  // The same into bottom-up rows without their header.
  void RenderBits(BYTE* bits, int width, int height, int marginX, int marginY);
  virtual void SetFontHeight(int height);
  virtual void SetSizeFactor(int factor) { m_sizeFactor = factor; }
  virtual void SetTextColor(COLORREF colour) { m_textColour = colour; }
  virtual void SetFaceName(const wchar_t* name);
  virtual void SetShadow(int on, int x, int y, COLORREF colour);
  virtual void SetStyle(int flags);
  virtual int IsScrolling() const { return m_scrolling; }
  virtual void StopScrolling() { m_scrolling = 0; }
  // 1 when the font height changed for the width.
  virtual int UpdateFontSize(int width);
  virtual void PrepareText();
  virtual void ComputeRect(int width, int height);
  // Shades the rectangle of the rows in the box colour by the box alpha.
  virtual void ShadeBox(BYTE* rows, int width, int height, const RECT& rect);

  void ApplySettings(const ScrollingTextSettings& settings);
  void SetOptions(int alwaysScroll, int scrollWhenWider) {
    m_alwaysScroll = alwaysScroll;
    m_scrollWhenWider = scrollWhenWider;
  }
  void SetClockSpeed(int on, int pixelsPerSecond) {
    m_clockSpeedOn = on;
    m_clockSpeed = pixelsPerSecond;
  }
  // Where the text would sit in a picture of that size, as fractions; 0
  // for a size of 0 or less.
  int ComputeLayoutRect(int width, int height, SScrollingTextBox* box);

  const std::wstring& GetDisplayText() const { return m_displayText; }
  const RECT& GetTextRect() const { return m_textRect; }
  UINT GetDrawFlags() const { return m_drawFlags; }
  int GetFontHeight() const { return m_font.lfHeight; }
  int GetScrollOffset() const { return m_offset; }
  // The text's box size (shadow, margin and box included).
  SIZE GetTextBoxSize(const std::wstring& text);

 private:
  HFONT Font();
  SIZE MeasureText(const std::wstring& text);
  void FitFontToRect(int scale, const RECT& rect);
  void ScrollStep(int width);
  void DrawTextIntoBits(BYTE* bits, int width, int height, RECT rect);

  int m_speed = 20;
  int m_offset = 20;
  DWORD m_lastTime = 0;
  int m_pictureWidth = 0;
  std::wstring m_text;
  std::wstring m_displayText;
  int m_displayLength = 0;
  HFONT m_hFont = nullptr;
  int m_fontValid = 0;
  LOGFONTW m_font{};
  COLORREF m_textColour = 0x0028A0FF;
  int m_shadowOn = 1;
  int m_shadowX = 2, m_shadowY = 2;
  COLORREF m_shadowColour = 0;
  int m_sizeFactor = 0;
  UINT m_drawFlags = 0;
  int m_scrolling = 0;
  int m_clockSpeedOn = 0;
  int m_clockSpeed = 25;
  double m_x = 0.5, m_y = 0.2;
  RECT m_textRect{};
  int m_boxOn = 0;
  COLORREF m_boxColour = 0;
  int m_boxAlpha = 255;
  int m_boxMargin = 5;
  int m_scrollWhenWider = 0;
  int m_alwaysScroll = 0;
  SScrollingTextBox m_textBox;
  int m_verticalOffset = 0;
};

// The engine's message renderer (SetVideoMessageRenderer): the text in the
// 168-byte message style, drawn into the frame's bits.
void RenderVideoMessage(const std::wstring& text, const BYTE* style, BYTE* frame, int width, int height);
// The engine's caption renderer (SetVideoCaptionRenderer): the same, giving
// where the text went and 1 while it scrolls.
int RenderVideoCaption(const std::wstring& text, const BYTE* style, BYTE* frame, int width, int height,
                       RECT* placed);
