# The push button a page makes in code: the skin's button where the page's
# layout has the template, else a plain one.
list(APPEND appgui_sources PagePushButton.cpp)
list(APPEND appgui_tests tests/PagePushButtonTest.cpp)
