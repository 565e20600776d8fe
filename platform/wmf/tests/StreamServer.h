#pragma once
// A web server of python3's http.server on 127.0.0.1 that serves the files
// of one folder, for the Windows Media stream tests; and a second port
// that accepts connections and never answers (a station that hangs). It
// ends with the object, and after two minutes anyway.

#include <string>

#include <sys/types.h>

namespace sonvera::wmtest {

class StreamServer {
 public:
  explicit StreamServer(const std::string& folder);
  ~StreamServer();
  StreamServer(const StreamServer&) = delete;
  StreamServer& operator=(const StreamServer&) = delete;

  bool ok() const { return port_ > 0 && silentPort_ > 0; }
  // "http://127.0.0.1:<port>/<name>"
  std::string Url(const std::string& name) const;
  // An address on the port that never answers.
  std::string SilentUrl(const std::string& scheme = "http") const;

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  int silentPort_ = 0;
};

}  // namespace sonvera::wmtest
