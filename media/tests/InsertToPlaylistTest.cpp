// Produced files put into a playlist on the interface thread.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "media/FileInfoArray.h"
#include "media/GuiThreadCalls.h"
#include "media/InsertToPlaylist.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"

namespace {

// An interface thread of the test's own: runs posted calls in order.
class GuiThread : public IGuiThreadCalls {
 public:
  GuiThread() : thread_([this] { Loop(); }) {}
  // Calls already queued still run: Loop ends only once the queue is empty, and join waits for
  // that.
  ~GuiThread() override {
    {
      std::lock_guard<std::mutex> lock(m_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  bool IsGuiThread() override { return std::this_thread::get_id() == thread_.get_id(); }
  bool Post(std::function<void()> call) override {
    {
      std::lock_guard<std::mutex> lock(m_);
      calls_.push_back(std::move(call));
    }
    cv_.notify_all();
    return true;
  }
  // Waits until the call has run, however long it takes; the time limit is ignored.
  bool Send(std::function<void()> call, DWORD) override {
    // On the interface thread itself the call runs at once. Queued, it would wait for a thread
    // that is busy waiting here.
    if (IsGuiThread()) {
      call();
      return true;
    }
    std::mutex done;
    std::condition_variable cv;
    bool ran = false;
    // The lambda may refer to the locals of Send because Send does not return before ran is set.
    Post([&] {
      call();
      std::lock_guard<std::mutex> lock(done);
      ran = true;
      // Notified under the lock: the waiting thread cannot go on and destroy cv until the lambda
      // lets go of the mutex.
      cv.notify_all();
    });
    std::unique_lock<std::mutex> lock(done);
    cv.wait(lock, [&] { return ran; });
    return true;
  }
  // An empty call at the end of the queue: when it has run, so has everything posted before it.
  // What those calls post themselves may need another Drain.
  void Drain() {
    Send([] {}, INFINITE);
  }
  std::thread::id Id() const { return thread_.get_id(); }

 private:
  void Loop() {
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
      cv_.wait(lock, [this] { return stop_ || !calls_.empty(); });
      // The wait ends with an empty queue only if stop_ is set, so this is the sole way out.
      if (calls_.empty()) return;
      auto call = std::move(calls_.front());
      calls_.pop_front();
      // The call runs without the lock, as it may post further calls and the mutex cannot be
      // locked twice by one thread.
      lock.unlock();
      call();
      lock.lock();
    }
  }
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> calls_;
  bool stop_ = false;
  // Declared last so that the mutex, the queue and stop_ exist before Loop starts to use them.
  std::thread thread_;
};

// One entry per file, with the thread that delivered it.
struct Insertion {
  int position;  // -1 = appended
  std::wstring path;
  bool hidden;
  std::thread::id thread;
};

// Records what the step does to a playlist. The references are only counted, since the tests keep
// the object on the stack; a count of 0 at the end shows that none was kept.
class Playlist : public ISetupPlaylist {
 public:
  void AddRef() override { ++refs; }
  void Release() override { --refs; }
  int GetEntryCount() override { return 0; }
  CFileInfo* GetEntryFileInfo(int) override { return nullptr; }
  OvOSAL::OvPath GetPath() override { return OvOSAL::OvPath(); }
  OvOSAL::OvString GetName() override { return OvOSAL::OvString(); }
  const CFileInfo* GetFileInfo() override { return &own; }
  // Recorded as -1 so that appended files can be told from inserted ones.
  bool AppendFiles(CFileInfoArray& files, DWORD flags) override { return Record(-1, files, flags); }
  bool InsertFiles(int position, CFileInfoArray& files, DWORD flags) override { return Record(position, files, flags); }
  bool Save(int mode) override {
    saves.push_back(mode);
    return true;
  }
  bool Record(int position, CFileInfoArray& files, DWORD flags) {
    EXPECT_EQ(flags, 64u);
    // Path and hidden state are copied out here, so the checks do not depend on how long the array
    // lives.
    for (int i = 0; i < files.GetCount(); ++i)
      inserted.push_back({position, static_cast<const wchar_t*>(files.GetAt(i)->GetPath().ToString()),
                          files.GetAt(i)->IsHidden(), std::this_thread::get_id()});
    return true;
  }
  int refs = 0;
  CFileInfo own;
  std::vector<Insertion> inserted;
  std::vector<int> saves;
};

class InsertToPlaylistTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gui = std::make_unique<GuiThread>();
    SetGuiThreadCalls(gui.get());
    folder = sonvera::testing::TestRoot() + "/produced";
    std::filesystem::create_directories(folder);
    for (int i = 0; i < 3; ++i) std::ofstream(folder + "/track" + std::to_string(i) + ".mp3") << "x";
  }
  void TearDown() override {
    gui->Drain();
    // Unregistered before the object is destroyed, so nobody can reach a thread that is gone.
    SetGuiThreadCalls(nullptr);
    gui.reset();
  }
  std::wstring Track(int i) { return sonvera::win32::HostToMappedPath(folder + "/track" + std::to_string(i) + ".mp3"); }
  std::unique_ptr<GuiThread> gui;
  std::string folder;
};

// Process runs on a worker, but each insertion must arrive on the interface thread, in order and
// at the same position: 3, 3, 3.
TEST_F(InsertToPlaylistTest, WorkersInsertOnTheInterfaceThreadAtOnePosition) {
  Playlist playlist;
  {
    auto* step = new CInsertToPlaylist(&playlist, 3, TRUE);
    step->AddRef();  // the job's reference
    std::thread worker([&] {
      for (int i = 0; i < 3; ++i) step->Process(Track(i).c_str(), nullptr);
    });
    worker.join();
    gui->Drain();
    step->Release();
  }
  // The last Release may post work as well, so the queue is emptied again. The playlist's vectors
  // have no lock; they are read only after this.
  gui->Drain();
  ASSERT_EQ(playlist.inserted.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(playlist.inserted[static_cast<size_t>(i)].position, 3) << "each file goes to position 3";
    EXPECT_EQ(playlist.inserted[static_cast<size_t>(i)].path, Track(i));
    EXPECT_TRUE(playlist.inserted[static_cast<size_t>(i)].hidden);
    EXPECT_EQ(playlist.inserted[static_cast<size_t>(i)].thread, gui->Id());
  }
  EXPECT_EQ(playlist.saves, std::vector<int>{1}) << "saved once the job is done";
  EXPECT_EQ(playlist.refs, 0);
}

TEST_F(InsertToPlaylistTest, AHiddenPlaylistIsNotSavedAndRecordsAreCopied) {
  Playlist playlist;
  // The step sees this through GetFileInfo, and a hidden playlist must get no Save.
  playlist.own.SetHidden(true);
  CFileInfo given;
  given.SetPathText(Track(1).c_str());
  {
    auto* step = new CInsertToPlaylist(&playlist, -1, FALSE);
    step->AddRef();
    // Called on the interface thread itself this time. With a record given, the path text plays no
    // part: the inserted path is Track(1).
    gui->Send([&] { step->Process(L"ignored", &given); }, INFINITE);
    step->Release();
  }
  gui->Drain();
  ASSERT_EQ(playlist.inserted.size(), 1u);
  EXPECT_EQ(playlist.inserted[0].position, -1);
  EXPECT_EQ(playlist.inserted[0].path, Track(1)) << "the given record, copied";
  EXPECT_FALSE(playlist.inserted[0].hidden);
  EXPECT_TRUE(playlist.saves.empty());
}

class FileInserter : public IPlaylistFileInserter {
 public:
  bool InsertIntoPlaylistFile(CFileInfoArray& files, const CFileInfo&, int position) override {
    positions.push_back(position);
    count += files.GetCount();
    return true;
  }
  std::vector<int> positions;
  int count = 0;
};

// With no playlist the files go to the registered inserter, one per call, and the step counts on
// by itself: starting at 5 it passes 5, 6 and 7.
TEST_F(InsertToPlaylistTest, WithoutAPlaylistThePositionAdvancesPerFile) {
  FileInserter inserter;
  SetPlaylistFileInserter(&inserter);
  auto* step = new CInsertToPlaylist(nullptr, 5, FALSE);
  step->AddRef();
  for (int i = 0; i < 3; ++i) step->Process(Track(i).c_str(), nullptr);
  gui->Drain();
  step->Release();
  // The inserter is a local object, so it is unregistered before it goes out of scope.
  SetPlaylistFileInserter(nullptr);
  EXPECT_EQ(inserter.positions, (std::vector<int>{5, 6, 7}));
  EXPECT_EQ(inserter.count, 3);
}

// A plain TEST, so no interface thread is registered. Process must return without inserting, and
// the playlist's reference must still come back.
TEST(InsertToPlaylist, WithoutAnInterfaceThreadNothingIsInserted) {
  Playlist playlist;
  auto* step = new CInsertToPlaylist(&playlist, 0, FALSE);
  step->AddRef();
  step->Process(L"Z:\\nothing.mp3", nullptr);
  step->Release();
  EXPECT_TRUE(playlist.inserted.empty());
  EXPECT_EQ(playlist.refs, 0);
}

}  // namespace
