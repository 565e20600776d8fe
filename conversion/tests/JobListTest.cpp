// The job list: JobList.xml written and judged by xmllint and python, read
// back by a fresh list; the ID rules; files that do not fit; the scheduler
// step over days, windows, manual stops and removal; listeners; the worker.
#include "conversion/JobList.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "conversion/tests/ConversionTestUtil.h"
#include "conversion/tests/JobTestKind.h"

namespace {

using jobtest::CTestJob;

COleDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return COleDateTime(y, mo, d, h, mi, s); }
COleDateTime TimeOfDay(int h, int mi) {
  COleDateTime t;
  t.SetTime(h, mi, 0);
  return t;
}

std::string XPath(const std::string& file, const std::string& expr) {
  const auto r = convtest::RunTool({"xmllint", "--xpath", expr, file});
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::string out = r.out;
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// A job planned for a window; the list holds it after Add.
CTestJob* Planned(CJobList& list, int repeat, const COleDateTime& first, const COleDateTime& last, int h, int mi,
                  double hours) {
  auto* job = new CTestJob();
  job->Repeat = repeat;
  job->UseTimer = true;
  job->TimeSpan.FirstDay = first;
  job->TimeSpan.LastDay = last;
  job->TimeSpan.StartTime = TimeOfDay(h, mi);
  job->TimeSpan.Duration = hours / 24.0;
  list.AddTail(job);
  return job;
}

class JobListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = convtest::ScratchDir("joblist");
    file_ = dir_ + "/JobList.xml";
    list_.SetFilePath(convtest::WinPath(file_).c_str());
  }
  CString WinFile() const { return convtest::WinPath(file_).c_str(); }

  jobtest::TestKindRegistration kind_;
  std::string dir_, file_;
  CJobList list_;
};

