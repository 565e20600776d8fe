#pragma once
// COV_PointField: a two-dimensional value field (an x and a y range mapped
// onto a plot rectangle) with points drawn as small pictures. Points are
// dragged with the mouse or joystick 1, reset to their defaults by a
// double click and offered to the owner by a right click; an information
// box shows the texts of the point being moved. Listeners, an optional
// handler object and window messages report every step.
//
// Joystick input arrives as the MM_JOY1* window messages; their source (and
// the joystick's range) is whoever sends them, so tests and other input
// devices can drive the field the same way.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ListenerAccu.h"
#include "skin/controls/SimpleControl.h"
#include "skin/drawing/DIB.h"
#include "skin/drawing/DialogDesigner.h"

enum : unsigned {
  OVPF_INFO_LINES3 = 0x10,
  OVPF_ENABLE_RIGHTCLICK = 0x20,
  OVPF_ENABLE_LEFTDBCLICK = 0x40,
  OVPF_ENABLE_LOCK_MOVE_X = 0x80,
  OVPF_ENABLE_LOCK_MOVE_Y = 0x100,
  OVPF_ENABLE_JOYSTICK = 0x400,
  OVPF_DISABLE_MESSAGES = 0x800,
  OVPF_USE_MULTI_LAYER_MODEL = 0x1000,
  OVPF_FIRST_MOVE_SET_CURSOR = 0x2000,
  OVPF_PREVENT_RESET_TO_DEF_X = 0x4000,
  OVPF_PREVENT_RESET_TO_DEF_Y = 0x8000,
  OVPF_DRAG_RELATIVE = 0x10000,  // drag keeps the grab point's offset
};

// Point flags.
enum : unsigned char { OVPF_POINT_NOHIT = 2, OVPF_POINT_MOUSE = 4, OVPF_POINT_JOYSTICK = 8 };

enum : UINT {
  OVPF_MSG_POINT = WM_USER + 118,     // to the owner: wParam the point index or -1
  OVPF_MSG_RIGHTCLICK = 0x5400,       // to the owner: wParam the client position, lParam the index
  OVPF_MSG_WHEEL = WM_USER + 224,     // from the parent: wParam's low word is the wheel delta
  OVPF_MM_JOY1MOVE = 0x3A0,
  OVPF_MM_JOY1BUTTONDOWN = 0x3B5,
  OVPF_MM_JOY1BUTTONUP = 0x3B7,
  OVPF_JOY_BUTTON1 = 0x1,
};

// Event bits of the listeners.
enum : DWORD {
  OVPF_EV_BUTTONDOWN = 0x01,
  OVPF_EV_RBUTTONDOWN = 0x02,
  OVPF_EV_BUTTONUP = 0x04,
  OVPF_EV_POSITION = 0x08,
  OVPF_EV_DRAWN = 0x10,
  OVPF_EV_OVERLAY = 0x20,
  OVPF_EV_MIDDLE = 0x40,
  OVPF_EV_BACKGROUND = 0x80,
  OVPF_EV_VALIDATE = 0x100,
  OVPF_EV_CHANGED = 0x200,
};

struct COVPointValue {
  double x = 0, y = 0;
};

struct COVPointFieldPoint {
  double x = 0, y = 0;
  double defaultX = 0, defaultY = 0;
  int picture = 1;  // 1-based index into the picture sets
  int hidden = 0;
  int wheel = 0;
  int moves = 0;
  std::wstring name, label1, label2, value1, value2;
  int userData = 0;
  unsigned char active = 0;
  unsigned char flags = OVPF_POINT_MOUSE;
  unsigned weight = 1;  // 0 is taken as 1
  int key = 0;          // drawing order, ascending
};

class COV_PointFieldListener : public COV_Listener {
 public:
  virtual void OnPointButtonDown(COV_Sender&, UINT keys, int x, int y, int index) { (void)keys, (void)x, (void)y, (void)index; }
  virtual void OnPointRightButtonDown(COV_Sender&, UINT keys, int x, int y, int index) {
    (void)keys, (void)x, (void)y, (void)index;
  }
  virtual void OnPointButtonUp(COV_Sender&, UINT keys, int x, int y) { (void)keys, (void)x, (void)y; }
  virtual void OnPointPosition(COV_Sender&, int x, int y, int index) { (void)x, (void)y, (void)index; }
  virtual void OnPointDrawn(COV_Sender&, int userData, int x, int y, CDC* dc) { (void)userData, (void)x, (void)y, (void)dc; }
  virtual void OnPaintOverlay(COV_Sender&, CDC*) {}
  virtual void OnPaintBackground(COV_Sender&, CDC*) {}
  virtual bool OnValidateMove(COV_Sender&, int index, COVPointValue value) { (void)index, (void)value; return true; }
  virtual bool OnPointChanged(COV_Sender&, int index) { (void)index; return true; }
  virtual void OnPaintMiddle(COV_Sender&, CDC*) {}
};

