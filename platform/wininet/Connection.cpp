// Whether the machine is online, from the network list of platform/mpr.
#include <cstdlib>

#include "platform/mpr/NetworkList.h"
#include "platform/wininet/WinInet.h"

namespace {

// A manager that cannot be created or queried counts as disconnected, so callers have no separate
// error to handle.
DWORD Connectivity() {
  INetworkListManager* manager = nullptr;
  if (NlmCreateNetworkListManager(IID_INetworkListManager, reinterpret_cast<void**>(&manager)) != S_OK || !manager)
    return NLM_CONNECTIVITY_DISCONNECTED;
  NLM_CONNECTIVITY c = NLM_CONNECTIVITY_DISCONNECTED;
  if (manager->GetConnectivity(&c) != S_OK) c = NLM_CONNECTIVITY_DISCONNECTED;
  manager->Release();
  return static_cast<DWORD>(c);
}

// Internet access over either IP family is enough; a connection that reaches only the local
// network is not.
bool Online(DWORD c) { return (c & (NLM_CONNECTIVITY_IPV4_INTERNET | NLM_CONNECTIVITY_IPV6_INTERNET)) != 0; }

// A proxy the environment names, as libcurl takes it for PRECONFIG sessions.
bool ProxyInEnvironment() {
  for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
    const char* v = std::getenv(name);
    // A variable that is set but empty does not count as a proxy.
    if (v && *v) return true;
  }
  return false;
}

}  // namespace

BOOL InternetGetConnectedState(LPDWORD lpdwFlags, DWORD) {
  // Read once, so that the flags and the return value describe the same state. A connection
  // without internet access yields the CONFIGURED flag together with FALSE.
  DWORD c = Connectivity();
  DWORD flags = 0;
  if (Online(c)) {
    flags = INTERNET_CONNECTION_LAN | INTERNET_CONNECTION_CONFIGURED;
    if (ProxyInEnvironment()) flags |= INTERNET_CONNECTION_PROXY;
  } else if (c != NLM_CONNECTIVITY_DISCONNECTED) {
    flags = INTERNET_CONNECTION_CONFIGURED;
  }
  if (lpdwFlags) *lpdwFlags = flags;
  return Online(c) ? TRUE : FALSE;
}

// Nothing is dialled: the call succeeds only if the machine is already online.
BOOL InternetAutodial(DWORD, HWND) {
  if (Online(Connectivity())) return TRUE;
  SetLastError(ERROR_INTERNET_DISCONNECTED);
  return FALSE;
}

BOOL InternetAutodialHangup(DWORD) { return TRUE; }
