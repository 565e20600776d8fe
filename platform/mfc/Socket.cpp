#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/mfc/AfxSock.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/user/Messages.h"

namespace {

constexpr int kSliceMs = 100;

int Fd(SOCKET s) { return static_cast<int>(s); }

void SetErrno() { WSASetLastError(sonvera::winsock::ErrorFromErrno(errno)); }

int HostFlags(int flags) {
  int host = MSG_NOSIGNAL;
  if (flags & 1) host |= MSG_OOB;
  if (flags & 2) host |= MSG_PEEK;
  return host;
}

// Resolves an IPv4 address; the Windows Sockets error, or 0.
int Resolve(LPCTSTR host, UINT port, sockaddr_in* out) {
  std::memset(out, 0, sizeof(*out));
  out->sin_family = AF_INET;
  out->sin_port = htons(static_cast<uint16_t>(port));
  if (!host || !*host) {
    out->sin_addr.s_addr = htonl(INADDR_ANY);
    return 0;
  }
  const std::string name = sonvera::win32::WideToUtf8(host);
  if (inet_pton(AF_INET, name.c_str(), &out->sin_addr) == 1) return 0;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int rc = getaddrinfo(name.c_str(), nullptr, &hints, &found);
  if (rc != 0 || !found) {
    if (found) freeaddrinfo(found);
    return rc == EAI_AGAIN ? WSATRY_AGAIN : rc == EAI_FAIL ? WSANO_RECOVERY : WSAHOST_NOT_FOUND;
  }
  out->sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return 0;
}

// Marks a blocking call for its lifetime; a second call meanwhile is
// refused as Windows Sockets 1.1 refuses it.
struct BlockingCall {
  std::atomic<bool>& flag;
  bool ok;
  explicit BlockingCall(std::atomic<bool>& f, std::atomic<bool>& cancel) : flag(f) {
    bool expected = false;
    ok = flag.compare_exchange_strong(expected, true);
    if (ok) cancel = false;
    else WSASetLastError(WSAEINPROGRESS);
  }
  ~BlockingCall() {
    if (ok) flag = false;
  }
};

}  // namespace

IMPLEMENT_DYNAMIC(CSocket, CObject)

BOOL AfxSocketInit(WSADATA* data) {
  static std::once_flag once;
  static int result = -1;
  static WSADATA answer{};
  std::call_once(once, [] { result = WSAStartup(MAKEWORD(1, 1), &answer); });
  if (data) *data = answer;
  return result == 0;
}

CSocket::CSocket() = default;

CSocket::~CSocket() {
  if (m_hSocket != INVALID_SOCKET) Close();
}

BOOL CSocket::Create(UINT socketPort, int socketType, LONG events, LPCTSTR socketAddress) {
  (void)events;
  if (!sonvera::winsock::Started()) {
    WSASetLastError(WSANOTINITIALISED);
    return FALSE;
  }
  if (m_hSocket != INVALID_SOCKET) {
    WSASetLastError(WSAEINVAL);
    return FALSE;
  }
  if (socketType != SOCK_STREAM && socketType != SOCK_DGRAM) {
    WSASetLastError(WSAEINVAL);
    return FALSE;
  }
  const int fd = socket(AF_INET, (socketType == SOCK_STREAM ? ::SOCK_STREAM : ::SOCK_DGRAM) | SOCK_CLOEXEC |
                                      SOCK_NONBLOCK, 0);
  if (fd < 0) {
    SetErrno();
    return FALSE;
  }
  if (socketPort != 0 || (socketAddress && *socketAddress)) {
    sockaddr_in local;
    const int error = Resolve(socketAddress, socketPort, &local);
    if (error || bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) {
      if (!error) SetErrno();
      else WSASetLastError(error == WSAHOST_NOT_FOUND ? WSAEADDRNOTAVAIL : error);
      ::close(fd);
      return FALSE;
    }
  }
  m_hSocket = static_cast<SOCKET>(fd);
  return TRUE;
}

