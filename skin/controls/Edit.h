#pragma once
// COV_Edit: the skinned edit box. A native EDIT control with skin colours
// and a skin bitmap behind the text, an owner-drawn non-client border with
// an optional level bar, a like-static mode (no frame until the mouse is
// over it or it has the focus), skinned scroll bars that mirror the native
// ones, and a numeric mode in which the text is a number kept inside limits,
// re-formatted, and stepped by keys, the wheel and vertical mouse drags.

#include "foundation/ListenerAccu.h"
#include "platform/mfc/AfxWin.h"
#include "platform/mfc/Controls.h"
#include "skin/drawing/ControlBase.h"
#include "skin/drawing/DIB.h"
#include "skin/drawing/DialogDesigner.h"
#include "skin/drawing/GenericBlt.h"
#include "skin/drawing/TemplateClasses.h"

class COV_ScrollBar;
class COVEditValueFormat;

// Option flags.
enum : DWORD {
  OVE_DONT_SHOW_UNIT_BITMAP = 0x1,  // no effect in the edit
  OVE_RADIX_MS = 0x2,               // no effect in the edit
  OVE_RADIX_HZ = 0x4,               // no effect in the edit
  OVE_FLG_TEMPEDIT = 0x8,
  OVE_NOTIFY_ENTER = 0x20,
  OVE_USE_TIMER_FOR_UPDATES = 0x40,
  OVE_SEND_KILLFOCUS_ON_CHANGE = 0x80,
  OVE_LIKE_STATIC = 0x100,
  OVE_DONT_HANDLE_SHIFT = 0x200,
  OVE_FLOAT_EDIT = 0x400,
  OVE_BORDER_OWNERDRAWN = 0x800,
  OVE_LEVELDISPLAY = 0x2000,
  OVE_STANDARD_EDIT = 0x4000,
  OVE_DISABLE_MESSAGES = 0x8000,
  OVE_ENTER_PRESSED = 0x10000,
  OVE_BITMAPSIZE = 0x80000,
  OVE_ERASE_BKGND = 0x100000,
  OVE_LOSE_FOCUS_ON_ENTER = 0x200000,
  OVE_DONT_HANDLE_UP_DOWN = 0x400000,
  OVE_NO_NOTIFY_UP_DOWN = 0x800000,
  OVE_HIGH_PRECISION = 0x1000000,
  OVE_NOTIFY_LBUTTONUP = 0x2000000,
  OVE_WHEEL_HANDLED = 0x4000000,  // the wheel counts as handled after the default handling
};

// Extended flags.
enum : DWORD {
  OVE_XFLG_COMBINEFLAGS = 0x1,
  OVE_XFLG_NOBORDERRESIZE = 0x4,
  OVE_XFLG_FORMATSETTEXT = 0x8,
  OVE_XFLG_USEOVSCROLLBARH = 0x10,
  OVE_XFLG_USEOVSCROLLBARV = 0x20,
  OVE_XFLG_USEOVSCROLLBARS = 0x30,
  OVE_XFLG_FIXSMEAREDCHARS = 0x40,
  OVE_XFLG_SELECTALLONFOCUS = 0x80,
};

// Run-time state bits.
enum : DWORD {
  OVE_RUNTIME_MOUSE_ON_EDIT = 0x1,
  OVE_RUNTIME_MOUSE_SELECT = 0x2,
  OVE_RUNTIME_HAS_EDITFRAME = 0x10,
};

// Template option bits, taken in the order ApplyOptions lists them.
enum : unsigned {
  OVE_OPT_SUBCLASS = 0x1,
  OVE_OPT_CREATE = 0x2,
  OVE_OPT_MOVEWINDOW = 0x4,
  OVE_OPT_INIT = 0x8,
  OVE_OPT_INITFLAGS = 0x10,
  OVE_OPT_CUSTOMCOLORS = 0x20,
  OVE_OPT_BORDERINDENT = 0x80,
  OVE_OPT_ACTIVEBORDER = 0x100,
  OVE_OPT_LEVELDISPLAY = 0x200,
  OVE_OPT_FORMATSTRING = 0x400,
  OVE_OPT_FONTINDIRECT = 0x800,
  OVE_OPT_SET_DEFAULT_GUI_FONT = 0x1000,
  OVE_OPT_HIDESCROLLBARS = 0x2000,
  OVE_OPT_CREATEOVSCROLLBARS = 0x4000,
  OVE_OPT_OVSCROLLBARH = 0x8000,
  OVE_OPT_OVSCROLLBARV = 0x10000,
  OVE_OPT_NONCLIENTEDGE = 0x20000,
  OVE_OPT_BACKGROUND = 0x40000,
};

// Identifier of the timer that defers change notifications by 50 ms.
constexpr UINT_PTR kOVEditUpdateTimer = 61291;
// The skinned dialog forwards the wheel to the control under the mouse with
// this message (low word of wParam: the signed delta).
constexpr UINT OVE_MSG_FORWARDED_WHEEL = WM_USER + 224;
// A limit holding this value is no limit.
constexpr float kOVEditNoLimit = 100000.0f;

