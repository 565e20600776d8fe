// The job list's view headless: rows that follow jobs added, removed,
// started, stopped and renamed (also from other threads), the schedule
// texts of the rows, deleting with its questions, new jobs through their
// dialog, and the commands on the selected row.
#include "conversion/dialogs/JobListBox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "appgui/tests/InfoDlgTestSupport.h"
#include "config/ConfigurationManager.h"
#include "conversion/tests/JobTestKind.h"
#include "appgui/OvAPCManagerGUIThread.h"
#include "appgui/SkinImages.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

using jobtest::CTestJob;

std::vector<std::pair<std::wstring, UINT>> g_messages;
int g_answer = IDNO;
int RecordMessage(const wchar_t* text, UINT style) {
  g_messages.emplace_back(text, style);
  return g_answer;
}

template <class Fn>
bool PumpUntil(Fn&& condition, int ms = 20000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    infodlg_test::Pump();
    if (condition()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

COleDateTime At(int y, int mo, int d) { return COleDateTime(y, mo, d, 0, 0, 0); }
COleDateTime Clock(int h, int mi) {
  COleDateTime t;
  t.SetTime(h, mi, 0);
  return t;
}

class JobListBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static infodlg_test::Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    infodlg_test::App();
    // No image lists in the tests: the row icons stay off quietly.
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    manager_ = new COvAPCManagerGUIThread();
    manager_->AddRef();
    ASSERT_TRUE(manager_->CreateMessageWindow());
    SetGuiCallManager(manager_);
    CJobList::DestroyInstance();
    CJobList::GetInstance()->LoadIfPending();  // no file: an empty list
    CJobListBox::SetMessageHandler(&RecordMessage);
    g_messages.clear();
    g_answer = IDNO;
    ASSERT_TRUE(parent_.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP | WS_VISIBLE, 50, 50, 500, 300, nullptr,
                                 nullptr));
  }
  void TearDown() override {
    if (list_ != nullptr) {
      list_->DestroyWindow();
      list_->Release();
      list_ = nullptr;
    }
    infodlg_test::Pump();
    parent_.DestroyWindow();
    CJobList::DestroyInstance();
    CJobListBox::SetMessageHandler(nullptr);
    CSkinImageListMgr::SetErrorReporter(nullptr);
    SetGuiCallManager(nullptr);
    manager_->Shutdown();
    manager_->Release();
  }
  template <class L = CJobListBoxFlat>
  L& Make() {
    auto* list = new L();
    list->AddRef();
    list_ = list;
    EXPECT_EQ(list->Create(&parent_, 2961, 0, 0, 480, 280), 0);
    return *list;
  }
  std::vector<CJobListBoxItem*> Rows(COV_OVTLCViewItem* parent = nullptr) {
    std::vector<CJobListBoxItem*> rows;
    for (COV_OVTLCViewItem* i = list_->GetChildItem(parent); i != nullptr; i = list_->GetNextSiblingItem(i))
      rows.push_back(dynamic_cast<CJobListBoxItem*>(i));
    return rows;
  }
  std::wstring Cell(CJobListBoxItem* row, int column) {
    wchar_t buffer[256] = {};
    row->GetColumnText(column, buffer, 256);
    return buffer;
  }
  CTestJob* NewJob(const wchar_t* station) {
    auto* job = new CTestJob();
    job->Station = station;
    return job;
  }

  jobtest::TestKindRegistration kind_;
  COVGUIUtils utils_;
  COvAPCManagerGUIThread* manager_ = nullptr;
  CWnd parent_;
  CJobListBox* list_ = nullptr;
};

TEST_F(JobListBoxTest, RowsFollowJobsAddedAndRemovedAlsoFromTheWorker) {
  CJobList* jobs = CJobList::GetInstance();
  auto* first = NewJob(L"Eins");
  jobs->AddTail(first);
  CJobListBoxFlat& list = Make();
  ASSERT_EQ(Rows().size(), 1u);
  EXPECT_EQ(std::wstring(Rows()[0]->GetText()), L"Sender: Aufnahme Eins");
  EXPECT_EQ(Cell(Rows()[0], CJobListBoxItemFlat::eColStation), L"Sender: Aufnahme Eins");
  EXPECT_EQ(list.GetSelectedJob(), first);

  // Another thread adds a job: the row appears once the GUI thread runs.
  std::thread([&] { jobs->AddTail(NewJob(L"Zwei")); }).join();
  ASSERT_TRUE(PumpUntil([&] { return Rows().size() == 2; }));
  EXPECT_EQ(std::wstring(Rows()[1]->GetText()), L"Sender: Aufnahme Zwei");

  // Jobs of another kind are not this list's.
  auto* other = new CTestJob();
  other->JobType = 4;
  jobs->AddTail(other);
  jobs->RemoveJob(first);
  ASSERT_TRUE(PumpUntil([&] { return Rows().size() == 1; }));
  EXPECT_EQ(std::wstring(Rows()[0]->GetText()), L"Sender: Aufnahme Zwei");
}

