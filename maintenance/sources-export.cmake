# The library's HTML listing: the tree scanners, the page writer and its
# worker thread, and the dialog "Datenbank ausdrucken / exportieren".
list(APPEND maintenance_sources LibraryTreeScanner.cpp HtmlExport.cpp DBPrintExportDlg.cpp)
# The listing of a generated library on the engine's own private server,
# judged by xmllint's HTML parser.
sonvera_tests(maintenance_export_tests ONE_PROCESS TIMEOUT 600
  SOURCES tests/HtmlExportTest.cpp
  DEPS maintenance database)
