# The main window's message routing: keys, wheel and console commands
# before dispatch, the messages of threads, windows and other instances,
# the deferred timers and the video monitor's stored place.
list(APPEND mainwindow_sources MainWindowRouting.cpp MainWindowFileChanges.cpp MainWindowTransport.cpp MainSplitterFrame.cpp
  MainWindowSkinServices.cpp MainWindowWebradio.cpp)
list(APPEND mainwindow_link_deps database media webradio)
list(APPEND mainwindow_tests tests/MainWindowWebradioTest.cpp ${CMAKE_CURRENT_SOURCE_DIR}/../online/mail/tests/MailSinks.cpp)
# The end of the CD-writing program (sync message 505) releases the burn manager's hold.
list(APPEND mainwindow_link_deps disc_burn)
