// The portable player node and its folders over a fake player whose storage
// is a host folder with a set capacity: what drops and pastes queue (the
// capacity rule, playlists and their folder names, the iPod), the copies
// the device makes (checked with cmp), the device's events arriving on its
// own thread and applied on the GUI thread only, folder rename and delete,
// safe removal, the menus and the busy animation.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "appgui/ProgressManager.h"
#include "config/CRMCounterTable.h"
#include "config/SettingsLibrary.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "navigation/navigator/DeviceNodes.h"
#include "navigation/navigator/FolderNodes.h"
#include "navigation/navigator/PortableActions.h"
#include "navigation/navigator/tests/FolderPortableDevice.h"
#include "navigation/navigator/tests/NavigatorTestSupport.h"
#include "platform/mfc/AfxOle.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/user/Clipboard.h"
#include "portable/devices/ThreadedPortableManager.h"
#include "skin/controls/Menu.h"

using namespace navtest;
namespace fs = std::filesystem;

namespace {

// A player playlist of the test: entries of a given size.
class TestPlaylist : public ISetupPlaylist {
 public:
  // Each entry gets a record of its own, and the list takes one reference to it with AddRef and
  // gives it back in the destructor. No file has to exist at the path, because the size is set on
  // the record by hand.
  TestPlaylist(const wchar_t* name, std::vector<std::pair<std::wstring, ULONGLONG>> entries) : m_name(name) {
    for (auto& [path, size] : entries) {
      auto* r = new CFileInfo;
      r->AddRef();
      r->SetPathText(path.c_str());
      r->SetFileSize(size);
      m_entries.push_back(r);
    }
  }
  void AddRef() override { ++refs; }
  // The count starts at 1, so whoever receives a new list owns that first reference and ends the
  // list by releasing it. The destructor is private, which keeps a list off the stack and out of a
  // plain delete by its users.
  void Release() override {
    if (--refs == 0) delete this;
  }
  int GetEntryCount() override { return static_cast<int>(m_entries.size()); }
  // An index outside 0 to count - 1 gives null. The pointer comes without an added reference, so
  // it is good for as long as the list lives.
  CFileInfo* GetEntryFileInfo(int i) override { return i >= 0 && i < GetEntryCount() ? m_entries[i] : nullptr; }
  OvOSAL::OvPath GetPath() override { return OvOSAL::OvPath(); }
  OvOSAL::OvString GetName() override { return m_name; }
  std::atomic<int> refs{1};

 private:
  ~TestPlaylist() override {
    for (CFileInfo* r : m_entries) r->Release();
  }
  OvOSAL::OvString m_name;
  std::vector<CFileInfo*> m_entries;
};

// Loads every playlist file as a list with two entries of 100 bytes each,
// titled as the test says.
class TestLoader : public IPlaylistLoader {
 public:
  // The caller gets the list with a count of 1 and has to release it. The title is looked up by
  // the record's mapped path, exactly as MakeFile returned it; the count() check keeps the lookup
  // from adding an empty entry for an unknown path. Without a title the list has an empty name,
  // and the tests then expect the folder to be named after the file.
  ISetupPlaylist* LoadFromItem(const CFileInfo& record) override {
    ++loads;
    const std::wstring path = static_cast<const wchar_t*>(record.GetPath().ToString());
    const std::wstring title = titles.count(path) != 0 ? titles[path] : L"";
    return new TestPlaylist(title.c_str(), {{L"Z:\\a.mp3", 100}, {L"Z:\\b.mp3", 100}});
  }
  std::map<std::wstring, std::wstring> titles;
  // Counts the calls, so a test can tell whether a playlist was read once or again for a second
  // purpose.
  int loads = 0;
};

// Writes the file on the host and returns the mapped path the navigator code works with;
// HostFile(name) remains the way to the same file for host calls such as cmp. The content runs
// through the alphabet, so byte 0 is 'a', byte 25 is 'z' and byte 26 is 'a' again. Two files of
// different length therefore differ in size but share their beginning.
std::wstring MakeFile(const std::string& name, size_t bytes) {
  const std::string path = HostFile(name);
  std::ofstream out(path, std::ios::binary);
  for (size_t i = 0; i < bytes; ++i) out.put(static_cast<char>('a' + i % 26));
  return sonvera::win32::HostToMappedPath(path);
}

// The outcome of both halves of a drag: what the node answered while the offer hovered, with the
// effect it chose, and what the drop itself returned.
struct DropResult {
  HRESULT query;
  DWORD effect;
  HRESULT drop;
};
// Plays a file drag from another program: the paths travel as a CF_HDROP block in an OLE data
// object, first through QueryDrop and then through Drop on the same object.
DropResult DropOn(CNavigatorTreeNode* node, const std::vector<std::wstring>& paths) {
  COleDataSource* offer = new COleDataSource;
  offer->CacheGlobalData(CF_HDROP, sonvera::win32::user::MakeDropFiles(paths));
  DropResult r{};
  r.query = node->QueryDrop(offer->GetInterface(), POINT{1, 1}, 0, r.effect);
  // Drop is called only after QueryDrop agreed, as OLE does it. A refused query also leaves E_FAIL
  // in drop, so a test that must tell the two refusals apart has to look at query as well.
  r.drop = r.query == S_OK ? node->Drop(offer->GetInterface(), POINT{1, 1}) : E_FAIL;
  // The data source is counted as a COM object, so its creator lets go of it with ExternalRelease
  // and not with delete.
  offer->ExternalRelease();
  return r;
}

std::vector<UINT> MenuIds(COV_Menu* popup) {
  std::vector<UINT> out;
  HMENU h = popup->GetSafeHmenu();
  for (int i = 0; i < ::GetMenuItemCount(h); ++i) {
    const UINT id = ::GetMenuItemID(h, i);
    // An id of -1, which GetMenuItemID gives for an entry that opens a submenu, is folded into 0
    // as well. An expected list without zeros therefore shows that the menu has neither separators
    // nor submenus.
    out.push_back(id == static_cast<UINT>(-1) ? 0 : id);  // 0: a separator
  }
  return out;
}

// The result is 0 when the command ran and succeeded; for cmp -s that means both files exist and
// are equal byte for byte.
int Shell(const std::string& command) { return std::system(command.c_str()); }

}  // namespace

