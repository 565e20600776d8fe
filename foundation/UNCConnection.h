#pragma once
// Stored network shares and remembered mapped drives, and the connections
// the file-list views re-establish when a network folder refuses them.
//
// The store is "UNCPath.ini" in the user's configuration folder:
//   [Common] Count=<n>
//   [path<i>] UNCShare=<stored form>  User=<stored form>  PassProtected=<…>
// The share path and the user name keep the scrambled stored form of the
// program (Base64 of the CCodeCrypt-scrambled UTF-16LE text). Passwords are
// not kept in a reversible scramble: "PassProtected" holds the Base64 of a
// CryptProtectData blob (sealed for the current user). A "Pass" value of
// the older scrambled form is still read, once: the manager then writes the
// file again at once with the password protected and "Pass" removed. The
// file is written owner-only (0600).
//
// Where the Parts use the configuration layer's ini file and path classes,
// this uses a small ini document (detail/IniText.h) and OvPath; the
// owner window comes from the window layer (SetUncOwnerWindowSource).

#include <list>

#include "foundation/ListenerAccu.h"
#include "foundation/OvPath.h"
#include "foundation/OvString.h"
#include "foundation/Singleton.h"

namespace OvOSAL::detail {
class IniText;
}

// The application thread's main window, for connections made with an
// owner window; set by the window layer (null until then: no owner).
void SetUncOwnerWindowSource(HWND (*source)());

class CUNCServerConnection {
 public:
  CUNCServerConnection();
  CUNCServerConnection(const CUNCServerConnection& other);
  CUNCServerConnection& operator=(const CUNCServerConnection& other);
  virtual ~CUNCServerConnection();

  // WNetAddConnection3W for the share path (trailing "\" removed, at most
  // 259 characters), with the password and user texts (empty ones too).
  // Connected on 0 and ERROR_DEVICE_ALREADY_REMEMBERED.
  virtual bool Connect(bool withOwnerWindow);
  // WNetCancelConnection2W of the share path; clears `connected` on success.
  virtual bool Disconnect();

  bool IsSamePath(const CUNCServerConnection& other) const;
  bool IsUserEmpty() const { return m_strUser.IsEmpty(); }

  // Reads "UNCShare", "User" and the password (protected form, else the
  // older scrambled "Pass"); `migrated` is set when the older form was used.
  void LoadFromIni(OvOSAL::detail::IniText& ini, const wchar_t* section, bool* migrated = nullptr);
  // False when the password could not be protected (then no password is
  // written for the entry).
  bool SaveToIni(OvOSAL::detail::IniText& ini, const wchar_t* section) const;

  // The program's stored form of a text (empty for an empty text or a
  // failing scramble) and back (empty for anything that does not decode).
  static OvOSAL::OvString EncodeText(const OvOSAL::OvString& text);
  static OvOSAL::OvString DecodeText(const OvOSAL::OvString& stored);
  // The protected form of a secret: Base64 of a CryptProtectData blob for
  // the current user; empty for an empty text. `ok` false when sealing or
  // opening fails.
  static OvOSAL::OvString ProtectText(const OvOSAL::OvString& text, bool* ok = nullptr);
  static OvOSAL::OvString UnprotectText(const OvOSAL::OvString& stored, bool* ok = nullptr);

  OvOSAL::OvPath m_sharePath;
  OvOSAL::OvString m_strUser;
  OvOSAL::OvString m_strPassword;
  bool m_bConnected;
  int m_nIndex;
};

class CUNCMappedDriveConnection : public CUNCServerConnection {
 public:
  CUNCMappedDriveConnection() = default;
  // Connects the drive letter again: local name = the drive path's root
  // without "\"; empty user or password are passed as null.
  bool Connect(bool withOwnerWindow) override;

  OvOSAL::OvPath m_drivePath;
};

class IUNCConnectionMgr {
 public:
  virtual void OnShareAdded(const CUNCServerConnection& share) = 0;
  virtual void OnShareRemoved(const CUNCServerConnection& share) = 0;

 protected:
  virtual ~IUNCConnectionMgr() = default;
};

class CUNCConnectionMgr : public CSingleton<CUNCConnectionMgr>, public CListenerAccu<IUNCConnectionMgr> {
 public:
  CUNCConnectionMgr();
  ~CUNCConnectionMgr() override;

  void Load();
  void Save();
  bool FindStoredShare(const OvOSAL::OvPath& path, CUNCServerConnection& out) const;
  std::list<CUNCMappedDriveConnection>& GetMappedDrives();
  bool FindMappedDrive(const OvOSAL::OvPath& path, CUNCMappedDriveConnection& out);
  bool ReconnectMappedDrive(const OvOSAL::OvPath& path);

  const std::list<CUNCServerConnection>& GetStoredShares() const { return m_storedShares; }
  // The store's path ("UNCPath.ini" in the user's configuration folder).
  static OvOSAL::OvString GetIniPath();

 private:
  std::list<CUNCServerConnection> m_storedShares;
  std::list<CUNCMappedDriveConnection> m_mappedDrives;
  bool m_bMappedDrivesRead;
};
