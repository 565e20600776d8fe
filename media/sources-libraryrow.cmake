# A media record from a row of the library's file query: a library of its
# own, so that only its users link the database with the media model.
sonvera_library(media_libraryrow
  SOURCES LibraryRowRecord.cpp
  DEPS media database)
