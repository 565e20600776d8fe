# Level meter drawing and segment clipping (through the platform's GDI).
list(APPEND dsp_sources ${CMAKE_CURRENT_LIST_DIR}/LevelMeter.cpp)
list(APPEND dsp_link_deps platform_win32_gdi platform_win32_user)
list(APPEND dsp_tests ${CMAKE_CURRENT_LIST_DIR}/tests/LevelMeterTest.cpp)
