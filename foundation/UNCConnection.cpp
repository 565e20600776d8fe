#include "foundation/UNCConnection.h"

#include <string>
#include <vector>

#include "foundation/Base64Coder.h"
#include "foundation/CodeCrypt.h"
#include "foundation/OvNetItem.h"
#include "foundation/detail/IniText.h"
#include "platform/crypt/DpApi.h"
#include "platform/mpr/WNet.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/kernel/Sync.h"

using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {

constexpr int kLongestRemoteName = 259;
constexpr DWORD kEnumBuffer = 16384;
const wchar_t kProtectedKey[] = L"PassProtected";
const wchar_t kOldPasswordKey[] = L"Pass";

std::vector<BYTE> Utf16Bytes(const OvString& text) {
  return sonvera::win32::WideToUtf16LeBytes(static_cast<const wchar_t*>(text));
}

// UTF-16LE bytes as text, ending early at a zero character.
OvString FromUtf16Bytes(const BYTE* data, size_t count) {
  std::wstring wide = sonvera::win32::Utf16LeTextToWide(data, count);
  return OvString(wide.c_str(), static_cast<int>(wide.size()));
}

OvString ToBase64(const std::vector<BYTE>& bytes) {
  CBase64Coder coder;
  coder.SetLineBreaks(false);
  std::string out(static_cast<size_t>(coder.GetEncodedSize(static_cast<int>(bytes.size()))), '\0');
  coder.Encode(bytes.data(), out.data(), static_cast<int>(bytes.size()));
  return OvString(out.c_str());
}

std::vector<BYTE> FromBase64(const OvString& text) {
  // The stored forms are ASCII; anything else is outside the alphabet.
  std::string narrow;
  for (int i = 0; i < text.GetLength(); ++i) {
    wchar_t c = text[i];
    narrow += c < 0x80 ? static_cast<char>(c) : '?';
  }
  CBase64Coder coder;
  std::vector<BYTE> bytes(narrow.size() * 3 / 4 + 3);
  int n = coder.Decode(narrow.c_str(), bytes.data(), static_cast<int>(bytes.size()));
  bytes.resize(static_cast<size_t>(n > 0 ? n : 0));
  return bytes;
}

// The remote name: the text without trailing "\", cut to 259 characters.
std::wstring RemoteNameOf(const OvString& text) {
  std::wstring name = static_cast<const wchar_t*>(text);
  while (!name.empty() && name.back() == L'\\') name.pop_back();
  if (name.size() > static_cast<size_t>(kLongestRemoteName)) name.resize(kLongestRemoteName);
  return name;
}

bool ConnectedResult(DWORD result) { return result == NO_ERROR || result == ERROR_DEVICE_ALREADY_REMEMBERED; }

OvString WithTrailingSlash(const wchar_t* text) {
  OvString s = text ? text : L"";
  if (!s.EndsWith(L"\\")) s += L"\\";
  return s;
}

HWND (*g_ownerWindowSource)() = nullptr;

HWND OwnerWindow(bool wanted) { return wanted && g_ownerWindowSource ? g_ownerWindowSource() : nullptr; }

}  // namespace

void SetUncOwnerWindowSource(HWND (*source)()) { g_ownerWindowSource = source; }

// ---- CUNCServerConnection ----

CUNCServerConnection::CUNCServerConnection() : m_bConnected(false), m_nIndex(0) {}

CUNCServerConnection::CUNCServerConnection(const CUNCServerConnection& other)
    : m_sharePath(other.m_sharePath),
      m_strUser(other.m_strUser),
      m_strPassword(other.m_strPassword),
      m_bConnected(other.m_bConnected),
      m_nIndex(other.m_nIndex) {}

CUNCServerConnection& CUNCServerConnection::operator=(const CUNCServerConnection& other) {
  m_sharePath = other.m_sharePath;
  m_strUser = other.m_strUser;
  m_strPassword = other.m_strPassword;
  m_bConnected = other.m_bConnected;
  m_nIndex = other.m_nIndex;
  return *this;
}

CUNCServerConnection::~CUNCServerConnection() = default;

bool CUNCServerConnection::Connect(bool withOwnerWindow) {
  // A missing owner window means no owner, never a failure.
  std::wstring remote = RemoteNameOf(m_sharePath.ToString());
  NETRESOURCEW resource{};
  resource.dwType = RESOURCETYPE_DISK;
  resource.lpRemoteName = remote.data();
  m_bConnected =
      ConnectedResult(WNetAddConnection3W(OwnerWindow(withOwnerWindow), &resource, m_strPassword, m_strUser, 0));
  return m_bConnected;
}

bool CUNCServerConnection::Disconnect() {
  std::wstring name = static_cast<const wchar_t*>(m_sharePath.ToString());
  if (WNetCancelConnection2W(name.c_str(), 0, FALSE) != NO_ERROR) return false;
  m_bConnected = false;
  return true;
}

