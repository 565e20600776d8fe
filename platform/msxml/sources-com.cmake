# The MSXML COM classes (DOM document, SAX reader, writer, attributes) over
# the same parser; they register themselves with the COM layer from a
# static object, which every program linking the library pulls in.
target_sources(platform_msxml PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/Classes.cpp ${CMAKE_CURRENT_SOURCE_DIR}/DomDocument.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Sax.cpp ${CMAKE_CURRENT_SOURCE_DIR}/XmlReader.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/detail/Files.cpp)
target_link_libraries(platform_msxml PUBLIC platform_com)
target_link_options(platform_msxml INTERFACE "LINKER:--undefined=sonvera_msxml_anchor")
set(platform_msxml_com_tests tests/DomDocumentTest.cpp tests/SaxTest.cpp tests/XmlReaderTest.cpp)