TEST_F(JobListTest, SavedListIsWellFormedAndAFreshListReadsItBack) {
  auto* weekly = new CTestJob();
  weekly->Name = L"Abendshow & <mehr>";
  weekly->Station = L"Sender \u00e4";
  weekly->Repeat = CJob::eWeekly;
  weekly->ID = 7;
  weekly->UseTimer = true;
  weekly->DeleteAfterDone = true;
  weekly->MakeRecordedPublic = true;
  weekly->ValidDays[0] = true;  // Monday
  weekly->ValidDays[4] = true;  // Friday
  weekly->TimeSpan.StartTime = TimeOfDay(20, 0);
  weekly->TimeSpan.FirstDay = At(2026, 12, 1);
  weekly->TimeSpan.LastDay = At(2027, 1, 31);
  weekly->Log.AddEntry(L"Aufnahme gestartet");
  list_.AddTail(weekly);
  auto* once = new CTestJob();
  once->ID = 7;  // taken: becomes 8
  once->ShutdownAfterCompletion = true;
  list_.AddTail(once);
  EXPECT_EQ(once->ID, 8u);
  ASSERT_TRUE(list_.Save(WinFile()));

  const auto lint = convtest::RunTool({"xmllint", "--noout", file_});
  ASSERT_TRUE(lint.started);
  ASSERT_EQ(lint.exitCode, 0) << lint.err;
  EXPECT_EQ(XPath(file_, "string(/document/@versionMajor)"), "1");
  EXPECT_EQ(XPath(file_, "string(/document/@versionMinor)"), "0");
  EXPECT_EQ(XPath(file_, "count(/document/jobs/Job)"), "2");
  EXPECT_EQ(XPath(file_, "string(/document/jobs/Job[1]/@JobType)"), "0");
  EXPECT_EQ(XPath(file_, "string(/document/jobs/Job[1]/@ID)"), "7");
  EXPECT_EQ(XPath(file_, "string(/document/jobs/Job[1]/@Name)"), "Abendshow & <mehr>");
  EXPECT_EQ(XPath(file_, "string(/document/jobs/Job[1]/@Repeat)"), "4");
  EXPECT_EQ(XPath(file_, "concat(/document/jobs/Job[1]/@validDay0,/document/jobs/Job[1]/@validDay1,"
                         "/document/jobs/Job[1]/@validDay4,/document/jobs/Job[1]/@validDay6)"),
            "1010");
  EXPECT_EQ(XPath(file_, "concat(/document/jobs/Job[1]/@UseTimer,/document/jobs/Job[1]/@DeleteAfterDone,"
                         "/document/jobs/Job[1]/@ShutdownAfterCompletion,/document/jobs/Job[1]/@MakeRecordedPublic)"),
            "1101");
  EXPECT_EQ(XPath(file_, "string(/document/jobs/Job[1]/TimeSpan/@Duration)"), "0.083333");
  EXPECT_EQ(XPath(file_, "string(/document/jobs/Job[1]/Logger/LogItem/@Value)"), "Aufnahme gestartet");
  EXPECT_EQ(XPath(file_, "string(/document/jobs/Job[1]/@Station)"), "Sender \u00e4");
  EXPECT_EQ(XPath(file_, "string(/document/jobs/Job[2]/@ID)"), "8");
  EXPECT_EQ(XPath(file_, "string(/document/jobs/Job[2]/@ShutdownAfterCompletion)"), "1");
  // The schedule and the log come first among a job's children.
  EXPECT_EQ(XPath(file_, "name(/document/jobs/Job[1]/*[1])"), "TimeSpan");
  EXPECT_EQ(XPath(file_, "name(/document/jobs/Job[1]/*[2])"), "Logger");

  // Python's own XML parser as a second reader of the attribute order.
  const auto py = convtest::RunTool(
      {"python3", "-c",
       "import sys,xml.dom.minidom as m\n"
       "j=m.parse(sys.argv[1]).getElementsByTagName('Job')[0]\n"
       "print(','.join(j.attributes.item(i).name for i in range(j.attributes.length)))",
       file_});
  ASSERT_EQ(py.exitCode, 0) << py.err;
  EXPECT_EQ(py.out,
            "JobType,ID,Name,Repeat,validDay0,validDay1,validDay2,validDay3,validDay4,validDay5,validDay6,UseTimer,"
            "DeleteAfterDone,ShutdownAfterCompletion,MakeRecordedPublic,Station\n");

  CJobList fresh;
  fresh.SetFilePath(WinFile());
  std::vector<CJob*> jobs = fresh.GetJobs();  // the first use reads the file
  ASSERT_EQ(jobs.size(), 2u);
  auto* back = static_cast<CTestJob*>(jobs[0]);
  EXPECT_STREQ(back->Name.GetString(), L"Abendshow & <mehr>");
  EXPECT_STREQ(back->Station.GetString(), L"Sender \u00e4");
  EXPECT_EQ(back->ID, 7u);
  EXPECT_EQ(back->Repeat, CJob::eWeekly);
  EXPECT_TRUE(back->UseTimer);
  EXPECT_TRUE(back->DeleteAfterDone);
  EXPECT_FALSE(back->ShutdownAfterCompletion);
  EXPECT_TRUE(back->MakeRecordedPublic);
  EXPECT_TRUE(back->ValidDays[0] && back->ValidDays[4] && !back->ValidDays[1] && !back->ValidDays[6]);
  EXPECT_TRUE(back->TimeSpan.IsValid());
  EXPECT_NEAR(static_cast<double>(back->TimeSpan.StartTime.m_dt), 20.0 / 24.0, 1e-6);
  EXPECT_NEAR(static_cast<double>(back->TimeSpan.Duration), 1.0 / 12.0, 1e-6);
  EXPECT_EQ(back->TimeSpan.FirstDay, At(2026, 12, 1));
  EXPECT_EQ(back->TimeSpan.LastDay, At(2027, 1, 31));
  const auto entries = back->Log.GetEntries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_STREQ(entries[0].Value.GetString(), L"Aufnahme gestartet");
  EXPECT_EQ(jobs[1]->ID, 8u);
  EXPECT_TRUE(jobs[1]->ShutdownAfterCompletion);
  CJobList::ReleaseJobs(jobs);
}

