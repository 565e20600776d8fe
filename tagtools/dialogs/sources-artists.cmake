# The artist-name clean-up dialog over the artist groups of the library
# (tagtools/ArtistMatching.h), opened on a files view's selection.
list(APPEND tagtoolsdialogs_sources ArtistCleanDlg.cpp ID3ArtistList.cpp TagListLook.cpp)
list(APPEND tagtoolsdialogs_link_deps tagtools_library views)
# The tag search and replace (modeless) and its comparison list.
list(APPEND tagtoolsdialogs_sources TagsSearchXchgDlg.cpp ID3XchgListbox.cpp)
list(APPEND tagtoolsdialogs_tests tests/ArtistCleanDlgTest.cpp)
list(APPEND tagtoolsdialogs_tests tests/TagsSearchXchgDlgTest.cpp)
# The artist-name clean-up on a real X server, keyed through XTest.
if(TARGET platform_testing_xinput)
  sonvera_x11_tests(artistclean_x11_tests TEST ArtistCleanDlgX11.KeysUnderXvfb
    SOURCES tests/ArtistCleanDlgX11Test.cpp DEPS tagtoolsdialogs platform_testing_xinput TIMEOUT 120
    NEEDS default_skin)
  target_link_libraries(artistclean_x11_tests PRIVATE tagtools_library views)
endif()
