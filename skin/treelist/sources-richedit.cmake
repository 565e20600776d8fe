# The version 2.0 rich edit wrapper under the skinned rich edit. Its tests
# are a program of their own.
list(APPEND skin_treelist_sources
  RichEditCtrlEx.cpp)
sonvera_tests(skin_treelist_richedit_tests
  SOURCES tests/RichEditCtrlExTest.cpp
  DEPS skin_treelist)
