#pragma once
// The version of the running operating system, and its named Windows
// version and edition, as a snapshot taken at construction.

#include "foundation/OvVersion.h"

namespace OvOSAL {

class OvOSVersionInfo {
 public:
  enum EOSBits { eOSBits32 = 0, eOSBits64 = 1 };
  enum EDisplay { eDisplayWindows = 0, eDisplayVersion = 1, eDisplayVersionAndEdition = 2 };

  OvOSVersionInfo();
  OvOSVersionInfo(const OvOSVersionInfo& other);
  virtual ~OvOSVersionInfo();
  OvOSVersionInfo& operator=(const OvOSVersionInfo& other);

  const OvVersion& GetOSVersion() const { return m_osVersion; }
  operator const OvVersion&() const { return m_osVersion; }
  const OvVersion& GetServicePackVersion() const { return m_servicePackVersion; }

  bool operator==(const OvOSVersionInfo& other) const { return m_osVersion == other.m_osVersion; }
  bool operator>(const OvOSVersionInfo& other) const { return m_osVersion > other.m_osVersion; }
  bool operator>=(const OvOSVersionInfo& other) const { return m_osVersion >= other.m_osVersion; }
  bool operator<(const OvOSVersionInfo& other) const { return m_osVersion < other.m_osVersion; }
  bool operator<=(const OvOSVersionInfo& other) const { return m_osVersion <= other.m_osVersion; }

  EOSBits GetOSBits();
  OvString GetDisplayName(EDisplay display);

 protected:
  void DetermineVersions();

  OvVersion m_osVersion;
  OvVersion m_servicePackVersion;
};

class OvOSVersionInfoWindows : public OvOSVersionInfo {
 public:
  enum EWindowsVersion {
    eWindowsUnknown = 0,
    eWindows95 = 1,
    eWindows98 = 2,
    eWindowsME = 3,
    eWindowsNT351 = 4,
    eWindowsNT4 = 5,
    eWindows2000 = 6,
    eWindowsXP = 7,
    eWindowsServer2003 = 8,
    eWindowsVista = 9,
    eWindowsServer2008 = 10,
    eWindows7 = 11,
    eWindowsServer2008R2 = 12,
    eWindows80 = 13,
    eWindows81 = 14,
    eWindows10 = 15,
    eWindowsNewer = 999,
  };
  enum EWindowsEdition {
    eEditionUnknown = 0,
    eEditionHome = 1,
    eEditionProfessional = 2,
    eEditionBusiness = 3,
    eEditionHPC = 4,
    eEditionDatacenterFull = 5,
    eEditionDatacenterFullNoHyperV = 6,
    eEditionDatacenterCore = 7,
    eEditionDatacenterCoreNoHyperV = 8,
    eEditionEnterprise = 9,
    eEditionHomeBasic = 10,
    eEditionHomePremium = 11,
    eEditionHyperVServer = 12,
    eEditionHomeServer = 13,
    eEditionMediumBusinessServer = 14,
    eEditionSmallBusinessServer = 15,
    eEditionStandardServer = 16,
    eEditionStarter = 17,
    eEditionStorageServer = 18,
    eEditionUltimate = 19,
    eEditionWebServer = 20,
    eEditionUnlicensed = 21,
  };
  static const EWindowsVersion m_eWindowsNew = eWindowsNewer;

  OvOSVersionInfoWindows();
  explicit OvOSVersionInfoWindows(EWindowsVersion reference);
  OvOSVersionInfoWindows(const OvOSVersionInfoWindows& other);
  ~OvOSVersionInfoWindows() override;
  OvOSVersionInfoWindows& operator=(const OvOSVersionInfoWindows& other);

  EWindowsVersion GetWindowsVersion() const { return m_eWindowsVersion; }
  EWindowsEdition GetWindowsEdition() const { return m_eWindowsEdition; }
  bool IsWin9x() const;
  bool IsWin2000() const { return m_eWindowsVersion == eWindows2000; }
  bool IsWinXP() const { return m_eWindowsVersion == eWindowsXP; }
  bool IsWinVista() const { return m_eWindowsVersion == eWindowsVista; }
  bool IsWin7() const { return m_eWindowsVersion == eWindows7; }
  static OvString GetOSVersionString();
  static OvString GetOSEditionString();

  static const wchar_t* GetVersionDisplayString(EWindowsVersion version);
  static const wchar_t* GetEditionDisplayString(EWindowsEdition edition);

 protected:
  void DetermineWindowsVersion();
  void DetermineWindowsEdition();

  EWindowsEdition m_eWindowsEdition = eEditionUnknown;
  EWindowsVersion m_eWindowsVersion = eWindowsUnknown;
};

}  // namespace OvOSAL
