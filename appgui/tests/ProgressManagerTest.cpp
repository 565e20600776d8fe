// The progress entries and their display: entries are changed from worker
// threads, the console and the taskbar button hear of it on the GUI thread
// (the test's own thread, which pumps the call manager's messages).
#include "appgui/ProgressManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "appgui/OvAPCManagerGUIThread.h"
#include "platform/mfc/AfxWin.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/resources/StringTable.h"

namespace {

// Changes progress entries from the test and from worker threads, then pumps messages and compares
// what the recording console, taskbar and abort handler received. An entry lives in a slot that
// the caller owns and leaves the manager's list when its last reference is released; the most
// recently added one is current, and just that one is displayed. Display calls arrive through the
// GUI call manager, so a check on the console or taskbar needs a pump first, while the manager's
// count and current entry can be read at once. The pump here empties the queue before each test of
// the condition.
bool PumpUntil(const std::function<bool()>& done, int milliseconds = 10000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

// The condition is true at once, so this empties the queue a single time and never sleeps.
void PumpPending() {
  PumpUntil([] { return true; }, 0);
}

// Keeps each kind of call in its own list, in order of arrival. Thread ids are noted for texts and
// values, the calls whose thread is checked.
struct Console final : IProgressConsoleState {
  std::vector<std::wstring> texts;
  std::vector<float> values;
  std::vector<bool> abortShown;
  std::vector<bool> busy;
  std::vector<bool> previousNext;
  std::vector<DWORD> threads;
  void SetProgressText(const wchar_t* text) override {
    // A null text is stored as an empty string, because a std::wstring must not be built from
    // null.
    texts.emplace_back(text != nullptr ? text : L"");
    threads.push_back(GetCurrentThreadId());
  }
  void SetProgressValue(float percent) override {
    values.push_back(percent);
    threads.push_back(GetCurrentThreadId());
  }
  void ShowAbortButton(bool show) override { abortShown.push_back(show); }
  void SetBusyDisplay(bool on) override { busy.push_back(on); }
  void ShowPreviousNext(bool show) override { previousNext.push_back(show); }
};

struct Taskbar final : IProgressTaskbar {
  std::vector<EState> states;
  std::vector<ULONGLONG> values;
  bool SetProgressState(EState state) override {
    states.push_back(state);
    return true;
  }
  // Records the completed part and ignores the total.
  bool SetProgressValue(ULONGLONG completed, ULONGLONG) override {
    values.push_back(completed);
    return true;
  }
};

// Stores the entry passed in, so a test can tell which entry was aborted and not merely that one
// was.
struct Aborter final : IProgressFeedback {
  std::vector<IProgressElement*> aborted;
  void OnAbort(IProgressElement* entry) override { aborted.push_back(entry); }
};

class ProgressManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    calls = new COvAPCManagerGUIThread();
    calls->AddRef();
    ASSERT_TRUE(calls->CreateMessageWindow());
    SetGuiCallManager(calls);
    SetProgressDisplay(&console, &taskbar);
    manager = CProgressManager::GetInstance();
  }
  void TearDown() override {
    for (IProgressElement*& entry : entries)
      if (entry != nullptr) entry->Release();
    // Releasing entries can post display calls. They are run while the console and the call
    // manager are still in place.
    PumpPending();
    SetProgressDisplay(nullptr, nullptr);
    manager->OnApplicationClosing();
    SetGuiCallManager(nullptr);
    calls->Shutdown();
    calls->Release();
  }
  // Returns the slot itself, not a copy of the pointer, so Drop can clear it and TearDown sees the
  // change.
  IProgressElement*& Add(IProgressFeedback* handler = nullptr) {
    entries.push_back(nullptr);
    manager->AddElement(&entries.back(), handler);
    return entries.back();
  }
  // Clearing the slot keeps TearDown from releasing the entry a second time.
  void Drop(IProgressElement*& entry) {
    entry->Release();
    entry = nullptr;
  }

  COvAPCManagerGUIThread* calls = nullptr;
  CProgressManager* manager = nullptr;
  Console console;
  Taskbar taskbar;
  std::vector<IProgressElement*> entries{};

 public:
  // The slots are handed out by address and by reference. Room for 16 keeps the vector from moving
  // them, so a test may add up to 16 entries.
  ProgressManagerTest() { entries.reserve(16); }
};

TEST_F(ProgressManagerTest, AWorkerThreadsChangesReachTheConsoleOnTheGuiThread) {
  IProgressElement* entry = nullptr;
  std::thread worker([&] {
    manager->AddElement(&entry, nullptr);
    entry->SetText(L"Dateien werden kopiert");
    for (int percent = 0; percent <= 40; percent += 10) entry->SetPercent(static_cast<float>(percent));
  });
  worker.join();
  // Waits for the last text and the last value, 40, and does not demand that each step in between
  // was shown.
  ASSERT_TRUE(PumpUntil([&] {
    return !console.texts.empty() && console.texts.back() == L"Dateien werden kopiert" && !console.values.empty() &&
           console.values.back() == 40.0f;
  }));
  for (DWORD thread : console.threads) EXPECT_EQ(thread, GetCurrentThreadId());
  ASSERT_FALSE(taskbar.values.empty());
  EXPECT_EQ(taskbar.values.back(), 40u);
  entry->Release();
  PumpPending();
  EXPECT_EQ(manager->GetCount(), 0u);
}

