// The device actions: the order of a device's queue, and the actions run
// with the mass-storage plug-in on a folder player (renames, deletions,
// folders, copies both ways, playlists with numbered names and their M3U).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>
#include <tuple>
#include <algorithm>

#include "foundation/OvAPCManager.h"
#include "foundation/ThreadSynchronizer.h"
#include "media/GuiThreadCalls.h"
#include "platform/outside/IOvPU/MtpDevices.h"
#include "platform/outside/IOvPU/tests/FakeMtpLibrary.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "portable/actions/DeviceActions.h"
#include "portable/devices/PortableActionList.h"
#include "portable/devices/PortableThread.h"
#include "portable/devices/ThreadedPortableManager.h"
#include "portable/plugins/OvPExtern.h"
#include "portable/plugins/OvPortableFileInfo.h"

namespace fs = std::filesystem;
using namespace portable;

namespace {

// The test's thread plays the GUI thread: posted calls wait until pumped.
class PumpedGuiCalls : public IGuiThreadCalls {
 public:
  PumpedGuiCalls() : m_gui(std::this_thread::get_id()) {}
  bool IsGuiThread() override { return std::this_thread::get_id() == m_gui; }
  bool Post(std::function<void()> call) override {
    std::lock_guard<std::mutex> hold(m_lock);
    m_calls.push_back(std::move(call));
    return true;
  }
  bool Send(std::function<void()> call, DWORD) override {
    if (!IsGuiThread()) return false;
    call();
    return true;
  }
  bool PumpUntil(const std::function<bool()>& done, int ms = 10000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::function<void()> call;
      {
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_calls.empty()) {
          call = std::move(m_calls.front());
          m_calls.pop_front();
        }
      }
      if (call)
        call();
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

 private:
  std::thread::id m_gui;
  std::mutex m_lock;
  std::deque<std::function<void()>> m_calls;
};

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

CRCPtr<IPortableInfo> Identity(const wchar_t* name) {
  auto* info = new CPortableInfo;
  info->Set(name, name, 0, name);
  return CRCPtr<IPortableInfo>(info);
}

// ---- the queue's order ----

// What a queued action is, for reading the order: "copy A", "mkdir A\B",
// "rename x", "cap", "scan".
std::string Label(IPortableAction* a) {
  auto narrow = [](const std::wstring& w) { return std::string(w.begin(), w.end()); };
  if (auto* c = dynamic_cast<CPDAFileTransferer*>(a)) {
    std::string names;
    for (auto& n : c->GetFileNames()) names += (names.empty() ? "" : ",") + narrow(n);
    return "copy " + names + ">" + narrow(c->GetTarget());
  }
  if (auto* d = dynamic_cast<CPDACreateDirectory*>(a)) return "mkdir " + narrow(d->GetFullPath());
  if (auto* r = dynamic_cast<CPDARenameObject*>(a)) return "rename " + narrow(r->GetOldName());
  if (dynamic_cast<CPDAGetCapacity*>(a) != nullptr) return "cap";
  if (dynamic_cast<CPDAScanDirectory*>(a) != nullptr) return "scan";
  return "?";
}

struct OrderCase {
  const char* what;
  std::vector<std::function<CPortableDeviceActionBase*()>> added;  // in this order
  std::vector<std::string> queued;                                // the order they will run in
};

CPortableDeviceActionBase* Copy(const wchar_t* file, const wchar_t* folder) { return new CPDAFileTransferer({file}, folder); }
CPortableDeviceActionBase* MkDir(const wchar_t* parent, const wchar_t* name) { return new CPDACreateDirectory(parent, name); }
CPortableDeviceActionBase* Rename(const wchar_t* folder, const wchar_t* from, const wchar_t* to) {
  return new CPDARenameObject(folder, from, to);
}

TEST(DeviceActionQueue, ActionsAreOrderedByWhatTheyMustFollow) {
  const std::vector<OrderCase> cases = {
      {"copies into one folder keep their order; an unrelated one runs first",
       {[] { return Copy(L"C:\\m\\1.mp3", L"\\A"); }, [] { return Copy(L"C:\\m\\2.mp3", L"\\A"); },
        [] { return Copy(L"C:\\m\\3.mp3", L"\\B"); }},
       {"copy 3.mp3>\\B", "copy 1.mp3>\\A", "copy 2.mp3>\\A"}},
      {"a copy into the root follows every folder made and every copy",
       {[] { return MkDir(L"\\", L"X"); }, [] { return Copy(L"C:\\m\\1.mp3", L"\\B"); },
        [] { return Copy(L"C:\\m\\2.mp3", L""); }},
       {"copy 1.mp3>\\B", "mkdir \\X", "copy 2.mp3>"}},
      {"a copy follows the making of its folder",
       {[] { return MkDir(L"\\Music", L"Party"); }, [] { return Copy(L"C:\\m\\1.mp3", L"\\Music\\Party"); },
        [] { return new CPDAScanDirectory(L"\\"); }},
       {"scan", "mkdir \\Music\\Party", "copy 1.mp3>\\Music\\Party"}},
      {"renames follow the copy of their file (any case), copies of a list keep their pairs",
       {[] { return Copy(L"C:\\m\\a.mp3", L"\\P"); }, [] { return Rename(L"\\P", L"A.MP3", L"01_a.mp3"); },
        [] { return Copy(L"C:\\m\\b.mp3", L"\\P"); }, [] { return Rename(L"\\P", L"b.mp3", L"02_b.mp3"); },
        [] { return Rename(L"\\Q", L"other.mp3", L"x.mp3"); }},
       {"rename other.mp3", "copy a.mp3>\\P", "rename A.MP3", "copy b.mp3>\\P", "rename b.mp3"}},
      {"a newer capacity query takes the place of the queued one",
       {[] { return new CPDAGetCapacity; }, [] { return Copy(L"C:\\m\\1.mp3", L"\\A"); },
        [] { return new CPDAGetCapacity; }},
       {"copy 1.mp3>\\A", "cap"}},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.what);
    CRCPtr<CPortableThread> thread(new CPortableThread(L"C:\\nowhere\\IOvPU_none.dll", 0));
    CRCPtr<IPortableInfo> device = Identity(L"player");
    std::vector<CRCPtr<CPortableDeviceActionBase>> made;
    for (auto& make : c.added) {
      CRCPtr<CPortableDeviceActionBase> action(make());
      action->SetTarget(device.Get());
      ASSERT_TRUE(thread->Add(action.Get()));
      made.push_back(action);
    }
    std::vector<std::string> order;
    for (auto& a : thread->GetQueued()) order.push_back(Label(a.Get()));
    EXPECT_EQ(order, c.queued);
  }
}

// The list alone, as the worker sees it: actions come out in the queue's
// order; a removed one and those left in a closed list hear a failure; a
// closed list takes nothing more, and null is never queued.
TEST(DeviceActionQueue, TheListHandsOutItsOrderAndAClosedListTakesNothing) {
  CPortableActionList list;
  CRCPtr<IPortableInfo> device = Identity(L"player");
  auto aimed = [&](CPortableDeviceActionBase* a) {
    CRCPtr<CPortableDeviceActionBase> action(a);
    action->SetTarget(device.Get());
    return action;
  };
  EXPECT_FALSE(list.Add(nullptr));
  auto first = aimed(Copy(L"C:\\m\\1.mp3", L"\\A"));
  auto second = aimed(Copy(L"C:\\m\\2.mp3", L"\\A"));
  auto removed = aimed(Rename(L"\\B", L"x.mp3", L"y.mp3"));
  auto scan = aimed(new CPDAScanDirectory(L"\\"));
  for (auto* a : {first.Get(), second.Get(), removed.Get(), scan.Get()}) ASSERT_TRUE(list.Add(a));
  EXPECT_EQ(list.GetCount(), 4u);
  EXPECT_TRUE(list.Remove(removed.Get()));
  EXPECT_FALSE(list.Remove(removed.Get()));
  EXPECT_TRUE(removed->IsDone());
  EXPECT_FALSE(removed->Succeeded());
  CRCPtr<IPortableAction> out;
  ASSERT_TRUE(list.PopFront(out));
  EXPECT_EQ(Label(out.Get()), "scan");
  ASSERT_TRUE(list.PopFront(out));
  EXPECT_EQ(out.Get(), first.Get());
  list.Close();
  EXPECT_FALSE(list.WaitForWork());  // closed: the worker stops even with work left
  auto late = aimed(new CPDAGetCapacity);
  EXPECT_FALSE(list.Add(late.Get()));
  std::deque<CRCPtr<IPortableAction>> left = list.TakeAll();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left.front().Get(), second.Get());
  EXPECT_EQ(list.GetCount(), 0u);
  EXPECT_FALSE(list.PopFront(out));
}

