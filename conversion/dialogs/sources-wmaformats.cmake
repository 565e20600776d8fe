# The Windows Media options dialog's list of the codec's formats.
list(APPEND conversiondialogs_sources WmaFormatList.cpp)
