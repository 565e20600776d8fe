#pragma once
// CJorvoLogBase: the mix-in of classes that write diagnostic logs. Each
// object logs to the logger "<category>.<name>" (a web-radio job to
// "Webradio.JobWebRadio", a child of "Webradio"), so that the log
// configuration can switch a whole category or one kind of object.

#include <log4cplus/logger.h>

#include "foundation/OvString.h"

enum EJorvoLogCategory {
  eLogWebradio = 0,
  eLogGUI = 2,
  eLogPlaylist = 3,
  eLogDatabase = 4,
  eLogPlayEngine = 5,
};

// The category's text; empty for a value outside the table.
const wchar_t* GetLogCategoryText(int category);

class CJorvoLogBase {
 public:
  CJorvoLogBase(int category, const OvOSAL::OvString& name);
  virtual ~CJorvoLogBase() = default;

  // Looked up on the first call after construction or SetName, then kept.
  virtual log4cplus::Logger& GetLogger();
  // "<category>.<name>.<suffix>", looked up on every call.
  virtual log4cplus::Logger GetSubLogger(const wchar_t* suffix);
  virtual OvOSAL::OvString GetLoggerName() const;
  virtual void SetName(const OvOSAL::OvString& name);

 private:
  int m_nCategory;
  log4cplus::Logger m_logger;
  bool m_bResolved = false;
  OvOSAL::OvString m_strName;
};