TEST(DeviceActionQueue, AReplacedCapacityQueryIsCancelledAndOtherDevicesKeepTheirs) {
  CRCPtr<CPortableThread> thread(new CPortableThread(L"C:\\nowhere\\IOvPU_none.dll", 0));
  CRCPtr<IPortableInfo> one = Identity(L"one"), two = Identity(L"two");
  CRCPtr<CPDAGetCapacity> first(new CPDAGetCapacity), other(new CPDAGetCapacity), newer(new CPDAGetCapacity);
  first->SetTarget(one.Get());
  other->SetTarget(two.Get());
  newer->SetTarget(one.Get());
  ASSERT_TRUE(thread->Add(first.Get()));
  ASSERT_TRUE(thread->Add(other.Get()));
  ASSERT_TRUE(thread->Add(newer.Get()));
  auto queued = thread->GetQueued();
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(queued[0].Get(), other.Get());
  EXPECT_EQ(queued[1].Get(), newer.Get());  // at the place of the first
  EXPECT_TRUE(first->IsDone());
  EXPECT_FALSE(first->Succeeded());
  EXPECT_FALSE(newer->IsDone());
}

// Cancelling a device takes back its queued work that counts in its
// progress (copies either way, deletions, renames) and nothing of another
// device; folder creations, scans, capacity queries and whole playlists
// stay queued. The device's cancel count goes up, the other's does not.
TEST(DeviceActionQueue, CancellingADeviceTakesBackOnlyItsCountedWork) {
  CRCPtr<CPortableThread> thread(new CPortableThread(L"C:\\nowhere\\IOvPU_none.dll", 0));
  CRCPtr<IPortableInfo> one = Identity(L"one"), two = Identity(L"two");
  struct Case {
    const char* what;
    CRCPtr<CPortableDeviceActionBase> action;
    IPortableInfo* device;
    bool taken;
  } cases[] = {
      {"copy", new CPDAFileTransferer({L"C:\\m\\a.mp3", L"C:\\m\\b.mp3"}, L"\\A"), one.Get(), true},
      {"copy from", new CPDACopyFromPortable(L"\\A", L"a.mp3", false, L"C:\\x"), one.Get(), true},
      {"delete", new CPDADeleteObject(L"\\A", L"a.mp3"), one.Get(), true},
      {"rename", new CPDARenameObject(L"\\B", L"a.mp3", L"b.mp3"), one.Get(), true},
      {"folder", new CPDACreateDirectory(L"\\", L"C"), one.Get(), false},
      {"capacity", new CPDAGetCapacity, one.Get(), false},
      {"scan", new CPDAScanDirectory(L"\\A"), one.Get(), false},
      {"playlist", new CPDATransferPlaylist({}, L"Liste", L"\\D"), one.Get(), false},
      {"other device's copy", new CPDAFileTransferer({L"C:\\m\\c.mp3"}, L"\\E"), two.Get(), false},
  };
  for (Case& c : cases) {
    c.action->SetTarget(c.device);
    ASSERT_TRUE(thread->Add(c.action.Get())) << c.what;
  }
  EXPECT_EQ(thread->GetCancelCount(one.Get()), 0u);
  thread->CancelDeviceActions(one.Get());
  std::vector<CRCPtr<IPortableAction>> queued = thread->GetQueued();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool left = std::any_of(queued.begin(), queued.end(), [&](const auto& a) { return a.Get() == c.action.Get(); });
    EXPECT_EQ(left, !c.taken);
    EXPECT_EQ(c.action->IsDone(), c.taken);
    EXPECT_FALSE(c.action->Succeeded());
    EXPECT_EQ(CPortableThread::IsCancelable(c.action.Get(), one.Get()), c.taken);
  }
  EXPECT_EQ(thread->GetCancelCount(one.Get()), 1u);
  EXPECT_EQ(thread->GetCancelCount(two.Get()), 0u);
  EXPECT_FALSE(CPortableThread::IsCancelable(nullptr, one.Get()));

  // While actions are queued the cancels stay (a queued action's mark must
  // still tell); once the queue is empty they are forgotten and the
  // cancelled device's identity is no longer held.
  EXPECT_FALSE(thread->ResetCancel());
  EXPECT_EQ(thread->GetCancelCount(one.Get()), 1u);
  for (auto& action : thread->TakeAll()) action->Cancel();
  IPortableInfo* watched = one.Get();
  watched->AddRef();
  const LONG heldBefore = watched->Release();
  EXPECT_TRUE(thread->ResetCancel());
  EXPECT_EQ(thread->GetCancelCount(one.Get()), 0u);
  watched->AddRef();
  EXPECT_EQ(watched->Release(), heldBefore - 1) << "the list let the identity go";
}

TEST(DeviceActionNames, DescriptionsAndWeights) {
  struct Case {
    CRCPtr<CPortableDeviceActionBase> action;
    std::wstring description;
    int weight;
  };
  const std::vector<Case> cases = {
      {new CPDAFileTransferer({L"C:\\m\\Song.mp3"}, L"\\A"), L"Kopiere Datei Song.mp3", 1},
      {new CPDAFileTransferer({L"C:\\m\\1.mp3", L"C:\\m\\2.mp3", L"C:\\m\\3.mp3"}, L"\\A"), L"Kopiere Datei 1.mp3", 3},
      {new CPDACreateDirectory(L"\\Music", L"Neu"), L"Erstelle Ordner Neu", 0},
      {new CPDADeleteObject(L"\\Music", L"alt.mp3"), L"Lösche alt.mp3", 1},
      {new CPDARenameObject(L"\\Music", L"a.mp3", L"b.mp3"), L"Umbenennen von a.mp3 in b.mp3 ...", 1},
      {new CPDARenameObject(L"\\Music", L"", L"b.mp3"), L"Umbenennen von * in b.mp3 ...", 1},
      {new CPDAGetCapacity, L"Freien Speicherplatz ermitteln", 0},
      {new CPDAScanDirectory(L"\\"), L"Scan des Gerätes", 0},
      {new CPDAScanDirectory(L"\\Music\\"), L"Scan des Verzeichnisses \\Music", 0},
      {new CPDACopyFromPortable(L"\\", L"\\Music\\", true, L"C:\\x"), L"Kopiere Ordner Music und dessen Inhalt. Bitte warten!", 1},
      {new CPDACopyFromPortable(L"\\Music", L"a.mp3", false, L"C:\\x"), L"Kopiere Datei a.mp3", 1},
      {new CPDATransferPlaylist({}, L"Party", L"\\Music"), L"Auf portables Gerät zugreifen", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.action->GetDescription(), c.description);
    EXPECT_EQ(c.action->GetProgressWeight(), c.weight) << std::string(c.description.begin(), c.description.end());
  }
}

