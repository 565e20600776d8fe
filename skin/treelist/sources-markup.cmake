# The textblock markup engine: XML reader, markup format, graphical
# entities and their builder, text layout with the GDI render target, and
# the marked-up text document of the static and button looks.
list(APPEND skin_treelist_sources
  XMLReader.cpp)
list(APPEND skin_treelist_link_deps platform_msxml)
list(APPEND skin_treelist_tests
  tests/XMLReaderTest.cpp)
list(APPEND skin_treelist_sources
  TextblockMarkup.cpp)
list(APPEND skin_treelist_tests
  tests/TextblockMarkupTest.cpp)
list(APPEND skin_treelist_sources
  GraphicalEntities.cpp
  EntityBuilder.cpp
  TextLayout.cpp)
list(APPEND skin_treelist_tests
  tests/EntityBuilderTest.cpp)
list(APPEND skin_treelist_tests
  tests/TextLayoutTest.cpp)
list(APPEND skin_treelist_sources
  MarkupText.cpp)
list(APPEND skin_treelist_tests
  tests/MarkupTextTest.cpp)
