# Layered window base, the memory drawing manager, the dialog's darkening
# provider and memory drawing handler. The tests are their own program so
# that they can be built while other areas of the folder are in the works.
list(APPEND skin_drawing_sources
  LayeredWindow.cpp
  MemoryRCDrawingManager.cpp
  DarkenWndProvider.cpp)
list(APPEND skin_drawing_link_deps skin_controls skin_treelist)
set(skin_drawing_render_tests
  tests/LayeredWindowTest.cpp
  tests/DrawingManagerTest.cpp
  tests/DarkenTest.cpp)
sonvera_tests(skin_drawing_render_tests SOURCES ${skin_drawing_render_tests} DEPS skin_drawing skin_controls skin_treelist)