TEST_F(ProgressManagerTest, EntriesFromManyThreadsAllLeaveTheListWhenTheyDie) {
  std::vector<std::thread> workers;
  // Six threads with 50 entries each make 300 additions and removals that overlap. No entry is
  // removed explicitly: the Release at the end of each round takes it off the list.
  for (int t = 0; t < 6; ++t)
    workers.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        IProgressElement* entry = nullptr;
        manager->AddElement(&entry, nullptr);
        entry->SetPercent(static_cast<float>(i));
        entry->SetBusy();
        entry->Release();
      }
    });
  for (std::thread& worker : workers) worker.join();
  PumpPending();
  EXPECT_EQ(manager->GetCount(), 0u);
  EXPECT_EQ(manager->GetCurrent(), nullptr);
}

TEST_F(ProgressManagerTest, PreviousAndNextWalkTheListAndTheLastAddedIsCurrent) {
  IProgressElement*& a = Add();
  IProgressElement*& b = Add();
  IProgressElement*& c = Add();
  EXPECT_EQ(manager->GetCurrent(), c);
  // The list is a, b, c with c current. Next wraps from c to a and goes on to b, previous returns
  // to a, wraps to c and reaches b, and the last next ends at c.
  struct Step {
    UINT command;
    IProgressElement* expected;
  } steps[] = {{CProgressManager::ID_PROGRESS_NEXT, a}, {CProgressManager::ID_PROGRESS_NEXT, b},
               {CProgressManager::ID_PROGRESS_PREVIOUS, a}, {CProgressManager::ID_PROGRESS_PREVIOUS, c},
               {CProgressManager::ID_PROGRESS_PREVIOUS, b}, {CProgressManager::ID_PROGRESS_NEXT, c}};
  for (const Step& step : steps) {
    EXPECT_TRUE(manager->OnConsoleCommand(step.command));
    EXPECT_EQ(manager->GetCurrent(), step.expected);
  }
  // Destroying the current entry makes the last one left current ...
  Drop(c);
  EXPECT_EQ(manager->GetCurrent(), b);
  // ... and destroying another one leaves the current one.
  Drop(a);
  EXPECT_EQ(manager->GetCurrent(), b);
  PumpPending();
  ASSERT_FALSE(console.previousNext.empty());
  // Just b is left, so there is nothing to step to and the two buttons are hidden.
  EXPECT_FALSE(console.previousNext.back());
  Drop(b);
  EXPECT_EQ(manager->GetCurrent(), nullptr);
}

TEST_F(ProgressManagerTest, OneEntryStaysCurrentAndIsShownAgainOnPreviousAndNext) {
  IProgressElement*& only = Add();
  only->SetText(L"Eins");
  only->SetPercent(30);
  PumpPending();
  // The first display is cleared away, so the lists below hold just what the two selections
  // caused.
  console.texts.clear();
  console.values.clear();
  manager->SelectNext(true);
  manager->SelectNext(false);
  PumpPending();
  EXPECT_EQ(manager->GetCurrent(), only);
  EXPECT_EQ(console.texts, (std::vector<std::wstring>{L"Eins", L"Eins"}));
  EXPECT_EQ(console.values, (std::vector<float>{30, 30}));
}

TEST_F(ProgressManagerTest, TheAbortButtonFollowsThePercentAndTheHandler) {
  Aborter aborter;
  IProgressElement*& entry = Add(&aborter);
  struct Case {
    float percent;
    bool abortShown;
    IProgressTaskbar::EState state;
    // The button shows for 0.5, 50 and 100 but not for -3 or 150. The taskbar value is kept within
    // 0 to 100, so 150 becomes 100 and -3 becomes 0, while 0.5 arrives as 0.
    ULONGLONG taskbarValue;
  } cases[] = {
      {50, true, IProgressTaskbar::eNormal, 50},   {150, false, IProgressTaskbar::eNormal, 100},
      {0.5f, true, IProgressTaskbar::eNormal, 0},  {-3, false, IProgressTaskbar::eNormal, 0},
      {100, true, IProgressTaskbar::eNormal, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.percent);
    entry->SetPercent(c.percent);
    PumpPending();
    ASSERT_FALSE(console.values.empty());
    // The console receives the percentage unchanged, even outside 0 to 100.
    EXPECT_EQ(console.values.back(), c.percent);
    ASSERT_FALSE(console.abortShown.empty());
    EXPECT_EQ(console.abortShown.back(), c.abortShown);
    EXPECT_EQ(taskbar.states.back(), c.state);
    EXPECT_EQ(taskbar.values.back(), c.taskbarValue);
  }
  // Without a handler the button never shows.
  IProgressElement*& plain = Add();
  // The new entry became current when it was added, so the button state now follows this one.
  plain->SetPercent(50);
  PumpPending();
  EXPECT_FALSE(console.abortShown.back());
}

