/*
 * Feeds made-up IPv4 and IPv6 routing tables to the network list manager and checks which
 * connections and connectivity bits it reports. The fixture points two environment variables at
 * files in the test's own directory, and a test writes its tables before it creates the manager.
 * From there a test asks for overall connectivity or walks the connection enumerator down to
 * networks, releasing each interface it was handed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/mpr/NetworkList.h"
#include "platform/testing/TestEnv.h"

namespace {

class MprNetworkList : public ::testing::Test {
 protected:
  // The IPv6 table starts out empty, so a test that writes just the IPv4 one sees no IPv6 routes.
  // The IPv4 table is left to each test.
  void SetUp() override {
    dir_ = sonvera::testing::TestRoot();
    setenv("SONVERA_ROUTE_FILE", (dir_ + "/route").c_str(), 1);
    setenv("SONVERA_ROUTE6_FILE", (dir_ + "/route6").c_str(), 1);
    Write("route6", "");
  }
  // Unset, so that later tests in this process do not look for this fixture's files.
  void TearDown() override {
    unsetenv("SONVERA_ROUTE_FILE");
    unsetenv("SONVERA_ROUTE6_FILE");
  }
  // The temporary stream is closed at the end of the statement, so the text is in the file when
  // this returns.
  void Write(const char* name, const std::string& text) { std::ofstream(dir_ + "/" + name, std::ios::trunc) << text; }
  INetworkListManager* Make() {
    INetworkListManager* m = nullptr;
    // EXPECT is used because ASSERT needs a function returning void; after a failure the caller
    // may get null. The caller releases the returned reference.
    EXPECT_EQ(NlmCreateNetworkListManager(IID_INetworkListManager, reinterpret_cast<void**>(&m)), S_OK);
    return m;
  }
  std::string dir_;
};

const char kHeader[] = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

}  // namespace

TEST_F(MprNetworkList, DefaultRouteMeansInternet) {
  // In the Flags column 0003 is up plus gateway and 0001 is up alone. eth0 has a gateway route to
  // destination zero and a route to its own subnet, wlan0 has a subnet route, and lo must not
  // count although its destination is zero too.
  Write("route", std::string(kHeader) +
                     "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
                     "eth0\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
                     "wlan0\t0001A8C0\t00000000\t0001\t0\t0\t600\t00FFFFFF\t0\t0\t0\n"
                     "lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n");
  INetworkListManager* m = Make();
  ASSERT_NE(m, nullptr);
  VARIANT_BOOL internet = VARIANT_FALSE;
  ASSERT_EQ(m->get_IsConnectedToInternet(&internet), S_OK);
  EXPECT_EQ(internet, VARIANT_TRUE);
  IEnumNetworkConnections* list = nullptr;
  ASSERT_EQ(m->GetNetworkConnections(&list), S_OK);
  std::vector<std::wstring> names;
  std::vector<DWORD> bits;
  INetworkConnection* c = nullptr;
  // The count pointer may be null because exactly one item is requested.
  while (list->Next(1, &c, nullptr) == S_OK) {
    INetwork* n = nullptr;
    ASSERT_EQ(c->GetNetwork(&n), S_OK);
    BSTR name = nullptr;
    ASSERT_EQ(n->GetName(&name), S_OK);
    // The wide string copies the text, so the BSTR can be freed on the next line.
    names.push_back(name);
    SysFreeString(name);
    NLM_CONNECTIVITY conn;
    ASSERT_EQ(n->GetConnectivity(&conn), S_OK);
    bits.push_back(static_cast<DWORD>(conn));
    DWORD a, b, x, y;
    EXPECT_EQ(n->GetTimeCreatedAndConnected(&a, &b, &x, &y), E_NOTIMPL);
    n->Release();
    c->Release();
  }
  list->Release();
  m->Release();
  // eth0 appears once although two of its routes are in the table.
  EXPECT_EQ(names, (std::vector<std::wstring>{L"eth0", L"wlan0"}));
  ASSERT_EQ(bits.size(), 2u);
  EXPECT_EQ(bits[0], static_cast<DWORD>(NLM_CONNECTIVITY_IPV4_INTERNET | NLM_CONNECTIVITY_IPV4_LOCALNETWORK |
                                        NLM_CONNECTIVITY_IPV6_NOTRAFFIC));
  EXPECT_EQ(bits[1], static_cast<DWORD>(NLM_CONNECTIVITY_IPV4_LOCALNETWORK | NLM_CONNECTIVITY_IPV6_NOTRAFFIC));
}

TEST_F(MprNetworkList, OnlyLoopbackMeansNoNetwork) {
  Write("route", std::string(kHeader) + "lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n");
  // A link-local route with prefix length hexadecimal 40, that is 64 bits, which must not make
  // eth0 count as connected.
  Write("route6",
        "fe800000000000000000000000000000 40 00000000000000000000000000000000 00 00000000000000000000000000000000 "
        "00000100 00000001 00000000 00000001     eth0\n");
  INetworkListManager* m = Make();
  VARIANT_BOOL yes = VARIANT_TRUE;
  ASSERT_EQ(m->get_IsConnectedToInternet(&yes), S_OK);
  EXPECT_EQ(yes, VARIANT_FALSE);
  ASSERT_EQ(m->get_IsConnected(&yes), S_OK);
  EXPECT_EQ(yes, VARIANT_FALSE);
  IEnumNetworkConnections* list = nullptr;
  ASSERT_EQ(m->GetNetworkConnections(&list), S_OK);
  INetworkConnection* c = nullptr;
  // Starts at a nonzero value so that the zero below proves the call wrote it.
  ULONG got = 7;
  EXPECT_EQ(list->Next(1, &c, &got), S_FALSE);
  EXPECT_EQ(got, 0u);
  list->Release();
  m->Release();
}

TEST_F(MprNetworkList, Ipv6DefaultRouteCounts) {
  Write("route", std::string(kHeader));
  // Destination and prefix length are both zero, which makes this the IPv6 default route; it goes
  // through a gateway on eth1.
  Write("route6",
        "00000000000000000000000000000000 00 00000000000000000000000000000000 00 fe800000000000000000000000000001 "
        "00000400 00000001 00000000 00450003     eth1\n");
  INetworkListManager* m = Make();
  NLM_CONNECTIVITY conn;
  ASSERT_EQ(m->GetConnectivity(&conn), S_OK);
  EXPECT_EQ(static_cast<DWORD>(conn), static_cast<DWORD>(NLM_CONNECTIVITY_IPV6_INTERNET | NLM_CONNECTIVITY_IPV4_NOTRAFFIC));
  m->Release();
  void* p = nullptr;
  // Creation must refuse an interface it does not offer and a null output pointer with different
  // codes.
  EXPECT_EQ(NlmCreateNetworkListManager(IID_IStream, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(NlmCreateNetworkListManager(IID_INetworkListManager, nullptr), E_POINTER);
}
