#pragma once
// The CUPS client library, opened on first use (a print job or the printer
// list) instead of at the program's start: it brings some thirty libraries
// of its own (TLS, Kerberos, D-Bus, Avahi) that nothing else needs then.

#ifdef SONVERA_HAVE_CUPS
#include <cups/cups.h>

namespace sonvera::print::detail {

struct CupsApi {
  decltype(&cupsGetDests2) getDests2;
  decltype(&cupsGetOption) getOption;
  decltype(&cupsFreeDests) freeDests;
  decltype(&cupsAddOption) addOption;
  decltype(&cupsPrintFile) printFile;
  decltype(&cupsFreeOptions) freeOptions;
};

// The library's functions; nullptr when it cannot be loaded (reported once
// on the standard error), which the callers treat as no scheduler.
const CupsApi* Cups();

}  // namespace sonvera::print::detail
#endif
