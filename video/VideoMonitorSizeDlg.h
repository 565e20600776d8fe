#pragma once
// Asks for the custom size of the video monitor's picture area (dialog
// 1062, "Fotoshow-Monitor anpassen..."): width and height, each 80 to 2048,
// with up-down controls. The monitor fills the two values before it opens
// the dialog and takes them back after OK. The skin's layout
// "Dialogs\\VideoMonitorSizeDlg.ini" places and skins its controls below
// the skin's caption bar.

#include "appgui/JorvoDialog.h"

class CVideoMonitorSizeDlg : public CJorvoDlg {
 public:
  static constexpr UINT IDD = 1062;
  static constexpr UINT kEditWidth = 5117, kEditHeight = 4239, kSpinWidth = 1913, kSpinHeight = 1914;
  // The group box "Größe " and the "x" between the fields (ids of their
  // own, so that the layout can place them).
  static constexpr UINT kGroupSize = 1915, kStaticTimes = 1916;
  static constexpr int kMinimum = 80, kMaximum = 2048;

  explicit CVideoMonitorSizeDlg(CWnd* parent);
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\VideoMonitorSizeDlg.ini"; }
  void MapLayoutControls() override;

  int m_width = 0;
  int m_height = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
};
