/*
 * Answers the WNet calls from the host's mount table and drive mappings, without mounting or
 * unmounting anything. NetworkShares turns network mounts into server and share names,
 * NetworkDrives joins them with drive letters, and the public functions that need them read both
 * anew, so they follow changes on the host. An enumeration is the exception: WNetOpenEnumW gathers
 * its entries once, WNetEnumResourceW hands them out from a cursor, and WNetCloseEnum frees them.
 * Open enumerations and the connections this process made are shared between threads under g_lock.
 */
#include "platform/mpr/WNet.h"

#include <algorithm>
#include <cwctype>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/files/detail/MountTable.h"

using sonvera::win32::Utf8ToWide;
using sonvera::win32::WindowsNamesEqual;

namespace {

// Keeps the return value and GetLastError in agreement; success stores NO_ERROR and so overwrites
// an older code.
DWORD Answer(DWORD code) {
  SetLastError(code);
  return code;
}

// A mount of //srv/a/b on /mnt/x becomes server srv, share a, rest {b} and target /mnt/x.
struct Share {
  std::wstring server;
  std::wstring share;  // first component of the mount source's path
  std::vector<std::wstring> rest;  // the source's deeper components
  std::string target;  // the mount point
};

std::vector<std::wstring> SplitParts(const std::string& text) {
  std::vector<std::wstring> parts;
  size_t i = 0;
  // The last part may have no slash after it; j then falls back to the end and i becomes size + 1,
  // which ends the loop. Empty parts are dropped, so "/a//b/" gives a and b.
  while (i <= text.size()) {
    size_t j = text.find('/', i);
    if (j == std::string::npos) j = text.size();
    if (j > i) parts.push_back(Utf8ToWide(text.substr(i, j - i)));
    i = j + 1;
  }
  return parts;
}

// Server and path parts of a network mount's source ("//srv/a/b",
// "\\srv\a", "srv:/a/b"); false for sources of another form.
bool ParseSource(const std::string& source, std::wstring& server, std::vector<std::wstring>& parts) {
  std::string src = source;
  if (src.rfind("//", 0) == 0 || src.rfind("\\\\", 0) == 0) {
    std::replace(src.begin(), src.end(), '\\', '/');
    src = src.substr(2);
    size_t slash = src.find('/');
    server = Utf8ToWide(src.substr(0, slash));
    parts = slash == std::string::npos ? std::vector<std::wstring>() : SplitParts(src.substr(slash + 1));
  } else if (size_t colon = src.find(":/"); colon != std::string::npos && colon > 0) {
    // The first ":/" separates host from export path: srv:/a/b gives server srv and parts a and b.
    server = Utf8ToWide(src.substr(0, colon));
    parts = SplitParts(src.substr(colon + 1));
  } else {
    return false;
  }
  // A source without a path, such as //srv or srv:/, names no share and is refused, so
  // NetworkShares leaves its mount out.
  return !server.empty() && !parts.empty();
}

// A share mounted in two places appears twice here, so code that lists names has to remove
// duplicates.
std::vector<Share> NetworkShares() {
  std::vector<Share> shares;
  for (const auto& m : sonvera::win32::detail::ReadMountTable()) {
    if (!sonvera::win32::detail::IsNetworkFileSystem(m.fsType)) continue;
    Share s;
    std::vector<std::wstring> parts;
    if (!ParseSource(m.source, s.server, parts)) continue;
    s.share = parts.front();
    s.rest.assign(parts.begin() + 1, parts.end());
    s.target = m.target;
    shares.push_back(std::move(s));
  }
  return shares;
}

std::wstring UncOf(const Share& s) { return L"\\\\" + s.server + L"\\" + s.share; }

// A drive letter mapped onto a network mount, with the UNC path it stands for.
struct NetworkDrive {
  WCHAR letter;
  std::wstring remote;
};

// A drive belongs to the network mount that holds its host root; drives under no such mount are
// left out. With //srv/a/b mounted on /mnt/x and Z: rooted at /mnt/x/docs, remote becomes
// \\srv\a\b\docs: the share, then rest, then the path below the mount.
std::vector<NetworkDrive> NetworkDrives(const std::vector<Share>& shares) {
  std::vector<NetworkDrive> drives;
  for (const auto& d : sonvera::win32::MappedDrives()) {
    const Share* best = nullptr;
    for (const Share& s : shares) {
      const std::string& t = s.target;
      // The character after the prefix must be a slash, or /mnt/xy would count as lying under
      // /mnt/x. A target of / already ends in its slash and is exempt.
      bool under = d.hostRoot == t || (d.hostRoot.size() > t.size() && d.hostRoot.compare(0, t.size(), t) == 0 &&
                                       (t == "/" || d.hostRoot[t.size()] == '/'));
      // With nested mounts the deepest one wins; between equal targets the first in the table is
      // kept.
      if (under && (best == nullptr || t.size() > best->target.size())) best = &s;
    }
    if (best == nullptr) continue;
    std::wstring remote = UncOf(*best);
    for (const auto& part : best->rest) remote += L"\\" + part;
    // Parts below the mount are host file names and go through HostNameToWindows; the parts in
    // rest come from the mount source and are used as they are.
    if (d.hostRoot.size() > best->target.size()) {
      for (const auto& part : SplitParts(d.hostRoot.substr(best->target.size())))
        remote += L"\\" + sonvera::win32::HostNameToWindows(sonvera::win32::WideToUtf8(part));
    }
    drives.push_back({d.letter, remote});
  }
  return drives;
}

// hasLocal tells a missing local name, returned to callers as a null pointer, from an empty one.
struct Entry {
  DWORD scope, type, display, usage;
  std::wstring local, remote, comment, provider;
  bool hasLocal = false;
};

// The handle given to callers is the address of this object. entries stays fixed after opening;
// next counts the entries already delivered.
struct EnumState {
  std::vector<Entry> entries;
  size_t next = 0;
};

// Guards g_enums, g_connections and the cursor inside each open enumeration. A handle is valid
// while its pointer is in g_enums.
std::mutex g_lock;
std::set<EnumState*> g_enums;
// Connections made by this process: remote name, local name ("" for none).
std::vector<std::pair<std::wstring, std::wstring>> g_connections;

Entry ShareEntry(DWORD scope, const std::wstring& remote, const std::wstring& local, bool hasLocal) {
  Entry e{scope, RESOURCETYPE_DISK, RESOURCEDISPLAYTYPE_SHARE, RESOURCEUSAGE_CONNECTABLE, local, remote, L"",
          WNET_PROVIDER_NAME_W};
  e.hasLocal = hasLocal;
  return e;
}

std::wstring DriveName(WCHAR letter) { return std::wstring(1, letter) + L":"; }

// Splits "\\server[\share[\...]]"; false for other texts.
bool SplitUnc(const std::wstring& name, std::wstring& server, std::wstring& share) {
  if (name.size() < 3 || name[0] != L'\\' || name[1] != L'\\') return false;
  std::wstring rest = name.substr(2);
  while (!rest.empty() && rest.back() == L'\\') rest.pop_back();
  size_t slash = rest.find(L'\\');
  server = rest.substr(0, slash);
  share = slash == std::wstring::npos ? L"" : rest.substr(slash + 1);
  // Deeper components are dropped: \\srv\a\b gives share a.
  if (size_t more = share.find(L'\\'); more != std::wstring::npos) share = share.substr(0, more);
  return !server.empty();
}

// Whether "\\server\share" is mounted: NO_ERROR, ERROR_BAD_NETPATH (server
// unknown) or ERROR_BAD_NET_NAME (server known, share not).
DWORD FindShare(const std::vector<Share>& shares, const std::wstring& server, const std::wstring& share) {
  bool serverKnown = false;
  for (const Share& s : shares) {
    if (!WindowsNamesEqual(s.server, server)) continue;
    serverKnown = true;
    // An empty share never matches, so a call with one tests the server alone: ERROR_BAD_NET_NAME
    // then means that the server is known.
    if (!share.empty() && WindowsNamesEqual(s.share, share)) return NO_ERROR;
  }
  return serverKnown ? ERROR_BAD_NET_NAME : ERROR_BAD_NETPATH;
}

bool UsageWanted(DWORD wanted, DWORD usage) {
  // Other usage bits are masked off first, so a request made of those alone counts as 0, which
  // means no filter.
  wanted &= RESOURCEUSAGE_CONNECTABLE | RESOURCEUSAGE_CONTAINER;
  return wanted == 0 || (wanted & usage) != 0;
}

// Lists the level below start in a fixed tree: null gives the provider, the provider gives the
// workgroup, the workgroup gives the servers, and a server gives its shares. Without a usable
// network mount the answer is ERROR_NO_NETWORK, whatever start is.
DWORD GlobalEntries(DWORD type, DWORD usage, const NETRESOURCEW* start, std::vector<Entry>& out) {
  const std::vector<Share> shares = NetworkShares();
  if (shares.empty()) return ERROR_NO_NETWORK;
  auto container = [&](DWORD display, const std::wstring& remote) {
    Entry e{RESOURCE_GLOBALNET, RESOURCETYPE_ANY, display, RESOURCEUSAGE_CONTAINER, L"", remote, L"",
            WNET_PROVIDER_NAME_W};
    if (UsageWanted(usage, e.usage)) out.push_back(e);
  };
  std::vector<std::wstring> servers;
  for (const Share& s : shares) {
    if (std::none_of(servers.begin(), servers.end(), [&](const std::wstring& x) { return WindowsNamesEqual(x, s.server); }))
      servers.push_back(s.server);
  }
  const std::wstring remote = start && start->lpRemoteName ? start->lpRemoteName : L"";
  std::wstring server, share;
  if (start == nullptr) {
    container(RESOURCEDISPLAYTYPE_NETWORK, WNET_PROVIDER_NAME_W);
  } else if (start->dwDisplayType == RESOURCEDISPLAYTYPE_NETWORK || WindowsNamesEqual(remote, WNET_PROVIDER_NAME_W)) {
    container(RESOURCEDISPLAYTYPE_DOMAIN, WNET_WORKGROUP_NAME_W);
  } else if (start->dwDisplayType == RESOURCEDISPLAYTYPE_DOMAIN || WindowsNamesEqual(remote, WNET_WORKGROUP_NAME_W)) {
    // The display type alone can lead here, so a domain with another name still has to be refused.
    if (!WindowsNamesEqual(remote, WNET_WORKGROUP_NAME_W)) return ERROR_BAD_NETPATH;
    for (const auto& s : servers) container(RESOURCEDISPLAYTYPE_SERVER, L"\\\\" + s);
  } else if (SplitUnc(remote, server, share)) {
    // Shares are the leaves of the tree. This test comes before the server lookup, so an unknown
    // server with a share also answers ERROR_NOT_CONTAINER.
    if (!share.empty()) return ERROR_NOT_CONTAINER;
    DWORD found = FindShare(shares, server, L"");
    if (found == ERROR_BAD_NETPATH) return found;
    if (type == RESOURCETYPE_PRINT) return NO_ERROR;  // no printer shares exist here
    std::vector<std::wstring> seen;
    for (const Share& s : shares) {
      if (!WindowsNamesEqual(s.server, server)) continue;
      if (std::any_of(seen.begin(), seen.end(), [&](const std::wstring& x) { return WindowsNamesEqual(x, s.share); }))
        continue;
      seen.push_back(s.share);
      Entry e = ShareEntry(RESOURCE_GLOBALNET, L"\\\\" + server + L"\\" + s.share, L"", false);
      if (UsageWanted(usage, e.usage)) out.push_back(e);
    }
  } else {
    return ERROR_BAD_NETPATH;
  }
  return NO_ERROR;
}

void CopyName(LPCWSTR text, std::wstring& out) { out = text ? text : L""; }

}  // namespace

