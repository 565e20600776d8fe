# In-place column editors of the file lists: the popup over a cell, the
# month calendar that reports its focus, and the editor of a media record's
# cells, which writes tags through the media model's write-back.
list(APPEND appgui_sources ColumnEditDlg.cpp)
list(APPEND appgui_link_deps media platform_win32_commctrl)
list(APPEND appgui_tests tests/ColumnEditDlgTest.cpp)
