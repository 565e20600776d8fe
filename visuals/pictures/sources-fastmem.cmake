# Copying and clearing large blocks with the processor's vector instructions.
list(APPEND visuals_pictures_sources FastMem.cpp)
list(APPEND visuals_pictures_tests tests/FastMemTest.cpp)
list(APPEND visuals_pictures_link_deps playback)