DWORD WNetOpenEnumW(DWORD dwScope, DWORD dwType, DWORD dwUsage, LPNETRESOURCEW lpNetResource, HANDLE* lphEnum) {
  if (lphEnum == nullptr) return Answer(ERROR_INVALID_ADDRESS);
  *lphEnum = nullptr;
  if (dwType != RESOURCETYPE_ANY && dwType != RESOURCETYPE_DISK && dwType != RESOURCETYPE_PRINT)
    return Answer(ERROR_INVALID_PARAMETER);
  // Owned by this function until it is in g_enums; errors inside the switch set result and break,
  // so that the one delete below it frees the state.
  auto state = new EnumState();
  DWORD result = NO_ERROR;
  switch (dwScope) {
    case RESOURCE_CONNECTED:
    case RESOURCE_REMEMBERED: {
      if (lpNetResource != nullptr) {
        result = ERROR_INVALID_PARAMETER;
        break;
      }
      // This is success with an empty list: the first WNetEnumResourceW call then answers
      // ERROR_NO_MORE_ITEMS.
      if (dwType == RESOURCETYPE_PRINT) break;
      const auto shares = NetworkShares();
      for (const auto& d : NetworkDrives(shares)) state->entries.push_back(ShareEntry(dwScope, d.remote, DriveName(d.letter), true));
      // Mapped drives appear in both scopes, while connections without a letter live in this
      // process's memory and are listed as connected, not as remembered.
      if (dwScope == RESOURCE_CONNECTED) {
        std::lock_guard<std::mutex> hold(g_lock);
        for (const auto& c : g_connections) {
          if (c.second.empty()) state->entries.push_back(ShareEntry(dwScope, c.first, L"", false));
        }
      }
      break;
    }
    case RESOURCE_GLOBALNET:
      result = GlobalEntries(dwType, dwUsage, lpNetResource, state->entries);
      break;
    case RESOURCE_CONTEXT: {
      // Starting from the workgroup makes this scope list its servers; the caller's lpNetResource
      // plays no part.
      NETRESOURCEW workgroup{};
      workgroup.dwDisplayType = RESOURCEDISPLAYTYPE_DOMAIN;
      workgroup.lpRemoteName = const_cast<LPWSTR>(WNET_WORKGROUP_NAME_W);
      result = GlobalEntries(dwType, dwUsage, &workgroup, state->entries);
      break;
    }
    case RESOURCE_RECENT:
      break;  // nothing recent is kept
    default:
      result = ERROR_INVALID_PARAMETER;
  }
  if (result != NO_ERROR) {
    delete state;
    return Answer(result);
  }
  {
    std::lock_guard<std::mutex> hold(g_lock);
    g_enums.insert(state);
  }
  *lphEnum = static_cast<HANDLE>(state);
  return Answer(NO_ERROR);
}

