// The device file records and the per-device folder cache: which records
// are the same file, snapshots and structures that outlive a change, paths
// that differ only in case, notices that reach the listeners on the GUI
// thread only (and not a listener removed before the notice ran).
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "media/GuiThreadCalls.h"
#include "portable/devices/PortableFileList.h"

using namespace portable;

namespace {

// Stands in for the GUI thread. Whichever thread constructs it counts as that thread, and posted
// calls wait in a queue until RunPosted. A test can therefore look at the state between the change
// and its notice.
class QueuedGuiCalls : public IGuiThreadCalls {
 public:
  QueuedGuiCalls() : m_gui(std::this_thread::get_id()) {}
  bool IsGuiThread() override { return std::this_thread::get_id() == m_gui; }
  bool Post(std::function<void()> call) override {
    // Post may come from a worker thread, so the queue is guarded.
    std::lock_guard<std::mutex> hold(m_lock);
    m_calls.push_back(std::move(call));
    return true;
  }
  // Refuses without running the call, so code under test can deliver only through Post.
  bool Send(std::function<void()>, DWORD) override { return false; }
  size_t RunPosted() {
    std::deque<std::function<void()>> calls;
    {
      std::lock_guard<std::mutex> hold(m_lock);
      // The queue is swapped out and the lock dropped before the calls run. A call that posts
      // again would otherwise lock the same mutex twice. Such a new call waits for the next
      // RunPosted and is not in this count.
      calls.swap(m_calls);
    }
    for (auto& c : calls) c();
    return calls.size();
  }

 private:
  std::thread::id m_gui;
  std::mutex m_lock;
  std::deque<std::function<void()>> m_calls;
};

class CountingListener : public IPortableFileListListener {
 public:
  void OnFileListChanged() override {
    ++heard;
    // Sticky: one notice on a wrong thread leaves it false for the rest of the test.
    onGuiThread = onGuiThread && std::this_thread::get_id() == gui;
  }
  int heard = 0;
  bool onGuiThread = true;
  std::thread::id gui = std::this_thread::get_id();
};

CRCPtr<CPortableFileInfo> Record(const wchar_t* name, UINT type) {
  CRCPtr<CPortableFileInfo> r(new CPortableFileInfo);
  r->CFileInfo::SetName(name);
  r->SetFileType(type);
  return r;
}

// First and Next hand out a reference with each record, so every one is released after its name is
// copied. An empty snapshot ends the loop at First and yields an empty vector.
std::vector<std::wstring> Names(IPortableDirectory* snapshot) {
  std::vector<std::wstring> out;
  CPortableFileInfo* r = nullptr;
  for (bool more = snapshot->First(&r); more; more = snapshot->Next(&r)) {
    out.emplace_back(static_cast<const wchar_t*>(r->CFileInfo::GetName()));
    r->Release();
  }
  return out;
}

std::vector<std::wstring> Paths(IPortableDirectoryStructure* structure) {
  std::vector<std::wstring> out;
  structure->Reset();
  for (const wchar_t* p = nullptr; structure->Next(&p);) out.emplace_back(p);
  return out;
}

// Attach takes over the reference that GetOrCreateDirectory handed out. EXPECT is used because
// ASSERT cannot return from a function with a result.
CRCPtr<IThreadedPortableDirectory> Entry(IThreadedPortableFileList* list, const wchar_t* path) {
  IThreadedPortableDirectory* out = nullptr;
  EXPECT_TRUE(list->GetOrCreateDirectory(path, &out));
  return CRCPtr<IThreadedPortableDirectory>::Attach(out);
}

class FileListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the list exists, so that every notice of the list finds the queue.
    SetGuiThreadCalls(&gui);
    list = CRCPtr<CThreadedPortableFileList>(new CThreadedPortableFileList);
    list->AddListener(&listener);
  }
  void TearDown() override {
    // Posted calls hold references to the list. Running them first lets go of those, while the
    // listener and the queue are still in place.
    gui.RunPosted();
    list->RemoveListener(&listener);
    list.Reset();
    SetGuiThreadCalls(nullptr);
  }
  QueuedGuiCalls gui;
  CountingListener listener;
  CRCPtr<CThreadedPortableFileList> list;
};

}  // namespace

