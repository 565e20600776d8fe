// Background loading of list items on real threads: the test's thread is the
// GUI thread (it runs the GUI call manager's window and pumps), the work runs
// on the process's thread pool. Every wait is bounded.
#include "appgui/ListItemAsyncWork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "appgui/MVJorvoItem.h"
#include "appgui/OvAPCManagerGUIThread.h"
#include "foundation/ThreadSynchronizer.h"
#include "media/FileInfo.h"
#include "platform/mfc/AfxWin.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/kernel/Sync.h"
#include "skin/controls/tests/ControlTestSupport.h"
#include "skin/treelist/TreeListBaseListbox.h"

namespace {

using skintest::PumpUntil;

// What the items and the list saw; outlives them.
struct Journal {
  std::vector<int> lent;       // item ids in the order they took a worker
  std::vector<int> delivered;  // item ids in the order their results arrived
  std::vector<int> deleted;
  int invalidated = 0;
  std::atomic<int> worked{0};
  DWORD resultThread = 0;
};

// The scratch item of a worker: its work may wait at a gate.
class ScratchItem : public CMVJorvoItem {
 public:
  explicit ScratchItem(Journal* journal, HANDLE gate = nullptr) : m_journal(journal), m_gate(gate) {}
  void DoAsyncWork(DWORD flags, int edge) override {
    if (m_gate != nullptr) WaitForSingleObject(m_gate, 10000);
    lastFlags = flags;
    lastEdge = edge;
    ++m_journal->worked;
  }
  DWORD lastFlags = 0;
  int lastEdge = 0;

 private:
  Journal* m_journal;
  HANDLE m_gate;
};

// A list item that wants one piece of work of one kind.
class FileItem : public CMVJorvoItem {
 public:
  FileItem(Journal* journal, int id, int kind, bool withRecord = true) : m_journal(journal), m_id(id), m_kind(kind) {
    if (withRecord) SetFileInfo(new CFileInfo());
  }
  ~FileItem() override { m_journal->deleted.push_back(m_id); }
  bool AcceptAsyncWork(CMVItemAsyncWork* worker) override {
    if (m_state != 0 || worker->GetKind() != m_kind) return false;
    if (!worker->Start(this, 0x1000, 900 + 100 * m_kind)) return false;
    m_state = 1;
    m_journal->lent.push_back(m_id);
    return true;
  }
  void TakeAsyncResult(DWORD, CMVJorvoItem* scratch) override {
    m_state = 2;
    m_journal->delivered.push_back(m_id);
    m_journal->resultThread = GetCurrentThreadId();
    tookRecord = scratch->GetFileInfo() == GetFileInfo();
  }
  int m_state = 0;  // 0 wants work, 1 lent, 2 loaded
  bool tookRecord = false;

 private:
  Journal* m_journal;
  int m_id;
  int m_kind;
};

class RecordingListbox : public COV_OVTLCBaseListbox {
 public:
  explicit RecordingListbox(Journal* journal) : m_journal(journal) {}
  void InvalidateItem(COV_OVTLCViewItem* item) override {
    ++m_journal->invalidated;
    COV_OVTLCBaseListbox::InvalidateItem(item);
  }

 private:
  Journal* m_journal;
};

class AsyncWorkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    manager = new COvAPCManagerGUIThread();
    manager->AddRef();
    ASSERT_TRUE(manager->CreateMessageWindow());
    SetGuiCallManager(manager);
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP | WS_VISIBLE, 50, 50, 400, 300,
                                nullptr, nullptr));
    listbox = new RecordingListbox(&journal);
    ASSERT_EQ(listbox->Create(&parent, 78, 0, 0, 300, 200), 0);
    dispatcher = new CMVListboxAsyncWork(listbox);
    dispatcher->AddRef();
  }
  // Eight workers, two of each kind, as a list box makes them.
  void AddWorkers(HANDLE gate = nullptr, AsyncWorking::CThreadPool* pool = nullptr) {
    for (int kind = 0; kind < 4; ++kind)
      for (int index = 0; index < 2; ++index) {
        auto* scratch = new ScratchItem(&journal, gate);
        ASSERT_TRUE(dispatcher->Add(new CMVItemAsyncWork(kind, index, scratch, pool)));
        scratch->Release();  // the worker holds it now
      }
  }
  FileItem* Add(int id, int kind, bool withRecord = true) {
    auto* item = new FileItem(&journal, id, kind, withRecord);
    EXPECT_TRUE(listbox->InsertItem(item, nullptr, nullptr));
    items.push_back(item);
    return item;
  }
  bool AllIdle() { return dispatcher->GetIdleCount() == 8; }
  void TearDown() override {
    // Nothing may still be on its way before the items go.
    EXPECT_TRUE(PumpUntil([&] { return dispatcher == nullptr || dispatcher->GetListbox() == nullptr || AllIdle(); }, 10000));
    if (dispatcher != nullptr) {
      dispatcher->Detach();
      dispatcher->Release();
    }
    for (FileItem* item : items) {
      if (listbox != nullptr) listbox->DeleteItem(item, false);
      item->Release();
    }
    if (listbox != nullptr) {
      if (listbox->GetSafeHwnd()) listbox->DestroyWindow();
      delete listbox;
    }
    if (parent.GetSafeHwnd()) parent.DestroyWindow();
    SetGuiCallManager(nullptr);
    manager->Shutdown();
    manager->Release();
  }

  Journal journal;
  COvAPCManagerGUIThread* manager = nullptr;
  CWnd parent;
  RecordingListbox* listbox = nullptr;
  CMVListboxAsyncWork* dispatcher = nullptr;
  std::vector<FileItem*> items;
};