bool CUNCServerConnection::IsSamePath(const CUNCServerConnection& other) const {
  return m_sharePath == other.m_sharePath;
}

OvString CUNCServerConnection::EncodeText(const OvString& text) {
  if (text.IsEmpty()) return OvString();
  std::vector<BYTE> bytes = Utf16Bytes(text);
  EnterCriticalSection(&CCodeCrypt::KeyLock());
  const bool ok = CCodeCrypt::Scramble(bytes.data(), static_cast<int>(bytes.size()), &CCodeCrypt::ProcessKeyRecord());
  LeaveCriticalSection(&CCodeCrypt::KeyLock());
  return ok ? ToBase64(bytes) : OvString();
}

OvString CUNCServerConnection::DecodeText(const OvString& stored) {
  if (stored.IsEmpty()) return OvString();
  std::vector<BYTE> bytes = FromBase64(stored);
  if (bytes.empty()) return OvString();
  EnterCriticalSection(&CCodeCrypt::KeyLock());
  const bool ok =
      CCodeCrypt::Unscramble(bytes.data(), static_cast<int>(bytes.size()), &CCodeCrypt::ProcessKeyRecord());
  LeaveCriticalSection(&CCodeCrypt::KeyLock());
  return ok ? FromUtf16Bytes(bytes.data(), bytes.size()) : OvString();
}