// One busy flag for all events: while any event is delivered, every other
// event of the same field is dropped.
class COV_PointFieldListenerAccu : public COV_ListenerAccu {
 public:
  template <class F>
  void FireAll(DWORD bit, F&& call) {
    Walk(bit, [&](COV_PointFieldListener* l) {
      call(l);
      return true;
    });
  }
  // The AND of every listener's answer; true when nobody listens or the event is dropped.
  template <class F>
  bool FireAnd(DWORD bit, F&& call) {
    bool result = true;
    Walk(bit, [&](COV_PointFieldListener* l) {
      result = call(l) && result;
      return true;
    });
    return result;
  }
  bool IsDelivering() const { return m_delivering; }

 private:
  template <class V>
  void Walk(DWORD bit, V&& visit) {
    if (m_delivering || IsEmpty()) return;
    m_delivering = true;
    ForEachListener([&](COV_Listener* listener) {
      const DWORD mask = GetListenerMask(listener);
      if (mask != 0 && (mask & bit) == 0) return;
      if (auto* typed = dynamic_cast<COV_PointFieldListener*>(listener)) visit(typed);
    });
    m_delivering = false;
  }
  bool m_delivering = false;
};

// The owner's handler object: the listener's notifications as virtual operations.
class IOVPointFieldHandler {
 public:
  virtual ~IOVPointFieldHandler() = default;
  virtual bool DrawOverlay(CDC*) { return false; }
  virtual bool DrawUnderlay1(CDC*) { return false; }
  virtual bool DrawUnderlay2(CDC*) { return false; }
  virtual void PointDrawn(int, int, int, CDC*) {}
  virtual bool ValidateMove(int, COVPointValue) { return true; }
  virtual bool PointChanged(int) { return true; }
  virtual void ButtonDown(UINT, int, int, int) {}
  virtual void RightButtonDown(UINT, int, int, int) {}
  virtual void ButtonUp(UINT, int, int) {}
  virtual void Position(int, int, int) {}
};

struct COVPointPicture {
  COV_DIB picture;
  POINT hotSpot{0, 0};
};

class COV_PointField : public COV_SimpleControl, public COV_PointFieldListenerAccu, public IOVDesignerControl {
  DECLARE_DYNAMIC(COV_PointField)

 public:
  using PaintCallback = void (*)(CWnd* owner, CDC* dc);

  COV_PointField(CWnd* owner = nullptr, PaintCallback paint = nullptr, IOVPointFieldHandler* handler = nullptr);
  ~COV_PointField() override;

  static bool RegisterWithDesigner();

  bool AddPointListener(COV_PointFieldListener* l, DWORD mask) { return COV_PointFieldListenerAccu::AddListener(l, mask); }
  void RemovePointListener(COV_PointFieldListener* l) { COV_PointFieldListenerAccu::RemoveListener(l); }

  // ---- state -------------------------------------------------------------
  void SetRangeX(double minimum, double maximum, bool linear = true);
  void SetRangeY(double minimum, double maximum, bool linear = true);
  // Empty: the client rectangle.
  void SetPlotRect(const RECT& rect) { m_plot = rect, m_plotSet = true; }
  RECT GetPlotRect() const { return m_plot; }
  int AddPoint(const COVPointFieldPoint& point);
  int GetPointCount() const { return static_cast<int>(m_points.size()); }
  COVPointFieldPoint* GetPoint(int index);
  void SetPointValue(int index, COVPointValue value);
  COVPointValue GetPointValue(int index);
  bool SelectPoint(int index, unsigned flagMask, bool enable);
  int GetSelectedPoint() const { return m_selected; }
  int GetCurrentPoint() const { return m_current; }
  void SetHitRadius(int radius) { m_radius = radius; }
  void SetOptions(unsigned options) { m_options = options; }
  unsigned GetOptions() const { return m_options; }
  void EnableInfoBox(bool on) { m_infoBox = on; }
  void EnableRightClick(bool on) { m_rightClick = on; }
  void SetReverseOrder(bool on) { m_reverse = on; }
  void SetBackgroundColor(COLORREF c) { m_background = c; }
  void SetBackgroundPicture(const COV_DIBBase* picture);
  void SetInfoBoxColors(COLORREF background, COLORREF text) { m_infoBack = background, m_infoText = text; }
  void AddPointPicture(const COV_DIBBase& picture, POINT hotSpot, bool selectedSet);
  void SetPointOpacity(int opacity) { m_opacity = opacity < 0 ? 255 : std::min(opacity, 255); }
  void SetJoystickRange(int minX, int maxX, int minY, int maxY) { m_joyMin = {minX, minY}, m_joyMax = {maxX, maxY}; }
  void SetJoystickCaptured(bool captured) { m_joyCaptured = captured; }
  POINT GetGrabOffset() const { return m_grab; }
  // Multi-layer model: the opacity of layer 1, 2, 4, 8 or 16 (1 background,
  // 2 background and middle events, 4 underlays, 8 points and info box, 16
  // overlay), the order the layers after layer 1 are laid on, and second
  // layers (pictures) laid on after their layer while its bit is in the mask.
  void SetLayerOpacity(unsigned layer, BYTE opacity);
  void SetCompositionOrder(const std::vector<unsigned>& order) { m_order = order; }
  void SetSecondLayer(unsigned layer, const COV_DIBBase* picture, BYTE opacity);
  void SetLayerMask(unsigned mask) { m_layerMask = mask; }

