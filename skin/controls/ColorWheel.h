#pragma once
// COV_ColorWheel: a hue-saturation wheel at a fixed value (brightness).
// The angle gives the hue (red at the top, 90 to the left, 180 at the
// bottom, 270 to the right), the distance from the centre the saturation.
// A reticle marks the chosen colour and a line leads to it from the
// centre. The reticle is dragged with the mouse; the wheel zooms into the
// low saturations or, with Ctrl or Shift, moves the reticle along its
// radius or around the hue circle; a double click toggles between the
// chosen colour and the centre.
//
// Positions are normalised: x = (px - W/2) / W to the right, y = (H/2 - py) / H
// upwards, the rim at 0.5; "percent" coordinates are these times 200.

#include <memory>

#include "foundation/ListenerAccu.h"
#include "skin/controls/MemoryRCDrawer.h"
#include "skin/controls/SimpleControl.h"
#include "skin/drawing/DIB.h"
#include "skin/drawing/DialogDesigner.h"
#include "skin/drawing/TemplateClasses.h"

enum : unsigned {
  OVCW_FLG_MOUSE_WHEEL_Y_INCREASE = 0x1,
  OVCW_FLG_MOUSE_WHEEL_LINEAR_VALUE_ADAPTION = 0x2,
  OVCW_FLG_ANTIALIASED_BACKGROUND = 0x4,
  OVCW_FLG_MOUSE_WHEEL_HUE_VALUE_ADAPTION = 0x8,
  OVCW_FLG_MARK_FUNDAMENTAL_COLORS = 0x10,
};

enum : unsigned {
  OVCW_OPT_CREATE = 0x1,
  OVCW_OPT_SUBCLASS = 0x2,
  OVCW_OPT_INIT = 0x4,
  OVCW_OPT_MOVEWINDOW = 0x8,
  OVCW_OPT_RETICLE_GRAPHICS = 0x10,
  OVCW_OPT_BACKGROUND_COLOR = 0x20,
  OVCW_OPT_LINE_COLOR = 0x40,
  OVCW_OPT_RETICLE_OFFSET = 0x80,
  OVCW_OPT_SET_L_VALUE = 0x100,
};

enum : DWORD { OVCW_EV_CHANGED = 0x2, OVCW_EV_CHANGING = 0x4, OVCW_EV_ZOOM = 0x8 };

// The mouse-wheel message a parent forwards: wParam the delta, lParam the key state.
enum : UINT { OV_MSG_FORWARDED_MOUSEWHEEL = 0x4E0 };

class COV_ColorWheelListener : public COV_Listener {
 public:
  virtual void OnColorChanging(COV_Sender& sender) = 0;
  virtual void OnColorChanged(COV_Sender& sender) = 0;
  virtual void OnZoomChanged(COV_Sender& sender) = 0;
};

class COV_ColorWheelListenerAccu : public COV_ListenerAccuT<COV_ColorWheelListener> {
 public:
  void FireColorChanging(COV_Sender& s) {
    FireVoid(OVCW_EV_CHANGING, [&](COV_ColorWheelListener* l) { l->OnColorChanging(s); });
  }
  void FireColorChanged(COV_Sender& s) {
    FireVoid(OVCW_EV_CHANGED, [&](COV_ColorWheelListener* l) { l->OnColorChanged(s); });
  }
  void FireZoomChanged(COV_Sender& s) {
    FireVoid(OVCW_EV_ZOOM, [&](COV_ColorWheelListener* l) { l->OnZoomChanged(s); });
  }
};

struct COVFloatPoint {
  float x = 0, y = 0;
};

// The colour of the wheel at hue (degrees), saturation and value (0..1):
// the hexcone conversion, each channel clamped to 0..1 before scaling.
COLORREF OVColorWheelHsvToRgb(double hue, double saturation, double value);