TEST(PortableFileRecord, TheSameFileIsTheSameNameWithoutRegardToCaseAndTheSameType) {
  struct Case {
    const wchar_t* a;
    UINT typeA;
    const wchar_t* b;
    UINT typeB;
    // With 1 even an identical name and type do not match, as the second row shows.
    int flag;
    bool same;
  } cases[] = {
      {L"Lied.mp3", CFileInfo::eTypeMp3, L"LIED.MP3", CFileInfo::eTypeMp3, 0, true},
      {L"Lied.mp3", CFileInfo::eTypeMp3, L"Lied.mp3", CFileInfo::eTypeMp3, 1, false},
      {L"Alben", CFileInfo::eTypeFolder, L"Alben", CFileInfo::eTypeMp3, 0, false},
      {L"Lied.mp3", CFileInfo::eTypeMp3, L"Lied2.mp3", CFileInfo::eTypeMp3, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.typeA << " " << c.typeB << " " << c.flag);
    EXPECT_EQ(Record(c.a, c.typeA)->IsSameFile(Record(c.b, c.typeB).Get(), c.flag), c.same);
  }
  EXPECT_FALSE(Record(L"x", 1)->IsSameFile(nullptr));
}

TEST_F(FileListTest, PathsThatDifferOnlyInCaseOrSeparatorsNameOneEntry) {
  CRCPtr<IThreadedPortableDirectory> a = Entry(list.Get(), L"\\Music\\Rock");
  CRCPtr<IThreadedPortableDirectory> b = Entry(list.Get(), L"\\MUSIC\\rock\\");
  CRCPtr<IThreadedPortableDirectory> c = Entry(list.Get(), L"Music/Rock");
  EXPECT_EQ(a.Get(), b.Get());
  EXPECT_EQ(a.Get(), c.Get());
  IPortableDirectoryStructure* s = nullptr;
  ASSERT_TRUE(list->GetStructure(&s));
  CRCPtr<IPortableDirectoryStructure> structure = CRCPtr<IPortableDirectoryStructure>::Attach(s);
  // The spelling of the first request is the one kept; the two later ones only find the entry.
  EXPECT_EQ(Paths(structure.Get()), std::vector<std::wstring>{L"\\Music\\Rock"});
  IThreadedPortableDirectory* none = nullptr;
  // Creating \Music\Rock makes no entry for its parent, and a failed lookup leaves the out pointer
  // null.
  EXPECT_FALSE(list->FindDirectory(L"\\Music", &none));
  EXPECT_EQ(none, nullptr);
  IPortableDirectory* content = nullptr;
  EXPECT_FALSE(list->GetDirectoryContent(L"\\Music", &content));
}

