#pragma once
// Message-map entries whose handlers take drawing objects or menus:
// ON_WM_ERASEBKGND, ON_WM_CTLCOLOR, ON_WM_CTLCOLOR_REFLECT, ON_WM_DRAWITEM,
// ON_WM_MEASUREITEM, ON_WM_INITMENU, ON_WM_INITMENUPOPUP, ON_WM_MENUSELECT.
//
// Each entry is a raw (WPARAM, LPARAM) entry whose member is a small
// adaptor of the mapped class: it cracks the parameters into temporary
// CDC/CWnd/CMenu objects and calls the class's handler by its usual name
// and signature, so handlers read as they do in the framework. The colour
// message family (WM_CTLCOLORMSGBOX … WM_CTLCOLORSTATIC) gets one entry
// per message, each passing its CTLCOLOR_* type.

#include "platform/mfc/Dc.h"
#include "platform/mfc/Menu.h"
#include "platform/mfc/Wnd.h"

namespace sonvera::mfc::detail {

// Never instantiated: its members run on objects of T (they add no data).
template <class T>
struct DrawMsgAdaptor : T {
  LRESULT EraseBkgnd(WPARAM wParam, LPARAM) {
    return this->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(wParam)));
  }
  template <UINT kType>
  LRESULT CtlColorOf(WPARAM wParam, LPARAM lParam) {
    HBRUSH brush = this->OnCtlColor(CDC::FromHandle(reinterpret_cast<HDC>(wParam)),
                                    CWnd::FromHandle(reinterpret_cast<HWND>(lParam)), kType);
    return reinterpret_cast<LRESULT>(brush);
  }
  LRESULT CtlColorReflect(WPARAM, LPARAM lParam) {
    auto* ctl = reinterpret_cast<AFX_CTLCOLOR*>(lParam);
    return reinterpret_cast<LRESULT>(this->CtlColor(CDC::FromHandle(ctl->hDC), ctl->nCtlType));
  }
  LRESULT DrawItem(WPARAM wParam, LPARAM lParam) {
    this->OnDrawItem(static_cast<int>(wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    return TRUE;
  }
  LRESULT MeasureItem(WPARAM wParam, LPARAM lParam) {
    this->OnMeasureItem(static_cast<int>(wParam), reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
    return TRUE;
  }
  LRESULT InitMenu(WPARAM wParam, LPARAM) {
    this->OnInitMenu(CMenu::FromHandle(reinterpret_cast<HMENU>(wParam)));
    return 0;
  }
  LRESULT InitMenuPopup(WPARAM wParam, LPARAM lParam) {
    this->OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(wParam)), LOWORD(lParam), HIWORD(lParam));
    return 0;
  }
  LRESULT MenuSelect(WPARAM wParam, LPARAM lParam) {
    this->OnMenuSelect(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HMENU>(lParam));
    return 0;
  }
};

}  // namespace sonvera::mfc::detail

#define SONVERA_DRAW_ENTRY(message, adaptor)                                                              \
  {static_cast<UINT>(message), 0, 0, 0, AfxSig_lwl,                                                       \
   reinterpret_cast<AFX_PMSG>(static_cast<LRESULT (CCmdTarget::*)(WPARAM, LPARAM)>(                       \
       &sonvera::mfc::detail::DrawMsgAdaptor<ThisClass>::adaptor))},

// BOOL OnEraseBkgnd(CDC* pDC)
#define ON_WM_ERASEBKGND() SONVERA_DRAW_ENTRY(WM_ERASEBKGND, EraseBkgnd)
// HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
#define ON_WM_CTLCOLOR()                                                                \
  SONVERA_DRAW_ENTRY(WM_CTLCOLORMSGBOX, template CtlColorOf<CTLCOLOR_MSGBOX>)         \
  SONVERA_DRAW_ENTRY(WM_CTLCOLOREDIT, template CtlColorOf<CTLCOLOR_EDIT>)             \
  SONVERA_DRAW_ENTRY(WM_CTLCOLORLISTBOX, template CtlColorOf<CTLCOLOR_LISTBOX>)       \
  SONVERA_DRAW_ENTRY(WM_CTLCOLORBTN, template CtlColorOf<CTLCOLOR_BTN>)               \
  SONVERA_DRAW_ENTRY(WM_CTLCOLORDLG, template CtlColorOf<CTLCOLOR_DLG>)               \
  SONVERA_DRAW_ENTRY(WM_CTLCOLORSCROLLBAR, template CtlColorOf<CTLCOLOR_SCROLLBAR>)   \
  SONVERA_DRAW_ENTRY(WM_CTLCOLORSTATIC, template CtlColorOf<CTLCOLOR_STATIC>)
// In a control: HBRUSH CtlColor(CDC* pDC, UINT nCtlColor); a NULL brush
// leaves the colouring to the parent.
#define ON_WM_CTLCOLOR_REFLECT() SONVERA_DRAW_ENTRY(WM_REFLECT_BASE + WM_CTLCOLOR, CtlColorReflect)
// void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT), void OnMeasureItem(int, LPMEASUREITEMSTRUCT)
#define ON_WM_DRAWITEM() SONVERA_DRAW_ENTRY(WM_DRAWITEM, DrawItem)
#define ON_WM_MEASUREITEM() SONVERA_DRAW_ENTRY(WM_MEASUREITEM, MeasureItem)
// void OnInitMenu(CMenu*), void OnInitMenuPopup(CMenu*, UINT nIndex, BOOL bSysMenu),
// void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu)
#define ON_WM_INITMENU() SONVERA_DRAW_ENTRY(WM_INITMENU, InitMenu)
#define ON_WM_INITMENUPOPUP() SONVERA_DRAW_ENTRY(WM_INITMENUPOPUP, InitMenuPopup)
#define ON_WM_MENUSELECT() SONVERA_DRAW_ENTRY(WM_MENUSELECT, MenuSelect)
