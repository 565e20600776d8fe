# The plug-in host and the file records handed to plug-ins.
list(APPEND portable_sources plugins/OvPExtern.cpp plugins/OvPortableFileInfo.cpp)
list(APPEND portable_tests tests/OvPExternTest.cpp tests/OvPortableFileInfoTest.cpp)
# Test plug-ins: one source built with different answers.
foreach(variant accepted foreign nounload noinit nomanager)
  add_library(IOvPU_test_${variant} SHARED tests/TestPlugin.cpp)
  target_include_directories(IOvPU_test_${variant} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(IOvPU_test_${variant} PRIVATE platform_outside_iovp)
  string(TOUPPER ${variant} variant_upper)
  target_compile_definitions(IOvPU_test_${variant} PRIVATE TEST_PLUGIN_${variant_upper}=1)
  set_target_properties(IOvPU_test_${variant} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/testplugins)
  list(APPEND portable_test_needs IOvPU_test_${variant})
endforeach()
