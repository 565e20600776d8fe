# The start-up stage that installs the file-system manager.
list(APPEND scanning_sources FileSystemManagerEngine.cpp)
# The lists find paths on the volume the stage reports.
list(APPEND scanning_tests tests/FileSystemManagerListsTest.cpp)
