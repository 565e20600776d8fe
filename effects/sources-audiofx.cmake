# The folder "AudioFX" beside the program (and beside the test programs):
# the default settings, the presets and the surround's impulse files, made
# by make_audiofx from the program's own settings writer.
add_executable(make_audiofx ${CMAKE_CURRENT_LIST_DIR}/tools/MakeAudioFx.cpp)
target_include_directories(make_audiofx PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(make_audiofx PRIVATE effects)
set(audiofx_stamps ${SONVERA_PROGRAM_DIR}/AudioFX/setup.afx ${CMAKE_BINARY_DIR}/bin/AudioFX/setup.afx)
add_custom_command(OUTPUT ${audiofx_stamps}
  COMMAND make_audiofx ${SONVERA_PROGRAM_DIR}/AudioFX
  COMMAND make_audiofx ${CMAKE_BINARY_DIR}/bin/AudioFX
  DEPENDS make_audiofx
  COMMENT "Laying out the AudioFX folder")
add_custom_target(audiofx_files ALL DEPENDS ${audiofx_stamps})

sonvera_tests(effects_audiofx_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/AudioFxFilesTest.cpp
  ${PROJECT_SOURCE_DIR}/dsp/tests/PyJudge.cpp DEPS effects)
target_compile_definitions(effects_audiofx_tests PRIVATE MAKE_AUDIOFX_PATH="$<TARGET_FILE:make_audiofx>")
add_dependencies(effects_audiofx_tests make_audiofx)
