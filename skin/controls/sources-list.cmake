# The skinned list control with its skinned header, and the skinned rich
# edit. Their tests are a program of their own.
list(APPEND skin_controls_sources
  ListCtrl.cpp
  RichEdit.cpp)
list(APPEND skin_controls_link_deps skin_treelist)
sonvera_tests(skin_controls_list_tests
  SOURCES tests/ListCtrlTest.cpp tests/RichEditTest.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/../drawing/tests/BitmapTestUtil.cpp
  DEPS skin_controls skin_treelist)
# The tests read the default skin's templates (resources/, target
# default_skin).
add_dependencies(skin_controls_list_tests default_skin)
