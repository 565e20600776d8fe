# The needle meter "Powermeter" and its pictures and layout in the "Palette"
# folder beside the program and the test programs, made by
# make_powerout_pictures.
list(APPEND visuals_visualisers_sources PowerOut.cpp)
list(APPEND visuals_visualisers_tests tests/PowerOutTest.cpp)
list(APPEND visuals_visualisers_link_deps skin_drawing config platform_win32_profile visuals_pictures)
list(APPEND visuals_visualisers_test_needs powerout_pictures)

add_executable(make_powerout_pictures ${CMAKE_CURRENT_LIST_DIR}/tools/MakePowerOutPictures.cpp)
target_include_directories(make_powerout_pictures PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(make_powerout_pictures PRIVATE skin_drawing)
set(powerout_stamps ${SONVERA_PROGRAM_DIR}/Palette/PowerOut320.jpg ${CMAKE_BINARY_DIR}/bin/Palette/PowerOut320.jpg)
add_custom_command(OUTPUT ${powerout_stamps}
  COMMAND make_powerout_pictures ${SONVERA_PROGRAM_DIR}/Palette
  COMMAND make_powerout_pictures ${CMAKE_BINARY_DIR}/bin/Palette
  DEPENDS make_powerout_pictures
  COMMENT "Laying out the power meter's pictures")
add_custom_target(powerout_pictures ALL DEPENDS ${powerout_stamps})
