#pragma once
// The Network List Manager (netlistmgr.h) over what Linux can see: one
// network per host interface (other than loopback) that carries a route in
// /proc/net/route or /proc/net/ipv6_route (SONVERA_ROUTE_FILE and
// SONVERA_ROUTE6_FILE replace them, for tests). A default route through the
// interface gives internet connectivity for that protocol, other routes
// local-network connectivity. With no such interface the lists are empty and
// the manager answers "not connected", as Windows does with no network.
//
// What cannot be seen here: categories are public (0), no domains, the
// network id is a stable name-based GUID, and the creation and connection
// times are unknown (GetTimeCreatedAndConnected answers E_NOTIMPL). Names
// cannot be changed (E_ACCESSDENIED), nor categories.
//
// The interfaces derive from IUnknown only (there is no IDispatch layer);
// their own methods keep Windows' order. The manager is made with
// NlmCreateNetworkListManager, this layer's stand-in for CoCreateInstance of
// CLSID_NetworkListManager (no COM server is registered for it).

#include "platform/com/OleAuto.h"
#include "platform/com/Unknown.h"

typedef enum NLM_CONNECTIVITY {
  NLM_CONNECTIVITY_DISCONNECTED = 0,
  NLM_CONNECTIVITY_IPV4_NOTRAFFIC = 0x1,
  NLM_CONNECTIVITY_IPV6_NOTRAFFIC = 0x2,
  NLM_CONNECTIVITY_IPV4_SUBNET = 0x10,
  NLM_CONNECTIVITY_IPV4_LOCALNETWORK = 0x20,
  NLM_CONNECTIVITY_IPV4_INTERNET = 0x40,
  NLM_CONNECTIVITY_IPV6_SUBNET = 0x100,
  NLM_CONNECTIVITY_IPV6_LOCALNETWORK = 0x200,
  NLM_CONNECTIVITY_IPV6_INTERNET = 0x400,
} NLM_CONNECTIVITY;

typedef enum NLM_NETWORK_CATEGORY {
  NLM_NETWORK_CATEGORY_PUBLIC = 0,
  NLM_NETWORK_CATEGORY_PRIVATE = 1,
  NLM_NETWORK_CATEGORY_DOMAIN_AUTHENTICATED = 2,
} NLM_NETWORK_CATEGORY;

typedef enum NLM_DOMAIN_TYPE {
  NLM_DOMAIN_TYPE_NON_DOMAIN_NETWORK = 0,
  NLM_DOMAIN_TYPE_DOMAIN_NETWORK = 1,
  NLM_DOMAIN_TYPE_DOMAIN_AUTHENTICATED = 2,
} NLM_DOMAIN_TYPE;

typedef enum NLM_ENUM_NETWORK {
  NLM_ENUM_NETWORK_CONNECTED = 0x1,
  NLM_ENUM_NETWORK_DISCONNECTED = 0x2,
  NLM_ENUM_NETWORK_ALL = 0x3,
} NLM_ENUM_NETWORK;

SONVERA_GUID(CLSID_NetworkListManager, 0xDCB00C01, 0x570F, 0x4A9B, 0x8D, 0x69, 0x19, 0x9F, 0xDB, 0xA5, 0x72, 0x3B);
SONVERA_GUID(IID_INetworkListManager, 0xDCB00000, 0x570F, 0x4A9B, 0x8D, 0x69, 0x19, 0x9F, 0xDB, 0xA5, 0x72, 0x3B);
SONVERA_GUID(IID_INetwork, 0xDCB00002, 0x570F, 0x4A9B, 0x8D, 0x69, 0x19, 0x9F, 0xDB, 0xA5, 0x72, 0x3B);
SONVERA_GUID(IID_IEnumNetworks, 0xDCB00003, 0x570F, 0x4A9B, 0x8D, 0x69, 0x19, 0x9F, 0xDB, 0xA5, 0x72, 0x3B);
SONVERA_GUID(IID_INetworkConnection, 0xDCB00005, 0x570F, 0x4A9B, 0x8D, 0x69, 0x19, 0x9F, 0xDB, 0xA5, 0x72, 0x3B);
SONVERA_GUID(IID_IEnumNetworkConnections, 0xDCB00006, 0x570F, 0x4A9B, 0x8D, 0x69, 0x19, 0x9F, 0xDB, 0xA5, 0x72, 0x3B);

