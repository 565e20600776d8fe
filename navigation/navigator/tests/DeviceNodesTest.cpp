// The device section headless: drive and player nodes following the
// managers' events (also raised on other threads, carried over to the GUI
// thread), names of players and of new folders, the burn list's fill,
// eject without a drive and the opener of "explore".
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <algorithm>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>

#include "media/PlaylistSource.h"
#include "navigation/navigator/DeviceNodes.h"
#include "navigation/navigator/DriveNodes.h"
#include "navigation/navigator/tests/NavigatorTestSupport.h"
#include "navigation/tabs/TabViewPlaylistDB.h"
#include "playback/SetupPlaylist.h"
#include "playlists/PlaylistView.h"
#include "media/GuiThreadCalls.h"
#include "media/FileInfoArray.h"
#include "platform/win32/user/Clipboard.h"
#include "skin/controls/ToolTip.h"

using namespace navtest;

namespace {

class FakeDevice : public IPortableDevice {
 public:
  FakeDevice(const wchar_t* name, const wchar_t* id, CPortableIdentity identity)
      : m_name(name), m_id(id), m_identity(identity) {}
  void AddRef() override { ++refs; }
  void Release() override { --refs; }
  CString GetName() override { return m_name; }
  CString GetDeviceId() override { return m_id; }
  CPortableIdentity GetIdentity() override { return m_identity; }
  bool CreateDirectory(const wchar_t* parent, const wchar_t* name) override {
    made.emplace_back(parent, name);
    return true;
  }
  void ShowPath(const wchar_t* path) override { shown.push_back(path); }

  std::atomic<int> refs{1};
  std::vector<std::pair<std::wstring, std::wstring>> made;
  std::vector<std::wstring> shown;

 private:
  CString m_name, m_id;
  CPortableIdentity m_identity;
};

class FakePortableManager : public IPortableDeviceManager {
 public:
  void AddListener(IPortableManagerListener* l) override { listener = l; }
  void RemoveListener(IPortableManagerListener* l) override {
    if (listener == l) listener = nullptr;
  }
  void EnumerateDevices(std::vector<IPortableDevice*>& out) override {
    std::lock_guard<std::mutex> hold(lock);
    for (FakeDevice* d : devices) {
      d->AddRef();
      out.push_back(d);
    }
  }
  void SearchForDevices() override { ++searches; }
  void Report(std::vector<FakeDevice*> now) {
    {
      std::lock_guard<std::mutex> hold(lock);
      devices = std::move(now);
    }
    if (listener != nullptr) listener->DevicesChanged();
  }

  std::mutex lock;
  std::vector<FakeDevice*> devices;
  IPortableManagerListener* listener = nullptr;
  int searches = 0;
};

class FakeDriveManager : public IDeviceDriveManager {
 public:
  int GetOpticalDriveCount() override { return static_cast<int>(roots.size()); }
  bool GetOpticalDrive(int index, CString& root) override {
    if (index < 0 || index >= GetOpticalDriveCount()) return false;
    root = roots[index].c_str();
    return true;
  }
  bool HasMoreThanOneTrack(int) override { return false; }
  bool Eject(const wchar_t* root) override {
    ejected.push_back(root);
    return false;  // the drive cannot be opened here
  }
  void AddDeviceListener(IListenerDevice* l) override { listener = l; }
  void RemoveDeviceListener(IListenerDevice* l) override {
    if (listener == l) listener = nullptr;
  }

  std::vector<std::wstring> roots;
  std::vector<std::wstring> ejected;
  IListenerDevice* listener = nullptr;
};

// The GUI thread's call queue: the test thread runs what others post.
class TestGuiCalls : public IGuiThreadCalls {
 public:
  TestGuiCalls() : m_gui(std::this_thread::get_id()) {}
  bool IsGuiThread() override { return std::this_thread::get_id() == m_gui; }
  bool Post(std::function<void()> call) override {
    std::lock_guard<std::mutex> hold(m_lock);
    m_calls.push_back(std::move(call));
    m_posted.notify_all();
    return true;
  }
  bool Send(std::function<void()> call, DWORD) override {
    if (IsGuiThread()) call();
    return IsGuiThread();
  }
  // Waits (bounded) until `count` calls were posted, then runs them here.
  size_t RunPosted(size_t count) {
    std::deque<std::function<void()>> calls;
    {
      std::unique_lock<std::mutex> hold(m_lock);
      m_posted.wait_for(hold, std::chrono::seconds(30), [&] { return m_calls.size() >= count; });
      calls.swap(m_calls);
    }
    for (auto& c : calls) c();
    return calls.size();
  }

 private:
  std::thread::id m_gui;
  std::mutex m_lock;
  std::condition_variable m_posted;
  std::deque<std::function<void()>> m_calls;
};

// A list with its views, which it tells of each entry it gains, as the
// player's playlist does; references are counted.
class FakePlaylist : public ISetupPlaylist {
 public:
  void AddRef() override { ++refs; }
  void Release() override { --refs; }
  int GetEntryCount() override { return count; }
  CFileInfo* GetEntryFileInfo(int) override { return nullptr; }
  OvOSAL::OvPath GetPath() override { return OvOSAL::OvPath(); }
  OvOSAL::OvString GetName() override { return OvOSAL::OvString(); }
  bool AddView(IPlaylistView* view) override {
    if (std::find(views.begin(), views.end(), view) != views.end()) return false;
    views.push_back(view);
    return true;
  }
  bool RemoveView(IPlaylistView* view) override {
    const auto it = std::find(views.begin(), views.end(), view);
    if (it == views.end()) return false;
    views.erase(it);
    return true;
  }
  // `n` entries more, each told to the views.
  void Gain(int n) {
    for (int i = 0; i < n; ++i) {
      ++count;
      for (IPlaylistView* view : std::vector<IPlaylistView*>(views)) view->OnEntryInserted(CPlaylistEntryUseHolder(), count - 1);
    }
  }
  std::atomic<int> count{0};
  int refs = 0;
  std::vector<IPlaylistView*> views;
};

struct ActionRecorder : IListenerDeviceAction {
  void DriveChanged(int drive) override { drives.push_back(drive); }
  void RefreshRequested(const wchar_t* path) override { refreshed.push_back(path); }
  std::vector<int> drives;
  std::vector<std::wstring> refreshed;
};

}  // namespace

