#pragma once
// The two axis label strips of the 3D collection view: a strip along the
// bottom for the horizontal axis and one along the left edge for the
// vertical axis. Each shows the name of the axis's field and the labels
// of its two ends; the host dialog places them, shows them with its
// coordinates setting ("CoordDlg") and fills their texts whenever an axis
// changes. The Y strip draws its texts turned a quarter turn, reading
// from bottom to top.

#include <string>

#include "adviser/panorama/LirumPanoramaTour.h"
#include "appgui/JorvoDialog.h"
#include "skin/controls/Static.h"

// What the two strips share: five skinned labels bound by layout name.
// The strip places the labels' texts itself (the layout's look gives font,
// colour and ground): the axis name centred, the lower end's label at the
// strip's start, the upper end's at its end, upright on the Y strip.
class CLirumPanoramaCoordDlgBase : public CJorvoDlg, public COV_StaticListener, public ILirumPanoramaTourTargets {
 public:
  // Layout names and control ids of one strip, in binding order, and the
  // strip's guided-tour element.
  struct Names {
    UINT templateId;
    const wchar_t* layoutFile;
    const wchar_t* tourElement;
    const wchar_t* border;
    UINT borderId;
    const wchar_t* axis;
    UINT axisId;
    const wchar_t* aspect;
    UINT aspectId;
    const wchar_t* minimum;
    UINT minimumId;
    const wchar_t* maximum;
    UINT maximumId;
  };

  CLirumPanoramaCoordDlgBase(const Names& names, CWnd* parent);
  ~CLirumPanoramaCoordDlgBase() override;

  UINT GetTemplateId() const { return m_names.templateId; }
  const wchar_t* GetLayoutFile() const { return m_names.layoutFile; }
  const wchar_t* GetLayoutFileName() const override { return m_names.layoutFile; }
  void MapLayoutControls() override;

  // Sets the axis name and the labels of its lower and upper end and
  // redraws the strip at once. The aspect label keeps its layout text.
  void SetAxisTexts(const std::wstring& axisText, const std::wstring& minText, const std::wstring& maxText);

  // The labels draw on a flat ground of the look's colour, so that a
  // label the layout stretches shows no picture made at its first size.
  // Joins the guided tour; leaves it before the window goes.
  bool OnInitDone() override;
  bool OnBeforeDestroy() override;

  // ---- ILirumPanoramaTourTargets: the strip under its element name ----
  void RegisterTourTargets() override;

  // ---- COV_StaticListener ----
  void OnStaticDrawn(COV_Sender&, CDC*) override {}
  bool OnStaticDrawText(COV_Sender& sender, COVStaticTextDrawInfo& info) override;
  void OnStaticButtonDown(COV_Sender&, UINT, POINT*) override {}
  void OnStaticButtonUp(COV_Sender&, UINT, POINT*) override {}
  void OnStaticDoubleClick(COV_Sender&, UINT, POINT*) override {}
  void OnStaticMouseMove(COV_Sender&, POINT*) override {}

  // Where along the strip a label's text goes.
  enum class Along { kStart, kMiddle, kEnd };
  // The start of a text's baseline for a text `length` long with glyphs
  // rising `ascent` above and reaching `descent` below it, placed inside
  // `rect`: flat, or upright (turned a quarter turn counter-clockwise,
  // reading upwards, so that its start lies at the bottom).
  static POINT TextOrigin(const RECT& rect, int length, int ascent, int descent, Along along, bool upright);

  COV_Static& AxisLabel() { return m_axis; }
  COV_Static& AspectLabel() { return m_aspect; }
  COV_Static& MinLabel() { return m_min; }
  COV_Static& MaxLabel() { return m_max; }

 protected:
  Along AlongOf(UINT id) const;
  bool m_bUpright = false;
  const Names& m_names;
  COV_Static m_axis, m_aspect, m_min, m_max, m_border;
};

class CLirumPanoramaCoordXDlg : public CLirumPanoramaCoordDlgBase {
 public:
  static constexpr UINT IDD = 2203;
  explicit CLirumPanoramaCoordXDlg(CWnd* parent = nullptr);
};

class CLirumPanoramaCoordYDlg : public CLirumPanoramaCoordDlgBase {
 public:
  static constexpr UINT IDD = 2204;
  explicit CLirumPanoramaCoordYDlg(CWnd* parent = nullptr);

  // The axis, minimum, maximum and aspect labels read upwards.
  bool OnInitDone() override;
};
