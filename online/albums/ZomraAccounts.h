#pragma once
// The user's accounts at the online album service and the one client
// instance of the process: loading the client library from the program's
// folder, the accounts stored per provider in the user's program ini (the
// logins sealed with the system's data protection), sign-in and sign-out,
// and the library's user-data callback, which asks the user through the
// sign-in dialog.

#include <functional>
#include <string>
#include <vector>

#include "platform/outside/OrvelZomra/OrvelZomra.h"
#include "platform/win32/base/Types.h"

class CWnd;
class COvWebLogDlg;
class CGeneralGetNameDlg;
class CZomraNewAlbumDlg;
class CZomraSelectectAlbumDlg;
class CChooseAudioSourceDlg;

// One account.
struct TZomraAccount {
  std::wstring login;
  std::wstring password;
  std::wstring provider;
  std::wstring syncUrl;
  std::wstring personalPageUrl;
  bool isDefault = false;
  bool savePassword = false;  // the password is kept and used without asking

  // True unless both save flags and both passwords are equal.
  bool DiffersInPassword(const TZomraAccount& other) const {
    return savePassword != other.savePassword || password != other.password;
  }
};

namespace zomra {

// The login entry: L1, the login's UTF-16LE bytes, L2, the password's
// (each at most 127 characters). Empty when the login is empty or a text
// is too long.
std::vector<BYTE> EncodeLoginBlock(const std::wstring& login, const std::wstring& password);
// False unless the block is L1 + L2 + 2 bytes with L1 below its size.
bool DecodeLoginBlock(const std::vector<BYTE>& block, std::wstring& login, std::wstring& password);
// The older scrambled form, which is only read: L1 and L2 count characters
// and the text bytes are combined with a key byte made from the provider.
bool DecodeScrambledLogin(const std::vector<BYTE>& block, const std::wstring& provider, std::wstring& login,
                          std::wstring& password);
// The scrambled form as older versions wrote it (for tests of the reader).
std::vector<BYTE> ScrambleLogin(const std::wstring& login, const std::wstring& password,
                                const std::wstring& provider);

// Where the client library is loaded from: the program's folder unless
// set (an absolute Windows folder). The library's file is
// kOrvelZomraLibraryName in it.
void SetClientFolder(const std::wstring& folder);
std::wstring ClientLibraryPath();

// What the account code shows: a message (string id, MB_ICON... flags) and
// the sign-in dialog run modally (answers IDOK or IDCANCEL). Tests replace
// them; the defaults use the message box and the dialog's DoModal.
struct UiHooks {
  std::function<void(UINT textId, UINT icon, CWnd* owner)> message;
  std::function<INT_PTR(COvWebLogDlg& dialog)> runSignInDialog;
  // A question (MB_YESNO and icon flags); answers IDYES or IDNO.
  std::function<int(const std::wstring& text, UINT flags, CWnd* owner)> ask;
  // A message with its text.
  std::function<void(const std::wstring& text, UINT icon, CWnd* owner)> show;
  // A name prompt run modally (answers IDOK or IDCANCEL).
  std::function<INT_PTR(CGeneralGetNameDlg& dialog)> runNameDialog;
  std::function<INT_PTR(CZomraNewAlbumDlg& dialog)> runNewAlbumDialog;
  std::function<INT_PTR(CZomraSelectectAlbumDlg& dialog)> runSelectAlbumDialog;
  std::function<INT_PTR(CChooseAudioSourceDlg& dialog)> runChooseAudioSourceDialog;
};
void SetUiHooks(UiHooks hooks);
void ShowMessage(UINT textId, UINT icon, CWnd* owner);
void ShowText(const std::wstring& text, UINT icon, CWnd* owner);
int Ask(const std::wstring& text, UINT flags, CWnd* owner);
INT_PTR RunNameDialog(CGeneralGetNameDlg& dialog);
INT_PTR RunNewAlbumDialog(CZomraNewAlbumDlg& dialog);
INT_PTR RunSelectAlbumDialog(CZomraSelectectAlbumDlg& dialog);
INT_PTR RunChooseAudioSourceDialog(CChooseAudioSourceDlg& dialog);

}  // namespace zomra

