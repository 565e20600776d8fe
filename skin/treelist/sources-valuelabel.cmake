# Value labels of the skinned edit (named values shown instead of numbers).
# Its tests are their own program.
list(APPEND skin_treelist_sources
  ValueLabel.cpp)
sonvera_tests(skin_treelist_valuelabel_tests SOURCES tests/ValueLabelTest.cpp DEPS skin_treelist)
