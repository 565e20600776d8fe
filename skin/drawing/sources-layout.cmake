list(APPEND skin_drawing_sources LayoutManager.cpp)
list(APPEND skin_drawing_tests tests/LayoutManagerTest.cpp)
