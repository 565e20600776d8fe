#pragma once
// The configuration manager: where the program keeps its configuration.
// It finds and creates the all-users configuration and data folders and the
// per-user folder, opens the program's ini files and other named
// configuration files (copying defaults from the program's folder), keeps
// the user-profile flags and can remove the configuration again.
//
// One manager per process (GetInstance). Every lazily computed value is
// computed under the manager's re-entrant lock: test, lock, test again,
// compute, store.

#include "config/IniFile.h"
#include "foundation/OvCriticalSection.h"
#include "foundation/OvPath.h"
#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"

class OvConfigurationManager;

// Implemented by the application object; GetInstance asks it first.
class OvConfigurationManagerFactory {
 public:
  virtual ~OvConfigurationManagerFactory() = default;
  virtual OvConfigurationManager* GetConfigurationManager() = 0;
};

class OvConfigurationManager {
 public:
  // File preparation codes of the path operations.
  enum EPrepare : int {
    ePrepareNothing = 0,
    ePrepareFolder = 1,        // create the path as a folder, with parents
    ePrepareDefaultOrEmpty = 2,  // copy the default file, else create it empty
    ePrepareDefaultRequired = 3, // copy the default file, else OnDefaultFileMissing
    ePrepareDefaultOptional = 4, // copy the default file, failure ignored
    ePrepareDefaultFolder = 5,   // copy every file of the program's sub-folder of that name
  };

  // Bits of the profile flags word ("UseUserProfiles" in [UserProfiles]).
  enum EProfileFlags : int {
    eProfileFlagsRead = 1,
    eProfileSeveralLogonUsers = 2,
    eProfileChoiceMade = 4,
    eProfileUserProfiles = 8,
  };

  OvConfigurationManager();
  OvConfigurationManager(const OvConfigurationManager&) = delete;
  OvConfigurationManager& operator=(const OvConfigurationManager&) = delete;

  // ---- virtual operations, in slot order ----
  virtual ~OvConfigurationManager();
  // Stores the profile flags (without saving), forgets every cached value,
  // closes the cached ini files and flushes the ini cache with drop.
  virtual void Reset();
  virtual bool UsesUserProfiles();
  // True when the setting was changed; the change applies after Reset or in
  // the next run.
  virtual bool SetUseUserProfiles(bool perUser);
  virtual bool IsUserProfileChoiceMade();
  virtual bool HasSeveralLogonUsers();
  virtual void CheckLogonUsers();
  virtual const OvOSAL::OvPath& GetCommonConfigDir();
  virtual OvOSAL::OvPath GetCommonFilePath(const wchar_t* name, int preparation);
  virtual const OvOSAL::OvPath& GetCommonProgramIni();
  virtual COVIniFile OpenCommonProgramIni();
  virtual COVIniFile OpenCommonIni(const wchar_t* name, int preparation);
  virtual const OvOSAL::OvPath& GetCommonDataDir();
  virtual OvOSAL::OvPath GetCommonDataFilePath(const OvOSAL::OvString& name, int preparation);
  virtual const OvOSAL::OvPath& GetUserConfigDir();
  virtual OvOSAL::OvPath GetUserFilePath(const wchar_t* name, int preparation);
  virtual const OvOSAL::OvPath& GetUserProgramIni();
  virtual COVIniFile OpenUserProgramIni();
  virtual COVIniFile OpenUserIni(const wchar_t* name, int preparation);
  virtual ULONGLONG GetUserDirectoriesSize();
  virtual bool RemoveUserDirectories(bool deleteFolders);
  virtual bool RemoveAllConfiguration();
  // Hooks; the base class does nothing (ConfirmUserProfileSwitch: false).
  virtual void OnDefaultFileMissing(const wchar_t* name);
  virtual void OnCreateFolderFailed(const wchar_t* path, DWORD error);
  virtual bool ConfirmUserProfileSwitch(bool perUser);
  // False only for "Installation.ini" (without regard to case).
  virtual bool MayDeleteFile(const wchar_t* fileName);
  // "Orvel\" + drive of the program's folder + last folder component, every
  // ':' as '_': "Orvel\D_Player" for D:\Apps\Player\.
  virtual OvOSAL::OvString GetInstallationKey();
  virtual void Trace(const OvOSAL::OvString& line);
  // The quote mode of the manager's ini files; true in the base class.
  virtual bool StripIniQuotes();
  // Added after the slots above: where the special folders come from (the
  // shell's folder through OvPath, empty when the shell has none; the
  // program's folder and file for eApplicationFolder / eApplicationFile).
  // Overridden by tests to place the folders.
  virtual OvOSAL::OvPath GetSpecialFolder(OvOSAL::OvPath::ESpecialFolders folder);

