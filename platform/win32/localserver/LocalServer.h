#pragma once
// A message server on a Unix-domain socket for programs of the same user
// on this machine: one message per connection (a 32-bit little-endian
// length, then the bytes), answered with a 32-bit little-endian result.
// Only a peer running under the server's own user id is heard (the
// kernel's peer credentials); anyone else is answered E_ACCESSDENIED
// before a byte of the message is read. Messages above the server's limit
// are answered E_INVALIDARG unread. The socket lives in a folder of its
// own user only and is itself readable and writable by its owner only.
//
// Used where the program stands in for a local COM server: the other
// program connects, hands its block over and learns the call's HRESULT.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sonvera::win32 {

class CLocalMessageServer {
 public:
  // The message's bytes; answers the result handed back to the peer.
  // Called on the server's own thread, one message at a time.
  using Handler = std::function<int32_t(const std::vector<uint8_t>& message)>;

  CLocalMessageServer();
  ~CLocalMessageServer();
  CLocalMessageServer(const CLocalMessageServer&) = delete;
  CLocalMessageServer& operator=(const CLocalMessageServer&) = delete;

  // Listens at `hostPath`. A socket left there by an ended server is
  // replaced; a server that still answers there, or anything that is not a
  // socket, keeps its place and Start fails. A path too long for a socket
  // address is reached through its folder's handle (/proc/self/fd).
  bool Start(const std::string& hostPath, size_t maxMessageBytes, Handler handler);
  // Ends the thread and removes the socket (when it is still this one).
  void Stop();
  bool IsRunning() const;
  const std::string& GetPath() const;
  // Peers refused for their user id, messages refused for their size or cut
  // short, since Start.
  long GetRefusedPeers() const;
  long GetRefusedMessages() const;
  // How long a connected peer may take to hand its message over.
  static constexpr int kReceiveTimeoutMs = 5000;

 private:
  struct SState;
  std::unique_ptr<SState> m_state;
};

// One message to a server at `hostPath`; false when it cannot be reached or
// gives no answer within `timeoutMs`.
bool SendLocalMessage(const std::string& hostPath, const std::vector<uint8_t>& message, int32_t& answer,
                      int timeoutMs = 5000);

}  // namespace sonvera::win32