DWORD WNetEnumResourceW(HANDLE hEnum, LPDWORD lpcCount, LPVOID lpBuffer, LPDWORD lpBufferSize) {
  if (lpcCount == nullptr || lpBufferSize == nullptr) return Answer(ERROR_INVALID_ADDRESS);
  // Held for the whole call, so that another thread can't close the enumeration while its entries
  // are copied, and two readers can't be given the same items.
  std::lock_guard<std::mutex> hold(g_lock);
  auto* state = static_cast<EnumState*>(hEnum);
  // The pointer is looked up before it is dereferenced, so a closed or foreign handle gets an
  // error instead of a read through it.
  if (g_enums.count(state) == 0) return Answer(ERROR_INVALID_HANDLE);
  if (state->next >= state->entries.size()) {
    *lpcCount = 0;
    return Answer(ERROR_NO_MORE_ITEMS);
  }
  auto textBytes = [](const Entry& e) {
    // Sizes include terminators: Z: takes 3 characters, \\srv\a takes 8 and an empty comment 1.
    // The sum must cover the same texts that place copies below.
    size_t bytes = (e.remote.size() + 1 + e.comment.size() + 1 + e.provider.size() + 1) * sizeof(WCHAR);
    if (e.hasLocal) bytes += (e.local.size() + 1) * sizeof(WCHAR);
    return bytes;
  };
  // A null buffer has no capacity, so the call ends in ERROR_MORE_DATA with the needed size.
  const size_t capacity = lpBuffer ? *lpBufferSize : 0;
  // A requested count of 0 is treated like 0xFFFFFFFF: as many entries as fit.
  const DWORD wanted = *lpcCount == 0 ? 0xFFFFFFFFu : *lpcCount;
  size_t used = 0, count = 0;
  // Settles how many whole entries fit before anything is written. Three entries of 200 bytes each
  // in a 500-byte buffer give a count of 2, and the third waits for the next call.
  while (state->next + count < state->entries.size() && count < wanted) {
    size_t need = sizeof(NETRESOURCEW) + textBytes(state->entries[state->next + count]);
    if (used + need > capacity) break;
    used += need;
    ++count;
  }
  // Not even the next entry fits. The size reported is for that entry alone, and the cursor stays
  // put, so a retry with a larger buffer starts with the same one.
  if (count == 0) {
    *lpBufferSize = static_cast<DWORD>(sizeof(NETRESOURCEW) + textBytes(state->entries[state->next]));
    return Answer(ERROR_MORE_DATA);
  }
  // Records first, their texts packed from the end of the buffer down.
  BYTE* base = static_cast<BYTE*>(lpBuffer);
  size_t top = capacity;
  auto place = [&](const std::wstring& text) {
    size_t bytes = (text.size() + 1) * sizeof(WCHAR);
    top -= bytes;
    top -= top % alignof(WCHAR);
    auto* dst = reinterpret_cast<WCHAR*>(base + top);
    std::memcpy(dst, text.c_str(), bytes);
    return dst;
  };
  auto* records = static_cast<NETRESOURCEW*>(lpBuffer);
  for (size_t i = 0; i < count; ++i) {
    const Entry& e = state->entries[state->next + i];
    NETRESOURCEW r{};
    r.dwScope = e.scope;
    r.dwType = e.type;
    r.dwDisplayType = e.display;
    r.dwUsage = e.usage;
    // The text pointers lead into the caller's buffer and hold as long as it is neither moved nor
    // freed.
    r.lpLocalName = e.hasLocal ? place(e.local) : nullptr;
    r.lpRemoteName = place(e.remote);
    r.lpComment = place(e.comment);
    r.lpProvider = place(e.provider);
    records[i] = r;
  }
  state->next += count;
  *lpcCount = static_cast<DWORD>(count);
  return Answer(NO_ERROR);
}

