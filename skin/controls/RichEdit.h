#pragma once
// COV_RichEditCtrlEx: the rich-text edit of skinned dialogs. A version 2.0
// rich edit (CRichEditCtrlEx) with a control base for its skin values and,
// optionally, two skinned scroll bars in place of its native ones. The
// bars are sibling windows laid over a strip the control keeps free in its
// own non-client area; the control's window region cuts that strip away so
// that it never paints over them, and after every update its native scroll
// state is mirrored into them.

#include "platform/mfc/AfxWin.h"
#include "skin/controls/ScrollBar.h"
#include "skin/drawing/ControlBase.h"
#include "skin/drawing/DialogDesigner.h"
#include "skin/drawing/TemplateClasses.h"
#include "skin/treelist/RichEditCtrlEx.h"

// Behaviour flags.
enum : unsigned {
  OVRE_FLAG_USEOVSCROLLBARS = 0x1,  // skinned bars in use
  OVRE_FLAG_DYNAMICBARS = 0x2,      // a bar shows only while its content does not fit
};

// Steps of CreateFromTemplate.
enum : unsigned {
  OVRE_OPT_SUBCLASS = 0x1,
  OVRE_OPT_CREATE = 0x2,
  OVRE_OPT_MOVEWINDOW = 0x4,
  OVRE_OPT_INIT = 0x8,
  OVRE_OPT_CREATEOVSCROLLBARS = 0x10,
  OVRE_OPT_OVSCROLLBARH = 0x20,
  OVRE_OPT_OVSCROLLBARV = 0x40,
  OVRE_OPT_BACKGROUNDCOLOR = 0x80,
};

class COV_RichEditCtrlEx : public CRichEditCtrlEx, public COV_ControlBase, public IOVDesignerControl {
 public:
  enum { kHorizontal = 0, kVertical = 1, kBoth = 3 };

  COV_RichEditCtrlEx();
  ~COV_RichEditCtrlEx() override;

  // The template set-up in its fixed order. The record carries no window
  // style, rectangle or bar identifiers: they come with the call (bar
  // identifiers are used without OVRE_OPT_CREATEOVSCROLLBARS, which takes
  // free ones of the parent instead). False for a null parent or record and
  // when subclassing or creating fails.
  BOOL CreateFromTemplate(CWnd* parent, int id, const COVRichEditTemplate* record, DWORD style, const RECT& rect,
                          int horizontalBarId = 0, int verticalBarId = 0);
  // Stores the flags; with OVRE_FLAG_USEOVSCROLLBARS it recomputes the frame,
  // clips the window, drops both bars and asks for update and resize
  // notices.
  void SetFlags(unsigned flags) override;
  unsigned GetFlags() const override { return m_flags; }
  // Makes the bar (0 horizontal, 1 vertical) from a scroll-bar template in
  // the control's parent; only with OVRE_FLAG_USEOVSCROLLBARS and a parent.
  bool CreateBar(int which, int id, const COVScrollBarTemplate* record, DWORD style, const RECT& rect);
  void DestroyBars(int which);
  COV_ScrollBar* GetBar(int which) const { return which == kVertical ? m_pVBar : m_pHBar; }
  const RECT& GetMargins() const { return m_rcMargins; }
  const RECT& GetRequestedRect() const { return m_rcRequested; }

  // Designer.
  CWnd* GetDesignerWnd() override { return this; }
  bool ApplyDesignerTemplate(CWnd* parent, int id, COVTemplateRecord* record,
                             const COVDesignerApplyInfo& info) override;
  static bool RegisterWithDesigner();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

 private:
  LRESULT OnNcCalcSize(WPARAM wParam, LPARAM lParam);
  void MirrorScrollState();

  unsigned m_flags = 0;
  COV_ScrollBar* m_pHBar = nullptr;
  COV_ScrollBar* m_pVBar = nullptr;
  RECT m_rcMargins = {0, 0, 0, 0};
  RECT m_rcRequested = {0, 0, 0, 0};
};
