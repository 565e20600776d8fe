#pragma once
// The framework's sockets: CAsyncSocket (non-blocking, with notifications
// through the window message loop) and the blocking CSocket built on it,
// with their start-up call. Stream and datagram sockets over IPv4, as
// Windows Sockets 1.1.
//
// CAsyncSocket: calls return at once (WSAEWOULDBLOCK when they would wait;
// Connect always answers WSAEWOULDBLOCK and OnConnect tells the result).
// The notifications chosen at Create or AsyncSelect arrive as calls of
// OnReceive, OnSend, OnAccept, OnConnect and OnClose on the thread that
// created the socket, from that thread's message loop; each comes once and
// again after the call that re-enables it (Receive, a Send that would
// block, Accept). An accepted socket gets its listener's notifications.
// Out-of-band data is not announced (OnOutOfBandData is never called).
//
// CSocket: calls block the calling thread; while one waits, OnMessagePending
// is called about every 100 ms (by default it paints the thread's windows
// that need it), and CancelBlockingCall ends the wait with WSAEINTR. A
// CSocket takes no notifications.

#include <atomic>

#include "platform/mfc/Object.h"
#include "platform/mfc/String.h"
#include "platform/win32/winsock/WinSock.h"

// Starts the socket support of the process once (Windows Sockets 1.1);
// data receives the start-up answer when given.
BOOL AfxSocketInit(WSADATA* data = nullptr);

#define FD_ALL_EVENTS (FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE)

class CAsyncSocket : public CObject {
  DECLARE_DYNAMIC(CAsyncSocket)

 public:
  enum { receives = 0, sends = 1, both = 2 };

  CAsyncSocket();
  ~CAsyncSocket() override;
  CAsyncSocket(const CAsyncSocket&) = delete;
  CAsyncSocket& operator=(const CAsyncSocket&) = delete;

  // A socket bound to the port and address when either is given (0 and
  // null: any), taking the notifications in `events` (0: none).
  BOOL Create(UINT socketPort = 0, int socketType = SOCK_STREAM, LONG events = FD_ALL_EVENTS,
              LPCTSTR socketAddress = nullptr);
  BOOL Bind(UINT socketPort, LPCTSTR socketAddress = nullptr);
  BOOL Listen(int backlog = 5);
  // A waiting connection becomes `connected` (which must have no socket);
  // the peer's address goes to address/addressLength when given.
  virtual BOOL Accept(CAsyncSocket& connected, SOCKADDR* address = nullptr, int* addressLength = nullptr);
  // The host is a dotted address or a name to resolve.
  virtual BOOL Connect(LPCTSTR hostAddress, UINT hostPort);
  // What could be sent now (maybe less than len), or SOCKET_ERROR.
  virtual int Send(const void* buffer, int len, int flags = 0);
  // What has arrived (up to len), 0 when the peer has closed, or SOCKET_ERROR.
  virtual int Receive(void* buffer, int len, int flags = 0);
  int SendTo(const void* buffer, int len, UINT hostPort, LPCTSTR hostAddress, int flags = 0);
  int ReceiveFrom(void* buffer, int len, CString& socketAddress, UINT& socketPort, int flags = 0);
  BOOL ShutDown(int how = sends);
  virtual void Close();

  // Chooses the notifications anew (0: none).
  BOOL AsyncSelect(LONG events = FD_ALL_EVENTS);
  // Takes over a socket of the host (and its notifications).
  BOOL Attach(SOCKET socket, LONG events = FD_ALL_EVENTS);
  // Gives the socket up without closing it; no notifications follow.
  SOCKET Detach();
  BOOL GetPeerName(CString& peerAddress, UINT& peerPort);
  BOOL GetSockName(CString& socketAddress, UINT& socketPort);

  static int GetLastError() { return WSAGetLastError(); }
  // The object that owns a socket of this process, or null.
  static CAsyncSocket* FromHandle(SOCKET socket);
  operator SOCKET() const { return m_hSocket; }

  SOCKET m_hSocket = INVALID_SOCKET;

 protected:
  // errorCode is 0 or the Windows Sockets error of the event.
  virtual void OnReceive(int errorCode);
  virtual void OnSend(int errorCode);
  virtual void OnOutOfBandData(int errorCode);
  virtual void OnAccept(int errorCode);
  virtual void OnConnect(int errorCode);
  virtual void OnClose(int errorCode);

  // Records the socket and starts its notifications; false with the error set.
  bool Adopt(SOCKET socket, LONG events);
  LONG m_events = 0;

 private:
  friend struct AsyncSocketDispatch;
};

class CSocket : public CAsyncSocket {
  DECLARE_DYNAMIC(CSocket)

 public:
  CSocket();
  ~CSocket() override;

  // As CAsyncSocket::Create; events has no effect on a blocking socket.
  BOOL Create(UINT socketPort = 0, int socketType = SOCK_STREAM, LONG events = FD_ALL_EVENTS,
              LPCTSTR socketAddress = nullptr);
  // Waits for a connection.
  BOOL Accept(CAsyncSocket& connected, SOCKADDR* address = nullptr, int* addressLength = nullptr) override;
  // Waits until connected or refused.
  BOOL Connect(LPCTSTR hostAddress, UINT hostPort) override;
  // Sends all len bytes (in as many pieces as it takes); the count, or
  // SOCKET_ERROR.
  int Send(const void* buffer, int len, int flags = 0) override;
  // Waits for data: the count received, 0 when the peer has closed, or
  // SOCKET_ERROR.
  int Receive(void* buffer, int len, int flags = 0) override;
  void Close() override;

  BOOL IsBlocking() const { return blocking_.load(); }
  void CancelBlockingCall() { cancel_ = true; }
  // Called while a call waits; TRUE when it handled a message.
  virtual BOOL OnMessagePending();

 private:
  // Waits until the socket is ready for `events` (poll bits); false with
  // the error set when cancelled or failed.
  bool Wait(short events);

  std::atomic<bool> blocking_{false};
  std::atomic<bool> cancel_{false};
};
