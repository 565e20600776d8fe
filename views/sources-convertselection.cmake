# The convert commands of the file lists hand the selection to the
# program's converter.
list(APPEND views_tests tests/ConvertSelectionTest.cpp)
