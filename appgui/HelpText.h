#pragma once
// CStaticTopTextWnd: the pop-up of a "more information" text, a framed,
// multi-line text window beside the mouse pointer. It takes the mouse while
// shown and hides on any click, on losing the mouse, and in auto-hide mode
// when the pointer crosses its edge or leaves a hot rectangle (or after
// five seconds).

#include <string>
#include <vector>

#include "platform/mfc/AfxWin.h"

class CStaticTopTextWnd : public CWnd {
 public:
  CStaticTopTextWnd();
  ~CStaticTopTextWnd() override;

  // Colours of -1 keep the current ones; a null font is height 14,
  // DEFAULT_CHARSET, "Sans Serif". The window is made the first time only.
  bool Create(CWnd* owner, COLORREF back, COLORREF text, const LOGFONTW* font, bool autoHide);
  // Lays the text out; false for a null or empty text.
  bool SetText(const wchar_t* text);
  void Show(bool show, const RECT* hotRect);

  bool IsShown() const { return m_shown; }
  bool IsCreated() const { return !m_notCreated; }
  const std::vector<std::wstring>& GetLines() const { return m_lines; }
  SIZE GetWindowSize() const { return SIZE{m_width, m_height}; }
  int GetLineStep() const { return m_lineStep; }

  // The lines of a help text: split at line feeds, carriage returns
  // dropped, composed, each tab eight blanks.
  static std::vector<std::wstring> SplitLines(const std::wstring& text);
  // The window's top-left corner for the pointer at `mouse`: (2, 18) below
  // right of it, above and to the left where it would reach the bottom or
  // the right edge of `desktop`.
  static POINT PlaceBesidePointer(POINT mouse, SIZE size, const RECT& desktop);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Paint(HDC dc);
  void OnMouseMove(POINT client);

  COLORREF m_back;
  COLORREF m_text;
  HFONT m_font = nullptr;
  bool m_notCreated = true;
  bool m_shown = false;
  bool m_autoHide = false;
  bool m_cursorStartedOutside = false;
  std::vector<std::wstring> m_lines;
  int m_fontLineHeight = 0;
  int m_measuredLineHeight = 0;
  int m_lineStep = 0;
  int m_width = 10;
  int m_height = 10;
  RECT m_hot{0, 0, 0, 0};
  CWnd* m_owner = nullptr;
};
