#pragma once
// The one owner of the usage statistics in the process: it names the
// sections of the counters, keeps crm.ini (the statistics while the program
// runs) and crm.dat (a ZIP archive holding crm.ini between sessions),
// records each session, saves and packs the counters, and holds the flow
// trackers and the cover-cache statistics.
//
// Operations may come from several threads (start-up, the delayed start
// work, the GUI, the update check); one lock keeps them from working on the
// two files at the same time. Nothing here sends the statistics anywhere.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

#include "config/CRMCounter.h"
#include "config/CRMTrackers.h"
#include "config/RegistrySettings.h"
#include "foundation/OvString.h"
#include "foundation/Singleton.h"

class CCRMDataManager : public CSingleton<CCRMDataManager, CSingletonFactory<CCRMDataManager>>, public OvCRM::ICRM {
 public:
  CCRMDataManager();
  ~CCRMDataManager() override;

  // The section record of a section number ("UNDEFINED" outside the table).
  OvCRM::OvSection GetSection(int section) override;
  static const wchar_t* GetSectionName(int section);

  // Creates the cover-cache statistics once; later calls return the same.
  ICRM_OVC3* CreateOvc3Statistics();
  ICRM_OVC3* GetOvc3Statistics() const { return m_ovc3.get(); }

  // Opens the statistics and records the session start (once).
  void StartSession();
  // Stores every counter and packs crm.ini into crm.dat; with `final` the
  // session end is recorded and crm.ini removed once it is packed. True
  // when crm.ini existed and was packed.
  bool Save(bool final);

  // The system survey (CRMSurvey.h gives its sources): program, machine and
  // library values written into the statistics; opens them when needed.
  void UpdateSurvey(bool showProgress);
  void GatherLibraryStatistics(bool showProgress);
  // Whole days from the date of a time text ("hh:mm:ss dd.mm.yyyy") to now.
  static int GetUsageDays(const OvOSAL::OvString& startText);

  // Whether the statistics are open; opens them (restoring crm.ini from
  // crm.dat, else making an empty one) when they are not.
  bool Open();
  bool IsOpen() const { return m_open != 0; }

  OvOSAL::OvString GetIniPath() const { return m_iniPath; }
  OvOSAL::OvString GetDatPath() const { return m_datPath; }
  // The current local time as "%H:%M:%S %d.%m.%Y".
  static OvOSAL::OvString GetNowText();

  CCRMStateImport& GetImportTracker() { return m_import; }
  CCRMStatePrint& GetPrintTracker() { return m_print; }
  std::array<uint32_t, 14>& GetLibraryStatistics() { return m_libraryStatistics; }
  const OvOSAL::OvString& GetFirstStart() const { return m_firstStart; }

 private:
  bool OpenLocked();
  void RecordSessionEnd();
  void EndSession();
  bool Pack(bool final);

  std::recursive_mutex m_lock;
  BYTE m_open = 0;
  bool m_sessionEndRecorded = false;
  OvOSAL::OvString m_datPath;
  OvOSAL::OvString m_iniPath;
  CRegString m_firstStart;
  std::array<uint32_t, 14> m_libraryStatistics{};
  CCRMStateImport m_import;
  CCRMStatePrint m_print;
  std::unique_ptr<CCRM_OVC3> m_ovc3;
};
