#pragma once
// COV_Fader: the skinned slider. A horizontal or vertical track with a thumb
// that the user drags, pages, steps with the arrow keys and the wheel, and
// resets with a double click. The fader owns the value model, the input
// behaviour and the notifications (WM_HSCROLL/WM_VSCROLL to the parent as a
// track bar would, listener calls, property-changed codes); its look
// (COV_FaderGUIBase) maps values to pixels and draws. It also answers the
// track-bar messages it is asked to (OVF_ACCEPT_TBMESSAGES).
#include <memory>

#include "skin/controls/MemoryRCDrawer.h"
#include "skin/drawing/DialogDesigner.h"
#include "skin/drawing/HighPerformanceTimer.h"
#include "skin/drawing/TemplateClasses.h"
#include "skin/treelist/AlphaWindows.h"
#include "skin/treelist/FaderLook.h"

// Option flags of the fader.
enum : unsigned {
  OVF_HORIZONTAL = 0x1,
  OVF_SIZEFROMBITMAP = 0x2,
  OVF_BACKBITMAPSIZE = 0x2,
  OVF_GADGETFADER = 0x4,
  OVF_DISABLE_USERINPUT = 0x8,
  OVF_SYNCHRONDRAWING = 0x10,
  OVF_WINDOWSBKG = 0x20,
  OVF_SMALLCONTROL = 0x40,
  OVF_HILITE_ZERO = 0x80,
  OVF_ALWAYS_VSCROLL = 0x100,
  OVF_SHIFTACCURACY = 0x200,
  OVF_SMART_CONTROL = 0x400,
  OVF_INPUT_NOTIFICATION = 0x800,
  OVF_DISABLE_MESSAGES = 0x1000,
  OVF_GENERIC_GRAPHICS = 0x2000,
  OVF_SEND_MESSAGES = 0x4000,
  OVF_ALT_FADER = 0x8000,
  OVF_ACCEPT_TBMESSAGES = 0x10000,
  OVF_ENABLE_RESIZE = 0x20000,
  OVF_TRANSPARENT_THUMB = 0x40000,
  OVF_INERT_FADER = 0x80000,
  OVF_GENERIC_DRAWING = 0x100000,
  OVF_NO_DEFAULT_VALUE_VIA_DBL_CLICK = 0x200000,
  OVF_POSITIONINDICATOR = 0x400000,
  OVF_ZOOMFADER = 0x800000,
  OVF_POSITIONFADER = 0x1000000,
  OVF_ENABLETICKMARKS = 0x2000000,
  OVF_POSITIONINDICATOR_FROM_DEF_VAL = 0x4000000,
  OVF_GADGETFADER_FOR_VIPPOS = 0x8000000,
  OVF_NO_DPI_ADAPTION = 0x10000000,
  OVF_DEFAULT_FLAGS = OVF_HORIZONTAL,
};

// Options of a fader template record.
enum : unsigned {
  OVF_OPT_SUBCLASS = 0x1,
  OVF_OPT_CREATE = 0x2,
  OVF_OPT_STYLEEX = 0x4,
  OVF_OPT_MOVEWINDOW = 0x8,
  OVF_OPT_PREGENERIC = 0x10,
  OVF_OPT_PREGENERICSTRUCT = 0x20,
  OVF_OPT_INIT = 0x40,
  OVF_OPT_SETRANGE = 0x80,
  OVF_OPT_BKGDIB = 0x100,
  OVF_OPT_BKGDEF = 0x200,
  OVF_OPT_THUMBDIB = 0x400,
  OVF_OPT_THUMBDEF = 0x800,
  OVF_OPT_THUMBDIS = 0x1000,
  OVF_OPT_THUMBMARGINS = 0x2000,
  OVF_OPT_PREGENERICSTRUCT_THUMB = 0x4000,
  OVF_OPT_POSITIONINDICATORDIB = 0x8000,
  OVF_OPT_PREGENERICSTRUCT_INDICATOR = 0x10000,
  OVF_OPT_THUMBAREAS = 0x20000,
  OVF_OPT_MINTHUMBSIZE = 0x40000,
};

// State bits of the control base that the fader uses.
enum : unsigned {
  OVF_STATE_ENABLED = 0x1,
  OVF_STATE_DRAGGING = 0x8,
  OVF_STATE_RCAPTURE = 0x10,
  OVF_STATE_CLEARED = 0x100,
  OVF_STATE_NOINVALIDATE = 0x400,
  OVF_STATE_THIRDTHUMB = 0x1000,
  OVF_STATE_THUMBSHOWN = 0x2000,
};