  // ---- mapping -----------------------------------------------------------
  POINT ValueToPixel(COVPointValue value) const;
  COVPointValue PixelToValue(POINT pixel) const;
  int HitTest(POINT pt);

  // The text colour the info box uses on its background: the set one when
  // it stands out, else black or white, whichever is further from the box.
  COLORREF InfoTextColor() const;
  // The frame colour of the info box: each channel of the box colour + 100, at most 255.
  COLORREF InfoFrameColor() const;

  // Paints the field onto dc as WM_PAINT does.
  void PaintInto(CDC* dc);

  // Overridable steps.
  virtual bool DrawOverlay(CDC*) { return false; }
  virtual bool DrawUnderlay1(CDC*) { return false; }
  virtual bool DrawUnderlay2(CDC*) { return false; }
  virtual bool CanMovePoint(int, COVPointValue) { return true; }
  virtual bool OnPointActivated(int) { return true; }
  virtual bool DrawInfoBox(CDC* dc);

  CWnd* GetDesignerWnd() override { return this; }
  bool ApplyDesignerTemplate(CWnd* parent, int id, COVTemplateRecord* record,
                             const COVDesignerApplyInfo& info) override;

 protected:
  RECT Plot() const;
  CWnd* Owner() const;
  void PostPoint(UINT message, WPARAM w, LPARAM l, bool send);
  WPARAM IndexParam(int index) const;
  void AllInactive();
  void Redraw(bool erase = false);
  bool MovePoint(int index, COVPointValue value);
  void NotifyPosition(int x, int y, int index);
  void ButtonUp(UINT keys, POINT pt);
  void DrawPoints(CDC* dc);
  void DrawStage(unsigned stage, CDC* dc);
  void DrawJoystickCross(HDC dc);
  void PaintLayered(HDC screen, const RECT& client);
  static int LayerIndex(unsigned layer);

  afx_msg LRESULT OnFieldLButtonDown(WPARAM, LPARAM);
  afx_msg LRESULT OnFieldMouseMove(WPARAM, LPARAM);
  afx_msg LRESULT OnFieldLButtonUp(WPARAM, LPARAM);
  afx_msg LRESULT OnFieldLButtonDblClk(WPARAM, LPARAM);
  afx_msg LRESULT OnFieldRButtonDown(WPARAM, LPARAM);
  afx_msg LRESULT OnFieldCaptureChanged(WPARAM, LPARAM);
  afx_msg LRESULT OnFieldWheel(WPARAM, LPARAM);
  afx_msg LRESULT OnFieldJoyMove(WPARAM, LPARAM);
  afx_msg LRESULT OnFieldJoyButtonDown(WPARAM, LPARAM);
  afx_msg LRESULT OnFieldJoyButtonUp(WPARAM, LPARAM);
  afx_msg LRESULT OnFieldPaint(WPARAM, LPARAM);
  afx_msg LRESULT OnFieldSize(WPARAM, LPARAM);
  afx_msg LRESULT OnFieldDestroy(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  CWnd* m_owner;
  PaintCallback m_paint;
  IOVPointFieldHandler* m_handler;
  double m_minX = 0, m_maxX = 100, m_minY = 0, m_maxY = 100;
  bool m_linearX = true, m_linearY = true;
  RECT m_plot = {0, 0, 0, 0};
  bool m_plotSet = false;
  std::vector<COVPointFieldPoint> m_points;
  int m_current = -1, m_selected = -1;
  POINT m_grab{0, 0};
  int m_radius = 100;
  unsigned m_options = 0;
  bool m_infoBox = false, m_rightClick = false, m_reverse = false;
  std::vector<COVPointPicture> m_pictures, m_selectedPictures;
  COV_DIB m_backgroundPicture;
  COLORREF m_background = RGB(255, 255, 255);
  int m_opacity = 255;
  HFONT m_font = nullptr;      // the info box's font, made on first use
  COLORREF m_infoBack = 0xFFFFFF, m_infoText = 0xFFFFFF;
  POINT m_joyMin{0, 0}, m_joyMax{65535, 65535};
  COVPointValue m_joyValue;
  bool m_joyCaptured = false, m_joyDown = false;
  bool m_releasing = false;
  BYTE m_layerOpacity[5] = {255, 255, 255, 255, 255};
  COV_DIB m_secondLayers[5];
  BYTE m_secondOpacity[5] = {255, 255, 255, 255, 255};
  unsigned m_layerMask = 0;
  std::vector<unsigned> m_order{2, 4, 8, 16};
  std::vector<std::wstring> m_defaultLabels{L"IN:", L"OUT:", L"[apples]", L"[pears]"};
};