  // ---- process-wide access ----
  static OvConfigurationManager* GetInstance();
  // Creates a plain manager when there is none; the pointer is published
  // with a compare-exchange, a copy that loses the race is deleted.
  static OvConfigurationManager* CreateDefault();
  // Publishes a manager made by the application's factory the same way;
  // returns the manager now held (the given one is deleted when it lost).
  static OvConfigurationManager* Publish(OvConfigurationManager* manager);
  static void DestroyInstance();
  // The factory GetInstance asks first (the application object); null
  // clears it. Stands in for the run-time type check of the MFC
  // application object, which does not exist here.
  static void SetFactory(OvConfigurationManagerFactory* factory);
  static OvConfigurationManagerFactory* GetFactory();

  // ---- profile side, non-virtual ----
  void SetPendingProfileCopy(const OvOSAL::OvString& source, const OvOSAL::OvString& destination);
  void ApplyPendingProfileCopy();
  int GetUserDirectoryCount();
  bool DeleteTree(const OvOSAL::OvPath& folder);
  ULONGLONG GetFolderSize(const OvOSAL::OvPath& folder);

  // The user name the manager works for (GetUserNameW, read once).
  const OvOSAL::OvString& GetWindowsUserName() const { return m_userName; }

 protected:
  // The folder helpers, reachable for subclasses and tests.
  bool CreateFolderTree(const OvOSAL::OvPath& path, bool silent, const SECURITY_ATTRIBUTES* security, bool repair);
  bool CopyDefaultFile(const OvOSAL::OvPath& destination, const OvOSAL::OvString& fileName,
                       const wchar_t* subFolder, const SECURITY_ATTRIBUTES* security);
  void PrepareFile(const OvOSAL::OvPath& path, const OvOSAL::OvString& name, int preparation,
                   const SECURITY_ATTRIBUTES* security);
  OvOSAL::OvPath ComputeUserDir(bool perUser);
  int GetProfileFlags();
  void StoreProfileFlags(bool save);
  // The descriptor of the folders and files shared by all users: owner
  // full access, everyone else read and execute (see README).
  static const SECURITY_ATTRIBUTES* SharedSecurity();
  // True when `path`, canonicalised, is one of the program's own
  // configuration folders or lies below one: the all-users configuration
  // folder, or a per-user folder base + installation key. Paths read from
  // the ini files (user folders, the pending copy) must pass it before they
  // are created, copied or deleted.
  bool IsOwnFolder(const OvOSAL::OvPath& path);

 private:
  OvOSAL::OvPath ComputeCommonConfigDir();

  int profileFlags = 0;
  int perUserChoice = 0;
  bool profileCopyChecked = false;
  OvOSAL::OvPath m_commonProgramIniPath;
  COVIniFile m_commonProgramIni;
  OvOSAL::OvPath m_userConfigDir;
  OvOSAL::OvPath m_userProgramIniPath;
  COVIniFile m_userProgramIni;
  OvOSAL::OvCriticalSection m_lock;
  OvOSAL::OvPath m_commonDataDir;
  OvOSAL::OvPath m_commonConfigDir;
  OvOSAL::OvString m_userName;
};

// The number of local accounts that can log on interactively (enabled,
// password not expired, not hidden under the Winlogon UserList key, not
// "Administrator" unless the UserList shows it, without the right
// "SeDenyInteractiveLogonRight"); -1 on a platform that is not NT.
int CountInteractiveAccounts();