enum : UINT {
  OVF_TIMER_RUBBERBAND = 1638,
  OVF_TIMER_INERT = 1639,
  OVF_MSG_MOUSEBUTTON = 36889,  // posted: wParam 1 down / 3 up, lParam control id
  OVF_MSG_RBUTTONUP = 36900,    // sent: wParam control id, lParam mapped value
  OVF_MSG_WHEEL = 0x400 + 224,  // the wheel as the skinned dialogs forward it
};

// Property-changed codes of the fader.
enum : int { OVPC_FADER_VALUE = 20, OVPC_FADER_MARK = 21, OVPC_FADER_MINIMUM = 22, OVPC_FADER_MAXIMUM = 23 };

// Listener event bits.
enum : DWORD {
  OVF_EV_CHANGED = 0x1,  // OnFaderChanged and OnFaderReleased
  OVF_EV_RBUTTONUP = 0x2,
  OVF_EV_KEYDOWN = 0x4,
  OVF_EV_KEYUP = 0x8,
  OVF_EV_MOUSEBUTTON = 0x10,
  OVF_EV_DRAWSPRING = 0x20,
  OVF_EV_MAYPAGE = 0x40,
  OVF_EV_PAGED = 0x80,
  OVF_EV_WHEEL = 0x100,
  OVF_EV_RBUTTONDOWN = 0x200,
};

class COV_FaderListener : public COV_Listener {
 public:
  virtual void OnFaderChanged(COV_Sender&, int /*value*/, int /*horizontal*/) {}
  virtual void OnFaderReleased(COV_Sender&, int /*value*/, int /*horizontal*/) {}
  virtual void OnFaderRButtonUp(COV_Sender&, int /*id*/, int /*value*/) {}
  virtual void OnFaderRButtonDown(COV_Sender&, int /*id*/, int /*value*/) {}
  virtual void OnFaderKeyDown(COV_Sender&, UINT /*key*/, UINT /*repeat*/, UINT /*flags*/) {}
  virtual void OnFaderKeyUp(COV_Sender&, UINT /*key*/, UINT /*repeat*/, UINT /*flags*/) {}
  virtual void OnFaderMouseButton(COV_Sender&, int /*which*/, int /*id*/) {}
  virtual bool OnFaderDrawSpring(COV_Sender&, CDC*, const RECT&) { return false; }
  virtual bool OnFaderMayPage(COV_Sender&, int /*step*/) { return true; }
  virtual void OnFaderPaged(COV_Sender&, int /*step*/) {}
  virtual bool OnFaderWheel(COV_Sender&, WPARAM, POINT) { return false; }
};

// One busy flag for all events: an event raised from inside a listener is dropped.
class COV_FaderListenerAccu : public COV_ListenerAccuT<COV_FaderListener> {
 public:
  void FireChanged(COV_Sender& s, int v, int h);
  void FireReleased(COV_Sender& s, int v, int h);
  void FireRButtonUp(COV_Sender& s, int id, int v);
  void FireRButtonDown(COV_Sender& s, int id, int v);
  void FireKeyDown(COV_Sender& s, UINT key, UINT repeat, UINT flags);
  void FireKeyUp(COV_Sender& s, UINT key, UINT repeat, UINT flags);
  void FireMouseButton(COV_Sender& s, int which, int id);
  bool FireDrawSpring(COV_Sender& s, CDC* dc, const RECT& r);  // first true wins
  bool FireMayPage(COV_Sender& s, int step);                   // first false wins; true when empty
  void FirePaged(COV_Sender& s, int step);
  bool FireWheel(COV_Sender& s, WPARAM w, POINT pt);  // always false
  bool IsBusy() const { return m_busy; }

 private:
  // visit returns false to stop; nothing when busy.
  template <class V>
  bool Walk(DWORD bit, V&& visit);
  bool m_busy = false;
};

// The rubber-band state (OVF_ALT_FADER).
struct AltFaderState {
  bool active = false;
  int thumbLeft = 0, thumbTop = 0;
  int grabX = 0, grabY = 0;
  RECT margins{5, 0, 5, 0};
  int width = 0;
  int stretch = 0;
  double position = 0;
  double fullStretchSpeed = 0;
  double speed = 0;
  double unitsPerPixel = 0;
  COVHighPerformanceTimer timer;
  COV_DIB left, right, middle;
  bool springOnLeft = false;
  // The layered window that shows the spring; made with the state.
  std::unique_ptr<COV_PerPixelAlphaWindow> spring;
  // Value units per second for a stretch of d pixels; 0 where the formula
  // has no meaning (empty range, a fader of at most 3 pixels, no speed).
  double SpeedFor(int d) const;
};
using AltFaderStatePtr = std::shared_ptr<AltFaderState>;

