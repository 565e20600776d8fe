#pragma once
// CPaletteComboBox: takes over the painting of an owner-drawn combo box
// (by replacing its window procedure) and lets its owner draw every item,
// in the closed box and in the list, on a skin background colour.

#include "platform/mfc/AfxWin.h"

class IPaletteComboOwner {
 public:
  virtual ~IPaletteComboOwner() = default;
  // `closedBox`: the item is drawn in the closed box rather than the list.
  virtual void DrawPaletteItem(HDC dc, const RECT& rect, int index, bool selected, bool closedBox) = 0;
};

class CPaletteComboBox {
 public:
  // The background colour is `key` of `section` in the file `skinFile` of
  // the active skin's "OVGUI\" folder ("red, green, blue"); black when the
  // file cannot be read.
  CPaletteComboBox(const wchar_t* skinFile, const wchar_t* section, const wchar_t* key);
  ~CPaletteComboBox();
  CPaletteComboBox(const CPaletteComboBox&) = delete;
  CPaletteComboBox& operator=(const CPaletteComboBox&) = delete;

  // Serves `combo` from now on; a combo box served before gets its own
  // procedure back.
  void Attach(HWND combo, IPaletteComboOwner* owner);
  void Detach();

  HWND GetComboBox() const { return m_combo; }
  COLORREF GetBackgroundColor() const { return m_background; }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void Fill(HDC dc, const RECT& rect) const;

  HWND m_combo = nullptr;
  WNDPROC m_previous = nullptr;
  IPaletteComboOwner* m_owner = nullptr;
  COLORREF m_background = RGB(0, 0, 0);
};
