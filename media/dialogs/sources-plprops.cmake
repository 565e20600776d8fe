# The properties of the main playlist: a library of its own above the
# dialogs, the player's playlist and the main window (whose seam it fills),
# so that only the program and its tests link them together.
sonvera_library(plprops_mainwindow SOURCES PlaylistPropertiesRun.cpp DEPS mediadialogs playback)
# Over a player's playlist of real MP3 files (sox and lame): the values
# passed on are read back by mutagen; the tag server is loaded from the
# program folder.
sonvera_tests(plprops_mainwindow_tests
  SOURCES tests/PlaylistPropertiesRunTest.cpp ${PROJECT_SOURCE_DIR}/media/tests/TagTestUtil.cpp
  DEPS plprops_mainwindow)
add_dependencies(plprops_mainwindow_tests default_skin OvID3v2)
set_source_files_properties(tests/PlaylistPropertiesRunTest.cpp PROPERTIES
  COMPILE_DEFINITIONS "MEDIA_PROGRAM_DIR=\"${SONVERA_PROGRAM_DIR}\"")
