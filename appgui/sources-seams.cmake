# The window layer's side of the foundation library's seams (crash dialog,
# waiting dialog, performance monitor window, message trap, restart
# messenger, thread message pump).
list(APPEND appgui_sources FoundationSeams.cpp)
list(APPEND appgui_link_deps platform_win32_commctrl)
list(APPEND appgui_tests tests/FoundationSeamsTest.cpp)
