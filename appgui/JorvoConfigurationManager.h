#pragma once
// The player's configuration manager: the foundation's manager answering its
// reports and questions with the player's message boxes and counting the
// switches between shared and per-user settings; and the factory through
// which the application supplies it.

#include "config/ConfigurationManager.h"
#include "foundation/OvString.h"

class CJorvoConfigurationManager : public OvConfigurationManager {
 public:
  // Counts "MULTIUSER" "Enable"/"Disable" when the mode changes, then the base.
  bool SetUseUserProfiles(bool perUser) override;
  // String 12231 with the file and the program's name, as an error box.
  void OnDefaultFileMissing(const wchar_t* name) override;
  // "Folder "%s" could not be created." with the system's text of the error.
  void OnCreateFolderFailed(const wchar_t* path, DWORD error) override;
  // 64459 (with the user's name) or 64460; true for Yes.
  bool ConfirmUserProfileSwitch(bool perUser) override;
  // The player's ini files keep their quotes.
  bool StripIniQuotes() override { return false; }

  // The program's name in the texts ("sonvera" until the application names it).
  static void SetProgramNameSource(OvOSAL::OvString (*source)());
};

// The application's factory: makes and publishes the player's manager on
// first use. Installed only when no other factory (a test's) is set. Also
// connects the lists' question whether several users share configuration
// and data to the published manager: the installer's choice
// "UserShareConfigAndData" as the manager keeps it (UsesUserProfiles).
void InstallJorvoConfigurationManagerFactory();
