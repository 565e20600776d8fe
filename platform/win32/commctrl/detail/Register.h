#pragma once
// Each control source registers its class; Init.cpp calls them all.

namespace sonvera::commctrl::detail {
void RegisterTabClass();
void RegisterStatusBarClass();
void RegisterToolTipClass();
void RegisterUpDownClass();
void RegisterTrackbarClass();
void RegisterProgressClass();
void RegisterDateTimeClasses();
void RegisterMonthCalClass();
}  // namespace sonvera::commctrl::detail

namespace sonvera::commctrl {
// Registers every class of this library (idempotent; also done when the
// library is linked).
void RegisterCommonControlClasses();
}  // namespace sonvera::commctrl
