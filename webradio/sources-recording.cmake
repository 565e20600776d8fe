# The web-radio recording job: the job of the job queue that records a
# station into one MP3 file per title.
list(APPEND webradio_sources recording/JobWebRadio.cpp recording/DlgJobWebRadio.cpp
     ui/WebRadioOptions.cpp ui/WebRadioRecListDlg.cpp recording/BrimsetWishList.cpp
     recording/BrimsetEngine.cpp recording/BrimsetDlg.cpp recording/BrimsetResultList.cpp recording/BrimsetGenreList.cpp
     ui/SelectStation.cpp ui/WebRadioSearchDialog.cpp ui/WebRadioSearchListbox.cpp
     ui/WebRecOptionsDlg.cpp ui/WebSenderFilterDlg.cpp ui/WebRadioRecordOptionsDlg.cpp)
list(APPEND webradio_tests tests/JobWebRadioTest.cpp tests/DlgJobWebRadioTest.cpp tests/BrimsetEngineTest.cpp
     tests/StationSearchTest.cpp)
# The song scan's result list over a library in a private Firebird server.
sonvera_tests(webradio_results_tests
  SOURCES tests/BrimsetResultLibraryTest.cpp
  DEPS webradio database database_testing
  ONE_PROCESS TIMEOUT 600)
