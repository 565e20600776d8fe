#pragma once
// Makes one window layered and gives it a constant alpha: the dialog base
// and the main window fade their windows through it. The layering call is
// looked up by name in "user32.dll" on first use, as systems without it
// exist; there the alpha is only stored.

#include "platform/win32/base/Types.h"

class CTransparentWnd {
 public:
  CTransparentWnd() = default;
  // Ends the object only: the window keeps its extended style.
  ~CTransparentWnd() = default;
  CTransparentWnd(const CTransparentWnd&) = delete;
  CTransparentWnd& operator=(const CTransparentWnd&) = delete;

  // Clears WS_EX_LAYERED of the window set before, stores the new one and
  // adds WS_EX_LAYERED to it (nothing for null).
  void SetWindow(HWND window);
  HWND GetWindow() const { return m_hWnd; }
  // Stores the alpha and applies it.
  void SetAlpha(BYTE alpha);
  BYTE GetAlpha() const { return m_nAlpha; }
  COLORREF GetColourKey() const { return m_colourKey; }
  // Hands the stored colour key and alpha to the layering call (LWA_ALPHA)
  // when the system has it.
  void Apply();

  // Whether "SetLayeredWindowAttributes" is found in "user32.dll"; looked
  // up once per process.
  static bool IsLayeringSupported();

  // For tests: the lookup's result as a system without the call would
  // give it (false), or looked up anew (true).
  static void ResetLayeringLookupForTesting(bool lookUp);

 private:
  HWND m_hWnd = nullptr;
  COLORREF m_colourKey = 0xFFFFFF;
  BYTE m_nAlpha = 255;
};
