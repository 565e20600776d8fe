# The conversion road's place in the program: the file lists' convert
# commands and the dialogs.
list(APPEND conversiondialogs_sources ConversionInstall.cpp)
list(APPEND conversiondialogs_link_deps views scanning)
