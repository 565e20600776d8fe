# Reading a file's tags and play length for a scan: the MP3 reader that
# opens the file once for the ID3v2 server, the trailer and the audio
# headers.
list(APPEND media_sources Mp3Read.cpp MpegAudioFrames.cpp)
list(APPEND media_tests tests/ScanReadTest.cpp)

# One fill of one record, between two markers, for the test that counts its
# system calls under strace.
add_executable(media_fill_probe tests/FillProbe.cpp)
cmake_language(DEFER CALL target_link_libraries media_fill_probe PRIVATE media)
cmake_language(DEFER CALL add_dependencies media_tests media_fill_probe)
set_source_files_properties(tests/ScanReadTest.cpp PROPERTIES COMPILE_DEFINITIONS
  "MEDIA_PROGRAM_DIR=\"${SONVERA_PROGRAM_DIR}\";MEDIA_FILL_PROBE=\"${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/media_fill_probe\"")