// One player on one section of the tree, with the outside world replaced: posted calls wait in gui
// until a test runs them, and messages, menus, timer starts and the playing file go through hooks
// that record or answer. The hooks are static and outlive a test, so SetUp keeps the old ones and
// TearDown puts them back.
class PortableNodes : public NavigatorFixture {
 protected:
  void SetUp() override {
    // The thread calls, the device manager and the playlist loader are process-wide pointers to
    // members of this fixture. They are in place before the section is created, and TearDown sets
    // them to null before the members die.
    SetGuiThreadCalls(&gui);
    SetPortableDeviceManager(&manager);
    SetPlaylistLoader(&loader);
    CNavigatorTreeDeviceToplevelNode::Register();
    RegisterFolderNodes();
    savedMessage = CNavigatorTreeDeviceToplevelNode::UserMessage();
    CNavigatorTreeDeviceToplevelNode::UserMessage() = [this](const wchar_t* t) { messages.push_back(t); };
    savedAsk = CNavigatorTreeDeviceNodeKontextMenu::AskFolderName();
    savedQuestion = CNavigatorTreeNodeFolderPortable::AskQuestion();
    savedTimer = CNavigatorTreePortableNode::AnimationTimer();
    // Only the wish to start or stop is recorded. No real timer runs, so an animation frame
    // advances just when a test draws.
    CNavigatorTreePortableNode::AnimationTimer() = [this](CNavigatorTreePortableNode*, bool start) {
      timerStarts.push_back(start);
    };
    savedPlaying = CNavigatorTreePortableNode::PlayingFile();
    CNavigatorTreePortableNode::PlayingFile() = [this] { return playing; };
    savedTracker = CNavigatorTreeDeviceNodeKontextMenu::TrackMenu();
    // The ids are read while the popup still exists. The answer 0 stands for a menu closed without
    // a choice, so no command runs.
    CNavigatorTreeDeviceNodeKontextMenu::TrackMenu() = [this](COV_Menu* popup, CWnd*, POINT) {
      menu = MenuIds(popup);
      return 0u;
    };
    g_regPORTABLE_ENCODER_UseEncoder = 0;
    NavigatorFixture::SetUp();
    section = new CNavigatorTreeDeviceToplevelNode(&tree);
    ASSERT_TRUE(tree.AddSection(CNavigatorTree::eSectionDevices, section));
    tree.ExpandNode(section, true);
    // The folder carries the test's name, so tests do not see each other's files, and it is
    // emptied first because an earlier run may have left some behind.
    storage = fs::path(HostFile("player-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())));
    fs::remove_all(storage);
    device = std::make_unique<FolderPortableDevice>(storage, L"WPD: Walkman", L"usb\\vid_054c&pid_0001",
                                                    CPortableIdentity{0x054c, 1, 7});
    fs::create_directories(storage / "Musik");
    // Reporting the device is what makes its node. The search below passes no device pointer, so
    // the node is found by the identity alone, which must be the same three numbers the device was
    // built with.
    manager.Report({device.get()});
    player = section->FindPortableNode(nullptr, CPortableIdentity{0x054c, 1, 7});
    ASSERT_NE(player, nullptr);
  }
  // The order matters. The device finishes first, so that it posts nothing more; its posted events
  // then run while the nodes still exist; the base class takes the tree down; and the device goes
  // last, after everything that may point to it. The check for null covers a SetUp that stopped
  // before the device was made.
  void TearDown() override {
    if (device) device->WaitIdle();
    gui.RunPosted();
    NavigatorFixture::TearDown();
    CNavigatorTreeDeviceToplevelNode::UserMessage() = savedMessage;
    CNavigatorTreeDeviceNodeKontextMenu::AskFolderName() = savedAsk;
    CNavigatorTreeNodeFolderPortable::AskQuestion() = savedQuestion;
    CNavigatorTreePortableNode::AnimationTimer() = savedTimer;
    CNavigatorTreePortableNode::PlayingFile() = savedPlaying;
    CNavigatorTreeDeviceNodeKontextMenu::TrackMenu() = savedTracker;
    SetPlaylistLoader(nullptr);
    SetPortableDeviceManager(nullptr);
    SetGuiThreadCalls(nullptr);
    device.reset();
  }
  // The device's storage holds `used` bytes; the capacity leaves `free`.
  void SetFree(ULONGLONG free) { device->capacity = device->UsedBytes() + free; }
  // Lets the device finish and applies its events on this thread.
  void Settle() {
    // Waiting comes first, because running the posted calls earlier would miss events the device
    // has yet to post. A failed ASSERT leaves just this helper, and the calling test goes on.
    ASSERT_TRUE(device->WaitIdle());
    gui.RunPosted();
  }
  // A folder node of the player, as the list's browsing makes it.
  CNavigatorTreeNodeFolderPortable* FolderNode(const wchar_t* name) {
    // This adds the node to the tree only; it makes no folder in the storage, so a test that needs
    // one there creates it itself. The node is then found again by its text among the player's
    // direct children, and null comes back if none has that text.
    section->FolderAdded(L"\\", name, 0, player);
    for (COV_OVTLCViewItem* c = tree.GetChildItem(player); c != nullptr; c = tree.GetNextSiblingItem(c))
      if (c->GetText() == name) return dynamic_cast<CNavigatorTreeNodeFolderPortable*>(c);
    return nullptr;
  }
  // Direct children only, in the order the tree holds them. A test for which that order does not
  // matter searches or sorts the result.
  std::vector<std::wstring> ChildTexts(CNavigatorTreeNode* node) {
    std::vector<std::wstring> out;
    for (COV_OVTLCViewItem* c = tree.GetChildItem(node); c != nullptr; c = tree.GetNextSiblingItem(c))
      out.push_back(static_cast<LPCWSTR>(c->GetText()));
    return out;
  }
  int Count(const std::vector<CPortableDeviceAction::EKind>& kinds, CPortableDeviceAction::EKind kind) {
    return static_cast<int>(std::count(kinds.begin(), kinds.end(), kind));
  }

  // Holds what the device's thread posts for the GUI thread. Nothing in it takes effect before
  // RunPosted, which lets a test look at the state in between.
  PostedCalls gui;
  FolderPortableManager manager;
  TestLoader loader;
  CNavigatorTreeDeviceToplevelNode* section = nullptr;
  CNavigatorTreePortableNode* player = nullptr;
  fs::path storage;
  std::unique_ptr<FolderPortableDevice> device;
  std::vector<std::wstring> messages;
  std::vector<bool> timerStarts;
  std::vector<UINT> menu;
  // The path on the device that the PlayingFile hook reports; empty until a test sets it.
  CString playing;
  std::function<void(const wchar_t*)> savedMessage;
  CNavigatorTreeDeviceNodeKontextMenu::FolderNameAsker savedAsk;
  std::function<bool(const wchar_t*)> savedQuestion;
  CNavigatorTreePortableNode::TickTimer savedTimer;
  std::function<CString()> savedPlaying;
  CNavigatorTreeDeviceNodeKontextMenu::MenuTracker savedTracker;
};

TEST_F(PortableNodes, ADropThatNeedsExactlyTheFreeSpaceIsRefused) {
  const std::wstring song = MakeFile("eins.mp3", 300);
  const std::wstring other = MakeFile("zwei.mp3", 200);
  // 300 + 200 bytes are exactly the 500 free ones. The rule wants the sum to be smaller than the
  // free space, so 500 of 500 is refused and 500 of 501 is accepted.
  SetFree(500);
  DropResult r = DropOn(player, {song, other});
  // The query agrees although the space is short: the room is judged at the drop, not while the
  // files hover.
  EXPECT_EQ(r.query, S_OK);
  EXPECT_EQ(r.effect, static_cast<DWORD>(DROPEFFECT_COPY));
  EXPECT_EQ(r.drop, E_FAIL);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], L"Es ist nicht genügend Platz auf dem Gerät, um alle Dateien zu kopieren.");
  // The files are judged as one sum. Neither is queued, although each would fit alone.
  EXPECT_TRUE(device->Kinds().empty());

