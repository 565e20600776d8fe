# Packed pictures (a bitmap information header and the pixel rows in one block).
list(APPEND video_sources PackedPicture.cpp)
list(APPEND video_tests tests/PackedPictureTest.cpp)
