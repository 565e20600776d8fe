#pragma once
// COV_UniButton: the one button class of the skinned interface. Push
// buttons, check boxes ("status" buttons), radio buttons, colour buttons,
// auto-repeat buttons, shaped buttons and animated buttons are all this
// class with different option flags. It keeps its state in the control
// base's state word, draws through its look (COV_UniButtonGUIBase), tells
// COV_UniButtonListener objects what happens and, like a standard Windows
// button, sends WM_COMMAND notifications to its parent.

#include <functional>
#include <memory>
#include <vector>

#include "skin/controls/AnimatedIcon.h"
#include "skin/controls/MemoryRCDrawer.h"
#include "skin/controls/SimpleControl.h"
#include "skin/drawing/DialogDesigner.h"
#include "skin/drawing/DropDownContainerOpener.h"
#include "skin/drawing/GUIEffects.h"
#include "skin/drawing/TemplateClasses.h"
#include "skin/treelist/ButtonLook.h"

class CIniFile;

// Option flags (the names of the option-name table).
enum : unsigned {
  OVB_FLG_NONE = 0,
  OVB_STATUS = 0x1,
  OVB_GETTEXT = 0x2,
  OVB_3DTEXT = 0x4,
  OVB_BITMAP_SIZE = 0x8,
  OVB_RADIO = 0x10,
  OVB_COLORBUTTON = 0x20,
  OVB_MULTILINE = 0x40,
  OVB_ORIGIN_BOTTOM = 0x1000,
  OVB_ORIGIN_RIGHT = 0x2000,
  OVB_PRESS_BUTTON = 0x4000,
  OVB_TRANSPARENT = 0x8000,
  OVB_NO_LBUTTONDOWN = 0x10000,
  OVB_MASKED_BUTTON = 0x20000,
  OVB_ANIMATION_CTRL = 0x40000,
  OVB_POSTMESSAGE_CTRL = 0x80000,
  OVB_TEXT_LEFT = 0x100000,
  OVB_TEXT_RIGHT = 0x200000,
  OVB_TEXT_TOP = 0x400000,
  OVB_TEXT_BOTTOM = 0x800000,
  OVB_HILITE_PRESSED_TXT = 0x1000000,
  OVB_INTERPRET_AMPERSAND = 0x2000000,
  OVB_GENERIC_GRAPHICS = 0x4000000,
  OVB_MULTIPLE_FONTS = 0x8000000,
  OVB_NO_FOCUSFRAME = 0x10000000,
  OVB_FOCUSONLBUTTON = 0x20000000,
  OVB_HANDLE_KEYPRESSED = 0x40000000,
  OVB_HANDLE_SHORTCUTS = 0x80000000,
  OVB_HANDLE_KEYS = 0xC0000000,
};

// Extended option flags.
enum : unsigned {
  OVB_XFLG_NONE = 0,
  OVB_XFLG_OWNERDRAWSTYLE = 0x1,
  OVB_XFLG_UPDATEWINDOW = 0x4,
  OVB_XFLG_MINEXTENDSIZE = 0x10,
  OVB_XFLG_NOTABSTOP = 0x20,
  OVB_XFLG_GENERICDRAWING = 0x40,
  OVB_XFLG_NOERASEBKGND = 0x80,
  OVB_XFLG_DYNAMICHRESIZE = 0x100,
  OVB_XFLG_DYNAMICVRESIZE = 0x200,
  OVB_XFLG_CLOSEBUTTON = 0x400,
  OVB_XFLG_USESTATEDIBS = 0x800,
  OVB_XFLG_MARKUPTEXTFORMAT = 0x2000,
  OVB_XFLG_NOTABSTOPREMOVE = 0x8000,
  OVB_XFLG_SETFOCUSONMOUSEOVER = 0x10000,
  OVB_XFLG_DRAWMOUSEOVERONFOCUS = 0x20000,
  OVB_XFLG_MOUSEOVERFOCUS = 0x30000,
  OVB_XFLG_ALPHA_HITTEST_FEATURE_6FEETUNDER = 0x40000,
  OVB_XFLG_NO_DPI_ADAPTION = 0x80000,
  OVB_XFLG_DROPDOWN_CLICKHEADER = 0x100000,
};

