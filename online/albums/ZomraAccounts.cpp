#include "online/albums/ZomraAccounts.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <iterator>
#include <mutex>

#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "foundation/TextCase.h"
#include "foundation/UTLog.h"
#include "online/albums/GeneralGetNameDlg.h"
#include "online/albums/OvWebLogDlg.h"
#include "online/albums/ZomraImpersonation.h"
#include "online/albums/ZomraNewAlbumDlg.h"
#include "online/albums/ZomraSelectAlbumDlg.h"
#include "platform/crypt/DpApi.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/resources/StringTable.h"

namespace {

constexpr wchar_t kSection[] = L"MyWeb";
constexpr wchar_t kWebSection[] = L"Web";
// The answer to a user-data request that names no account.
constexpr wchar_t kPlaceholderLogin[] = L"anm";
constexpr wchar_t kPlaceholderPassword[] = L"pwd";
// The start value of the older form's key byte.
constexpr BYTE kScrambleSeed = 0x5A;

enum : UINT { kStrSignInFailed = 64206, kStrNetworkError = 59873 };

const sonvera::win32::StringResource kStrings[] = {
    {kStrSignInFailed, L"Das Einloggen war nicht erfolgreich. Bitte E-Mail Adresse und Passwort \u00fcberpr\u00fcfen!"},
    {kStrNetworkError, L"Es ist ein Netzwerkfehler aufgetreten. Bitte versuchen Sie noch ein Mal."},
};

void RegisterStrings() {
  static std::once_flag once;
  std::call_once(once, [] { sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings)); });
}

std::wstring g_clientFolder;
IUnknown* g_pClientInstance = nullptr;
CZomraAccountManager* g_pManager = nullptr;
bool g_bPrivateLog = false;
zomra::UiHooks g_hooks;

void ShowMessage(UINT textId, UINT icon, CWnd* owner) { zomra::ShowMessage(textId, icon, owner); }

INT_PTR RunSignInDialog(COvWebLogDlg& dialog) {
  if (g_hooks.runSignInDialog) return g_hooks.runSignInDialog(dialog);
  return dialog.DoModal();
}

std::wstring Key(const wchar_t* pattern, const std::wstring& provider, int index) {
  wchar_t buffer[512];
  if (index < 0)
    std::swprintf(buffer, std::size(buffer), L"%ls", provider.c_str());
  else
    std::swprintf(buffer, std::size(buffer), L"%ls_%d", provider.c_str(), index);
  return std::wstring(pattern) + buffer;
}

COVIniFile UserIni() { return OvConfigurationManager::GetInstance()->OpenUserProgramIni(); }

std::wstring ReadText(COVIniFile& ini, const wchar_t* section, const std::wstring& key) {
  return static_cast<const wchar_t*>(ini.GetStringOv(section, key.c_str(), L""));
}

bool HasEntry(COVIniFile& ini, const std::wstring& key) {
  const wchar_t kMissing[] = L"\x01missing\x01";
  return ReadText(ini, kSection, key) != L"" || ini.GetStringOv(kSection, key.c_str(), kMissing).Compare(kMissing) != 0;
}

void DeleteKey(COVIniFile& ini, const std::wstring& key) { ini.WriteString(kSection, key.c_str(), nullptr); }

std::wstring SyncUrlOf(COVIniFile& ini, const std::wstring& provider) {
  std::wstring url = ReadText(ini, kWebSection, L"SyncURL_" + provider);
  if (url.empty()) url = ReadText(ini, kWebSection, L"SyncURL");
  return url;
}

std::wstring CurrentProvider() { return CZomraImpersonation::Get().GetServiceName(); }

bool EqualNoCase(const std::wstring& a, const std::wstring& b) { return sonvera::text::EqualsNoCase(a, b); }

void CopyToRecord(char16_t (&field)[512], const std::wstring& text) {
  const std::u16string u = sonvera::win32::WideToUtf16(text);
  const size_t n = std::min<size_t>(u.size(), 511);
  std::copy_n(u.data(), n, field);
  std::fill(field + n, field + 512, u'\0');
}

std::wstring FromRecord(const char16_t (&field)[512]) {
  size_t n = 0;
  while (n < 512 && field[n] != 0) ++n;
  return sonvera::win32::Utf16ToWide(std::u16string_view(field, n));
}

void PrepareRecord(TZomraUserData& record) {
  std::memset(&record, 0, sizeof(record));
  record.size = sizeof(record);
}

