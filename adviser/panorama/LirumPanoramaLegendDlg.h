#pragma once
// The legend over the 3D collection view: the colour axis's name, a strip
// with the colours the view gives that axis from its lower end (left) to
// its upper end (right), and the labels of both ends under the strip. The
// legend owns the view's palette list; the host dialog tells it the
// palette and the colour axis in use whenever the axes are applied.

#include <string>
#include <vector>

#include "adviser/panorama/LirumPanoramaPaletteList.h"
#include "appgui/JorvoDialog.h"
#include "skin/controls/Static.h"

class CEffPal;
class ILirumPanoramaDataType;

class CLirumPanoramaLegendDlg : public CJorvoDlg, public COV_StaticListener {
 public:
  static constexpr UINT IDD = 2025;
  static constexpr UINT kTitleId = 6912, kStripId = 6913, kAxisId = 6897, kMinId = 6898, kMaxId = 6899,
                       kBorderId = 6900;

  explicit CLirumPanoramaLegendDlg(CWnd* parent = nullptr);
  ~CLirumPanoramaLegendDlg() override;

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\LirumPanoramaLegendDlg.ini"; }
  void MapLayoutControls() override;
  bool OnInitDone() override;

  CLirumPanoramaPaletteList& GetPaletteList() { return m_palettes; }

  // The colours along the strip run through `palette` (the view's own
  // ramp without one); the texts are those of the colour axis `type`
  // (empty without a type). Redraws at once when the legend is shown.
  void SetLegend(CEffPal* palette, const ILirumPanoramaDataType* type);
  CEffPal* GetPalette() const { return m_pPalette; }
  const std::wstring& GetAxisText() const { return m_strAxis; }
  const std::wstring& GetMinText() const { return m_strMin; }
  const std::wstring& GetMaxText() const { return m_strMax; }

  // The colours (0xRRGGBB) of a strip `width` columns wide: column 0 the
  // axis's lower end (-1), the last its upper end (+1), the view's colour
  // of the value in between for each column.
  static std::vector<unsigned> StripColours(const CEffPal* palette, int width);

  COV_Static& StripLabel() { return m_strip; }
  COV_Static& AxisLabel() { return m_axis; }
  COV_Static& MinLabel() { return m_min; }
  COV_Static& MaxLabel() { return m_max; }

  // ---- COV_StaticListener ----
  void OnStaticDrawn(COV_Sender& sender, CDC* dc) override;
  // The axis name and the upper end's label end at their label's right.
  bool OnStaticDrawText(COV_Sender& sender, COVStaticTextDrawInfo& info) override;
  void OnStaticButtonDown(COV_Sender&, UINT, POINT*) override {}
  void OnStaticButtonUp(COV_Sender&, UINT, POINT*) override {}
  void OnStaticDoubleClick(COV_Sender&, UINT, POINT*) override {}
  void OnStaticMouseMove(COV_Sender&, POINT*) override {}

 private:
  void RefreshTexts();

  CLirumPanoramaPaletteList m_palettes;
  CEffPal* m_pPalette = nullptr;
  std::wstring m_strAxis, m_strMin, m_strMax;
  COV_Static m_border, m_title, m_strip, m_axis, m_min, m_max;
};
