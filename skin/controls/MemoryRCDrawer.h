#pragma once
// The memory render-context drawer: the layer between COV_SimpleControl and
// the drawn controls (static, button, fader, peak meter, knob, colour wheel)
// that lets a control either paint its own window or be composed, with the
// dialog's other controls, into one off-screen picture by the dialog's
// drawing manager. The control gets a render context of its own, the
// IOVMemoryRCDrawer interface through which the manager drives it, and a
// listener accumulator through which it reports bounds, visibility, repaint
// requests, mouse input and its destruction.

#include "foundation/ListenerAccu.h"
#include "platform/mfc/AfxWin.h"
#include "skin/controls/ControlRC.h"
#include "skin/controls/SimpleControl.h"
#include "skin/drawing/MemoryRCDrawingHandler.h"

// Kinds of a routed mouse record.
enum : int {
  OVRM_MOVE = 0,
  OVRM_LEAVE = 1,  // made by the drawing manager for the control the mouse left
  OVRM_BUTTONDOWN = 3,
  OVRM_BUTTONUP = 4,
  OVRM_DBLCLK = 5,
};

// A mouse message on its way through the drawing manager.
struct OVRoutedMouse {
  int kind = OVRM_MOVE;
  int x = 0, y = 0;              // the control's client coordinates
  int parentX = 0, parentY = 0;  // the parent's client coordinates
  int keyFlags = 0;              // wParam of the mouse message
  int button = 0;                // 1 left, 2 right, 0 moves
};

// Drawing modes, decided once by AttachToDrawingHandler.
enum : int { OVDRAW_UNDECIDED = 0, OVDRAW_OWNWINDOW = 1, OVDRAW_WINDOWLESS = 2 };

class COVMemoryRCDrawerListenerAccu;

class IOVMemoryRCDrawer {
 public:
  virtual ~IOVMemoryRCDrawer() = default;
  // Redraws the control into its render context (the argument is always 0).
  virtual void Render(int reserved) = 0;
  virtual bool QueryHandler(OVDrawerQuery& query) = 0;
  virtual void RequestUpdate(bool update) = 0;
  virtual bool IsUpdateRequested() = 0;
  virtual void OnRoutedMouse(OVRoutedMouse& mouse, bool routed) = 0;
  // pt in the parent's client coordinates.
  virtual bool HitTest(POINT pt) = 0;
  virtual IOVMemoryRC* GetMemoryRC() = 0;
  virtual void RouteMouse(OVRoutedMouse& mouse) = 0;
  virtual void DrawBackground(CDC* dc) = 0;
  // The accumulator listeners of this drawer register with.
  virtual COVMemoryRCDrawerListenerAccu* GetDrawerListenerAccu() = 0;
};

class IOVMemoryRCDrawerListener : public COV_Listener {
 public:
  virtual bool OnDrawerQuery(IOVMemoryRCDrawer* drawer, OVDrawerQuery& query) = 0;
  virtual void OnDrawerRectChanged(IOVMemoryRCDrawer* drawer, const RECT& rect) = 0;
  virtual void OnDrawerUpdate(IOVMemoryRCDrawer* drawer, const RECT& bounds) = 0;
  virtual void OnDrawerShow(IOVMemoryRCDrawer* drawer, bool shown) = 0;
  virtual void OnDrawerDestroyed(IOVMemoryRCDrawer* drawer) = 0;
  virtual void OnDrawerDrawBackground(IOVMemoryRCDrawer* drawer, CDC* dc, const RECT& bounds) = 0;
  virtual void OnDrawerMouse(IOVMemoryRCDrawer* drawer, OVRoutedMouse& mouse) = 0;
};

// Event bits (mask bits and busy bits).
enum : DWORD {
  OVDRAWER_EV_RECTCHANGED = 0x01,
  OVDRAWER_EV_UPDATE = 0x02,
  OVDRAWER_EV_SHOW = 0x04,
  OVDRAWER_EV_MOUSE = 0x08,
  OVDRAWER_EV_DESTROYED = 0x10,
  OVDRAWER_EV_QUERY = 0x20,
  OVDRAWER_EV_BACKGROUND = 0x40,
};