TEST_F(FileListTest, ChangesNotifyOnTheGuiThreadAndOnlyWhenSomethingChanged) {
  CRCPtr<IThreadedPortableDirectory> music = Entry(list.Get(), L"\\Music");
  // Adding does not notify by itself; the scan that adds tells once.
  EXPECT_TRUE(music->AddFile(Record(L"Lied.mp3", CFileInfo::eTypeMp3).Get()));
  EXPECT_TRUE(music->AddFile(Record(L"Alben", CFileInfo::eTypeFolder).Get()));
  EXPECT_FALSE(music->AddFile(nullptr));
  EXPECT_EQ(gui.RunPosted(), 0u);
  struct Step {
    const char* what;
    std::function<void()> change;
    // How many calls the step must leave in the queue; names is the folder's content afterwards.
    size_t posted;
    std::vector<std::wstring> names;
  } steps[] = {
      {"notify", [&] { music->Notify(); }, 1, {L"Lied.mp3", L"Alben"}},
      {"remove a file of the folder's name", [&] { music->RemoveFile(Record(L"ALBEN", CFileInfo::eTypeMp3).Get()); },
       0, {L"Lied.mp3", L"Alben"}},
      {"replace nothing", [&] { music->ReplaceFile(nullptr); }, 0, {L"Lied.mp3", L"Alben"}},
      {"replace by another record of the name", [&] {
         // Same name but for case, and same type, so it takes the place of the old record. The new
         // spelling in the snapshot proves the swap, and the position stays first.
         CRCPtr<CPortableFileInfo> other = Record(L"LIED.mp3", CFileInfo::eTypeMp3);
         music->ReplaceFile(other.Get());
       }, 1, {L"LIED.mp3", L"Alben"}},
      {"remove the folder", [&] { music->RemoveFile(Record(L"alben", CFileInfo::eTypeFolder).Get()); }, 1,
       {L"LIED.mp3"}},
      {"clear", [&] { music->Clear(); }, 1, {}},
      {"clear an empty folder", [&] { music->Clear(); }, 1, {}},
  };
  for (Step& s : steps) {
    SCOPED_TRACE(s.what);
    const int before = listener.heard;
    s.change();
    EXPECT_EQ(listener.heard, before);  // not on the changing call
    EXPECT_EQ(gui.RunPosted(), s.posted);
    EXPECT_EQ(listener.heard, before + static_cast<int>(s.posted));
    IPortableDirectory* snapshot = nullptr;
    // Asked for in lower case on purpose: the lookup disregards case here too.
    ASSERT_TRUE(list->GetDirectoryContent(L"\\music", &snapshot));
    EXPECT_EQ(Names(snapshot), s.names);
    snapshot->Release();
  }
  EXPECT_TRUE(listener.onGuiThread);
}

TEST_F(FileListTest, AChangeMadeOnAnotherThreadIsHeardOnTheGuiThread) {
  CRCPtr<IThreadedPortableDirectory> music = Entry(list.Get(), L"\\Music");
  std::thread device([&] {
    music->AddFile(Record(L"a.mp3", CFileInfo::eTypeMp3).Get());
    music->Notify();
  });
  // Joined before the counters are read, so the worker's post is certainly in the queue and
  // nothing races with the checks.
  device.join();
  EXPECT_EQ(listener.heard, 0);
  EXPECT_EQ(gui.RunPosted(), 1u);
  EXPECT_EQ(listener.heard, 1);
  EXPECT_TRUE(listener.onGuiThread);
  // A listener removed before the posted call ran hears nothing; the post
  // keeps the list alive although its last holder let go.
  music->Notify();
  list->RemoveListener(&listener);
  CountingListener stays;
  // Added after Notify and still told: the listeners are looked up when the call runs, not when it
  // is posted.
  list->AddListener(&stays);
  list.Reset();  // the posted call still holds the list
  EXPECT_EQ(gui.RunPosted(), 1u);
  EXPECT_EQ(listener.heard, 1);
  EXPECT_EQ(stays.heard, 1);
  // TearDown calls through list, so it must not stay null. The fixture's listener was never added
  // to this new list, and removing it there has to be harmless.
  list = CRCPtr<CThreadedPortableFileList>(new CThreadedPortableFileList);
}

