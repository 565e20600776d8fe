# Opening media files by record, their reads on the per-drive fill workers,
# the search for moved files and missing volumes, and the manager's services
# (loudness and its worker, the conversion hand-off, region tags).
list(APPEND scanning_sources FillThread.cpp AudioFileReader.cpp FileOpen.cpp FileServices.cpp LoudnessThread.cpp
  DeckFileReader.cpp)
list(APPEND scanning_link_deps playback dsp appgui)
list(APPEND scanning_tests tests/FillThreadTest.cpp tests/FileOpenTest.cpp tests/DeckStreamTest.cpp)
