#include "foundation/Networks.h"

#include "platform/mpr/NetworkList.h"

namespace {
constexpr DWORD kKnownConnectivity = 0x1 | 0x2 | 0x10 | 0x20 | 0x40 | 0x100 | 0x200 | 0x400;
}

CNetwork::CNetwork(INetwork* network) {
  if (network == nullptr) return;
  NLM_NETWORK_CATEGORY category;
  if (network->GetCategory(&category) == S_OK && category >= 0 && category <= 2) m_nCategory = category;
  NLM_CONNECTIVITY connectivity;
  if (network->GetConnectivity(&connectivity) == S_OK)
    m_nConnectivity = static_cast<DWORD>(connectivity) & kKnownConnectivity;
  NLM_DOMAIN_TYPE domain;
  if (network->GetDomainType(&domain) == S_OK && domain >= 0 && domain <= 2) m_nDomainType = domain;
  BSTR text = nullptr;
  if (network->GetDescription(&text) == S_OK && text != nullptr) m_strDescription = text;
  SysFreeString(text);
  text = nullptr;
  if (network->GetName(&text) == S_OK && text != nullptr) m_strName = text;
  SysFreeString(text);
  DWORD createdLow = 0, createdHigh = 0, connectedLow = 0, connectedHigh = 0;
  if (network->GetTimeCreatedAndConnected(&createdLow, &createdHigh, &connectedLow, &connectedHigh) == S_OK) {
    m_timeCreated.dwLowDateTime = createdLow;
    m_timeCreated.dwHighDateTime = createdHigh;
    m_timeConnected.dwLowDateTime = connectedLow;
    m_timeConnected.dwHighDateTime = connectedHigh;
  }
  GUID id;
  if (network->GetNetworkId(&id) == S_OK) m_networkId = id;
}

CNetworks::CNetworks() {
  if (NlmCreateNetworkListManager(IID_INetworkListManager, reinterpret_cast<void**>(&m_pManager)) != S_OK ||
      m_pManager == nullptr) {
    m_pManager = nullptr;
    return;
  }
  m_bManagerCreated = true;
  IEnumNetworkConnections* connections = nullptr;
  if (m_pManager->GetNetworkConnections(&connections) != S_OK || connections == nullptr) return;
  INetworkConnection* connection = nullptr;
  while (connections->Next(1, &connection, nullptr) == S_OK && connection != nullptr) {
    INetwork* network = nullptr;
    if (connection->GetNetwork(&network) == S_OK && network != nullptr) m_networks.emplace_back(network);
    if (network != nullptr) network->Release();
    connection->Release();
    connection = nullptr;
  }
  connections->Release();
}

CNetworks::~CNetworks() {
  m_networks.clear();
  if (m_pManager != nullptr) m_pManager->Release();
}

bool CNetworks::IsConnectedToInternet() {
  CNetworks networks;
  if (!networks.m_bManagerCreated) return true;
  VARIANT_BOOL connected = VARIANT_FALSE;
  return networks.m_pManager->get_IsConnectedToInternet(&connected) == S_OK && connected != VARIANT_FALSE;
}