  // One byte more and both files go to the device's root, as they are.
  SetFree(501);
  r = DropOn(player, {song, other});
  EXPECT_EQ(r.drop, S_OK);  // the real outcome: something was queued
  Settle();
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_EQ(Shell("cmp -s '" + HostFile("eins.mp3") + "' '" + (storage / "eins.mp3").string() + "'"), 0);
  EXPECT_EQ(Shell("cmp -s '" + HostFile("zwei.mp3") + "' '" + (storage / "zwei.mp3").string() + "'"), 0);
}

TEST_F(PortableNodes, FilesThatAreNoMediaAreRefusedAndNothingIsAsked) {
  const std::wstring text = MakeFile("notiz.xyz", 10);
  DropResult r = DropOn(player, {text});
  EXPECT_EQ(r.query, E_FAIL);
  EXPECT_EQ(r.effect, 0u);
  // QueryDrop already refuses by the kind of file, so Drop is not reached and the device is not
  // asked about its space.
  EXPECT_EQ(device->capacityQueries.load(), 0);
}

TEST_F(PortableNodes, ADeviceThatNeverTellsItsCapacityIsAskedABoundedNumberOfTimes) {
  device->reportsCapacity = false;
  const std::wstring song = MakeFile("drei.mp3", 10);
  // The drop runs on the calling thread, which is the GUI thread in the program. The time limit
  // makes sure that a silent device cannot hold it up for long.
  const auto start = std::chrono::steady_clock::now();
  DropResult r = DropOn(player, {song});
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.drop, E_FAIL);
  // The count must match exactly: fewer calls would mean giving up early, more that the bound is
  // not kept.
  EXPECT_EQ(device->capacityQueries.load(), CNavigatorTreePortableNode::kCapacityPolls);
  EXPECT_LT(took, std::chrono::seconds(3));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], L"Es ist nicht genügend Platz auf dem Gerät, um alle Dateien zu kopieren.");
  EXPECT_TRUE(device->Kinds().empty());

  // A device whose capacity query fails outright is asked as often.
  device->capacityQueries = 0;
  // The counter adds up over drops and was therefore set back to 0. A failing query counts as one
  // of the polls and does not end them.
  device->capacityQueryWorks = false;
  EXPECT_EQ(DropOn(player, {song}).drop, E_FAIL);
  EXPECT_EQ(device->capacityQueries.load(), CNavigatorTreePortableNode::kCapacityPolls);
}

