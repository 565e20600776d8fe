/*
 * Answers Network List Manager calls from the kernel's routing tables. NlmCreateNetworkListManager
 * builds a Manager, whose constructor reads both tables once into HostNetwork records; later calls
 * work on that snapshot and never reread the files. Network, Connection and the enumerators hold
 * their own copies of the records, so they stay usable after the manager is released. GUIDs are
 * derived from the interface name with a different salt for each kind of object, so an id stays
 * the same across managers while the name does.
 */
#include "platform/mpr/NetworkList.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/com/Unknown.h"
#include "platform/win32/base/Text.h"

namespace {

// One host interface as the snapshot saw it; connectivity is a mask of NLM_CONNECTIVITY bits and
// id is the network id, made with salt 0.
struct HostNetwork {
  std::string name;
  DWORD connectivity = 0;
  GUID id{};
};

std::string RouteFile(const char* variable, const char* fallback) {
  const char* path = std::getenv(variable);
  return path && *path ? path : fallback;
}

// A stable id from the interface name (FNV-1a over the name, twice seeded).
GUID IdOf(const std::string& name, DWORD salt) {
  // The salt changes both seeds, so one name gives separate GUIDs for its network (0), connection
  // (1) and adapter (2).
  auto hash = [&](unsigned long long seed) {
    unsigned long long h = seed;
    // Unsigned arithmetic wraps at 64 bits, which FNV relies on, and the unsigned char keeps bytes
    // above 0x7F from being sign-extended.
    for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
    return h;
  };
  unsigned long long a = hash(1469598103934665603ull ^ salt), b = hash(0x9E3779B97F4A7C15ull ^ salt);
  GUID g{};
  g.Data1 = static_cast<DWORD>(a);
  g.Data2 = static_cast<WORD>(a >> 32);
  // The top nibble becomes 5, the GUID version for names: 0xABCD turns into 0x5BCD.
  g.Data3 = static_cast<WORD>(((a >> 48) & 0x0FFF) | 0x5000);  // name-based
  for (int i = 0; i < 8; ++i) g.Data4[i] = static_cast<BYTE>(b >> (8 * i));
  // The top two bits become 10, the standard GUID variant: 0xFF turns into 0xBF.
  g.Data4[0] = static_cast<BYTE>((g.Data4[0] & 0x3F) | 0x80);
  return g;
}

// Merges both tables by interface name. A file that can't be opened yields no lines and so counts
// as a table without routes. The result is in name order because it is collected through maps.
std::vector<HostNetwork> ReadNetworks() {
  std::map<std::string, DWORD> v4, v6;
  std::ifstream route(RouteFile("SONVERA_ROUTE_FILE", "/proc/net/route"));
  std::string line;
  std::getline(route, line);  // header
  while (std::getline(route, line)) {
    std::istringstream in(line);
    std::string iface, destination, gateway, flags;
    if (!(in >> iface >> destination >> gateway >> flags) || iface == "lo") continue;
    const unsigned long f = std::strtoul(flags.c_str(), nullptr, 16);
    if (!(f & 0x1) || (f & 0x200)) continue;  // not up, or a reject route
    // Bits from several routes of one interface add up: a default route and a subnet route on eth0
    // give 0x40 | 0x20 = 0x60.
    v4[iface] |= destination == "00000000" ? NLM_CONNECTIVITY_IPV4_INTERNET : NLM_CONNECTIVITY_IPV4_LOCALNETWORK;
  }
  std::ifstream route6(RouteFile("SONVERA_ROUTE6_FILE", "/proc/net/ipv6_route"));
  // The IPv6 table has no header line, so reading starts with the first route.
  while (std::getline(route6, line)) {
    std::istringstream in(line);
    std::string dest, plen, src, splen, next, metric, refs, use, flags, iface;
    if (!(in >> dest >> plen >> src >> splen >> next >> metric >> refs >> use >> flags >> iface) || iface == "lo")
      continue;
    const unsigned long f = std::strtoul(flags.c_str(), nullptr, 16);
    if (!(f & 0x1) || (f & 0x200)) continue;
    if (dest.rfind("fe80", 0) == 0 || dest.rfind("ff", 0) == 0) continue;  // link-local and multicast only
    // A default route needs prefix length 0 as well as the zero address: ::/1 also has 32 zero
    // digits but counts as a local route.
    v6[iface] |= (plen == "00" && dest == std::string(32, '0')) ? NLM_CONNECTIVITY_IPV6_INTERNET
                                                               : NLM_CONNECTIVITY_IPV6_LOCALNETWORK;
  }
  std::map<std::string, DWORD> all;
  for (auto& [name, bits] : v4) all[name] |= bits;
  for (auto& [name, bits] : v6) all[name] |= bits;
  std::vector<HostNetwork> out;
  for (auto& [name, bits] : all) {
    HostNetwork n;
    n.name = name;
    n.connectivity = bits;
    // The table that lacks the interface contributes its NOTRAFFIC bit: eth0 with 0x60 from IPv4
    // and no IPv6 route ends as 0x62.
    if (!v4.count(name)) n.connectivity |= NLM_CONNECTIVITY_IPV4_NOTRAFFIC;
    if (!v6.count(name)) n.connectivity |= NLM_CONNECTIVITY_IPV6_NOTRAFFIC;
    n.id = IdOf(name, 0);
    out.push_back(n);
  }
  return out;
}

bool HasInternet(DWORD c) { return (c & (NLM_CONNECTIVITY_IPV4_INTERNET | NLM_CONNECTIVITY_IPV6_INTERNET)) != 0; }
// NOTRAFFIC bits don't count as connected, so a mask of 0x3 gives false while 0x62 gives true.
bool HasAny(DWORD c) {
  return (c & (NLM_CONNECTIVITY_IPV4_INTERNET | NLM_CONNECTIVITY_IPV6_INTERNET | NLM_CONNECTIVITY_IPV4_LOCALNETWORK |
               NLM_CONNECTIVITY_IPV6_LOCALNETWORK | NLM_CONNECTIVITY_IPV4_SUBNET | NLM_CONNECTIVITY_IPV6_SUBNET)) != 0;
}

// VARIANT_TRUE is -1, not 1, so the bool is translated rather than stored directly.
HRESULT Put(VARIANT_BOOL* out, bool value) {
  if (out == nullptr) return E_POINTER;
  *out = value ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

// The caller owns the BSTR and frees it with SysFreeString.
HRESULT PutText(BSTR* out, const std::string& text) {
  if (out == nullptr) return E_POINTER;
  std::wstring wide = sonvera::win32::Utf8ToWide(text);
  *out = SysAllocString(wide.c_str());
  return *out ? S_OK : E_OUTOFMEMORY;
}

class Network;
class ConnectionEnum;

class Network final : public sonvera::com::SingleInterfaceObject<INetwork, IID_INetwork> {
 public:
  explicit Network(const HostNetwork& n) : m_n(n) {}
  STDMETHODIMP GetName(BSTR* name) override { return PutText(name, m_n.name); }
  STDMETHODIMP SetName(BSTR) override { return E_ACCESSDENIED; }
  STDMETHODIMP GetDescription(BSTR* description) override { return PutText(description, m_n.name); }
  STDMETHODIMP SetDescription(BSTR) override { return E_ACCESSDENIED; }
  STDMETHODIMP GetNetworkId(GUID* id) override {
    if (id == nullptr) return E_POINTER;
    *id = m_n.id;
    return S_OK;
  }
  STDMETHODIMP GetDomainType(NLM_DOMAIN_TYPE* type) override {
    if (type == nullptr) return E_POINTER;
    *type = NLM_DOMAIN_TYPE_NON_DOMAIN_NETWORK;
    return S_OK;
  }
  // Defined after ConnectionList, since its body needs the complete Connection class, which itself
  // creates Network objects.
  STDMETHODIMP GetNetworkConnections(IEnumNetworkConnections** connections) override;
  STDMETHODIMP GetTimeCreatedAndConnected(DWORD*, DWORD*, DWORD*, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP get_IsConnectedToInternet(VARIANT_BOOL* connected) override {
    return Put(connected, HasInternet(m_n.connectivity));
  }
  STDMETHODIMP get_IsConnected(VARIANT_BOOL* connected) override { return Put(connected, HasAny(m_n.connectivity)); }
  STDMETHODIMP GetConnectivity(NLM_CONNECTIVITY* connectivity) override {
    if (connectivity == nullptr) return E_POINTER;
    *connectivity = static_cast<NLM_CONNECTIVITY>(m_n.connectivity);
    return S_OK;
  }
  STDMETHODIMP GetCategory(NLM_NETWORK_CATEGORY* category) override {
    if (category == nullptr) return E_POINTER;
    *category = NLM_NETWORK_CATEGORY_PUBLIC;
    return S_OK;
  }
  STDMETHODIMP SetCategory(NLM_NETWORK_CATEGORY) override { return E_ACCESSDENIED; }
  const HostNetwork& Host() const { return m_n; }

 protected:

 private:
  HostNetwork m_n;
};

class Connection final : public sonvera::com::SingleInterfaceObject<INetworkConnection, IID_INetworkConnection> {
 public:
  explicit Connection(const HostNetwork& n) : m_n(n) {}
  // Each call makes a new object, so two results for one network have different pointers and are
  // to be compared by GetNetworkId.
  STDMETHODIMP GetNetwork(INetwork** network) override {
    if (network == nullptr) return E_POINTER;
    *network = new Network(m_n);
    return S_OK;
  }
  STDMETHODIMP get_IsConnectedToInternet(VARIANT_BOOL* connected) override {
    return Put(connected, HasInternet(m_n.connectivity));
  }
  STDMETHODIMP get_IsConnected(VARIANT_BOOL* connected) override { return Put(connected, HasAny(m_n.connectivity)); }
  STDMETHODIMP GetConnectivity(NLM_CONNECTIVITY* connectivity) override {
    if (connectivity == nullptr) return E_POINTER;
    *connectivity = static_cast<NLM_CONNECTIVITY>(m_n.connectivity);
    return S_OK;
  }
  STDMETHODIMP GetConnectionId(GUID* id) override {
    if (id == nullptr) return E_POINTER;
    *id = IdOf(m_n.name, 1);
    return S_OK;
  }
  STDMETHODIMP GetAdapterId(GUID* id) override {
    if (id == nullptr) return E_POINTER;
    *id = IdOf(m_n.name, 2);
    return S_OK;
  }
  STDMETHODIMP GetDomainType(NLM_DOMAIN_TYPE* type) override {
    if (type == nullptr) return E_POINTER;
    *type = NLM_DOMAIN_TYPE_NON_DOMAIN_NETWORK;
    return S_OK;
  }

 protected:

 private:
  HostNetwork m_n;
};

// One enumerator for both lists: Item is the interface handed out, Made the class created for it
// from a record. m_at never exceeds the item count, which the subtraction in Skip relies on.
template <class EnumInterface, const GUID& Iid, class Item, class Made>
class ListEnum final : public sonvera::com::SingleInterfaceObject<EnumInterface, Iid> {
 public:
  explicit ListEnum(std::vector<HostNetwork> items, size_t at = 0) : m_items(std::move(items)), m_at(at) {}
  STDMETHODIMP Next(ULONG count, Item** items, ULONG* fetched) override {
    if (items == nullptr) return E_POINTER;
    // Objects are created on demand and belong to the caller. With three items and m_at at 2,
    // Next(2) stores one pointer, reports 1 and returns S_FALSE; the second slot is not written.
    ULONG got = 0;
    while (got < count && m_at < m_items.size()) items[got++] = new Made(m_items[m_at++]);
    if (fetched) *fetched = got;
    return got == count ? S_OK : S_FALSE;
  }
  STDMETHODIMP Skip(ULONG count) override {
    // From position 1 of 3, Skip(5) stops at 3 and returns S_FALSE; Skip(2) also stops at 3 but
    // returns S_OK.
    const size_t left = m_items.size() - m_at;
    m_at += std::min<size_t>(count, left);
    return count <= left ? S_OK : S_FALSE;
  }
  STDMETHODIMP Reset() override {
    m_at = 0;
    return S_OK;
  }
  STDMETHODIMP Clone(EnumInterface** copy) override {
    if (copy == nullptr) return E_POINTER;
    *copy = new ListEnum(m_items, m_at);
    return S_OK;
  }

 private:
  std::vector<HostNetwork> m_items;
  size_t m_at;
};

using ConnectionList = ListEnum<IEnumNetworkConnections, IID_IEnumNetworkConnections, INetworkConnection, Connection>;
using NetworkList = ListEnum<IEnumNetworks, IID_IEnumNetworks, INetwork, Network>;

STDMETHODIMP Network::GetNetworkConnections(IEnumNetworkConnections** connections) {
  if (connections == nullptr) return E_POINTER;
  *connections = new ConnectionList({m_n});
  return S_OK;
}

class Manager final : public sonvera::com::SingleInterfaceObject<INetworkListManager, IID_INetworkListManager> {
 public:
  Manager() : m_networks(ReadNetworks()) {}
  // NLM_ENUM_NETWORK_ALL (0x3) contains the CONNECTED bit and gives the full list; DISCONNECTED
  // alone (0x2) gives an empty enumerator with S_OK, not an error.
  STDMETHODIMP GetNetworks(NLM_ENUM_NETWORK flags, IEnumNetworks** networks) override {
    if (networks == nullptr) return E_POINTER;
    // Every network seen is connected; disconnected ones are not known here.
    *networks = new NetworkList((flags & NLM_ENUM_NETWORK_CONNECTED) ? m_networks : std::vector<HostNetwork>());
    return S_OK;
  }
  STDMETHODIMP GetNetwork(GUID id, INetwork** network) override {
    if (network == nullptr) return E_POINTER;
    *network = nullptr;
    for (const auto& n : m_networks) {
      if (n.id == id) {
        *network = new Network(n);
        return S_OK;
      }
    }
    return E_INVALIDARG;
  }
  STDMETHODIMP GetNetworkConnections(IEnumNetworkConnections** connections) override {
    if (connections == nullptr) return E_POINTER;
    *connections = new ConnectionList(m_networks);
    return S_OK;
  }
  STDMETHODIMP GetNetworkConnection(GUID id, INetworkConnection** connection) override {
    if (connection == nullptr) return E_POINTER;
    *connection = nullptr;
    for (const auto& n : m_networks) {
      // Must use the same salt as Connection::GetConnectionId, or the ids handed out there would
      // not be found.
      if (IdOf(n.name, 1) == id) {
        *connection = new Connection(n);
        return S_OK;
      }
    }
    return E_INVALIDARG;
  }
  STDMETHODIMP get_IsConnectedToInternet(VARIANT_BOOL* connected) override {
    bool any = false;
    for (const auto& n : m_networks) any = any || HasInternet(n.connectivity);
    return Put(connected, any);
  }
  STDMETHODIMP get_IsConnected(VARIANT_BOOL* connected) override {
    bool any = false;
    for (const auto& n : m_networks) any = any || HasAny(n.connectivity);
    return Put(connected, any);
  }
  STDMETHODIMP GetConnectivity(NLM_CONNECTIVITY* connectivity) override {
    if (connectivity == nullptr) return E_POINTER;
    DWORD bits = 0;
    // The union can hold a NOTRAFFIC bit beside traffic bits of the same protocol: 0x42 from one
    // network and 0x201 from another give 0x243. An empty list gives 0,
    // NLM_CONNECTIVITY_DISCONNECTED.
    for (const auto& n : m_networks) bits |= n.connectivity;
    *connectivity = static_cast<NLM_CONNECTIVITY>(bits);
    return S_OK;
  }

 protected:

 private:
  std::vector<HostNetwork> m_networks;
};

}  // namespace

HRESULT NlmCreateNetworkListManager(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  auto* manager = new Manager();
  HRESULT hr = manager->QueryInterface(riid, object);
  // QueryInterface has taken the caller's own reference, so the one from construction is dropped
  // here; if it failed, this Release destroys the manager.
  manager->Release();
  return hr;
}
