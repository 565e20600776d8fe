# Bitmaps, picture loaders and writers, generic blits and nine-grid drawing,
# drawing layers, bitmap and text drawing, the star glow primitive.
list(APPEND skin_drawing_sources
  DIB.cpp
  DIBLoaders.cpp
  DIBDraw.cpp
  GenericBlt.cpp
  DCLayer.cpp
  TextEffects.cpp
  SternPrimitive.cpp
  detail/BmpParse.cpp
  detail/ImageFilters.cpp)
list(APPEND skin_drawing_link_deps platform_gdiplus platform_win32_gdi platform_win32_user platform_win32_resources_gdi)
list(APPEND skin_drawing_tests
  tests/BitmapTestUtil.cpp
  tests/DIBTest.cpp
  tests/GenericBltTest.cpp)
list(APPEND skin_drawing_tests
  tests/DIBLoaderTest.cpp
  tests/DCLayerTest.cpp)
list(APPEND skin_drawing_tests
  tests/DIBDrawTest.cpp
  tests/SternPrimitiveTest.cpp)

# A bounded fuzz run of the bitmap-file reader, a few seconds under ctest.
# -DSONVERA_SANITIZE=ON compiles the reader into it with AddressSanitizer
# and UBSan; -DSONVERA_LIBFUZZER=ON under clang also builds the libFuzzer
# target bmp_libfuzzer (run it by hand on a corpus folder).
option(SONVERA_SANITIZE "Build the fuzz drivers with -fsanitize=address,undefined" OFF)
option(SONVERA_LIBFUZZER "Build libFuzzer targets (clang only)" OFF)
set(skin_bmp_sanitize -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
if(SONVERA_SANITIZE)
  add_executable(bmp_fuzz tests/BmpFuzz.cpp detail/BmpParse.cpp)
  target_compile_options(bmp_fuzz PRIVATE ${skin_bmp_sanitize})
  target_link_options(bmp_fuzz PRIVATE -fsanitize=address,undefined)
else()
  add_executable(bmp_fuzz tests/BmpFuzz.cpp)
endif()
target_include_directories(bmp_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bmp_fuzz PRIVATE skin_drawing)
add_test(NAME SkinBmpFuzz COMMAND bmp_fuzz 200000)
set_tests_properties(SkinBmpFuzz PROPERTIES TIMEOUT 120
  ENVIRONMENT "HOME=${CMAKE_BINARY_DIR}/testroot/bmp_fuzz;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/testroot/bmp_fuzz/config;XDG_DATA_HOME=${CMAKE_BINARY_DIR}/testroot/bmp_fuzz/data")
if(SONVERA_LIBFUZZER AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(bmp_libfuzzer tests/BmpFuzz.cpp detail/BmpParse.cpp)
  target_compile_definitions(bmp_libfuzzer PRIVATE SONVERA_LIBFUZZER)
  target_compile_options(bmp_libfuzzer PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer)
  target_link_options(bmp_libfuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
  target_include_directories(bmp_libfuzzer PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(bmp_libfuzzer PRIVATE skin_drawing)
endif()
