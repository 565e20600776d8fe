# The visual files of the video engine's visual list, and their test: a
# visual written and read back, its RIFF layout beside python's reading.
target_sources(sonvera PRIVATE ${CMAKE_CURRENT_LIST_DIR}/VideoVisualsInstall.cpp)
sonvera_tests(app_video_visuals_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/VideoVisualsInstallTest.cpp ${CMAKE_CURRENT_LIST_DIR}/VideoVisualsInstall.cpp
  DEPS video visuals_effects playback media config platform_winmm)
target_include_directories(app_video_visuals_tests PRIVATE ${PROJECT_SOURCE_DIR})
