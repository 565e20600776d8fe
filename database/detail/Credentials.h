#pragma once
// The store of the server logins: a small settings file of the program,
// "Credentials.ini" in the server folder, readable and writable by its
// owner alone (0600), one "Name=value" line each:
//   Initial      the SYSDBA password made when the server was installed
//   Returnvalue  SYSDBA's current password (after the engine replaced it)
//   Password     the password of the engine's own account "orvel"
// It is rewritten whole through a new owner-only file that replaces it.

#include <string>

#include "foundation/OvString.h"

namespace ovdba::detail {

class CCredentialStore {
 public:
  // folder: the server folder (Windows path, trailing separator optional).
  explicit CCredentialStore(const OvOSAL::OvString& folder);
  bool Read(const wchar_t* name, std::string& value) const;
  bool Write(const wchar_t* name, const std::string& value);
  // True when the value was there and is gone.
  bool Remove(const wchar_t* name);
  const std::wstring& Path() const { return m_path; }

 private:
  bool Load(std::string& content) const;
  bool Save(const std::string& content);
  std::wstring m_path;
};

}  // namespace ovdba::detail