TEST_F(JobListTest, StoredIdsAreRaisedAndMadeUnique) {
  ASSERT_TRUE(convtest::WriteBytes(file_,
                                   "<?xml version=\"1.0\"?><document versionMajor=\"9\"><jobs>"
                                   "<Job JobType=\"0\" ID=\"1\"/><Job JobType=\"0\" ID=\"0\"/>"
                                   "<Job JobType=\"0\" ID=\"5\"/><Job JobType=\"0\" ID=\"5\"/>"
                                   "<Job JobType=\"0\"/><Other JobType=\"0\" ID=\"40\" Name=\"any name\"/>"
                                   "<Job ID=\"50\"/>"
                                   "</jobs></document>"));
  ASSERT_TRUE(list_.Load(WinFile()));
  std::vector<CJob*> jobs = list_.GetJobs();
  std::vector<uint32_t> ids;
  for (CJob* j : jobs) ids.push_back(j->ID);
  CJobList::ReleaseJobs(jobs);
  // Every element child is tried whatever its name; one without a type is not.
  EXPECT_EQ(ids, (std::vector<uint32_t>{10001, 10000, 5, 6, 2, 40}));
}

TEST_F(JobListTest, FilesThatDoNotFitLoadNothing) {
  const char* bad[] = {"", "<document><jobs><Job JobType=\"0\"", "<jobs><Job JobType=\"0\"/></jobs>"};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(convtest::WriteBytes(file_, text));
    auto* kept = new CTestJob();
    list_.AddTail(kept);
    EXPECT_FALSE(list_.Load(WinFile()));
    EXPECT_EQ(list_.GetCount(), 0u);
  }
  // A job whose own reading fails is dropped; the others stay.
  ASSERT_TRUE(convtest::WriteBytes(file_, "<document><jobs><Job JobType=\"0\" Name=\"a\"/></jobs></document>"));
  EXPECT_TRUE(list_.Load(WinFile()));
  EXPECT_EQ(list_.GetCount(), 1u);
}

TEST_F(JobListTest, AMissingFileIsAnEmptyLoadedList) {
  list_.LoadIfPending();
  EXPECT_TRUE(list_.IsLoaded());
  EXPECT_EQ(list_.GetCount(), 0u);
}

TEST_F(JobListTest, SavingAListThatWasNeverReadKeepsTheStoredJobs) {
  ASSERT_TRUE(convtest::WriteBytes(file_, "<document><jobs><Job JobType=\"0\" Name=\"stored\"/></jobs></document>"));
  ASSERT_FALSE(list_.IsLoaded());
  ASSERT_TRUE(list_.Save(WinFile()));
  EXPECT_EQ(XPath(file_, "string(/document/jobs/Job/@Name)"), "stored");
}

TEST_F(JobListTest, JobsOfAKindThatIsNotHereAreNeverOverwritten) {
  const std::string stored = "<document><jobs><Job JobType=\"3\" Name=\"other kind\"/></jobs></document>";
  ASSERT_TRUE(convtest::WriteBytes(file_, stored));
  ASSERT_TRUE(list_.Load(WinFile()));
  EXPECT_EQ(list_.GetCount(), 0u);
  EXPECT_FALSE(list_.Save(WinFile()));
  EXPECT_EQ(convtest::ReadBytes(file_), stored);
}

TEST_F(JobListTest, UnparsableDatesMakeTheScheduleInvalid) {
  ASSERT_TRUE(convtest::WriteBytes(file_,
                                   "<document><jobs><Job JobType=\"0\" UseTimer=\"1\" Repeat=\"3\">"
                                   "<TimeSpan StartTime=\"kaputt\" Duration=\"5000000\" FirstDay=\"\"/>"
                                   "</Job></jobs></document>"));
  ASSERT_TRUE(list_.Load(WinFile()));
  std::vector<CJob*> jobs = list_.GetJobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0]->TimeSpan.StartTime.GetStatus(), COleDateTime::invalid);
  EXPECT_EQ(jobs[0]->TimeSpan.Duration.GetStatus(), COleDateTimeSpan::invalid);
  EXPECT_FALSE(jobs[0]->TimeSpan.IsValid());
  // It never starts by schedule, only when asked.
  auto* job = static_cast<CTestJob*>(jobs[0]);
  list_.Step(COleDateTime::GetCurrentTime());
  EXPECT_EQ(job->starts, 0);
  job->StartNow();
  list_.Step(COleDateTime::GetCurrentTime());
  EXPECT_EQ(job->starts, 1);
  CJobList::ReleaseJobs(jobs);
}

