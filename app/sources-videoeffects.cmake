# The video effects joined to the video engine (the engine's effect chain),
# and its test: a composed frame with effect keys held and pressed.
target_sources(sonvera PRIVATE ${CMAKE_CURRENT_LIST_DIR}/VideoEffectsInstall.cpp)
target_link_libraries(sonvera PRIVATE visuals_effects)
sonvera_tests(app_video_effects_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/VideoEffectsInstallTest.cpp ${CMAKE_CURRENT_LIST_DIR}/VideoEffectsInstall.cpp
  DEPS video visuals_effects visuals_pictures playback)
target_include_directories(app_video_effects_tests PRIVATE ${PROJECT_SOURCE_DIR})
