# The 768-colour effect palettes and the "Palette" folder beside the program
# (and beside the test programs): the palette bitmaps the effects, the video
# palettes and the visualisers read, made by make_palettes.
list(APPEND visuals_effects_sources EffPal.cpp)
list(APPEND visuals_effects_tests tests/EffPalTest.cpp)
list(APPEND visuals_effects_link_deps config platform_win32_files platform_win32)
list(APPEND visuals_effects_test_needs palette_files)

add_executable(make_palettes ${CMAKE_CURRENT_LIST_DIR}/tools/MakePalettes.cpp)
set(palette_stamps ${SONVERA_PROGRAM_DIR}/Palette/VidPal1.bmp ${CMAKE_BINARY_DIR}/bin/Palette/VidPal1.bmp)
add_custom_command(OUTPUT ${palette_stamps}
  COMMAND make_palettes ${SONVERA_PROGRAM_DIR}/Palette
  COMMAND make_palettes ${CMAKE_BINARY_DIR}/bin/Palette
  DEPENDS make_palettes
  COMMENT "Laying out the palette bitmaps")
add_custom_target(palette_files ALL DEPENDS ${palette_stamps})