// ---- the scheduler -------------------------------------------------------------------------

struct DayCase {
  const char* what;
  int repeat;
  bool days[7];
  COleDateTime now;
  bool starts;
};

// A schedule's first day is a whole date: the time of day goes, and the
// floored day is what the schedule keeps.
TEST(JobTimeSpan, TheFirstDayIsTheDateWithoutItsTimeAndIsKeptSo) {
  CJobTimeSpan span;
  span.FirstDay = COleDateTime(2026, 3, 4, 15, 30, 12);
  const COleDateTime first = span.GetFirstDay();
  EXPECT_EQ(first.GetYear(), 2026);
  EXPECT_EQ(first.GetMonth(), 3);
  EXPECT_EQ(first.GetDay(), 4);
  EXPECT_EQ(first.GetHour(), 0);
  EXPECT_EQ(first.GetMinute(), 0);
  EXPECT_EQ(first.GetSecond(), 0);
  EXPECT_EQ(double(span.FirstDay), double(first)) << "the floored day is kept";
  // Already a date: unchanged.
  span.FirstDay = COleDateTime(2026, 12, 31, 0, 0, 0);
  EXPECT_EQ(double(span.GetFirstDay()), double(COleDateTime(2026, 12, 31, 0, 0, 0)));
}

TEST_F(JobListTest, ValidDaysByRepetition) {
  // Window 20:00 to 22:00, first day Friday 2026-12-04, last day Thursday 2026-12-31.
  const COleDateTime first = At(2026, 12, 4), last = At(2026, 12, 31);
  const DayCase cases[] = {
      {"weekly, no day ticked, a Tuesday", CJob::eWeekly, {}, At(2026, 12, 8, 20, 30), true},
      {"weekly Mo+Fr on Monday", CJob::eWeekly, {1, 0, 0, 0, 1, 0, 0}, At(2026, 12, 28, 20, 30), true},
      {"weekly Mo+Fr on Tuesday", CJob::eWeekly, {1, 0, 0, 0, 1, 0, 0}, At(2026, 12, 29, 20, 30), false},
      {"weekly Mo+Fr on Friday", CJob::eWeekly, {1, 0, 0, 0, 1, 0, 0}, At(2026, 12, 25, 20, 30), true},
      {"daily on the day after the last", CJob::eDaily, {}, At(2027, 1, 1, 20, 30), false},
      {"daily on the last day", CJob::eDaily, {}, At(2026, 12, 31, 21, 59), true},
      {"daily before the first day", CJob::eDaily, {}, At(2026, 12, 3, 20, 30), false},
      {"daily outside the window", CJob::eDaily, {}, At(2026, 12, 10, 22, 30), false},
      {"weekly on Sunday only", CJob::eWeekly, {0, 0, 0, 0, 0, 0, 1}, At(2026, 12, 20, 20, 0), true},
      {"monthly on the 4th", CJob::eMonthly, {}, At(2026, 12, 4, 21, 0), true},
      {"monthly on the 5th", CJob::eMonthly, {}, At(2026, 12, 5, 21, 0), false},
      {"once on its day", CJob::eOnce, {}, At(2026, 12, 4, 20, 0), true},
      {"once on another day", CJob::eOnce, {}, At(2026, 12, 5, 20, 0), false},
      {"once, a year later on that day", CJob::eOnce, {}, At(2027, 12, 4, 20, 0), true},
      {"every minute", CJob::eEveryMinute, {}, At(2026, 12, 8, 20, 30), false},
      {"hourly", CJob::eHourly, {}, At(2026, 12, 8, 20, 30), false},
      {"unknown repetition", 9, {}, At(2026, 12, 8, 20, 30), false},
  };
  for (const DayCase& c : cases) {
    SCOPED_TRACE(c.what);
    CJobList list;
    CTestJob* job = Planned(list, c.repeat, first, last, 20, 0, 2);
    for (int i = 0; i < 7; ++i) job->ValidDays[static_cast<size_t>(i)] = c.days[i];
    list.Step(c.now);
    EXPECT_EQ(job->running.load(), c.starts);
  }
}

