# The interface language chosen at start and the reader of Localizations.ini.
target_sources(app PRIVATE Language.cpp)
target_link_libraries(app PUBLIC skin_drawing)

# Two language libraries beside the test program, named as the program
# looks for them: "<program>_en_us.dll" (American English) and
# "<program>_fr.dll" (French), data only.
foreach(lib en_us:0x0409 fr:0x040C)
  string(REPLACE ":" ";" parts ${lib})
  list(GET parts 0 suffix)
  list(GET parts 1 langid)
  add_library(app_language_${suffix} SHARED tests/LanguageLibrary.cpp)
  target_include_directories(app_language_${suffix} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(app_language_${suffix} PRIVATE LANGUAGE_ID=${langid})
  set_target_properties(app_language_${suffix} PROPERTIES PREFIX "" SUFFIX ".dll"
    OUTPUT_NAME app_language_tests_${suffix} LIBRARY_OUTPUT_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
endforeach()
sonvera_tests(app_language_tests SOURCES tests/LanguageTest.cpp DEPS app)
add_dependencies(app_language_tests app_language_en_us app_language_fr)
