# The document of serialisable objects (root "document", plain or
# enciphered files) and the typed attribute helpers' tests.
list(APPEND appgui_sources SerializerDocument.cpp)
list(APPEND appgui_tests tests/SerializerTest.cpp)
