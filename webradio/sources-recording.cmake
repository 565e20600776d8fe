# The web-radio recording job: the job of the job queue that records a
# station into one MP3 file per title.
list(APPEND webradio_sources recording/StreamRecorder.cpp recording/JobWebRadio.cpp recording/DlgJobWebRadio.cpp
     ui/WebRadioOptions.cpp ui/WebRadioRecListDlg.cpp recording/BrimsetWishList.cpp
     recording/BrimsetEngine.cpp recording/BrimsetDlg.cpp ui/SelectStation.cpp ui/WebRadioSearchDialog.cpp
     ui/WebRecOptionsDlg.cpp)
list(APPEND webradio_tests tests/JobWebRadioTest.cpp tests/DlgJobWebRadioTest.cpp tests/BrimsetEngineTest.cpp
     tests/StationSearchTest.cpp)