DWORD WNetCloseEnum(HANDLE hEnum) {
  std::lock_guard<std::mutex> hold(g_lock);
  auto* state = static_cast<EnumState*>(hEnum);
  // erase tells whether the handle was open, so closing it a second time answers
  // ERROR_INVALID_HANDLE instead of deleting again.
  if (g_enums.erase(state) == 0) return Answer(ERROR_INVALID_HANDLE);
  delete state;
  return Answer(NO_ERROR);
}

// Connecting succeeds for a share that is already in the mount table. The checks run from type and
// name form to server, share and path, so the code returned belongs to the first one that fails.
DWORD WNetAddConnection3W(HWND /*hwndOwner*/, LPNETRESOURCEW lpNetResource, LPCWSTR /*lpPassword*/,
                          LPCWSTR /*lpUserName*/, DWORD /*dwFlags*/) {
  if (lpNetResource == nullptr) return Answer(ERROR_INVALID_ADDRESS);
  if (lpNetResource->dwType != RESOURCETYPE_DISK && lpNetResource->dwType != RESOURCETYPE_ANY)
    return Answer(lpNetResource->dwType == RESOURCETYPE_PRINT ? ERROR_BAD_NET_NAME : ERROR_BAD_DEV_TYPE);
  std::wstring remote, local, server, share;
  CopyName(lpNetResource->lpRemoteName, remote);
  CopyName(lpNetResource->lpLocalName, local);
  while (remote.size() > 2 && remote.back() == L'\\') remote.pop_back();
  // \\srv alone names a server, which can't be connected to.
  if (!SplitUnc(remote, server, share) || share.empty()) return Answer(ERROR_BAD_NET_NAME);
  const auto shares = NetworkShares();
  if (shares.empty()) return Answer(ERROR_NO_NETWORK);
  if (DWORD found = FindShare(shares, server, share); found != NO_ERROR) return Answer(found);
  // The path below the share must exist on the mount as well.
  std::string host;
  if (!sonvera::win32::MapToHostPath(remote, sonvera::win32::MapPurpose::Existing, host)) return Answer(ERROR_BAD_NETPATH);
  if (!local.empty()) {
    if (local.size() != 2 || local[1] != L':' || !iswalpha(local[0])) return Answer(ERROR_BAD_DEVICE);
    const WCHAR letter = static_cast<WCHAR>(towupper(local[0]));
    // A letter already mapped to this remote counts as connected. Nothing is recorded for it, so
    // cancelling by that letter answers ERROR_NOT_CONNECTED.
    for (const auto& d : NetworkDrives(shares)) {
      if (d.letter != letter) continue;
      return Answer(WindowsNamesEqual(d.remote, remote) ? NO_ERROR : ERROR_ALREADY_ASSIGNED);
    }
    std::string root;
    // The letter is taken by a drive that does not lie on a network mount.
    if (sonvera::win32::HostRootOfDrive(letter, root)) return Answer(ERROR_ALREADY_ASSIGNED);
    // A new drive mapping would need the file layer's drive table changed.
    return Answer(ERROR_NO_NET_OR_BAD_PATH);
  }
  std::lock_guard<std::mutex> hold(g_lock);
  // Connecting to the same name again succeeds without a second entry, so one cancel undoes it.
  for (const auto& c : g_connections) {
    if (c.second.empty() && WindowsNamesEqual(c.first, remote)) return Answer(NO_ERROR);
  }
  g_connections.emplace_back(remote, L"");
  return Answer(NO_ERROR);
}

