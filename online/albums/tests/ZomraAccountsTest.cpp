// The album accounts against the album service on loopback: accounts are
// added after the service confirmed them, stored sealed (the settings file
// never holds a password in any readable form), the password only when the
// user asked for it, older scrambled entries read and sealed again, and
// signed in and out.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "appgui/tests/InfoDlgTestSupport.h"
#include "config/IniFile.h"
#include "online/albums/OvWebLogDlg.h"
#include "online/albums/ZomraAccounts.h"
#include "online/albums/ZomraImpersonation.h"
#include "platform/crypt/DpApi.h"
#include "platform/outside/OrvelZomra/tests/AlbumService.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"

using namespace infodlg_test;
using orvelzomra::testing::AlbumService;

namespace {

// One prepared answer to the sign-in dialog. The fixture's dialogs list uses the same type as a
// record of what was shown, with just the login filled in.
struct Typed {
  std::wstring login, password;
  bool always = false, save = false;
  bool cancel = false;
};

// Runs the account manager against a local album service with the sign-in dialog replaced by a
// hook. Tests queue answers in typed, and the hook takes them from the front and notes each
// request in dialogs and fixedLogins.
class ZomraAccounts : public ::testing::Test {
 protected:
  void SetUp() override {
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    // Drops a manager left by an earlier test before the settings change, so the next GetInstance
    // starts from the cleared section.
    CZomraAccountManager::DestroyInstance();
    {
      // Every test starts without accounts.
      COVIniFile ini = Ini();
      ini.WriteString(L"MyWeb", nullptr, nullptr);
      ini.Save();
    }
    const std::string library = ORVELZOMRA_LIBRARY;
    // The client folder is the library's path up to its last slash: /a/b/lib.so would give /a/b.
    zomra::SetClientFolder(sonvera::win32::HostToMappedPath(library.substr(0, library.rfind('/'))));
    service.AddUser("anna@example.org", "Geheim-123");
    service.AddUser("bert@example.org", "Kennwort!9");
    COVIniFile ini = Ini();
    // Points the accounts at the loopback service. This has to be in the settings before a test
    // first adds an account.
    ini.WriteString(L"Web", L"SyncURL", sonvera::win32::Utf8ToWide(service.Address()).c_str());
    ini.Save();
    // The first hook collects message ids instead of showing boxes; the second stands in for the
    // modal dialog, so nothing waits for a user.
    zomra::SetUiHooks({[this](UINT id, UINT, CWnd*) { messages.push_back(id); },
                       [this](COvWebLogDlg& dialog) -> INT_PTR {
                         // Recorded before the answer is applied, so it shows the login the
                         // manager itself had put into the dialog.
                         dialogs.push_back({std::wstring(dialog.m_strLogin.GetString()), {}, false, false, false});
                         fixedLogins.push_back(dialog.m_bFixedLogin);
                         // A request nobody prepared for counts as cancelled, so an unexpected
                         // dialog makes a test fail rather than hang.
                         if (typed.empty()) return IDCANCEL;
                         Typed t = typed.front();
                         typed.erase(typed.begin());
                         if (t.cancel) return IDCANCEL;
                         // A fixed login keeps the manager's text, which is why answers for a
                         // known account leave the login empty.
                         if (!dialog.m_bFixedLogin) dialog.m_strLogin = t.login.c_str();
                         dialog.m_strPassword = t.password.c_str();
                         dialog.m_nAlwaysThisAccount = t.always;
                         dialog.m_nSavePassword = t.save;
                         return IDOK;
                       },
                       {},
                       {},
                       {},
                       {},
                       {},
                       {}});
  }
  // The hooks capture this fixture, so they must be taken out before it is destroyed; the manager
  // goes first, while they are still in place.
  void TearDown() override {
    CZomraAccountManager::DestroyInstance();
    zomra::SetUiHooks({});
  }
  static COVIniFile Ini() { return OvConfigurationManager::GetInstance()->OpenUserProgramIni(); }
  // Reads the file's bytes directly, so the password checks see what is on disk and not what the
  // ini class makes of it.
  static std::string IniText() {
    std::ifstream in(HostPath("user.ini"), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Two lower-case digits per byte, high half first: 0x4b gives 4 and then 11, which is the digit
  // b.
  static std::string Hex(const std::vector<BYTE>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (BYTE b : bytes) {
      out.push_back(digits[b >> 4]);
      out.push_back(digits[b & 15]);
    }
    return out;
  }
  // The password in every form the file could show it: plain, as the hex
  // of its UTF-16LE or UTF-8 bytes (either case).
  static void ExpectNowhereInTheSettings(const std::wstring& password) {
    std::string text = IniText();
    // An empty text would pass each search below without proving anything.
    ASSERT_FALSE(text.empty());
    // The plain password is searched in the unchanged text, the hex forms in the lowered copy, so
    // upper-case hex is found too. In UTF-16LE the letters Ge would be 47006500.
    std::string lower = text;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string utf8 = sonvera::win32::WideToUtf8(password);
    EXPECT_EQ(std::string::npos, text.find(utf8));
    EXPECT_EQ(std::string::npos, lower.find(Hex(sonvera::win32::WideToUtf16LeBytes(password))));
    EXPECT_EQ(std::string::npos, lower.find(Hex(std::vector<BYTE>(utf8.begin(), utf8.end()))));
  }
  // Asks for the size with a null buffer, then reads that many bytes. A missing entry gives an
  // empty vector, which the removal test relies on.
  static std::vector<BYTE> RawEntry(const wchar_t* key) {
    COVIniFile ini = Ini();
    unsigned size = 0;
    if (!ini.GetBinary(L"MyWeb", key, nullptr, &size, nullptr, 0)) return {};
    std::vector<BYTE> bytes(size);
    ini.GetBinary(L"MyWeb", key, bytes.data(), &size, nullptr, 0);
    return bytes;
  }
  // Reverses the sealing and then splits the block into login and password; false when either step
  // fails. The input is copied because DATA_BLOB needs a writable pointer.
  static bool Unseal(const std::vector<BYTE>& sealed, std::wstring& login, std::wstring& password) {
    std::vector<BYTE> copy = sealed;
    DATA_BLOB in{static_cast<DWORD>(copy.size()), copy.data()}, out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out)) return false;
    std::vector<BYTE> block(out.pbData, out.pbData + out.cbData);
    // CryptUnprotectData allocates the output and leaves freeing it to the caller, so the bytes
    // are copied out first.
    LocalFree(out.pbData);
    return zomra::DecodeLoginBlock(block, login, password);
  }
  // Queues the answer before AddAccount asks for it. Returns the new account's index, or -1 when
  // the account was refused.
  int Add(const Typed& t, bool keepSignedIn = false) {
    typed.push_back(t);
    int index = -1;
    std::wstring login;
    bool madeDefault = false;
    return CZomraAccountManager::GetInstance()->AddAccount(index, login, madeDefault, keepSignedIn, nullptr) ? index
                                                                                                           : -1;
  }
  // The next GetInstance has to build its list from the settings again. Manager pointers fetched
  // earlier are dangling after this, so tests fetch a new one.
  void Reload() { CZomraAccountManager::DestroyInstance(); }