bool CSocket::Wait(short events) {
  for (;;) {
    if (cancel_) {
      WSASetLastError(WSAEINTR);
      return false;
    }
    pollfd p{Fd(m_hSocket), events, 0};
    const int rc = poll(&p, 1, kSliceMs);
    if (rc > 0) return true;  // errors and hang-ups show in the call that follows
    if (rc < 0 && errno != EINTR) {
      SetErrno();
      return false;
    }
    OnMessagePending();
  }
}

BOOL CSocket::OnMessagePending() {
  MSG msg;
  if (PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) {
    DispatchMessageW(&msg);
    return TRUE;
  }
  return FALSE;
}

BOOL CSocket::Connect(LPCTSTR hostAddress, UINT hostPort) {
  if (m_hSocket == INVALID_SOCKET) {
    WSASetLastError(WSAENOTSOCK);
    return FALSE;
  }
  if (!hostAddress || !*hostAddress || hostPort == 0 || hostPort > 65535) {
    WSASetLastError(!hostAddress || !*hostAddress ? WSAEINVAL : WSAEADDRNOTAVAIL);
    return FALSE;
  }
  BlockingCall call(blocking_, cancel_);
  if (!call.ok) return FALSE;
  sockaddr_in peer;
  if (const int error = Resolve(hostAddress, hostPort, &peer)) {
    WSASetLastError(error);
    return FALSE;
  }
  if (connect(Fd(m_hSocket), reinterpret_cast<sockaddr*>(&peer), sizeof(peer)) == 0) return TRUE;
  if (errno != EINPROGRESS) {
    SetErrno();
    return FALSE;
  }
  if (!Wait(POLLOUT)) return FALSE;
  int error = 0;
  socklen_t length = sizeof(error);
  if (getsockopt(Fd(m_hSocket), SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
  if (error) {
    WSASetLastError(sonvera::winsock::ErrorFromErrno(error));
    return FALSE;
  }
  return TRUE;
}

int CSocket::Send(const void* buffer, int len, int flags) {
  if (m_hSocket == INVALID_SOCKET) {
    WSASetLastError(WSAENOTSOCK);
    return SOCKET_ERROR;
  }
  if (len < 0 || (!buffer && len > 0)) {
    WSASetLastError(WSAEFAULT);
    return SOCKET_ERROR;
  }
  BlockingCall call(blocking_, cancel_);
  if (!call.ok) return SOCKET_ERROR;
  const char* data = static_cast<const char*>(buffer);
  int sent = 0;
  while (sent < len) {
    const ssize_t n = ::send(Fd(m_hSocket), data + sent, static_cast<size_t>(len - sent), HostFlags(flags));
    if (n >= 0) {
      sent += static_cast<int>(n);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      SetErrno();
      return SOCKET_ERROR;
    }
    if (!Wait(POLLOUT)) return SOCKET_ERROR;
  }
  return sent;
}

int CSocket::Receive(void* buffer, int len, int flags) {
  if (m_hSocket == INVALID_SOCKET) {
    WSASetLastError(WSAENOTSOCK);
    return SOCKET_ERROR;
  }
  if (len < 0 || (!buffer && len > 0)) {
    WSASetLastError(WSAEFAULT);
    return SOCKET_ERROR;
  }
  BlockingCall call(blocking_, cancel_);
  if (!call.ok) return SOCKET_ERROR;
  for (;;) {
    const ssize_t n = ::recv(Fd(m_hSocket), buffer, static_cast<size_t>(len), HostFlags(flags) & ~MSG_NOSIGNAL);
    if (n >= 0) return static_cast<int>(n);
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      SetErrno();
      return SOCKET_ERROR;
    }
    if (!Wait((flags & 1) ? POLLPRI : POLLIN)) return SOCKET_ERROR;
  }
}

BOOL CSocket::ShutDown(int how) {
  if (m_hSocket == INVALID_SOCKET) {
    WSASetLastError(WSAENOTSOCK);
    return FALSE;
  }
  const int host = how == receives ? SHUT_RD : how == sends ? SHUT_WR : SHUT_RDWR;
  if (shutdown(Fd(m_hSocket), host) != 0) {
    SetErrno();
    return FALSE;
  }
  return TRUE;
}

void CSocket::Close() {
  if (m_hSocket == INVALID_SOCKET) return;
  cancel_ = true;
  ::close(Fd(m_hSocket));
  m_hSocket = INVALID_SOCKET;
}
