# Named skin images and the program's skin image lists.
list(APPEND appgui_sources SkinImages.cpp)
list(APPEND appgui_tests tests/SkinImagesTest.cpp)
