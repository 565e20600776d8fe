#pragma once
// COV_ListBox: the simple string list of skinned dialogs. A standard list
// box made owner-drawn and painted in the skin's colours and font, with
// optional skinned scroll bars beside it in place of the native ones.

#include "platform/mfc/AfxWin.h"
#include "platform/mfc/Controls.h"
#include "skin/drawing/DialogDesigner.h"
#include "skin/drawing/TemplateClasses.h"

class COV_ScrollBar;

enum : unsigned {
  OVL_FLG_NONE = 0,
  OVL_FLG_OV_VSCROLLBAR = 0x1,
  OVL_FLG_OV_HSCROLLBAR = 0x2,
  OVL_FLG_REFLECT_TO_PARENT = 0x4,  // the parent gets no LBN_SELCHANGE
};

enum : unsigned {
  OVL_OPT_NONE = 0,
  OVL_OPT_SUBCLASS = 0x1,
  OVL_OPT_CREATE = 0x2,
  OVL_OPT_MOVEWINDOW = 0x4,
  OVL_OPT_INIT = 0x8,
  OVL_OPT_SETCOLOR = 0x10,
  OVL_OPT_SETFONT = 0x20,
  OVL_OPT_OVSCROLLBARS = 0x40,
  OVL_OPT_HIDE_SCROLLBARS = 0x80,
  OVL_OPT_SETITEMHEIGHT = 0x100,
};

class COV_ListBox : public CListBox, public IOVDesignerControl {
 public:
  COV_ListBox();
  ~COV_ListBox() override;
  COV_ListBox(const COV_ListBox&) = delete;
  COV_ListBox& operator=(const COV_ListBox&) = delete;

  // The owner-draw styles are added to the given ones.
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) override;
  // Set-up from a template. False for a null parent or record, and when
  // subclassing, creating or a skinned bar the flags ask for fails. The
  // record carries no rectangle or style: `placement` gives them (create and
  // move bits).
  BOOL ApplyTemplate(CWnd* parent, int id, const COVListBoxTemplate* record,
                     const COVDesignerApplyInfo* placement = nullptr);
  bool SetFlags(unsigned flags) {
    m_nFlags = flags;
    return true;
  }
  unsigned GetFlags() const { return m_nFlags; }
  void SetColors(COLORREF text, COLORREF background, COLORREF selectedText, COLORREF selectedBackground);
  COLORREF GetTextColor() const { return m_crText; }
  COLORREF GetBackgroundColor() const { return m_crBackground; }
  COLORREF GetSelectedTextColor() const { return m_crSelectedText; }
  COLORREF GetSelectedBackgroundColor() const { return m_crSelectedBackground; }
  // The face is adapted to the interface language (the record is changed in
  // place); true when a font was made. The font made before is deleted once
  // the list holds the new one.
  bool SetFont(LOGFONTW* font);
  HFONT GetListFont() const { return m_hFont; }
  bool DisableNativeScrollBars();
  bool CreateScrollBar(bool vertical, const COVScrollBarTemplate* record);
  COV_ScrollBar* GetScrollBar(bool vertical) const { return vertical ? m_pVScroll : m_pHScroll; }
  // Where a skinned bar sits beside the list, in the parent's client
  // coordinates: 15 pixels below it, or 15 pixels right of it.
  void GetScrollBarRect(bool horizontal, RECT* rect) const;
  void UpdateScrollBars();
  int GetMaxItemTextWidth();

  void DrawItem(LPDRAWITEMSTRUCT item) override;
  void PreSubclassWindow() override;

  // Dialog designer.
  CWnd* GetDesignerWnd() override { return this; }
  bool ApplyDesignerTemplate(CWnd* parent, int id, COVTemplateRecord* record,
                             const COVDesignerApplyInfo& info) override;
  static bool RegisterWithDesigner();

  static constexpr int kScrollBarThickness = 15;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  COV_ScrollBar* m_pVScroll = nullptr;
  COV_ScrollBar* m_pHScroll = nullptr;
  // Hears the skinned bars that send no scroll messages (the others have
  // the list as owner and scroll it with their messages).
  class BarListener;
  BarListener* m_pBarListener = nullptr;
  COLORREF m_crText = 0;
  COLORREF m_crBackground = 0xFFFFFF;
  HBRUSH m_hBackgroundBrush = nullptr;
  COLORREF m_crSelectedText;
  COLORREF m_crSelectedBackground;
  HFONT m_hFont = nullptr;
  unsigned m_nFlags = OVL_FLG_NONE;
};
