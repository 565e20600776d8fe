# The option dialogs of the AAC encoder and of the ACM encoder (its codec
# and format), installed as the options of their encoder types.
list(APPEND conversiondialogs_sources AACEncOptionsDlg.cpp ACMCodecDlg.cpp)
list(APPEND conversiondialogs_tests tests/CodecOptionsDlgTest.cpp)