TEST_F(JobListTest, WithoutTimerOnlyStartNowStartsAndTheJobThenRunsOn) {
  auto* job = new CTestJob();
  job->UseTimer = false;
  job->TimeSpan.StartTime = TimeOfDay(1, 0);
  job->TimeSpan.Duration = 1.0 / 24.0;
  list_.AddTail(job);
  const COleDateTime inWindow = JobDateOnly(COleDateTime::GetCurrentTime()) + COleDateTimeSpan(1.5 / 24.0);
  list_.Step(inWindow);
  EXPECT_FALSE(job->running);
  job->StartNow();
  list_.Step(At(2026, 6, 1, 12, 0));
  EXPECT_TRUE(job->running);
  EXPECT_FALSE(job->IsStartRequested());
  // Long past its window: nobody looks at a job without timer any more.
  list_.Step(At(2026, 6, 3, 12, 0));
  EXPECT_TRUE(job->running);
  EXPECT_EQ(job->stops, 0);
}

TEST_F(JobListTest, AWindowOverMidnightStartsBeforeAndStopsAfterIt) {
  CTestJob* job = Planned(list_, CJob::eDaily, At(2026, 12, 1), At(2026, 12, 31), 23, 0, 3);
  list_.Step(At(2026, 12, 10, 22, 59));
  EXPECT_FALSE(job->running);
  list_.Step(At(2026, 12, 10, 23, 0));
  EXPECT_TRUE(job->running);
  list_.Step(At(2026, 12, 11, 1, 59));
  EXPECT_TRUE(job->running);
  list_.Step(At(2026, 12, 11, 2, 0, 1));
  EXPECT_FALSE(job->running);
  EXPECT_TRUE(job->IsDone());
  EXPECT_EQ(job->GetStoppedAt(), At(2026, 12, 11, 2, 0, 1));

  // Started only at 00:30 (the program was not running at 23:00): not that night.
  CJobList late;
  CTestJob* other = Planned(late, CJob::eDaily, At(2026, 12, 1), At(2026, 12, 31), 23, 0, 3);
  late.Step(At(2026, 12, 11, 0, 30));
  EXPECT_FALSE(other->running);
}

TEST_F(JobListTest, AJobStartedLateStillStopsAtThePlannedEnd) {
  CTestJob* job = Planned(list_, CJob::eDaily, At(2026, 12, 1), At(2026, 12, 31), 20, 0, 2);
  list_.Step(At(2026, 12, 10, 21, 30));
  ASSERT_TRUE(job->running);
  EXPECT_EQ(job->GetStartedAt(), At(2026, 12, 10, 20, 0));
  list_.Step(At(2026, 12, 10, 22, 0, 1));
  EXPECT_FALSE(job->running);
}

// A manual stop takes back a start request that the worker has not run
// yet (the song scan's stop does so for jobs that never began); a request
// made after it starts the job at the next step, outside its window too.
TEST_F(JobListTest, AManualStopTakesBackAPendingStartRequest) {
  CTestJob* job = Planned(list_, CJob::eDaily, At(2026, 12, 1), At(2026, 12, 31), 20, 0, 2);
  job->StartNow();
  ASSERT_TRUE(job->IsStartRequested());
  job->LogManualStop();
  EXPECT_FALSE(job->IsStartRequested());
  EXPECT_TRUE(job->IsSkipping());
  list_.Step(At(2026, 12, 10, 12, 0));
  EXPECT_FALSE(job->running);
  EXPECT_EQ(job->starts, 0);
  job->StartNow();
  list_.Step(At(2026, 12, 10, 12, 1));
  EXPECT_TRUE(job->running);
  EXPECT_EQ(job->starts, 1);
  job->StopJob();
}

TEST_F(JobListTest, AManualStopHoldsTheJobUntilTheWindowIsOver) {
  CTestJob* job = Planned(list_, CJob::eDaily, At(2026, 12, 1), At(2026, 12, 31), 20, 0, 2);
  list_.Step(At(2026, 12, 10, 20, 5));
  ASSERT_TRUE(job->running);
  job->LogManualStop();
  job->StopJob();
  const auto entries = job->Log.GetEntries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_STREQ(entries[0].Value.GetString(), L"Der Timer wurde manuell gestoppt.");
  list_.Step(At(2026, 12, 10, 20, 10));
  list_.Step(At(2026, 12, 10, 21, 59));
  EXPECT_FALSE(job->running);
  EXPECT_EQ(job->starts, 1);
  list_.Step(At(2026, 12, 10, 22, 1));
  EXPECT_FALSE(job->IsSkipping());
  list_.Step(At(2026, 12, 11, 20, 1));
  EXPECT_TRUE(job->running);
  EXPECT_EQ(job->starts, 2);
}

