# The one file-type table: a library of its own without dependencies, so
# that the media record's type lookups and the file-system manager
# (scanning/) read the same rows.
sonvera_library(media_filetypes SOURCES FileTypes.cpp DEPS platform_win32_base)
list(APPEND media_link_deps media_filetypes)
