# The worker that meets new discs and shares and offers them to the library.
list(APPEND scanning_sources VolumeArrival.cpp)
list(APPEND scanning_link_deps platform_mpr)