class COV_Fader : public COVMemoryRCDrawer<COV_SimpleControl>,
                  public COV_FaderListenerAccu,
                  public COV_FaderGUIBaseListener,
                  public IOV_PerPixelAlphaWindowListener,
                  public IOVDesignerControl {
  DECLARE_DYNAMIC(COV_Fader)

 public:
  using DrawerBase = COVMemoryRCDrawer<COV_SimpleControl>;
  template <class T, int access = conceptual::PROPERTY_READWRITE>
  using FProp = conceptual::Property<COV_Fader, T, access>;

  COV_Fader();
  ~COV_Fader() override;

  virtual void SetValueProperty(int value);
  virtual int GetValue() const;
  virtual void PutValue(int value);
  virtual int GetMarkValue() const;
  virtual void PutMarkValue(int value);
  virtual int GetMinimum() const;
  virtual void PutMinimum(int value);
  virtual int GetMaximum() const;
  virtual void PutMaximum(int value);
  virtual AltFaderStatePtr GetAltFaderState() const;

  unsigned char GetLookAlpha() const override;
  void SetLookAlpha(unsigned char alpha) override;

  // The memory render-context drawer.
  void Render(int reserved) override;
  void OnRoutedMouse(OVRoutedMouse& mouse, bool routed) override;
  bool HitTest(POINT pt) override;

  // rect and style are the window's (parent client pixels); the record
  // carries no range, so maximum, mark and value come with the call.
  bool ApplyOptions(CWnd* parent, int id, const COVFaderTemplate* options, const RECT& rect, DWORD style,
                    int maximum = 100, int mark = 0, int value = 0);
  // The designer: the record's options with the create, subclass and move
  // bits the layout asks for.
  CWnd* GetDesignerWnd() override { return this; }
  bool ApplyDesignerTemplate(CWnd* parent, int id, COVTemplateRecord* record,
                             const COVDesignerApplyInfo& info) override;
  void Init(int id, int maximum, int mark, int value, CWnd* parent, DWORD flags, DWORD extendedFlags, bool apply);
  bool InitWithBitmaps(int id, int maximum, int mark, int value, CWnd* parent, const COV_DIBBase* background,
                       const COV_DIBBase* thumb, DWORD flags, const RECT* placement, int cellWidth,
                       int cellHeight, DWORD extendedFlags, bool apply);
  // Init, then the bitmaps by resource id (background, thumb, thumb
  // default, highlighted thumb, disabled thumb; 0 skips one); false at the
  // first that fails (only without a look).
  bool InitWithResources(int id, int maximum, int mark, int value, CWnd* parent, UINT thumbId, UINT thumbDefaultId,
                         UINT backgroundId, DWORD flags, UINT highlightId, UINT disabledId, DWORD extendedFlags,
                         bool apply);
  // Indices 0 and 2-5; false without a look.
  bool SetBitmapResource(int index, UINT resourceId);
  void SetFlags(DWORD flags, DWORD extendedFlags);
  void SetValue(int value, bool notify, bool force);
  void SetPosition(int value, bool keepWhileDragging, bool notify);
  void Step(int delta);
  int GetMappedValue() const { return m_nValue; }
  bool SetRange(int minimum, int maximum);
  void SetRangeAndMark(int minimum, int maximum, int mark);
  bool SetMarkValue(int mark);
  int SetPageSize(int size);
  int GetPageSize() const { return m_nPageSize; }
  bool HideThumb(bool hide);
  bool SetBitmap(int index, const COV_DIBBase* bitmap, const RECT* placement);
  void SetGenericOffset(const RECT* offset, int type);
  bool SetGenericOptions(const tagsOVGUIGenericOptions* options, int which);
  void SetThumbMargins(const RECT* margins);
  void SetThumbAreas(const RECT* areas);
  void SetMinThumbSize(int size);
  void SetThumbSize(int cx, int cy);
  void SetThumbSizePercent(float percent);
  float GetThumbSizePercent() const;
  RECT GetThumbAreaMargins() const;
  bool PrepareRubberBand(const RECT* margins, const double* speed);

  COV_FaderGUIBase* GetLook() const { return m_pLook; }
  int GetInertTarget() const { return m_nInertTarget; }
  bool IsDragging() const { return (GetState() & OVF_STATE_DRAGGING) != 0; }
  int GetResizeZone() const { return m_nResizeZone; }

  // Input steps, also reached through the routed mouse.
  void HandleLButtonDown(UINT keys, POINT pt);
  void HandleLButtonUp(UINT keys, POINT pt);
  void HandleMouseMove(UINT keys, POINT pt);
  void HandleDoubleClick(UINT keys, POINT pt);
  void HandleRButtonDown(UINT keys, POINT pt);
  void HandleRButtonUp(UINT keys, POINT pt);
  void InertStep();
  void RubberBandStep();

  // The spring window: draw and compose callbacks.
  void OnPaint(CDC* dc, const RECT& client, bool& painted) override;
  void OnPaintDone(CDC* dc, const RECT& client) override;
  // Where the spring window goes (screen pixels) for a thumb t, a grab
  // offset g and the cursor at u; empty when the cursor sits on the grab point.
  static RECT SpringWindowRect(const RECT& t, int g, int u, int wL, int wR, bool layered, bool* onLeft);
  // The spring picture of a W x H window: magenta fill, two bars and a
  // 50-segment zigzag between them (listeners may draw it instead).
  void DrawSpring(CDC* dc, int W, int H, bool layered);

  COV_Sender Sender() { return COV_Sender(this, static_cast<UINT>(GetId())); }

 protected:
  void ScrollNotification(int code, int mode);
  void PlaceSpring(bool show);
  void Repaint(bool erase);
  int DragStep(UINT keys, POINT pt);
  void PageClick(POINT pt);
  int ZoneAt(POINT pt) const;
  void ResizeThumb(POINT pt);
  bool IsHorizontal() const { return (GetFlags() & OVF_HORIZONTAL) != 0; }
  bool InputAllowed() const { return (GetFlags() & OVF_DISABLE_USERINPUT) == 0; }
  bool Messages() const { return (GetFlags() & OVF_DISABLE_MESSAGES) == 0; }
  void DrawInto(IOVMemoryRC* rc);

  afx_msg LRESULT OnPaintMsg(WPARAM, LPARAM);
  afx_msg LRESULT OnFaderSize(WPARAM, LPARAM);
  afx_msg LRESULT OnFaderMove(WPARAM, LPARAM);
  LRESULT OnMouseMsgDispatch(UINT message, WPARAM, LPARAM);
  afx_msg LRESULT OnFaderKeyDown(WPARAM, LPARAM);
  afx_msg LRESULT OnFaderKeyUp(WPARAM, LPARAM);
  afx_msg LRESULT OnFaderDlgCode(WPARAM, LPARAM);
  afx_msg LRESULT OnWheelMsg(WPARAM, LPARAM);
  afx_msg LRESULT OnFaderTimer(WPARAM, LPARAM);
  afx_msg LRESULT OnFaderEnable(WPARAM, LPARAM);
  afx_msg LRESULT OnCaptureChangedMsg(WPARAM, LPARAM);
  afx_msg LRESULT OnFaderDestroy(WPARAM, LPARAM);
  afx_msg LRESULT OnTrackBarMsg(WPARAM, LPARAM);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  DECLARE_MESSAGE_MAP()

 private:
  COV_Fader* m_self;

 public:
  FProp<long> ValueProp;
  FProp<long> MarkProp;
  FProp<long> MinimumProp;
  FProp<long> MaximumProp;
  FProp<AltFaderStatePtr, conceptual::PROPERTY_READ> AltFaderProp;

 private:
  COV_FaderGUIBase* m_pLook = nullptr;
  int m_nInertTarget = 0;
  AltFaderStatePtr m_alt;
  int m_lastX = 0, m_lastY = 0;
  double m_dragPos = 0;
  int m_startX = 0, m_startY = 0;
  RECT m_rcThumbStart{};
  int m_nResizeZone = 0;
  int m_zones[4] = {0, 10, 0, 10};
  int m_nValue = 0;
  int m_nMaximum = 0;
  int m_nMinimum = 0;
  int m_nMark = 0;
  int m_nSavedValue = 0;
  int m_nPageSize = 10;
  CWnd* m_pParentWnd = nullptr;
  UINT m_currentMessage = 0;
};
