# The photo-effect hub: the refresh manager on the engine's refresh notice
# with its fourteen refresh lists, and the video-effect shortcut manager
# made at start-up.
target_sources(sonvera PRIVATE ${CMAKE_CURRENT_LIST_DIR}/VideoPhotoFXHub.cpp ${CMAKE_CURRENT_LIST_DIR}/VideoFXShortcuts.cpp)
sonvera_tests(app_video_photofx_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/VideoPhotoFXHubTest.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/VideoFXShortcutsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/VideoPhotoFXHub.cpp ${CMAKE_CURRENT_LIST_DIR}/VideoFXShortcuts.cpp
  DEPS video config playback)
target_include_directories(app_video_photofx_tests PRIVATE ${PROJECT_SOURCE_DIR})