class DeviceSection : public NavigatorFixture {
 protected:
  void SetUp() override {
    SetGuiThreadCalls(&gui);
    SetDeviceDriveManager(&drives);
    SetPortableDeviceManager(&portables);
    CNavigatorTreeDeviceToplevelNode::Register();
    CNavigatorTreeKelmoNode::BurnList() = [this]() -> ISetupPlaylist* { return &burnList; };
    NavigatorFixture::SetUp();
    section = new CNavigatorTreeDeviceToplevelNode(&tree);
    ASSERT_TRUE(tree.AddSection(CNavigatorTree::eSectionDevices, section));
    tree.ExpandNode(section, true);
  }
  void TearDown() override {
    NavigatorFixture::TearDown();
    CNavigatorTreeKelmoNode::BurnList() = nullptr;
    SetPortableDeviceManager(nullptr);
    SetDeviceDriveManager(nullptr);
    SetGuiThreadCalls(nullptr);
  }
  std::vector<std::wstring> Children(COV_OVTLCViewItem* parentItem) {
    std::vector<std::wstring> out;
    for (COV_OVTLCViewItem* c = tree.GetChildItem(parentItem); c != nullptr; c = tree.GetNextSiblingItem(c))
      out.push_back(static_cast<LPCWSTR>(c->GetText()));
    return out;
  }
  std::vector<CNavigatorTreePortableNode*> Players() {
    std::vector<CNavigatorTreePortableNode*> out;
    if (section->GetPortablesNode() == nullptr) return out;
    for (COV_OVTLCViewItem* c = tree.GetChildItem(section->GetPortablesNode()); c != nullptr;
         c = tree.GetNextSiblingItem(c))
      out.push_back(dynamic_cast<CNavigatorTreePortableNode*>(c));
    return out;
  }

  // Devices outlive the tree's rows, which hold references to them.
  FakeDevice& Device(const wchar_t* name, const wchar_t* id, CPortableIdentity identity) {
    devices.push_back(std::make_unique<FakeDevice>(name, id, identity));
    return *devices.back();
  }

  std::vector<std::unique_ptr<FakeDevice>> devices;
  TestGuiCalls gui;
  FakeDriveManager drives;
  FakePortableManager portables;
  FakePlaylist burnList;
  CNavigatorTreeDeviceToplevelNode* section = nullptr;
};

