# The base of the program's property pages.
list(APPEND appgui_sources JorvoPropertyPage.cpp)
list(APPEND appgui_tests tests/JorvoPropertyPageTest.cpp)
