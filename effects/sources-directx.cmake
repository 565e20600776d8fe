# The DirectX plug-in effect: its graph with the in-line source and sink,
# the plug-in list and the saved states.
list(APPEND effects_sources
  ${CMAKE_CURRENT_LIST_DIR}/DirectXEffect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DxInlineFilters.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DxPlugInRegistry.cpp)
list(APPEND effects_tests
  ${CMAKE_CURRENT_LIST_DIR}/tests/DirectXEffectTest.cpp)
list(APPEND effects_link_deps platform_dshow platform_com skin_controls)