void ReleaseRef(IUnknown*& p) {
  if (p != nullptr) p->Release();
  p = nullptr;
}

}  // namespace

// ---- login entries ----

namespace zomra {

std::vector<BYTE> EncodeLoginBlock(const std::wstring& login, const std::wstring& password) {
  const std::vector<BYTE> l = sonvera::win32::WideToUtf16LeBytes(login);
  const std::vector<BYTE> p = sonvera::win32::WideToUtf16LeBytes(password);
  if (l.empty() || l.size() > 254 || p.size() > 254) return {};
  std::vector<BYTE> block;
  block.push_back(static_cast<BYTE>(l.size()));
  block.insert(block.end(), l.begin(), l.end());
  block.push_back(static_cast<BYTE>(p.size()));
  block.insert(block.end(), p.begin(), p.end());
  return block;
}

namespace {
bool SplitBlock(const std::vector<BYTE>& block, size_t (*bytesOf)(BYTE), std::vector<BYTE>& l, std::vector<BYTE>& p,
                BYTE& l1, BYTE& l2) {
  if (block.empty()) return false;
  l1 = block[0];
  if (l1 >= block.size()) return false;
  l2 = block[1u + l1];
  if (block.size() != static_cast<size_t>(l1) + l2 + 2) return false;
  (void)bytesOf;
  l.assign(block.begin() + 1, block.begin() + 1 + l1);
  p.assign(block.begin() + 2 + l1, block.end());
  return true;
}

BYTE KeyByte(const std::wstring& provider) {
  const std::vector<BYTE> bytes = sonvera::win32::WideToUtf16LeBytes(provider);
  BYTE key = kScrambleSeed;
  for (size_t i = 0; i < provider.size() && i < bytes.size(); ++i) key ^= bytes[i];
  return key;
}

// The characters that `count` bytes of UTF-16LE text complete.
std::wstring TextOfBytes(const std::vector<BYTE>& bytes) {
  return sonvera::win32::Utf16LeBytesToWide(bytes.data(), bytes.size() & ~static_cast<size_t>(1));
}
}  // namespace

bool DecodeLoginBlock(const std::vector<BYTE>& block, std::wstring& login, std::wstring& password) {
  std::vector<BYTE> l, p;
  BYTE l1 = 0, l2 = 0;
  if (!SplitBlock(block, nullptr, l, p, l1, l2)) return false;
  if ((l1 & 1) != 0 || (l2 & 1) != 0) return false;
  login = TextOfBytes(l);
  password = TextOfBytes(p);
  return !login.empty();
}

bool DecodeScrambledLogin(const std::vector<BYTE>& block, const std::wstring& provider, std::wstring& login,
                          std::wstring& password) {
  std::vector<BYTE> l, p;
  BYTE l1 = 0, l2 = 0;
  if (!SplitBlock(block, nullptr, l, p, l1, l2)) return false;
  const BYTE key = KeyByte(provider);
  for (BYTE& b : l) b ^= key;
  for (BYTE& b : p) b ^= key;
  login = TextOfBytes(l);
  password = TextOfBytes(p);
  return !login.empty();
}

std::vector<BYTE> ScrambleLogin(const std::wstring& login, const std::wstring& password,
                                const std::wstring& provider) {
  const BYTE key = KeyByte(provider);
  std::vector<BYTE> block;
  for (const std::wstring* text : {&login, &password}) {
    std::vector<BYTE> bytes = sonvera::win32::WideToUtf16LeBytes(*text);
    bytes.resize(std::min(bytes.size(), text->size()));  // the first L bytes, L counting characters
    block.push_back(static_cast<BYTE>(text->size()));
    for (BYTE b : bytes) block.push_back(b ^ key);
  }
  return block;
}

void SetClientFolder(const std::wstring& folder) { g_clientFolder = folder; }

std::wstring ClientLibraryPath() {
  std::wstring folder = g_clientFolder;
  if (folder.empty()) {
    wchar_t path[1024] = L"";
    const DWORD n = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    folder.assign(path, n);
    const size_t slash = folder.find_last_of(L"\\/");
    folder = slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash);
  }
  while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  return folder.empty() ? std::wstring() : folder + L"\\" + kOrvelZomraLibraryName;
}

void SetUiHooks(UiHooks hooks) { g_hooks = std::move(hooks); }

