list(APPEND media_sources MediaLibrary.cpp)
