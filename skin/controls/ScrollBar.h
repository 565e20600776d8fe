#pragma once
// COV_ScrollBar: a scroll bar that can be skinned. The native bar keeps the
// scroll state and stays the window owners talk to, but while skinned it is
// hidden and sibling windows take its place: a less button, a more button
// and a thumb fader between them, optionally with static caps outside the
// buttons. Clicks on the parts become the ordinary
// WM_VSCROLL / WM_HSCROLL notifications, so an owner written for a plain
// scroll bar works unchanged. Without the skinned flag it is a CScrollBar.

#include "foundation/ListenerAccu.h"
#include "platform/mfc/AfxWin.h"
#include "platform/mfc/Controls.h"
#include "skin/controls/Fader.h"
#include "skin/controls/Static.h"
#include "skin/controls/UniButton.h"
#include "skin/drawing/ControlBase.h"
#include "skin/drawing/DialogDesigner.h"
#include "skin/drawing/TemplateClasses.h"

enum : unsigned {
  OVSB_FLAG_USEOVCONTROLS = 0x01,
  OVSB_FLAG_DYNAMICHIDE = 0x02,
  OVSB_FLAG_NOINTERNALUPDATE = 0x04,
  OVSB_FLAG_HORIZONTAL = 0x08,
  OVSB_FLAG_VERTICAL = 0x10,
  OVSB_FLAG_NO_MESSAGES = 0x20,
  OVSB_FLAG_NO_OVCONTROL_MESSAGES = 0x40,
  OVSB_FLAG_NO_DPI_ADAPTION = 0x80,
};

enum : unsigned {
  OVSB_OPT_SUBCLASS = 0x001,
  OVSB_OPT_CREATE = 0x002,
  OVSB_OPT_MOVEWINDOW = 0x004,
  OVSB_OPT_INIT = 0x008,
  OVSB_OPT_CREATEOVCONTROLS = 0x010,
  OVSB_OPT_BUTTONLESS = 0x020,
  OVSB_OPT_BUTTONMORE = 0x040,
  OVSB_OPT_FADERSCROLL = 0x080,
  OVSB_OPT_STATICLESS = 0x100,  // both static parts share the bit
  OVSB_OPT_STATICMORE = 0x100,
};

class COV_ScrollBarListener : public COV_Listener {
 public:
  ~COV_ScrollBarListener() override = default;
  virtual void OnScrollPositionChanged(COV_Sender&, SCROLLINFO*) {}
  virtual void OnScrollButton(COV_Sender&, SCROLLINFO*, bool /*less*/) {}
};

class COV_ScrollBarListenerAccu : public COV_ListenerAccuT<COV_ScrollBarListener> {
 public:
  void FirePositionChanged(COV_Sender& s, SCROLLINFO* si) {
    FireVoid(0x2, [&](COV_ScrollBarListener* l) { l->OnScrollPositionChanged(s, si); });
  }
  void FireButton(COV_Sender& s, SCROLLINFO* si, bool less) {
    FireVoid(0x1, [&](COV_ScrollBarListener* l) { l->OnScrollButton(s, si, less); });
  }
};

// One part of a bar to create: what the template's part entry gives plus
// the identifier and rectangle the creator fills in.
struct COVScrollBarPartRecord {
  int id = 0;
  const COVTemplateRecord* part = nullptr;  // button or fader template
  DWORD style = 0, exStyle = 0;
  RECT rect = {};
  RECT offset = {};  // x, y; for the fader also the right and bottom deltas
};

