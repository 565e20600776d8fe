# The base list box of the player's lists: column kinds, the player's view,
# the column controllers and the list box itself.
list(APPEND appgui_sources
  ListColumnTable.cpp JorvoOVTLCView.cpp JorvoBaseListbox.cpp
  RatingColumnControl.cpp)
list(APPEND appgui_tests
  tests/ListColumnTableTest.cpp tests/JorvoOVTLCViewTest.cpp tests/MVJorvoItemTest.cpp
  tests/JorvoBaseListboxTest.cpp tests/RatingColumnControlTest.cpp)