TEST(DevicePlaylist, NumberedNamesKeepThePlayOrder) {
  struct Case {
    int index, count;
    std::wstring name;
  };
  const std::vector<Case> cases = {
      {1, 7, L"01_song.mp3"},    {7, 7, L"07_song.mp3"},      {12, 12, L"12_song.mp3"},
      {1, 42, L"01_song.mp3"},   {1, 150, L"a001_song.mp3"},  {150, 150, L"a150_song.mp3"},
      {5, 100, L"a005_song.mp3"}, {3, 1000, L"a0003_song.mp3"}, {1, 1, L"01_song.mp3"},
  };
  for (const Case& c : cases) EXPECT_EQ(CPDATransferPlaylist::NumberedName(c.index, c.count, L"song.mp3"), c.name);
}

TEST(DevicePlaylist, M3UTextCountsEmptySlotsAndWritesLengthsAndTitles) {
  std::vector<CPlaylistEntry> entries = {
      {L"C:\\m\\a.mp3", L"Erster", 61999}, {L"", L"", 0}, {L"C:\\m\\c.mp3", L"", 5000},
      {L"C:\\m\\d.mp3", L"Zwei\r\nZeilen\n", 1000}};
  EXPECT_EQ(CPDATransferPlaylist::M3UText(entries),
            L"#EXTM3U\r\n#EXTINF:61,Erster\r\n01_a.mp3\r\n#EXTINF:5,\r\n03_c.mp3\r\n"
            L"#EXTINF:1,Zwei  Zeilen \r\n04_d.mp3\r\n");
  EXPECT_EQ(CPDATransferPlaylist::M3UText({}), L"");
}

TEST(DeviceNames, TagNamesLoseSeparatorsAndParentSteps) {
  struct Case {
    std::wstring in, out;
  };
  const std::vector<Case> cases = {
      {L"AC/DC - Back in Black", L"ACDC - Back in Black"},
      {L"..\\..\\evil - x", L"evil - x"},
      {L"a/../../b", L"ab"},
      {L"C: - D:", L"C - D"},
      {L"....", L""},
      {L" / ", L""},
      {L"Plain - Title", L"Plain - Title"},
  };
  for (const Case& c : cases) EXPECT_EQ(CleanTagFileName(c.in), c.out);
}

// ---- on an MTP player (its libmtp calls recorded) ----

TEST(DeviceMtpPlaylist, EntriesUploadInOrderAndTheLastSavesTheListNamedAfterItsFolder) {
  mtptest::FakeMtpLibrary fake;
  const uint32_t music = fake.Add(sonvera::outside::kMtpRoot, "Music", true);
  fake.Add(music, "Party", true);
  const fs::path local = fs::path(sonvera::testing::TestRoot()) / "mtp-playlist";
  fs::create_directories(local);
  IOvPDeviceManager* manager = sonvera::outside::CreateMtpDeviceManager(fake);
  IOvPDeviceEnum* devices = manager->EnumDevices(1);
  ASSERT_NE(devices, nullptr);
  IOvPDevice* device = nullptr;
  ASSERT_EQ(devices->Next(&device), kOvPSuccess);
  devices->Release();
  IOvPPlaylistRecorder* recorder = nullptr;
  ASSERT_EQ(device->GetPlaylistRecorder(&recorder), kOvPSuccess);
  const std::vector<std::string> names = {"eins.mp3", "zwei.mp3", "drei.mp3"};
  for (size_t i = 0; i < names.size(); ++i) {
    std::ofstream(local / names[i]) << names[i];
    CRCPtr<CPDACreateMTPPlaylist> entry(new CPDACreateMTPPlaylist(
        sonvera::win32::HostToMappedPath((local / names[i]).string()), L"\\Music\\Party", recorder, i == 0,
        i + 1 == names.size()));
    device->SetRootDirectory(L"\\");  // as the device thread does before each action
    entry->Run(device, nullptr);
    EXPECT_TRUE(entry->Succeeded()) << names[i];
  }
  const std::vector<std::string> expected = {
      "Send eins.mp3 8 into Party storage 65537", "Send zwei.mp3 8 into Party storage 65537",
      "Send drei.mp3 8 into Party storage 65537", "CreatePlaylist Party in Party: eins.mp3 zwei.mp3 drei.mp3"};
  std::vector<std::string> made;
  for (const std::string& c : fake.calls)
    if (c.rfind("Send", 0) == 0 || c.rfind("CreatePlaylist", 0) == 0) made.push_back(c);
  EXPECT_EQ(made, expected);
  device->Release();
  manager->Release();
  EXPECT_EQ(sonvera::outside::MtpObjectsAlive(), 0);  // the last entry let the recorder go
}

// ---- on a folder player ----

class FolderPlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    SetGuiThreadCalls(&m_gui);
    m_base = fs::path(sonvera::testing::TestRoot()) / ("actions-" + std::to_string(++s_run));
    m_root = m_base / "player";
    fs::create_directories(m_root / "Music");
    fs::create_directories(fs::path(std::getenv("HOME")) / "Music");  // the user's music folder
    fs::create_directories(sonvera::win32::HostConfigDir());
    std::ofstream(fs::path(sonvera::win32::HostConfigDir()) / "IOvPU_MassStorage.ini")
        << "[Folders]\nTestplayer=" << m_root.string() << "\n" << MoreSettings();
    m_manager = std::make_unique<CThreadedPortableManager>();
    m_manager->SetPluginFolder(sonvera::win32::HostToMappedPath(PORTABLE_PROGRAM_DIR));
    ASSERT_TRUE(m_manager->ScanForDevices());
    ASSERT_TRUE(m_gui.PumpUntil([&] {
      std::vector<CRCPtr<IPortable>> devices;
      m_manager->GetDeviceEnum(devices);
      if (devices.size() == 1) m_player = devices[0];
      return static_cast<bool>(m_player);
    }));
  }
  void TearDown() override {
    m_player.Reset();
    m_manager.reset();
    SetGuiThreadCalls(nullptr);
  }
  // Further lines of the plug-in's setting file.
  virtual std::string MoreSettings() { return {}; }
  bool Run(CPortableDeviceActionBase* action) {
    CRCPtr<CPortableDeviceActionBase> hold(action);
    EXPECT_TRUE(m_player->QueueAction(action));
    action->WaitDone(20000);
    EXPECT_TRUE(action->IsDone());
    return action->Succeeded();
  }
  // Waits until `done` holds (follow-up actions run after the one waited for).
  static bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 400 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return done();
  }
  std::wstring Local(const fs::path& p) { return sonvera::win32::HostToMappedPath(p.string()); }
  void MakeMp3(const fs::path& p, const char* tone) {
    std::string cmd = "ffmpeg -v error -y -f lavfi -i 'sine=frequency=" + std::string(tone) +
                      ":duration=1' -c:a libmp3lame -b:a 128k '" + p.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  static bool Decodes(const fs::path& p) {
    std::string cmd = "ffmpeg -v error -i '" + p.string() + "' -f null - 2>&1";
    FILE* out = popen(cmd.c_str(), "r");
    if (out == nullptr) return false;
    std::string text;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, out) != nullptr) text += buffer;
    return pclose(out) == 0 && text.empty();
  }

  static inline int s_run = 0;
  PumpedGuiCalls m_gui;
  fs::path m_base, m_root;
  std::unique_ptr<CThreadedPortableManager> m_manager;
  CRCPtr<IPortable> m_player;
};

// The GUI thread's call manager of a test: queues the posted calls, the
// test's thread runs them.
struct QueuedGuiCalls : COvAPCManagerBase {
  std::mutex mutex;
  std::deque<COvAPCInvokation*> queue;
  bool Wait(COvAPCInvokation*, DWORD) override { return false; }
  bool IsShuttingDown() override { return false; }
  bool Post(COvAPCInvokation* call) override {
    call->AddRef();
    std::lock_guard<std::mutex> lock(mutex);
    queue.push_back(call);
    return true;
  }
  int Withdraw(void* userData) override {
    std::lock_guard<std::mutex> lock(mutex);
    int n = 0;
    for (auto it = queue.begin(); it != queue.end();) {
      if ((*it)->GetUserData() == userData) {
        (*it)->Release();
        it = queue.erase(it);
        ++n;
      } else {
        ++it;
      }
    }
    return n;
  }
  size_t Pending() {
    std::lock_guard<std::mutex> lock(mutex);
    return queue.size();
  }
  void RunAll() {
    for (;;) {
      COvAPCInvokation* call;
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (queue.empty()) return;
        call = queue.front();
        queue.pop_front();
      }
      Run(call);
      call->Release();
    }
  }
};

