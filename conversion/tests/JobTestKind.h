#pragma once
// A job kind for the tests of the job list and its view: it "records" by
// setting a flag, counts its starts and stops, and keeps one attribute of
// its own ("Station").

#include <atomic>

#include "conversion/Job.h"
#include "conversion/JobList.h"

namespace jobtest {

class CTestJob : public CJob {
 public:
  CTestJob() : CJob(0) {}
  void StartJob() override {
    ClearStartRequest();
    ClearSkipUntilWindowEnd();
    running = true;
    ++starts;
    NotifyStarted();
  }
  void StopJob() override {
    ClearStartRequest();
    running = false;
    ++stops;
    NotifyStopped();
  }
  void PauseJob() override {}
  bool IsRunning() override { return running.load(); }
  bool EditProperties(CWnd*) override {
    ++edits;
    return confirm;
  }
  CString GetDisplayName() override { return Name.IsEmpty() ? BuildDefaultName() : Name; }
  bool CanStart() override { return canStart; }
  void ShowLog(CWnd*) override { ++logsShown; }
  CString BuildDefaultName() override { return CString(L"Aufnahme ") + Station; }
  bool CanRemove() override { return removable; }

  Node Write(Document& doc, const Node& parent) override {
    Node e = CJob::Write(doc, parent);
    SetAttribute(e, L"Station", Station);
    return e;
  }
  bool Read(const Node& e) override {
    CJob::Read(e);
    GetAttribute(e, L"Station", Station);
    return !failRead;
  }

  // Status text as a job kind sends it.
  void Status(const wchar_t* text) { NotifyStatusText(text); }

  CString Station = L"Radio";
  std::atomic<bool> running{false};
  std::atomic<int> starts{0}, stops{0}, edits{0}, logsShown{0};
  bool canStart = true;
  bool confirm = true;
  bool removable = true;
  bool failRead = false;
};

inline CJob* MakeTestJob() { return new CTestJob(); }

// Registers the kind as job type 0 for the life of the object.
struct TestKindRegistration {
  TestKindRegistration() { CJobList::RegisterJobType(0, &MakeTestJob); }
  ~TestKindRegistration() { CJobList::RegisterJobType(0, nullptr); }
};

}  // namespace jobtest
