// The server logins of the engine. The engine logs in under its own account
// "orvel"; on the first attachment it gives that account a new password and
// replaces SYSDBA's password too, so the password the installation made no
// longer works. Passwords come from the system's cryptographic generator and
// are kept only in the owner-only credential file (detail/Credentials.h);
// there is no built-in password. Blocks that an older installation kept in
// the registry values "Password" and "Returnvalue" (scrambled, Scrambler.h)
// are read once, moved into the file and removed from the registry.

#include <set>

#include "database/DBAccessMap.h"
#include "database/EngineLog.h"
#include "database/Scrambler.h"
#include "database/detail/Credentials.h"
#include "platform/crypt/WinCrypt.h"
#include "platform/win32/Windows.h"

namespace ovdba {

using OvOSAL::OvCriticalSectionLock;

namespace {

void WipeBytes(void* p, size_t n) {
  volatile BYTE* b = static_cast<volatile BYTE*>(p);
  while (n--) *b++ = 0;
}

const char* const kAdministrator = "SYSDBA";
const char* const kEngineAccount = "orvel";

// Reads a 32-byte block of an older installation from the registry.
bool ReadLegacyBlock(CDBAccessMap& map, const wchar_t* name, std::string& text) {
  BYTE block[32] = {};
  DWORD size = sizeof block;
  if (map.RegQueryValueDB(name, block, &size, nullptr, HKEY_LOCAL_MACHINE) != 0 || size != sizeof block) return false;
  if (!ScrambleBlock(block, sizeof block, CredentialKey())) return false;
  if (block[31] != 0) return false;
  text.assign(reinterpret_cast<const char*>(block));
  WipeBytes(block, sizeof block);
  return !text.empty();
}

bool ReadSecret(CDBAccessMap& map, detail::CCredentialStore& store, const wchar_t* name, std::string& value) {
  if (store.Read(name, value)) return true;
  if (!ReadLegacyBlock(map, name, value)) return false;
  if (store.Write(name, value)) map.RegDeleteValueDB(name, HKEY_LOCAL_MACHINE);
  return true;
}

struct CWipe {
  std::string& s;
  ~CWipe() {
    std::fill(s.begin(), s.end(), '\0');
    s.clear();
  }
};

}  // namespace

bool CDBAccessMap::GeneratePassword(BYTE buffer[32]) {
  HCRYPTPROV provider = 0;
  if (!CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) return false;
  std::set<int> used = {32, 34, 39, 45, 63};
  bool ok = true;
  for (int pos = 30; pos >= 0 && ok; --pos) {
    for (;;) {
      BYTE r = 0;
      if (!CryptGenRandom(provider, 1, &r)) {
        ok = false;
        break;
      }
      if (r >= 188) continue;  // 188 = 2 * 94: keeps the draw uniform over the 94 codes
      const int c = 33 + r % 94;
      if (used.count(c)) continue;
      used.insert(c);
      buffer[pos] = static_cast<BYTE>(c);
      break;
    }
  }
  buffer[31] = 0;
  CryptReleaseContext(provider, 0);
  return ok;
}

void CDBAccessMap::ReadCredentials() {
  OvCriticalSectionLock lock(m_lock);
  detail::CCredentialStore store(GetServerFolder());
  std::string password;
  CWipe wipePassword{password};
  if (ReadSecret(*this, store, L"Password", password)) {
    m_strPassword = FromUtf8(password);
    m_strUser = L"orvel";
    return;
  }
  std::string admin;
  CWipe wipeAdmin{admin};
  if (!ReadSecret(*this, store, L"Returnvalue", admin) && !ReadSecret(*this, store, L"Initial", admin)) {
    // Not installed yet: the server's service creation makes its password.
    CErrorStatus status;
    CreateService(status);
    if (!ReadSecret(*this, store, L"Initial", admin))
      ThrowEngineError(L"CDBAccessMap::ReadCredentials", L"no administrator password stored", OVDB_E_FAIL);
  }
  IBPP::Service service = CreateServiceObject(kAdministrator, admin);
  service->Connect();

  BYTE engineBlock[32], adminBlock[32];
  if (!GeneratePassword(engineBlock) || !GeneratePassword(adminBlock)) {
    service->Disconnect();
    ThrowEngineError(L"GetDBAccessPtr", L"no random source for the passwords", OVDB_E_FAIL);
  }
  std::string newEngine(reinterpret_cast<const char*>(engineBlock));
  std::string newAdmin(reinterpret_cast<const char*>(adminBlock));
  CWipe wipeEngine{newEngine}, wipeNewAdmin{newAdmin};
  WipeBytes(engineBlock, sizeof engineBlock);
  WipeBytes(adminBlock, sizeof adminBlock);

  // Each stored value is written before the server change it belongs to and
  // removed again when that change fails, so the store never holds less
  // than the server needs.
  if (!store.Write(L"Returnvalue", newAdmin)) {
    service->Disconnect();
    return;
  }
  try {
    IBPP::User user;
    user.username = kAdministrator;
    user.password = newAdmin;
    service->ModifyUser(user);
  } catch (const IBPP::Exception&) {
    store.Remove(L"Returnvalue");
    throw;
  }
  service->Disconnect();
  service = CreateServiceObject(kAdministrator, newAdmin);
  service->Connect();
  if (!store.Write(L"Password", newEngine)) {
    service->Disconnect();
    return;
  }
  try {
    std::vector<IBPP::User> users;
    service->GetUsers(users);
    bool exists = false;
    for (const IBPP::User& u : users) {
      std::string name = u.username;
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (name == kEngineAccount) exists = true;
    }
    IBPP::User user;
    user.username = kEngineAccount;
    user.password = newEngine;
    if (exists)
      service->ModifyUser(user);
    else
      service->AddUser(user);
    // Firebird 3 lets only the administrator and users granted the right
    // create databases; the engine creates its database under its own
    // account, which then owns every object in it.
    IBPP::Database security =
        IBPP::DatabaseFactory(GetIbppServerName(), "security.db", kAdministrator, newAdmin);
    security->Connect();
    {
      IBPP::Transaction tr = IBPP::TransactionFactory(security);
      tr->Start();
      IBPP::Statement st = IBPP::StatementFactory(security, tr);
      st->ExecuteImmediate("GRANT CREATE DATABASE TO USER ORVEL");
      st.clear();
      tr->Commit();
    }
    security->Disconnect();
  } catch (const IBPP::Exception&) {
    store.Remove(L"Password");
    throw;
  }
  m_strPassword = FromUtf8(newEngine);
  m_strUser = L"orvel";
  service->Disconnect();
}

OvString CDBAccessMap::GetPasssword() {
  OvCriticalSectionLock lock(m_lock);
  if (m_strPassword.IsEmpty()) ReadCredentials();
  if (m_strPassword.IsEmpty()) ThrowEngineError(L"CDBAccessMap::GetPasssword()", L"empty", OVDB_E_FAIL);
  return m_strPassword;
}

OvString CDBAccessMap::GetUser() {
  OvCriticalSectionLock lock(m_lock);
  if (m_strUser.IsEmpty()) ReadCredentials();
  if (m_strUser.IsEmpty()) ThrowEngineError(L"CDBAccessMap::GetUser()", L"empty", OVDB_E_FAIL);
  return m_strUser;
}

// The repair of a refused login: when the password the installation made
// works again (the server was installed anew), the stored logins belong to
// the old server and are dropped; the next attachment sets them up again.
bool CDBAccessMap::ResetPassword(CErrorStatus& status) {
  if (!status.TryFlag(CErrorStatus::rfPasswordResetTried)) return false;
  OvCriticalSectionLock lock(m_lock);
  for (;;) {
    try {
      detail::CCredentialStore store(GetServerFolder());
      std::string initial;
      CWipe wipe{initial};
      if (!store.Read(L"Initial", initial)) return false;
      IBPP::Service service = CreateServiceObject(kAdministrator, initial);
      service->Connect();
      CLogEntry(2) << L"Standard password to sysdba succeeded!";
      m_strPassword.Empty();
      m_strUser.Empty();
      const bool a = store.Remove(L"Password");
      const bool b = store.Remove(L"Returnvalue");
      RegDeleteValueDB(L"Password", HKEY_LOCAL_MACHINE);
      RegDeleteValueDB(L"Returnvalue", HKEY_LOCAL_MACHINE);
      service->Disconnect();
      if (!a && !b) {
        status.GetMessageStream() << L"Removal of old generated password failed!\n";
        CLogEntry(2) << L"Removal of old generated password failed!";
        return false;
      }
      return true;
    } catch (const IBPP::Exception& e) {
      if (e.EngineCode() == 335544472) return false;  // the installation's password is refused as well
      if (HandleException(e, status) && status.MayRetry()) continue;
      return false;
    }
  }
}

}  // namespace ovdba
