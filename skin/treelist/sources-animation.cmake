# Timer object, animation manager and window-timer clock, alpha and
# decoration windows, bitmap cache.
list(APPEND skin_treelist_sources
  AnimationManager.cpp
  TimerObject.cpp
  DIBCache.cpp
  AlphaWindows.cpp)
list(APPEND skin_treelist_tests
  tests/AnimationManagerTest.cpp
  tests/TimerObjectTest.cpp
  tests/DIBCacheTest.cpp
  tests/AlphaWindowsTest.cpp)
