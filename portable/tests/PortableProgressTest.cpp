// A device's progress: the overall fraction from counted work and the
// plug-in's position, the go-on flag after a reset, the status text.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "media/GuiThreadCalls.h"
#include "portable/devices/PortableProgress.h"

namespace {

using portable::CPortableProgress;
using portable::CRCPtr;

TEST(PortableProgress, FractionCountsWorkAndThePluginsPosition) {
  CRCPtr<CPortableProgress> progress(new CPortableProgress);
  EXPECT_DOUBLE_EQ(progress->GetFraction(), 1.0);
  progress->AddWork(1);
  progress->AddWork(1);
  progress->SetItem(L"a.mp3", 0, 100);
  progress->SetPosition(50);
  EXPECT_DOUBLE_EQ(progress->GetFraction(), 0.25);
  progress->DoneWork(1);
  EXPECT_DOUBLE_EQ(progress->GetFraction(), 0.5);
  EXPECT_FALSE(progress->IsIdle());
  progress->DoneWork(1);
  EXPECT_TRUE(progress->IsIdle());
  EXPECT_DOUBLE_EQ(progress->GetFraction(), 1.0);
}

TEST(PortableProgress, WorkTakenBackLeavesTheRestOfTheBatch) {
  CRCPtr<CPortableProgress> progress(new CPortableProgress);
  progress->AddWork(1);
  progress->AddWork(1);
  progress->RemoveWork(1);
  EXPECT_DOUBLE_EQ(progress->GetFraction(), 0.0);
  EXPECT_TRUE(progress->IsBusy());
  progress->DoneWork(1);
  EXPECT_FALSE(progress->IsBusy());
  EXPECT_DOUBLE_EQ(progress->GetFraction(), 1.0);
}

TEST(PortableProgress, AResetStopsTheRunningOperationOnce) {
  CRCPtr<CPortableProgress> progress(new CPortableProgress);
  EXPECT_EQ(progress->Continue(), 1);
  progress->Reset();
  EXPECT_EQ(progress->Continue(), 0);
  EXPECT_EQ(progress->Continue(), 1);
  progress->Reset();
  progress->AddWork(1);  // arms the flag again
  EXPECT_EQ(progress->Continue(), 1);
}

TEST(PortableProgress, StatusTextOfABusyDeviceWithoutCountedWork) {
  CRCPtr<CPortableProgress> progress(new CPortableProgress);
  progress->AddWork(0);
  EXPECT_TRUE(progress->IsBusy());
  EXPECT_DOUBLE_EQ(progress->GetFraction(), 1.0);
  // The status set at construction stays until a reset or a clear.
  EXPECT_EQ(progress->GetStatusText(), L"");
  progress->ClearStatusText();
  EXPECT_EQ(progress->GetStatusText(), L"Arbeite...");
  progress->SetStatusText(L"Kopiere");
  progress->AddWork(1);
  EXPECT_EQ(progress->GetStatusText(), L"Kopiere");
  progress->Reset();
  EXPECT_EQ(progress->GetStatusText(), L"");
}

// The test's thread is the GUI thread; the calls wait until run.
class QueuedCalls : public IGuiThreadCalls {
 public:
  bool IsGuiThread() override { return std::this_thread::get_id() == m_gui; }
  bool Post(std::function<void()> call) override {
    m_calls.push_back(std::move(call));
    return true;
  }
  bool Send(std::function<void()> call, DWORD) override {
    call();
    return true;
  }
  void RunAll() {
    while (!m_calls.empty()) {
      std::function<void()> call = std::move(m_calls.front());
      m_calls.pop_front();
      call();
    }
  }

 private:
  std::thread::id m_gui = std::this_thread::get_id();
  std::deque<std::function<void()>> m_calls;
};

struct Heard : portable::IPortableDeviceListener {
  std::vector<std::wstring> notices;
  void OnError(const std::wstring& text, int) override { notices.push_back(L"error " + text); }
  void OnStatus(const std::wstring& text) override { notices.push_back(L"status " + text); }
  void OnBusy() override { notices.push_back(L"busy"); }
  void OnReady() override { notices.push_back(L"ready"); }
  void OnProgress(double fraction, int pending) override {
    notices.push_back(L"progress " + std::to_wstring(int(fraction * 100)) + L" " + std::to_wstring(pending));
  }
};

// Each notice is its own posted object: the listeners hear them on the GUI
// thread in the order posted, with what each carried; a listener removed
// before the calls ran hears nothing.
TEST(PortableProgress, NoticesReachTheListenersInTheirOrderWithTheirTexts) {
  QueuedCalls calls;
  SetGuiThreadCalls(&calls);
  CRCPtr<CPortableProgress> progress(new CPortableProgress);
  Heard heard, gone;
  progress->AddListener(&heard);
  progress->AddListener(&gone);
  progress->Error(L"Das Gerät antwortet nicht.");
  progress->SetStatusText(L"Kopiere Datei a.mp3");
  progress->Error(nullptr);
  EXPECT_TRUE(heard.notices.empty());
  progress->RemoveListener(&gone);
  calls.RunAll();
  EXPECT_EQ(heard.notices, (std::vector<std::wstring>{L"error Das Gerät antwortet nicht.",
                                                      L"status Kopiere Datei a.mp3", L"error "}));
  EXPECT_TRUE(gone.notices.empty());
  SetGuiThreadCalls(nullptr);
}

}  // namespace
