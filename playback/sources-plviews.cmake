# The player's playlist tells the lists that show it about its changes
# (the view notifications of the playlist library).
list(APPEND playback_link_deps playlists)
