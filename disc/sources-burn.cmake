# Burning audio CDs: the table of contents and its reader with the disc
# layout, the CD-TEXT packs and the disc estimate of a burn.
list(APPEND disc_sources AudioCdToc.cpp TocFile.cpp CdTextPacks.cpp SplittedBurnList.cpp)
list(APPEND disc_tests tests/AudioCdTocTest.cpp tests/TocFileTest.cpp tests/CdTextPacksTest.cpp tests/SplittedBurnListTest.cpp)
