# The library clean-up: records of files that are gone leave the library.
list(APPEND maintenance_sources LibraryCleanup.cpp)
# The clean-up on the engine's own private server, beside isql-fb's rows.
sonvera_tests(maintenance_cleanup_tests ONE_PROCESS TIMEOUT 600
  SOURCES tests/LibraryCleanupTest.cpp
  DEPS maintenance database)
list(APPEND maintenance_sources DBCleanupSimpleDlg.cpp DBCleanupMissingVolumesDlg.cpp DBCleanupDestFolderDlg.cpp)
list(APPEND maintenance_tests tests/DBCleanupMissingVolumesDlgTest.cpp tests/DBCleanupDestFolderDlgTest.cpp)
# The search-folder dialog on a real X server, clicked and keyed through XTest.
if(TARGET platform_testing_xinput)
  sonvera_x11_tests(maintenance_destfolder_x11_tests TEST DestFolderDlgX11.RowsUnderXvfb
    SOURCES tests/DBCleanupDestFolderDlgX11Test.cpp DEPS maintenance platform_testing_xinput TIMEOUT 120)
endif()
# The detailed clean-up: the result as a tree with check boxes.
list(APPEND maintenance_sources DBCleanUpDlg.cpp)
# The detailed dialog on the engine's own private server, over real files.
sonvera_tests(maintenance_cleanupdlg_tests ONE_PROCESS TIMEOUT 600
  SOURCES tests/DBCleanUpDlgTest.cpp
  DEPS maintenance database)
