// The explorer list's dispatcher with fake neighbours on real threads.
#include "appgui/ExplorerAsyncWork.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appgui/MVJorvoItem.h"
#include "appgui/OvAPCManagerGUIThread.h"
#include "foundation/ThreadSynchronizer.h"
#include "media/FileInfo.h"
#include "platform/mfc/AfxWin.h"
#include "skin/controls/tests/ControlTestSupport.h"
#include "skin/treelist/TreeListBaseListbox.h"

namespace {

using skintest::PumpUntil;

// Runs the explorer list's dispatcher over real listbox items and worker threads, with the
// surrounding program replaced by a settable fake. Run offers items to idle workers; results come
// back while the test pumps messages, and they mark items loaded, move hidden files or ask for a
// similarity check. Tests therefore wait until the items are loaded and all workers are idle
// before they look at the fake's records.
class AudioRecord : public CFileInfo {
 public:
  int GetMediaClass() const override { return 1; }
};

// An item that lends itself to a worker of kind 0 at most once: m_lent stays set after the result
// has come, and other kinds are refused. If Start fails, m_lent remains false and the item can be
// offered again.
class ExplorerItem : public CMVJorvoItem {
 public:
  ExplorerItem(bool hidden, bool audio) : m_hidden(hidden) {
    if (audio)
      SetFileInfo(new AudioRecord());
    else
      SetFileInfo(new CFileInfo());
  }
  bool IsHiddenFile() override { return m_hidden; }
  bool AcceptAsyncWork(CMVItemAsyncWork* worker) override {
    if (m_loaded || m_lent || worker->GetKind() != 0) return false;
    m_lent = worker->Start(this, 0x1000, 900);
    return m_lent;
  }
  void TakeAsyncResult(DWORD, CMVJorvoItem*) override { m_loaded = true; }
  bool m_hidden;
  bool m_lent = false;
  bool m_loaded = false;
};

// By default the list is the explorer's, hidden files are not shown and the cover scan is
// accepted, but the similarity engine is busy. State 3 makes an audio file ask for the check;
// state 2 does not.
struct FakeServices : IExplorerAsyncServices {
  bool IsExplorerList(COV_OVTLCBaseListbox*) override { return explorer; }
  bool ShowsHiddenFiles() override { return showHidden; }
  void MoveToHiddenFolder(COV_OVTLCBaseListbox*, COV_OVTLCViewItem* item, COV_OVTLCViewItem*) override {
    moved.push_back(item);
  }
  bool GetDriveFolder(COV_OVTLCBaseListbox*, CString* folder) override {
    *folder = L"D:\\";
    // The folder is written in either case; the return value alone says whether there is a drive.
    return drive;
  }
  bool QueueCoverScan(const wchar_t* folder) override {
    scanned.push_back(folder);
    return queued;
  }
  int GetSimilarityState(CFileInfo*) override { return similarity; }
  bool ScansAfterImport() override { return false; }
  bool StartSimilarityCheck() override {
    ++checks;
    return engineFree;
  }
  bool explorer = true;
  bool showHidden = false;
  bool drive = true;
  bool queued = true;
  int similarity = 3;
  bool engineFree = false;
  int checks = 0;
  std::vector<COV_OVTLCViewItem*> moved;
  std::vector<std::wstring> scanned;
};

class ExplorerWorkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    manager = new COvAPCManagerGUIThread();
    manager->AddRef();
    ASSERT_TRUE(manager->CreateMessageWindow());
    SetGuiCallManager(manager);
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP | WS_VISIBLE, 50, 50, 400, 300,
                                nullptr, nullptr));
    ASSERT_EQ(listbox.Create(&parent, 80, 0, 0, 300, 200), 0);
    dispatcher = new CMVExplorerAsyncWork(&listbox);
    dispatcher->AddRef();
    // Two workers for each of four kinds make the 8 that the idle count is compared with.
    for (int index = 0; index < 2; ++index)
      for (int kind = 0; kind < 4; ++kind) {
        auto* scratch = new CMVJorvoItem();
        dispatcher->Add(new CMVItemAsyncWork(kind, index, scratch));
        scratch->Release();
      }
  }
  void TearDown() override {
    // Workers run on threads of their own and may still hold an item, so all must be idle before
    // the dispatcher is detached and the items are released.
    EXPECT_TRUE(PumpUntil([&] { return dispatcher->GetIdleCount() == 8; }, 10000));
    SetExplorerAsyncServices(nullptr);
    dispatcher->Detach();
    dispatcher->Release();
    for (ExplorerItem* item : items) {
      // The item leaves the listbox before the fixture gives up its reference.
      listbox.DeleteItem(item, false);
      item->Release();
    }
    listbox.DestroyWindow();
    parent.DestroyWindow();
    SetGuiCallManager(nullptr);
    manager->Shutdown();
    manager->Release();
  }
  ExplorerItem* Add(bool hidden, bool audio) {
    auto* item = new ExplorerItem(hidden, audio);
    EXPECT_TRUE(listbox.InsertItem(item, nullptr, nullptr));
    items.push_back(item);
    return item;
  }
  COvAPCManagerGUIThread* manager = nullptr;
  CWnd parent;
  COV_OVTLCBaseListbox listbox;
  CMVExplorerAsyncWork* dispatcher = nullptr;
  std::vector<ExplorerItem*> items;
  FakeServices services;
};

