/*
 * Checks the reference-counted tree of network items and the snapshot of connected networks
 * against tables the tests write themselves. Environment variables point the code at a mount table
 * or at route files in the private test root, and rewriting such a file between two calls plays a
 * change in the network. The tree is walked from the root through network, domain and server down
 * to the shares, each level being listed before its children are read. Items are held with AddRef
 * and given up with Release, and several tests read the returned counts to see who still holds an
 * item.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/Networks.h"
#include "foundation/OvNetItem.h"
#include "platform/testing/TestEnv.h"

using namespace OvOSAL;
using namespace OvOSAL::Net;

namespace {

// The temporary stream is closed at the end of its statement, so the whole text is on disk before
// the caller asks for a new listing. Truncating makes each call replace the former table.
void WriteFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::trunc) << text;
}

// Copying into a wstring makes the comparisons look at the text; two bare pointers would be
// compared by address.
std::wstring W(const OvString& s) { return static_cast<const wchar_t*>(s); }

// Gives each test a mount table with one server, srv, and its two shares. The variable naming the
// table is process-wide, so TearDown removes it before other tests run.
class OvNetItemTree : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = sonvera::testing::TestRoot() + "/nettree";
    std::filesystem::create_directories(root_ + "/music");
    std::filesystem::create_directories(root_ + "/video");
    table_ = root_ + "/mounts";
    WriteMounts("//srv/music " + root_ + "/music cifs rw 0 0\n//srv/video " + root_ + "/video nfs rw 0 0\n");
    setenv("SONVERA_MOUNTS_FILE", table_.c_str(), 1);
  }
  void TearDown() override { unsetenv("SONVERA_MOUNTS_FILE"); }
  // The local ext4 disk heads the table each time and must not show up as a share. With empty
  // lines it is the only entry, which is the case of a machine without network mounts.
  void WriteMounts(const std::string& lines) { WriteFile(table_, "/dev/vda / ext4 rw 0 0\n" + lines); }

  // The first child of a container, as the given class.
  template <class T>
  static T* First(OvNetItemContainer& c) {
    // Null stands for an empty container as well as for a first child of another class, so callers
    // assert the result before using it.
    return c.empty() ? nullptr : dynamic_cast<T*>(c.front());
  }
  std::string root_, table_;
};

}  // namespace

TEST_F(OvNetItemTree, ListsEveryLevelWithFullNamesAndPaths) {
  auto* root = new OvNetworkRoot();
  root->AddRef();
  EXPECT_EQ(W(root->GetFullName()), L"\\");
  ASSERT_TRUE(root->EnsureEnumerated());
  ASSERT_EQ(root->size(), 1u);
  auto* net = First<OvNetworkNet>(*root);
  ASSERT_NE(net, nullptr);
  EXPECT_EQ(net->GetParent(), root);
  EXPECT_EQ(W(net->GetFullName()), L"\\\\Microsoft Windows Network");
  ASSERT_TRUE(net->EnsureEnumerated());
  auto* domain = First<OvNetDomain>(*net);
  ASSERT_NE(domain, nullptr);
  ASSERT_TRUE(domain->EnsureEnumerated());
  auto* server = First<OvNetServer>(*domain);
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(W(server->GetRemoteName()), L"\\\\srv");
  // Three backslashes precede srv: one joins the levels, and two belong to the server's remote
  // name "\\srv".
  EXPECT_EQ(W(server->GetFullName()), L"\\\\Microsoft Windows Network\\WORKGROUP\\\\\\srv");
  ASSERT_TRUE(server->EnsureEnumerated());
  ASSERT_EQ(server->size(), 2u);
  std::vector<std::wstring> paths;
  for (OvNetItem* item : *server) {
    auto* share = dynamic_cast<OvNetShare*>(item);
    ASSERT_NE(share, nullptr);
    paths.push_back(static_cast<const wchar_t*>(share->GetPath()));
  }
  // Comparing whole vectors checks the order too: music comes before video, as in the table. Each
  // share path ends in a separator.
  EXPECT_EQ(paths, (std::vector<std::wstring>{L"\\\\srv\\music\\", L"\\\\srv\\video\\"}));
  root->Release();  // frees the whole tree (children released first)
}

TEST_F(OvNetItemTree, RootCloneSharesChildren) {
  auto* root = new OvNetworkRoot();
  root->AddRef();
  ASSERT_TRUE(root->EnsureEnumerated());
  OvNetItem* first = root->front();
  // This extra reference keeps the child valid, so its count can still be read after the clone is
  // gone.
  first->AddRef();  // keep it to watch its count
  auto* clone = static_cast<OvNetworkRoot*>(root->Clone());
  clone->AddRef();
  EXPECT_TRUE(clone->IsListed());
  ASSERT_EQ(clone->size(), 1u);
  EXPECT_EQ(clone->front(), first);
  EXPECT_TRUE(clone->IsEqual(root));
  EXPECT_TRUE(root->IsEqual(clone));
  EXPECT_FALSE(root->IsEqual(first));
  clone->Release();
  EXPECT_EQ(root->size(), 1u);
  // A count of 3 shows that the clone gave up its reference when it was released; had it kept one,
  // this would be 4. The two releases below undo this AddRef and the earlier one, leaving the
  // list's reference to the root.
  EXPECT_EQ(first->AddRef(), 3);  // the list's, ours, and this one
  first->Release();
  first->Release();
  root->Release();
}

// A failed listing must not mark the server as listed. Otherwise EnsureEnumerated would not try
// again once the share has appeared in the table.
TEST_F(OvNetItemTree, UnreachableServerStaysUnlistedUntilReachable) {
  auto* server = new OvNetServer();
  server->AddRef();
  NETRESOURCEW record{};
  record.dwUsage = RESOURCEUSAGE_CONTAINER;
  record.dwDisplayType = RESOURCEDISPLAYTYPE_SERVER;
  // The record holds bare pointers into these two strings, so they are locals that last until the
  // end of the test.
  std::wstring name = L"\\\\later", provider = WNET_PROVIDER_NAME_W;
  record.lpRemoteName = name.data();
  record.lpProvider = provider.data();
  server->SetResource(record);
  server->SetPath(OvPath(L"\\\\later"));
  EXPECT_FALSE(server->EnsureEnumerated());
  EXPECT_TRUE(server->empty());
  EXPECT_FALSE(server->IsListed());
  WriteMounts("//later/share " + root_ + "/music cifs rw 0 0\n");
  EXPECT_TRUE(server->EnsureEnumerated());
  ASSERT_EQ(server->size(), 1u);
  EXPECT_STREQ(static_cast<const wchar_t*>(static_cast<OvNetShare*>(server->front())->GetPath()),
               L"\\\\later\\share\\");
  // A refresh lists again; the old children go.
  WriteMounts("//later/a " + root_ + "/music cifs rw 0 0\n//later/b/ " + root_ + "/video cifs rw 0 0\n");
  // EnsureEnumerated has already succeeded, so Enumerate is called to force a new listing. Two
  // children, not three, show that the former share was dropped and not added to.
  EXPECT_TRUE(server->Enumerate());
  EXPECT_EQ(server->size(), 2u);
  server->Release();
}

TEST_F(OvNetItemTree, NoNetworkMountsNoNetwork) {
  WriteMounts("");
  auto* root = new OvNetworkRoot();
  root->AddRef();
  EXPECT_FALSE(root->EnsureEnumerated());
  EXPECT_TRUE(root->empty());
  root->Release();
}

// The two servers differ only in the case of their names, \\SRV and \\srv, and must be equal. The
// domain gets the same record as the second server, and it is compared from both sides to show
// that the result does not depend on which item is asked.
TEST_F(OvNetItemTree, EqualityByClassNamesAndPaths) {
  NETRESOURCEW r{};
  std::wstring a = L"\\\\SRV", b = L"\\\\srv", p = WNET_PROVIDER_NAME_W;
  r.lpProvider = p.data();
  r.lpRemoteName = a.data();
  auto* s1 = new OvNetServer();
  auto* s2 = new OvNetServer();
  auto* d = new OvNetDomain();
  s1->AddRef();
  s2->AddRef();
  d->AddRef();
  s1->SetResource(r);
  s1->SetPath(OvPath(a.c_str()));
  r.lpRemoteName = b.data();
  s2->SetResource(r);
  s2->SetPath(OvPath(b.c_str()));
  d->SetResource(r);
  EXPECT_TRUE(s1->IsEqual(s2));  // paths compare without case
  EXPECT_FALSE(s1->IsEqual(d));
  EXPECT_FALSE(d->IsEqual(s2));
  OvNetItem* clone = s1->Clone();
  clone->AddRef();
  EXPECT_TRUE(clone->IsEqual(s1));
  clone->Release();
  s1->Release();
  s2->Release();
  d->Release();
}

// GetRoot hands out a counted reference that the caller must release. With the holder, a and b the
// count is 3; releasing b makes it 2, the AddRef below returns 3, and after its release and
// Destroy only a's reference is left, so the last Release returns 0.
TEST_F(OvNetItemTree, HolderKeepsOneRootUntilDestroyed) {
  OvNetworkRoot* a = nullptr;
  OvNetworkRoot* b = nullptr;
  ASSERT_TRUE(OvNetworkRootHolder::GetRoot(a));
  ASSERT_TRUE(OvNetworkRootHolder::GetRoot(b));
  EXPECT_EQ(a, b);
  b->Release();
  EXPECT_EQ(a->AddRef(), 3);  // holder, a, this
  a->Release();
  OvNetworkRootHolder::Destroy();
  EXPECT_EQ(a->Release(), 0);  // ours was the last
  OvNetworkRoot* c = nullptr;
  ASSERT_TRUE(OvNetworkRootHolder::GetRoot(c));
  // This gives up only the caller's reference; the Destroy after it drops the holder's, so no root
  // is left over for later tests.
  c->Release();
  OvNetworkRootHolder::Destroy();
}

namespace {
// Supplies the IPv4 and IPv6 route tables from files. The IPv6 one stays empty, so the IPv4 lines
// written by the test alone decide the outcome.
class NetworksRoutes : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = sonvera::testing::TestRoot();
    setenv("SONVERA_ROUTE_FILE", (dir_ + "/nets-route").c_str(), 1);
    setenv("SONVERA_ROUTE6_FILE", (dir_ + "/nets-route6").c_str(), 1);
    WriteFile(dir_ + "/nets-route6", "");
  }
  void TearDown() override {
    unsetenv("SONVERA_ROUTE_FILE");
    unsetenv("SONVERA_ROUTE6_FILE");
  }
  std::string dir_;
};
const char kHeader[] = "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\tMTU\tWindow\tIRTT\n";
}  // namespace

TEST_F(NetworksRoutes, SnapshotAndInternetQuestion) {
  // Destination and mask are both zero, which makes this a default route, and it has a gateway:
  // the machine counts as connected to the internet.
  WriteFile(dir_ + "/nets-route", std::string(kHeader) + "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n");
  {
    // The inner block ends the snapshot's life together with the reference n into its list. The
    // static question below is asked without this object.
    CNetworks networks;
    EXPECT_TRUE(networks.IsManagerCreated());
    ASSERT_EQ(networks.GetNetworks().size(), 1u);
    const CNetwork& n = networks.GetNetworks()[0];
    EXPECT_EQ(W(n.m_strName), L"eth0");
    EXPECT_EQ(n.m_nConnectivity, 0x40u | 0x2u);
    EXPECT_EQ(n.m_nCategory, 0u);
    EXPECT_EQ(n.m_timeCreated.dwLowDateTime, 0u);  // not known here: left at 0
  }
  EXPECT_TRUE(CNetworks::IsConnectedToInternet());
  WriteFile(dir_ + "/nets-route", std::string(kHeader) + "eth0\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n");
  EXPECT_FALSE(CNetworks::IsConnectedToInternet());  // a local network only
  WriteFile(dir_ + "/nets-route", std::string(kHeader));
  EXPECT_FALSE(CNetworks::IsConnectedToInternet());
  CNetworks none;
  EXPECT_TRUE(none.GetNetworks().empty());
}