TEST_F(AsyncWorkTest, WorkersAreLentFromTheTopAndComeBackUntilEveryItemIsLoaded) {
  AddWorkers();
  for (int id = 0; id < 5; ++id) Add(id, 0);
  dispatcher->SetImageSize(40, 60);
  // Two kind-0 workers: the first two rows take them and the pass stops.
  EXPECT_EQ(dispatcher->Run(false, false), 1);
  EXPECT_EQ(journal.lent, (std::vector<int>{0, 1}));
  EXPECT_EQ(dispatcher->GetIdleCount(0), 0);
  EXPECT_EQ(dispatcher->GetImageEdge(), 60);
  ASSERT_TRUE(PumpUntil([&] { return journal.delivered.size() == 5 && AllIdle(); }, 10000));
  EXPECT_EQ(journal.lent, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(journal.delivered, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(journal.resultThread, GetCurrentThreadId());
  EXPECT_EQ(journal.invalidated, 5);
  for (FileItem* item : items) {
    EXPECT_EQ(item->m_state, 2);
    EXPECT_TRUE(item->tookRecord);
  }
}

TEST_F(AsyncWorkTest, APassAroundTheVisibleItemsOffersTheKindsFromThreeDown) {
  AddWorkers();
  Add(0, 0);
  Add(1, 1);
  Add(2, 1);
  Add(3, 1);
  Add(4, 3);
  // Kind 3 first, then kind 1 until both its workers are lent: kind 0 is
  // never offered in this pass.
  EXPECT_EQ(dispatcher->Run(true, false), 1);
  EXPECT_EQ(journal.lent, (std::vector<int>{4, 1, 2}));
  EXPECT_EQ(items[0]->m_state, 0);
  ASSERT_TRUE(PumpUntil([&] { return journal.delivered.size() == 5 && AllIdle(); }, 10000));
}

TEST_F(AsyncWorkTest, RowsFarBelowTheWindowWaitUntilTheNearOnesOfEveryKindWereOffered) {
  AddWorkers();
  // The control window's larger side bounds the first round at 1.5 times
  // it below the top: a row past that is served after the near rows of
  // every kind, even of a lower kind.
  RECT window{};
  ASSERT_TRUE(listbox->GetView()->GetWindowRect(&window));
  const int limit = static_cast<int>(1.5 * std::max(window.right - window.left, window.bottom - window.top));
  int far = -1;
  for (int id = 0; id < 80; ++id) {
    FileItem* item = Add(id, id == 1 ? 0 : 9);
    RECT rect{};
    if (far < 0 && listbox->GetView()->GetItemRect(item, &rect) && rect.top > limit + 40) far = id;
  }
  ASSERT_GT(far, 1);
  FileItem* farItem = new FileItem(&journal, 100, 1);
  ASSERT_TRUE(listbox->InsertItem(farItem, nullptr, items[static_cast<size_t>(far)]));
  items.push_back(farItem);
  EXPECT_EQ(dispatcher->Run(true, false), 0);
  EXPECT_EQ(journal.lent, (std::vector<int>{1, 100}));
  ASSERT_TRUE(PumpUntil([&] { return journal.delivered.size() == 2 && AllIdle(); }, 10000));
}

TEST_F(AsyncWorkTest, AKickWaitsWhileTheListIsHidden) {
  AddWorkers();
  Add(0, 0);
  ::ShowWindow(listbox->GetViewHwnd(), SW_HIDE);
  EXPECT_EQ(dispatcher->Kick(), 0);
  EXPECT_TRUE(journal.lent.empty());
  ::ShowWindow(listbox->GetViewHwnd(), SW_SHOW);
  EXPECT_EQ(dispatcher->Kick(), 0);
  EXPECT_EQ(journal.lent, (std::vector<int>{0}));
  ASSERT_TRUE(PumpUntil([&] { return journal.delivered.size() == 1 && AllIdle(); }, 10000));
}

TEST_F(AsyncWorkTest, ItemsThatAcceptNothingLeaveEveryWorkerIdle) {
  AddWorkers();
  for (int id = 0; id < 4; ++id) Add(id, 7);  // no worker has kind 7
  Add(9, 0, false);                           // no record: the worker refuses
  EXPECT_EQ(dispatcher->Run(true, false), 0);
  EXPECT_EQ(dispatcher->Run(false, false), 0);
  EXPECT_TRUE(journal.lent.empty());
  EXPECT_TRUE(AllIdle());
  for (int kind = 0; kind < 4; ++kind) EXPECT_EQ(dispatcher->GetIdleCount(kind), 2);
}

TEST_F(AsyncWorkTest, AnItemTakenOutWhileItsWorkRunsStillGetsItsResultAndLivesUntilThen) {
  HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  AddWorkers(gate);
  FileItem* item = Add(0, 0);
  EXPECT_EQ(dispatcher->Run(false, false), 0);
  ASSERT_EQ(journal.lent, (std::vector<int>{0}));
  // The list lets the item go while the worker is on it.
  listbox->DeleteItem(item, false);
  items.clear();
  item->Release();
  EXPECT_TRUE(journal.deleted.empty());
  SetEvent(gate);
  ASSERT_TRUE(PumpUntil([&] { return journal.delivered.size() == 1 && AllIdle(); }, 10000));
  EXPECT_EQ(journal.deleted, (std::vector<int>{0}));
  CloseHandle(gate);
}

TEST_F(AsyncWorkTest, ADetachedListGetsNoCallButTheItemsStillGetTheirResults) {
  HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  AddWorkers(gate);
  Add(0, 0);
  Add(1, 0);
  Add(2, 0);
  EXPECT_EQ(dispatcher->Run(false, false), 1);
  ASSERT_EQ(journal.lent.size(), 2u);
  // The list's window goes while two results are on their way.
  dispatcher->Detach();
  EXPECT_EQ(dispatcher->GetIdleCount(), 0);
  for (FileItem* item : items) listbox->DeleteItem(item, false);
  listbox->DestroyWindow();
  delete listbox;
  listbox = nullptr;
  SetEvent(gate);
  ASSERT_TRUE(PumpUntil([&] { return journal.delivered.size() == 2; }, 10000));
  // Give a wrongly lent third worker the chance to show up.
  PumpUntil([&] { return journal.lent.size() > 2; }, 200);
  EXPECT_EQ(journal.lent.size(), 2u);
  EXPECT_EQ(journal.invalidated, 0);
  EXPECT_EQ(dispatcher->GetIdleCount(), 0);
  EXPECT_EQ(dispatcher->Run(true, false), 0);  // without a list: nothing
  CloseHandle(gate);
}

TEST_F(AsyncWorkTest, AWorkerWhoseHandOverCannotBePostedGoesBackToTheIdleSet) {
  HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  AddWorkers(gate);
  FileItem* first = Add(0, 0);
  Add(1, 0);
  Add(2, 0);
  EXPECT_EQ(dispatcher->Run(false, false), 1);
  ASSERT_EQ(dispatcher->GetIdleCount(0), 0);
  // No call manager while the work finishes: nothing can reach the GUI.
  SetGuiCallManager(nullptr);
  SetEvent(gate);
  const auto bound = GetTickCount() + 10000;
  while (dispatcher->GetIdleCount(0) != 2 && GetTickCount() < bound) Sleep(2);
  EXPECT_EQ(dispatcher->GetIdleCount(0), 2);
  EXPECT_TRUE(journal.delivered.empty());
  EXPECT_EQ(first->m_state, 1);
  // With the manager back the workers are lent again and load the rest.
  SetGuiCallManager(manager);
  EXPECT_EQ(dispatcher->Run(false, false), 0);
  EXPECT_EQ(journal.lent, (std::vector<int>{0, 1, 2}));
  ASSERT_TRUE(PumpUntil([&] { return journal.delivered.size() == 1 && AllIdle(); }, 10000));
  EXPECT_EQ(journal.delivered, (std::vector<int>{2}));
  CloseHandle(gate);
}

TEST_F(AsyncWorkTest, AStartThePoolRefusesReleasesTheTargetAndTheWorkerStaysIdle) {
  auto* pool = new AsyncWorking::CThreadPool(1);
  pool->AddRef();
  ASSERT_TRUE(pool->Shutdown(1000));
  AddWorkers(nullptr, pool);
  FileItem* item = Add(0, 0);
  EXPECT_EQ(dispatcher->Run(false, false), 0);
  EXPECT_TRUE(journal.lent.empty());
  EXPECT_TRUE(AllIdle());
  item->AddRef();
  EXPECT_EQ(item->Release(), 1);  // only the test's reference is left
  dispatcher->Detach();
  pool->Release();
}

TEST(AsyncWorkerTest, DesktopWorkersWorkWithoutTheHighFlagsAndStartsWithoutRecordOrScratchAreRefused) {
  Journal journal;
  auto* scratch = new ScratchItem(&journal);
  auto* worker = new CDTLAsyncWork(1, 0, scratch);
  worker->AddRef();
  scratch->Release();
  worker->Run(0xF001);  // no call manager: the result is dropped
  EXPECT_EQ(scratch->lastFlags, 0x1001u);
  EXPECT_FALSE(worker->Start(nullptr, 0x1000, 900));
  auto* noScratch = new CMVItemAsyncWork(0, 0, nullptr);
  noScratch->AddRef();
  FileItem target(&journal, 1, 0);
  EXPECT_FALSE(noScratch->Start(&target, 0x1000, 900));
  EXPECT_EQ(noScratch->GetTarget(), nullptr);
  noScratch->Release();
  worker->Release();
}

}  // namespace
