# The textblock markup engine: XML reader, markup format, graphical
# entities and their builder, text layout with the GDI render target, and
# the marked-up text document of the static and button looks.
list(APPEND skin_treelist_sources
  XMLReader.cpp)
list(APPEND skin_treelist_link_deps platform_msxml)
list(APPEND skin_treelist_tests
  tests/XMLReaderTest.cpp)
list(APPEND skin_treelist_sources
  TextblockMarkup.cpp)
list(APPEND skin_treelist_tests
  tests/TextblockMarkupTest.cpp)
list(APPEND skin_treelist_sources
  GraphicalEntities.cpp
  EntityBuilder.cpp
  TextLayout.cpp)
list(APPEND skin_treelist_tests
  tests/EntityBuilderTest.cpp)
list(APPEND skin_treelist_tests
  tests/TextLayoutTest.cpp)
list(APPEND skin_treelist_sources
  MarkupText.cpp)
list(APPEND skin_treelist_tests
  tests/MarkupTextTest.cpp)

# Bounded fuzz runs under AddressSanitizer and UBSan, with the engine's
# sources compiled into the driver so that they are instrumented too:
# "builder" mutates markup through the XML reader and the entity builder,
# "textblock" wraps random captions and reads them back.
set(markup_fuzz_sources XMLReader.cpp TextblockMarkup.cpp GraphicalEntities.cpp EntityBuilder.cpp TextLayout.cpp)
list(TRANSFORM markup_fuzz_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
add_executable(markup_fuzz tests/MarkupFuzz.cpp ${markup_fuzz_sources} ${PROJECT_SOURCE_DIR}/platform/msxml/XmlDom.cpp)
target_include_directories(markup_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(markup_fuzz PRIVATE config skin_drawing platform_win32 PkgConfig::LIBXML2)
target_compile_options(markup_fuzz PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
target_link_options(markup_fuzz PRIVATE -fsanitize=address,undefined)
foreach(markup_fuzz_mode builder textblock)
  string(SUBSTRING ${markup_fuzz_mode} 0 1 first)
  string(TOUPPER ${first} first)
  string(SUBSTRING ${markup_fuzz_mode} 1 -1 rest)
  add_test(NAME MarkupFuzz.${first}${rest} COMMAND markup_fuzz ${markup_fuzz_mode} 20000)
  set_tests_properties(MarkupFuzz.${first}${rest} PROPERTIES TIMEOUT 120
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=halt_on_error=1;HOME=${CMAKE_BINARY_DIR}/testroot/markup_fuzz")
endforeach()
