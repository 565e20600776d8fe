// The connection state and auto-dial calls over the host's routes (given
// to the network list through SONVERA_ROUTE_FILE).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/testing/TestEnv.h"
#include "platform/wininet/WinInet.h"

namespace {

const char kHeader[] = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
const char kDefaultRoute[] = "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n";
const char kLocalRoute[] = "eth0\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n";
const char kLoopback[] = "lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n";

class WinInetConnection : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = sonvera::testing::TestRoot() + "/connection";
    ::mkdir(dir_.c_str(), 0700);
    setenv("SONVERA_ROUTE_FILE", (dir_ + "/route").c_str(), 1);
    setenv("SONVERA_ROUTE6_FILE", (dir_ + "/route6").c_str(), 1);
    std::ofstream(dir_ + "/route6", std::ios::trunc) << "";
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
      unsetenv(name);
  }
  void TearDown() override {
    unsetenv("SONVERA_ROUTE_FILE");
    unsetenv("SONVERA_ROUTE6_FILE");
    unsetenv("http_proxy");
  }
  void Routes(const std::string& lines) { std::ofstream(dir_ + "/route", std::ios::trunc) << kHeader << lines; }
  std::string dir_;
};

TEST_F(WinInetConnection, StateFollowsTheRoutes) {
  struct Case {
    const char* what;
    std::string routes;
    bool proxy;
    BOOL connected;
    DWORD flags;
  } cases[] = {
      {"default route", std::string(kDefaultRoute) + kLocalRoute + kLoopback, false, TRUE,
       INTERNET_CONNECTION_LAN | INTERNET_CONNECTION_CONFIGURED},
      {"default route and a proxy", kDefaultRoute, true, TRUE,
       INTERNET_CONNECTION_LAN | INTERNET_CONNECTION_CONFIGURED | INTERNET_CONNECTION_PROXY},
      {"local network only", std::string(kLocalRoute) + kLoopback, false, FALSE, INTERNET_CONNECTION_CONFIGURED},
      {"loopback only", kLoopback, false, FALSE, 0},
      {"no routes", "", true, FALSE, 0},
  };
  for (const Case& c : cases) {
    Routes(c.routes);
    if (c.proxy)
      setenv("http_proxy", "http://127.0.0.1:3128", 1);
    else
      unsetenv("http_proxy");
    DWORD flags = 0xDEAD;
    EXPECT_EQ(InternetGetConnectedState(&flags, 0), c.connected) << c.what;
    EXPECT_EQ(flags, c.flags) << c.what;
    EXPECT_EQ(InternetGetConnectedState(nullptr, 0), c.connected) << c.what;
  }
}

TEST_F(WinInetConnection, AutodialDialsNothingAndAnswersTheState) {
  Routes(kDefaultRoute);
  EXPECT_TRUE(InternetAutodial(INTERNET_AUTODIAL_FORCE_ONLINE, nullptr));
  Routes(kLocalRoute);
  SetLastError(0);
  EXPECT_FALSE(InternetAutodial(INTERNET_AUTODIAL_FORCE_ONLINE, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_DISCONNECTED);
  EXPECT_FALSE(InternetAutodial(INTERNET_AUTODIAL_FORCE_UNATTENDED, nullptr));
  EXPECT_TRUE(InternetAutodialHangup(0));
}

}  // namespace
