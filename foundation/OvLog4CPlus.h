#pragma once
// The logging set-up over log4cplus. The configuration is the file named
// after the program with the extension ".log.cfg" beside the program
// ("sonvera.log.cfg"); only when the program's file name can't be read is
// "log4cplus.cfg" in the program's folder tried instead. The configuration
// is never taken from the current folder. Without the file the root logger
// is switched off and nothing is logged anywhere, not even to the console.

#include <log4cplus/configurator.h>
#include <log4cplus/logger.h>

#include <string>

namespace ovlog4cplus {

// The configuration without a file, which switches the root logger off:
// "log4cplus.rootLogger" = "OFF, STDOUT", "log4cplus.appender.STDOUT" = a
// console appender (a PropertyConfigurator's keys).
log4cplus::helpers::Properties EmptyConfigurationProperties();

// A configurator of those properties (without the "log4cplus." of their
// keys, as a configurator holds them). Its own file: deriving from the
// library's class ties a program that links it to the library's start,
// which the program's own set-up does without.
class EmptyConfigurator : public log4cplus::PropertyConfigurator {
 public:
  explicit EmptyConfigurator(log4cplus::Hierarchy& hierarchy = log4cplus::Logger::getDefaultHierarchy());
};

class OvLog4CPlus {
 public:
  // Configures log4cplus (again, when called a second time).
  static void Initialize();
  // Runs Initialize first when the set-up has not run, then returns the
  // logger of that name.
  static log4cplus::Logger GetLogger(const char* name);
  // The configuration file Initialize looks for (a Windows path); empty
  // when the program's folder can't be read.
  static std::wstring ConfigurationFile();
};

}  // namespace ovlog4cplus
