# The skinned progress bar: a one-bar peak meter of skin/controls. Its tests
# are their own program.
list(APPEND skin_drawing_sources
  ProgressCtrl.cpp)
list(APPEND skin_drawing_link_deps skin_controls skin_treelist)
sonvera_tests(skin_drawing_progress_tests
  SOURCES tests/BitmapTestUtil.cpp tests/ProgressCtrlTest.cpp
  DEPS skin_controls skin_treelist skin_drawing)
