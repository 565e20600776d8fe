#pragma once
// A caption that stays readable over any picture: the text is laid out as a
// GDI+ path, a soft shadow is made by drawing that path at a fifth of the
// size and stretching it back up (bicubic), and the text is filled on top.
// One renderer per window, created once, used on the GUI thread.

#include <string>

#include "platform/gdiplus/Gdiplus.h"
#include "platform/win32/gdi/GdiTypes.h"

class COutlineTextRenderer {
 public:
  // Alignment flags: bit 1 far, else bit 0 centre (horizontal); bit 3 far,
  // else bit 2 centre (vertical); bit 4 lets the text wrap.
  enum : unsigned {
    eCenter = 0x01, eRight = 0x02, eVCenter = 0x04, eBottom = 0x08, eWrap = 0x10
  };

  COutlineTextRenderer() = default;
  ~COutlineTextRenderer();
  COutlineTextRenderer(const COutlineTextRenderer&) = delete;
  COutlineTextRenderer& operator=(const COutlineTextRenderer&) = delete;

  // (Re)creates the GDI+ objects with their defaults (shadow black with
  // alpha 180, text opaque white, centred both ways) and the house face;
  // true when everything was made.
  bool Create();
  void Release();
  bool IsReady() const { return m_bReady; }

  bool SetFontFamily(const wchar_t* faceName);
  bool SetAlignment(unsigned flags);
  // COLORREF colours (red in the low byte). Without `useShadowColour` the
  // shadow is the text colour less its smallest component.
  bool SetColors(COLORREF text, BYTE textAlpha, BYTE shadowAlpha, COLORREF shadow, bool useShadowColour);
  // Replaces the text only when it differs.
  void SetText(const std::wstring& text);
  const std::wstring& GetText() const { return m_strText; }

  // Draws the text into `rect` (the shadow one pixel up and left). With
  // `bounds` the text path's bounds are returned; a null DC only measures.
  void Draw(HDC dc, float fontSize, const RECT& rect, INT fontStyle, Gdiplus::RectF* bounds);

  // The shadow of a text colour: each component less the smallest one.
  static COLORREF ShadowColourOf(COLORREF text);
  // For tests: the colours (ARGB) and the string format's alignment.
  Gdiplus::ARGB GetTextArgb() const;
  Gdiplus::ARGB GetShadowArgb() const;
  void GetAlignment(INT& horizontal, INT& vertical, INT& formatFlags) const;

 private:
  // The face, else the alternative face; false when neither exists.
  bool MakeFamily(const wchar_t* faceName);

  GpFontFamily* m_pFamily = nullptr;
  GpPen* m_pPen = nullptr;
  GpSolidFill* m_pShadowBrush = nullptr;
  GpSolidFill* m_pTextBrush = nullptr;
  GpStringFormat* m_pFormat = nullptr;
  GpMatrix* m_pShadowMatrix = nullptr;
  std::wstring m_strText;
  bool m_bReady = false;
};
