#pragma once
// COV_Knob: the skinned rotary control. An integer value from 0 to a maximum
// shown by its look (COV_KnobGUIBase or a variant) as a knob with a pointer,
// changed by dragging (around the centre or linearly), by clicks beside the
// centre and by the wheel, reset by a double click. Changes go to a
// notification window (OVK_MSG_CHANGED) and to COV_KnobListener listeners.
// COV_KnobFader decides from two skin keys whether a skinned setting shows as
// a fader or as a knob, makes that control and forwards value and range.
#include "skin/controls/Fader.h"
#include "skin/controls/MemoryRCDrawer.h"
#include "skin/drawing/DialogDesigner.h"
#include "skin/drawing/TemplateClasses.h"
#include "skin/treelist/KnobLook.h"

class CIniFile;

// Options of a knob template record.
enum : unsigned {
  OVK_OPT_SUBCLASS = 0x1,
  OVK_OPT_CREATE = 0x2,
  OVK_OPT_MOVEWINDOW = 0x4,
  OVK_OPT_INIT = 0x8,
  OVK_OPT_KNOBCOLOR = 0x10,
  OVK_OPT_NEEDLEREDUCTION = 0x20,
  OVK_OPT_POSITIONINDICATORDIB = 0x40,
  OVK_OPT_KNOBDIB = 0x80,
  OVK_OPT_PIVOTPOINT = 0x100,
  OVK_OPT_CINEMA = 0x200,
  OVK_OPT_DIBDISABLED = 0x400,
};

// State bits of the control base that the knob uses.
enum : unsigned {
  OVK_STATE_ENABLED = 0x1,
  OVK_STATE_DRAGGING = 0x8,
  OVK_STATE_RCAPTURE = 0x10,
  OVK_STATE_NOINVALIDATE = 0x400,
};

enum : UINT {
  OVK_MSG_CHANGED = 36868,     // to the notification window: wParam control id, lParam value
  OVK_MSG_WHEEL = 0x400 + 224,  // the wheel as the skinned dialogs forward it
};

// Listener event bits.
enum : DWORD {
  OVK_EV_CHANGED = 0x1,
  OVK_EV_RBUTTONUP = 0x2,
  OVK_EV_RBUTTONDOWN = 0x4,
  OVK_EV_LBUTTONUP = 0x8,
  OVK_EV_LBUTTONDOWN = 0x10,
};

class COV_KnobListener : public COV_Listener {
 public:
  virtual void OnKnobChanged(COV_Sender&, int /*id*/, double /*value*/) {}
  virtual bool OnKnobRButtonDown(COV_Sender&, int /*id*/) { return false; }
  virtual void OnKnobRButtonUp(COV_Sender&, int /*id*/) {}
  virtual void OnKnobLButtonDown(COV_Sender&, int /*id*/) {}
  virtual void OnKnobLButtonUp(COV_Sender&, int /*id*/) {}
};

// One busy flag for all events: an event raised from inside a listener is dropped.
class COV_KnobListenerAccu : public COV_ListenerAccuT<COV_KnobListener> {
 public:
  void FireKnobChanged(COV_Sender& s, int id, double value);
  void FireKnobRButtonDown(COV_Sender& s, int id);
  void FireKnobRButtonUp(COV_Sender& s, int id);
  void FireKnobLButtonDown(COV_Sender& s, int id);
  void FireKnobLButtonUp(COV_Sender& s, int id);

 private:
  template <class V>
  void Walk(DWORD bit, V&& visit);
  bool m_busy = false;
};

// What InitWithBitmap takes.
struct COVKnobInit {
  int id = 0;
  int maximum = 100;
  int mark = 50;
  const COV_DIBBase* knobBitmap = nullptr;
  int value = 0;
  CWnd* parent = nullptr;
  DWORD flags = OVK_DEFAULT_FLAGS;
  const RECT* placement = nullptr;
  bool apply = false;
};

