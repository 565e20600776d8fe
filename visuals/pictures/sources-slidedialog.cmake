# The slide-show options dialog; its tests run on the headless window
# manager in a program of their own.
list(APPEND visuals_pictures_sources SlideShowDlg.cpp)
list(APPEND visuals_pictures_link_deps appgui platform_mfc)
sonvera_tests(visuals_pictures_dialog_tests SOURCES tests/SlideShowDlgTest.cpp DEPS visuals_pictures config)
