#pragma once
// libcurl, opened on first use (the first request or URL parsed) instead of
// at the program's start: it brings some thirty libraries of its own (TLS,
// Kerberos, LDAP, SSH) that the start does not need.

#include <curl/curl.h>

namespace sonvera::inet::detail {

#define SONVERA_CURL_FUNCTIONS(X)                                                             \
  X(global_init) X(easy_init) X(easy_setopt) X(easy_getinfo) X(easy_pause) X(easy_cleanup) \
  X(multi_init) X(multi_add_handle) X(multi_remove_handle) X(multi_perform) X(multi_poll)  \
  X(multi_info_read) X(multi_cleanup) X(slist_append) X(slist_free_all) X(url) X(url_set)  \
  X(url_get) X(url_cleanup) X(free)

struct CurlApi {
#define SONVERA_CURL_MEMBER(name) decltype(&curl_##name) name;
  SONVERA_CURL_FUNCTIONS(SONVERA_CURL_MEMBER)
#undef SONVERA_CURL_MEMBER
  bool loaded;  // false: the library is missing (reported once on the standard error)
};

// The library's functions. Without the library, the functions that need no
// handle answer as on failure (no handle, no URL, CURLE_FAILED_INIT; freeing
// nothing does nothing), so no handle ever reaches the others.
const CurlApi& Curl();

}  // namespace sonvera::inet::detail
