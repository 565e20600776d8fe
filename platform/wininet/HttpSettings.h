#pragma once
// Settings of the HTTP layer that WinINet takes from the system: trusted
// certificates, the largest download, the redirect depth; and where its
// trace lines go.

#include <cstdint>
#include <functional>
#include <string>

namespace sonvera::inet {

struct HttpSettings {
  // A PEM file of further trusted certificates, used besides the system's
  // store (empty: the system's store alone). Certificates and host names
  // are always verified.
  std::string extraCaFile;
  // A reply whose body grows past this many bytes fails
  // (ERROR_INTERNET_CONNECTION_ABORTED); 0 takes the default.
  uint64_t maxDownloadBytes = 64ull << 20;
  // The same for radio streams (an "ICY" status line or an "icy-metaint"
  // header), which are endless by nature; 0 takes the default.
  uint64_t maxStreamBytes = 4ull << 30;
  // Redirects followed for one request before ERROR_HTTP_REDIRECT_FAILED.
  int maxRedirects = 10;
};

// The settings used by requests sent from now on. The first use reads
// SONVERA_CA_FILE and SONVERA_HTTP_MAX_BYTES from the environment.
void SetHttpSettings(const HttpSettings& settings);
HttpSettings GetHttpSettings();

// Receives one line per request sent and per reply ("GET http://host/path",
// "HTTP/1.1 200 OK"), redirects and failures. URL user info, Authorization
// and Proxy-Authorization values and proxy passwords never appear in them.
// An empty function stops the trace.
void SetHttpTraceSink(std::function<void(const std::string&)> sink);

// Gives up a request from another thread, as closing its handle does in
// WinINet: a call waiting on it (the send, a read) fails within 50 ms with
// ERROR_INTERNET_OPERATION_CANCELLED, and so does every later call. The
// handle stays open for its owner to close. Safe from any thread while the
// handle is open; false for what is not an open request handle.
bool CancelRequest(void* request);

// The URL as it may be shown in a trace: user info removed.
std::string UrlForTrace(const std::string& url);

}  // namespace sonvera::inet