TEST_F(JobListTest, StartNowOutsideTheWindowStopsAfterTodaysPlannedEnd) {
  CTestJob* job = Planned(list_, CJob::eDaily, At(2026, 12, 1), At(2026, 12, 31), 8, 0, 2);
  job->StartNow();
  list_.Step(At(2026, 12, 10, 15, 0));
  ASSERT_TRUE(job->running);
  EXPECT_EQ(job->GetStartedAt(), At(2026, 12, 10, 8, 0));
  list_.Step(At(2026, 12, 10, 15, 0, 1));  // 08:00 + 2 h has passed
  EXPECT_FALSE(job->running);
}

TEST_F(JobListTest, JobsThatCannotStartWaitAndOverlappingWindowsRunTogether) {
  CTestJob* a = Planned(list_, CJob::eDaily, At(2026, 12, 1), At(2026, 12, 31), 20, 0, 2);
  CTestJob* b = Planned(list_, CJob::eDaily, At(2026, 12, 1), At(2026, 12, 31), 20, 30, 2);
  CTestJob* held = Planned(list_, CJob::eDaily, At(2026, 12, 1), At(2026, 12, 31), 20, 0, 2);
  held->canStart = false;
  list_.Step(At(2026, 12, 10, 20, 45));
  EXPECT_TRUE(a->running);
  EXPECT_TRUE(b->running);
  EXPECT_FALSE(held->running);
}

TEST_F(JobListTest, FinishedJobsAreRemovedWhenTheirTimeHasCome) {
  CTestJob* once = Planned(list_, CJob::eOnce, At(2026, 12, 10), At(2026, 12, 10), 20, 0, 2);
  once->DeleteAfterDone = true;
  CTestJob* daily = Planned(list_, CJob::eDaily, At(2026, 12, 9), At(2026, 12, 11), 20, 0, 2);
  daily->DeleteAfterDone = true;
  CTestJob* kept = Planned(list_, CJob::eOnce, At(2026, 12, 10), At(2026, 12, 10), 20, 0, 2);
  once->AddRef();
  daily->AddRef();
  list_.Step(At(2026, 12, 10, 20, 1));
  ASSERT_TRUE(once->running && daily->running && kept->running);
  // The once job goes in the step that stops it; the daily one stays done.
  list_.Step(At(2026, 12, 10, 22, 1));
  EXPECT_EQ(list_.GetCount(), 2u);
  EXPECT_EQ(once->GetRefCount(), 1);
  EXPECT_TRUE(daily->IsDone());
  // On its last day it goes at the first step, before that day's window.
  list_.Step(At(2026, 12, 11, 0, 0, 1));
  EXPECT_EQ(list_.GetCount(), 1u);
  EXPECT_EQ(daily->GetRefCount(), 1);
  once->Release();
  daily->Release();
}

TEST_F(JobListTest, AFinishedJobAsksForTheShutDownOnce) {
  static int requests = 0, kind = -1;
  requests = 0;
  CJob::SetShutdownRequest([](int k, int) {
    ++requests;
    kind = k;
  });
  CTestJob* job = Planned(list_, CJob::eDaily, At(2026, 12, 1), At(2026, 12, 31), 20, 0, 2);
  job->ShutdownAfterCompletion = true;
  list_.Step(At(2026, 12, 10, 20, 1));
  list_.Step(At(2026, 12, 10, 22, 1));
  list_.Step(At(2026, 12, 11, 20, 1));
  list_.Step(At(2026, 12, 11, 22, 1));
  CJob::SetShutdownRequest(nullptr);
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(kind, 2);
}

// ---- listeners and removal -----------------------------------------------------------------

