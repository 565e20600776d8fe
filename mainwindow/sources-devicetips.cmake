# The tab-view window's audio-CD and player events: the navigator's drive
# node and the device section's tips.
list(APPEND mainwindow_sources MainWindowDeviceTips.cpp)