  AlbumService service;
  std::vector<Typed> typed, dialogs;
  std::vector<bool> fixedLogins;
  std::vector<UINT> messages;
};

// Follows one account through its life: refused with a wrong password, added, found sealed in the
// settings, loaded again and signed in without a question.
TEST_F(ZomraAccounts, AnAccountIsKeptOnlyAfterTheServiceConfirmedItAndSealed) {
  EXPECT_EQ(-1, Add({L"anna@example.org", L"falsch", true, true}));
  EXPECT_EQ(std::vector<UINT>{64206}, messages);
  EXPECT_EQ(0, CZomraAccountManager::GetInstance()->GetAccountCount());

  ASSERT_EQ(0, Add({L"anna@example.org", L"Geheim-123", true, true}));
  auto* manager = CZomraAccountManager::GetInstance();
  EXPECT_EQ(0, manager->GetDefaultAccountIndex());
  std::wstring page;
  ASSERT_TRUE(manager->GetPersonalPageUrl(0, page));
  EXPECT_EQ(sonvera::win32::Utf8ToWide(service.Address() + "/people/anna@example.org"), page);
  EXPECT_EQ(0, service.Sessions()) << "not kept signed in";
  // Another letter case of a known login is the same account.
  EXPECT_EQ(-1, Add({L"ANNA@example.org", L"Geheim-123", false, true}));

  ExpectNowhereInTheSettings(L"Geheim-123");
  const std::vector<BYTE> raw = RawEntry(L"ZomraLog_orvel_0");
  std::wstring login, password;
  // Both directions matter: the stored bytes must not decode as they are, and must decode once
  // unsealed.
  EXPECT_FALSE(zomra::DecodeLoginBlock(raw, login, password)) << "the login entry is not sealed";
  ASSERT_TRUE(Unseal(raw, login, password));
  EXPECT_EQ(L"anna@example.org", login);
  EXPECT_EQ(L"Geheim-123", password);

  Reload();
  manager = CZomraAccountManager::GetInstance();
  ASSERT_EQ(1, manager->GetAccountCount());
  IOvZomra_Session* session = nullptr;
  IUnknown* instance = nullptr;
  const size_t asked = dialogs.size();
  ASSERT_TRUE(manager->SignIn(0, &session, &instance, nullptr));
  EXPECT_EQ(asked, dialogs.size()) << "a kept password was asked for";
  EXPECT_EQ(1, service.Sessions());
  LONG count = -1;
  EXPECT_EQ(S_OK, session->GetFolderCount(&count));
  // The caller owns both interfaces and releases them before SignOut; the service then counts no
  // session.
  session->Release();
  instance->Release();
  manager->SignOut();
  EXPECT_EQ(0, service.Sessions());
}

TEST_F(ZomraAccounts, APasswordNotToBeKeptIsNeverStoredAndAskedForAtSignIn) {
  ASSERT_EQ(0, Add({L"anna@example.org", L"Geheim-123", false, false}));
  ExpectNowhereInTheSettings(L"Geheim-123");
  // Starts as x, so the empty result below shows that the stored block really held an empty
  // password.
  std::wstring login, password = L"x";
  ASSERT_TRUE(Unseal(RawEntry(L"ZomraLog_orvel_0"), login, password));
  EXPECT_EQ(L"anna@example.org", login);
  EXPECT_EQ(L"", password);

  Reload();
  auto* manager = CZomraAccountManager::GetInstance();
  ASSERT_EQ(1, manager->GetAccountCount());
  typed.push_back({L"", L"Geheim-123", false, false});
  IOvZomra_Session* session = nullptr;
  IUnknown* instance = nullptr;
  ASSERT_TRUE(manager->SignIn(0, &session, &instance, nullptr));
  // One dialog from adding the account and one from signing in; index 1 is the second.
  ASSERT_EQ(2u, dialogs.size());
  EXPECT_EQ(L"anna@example.org", dialogs[1].login) << "the dialog shows the account's login";
  EXPECT_TRUE(fixedLogins[1]);
  session->Release();
  instance->Release();
  manager->SignOut();
  // The password typed for this sign-in came without the wish to keep it, so it must not reach the
  // file here either.
  ExpectNowhereInTheSettings(L"Geheim-123");
  // Cancelled: no sign-in, nothing asked of the service.
  typed.push_back({L"", L"", false, false, true});
  EXPECT_FALSE(manager->SignIn(0, &session, &instance, nullptr));
  // The variable still held the released session from before, so SignIn must reset it to null even
  // when cancelled. A cancel is also not reported as a failed sign-in, unlike a wrong password.
  EXPECT_EQ(nullptr, session);
  EXPECT_FALSE(manager->LastSignInFailed());
}

// The first account has an empty password and the second a stored one. Loading must go on past the
// first, or the count would be less than 2.
TEST_F(ZomraAccounts, AnAccountWithoutStoredPasswordDoesNotEndTheList) {
  ASSERT_EQ(0, Add({L"anna@example.org", L"Geheim-123", false, false}));
  ASSERT_EQ(1, Add({L"bert@example.org", L"Kennwort!9", false, true}));
  Reload();
  auto* manager = CZomraAccountManager::GetInstance();
  ASSERT_EQ(2, manager->GetAccountCount());
  std::wstring login;
  bool isDefault = false;
  ASSERT_TRUE(manager->GetAccount(1, login, isDefault));
  EXPECT_EQ(L"bert@example.org", login);
  EXPECT_TRUE(manager->FindAccountByKey(manager->GetAccountKey(1), login, isDefault));
  // The key joins the provider name and the login with {$$$} between them.
  EXPECT_EQ(L"orvel{$$$}bert@example.org", manager->GetAccountKey(1));
}

// Writes an entry in the older form by hand, before the manager exists. Loading the list must
// already replace it with a sealed one, as the test asks for no save.
TEST_F(ZomraAccounts, OlderScrambledLoginsAreReadAndSealedAgain) {
  {
    COVIniFile ini = Ini();
    const std::vector<BYTE> old = zomra::ScrambleLogin(L"bert@example.org", L"Kennwort!9", L"orvel");
    ini.WriteBinary(L"MyWeb", L"ZomraLog_orvel_0", old.data(), static_cast<unsigned>(old.size()));
    ini.WriteInt(L"MyWeb", L"ZomraSPwd_orvel_0", 1);
    ini.WriteString(L"MyWeb", L"ZomraSyncURL_orvel_0", sonvera::win32::Utf8ToWide(service.Address()).c_str());
    ini.Save();
  }
  auto* manager = CZomraAccountManager::GetInstance();
  ASSERT_EQ(1, manager->GetAccountCount());
  // The older form keeps the first L bytes of each text: eight characters
  // of a sixteen-character login.
  EXPECT_EQ(L"bert@exa", manager->Accounts()[0].login);
  std::wstring login, password;
  ASSERT_TRUE(Unseal(RawEntry(L"ZomraLog_orvel_0"), login, password)) << "the older entry was left unsealed";
  EXPECT_EQ(L"bert@exa", login);
  // The same cut applies to the password: ten characters keep ten bytes, which are five UTF-16
  // characters.
  EXPECT_EQ(L"Kennw", password);
}

// Entries are numbered without gaps: after account 0 is removed, bert moves from 1 to 0, carl from
// 2 to 1, and number 2 must vanish. Reloading proves this from the settings and not from the list
// in memory.
TEST_F(ZomraAccounts, RemovingTheFirstOfThreeRenumbersTheRest) {
  service.AddUser("carl@example.org", "Drei-3");
  ASSERT_EQ(0, Add({L"anna@example.org", L"Geheim-123", false, true}));
  ASSERT_EQ(1, Add({L"bert@example.org", L"Kennwort!9", false, true}));
  ASSERT_EQ(2, Add({L"carl@example.org", L"Drei-3", false, true}));
  CZomraAccountManager::GetInstance()->RemoveAccount(0);
  Reload();
  auto* manager = CZomraAccountManager::GetInstance();
  ASSERT_EQ(2, manager->GetAccountCount());
  EXPECT_EQ(L"bert@example.org", manager->Accounts()[0].login);
  EXPECT_EQ(L"carl@example.org", manager->Accounts()[1].login);
  EXPECT_EQ(L"Drei-3", manager->Accounts()[1].password);
  EXPECT_TRUE(RawEntry(L"ZomraLog_orvel_2").empty());
  // 2008 is the fallback passed in, so getting it back means the entry is gone.
  EXPECT_EQ(2008, Ini().GetInt(L"MyWeb", L"ZomraSPwd_orvel_2", 2008));
}

// The account itself was added with the right password; the refusal comes at the later sign-in. It
// must leave no session pointer, no session at the service, and the failure flag set.
TEST_F(ZomraAccounts, AWrongPasswordIsASignInFailure) {
  ASSERT_EQ(0, Add({L"anna@example.org", L"Geheim-123", false, false}));
  auto* manager = CZomraAccountManager::GetInstance();
  typed.push_back({L"", L"falsch", false, false});
  IOvZomra_Session* session = nullptr;
  IUnknown* instance = nullptr;
  EXPECT_FALSE(manager->SignIn(0, &session, &instance, nullptr));
  EXPECT_TRUE(manager->LastSignInFailed());
  EXPECT_EQ(nullptr, session);
  EXPECT_EQ(0, service.Sessions());
}

TEST_F(ZomraAccounts, TheMenuCaptionComesFromTheLibrary) {
  // Both start with a text the library would not give, so the checks show that each was written,
  // the second with an empty string.
  std::wstring caption = L"vorher", second = L"vorher";
  ASSERT_TRUE(GetOnlineMenuCaption(caption, second));
  EXPECT_EQ(L"Mein Online Album", caption);
  EXPECT_EQ(L"", second);
}

}  // namespace
