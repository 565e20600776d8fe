# The files list boxes: the base of every media list with its file
# commands, clipboard, hiding and locking, the playable list the player
# walks, and the favourite-song column; the seam the main controller
# installs itself on for them.
list(APPEND views_sources
  lists/FilesListbox.cpp lists/FilesListboxClipboard.cpp lists/FilesListboxServices.cpp lists/FilesListboxController.cpp lists/FilesListboxPlayable.cpp
  lists/FavouriteSongColumnCtrl.cpp lists/LibraryFavourites.cpp lists/FilesListDlg.cpp)
sonvera_tests(views_lists_tests
  SOURCES tests/FilesListboxTest.cpp tests/FilesListboxPlayableTest.cpp tests/FavouriteSongColumnTest.cpp
          tests/FilesListboxClipboardProbe.cpp tests/FilesListDlgTest.cpp
  DEPS views)
# The favourite mark written into a library in a private Firebird server,
# checked with isql-fb.
sonvera_tests(views_lists_library_tests
  SOURCES tests/LibraryFavouritesTest.cpp
  DEPS views database database_testing
  ONE_PROCESS TIMEOUT 600)
# The clipboard read by another X client (xclip) under Xvfb.
find_program(SONVERA_XCLIP xclip)
if(SONVERA_XCLIP)
  sonvera_x11_tests(views_lists_x11_tests TEST ViewsListsX11.CopiedFilesReadByAnotherClientUnderXvfb SCREEN 640x480
    SOURCES tests/FilesListboxX11Test.cpp DEPS views)
endif()