TEST_F(ProgressManagerTest, AbortGoesToTheCurrentEntrysHandlerOnly) {
  Aborter first, second;
  IProgressElement*& a = Add(&first);
  IProgressElement*& b = Add(&second);
  EXPECT_TRUE(manager->OnConsoleCommand(CProgressManager::ID_PROGRESS_ABORT));
  EXPECT_TRUE(first.aborted.empty());
  ASSERT_EQ(second.aborted.size(), 1u);
  EXPECT_EQ(second.aborted[0], b);
  // From b, the last entry, next wraps around to a, so the following abort goes to the first
  // handler.
  manager->SelectNext(true);
  manager->AbortCurrent();
  ASSERT_EQ(first.aborted.size(), 1u);
  EXPECT_EQ(first.aborted[0], a);
  // An entry without a handler cannot be aborted.
  IProgressElement*& c = Add();
  manager->AbortCurrent();
  // The sum is still 2, one abort from each earlier step, so neither handler heard of the abort on
  // c.
  EXPECT_EQ(first.aborted.size() + second.aborted.size(), 2u);
  EXPECT_EQ(manager->GetCurrent(), c);
  // An unknown command is answered with false.
  EXPECT_FALSE(manager->OnConsoleCommand(4711));
}

TEST_F(ProgressManagerTest, ChangingAnEntryThatIsNotCurrentPostsNothing) {
  IProgressElement*& background = Add();
  IProgressElement*& shown = Add();
  shown->SetText(L"Sichtbar");
  PumpPending();
  // Counted after the pump, so calls still pending for the visible entry cannot be mistaken for
  // calls from the background one.
  const size_t texts = console.texts.size(), values = console.values.size(), states = taskbar.states.size();
  background->SetText(L"Verborgen");
  background->SetPercent(70);
  background->SetBusy();
  PumpPending();
  EXPECT_EQ(console.texts.size(), texts);
  EXPECT_EQ(console.values.size(), values);
  EXPECT_EQ(taskbar.states.size(), states);
}

TEST_F(ProgressManagerTest, AnExistingEntryInItsSlotIsReturnedAgain) {
  IProgressElement*& slot = Add();
  IProgressElement* first = slot;
  // The slot already holds a listed entry, so that one comes back and the count stays at 1.
  EXPECT_EQ(manager->AddElement(&slot, nullptr), first);
  EXPECT_EQ(manager->GetCount(), 1u);
  EXPECT_EQ(manager->FindElement(first), first);
  // A slot whose entry has left the list gets a new one; the old one is
  // released (here it keeps the extra reference of the test).
  first->AddRef();
  manager->RemoveElement(first);
  // Removing an entry that is no longer listed answers null.
  EXPECT_EQ(manager->RemoveElement(first), nullptr);
  IProgressElement* second = manager->AddElement(&slot, nullptr);
  // The comparison is reliable because the extra reference keeps the first entry alive, so its
  // address cannot be reused for the second.
  EXPECT_NE(second, first);
  EXPECT_EQ(manager->FindElement(first), nullptr);
  first->Release();
}

TEST_F(ProgressManagerTest, AnIndicationIsBusyWithItsTextWhileItLives) {
  static const sonvera::win32::StringResource text[] = {{61999, L"Initiale Inhalte werden geladen"}};
  sonvera::win32::RegisterStringTable(nullptr, text, 1);
  {
    // The inner scope ends the indication, and with it its entry, before the checks that follow.
    CProgressIndication indication(61999);
    EXPECT_EQ(manager->GetCount(), 1u);
    EXPECT_EQ(manager->GetCurrent(), indication.GetElement());
    PumpPending();
    ASSERT_FALSE(console.texts.empty());
    EXPECT_EQ(console.texts.back(), L"Initiale Inhalte werden geladen");
    ASSERT_FALSE(taskbar.states.empty());
    // A busy entry has no percentage to show, so the taskbar gets the indeterminate state.
    EXPECT_EQ(taskbar.states.back(), IProgressTaskbar::eIndeterminate);
  }
  EXPECT_EQ(manager->GetCount(), 0u);
  PumpPending();
  // With the last entry gone, the taskbar display is cleared and does not stay busy.
  EXPECT_EQ(taskbar.states.back(), IProgressTaskbar::eNoProgress);
}

TEST_F(ProgressManagerTest, WithoutAMainWindowNothingIsShownAndTheDefaultTaskbarAnswersFalse) {
  // Takes away the console and taskbar that SetUp registered; changing an entry must still work
  // with no display at all.
  SetProgressDisplay(nullptr, nullptr);
  IProgressElement*& entry = Add();
  entry->SetText(L"Still");
  PumpPending();
  EXPECT_TRUE(console.texts.empty());
  EXPECT_FALSE(GetProgressTaskbar()->SetProgressState(IProgressTaskbar::eNormal));
  EXPECT_FALSE(GetProgressTaskbar()->SetProgressValue(1, 100));
}

}  // namespace
