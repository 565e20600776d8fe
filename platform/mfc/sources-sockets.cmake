# The socket classes (afxsock: CAsyncSocket, CSocket) are a library of their own, so that only
# its users link the sockets.
sonvera_library(platform_mfc_sockets
  SOURCES Socket.cpp
  DEPS platform_mfc platform_win32_winsock platform_win32_winsock_async platform_win32_user)

sonvera_tests(platform_mfc_sockets_tests
  SOURCES tests/SocketTest.cpp tests/AsyncSocketTest.cpp tests/SmtpSinkTest.cpp
  DEPS platform_mfc_sockets)