class COV_Knob : public COVMemoryRCDrawer<COV_SimpleControl>,
                 public COV_KnobListenerAccu,
                 public IOVDesignerControl {
  DECLARE_DYNAMIC(COV_Knob)

 public:
  using DrawerBase = COVMemoryRCDrawer<COV_SimpleControl>;
  template <class T, int access = conceptual::PROPERTY_READWRITE>
  using KProp = conceptual::Property<COV_Knob, T, access>;

  COV_Knob();
  ~COV_Knob() override;

  // Circular dragging is switched on for the whole program.
  virtual bool IsRotationEnabled() const;
  // The setters store the number unchecked, fire codes 20, 21, 23 and repaint.
  virtual int GetValue() const;
  virtual void PutValue(int value);
  virtual int GetMarkValue() const;
  virtual void PutMarkValue(int value);
  virtual int GetSavedValue() const;
  virtual int GetMaximum() const;
  virtual void PutMaximum(int value);

  unsigned char GetLookAlpha() const override;
  void SetLookAlpha(unsigned char alpha) override;

  // The memory render-context drawer.
  void Render(int reserved) override;
  void OnRoutedMouse(OVRoutedMouse& mouse, bool routed) override;
  bool HitTest(POINT pt) override;

  // rect and style are the window's (parent client pixels).
  bool ApplyOptions(CWnd* parent, int id, const COVKnobTemplate* options, const RECT& rect, DWORD style);
  CWnd* GetDesignerWnd() override { return this; }
  bool ApplyDesignerTemplate(CWnd* parent, int id, COVTemplateRecord* record,
                             const COVDesignerApplyInfo& info) override;
  // The layout files' type name "COV_Knob".
  static bool RegisterWithDesigner();

  void Init(int id, int maximum, int mark, int value, DWORD flags, CWnd* notify);
  bool InitWithBitmap(const COVKnobInit& init);
  // 0 knob, 1 position indicator, 2 rotating knob, 4 disabled frames.
  void SetBitmap(int index, const COV_DIBBase* bitmap, const RECT& placement);
  void SetValue(int value, bool force);
  void SetMark(int mark);
  void SetMaximum(int maximum);
  void SetColours(COLORREF pen, COLORREF defaultPen);
  int SetNeedleReduction(int reduction);
  void SetPivotPoint(POINT pivot);
  void SetCinemaFrames(int columns, int rows);

  COV_KnobGUIBase* GetLook() const { return m_pLook; }
  CWnd* GetNotifyWindow() const { return m_pNotifyWnd; }
  bool IsDragging() const { return (GetState() & OVK_STATE_DRAGGING) != 0; }
  int GetRotationPhase() const { return m_nRotationPhase; }

  // Input steps, also reached through the routed mouse.
  void HandleLButtonDown(UINT keys, POINT pt);
  void HandleLButtonUp(UINT keys, POINT pt);
  void HandleMouseMove(UINT keys, POINT pt);
  void HandleDoubleClick(UINT keys, POINT pt);
  void HandleRButtonDown(UINT keys, POINT pt);
  void HandleRButtonUp(UINT keys, POINT pt);
  void WheelStep(int delta);

  // Where the cursor goes on a circular grab: the rim at the value's angle.
  static POINT RimPoint(const RECT& client, int value, int maximum, bool fullCircle);
  // The value a circular drag to pt gives (client coordinates).
  static int CircularValue(const RECT& client, POINT pt, int value, int maximum, bool fullCircle);

  COV_Sender Sender() { return COV_Sender(this, static_cast<UINT>(GetId())); }

 protected:
  void Repaint(bool erase);
  void DragStep(POINT pt, const RECT& client);
  void Notify(int value, bool send);
  void DrawInto(IOVMemoryRC* rc);
  int Limit(int v) const { return v < 0 ? 0 : (v > m_nMaximum ? m_nMaximum : v); }

  afx_msg LRESULT OnPaintMsg(WPARAM, LPARAM);
  afx_msg LRESULT OnKnobSize(WPARAM, LPARAM);
  afx_msg LRESULT OnWheelMsg(WPARAM, LPARAM);
  afx_msg LRESULT OnKnobEnable(WPARAM, LPARAM);
  afx_msg LRESULT OnCaptureChangedMsg(WPARAM, LPARAM);
  afx_msg LRESULT OnKnobDestroy(WPARAM, LPARAM);
  LRESULT OnMouseMsgDispatch(UINT message, WPARAM, LPARAM);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  DECLARE_MESSAGE_MAP()

 private:
  COV_Knob* m_self;

 public:
  KProp<long> ValueProp;
  KProp<long> MarkProp;
  KProp<long, conceptual::PROPERTY_READ> SavedValueProp;
  KProp<long> MaximumProp;

 private:
  CWnd* m_pNotifyWnd = nullptr;
  int m_nMaximum = 0;
  int m_nValue = 0;
  int m_nMark = 0;
  int m_nSavedValue = 0;
  int m_lastX = 0, m_lastY = 0;
  int m_nRotationPhase = 0;
  COV_KnobGUIBase* m_pLook = nullptr;
};

// Shows a skinned setting as a fader or as a knob.
class COV_KnobFader {
 public:
  enum { KIND_NONE = 0, KIND_FADER = 1, KIND_KNOB = 2 };
  explicit COV_KnobFader(int kind);
  virtual ~COV_KnobFader();
  COV_KnobFader(const COV_KnobFader&) = delete;
  COV_KnobFader& operator=(const COV_KnobFader&) = delete;

  void ReadSkin(const wchar_t* section, const wchar_t* name, CIniFile* ini);
  int Create(int id, int maximum, int mark, int value, CWnd* parent, const COV_DIBBase* background,
             const COV_DIBBase* thumb, DWORD flags);
  COV_SimpleControl* GetControl() const;
  HWND GetSafeHwnd() const;
  void SetValue(int value, bool notify);
  int SetRange(int minimum, int maximum, int mark);

  int GetKind() const { return m_nKind; }
  COV_Fader* GetFader() const { return m_pFader; }
  COV_Knob* GetKnob() const { return m_pKnob; }
  RECT GetSkinRect() const { return m_rcSkin; }
  SIZE GetThumbCell() const { return SIZE{m_nThumbWidth, m_nThumbHeight}; }
  int GetControlType() const { return m_nCtrlType; }
  COLORREF GetKnobColour() const { return m_crKnob; }
  COLORREF GetDefaultColour() const { return m_crDefault; }

 private:
  int m_nKind = KIND_NONE;
  COV_Fader* m_pFader = nullptr;
  COV_Knob* m_pKnob = nullptr;
  CWnd* m_pParent = nullptr;
  RECT m_rcSkin{0, 0, 0, 0};
  int m_nThumbWidth = 0, m_nThumbHeight = 0;
  int m_nCtrlType = 0;
  COLORREF m_crKnob = 0xFFFFFF;
  COLORREF m_crDefault = 0;
};
