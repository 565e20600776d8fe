/*
 * Keeps a process-wide count of start-ups, stores the last socket error and translates host errno
 * values. WSAStartup raises the count and WSACleanup lowers it; gethostname refuses to run while
 * it is zero. WSAStartup returns its error code directly, whereas WSACleanup and gethostname
 * return SOCKET_ERROR and leave the code in WSASetLastError.
 */
#include "platform/win32/winsock/WinSock.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/win32/base/Errors.h"

namespace {
std::atomic<int> g_started{0};
constexpr WORD kHighest = 0x0202;
}  // namespace

namespace sonvera::winsock {

bool Started() { return g_started.load() > 0; }

// No input gives 0: errno 0 would fall to the default and become WSAENETDOWN, so callers check for
// an error first. EWOULDBLOCK needs no case because on Linux it equals EAGAIN.
int ErrorFromErrno(int error) {
  switch (error) {
    case EINTR: return WSAEINTR;
    case EBADF: return WSAENOTSOCK;
    case EACCES: case EPERM: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE: case ENFILE: return WSAEMFILE;
    case EAGAIN: return WSAEWOULDBLOCK;
    case EINPROGRESS: return WSAEINPROGRESS;
    case EALREADY: return WSAEALREADY;
    case ENOTSOCK: return WSAENOTSOCK;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET: case EPIPE: return WSAECONNRESET;
    case ENOBUFS: case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTUNREACH: case EHOSTDOWN: return WSAEHOSTUNREACH;
    default: return WSAENETDOWN;
  }
}

}  // namespace sonvera::winsock

int WSAStartup(WORD versionRequested, LPWSADATA data) {
  // The major version is in the low byte: 0x0102 asks for 2.1 and is answered as asked, while
  // 0x0303 is above 2.2 and gets 0x0202.
  const BYTE major = versionRequested & 0xFF, minor = versionRequested >> 8;
  if (major < 1 || (major == 1 && minor < 1)) return WSAVERNOTSUPPORTED;
  if (!data) return WSAEFAULT;
  std::memset(data, 0, sizeof(*data));
  const bool above = major > 2 || (major == 2 && minor > 2);
  data->wVersion = above ? kHighest : versionRequested;
  data->wHighVersion = kHighest;
  std::strcpy(data->szDescription, "WinSock 2.0");
  std::strcpy(data->szSystemStatus, "Running");
  data->iMaxSockets = 0;
  data->iMaxUdpDg = 0;
  ++g_started;
  return 0;
}

int WSACleanup() {
  int now = g_started.load();
  // A failed exchange reloads now, so the test for zero is repeated and racing calls cannot take
  // the count below it.
  while (now > 0 && !g_started.compare_exchange_weak(now, now - 1)) {
  }
  if (now <= 0) {
    WSASetLastError(WSANOTINITIALISED);
    return SOCKET_ERROR;
  }
  return 0;
}

int WSAGetLastError() { return static_cast<int>(GetLastError()); }
void WSASetLastError(int error) { SetLastError(static_cast<DWORD>(error)); }

int gethostname(char* name, int length) {
  if (!sonvera::winsock::Started()) {
    WSASetLastError(WSANOTINITIALISED);
    return SOCKET_ERROR;
  }
  char host[256] = {};
  // The size_t length selects the host's function over the int overload defined here. The spare
  // zero byte keeps the name terminated.
  if (::gethostname(host, sizeof(host) - 1) != 0) {
    WSASetLastError(sonvera::winsock::ErrorFromErrno(errno));
    return SOCKET_ERROR;
  }
  const size_t needed = std::strlen(host) + 1;
  // A negative length has to be caught before the cast, which would turn it into a huge size. A
  // name of three letters needs four bytes.
  if (!name || length < 0 || needed > static_cast<size_t>(length)) {
    WSASetLastError(WSAEFAULT);
    return SOCKET_ERROR;
  }
  std::memcpy(name, host, needed);
  return 0;
}