OvString CUNCServerConnection::ProtectText(const OvString& text, bool* ok) {
  if (ok) *ok = true;
  if (text.IsEmpty()) return OvString();
  std::vector<BYTE> plain = Utf16Bytes(text);
  DATA_BLOB in{static_cast<DWORD>(plain.size()), plain.data()};
  DATA_BLOB out{0, nullptr};
  const BOOL sealed =
      CryptProtectData(&in, L"UNCPath.ini", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
  std::fill(plain.begin(), plain.end(), 0);
  if (!sealed) {
    if (ok) *ok = false;
    return OvString();
  }
  std::vector<BYTE> blob(out.pbData, out.pbData + out.cbData);
  LocalFree(out.pbData);
  return ToBase64(blob);
}

OvString CUNCServerConnection::UnprotectText(const OvString& stored, bool* ok) {
  if (ok) *ok = true;
  if (stored.IsEmpty()) return OvString();
  std::vector<BYTE> blob = FromBase64(stored);
  DATA_BLOB in{static_cast<DWORD>(blob.size()), blob.data()};
  DATA_BLOB out{0, nullptr};
  if (blob.empty() ||
      !CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
    if (ok) *ok = false;
    return OvString();
  }
  OvString text = FromUtf16Bytes(out.pbData, out.cbData);
  std::fill(out.pbData, out.pbData + out.cbData, 0);
  LocalFree(out.pbData);
  return text;
}

void CUNCServerConnection::LoadFromIni(OvOSAL::detail::IniText& ini, const wchar_t* section, bool* migrated) {
  if (migrated) *migrated = false;
  auto get = [&](const wchar_t* key) { return OvString(ini.GetString(section, key, L"").c_str()); };
  m_sharePath = OvPath(DecodeText(get(L"UNCShare")));
  m_strUser = DecodeText(get(L"User"));
  if (ini.HasKey(section, kProtectedKey)) {
    m_strPassword = UnprotectText(get(kProtectedKey));
  } else {
    // The older, scrambled form: read once; the manager rewrites it.
    m_strPassword = DecodeText(get(kOldPasswordKey));
    if (migrated) *migrated = ini.HasKey(section, kOldPasswordKey);
  }
}

bool CUNCServerConnection::SaveToIni(OvOSAL::detail::IniText& ini, const wchar_t* section) const {
  ini.SetString(section, L"UNCShare", static_cast<const wchar_t*>(EncodeText(m_sharePath.ToString())));
  ini.SetString(section, L"User", static_cast<const wchar_t*>(EncodeText(m_strUser)));
  bool ok = true;
  OvString sealed = ProtectText(m_strPassword, &ok);
  ini.SetString(section, kProtectedKey, static_cast<const wchar_t*>(sealed));
  ini.RemoveKey(section, kOldPasswordKey);
  return ok;
}

// ---- CUNCMappedDriveConnection ----

bool CUNCMappedDriveConnection::Connect(bool withOwnerWindow) {
  std::wstring remote = RemoteNameOf(m_sharePath.ToString());
  std::wstring local = RemoteNameOf(m_drivePath.GetRoot());
  NETRESOURCEW resource{};
  resource.dwType = RESOURCETYPE_DISK;
  resource.lpRemoteName = remote.data();
  resource.lpLocalName = local.data();
  const wchar_t* password = m_strPassword.IsEmpty() ? nullptr : static_cast<const wchar_t*>(m_strPassword);
  const wchar_t* user = m_strUser.IsEmpty() ? nullptr : static_cast<const wchar_t*>(m_strUser);
  m_bConnected = ConnectedResult(WNetAddConnection3W(OwnerWindow(withOwnerWindow), &resource, password, user, 0));
  return m_bConnected;
}

// ---- CUNCConnectionMgr ----

CUNCConnectionMgr::CUNCConnectionMgr() : m_bMappedDrivesRead(false) { Load(); }

CUNCConnectionMgr::~CUNCConnectionMgr() {
  Save();
  OvOSAL::Net::OvNetworkRootHolder::Destroy();
  m_storedShares.clear();
  m_mappedDrives.clear();
}

OvString CUNCConnectionMgr::GetIniPath() { return OvString(OvOSAL::detail::UserConfigFile(L"UNCPath.ini").c_str()); }

void CUNCConnectionMgr::Load() {
  m_storedShares.clear();
  const OvString path = GetIniPath();
  OvOSAL::detail::IniText ini;
  if (!ini.Load(static_cast<const wchar_t*>(path))) return;
  const int count = ini.GetInt(L"Common", L"Count", 0);
  bool anyMigrated = false;
  for (int i = 0; i < count; ++i) {
    OvString section;
    section.Format(L"path%i", i);
    CUNCServerConnection share;
    bool migrated = false;
    share.LoadFromIni(ini, section, &migrated);
    if (share.m_sharePath.IsEmpty()) continue;  // dropped; its number is not reused
    anyMigrated = anyMigrated || migrated;
    share.m_nIndex = i;
    m_storedShares.push_back(share);
  }
  // Passwords of the older, reversible form do not stay on disk: the file
  // is written again at once with them protected.
  if (anyMigrated) Save();
}

void CUNCConnectionMgr::Save() {
  const OvString path = GetIniPath();
  OvOSAL::detail::IniText ini;
  if (!ini.Load(static_cast<const wchar_t*>(path))) return;
  OvString count;
  count.FromUInt(static_cast<unsigned>(m_storedShares.size()));
  ini.SetString(L"Common", L"Count", static_cast<const wchar_t*>(count));
  int i = 0;
  for (const CUNCServerConnection& share : m_storedShares) {
    OvString section;
    section.Format(L"path%i", i++);
    share.SaveToIni(ini, section);
  }
  // Sections left from a longer list stay, but not with a password of the
  // older, reversible form.
  for (const std::wstring& name : ini.SectionNames()) {
    if (OvString(name.c_str()).Left(4).CompareNoCase(L"path") == 0) ini.RemoveKey(name.c_str(), kOldPasswordKey);
  }
  ini.Save(static_cast<const wchar_t*>(path), true);
}

bool CUNCConnectionMgr::FindStoredShare(const OvPath& path, CUNCServerConnection& out) const {
  const OvString root = path.GetRoot();
  for (const CUNCServerConnection& share : m_storedShares) {
    if (share.m_sharePath.GetRoot().CompareNoCase(root) == 0) {
      out = share;
      return true;
    }
  }
  return false;
}

std::list<CUNCMappedDriveConnection>& CUNCConnectionMgr::GetMappedDrives() {
  if (m_bMappedDrivesRead) return m_mappedDrives;
  m_bMappedDrivesRead = true;
  HANDLE h = nullptr;
  if (WNetOpenEnumW(RESOURCE_REMEMBERED, RESOURCETYPE_DISK, 0, nullptr, &h) != NO_ERROR) return m_mappedDrives;
  std::vector<BYTE> buffer(kEnumBuffer);
  int grown = 0;
  for (;;) {
    DWORD count = 0xFFFFFFFFu;
    DWORD size = static_cast<DWORD>(buffer.size());
    const DWORD result = WNetEnumResourceW(h, &count, buffer.data(), &size);
    if (result == ERROR_MORE_DATA && grown < 2 && size > buffer.size()) {
      buffer.resize(size);  // a bounded number of retries with a larger buffer
      ++grown;
      continue;
    }
    if (result != NO_ERROR) break;  // the end, or a failure: the entries so far stay
    const auto* records = reinterpret_cast<const NETRESOURCEW*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
      CUNCMappedDriveConnection drive;
      drive.m_sharePath = OvPath(WithTrailingSlash(records[i].lpRemoteName));
      drive.m_drivePath = OvPath(WithTrailingSlash(records[i].lpLocalName));
      m_mappedDrives.push_back(drive);
    }
  }
  WNetCloseEnum(h);
  return m_mappedDrives;
}

bool CUNCConnectionMgr::FindMappedDrive(const OvPath& path, CUNCMappedDriveConnection& out) {
  const OvString root = path.GetRoot();
  for (const CUNCMappedDriveConnection& drive : GetMappedDrives()) {
    if (drive.m_drivePath.GetRoot().Compare(root) == 0) {  // case matters here
      out = drive;
      return true;
    }
  }
  return false;
}

bool CUNCConnectionMgr::ReconnectMappedDrive(const OvPath& path) {
  if (!path.IsRoot()) return false;
  CUNCMappedDriveConnection drive;
  if (!FindMappedDrive(path, drive)) return false;
  return drive.Connect(true);
}