// What the listeners of the actions heard, and on which thread.
struct HeardNotices : IPDACreateDirectoryListener,
                      IPDAFileTransferListener,
                      IPDARenamePortableListener,
                      IPDADeleteObjectListener,
                      IPDACopyFromPortableListener,
                      IPDAGetCapacityListener {
  std::mutex lock;
  std::vector<std::wstring> heard;
  std::vector<std::thread::id> threads;
  uint64_t total = 0, used = 0;
  void Note(std::wstring line) {
    std::lock_guard<std::mutex> hold(lock);
    heard.push_back(std::move(line));
    threads.push_back(std::this_thread::get_id());
  }
  std::vector<std::wstring> Heard() {
    std::lock_guard<std::mutex> hold(lock);
    return heard;
  }
  void OnDirectoryCreated(int r, const std::wstring& parent, const std::wstring& name) override {
    Note(L"folder " + std::to_wstring(r) + L" " + parent + L" " + name);
  }
  void OnFileTransferred(int r, const std::wstring& folder, const std::wstring& name) override {
    Note(L"file " + std::to_wstring(r) + L" " + folder + L" " + name);
  }
  void OnRenameFailed(int r, const std::wstring& oldName) override {
    Note(L"refused " + std::to_wstring(r) + L" " + oldName);
  }
  void OnObjectDeleted(int r, const std::wstring& path) override {
    Note(L"deleted " + std::to_wstring(r) + L" " + path);
  }
  void OnCopiedFromPortable(int r, const std::wstring& localPath) override {
    Note(L"fetched " + std::to_wstring(r) + L" " + localPath);
  }
  void OnCapacity(const uint64_t* t, const uint64_t* u) override {
    total = *t;
    used = *u;
    Note(L"capacity");
  }
};

// The actions' notices travel as parameter objects to the GUI thread: none
// is told on the device's thread, each is told when the GUI thread runs its
// calls, in the order posted, with its fields; an action its creator let
// go still tells its listeners; a parameter of another action's class is
// ignored.
TEST_F(FolderPlayer, ActionsTellTheirListenersOnTheGuiThreadInTheOrderPosted) {
  QueuedGuiCalls gui;
  gui.AddRef();  // the test's own: the calls' references never let it go
  COvAPCManagerBase* before = SetGuiCallManager(&gui);
  auto heard = std::make_shared<HeardNotices>();
  fs::path local = m_base / "notices";
  fs::create_directories(local);
  MakeMp3(local / "Eins.mp3", "440");
  MakeMp3(local / "Zwei.mp3", "550");
  std::ofstream(m_root / "Music" / "taken.mp3") << "taken";
  std::ofstream(m_root / "Music" / "weg.mp3") << "weg";

  CRCPtr<CPDACreateDirectory> folder(new CPDACreateDirectory(L"\\Music", L"Neu"));
  folder->AddListener(std::shared_ptr<IPDACreateDirectoryListener>(heard, heard.get()));
  CRCPtr<CPDAFileTransferer> copy(new CPDAFileTransferer({Local(local / "Eins.mp3"), Local(local / "Zwei.mp3")},
                                                         L"\\Music\\Neu"));
  copy->AddListener(std::shared_ptr<IPDAFileTransferListener>(heard, heard.get()));
  CRCPtr<CPDARenameObject> rename(new CPDARenameObject(L"\\Music", L"weg.mp3", L"taken.mp3"));
  rename->AddListener(std::shared_ptr<IPDARenamePortableListener>(heard, heard.get()));
  CRCPtr<CPDAGetCapacity> capacity(new CPDAGetCapacity);
  capacity->AddListener(std::shared_ptr<IPDAGetCapacityListener>(heard, heard.get()));
  CRCPtr<CPDACopyFromPortable> fetch(
      new CPDACopyFromPortable(L"\\Music\\Neu", L"Eins.mp3", false, Local(m_base / "notices")));
  fetch->AddListener(std::shared_ptr<IPDACopyFromPortableListener>(heard, heard.get()));
  EXPECT_TRUE(Run(folder.Get()));
  EXPECT_TRUE(Run(copy.Get()));
  EXPECT_FALSE(Run(rename.Get()));
  EXPECT_TRUE(Run(capacity.Get()));
  EXPECT_TRUE(Run(fetch.Get()));
  {
    // Let go by its creator before its notice is told.
    auto* drop = new CPDADeleteObject(L"\\Music\\", L"weg.mp3");
    drop->AddListener(std::shared_ptr<IPDADeleteObjectListener>(heard, heard.get()));
    EXPECT_TRUE(Run(drop));
  }
  EXPECT_TRUE(heard->Heard().empty()) << "told on the device's thread";
  EXPECT_EQ(gui.Pending(), 7u);
  gui.RunAll();
  const std::wstring fetched = Local(m_base / "notices") + L"\\Eins.mp3";
  EXPECT_EQ(heard->Heard(), (std::vector<std::wstring>{L"folder 0 \\Music Neu", L"file 1 \\Music\\Neu Eins.mp3",
                                                        L"file 1 \\Music\\Neu Zwei.mp3", L"refused 1 weg.mp3",
                                                        L"capacity", L"fetched 0 " + fetched,
                                                        L"deleted 0 \\Music\\weg.mp3"}));
  for (std::thread::id id : heard->threads) EXPECT_EQ(id, std::this_thread::get_id());
  EXPECT_EQ(heard->total, fs::space(m_root).capacity);
  EXPECT_GT(heard->used, 0u);
  EXPECT_LE(heard->used, heard->total);
  EXPECT_TRUE(fs::exists(m_base / "notices" / "Eins.mp3"));

  // Another action's parameter is not this action's notice.
  CRCPtr<IPortableDeviceActionListenerParameter> foreign(new CPDARenameParameter(1, L"x.mp3"));
  copy->DispatchToListeners(foreign.Get());
  folder->DispatchToListeners(foreign.Get());
  EXPECT_EQ(heard->Heard().size(), 7u);
  SetGuiCallManager(before);

  // With nothing running calls on a GUI thread, the device's thread tells
  // the listeners before the action counts as done.
  CRCPtr<CPDACreateDirectory> another(new CPDACreateDirectory(L"\\Music", L"Noch"));
  another->AddListener(std::shared_ptr<IPDACreateDirectoryListener>(heard, heard.get()));
  EXPECT_TRUE(Run(another.Get()));
  ASSERT_EQ(heard->Heard().size(), 8u);
  EXPECT_EQ(heard->Heard().back(), L"folder 0 \\Music Noch");
  EXPECT_NE(heard->threads.back(), std::this_thread::get_id());
}

