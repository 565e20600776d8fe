#include "foundation/OvNetItem.h"

#include <mutex>
#include <typeinfo>
#include <vector>

#include "platform/win32/kernel/Interlocked.h"

namespace OvOSAL::Net {

namespace {

constexpr DWORD kBufferSize = 16384;
// A single record larger than this ends a listing instead of growing on.
constexpr DWORD kLargestRecord = 1u << 20;

bool SameClass(const OvNetItem* a, const OvNetItem* b) { return b != nullptr && typeid(*a) == typeid(*b); }

}  // namespace

// ---- OvNetItem ----

OvNetItem::OvNetItem() : m_resource(), m_pParent(nullptr), m_nRef(0) {}

OvNetItem::OvNetItem(const OvNetItem& other)
    : m_resource(other.m_resource),
      m_strProvider(other.m_strProvider),
      m_strLocalName(other.m_strLocalName),
      m_strRemoteName(other.m_strRemoteName),
      m_pParent(nullptr),
      m_nRef(0) {
  SetParent(other.m_pParent);
}

OvNetItem::~OvNetItem() {
  if (m_pParent != nullptr) m_pParent->Release();
  m_pParent = nullptr;
}

LONG OvNetItem::AddRef() { return InterlockedIncrement(&m_nRef); }

LONG OvNetItem::Release() {
  LONG left = InterlockedDecrement(&m_nRef);
  if (left == 0) delete this;
  return left;
}

bool OvNetItem::NamesEqual(const OvNetItem& other) const {
  return m_strProvider.CompareNoCase(other.m_strProvider) == 0 &&
         m_strLocalName.CompareNoCase(other.m_strLocalName) == 0 &&
         m_strRemoteName.CompareNoCase(other.m_strRemoteName) == 0;
}

bool OvNetItem::IsEqual(const OvNetItem* other) const { return other != nullptr && NamesEqual(*other); }

OvString OvNetItem::GetFullName() const {
  OvString name = m_pParent ? m_pParent->GetFullName() : OvString();
  name += L"\\";
  name += m_strRemoteName;
  return name;
}

void OvNetItem::SetResource(const NETRESOURCEW& record) {
  m_resource = record;
  m_strProvider = record.lpProvider ? record.lpProvider : L"";
  m_strLocalName = record.lpLocalName ? record.lpLocalName : L"";
  m_strRemoteName = record.lpRemoteName ? record.lpRemoteName : L"";
  // The record's texts live in an enumeration buffer that is gone soon.
  m_resource.lpProvider = m_resource.lpLocalName = m_resource.lpRemoteName = m_resource.lpComment = nullptr;
}

void OvNetItem::SetParent(OvNetItem* parent) {
  if (parent != nullptr) parent->AddRef();
  if (m_pParent != nullptr) m_pParent->Release();
  m_pParent = parent;
}

NETRESOURCEW OvNetItem::StartRecord() const {
  NETRESOURCEW start = m_resource;
  start.lpLocalName = const_cast<LPWSTR>(static_cast<const wchar_t*>(m_strLocalName));
  start.lpRemoteName = const_cast<LPWSTR>(static_cast<const wchar_t*>(m_strRemoteName));
  start.lpProvider = const_cast<LPWSTR>(static_cast<const wchar_t*>(m_strProvider));
  start.lpComment = nullptr;
  return start;
}

// ---- OvNetItemContainer ----

OvNetItemContainer::~OvNetItemContainer() { Clear(); }

void OvNetItemContainer::Clear() {
  std::list<OvNetItem*> children;
  children.swap(*this);
  for (OvNetItem* child : children) child->Release();
}

bool OvNetItemContainer::EnsureEnumerated() {
  if (!m_bListed) m_bListed = Enumerate();
  return m_bListed;
}

template <class Make>
bool OvNetItemContainer::ListLevel(OvNetItem& self, DWORD type, const NETRESOURCEW* start, Make make) {
  Clear();
  std::vector<BYTE> buffer(kBufferSize);
  HANDLE h = nullptr;
  NETRESOURCEW record;
  if (start != nullptr) record = *start;
  if (WNetOpenEnumW(RESOURCE_GLOBALNET, type, 0, start ? &record : nullptr, &h) != NO_ERROR) return false;
  for (;;) {
    std::fill(buffer.begin(), buffer.end(), 0);
    DWORD count = 0xFFFFFFFFu;
    DWORD size = static_cast<DWORD>(buffer.size());
    const DWORD result = WNetEnumResourceW(h, &count, buffer.data(), &size);
    if (result == ERROR_MORE_DATA && size > buffer.size() && size <= kLargestRecord) {
      buffer.resize(size);  // one record larger than the buffer: grow once for it
      continue;
    }
    if (result != NO_ERROR) break;  // ERROR_NO_MORE_ITEMS, or a failure: the children so far stay
    const auto* records = reinterpret_cast<const NETRESOURCEW*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
      OvNetItem* child = make(records[i]);
      if (child == nullptr) continue;
      child->AddRef();  // the list's
      child->SetResource(records[i]);
      child->SetParent(&self);
      push_back(child);
    }
  }
  WNetCloseEnum(h);
  m_bListed = true;
  return true;
}

