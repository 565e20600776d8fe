// The statistics' owner: sessions recorded in crm.ini, packed into crm.dat
// (a ZIP that unzip reads), restored at the next start; the flow trackers
// and the cover-cache statistics.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/CRMCounterTable.h"
#include "config/CRMDataManager.h"
#include "config/CRMSurvey.h"
#include "config/CRMDataPreview.h"
#include "platform/win32/system/Time.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "config/IniFileReader.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/base/Text.h"

using OvOSAL::OvPath;

namespace {

// One folder for the process, emptied before each test.
std::string Folder() {
  // The lambda runs on the first call alone, so the folder is made once and its path is kept for
  // the process. The process id in the name keeps test programs that run side by side out of each
  // other's files. Nothing here empties the folder: SetUp removes crm.ini and crm.dat by name, so
  // a test that writes another file has to remove it itself.
  static const std::string folder = [] {
    std::string f = sonvera::testing::TestRoot() + "/crm-" + std::to_string(getpid());
    std::filesystem::create_directories(f);
    return f;
  }();
  return folder;
}
std::string HostPath(const std::string& name) { return Folder() + "/" + name; }
std::wstring WinPath(const std::string& name) { return sonvera::win32::HostToMappedPath(HostPath(name)); }
bool Exists(const std::string& name) { return std::filesystem::exists(HostPath(name)); }
void WriteBytes(const std::string& name, const std::string& bytes) {
  // The stream is a temporary and closes at the end of the statement, so the bytes are on disk
  // when the function returns.
  std::ofstream(HostPath(name), std::ios::binary | std::ios::trunc) << bytes;
}
std::string ReadBytes(const std::string& name) {
  // A file that cannot be opened gives an empty string, just as an empty file does; use Exists
  // where the difference matters.
  std::ifstream in(HostPath(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class StatsManager : public OvConfigurationManager {
 public:
  // Both arguments are ignored: whatever common file is asked for, the answer is the test's
  // crm.ini. Nothing is created here, which lets a test see the file still missing before the
  // first start.
  OvPath GetCommonFilePath(const wchar_t*, int) override { return OvPath(WinPath("crm.ini").c_str()); }
};

class Factory : public OvConfigurationManagerFactory {
 public:
  OvConfigurationManager* GetConfigurationManager() override {
    // One manager serves all tests of the process, so state it gathers in one test would reach the
    // next; TearDown resets it for that reason.
    static StatsManager* manager = new StatsManager;
    return manager;
  }
};

// A value of crm.ini on disk (read through a fresh content), or "<absent>".
std::wstring Get(const wchar_t* section, const wchar_t* key) {
  // The order counts: the flush brings pending changes to disk before the cached text is
  // forgotten, so the handle opened next reads what the statistics really wrote.
  FlushIniCache(true);
  ForgetIniFileText(WinPath("crm.ini").c_str());
  COVIniFile ini(WinPath("crm.ini").c_str());
  // The default text tells a key that was not written from one written with an empty value.
  return static_cast<const wchar_t*>(ini.GetString(section, key, L"<absent>"));
}

class CRMDataManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The data manager's end closes the counter list; the program's
    // counters go into the next one again when the test is over.
    programCounters = OvCRM::OvList::GetInstance()->GetCounters();
    // Static, because SetFactory is given a bare pointer that must stay valid after SetUp returns.
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    // The path of crm.ini is remembered between calls, so it is dropped once the new factory is in
    // place; otherwise a path found through an earlier manager would still be used.
    OvCRM::ForgetStatisticsIniPath();
    OvCRM::SetRegistrationActive(true);
    // Guards everything below: if the statistics pointed at another file, the test would change
    // that one. A failed ASSERT in SetUp keeps the test body from running.
    ASSERT_EQ(std::wstring(OvCRM::GetStatisticsIniPath().ToString()), WinPath("crm.ini"));
    // Flushed before the removal, because a change still held in the cache could bring the file
    // back later. The text is then forgotten as well, so the test starts with neither file nor
    // cached content.
    FlushIniCache(true);
    std::filesystem::remove(HostPath("crm.ini"));
    std::filesystem::remove(HostPath("crm.dat"));
    ForgetIniFileText(WinPath("crm.ini").c_str());
    FlushIniCache(true);
  }
  void TearDown() override {
    // PeekInstance does not create a manager, so a test that has already closed its statistics is
    // not given new ones here just to be closed again.
    if (CCRMDataManager* m = CCRMDataManager::PeekInstance()) m->OnApplicationClosing();
    OvCRM::SetRegistrationActive(true);
    auto list = OvCRM::OvList::GetInstance();
    // The Contains check keeps a counter that is still in the list from being registered twice.
    for (OvCRM::OvBaseType* counter : programCounters)
      if (!list->Contains(counter)) counter->Register();
    // The survey opens the program ini through the test's manager, which
    // holds it until reset: the ini cache of later tests starts empty.
    OvConfigurationManager::GetInstance()->Reset();
    // Removed only after Reset, since GetInstance reaches the test's manager through this factory.
    OvConfigurationManager::SetFactory(nullptr);
    OvCRM::ForgetStatisticsIniPath();
  }
  // Ends the process's statistics as the program's exit does, and lets the
  // next "start" count again.
  static void CloseAndRestart() {
    // Closing ends the instance, as the next line checks, so a manager pointer taken before this
    // call is stale afterwards and the test must ask GetInstance again. Registration is switched
    // on again because closing leaves it off.
    CCRMDataManager::GetInstance()->OnApplicationClosing();
    EXPECT_EQ(CCRMDataManager::PeekInstance(), nullptr);
    OvCRM::SetRegistrationActive(true);
  }
  // Borrowed pointers, collected in SetUp before any closing can empty the list, and put back by
  // TearDown.
  std::vector<OvCRM::OvBaseType*> programCounters;
};

// The indexes 43 and 44 lie on either side of the table's upper end, and -1 lies below its start.
// An index outside gives the name of entry 0 instead of reading past the table.
TEST_F(CRMDataManagerTest, NamesTheSectionsOfTheTable) {
  const struct {
    int section;
    const wchar_t* name;
  } cases[] = {{0, L"UNDEFINED"}, {1, L"AUDIOFX"}, {21, L"OVC3"}, {32, L"RegionFile"},
               {43, L"WEBRADIO"}, {44, L"UNDEFINED"}, {-1, L"UNDEFINED"}};
  CCRMDataManager* manager = CCRMDataManager::GetInstance();
  for (const auto& c : cases) EXPECT_EQ(std::wstring(manager->GetSection(c.section).name), c.name) << c.section;
}

TEST_F(CRMDataManagerTest, FirstRunCreatesTheFileAndRecordsTheStart) {
  ASSERT_FALSE(Exists("crm.ini"));
  CCRMDataManager* manager = CCRMDataManager::GetInstance();
  const std::wstring firstStart = static_cast<const wchar_t*>(manager->GetFirstStart());
  // An ASSERT, because the single characters up to index 11 are read next and index 8 is written
  // further down.
  ASSERT_EQ(firstStart.size(), 19u) << "hh:mm:ss dd.mm.yyyy";
  EXPECT_EQ(firstStart[2], L':');
  EXPECT_EQ(firstStart[8], L' ');
  EXPECT_EQ(firstStart[11], L'.');
  manager->StartSession();
  EXPECT_TRUE(manager->IsOpen());
  EXPECT_TRUE(Exists("crm.ini"));
  EXPECT_EQ(Get(L"SESSIONS", L"StartCount"), L"1");
  EXPECT_EQ(Get(L"SESSIONS2", L"StartCount"), L"1");
  std::wstring stored = firstStart;
  // The file holds the time with an underscore in place of the blank. The time fills indexes 0 to
  // 7, so the blank is at 8: "12:34:56 01.02.2003" is stored as "12:34:56_01.02.2003".
  stored[8] = L'_';
  EXPECT_EQ(Get(L"SESSIONS", L"StartSessionFirst"), stored);
  EXPECT_EQ(Get(L"SESSIONS", L"StartSession").size(), 19u);
  // A start leaves the end count alone; that key appears with a save.
  EXPECT_EQ(Get(L"SESSIONS", L"EndCount"), L"<absent>");
  manager->StartSession();  // once per process
  EXPECT_EQ(Get(L"SESSIONS", L"StartCount"), L"1");
}

TEST_F(CRMDataManagerTest, ExitPacksTheFileAndTheNextStartRestoresIt) {
  CCRMDataManager::GetInstance()->StartSession();
  {
    // A registered counter reaches the file with the final save.
    OvCRM::CJorvoCrmInt counter(CRM::IMPORT, L"Trace_Menu_DB", L"none", CRM::eVersion0, true, false);
    ++counter;
    // Closed inside the block on purpose: the counter must still exist and be registered while the
    // final save runs, and it is destroyed at the brace below.
    CloseAndRestart();
  }
  EXPECT_FALSE(Exists("crm.ini"));
  ASSERT_TRUE(Exists("crm.dat"));
  // With -Z1 unzip prints one entry name per line, so comparing the whole output also proves that
  // the archive holds no second entry.
  auto listing = sonvera::testing::RunTool({"unzip", "-Z1", HostPath("crm.dat")});
  EXPECT_EQ(listing.out, "crm.ini\n");
  EXPECT_EQ(listing.exitCode, 0);
  // With -p the entry's bytes go to the output unchanged. They are UTF-16LE, so they are converted
  // before any text is looked for.
  std::string packed = sonvera::testing::RunTool({"unzip", "-p", HostPath("crm.dat"), "crm.ini"}).out;
  std::wstring text = sonvera::win32::Utf16LeBytesToWide(reinterpret_cast<const BYTE*>(packed.data()), packed.size());
  EXPECT_NE(text.find(L"EndCount=1"), std::wstring::npos);
  EXPECT_NE(text.find(L"Trace_Menu_DB=1"), std::wstring::npos);
  EXPECT_NE(text.find(L"EndSession="), std::wstring::npos);
  struct stat st {};
  ASSERT_EQ(stat(HostPath("crm.dat").c_str(), &st), 0);
  // The mask drops the file type bits of st_mode and leaves the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0644u) << "shared for reading, the owner's to write";

  CCRMDataManager* next = CCRMDataManager::GetInstance();
  next->StartSession();
  EXPECT_TRUE(Exists("crm.ini"));
  EXPECT_EQ(Get(L"SESSIONS", L"StartCount"), L"2");
  EXPECT_EQ(Get(L"SESSIONS2", L"StartCount"), L"2");
  // The test's counter object is gone by now, so this value has travelled through the archive and
  // back into crm.ini.
  EXPECT_EQ(Get(L"IMPORT", L"Trace_Menu_DB"), L"1");
}

TEST_F(CRMDataManagerTest, AnEmptyIniGivesWayToTheArchive) {
  CCRMDataManager::GetInstance()->StartSession();
  CloseAndRestart();
  // An ini of zero length exists but holds no statistics. Had it been accepted, the count would
  // begin again at 1; the archive's 1 plus this start gives 2.
  WriteBytes("crm.ini", "");
  CCRMDataManager::GetInstance()->StartSession();
  EXPECT_EQ(Get(L"SESSIONS", L"StartCount"), L"2");
}

TEST_F(CRMDataManagerTest, ADamagedArchiveStartsTheStatisticsAfresh) {
  // The bytes begin with the signature of a ZIP entry, so looking at the first four alone would
  // not reveal the damage.
  WriteBytes("crm.dat", "PK\x03\x04 not really an archive");
  CCRMDataManager* manager = CCRMDataManager::GetInstance();
  manager->StartSession();
  EXPECT_TRUE(manager->IsOpen());
  EXPECT_EQ(Get(L"SESSIONS", L"StartCount"), L"1");
  // The first six bytes are the signature, the blank and the n of the text written above. Finding
  // them again shows that the failed restore did not touch crm.dat.
  EXPECT_EQ(ReadBytes("crm.dat").substr(0, 6), std::string("PK\x03\x04 n", 6)) << "kept until the next packing";
}

TEST_F(CRMDataManagerTest, AnIntermediateSaveRecordsTheEndOnce) {
  CCRMDataManager* manager = CCRMDataManager::GetInstance();
  manager->StartSession();
  // An intermediate save records the end and writes the archive but leaves crm.ini in place; the
  // closing further down packs again and then removes it.
  EXPECT_TRUE(manager->Save(false));
  EXPECT_TRUE(Exists("crm.ini")) << "kept while the program runs";
  EXPECT_TRUE(Exists("crm.dat"));
  EXPECT_EQ(Get(L"SESSIONS", L"EndCount"), L"1");
  CloseAndRestart();
  std::string packed = sonvera::testing::RunTool({"unzip", "-p", HostPath("crm.dat"), "crm.ini"}).out;
  std::wstring text = sonvera::win32::Utf16LeBytesToWide(reinterpret_cast<const BYTE*>(packed.data()), packed.size());
  // The line end in the search text makes 1 the whole value: 2 would not match, and neither would
  // 12.
  EXPECT_NE(text.find(L"EndCount=1\r\n"), std::wstring::npos) << "not counted a second time";
  EXPECT_FALSE(Exists("crm.ini"));
}

TEST_F(CRMDataManagerTest, ImportTrackerCountsFinishedFlowsFromTheirOrigin) {
  CCRMDataManager* manager = CCRMDataManager::GetInstance();
  manager->StartSession();
  CCRMStateImport& tracker = manager->GetImportTracker();
  // The counters are global to the process and may already have been raised, so the test compares
  // with the values found here and not with fixed numbers.
  const int menuDb = g_crmIMPORT_Trace_Menu_DB, menuAlbum = g_crmIMPORT_Trace_Menu_Zomra,
            unfinished = g_crmIMPORT_Trace_Unfinished;
  tracker.OnDatabaseImportDone();  // no origin: nothing
  EXPECT_EQ(g_crmIMPORT_Trace_Menu_DB, menuDb);
  tracker.OnMenuImport();
  tracker.OnMenuImport();  // targets clear: not unfinished
  EXPECT_EQ(g_crmIMPORT_Trace_Unfinished, unfinished);
  EXPECT_TRUE(tracker.GetOrigin(CCRMStateImport::originMenu));
  tracker.OnDatabaseImportDone();
  EXPECT_EQ(g_crmIMPORT_Trace_Menu_DB, menuDb + 1);
  // A finished flow clears all origins and targets. A second completion without a new origin would
  // therefore count nothing, which is why OnMenuImport is called again before the next one.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(tracker.GetOrigin(i) || tracker.GetTarget(i));
  tracker.OnMenuImport();
  tracker.OnZomraImportDone();
  EXPECT_EQ(g_crmIMPORT_Trace_Menu_Zomra, menuAlbum + 1);
  CCRMStatePrint& print = manager->GetPrintTracker();
  const int printUnfinished = g_crmPRINT_Trace_Unfinished;
  // No print flow has begun, so neither call may change the unfinished counter.
  print.CountUnfinished();
  print.CountFinished();
  EXPECT_EQ(g_crmPRINT_Trace_Unfinished, printUnfinished);
}

TEST_F(CRMDataManagerTest, CoverCacheStatisticsAddToTheFileWhenClosed) {
  CCRMDataManager* manager = CCRMDataManager::GetInstance();
  manager->StartSession();
  ICRM_OVC3* ovc3 = manager->CreateOvc3Statistics();
  // A second request returns the same object, so everyone who asks adds to one set of numbers.
  EXPECT_EQ(manager->CreateOvc3Statistics(), ovc3);
  ovc3->CountStateOn();
  ovc3->CountStateOn();
  // Sums of zero or less are not recorded: after these two calls the key is still absent from the
  // file, not 0 or -5.
  ovc3->AddFilesSum(0);
  ovc3->AddFilesSum(-5);
  ovc3->AddAutoCleanSizeValue(300);
  CloseAndRestart();
  // Closing removed crm.ini, and Get reads nothing else, so the archive has to be unpacked by a
  // new start before the values can be checked.
  CCRMDataManager::GetInstance()->StartSession();
  EXPECT_EQ(Get(L"OVC3", L"State_On"), L"2");
  EXPECT_EQ(Get(L"OVC3", L"AutoClean_SizeValue"), L"300");
  EXPECT_EQ(Get(L"OVC3", L"Files_Sum"), L"<absent>");
}

TEST(CRMHelp, EveryDialogReportsTheDefaultTopic) {
  CCRMHelp help;
  EXPECT_EQ(std::wstring(help.GetHelpTopic()), L"VORNI");
  EXPECT_EQ(std::wstring(CCRMHelp::GetDefaultTopic()), L"VORNI");
}

}  // namespace

namespace {

// A machine the tests describe; everything else from the defaults.
class FakeSource : public CCRMSurveySource {
 public:
  // The blank is there to be converted: the survey stores this text as "sonvera_Musik".
  OvOSAL::OvString GetProgramText() override { return OvOSAL::OvString(L"sonvera Musik"); }
  OvOSAL::OvString GetNumberText() override { return OvOSAL::OvString(L"21.0"); }
  SIZE GetScreenSize() override { return SIZE{800, 600}; }
  OvOSAL::OvString GetProcessorArchitecture() override { return OvOSAL::OvString(architecture); }
  unsigned GetProcessorMHz() override { return 2400; }
  int GetRecycleBinState() override { return bin; }
  bool IsToolbarMovingEnabled() override { return toolbar; }
  bool IsMp3EncoderAvailable() override { return true; }
  // Sets three of the fourteen words and leaves the rest as the caller passed them. In the survey
  // word 0 becomes Count_Bitmap, word 1 Count_Audio and word 8 MBytes_Audio.
  void GatherLibraryStatistics(bool, uint32_t (&words)[14]) override {
    words[0] = 12;   // pictures
    words[1] = 345;  // audio
    words[8] = 2048;
  }
  int CountWindowsUsers() override { return 3; }
  UINT GetAnsiCodePage() override { return codePage; }
  // The fields from here on are public so that a test can alter the machine between two surveys.
  const wchar_t* architecture = L"x64";
  int bin = 1;
  bool toolbar = true;
  UINT codePage = 932;
};

class CRMSurveyTest : public CRMDataManagerTest {
 protected:
  void SetUp() override {
    CRMDataManagerTest::SetUp();
    SetCRMSurveySource(&source);
  }
  void TearDown() override {
    // The source is a member of this fixture and dies with it, so its pointer is withdrawn first.
    // The base then closes the statistics without the fake.
    SetCRMSurveySource(nullptr);
    CRMDataManagerTest::TearDown();
  }
  FakeSource source;
};

TEST_F(CRMSurveyTest, FirstSurveyWritesTheSnapshot) {
  CCRMDataManager::GetInstance()->UpdateSurvey(false);
  EXPECT_TRUE(CCRMDataManager::GetInstance()->IsOpen()) << "the survey opens the statistics";
  EXPECT_EQ(Get(L"SESSIONS2", L"StartUsagePeriod").size(), 19u);
  EXPECT_EQ(Get(L"SESSIONS2", L"UsageDays"), L"<absent>") << "0 days are not written";
  EXPECT_EQ(Get(L"VERSION", L"ProgramKey"), L"sonvera");
  EXPECT_EQ(Get(L"VERSION", L"ProgramFullName"), L"sonvera_Musik");
  EXPECT_EQ(Get(L"SYSTEM", L"Screen"), L"800x600");
  EXPECT_EQ(Get(L"SYSTEM", L"ProcessorFrequency"), L"2400");
  EXPECT_EQ(Get(L"SYSTEM2", L"RecycleBin_On"), L"1");
  EXPECT_EQ(Get(L"SESSIONS2", L"EncoderMP3_Yes"), L"1");
  EXPECT_EQ(Get(L"MISC", L"iTunes_NotFound"), L"1");
  EXPECT_EQ(Get(L"GUI", L"VM_Toolbars_Moving_Enable"), L"1");
  EXPECT_EQ(Get(L"DATABASE", L"Count_Audio"), L"345");
  EXPECT_EQ(Get(L"DATABASE", L"Count_Bitmap"), L"12");
  EXPECT_EQ(Get(L"DATABASE", L"MBytes_Audio"), L"2048");
  EXPECT_EQ(Get(L"DATABASE", L"Count_Video"), L"<absent>") << "a library without videos";
  EXPECT_EQ(Get(L"MULTIUSER", L"UsersWindows"), L"3");
  // ACP_1 keeps the code page of the first survey, while ACP_2 counts the one met at each survey.
  // After a single survey both name 932.
  EXPECT_EQ(Get(L"SYSTEM2", L"ACP_1"), L"1");
  EXPECT_EQ(Get(L"SYSTEM2", L"ACP_1_932"), L"1");
  EXPECT_EQ(Get(L"SYSTEM2", L"ACP_2_932"), L"1");
  EXPECT_EQ(Get(L"SYSTEM", L"IE_Version"), L"<absent>");
  EXPECT_EQ(Get(L"SYSTEM", L".NET"), L"<absent>");
}

TEST_F(CRMSurveyTest, LaterSurveysKeepTheFirstAndCountTheRest) {
  CCRMDataManager* manager = CCRMDataManager::GetInstance();
  manager->UpdateSurvey(false);
  const std::wstring start = Get(L"SESSIONS2", L"StartUsagePeriod");
  source.codePage = 1252;
  source.toolbar = false;
  source.architecture = L"unknwon";
  // The second survey meets code page 1252. ACP_1 stays with 932 and ACP_2_1252 gets its first
  // count. The recycle bin answer is unchanged, so its counter rises to 2, while the toolbar
  // answer has flipped, which leaves Enable and Disable at 1 each.
  manager->UpdateSurvey(true);
  EXPECT_EQ(Get(L"SESSIONS2", L"StartUsagePeriod"), start);
  EXPECT_EQ(Get(L"SYSTEM2", L"ACP_1_932"), L"1");
  EXPECT_EQ(Get(L"SYSTEM2", L"ACP_1_1252"), L"<absent>");
  EXPECT_EQ(Get(L"SYSTEM2", L"ACP_2_1252"), L"1");
  EXPECT_EQ(Get(L"SYSTEM2", L"RecycleBin_On"), L"2");
  EXPECT_EQ(Get(L"GUI", L"VM_Toolbars_Moving_Enable"), L"1");
  EXPECT_EQ(Get(L"GUI", L"VM_Toolbars_Moving_Disable"), L"1");
  EXPECT_EQ(Get(L"SYSTEM", L"ProcessorArchitecture"), L"unknwon");
}

TEST_F(CRMSurveyTest, UsageDaysCountFromTheStartDate) {
  // A start written two days ago (at another hour) is 2 days back today.
  SYSTEMTIME now{};
  GetLocalTime(&now);
  FILETIME ft{};
  SystemTimeToFileTime(&now, &ft);
  // A FILETIME counts units of 100 ns, and 24 * 3600 * 10,000,000 gives 864,000,000,000 for a day.
  // The two halves are joined first so that the subtraction can borrow from the upper one.
  ULONGLONG ticks = (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime) - 2ULL * 864000000000ULL;
  ft.dwLowDateTime = static_cast<DWORD>(ticks);
  ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  SYSTEMTIME then{};
  FileTimeToSystemTime(&ft, &then);
  wchar_t twoDaysAgo[32], today[32];
  // The late hour shows that dates are compared and not elapsed time: from 23:59:59 to 10:00 two
  // days later is about 34 hours, a single full day, yet the answer has to be 2.
  swprintf(twoDaysAgo, 32, L"23:59:59_%02u.%02u.%04u", then.wDay, then.wMonth, then.wYear);
  // Here a blank stands before the date, above an underscore; GetUsageDays reads both forms.
  swprintf(today, 32, L"00:00:00 %02u.%02u.%04u", now.wDay, now.wMonth, now.wYear);
  EXPECT_EQ(CCRMDataManager::GetUsageDays(twoDaysAgo), 2);
  EXPECT_EQ(CCRMDataManager::GetUsageDays(today), 0);
  // No date at all counts from 30 December 1899.
  EXPECT_GT(CCRMDataManager::GetUsageDays(L"kaputt"), 45000);

  // The survey counts from the start an earlier survey stored.
  CCRMDataManager* manager = CCRMDataManager::GetInstance();
  // Opens the statistics without starting a session, so that a start date can be stored before the
  // survey looks for one.
  ASSERT_TRUE(manager->Open());
  { OvCRM::OvString stored(CRM::SESSIONS2, L"StartUsagePeriod", OvOSAL::OvString(twoDaysAgo), true, CRM::eVersion0); }
  manager->UpdateSurvey(false);
  EXPECT_EQ(Get(L"SESSIONS2", L"StartUsagePeriod"), twoDaysAgo);
  EXPECT_EQ(Get(L"SESSIONS2", L"UsageDays"), L"2");
}

TEST_F(CRMSurveyTest, ASurveyBeforeTheSessionStartLeavesThatSessionUncounted) {
  CCRMDataManager* manager = CCRMDataManager::GetInstance();
  manager->UpdateSurvey(false);
  // The survey has already opened the statistics, and StartSession then counts nothing. A caller
  // that wants the session counted must start it before the survey.
  manager->StartSession();
  EXPECT_EQ(Get(L"SESSIONS", L"StartCount"), L"<absent>");
}

TEST_F(CRMSurveyTest, TheMachinesOwnAnswers) {
  CCRMSurveySource machine;
  // These answers depend on the machine that runs the test, so only lower bounds are checked.
  EXPECT_GE(machine.GetProcessorCount(), 1u);
  EXPECT_GT(machine.GetPhysicalMemoryMB(), 0u);
  EXPECT_EQ(std::wstring(machine.GetProcessorArchitecture()), L"x64");
  EXPECT_EQ(std::wstring(machine.GetProgramKey()), L"sonvera");
  SIZE screen = machine.GetScreenSize();
  EXPECT_GT(screen.cx, 0);
  EXPECT_GT(screen.cy, 0);
  EXPECT_EQ(std::wstring(machine.GetOperatingSystemVersion()), L"6.1-1.0") << "Windows 7 SP1 as the layer reports it";
  EXPECT_FALSE(machine.GetOperatingSystemName().IsEmpty());
  EXPECT_EQ(machine.GetAnsiCodePage(), 1252u);
  // The processor values the layer's registry takes from /proc/cpuinfo.
  OvOSAL::OvString id, name;
  machine.GetProcessorIdAndName(id, name);
  EXPECT_FALSE(id.IsEmpty());
  // The name is required only where /proc/cpuinfo can be read and names a known vendor; elsewhere
  // it may be empty.
  if (std::ifstream("/proc/cpuinfo").good() && machine.GetProcessorVendor() != OvOSAL::OvString(L"unknown")) {
    EXPECT_FALSE(name.IsEmpty());
  }
}

}  // namespace

namespace {

class History : public ICRMPlayedTitlesSource {
 public:
  bool GetPlayedTitles(std::vector<CRMPlayedTitle>& entries) override {
    if (!available) return false;
    // The assignment replaces whatever the vector held. Of the five rows, the three with flag 0
    // and a valid record reach the preview.
    entries = {
        {0, true, L"Titel", L"Künstler", L"lied.mp3", 80},
        {1, true, L"Versteckt", L"", L"x.mp3", 10},   // flagged: left out
        {0, false, L"Kaputt", L"", L"y.mp3", 10},     // no record: left out
        {0, true, L"", L"", L"nur-datei.ogg", 100},
        {0, true, L"", L"Nur Künstler", L"", 5},
    };
    return true;
  }
  bool available = true;
};

TEST_F(CRMSurveyTest, PreviewShowsTheFreshStatisticsAndTheTitlesHeard) {
  CCRMDataPreviewModel preview;
  // Nothing has started the statistics in this test, so the fake's screen size can appear in the
  // text only because this call runs the survey itself.
  preview.LoadUsageText();
  const std::wstring usage = static_cast<const wchar_t*>(preview.GetText(CCRMDataPreviewModel::eUsage));
  EXPECT_NE(usage.find(L"[SYSTEM]"), std::wstring::npos) << "the whole file, not its first bytes";
  EXPECT_NE(usage.find(L"Screen=800x600"), std::wstring::npos);
  History history;
  preview.LoadPlayedTitles(&history);
  // Title and artist each bring their own tab and vanish with it when empty, while the tab before
  // the percentage is always written. So the fourth entry starts with its file name, and the last,
  // which has an artist but no file, shows two tabs in a row.
  EXPECT_EQ(std::wstring(preview.GetText(CCRMDataPreviewModel::ePlayedTitles)),
            L"Titel\tKünstler\tlied.mp3\t(80%)\r\n"
            L"nur-datei.ogg\t(100%)\r\n"
            L"Nur Künstler\t\t(5%)\r\n");
  EXPECT_TRUE(preview.GetText(CCRMDataPreviewModel::eSoundProperties).IsEmpty());
  // Loading without a history must clear the text of the previous load, or the old titles would
  // stay on display.
  history.available = false;
  preview.LoadPlayedTitles(&history);
  EXPECT_TRUE(preview.GetText(CCRMDataPreviewModel::ePlayedTitles).IsEmpty());
}

}  // namespace
