#pragma once
// COV_StatusBarCtrl: a status bar that skinned dialogs create by type name.
// Skinned, it paints its background and its owner-drawn parts in six fixed
// colours: a sunken frame and an ellipsised single-line text. Otherwise it
// is a plain CStatusBarCtrl.

#include <vector>

#include "platform/mfc/AfxWin.h"
#include "platform/mfc/CommonControls.h"
#include "skin/controls/Static.h"
#include "skin/drawing/ControlBase.h"
#include "skin/drawing/DialogDesigner.h"

enum : int {
  OVSTB_FLAG_SKINNED = 0x2,
};

// Colour indexes.
enum : int {
  OVSTB_COLOR_BACKGROUND = 0,
  OVSTB_COLOR_TEXT = 1,
  OVSTB_COLOR_FACE = 2,
  OVSTB_COLOR_LIGHT = 3,
  OVSTB_COLOR_SHADOW = 4,
  OVSTB_COLOR_DARK = 5,
};

class COV_StatusBarCtrl : public CStatusBarCtrl, public COV_ControlBase, public IOVDesignerControl {
 public:
  COV_StatusBarCtrl();
  ~COV_StatusBarCtrl() override;

  // -1 for an index above 5 (taken as a 16-bit value).
  COLORREF GetColor(int index) const;
  // Set-up by the code that uses the bar. Skinned painting also gives the
  // native background colour 0, so that the parts' gaps show it.
  void SetSkinned(bool on);
  bool IsSkinned() const { return (m_nSkinFlags & OVSTB_FLAG_SKINNED) != 0; }
  bool SetColor(int index, COLORREF color);
  // The text of an owner-drawn part; the part becomes owner-drawn (SBT_OWNERDRAW).
  bool SetPartText(int part, const wchar_t* text);
  CString GetPartText(int part) const;
  void SetTextMargins(int left, int top, int right, int bottom);
  // Statics kept for the code that uses the bar; not deleted by it.
  CTypedPtrArray<CPtrArray, COV_Static*>& GetStatics() { return m_statics; }

  void DrawItem(LPDRAWITEMSTRUCT drawItem) override;

  // Dialog designer ("COV_StatusBarCtrl").
  CWnd* GetDesignerWnd() override { return this; }
  bool ApplyDesignerTemplate(CWnd* parent, int id, COVTemplateRecord* record,
                             const COVDesignerApplyInfo& info) override;
  static bool RegisterWithDesigner();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Fill(HDC dc, const RECT& r, int colorIndex) const;

  int m_nSkinFlags = 0;
  CTypedPtrArray<CPtrArray, COV_Static*> m_statics;
  std::vector<CString> m_texts{CString()};
  COLORREF m_colors[6] = {0x808080, 0x000000, 0xC0C0C0, 0xFFFFFF, 0x404040, 0x000000};
  int m_margins[4] = {4, 0, 5, 2};
};
