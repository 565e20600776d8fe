#pragma once
// The Windows Sockets calls the program makes outside the socket classes:
// start-up and clean-up, the last socket error, and the host name.
// Sockets themselves are the framework's CAsyncSocket and CSocket
// (platform/mfc/AfxSock.h); WSAAsyncSelect is in AsyncSelect.h.

#include "platform/win32/base/Types.h"

typedef UINT_PTR SOCKET;
#define INVALID_SOCKET (~static_cast<SOCKET>(0))
#define SOCKET_ERROR (-1)

#ifndef SOCK_STREAM
#define SOCK_STREAM 1
#define SOCK_DGRAM 2
#endif

// Socket notifications (the lEvent bits of CAsyncSocket::Create).
#define FD_READ 0x01
#define FD_WRITE 0x02
#define FD_OOB 0x04
#define FD_ACCEPT 0x08
#define FD_CONNECT 0x10
#define FD_CLOSE 0x20

// Socket addresses keep the same layout on Linux and Windows.
struct sockaddr;
typedef struct sockaddr SOCKADDR;

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128

// The 32-bit layout of WSADATA.
struct WSADATA {
  WORD wVersion;
  WORD wHighVersion;
  char szDescription[WSADESCRIPTION_LEN + 1];
  char szSystemStatus[WSASYS_STATUS_LEN + 1];
  USHORT iMaxSockets;
  USHORT iMaxUdpDg;
  char* lpVendorInfo;
};
typedef WSADATA* LPWSADATA;

// Windows Sockets error codes.
#define WSAEINTR 10004
#define WSAEBADF 10009
#define WSAEACCES 10013
#define WSAEFAULT 10014
#define WSAEINVAL 10022
#define WSAEMFILE 10024
#define WSAEWOULDBLOCK 10035
#define WSAEINPROGRESS 10036
#define WSAEALREADY 10037
#define WSAENOTSOCK 10038
#define WSAEMSGSIZE 10040
#define WSAEAFNOSUPPORT 10047
#define WSAEADDRINUSE 10048
#define WSAEADDRNOTAVAIL 10049
#define WSAENETDOWN 10050
#define WSAENETUNREACH 10051
#define WSAECONNABORTED 10053
#define WSAECONNRESET 10054
#define WSAENOBUFS 10055
#define WSAEISCONN 10056
#define WSAENOTCONN 10057
#define WSAESHUTDOWN 10058
#define WSAETIMEDOUT 10060
#define WSAECONNREFUSED 10061
#define WSAEHOSTUNREACH 10065
#define WSASYSNOTREADY 10091
#define WSAVERNOTSUPPORTED 10092
#define WSANOTINITIALISED 10093
#define WSAHOST_NOT_FOUND 11001
#define WSATRY_AGAIN 11002
#define WSANO_RECOVERY 11003
#define WSANO_DATA 11004

// Counted: every successful WSAStartup needs its WSACleanup. Versions 1.1
// up to 2.2 are served (the answer is the lower of the asked and 2.2);
// below 1.1 fails with WSAVERNOTSUPPORTED.
int WSAStartup(WORD versionRequested, LPWSADATA data);
int WSACleanup();
// The calling thread's last socket error (the same value GetLastError has).
int WSAGetLastError();
void WSASetLastError(int error);
// The local computer's host name, NUL-terminated; SOCKET_ERROR with
// WSAEFAULT when it does not fit in length bytes, WSANOTINITIALISED before
// WSAStartup.
int gethostname(char* name, int length);

namespace sonvera::winsock {
// Whether WSAStartup has been called more often than WSACleanup.
bool Started();
// The Windows Sockets code of a host errno value.
int ErrorFromErrno(int error);
}  // namespace sonvera::winsock
