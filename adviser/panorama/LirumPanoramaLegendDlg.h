#pragma once
// The legend over the 3D collection view: the colour axis's name, a strip
// with the colours the view gives that axis from its lower end (left) to
// its upper end (right), and the labels of both ends under the strip. The
// legend owns the view's palette list; the host dialog tells it the
// palette and the colour axis in use whenever the axes are applied.
//
// Its choices (the five axis combo boxes, the palette, the song-size and
// background faders, the view-kind buttons and the reset) lie on a panel
// of their own in the view's bottom left corner, so that the legend's strip
// keeps its small place at the top. The legend decides nothing: every
// change goes to its `ILirumPanoramaDataExchange` listeners (the host),
// which set the controls back through the operations below.

#include <string>
#include <vector>

#include "adviser/panorama/LirumPanoramaPaletteList.h"
#include "appgui/JorvoDialog.h"
#include "appgui/PaletteCombo.h"
#include "foundation/ListenerAccu.h"
#include "skin/controls/ComboBox.h"
#include "skin/controls/Fader.h"
#include "skin/controls/Static.h"
#include "skin/controls/UniButton.h"
#include "skin/drawing/DialogDesigner.h"

class CEffPal;
class ILirumPanoramaDataType;
class CLirumPanoramaDataDefinition;
class CLirumPanoramaLegendDlg;

// What the legend's choices tell the host.
class ILirumPanoramaDataExchange {
 public:
  virtual ~ILirumPanoramaDataExchange() = default;
  virtual void OnPaletteChanged(CComboBox* combo) = 0;
  // 1 blob view, 0 galaxy view.
  virtual void OnRendererChanged(int choice) = 0;
  virtual void OnAxisXChanged(COV_ComboBox* combo) = 0;
  virtual void OnAxisYChanged(COV_ComboBox* combo) = 0;
  virtual void OnAxisZChanged(COV_ComboBox* combo) = 0;
  virtual void OnColourAxisChanged(COV_ComboBox* combo) = 0;
  virtual void OnSizeAxisChanged(COV_ComboBox* combo) = 0;
  // 0 to 1.
  virtual void OnBackgroundChanged(float value) = 0;
  // 1 to 6.
  virtual void OnSongSizeChanged(float value) = 0;
  virtual void OnResetToDefaults() = 0;
};

// The panel that holds the legend's choosing controls (the legend owns
// the controls; the panel lays them out and hands their notices on).
class CLirumPanoramaLegendChoicesDlg : public CJorvoDlg {
 public:
  static constexpr UINT IDD = 2031;
  explicit CLirumPanoramaLegendChoicesDlg(CLirumPanoramaLegendDlg& legend) : CJorvoDlg(IDD, nullptr), m_legend(legend) {}
  ~CLirumPanoramaLegendChoicesDlg() override;
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\LirumPanoramaLegendChoicesDlg.ini"; }
  void MapLayoutControls() override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  CLirumPanoramaLegendDlg& m_legend;
};