TEST_F(JobListBoxTest, StartsStopsAndStatusTextsReachTheRow) {
  CJobList* jobs = CJobList::GetInstance();
  auto* job = NewJob(L"Radio");
  job->Name = L"Nachtprogramm";
  jobs->AddTail(job);
  CJobListBox& list = Make<CJobListBox>();
  ASSERT_EQ(Rows().size(), 1u);  // the group row
  std::vector<CJobListBoxItem*> rows = Rows(Rows()[0]);
  ASSERT_EQ(rows.size(), 1u);
  CJobListBoxItem* row = rows[0];
  EXPECT_EQ(std::wstring(row->GetText()), L"Nachtprogramm");
  EXPECT_FALSE(row->IsRunningShown());

  // The worker starts the job.
  job->StartNow();
  std::thread([&] { jobs->Step(COleDateTime::GetCurrentTime()); }).join();
  ASSERT_TRUE(PumpUntil([&] { return row->IsRunningShown(); }));
  std::thread([&] { job->Status(L"nimmt auf: 1,2 MB"); }).join();
  ASSERT_TRUE(PumpUntil([&] { return std::wstring(row->GetText()) == L"nimmt auf: 1,2 MB"; }));
  // The stop command of the row.
  list.SelectItem(row, true, false);
  EXPECT_TRUE(list.HandleJobCommand(CJobListBox::ID_JOB_STOP));
  ASSERT_TRUE(PumpUntil([&] { return !row->IsRunningShown(); }));
  EXPECT_FALSE(job->running);
}

struct DescriptionCase {
  const char* what;
  bool useTimer;
  int repeat;
  COleDateTime first, last;
  bool days[7];
  const wchar_t* description;
  const wchar_t* period;
  const wchar_t* duration;
};

TEST_F(JobListBoxTest, RowsDescribeTheirSchedule) {
  const COleDateTime today = JobDateOnly(COleDateTime::GetCurrentTime());
  const DescriptionCase cases[] = {
      {"no timer", false, CJob::eOnce, today, today, {}, L"Zeitsteuerung inaktiv", L" --- ", L" --- "},
      {"once today", true, CJob::eOnce, today, today, {}, L"Heute: 20:00 - 22:00 (02:00)", nullptr, L"02:00 Stunden"},
      {"once on Friday 25 December", true, CJob::eOnce, At(2026, 12, 25), At(2026, 12, 25), {},
       L"Fr, 25.12: 20:00 - 22:00 (02:00)", L"Freitag 20:00 - 22:00", L"02:00 Stunden"},
      {"weekly on Monday and Friday", true, CJob::eWeekly, At(2026, 12, 1), At(2027, 3, 1), {1, 0, 0, 0, 1, 0, 0},
       L"Mo,Fr: 20:00 - 22:00 (02:00)", L"Dienstag 20:00 - 22:00", nullptr},
      {"every day ticked", true, CJob::eDaily, At(2026, 12, 1), At(2027, 3, 1), {1, 1, 1, 1, 1, 1, 1},
       L"T\u00e4glich: 20:00 - 22:00 (02:00)", nullptr, nullptr},
      {"no day ticked", true, CJob::eWeekly, At(2026, 12, 1), At(2027, 3, 1), {}, L"Di: 20:00 - 22:00 (02:00)",
       nullptr, nullptr},
  };
  CJobList* jobs = CJobList::GetInstance();
  for (const DescriptionCase& c : cases) {
    auto* job = NewJob(L"x");
    job->UseTimer = c.useTimer;
    job->Repeat = c.repeat;
    job->TimeSpan.FirstDay = c.first;
    job->TimeSpan.LastDay = c.last;
    job->TimeSpan.StartTime = Clock(20, 0);
    job->TimeSpan.Duration = 2.0 / 24.0;
    for (int i = 0; i < 7; ++i) job->ValidDays[static_cast<size_t>(i)] = c.days[i];
    jobs->AddTail(job);
  }
  Make();
  const std::vector<CJobListBoxItem*> rows = Rows();
  ASSERT_EQ(rows.size(), std::size(cases));
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(std::wstring(rows[i]->GetDescription().GetString()), cases[i].description);
    if (cases[i].period != nullptr) { EXPECT_EQ(Cell(rows[i], CJobListBoxItemFlat::eColPeriod), cases[i].period); }
    if (cases[i].duration != nullptr) { EXPECT_EQ(Cell(rows[i], CJobListBoxItemFlat::eColDuration), cases[i].duration); }
    EXPECT_EQ(Cell(rows[i], CJobListBoxItemFlat::eColAddress), L"");
  }
}

