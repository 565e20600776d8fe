#include "platform/win32/print/detail/Cups.h"

#ifdef SONVERA_HAVE_CUPS
#include <mutex>
#include <string>
#include <type_traits>

#include "platform/dynlib/Library.h"

namespace sonvera::print::detail {

namespace {

constexpr const char* kCupsLibrary = "libcups.so.2";

bool Load(CupsApi& api, std::string& error) {
  void* library = dynlib::Open(kCupsLibrary, error);
  if (library == nullptr) return false;
  CupsApi table{};
  bool ok = true;
  auto resolve = [&](auto& slot, const char* name) {
    if (!ok) return;
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(
        dynlib::Function(library, kCupsLibrary, name, error));
    ok = slot != nullptr;
  };
  resolve(table.getDests2, "cupsGetDests2");
  resolve(table.getOption, "cupsGetOption");
  resolve(table.freeDests, "cupsFreeDests");
  resolve(table.addOption, "cupsAddOption");
  resolve(table.printFile, "cupsPrintFile");
  resolve(table.freeOptions, "cupsFreeOptions");
  if (!ok) return false;
  api = table;
  return true;
}

}  // namespace

const CupsApi* Cups() {
  static std::once_flag once;
  static CupsApi api;
  static bool loaded = false;
  std::call_once(once, [] {
    std::string error;
    loaded = Load(api, error);
    if (!loaded) dynlib::ReportMissing("CUPS", error, "only the PDF printer is there");
  });
  return loaded ? &api : nullptr;
}

}  // namespace sonvera::print::detail
#endif