TEST_F(PortableNodes, TwoPlaylistFilesMakeTwoFoldersNamedAfterTheFilesAndCountTwice) {
  const std::wstring first = MakeFile("Party.m3u", 20);
  const std::wstring second = MakeFile("Ruhig.m3u", 20);
  SetFree(1000);
  // The counter is global and keeps what other tests added, so only the difference is compared.
  const int before = g_crmDRAG_DROP_Drop_Playlist_to_Portable.GetValue();
  DropResult r = DropOn(player, {first, second});
  EXPECT_EQ(r.query, S_OK);
  EXPECT_EQ(r.drop, S_OK);
  EXPECT_EQ(g_crmDRAG_DROP_Drop_Playlist_to_Portable.GetValue() - before, 2);
  // One load for each file: the list read for the space check is also the one that is transferred.
  EXPECT_EQ(loader.loads, 2);
  Settle();
  // No copy of the playlist files themselves: a folder and a transfer each.
  EXPECT_EQ(device->Log(), (std::vector<std::wstring>{L"mkdir \\ Party.m3u", L"playlist -> \\Party.m3u\\",
                                                      L"mkdir \\ Ruhig.m3u", L"playlist -> \\Ruhig.m3u\\"}));
  EXPECT_TRUE(fs::is_directory(storage / "Party.m3u"));
  EXPECT_TRUE(fs::is_directory(storage / "Ruhig.m3u"));
  // The created folders appear below the player.
  const std::vector<std::wstring> children = ChildTexts(player);
  EXPECT_NE(std::find(children.begin(), children.end(), L"Party.m3u"), children.end());
  EXPECT_NE(std::find(children.begin(), children.end(), L"Ruhig.m3u"), children.end());

  // The playlists' entries count: 2 x 200 bytes do not fit into 399.
  messages.clear();
  // Each list has two entries of 100 bytes, which makes 400 for both. The 20 bytes of each list
  // file alone would have fitted easily.
  SetFree(399);
  EXPECT_EQ(DropOn(player, {first, second}).drop, E_FAIL);
  ASSERT_EQ(messages.size(), 1u);
}

TEST_F(PortableNodes, PlaylistTitlesBecomeOneFolderNameOrNone) {
  CNavigatorTreeNodeFolderPortable* musik = FolderNode(L"Musik");
  ASSERT_NE(musik, nullptr);
  const std::wstring song = MakeFile("vier.mp3", 10);
  const std::wstring evil = MakeFile("evil.m3u", 10);
  const std::wstring dots = MakeFile("dots.m3u", 10);
  // Without its separators this title is "....ausserhalbx": the two pairs of dots join, and the x
  // follows directly. What is left is a single name that cannot lead out of the folder.
  loader.titles[evil] = L"..\\..\\ausserhalb/x";
  // There is no separator to take away here, and the remaining name would mean the parent folder,
  // so the playlist is skipped.
  loader.titles[dots] = L"..";
  SetFree(10000);
  DropResult r = DropOn(musik, {song, evil, dots});
  // One skipped playlist does not fail the drop, since the song and the other list were queued.
  EXPECT_EQ(r.drop, S_OK);
  Settle();
  const std::vector<std::wstring> log = device->Log();
  // The title ".." makes no folder; the other loses its separators.
  EXPECT_EQ(log, (std::vector<std::wstring>{L"copy " + song + L" -> \\Musik", L"mkdir \\Musik ....ausserhalbx",
                                            L"playlist -> \\Musik\\....ausserhalbx\\"}));
  EXPECT_TRUE(fs::is_directory(storage / "Musik" / "....ausserhalbx"));
  // This is where the raw title would have led: from Musik, the first ".." goes to the storage and
  // the second to the folder around it.
  EXPECT_FALSE(fs::exists(storage.parent_path() / "ausserhalb"));
  // A folder drop without any audio file is refused.
  EXPECT_EQ(DropOn(musik, {evil}).drop, E_FAIL);
}

TEST_F(PortableNodes, AnIPodTakesTheFilesButNoPlaylists) {
  auto ipod = std::make_unique<FolderPortableDevice>(storage.string() + "-ipod", L"POD: iPod", L"usb\\apple_ipod_5",
                                                     CPortableIdentity{0x05ac, 2, 3});
  // A report names all connected devices, not just the new one. Leaving the first player out would
  // remove its node.
  manager.Report({device.get(), ipod.get()});
  CNavigatorTreePortableNode* node = section->FindPortableNode(nullptr, CPortableIdentity{0x05ac, 2, 3});
  ASSERT_NE(node, nullptr);
  ipod->capacity = ipod->UsedBytes() + 1000;
  const std::wstring song = MakeFile("fuenf.mp3", 10);
  const std::wstring list = MakeFile("Liste.m3u", 10);
  DropResult r = DropOn(node, {song, list});
  EXPECT_EQ(r.drop, S_OK);
  // Settle waits for the fixture's own device only, so this one is waited for directly.
  ASSERT_TRUE(ipod->WaitIdle());
  gui.RunPosted();
  EXPECT_EQ(messages, (std::vector<std::wstring>{L"Das Übertragen von Playlisten auf einen iPod wird nicht unterstützt!"}));
  // The song is copied although the playlist beside it was turned down. The mixed drop counts as a
  // success, and the user hears about the playlist once.
  EXPECT_EQ(ipod->Log(), (std::vector<std::wstring>{L"copy " + song + L" -> \\"}));
  // The node has to go before the device does: ipod is a local object and ends with this test.
  manager.Report({device.get()});
}

