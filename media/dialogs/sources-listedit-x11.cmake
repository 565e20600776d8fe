# The list's item menu opening the file-information dialog on a real X
# server: typed title written into an MP3, the read-only question.
if(TARGET platform_testing_xinput)
  sonvera_x11_tests(mediadialogs_listedit_x11_tests TEST MediaDialogsX11.FileInfoFromTheListsItemMenuUnderXvfb
    SOURCES tests/FileInfoListEditX11Test.cpp DEPS mediadialogs views platform_testing_xinput
    NEEDS default_skin OvID3v2 TIMEOUT 300)
  if(TARGET mediadialogs_listedit_x11_tests)
    set_source_files_properties(tests/FileInfoListEditX11Test.cpp PROPERTIES
      COMPILE_DEFINITIONS "MEDIA_PROGRAM_DIR=\"${SONVERA_PROGRAM_DIR}\"")
  endif()
endif()