class COV_ScrollBar : public CScrollBar,
                      public COV_UniButtonListener,
                      public COV_FaderListener,
                      public COV_ControlBase,
                      public COV_ScrollBarListenerAccu,
                      public IOVDesignerControl {
 public:
  enum { kLessButton = 1, kMoreButton = 2, kFader = 3, kLessStatic = 4, kMoreStatic = 5 };

  COV_ScrollBar();
  ~COV_ScrollBar() override;

  // Creation from a template: the bar's own window from `style`/`rect`, the
  // parts from the record's entries (their templates resolved by the reader).
  BOOL CreateFromTemplate(CWnd* parent, int id, const COVScrollBarTemplate* record, DWORD style, const RECT& rect);
  // A named scroll-bar template for a bar that exists already (the child
  // `id` of `parent`, as the tree-list control makes its two): the bar is
  // neither made nor moved again; the template's flags and parts skin it,
  // and its scroll state carries over to the parts. FALSE for another
  // window or without record.
  BOOL ApplyTemplate(CWnd* parent, int id, const COVScrollBarTemplate* record);
  void SetFlags(unsigned flags) override;
  void CreatePart(int part, int id, const COVTemplateRecord* partTemplate, const RECT* offset,
                  const COVScrollBarPartRecord* record = nullptr);
  CWnd* GetPart(int part, bool create);
  COV_UniButton* GetButton(bool less) { return less ? m_pLess : m_pMore; }
  COV_Fader* GetFader() { return m_pFader; }
  COV_Static* GetStatic(bool less) { return less ? m_pStaticLess : m_pStaticMore; }
  void DestroyParts(int part);

  BOOL SetScrollInfo(LPSCROLLINFO info, BOOL redraw = TRUE);
  BOOL GetScrollInfo(LPSCROLLINFO info, UINT mask = SIF_ALL);
  int SetScrollPos(int pos, BOOL redraw = TRUE);
  BOOL ShowWindow(int show);
  BOOL IsVisible();
  void SetThumbSizePercent(float percent);
  SIZE SetLineSteps(SIZE steps);
  void GetFullWindowRect(RECT* rect);
  bool IsSkinned() const { return (COV_ControlBase::GetFlags() & OVSB_FLAG_USEOVCONTROLS) != 0; }
  bool IsVertical() const;

  static bool LayoutAttachedBars(COV_ScrollBar* horizontal, COV_ScrollBar* vertical, const RECT* client);
  static void ClipNativeBars(CWnd* wnd, int mode, const RECT& margins);

  // Control base: position and size go to the window.
  PointI GetPosition() const override { return PointI(m_ptPosition.x, m_ptPosition.y); }
  void SetPosition(int x, int y) override;
  SizeI GetSize() const override { return SizeI(m_rcSize.right, m_rcSize.bottom); }
  void SetSize(int cx, int cy) override;

  // Listeners of the parts.
  void OnButtonDown(COV_Sender& s, UINT flags, POINT pt) override;
  void OnDoubleClicked(COV_Sender& s, UINT flags, POINT pt) override;
  void OnFaderChanged(COV_Sender& s, int value, int horizontal) override;
  bool OnFaderMayPage(COV_Sender& s, int step) override;

  // Dialog designer.
  CWnd* GetDesignerWnd() override { return this; }
  bool ApplyDesignerTemplate(CWnd* parent, int id, COVTemplateRecord* record,
                             const COVDesignerApplyInfo& info) override;
  static bool RegisterWithDesigner();

  COV_Sender Sender() { return COV_Sender(this, static_cast<UINT>(GetDlgCtrlID())); }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void HandleButton(COV_Sender& s);
  void Notify(UINT code, int pos);
  HWND Owner() const;
  int Mirror(int v) const;
  RECT PartRect(CWnd* part) const;
  RECT BarRect() const;
  void MovePart(CWnd* part, int x, int y);
  void OnMoveMsg(int x, int y);
  void OnSizeMsg();

  COV_UniButton* m_pLess = nullptr;
  COV_UniButton* m_pMore = nullptr;
  COV_Fader* m_pFader = nullptr;
  COV_Static* m_pStaticLess = nullptr;
  COV_Static* m_pStaticMore = nullptr;
  int m_nShow = 1;
  BOOL m_bVisible = FALSE;
  POINT m_ptLast = {-1, -1};
  SIZE m_szSteps = {1, 1};
  RECT m_rcSize = {};
  POINT m_ptPosition = {};
};