void ShowMessage(UINT textId, UINT icon, CWnd* owner) {
  RegisterStrings();
  if (g_hooks.message) return g_hooks.message(textId, icon, owner);
  AfxMessageBox(textId, MB_OK | icon);
}

void ShowText(const std::wstring& text, UINT icon, CWnd* owner) {
  if (g_hooks.show) return g_hooks.show(text, icon, owner);
  AfxMessageBox(text.c_str(), MB_OK | icon);
}

INT_PTR RunNameDialog(CGeneralGetNameDlg& dialog) {
  if (g_hooks.runNameDialog) return g_hooks.runNameDialog(dialog);
  return dialog.DoModal();
}

INT_PTR RunNewAlbumDialog(CZomraNewAlbumDlg& dialog) {
  if (g_hooks.runNewAlbumDialog) return g_hooks.runNewAlbumDialog(dialog);
  return dialog.DoModal();
}

INT_PTR RunSelectAlbumDialog(CZomraSelectectAlbumDlg& dialog) {
  if (g_hooks.runSelectAlbumDialog) return g_hooks.runSelectAlbumDialog(dialog);
  return dialog.DoModal();
}

INT_PTR RunChooseAudioSourceDialog(CChooseAudioSourceDlg& dialog) {
  if (g_hooks.runChooseAudioSourceDialog) return g_hooks.runChooseAudioSourceDialog(dialog);
  return dialog.DoModal();
}

int Ask(const std::wstring& text, UINT flags, CWnd* owner) {
  if (g_hooks.ask) return g_hooks.ask(text, flags, owner);
  return AfxMessageBox(text.c_str(), MB_YESNO | flags);
}

}  // namespace zomra

// ---- the client library ----

bool LoadZomraClient(IOvZomra_Account** account, IUnknown** holder) {
  IUnknown* instance = holder != nullptr && *holder != nullptr ? *holder : g_pClientInstance;
  if (instance == nullptr) {
    // Only the program's own copy, by its full path: never a library of
    // that name found elsewhere.
    const std::wstring path = zomra::ClientLibraryPath();
    if (path.empty()) return false;
    HMODULE module = GetModuleHandleW(path.c_str());
    if (module == nullptr) module = LoadLibraryW(path.c_str());
    if (module == nullptr) return false;
    auto create = reinterpret_cast<CreateZomraInstanceWProc>(GetProcAddress(module, "CreateZomraInstanceW"));
    if (create == nullptr) return false;
    g_pClientInstance = create();
    if (g_pClientInstance == nullptr) return false;
    instance = g_pClientInstance;
  }
  if (account != nullptr && *account == nullptr) {
    if (instance->QueryInterface(IID_IOvZomra_Account, reinterpret_cast<void**>(account)) < 0 || *account == nullptr) {
      *account = nullptr;
      return false;
    }
  }
  if (holder != nullptr && *holder == nullptr) {
    instance->AddRef();
    *holder = instance;
  }
  return true;
}

bool LoadZomraClientInstance(IUnknown** holder) { return LoadZomraClient(nullptr, holder); }

// ---- the manager ----

CZomraAccountManager* CZomraAccountManager::GetInstance() {
  if (g_pManager == nullptr) {
    if (OvConfigurationManager* config = OvConfigurationManager::GetInstance()) {
      COVIniFile common = config->OpenCommonProgramIni();
      g_bPrivateLog = common.GetInt(L"PrivateLog", L"EnableZomra", 0) != 0;
    }
    g_pManager = new CZomraAccountManager();
  }
  return g_pManager;
}

bool CZomraAccountManager::IsPrivateLogOn() { return g_bPrivateLog; }

struct CZomraTraceScope::Impl {
  explicit Impl(const wchar_t* function)
      : scope(kUTLogChannelZomra, g_bPrivateLog ? L"ZOMRA_PRIVAT_LOG" : nullptr, function, nullptr) {}
  UTLogScope scope;
};

// With the private log off (nearly always) the scope holds nothing.
CZomraTraceScope::CZomraTraceScope(const wchar_t* function)
    : m_pImpl(g_bPrivateLog ? new Impl(function) : nullptr) {}
CZomraTraceScope::~CZomraTraceScope() { delete m_pImpl; }

void CZomraTraceScope::Line(const wchar_t* format, const wchar_t* text) {
  if (m_pImpl != nullptr && m_pImpl->scope.IsActive()) UTLogPrintf(m_pImpl->scope, format, text != nullptr ? text : L"");
}