class COVMemoryRCDrawerListenerAccu : public COV_ListenerAccuT<IOVMemoryRCDrawerListener> {
 public:
  // Asked in registration order; stops at the first listener that answers true.
  bool FireDrawerQuery(IOVMemoryRCDrawer* d, OVDrawerQuery& q) {
    return FireFirstClaims(OVDRAWER_EV_QUERY, [&](IOVMemoryRCDrawerListener* l) { return l->OnDrawerQuery(d, q); });
  }
  void FireDrawerRectChanged(IOVMemoryRCDrawer* d, const RECT& r) {
    FireVoid(OVDRAWER_EV_RECTCHANGED, [&](IOVMemoryRCDrawerListener* l) { l->OnDrawerRectChanged(d, r); });
  }
  void FireDrawerUpdate(IOVMemoryRCDrawer* d, const RECT& r) {
    FireVoid(OVDRAWER_EV_UPDATE, [&](IOVMemoryRCDrawerListener* l) { l->OnDrawerUpdate(d, r); });
  }
  void FireDrawerShow(IOVMemoryRCDrawer* d, bool shown) {
    FireVoid(OVDRAWER_EV_SHOW, [&](IOVMemoryRCDrawerListener* l) { l->OnDrawerShow(d, shown); });
  }
  void FireDrawerDestroyed(IOVMemoryRCDrawer* d) {
    FireVoid(OVDRAWER_EV_DESTROYED, [&](IOVMemoryRCDrawerListener* l) { l->OnDrawerDestroyed(d); });
  }
  void FireDrawerDrawBackground(IOVMemoryRCDrawer* d, CDC* dc, const RECT& r) {
    FireVoid(OVDRAWER_EV_BACKGROUND, [&](IOVMemoryRCDrawerListener* l) { l->OnDrawerDrawBackground(d, dc, r); });
  }
  void FireDrawerMouse(IOVMemoryRCDrawer* d, OVRoutedMouse& m) {
    FireVoid(OVDRAWER_EV_MOUSE, [&](IOVMemoryRCDrawerListener* l) { l->OnDrawerMouse(d, m); });
  }
};

// Base is COV_SimpleControl (a CWnd and a COV_ControlBase).
template <class Base>
class COVMemoryRCDrawer : public Base, public IOVMemoryRCDrawer, public COVMemoryRCDrawerListenerAccu {
 public:
  using Accu = COVMemoryRCDrawerListenerAccu;

  COVMemoryRCDrawer() = default;
  ~COVMemoryRCDrawer() override {
    FireDrawerDestroyed(this);
    Accu::RemoveAll();
  }

  bool QueryHandler(OVDrawerQuery& query) override { return FireDrawerQuery(this, query); }
  void RequestUpdate(bool update) override {
    m_bUpdateRequested = update;
    if (!update) return;
    FireDrawerUpdate(this, GetBounds());
    m_bUpdateRequested = false;
  }
  bool IsUpdateRequested() override { return m_bUpdateRequested; }
  bool HitTest(POINT pt) override {
    const unsigned state = this->GetState();
    if ((state & 0x01u) == 0) return false;
    if ((state & (0x08u | 0x10u)) != 0) return true;  // a held button keeps the mouse
    const RECT b = GetBounds();
    if (pt.x < b.left || pt.x >= b.right || pt.y < b.top || pt.y >= b.bottom) return false;
    return m_rc.IsVisibleAt(pt.x - b.left, pt.y - b.top);
  }
  IOVMemoryRC* GetMemoryRC() override { return &m_rc; }
  void RouteMouse(OVRoutedMouse& mouse) override {
    const auto pos = this->GetPosition();
    mouse.parentX = mouse.x + pos.x;
    mouse.parentY = mouse.y + pos.y;
    FireDrawerMouse(this, mouse);
  }
  void DrawBackground(CDC* dc) override { FireDrawerDrawBackground(this, dc, GetBounds()); }
  COVMemoryRCDrawerListenerAccu* GetDrawerListenerAccu() override { return this; }

  // Windowless (mode 2): the stored attributes; otherwise the window's.
  EVisibility GetVisibility() const override {
    return m_nDrawingMode == OVDRAW_WINDOWLESS ? COV_ControlBase::GetVisibility() : Base::GetVisibility();
  }
  int GetIntAttribute() const override {
    return m_nDrawingMode == OVDRAW_WINDOWLESS ? COV_ControlBase::GetIntAttribute() : Base::GetIntAttribute();
  }

  // Decides the drawing mode once; true when the handler took the drawer.
  bool AttachToDrawingHandler(IOVMemoryRCDrawingHandler* handler) {
    bool added = false;
    if (handler != nullptr) {
      OVDrawerQuery query;
      if (handler->QueryDrawingMode(query)) added = handler->AddDrawer(this);
    }
    if (m_nDrawingMode == OVDRAW_UNDECIDED) {
      OVDrawerQuery query;
      QueryHandler(query);
      m_nDrawingMode = query.windowless == 1 ? OVDRAW_WINDOWLESS : OVDRAW_OWNWINDOW;
    }
    return added;
  }
  int GetDrawingMode() const { return m_nDrawingMode; }
  COVControlRC& GetControlRC() { return m_rc; }

  // {x, y, x + cx, y + cy} from the position and size properties.
  RECT GetBounds() const {
    const auto pos = this->GetPosition();
    const auto size = this->GetSize();
    return RECT{pos.x, pos.y, pos.x + size.cx, pos.y + size.cy};
  }

