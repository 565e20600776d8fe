# The check a file gets before it is played, which the file-system manager
# installs.
list(APPEND media_sources PlayFileCheck.cpp)