DWORD WNetAddConnection2W(LPNETRESOURCEW lpNetResource, LPCWSTR lpPassword, LPCWSTR lpUserName, DWORD dwFlags) {
  return WNetAddConnection3W(nullptr, lpNetResource, lpPassword, lpUserName, dwFlags);
}

DWORD WNetCancelConnection2W(LPCWSTR lpName, DWORD /*dwFlags*/, BOOL /*fForce*/) {
  if (lpName == nullptr) return Answer(ERROR_INVALID_ADDRESS);
  std::wstring name = lpName;
  while (name.size() > 2 && name.back() == L'\\') name.pop_back();
  std::lock_guard<std::mutex> hold(g_lock);
  for (auto it = g_connections.begin(); it != g_connections.end(); ++it) {
    if (WindowsNamesEqual(it->first, name) || (!it->second.empty() && WindowsNamesEqual(it->second, name))) {
      g_connections.erase(it);
      return Answer(NO_ERROR);
    }
  }
  // Mounts and drive mappings are the system's; they are not undone here.
  return Answer(ERROR_NOT_CONNECTED);
}

DWORD WNetGetConnectionW(LPCWSTR lpLocalName, LPWSTR lpRemoteName, LPDWORD lpnLength) {
  if (lpLocalName == nullptr || lpnLength == nullptr) return Answer(ERROR_INVALID_ADDRESS);
  std::wstring local = lpLocalName;
  if (local.size() != 2 || local[1] != L':' || !iswalpha(local[0])) return Answer(ERROR_BAD_DEVICE);
  const WCHAR letter = static_cast<WCHAR>(towupper(local[0]));
  // NetworkDrive holds its own strings, so the temporary share list may be gone before the loop
  // body runs.
  for (const auto& d : NetworkDrives(NetworkShares())) {
    if (d.letter != letter) continue;
    // Counted in characters with the terminator: \\srv\a needs 8. A null buffer or a smaller
    // length gets this number back.
    const DWORD need = static_cast<DWORD>(d.remote.size() + 1);
    if (lpRemoteName == nullptr || *lpnLength < need) {
      *lpnLength = need;
      return Answer(ERROR_MORE_DATA);
    }
    std::memcpy(lpRemoteName, d.remote.c_str(), need * sizeof(WCHAR));
    return Answer(NO_ERROR);
  }
  std::string root;
  // An existing drive that is not on a network mount is ERROR_NOT_CONNECTED; a letter with no
  // drive at all is ERROR_BAD_DEVICE.
  return Answer(sonvera::win32::HostRootOfDrive(letter, root) ? ERROR_NOT_CONNECTED : ERROR_BAD_DEVICE);
}

