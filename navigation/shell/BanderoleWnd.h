#pragma once
// The guided tour's ribbon: a 150 x 150 layered popup on one corner of the
// main window whose shape is a diagonal band with a short text turned by 45
// degrees and a small close button. Clicks on it step the tour, the wheel
// steps forwards or backwards, the close button ends the tour after a
// question. It follows the main window by subclassing its window procedure.
// At most one per process.

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/Gdi.h"
#include "platform/mfc/Wnd.h"
#include "platform/win32/gdi/GdiTypes.h"

class COV_DIB;
class CJorvoToolTip;

class CBanderoleWnd : public CWnd {
 public:
  enum { kSize = 150, kCloseOffset = 37 };
  enum ERegion { eNone = 0, eClose, eBack, eForward, eBand };
  struct TLine {
    std::wstring text;
    int x = 0;
  };

  static bool ShowRibbon(int corner, CWnd* target, UINT titleId, UINT secondId, const wchar_t* picture,
                         const RECT& margins, COLORREF background, COLORREF text);
  static void SetRibbonAlpha(BYTE alpha, bool show);
  static void DestroyRibbon();
  static void DeleteRibbon();
  // The ribbon of the process; null without one.
  static CBanderoleWnd* GetRibbon();

  // The shapes of a corner in window coordinates (the corner 0 shapes
  // mirrored), and the close button's centre.
  static std::vector<POINT> WindowShape(int corner);
  static std::vector<POINT> BandShape(int corner);
  static POINT ClosePosition(int corner);
  // The window rectangle at a corner of the target's rectangle.
  static RECT PlaceAt(int corner, const RECT& target);

  // Which part of the ribbon a client point is in.
  ERegion HitTest(POINT point) const;
  int GetCorner() const { return m_nCorner; }
  const CString& GetTitle() const { return m_title; }
  const CString& GetSecond() const { return m_second; }
  const std::list<TLine>& GetTitleLines() const { return m_titleLines; }
  bool HasPicture() const { return m_bPictureValid; }
  BYTE GetAlpha() const { return m_nAlpha; }
  bool IsTooltipArmed() const { return m_bTooltipArmed != 0; }
  COLORREF GetBackground() const { return m_background; }
  COLORREF GetTextColour() const { return m_text; }

  // The question of the close button; the program's message box unless set
  // (tests). Answers IDYES or IDNO.
  using Question = int (*)(const wchar_t* text, UINT textId);
  static Question SetQuestion(Question question);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

 private:
  CBanderoleWnd(UINT titleId, UINT secondId, const wchar_t* picture, const RECT& margins);
  ~CBanderoleWnd() override;
  void ComputeRegions();
  void Render();
  void RenderText(HDC dc, const CString& text, std::list<TLine>& lines, int& height, int& width);
  HBITMAP RenderRotated(HDC dc, const std::list<TLine>& lines, int height);
  void Paint(HDC dc);
  void SetAlpha(BYTE alpha);
  void Step(bool forward);
  void OnLeftUp(POINT point);
  void OnMouseMove(POINT point, WPARAM keys);
  static LRESULT CALLBACK TargetProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  WNDPROC m_pOldProc = nullptr;
  HWND m_hTarget = nullptr;
  int m_nCorner = 0;
  BYTE m_bClosing = 0;
  CString m_title, m_second;
  RECT m_rcText{0, 0, 106, 53};
  COLORREF m_background = 0xD6AD84, m_text = 0xFFFFFF;
  COLORREF m_regionFrame = 0, m_bandFrame = 0;
  HBITMAP m_hCloseImage = nullptr;
  std::unique_ptr<COV_DIB> m_pPicture;
  RECT m_pictureMargins{0, 0, 0, 0};
  bool m_bPictureValid = false;
  CRgn m_window, m_band, m_end1, m_end2, m_close, m_back, m_forward;
  std::list<TLine> m_titleLines, m_secondLines;
  int m_nLineHeight = 0, m_nLineSpacing = 0;
  int m_nTitleHeight = 0, m_nTitleWidth = 0, m_nSecondHeight = 0, m_nSecondWidth = 0;
  int m_nCloseOffset = kCloseOffset;
  POINT m_ptClose{0, 0};
  HBITMAP m_hTitle = nullptr, m_hSecond = nullptr;
  BYTE m_bTooltipArmed = 0;
  std::unique_ptr<CJorvoToolTip> m_pTooltip;
  HFONT m_hFont = nullptr;
  BYTE m_nAlpha = 0;
  int m_nWheel = 0;
};
