# The list base's hover timer of the cover tip and the seam the program
# installs the tip through.
list(APPEND appgui_sources ListCoverTip.cpp JorvoBaseListboxCoverTip.cpp)
