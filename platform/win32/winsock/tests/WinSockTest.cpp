/*
 * Checks the start-up count, version negotiation and host name of the Windows Sockets layer. The
 * count is shared by the whole process, so each test has to bring it back to zero: the host name
 * test begins by expecting a failure before start-up.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/win32/winsock/WinSock.h"

namespace {

// Asks the system's hostname command, which gives a value obtained independently of the function
// under test.
std::string HostName() {
  FILE* p = popen("hostname", "r");
  char buf[300] = {};
  if (p) {
    if (!fgets(buf, sizeof(buf), p)) buf[0] = 0;
    pclose(p);
  }
  std::string s = buf;
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

TEST(WinSock, StartupCountsAndAnswersTheVersion) {
  WSADATA data;
  // Low byte 1, high byte 0: version 1.0, just below the lowest accepted.
  EXPECT_EQ(WSAStartup(0x0001, &data), WSAVERNOTSUPPORTED);
  EXPECT_EQ(WSAStartup(0x0101, nullptr), WSAEFAULT);
  ASSERT_EQ(WSAStartup(0x0101, &data), 0);
  EXPECT_EQ(data.wVersion, 0x0101);
  EXPECT_EQ(data.wHighVersion, 0x0202);
  ASSERT_EQ(WSAStartup(0x0303, &data), 0);
  EXPECT_EQ(data.wVersion, 0x0202);
  EXPECT_TRUE(sonvera::winsock::Started());
  // Two start-ups succeeded, so the first clean-up leaves the count at 1 and the third one fails.
  EXPECT_EQ(WSACleanup(), 0);
  EXPECT_TRUE(sonvera::winsock::Started());
  EXPECT_EQ(WSACleanup(), 0);
  EXPECT_FALSE(sonvera::winsock::Started());
  EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}

TEST(WinSock, HostNameIsTheMachinesAndNeedsRoomAndStartup) {
  char name[261];
  // An int length, as Windows declares it: a size_t one would pick the
  // host's own call where its header is seen.
  const int room = 261;
  EXPECT_EQ(gethostname(name, room), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  WSADATA data;
  ASSERT_EQ(WSAStartup(0x0101, &data), 0);
  ASSERT_EQ(gethostname(name, room), 0);
  EXPECT_EQ(std::string(name), HostName());
  const int length = static_cast<int>(std::strlen(name));
  // The terminator needs its byte too.
  EXPECT_EQ(gethostname(name, length), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
  EXPECT_EQ(gethostname(name, length + 1), 0);
  WSACleanup();
}

}  // namespace
