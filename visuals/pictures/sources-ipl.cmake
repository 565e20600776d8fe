# The image headers of the program's pictures for the image-processing
# library, and its code path by the processor-feature flags.
list(APPEND visuals_pictures_sources IplBinding.cpp)
list(APPEND visuals_pictures_link_deps platform_outside_jorvoipl)
list(APPEND visuals_pictures_tests tests/IplBindingTest.cpp)
