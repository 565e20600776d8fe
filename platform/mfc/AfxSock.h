#pragma once
// The framework's blocking socket (CSocket) and its start-up call, the
// subset a line-protocol client needs: create, connect, send, receive,
// close. Stream and datagram sockets over IPv4, as Windows Sockets 1.1.
//
// Calls block the calling thread; while one waits, OnMessagePending is
// called about every 100 ms (by default it paints the thread's windows
// that need it), and CancelBlockingCall ends the wait with WSAEINTR.

#include <atomic>

#include "platform/mfc/Object.h"
#include "platform/win32/winsock/WinSock.h"

// Starts the socket support of the process once (Windows Sockets 1.1);
// data receives the start-up answer when given.
BOOL AfxSocketInit(WSADATA* data = nullptr);

class CSocket : public CObject {
  DECLARE_DYNAMIC(CSocket)

 public:
  enum { receives = 0, sends = 1, both = 2 };

  CSocket();
  ~CSocket() override;
  CSocket(const CSocket&) = delete;
  CSocket& operator=(const CSocket&) = delete;

  // A socket bound to the port and address when either is given (0 and
  // null: any). lEvent is kept for the notifications of the asynchronous
  // kind and has no effect on a blocking socket.
  BOOL Create(UINT socketPort = 0, int socketType = SOCK_STREAM,
              LONG events = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE,
              LPCTSTR socketAddress = nullptr);
  // The host is a dotted address or a name to resolve.
  BOOL Connect(LPCTSTR hostAddress, UINT hostPort);
  // Sends all len bytes (in as many pieces as it takes); the count, or
  // SOCKET_ERROR.
  virtual int Send(const void* buffer, int len, int flags = 0);
  // Waits for data: the count received, 0 when the peer has closed, or
  // SOCKET_ERROR.
  virtual int Receive(void* buffer, int len, int flags = 0);
  BOOL ShutDown(int how = sends);
  virtual void Close();

  BOOL IsBlocking() const { return blocking_.load(); }
  void CancelBlockingCall() { cancel_ = true; }
  // Called while a call waits; TRUE when it handled a message.
  virtual BOOL OnMessagePending();

  static int GetLastError() { return WSAGetLastError(); }
  operator SOCKET() const { return m_hSocket; }

  SOCKET m_hSocket = INVALID_SOCKET;

 private:
  // Waits until the socket is ready for `events` (poll bits); false with
  // the error set when cancelled or failed.
  bool Wait(short events);

  std::atomic<bool> blocking_{false};
  std::atomic<bool> cancel_{false};
};