TEST_F(PortableNodes, FilesFromACdNeedThePreparationStepWhichThisProgramHasNot) {
  SetFree(100000);
  CFileInfoArray records;
  auto* track = new CFileInfo;
  track->AddRef();
  track->SetPathText(L"D:\\Track01.cda");
  // The type marks the record as a CD track, whose data cannot be copied as a plain file.
  track->SetFileType(CFileInfo::eTypeCDTrack);
  records.Add(track);
  // The array keeps the record alive from here on; this gives up only the reference the test took
  // for itself.
  track->Release();
  // No step is set, so the copy stops with one message and queues nothing.
  EXPECT_FALSE(player->CopyToDevice(records, L"\\", false));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find(L"Umwandlung"), std::wstring::npos);
  EXPECT_TRUE(device->Kinds().empty());

  // With a step the prepared files are the ones copied.
  const std::wstring prepared = MakeFile("track01.mp3", 10);
  // The hook refers to a local variable and is static, so it must be taken out again before the
  // test ends. Only EXPECT checks stand in between, and these do not leave the test early.
  CNavigatorTreePortableNode::Preparation() = [&](CFileInfoArray&, CFileInfoArray& out) {
    auto* r = new CFileInfo;
    r->AddRef();
    r->SetPathText(prepared.c_str());
    out.Add(r);
    r->Release();
    return true;
  };
  EXPECT_TRUE(player->CopyToDevice(records, L"\\", false));
  CNavigatorTreePortableNode::Preparation() = nullptr;
  Settle();
  EXPECT_EQ(device->Log(), (std::vector<std::wstring>{L"copy " + prepared + L" -> \\"}));
}

TEST_F(PortableNodes, DeviceEventsOfTheDevicesThreadAreAppliedOnTheGuiThreadOnly) {
  const std::wstring song = MakeFile("sechs.mp3", 10);
  SetFree(1000);
  ASSERT_EQ(DropOn(player, {song}).drop, S_OK);
  // Settle is split in two here. After the wait the device has posted its events, but none has
  // been run, and the checks that follow look at exactly this moment.
  ASSERT_TRUE(device->WaitIdle());
  EXPECT_NE(device->eventThread, std::this_thread::get_id());
  // Nothing of the node changed on the device's thread.
  EXPECT_FALSE(player->IsBusy());
  EXPECT_TRUE(timerStarts.empty());
  EXPECT_GT(gui.Waiting(), 0u);
  // Here, in order: busy, a progress entry, its end, not busy.
  size_t entries = CProgressManager::GetInstance()->GetCount();
  gui.RunPosted();
  // One start and one stop, in that order, so the animation does not go on after the copy has
  // ended.
  EXPECT_EQ(timerStarts, (std::vector<bool>{true, false}));
  EXPECT_FALSE(player->IsBusy());
  EXPECT_EQ(player->GetProgressElement(), nullptr);
  EXPECT_EQ(CProgressManager::GetInstance()->GetCount(), entries);
}

TEST_F(PortableNodes, ProgressRegistersAnEntryAndTheAbortCancelsTheDevice) {
  const size_t before = CProgressManager::GetInstance()->GetCount();
  // The node's handlers are called directly, without a device action, so each step can be checked
  // at once. The value 3 makes the progress entry here and 2 moves it.
  player->OnProgress(0.0, 3);
  EXPECT_TRUE(player->IsProgressShown());
  ASSERT_NE(player->GetProgressElement(), nullptr);
  EXPECT_EQ(CProgressManager::GetInstance()->GetCount(), before + 1);
  player->OnProgress(0.5, 2);
  auto* element = static_cast<CProgressManager::CProgressElement*>(player->GetProgressElement());
  // The device reports a fraction and the display shows percent: 0.5 becomes 50.
  EXPECT_FLOAT_EQ(element->GetPercent(), 50.0f);
  player->OnStatusText(L"Kopiere sechs.mp3");
  EXPECT_EQ(std::wstring(element->GetText()), L"Kopiere sechs.mp3");
  // Combinations the rule does not name change nothing.
  player->OnProgress(0.7, 0);
  // Had the call with 0 been taken, this would now read 70.
  EXPECT_FLOAT_EQ(element->GetPercent(), 50.0f);
  // The display's abort reaches the device through the node.
  CProgressManager::GetInstance()->AbortCurrent();
  // The entry is gone after this, so the element pointer from above must not be used any more.
  gui.RunPosted();
  EXPECT_EQ(device->cancels.load(), 1);
  EXPECT_EQ(player->GetProgressElement(), nullptr);
  EXPECT_EQ(CProgressManager::GetInstance()->GetCount(), before);
}

TEST_F(PortableNodes, ANodeThatWentIsNotReachedByItsDevicesLateEvents) {
  const std::wstring list = MakeFile("Spaet.m3u", 10);
  SetFree(1000);
  // The device keeps the folder action back, so the drop returns while its listener is still
  // waiting for an answer.
  device->holdActions = true;
  ASSERT_EQ(DropOn(player, {list}).drop, S_OK);
  EXPECT_EQ(device->ListenerCount(), 1u);
  // The player is unplugged: its node goes, with its device listener.
  manager.Report({});
  // The last player takes the group node above it along. From here on the player member points to
  // a deleted node and must not be touched.
  EXPECT_EQ(section->GetPortablesNode(), nullptr);
  EXPECT_EQ(device->ListenerCount(), 0u);
  // The held folder action still tells its listener, from the device's thread.
  device->ReleaseHeld();
  ASSERT_TRUE(device->WaitIdle());
  gui.RunPosted();
  // Unplugging does not cancel the fake device's action, so the folder is really made, and the
  // listener really gets a late call.
  EXPECT_TRUE(fs::is_directory(storage / "Spaet.m3u"));
  // One reference remains, so neither the removed node nor the finished action still holds the
  // device.
  EXPECT_EQ(device->refs.load(), 1);
}

