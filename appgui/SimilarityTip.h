#pragma once
// CKavrelDetailTipWnd: the small framed pop-up that explains a
// music-similarity result: a title line with an icon and the similarity in
// percent (or a remark when there is none), one line per criterion with a
// coloured bar for its percentage, and an optional footer. It fades in on a
// layered window near the mouse pointer and goes away when the pointer moves
// off or a mouse button is released. GUI thread only.
//
// The owner writes similarity, items, footer and content size directly
// before it shows the window; the window draws what it is given.

#include <vector>

#include "platform/mfc/AfxWin.h"

class CKavrelDetailTipWnd : public CWnd {
 public:
  static constexpr UINT_PTR kFadeTimer = 1971;
  static constexpr UINT kFadeTimerMs = 30;
  static constexpr BYTE kStartAlpha = 74;
  static constexpr int kStockIcon = 67;
  static constexpr int kTitleStripBottom = 23;
  static constexpr int kFirstItemTop = 27;
  enum : UINT {
    eStrSimilarity = 59932,   // "Ähnlichkeit: %d%%"
    eStrNoResult = 59933,     // "Leider keine Auswertung vorhanden."
    eStrReference = 59935,    // the title is the reference of the search
  };

  // The icon of the title line, by its index in the system image list;
  // installed by the program's shell-icon code. Without one no icon is drawn.
  using StockIconFn = HICON (*)(int index);
  static void SetStockIconSource(StockIconFn source);

  CKavrelDetailTipWnd();
  ~CKavrelDetailTipWnd() override;

  // Colours of -1 keep their current value; null fonts give the defaults.
  // The window itself is made on the first call only.
  bool Create(CWnd* owner, COLORREF back, COLORREF titleStrip, COLORREF text, COLORREF graphic,
              COLORREF graphicText, const LOGFONTW* titleFont, const LOGFONTW* itemFont);
  void Show(bool show, bool pinned);

  // -1 no result, 0..100 percent, above 100: the reference title of the search.
  int m_nSimilarity;
  std::vector<int> m_percentages;  // one line each; m_texts must be as long
  std::vector<CString> m_texts;
  CString m_strFooter;
  int m_nContentWidth;
  int m_nContentHeight;

  bool IsShown() const { return m_bShown; }
  bool IsCaptured() const { return m_bCaptured; }
  BYTE GetAlpha() const { return m_nAlpha; }
  int GetTitleLineHeight() const { return m_nTitleLineHeight; }
  int GetItemLineHeight() const { return m_nItemLineHeight; }
  COLORREF GetBackColor() const { return m_crBack; }
  COLORREF GetTitleStripColor() const { return m_crTitleStrip; }
  COLORREF GetTextColor() const { return m_crText; }
  COLORREF GetGraphicColor() const { return m_crGraphic; }
  COLORREF GetGraphicTextColor() const { return m_crGraphicText; }
  // The title line's text for the current similarity.
  CString GetTitleText() const;

  // Pure red or green when that channel is strictly the largest of the
  // graphic colour, otherwise pure blue.
  static COLORREF BarColor(COLORREF graphic);
  // Text height plus external leading, made odd, at least 7.
  static int ItemLineHeightFor(int textHeight, int externalLeading);
  // The next fade step: alpha grows by half of itself and ends at 255.
  static BYTE NextAlpha(BYTE alpha, bool& done);
  // Where the window goes for the mouse position (see Show).
  static CPoint TipPosition(CPoint mouse, CSize size, const CRect& desktop, bool pinned);

 protected:
  afx_msg LRESULT OnTipMouseMove(WPARAM, LPARAM);
  afx_msg LRESULT OnTipLButtonUp(WPARAM, LPARAM);
  afx_msg LRESULT OnTipOtherButtonUp(WPARAM, LPARAM);
  afx_msg LRESULT OnTipCaptureChanged(WPARAM, LPARAM);
  afx_msg LRESULT OnTipPaint(WPARAM, LPARAM);
  afx_msg LRESULT OnTipTimer(WPARAM, LPARAM);
  afx_msg LRESULT OnTipEraseBkgnd(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  using SetLayeredFn = BOOL (*)(HWND, COLORREF, BYTE, DWORD);
  bool LayeredAvailable();
  void Paint(CDC& dc);
  void PaintItem(CDC& dc, int index, int top, const CRect& client);

  COLORREF m_crBack;
  COLORREF m_crTitleStrip;
  COLORREF m_crText;
  COLORREF m_crGraphic;
  COLORREF m_crGraphicText;
  CFont* m_pTitleFont;  // owned
  CFont* m_pItemFont;   // owned
  int m_nTitleLineHeight;
  int m_nItemLineHeight;
  bool m_bNotCreated;
  bool m_bShown;
  bool m_bCaptured;
  bool m_bIgnoreNextButtonUp;
  int m_nLayeredState;  // 0 not looked up, 1 available, -1 unavailable
  HMODULE m_hUser32;
  SetLayeredFn m_pfnSetLayered;
  BYTE m_nAlpha;
};
