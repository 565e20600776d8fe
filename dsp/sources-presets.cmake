# Effect preset display names (factory folder beside the program, translations).
list(APPEND dsp_sources ${CMAKE_CURRENT_LIST_DIR}/PresetNames.cpp)
list(APPEND dsp_link_deps skin_drawing platform_win32_process platform_win32_profile platform_win32_files)
list(APPEND dsp_tests ${CMAKE_CURRENT_LIST_DIR}/tests/PresetNamesTest.cpp)