class COV_EditListener : public COV_Listener {
 public:
  ~COV_EditListener() override = default;
  virtual void OnEditChanged(COV_Sender&) {}
  virtual void OnEditValueSet(COV_Sender&) {}
  virtual void OnEditSetFocus(COV_Sender&) {}
  virtual void OnEditEnable(COV_Sender&, BOOL /*enabled*/) {}
  virtual void OnEditDestroy(COV_Sender&) {}
  virtual void OnEditKillFocus(COV_Sender&) {}
  virtual void OnEditLButtonUp(COV_Sender&) {}
};

// One busy flag guards every event of an edit: an event a listener causes
// while another event of the same edit is delivered is dropped.
class COV_EditListenerAccu : public COV_ListenerAccuT<COV_EditListener> {
 public:
  void FireEditChanged(COV_Sender& s) { FireVoidWholeWord(0x1, [&](COV_EditListener* l) { l->OnEditChanged(s); }); }
  void FireEditValueSet(COV_Sender& s) { FireVoidWholeWord(0x2, [&](COV_EditListener* l) { l->OnEditValueSet(s); }); }
  void FireEditSetFocus(COV_Sender& s) { FireVoidWholeWord(0x4, [&](COV_EditListener* l) { l->OnEditSetFocus(s); }); }
  void FireEditEnable(COV_Sender& s, BOOL on) {
    FireVoidWholeWord(0x8, [&](COV_EditListener* l) { l->OnEditEnable(s, on); });
  }
  void FireEditDestroy(COV_Sender& s) { FireVoidWholeWord(0x10, [&](COV_EditListener* l) { l->OnEditDestroy(s); }); }
  void FireEditKillFocus(COV_Sender& s) {
    FireVoidWholeWord(0x20, [&](COV_EditListener* l) { l->OnEditKillFocus(s); });
  }
  void FireEditLButtonUp(COV_Sender& s) {
    FireVoidWholeWord(0x40, [&](COV_EditListener* l) { l->OnEditLButtonUp(s); });
  }
};

class COV_Edit : public CEdit, public COV_EditListenerAccu, public COV_ControlBase, public IOVDesignerControl {
 public:
  explicit COV_Edit(CWnd* parent = nullptr, DWORD flags = 0, DWORD extendedFlags = 0);
  ~COV_Edit() override;
  COV_Edit(const COV_Edit&) = delete;
  COV_Edit& operator=(const COV_Edit&) = delete;

  // Set-up from a control template. The record carries no window rectangle
  // or style: `placement` gives them (create and move bits); without it the
  // create bit makes a child of size 0 at (0, 0) with WS_CHILD | WS_VISIBLE.
  BOOL ApplyOptions(CWnd* parent, int id, const COVEditTemplate* record,
                    const COVDesignerApplyInfo* placement = nullptr);
  void Init(float step, float maximum, float minimum, DWORD flags, CFont* font, DWORD extendedFlags);
  void SetFlags(DWORD flags, DWORD extendedFlags);
  DWORD GetEditFlags() const { return m_dwFlags; }
  DWORD GetEditExtendedFlags() const { return m_dwExtendedFlags; }
  DWORD GetRuntimeState() const { return m_dwState; }
  void SetColours(COLORREF background, COLORREF text, COLORREF staticBackground, COLORREF staticText);
  bool SetBackground(const COV_DIBBase& bitmap, const RECT& source, const tagsOVGUIGenericOptions& options);
  void SetBorderWidths(const RECT& widths);
  void SetLevelDisplay(COLORREF bar, COLORREF background, unsigned short offset, unsigned short height);
  void SetFormat(const wchar_t* format);
  const CString& GetFormat() const { return m_strFormat; }
  void SetFontIndirect(const LOGFONTW& font);
  bool SetDefaultGuiFont();
  RECT SetNonClientEdge(const RECT& margins);
  void CreateBar(int which, int id, const COVScrollBarTemplate* record, DWORD style = 0, const RECT* rect = nullptr);
  void DestroyBars(int which);
  COV_ScrollBar* GetBar(bool vertical) const { return vertical ? m_pVScroll : m_pHScroll; }
  void SyncScrollBars(int which);

  // Limits and steps of a numeric edit (a limit of 100000 is no limit).
  void SetLimits(float minimum, float maximum) {
    m_fMinimum = minimum;
    m_fMaximum = maximum;
  }
  void SetStep(float step) { m_fStep = step; }
  double GetLastValue() const { return m_dLastValue; }

  // The window text; with a value formatter the formatter's reading of it,
  // and the answer is the formatter's (true without one).
  bool GetText(CString& text) const;
  // The window text, through the value formatter when one is held.
  void SetText(const wchar_t* text);
  // The edit keeps the formatter (not owned); null removes it.
  void SetValueFormat(COVEditValueFormat* format) { m_pValueFormat = format; }
  COVEditValueFormat* GetValueFormat() const { return m_pValueFormat; }

