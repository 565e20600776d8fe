# The conversion progress dialog over the conversion thread.
list(APPEND conversiondialogs_sources ConvertDlg.cpp)
list(APPEND conversiondialogs_tests tests/ConvertDlgTest.cpp ${PROJECT_SOURCE_DIR}/conversion/tests/ConversionTestUtil.cpp)
list(APPEND conversiondialogs_test_needs default_skin)
# The LAME encoder's library beside the test program.
list(APPEND conversiondialogs_test_needs conversion_lame_beside_tests)
