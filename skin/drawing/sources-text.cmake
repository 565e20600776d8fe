# Skin text services: locale codes, the interface code page, the surface
# ini reader, texture fonts and the monitor work area.
list(APPEND skin_drawing_sources
  SkinText.cpp
  TexFontMapper.cpp)
list(APPEND skin_drawing_tests
  tests/SkinTextTest.cpp
  tests/TexFontMapperTest.cpp)

# Picture effects of the universal button and the visibility mask; the
# warp maps and blenders they use are in skin/treelist.
list(APPEND skin_drawing_sources
  GUIEffects.cpp)
list(APPEND skin_drawing_tests
  tests/GUIEffectsTest.cpp)
list(APPEND skin_drawing_link_deps skin_treelist platform_outside_jorvoipl)

# A bounded fuzz run of the surface-ini number lists and the texture-font
# description reader (iterations and seed on the command line).
add_executable(skintext_fuzz tests/SkinTextFuzz.cpp)
target_include_directories(skintext_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(skintext_fuzz PRIVATE skin_drawing)
if(SONVERA_SANITIZE)
  target_compile_options(skintext_fuzz PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
  target_link_options(skintext_fuzz PRIVATE -fsanitize=address,undefined)
endif()
add_test(NAME SkinTextFuzz COMMAND skintext_fuzz 3000)
set_tests_properties(SkinTextFuzz PROPERTIES TIMEOUT 120
  ENVIRONMENT "HOME=${CMAKE_BINARY_DIR}/testroot/skintext_fuzz;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/testroot/skintext_fuzz/config;XDG_DATA_HOME=${CMAKE_BINARY_DIR}/testroot/skintext_fuzz/data")