// The manager's enumerator: the devices listed when it was made, each Next
// a new device object over the next one; Reset goes back; a device handed
// out works after the enumerator went.
TEST_F(FolderPlayer, TheDeviceEnumeratorHandsOutEachListedDeviceAndStartsOverOnReset) {
  IPortableDeviceEnum* made = nullptr;
  ASSERT_TRUE(m_manager->GetDeviceEnum(&made));
  CRCPtr<IPortableDeviceEnum> all = CRCPtr<IPortableDeviceEnum>::Attach(made);
  IPortable* first = nullptr;
  ASSERT_TRUE(all->Next(&first));
  CRCPtr<IPortable> one = CRCPtr<IPortable>::Attach(first);
  IPortable* none = reinterpret_cast<IPortable*>(1);
  EXPECT_FALSE(all->Next(&none));
  EXPECT_EQ(none, nullptr);
  EXPECT_TRUE(all->Reset());
  IPortable* again = nullptr;
  ASSERT_TRUE(all->Next(&again));
  CRCPtr<IPortable> two = CRCPtr<IPortable>::Attach(again);
  EXPECT_NE(one.Get(), two.Get());
  EXPECT_TRUE(one->GetInfo()->IsSame(two->GetInfo().Get(), 0));
  EXPECT_TRUE(one->GetInfo()->IsSame(m_player->GetInfo().Get(), 0));
  all.Reset();
  std::ofstream(m_root / "Music" / "zaehlen.mp3") << "x";
  CRCPtr<CPDAScanDirectory> scan(new CPDAScanDirectory(L"\\Music"));
  ASSERT_TRUE(one->QueueAction(scan.Get()));
  ASSERT_TRUE(scan->WaitDone(20000));
  ASSERT_EQ(scan->GetObjects().size(), 1u);
  EXPECT_EQ(scan->GetObjects()[0].name, L"zaehlen.mp3");

  // Without devices the enumerator is empty.
  CThreadedPortableManager empty;
  empty.SetPluginFolder(L"Z:\\nowhere");
  IPortableDeviceEnum* nothing = nullptr;
  ASSERT_TRUE(empty.GetDeviceEnum(&nothing));
  CRCPtr<IPortableDeviceEnum> hold = CRCPtr<IPortableDeviceEnum>::Attach(nothing);
  EXPECT_FALSE(hold->Reset());
  IPortable* out = nullptr;
  EXPECT_FALSE(hold->Next(&out));
}

TEST_F(FolderPlayer, RenameDeleteAndNewFolderMatchTheFolder) {
  std::ofstream(m_root / "Music" / "old.mp3") << "old";
  std::ofstream(m_root / "Music" / "taken.mp3") << "taken";
  fs::create_directories(m_root / "Music" / "Box" / "Inner");
  std::ofstream(m_root / "Music" / "Box" / "Inner" / "x.mp3") << "x";

  EXPECT_TRUE(Run(new CPDARenameObject(L"\\Music", L"OLD.mp3", L"new name.mp3")));  // found without regard to case
  EXPECT_FALSE(fs::exists(m_root / "Music" / "old.mp3"));
  EXPECT_EQ(ReadAll(m_root / "Music" / "new name.mp3"), "old");
  EXPECT_FALSE(Run(new CPDARenameObject(L"\\Music", L"new name.mp3", L"taken.mp3")));  // the name is in use
  EXPECT_EQ(ReadAll(m_root / "Music" / "taken.mp3"), "taken");
  EXPECT_FALSE(Run(new CPDARenameObject(L"\\Music", L"missing.mp3", L"x.mp3")));
  EXPECT_FALSE(Run(new CPDARenameObject(L"\\Music", L"taken.mp3", L"..\\out.mp3")));
  EXPECT_FALSE(fs::exists(m_root / "out.mp3"));

  EXPECT_TRUE(Run(new CPDACreateDirectory(L"\\Music", L"Neu")));
  EXPECT_TRUE(fs::is_directory(m_root / "Music" / "Neu"));

  EXPECT_TRUE(Run(new CPDADeleteObject(L"\\Music", L"Box")));
  EXPECT_FALSE(fs::exists(m_root / "Music" / "Box"));
  EXPECT_TRUE(Run(new CPDADeleteObject(L"\\Music", L"taken.mp3")));
  EXPECT_FALSE(fs::exists(m_root / "Music" / "taken.mp3"));
  EXPECT_FALSE(Run(new CPDADeleteObject(L"\\Music", L"taken.mp3")));

  CRCPtr<CPDAScanDirectory> scan(new CPDAScanDirectory(L"\\Music"));
  ASSERT_TRUE(Run(scan.Get()));
  std::vector<std::wstring> names;
  for (auto& o : scan->GetObjects()) names.push_back(o.name);
  EXPECT_EQ(names, (std::vector<std::wstring>{L"Neu", L"new name.mp3"}));

  CRCPtr<CPDAGetCapacity> capacity(new CPDAGetCapacity);
  ASSERT_TRUE(Run(capacity.Get()));
  const fs::space_info space = fs::space(m_root);
  EXPECT_EQ(capacity->GetTotal(), space.capacity);
  // The used bytes are the folder's file system's; another writer may
  // change them a little between the two looks.
  const double used = static_cast<double>(space.capacity - space.free);
  EXPECT_NEAR(static_cast<double>(capacity->GetUsed()), used, used * 0.01 + 1e6);
}

// The device's folder cache: a scan fills the folder's entry with what the
// folder holds, the actions that change a known folder read it again
// (a copy, a new folder, a rename, a deletion), a deleted folder is
// forgotten with what was below it, and the page's listener hears each on
// the GUI thread.
class CacheListener : public IPortableFileListListener {
 public:
  void OnFileListChanged() override { ++heard; }
  std::atomic<int> heard{0};
};