void CZomraAccountManager::DestroyInstance() {
  delete g_pManager;
  g_pManager = nullptr;
}

CZomraAccountManager::CZomraAccountManager() { LoadAccounts(std::wstring()); }

CZomraAccountManager::~CZomraAccountManager() {
  if (m_pSession != nullptr) m_pSession->Logout();
  ReleaseInterfaces();
  ReleaseRef(g_pClientInstance);
}

void CZomraAccountManager::ReleaseInterfaces() {
  IUnknown* session = m_pSession;
  ReleaseRef(session);
  m_pSession = nullptr;
  ReleaseRef(m_pInstance);
}

HRESULT CZomraAccountManager::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (iid == IID_IOvUserDataCB) {
    *out = static_cast<IOvUserDataCB*>(this);
    return S_OK;
  }
  return CZomraImpersonation::Get().QueryInterface(iid, out);
}

int CZomraAccountManager::GetAccountCount() const { return static_cast<int>(m_accounts.size()); }

bool CZomraAccountManager::GetAccount(int index, std::wstring& login, bool& isDefault) const {
  if (index < 0 || index >= GetAccountCount()) return false;
  login = m_accounts[static_cast<size_t>(index)].login;
  isDefault = m_accounts[static_cast<size_t>(index)].isDefault;
  return true;
}

int CZomraAccountManager::GetDefaultAccountIndex() const {
  for (int i = 0; i < GetAccountCount(); ++i)
    if (m_accounts[static_cast<size_t>(i)].isDefault) return i;
  return -1;
}

bool CZomraAccountManager::GetPersonalPageUrl(int index, std::wstring& url) const {
  if (index < 0 || index >= GetAccountCount()) return false;
  url = m_accounts[static_cast<size_t>(index)].personalPageUrl;
  return !url.empty();
}

bool CZomraAccountManager::SetDefaultAccount(int index) {
  if (index < 0 || index >= GetAccountCount()) return false;
  for (auto& a : m_accounts) a.isDefault = false;
  m_accounts[static_cast<size_t>(index)].isDefault = true;
  SaveAccounts();
  return true;
}

std::wstring CZomraAccountManager::GetAccountKey(int index) const {
  if (index < 0 || index >= GetAccountCount()) return {};
  const TZomraAccount& a = m_accounts[static_cast<size_t>(index)];
  return a.provider + L"{$$$}" + a.login;
}

bool CZomraAccountManager::FindAccountByKey(const std::wstring& key, std::wstring& login, bool& isDefault) const {
  const size_t at = key.find(L"{$$$}");
  if (at == std::wstring::npos || at == 0) return false;
  const std::wstring wanted = key.substr(at + 5);
  for (const auto& a : m_accounts) {
    if (EqualNoCase(a.login, wanted)) {
      login = a.login;
      isDefault = a.isDefault;
      return true;
    }
  }
  return false;
}

bool CZomraAccountManager::HasSyncUrl() { return !SyncUrl().empty(); }

std::wstring CZomraAccountManager::SyncUrl() {
  COVIniFile ini = UserIni();
  return SyncUrlOf(ini, CurrentProvider());
}

bool CZomraAccountManager::ReadLogin(const std::wstring& provider, int index, std::wstring& login,
                                     std::wstring& password, bool* olderForm) {
  if (olderForm != nullptr) *olderForm = false;
  COVIniFile ini = UserIni();
  const std::wstring key = Key(L"ZomraLog_", provider, index);
  // A long entry of an account ("ZomraLog_p_0" in parts) is no entry of
  // the single older account "ZomraLog_p".
  if (index < 0 && !HasEntry(ini, key)) return false;
  unsigned size = 0;
  if (!ini.GetBinary(kSection, key.c_str(), nullptr, &size, nullptr, 0) || size == 0) return false;
  std::vector<BYTE> stored(size);
  if (!ini.GetBinary(kSection, key.c_str(), stored.data(), &size, nullptr, 0)) return false;
  stored.resize(size);
  DATA_BLOB in{static_cast<DWORD>(stored.size()), stored.data()};
  DATA_BLOB out{};
  if (CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
    std::vector<BYTE> block(out.pbData, out.pbData + out.cbData);
    std::fill(out.pbData, out.pbData + out.cbData, BYTE{0});
    LocalFree(out.pbData);
    const bool ok = zomra::DecodeLoginBlock(block, login, password);
    std::fill(block.begin(), block.end(), BYTE{0});
    return ok;
  }
  // Not sealed: the scrambled form of older versions, read to be sealed
  // at the next save.
  if (!zomra::DecodeScrambledLogin(stored, provider, login, password)) return false;
  if (olderForm != nullptr) *olderForm = true;
  return true;
}

