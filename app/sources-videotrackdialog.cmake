# The video track dialog on the deck the video engine follows, its test
# over a deck with ffmpeg-made clips, and the program test: a clip loaded
# on a deck edited through "Fenster" > "Videospur bearbeiten...".
target_sources(sonvera PRIVATE ${CMAKE_CURRENT_LIST_DIR}/VideoTrackDialogInstall.cpp)
sonvera_tests(app_video_track_dialog_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/VideoTrackDialogInstallTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/VideoTrackDialogInstall.cpp
  DEPS video playback media platform_mfc)
target_include_directories(app_video_track_dialog_tests PRIVATE ${PROJECT_SOURCE_DIR})
sonvera_program_test(app_video_track_dialog_program_tests AppProgram.VideoTrackDialog 300
  tests/VideoTrackDialogProgramTest.cpp)
