# The fractal visualisers and their base pictures in the "Palette" folder
# beside the program and the test programs, made by make_fractal_pictures.
list(APPEND visuals_visualisers_sources FractalVisualisers.cpp)
list(APPEND visuals_visualisers_tests tests/FractalVisualisersTest.cpp)
list(APPEND visuals_visualisers_link_deps skin_drawing config)
list(APPEND visuals_visualisers_test_needs fractal_pictures)

add_executable(make_fractal_pictures ${CMAKE_CURRENT_LIST_DIR}/tools/MakeFractalPictures.cpp)
target_include_directories(make_fractal_pictures PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(make_fractal_pictures PRIVATE skin_drawing)
set(fractal_stamps ${SONVERA_PROGRAM_DIR}/Palette/MainFrac4.jpg ${CMAKE_BINARY_DIR}/bin/Palette/MainFrac4.jpg)
add_custom_command(OUTPUT ${fractal_stamps}
  COMMAND make_fractal_pictures ${SONVERA_PROGRAM_DIR}/Palette
  COMMAND make_fractal_pictures ${CMAKE_BINARY_DIR}/bin/Palette
  DEPENDS make_fractal_pictures
  COMMENT "Laying out the fractal visualisers' pictures")
add_custom_target(fractal_pictures ALL DEPENDS ${fractal_stamps})