TEST_F(PortableNodes, AFailedPlaylistFolderCancelsTheDevicesPendingActions) {
  const std::wstring list = MakeFile("Kaputt.m3u", 10);
  SetFree(1000);
  device->failDirectories = true;
  // The drop reports success because the action was queued. The failure is known only when the
  // device runs it, and it reaches the node through the posted calls in Settle.
  ASSERT_EQ(DropOn(player, {list}).drop, S_OK);
  Settle();
  // A transfer into a folder that was not made would have no target, so the node cancels what is
  // still pending, once.
  EXPECT_EQ(device->cancels.load(), 1);
}

TEST_F(PortableNodes, SafeRemovalNamesTheModelAndTellsWhatHappened) {
  player->OnSafelyRemove();
  ASSERT_EQ(manager.removed.size(), 1u);
  EXPECT_EQ(manager.removed[0], device.get());
  // The manager now refuses, but it is still asked, which is why its list grows to two entries by
  // the end.
  manager.removable = false;
  player->OnSafelyRemove();
  // A device counts as busy here by its own progress, though the node has seen no busy event.
  device->progress = 0.5;
  player->OnSafelyRemove();
  ASSERT_EQ(messages.size(), 3u);
  // The device is called "WPD: Walkman"; the message leaves out the part up to the colon.
  EXPECT_EQ(messages[0], L"Das Gerät Walkman kann jetzt entfernt werden.");
  // rfind with position 0 can match only at the very start, so this checks how the message begins
  // and leaves the rest open.
  EXPECT_EQ(messages[1].rfind(L"Das Gerät Walkman konnte nicht entfernt werden!", 0), 0u);
  EXPECT_EQ(messages[2], L"Das Gerät Walkman ist beschäftigt und kann nicht entfernt werden!");
  // A busy device is not asked to go.
  EXPECT_EQ(manager.removed.size(), 2u);
}

TEST_F(PortableNodes, ThePlayersMenuKeepsSettingsAndRemovalAndAFolderFourEntries) {
  player->ShowContextMenu(&tree, POINT{1, 1});
  EXPECT_EQ(menu, (std::vector<UINT>{eCmdSettings, eCmdSafelyRemove}));
  CNavigatorTreeNodeFolderPortable* musik = FolderNode(L"Musik");
  ASSERT_NE(musik, nullptr);
  // Cleared so that a menu that fails to appear cannot pass with the player's entries still in the
  // list.
  menu.clear();
  musik->ShowContextMenu(&tree, POINT{1, 1});
  EXPECT_EQ(menu, (std::vector<UINT>{eCmdNewFolder, eCmdPaste, eCmdRename, eCmdDelete}));
  CString key;
  player->GetStateKey(key);
  EXPECT_EQ(std::wstring(key), L"Portable");
  EXPECT_TRUE(player->HasIndependentExpander());
  EXPECT_TRUE(musik->HasIndependentExpander());
  EXPECT_EQ(musik->GetTabPageNode(), ETabPageNode::eFolderPortable);
}

TEST_F(PortableNodes, RenamingAFolderKeepsTheNameOneFolderName) {
  CNavigatorTreeNodeFolderPortable* musik = FolderNode(L"Musik");
  ASSERT_NE(musik, nullptr);
  struct Case {
    const wchar_t* typed;
    bool renamed;
    const char* onDevice;
  };
  // ".." is refused as a dot name, "\/" is empty once its separators are gone, and "Musik" changes
  // nothing. "Neu/er\Name" becomes "NeuerName". The successful case has to stay last, because the
  // others expect the folder still to be called Musik.
  const Case cases[] = {{L"..", false, "Musik"}, {L"\\/", false, "Musik"}, {L"Musik", false, "Musik"},
                        {L"Neu/er\\Name", true, "NeuerName"}};
  for (const Case& c : cases) {
    CNavigatorTreeDeviceNodeKontextMenu::AskFolderName() = [&](CString& name) {
      // The question opens with the folder's current name as its preset.
      EXPECT_EQ(std::wstring(name), std::wstring(static_cast<LPCWSTR>(musik->GetText())));
      name = c.typed;
      return true;
    };
    EXPECT_EQ(musik->RenameFolder(), c.renamed) << static_cast<LPCWSTR>(CString(c.typed));
    Settle();
    EXPECT_TRUE(fs::is_directory(storage / c.onDevice)) << c.onDevice;
  }
  // The node's text is read after Settle, when the device has carried out the rename and its event
  // has been applied.
  EXPECT_EQ(std::wstring(musik->GetText()), L"NeuerName");
  EXPECT_FALSE(fs::exists(storage / "Musik"));
}

