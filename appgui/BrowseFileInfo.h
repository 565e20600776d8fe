#pragma once
// Browse records: the places the main window's back and forward go
// through (explorer folders, the drive list, the work history, network
// shares, tab views). Reference counted with interlocked operations; a new
// record has the count 0, so whoever keeps it calls AddRef.

#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"

class CFileInfo;
namespace OvOSAL::Net {
class OvNetItem;
}

// The view id of the explorer view's folder places.
constexpr int kBrowseKindExplorer = 2950;

// A counted reference to a media record; null is allowed.
class CFileInfoRef {
 public:
  CFileInfoRef() = default;
  explicit CFileInfoRef(CFileInfo* record) { Assign(record); }
  CFileInfoRef(const CFileInfoRef& other) { Assign(other.m_pRecord); }
  CFileInfoRef& operator=(const CFileInfoRef& other) {
    Assign(other.m_pRecord);
    return *this;
  }
  ~CFileInfoRef() { Assign(nullptr); }
  // Takes a reference on the new record first, then releases the old one.
  CFileInfoRef& operator=(CFileInfo* record) {
    Assign(record);
    return *this;
  }
  CFileInfo* Get() const { return m_pRecord; }

 private:
  void Assign(CFileInfo* record);
  CFileInfo* m_pRecord = nullptr;
};

class CBrowseFileInfo {
 public:
  CBrowseFileInfo() = default;
  virtual ~CBrowseFileInfo();
  CBrowseFileInfo(const CBrowseFileInfo&) = delete;
  CBrowseFileInfo& operator=(const CBrowseFileInfo&) = delete;

  virtual LONG AddRef() = 0;
  // At 0 the record deletes itself.
  virtual LONG Release() = 0;
  virtual int GetKind() const = 0;
  virtual OvOSAL::OvString GetDisplayName() const = 0;
  // Same kind and display names equal ignoring case.
  virtual bool IsSameAs(const CBrowseFileInfo* other) const;
  virtual void SetDisplayName(const wchar_t* name) = 0;

  LONG GetRefCount() const { return m_nRef; }

 protected:
  LONG DoAddRef();
  LONG DoRelease();

  volatile LONG m_nRef = 0;
};

class CBFISimple : public CBrowseFileInfo {
 public:
  // Takes a reference on the record; the path is the record's, the display
  // name stays empty.
  CBFISimple(int kind, CFileInfo* record);
  // The display name follows the path rule (the pseudo paths "DRIVELIST\",
  // "wrkhistlist\" and "UNC_ROOT\" get their names, others the compacted
  // path).
  CBFISimple(int kind, const wchar_t* path);
  ~CBFISimple() override;

  LONG AddRef() override { return DoAddRef(); }
  LONG Release() override { return DoRelease(); }
  int GetKind() const override { return m_nKind; }
  OvOSAL::OvString GetDisplayName() const override { return m_strDisplayName; }
  // Also the paths, equal ignoring case.
  bool IsSameAs(const CBrowseFileInfo* other) const override;
  // More than 128 characters: the first 125 and "..".
  void SetDisplayName(const wchar_t* name) override;

  void SetPath(const wchar_t* path) { m_strPath = path != nullptr ? path : L""; }
  const OvOSAL::OvString& GetPath() const { return m_strPath; }
  // The path's media record, read on first use; null when it cannot be
  // read (the next call tries again).
  CFileInfo* GetFileInfo();

  // The display-name rule of a path; without the network step
  // ("UNC_ROOT\" then gets its compacted path), as AddFolder uses it.
  void ApplyDisplayNameRule(const wchar_t* path, bool withNetworkRoot);

 private:
  OvOSAL::OvString m_strPath;
  int m_nKind;
  OvOSAL::OvString m_strDisplayName;
  CFileInfoRef m_fileInfo;
};

class CBFINetwork : public CBrowseFileInfo {
 public:
  // Takes a reference on the item; the display name is its full network
  // path, cut to 128 characters.
  CBFINetwork(int kind, OvOSAL::Net::OvNetItem* item);
  ~CBFINetwork() override;

  LONG AddRef() override { return DoAddRef(); }
  LONG Release() override { return DoRelease(); }
  int GetKind() const override { return m_nKind; }
  OvOSAL::OvString GetDisplayName() const override { return m_strDisplayName; }
  // Cut to its first 128 characters.
  void SetDisplayName(const wchar_t* name) override;

  OvOSAL::Net::OvNetItem* GetNetItem() const { return m_pItem; }

 private:
  OvOSAL::OvString m_strPath;  // always empty
  OvOSAL::OvString m_strDisplayName;
  int m_nKind;
  OvOSAL::Net::OvNetItem* m_pItem;
};