DWORD WNetGetNetworkInformationW(LPCWSTR lpProvider, LPNETINFOSTRUCT lpNetInfoStruct) {
  if (lpProvider == nullptr || lpNetInfoStruct == nullptr) return Answer(ERROR_INVALID_ADDRESS);
  // The caller has to fill in cbStructure beforehand; a larger value is accepted, and the size
  // actually filled is returned in it.
  if (lpNetInfoStruct->cbStructure < sizeof(NETINFOSTRUCT)) return Answer(ERROR_INVALID_PARAMETER);
  if (!WindowsNamesEqual(lpProvider, WNET_PROVIDER_NAME_W)) return Answer(ERROR_BAD_PROVIDER);
  NETINFOSTRUCT info{};
  info.cbStructure = sizeof(NETINFOSTRUCT);
  info.dwProviderVersion = 0x00050001u;
  // A missing network is reported in dwStatus, while the call itself still returns NO_ERROR.
  info.dwStatus = NetworkShares().empty() ? ERROR_NO_NETWORK : NO_ERROR;
  // wNetType is a WORD and takes the upper 16 bits of the constant.
  info.wNetType = static_cast<WORD>(WNNC_NET_LANMAN >> 16);
  *lpNetInfoStruct = info;
  return Answer(NO_ERROR);
}