TEST(DeviceNames, PlayerNamesLoseTheirDriverPrefix) {
  struct Case {
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {
      {L"WPD: Zen Micro", L"Zen Micro"}, {L"WMD: Player", L"Player"},  {L"POD: iPod nano", L"iPod nano"},
      {L"Zen Micro", L"Zen Micro"},      {L"Disk: Stick", L"Disk: Stick"}, {L"WPD Player", L"WPD Player"},
      {L"WPD:", L""},                    {L"WPD:x", L""},               {L"", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(std::wstring(PortableDisplayName(c.in)), c.out) << c.in;
}

TEST(DeviceNames, FolderNamesLoseSeparatorsAndDotNames) {
  struct Case {
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {
      {L"Musik", L"Musik"},     {L"a\\b", L"ab"},   {L"..\\..\\Windows", L"....Windows"},
      {L"a/b", L"ab"},          {L".", L""},        {L"..", L""},
      {L"\\..", L""},           {L"/./", L""},      {L"\\\\", L""},
      {L"...", L"..."},         {L".hidden", L".hidden"}, {L"Neuer Ordner", L"Neuer Ordner"},
  };
  for (const auto& c : cases) EXPECT_EQ(std::wstring(CleanDeviceFolderName(c.in)), c.out) << c.in;
  EXPECT_TRUE(CleanDeviceFolderName(nullptr).IsEmpty());
}

TEST(DeviceNames, DriveNumbers) {
  EXPECT_EQ(DriveNumberOfPath(L"D:\\"), 3);
  EXPECT_EQ(DriveNumberOfPath(L"a:"), 0);
  EXPECT_EQ(DriveNumberOfPath(L"\\\\server\\share"), -1);
  EXPECT_EQ(DriveNumberOfPath(L"1:\\"), -1);
  EXPECT_EQ(DriveNumberOfPath(nullptr), -1);
}

TEST_F(DeviceSection, ShowsTheBurnListFirstAndTheDrivesInTheManagersOrder) {
  EXPECT_EQ(Children(section), (std::vector<std::wstring>{L"Brenner"}));
  EXPECT_EQ(tree.GetDeviceSection(), section);
  EXPECT_TRUE(tree.AddDriveNode(L"E:\\Musik\\Titel.mp3"));
  EXPECT_TRUE(tree.AddDriveNode(L"D:\\"));
  EXPECT_FALSE(tree.AddDriveNode(L"\\\\server\\share"));
  auto children = Children(section);
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(children[0], L"Brenner");
  // The drive nodes keep the order they came in (order indexes 1, 2).
  auto* first = dynamic_cast<CNavigatorTreeCDNode*>(tree.GetNextSiblingItem(tree.GetChildItem(section)));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(std::wstring(first->GetPath()), L"E:\\");
  EXPECT_EQ(first->GetOrderIndex(), 1);
  EXPECT_EQ(section->FindDeviceNodeByPath(nullptr, L"d:\\"), tree.GetNextSiblingItem(first));

  // "Aktualisieren" keeps the burn list first and makes one node per drive.
  drives.roots = {L"F:\\", L"G:\\"};
  section->DispatchCommand(eCmdRefresh);
  children = Children(section);
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(children[0], L"Brenner");
  EXPECT_NE(section->FindDeviceNodeByPath(nullptr, L"F:\\"), nullptr);
  EXPECT_NE(section->FindDeviceNodeByPath(nullptr, L"G:\\"), nullptr);
  EXPECT_EQ(section->FindDeviceNodeByPath(nullptr, L"D:\\"), nullptr);
  EXPECT_EQ(portables.searches, 1);
}

// The drives the manager reports have their nodes as soon as the section is
// filled at start-up, a drive that comes later gets its node at its media
// change, one whose letter went loses it at the device change that tells it.
TEST_F(DeviceSection, TheDriveNodesFollowTheManagersDrivesFromTheStart) {
  tree.DeleteItemAndObject(section);
  drives.roots = {L"D:\\"};
  section = new CNavigatorTreeDeviceToplevelNode(&tree);
  ASSERT_TRUE(tree.AddSection(CNavigatorTree::eSectionDevices, section));
  ASSERT_EQ(Children(section).size(), 2u);
  EXPECT_EQ(Children(section)[0], L"Brenner");
  auto* d = section->FindDeviceNodeByPath(nullptr, L"D:\\");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetOrderIndex(), 1);
  // A node the start-up work adds for the same drive is not a second one.
  EXPECT_TRUE(tree.AddDriveNode(L"D:\\"));
  EXPECT_EQ(Children(section).size(), 2u);
  // A node added by hand that the manager never reported stays throughout.
  ASSERT_TRUE(section->AddDriveNode(L"K:\\"));

  ActionRecorder rec;
  section->AddListener(&rec);
  drives.roots = {L"D:\\", L"E:\\"};
  ASSERT_NE(drives.listener, nullptr);
  drives.listener->MediaChanged(4, true);
  ASSERT_NE(section->FindDeviceNodeByPath(nullptr, L"E:\\"), nullptr);
  EXPECT_EQ(rec.drives, (std::vector<int>{4}));  // the new drive's node is refreshed and told
  EXPECT_EQ(Children(section).size(), 4u);

  drives.roots = {L"E:\\"};
  section->DevicesChanged();
  EXPECT_EQ(section->FindDeviceNodeByPath(nullptr, L"D:\\"), nullptr);
  EXPECT_NE(section->FindDeviceNodeByPath(nullptr, L"E:\\"), nullptr);
  EXPECT_NE(section->FindDeviceNodeByPath(nullptr, L"K:\\"), nullptr);
  drives.roots = {};
  drives.listener->MediaChanged(4, false);
  EXPECT_EQ(section->FindDeviceNodeByPath(nullptr, L"E:\\"), nullptr);
  EXPECT_EQ(Children(section).size(), 2u);  // "Brenner" and K:
  section->RemoveListener(&rec);
}

TEST_F(DeviceSection, WithoutManagersOnlyTheBurnListShowsAndEjectFailsCleanly) {
  // A section made while no manager is installed.
  tree.DeleteItemAndObject(section);
  EXPECT_EQ(tree.GetDeviceSection(), nullptr);
  EXPECT_EQ(drives.listener, nullptr);
  SetDeviceDriveManager(nullptr);
  SetPortableDeviceManager(nullptr);
  section = new CNavigatorTreeDeviceToplevelNode(&tree);
  ASSERT_TRUE(tree.AddSection(CNavigatorTree::eSectionDevices, section));
  section->DispatchCommand(eCmdRefresh);
  EXPECT_EQ(Children(section), (std::vector<std::wstring>{L"Brenner"}));
  section->DevicesChanged();
  EXPECT_EQ(section->GetPortablesNode(), nullptr);
  ASSERT_TRUE(section->AddDriveNode(L"D:\\"));
  auto* cd = dynamic_cast<CNavigatorTreeCDNode*>(section->FindDeviceNodeByPath(nullptr, L"D:\\"));
  ASSERT_NE(cd, nullptr);
  cd->DispatchCommand(eCmdEject);
  EXPECT_FALSE(cd->LastEjectWorked());
  EXPECT_EQ(Children(section).size(), 2u);
}

TEST_F(DeviceSection, EjectGoesToTheDriveManagerAndAFailureChangesNothing) {
  ASSERT_TRUE(section->AddDriveNode(L"D:\\"));
  auto* cd = dynamic_cast<CNavigatorTreeCDNode*>(section->FindDeviceNodeByPath(nullptr, L"D:\\"));
  ASSERT_NE(cd, nullptr);
  EXPECT_TRUE(cd->DispatchCommand(eCmdEject));
  EXPECT_EQ(drives.ejected, (std::vector<std::wstring>{L"D:\\"}));
  EXPECT_FALSE(cd->LastEjectWorked());
  EXPECT_EQ(section->FindDeviceNodeByPath(nullptr, L"D:\\"), cd);
  EXPECT_FALSE(cd->DispatchCommand(32765));  // no handler
}

TEST_F(DeviceSection, MediaChangesRefreshTheDriveAndTellTheListeners) {
  ASSERT_TRUE(section->AddDriveNode(L"D:\\"));
  ASSERT_TRUE(section->AddDriveNode(L"E:\\"));
  auto* cd = section->FindDeviceNodeByPath(nullptr, L"E:\\");
  ASSERT_NE(cd, nullptr);
  Add(tree, new LeafNode(L"Ordner"), cd);
  ActionRecorder rec;
  section->AddListener(&rec);
  ASSERT_NE(drives.listener, nullptr);
  drives.listener->MediaChanged(4, true);
  EXPECT_TRUE(Children(cd).empty());
  EXPECT_EQ(rec.drives, (std::vector<int>{4}));
  drives.listener->MediaChanged(7, false);  // no such drive
  EXPECT_EQ(rec.drives.size(), 1u);
  // "Aktualisieren" of a drive node.
  Add(tree, new LeafNode(L"Ordner"), cd);
  cd->DispatchCommand(eCmdRefresh);
  EXPECT_TRUE(Children(cd).empty());
  EXPECT_EQ(rec.refreshed, (std::vector<std::wstring>{L"E:\\"}));
  section->RemoveListener(&rec);
}

TEST_F(DeviceSection, PlayersComeAndGoWithTheManagersReports) {
  FakeDevice& zen = Device(L"WPD: Zen", L"usb#zen", {1, 2, 3});
  FakeDevice& stick = Device(L"Stick", L"usb#stick", {4, 5, 6});
  FakeDevice& other = Device(L"Other", L"usb#other", {7, 8, 9});
  ASSERT_NE(portables.listener, nullptr);
  section->AddDriveNode(L"D:\\");
  portables.Report({&zen, &stick});
  ASSERT_NE(section->GetPortablesNode(), nullptr);
  // After the burn list and the drive: two device nodes before it.
  EXPECT_EQ(section->GetPortablesNode()->GetOrderIndex(), 2);
  EXPECT_EQ(Children(section->GetPortablesNode()), (std::vector<std::wstring>{L"Zen", L"Stick"}));
  auto players = Players();
  ASSERT_EQ(players.size(), 2u);
  EXPECT_EQ(players[0]->GetOrderIndex(), 1);
  EXPECT_EQ(players[1]->GetOrderIndex(), 2);
  EXPECT_TRUE(tree.IsNodeExpanded(section->GetPortablesNode()));
  EXPECT_EQ(section->CountPlayerIdentities(), 2);
  EXPECT_EQ(section->FindPortableNode(nullptr, {4, 5, 6}), players[1]);
  EXPECT_EQ(section->FindPortableNode(nullptr, {4, 5, 7}), nullptr);

  // The same player reported anew keeps its node.
  portables.Report({&zen, &stick, &other});
  EXPECT_EQ(Players()[0], players[0]);
  EXPECT_EQ(Players().size(), 3u);
  // Two players unplugged at once: both nodes go (not only at a difference of one).
  portables.Report({&zen});
  EXPECT_EQ(Children(section->GetPortablesNode()), (std::vector<std::wstring>{L"Zen"}));
  EXPECT_EQ(stick.refs, 1);
  EXPECT_EQ(other.refs, 1);
  // The last one unplugged: "Portable Geräte" goes too.
  portables.Report({});
  EXPECT_EQ(section->GetPortablesNode(), nullptr);
  EXPECT_EQ(Children(section), (std::vector<std::wstring>{L"Brenner", Children(section)[1]}));
  EXPECT_EQ(zen.refs, 1);
}

TEST_F(DeviceSection, AnIPodIsMadeAnewAndOpensNoMenu) {
  FakeDevice& pod = Device(L"POD: iPod", L"USB#Vid_05ac&iPod", {9, 9, 9});
  portables.Report({&pod});
  auto before = Players();
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(std::wstring(before[0]->GetText()), L"iPod");
  EXPECT_FALSE(before[0]->MayShowMenu());
  before[0]->ShowContextMenu(&tree, POINT{0, 0});
  EXPECT_EQ(section->GetCurrentDeviceNode(), before[0]);
  portables.Report({&pod});
  ASSERT_EQ(Players().size(), 1u);
  EXPECT_EQ(section->GetCurrentDeviceNode(), nullptr);  // the old node went
  EXPECT_EQ(pod.refs, 2);  // the new node's reference
}

TEST_F(DeviceSection, EventsFromOtherThreadsChangeNodesOnTheGuiThreadOnly) {
  FakeDevice& zen = Device(L"Zen", L"usb#zen", {1, 2, 3});
  section->AddDriveNode(L"D:\\");
  auto* cd = section->FindDeviceNodeByPath(nullptr, L"D:\\");
  Add(tree, new LeafNode(L"Ordner"), cd);
  std::thread worker([&] {
    portables.Report({&zen});
    drives.listener->MediaChanged(3, true);
    section->BurnListChanged();
  });
  worker.join();
  // Nothing changed yet: the events wait for the GUI thread.
  EXPECT_EQ(section->GetPortablesNode(), nullptr);
  EXPECT_EQ(Children(cd).size(), 1u);
  EXPECT_EQ(gui.RunPosted(3), 3u);
  ASSERT_NE(section->GetPortablesNode(), nullptr);
  EXPECT_EQ(Children(section->GetPortablesNode()), (std::vector<std::wstring>{L"Zen"}));
  EXPECT_TRUE(Children(cd).empty());
  // Unplugged on another thread.
  std::thread unplug([&] { portables.Report({}); });
  unplug.join();
  EXPECT_NE(section->GetPortablesNode(), nullptr);
  EXPECT_EQ(gui.RunPosted(1), 1u);
  EXPECT_EQ(section->GetPortablesNode(), nullptr);
}

TEST_F(DeviceSection, AnEventQueuedForASectionThatWentIsDropped) {
  FakeDevice& zen = Device(L"Zen", L"usb#zen", {1, 2, 3});
  IPortableManagerListener* listener = portables.listener;
  std::thread worker([&] { portables.Report({&zen}); });
  worker.join();
  tree.DeleteAllItems();  // the section goes with the tree's rows
  EXPECT_EQ(portables.listener, nullptr);
  (void)listener;
  EXPECT_EQ(gui.RunPosted(1), 1u);  // runs nothing
  EXPECT_EQ(zen.refs, 1);
}

TEST_F(DeviceSection, TheBurnNodeShowsTheListsFill) {
  CNavigatorTreeKelmoNode* burn = section->GetBurnListNode();
  ASSERT_NE(burn, nullptr);
  EXPECT_EQ(burn->GetOrderIndex(), 0);
  EXPECT_EQ(burn->GetCapabilities(), 3);
  struct Step {
    int count;
    const wchar_t* text;
  } steps[] = {{0, L"Brenner"}, {3, L"Brenner (3)"}, {12, L"Brenner (12)"}, {0, L"Brenner"}};
  for (const auto& s : steps) {
    burnList.count = s.count;
    section->BurnListChanged();
    EXPECT_EQ(std::wstring(burn->GetText()), s.text);
  }
  // From the player's thread.
  burnList.count = 5;
  std::thread player([&] { section->BurnListChanged(); });
  player.join();
  EXPECT_EQ(std::wstring(burn->GetText()), L"Brenner");
  gui.RunPosted(1);
  EXPECT_EQ(std::wstring(burn->GetText()), L"Brenner (5)");
  // Without a list the node shows the plain name.
  CNavigatorTreeKelmoNode::BurnList() = nullptr;
  section->BurnListChanged();
  EXPECT_EQ(std::wstring(burn->GetText()), L"Brenner");
}

TEST_F(DeviceSection, TheBurnNodeIsAViewOfTheBurnListAndCountsWhateverAddsToIt) {
  CNavigatorTreeKelmoNode* burn = section->GetBurnListNode();
  ASSERT_NE(burn, nullptr);
  EXPECT_EQ(burn->GetObservedList(), &burnList);
  ASSERT_EQ(burnList.views.size(), 1u);
  EXPECT_EQ(burnList.refs, 1);
  // Entries added by anyone (nobody tells the section): the list's own
  // notices bring the count.
  burnList.Gain(3);
  EXPECT_EQ(std::wstring(burn->GetText()), L"Brenner (3)");
  struct Notice {
    const char* what;
    void (*tell)(IPlaylistView*);
    int count;
    const wchar_t* text;
  } notices[] = {
      {"removed", [](IPlaylistView* v) { v->OnEntryRemoved(7, 2, 0); }, 2, L"Brenner (2)"},
      {"reset", [](IPlaylistView* v) { v->OnPlaylistReset(nullptr); }, 0, L"Brenner"},
      {"loaded", [](IPlaylistView* v) { v->OnCurrentEntryChanged(-1); }, 9, L"Brenner (9)"},
  };
  for (const Notice& n : notices) {
    SCOPED_TRACE(n.what);
    burnList.count = n.count;
    n.tell(burnList.views[0]);
    EXPECT_EQ(std::wstring(burn->GetText()), n.text);
  }
  // Another list from the source: the node leaves the first one.
  FakePlaylist other;
  other.count = 1;
  CNavigatorTreeKelmoNode::BurnList() = [&]() -> ISetupPlaylist* { return &other; };
  section->BurnListChanged();
  EXPECT_EQ(std::wstring(burn->GetText()), L"Brenner (1)");
  EXPECT_TRUE(burnList.views.empty());
  EXPECT_EQ(burnList.refs, 0);
  EXPECT_EQ(other.views.size(), 1u);
  // The node goes with the tree's rows and leaves the list.
  tree.DeleteAllItems();
  section = nullptr;
  EXPECT_TRUE(other.views.empty());
  EXPECT_EQ(other.refs, 0);
  CNavigatorTreeKelmoNode::BurnList() = [this]() -> ISetupPlaylist* { return &burnList; };
}

TEST_F(DeviceSection, NewFolderNamesAreCleanedBeforeTheDeviceSeesThem) {
  FakeDevice& zen = Device(L"Zen", L"usb#zen", {1, 2, 3});
  portables.Report({&zen});
  auto players = Players();
  ASSERT_EQ(players.size(), 1u);
  CString typed;
  auto saved = CNavigatorTreeDeviceNodeKontextMenu::AskFolderName();
  CNavigatorTreeDeviceNodeKontextMenu::AskFolderName() = [&](CString& name) {
    EXPECT_EQ(std::wstring(name), L"Neuer Ordner");
    name = typed;
    return true;
  };
  struct Case {
    const wchar_t* typed;
    const wchar_t* made;  // null: nothing made
  } cases[] = {{L"Live\\..\\..\\x", L"Live....x"}, {L"..", nullptr}, {L"/", nullptr}, {L"Hörbücher", L"Hörbücher"}};
  for (const auto& c : cases) {
    zen.made.clear();
    typed = c.typed;
    const int refs = zen.refs;
    players[0]->DispatchCommand(eCmdNewFolder);
    EXPECT_EQ(zen.refs, refs) << c.typed;  // the reference is released in every case
    if (c.made == nullptr) {
      EXPECT_TRUE(zen.made.empty()) << c.typed;
    } else {
      ASSERT_EQ(zen.made.size(), 1u) << c.typed;
      EXPECT_EQ(zen.made[0].second, c.made);
      EXPECT_EQ(zen.made[0].first, L"\\");
    }
  }
  // Cancelled: nothing made.
  CNavigatorTreeDeviceNodeKontextMenu::AskFolderName() = [](CString&) { return false; };
  zen.made.clear();
  players[0]->DispatchCommand(eCmdNewFolder);
  EXPECT_TRUE(zen.made.empty());
  CNavigatorTreeDeviceNodeKontextMenu::AskFolderName() = saved;
}

TEST_F(DeviceSection, SelectingADriveMakesItCurrentAndClearsItsFolders) {
  ASSERT_TRUE(section->AddDriveNode(L"D:\\"));
  auto* cd = section->FindDeviceNodeByPath(nullptr, L"D:\\");
  Add(tree, new LeafNode(L"Ordner"), cd);
  ASSERT_TRUE(tree.SelectNode(cd));
  EXPECT_EQ(section->GetCurrentDeviceNode(), cd);
  EXPECT_TRUE(Children(cd).empty());
  // The section and the players' node are never selected.
  EXPECT_FALSE(tree.SelectNode(section));
}

TEST_F(DeviceSection, ExploreHandsThePathToTheOpenerAsOneArgument) {
  // A fake xdg-open in PATH records its arguments one per line.
  const std::string bin = HostFile("bin");
  ::mkdir(bin.c_str(), 0700);
  const std::string log = HostFile("opener.log");
  {
    std::ofstream script(bin + "/xdg-open");
    script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << log << "'; done\n";
  }
  ::chmod((bin + "/xdg-open").c_str(), 0700);
  const std::string folder = HostFile("a b; $(touch pwned) 'q'");
  ::mkdir(folder.c_str(), 0700);
  const char* oldPath = getenv("PATH");
  const std::string savedPath = oldPath != nullptr ? oldPath : "";
  setenv("PATH", (bin + ":" + savedPath).c_str(), 1);
  std::remove(log.c_str());

  const std::wstring winFolder = sonvera::win32::HostToMappedPath(folder);
  CNavigatorTreeCDNode node(section, winFolder.c_str());
  node.DispatchCommand(eCmdExplore);
  setenv("PATH", savedPath.c_str(), 1);

  std::string line;
  for (int i = 0; i < 300 && line.empty(); ++i) {  // the opener runs on its own
    std::ifstream in(log);
    std::getline(in, line);
    if (line.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(line, folder);
  struct stat st{};
  EXPECT_NE(::stat(HostFile("pwned").c_str(), &st), 0);
}

namespace {
std::vector<std::pair<UINT, bool>> MenuItems(COV_Menu* popup) {
  std::vector<std::pair<UINT, bool>> out;  // id, greyed
  HMENU h = popup->GetSafeHmenu();
  for (int i = 0; i < ::GetMenuItemCount(h); ++i) {
    const UINT id = ::GetMenuItemID(h, i);
    if (id == 0 || id == static_cast<UINT>(-1)) continue;  // separators
    out.emplace_back(id, (::GetMenuState(h, id, MF_BYCOMMAND) & MF_GRAYED) != 0);
  }
  return out;
}
}  // namespace

TEST_F(DeviceSection, MenusOfTheDriveAndBurnNodesAndTheirCommands) {
  ASSERT_TRUE(section->AddDriveNode(L"D:\\"));
  auto* cd = section->FindDeviceNodeByPath(nullptr, L"D:\\");
  std::vector<std::pair<UINT, bool>> seen;
  UINT choose = 0;
  auto saved = CNavigatorTreeDeviceNodeKontextMenu::TrackMenu();
  CNavigatorTreeDeviceNodeKontextMenu::TrackMenu() = [&](COV_Menu* popup, CWnd*, POINT) {
    seen = MenuItems(popup);
    return choose;
  };
  ::OpenClipboard(nullptr);
  ::EmptyClipboard();
  ::CloseClipboard();
  // The CD menu: import, eject, refresh; "explore" is taken out.
  choose = eCmdEject;
  cd->ShowContextMenu(&tree, POINT{1, 1});
  EXPECT_EQ(seen, (std::vector<std::pair<UINT, bool>>{{eCmdImport, false}, {eCmdEject, false}, {eCmdRefresh, false}}));
  EXPECT_EQ(drives.ejected.size(), 1u);  // the chosen command ran
  EXPECT_EQ(section->GetCurrentDeviceNode(), cd);
  // The burn list's menu: "Einfügen" grey with nothing to paste.
  choose = 0;
  section->GetBurnListNode()->ShowContextMenu(&tree, POINT{1, 1});
  EXPECT_EQ(seen, (std::vector<std::pair<UINT, bool>>{
                      {eCmdBurnAudioCd, false}, {eCmdPaste, true}, {eCmdClearBurnList, false}}));
  EXPECT_EQ(section->GetCurrentDeviceNode(), section->GetBurnListNode());
  // An iPod's menu never opens.
  FakeDevice& pod = Device(L"POD: iPod", L"usb#ipod", {1, 1, 1});
  portables.Report({&pod});
  seen.clear();
  Players()[0]->ShowContextMenu(&tree, POINT{1, 1});
  EXPECT_TRUE(seen.empty());
  CNavigatorTreeDeviceNodeKontextMenu::TrackMenu() = saved;
}

namespace {
class TestFolderNode : public CNavigatorTreeDeviceNode {
 public:
  TestFolderNode(CNavigatorTreeDeviceToplevelNode* section, const wchar_t* path)
      : CNavigatorTreeDeviceNode(1639, section, path) {}
  bool MayHaveChildren() override { return true; }
  ETabPageNode GetTabPageNode() const override { return ETabPageNode::eFolderCD; }
};
}  // namespace

TEST_F(DeviceSection, TheCdListsFoldersAreMirroredAsNodes) {
  auto savedFactory = CNavigatorTreeDeviceToplevelNode::FolderNodes();
  CNavigatorTreeDeviceToplevelNode::FolderNodes() = [](CNavigatorTreeDeviceToplevelNode* s,
                                                       CNavigatorTreeDeviceNode*, const wchar_t* path) {
    return static_cast<CNavigatorTreeDeviceNode*>(new TestFolderNode(s, path));
  };
  ASSERT_TRUE(section->AddDriveNode(L"D:\\"));
  auto* cd = section->FindDeviceNodeByPath(nullptr, L"D:\\");
  section->FolderAdded(L"D:\\", L"Musik", 1, cd);
  section->FolderAdded(L"D:\\", L"musik", 0, nullptr);  // the same name, case ignored: no second node
  section->FolderAdded(L"D:\\", L"Bilder", 0, nullptr);
  EXPECT_EQ(Children(cd), (std::vector<std::wstring>{L"Musik", L"Bilder"}));
  EXPECT_TRUE(tree.IsNodeExpanded(cd));
  auto* music = section->FindDeviceNodeByPath(nullptr, L"d:\\musik");
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(std::wstring(music->GetPath()), L"D:\\Musik");
  // Going down: the folder below becomes current and takes the new folder.
  section->FolderAdded(L"D:\\Musik", L"Rock", 1, nullptr);
  EXPECT_EQ(section->GetCurrentDeviceNode(), music);
  EXPECT_EQ(Children(music), (std::vector<std::wstring>{L"Rock"}));
  // A path elsewhere: the parent becomes current, nothing is made.
  section->FolderAdded(L"E:\\Fremd", L"X", 0, nullptr);
  EXPECT_EQ(section->GetCurrentDeviceNode(), cd);
  EXPECT_EQ(Children(cd).size(), 2u);
  // Shown folders and children are selected quietly.
  section->FolderShown(L"D:\\Musik\\Rock");
  EXPECT_EQ(Selected(), L"Rock");
  section->FolderShown(L"Z:\\nirgends");  // no node: nothing changes
  EXPECT_EQ(Selected(), L"Rock");
  section->FolderShown(L"D:\\");
  section->ChildShown(L"D:\\Bilder", false);
  EXPECT_EQ(Selected(), L"Bilder");
  // Removal by name under the current node, then by node.
  section->FolderRemoved(L"D:\\Bilder", nullptr);
  EXPECT_EQ(Children(cd), (std::vector<std::wstring>{L"Musik"}));
  section->FolderRemoved(L"D:\\Musik", music);
  EXPECT_TRUE(Children(cd).empty());
  EXPECT_EQ(section->GetCurrentDeviceNode(), cd);
  section->FolderAdded(L"D:\\", L"Neu", 0, nullptr);
  section->FolderCleared(true);
  EXPECT_EQ(Children(cd).size(), 1u);
  section->FolderCleared(false);
  EXPECT_TRUE(Children(cd).empty());
  CNavigatorTreeDeviceToplevelNode::FolderNodes() = savedFactory;
}

TEST_F(DeviceSection, ImportOfADriveByItsDisc) {
  struct Drives : FakeDriveManager {
    bool HasMoreThanOneTrack(int drive) override { return drive == 3; }
  } audio;
  ASSERT_TRUE(section->AddDriveNode(L"D:\\"));
  ASSERT_TRUE(section->AddDriveNode(L"E:\\"));
  // The section asks the manager it joined; a second manager is not asked.
  SetDeviceDriveManager(&audio);
  std::vector<int> imported;
  std::vector<std::wstring> messages;
  bool cdPage = false;
  auto saveStart = CNavigatorTreeDeviceToplevelNode::CdImportStarter();
  auto saveMessage = CNavigatorTreeDeviceToplevelNode::UserMessage();
  auto savePage = CNavigatorTreeDeviceToplevelNode::CdPageIsCurrent();
  CNavigatorTreeDeviceToplevelNode::CdImportStarter() = [&](int d) { imported.push_back(d); };
  CNavigatorTreeDeviceToplevelNode::UserMessage() = [&](const wchar_t* t) { messages.push_back(t); };
  CNavigatorTreeDeviceToplevelNode::CdPageIsCurrent() = [&] { return cdPage; };
  struct Import : ActionRecorder {
    void ImportRequested(const wchar_t* p) override { paths.push_back(p); }
    std::vector<std::wstring> paths;
  } importRec;
  section->AddListener(&importRec);

  auto* e = section->FindDeviceNodeByPath(nullptr, L"E:\\");
  section->SetCurrentDeviceNode(e);
  e->DispatchCommand(eCmdImport);
  // A data disc (the joined manager reports one track): the drive is selected, the user asked.
  EXPECT_TRUE(imported.empty());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find(L"CD Importieren"), std::wstring::npos);
  EXPECT_EQ(tree.GetSelectedNode(), e);
  // With the CD page current, the page imports.
  cdPage = true;
  e->DispatchCommand(eCmdImport);
  EXPECT_EQ(importRec.paths, (std::vector<std::wstring>{L"E:\\"}));
  EXPECT_EQ(messages.size(), 1u);
  section->RemoveListener(&importRec);
  SetDeviceDriveManager(&drives);
  CNavigatorTreeDeviceToplevelNode::CdImportStarter() = saveStart;
  CNavigatorTreeDeviceToplevelNode::UserMessage() = saveMessage;
  CNavigatorTreeDeviceToplevelNode::CdPageIsCurrent() = savePage;
}

TEST_F(DeviceSection, ImportOfAnAudioCdStartsAtOnce) {
  struct Drives : FakeDriveManager {
    bool HasMoreThanOneTrack(int drive) override { return drive == 3; }
  };
  // A section that joined a manager reporting audio discs in D:.
  tree.DeleteItemAndObject(section);
  Drives audio;
  SetDeviceDriveManager(&audio);
  section = new CNavigatorTreeDeviceToplevelNode(&tree);
  ASSERT_TRUE(tree.AddSection(CNavigatorTree::eSectionDevices, section));
  ASSERT_TRUE(section->AddDriveNode(L"D:\\"));
  std::vector<int> imported;
  auto saveStart = CNavigatorTreeDeviceToplevelNode::CdImportStarter();
  CNavigatorTreeDeviceToplevelNode::CdImportStarter() = [&](int d) { imported.push_back(d); };
  auto* d = section->FindDeviceNodeByPath(nullptr, L"D:\\");
  // Not the current node yet: nothing happens.
  d->DispatchCommand(eCmdImport);
  EXPECT_TRUE(imported.empty());
  section->SetCurrentDeviceNode(d);
  d->DispatchCommand(eCmdImport);
  EXPECT_EQ(imported, (std::vector<int>{3}));
  CNavigatorTreeDeviceToplevelNode::CdImportStarter() = saveStart;
  tree.DeleteItemAndObject(section);
  SetDeviceDriveManager(&drives);
}

namespace {
class AppendingPlaylist : public FakePlaylist {
 public:
  bool AppendFiles(CFileInfoArray& files, DWORD flags) override {
    lastFlags = flags;
    Gain(files.GetCount());
    return true;
  }
  DWORD lastFlags = 0;
};

std::wstring MakeDropFile(const std::string& name) {
  const std::string path = HostFile(name);
  std::ofstream(path) << "x";
  return sonvera::win32::HostToMappedPath(path);
}

struct DropResult {
  HRESULT query;
  DWORD effect;
  HRESULT drop;
};
DropResult DropOn(CNavigatorTreeNode* node, const std::vector<std::wstring>& paths) {
  COleDataSource* offer = new COleDataSource;
  offer->CacheGlobalData(CF_HDROP, sonvera::win32::user::MakeDropFiles(paths));
  DropResult r{};
  r.query = node->QueryDrop(offer->GetInterface(), POINT{1, 1}, 0, r.effect);
  // The tree drops only what the node agreed to take.
  r.drop = r.query == S_OK ? node->Drop(offer->GetInterface(), POINT{1, 1}) : E_FAIL;
  offer->ExternalRelease();
  return r;
}
}  // namespace

TEST_F(DeviceSection, DroppedTitlesGoToTheBurnList) {
  AppendingPlaylist list;
  CNavigatorTreeKelmoNode::BurnList() = [&]() -> ISetupPlaylist* { return &list; };
  section->BurnListChanged();  // the node follows the list the source now gives
  std::vector<std::wstring> messages;
  auto saveMessage = CNavigatorTreeDeviceToplevelNode::UserMessage();
  CNavigatorTreeDeviceToplevelNode::UserMessage() = [&](const wchar_t* t) { messages.push_back(t); };
  const std::wstring song = MakeDropFile("Titel eins.mp3");
  const std::wstring text = MakeDropFile("notiz.xyz");
  CNavigatorTreeKelmoNode* burn = section->GetBurnListNode();

  DropResult r = DropOn(burn, {song, text});
  EXPECT_EQ(r.query, S_OK);
  EXPECT_EQ(r.effect, 1u);
  EXPECT_EQ(r.drop, S_OK);
  EXPECT_EQ(list.count, 2);
  EXPECT_EQ(list.lastFlags, 64u);
  EXPECT_EQ(std::wstring(burn->GetText()), L"Brenner (2)");
  // No audio file and no playlist: refused.
  r = DropOn(burn, {text});
  EXPECT_EQ(r.query, E_FAIL);
  EXPECT_EQ(r.effect, 0u);
  EXPECT_TRUE(messages.empty());
  // A playlist alone is taken.
  EXPECT_EQ(DropOn(burn, {MakeDropFile("liste.m3u")}).query, S_OK);
  list.count = 2;

  // On a drive: to the burn list, and the user is told.
  ASSERT_TRUE(section->AddDriveNode(L"D:\\"));
  auto* cd = section->FindDeviceNodeByPath(nullptr, L"D:\\");
  r = DropOn(cd, {song});
  EXPECT_EQ(r.drop, S_OK);
  EXPECT_EQ(list.count, 3);
  EXPECT_EQ(std::wstring(burn->GetText()), L"Brenner (3)");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find(L"\"Brenner\""), std::wstring::npos);
  // Without a burn list the drop fails; the drive still tells the user.
  CNavigatorTreeKelmoNode::BurnList() = nullptr;
  EXPECT_EQ(DropOn(burn, {song}).drop, E_FAIL);
  EXPECT_EQ(DropOn(cd, {song}).drop, E_FAIL);
  EXPECT_EQ(messages.size(), 2u);
  section->BurnListChanged();  // the node leaves the list before the list goes
  EXPECT_TRUE(list.views.empty());
  CNavigatorTreeDeviceToplevelNode::UserMessage() = saveMessage;
}

TEST_F(DeviceSection, SearchingAgainAndTheEndOfASearch) {
  FakeDevice& zen = Device(L"Zen", L"usb#zen", {1, 2, 3});
  FakeDevice& twin = Device(L"Zen 2", L"usb#zen2", {1, 2, 3});
  FakeDevice& stick = Device(L"Stick", L"usb#stick", {4, 5, 6});
  portables.Report({&zen, &stick});
  ASSERT_NE(section->GetPortablesNode(), nullptr);
  EXPECT_EQ(section->CountPlayerIdentities(), 2);
  // A second device of the same identity shares the node (the identity is the match).
  portables.Report({&zen, &twin, &stick});
  EXPECT_EQ(Players().size(), 2u);
  EXPECT_EQ(Players()[0]->GetDevice(), &twin);
  EXPECT_EQ(zen.refs, 1);
  // The end of a search (from the manager's thread) ends the busy state.
  section->GetPortablesNode()->SetBusy(true);
  std::thread manager([&] { portables.listener->ScanFinished(); });
  manager.join();
  EXPECT_TRUE(section->GetPortablesNode()->IsBusy());
  gui.RunPosted(1);
  EXPECT_FALSE(section->GetPortablesNode()->IsBusy());
  // "Aktualisieren" of the players: their nodes go and the manager searches again.
  section->UpdateRequested();
  EXPECT_EQ(portables.searches, 1);
  EXPECT_TRUE(Players().empty());
  EXPECT_EQ(section->CountPlayerIdentities(), 0);
  portables.Report({&stick});
  EXPECT_EQ(Children(section->GetPortablesNode()), (std::vector<std::wstring>{L"Stick"}));
  // The section's row carries the "Aktualisieren" button, whose click does
  // the same.
  auto* row = dynamic_cast<CNavigatorTreeDeviceNodeDlg*>(section->GetDialog());
  ASSERT_NE(row, nullptr);
  row->OnUpdateClicked();
  EXPECT_EQ(portables.searches, 2);
  EXPECT_TRUE(Players().empty());
}

TEST_F(DeviceSection, ThePlayingTitleOnADriveIsShown) {
  auto savedFactory = CNavigatorTreeDeviceToplevelNode::FolderNodes();
  CNavigatorTreeDeviceToplevelNode::FolderNodes() = [](CNavigatorTreeDeviceToplevelNode* s,
                                                       CNavigatorTreeDeviceNode*, const wchar_t* path) {
    return static_cast<CNavigatorTreeDeviceNode*>(new TestFolderNode(s, path));
  };
  ASSERT_TRUE(section->AddDriveNode(L"D:\\"));
  auto* cd = section->FindDeviceNodeByPath(nullptr, L"D:\\");
  section->FolderAdded(L"D:\\", L"Musik", 1, cd);
  struct Shown : ActionRecorder {
    void ShowFileRequested(const CFileInfo& r) override { paths.push_back(static_cast<const wchar_t*>(r.GetPath().ToString())); }
    std::vector<std::wstring> paths;
  } shown;
  section->AddListener(&shown);
  struct Console : ITransportConsoleDlg {} console;
  CTransportConsoleState* state = CTransportConsoleState::GetInstance();
  ASSERT_NE(state, nullptr);
  CFileInfo record;
  record.SetPathText(L"D:\\Musik\\Titel.mp3");
  state->SetTrackInfo(record, 0);
  // Without the console that asked, nothing happens.
  section->OnGotoPlayingSong(nullptr);
  EXPECT_TRUE(shown.paths.empty());
  section->OnGotoPlayingSong(&console);
  EXPECT_EQ(Selected(), L"Musik");
  EXPECT_EQ(shown.paths, (std::vector<std::wstring>{L"D:\\Musik\\Titel.mp3"}));
  // A title on a drive that is no optical drive of the section.
  CFileInfo other;
  other.SetPathText(L"C:\\Musik\\Titel.mp3");
  state->SetTrackInfo(other, 0);
  section->OnGotoPlayingSong(&console);
  EXPECT_EQ(shown.paths.size(), 1u);
  section->RemoveListener(&shown);
  CNavigatorTreeDeviceToplevelNode::FolderNodes() = savedFactory;
}

// The no-device mark: a player that comes while it is set is announced once
// at the row of "Portable Geräte", only while the window shows the tree;
// without the mark, or for a player already listed, no tip comes.
TEST_F(DeviceSection, APlayerAfterNoneIsAnnouncedOnceAtThePlayersRow) {
  auto savedShown = CNavigatorTreeDeviceToplevelNode::NavigatorShown();
  bool shown = true;
  CNavigatorTreeDeviceToplevelNode::NavigatorShown() = [&shown] { return shown; };
  auto tipText = [this]() -> std::wstring {
    COV_ToolTip* tip = section->GetAnnouncementTip();
    TipTool* tool = tip != nullptr ? tip->FindTool(0) : nullptr;
    return tool != nullptr ? tool->text : L"";
  };
  FakeDevice& zen = Device(L"Zen", L"usb#zen", {1, 2, 3});
  FakeDevice& stick = Device(L"Stick", L"usb#stick", {4, 5, 6});
  FakeDevice& other = Device(L"Other", L"usb#other", {7, 8, 9});

  // Without the mark a new player is listed quietly.
  EXPECT_FALSE(section->HasNoDeviceMark());
  portables.Report({&zen});
  ASSERT_EQ(Players().size(), 1u);
  EXPECT_EQ(section->GetAnnouncementTip(), nullptr);
  portables.Report({});

  // With the mark, while the window hides the tree: no tip, the mark stays.
  section->SetNoDeviceMark(true);
  shown = false;
  portables.Report({&zen});
  EXPECT_EQ(section->GetAnnouncementTip(), nullptr);
  EXPECT_TRUE(section->HasNoDeviceMark());
  portables.Report({});

  // Shown: the tip at the players' row, moved by -40/-20; the mark is spent.
  shown = true;
  portables.Report({&zen});
  COV_ToolTip* tip = section->GetAnnouncementTip();
  ASSERT_NE(tip, nullptr);
  ASSERT_NE(tip->GetSafeHwnd(), nullptr);
  EXPECT_TRUE(tip->IsWindowVisible());
  EXPECT_EQ(tipText(), L"Portables Ger\u00e4t jetzt verf\u00fcgbar");
  EXPECT_FALSE(section->HasNoDeviceMark());
  RECT row{};
  ASSERT_TRUE(tree.GetView()->GetItemRect(section->GetPortablesNode(), &row));
  ASSERT_TRUE(tree.GetView()->ClientToScreenRect(&row));
  RECT placed{};
  tip->GetWindowRect(&placed);
  // The tooltip sits 2 right of and 18 below its corner.
  EXPECT_NEAR(placed.left, row.left - 40 + 2, 2);
  EXPECT_NEAR(placed.top, row.top - 20 + 18, 2);
  const HWND first = tip->GetSafeHwnd();

  // A second player without the mark: the first tip is left alone.
  portables.Report({&zen, &stick});
  EXPECT_EQ(section->GetAnnouncementTip()->GetSafeHwnd(), first);
  // The mark with no new player (the same ones reported): nothing.
  section->SetNoDeviceMark(true);
  portables.Report({&zen, &stick});
  EXPECT_EQ(section->GetAnnouncementTip()->GetSafeHwnd(), first);
  EXPECT_TRUE(section->HasNoDeviceMark());
  // A new player with the mark: one tip, the new one.
  portables.Report({&zen, &stick, &other});
  ASSERT_NE(section->GetAnnouncementTip(), nullptr);
  const HWND second = section->GetAnnouncementTip()->GetSafeHwnd();
  EXPECT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_FALSE(::IsWindow(first));
  EXPECT_TRUE(section->GetAnnouncementTip()->IsWindowVisible());
  EXPECT_FALSE(section->HasNoDeviceMark());

  // Without the window's answer nothing is announced.
  CNavigatorTreeDeviceToplevelNode::NavigatorShown() = nullptr;
  section->SetNoDeviceMark(true);
  portables.Report({});
  portables.Report({&zen});
  EXPECT_EQ(section->GetAnnouncementTip()->GetSafeHwnd(), second);
  EXPECT_TRUE(section->HasNoDeviceMark());

  // The section takes its tip with it.
  tree.DeleteAllItems();
  section = nullptr;
  EXPECT_FALSE(::IsWindow(second));
  CNavigatorTreeDeviceToplevelNode::NavigatorShown() = savedShown;
}

// "Audio-CD brennen..." of the burn list's menu hands the burn list to the
// playlist burner as an audio CD, without asking for the kind of disc.
TEST_F(DeviceSection, TheBurnListsBurnCommandBurnsTheListAsAnAudioCd) {
  auto* list = new CSetupPlaylist(nullptr, 2951);
  list->AddReference();
  CNavigatorTreeKelmoNode::BurnList() = [list]() -> ISetupPlaylist* { return list; };
  section->BurnListChanged();
  std::vector<std::tuple<CSetupPlaylist*, int, bool>> burns;
  PlaylistBurner before = SetPlaylistBurner(
      [&](CSetupPlaylist& playlist, int kind, bool ask) { burns.emplace_back(&playlist, kind, ask); });
  auto saved = CNavigatorTreeDeviceNodeKontextMenu::TrackMenu();
  CNavigatorTreeDeviceNodeKontextMenu::TrackMenu() = [](COV_Menu*, CWnd*, POINT) -> UINT { return eCmdBurnAudioCd; };
  section->GetBurnListNode()->ShowContextMenu(&tree, POINT{1, 1});
  CNavigatorTreeDeviceNodeKontextMenu::TrackMenu() = saved;
  SetPlaylistBurner(before);
  ASSERT_EQ(burns.size(), 1u);
  EXPECT_EQ(std::get<0>(burns[0]), list);
  EXPECT_EQ(std::get<1>(burns[0]), kBurnSourceAudioCdCommand);
  EXPECT_FALSE(std::get<2>(burns[0]));
  CNavigatorTreeKelmoNode::BurnList() = nullptr;
  section->BurnListChanged();
  list->ReleaseReference();
}

// "Brennliste leeren" empties the burn list, and the node's text follows.
TEST_F(DeviceSection, TheBurnListsClearCommandEmptiesTheList) {
  auto* list = new CSetupPlaylist(nullptr, 2951);
  list->AddReference();
  CNavigatorTreeKelmoNode::BurnList() = [list]() -> ISetupPlaylist* { return list; };
  for (const wchar_t* path : {L"C:\\a.mp3", L"C:\\b.mp3"}) {
    CFileInfo record;
    record.SetPathText(path);
    list->InsertFileAt(-1, record);
  }
  section->BurnListChanged();
  CNavigatorTreeKelmoNode* burn = section->GetBurnListNode();
  ASSERT_EQ(std::wstring(burn->GetText()), L"Brenner (2)");
  auto saved = CNavigatorTreeDeviceNodeKontextMenu::TrackMenu();
  CNavigatorTreeDeviceNodeKontextMenu::TrackMenu() = [](COV_Menu*, CWnd*, POINT) -> UINT { return eCmdClearBurnList; };
  burn->ShowContextMenu(&tree, POINT{1, 1});
  CNavigatorTreeDeviceNodeKontextMenu::TrackMenu() = saved;
  EXPECT_EQ(list->GetCount(), 0);
  EXPECT_EQ(std::wstring(burn->GetText()), L"Brenner");
  CNavigatorTreeKelmoNode::BurnList() = nullptr;
  section->BurnListChanged();
  list->ReleaseReference();
}
