#pragma once
// WSAAsyncSelect: socket notifications as window messages. A watcher thread
// polls the registered sockets and posts the message to the window with
// wParam the socket and lParam WSAMAKESELECTREPLY(event, error).
//
// As on Windows, each notification is posted once and then waits for the
// call that re-enables it: FD_READ for a receive, FD_WRITE for a send that
// would have blocked, FD_ACCEPT for an accept; FD_CONNECT comes once per
// connect and FD_CLOSE once per connection. FD_WRITE also comes when a
// connection is made (after FD_CONNECT, or for an accepted socket). The
// socket calls of this layer (CAsyncSocket, platform/mfc/AfxSock.h) report
// those calls through the functions below. Out-of-band data is not watched.

#include "platform/win32/user/UserTypes.h"
#include "platform/win32/winsock/WinSock.h"

#define WSAMAKESELECTREPLY(event, error) MAKELONG(event, error)
#define WSAGETSELECTEVENT(lParam) LOWORD(lParam)
#define WSAGETSELECTERROR(lParam) HIWORD(lParam)

// events 0 (or msg 0) ends the notifications. A new call replaces the
// previous one and arms every event again. The socket stays non-blocking.
int WSAAsyncSelect(SOCKET s, HWND hwnd, UINT msg, LONG events);

namespace sonvera::winsock {
// A call re-enabled these notifications (FD_READ after a receive, FD_WRITE
// after a send that would block, FD_ACCEPT after an accept).
void AsyncReenable(SOCKET s, LONG events);
// The steps of a connect: Begin before the host's connect (no notice is
// taken from the socket meanwhile), then Pending when it is under way
// (FD_CONNECT, then FD_WRITE, follow when it ends) or Failed when it failed
// at once (nothing follows).
enum class ConnectStep { Begin, Pending, Failed };
void AsyncConnect(SOCKET s, ConnectStep step);
// The socket is about to be closed: no notification is posted for it
// afterwards (messages already posted stay in the queue).
void AsyncForget(SOCKET s);
}  // namespace sonvera::winsock
