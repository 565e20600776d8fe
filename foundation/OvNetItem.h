#pragma once
// The network tree: reference-counted items mirroring the network
// neighbourhood as the multiple-provider router reports it (root →
// providers → domains/workgroups → servers → disk shares). Each level is
// listed on demand, once, until a caller refreshes it with Enumerate.
//
// Counting: a list holds one reference to each child, each child one to its
// parent, every caller that keeps an item its own. The tree takes no lock:
// counts change atomically, but one container is listed by one thread at a
// time.

#include <list>

#include "foundation/OvPath.h"
#include "foundation/OvString.h"
#include "platform/mpr/WNet.h"

namespace OvOSAL::Net {

class OvNetItem {
 public:
  OvNetItem();
  // A new item of the same class: same resource data, texts, path and
  // parent (counted), count 0. A root's clone shares its children.
  virtual OvNetItem* Clone() const = 0;
  virtual bool IsEqual(const OvNetItem* other) const;
  virtual LONG AddRef();
  // At 0 the item destroys itself.
  virtual LONG Release();
  virtual ~OvNetItem();

  OvString GetRemoteName() const { return m_strRemoteName; }
  OvNetItem* GetParent() const { return m_pParent; }  // not counted for the caller
  // The parent's full name (empty for the root), "\", the remote name.
  OvString GetFullName() const;
  const OvString& GetProvider() const { return m_strProvider; }
  const OvString& GetLocalName() const { return m_strLocalName; }
  DWORD GetUsage() const { return m_resource.dwUsage; }
  DWORD GetDisplayType() const { return m_resource.dwDisplayType; }

  // Takes the record's eight fields and its three texts (not the comment).
  void SetResource(const NETRESOURCEW& record);
  // Counts the new parent, releases the old one.
  void SetParent(OvNetItem* parent);

 protected:
  OvNetItem(const OvNetItem& other);  // for Clone: data, texts, parent; count 0
  OvNetItem& operator=(const OvNetItem&) = delete;
  bool NamesEqual(const OvNetItem& other) const;
  // The item's record pointing at its own texts, for WNetOpenEnumW.
  NETRESOURCEW StartRecord() const;

  NETRESOURCEW m_resource;  // texts copied below; the pointers are cleared
  OvString m_strProvider;
  OvString m_strLocalName;
  OvString m_strRemoteName;
  OvNetItem* m_pParent;
  volatile LONG m_nRef;
};

class OvNetItemContainer : public std::list<OvNetItem*> {
 public:
  OvNetItemContainer() = default;
  virtual ~OvNetItemContainer();
  // Lists the children afresh; true when the enumeration could be opened.
  virtual bool Enumerate() = 0;
  // Lists once: a level that could not be opened stays unlisted.
  virtual bool EnsureEnumerated();
  virtual LONG AddRef() = 0;
  virtual LONG Release() = 0;
  // Releases every child and empties the list.
  void Clear();
  bool IsListed() const { return m_bListed; }

 protected:
  OvNetItemContainer(const OvNetItemContainer&) = delete;
  // One level through WNetOpenEnumW / WNetEnumResourceW; `make` answers the
  // child for a record, or null to skip it.
  template <class Make>
  bool ListLevel(OvNetItem& self, DWORD type, const NETRESOURCEW* start, Make make);

  bool m_bListed = false;
};

class OvNetworkRoot : public OvNetItem, public OvNetItemContainer {
 public:
  OvNetworkRoot() = default;
  OvNetItem* Clone() const override;
  bool IsEqual(const OvNetItem* other) const override;
  bool Enumerate() override;
  LONG AddRef() override { return OvNetItem::AddRef(); }
  LONG Release() override { return OvNetItem::Release(); }

 private:
  // For Clone: the item's data and parent; the copy starts unlisted.
  OvNetworkRoot(const OvNetworkRoot& other) : OvNetItem(other), OvNetItemContainer() {}
};

class OvNetworkNet : public OvNetItem, public OvNetItemContainer {
 public:
  OvNetworkNet() = default;
  OvNetItem* Clone() const override;
  bool IsEqual(const OvNetItem* other) const override;
  bool Enumerate() override;
  LONG AddRef() override { return OvNetItem::AddRef(); }
  LONG Release() override { return OvNetItem::Release(); }

 private:
  // For Clone: the item's data and parent; the copy starts unlisted.
  OvNetworkNet(const OvNetworkNet& other) : OvNetItem(other), OvNetItemContainer() {}
};

class OvNetDomain : public OvNetItem, public OvNetItemContainer {
 public:
  OvNetDomain() = default;
  OvNetItem* Clone() const override;
  bool IsEqual(const OvNetItem* other) const override;
  bool Enumerate() override;
  LONG AddRef() override { return OvNetItem::AddRef(); }
  LONG Release() override { return OvNetItem::Release(); }

 private:
  // For Clone: the item's data and parent; the copy starts unlisted.
  OvNetDomain(const OvNetDomain& other) : OvNetItem(other), OvNetItemContainer() {}
};

class OvNetServer : public OvNetItem, public OvNetItemContainer {
 public:
  OvNetServer() = default;
  OvNetItem* Clone() const override;
  bool IsEqual(const OvNetItem* other) const override;
  bool Enumerate() override;
  LONG AddRef() override { return OvNetItem::AddRef(); }
  LONG Release() override { return OvNetItem::Release(); }
  void SetPath(const OvPath& path) { m_path = path; }
  const OvPath& GetPath() const { return m_path; }

 private:
  // For Clone: the item's data, parent and path; the copy starts unlisted.
  OvNetServer(const OvNetServer& other) : OvNetItem(other), OvNetItemContainer(), m_path(other.m_path) {}
  OvPath m_path;
};

class OvNetShare : public OvNetItem {
 public:
  OvNetShare() = default;
  OvNetItem* Clone() const override;
  bool IsEqual(const OvNetItem* other) const override;
  // The share's remote name as a folder path, ending in "\".
  OvPath GetPath() const { return m_path; }
  void SetPath(const OvPath& path) { m_path = path; }

 private:
  OvNetShare(const OvNetShare& other) = default;  // for Clone
  OvPath m_path;
};

// One per process, made on first use; holds one reference to the root.
class OvNetworkRootHolder {
 public:
  // Makes the root on the first call; the caller gets a reference of its
  // own and releases it.
  static bool GetRoot(OvNetworkRoot*& root);
  // Releases the holder's reference; the next request makes a new root.
  static void Destroy();

 private:
  OvNetworkRoot* m_pRoot = nullptr;
};

}  // namespace OvOSAL::Net
