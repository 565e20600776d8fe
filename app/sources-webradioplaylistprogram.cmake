# A station published as a playlist played in the running program under
# Xvfb, with the wait dialog while it connects.
sonvera_program_test(app_webradioplaylist_program_tests AppProgram.APlaylistStationPlaysAfterTheWaitDialog 600
                     tests/WebradioPlaylistProgramTest.cpp)
# The station-list updates over HTTP with their dialog.
target_sources(sonvera PRIVATE WebradioStationUpdateHost.cpp)