bool CZomraAccountManager::WriteLogin(const std::wstring& provider, int index, const std::wstring& login,
                                      const std::wstring& password) {
  std::vector<BYTE> block = zomra::EncodeLoginBlock(login, password);
  if (block.empty()) return false;
  DATA_BLOB in{static_cast<DWORD>(block.size()), block.data()};
  DATA_BLOB out{};
  const BOOL sealed = CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
  std::fill(block.begin(), block.end(), BYTE{0});
  if (!sealed) return false;  // never written unsealed
  COVIniFile ini = UserIni();
  const bool written = ini.WriteBinary(kSection, Key(L"ZomraLog_", provider, index).c_str(), out.pbData, out.cbData);
  LocalFree(out.pbData);
  return written && ini.Save();
}

void CZomraAccountManager::LoadAccounts(const std::wstring& providerName) {
  const std::wstring p = providerName.empty() ? CurrentProvider() : providerName;
  m_bSignedIn = false;
  m_nSignedInIndex = -1;
  m_accounts.clear();
  COVIniFile ini = UserIni();
  bool foundDefault = false, migrate = false;
  for (int n = 0;; ++n) {
    const std::wstring savedKey = Key(L"ZomraSPwd_", p, n);
    if (ini.GetInt(kSection, savedKey.c_str(), 2008) == 2008) break;
    TZomraAccount a;
    a.savePassword = ini.GetInt(kSection, savedKey.c_str(), 0) != 0;
    a.personalPageUrl = ReadText(ini, kSection, Key(L"ZomraMyURL_", p, n));
    a.syncUrl = ReadText(ini, kSection, Key(L"ZomraSyncURL_", p, n));
    if (a.syncUrl.empty()) a.syncUrl = SyncUrlOf(ini, p);
    a.provider = p;
    bool older = false;
    if (!ReadLogin(p, n, a.login, a.password, &older)) break;
    migrate = migrate || older;
    // A password the user did not ask to keep is not kept.
    if (!a.savePassword && !a.password.empty()) {
      a.password.clear();
      migrate = true;
    }
    if (!foundDefault && ini.GetInt(kSection, Key(L"ZomraDef_", p, n).c_str(), 0) != 0) {
      a.isDefault = true;
      foundDefault = true;
    }
    m_accounts.push_back(a);
  }
  if (migrate) SaveAccounts();
  if (!m_accounts.empty()) return;

  // The single account of older versions.
  const std::wstring general = ReadText(ini, kWebSection, L"SyncURL");
  TZomraAccount old;
  bool older = false;
  if (general.empty() || !ReadLogin(p, -1, old.login, old.password, &older)) return;
  old.provider = p;
  old.syncUrl = general;
  old.isDefault = true;
  old.savePassword = true;
  m_accounts.insert(m_accounts.begin(), old);
  bool fetched = false;
  IOvZomra_Session* session = nullptr;
  IUnknown* instance = nullptr;
  if (SignIn(0, &session, &instance, nullptr)) {
    fetched = FetchPersonalPageUrl(m_accounts[0].personalPageUrl);
    SignOut();
  }
  if (session != nullptr) session->Release();
  if (instance != nullptr) instance->Release();
  if (fetched)
    SaveAccounts();
  else
    m_accounts.clear();
  COVIniFile again = UserIni();
  DeleteKey(again, Key(L"ZomraLog_", p, -1));
  again.Save();
}

void CZomraAccountManager::SaveAccounts() {
  for (size_t i = 0; i < m_accounts.size(); ++i) {
    const TZomraAccount& a = m_accounts[i];
    const int n = static_cast<int>(i);
    // The password is stored only when the user asked for it.
    if (!WriteLogin(a.provider, n, a.login, a.savePassword ? a.password : std::wstring())) continue;
    COVIniFile ini = UserIni();
    ini.WriteInt(kSection, Key(L"ZomraDef_", a.provider, n).c_str(), a.isDefault ? 1 : 0);
    ini.WriteInt(kSection, Key(L"ZomraSPwd_", a.provider, n).c_str(), a.savePassword ? 1 : 0);
    ini.WriteString(kSection, Key(L"ZomraSyncURL_", a.provider, n).c_str(), a.syncUrl.c_str());
    ini.WriteString(kSection, Key(L"ZomraMyURL_", a.provider, n).c_str(), a.personalPageUrl.c_str());
    ini.Save();
  }
}