  void GetVisibleWindowRect(RECT* rect) const;
  RECT GetBorderIndent() const { return m_rcBorderIndent; }

  // The change report: deferred by 50 ms with OVE_USE_TIMER_FOR_UPDATES.
  void Changed();
  void NotifyChange();

  // Control base: position, size and colours go to the window.
  PointI GetPosition() const override { return PointI(m_ptPosition.x, m_ptPosition.y); }
  void SetPosition(int x, int y) override;
  SizeI GetSize() const override { return SizeI(m_rcSize.right, m_rcSize.bottom); }
  void SetSize(int cx, int cy) override;
  ColorS GetLookColor() const override;
  void SetLookColor(const ColorS& color) override;
  ColorS GetLookColor2() const override;
  void SetLookColor2(const ColorS& color) override;

  // Dialog designer.
  CWnd* GetDesignerWnd() override { return this; }
  bool ApplyDesignerTemplate(CWnd* parent, int id, COVTemplateRecord* record,
                             const COVDesignerApplyInfo& info) override;
  static bool RegisterWithDesigner();

  BOOL PreTranslateMessage(MSG* msg) override;
  COV_Sender Sender() { return COV_Sender(this, m_hWnd ? static_cast<UINT>(GetDlgCtrlID()) : 0u); }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  bool IsNumeric() const { return (m_dwFlags & OVE_FLOAT_EDIT) != 0; }
  bool HandleKey(UINT key);
  CString WindowText() const;
  CString FormatValue(double value) const;
  double Clamp(double x) const;
  float GetStep() const;
  CString StepUp(const CString& text, bool page);
  CString StepDown(const CString& text, bool page);
  void Normalize();
  void UpdateFrame();
  void FrameChange(UINT extra = 0);
  void DrawNonClient();
  void DrawLevelBar(HDC dc);
  HBRUSH CtlColor(HDC dc);
  void OnSetFocusMsg(HWND old);
  void OnKillFocusMsg(HWND next);
  void OnMouseMoveMsg(UINT keys, POINT pt, WPARAM wParam, LPARAM lParam);
  LRESULT OnWheel(int delta, WPARAM wParam, LPARAM lParam);
  void FreeGdiObjects();

  DWORD m_dwFlags;
  DWORD m_dwExtendedFlags;
  bool m_bLikeStatic = false;
  bool m_bTracking = false;
  bool m_bColoursSet = false;
  bool m_bNoUpDown = false;
  bool m_bOwnNotification = false;  // NotifyChange is sending to the parent
  int m_nFocused = 0;
  DWORD m_dwState = OVE_RUNTIME_HAS_EDITFRAME;
  UINT_PTR m_nUpdateTimer = 0;
  double m_dLastValue = 0;
  float m_fStep = 1.0f;
  float m_fMaximum = 0;
  float m_fMinimum = 0;
  int m_nCoarseFactor = 10;
  int m_nFineDivisor = 10;
  CString m_strFormat = L"%.2f";
  CString m_strTextAtPress;
  POINT m_ptPress = {0, 0};
  COLORREF m_crText = static_cast<COLORREF>(-1);
  COLORREF m_crStaticText;
  COLORREF m_crStaticBackground;
  COLORREF m_crBackground = static_cast<COLORREF>(-1);
  HBRUSH m_hBackgroundBrush = nullptr;
  HBRUSH m_hStaticBackgroundBrush = nullptr;
  HBRUSH m_hPatternBrush = nullptr;
  COV_DIB m_dibBackground;
  tagsOVGUIGenericOptions m_backgroundOptions;
  HBITMAP m_hPatternBitmap = nullptr;
  HFONT m_hFont = nullptr;
  RECT m_rcNonClientEdge = {0, 0, 0, 0};
  RECT m_rcBorderIndent = {0, 0, 0, 0};
  RECT m_rcBorderWidths = {3, 3, 3, 3};
  COLORREF m_crLevelBar;
  COLORREF m_crLevelBackground = 0xFFFFFF;
  unsigned short m_nLevelOffset = 5;
  unsigned short m_nLevelHeight = 2;
  COV_ScrollBar* m_pHScroll = nullptr;
  COV_ScrollBar* m_pVScroll = nullptr;
  // Hears the skinned bars that send no scroll messages (the others have
  // the edit as owner and scroll it with their messages).
  class BarListener;
  BarListener* m_pBarListener = nullptr;
  RECT m_rcSize = {0, 0, 0, 0};
  POINT m_ptPosition = {0, 0};
  COVEditValueFormat* m_pValueFormat = nullptr;
  // Colours of the last hatch brushes, which are cached rather than made
  // anew at every colour request (a request per paint would leak GDI
  // objects on Windows).
  COLORREF m_crBackgroundBrush = static_cast<COLORREF>(-1);
  COLORREF m_crStaticBackgroundBrush = static_cast<COLORREF>(-1);
};