TEST_F(ExplorerWorkTest, UntilTheExplorerListIsConnectedNothingIsLent) {
  ExplorerItem* item = Add(false, false);
  EXPECT_EQ(dispatcher->Run(true, false), 1);
  SetExplorerAsyncServices(&services);
  services.explorer = false;
  // A list that is not the explorer's gets the same answer as missing services, and the item is
  // not lent.
  EXPECT_EQ(dispatcher->Run(true, false), 1);
  EXPECT_FALSE(item->m_lent);
}

TEST_F(ExplorerWorkTest, HiddenFilesMoveAndAnAudioFileAsksForTheSimilarityCheck) {
  SetExplorerAsyncServices(&services);
  ExplorerItem* hidden = Add(true, false);
  Add(false, true);
  EXPECT_EQ(dispatcher->Run(true, false), 1);  // both kind-0 workers lent
  ASSERT_TRUE(PumpUntil([&] { return items[0]->m_loaded && items[1]->m_loaded && dispatcher->GetIdleCount() == 8; }));
  // Only the hidden file is moved; the audio file added after it stays.
  EXPECT_EQ(services.moved, (std::vector<COV_OVTLCViewItem*>{hidden}));
  EXPECT_TRUE(dispatcher->WantsSimilarityCheck());
  // Every item offered: the drive's cover search answers the pass; the busy
  // engine keeps the check wanted, a free one takes it.
  services.checks = 0;
  services.scanned.clear();
  EXPECT_EQ(dispatcher->Run(true, false), 1);
  EXPECT_EQ(services.scanned, (std::vector<std::wstring>{L"D:\\"}));
  EXPECT_EQ(services.checks, 1);
  EXPECT_TRUE(dispatcher->WantsSimilarityCheck());
  services.engineFree = true;
  services.queued = false;
  // With the scan refused and the check started, nothing is left to do and the answer changes from
  // 1 to 0.
  EXPECT_EQ(dispatcher->Run(true, false), 0);
  EXPECT_FALSE(dispatcher->WantsSimilarityCheck());
  EXPECT_EQ(services.checks, 2);
  // The wish was cleared when the engine took the check, so a further pass does not ask again and
  // the count stays at 2.
  EXPECT_EQ(dispatcher->Run(true, false), 0);
  EXPECT_EQ(services.checks, 2);
}

TEST_F(ExplorerWorkTest, ShownHiddenFilesStayAndAnalysedFilesAskForNothing) {
  SetExplorerAsyncServices(&services);
  services.showHidden = true;
  services.similarity = 2;
  // One item that is both hidden and audio covers both refusals: it is not moved and asks for no
  // check.
  Add(true, true);
  dispatcher->Run(true, false);
  ASSERT_TRUE(PumpUntil([&] { return items[0]->m_loaded && dispatcher->GetIdleCount() == 8; }));
  EXPECT_TRUE(services.moved.empty());
  EXPECT_FALSE(dispatcher->WantsSimilarityCheck());
}

}  // namespace