class CLirumPanoramaLegendDlg : public CJorvoDlg,
                                public COV_StaticListener,
                                public IPaletteComboOwner,
                                public CListenerAccu<ILirumPanoramaDataExchange> {
 public:
  static constexpr UINT IDD = 2025;
  static constexpr UINT kTitleId = 6912, kStripId = 6913, kAxisId = 6897, kMinId = 6898, kMaxId = 6899,
                       kBorderId = 6900;
  // The choices.
  static constexpr UINT kXAxisLabelId = 6910, kYAxisLabelId = 2024, kZAxisLabelId = 6911, kSizeLabelId = 6896;
  static constexpr UINT kXAxisId = 6909, kYAxisId = 6908, kZAxisId = 6907, kSizeId = 6895, kColourId = 6889,
                        kPaletteId = 6903;
  static constexpr UINT kSongSizeId = 1773, kBackgroundId = 1772;
  static constexpr UINT kResetId = 6885, kBlobsId = 7237, kGalaxyId = 7238;

  explicit CLirumPanoramaLegendDlg(CWnd* parent = nullptr);
  ~CLirumPanoramaLegendDlg() override;

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\LirumPanoramaLegendDlg.ini"; }
  void MapLayoutControls() override;
  bool OnInitDone() override;

  CLirumPanoramaPaletteList& GetPaletteList() { return m_palettes; }

  // ---- The choices ----
  void AddDataListener(ILirumPanoramaDataExchange* l) { CListenerAccu<ILirumPanoramaDataExchange>::AddListener(l); }
  void RemoveDataListener(ILirumPanoramaDataExchange* l) {
    CListenerAccu<ILirumPanoramaDataExchange>::RemoveListener(l);
  }
  // Makes the panel of the choices as a child of `parent` (hidden until
  // the legend shows it with `ShowChoices`).
  bool CreateChoices(CWnd* parent);
  CLirumPanoramaLegendChoicesDlg& GetChoices() { return m_choices; }
  void ShowChoices(bool show);
  // Slot 0 X, 1 Y, 2 Z, 3 size, 4 colour; null for another slot.
  COV_ComboBox* GetAxisCombo(int slot);
  // The palette combo: an owner-drawn drop-down list whose rows are the
  // palettes' preview strips (the wide strips in the list, the narrow one
  // in the closed box), each entry's text the palette's name.
  CComboBox& GetPaletteCombo() { return m_paletteCombo; }
  CPaletteComboBox& GetPaletteComboPainter() { return m_palettePainter; }
  // The inset of the closed box's narrow strip (room for the drop mark).
  static constexpr int kNarrowInset = 17;
  // ---- IPaletteComboOwner ----
  void DrawPaletteItem(HDC dc, const RECT& rect, int index, bool selected, bool closedBox) override;
  COV_Fader& GetSongSizeFader() { return m_songSize; }
  COV_Fader& GetBackgroundFader() { return m_background; }
  COV_UniButton& GetResetButton() { return m_reset; }
  COV_UniButton& GetBlobsButton() { return m_blobs; }
  COV_UniButton& GetGalaxyButton() { return m_galaxy; }
  // Empties the slot's combo and adds the name of every axis type of
  // `all`, its index in the list as item data; nothing for another slot.
  void FillAxisCombo(int slot, const CLirumPanoramaDataDefinition* all);
  // Selects the entry named as the type in that slot of `current` (exact
  // match); the selection stays when no entry has that name.
  void SelectAxis(int slot, const CLirumPanoramaDataDefinition* current);
  // Fader at value x 100; the listeners hear the value.
  void SetBackgroundValue(float value);
  void SetSongSize(float value);
  // Selects the palette entry (filling the combo first) and tells the listeners.
  void SelectPalette(int index);
  // 0 checks "Galaxy-Ansicht", 1 "Blob-Ansicht" (the other unchecked).
  void SetViewKindButtons(int kind);
  // The palette combo: one entry per loaded palette, its name; the strips
  // are made for the combo's width when the list is built.
  void FillPaletteCombo(int selection);

  // The notices of the choices' controls (the panel hands them on).
  bool OnChoiceCommand(UINT id, UINT code);
  void OnChoiceScroll(HWND from);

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

  friend class CLirumPanoramaLegendChoicesDlg;
  void MapChoiceControls(CLirumPanoramaLegendChoicesDlg& panel);
  void InitChoices();
  // The layout's "IDC_LVL_PALETTE" is made here, not by the layout engine.
  class CPaletteComboCreator : public COV_BeautyDialogDesignerListener {
   public:
    explicit CPaletteComboCreator(CLirumPanoramaLegendDlg& legend) : m_legend(legend) {}
    void OnCreateUnknownControl(COV_Sender*, const std::wstring& name, const RECT& rect, BYTE, CWnd** window) override;
    void OnDestroyUnknownControl(COV_Sender*, const std::wstring& name, const RECT&, BYTE) override;

   private:
    CLirumPanoramaLegendDlg& m_legend;
  };
  // The panel hands the palette combo's owner-draw messages here.
  bool OnPaletteDrawMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

  CLirumPanoramaPaletteList m_palettes;
  CLirumPanoramaLegendChoicesDlg m_choices{*this};
  COV_Static m_xLabel, m_yLabel, m_zLabel, m_sizeLabel;
  COV_ComboBox m_axisCombos[5];
  CComboBox m_paletteCombo;
  CPaletteComboBox m_palettePainter{L"TLirumPanoramaVisualization.ini", L"OV_DLG_VISION_LEGEND", L"backgroundColor"};
  CPaletteComboCreator m_paletteCreator{*this};
  COV_Fader m_songSize, m_background;
  COV_UniButton m_reset, m_blobs, m_galaxy;
  CEffPal* m_pPalette = nullptr;
  std::wstring m_strAxis, m_strMin, m_strMax;
  COV_Static m_border, m_title, m_strip, m_axis, m_min, m_max;
};