TEST_F(PortableNodes, DeletingAFolderAsksFirstAndNotWhileAFileInItPlays) {
  fs::create_directories(storage / "Alt");
  CNavigatorTreeNodeFolderPortable* alt = FolderNode(L"Alt");
  ASSERT_NE(alt, nullptr);
  std::vector<std::wstring> questions;
  bool answer = false;
  CNavigatorTreeNodeFolderPortable::AskQuestion() = [&](const wchar_t* text) {
    questions.push_back(text);
    return answer;
  };
  // A path on the device. The folder of the file is compared with the node's folder, and the
  // message names the file without its folder.
  playing = L"\\Alt\\lied.mp3";
  EXPECT_FALSE(alt->DeleteFolder());
  EXPECT_EQ(messages, (std::vector<std::wstring>{L"Löschen der Datei lied.mp3 während der Wiedergabe nicht möglich!"}));
  // Playback is checked before the question, so the user is not asked about something that cannot
  // be done.
  EXPECT_TRUE(questions.empty());
  // "\Altes\lied.mp3" begins with "\Alt" but not with "\Alt\". The comparison therefore has to
  // include the separator, or this folder would wrongly count as playing.
  playing = L"\\Altes\\lied.mp3";  // another folder that merely starts alike
  // False again, but for another reason: the question was asked and the answer was no.
  EXPECT_FALSE(alt->DeleteFolder());
  EXPECT_EQ(questions, (std::vector<std::wstring>{L"Wollen Sie den Ordner Alt wirklich löschen?"}));
  Settle();
  EXPECT_TRUE(fs::is_directory(storage / "Alt"));
  // Yes, through the tree's Delete key: the folder and its node go.
  answer = true;
  EXPECT_TRUE(alt->Delete(&tree, false));
  Settle();
  EXPECT_FALSE(fs::exists(storage / "Alt"));
  const std::vector<std::wstring> children = ChildTexts(player);
  EXPECT_EQ(std::find(children.begin(), children.end(), L"Alt"), children.end());
}

TEST_F(PortableNodes, ANewFolderOnTheDeviceLosesSeparatorsAndDotNamesMakeNone) {
  struct Case {
    const wchar_t* typed;
    const char* made;
  };
  // A null in made stands for a refused name: ".." is a dot name, and "/" is empty without its
  // separator.
  const Case cases[] = {{L"Hörbücher", "Hörbücher"}, {L"a/b\\c", "abc"}, {L"..", nullptr}, {L"/", nullptr}};
  for (const Case& c : cases) {
    CNavigatorTreeDeviceNodeKontextMenu::AskFolderName() = [&](CString& name) {
      name = c.typed;
      return true;
    };
    // Compared around each call, so a reference taken for the action must be given back for
    // refused names as well as for folders that were made.
    const int refs = device->refs.load();
    player->OnNewFolder();
    Settle();
    EXPECT_EQ(device->refs.load(), refs);  // the node's own reference only
    if (c.made != nullptr) { EXPECT_TRUE(fs::is_directory(storage / c.made)) << c.made; }
  }
  size_t folders = 0;
  for (const auto& e : fs::directory_iterator(storage)) folders += e.is_directory() ? 1 : 0;
  // Musik comes from SetUp. The exact count also covers the refused names, for which the loop
  // checks no folder.
  EXPECT_EQ(folders, 3u);  // Musik, Hörbücher, abc
  // The made folders stand below the player, nothing for the refused names.
  std::vector<std::wstring> children = ChildTexts(player);
  std::sort(children.begin(), children.end());
  // Sorting goes by character code, which puts the capital H before the small a. Musik is missing
  // because it exists in the storage only; no node was made for it.
  EXPECT_EQ(children, (std::vector<std::wstring>{L"Hörbücher", L"abc"}));
}

TEST_F(PortableNodes, TheBusyAnimationCyclesAllButTheLastImage) {
  std::vector<int> asked;
  // A copy of both functions, taken before they are replaced, so the last line can put them back.
  auto saved = CNavigatorTreePortableNode::AnimationIcons();
  CNavigatorTreePortableNode::AnimationIcons().count = [] { return 4; };
  CNavigatorTreePortableNode::AnimationIcons().icon = [&](int index) -> HICON {
    asked.push_back(index);
    // A shared system icon must not be destroyed, so every call hands out a copy of its own.
    return ::CopyIcon(::LoadIconW(nullptr, IDI_APPLICATION));
  };
  HDC dc = ::CreateCompatibleDC(nullptr);
  RECT row{10, 20, 200, 36}, icon{};
  // Not busy: the counter moves, nothing is drawn.
  EXPECT_FALSE(player->DrawStateIcon(dc, row, icon));
  player->OnBusyStarted();
  std::vector<uint16_t> frames;
  for (int i = 0; i < 5; ++i) {
    // Emptied each time, so the sizes checked below come from this call and not from the one
    // before.
    icon = RECT{};
    EXPECT_TRUE(player->DrawStateIcon(dc, row, icon));
    EXPECT_EQ(icon.left, 10);
    EXPECT_EQ(icon.right - icon.left, 16);
    EXPECT_EQ(icon.bottom - icon.top, 16);
    frames.push_back(player->GetAnimationFrame());
  }
  // With 4 images the index runs over 0, 1 and 2. Six requests are one from the idle call before
  // the loop and five from the loop, so the idle call took index 0 and the loop began at 1.
  EXPECT_EQ(asked, (std::vector<int>{0, 1, 2, 0, 1, 2}));
  player->OnBusyEnded();
  EXPECT_FALSE(player->DrawStateIcon(dc, row, icon));
  ::DeleteDC(dc);
  CNavigatorTreePortableNode::AnimationIcons() = saved;
}

TEST_F(PortableNodes, ADriveLetterGivesTheDriveRoot) {
  CString root;
  EXPECT_FALSE(player->GetDriveRoot(root));
  // Drive numbers count from 0 for A, so 5 is F. Before this the device has no drive letter and
  // the call fails.
  device->drive = 5;
  ASSERT_TRUE(player->GetDriveRoot(root));
  EXPECT_EQ(std::wstring(root), L"F:\\");
}

TEST_F(PortableNodes, ARecordedMtpPlaylistMarksItsFirstAndLastEntry) {
  const std::wstring list = MakeFile("Mtp.m3u", 10);
  // With true the entries go out one by one, with marks on the first and the last; with false this
  // device gets the list file itself as a copy. The third call adds nothing to the log, since an
  // mp3 is no playlist.
  player->OnRecordPlaylist(list.c_str(), L"\\Listen", true);
  player->OnRecordPlaylist(list.c_str(), L"\\Listen", false);
  player->OnRecordPlaylist(MakeFile("kein.mp3", 1).c_str(), L"\\Listen", true);  // no playlist file
  Settle();
  EXPECT_EQ(device->Log(), (std::vector<std::wstring>{L"mtp Z:\\a.mp3 start", L"mtp Z:\\b.mp3 last",
                                                      L"copy " + list + L" -> \\Listen"}));
}

