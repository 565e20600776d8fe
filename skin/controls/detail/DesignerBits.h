#pragma once
// The designer decides per control type whether a template record creates,
// subclasses or moves its window; the record's own bits for these give way
// to the designer's.

#include "platform/mfc/AfxWin.h"
#include "skin/drawing/DialogDesigner.h"

namespace ovcontrols::detail {

// Clears the record's subclass / create / move option bits in `options` and
// sets each one the designer's info says applies.
template <class Options>
void TakeDesignerWindowBits(Options& options, const COVDesignerApplyInfo& info, unsigned subclassOption,
                            unsigned createOption, unsigned moveOption) {
  options &= ~static_cast<Options>(subclassOption | createOption | moveOption);
  if (info.options & info.subclassBit) options |= static_cast<Options>(subclassOption);
  if (info.options & info.createBit) options |= static_cast<Options>(createOption);
  if (info.options & info.moveBit) options |= static_cast<Options>(moveOption);
}

// Takes over the parent's existing child window `id` (a control the dialog
// template made); false when there is none or it cannot be subclassed.
inline bool SubclassDialogItem(CWnd& wnd, CWnd* parent, int id) {
  HWND item = ::GetDlgItem(parent->GetSafeHwnd(), id);
  return item != nullptr && wnd.SubclassWindow(item);
}

// Moves the window to the designer's position when its move bit applies.
inline void MoveToDesignerPosition(CWnd& wnd, const COVDesignerApplyInfo& info) {
  if (info.options & info.moveBit)
    wnd.MoveWindow(info.position.left, info.position.top, info.position.right - info.position.left,
                   info.position.bottom - info.position.top, TRUE);
}

}  // namespace ovcontrols::detail
