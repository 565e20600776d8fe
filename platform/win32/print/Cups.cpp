/*
 * Binds the CUPS client functions at run time, so that a system without the library can still run
 * the program.
 */
#include "platform/win32/print/detail/Cups.h"

#ifdef SONVERA_HAVE_CUPS
#include "platform/dynlib/Library.h"

namespace sonvera::print::detail {

namespace {

constexpr const char* kCupsLibrary = "libcups.so.2";

// If the library does not open, no entry is looked up.
void Resolve(dynlib::Resolver& resolve, CupsApi& table) {
  if (!resolve.Open(kCupsLibrary)) return;
  resolve(table.getDests2, "cupsGetDests2");
  resolve(table.getOption, "cupsGetOption");
  resolve(table.freeDests, "cupsFreeDests");
  resolve(table.addOption, "cupsAddOption");
  resolve(table.printFile, "cupsPrintFile");
  resolve(table.freeOptions, "cupsFreeOptions");
}

}  // namespace

// The static table is constructed once, on first use, even with several threads calling.
const CupsApi* Cups() {
  static dynlib::Table<CupsApi> table("CUPS", "only the PDF printer is there");
  return table.Get(&Resolve);
}

}  // namespace sonvera::print::detail
#endif