// Handled keys.
enum : unsigned {
  OVB_HANDLE_NONE = 0,
  OVB_HANDLE_RETURN = 0x1,
  OVB_HANDLE_PRIOR = 0x2,
  OVB_HANDLE_NEXT = 0x4,
  OVB_HANDLE_SPACE = 0x8,
  OVB_HANDLE_DEFAULT = 0x7,
};

// Template options of a button record.
enum : unsigned {
  OVB_OPT_SUBCLASS = 0x1,
  OVB_OPT_CREATE = 0x2,
  OVB_OPT_STYLEEX = 0x4,
  OVB_OPT_MOVEWINDOW = 0x8,
  OVB_OPT_PREGENERIC = 0x10,
  OVB_OPT_PREGENERICSTRUCT = 0x20,
  OVB_OPT_SETFONT = 0x40,
  OVB_OPT_TEXTOFFSET = 0x80,
  OVB_OPT_MINTEXTEXT = 0x100,
  OVB_OPT_MAXTEXTEXT = 0x200,
  OVB_OPT_INIT = 0x400,
  OVB_OPT_TEXTCOLOR = 0x800,
  OVB_OPT_MOUSEOVERSTATE = 0x1000,
  OVB_OPT_SETDISABLED = 0x2000,
  OVB_OPT_SECONDDIB = 0x4000,
  OVB_OPT_THIRDDIB = 0x8000,
  OVB_OPT_MARKERDIB = 0x10000,
  OVB_OPT_BORDERSTYLE = 0x20000,
  OVB_OPT_BORDERSTYLESTRUCT = 0x40000,
  OVB_OPT_SETMARKER = 0x80000,
  OVB_OPT_DISABLEDDIBS = 0x100000,
  OVB_OPT_ANIMATIONDIBS = 0x200000,
  OVB_OPT_HANDLEKEYS = 0x400000,
  OVB_OPT_TEXTFORMAT = 0x800000,
  OVB_OPT_SETANIMATION = 0x1000000,
  OVB_OPT_SETICONDIB = 0x4000000,
  OVB_OPT_SETICONOFFSET = 0x8000000,
  OVB_OPT_SETICONINDEX = 0x10000000,
  OVB_OPT_SETICONANIMATION = 0x20000000,
  OVB_OPT_STARTICONANIMATION = 0x40000000,
  OVB_OPT_MOUSEOVERDIBS = 0x80000000,
};

// Messages of the button to its parent and from shaped siblings.
enum : UINT {
  OVB_MSG_PRESSED = 0x9029,
  OVB_NOTIFY_PRESSED = 0x9002,
  OVB_NOTIFY_RELEASED = 0x9003,
  OVB_MSG_QUERYDROP = 0x9000,
  OVB_MSG_DODROP = 0x9001,
  OVB_MSG_FWD_MOVE = 0x900A,
  OVB_MSG_FWD_LDOWN = 0x900B,
  OVB_MSG_FWD_LUP = 0x900C,
  OVB_MSG_FWD_LDBLCLK = 0x900D,
  OVB_MSG_FWD_RDOWN = 0x900E,
  OVB_MSG_FWD_RUP = 0x900F,
  OVB_MSG_IN_MOVE = 0x9011,
  OVB_MSG_IN_RUP = 0x9016,
};

// Window timers of the button.
enum : UINT_PTR {
  OVB_TIMER_AUTOREPEAT = 64,
  OVB_TIMER_HOVERSTART = 16,
  OVB_TIMER_LEAVEWATCH = 32,
};