struct Recorder : CJobListListener {
  std::vector<std::string> events;
  void OnJobAdded(CJob* job) override { events.push_back("added " + std::to_string(job->ID)); }
  void OnJobRemoving(CJob* job) override { events.push_back("removing " + std::to_string(job->ID)); }
  void OnJobListChanged() override { events.push_back("changed"); }
};

TEST_F(JobListTest, ListenersHearAddsAndRemovalsAndAJobMayRefuse) {
  Recorder recorder;
  list_.AddListener(&recorder);
  list_.AddListener(&recorder);  // once only
  auto* a = new CTestJob();
  a->ID = 20;
  auto* b = new CTestJob();
  b->ID = 30;
  list_.AddTail(a);
  list_.AddHead(b);
  b->removable = false;
  EXPECT_FALSE(list_.RemoveJob(b));
  EXPECT_TRUE(list_.RemoveJob(a));
  CTestJob outside;
  outside.AddRef();
  EXPECT_FALSE(list_.RemoveJob(&outside));  // not in the list
  list_.RemoveListener(&recorder);
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"added 20", "added 30", "removing 20", "changed"}));
  std::vector<CJob*> jobs = list_.GetJobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0], b);
  CJobList::ReleaseJobs(jobs);
}

struct JobEvents : CJobListener {
  std::vector<std::string> events;
  void OnJobStatusText(const CString& text) override {
    events.push_back("status " + std::string(text.GetString(), text.GetString() + text.GetLength()));
  }
  void OnJobDestroyed() override { events.push_back("destroyed"); }
  void OnJobStopped() override { events.push_back("stopped"); }
  void OnJobStarted() override { events.push_back("started"); }
};

TEST_F(JobListTest, JobListenersHearStartsStopsTextsAndTheEnd) {
  JobEvents events;
  CTestJob* job = Planned(list_, CJob::eDaily, At(2026, 12, 1), At(2026, 12, 31), 20, 0, 2);
  job->AddListener(&events);
  list_.Step(At(2026, 12, 10, 20, 1));
  job->Status(L"nimmt auf");
  list_.Step(At(2026, 12, 10, 22, 1));
  list_.RemoveJob(job);
  EXPECT_EQ(events.events, (std::vector<std::string>{"started", "status nimmt auf", "stopped", "destroyed"}));
}

// ---- the worker ----------------------------------------------------------------------------

template <class Fn>
bool WaitFor(Fn&& condition, int seconds = 20) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST_F(JobListTest, TheWorkerReadsTheFileAndRunsTheSteps) {
  ASSERT_TRUE(convtest::WriteBytes(file_, "<document><jobs><Job JobType=\"0\" Name=\"w\"/></jobs></document>"));
  list_.SetInterval(10);
  list_.StartWorker(0);
  list_.StartWorker(0);  // runs already
  EXPECT_TRUE(list_.IsWorkerRunning());
  ASSERT_TRUE(WaitFor([&] { return list_.IsLoaded() && list_.GetCount() == 1; }));
  std::vector<CJob*> jobs = list_.GetJobs();
  auto* job = static_cast<CTestJob*>(jobs[0]);
  job->StartNow();
  EXPECT_TRUE(WaitFor([&] { return job->running.load(); }));
  CJobList::ReleaseJobs(jobs);
  list_.StopWorker();
  EXPECT_FALSE(list_.IsWorkerRunning());
}

TEST_F(JobListTest, StoppingTheWorkerBeforeTheFirstLoadKeepsTheStoredJobs) {
  ASSERT_TRUE(convtest::WriteBytes(file_, "<document><jobs><Job JobType=\"0\" Name=\"early\"/></jobs></document>"));
  list_.StartWorker(30000);
  list_.StopWorker();
  EXPECT_FALSE(list_.IsLoaded());
  ASSERT_TRUE(list_.Save(WinFile()));
  EXPECT_EQ(XPath(file_, "string(/document/jobs/Job/@Name)"), "early");
}

TEST(JobListInstance, OneListPerProcess) {
  EXPECT_FALSE(CJobList::Exists());
  CJobList* a = CJobList::GetInstance();
  EXPECT_EQ(CJobList::GetInstance(), a);
  EXPECT_TRUE(CJobList::Exists());
  CJobList::DestroyInstance();
  EXPECT_FALSE(CJobList::Exists());
}

}  // namespace
