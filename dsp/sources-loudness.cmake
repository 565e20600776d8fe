# Loudness measurement.
list(APPEND dsp_sources ${CMAKE_CURRENT_LIST_DIR}/Loudness.cpp)
list(APPEND dsp_tests ${CMAKE_CURRENT_LIST_DIR}/tests/LoudnessTest.cpp)
# The public R128 meter judges ours; only the test program links it.
pkg_check_modules(SONVERA_EBUR128 REQUIRED IMPORTED_TARGET libebur128)
list(APPEND dsp_test_deps PkgConfig::SONVERA_EBUR128)