class COV_UniButtonListener : public COV_Listener {
 public:
  ~COV_UniButtonListener() override = default;
  virtual bool OnPreTranslateKey(COV_Sender&, MSG*) { return false; }
  virtual void OnMouseMove(COV_Sender&, POINT) {}
  virtual void OnMouseEnter(COV_Sender&, POINT, UINT) {}
  virtual void OnMouseLeave(COV_Sender&) {}
  virtual void OnTrackingEnd(COV_Sender&) {}
  virtual void OnButtonDown(COV_Sender&, UINT, POINT) {}
  virtual bool OnQueryButtonDown(COV_Sender&, UINT, POINT) { return true; }
  virtual void OnButtonUp(COV_Sender&, UINT, POINT) {}
  virtual void OnClicked(COV_Sender&, UINT, POINT) {}
  virtual void OnDoubleClicked(COV_Sender&, UINT, POINT) {}
  virtual void OnRightButtonDown(COV_Sender&, UINT, POINT) {}
  virtual void OnRightClicked(COV_Sender&, UINT, POINT) {}
  virtual void OnLookEvent(COV_Sender&, int, RECT) {}
  virtual void OnSetFocus(COV_Sender&, HWND) {}
  virtual void OnKillFocus(COV_Sender&, HWND) {}
  virtual bool OnQueryEvent(COV_Sender&, int, int) { return false; }
};

// Event mask bits of the listener.
enum : DWORD {
  OVB_EV_PRETRANSLATEKEY = 0x1,
  OVB_EV_BUTTONDOWN = 0x2,
  OVB_EV_BUTTONUP = 0x4,
  OVB_EV_DOUBLECLICKED = 0x8,
  OVB_EV_QUERYEVENT = 0x10,
  OVB_EV_RBUTTONDOWN = 0x20,
  OVB_EV_CLICKED = 0x40,
  OVB_EV_LOOKEVENT = 0x80,
  OVB_EV_MOUSEMOVE = 0x100,
  OVB_EV_QUERYBUTTONDOWN = 0x200,
  OVB_EV_RCLICKED = 0x400,
  OVB_EV_MOUSELEAVE = 0x800,
  OVB_EV_SETFOCUS = 0x1000,
  OVB_EV_KILLFOCUS = 0x2000,
  OVB_EV_MOUSEENTER = 0x4000,
  OVB_EV_TRACKINGEND = 0x8000,
};

// One busy flag for the whole list: a notification that arrives while
// another is being delivered is dropped.
class COV_UniButtonListenerAccu : public COV_ListenerAccuT<COV_UniButtonListener> {
 public:
  template <class F>
  void Fire(DWORD bit, F&& call) {
    FireVoidWholeWord(bit, std::forward<F>(call));
  }
  template <class F>
  bool FireAny(DWORD bit, F&& call) {
    bool any = false;
    FireVoidWholeWord(bit, [&](COV_UniButtonListener* l) { any = call(l) || any; });
    return any;
  }
  // True unless a listener refuses; the ones after the refusal are not asked.
  template <class F>
  bool FireAll(DWORD bit, F&& call) {
    bool ok = true;
    FireVoidWholeWord(bit, [&](COV_UniButtonListener* l) {
      if (ok) ok = call(l);
    });
    return ok;
  }
};