std::vector<std::wstring> CachedNames(CRCPtr<IPortable>& player, const wchar_t* folder) {
  std::vector<std::wstring> names;
  IPortableDirectory* snapshot = nullptr;
  if (!player->GetFileList()->GetDirectoryContent(folder, &snapshot)) return {L"<unknown>"};
  CPortableFileInfo* r = nullptr;
  while (snapshot->Next(&r)) {
    names.emplace_back(static_cast<const wchar_t*>(r->CFileInfo::GetName()));
    r->Release();
  }
  snapshot->Release();
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::wstring> HostNames(const fs::path& folder) {
  std::vector<std::wstring> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(sonvera::win32::Utf8ToWide(e.path().filename().string()));
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(FolderPlayer, TheFolderCacheFollowsTheDevicesFolders) {
  fs::path local = m_base / "cache-local";
  fs::create_directories(local);
  std::ofstream(local / "Neu.mp3") << "neu";
  std::ofstream(m_root / "Music" / "alt.mp3") << "alt";
  fs::create_directories(m_root / "Music" / "Box" / "Inner");
  CacheListener listener;
  CRCPtr<IPortableFileList> cache = m_player->GetFileList();
  ASSERT_TRUE(cache);
  cache->AddListener(&listener);
  EXPECT_EQ(CachedNames(m_player, L"\\Music"), std::vector<std::wstring>{L"<unknown>"});
  ASSERT_TRUE(m_player->ScanDirectory(L"\\Music"));
  ASSERT_TRUE(m_player->ScanDirectory(L"\\Music\\Box"));
  ASSERT_TRUE(m_player->ScanDirectory(L"\\Music\\Box\\Inner"));
  ASSERT_TRUE(m_gui.PumpUntil([&] { return listener.heard.load() >= 3; }));
  EXPECT_EQ(CachedNames(m_player, L"\\music"), HostNames(m_root / "Music"));
  // The scan also stored the capacity.
  ASSERT_TRUE(WaitFor([&] {
    uint64_t total = 0, used = 0;
    cache->GetCapacity(&total, &used);
    return total == fs::space(m_root).capacity;
  }));
  struct Step {
    const char* what;
    CPortableDeviceActionBase* action;
  } steps[] = {
      {"copy", new CPDAFileTransferer({Local(local / "Neu.mp3")}, L"\\Music")},
      {"new folder", new CPDACreateDirectory(L"\\Music", L"Ordner")},
      {"rename", new CPDARenameObject(L"\\Music", L"alt.mp3", L"umbenannt.mp3")},
      {"delete", new CPDADeleteObject(L"\\Music", L"Box")},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const int before = listener.heard.load();
    ASSERT_TRUE(Run(step.action));
    ASSERT_TRUE(m_gui.PumpUntil([&] { return listener.heard.load() > before; }));
    EXPECT_EQ(CachedNames(m_player, L"\\Music"), HostNames(m_root / "Music"));
  }
  EXPECT_EQ(CachedNames(m_player, L"\\Music\\Box"), std::vector<std::wstring>{L"<unknown>"});
  EXPECT_EQ(CachedNames(m_player, L"\\Music\\Box\\Inner"), std::vector<std::wstring>{L"<unknown>"});
  // A folder that went is forgotten by the scan that misses it.
  ASSERT_TRUE(m_player->ScanDirectory(L"\\Music\\Ordner"));
  ASSERT_TRUE(WaitFor([&] { return CachedNames(m_player, L"\\Music\\Ordner").empty(); }));
  fs::remove_all(m_root / "Music" / "Ordner");
  ASSERT_TRUE(m_player->ScanDirectory(L"\\Music\\Ordner"));
  ASSERT_TRUE(WaitFor([&] { return CachedNames(m_player, L"\\Music\\Ordner") == std::vector<std::wstring>{L"<unknown>"}; }));
  m_gui.PumpUntil([] { return false; }, 200);
  cache->RemoveListener(&listener);
}

// A long folder fills the cache in steps while its scan goes on: its
// entry shows each of the first 25 objects, then 50, every hundred up to
// 1000 and every thousand above, and the whole folder at the end.
class EntryNotices : public IThreadedPortableDirectoryListener {
 public:
  void OnDirectoryChanged() override { ++heard; }
  std::atomic<int> heard{0};
};

TEST_F(FolderPlayer, AFolderScanShowsWhatItFoundAt25And50AndEveryHundred) {
  struct Case {
    int objects;
    int notices;
  } cases[] = {{0, 1}, {24, 25}, {30, 26}, {2500, 38}};
  CRCPtr<IPortableFileList> files = m_player->GetFileList();
  auto* cache = dynamic_cast<IThreadedPortableFileList*>(files.Get());
  ASSERT_NE(cache, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.objects);
    const std::string name = "Scan" + std::to_string(c.objects);
    fs::create_directories(m_root / name);
    for (int i = 0; i < c.objects; ++i) std::ofstream(m_root / name / ("t" + std::to_string(i) + ".mp3")) << i;
    const std::wstring folder = L"\\" + sonvera::win32::Utf8ToWide(name);
    IThreadedPortableDirectory* made = nullptr;
    ASSERT_TRUE(cache->GetOrCreateDirectory(folder, &made));
    CRCPtr<IThreadedPortableDirectory> entry = CRCPtr<IThreadedPortableDirectory>::Attach(made);
    EntryNotices notices;
    entry->AddListener(&notices);
    ASSERT_TRUE(Run(new CPDAScanDirectory(folder)));
    entry->RemoveListener(&notices);
    EXPECT_EQ(notices.heard.load(), c.notices);
    EXPECT_EQ(CachedNames(m_player, folder.c_str()), HostNames(m_root / name));
  }
  struct Count {
    size_t count;
    bool shown;
  } counts[] = {{1, true}, {24, true}, {25, true}, {26, false}, {49, false}, {50, true}, {99, false}, {100, true},
                {150, false}, {1000, true}, {1100, false}, {2000, true}, {2500, false}};
  for (const Count& c : counts) EXPECT_EQ(CPDAScanDirectory::IsNoticeCount(c.count), c.shown) << c.count;
}

// A folder made on the player is known to the cache at once as an empty
// folder (shown, it needs no scan), and listed in its parent when the cache
// knows the parent; an unknown parent stays unknown.
TEST_F(FolderPlayer, AFolderMadeOnThePlayerIsKnownAsEmptyAtOnce) {
  fs::create_directories(m_root / "Music" / "Alt");
  CRCPtr<IPortableFileList> files = m_player->GetFileList();
  ASSERT_TRUE(Run(new CPDAScanDirectory(L"\\Music")));
  ASSERT_EQ(CachedNames(m_player, L"\\Music"), std::vector<std::wstring>{L"Alt"});
  ASSERT_TRUE(Run(new CPDACreateDirectory(L"\\Music", L"Neu")));
  EXPECT_EQ(CachedNames(m_player, L"\\Music"), (std::vector<std::wstring>{L"Alt", L"Neu"}));
  EXPECT_TRUE(CachedNames(m_player, L"\\Music\\Neu").empty());
  ASSERT_TRUE(Run(new CPDACreateDirectory(L"\\Music\\Alt", L"Tiefer")));
  EXPECT_EQ(CachedNames(m_player, L"\\Music\\Alt"), std::vector<std::wstring>{L"<unknown>"});
  EXPECT_TRUE(CachedNames(m_player, L"\\Music\\Alt\\Tiefer").empty());
  EXPECT_TRUE(fs::is_directory(m_root / "Music" / "Alt" / "Tiefer"));
  // A folder the player refuses leaves the cache as it was.
  EXPECT_FALSE(Run(new CPDACreateDirectory(L"\\Music", L"Neu")));
  EXPECT_EQ(CachedNames(m_player, L"\\Music"), (std::vector<std::wstring>{L"Alt", L"Neu"}));
}

// A rename the device refuses (the name is in use, it leads out of the
// folder) is a refusal the page tells; an object that is not there is
// none: nothing was refused.
TEST_F(FolderPlayer, ARenameIsRefusedOnlyWhenItsObjectIsThere) {
  std::ofstream(m_root / "Music" / "a.mp3") << "a";
  std::ofstream(m_root / "Music" / "b.mp3") << "b";
  struct Case {
    const wchar_t* from;
    const wchar_t* to;
    bool renamed;
    bool refused;
  } cases[] = {
      {L"a.mp3", L"b.mp3", false, true},
      {L"A.MP3", L"B.mp3", false, true},
      {L"a.mp3", L"..\\b.mp3", false, true},
      {L"missing.mp3", L"c.mp3", false, false},
      {L"a.mp3", L"c.mp3", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(sonvera::win32::WideToUtf8(std::wstring(c.from) + L" -> " + c.to));
    CRCPtr<CPDARenameObject> rename(new CPDARenameObject(L"\\Music", c.from, c.to));
    EXPECT_EQ(Run(rename.Get()), c.renamed);
    EXPECT_EQ(rename->IsRefused(), c.refused);
  }
  EXPECT_EQ(ReadAll(m_root / "Music" / "b.mp3"), "b");
  EXPECT_EQ(ReadAll(m_root / "Music" / "c.mp3"), "a");
  EXPECT_EQ(HostNames(m_root / "Music"), (std::vector<std::wstring>{L"b.mp3", L"c.mp3"}));
}

TEST_F(FolderPlayer, CopiesLandOnThePlayerOnceAndDecode) {
  fs::path local = m_base / "local";
  fs::create_directories(local);
  MakeMp3(local / "Song One.mp3", "440");
  MakeMp3(local / "Song Two.mp3", "660");
  std::ofstream(m_root / "Music" / "SONG TWO.MP3") << "already there";

  CRCPtr<CPDAFileTransferer> copy(
      new CPDAFileTransferer({Local(local / "Song One.mp3"), Local(local / "Song Two.mp3")}, L"\\Music"));
  ASSERT_TRUE(Run(copy.Get()));
  EXPECT_EQ(copy->GetCopiedCount(), 1);
  EXPECT_EQ(copy->GetSkippedCount(), 1);  // a file of that name, in other letters, is kept
  EXPECT_EQ(ReadAll(m_root / "Music" / "Song One.mp3"), ReadAll(local / "Song One.mp3"));
  EXPECT_TRUE(Decodes(m_root / "Music" / "Song One.mp3"));
  EXPECT_EQ(ReadAll(m_root / "Music" / "SONG TWO.MP3"), "already there");
  EXPECT_FALSE(fs::exists(m_root / "Music" / "Song Two.mp3"));

  // And back: a file, and a folder with its content.
  fs::path back = m_base / "back";
  fs::create_directories(back);
  fs::create_directories(m_root / "Music" / "Album" / "CD1");
  fs::copy_file(local / "Song Two.mp3", m_root / "Music" / "Album" / "CD1" / "t.mp3");
  CRCPtr<CPDACopyFromPortable> file(new CPDACopyFromPortable(L"\\Music", L"song one.mp3", false, Local(back)));
  ASSERT_TRUE(Run(file.Get()));
  EXPECT_EQ(file->GetResult(), CPDACopyFromPortable::eCopied);
  EXPECT_TRUE(Decodes(back / "song one.mp3"));
  CRCPtr<CPDACopyFromPortable> folder(new CPDACopyFromPortable(L"\\Music", L"Album", true, Local(back)));
  ASSERT_TRUE(Run(folder.Get()));
  EXPECT_EQ(folder->GetResult(), CPDACopyFromPortable::eCopied);
  EXPECT_EQ(ReadAll(back / "Album" / "CD1" / "t.mp3"), ReadAll(local / "Song Two.mp3"));
  CRCPtr<CPDACopyFromPortable> missing(new CPDACopyFromPortable(L"\\Music", L"none.mp3", false, Local(back)));
  EXPECT_FALSE(Run(missing.Get()));
}

// A copy that sent a file and a deletion that went store the device's new
// total and used bytes with its cache at once (a full device is seen as
// full before the next folder scan); a copy that sent nothing and a
// deletion that failed leave the stored figures.
TEST_F(FolderPlayer, WhatChangesThePlayersContentStoresItsNewCapacity) {
  fs::path local = m_base / "capacity";
  fs::create_directories(local);
  std::ofstream(local / "Neu.mp3") << "neu";
  std::ofstream(m_root / "Music" / "da.mp3") << "da";
  CRCPtr<IPortableFileList> cache = m_player->GetFileList();
  auto* stored = dynamic_cast<IThreadedPortableFileList*>(cache.Get());
  ASSERT_NE(stored, nullptr);
  struct Step {
    const char* what;
    CPortableDeviceActionBase* action;
    bool stores;
  } steps[] = {
      {"copy", new CPDAFileTransferer({Local(local / "Neu.mp3")}, L"\\Music"), true},
      {"copy of a file that is there", new CPDAFileTransferer({Local(local / "Neu.mp3")}, L"\\Music"), false},
      {"delete", new CPDADeleteObject(L"\\Music", L"da.mp3"), true},
      {"delete of nothing", new CPDADeleteObject(L"\\Music", L"da.mp3"), false},
      {"rename", new CPDARenameObject(L"\\Music", L"Neu.mp3", L"Alt.mp3"), false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    stored->SetCapacity(1, 1);
    Run(step.action);
    uint64_t total = 0, used = 0;
    cache->GetCapacity(&total, &used);
    if (step.stores) {
      EXPECT_EQ(total, fs::space(m_root).capacity);
      EXPECT_GT(used, 1u);
    } else {
      EXPECT_EQ(total, 1u);
      EXPECT_EQ(used, 1u);
    }
  }
}

// A cancel while a copy of several files runs: the copy stops before its
// next file, the player holds only whole files (no ".part" file, no file
// cut short), queued copies and deletions are taken back, a queued folder
// is still made, and a copy queued after the cancel runs.
TEST_F(FolderPlayer, ACancelStopsACopyBeforeItsNextFileAndTakesBackQueuedCopies) {
  fs::path local = m_base / "cancel";
  fs::create_directories(local);
  fs::create_directories(m_root / "Music" / "B");
  std::ofstream(m_root / "Music" / "keep.mp3") << "keep";
  std::vector<std::wstring> files;
  std::mt19937 random(7);
  for (int i = 1; i <= 6; ++i) {
    const fs::path f = local / ("f" + std::to_string(i) + ".mp3");
    std::ofstream out(f, std::ios::binary);
    for (int b = 0; b < (1 << 20); ++b) out.put(static_cast<char>(random()));
    files.push_back(Local(f));
  }
  CRCPtr<CPDAFileTransferer> copy(new CPDAFileTransferer(files, L"\\Music"));
  CRCPtr<CPDAFileTransferer> queuedCopy(new CPDAFileTransferer({files[0]}, L"\\Music\\B"));
  CRCPtr<CPDADeleteObject> queuedDelete(new CPDADeleteObject(L"\\Music", L"keep.mp3"));
  CRCPtr<CPDACreateDirectory> queuedFolder(new CPDACreateDirectory(L"\\Music", L"Neu"));
  std::atomic<int> told{0};
  copy->SetFileResultCallback([&](int, const std::wstring&, const std::wstring&) {
    // On the device's thread, after the first file: more work comes, then
    // the user cancels.
    if (++told != 1) return;
    EXPECT_TRUE(m_player->QueueAction(queuedCopy.Get()));
    EXPECT_TRUE(m_player->QueueAction(queuedDelete.Get()));
    EXPECT_TRUE(m_player->QueueAction(queuedFolder.Get()));
    m_player->CancelActions();
  });
  EXPECT_FALSE(Run(copy.Get()));
  EXPECT_EQ(copy->GetCopiedCount(), 1);
  EXPECT_EQ(told.load(), 1);
  EXPECT_TRUE(queuedCopy->WaitDone(20000) || queuedCopy->IsDone());
  EXPECT_FALSE(queuedCopy->Succeeded());
  EXPECT_TRUE(queuedDelete->IsDone());
  EXPECT_FALSE(queuedDelete->Succeeded());
  EXPECT_TRUE(queuedFolder->WaitDone(20000));
  EXPECT_TRUE(fs::is_directory(m_root / "Music" / "Neu"));
  EXPECT_EQ(ReadAll(m_root / "Music" / "keep.mp3"), "keep");
  EXPECT_TRUE(fs::is_empty(m_root / "Music" / "B"));
  EXPECT_EQ(HostNames(m_root / "Music"), (std::vector<std::wstring>{L"B", L"Neu", L"f1.mp3", L"keep.mp3"}));
  EXPECT_EQ(ReadAll(m_root / "Music" / "f1.mp3"), ReadAll(local / "f1.mp3"));

  // The cancel is over: the next copy runs whole.
  CRCPtr<CPDAFileTransferer> again(new CPDAFileTransferer({files[1], files[2]}, L"\\Music"));
  EXPECT_TRUE(Run(again.Get()));
  EXPECT_EQ(ReadAll(m_root / "Music" / "f2.mp3"), ReadAll(local / "f2.mp3"));
  EXPECT_EQ(ReadAll(m_root / "Music" / "f3.mp3"), ReadAll(local / "f3.mp3"));
  for (const auto& e : fs::directory_iterator(m_root / "Music"))
    EXPECT_NE(e.path().extension(), ".part") << e.path();
}

// The folder player's upload, as the device thread drives it: the position
// moves through a file of several parts, and a "stop" from the callback in
// the middle of the file (a cancel of the device's work) ends it there,
// leaving neither the file nor a part of it; with "go on" the file arrives
// whole.
class StoppingCallback : public CUserInterfaceCallback {
 public:
  explicit StoppingCallback(int stopAt) : m_stopAt(stopAt) {}
  void SetTitle(const wchar_t*) override {}
  void SetItem(const wchar_t*, int, int) override {}
  void SetPosition(int position) override { positions.push_back(position); }
  int Continue() override { return ++asked == m_stopAt ? 0 : 1; }
  void Error(const wchar_t*) override {}
  std::vector<int> positions;
  int asked = 0;

 private:
  const int m_stopAt;
};

TEST_F(FolderPlayer, AnUploadStoppedInTheMiddleOfItsFileLeavesNothingOfIt) {
  const fs::path local = m_base / "parts";
  fs::create_directories(local);
  {
    std::ofstream out(local / "gross.mp3", std::ios::binary);
    std::mt19937 random(11);
    for (int b = 0; b < 5 * (1 << 20) + 1234; ++b) out.put(static_cast<char>(random()));
  }
  const std::wstring plugin =
      sonvera::win32::HostToMappedPath(PORTABLE_PROGRAM_DIR) + L"\\IOvPU_MassStorage.dll";
  CRCPtr<COvPExtern> host(new COvPExtern(plugin.c_str()));
  ASSERT_TRUE(host->IsLoaded());
  IOvPDeviceEnum* devices = host->EnumDevices(1);
  ASSERT_NE(devices, nullptr);
  IOvPDevice* device = nullptr;
  ASSERT_EQ(devices->Next(&device), kOvPSuccess);
  devices->Release();
  ASSERT_NE(device, nullptr);
  struct Case {
    int stopAt;  // the Continue that answers 0 (0: none)
    bool arrives;
  } cases[] = {{3, false}, {1, false}, {0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stopAt);
    fs::remove(m_root / "Music" / "gross.mp3");
    ASSERT_EQ(device->SetRootDirectory(L"\\"), kOvPSuccess);
    ASSERT_EQ(device->ChangeDirectory(L"Music"), kOvPSuccess);
    StoppingCallback callback(c.stopAt);
    device->SetProgressCallback(&callback);
    CRCPtr<COvPortableFileInfo> record(new COvPortableFileInfo);
    record->SetPathText(Local(local / "gross.mp3").c_str());
    record->CFileInfo::SetName(L"gross.mp3");
    const int result = device->UploadFile(record.Get(), 1);
    device->SetProgressCallback(nullptr);
    EXPECT_EQ(result == kOvPSuccess, c.arrives);
    EXPECT_EQ(HostNames(m_root / "Music"),
              c.arrives ? std::vector<std::wstring>{L"gross.mp3"} : std::vector<std::wstring>{});
    if (c.arrives) {
      EXPECT_EQ(ReadAll(m_root / "Music" / "gross.mp3"), ReadAll(local / "gross.mp3"));
      EXPECT_EQ(callback.asked, 6);  // once after each of the six parts
      EXPECT_TRUE(std::is_sorted(callback.positions.begin(), callback.positions.end()));
      ASSERT_GE(callback.positions.size(), 6u);
      EXPECT_LT(callback.positions.front(), 100);
      EXPECT_EQ(callback.positions.back(), 100);
    } else {
      EXPECT_EQ(callback.asked, c.stopAt);  // nothing more was copied
    }
  }
  device->Release();
}

// A folder player that names the kinds of file it plays: a file of
// another kind is refused as one it cannot play (2) and not copied; each
// file sent is told with the plug-in's result, one skipped as already
// there is not.
class PickyFolderPlayer : public FolderPlayer {
 protected:
  std::string MoreSettings() override { return "[Formats]\nTestplayer=mp3, .WMA\n"; }
};

TEST_F(PickyFolderPlayer, EachFileSentIsToldWithThePluginsResult) {
  fs::path local = m_base / "picky";
  fs::create_directories(local);
  MakeMp3(local / "Lied.mp3", "440");
  for (const char* name : {"Klang.ogg", "Alt.mp3", "Stimme.wma", "Ohne"}) std::ofstream(local / name) << name;
  std::ofstream(m_root / "Music" / "alt.mp3") << "already there";
  CRCPtr<CPDAFileTransferer> copy(new CPDAFileTransferer(
      {Local(local / "Lied.mp3"), Local(local / "Klang.ogg"), Local(local / "Alt.mp3"), Local(local / "Stimme.wma"),
       Local(local / "Ohne")},
      L"\\Music"));
  std::mutex lock;
  std::vector<std::tuple<int, std::wstring, std::wstring>> told;
  std::thread::id toldOn;
  copy->SetFileResultCallback([&](int result, const std::wstring& folder, const std::wstring& name) {
    std::lock_guard<std::mutex> hold(lock);
    toldOn = std::this_thread::get_id();
    told.emplace_back(result, folder, name);
  });
  EXPECT_FALSE(Run(copy.Get()));  // not every file went
  std::lock_guard<std::mutex> hold(lock);
  const std::vector<std::tuple<int, std::wstring, std::wstring>> expected = {
      {1, L"\\Music", L"Lied.mp3"}, {2, L"\\Music", L"Klang.ogg"}, {1, L"\\Music", L"Stimme.wma"},
      {2, L"\\Music", L"Ohne"}};
  EXPECT_EQ(told, expected);
  EXPECT_NE(toldOn, std::this_thread::get_id());  // the device's thread
  EXPECT_EQ(copy->GetCopiedCount(), 2);
  EXPECT_EQ(copy->GetSkippedCount(), 1);
  EXPECT_TRUE(Decodes(m_root / "Music" / "Lied.mp3"));
  EXPECT_EQ(ReadAll(m_root / "Music" / "Stimme.wma"), "Stimme.wma");
  EXPECT_FALSE(fs::exists(m_root / "Music" / "Klang.ogg"));
  EXPECT_FALSE(fs::exists(m_root / "Music" / "Klang.ogg.part"));
  EXPECT_FALSE(fs::exists(m_root / "Music" / "Ohne"));
  EXPECT_EQ(ReadAll(m_root / "Music" / "alt.mp3"), "already there");
}

TEST_F(FolderPlayer, APlaylistArrivesNumberedWithItsM3U) {
  fs::path local = m_base / "list";
  fs::create_directories(local);
  std::vector<CPlaylistEntry> entries;
  const char* tones[] = {"300", "400", "500"};
  const wchar_t* titles[] = {L"Anfang", L"", L"Schluß"};
  const wchar_t* files[] = {L"b.mp3", L"", L"a.mp3"};
  for (int i = 0; i < 3; ++i) {
    if (*files[i] == 0) {
      entries.push_back({});  // an empty slot keeps its number
      continue;
    }
    fs::path p = local / std::wstring(files[i]);
    MakeMp3(p, tones[i]);
    entries.push_back({Local(p), titles[i], 1000 * (i + 1) + 250});
  }
  fs::create_directories(m_root / "Music" / "Party");
  CRCPtr<CPDATransferPlaylist> send(new CPDATransferPlaylist(entries, L"Party", L"\\Music\\Party"));
  const bool sent = Run(send.Get());
  const std::wstring error = send->GetError();
  ASSERT_TRUE(sent) << std::string(error.begin(), error.end());
  const std::vector<std::string> expected = {"01_b.mp3", "03_a.mp3", "Party.m3u"};
  auto names = [&] {
    std::vector<std::string> n;
    for (auto& e : fs::directory_iterator(m_root / "Music" / "Party")) n.push_back(e.path().filename().string());
    std::sort(n.begin(), n.end());
    return n;
  };
  WaitFor([&] { return names() == expected; });
  EXPECT_EQ(names(), expected);
  EXPECT_EQ(ReadAll(m_root / "Music" / "Party" / "01_b.mp3"), ReadAll(local / "b.mp3"));
  EXPECT_TRUE(Decodes(m_root / "Music" / "Party" / "03_a.mp3"));

  const fs::path golden = fs::path(PORTABLE_TEST_DATA) / "Party.m3u";
  EXPECT_EQ(ReadAll(m_root / "Music" / "Party" / "Party.m3u"), ReadAll(golden));
  // The local list stays in the sync folder of the user's music.
  std::string host;
  ASSERT_TRUE(sonvera::win32::MapToHostPath(CPDATransferPlaylist::M3UPath(L"Party"), sonvera::win32::MapPurpose::Existing,
                                            host));
  EXPECT_EQ(fs::path(host).parent_path().filename(), "Orvel Portable Sync");
  EXPECT_EQ(ReadAll(host), ReadAll(golden));

  // At the end only the lists the program wrote leave the sync folder.
  const fs::path sync = fs::path(host).parent_path();
  std::ofstream(sync / "Meine Liste.m3u") << "#EXTM3U\r\n";
  std::ofstream(sync / "Notizen.txt") << "mine";
  EXPECT_EQ(CPDATransferPlaylist::RemoveWrittenLists(), 1);
  EXPECT_FALSE(fs::exists(host));
  EXPECT_TRUE(fs::exists(sync / "Meine Liste.m3u"));
  EXPECT_TRUE(fs::exists(sync / "Notizen.txt"));
  EXPECT_EQ(CPDATransferPlaylist::RemoveWrittenLists(), 0);
}

}  // namespace
