# The push buttons, check boxes and radio buttons a page makes in code: the
# skin's button where the page's layout has the template, else a plain one.
list(APPEND appgui_sources PageButtonBase.cpp PagePushButton.cpp PageCheckButton.cpp)
list(APPEND appgui_tests tests/PagePushButtonTest.cpp tests/PageCheckButtonTest.cpp)