void CZomraAccountManager::RemoveAccount(int index) {
  if (index < 0 || index >= GetAccountCount()) return;
  const std::wstring provider = m_accounts[static_cast<size_t>(index)].provider;
  const int last = GetAccountCount() - 1;
  {
    COVIniFile ini = UserIni();
    for (const wchar_t* pattern : {L"ZomraDef_", L"ZomraSyncURL_", L"ZomraMyURL_", L"ZomraLog_", L"ZomraSPwd_"})
      DeleteKey(ini, Key(pattern, provider, last));
    ini.Save();
  }
  m_accounts.erase(m_accounts.begin() + index);
  SaveAccounts();
}

bool CZomraAccountManager::GetSessionInterfaces(IOvZomra_Session** session, IUnknown** instance) {
  if (m_pSession != nullptr && m_pInstance != nullptr) {
    m_pSession->AddRef();
    m_pInstance->AddRef();
    *session = m_pSession;
    *instance = m_pInstance;
    return true;
  }
  IUnknown* holder = nullptr;
  if (!LoadZomraClient(nullptr, &holder)) return false;
  IOvZomra_Session* s = nullptr;
  if (holder->QueryInterface(IID_IOvZomra_Session, reinterpret_cast<void**>(&s)) < 0 || s == nullptr) {
    holder->Release();
    return false;
  }
  *session = s;
  *instance = holder;
  return true;
}

void CZomraAccountManager::SignOut() {
  if (m_pSession != nullptr) m_pSession->Logout();
  ReleaseInterfaces();
  m_nSignedInIndex = -1;
  m_bSignedIn = false;
}

bool CZomraAccountManager::SignIn(int index, IOvZomra_Session** session, IUnknown** instance, CWnd* owner) {
  m_bLastSignInFailed = false;
  m_nLastSignInError = 0;
  if (session != nullptr) *session = nullptr;
  if (instance != nullptr) *instance = nullptr;
  auto hand = [&] {
    if (session != nullptr) {
      m_pSession->AddRef();
      *session = m_pSession;
    }
    if (instance != nullptr) {
      m_pInstance->AddRef();
      *instance = m_pInstance;
    }
  };
  if (m_bSignedIn && index == m_nSignedInIndex && m_pSession != nullptr && m_pInstance != nullptr) {
    hand();
    return true;
  }
  SignOut();
  if (index < 0 || index >= GetAccountCount()) return false;
  if (m_accounts[static_cast<size_t>(index)].syncUrl.empty()) {
    m_nLastSignInError = kZomraErrUnreachable;
    return false;
  }
  if (!GetSessionInterfaces(&m_pSession, &m_pInstance)) return false;
  TZomraAccount copy = m_accounts[static_cast<size_t>(index)];
  if (!copy.savePassword) {
    copy.password.clear();
    IUnknown* holder = m_pInstance;
    holder->AddRef();
    const bool answered = PromptUserData(true, copy, nullptr, owner, &holder);
    holder->Release();
    if (!answered) {
      ReleaseInterfaces();
      return false;
    }
    if (copy.DiffersInPassword(m_accounts[static_cast<size_t>(index)])) {
      m_accounts[static_cast<size_t>(index)] = copy;
      SaveAccounts();
    }
  }
  const HRESULT hr = m_pSession->Login(static_cast<IOvZomraCB_Impersonation*>(&CZomraImpersonation::Get()),
                                       copy.syncUrl.c_str(), copy.login.c_str(), copy.password.c_str());
  std::fill(copy.password.begin(), copy.password.end(), L'\0');
  m_bLastSignInFailed = hr < 0;
  if (hr < 0) {
    m_nLastSignInError = kZomraErrFatal;
    LONG code = 0;
    wchar_t text[256] = L"";
    if (m_pSession->GetLastError(&code, text, 256) >= 0 && code != 0) m_nLastSignInError = code;
  }
  if (hr >= 0) {
    m_nSignedInIndex = index;
    m_bSignedIn = true;
    hand();
    return true;
  }
  ReleaseInterfaces();
  return false;
}