struct IEnumNetworkConnections;
struct IEnumNetworks;

struct INetwork : IUnknown {
  STDMETHOD(GetName)(BSTR* name) PURE;
  STDMETHOD(SetName)(BSTR name) PURE;
  STDMETHOD(GetDescription)(BSTR* description) PURE;
  STDMETHOD(SetDescription)(BSTR description) PURE;
  STDMETHOD(GetNetworkId)(GUID* id) PURE;
  STDMETHOD(GetDomainType)(NLM_DOMAIN_TYPE* type) PURE;
  STDMETHOD(GetNetworkConnections)(IEnumNetworkConnections** connections) PURE;
  STDMETHOD(GetTimeCreatedAndConnected)(DWORD* createdLow, DWORD* createdHigh, DWORD* connectedLow,
                                        DWORD* connectedHigh) PURE;
  STDMETHOD(get_IsConnectedToInternet)(VARIANT_BOOL* connected) PURE;
  STDMETHOD(get_IsConnected)(VARIANT_BOOL* connected) PURE;
  STDMETHOD(GetConnectivity)(NLM_CONNECTIVITY* connectivity) PURE;
  STDMETHOD(GetCategory)(NLM_NETWORK_CATEGORY* category) PURE;
  STDMETHOD(SetCategory)(NLM_NETWORK_CATEGORY category) PURE;

 protected:
  ~INetwork() = default;
};

struct INetworkConnection : IUnknown {
  STDMETHOD(GetNetwork)(INetwork** network) PURE;
  STDMETHOD(get_IsConnectedToInternet)(VARIANT_BOOL* connected) PURE;
  STDMETHOD(get_IsConnected)(VARIANT_BOOL* connected) PURE;
  STDMETHOD(GetConnectivity)(NLM_CONNECTIVITY* connectivity) PURE;
  STDMETHOD(GetConnectionId)(GUID* id) PURE;
  STDMETHOD(GetAdapterId)(GUID* id) PURE;
  STDMETHOD(GetDomainType)(NLM_DOMAIN_TYPE* type) PURE;

 protected:
  ~INetworkConnection() = default;
};

struct IEnumNetworkConnections : IUnknown {
  STDMETHOD(Next)(ULONG count, INetworkConnection** items, ULONG* fetched) PURE;
  STDMETHOD(Skip)(ULONG count) PURE;
  STDMETHOD(Reset)() PURE;
  STDMETHOD(Clone)(IEnumNetworkConnections** copy) PURE;

 protected:
  ~IEnumNetworkConnections() = default;
};

struct IEnumNetworks : IUnknown {
  STDMETHOD(Next)(ULONG count, INetwork** items, ULONG* fetched) PURE;
  STDMETHOD(Skip)(ULONG count) PURE;
  STDMETHOD(Reset)() PURE;
  STDMETHOD(Clone)(IEnumNetworks** copy) PURE;

 protected:
  ~IEnumNetworks() = default;
};

struct INetworkListManager : IUnknown {
  STDMETHOD(GetNetworks)(NLM_ENUM_NETWORK flags, IEnumNetworks** networks) PURE;
  STDMETHOD(GetNetwork)(GUID id, INetwork** network) PURE;
  STDMETHOD(GetNetworkConnections)(IEnumNetworkConnections** connections) PURE;
  STDMETHOD(GetNetworkConnection)(GUID id, INetworkConnection** connection) PURE;
  STDMETHOD(get_IsConnectedToInternet)(VARIANT_BOOL* connected) PURE;
  STDMETHOD(get_IsConnected)(VARIANT_BOOL* connected) PURE;
  STDMETHOD(GetConnectivity)(NLM_CONNECTIVITY* connectivity) PURE;

 protected:
  ~INetworkListManager() = default;
};

// Makes a manager with a snapshot of the host's networks; riid must be
// IID_INetworkListManager or IID_IUnknown (E_NOINTERFACE otherwise),
// object non-null (E_POINTER).
HRESULT NlmCreateNetworkListManager(REFIID riid, void** object);
