# The tags-from-file-names dialog: the drawn pattern of one file's path,
# the tag kinds given to its parts and the list of every file's values.
list(APPEND tagtoolsdialogs_sources TagsFromFilenameDlg.cpp)
# The auto-numbering dialog over the numbering rules of AutoNumbering.h.
list(APPEND tagtoolsdialogs_sources AutoNumberingDlg.cpp)
list(APPEND tagtoolsdialogs_tests tests/TagsFromFilenameDlgTest.cpp tests/AutoNumberingDlgTest.cpp)
# FLAC files are written through the conversion layer's tag editors, as in
# the program.
list(APPEND tagtoolsdialogs_test_deps conversion)
# The MP3 cases load the real tag server from the program folder.
set_source_files_properties(tests/AutoNumberingDlgTest.cpp PROPERTIES
  COMPILE_DEFINITIONS "SONVERA_PROGRAM_DIR_FOR_TESTS=\"${SONVERA_PROGRAM_DIR}\"")
list(APPEND tagtoolsdialogs_test_needs OvID3v2)
# The empty-tag marker of the file lists' tag columns and its menu.
list(APPEND tagtoolsdialogs_sources EmptyTagColumnControl.cpp)
list(APPEND tagtoolsdialogs_tests tests/EmptyTagColumnControlTest.cpp)
# The pattern field of the tags-from-file-names dialog.
list(APPEND tagtoolsdialogs_sources TagFromFilenameEditField.cpp)
list(APPEND tagtoolsdialogs_tests tests/TagFromFilenameEditFieldTest.cpp)
# The dialog on a real X server: the field dragged, the list's cell typed
# into, the written Ogg files read by mutagen; the list's copy marks and
# its header's menu and buttons by the mouse.
if(TARGET platform_testing_xinput)
  sonvera_x11_tests(tagsfromname_x11_tests TEST TagsFromFilenameX11.DragCutAndListCorrectionUnderXvfb
    SOURCES tests/TagsFromFilenameX11Test.cpp DEPS tagtoolsdialogs platform_testing_xinput TIMEOUT 240)
  # The MP3 of the three formats is written by the real tag server.
  set_source_files_properties(tests/TagsFromFilenameX11Test.cpp PROPERTIES
    COMPILE_DEFINITIONS "SONVERA_PROGRAM_DIR_FOR_TESTS=\"${SONVERA_PROGRAM_DIR}\"")
  add_dependencies(tagsfromname_x11_tests OvID3v2)
endif()
# The result list: one row per file with its values, corrections and copy
# marks, the kinds' header menus and the cell editor.
list(APPEND tagtoolsdialogs_sources ID3FromFileListbox.cpp)
list(APPEND tagtoolsdialogs_tests tests/ID3FromFileListboxTest.cpp)