class COV_ColorWheel : public COVMemoryRCDrawer<COV_SimpleControl>,
                       public COV_ColorWheelListenerAccu,
                       public IOVDesignerControl {
  DECLARE_DYNAMIC(COV_ColorWheel)

 public:
  using DrawerBase = COVMemoryRCDrawer<COV_SimpleControl>;

  COV_ColorWheel();
  ~COV_ColorWheel() override;

  static bool RegisterWithDesigner();

  bool AddWheelListener(COV_ColorWheelListener* l, DWORD mask) { return COV_ColorWheelListenerAccu::AddListener(l, mask); }
  void RemoveWheelListener(COV_ColorWheelListener* l) { COV_ColorWheelListenerAccu::RemoveListener(l); }

  BOOL CreateFromTemplate(CWnd* parent, int id, const COVColorWheelTemplate* record, const RECT& rect, DWORD style);
  void SetReticleGraphic(const COV_DIBBase* bitmap, const RECT& source);
  // Hue in degrees, saturation in percent of the rim (divided by the zoom).
  void GetHueSaturation(float* hue, float* saturation) const;
  bool SetHueSaturation(float hue, float saturation);
  void Refresh(BOOL erase);
  void MarkInitialised();

  void SetWheelFlags(unsigned flags) { m_flags = flags; }
  unsigned GetWheelFlags() const { return m_flags; }
  void SetBackgroundColor(COLORREF c) { m_background = c, m_bitmapValid = false; }
  void SetLineColor(COLORREF c) { m_lineColor = c, m_bitmapValid = false; }
  void SetReticleOffset(int offset) { m_reticleOffset = offset; }
  void SetValue(float value);
  float GetValue() const { return m_value; }
  float GetZoom() const { return m_zoom; }
  int GetMode() const { return m_mode; }
  COVFloatPoint GetReticlePosition() const { return m_position; }
  COVFloatPoint GetReticleCentre() const;
  SIZE GetReticleSize() const;
  SIZE GetWheelSize() const { return SIZE{m_width, m_height}; }
  const COV_DIB& GetWheelBitmap();

  // Draws the wheel, the reticle and the centre line into dc (the client's top-left at 0, 0).
  void DrawToDC(CDC* dc);

  // Drawer.
  void Render(int reserved) override;
  void OnRoutedMouse(OVRoutedMouse& mouse, bool routed) override;

  // Designer.
  CWnd* GetDesignerWnd() override { return this; }
  bool ApplyDesignerTemplate(CWnd* parent, int id, COVTemplateRecord* record,
                             const COVDesignerApplyInfo& info) override;

 protected:
  bool HasGeometry() const { return m_width > 0 && m_height > 0; }
  COVFloatPoint Normalise(POINT pt) const;
  RECT ReticleRect() const;
  void BuildBitmap();
  void KeepOnWheel();
  void ResetRadialReference();
  void ResetToggle();
  void SetCentre(COVFloatPoint centre);
  void MoveReticleTo(POINT pt);
  void FireChanging();
  void FireChanged();
  void Repaint();

  void DoButtonDown(POINT pt);
  void DoMouseMove(POINT pt, UINT keys);
  void DoButtonUp();
  void DoDoubleClick();
  void DoWheel(int delta, UINT keys);

  afx_msg LRESULT OnWheelPaint(WPARAM, LPARAM);
  afx_msg LRESULT OnWheelSize(WPARAM, LPARAM);
  afx_msg LRESULT OnWheelLButtonDown(WPARAM, LPARAM);
  afx_msg LRESULT OnWheelMouseMove(WPARAM, LPARAM);
  afx_msg LRESULT OnWheelLButtonUp(WPARAM, LPARAM);
  afx_msg LRESULT OnWheelLButtonDblClk(WPARAM, LPARAM);
  afx_msg LRESULT OnWheelCaptureChanged(WPARAM, LPARAM);
  afx_msg LRESULT OnWheelMouseWheel(WPARAM, LPARAM);
  afx_msg LRESULT OnWheelForwardedWheel(WPARAM, LPARAM);
  afx_msg LRESULT OnWheelDestroy(WPARAM, LPARAM);
  afx_msg LRESULT OnWheelEraseBkgnd(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  int m_width = 0, m_height = 0;
  bool m_bitmapValid = false;
  COV_DIB m_wheel;
  COV_DIB m_reticle;
  POINT m_press{0, 0}, m_drag{0, 0};
  COVFloatPoint m_position, m_grab;
  int m_mode = 1;
  COLORREF m_background = 0, m_lineColor = 0;
  unsigned m_flags = 0;
  COVFloatPoint m_radialRef;
  int m_reticleOffset = 0;
  COVFloatPoint m_centrePosition, m_saved;
  bool m_toggled = false;
  bool m_busy = false;
  float m_lastHue = 0;
  float m_zoom = 1.0f;
  float m_value = 1.0f;
};
