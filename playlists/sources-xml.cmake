# The XML element layer and the two XML playlist formats.
list(APPEND playlists_sources MsXmlElement.cpp MsXmlManager.cpp FormatOvBase.cpp FormatOv.cpp FormatXSPF.cpp)
list(APPEND playlists_tests tests/MsXmlTest.cpp tests/FormatsTest.cpp)
