# The reader of every other file, through DirectShow's multimedia streams.
list(APPEND conversion_sources DSFile.cpp)
list(APPEND conversion_link_deps platform_dshow)
list(APPEND conversion_tests tests/DSFileTest.cpp)
# The reader of MP3 web streams by address.
list(APPEND conversion_sources WebStreamFile.cpp)
list(APPEND conversion_link_deps platform_wininet)
list(APPEND conversion_tests tests/WebStreamFileTest.cpp)
