/*
 * Loads the scaling library once per process and hands out a table of its functions, or null;
 * callers share that one table, and a failed load is not tried again.
 */
#include "platform/vfw/detail/SwScale.h"

#include <mutex>
#include <string>

#include "platform/dynlib/Library.h"

namespace sonvera::vfw::detail {

namespace {
#define SONVERA_SWS_STRING2(x) #x
// The second macro layer expands LIBSWSCALE_VERSION_MAJOR to its number before # quotes it, so the
// soname matches the headers compiled against.
#define SONVERA_SWS_STRING(x) SONVERA_SWS_STRING2(x)
}  // namespace

const SwScaleApi* SwScale() {
  static std::once_flag once;
  static SwScaleApi api;
  static bool loaded = false;
  std::call_once(once, [] {
    const std::string soname = "libswscale.so." SONVERA_SWS_STRING(LIBSWSCALE_VERSION_MAJOR);
    std::string error;
    void* library = dynlib::Open(soname, error);
    SwScaleApi table;
    if (library != nullptr) {
      table.sws_getContext =
          reinterpret_cast<decltype(table.sws_getContext)>(dynlib::Function(library, soname, "sws_getContext", error));
      // Each lookup waits for the one before, so a set sws_freeContext proves the table whole.
      if (table.sws_getContext)
        table.sws_scale =
            reinterpret_cast<decltype(table.sws_scale)>(dynlib::Function(library, soname, "sws_scale", error));
      if (table.sws_scale)
        table.sws_freeContext = reinterpret_cast<decltype(table.sws_freeContext)>(
            dynlib::Function(library, soname, "sws_freeContext", error));
    }
    if (table.sws_freeContext) {
      api = table;
      loaded = true;
    } else {
      dynlib::ReportMissing("libswscale", error, "video frames cannot be shown");
    }
  });
  return loaded ? &api : nullptr;
}

}  // namespace sonvera::vfw::detail
