#pragma once
// The tip the tab-view window shows beside the navigator's device section
// when a player arrives or goes: the program's skinned tooltip, which hides
// itself after its display time.

#include "appgui/Tooltip.h"

namespace mainwindow_detail {

class CDeviceTip : public CJorvoToolTip {
 public:
  static constexpr UINT_PTR kHideTimer = 739315;
  // Shows the text with its top-left corner at `corner` (screen) and hides
  // it after `ms` milliseconds.
  bool ShowFor(const wchar_t* text, POINT corner, UINT ms);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

}  // namespace mainwindow_detail
