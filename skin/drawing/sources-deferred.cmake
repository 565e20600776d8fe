# Skin pictures read on their first use (the shared picture list of the
# control templates).
list(APPEND skin_drawing_tests tests/DeferredBitmapTest.cpp)