TEST_F(JobListBoxTest, DeletingAsksAndRemovesOnlyWhatMayGo) {
  CJobList* jobs = CJobList::GetInstance();
  auto* a = NewJob(L"A");
  auto* b = NewJob(L"B");
  b->removable = false;  // its dialog is open
  jobs->AddTail(a);
  jobs->AddTail(b);
  CJobListBoxFlat& list = Make();
  ASSERT_EQ(Rows().size(), 2u);
  // Nothing selected: the warning, nothing goes.
  for (CJobListBoxItem* row : Rows()) list.SelectItem(row, false, true);
  list.DeleteSelectedJobs();
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0].first, L"Sie haben keinen Timer ausgew\u00e4hlt!");
  EXPECT_EQ(jobs->GetCount(), 2u);
  // "No" to the question: nothing goes.
  for (CJobListBoxItem* row : Rows()) list.SelectItem(row, true, true);
  g_answer = IDNO;
  list.DeleteSelectedJobs();
  ASSERT_EQ(g_messages.size(), 2u);
  EXPECT_EQ(g_messages[1].first, L"M\u00f6chten Sie wirklich den/die Timer l\u00f6schen?");
  EXPECT_EQ(g_messages[1].second & MB_YESNO, static_cast<UINT>(MB_YESNO));
  EXPECT_EQ(jobs->GetCount(), 2u);
  EXPECT_EQ(Rows().size(), 2u);
  // "Yes": the job that may go goes with its row; the other stays.
  g_answer = IDYES;
  list.DeleteSelectedJobs();
  EXPECT_EQ(jobs->GetCount(), 1u);
  ASSERT_TRUE(PumpUntil([&] { return Rows().size() == 1; }));
  EXPECT_EQ(Rows()[0]->GetJob(), b);
}

TEST_F(JobListBoxTest, NewJobsJoinOnlyWhenTheirDialogIsConfirmed) {
  CJobListBoxFlat& list = Make();
  auto* cancelled = NewJob(L"Nein");
  cancelled->confirm = false;
  cancelled->AddRef();
  EXPECT_FALSE(list.AddJob(cancelled));
  EXPECT_EQ(cancelled->edits, 1);
  EXPECT_EQ(CJobList::GetInstance()->GetCount(), 0u);
  cancelled->Release();  // dropped
  EXPECT_TRUE(list.AddJob(NewJob(L"Ja")));
  ASSERT_TRUE(PumpUntil([&] { return Rows().size() == 1; }));
  EXPECT_EQ(std::wstring(Rows()[0]->GetText()), L"Sender: Aufnahme Ja");
}

TEST_F(JobListBoxTest, CommandsActOnTheFirstSelectedRow) {
  CJobList* jobs = CJobList::GetInstance();
  auto* job = NewJob(L"A");
  job->UseTimer = true;
  jobs->AddTail(job);
  CJobListBoxFlat& list = Make();
  list.SelectItem(Rows()[0], true, false);
  EXPECT_TRUE(list.HandleJobCommand(CJobListBox::ID_JOB_START));
  EXPECT_TRUE(job->IsStartRequested());
  EXPECT_TRUE(list.HandleJobCommand(CJobListBox::ID_JOB_STOP));
  EXPECT_FALSE(job->IsStartRequested());
  EXPECT_TRUE(job->IsSkipping());
  EXPECT_EQ(job->stops, 1);
  ASSERT_EQ(job->Log.GetEntries().size(), 1u);
  EXPECT_TRUE(list.HandleJobCommand(CJobListBox::ID_JOB_LOG));
  EXPECT_EQ(job->logsShown, 1);
  EXPECT_TRUE(list.HandleJobCommand(CJobListBox::ID_JOB_PROPERTIES));
  EXPECT_EQ(job->edits, 1);
  EXPECT_FALSE(list.HandleJobCommand(32664));
  // Without a selected row nothing happens.
  list.SelectItem(Rows()[0], false, false);
  EXPECT_TRUE(list.HandleJobCommand(CJobListBox::ID_JOB_LOG));
  EXPECT_EQ(job->logsShown, 1);
}

TEST_F(JobListBoxTest, TheGroupedListHasItsGroupRow) {
  CJobList::GetInstance()->AddTail(NewJob(L"A"));
  CJobList::GetInstance()->AddTail(NewJob(L"B"));
  Make<CJobListBox>();
  ASSERT_EQ(Rows().size(), 1u);
  CJobListBoxItem* group = Rows()[0];
  EXPECT_EQ(std::wstring(group->GetText()), L"Webradioaufnahmen");
  EXPECT_EQ(std::wstring(group->GetDescription().GetString()), L"enth\u00e4lt alle Jobs f\u00fcr das Webradio.");
  EXPECT_EQ(group->GetJob(), nullptr);
  EXPECT_EQ(Rows(group).size(), 2u);
}

}  // namespace

