# The library's extension table made to agree with the file types when the
# library opens.
list(APPEND scanning_sources LibraryExtensions.cpp)
