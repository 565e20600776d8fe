#include "platform/wininet/detail/Curl.h"

#include <mutex>
#include <string>

#include "platform/dynlib/Library.h"

namespace sonvera::inet::detail {

namespace {

constexpr const char* kCurlLibrary = "libcurl.so.4";

CURLcode NoGlobalInit(long) { return CURLE_FAILED_INIT; }
CURL* NoEasyInit() { return nullptr; }
CURLM* NoMultiInit() { return nullptr; }
curl_slist* NoSlistAppend(curl_slist*, const char*) { return nullptr; }
void NoSlistFreeAll(curl_slist*) {}
CURLU* NoUrl() { return nullptr; }
void NoFree(void*) {}

CurlApi Missing() {
  CurlApi api{};
  api.global_init = &NoGlobalInit;
  api.easy_init = &NoEasyInit;
  api.multi_init = &NoMultiInit;
  api.slist_append = &NoSlistAppend;
  api.slist_free_all = &NoSlistFreeAll;
  api.url = &NoUrl;
  api.free = &NoFree;
  api.loaded = false;
  return api;
}

bool Load(CurlApi& api, std::string& error) {
  void* library = dynlib::Open(kCurlLibrary, error);
  if (library == nullptr) return false;
  CurlApi table{};
  bool ok = true;
#define SONVERA_CURL_RESOLVE(name)                                                                      \
  if (ok) {                                                                                             \
    table.name = reinterpret_cast<decltype(table.name)>(                                                \
        dynlib::Function(library, kCurlLibrary, "curl_" #name, error));                                 \
    ok = table.name != nullptr;                                                                         \
  }
  SONVERA_CURL_FUNCTIONS(SONVERA_CURL_RESOLVE)
#undef SONVERA_CURL_RESOLVE
  if (!ok) return false;
  table.loaded = true;
  api = table;
  return true;
}

}  // namespace

const CurlApi& Curl() {
  static std::once_flag once;
  static CurlApi api;
  std::call_once(once, [] {
    std::string error;
    if (!Load(api, error)) {
      api = Missing();
      dynlib::ReportMissing("libcurl", error, "no web address can be read");
    }
  });
  return api;
}

}  // namespace sonvera::inet::detail