// Reads a playlist file's entries as the lines that are no comment: each
// names a file by its path.
class M3ULoader : public IPlaylistLoader {
 public:
  // Null comes back when the path has no existing file on the host. The entries have size 0 and
  // the title is fixed, as the test that uses this loader checks names and contents only.
  ISetupPlaylist* LoadFromItem(const CFileInfo& record) override {
    std::string host;
    if (!sonvera::win32::MapToHostPath(static_cast<const wchar_t*>(record.GetPath().ToString()),
                                       sonvera::win32::MapPurpose::Existing, host))
      return nullptr;
    std::ifstream in(host);
    std::vector<std::pair<std::wstring, ULONGLONG>> entries;
    for (std::string line; std::getline(in, line);) {
      // The test writes its list with CR LF, and getline takes away only the LF. A CR left at the
      // end would become part of the path.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty() && line[0] != '#') entries.emplace_back(sonvera::win32::Utf8ToWide(line), 0);
    }
    return new TestPlaylist(L"Sommer", entries);
  }
};

// A playlist sent to a player without a playlist recorder: its entries
// land on the manager's folder player through the mass-storage plug-in as
// files numbered in their play order, byte for byte, and nothing else is
// copied (not the list file itself).
TEST_F(PortableNodes, APlaylistWithoutRecorderLandsOnThePlayerAsFilesNumberedInPlayOrder) {
  const fs::path root = fs::path(HostFile("folder-player"));
  fs::remove_all(root);
  fs::create_directories(root / "Musik");
  const fs::path settings = fs::path(sonvera::win32::HostConfigDir()) / "IOvPU_MassStorage.ini";
  fs::create_directories(settings.parent_path());
  // The settings name the player's folder and must be on disk before the scan. The stream is a
  // temporary, so the file is closed at the end of this statement.
  std::ofstream(settings) << "[Folders]\nTestplayer=" << root.string() << "\n";
  // Removes the settings even when an ASSERT leaves the test early, so that later scans do not
  // find this folder player. It is declared before the manager and therefore destroyed after it.
  struct Forget {
    fs::path settings;
    ~Forget() { fs::remove(settings); }
  } forget{settings};
  // Three songs of different sizes, listed in an order their names do not
  // have.
  const std::vector<std::string> songs = {"zebra.mp3", "apfel.mp3", "mitte.mp3"};
  std::string listText = "#EXTM3U\r\n";
  // The sizes are 3000, 3700 and 4400 bytes, so songs swapped under each other's numbers would
  // show in the comparison at the end.
  for (size_t i = 0; i < songs.size(); ++i) listText += sonvera::win32::WideToUtf8(MakeFile(songs[i], 3000 + 700 * i)) + "\r\n";
  const std::string listHost = HostFile("Sommer.m3u");
  std::ofstream(listHost, std::ios::binary) << listText;
  M3ULoader m3u;
  SetPlaylistLoader(&m3u);

  // This manager hides the fixture's member of the same name for the rest of the test. It loads
  // the real plug-ins and works with threads of its own.
  portable::CThreadedPortableManager manager;
  manager.SetPluginFolder(sonvera::win32::HostToMappedPath(PORTABLE_PROGRAM_DIR));
  ASSERT_TRUE(manager.ScanForDevices());
  portable::CRCPtr<portable::IPortable> folderPlayer;
  // At most 2000 rounds with a pause of 5 ms, so about ten seconds. The posted calls must run
  // inside the loop, because the search may need them to go on.
  for (int i = 0; i < 2000 && !folderPlayer; ++i) {
    gui.RunPosted();
    std::vector<portable::CRCPtr<portable::IPortable>> found;
    manager.GetDeviceEnum(found);
    if (found.size() == 1) folderPlayer = found[0];
    else std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(folderPlayer) << "the folder player was not found";
  // A plain pointer; folderPlayer holds the reference that keeps it valid until it is set back to
  // null below.
  device->managersDevice = folderPlayer.Get();

  player->OnRecordPlaylist(sonvera::win32::HostToMappedPath(listHost).c_str(), L"\\Musik", false);
  const std::vector<std::string> expected = {"01_zebra.mp3", "02_apfel.mp3", "03_mitte.mp3"};
  // A directory is listed in no fixed order, so the names are sorted. The number in front makes
  // the sorted order the play order.
  auto names = [&] {
    std::vector<std::string> n;
    for (auto& e : fs::directory_iterator(root / "Musik")) n.push_back(e.path().filename().string());
    std::sort(n.begin(), n.end());
    return n;
  };
  for (int i = 0; i < 2000 && names() != expected; ++i) {
    gui.RunPosted();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(names(), expected);
  auto bytes = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  for (size_t i = 0; i < songs.size(); ++i)
    EXPECT_EQ(bytes(root / "Musik" / expected[i]), bytes(HostFile(songs[i]))) << expected[i];
  // The whole transfer went through the manager's device, so the fixture's own device has nothing
  // in its log, not even a copy of the list file.
  EXPECT_TRUE(device->Log().empty()) << "the navigator's own device queued something";
  device->managersDevice = nullptr;
  // m3u is a local object, so the global pointer goes back to the fixture's loader before it ends.
  SetPlaylistLoader(&loader);
}
