# Render contexts of the controls, the memory render-context drawer and the
# simple control base. The tests are their own program so that they can be
# built while other areas of the folder are in the works.
list(APPEND skin_controls_sources
  ControlRC.cpp
  SimpleControl.cpp)
set(skin_controls_render_tests
  tests/ControlRCTest.cpp
  tests/SimpleControlTest.cpp
  tests/MemoryRCDrawerTest.cpp)
sonvera_tests(skin_controls_render_tests SOURCES ${skin_controls_render_tests} DEPS skin_controls)