namespace {

// At the program's end the job list goes before the main window's pages:
// the rows keep their jobs, and a late refresh makes no new list.
TEST_F(JobListBoxTest, TheViewOutlivesTheJobList) {
  auto* job = NewJob(L"Spät");
  job->AddRef();
  CJobList::GetInstance()->AddTail(job);
  CJobListBoxFlat& list = Make();
  ASSERT_EQ(Rows().size(), 1u);
  CJobList::DestroyInstance();
  EXPECT_EQ(job->GetRefCount(), 2);  // the test's and the row's
  list.Refill();
  infodlg_test::Pump();
  EXPECT_FALSE(CJobList::Exists());
  ASSERT_EQ(Rows().size(), 1u);
  EXPECT_EQ(std::wstring(Rows()[0]->GetText()), L"Sender: Aufnahme Sp\u00e4t");
  list_->DestroyWindow();
  list_->Release();
  list_ = nullptr;
  EXPECT_EQ(job->GetRefCount(), 1);
  job->Release();
}

}  // namespace

namespace {

// A list not read yet is read when the view shows; WM_USER + 1 refills.
TEST_F(JobListBoxTest, ShowingTheViewReadsTheListAndItsMessageRefills) {
  CJobListBoxFlat& list = Make();
  CJobList::DestroyInstance();
  const std::string dir = sonvera::testing::TestRoot() + "/joblistbox-show";
  std::filesystem::create_directories(dir);
  const std::string file = dir + "/JobList.xml";
  std::ofstream(file) << "<document><jobs><Job JobType=\"0\" Station=\"Gelesen\"/></jobs></document>";
  CJobList* jobs = CJobList::GetInstance();
  jobs->SetFilePath(sonvera::win32::HostToMappedPath(file).c_str());
  jobs->AddListener(&list);
  EXPECT_FALSE(jobs->IsLoaded());
  list.ShowWindow(SW_HIDE);
  list.ShowWindow(SW_SHOW);
  EXPECT_TRUE(jobs->IsLoaded());
  EXPECT_EQ(jobs->GetCount(), 1u);
  ::SendMessageW(list.GetSafeHwnd(), WM_USER + 1, 0, 0);
  ASSERT_EQ(Rows().size(), 1u);
  EXPECT_EQ(std::wstring(Rows()[0]->GetText()), L"Sender: Aufnahme Gelesen");
  jobs->RemoveListener(&list);
}

}  // namespace

namespace {

UINT State(CMenu& menu, UINT id) { return menu.GetMenuState(id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED); }

// The menu's items follow the selected job: running or not, or none.
TEST_F(JobListBoxTest, TheMenuEnablesWhatTheSelectedJobAllows) {
  auto* job = NewJob(L"A");
  CJobList::GetInstance()->AddTail(job);
  CJobListBoxFlat& list = Make();
  ASSERT_EQ(Rows().size(), 1u);
  list.SelectItem(Rows()[0], true, false);
  {
    CMenu menu;
    ASSERT_TRUE(list.BuildJobMenu(menu));
    EXPECT_EQ(menu.GetMenuState(CJobListBox::ID_JOB_NEW_ANALOG, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_EQ(State(menu, CJobListBox::ID_JOB_START), 0u);
    EXPECT_NE(State(menu, CJobListBox::ID_JOB_STOP), 0u);
    EXPECT_NE(State(menu, CJobListBox::ID_JOB_LISTEN), 0u);
    EXPECT_EQ(State(menu, CJobListBox::ID_JOB_PROPERTIES), 0u);
  }
  job->StartJob();
  {
    CMenu menu;
    ASSERT_TRUE(list.BuildJobMenu(menu));
    EXPECT_NE(State(menu, CJobListBox::ID_JOB_START), 0u);
    EXPECT_EQ(State(menu, CJobListBox::ID_JOB_STOP), 0u);
    EXPECT_EQ(State(menu, CJobListBox::ID_JOB_LISTEN_STOP), 0u);
  }
  list.SelectItem(Rows()[0], false, false);
  {
    CMenu menu;
    ASSERT_TRUE(list.BuildJobMenu(menu));
    for (UINT id : {CJobListBox::ID_JOB_PROPERTIES, CJobListBox::ID_JOB_DELETE, CJobListBox::ID_JOB_START,
                    CJobListBox::ID_JOB_STOP, CJobListBox::ID_JOB_LOG, CJobListBox::ID_JOB_FIND_STATION})
      EXPECT_NE(State(menu, id), 0u) << id;
    EXPECT_EQ(State(menu, CJobListBox::ID_JOB_NEW), 0u);
  }
}

}  // namespace
