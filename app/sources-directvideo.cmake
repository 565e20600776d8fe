# The direct-video follower of the decks: its timer runs only while a deck
# is in its video mode.
sonvera_tests(app_direct_video_tests SOURCES tests/DirectVideoInstallTest.cpp DirectVideoInstall.cpp DEPS app)
