/*
 * Implements the Windows socket classes over non-blocking POSIX IPv4 sockets. In the asynchronous
 * class, a process-wide map ties each handle to its object; posted events reach a per-thread
 * hidden window, which looks the object up and calls its virtual handler. Receiving, accepting and
 * a send that would block re-enable the matching event. The blocking class asks for no events and
 * instead retries its calls around a sliced poll that keeps painting alive and notices
 * cancellation. System errors are translated to Windows Sockets codes and left as the thread's
 * last error.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/mfc/AfxSock.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/user/Messages.h"
#include "platform/win32/user/Window.h"
#include "platform/win32/winsock/AsyncSelect.h"

namespace {

// The longest single poll in a blocking call, and so roughly how long a cancellation or a waiting
// repaint can go unnoticed.
constexpr int kSliceMs = 100;

int Fd(SOCKET s) { return static_cast<int>(s); }

// Reads errno, so it has to run before any other call that could change it.
void SetErrno() { WSASetLastError(sonvera::winsock::ErrorFromErrno(errno)); }

// Translates the Windows flag bits, whose values differ from the host's: 3 becomes MSG_OOB and
// MSG_PEEK together. MSG_NOSIGNAL turns a send to a closed peer into an EPIPE error instead of a
// SIGPIPE that would end the process; the receiving calls mask it off again.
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
  // No host means every local interface, which is what binding wants. Both Connect methods refuse
  // an empty host before they get here.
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
  // Only the first address found is used. The hints restrict the answer to AF_INET, which is what
  // makes the cast valid. The port set above stays, as the lookup was given none.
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
    // The exchange lets one caller through. Only that caller clears a leftover cancel request, and
    // only it releases the flag in the destructor; a refused call must leave both to the call
    // still running.
    ok = flag.compare_exchange_strong(expected, true);
    if (ok) cancel = false;
    else WSASetLastError(WSAEINPROGRESS);
  }
  ~BlockingCall() {
    if (ok) flag = false;
  }
};

bool Invalid(SOCKET s) {
  if (s != INVALID_SOCKET) return false;
  WSASetLastError(WSAENOTSOCK);
  return true;
}

std::string AddressText(const sockaddr_in& a) {
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
  return text;
}

// The message the notification windows take socket events with.
constexpr UINT kSocketNotify = 0x0373;

std::mutex& MapLock() {
  static std::mutex m;
  return m;
}
std::map<SOCKET, CAsyncSocket*>& Sockets() {
  // The map is allocated and never freed, so a socket object destroyed while the process exits can
  // still take itself out of it. Access it only under MapLock.
  static auto* map = new std::map<SOCKET, CAsyncSocket*>;
  return *map;
}

}  // namespace

// Hands the events that the watcher posts to the socket objects, on the
// thread whose notification window received them.
struct AsyncSocketDispatch {
  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != kSocketNotify) return DefWindowProcW(hwnd, msg, wParam, lParam);
    // Looked up by handle because the message may be older than the object's Close. The pointer is
    // not used again after the handler returns, which matters when a handler deletes its own
    // socket object.
    CAsyncSocket* socket = CAsyncSocket::FromHandle(static_cast<SOCKET>(wParam));
    if (!socket) return 0;  // closed since the event was posted
    const int error = WSAGETSELECTERROR(lParam);
    switch (WSAGETSELECTEVENT(lParam)) {
      case FD_READ: {
        // An event that a receive made stale before it came has nothing to read.
        int available = 0;
        if (error == 0 && (ioctl(static_cast<int>(socket->m_hSocket), FIONREAD, &available) != 0 || available == 0))
          break;
        socket->OnReceive(error);
        break;
      }
      case FD_WRITE: socket->OnSend(error); break;
      case FD_OOB: socket->OnOutOfBandData(error); break;
      case FD_ACCEPT: socket->OnAccept(error); break;
      case FD_CONNECT: socket->OnConnect(error); break;
      case FD_CLOSE: socket->OnClose(error); break;
      default: break;
    }
    return 0;
  }

  // The calling thread's notification window, made on first use and
  // destroyed with the thread.
  static HWND Window() {
    struct Holder {
      HWND hwnd = nullptr;
      ~Holder() {
        if (hwnd && IsWindow(hwnd)) DestroyWindow(hwnd);
      }
    };
    thread_local Holder holder;
    // The window is made anew if it was destroyed in the meantime. Handlers run only while this
    // thread dispatches messages, as the events arrive as posted messages.
    if (holder.hwnd && IsWindow(holder.hwnd)) return holder.hwnd;
    static std::once_flag registered;
    // The class is registered once per process, while each thread that asks for events gets its
    // own window of it.
    std::call_once(registered, [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = &AsyncSocketDispatch::Proc;
      wc.lpszClassName = L"SonveraSocketNotify";
      RegisterClassW(&wc);
    });
    holder.hwnd = CreateWindowExW(0, L"SonveraSocketNotify", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                  nullptr);
    return holder.hwnd;
  }
};

IMPLEMENT_DYNAMIC(CAsyncSocket, CObject)
IMPLEMENT_DYNAMIC(CSocket, CAsyncSocket)

BOOL AfxSocketInit(WSADATA* data) {
  static std::once_flag once;
  static int result = -1;
  static WSADATA answer{};
  // Startup runs once and its outcome is kept: later calls get the same answer, a failure
  // included. CAsyncSocket::Create refuses to work before startup.
  std::call_once(once, [] { result = WSAStartup(MAKEWORD(1, 1), &answer); });
  if (data) *data = answer;
  return result == 0;
}

// ---- CAsyncSocket ----

CAsyncSocket::CAsyncSocket() = default;

CAsyncSocket::~CAsyncSocket() {
  // Named with its class because the derived part is already gone when this destructor runs.
  if (m_hSocket != INVALID_SOCKET) CAsyncSocket::Close();
}

CAsyncSocket* CAsyncSocket::FromHandle(SOCKET socket) {
  std::lock_guard<std::mutex> g(MapLock());
  auto it = Sockets().find(socket);
  return it == Sockets().end() ? nullptr : it->second;
}

// Takes the handle over and asks for its events. The map entry comes first, so that an event
// posted at once finds its object. On failure the handle stays adopted and the caller has to undo
// that: Create and Accept close it, Attach only detaches it.
bool CAsyncSocket::Adopt(SOCKET socket, LONG events) {
  {
    std::lock_guard<std::mutex> g(MapLock());
    Sockets()[socket] = this;
  }
  m_hSocket = socket;
  m_events = 0;
  if (events == 0) return true;
  return AsyncSelect(events) != FALSE;
}

BOOL CAsyncSocket::Create(UINT socketPort, int socketType, LONG events, LPCTSTR socketAddress) {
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
  // The descriptor is non-blocking for CSocket too; that class does its waiting in Wait.
  const int fd = socket(AF_INET, (socketType == SOCK_STREAM ? ::SOCK_STREAM : ::SOCK_DGRAM) | SOCK_CLOEXEC |
                                      SOCK_NONBLOCK, 0);
  if (fd < 0) {
    SetErrno();
    return FALSE;
  }
  // Port 0 without an address leaves the socket unbound, as a client wants it. Port 0 with an
  // address binds and lets the system pick the port, which GetSockName then tells.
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
  if (!Adopt(static_cast<SOCKET>(fd), events)) {
    // Closing may overwrite the last error, so the reason for the failure is kept across it.
    const int error = WSAGetLastError();
    Close();
    WSASetLastError(error);
    return FALSE;
  }
  return TRUE;
}

BOOL CAsyncSocket::Bind(UINT socketPort, LPCTSTR socketAddress) {
  if (Invalid(m_hSocket)) return FALSE;
  sockaddr_in local;
  if (const int error = Resolve(socketAddress, socketPort, &local)) {
    WSASetLastError(error == WSAHOST_NOT_FOUND ? WSAEADDRNOTAVAIL : error);
    return FALSE;
  }
  if (bind(Fd(m_hSocket), reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) {
    SetErrno();
    return FALSE;
  }
  return TRUE;
}

BOOL CAsyncSocket::Listen(int backlog) {
  if (Invalid(m_hSocket)) return FALSE;
  if (listen(Fd(m_hSocket), backlog) != 0) {
    SetErrno();
    return FALSE;
  }
  // The watcher sees the socket listen now.
  sonvera::winsock::AsyncReenable(m_hSocket, FD_ACCEPT);
  return TRUE;
}

BOOL CAsyncSocket::Accept(CAsyncSocket& connected, SOCKADDR* address, int* addressLength) {
  if (Invalid(m_hSocket)) return FALSE;
  // The object for the new connection must not hold a socket yet and cannot be the listener
  // itself.
  if (connected.m_hSocket != INVALID_SOCKET || &connected == this) {
    WSASetLastError(WSAEINVAL);
    return FALSE;
  }
  if (address && (!addressLength || *addressLength < static_cast<int>(sizeof(sockaddr_in)))) {
    WSASetLastError(WSAEFAULT);
    return FALSE;
  }
  sockaddr_in peer{};
  socklen_t length = sizeof peer;
  const int fd = accept4(Fd(m_hSocket), reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
  sonvera::winsock::AsyncReenable(m_hSocket, FD_ACCEPT);
  if (fd < 0) {
    SetErrno();
    return FALSE;
  }
  if (address) {
    std::memcpy(address, &peer, sizeof peer);
    *addressLength = static_cast<int>(sizeof peer);
  }
  // The new socket asks for the same events as the listener. A listening CSocket has none, so what
  // it accepts starts without notifications.
  if (!connected.Adopt(static_cast<SOCKET>(fd), m_events)) {
    const int error = WSAGetLastError();
    connected.Close();
    WSASetLastError(error);
    return FALSE;
  }
  return TRUE;
}

BOOL CAsyncSocket::Connect(LPCTSTR hostAddress, UINT hostPort) {
  if (Invalid(m_hSocket)) return FALSE;
  if (!hostAddress || !*hostAddress || hostPort == 0 || hostPort > 65535) {
    WSASetLastError(!hostAddress || !*hostAddress ? WSAEINVAL : WSAEADDRNOTAVAIL);
    return FALSE;
  }
  sockaddr_in peer;
  if (const int error = Resolve(hostAddress, hostPort, &peer)) {
    WSASetLastError(error);
    return FALSE;
  }
  using sonvera::winsock::ConnectStep;
  // The watcher is told before the attempt starts and again how it went, so that it can tell a
  // socket still connecting from a failed one.
  if (m_events) sonvera::winsock::AsyncConnect(m_hSocket, ConnectStep::Begin);
  const int rc = connect(Fd(m_hSocket), reinterpret_cast<sockaddr*>(&peer), sizeof(peer));
  if (rc != 0 && errno != EINPROGRESS) {
    SetErrno();
    if (m_events) sonvera::winsock::AsyncConnect(m_hSocket, ConnectStep::Failed);
    return FALSE;
  }
  // Without notifications an immediate connection is reported as success. In the other cases FALSE
  // with WSAEWOULDBLOCK means the attempt is under way, even when connect has already succeeded
  // but events were asked for.
  if (m_events == 0 && rc == 0) return TRUE;
  // With notifications the outcome always comes through OnConnect.
  if (m_events) sonvera::winsock::AsyncConnect(m_hSocket, ConnectStep::Pending);
  WSASetLastError(WSAEWOULDBLOCK);
  return FALSE;
}

// May send less than asked: the return value is the number of bytes the system took, and the
// caller sends the rest. When no room is left it fails with WSAEWOULDBLOCK and FD_WRITE is armed
// again, so OnSend tells when to go on.
int CAsyncSocket::Send(const void* buffer, int len, int flags) {
  if (Invalid(m_hSocket)) return SOCKET_ERROR;
  if (len < 0 || (!buffer && len > 0)) {
    WSASetLastError(WSAEFAULT);
    return SOCKET_ERROR;
  }
  for (;;) {
    const ssize_t n = ::send(Fd(m_hSocket), buffer, static_cast<size_t>(len), HostFlags(flags));
    if (n >= 0) return static_cast<int>(n);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) sonvera::winsock::AsyncReenable(m_hSocket, FD_WRITE);
    SetErrno();
    return SOCKET_ERROR;
  }
}

int CAsyncSocket::Receive(void* buffer, int len, int flags) {
  if (Invalid(m_hSocket)) return SOCKET_ERROR;
  if (len < 0 || (!buffer && len > 0)) {
    WSASetLastError(WSAEFAULT);
    return SOCKET_ERROR;
  }
  for (;;) {
    const ssize_t n = ::recv(Fd(m_hSocket), buffer, static_cast<size_t>(len), HostFlags(flags) & ~MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    // Re-enabling the event may change errno, so the receive's own error is kept and put back. The
    // event is armed after success as well, so data left unread is announced again. On a stream a
    // result of 0 means the peer has finished sending.
    const int saved = errno;
    sonvera::winsock::AsyncReenable(m_hSocket, FD_READ);
    if (n >= 0) return static_cast<int>(n);
    errno = saved;
    SetErrno();
    return SOCKET_ERROR;
  }
}

int CAsyncSocket::SendTo(const void* buffer, int len, UINT hostPort, LPCTSTR hostAddress, int flags) {
  if (Invalid(m_hSocket)) return SOCKET_ERROR;
  if (len < 0 || (!buffer && len > 0)) {
    WSASetLastError(WSAEFAULT);
    return SOCKET_ERROR;
  }
  sockaddr_in peer;
  if (const int error = Resolve(hostAddress, hostPort, &peer)) {
    WSASetLastError(error);
    return SOCKET_ERROR;
  }
  const ssize_t n = ::sendto(Fd(m_hSocket), buffer, static_cast<size_t>(len), HostFlags(flags),
                             reinterpret_cast<sockaddr*>(&peer), sizeof peer);
  if (n >= 0) return static_cast<int>(n);
  if (errno == EAGAIN || errno == EWOULDBLOCK) sonvera::winsock::AsyncReenable(m_hSocket, FD_WRITE);
  SetErrno();
  return SOCKET_ERROR;
}

int CAsyncSocket::ReceiveFrom(void* buffer, int len, CString& socketAddress, UINT& socketPort, int flags) {
  if (Invalid(m_hSocket)) return SOCKET_ERROR;
  if (len < 0 || (!buffer && len > 0)) {
    WSASetLastError(WSAEFAULT);
    return SOCKET_ERROR;
  }
  sockaddr_in peer{};
  socklen_t length = sizeof peer;
  const ssize_t n = ::recvfrom(Fd(m_hSocket), buffer, static_cast<size_t>(len), HostFlags(flags) & ~MSG_NOSIGNAL,
                               reinterpret_cast<sockaddr*>(&peer), &length);
  const int saved = errno;
  sonvera::winsock::AsyncReenable(m_hSocket, FD_READ);
  if (n < 0) {
    errno = saved;
    SetErrno();
    return SOCKET_ERROR;
  }
  // The sender's address and port are written only on success; after an error the caller's
  // variables keep their values.
  socketAddress = sonvera::win32::Utf8ToWide(AddressText(peer)).c_str();
  socketPort = ntohs(peer.sin_port);
  return static_cast<int>(n);
}

BOOL CAsyncSocket::ShutDown(int how) {
  if (Invalid(m_hSocket)) return FALSE;
  // A value other than receives or sends shuts down both directions. The handle stays open and
  // still needs Close.
  const int host = how == receives ? SHUT_RD : how == sends ? SHUT_WR : SHUT_RDWR;
  if (shutdown(Fd(m_hSocket), host) != 0) {
    SetErrno();
    return FALSE;
  }
  return TRUE;
}

void CAsyncSocket::Close() {
  if (m_hSocket == INVALID_SOCKET) return;
  // Detaching comes before closing: the system may reuse the number at once, and a leftover map
  // entry or watcher would then tie the new socket to this object.
  const SOCKET s = Detach();
  ::close(Fd(s));
}

BOOL CAsyncSocket::AsyncSelect(LONG events) {
  if (Invalid(m_hSocket)) return FALSE;
  // No events cancels the notifications, with neither window nor message. Otherwise they go to the
  // window of the calling thread, so the thread that calls this decides where the handlers run.
  HWND window = events ? AsyncSocketDispatch::Window() : nullptr;
  if (events && !window) {
    WSASetLastError(WSAENOBUFS);
    return FALSE;
  }
  if (WSAAsyncSelect(m_hSocket, window, events ? kSocketNotify : 0, events) != 0) return FALSE;
  // Updated only after success, as Accept hands this mask on and Connect decides by it whether the
  // watcher is involved.
  m_events = events;
  return TRUE;
}

BOOL CAsyncSocket::Attach(SOCKET socket, LONG events) {
  if (socket == INVALID_SOCKET || m_hSocket != INVALID_SOCKET) {
    WSASetLastError(socket == INVALID_SOCKET ? WSAENOTSOCK : WSAEINVAL);
    return FALSE;
  }
  int type = 0;
  socklen_t length = sizeof type;
  // Asking for the socket type fails for a descriptor that is not a socket, which is how a wrong
  // handle is caught.
  if (getsockopt(Fd(socket), SOL_SOCKET, SO_TYPE, &type, &length) != 0) {
    WSASetLastError(WSAENOTSOCK);
    return FALSE;
  }
  const int flags = fcntl(Fd(socket), F_GETFL);
  // The methods here count on calls that return at once, so a handle made elsewhere is switched to
  // non-blocking.
  if (flags >= 0) fcntl(Fd(socket), F_SETFL, flags | O_NONBLOCK);
  if (!Adopt(socket, events)) {
    const int error = WSAGetLastError();
    // Detached, not closed: after a failed Attach the handle still belongs to the caller. After
    // success it belongs to this object, whose destructor closes it.
    Detach();
    WSASetLastError(error);
    return FALSE;
  }
  return TRUE;
}

// Gives the handle back without closing it; from here on the caller owns it. It stays non-blocking
// and sends no more events to this object.
SOCKET CAsyncSocket::Detach() {
  const SOCKET s = m_hSocket;
  if (s == INVALID_SOCKET) return s;
  sonvera::winsock::AsyncForget(s);
  {
    std::lock_guard<std::mutex> g(MapLock());
    auto it = Sockets().find(s);
    // Adopting the same handle in another object replaces the entry, so it is erased only while it
    // still points here.
    if (it != Sockets().end() && it->second == this) Sockets().erase(it);
  }
  m_hSocket = INVALID_SOCKET;
  m_events = 0;
  return s;
}

BOOL CAsyncSocket::GetPeerName(CString& peerAddress, UINT& peerPort) {
  if (Invalid(m_hSocket)) return FALSE;
  sockaddr_in a{};
  socklen_t length = sizeof a;
  if (getpeername(Fd(m_hSocket), reinterpret_cast<sockaddr*>(&a), &length) != 0) {
    SetErrno();
    return FALSE;
  }
  peerAddress = sonvera::win32::Utf8ToWide(AddressText(a)).c_str();
  peerPort = ntohs(a.sin_port);
  return TRUE;
}

BOOL CAsyncSocket::GetSockName(CString& socketAddress, UINT& socketPort) {
  if (Invalid(m_hSocket)) return FALSE;
  sockaddr_in a{};
  socklen_t length = sizeof a;
  if (getsockname(Fd(m_hSocket), reinterpret_cast<sockaddr*>(&a), &length) != 0) {
    SetErrno();
    return FALSE;
  }
  socketAddress = sonvera::win32::Utf8ToWide(AddressText(a)).c_str();
  socketPort = ntohs(a.sin_port);
  return TRUE;
}

// The default handlers ignore their event; derived classes override those they need. The argument
// is the Windows Sockets error, 0 for success.
void CAsyncSocket::OnReceive(int) {}
void CAsyncSocket::OnSend(int) {}
void CAsyncSocket::OnOutOfBandData(int) {}
void CAsyncSocket::OnAccept(int) {}
void CAsyncSocket::OnConnect(int) {}
void CAsyncSocket::OnClose(int) {}

// ---- CSocket ----

CSocket::CSocket() = default;

CSocket::~CSocket() {
  if (m_hSocket != INVALID_SOCKET) Close();
}

BOOL CSocket::Create(UINT socketPort, int socketType, LONG events, LPCTSTR socketAddress) {
  (void)events;
  // The events are dropped: the blocking calls find out about readiness by polling.
  return CAsyncSocket::Create(socketPort, socketType, 0, socketAddress);
}

// Waits in slices until the socket is ready. Data that comes after 250 ms ends the third poll,
// with OnMessagePending called twice before it. The cancel flag is tested before the handle is
// read, because Close may have run inside a message handled between two polls.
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
  // Only paint messages are taken, at most one per call, so windows are redrawn during a long wait
  // while posted input stays queued.
  if (PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) {
    DispatchMessageW(&msg);
    return TRUE;
  }
  return FALSE;
}

BOOL CSocket::Accept(CAsyncSocket& connected, SOCKADDR* address, int* addressLength) {
  if (Invalid(m_hSocket)) return FALSE;
  BlockingCall call(blocking_, cancel_);
  if (!call.ok) return FALSE;
  for (;;) {
    if (CAsyncSocket::Accept(connected, address, addressLength)) return TRUE;
    // Would-block is the one error worth waiting for. After the wait the accept is tried again, as
    // the connection may be gone by then.
    if (WSAGetLastError() != WSAEWOULDBLOCK) return FALSE;
    if (!Wait(POLLIN)) return FALSE;
  }
}

BOOL CSocket::Connect(LPCTSTR hostAddress, UINT hostPort) {
  if (Invalid(m_hSocket)) return FALSE;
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
  // Being writable says only that the attempt has ended; SO_ERROR tells how, with 0 for connected.
  if (getsockopt(Fd(m_hSocket), SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
  if (error) {
    WSASetLastError(sonvera::winsock::ErrorFromErrno(error));
    return FALSE;
  }
  return TRUE;
}

int CSocket::Send(const void* buffer, int len, int flags) {
  if (Invalid(m_hSocket)) return SOCKET_ERROR;
  if (len < 0 || (!buffer && len > 0)) {
    WSASetLastError(WSAEFAULT);
    return SOCKET_ERROR;
  }
  BlockingCall call(blocking_, cancel_);
  if (!call.ok) return SOCKET_ERROR;
  const char* data = static_cast<const char*>(buffer);
  int sent = 0;
  // Goes on until all bytes are handed over. If the first send takes 6000 of 10000 bytes, the next
  // one offers 4000 from offset 6000. An error midway returns SOCKET_ERROR without telling how
  // much had gone out; a length of 0 returns 0 without a system call.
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
  if (Invalid(m_hSocket)) return SOCKET_ERROR;
  if (len < 0 || (!buffer && len > 0)) {
    WSASetLastError(WSAEFAULT);
    return SOCKET_ERROR;
  }
  BlockingCall call(blocking_, cancel_);
  if (!call.ok) return SOCKET_ERROR;
  for (;;) {
    const ssize_t n = ::recv(Fd(m_hSocket), buffer, static_cast<size_t>(len), HostFlags(flags) & ~MSG_NOSIGNAL);
    // Returns as soon as something has arrived, not when the buffer is full; a caller that needs a
    // fixed length has to loop.
    if (n >= 0) return static_cast<int>(n);
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      SetErrno();
      return SOCKET_ERROR;
    }
    // Urgent data is signalled by POLLPRI, ordinary data by POLLIN.
    if (!Wait((flags & 1) ? POLLPRI : POLLIN)) return SOCKET_ERROR;
  }
}

void CSocket::Close() {
  if (m_hSocket == INVALID_SOCKET) return;
  // Set before the handle goes away, so that a Wait still running for this object ends with
  // WSAEINTR instead of polling a closed socket. The next blocking call clears it.
  cancel_ = true;
  CAsyncSocket::Close();
}