bool CZomraAccountManager::FetchPersonalPageUrl(std::wstring& url) {
  if (m_pSession == nullptr || m_pInstance == nullptr) return false;
  std::vector<wchar_t> buffer(10000, L'\0');
  const HRESULT hr = m_pSession->GetPersonalPageUrl(buffer.data(), static_cast<LONG>(buffer.size()));
  buffer.back() = 0;
  url = buffer.data();
  return hr >= 0;
}

bool CZomraAccountManager::PromptUserData(bool dialogMode, TZomraAccount& account,
                                          IOvZomra_Account** accountInterface, CWnd* owner, IUnknown** holder) {
  IOvZomra_Account* iface = accountInterface != nullptr ? *accountInterface : nullptr;
  if (!LoadZomraClient(&iface, holder)) return false;
  m_pOwner = owner;
  m_bDialogSavePassword = false;
  m_bPrompting = true;
  m_bDialogDefault = account.isDefault;
  m_nAnswerIndex = -1;
  m_bDialogMode = dialogMode;
  m_strLoginPreset = account.login;
  bool result = false;
  wchar_t serviceText[2048] = L"";
  if (iface->GetServiceText(5, serviceText, 2047) == 0) {
    iface->SetUserDataCallback(static_cast<IOvUserDataCB*>(this), serviceText);
    TZomraUserData record;
    PrepareRecord(record);
    if (iface->RequestUserData(static_cast<IOvUserDataCB*>(this), &record, 0, serviceText, 0, 0) == 0) {
      account.login = FromRecord(record.texts[0]);
      account.password = FromRecord(record.texts[1]);
      account.savePassword = m_bDialogSavePassword;
      result = true;
    }
    std::memset(&record, 0, sizeof(record));
  }
  if (accountInterface != nullptr && *accountInterface == nullptr && result) {
    *accountInterface = iface;
  } else if (accountInterface == nullptr || *accountInterface != iface) {
    iface->Release();
  }
  m_bPrompting = false;
  return result;
}

HRESULT CZomraAccountManager::GetUserData(TZomraUserData* answer, LONG* reserved, const TZomraUserData* request) {
  if (answer == nullptr || request == nullptr) return E_POINTER;
  if (reserved != nullptr) *reserved = 0;
  std::wstring login = m_strLoginPreset, password;
  if (m_bPrompting) {
    m_bPrompting = false;
    while (login.empty() || password.empty()) {
      COvWebLogDlg dialog(m_accounts.empty(), m_pOwner);
      dialog.m_strLogin = login.c_str();
      dialog.m_strPassword = password.c_str();
      dialog.m_nAlwaysThisAccount = m_bDialogDefault ? 1 : 0;
      dialog.m_nSavePassword = m_bDialogSavePassword ? 1 : 0;
      dialog.m_bFixedLogin = m_bDialogMode;
      dialog.SetLinks(FromRecord(request->texts[1]).c_str(), FromRecord(request->texts[0]).c_str());
      dialog.SetCaption(FromRecord(request->texts[3]).c_str());
      if (RunSignInDialog(dialog) != IDOK) return E_FAIL;
      login = dialog.m_strLogin.GetString();
      password = dialog.m_strPassword.GetString();
      m_bDialogDefault = dialog.m_nAlwaysThisAccount != 0;
      m_bDialogSavePassword = dialog.m_nSavePassword != 0;
    }
  } else if (m_nAnswerIndex == -1) {
    m_strLoginPreset = FromRecord(request->texts[0]);
    login = kPlaceholderLogin;
    password = kPlaceholderPassword;
  } else if (m_nAnswerIndex >= 0 && m_nAnswerIndex < GetAccountCount()) {
    const TZomraAccount& a = m_accounts[static_cast<size_t>(m_nAnswerIndex)];
    login = a.login;
    if (a.savePassword) password = a.password;
    m_nAnswerIndex = -1;
  } else {
    return E_FAIL;
  }
  CopyToRecord(answer->texts[0], login);
  CopyToRecord(answer->texts[1], password);
  std::fill(password.begin(), password.end(), L'\0');
  return S_OK;
}

