# The WinINet classes (session, HTTP connection and file, internet
# exception) over platform/wininet.
list(APPEND platform_mfc_sources Internet.cpp)
list(APPEND platform_mfc_tests tests/InternetTest.cpp tests/ParseUrlTest.cpp tests/InternetStatusTest.cpp)
list(APPEND platform_mfc_link_deps platform_wininet)
