# The start-up stage that installs the file-system manager.
list(APPEND scanning_sources FileSystemManagerEngine.cpp)
list(APPEND scanning_link_deps app)