  // The painting protocol: true when a handler composes this control; it
  // then only asks for its background, and only under WS_CLIPCHILDREN.
  bool PaintThroughHandler(CDC* paintDC) {
    OVDrawerQuery query;
    if (!QueryHandler(query)) return false;
    CWnd* parent = this->GetParent();
    if (parent != nullptr && (parent->GetStyle() & WS_CLIPCHILDREN) != 0) DrawBackground(paintDC);
    return true;
  }
  // The mouse protocol: true when the message went to the handler.
  bool RouteMouseMessage(int kind, UINT keyFlags, POINT pt, int button) {
    OVDrawerQuery query;
    if (!QueryHandler(query)) return false;
    OVRoutedMouse mouse;
    mouse.kind = kind;
    mouse.x = pt.x;
    mouse.y = pt.y;
    mouse.keyFlags = static_cast<int>(keyFlags);
    mouse.button = button;
    RouteMouse(mouse);
    return true;
  }
  // The repaint protocol: true when the handler was asked to recompose.
  bool RequestUpdateThroughHandler() {
    OVDrawerQuery query;
    if (!QueryHandler(query)) return false;
    RequestUpdate(true);
    return true;
  }

  // The rendering of a control that draws itself through draw(rc): the
  // window's client size into the render context, then draw between
  // BeginDraw and EndDraw on a DC of the window.
  template <class Draw>
  void RenderAtClientSize(Draw draw) {
    if (this->m_hWnd != nullptr) {
      RECT rc{};
      this->GetClientRect(&rc);
      m_rc.SetSize(COVSize<int>(rc.right - rc.left, rc.bottom - rc.top));
    }
    CClientDC dc(this);
    m_rc.BeginDraw(&dc);
    draw(static_cast<IOVMemoryRC*>(&m_rc));
    m_rc.EndDraw();
  }
  // A routed mouse record's point in this control's client coordinates (the
  // record carries the parent's).
  POINT RoutedClientPoint(const OVRoutedMouse& mouse) const {
    const auto pos = this->GetPosition();
    return POINT{mouse.parentX - pos.x, mouse.parentY - pos.y};
  }
  // Hands a routed mouse record to the control's input steps (its
  // HandleMouseMove, HandleL/RButtonDown, HandleL/RButtonUp and
  // HandleDoubleClick) in client coordinates. A routed double click reaches
  // HandleDoubleClick only when takeDoubleClicks; a leave goes nowhere.
  template <class Control>
  void DeliverRoutedMouse(Control& control, const OVRoutedMouse& mouse, bool takeDoubleClicks) {
    const POINT pt = RoutedClientPoint(mouse);
    const UINT keys = static_cast<UINT>(mouse.keyFlags);
    switch (mouse.kind) {
      case OVRM_MOVE: control.HandleMouseMove(keys, pt); break;
      case OVRM_BUTTONDOWN:
        if (mouse.button == 1) control.HandleLButtonDown(keys, pt);
        else if (mouse.button == 2) control.HandleRButtonDown(keys, pt);
        break;
      case OVRM_BUTTONUP:
        if (mouse.button == 1) control.HandleLButtonUp(keys, pt);
        else if (mouse.button == 2) control.HandleRButtonUp(keys, pt);
        break;
      case OVRM_DBLCLK:
        if (takeDoubleClicks && mouse.button == 1) control.HandleDoubleClick(keys, pt);
        break;
      default: break;
    }
  }

 protected:
  LRESULT OnDrawerShowWindow(WPARAM wParam, LPARAM lParam) {
    const LRESULT result = Base::OnShowWindowMsg(wParam, lParam);
    OVDrawerQuery query;
    if (QueryHandler(query)) FireDrawerShow(this, wParam == 1);
    return result;
  }
  LRESULT OnDrawerWindowPosChanging(WPARAM wParam, LPARAM lParam) {
    const LRESULT result = this->Default();
    (void)wParam;
    const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
    if (pos != nullptr && (pos->flags & (SWP_NOSIZE | SWP_NOMOVE)) != 0) {
      RECT r{};
      this->GetWindowRect(&r);
      if (CWnd* parent = this->GetParent(); parent != nullptr) parent->ScreenToClient(&r);
      FireDrawerRectChanged(this, r);
    }
    return result;
  }
  DECLARE_MESSAGE_MAP()

  COVControlRC m_rc;
  bool m_bUpdateRequested = true;
  int m_nDrawingMode = OVDRAW_UNDECIDED;
};

BEGIN_TEMPLATE_MESSAGE_MAP(COVMemoryRCDrawer, Base, Base)
ON_MESSAGE(WM_SHOWWINDOW, OnDrawerShowWindow)
ON_MESSAGE(WM_WINDOWPOSCHANGING, OnDrawerWindowPosChanging)
END_MESSAGE_MAP()
