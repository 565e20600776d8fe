# The media-file record with its parts, its lists and hashed lookup, the
# extended record with its picture, the files accumulation, the sub-folder
# processor, the render state and the music-tag delimiters.
list(APPEND media_sources
  detail/ItemBase.cpp
  detail/ExchangeRecord.cpp
  detail/MediaStrings.cpp
  detail/OrvelFM.cpp detail/Genres.cpp
  detail/PictureProbe.cpp
  StreamInfo.cpp
  VolumeInfo.cpp
  RatingInfo.cpp
  ContentInfo.cpp
  FileInfo.cpp
  ContentInfoURL.cpp
  HashFileInfo.cpp
  BurnFilesArray.cpp
  FileInfoArray.cpp
  EasyPicViewer.cpp
  FileInfoEx.cpp
  FilesAccumulation.cpp
  SubDirProcessor.cpp
  RenderInfo.cpp
  MusicTagDelimiters.cpp)
list(APPEND media_link_deps platform_mpr platform_com)
list(APPEND media_tests
  tests/StreamInfoTest.cpp
  tests/ContentInfoTest.cpp
  tests/FileInfoTest.cpp
  tests/FileInfoArrayTest.cpp
  tests/FileInfoExTest.cpp
  tests/FilesAccumulationTest.cpp
  tests/SubDirProcessorTest.cpp
  tests/RenderInfoTest.cpp
  tests/MusicTagDelimitersTest.cpp)