bool CZomraAccountManager::AddAccount(int& index, std::wstring& login, bool& madeDefault, bool keepSignedIn,
                                      CWnd* owner) {
  madeDefault = false;
  SignOut();
  TZomraAccount account;
  account.isDefault = m_accounts.empty();
  if (!PromptUserData(false, account, nullptr, owner, nullptr)) return false;
  for (const auto& a : m_accounts)
    if (EqualNoCase(a.login, account.login)) return false;
  account.provider = CurrentProvider();
  {
    COVIniFile ini = UserIni();
    account.syncUrl = SyncUrlOf(ini, account.provider);
  }
  const bool savePassword = account.savePassword;
  m_accounts.push_back(account);
  const int added = GetAccountCount() - 1;
  if (!account.syncUrl.empty()) {
    HCURSOR previous = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    m_accounts[static_cast<size_t>(added)].savePassword = true;  // signs in with the password just typed
    bool ok = false;
    IOvZomra_Session* session = nullptr;
    IUnknown* instance = nullptr;
    if (SignIn(added, &session, &instance, nullptr)) {
      if (FetchPersonalPageUrl(m_accounts[static_cast<size_t>(added)].personalPageUrl)) {
        m_accounts[static_cast<size_t>(added)].savePassword = savePassword;
        ok = true;
      }
    }
    if (session != nullptr) session->Release();
    if (instance != nullptr) instance->Release();
    ::SetCursor(previous);
    if (!keepSignedIn) SignOut();
    if (!ok) {
      SignOut();
      m_accounts.pop_back();
      ShowMessage(kStrSignInFailed, MB_ICONERROR, owner);
      return false;
    }
  }
  if (m_bDialogDefault || GetAccountCount() == 1) madeDefault = SetDefaultAccount(added);
  login = m_accounts[static_cast<size_t>(added)].login;
  index = added;
  SaveAccounts();
  return true;
}

bool CZomraAccountManager::ServiceSignIn(int index) {
  bool created = false;
  if (index < 0) {
    index = GetDefaultAccountIndex();
    if (index < 0) {
      std::wstring login;
      bool madeDefault = false;
      if (!AddAccount(index, login, madeDefault, false, nullptr)) return false;
      created = true;
      if (index < 0) {
        ShowMessage(kStrNetworkError, MB_ICONERROR, nullptr);
        return false;
      }
    }
  }
  if (index < 0 || index >= GetAccountCount()) return false;
  IOvZomra_Account* iface = nullptr;
  IUnknown* holder = nullptr;
  if (!LoadZomraClient(&iface, &holder)) return false;
  auto done = [&](bool result) {
    if (iface != nullptr) iface->Release();
    if (holder != nullptr) holder->Release();
    return result;
  };
  TZomraAccount copy = m_accounts[static_cast<size_t>(index)];
  if (!created && !copy.savePassword) {
    copy.password.clear();
    if (!PromptUserData(true, copy, &iface, nullptr, &holder)) {
      ShowMessage(kStrNetworkError, MB_ICONERROR, nullptr);
      return done(false);
    }
    if (copy.DiffersInPassword(m_accounts[static_cast<size_t>(index)])) {
      m_accounts[static_cast<size_t>(index)] = copy;
      SaveAccounts();
    }
  }
  TZomraUserData record;
  PrepareRecord(record);
  CopyToRecord(record.texts[0], copy.login);
  CopyToRecord(record.texts[1], copy.password);
  wchar_t serviceText[2048] = L"";
  HRESULT hr = iface->GetServiceText(5, serviceText, 2047);
  if (hr >= 0) hr = iface->SignIn(static_cast<IOvUserDataCB*>(this), &record, serviceText);
  std::memset(&record, 0, sizeof(record));
  if (hr == 0) {
    m_nAnswerIndex = index;
    return done(true);
  }
  ShowMessage(kStrNetworkError, MB_ICONERROR, nullptr);
  return done(false);
}

bool CZomraAccountManager::GetInfoPageUrl(std::wstring& url) {
  IOvZomra_Account* iface = nullptr;
  IUnknown* holder = nullptr;
  if (!LoadZomraClient(&iface, &holder)) return false;
  m_bPrompting = false;
  m_nAnswerIndex = -1;
  m_strLoginPreset.clear();
  bool result = false;
  wchar_t serviceText[2048] = L"";
  if (iface->GetServiceText(5, serviceText, 2047) == 0) {
    iface->SetUserDataCallback(static_cast<IOvUserDataCB*>(this), serviceText);
    TZomraUserData record;
    PrepareRecord(record);
    if (iface->RequestUserData(static_cast<IOvUserDataCB*>(this), &record, 0, serviceText, 0, 0) == 0 &&
        !m_strLoginPreset.empty()) {
      url = m_strLoginPreset;
      result = true;
    }
  }
  m_strLoginPreset.clear();
  iface->Release();
  holder->Release();
  return result;
}
