/*
 * Gives callers a table of libcurl functions looked up at run time. Curl returns the resolved
 * table, or a fallback whose entry points fail in libcurl's own terms when there is none.
 */
#include "platform/wininet/detail/Curl.h"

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

// Entries not assigned here stay null, so callers must stop at a failed init or a null handle, or
// check loaded.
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

void Resolve(dynlib::Resolver& resolve, CurlApi& table) {
  if (!resolve.Open(kCurlLibrary)) return;
// An entry easy_init is looked up as curl_easy_init.
#define SONVERA_CURL_RESOLVE(name) resolve(table.name, "curl_" #name);
  SONVERA_CURL_FUNCTIONS(SONVERA_CURL_RESOLVE)
#undef SONVERA_CURL_RESOLVE
  table.loaded = true;
}

}  // namespace

const CurlApi& Curl() {
  static dynlib::Table<CurlApi> table("libcurl", "no web address can be read");
  static const CurlApi missing = Missing();
  const CurlApi* api = table.Get(&Resolve);
  return api != nullptr ? *api : missing;
}

}  // namespace sonvera::inet::detail