class COV_UniButton : public COVMemoryRCDrawer<COV_SimpleControl>,
                      public COV_UniButtonListenerAccu,
                      public COVAnimatedIconControl,
                      public COVAnimatedIconControlListener,
                      public COV_UniButtonGUIBaseListener,
                      public COV_DropDownContainerOpener,
                      public IOVDesignerControl {
 public:
  using DrawerBase = COVMemoryRCDrawer<COV_SimpleControl>;
  using ButtonAccu = COV_UniButtonListenerAccu;

  COV_UniButton();
  ~COV_UniButton() override;

  // Set-up.
  // The window's rectangle, style and text come with the designer's apply
  // information (none: an empty rectangle, visible tab stop, no text).
  bool InitFromOptions(CWnd* parent, int id, const COVButtonTemplate* record,
                       const COVDesignerApplyInfo* info = nullptr);
  bool Init(int id, const COV_DIBBase* standard, const COV_DIBBase* pressed, const wchar_t* text, unsigned flags,
            const COV_DIBBase* second, const COV_DIBBase* third, const COV_DIBBase* disabled, const RECT* placement,
            const COV_DIBBase* mask, const POINT* maskOrigin, unsigned extendedFlags, bool markInitialised);
  // Set-up from the skin ini of a surface-skinned window: the button's
  // rectangle, kind, animation and mouse-over keys from `section`, its text
  // attributes through the reader's button lookups. The bitmaps are whole-
  // window pictures cut at the button's rectangle.
  bool InitFromSkinIni(const wchar_t* section, const wchar_t* name, int id, unsigned flags, const wchar_t* text,
                       const wchar_t* defaultName, CIniFile* reader, const COV_DIBBase* normal,
                       const COV_DIBBase* pressed, const COV_DIBBase* mouseOver, const COV_DIBBase* mask,
                       CWnd* parent, unsigned extendedFlags, const COV_DIBBase* disabled);
  void ApplyFlags(int id, const wchar_t* text, unsigned flags, unsigned extendedFlags);
  void MarkInitialised();
  bool IsInitialised() const { return m_bInitialised; }

  // Operations.
  int SetCheck(int check, bool redraw);
  int GetCheck() const { return (GetState() & 0x40) ? 1 : 0; }
  int GetCtrlId() const { return GetId(); }
  void Click();
  int SetText(const wchar_t* text);
  bool SetFont(const LOGFONTW& font, int mask, bool redraw);
  bool SetColor(COLORREF color, int type, bool redraw);
  void SetTextColors(COLORREF text, COLORREF pressed, COLORREF mouseOver, COLORREF hilite, COLORREF disabled);
  unsigned SetTextFormat(unsigned format);
  void SetTextOffset(int left, int top, int right, int bottom);
  bool SetDib(int index, const COV_DIBBase* bitmap, const RECT* placement);
  bool SetHoverDibIndices(int unchecked, int checked);
  bool SetDisabledDibIndices(int unchecked, int checked);
  void SetMarker(COLORREF color, int left, int top, int right, int bottom, unsigned style);
  void SetHandledKeys(unsigned mask) { m_nHandledKeys = mask; }
  unsigned GetHandledKeys() const { return m_nHandledKeys; }
  void SetFocusState(bool on);
  // The marked look (a window's hint at a button, e.g. a cut that just
  // happened): the same state bit as the focus look.
  void SetMarked(bool on) { SetFocusState(on); }
  // 0: the mouse-over look is drawn while the mouse is over the button; a
  // negative index suppresses it under OVB_XFLG_USESTATEDIBS when there is
  // a standard bitmap; a positive index suppresses it.
  void SetStateIndex(int value);
  int GetStateIndex() const { return m_nStateIndex; }
  bool ModifyOptionFlags(unsigned add, unsigned remove, bool extended);
  void FitToText();
  void Refresh(bool erase);
  void CancelTracking();
  // The colour dialog for the parent (null: the button's parent); the
  // chosen colour, or -1 when cancelled.
  int ChooseColor(CWnd* parent);
  // Replaces the modal colour dialog (tests): returns a COLORREF or -1.
  static void SetColorChooserForTesting(std::function<int(HWND)> chooser);
  // Text changes (code 13) mark the text shown and may fit the size.
  void FirePropertyChanged(COV_Sender& sender, int code) override;

  // Animation.
  void SetAnimation(int type, int delay, int p1, int p2, bool demand);
  void SetAnimation(int type, int delay, int p1, int p2);
  bool SetAnimationDibIndices(int normal, int highlighted);
  bool PlayAnimation(bool loop);
  bool EndAnimation();
  void SuspendAnimation(bool on);
  void StartAnimation(bool on, COV_DIB* target, COV_DIB* second);
  void FullStopAnimation();
  bool IsAnimationRunning() const { return m_bRunning; }
  UINT_PTR GetFrameTimerId() const { return GetId() == 1 ? 2 : 1; }
  int GetAnimationDelay() const { return m_nAnimDelay; }
  CGUIAnimation* GetEffect() const { return m_effect.get(); }

  COV_UniButtonGUIBase* GetLook() const { return m_look; }
  UINT GetAutoRepeatDelay() const { return m_nRepeatDelay; }
  // The delay after `delay` in the auto-repeat sequence.
  static UINT NextRepeatDelay(UINT delay);

  // Simple control / drawer overrides.
  bool IsMouseOver() override;
  void OnMouseLeave() override;
  void Render(int reserved) override;
  void OnRoutedMouse(OVRoutedMouse& mouse, bool direct) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void PreSubclassWindow() override;
  void SetText(const CString& text) override { COVMemoryRCDrawer<COV_SimpleControl>::SetText(text); }

  // Look listener: the icon is drawn into the look's render context, at
  // full alpha or, disabled, at the configured disabled-state alpha.
  void OnBackgroundDrawn(COV_Sender& sender, CDC* dc) override;
  void OnDrawIcon(COV_Sender& sender, IOVMemoryRC* rc, HICON icon, RECT* rect) override;
  // Animated icon: the area is the client rectangle (the icon control adds
  // its offset); a changed icon repaints the button.
  bool GetIconArea(COV_Sender& sender, RECT* area) override;
  void InvalidateIconRect(COV_Sender& sender, const RECT& rect, int flag) override;
  void SetIconAlphaInDisabledState(short alpha) { m_nIconAlphaDisabled = alpha; }

  // Dialog designer.
  CWnd* GetDesignerWnd() override { return this; }
  bool ApplyDesignerTemplate(CWnd* parent, int id, COVTemplateRecord* record,
                             const COVDesignerApplyInfo& info) override;
  // Registers the class with the dialog designer (idempotent).
  static bool RegisterWithDesigner();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  void OnLButtonDown(UINT flags, POINT pt, bool direct);
  void OnLButtonUp(UINT flags, POINT pt, bool direct);
  void OnLButtonDblClk(UINT flags, POINT pt, bool direct);
  void OnRButtonDown(UINT flags, POINT pt, bool direct);
  void OnRButtonUp(UINT flags, POINT pt, bool direct);
  void OnMouseMoveMsg(UINT flags, POINT pt, bool direct);
  void OnTimerTick(UINT_PTR id);
  void Paint();
  void DrawInto(CDC* dc, const RECT& client);
  void RunRadioGroup();
  void StopAutoRepeat();
  bool IsInside(POINT pt) const;
  bool IsTransparentAt(POINT pt);
  void ForwardToParent(UINT message, UINT flags, POINT pt);
  void Notify(UINT message, WPARAM wParam, bool post);
  COV_Sender Sender() { return COV_Sender(this, static_cast<UINT>(GetId())); }
  COV_DIB* BitmapAt(int index) const;
  void AnimationFrame();

  COV_UniButtonGUIBase* m_look = nullptr;
  bool m_bInitialised = false;
  UINT m_nRepeatDelay = 160;
  bool m_bRepeatRunning = false;
  unsigned m_nHandledKeys = OVB_HANDLE_DEFAULT;
  bool m_bFormatExplicit = false;
  short m_nIconAlphaDisabled = 255;
  POINT m_ptLast{-1, -1};
  bool m_bSendClick = false;  // during BM_CLICK: the release notices are sent

  // Animation state.
  int m_nAnimType = 0, m_nAnimDelay = 500, m_nAnimP1 = 0, m_nAnimP2 = 0;
  bool m_bDemand = false, m_bLoop = false, m_bSuspended = false;
  std::unique_ptr<CGUIAnimation> m_effect;
  std::vector<BYTE> m_work, m_saved;
  COV_DIB* m_target = nullptr;
  bool m_bRunning = false, m_bFrameTimer = false, m_bHoverTimer = false, m_bLeaveTimer = false;
  bool m_bHoverArmed = false, m_bPainted = true;
  short m_nAnimIndex = -1, m_nAnimHiliteIndex = -1;
  int m_nLastLevel = 0;
  SIZE m_sizeBuilt{-1, -1};
  int m_nStateIndex = 0;
};