// ---- the levels ----

OvNetItem* OvNetworkRoot::Clone() const {
  auto* copy = new OvNetworkRoot(*this);
  for (OvNetItem* child : *this) {
    child->AddRef();
    copy->push_back(child);
  }
  copy->m_bListed = m_bListed;
  return copy;
}

bool OvNetworkRoot::IsEqual(const OvNetItem* other) const { return SameClass(this, other); }

bool OvNetworkRoot::Enumerate() {
  return ListLevel(*this, RESOURCETYPE_ANY, nullptr, [](const NETRESOURCEW& r) -> OvNetItem* {
    if (!(r.dwUsage & RESOURCEUSAGE_CONTAINER) || r.lpProvider == nullptr) return nullptr;
    NETINFOSTRUCT info{};
    info.cbStructure = sizeof info;
    if (WNetGetNetworkInformationW(r.lpProvider, &info) != NO_ERROR) return nullptr;
    // The Microsoft network and LAN Manager providers only.
    if (info.wNetType != 1 && info.wNetType != 2) return nullptr;
    return new OvNetworkNet();
  });
}

OvNetItem* OvNetworkNet::Clone() const { return new OvNetworkNet(*this); }

bool OvNetworkNet::IsEqual(const OvNetItem* other) const { return SameClass(this, other) && NamesEqual(*other); }

bool OvNetworkNet::Enumerate() {
  NETRESOURCEW start = StartRecord();
  return ListLevel(*this, RESOURCETYPE_ANY, &start, [](const NETRESOURCEW& r) -> OvNetItem* {
    return (r.dwUsage & RESOURCEUSAGE_CONTAINER) ? new OvNetDomain() : nullptr;
  });
}

OvNetItem* OvNetDomain::Clone() const { return new OvNetDomain(*this); }

bool OvNetDomain::IsEqual(const OvNetItem* other) const { return SameClass(this, other) && NamesEqual(*other); }

bool OvNetDomain::Enumerate() {
  NETRESOURCEW start = StartRecord();
  return ListLevel(*this, RESOURCETYPE_ANY, &start, [](const NETRESOURCEW& r) -> OvNetItem* {
    if (!(r.dwUsage & RESOURCEUSAGE_CONTAINER)) return nullptr;
    auto* server = new OvNetServer();
    server->SetPath(OvPath(r.lpRemoteName ? r.lpRemoteName : L""));
    return server;
  });
}

OvNetItem* OvNetServer::Clone() const { return new OvNetServer(*this); }

bool OvNetServer::IsEqual(const OvNetItem* other) const {
  return SameClass(this, other) && m_path == static_cast<const OvNetServer*>(other)->m_path;
}

bool OvNetServer::Enumerate() {
  NETRESOURCEW start = StartRecord();
  return ListLevel(*this, RESOURCETYPE_DISK, &start, [](const NETRESOURCEW& r) -> OvNetItem* {
    if (!(r.dwUsage & RESOURCEUSAGE_CONNECTABLE)) return nullptr;
    // Printers and other non-disk resources never appear below a server.
    if (r.dwType != RESOURCETYPE_DISK) return nullptr;
    OvString path = r.lpRemoteName ? r.lpRemoteName : L"";
    if (!path.EndsWith(L"\\")) path += L"\\";
    auto* share = new OvNetShare();
    share->SetPath(OvPath(path));
    return share;
  });
}

OvNetItem* OvNetShare::Clone() const { return new OvNetShare(*this); }

bool OvNetShare::IsEqual(const OvNetItem* other) const {
  return SameClass(this, other) && m_path == static_cast<const OvNetShare*>(other)->m_path;
}

// ---- the holder ----

namespace {
std::mutex g_holderLock;
OvNetworkRootHolder* g_holder = nullptr;
}  // namespace

bool OvNetworkRootHolder::GetRoot(OvNetworkRoot*& root) {
  std::lock_guard<std::mutex> hold(g_holderLock);
  if (g_holder == nullptr) g_holder = new OvNetworkRootHolder();
  if (g_holder->m_pRoot == nullptr) {
    g_holder->m_pRoot = new OvNetworkRoot();
    g_holder->m_pRoot->AddRef();  // the holder's
  }
  root = g_holder->m_pRoot;
  root->AddRef();
  return true;
}

void OvNetworkRootHolder::Destroy() {
  std::lock_guard<std::mutex> hold(g_holderLock);
  if (g_holder == nullptr) return;
  if (g_holder->m_pRoot != nullptr) g_holder->m_pRoot->Release();
  delete g_holder;
  g_holder = nullptr;
}

}  // namespace OvOSAL::Net
