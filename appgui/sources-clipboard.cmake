# The clipboard reader of playlist entries and the least playlist entry it
# needs.
list(APPEND appgui_sources ClipboardManager.cpp PlaylistEntry.cpp detail/PlaylistEntryRecord.cpp)
list(APPEND appgui_link_deps media)
list(APPEND appgui_tests tests/ClipboardManagerTest.cpp tests/PlaylistEntryTest.cpp)

# The reader against another X client (xclip) under Xvfb.
find_program(SONVERA_XCLIP xclip)
if(SONVERA_XCLIP)
  sonvera_x11_tests(appgui_clipboard_x11_tests TEST AppGuiX11.ClipboardWithAnotherClientUnderXvfb SCREEN 640x480
    SOURCES tests/ClipboardX11Test.cpp DEPS appgui)
endif()