TEST_F(FileListTest, SnapshotsAndStructuresKeepWhatTheyHeldBeforeAClear) {
  CRCPtr<IThreadedPortableDirectory> music = Entry(list.Get(), L"\\Music");
  // The returned pointer is dropped at once; the list itself keeps the entry.
  Entry(list.Get(), L"\\alben");
  Entry(list.Get(), L"\\");
  music->AddFile(Record(L"eins.mp3", CFileInfo::eTypeMp3).Get());
  music->AddFile(Record(L"zwei.mp3", CFileInfo::eTypeMp3).Get());
  IPortableDirectory* s = nullptr;
  ASSERT_TRUE(music->GetContent(&s));
  CRCPtr<IPortableDirectory> snapshot = CRCPtr<IPortableDirectory>::Attach(s);
  IPortableDirectoryStructure* st = nullptr;
  ASSERT_TRUE(list->GetStructure(&st));
  CRCPtr<IPortableDirectoryStructure> structure = CRCPtr<IPortableDirectoryStructure>::Attach(st);
  // Both levels are cleared, the folder's records and the list's entries, so each snapshot is
  // tested against its own source.
  music->Clear();
  list->Clear();
  EXPECT_EQ(Names(snapshot.Get()), (std::vector<std::wstring>{L"eins.mp3", L"zwei.mp3"}));
  // In ascending order without regard to case.
  EXPECT_EQ(Paths(structure.Get()), (std::vector<std::wstring>{L"\\", L"\\alben", L"\\Music"}));
  IPortableDirectoryStructure* empty = nullptr;
  ASSERT_TRUE(list->GetStructure(&empty));
  // Reset tells whether there is anything to walk, hence false for an empty structure.
  EXPECT_FALSE(empty->Reset());
  empty->Release();
  // A cleared list no longer listens to its former entries.
  gui.RunPosted();
  const int heard = listener.heard;
  music->Notify();
  EXPECT_EQ(gui.RunPosted(), 0u);
  EXPECT_EQ(listener.heard, heard);
}

TEST_F(FileListTest, TheCapacityIsZeroUntilSetAndARemovedFolderIsForgotten) {
  // Starts at 1 so that the zeros below prove GetCapacity wrote them.
  uint64_t total = 1, used = 1;
  list->GetCapacity(&total, &used);
  EXPECT_EQ(total, 0u);
  EXPECT_EQ(used, 0u);
  list->SetCapacity(1000, 250);
  list->GetCapacity(&total, &used);
  EXPECT_EQ(total, 1000u);
  EXPECT_EQ(used, 250u);
  EXPECT_EQ(gui.RunPosted(), 1u);  // the capacity's own notice
  CRCPtr<IThreadedPortableDirectory> gone = Entry(list.Get(), L"\\Weg");
  list->RemoveDirectory(L"\\WEG");
  list->RemoveDirectory(L"\\nie");  // unknown: nothing
  IThreadedPortableDirectory* found = nullptr;
  EXPECT_FALSE(list->FindDirectory(L"\\Weg", &found));
  // The test's reference keeps the removed entry alive, but it no longer reaches the list, so
  // nothing is posted.
  gone->Notify();
  EXPECT_EQ(gui.RunPosted(), 0u);
  // A new entry under the path is another one.
  EXPECT_NE(Entry(list.Get(), L"\\Weg").Get(), gone.Get());
}

// A capacity that changes without any folder change (a copy into a folder
// nobody shows) reaches the listeners on the GUI thread as a capacity
// notice, not as a folder change; the same figures again tell nothing.
class CapacityListener : public IPortableFileListListener {
 public:
  void OnFileListChanged() override { ++folders; }
  void OnCapacityChanged() override { ++capacities; }
  int folders = 0, capacities = 0;
};

TEST_F(FileListTest, ANewCapacityIsToldAsSuchAndTheSameOneIsNot) {
  CapacityListener heard;
  list->AddListener(&heard);
  struct Step {
    uint64_t total, used;
    // 1 if the step differs from the one before in either figure. The running total goes 1, 1, 2,
    // 3, 3.
    int told;
  } steps[] = {{1000, 250, 1}, {1000, 250, 0}, {1000, 300, 1}, {2000, 300, 1}, {2000, 300, 0}};
  int expected = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.used);
    list->SetCapacity(s.total, s.used);
    EXPECT_EQ(heard.capacities, expected);  // only on the GUI thread's turn
    gui.RunPosted();
    expected += s.told;
    EXPECT_EQ(heard.capacities, expected);
  }
  EXPECT_EQ(heard.folders, 0);
  // heard is a local that dies before TearDown runs the queue, so the list must not keep its
  // address.
  list->RemoveListener(&heard);
}
