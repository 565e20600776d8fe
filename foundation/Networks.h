#pragma once
// CNetworks: a snapshot of the networks of the machine's current network
// connections, read through the Network List Manager, and the question the
// program asks of it, IsConnectedToInternet. The manager is made by the
// platform's NlmCreateNetworkListManager (standing for CoCreateInstance of
// CLSID_NetworkListManager); when it cannot be made the list stays empty and
// IsConnectedToInternet answers true, as on systems without the manager.

#include <vector>

#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"

struct INetwork;
struct INetworkListManager;

class CNetwork {
 public:
  CNetwork() = default;
  // Reads every field whose call answers S_OK.
  explicit CNetwork(INetwork* network);
  virtual ~CNetwork() = default;

  DWORD m_nCategory = 0;
  DWORD m_nConnectivity = 0;  // only the known NLM_CONNECTIVITY bits
  DWORD m_nDomainType = 0;
  FILETIME m_timeConnected{};
  FILETIME m_timeCreated{};
  GUID m_networkId{};
  OvOSAL::OvString m_strDescription;
  OvOSAL::OvString m_strName;
};

class CNetworks {
 public:
  CNetworks();
  virtual ~CNetworks();
  CNetworks(const CNetworks&) = delete;
  CNetworks& operator=(const CNetworks&) = delete;

  static bool IsConnectedToInternet();

  bool IsManagerCreated() const { return m_bManagerCreated; }
  const std::vector<CNetwork>& GetNetworks() const { return m_networks; }

 private:
  bool m_bManagerCreated = false;
  INetworkListManager* m_pManager = nullptr;
  std::vector<CNetwork> m_networks;
};
