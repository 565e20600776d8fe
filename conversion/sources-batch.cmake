# The batch converter: exports of selections with conversion and copies.
list(APPEND conversion_sources
  BatchConverter.cpp)
list(APPEND conversion_tests
  tests/BatchConverterTest.cpp)
