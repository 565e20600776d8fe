# Crash guard, logging set-up and trace logs, performance probes.
list(APPEND foundation_sources
  CallStack.cpp CrashGuard.cpp DumpTypeSetting.cpp EmptyConfigurator.cpp OvLog4CPlus.cpp PerformanceDialog.cpp PerformanceMeter.cpp
  PerformanceProbes.cpp
  UTLog.cpp XmlLogger.cpp
  detail/ConfigFolders.cpp detail/IniText.cpp)
list(APPEND foundation_tests
  tests/CrashGuardTest.cpp tests/IniTextTest.cpp tests/OvLog4CPlusTest.cpp tests/PerformanceMeterTest.cpp tests/PerformanceProbesTest.cpp tests/UTLogTest.cpp tests/XmlLoggerTest.cpp)

# log4cplus from the system (liblog4cplus-dev). The dump writer registers
# "dbghelp.dll" from a static object, so its archive is linked whole.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LOG4CPLUS REQUIRED IMPORTED_TARGET log4cplus)
list(APPEND foundation_link_deps PkgConfig::LOG4CPLUS platform_win32_seh
  "$<LINK_LIBRARY:WHOLE_ARCHIVE,platform_win32_dbghelp>")