// Both arguments optional: the account interface (one reference for the
// caller, left alone when already set) and the instance (likewise).
bool LoadZomraClient(IOvZomra_Account** account, IUnknown** holder);
bool LoadZomraClientInstance(IUnknown** holder);

// A trace block of the album code (channel 0x10002), written to
// "ZOMRA_PRIVAT_LOG" while the private log is on, else nothing; it ends
// with the scope. Line() adds one line to the block.
class CZomraTraceScope {
 public:
  explicit CZomraTraceScope(const wchar_t* function);
  ~CZomraTraceScope();
  CZomraTraceScope(const CZomraTraceScope&) = delete;
  CZomraTraceScope& operator=(const CZomraTraceScope&) = delete;
  void Line(const wchar_t* format, const wchar_t* text);

 private:
  struct Impl;
  Impl* m_pImpl;
};

class CZomraAccountManager : public IOvUserDataCB {
 public:
  static CZomraAccountManager* GetInstance();
  static void DestroyInstance();
  // The private-log switch ("EnableZomra" of section "PrivateLog" in the
  // all-users program ini, read when the manager is made): the album code's
  // trace blocks go to the log "ZOMRA_PRIVAT_LOG" while it is on.
  static bool IsPrivateLogOn();

  // The IUnknown of the callback: not counted (AddRef 1, Release 0).
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 0; }
  HRESULT STDMETHODCALLTYPE GetUserData(TZomraUserData* answer, LONG* reserved,
                                        const TZomraUserData* request) override;
  virtual ~CZomraAccountManager();

  int GetAccountCount() const;
  bool GetAccount(int index, std::wstring& login, bool& isDefault) const;
  int GetDefaultAccountIndex() const;
  bool GetPersonalPageUrl(int index, std::wstring& url) const;
  bool SetDefaultAccount(int index);
  bool AddAccount(int& index, std::wstring& login, bool& madeDefault, bool keepSignedIn, CWnd* owner);
  void RemoveAccount(int index);
  // The caller owns one reference of each interface returned.
  bool SignIn(int index, IOvZomra_Session** session, IUnknown** instance, CWnd* owner);
  void SignOut();
  bool LastSignInFailed() const { return m_bLastSignInFailed; }
  // Why the last SignIn failed: the library's code (10000 to 10066), 10001
  // also for an account without a service address, 0 after a success or
  // when the user cancelled.
  LONG LastSignInError() const { return m_nLastSignInError; }
  bool ServiceSignIn(int index);
  bool GetInfoPageUrl(std::wstring& url);
  std::wstring GetAccountKey(int index) const;
  bool FindAccountByKey(const std::wstring& key, std::wstring& login, bool& isDefault) const;
  static bool HasSyncUrl();
  // The current provider's synchronisation address (empty when none).
  static std::wstring SyncUrl();

  void LoadAccounts(const std::wstring& provider);
  void SaveAccounts();
  // Index -1 is the single entry of older versions.
  bool ReadLogin(const std::wstring& provider, int index, std::wstring& login, std::wstring& password,
                 bool* olderForm = nullptr);
  bool WriteLogin(const std::wstring& provider, int index, const std::wstring& login, const std::wstring& password);

  const std::vector<TZomraAccount>& Accounts() const { return m_accounts; }

 private:
  CZomraAccountManager();
  bool PromptUserData(bool dialogMode, TZomraAccount& account, IOvZomra_Account** accountInterface, CWnd* owner,
                      IUnknown** holder);
  bool GetSessionInterfaces(IOvZomra_Session** session, IUnknown** instance);
  bool FetchPersonalPageUrl(std::wstring& url);
  void ReleaseInterfaces();

  std::vector<TZomraAccount> m_accounts;
  IOvZomra_Session* m_pSession = nullptr;
  IUnknown* m_pInstance = nullptr;
  bool m_bSignedIn = false;
  int m_nSignedInIndex = -1;
  CWnd* m_pOwner = nullptr;
  bool m_bDialogDefault = false;
  bool m_bDialogSavePassword = false;
  bool m_bPrompting = false;
  bool m_bLastSignInFailed = false;
  bool m_bDialogMode = false;
  std::wstring m_strLoginPreset;
  int m_nAnswerIndex = -1;
  LONG m_nLastSignInError = 0;
};
