#pragma once
// Bitmap fonts for skinned captions: a strip of black-on-white glyph
// pictures ("<base>.bmp", else "<base>.png") with a description file
// ("<strip file>.description.txt") giving each glyph's width. Text is drawn
// by blending a text colour over a background colour (or a captured
// background picture) by the darkness of each glyph pixel, scaled to the
// requested height. Also the work area of the monitor nearest a rectangle.

#include <memory>
#include <string>

#include "platform/win32/base/Types.h"
#include "skin/drawing/DCLayer.h"
#include "skin/drawing/DIB.h"

class COVTexFontMapper {
 public:
  COVTexFontMapper();
  virtual ~COVTexFontMapper();
  COVTexFontMapper(const COVTexFontMapper&) = delete;
  COVTexFontMapper& operator=(const COVTexFontMapper&) = delete;

  bool Load(const wchar_t* basePath);
  void SetTextColor(COLORREF color) { m_textColor = color; }
  void SetBackgroundColor(COLORREF color) { m_backgroundColor = color; }
  // Bit 0: the background comes from the captured picture.
  void SetFlags(int flags) { m_flags = flags; }
  bool CaptureBackground(HDC dc, const RECT& rect);
  bool DrawText(HDC dc, int x, int y, const wchar_t* text, int count, int height);

  // round(height / glyph height x width), half away from zero.
  int DrawnWidth(int code, int height) const;
  // The width DrawText gives `count` characters of `text` at `height`.
  int TextWidth(const wchar_t* text, int count, int height) const;
  int GetGlyphWidth(int code) const { return code >= 0 && code < 256 ? m_widths[code] : 0; }
  int GetFirstCode() const { return m_first; }
  int GetLastCode() const { return m_last; }
  int GetGlyphHeight() const { return m_glyphHeight; }
  const COV_DIB* GetGlyph(int code) const { return code >= 0 && code < 256 ? &m_glyphs[code] : nullptr; }
  bool IsLoaded() const { return m_loaded; }

 private:
  bool ReadDescription(const std::wstring& path);
  void DrawGlyph(HDC dc, const COV_DIB& glyph, int left, int top, int width, int height);

  int m_widths[256];
  COV_DIB m_glyphs[256];
  int m_first = 255, m_last = 0;
  int m_glyphHeight = 0;
  COLORREF m_textColor = 0, m_backgroundColor = 0xFFFFFF;
  int m_flags = 0;
  COVDCLayer m_background;
  RECT m_backgroundRect{0, 0, 0, 0};
  bool m_loaded = false;
};

// rcWork of the monitor nearest to rect; the primary screen's work area
// when no monitor answers.
RECT GetMonitorWorkArea(RECT rect);
