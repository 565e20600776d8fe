// The portable page in the tab container, opened from a player node of a
// headless navigator over a fake player whose storage is a host folder:
// the list against find, the status text (no duration, the free space),
// the buttons without a device, a folder that is shown already not read
// again, the history entries, and the main window's removal notices by
// drive and by device id, and the list's settings section (read back with
// python3's configparser).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "appgui/BrowseHistoryList.h"
#include "config/CRMCounterTable.h"
#include "navigation/navigator/DeviceNodes.h"
#include "navigation/navigator/FolderNodes.h"
#include "navigation/navigator/tests/FolderPortableDevice.h"
#include "navigation/navigator/tests/NavigatorTestSupport.h"
#include "navigation/tabs/TabContainer.h"
#include "navigation/tabs/TabViewPortable.h"
#include "navigation/tabs/WebLinkList.h"
#include "online/WebLink.h"
#include "recording/RegionMetaInfoList.h"
#include "webradio/streams/WebRadioMetaInfoList.h"
#include "config/SettingsLibrary.h"
#include "media/FileInfoArray.h"
#include "platform/mfc/AfxOle.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/system/Environment.h"
#include "platform/win32/user/Clipboard.h"
#include "media/PlaylistSource.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/Text.h"
#include "views/tests/FilesListTestSupport.h"
#include "appgui/JorvoOVTLCView.h"
#include "appgui/PlaylistEntry.h"
#include "views/lists/ExplorerListbox.h"
#include "views/lists/FilesListboxController.h"
#include "appgui/OvDragDrop.h"

using namespace navtest;
namespace fs = std::filesystem;

namespace {

class PortableHistory : public IBrowseHistoryListener {
 public:
  PortableHistory() { list.SetMaxCount(20); }
  void Browse(CBrowseFileInfo* entry) override { browsed.push_back(entry); }
  CBrowseHistoryList* GetHistory() override { return &list; }
  std::vector<std::wstring> Paths() const {
    std::vector<std::wstring> out;
    for (int i = 0; i < list.GetCount(); ++i) {
      auto* entry = dynamic_cast<CBFITabViewPortable*>(list.GetAt(i));
      out.push_back(entry != nullptr ? static_cast<const wchar_t*>(entry->GetPath()) : L"?");
    }
    return out;
  }
  CBrowseHistoryList list;
  std::vector<CBrowseFileInfo*> browsed;
};

std::set<std::wstring> FindNames(const fs::path& folder) {
  std::set<std::wstring> out;
  const auto run = sonvera::testing::RunTool({"find", folder.string(), "-mindepth", "1", "-maxdepth", "1", "-printf", "%f\\n"});
  std::string line;
  for (char c : run.out) {
    if (c != '\n') {
      line += c;
      continue;
    }
    if (!line.empty()) out.insert(sonvera::win32::Utf8ToWide(line));
    line.clear();
  }
  return out;
}

}  // namespace

class PortablePage : public NavigatorFixture {
 protected:
  void SetUp() override {
    static fileslist_test::IniFactory factory;
    OvConfigurationManager::SetFactory(&factory);
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    SetGuiThreadCalls(&gui);
    SetPortableDeviceManager(&manager);
    CNavigatorTreeDeviceToplevelNode::Register();
    RegisterFolderNodes();
    savedMessage = CNavigatorTreeDeviceToplevelNode::UserMessage();
    CNavigatorTreeDeviceToplevelNode::UserMessage() = [this](const wchar_t* t) { messages.push_back(t); };
    NavigatorFixture::SetUp();
    parent.MoveWindow(0, 0, 1000, 600, TRUE);
    section = new CNavigatorTreeDeviceToplevelNode(&tree);
    ASSERT_TRUE(tree.AddSection(CNavigatorTree::eSectionDevices, section));
    tree.ExpandNode(section, true);
    storage = fs::path(HostFile("page-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())));
    fs::remove_all(storage);
    fs::create_directories(storage / "Alben" / "Tiefer");
    fs::create_directories(storage / "Hörbücher");
    for (const char* name : {"eins.mp3", "zwei.mp3", "Alben/drei.mp3"}) std::ofstream(storage / name) << "0123456789";
    device = std::make_unique<FolderPortableDevice>(storage, L"WPD: Walkman", L"USB\\VID_054C&PID_0001&MI_00",
                                                    CPortableIdentity{0x054c, 1, 7});
    device->capacity = 3 * 1024 * 1024 / 2;  // 1.5 MB in all
    manager.Report({device.get()});
    player = section->FindPortableNode(nullptr, CPortableIdentity{0x054c, 1, 7});
    ASSERT_NE(player, nullptr);
    container = CreateTabContainer(&parent, 1617, RECT{270, 0, 990, 560}, &history, nullptr);
    ASSERT_TRUE(container);
    container->SetPageFactory(ETabPage::ePortable, [](IBrowseHistoryListener* owner, CTabContainer* c) {
      return std::unique_ptr<CTabView>(new CTabViewPortable(owner, c));
    });
    tree.AddListener(container.get());
  }
  void TearDown() override {
    if (device) device->WaitIdle();
    gui.RunPosted();
    if (container) {
      tree.RemoveListener(container.get());
      container->DestroyWindow();
      container.reset();
    }
    NavigatorFixture::TearDown();
    history.list.ReleaseAll();
    CNavigatorTreeDeviceToplevelNode::UserMessage() = savedMessage;
    SetPortableDeviceManager(nullptr);
    SetGuiThreadCalls(nullptr);
    CSkinImageListMgr::SetErrorReporter(nullptr);
    device.reset();
  }
  CTabViewPortable* Page() { return dynamic_cast<CTabViewPortable*>(container->FindPage(ETabPage::ePortable)); }
  CNavigatorTreeNodeFolderPortable* Folder(CNavigatorTreeNode* parentNode, const wchar_t* name) {
    for (COV_OVTLCViewItem* c = tree.GetChildItem(parentNode); c != nullptr; c = tree.GetNextSiblingItem(c))
      if (c->GetText() == name) return dynamic_cast<CNavigatorTreeNodeFolderPortable*>(c);
    return nullptr;
  }
  std::set<std::wstring> Rows(CTabViewPortable* page) {
    CPortableListbox* list = page->GetPortableListbox();
    std::set<std::wstring> out;
    if (list == nullptr) return out;
    for (const CString& n : list->GetRowNames()) out.insert(static_cast<LPCWSTR>(n));
    list->Release();
    return out;
  }

  PostedCalls gui;
  FolderPortableManager manager;
  CNavigatorTreeDeviceToplevelNode* section = nullptr;
  CNavigatorTreePortableNode* player = nullptr;
  fs::path storage;
  std::unique_ptr<FolderPortableDevice> device;
  PortableHistory history;
  std::unique_ptr<CTabContainer> container;
  std::vector<std::wstring> messages;
  std::function<void(const wchar_t*)> savedMessage;
};

TEST_F(PortablePage, ThePlayerNodeOpensThePageOnTheDevicesRoot) {
  const int picks = g_crmGUI_Tree_Item_Portable.GetValue();
  ASSERT_TRUE(tree.SelectNode(player));
  CTabViewPortable* page = Page();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(container->GetActiveView(), page);
  EXPECT_EQ(g_crmGUI_Tree_Item_Portable.GetValue(), picks + 1);
  EXPECT_EQ(page->GetListId(), 2971);
  EXPECT_EQ(page->GetDevice(), device.get());
  EXPECT_EQ(Rows(page), FindNames(storage));
  // Its folders appear below the player in the navigator.
  EXPECT_NE(Folder(player, L"Alben"), nullptr);
  EXPECT_NE(Folder(player, L"Hörbücher"), nullptr);
  // Folders, two titles of 10 bytes and the free space; never a duration.
  const std::wstring status = static_cast<const wchar_t*>(page->GetStatusText());
  EXPECT_EQ(status.rfind(L"Portable Player  /  \\  /  2 Titel  /  ", 0), 0u) << status;
  EXPECT_TRUE(status.ends_with(L"  /  20 Bytes  /  1.5 MB frei")) << status;
  EXPECT_EQ(status.find(L":"), std::wstring::npos) << status;
  EXPECT_EQ(history.Paths(), (std::vector<std::wstring>{L"\\"}));
}

TEST_F(PortablePage, TheButtonsWithoutADeviceSaySoAndDoNothingElse) {
  CTabViewPortable* page = static_cast<CTabViewPortable*>(container->GetPortablePage());
  ASSERT_NE(page, nullptr);
  for (UINT id : {CTabViewPortable::IDC_BTN_NEW_FOLDER, CTabViewPortable::IDC_PARENT_FOLDER,
                  CTabViewPortable::IDC_PORTABLE_SETTINGS})
    page->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
  EXPECT_EQ(messages, std::vector<std::wstring>(3, L"Es wurde noch kein portables Gerät ausgewählt!"));
  EXPECT_TRUE(device->Kinds().empty());
}

TEST_F(PortablePage, AFolderOfTheShownDeviceThatIsShownAlreadyIsNotReadAgain) {
  ASSERT_TRUE(tree.SelectNode(player));
  CTabViewPortable* page = Page();
  ASSERT_NE(page, nullptr);
  CNavigatorTreeNodeFolderPortable* alben = Folder(player, L"Alben");
  ASSERT_NE(alben, nullptr);
  ASSERT_TRUE(tree.SelectNode(alben));
  EXPECT_EQ(Rows(page), FindNames(storage / "Alben"));
  const int listings = device->listings.load();
  // The same folder again: the device is not asked.
  page->ShowDeviceNode(alben);
  EXPECT_EQ(device->listings.load(), listings);
  // "Aufwärts" goes back to the root, recorded in the history (the older
  // entry of the root gives way).
  page->SendMessage(WM_COMMAND, MAKEWPARAM(CTabViewPortable::IDC_PARENT_FOLDER, BN_CLICKED), 0);
  EXPECT_EQ(Rows(page), FindNames(storage));
  EXPECT_EQ(history.Paths(), (std::vector<std::wstring>{L"\\Alben", L"\\"}));
  // A history entry brings its folder back.
  auto* entry = dynamic_cast<CBFITabViewPortable*>(history.list.GetAt(0));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->GetDevice(), device.get());
  container->BrowseTo(entry);
  EXPECT_EQ(Rows(page), FindNames(storage / "Alben"));
}

// Enter on the focused row: a folder row opens its folder (recorded in the
// history), a file row plays as a double click does, which a player
// without drive letter refuses with 64602; Backspace goes back up.
TEST_F(PortablePage, EnterOpensTheFocusedFolderOrPlaysTheFocusedFile) {
  ASSERT_TRUE(tree.SelectNode(player));
  CTabViewPortable* page = Page();
  ASSERT_NE(page, nullptr);
  CPortableListbox* list = page->GetPortableListbox();
  ASSERT_NE(list, nullptr);
  // The key reaches the list as its own key notice or, in the program, as
  // the window's active keyboard target.
  auto key = [&](UINT virtualKey, const wchar_t* focused, bool asTarget) {
    for (COV_OVTLCViewItem* c = list->GetChildItem(nullptr); c != nullptr; c = list->GetNextSiblingItem(c))
      if (c->GetText() == focused) list->SetCurrentItem(c);
    TLCKEYINFO down{sizeof(TLCKEYINFO), 1, virtualKey, 1, 0};
    if (asTarget)
      EXPECT_TRUE(list->OnTargetAction(virtualKey, 1, 0, TRUE, CActiveKeyboardTarget::eNoAction));
    else
      list->OnKeyNotify(&down);
    ASSERT_TRUE(device->WaitIdle());
    gui.RunPosted();
    ASSERT_TRUE(device->WaitIdle());
    gui.RunPosted();
  };
  ASSERT_EQ(Rows(page), FindNames(storage));
  messages.clear();
  key(VK_RETURN, L"Alben", false);
  EXPECT_EQ(Rows(page), FindNames(storage / "Alben"));
  EXPECT_EQ(history.Paths(), (std::vector<std::wstring>{L"\\", L"\\Alben"}));
  key(VK_RETURN, L"drei.mp3", true);
  EXPECT_EQ(Rows(page), FindNames(storage / "Alben"));
  EXPECT_EQ(messages, std::vector<std::wstring>{L"Abspielen von Musik auf MTP-Geräten wird nicht unterstützt!"});
  key(VK_BACK, L"drei.mp3", true);
  EXPECT_EQ(Rows(page), FindNames(storage));
  key(VK_RETURN, L"Hörbücher", true);
  EXPECT_EQ(Rows(page), FindNames(storage / "Hörbücher"));
  list->Release();
}

// The list shows the device's folder cache: what the cache holds of the
// shown folder whenever it changed (here a scan on another thread), never
// by asking the device to list the folder while the GUI waits. Pictures
// and files of unknown kind are not listed, playlists are.
TEST_F(PortablePage, TheListShowsTheDevicesFolderCacheWheneverItChanges) {
  ASSERT_TRUE(tree.SelectNode(player));
  CTabViewPortable* page = Page();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Rows(page), FindNames(storage));
  for (const char* name : {"neu.mp3", "Bild.jpg", "liste.m3u", "notiz.xyz"}) std::ofstream(storage / name) << "1";
  std::thread scan([&] { device->ScanDirectory(L"\\"); });
  scan.join();
  EXPECT_EQ(Rows(page).count(L"neu.mp3"), 0u);  // not before the GUI thread heard it
  gui.RunPosted();
  std::set<std::wstring> expected = FindNames(storage);
  expected.erase(L"Bild.jpg");
  expected.erase(L"notiz.xyz");
  EXPECT_EQ(Rows(page), expected);
  EXPECT_EQ(expected.count(L"liste.m3u"), 1u);
  EXPECT_EQ(device->directListings.load(), 0);
  // A device without a cache is listed as before.
  device->keepsCache = false;
  CPortableListbox* list = page->GetPortableListbox();
  ASSERT_NE(list, nullptr);
  list->SetDevice(nullptr);
  list->SetDevice(device.get());
  EXPECT_TRUE(list->ChangeFolder(L"\\Alben", false, true));
  EXPECT_EQ(device->directListings.load(), 1);
  EXPECT_EQ(Rows(page), FindNames(storage / "Alben"));
  list->Release();
}

TEST_F(PortablePage, ANewFolderFromThePageIsMadeOnTheDevice) {
  ASSERT_TRUE(tree.SelectNode(player));
  CTabViewPortable* page = Page();
  ASSERT_NE(page, nullptr);
  auto saved = CNavigatorTreeDeviceNodeKontextMenu::AskFolderName();
  CNavigatorTreeDeviceNodeKontextMenu::AskFolderName() = [](CString& name) {
    name = L"../Neu";
    return true;
  };
  page->SendMessage(WM_COMMAND, MAKEWPARAM(CTabViewPortable::IDC_BTN_NEW_FOLDER, BN_CLICKED), 0);
  CNavigatorTreeDeviceNodeKontextMenu::AskFolderName() = saved;
  ASSERT_TRUE(device->WaitIdle());
  EXPECT_TRUE(fs::is_directory(storage / "..Neu"));
  EXPECT_FALSE(fs::exists(storage.parent_path() / "Neu"));
  // The device told it from its thread; here the list reads its folder
  // again and shows the new one.
  EXPECT_EQ(Rows(page).count(L"..Neu"), 0u);
  gui.RunPosted();
  EXPECT_EQ(Rows(page), FindNames(storage));
  EXPECT_EQ(Rows(page).count(L"..Neu"), 1u);
}

// Files copied onto the device show in the page's folder once the device
// finished its actions (it tells from its own thread): the shown folder is
// read again, the root as well as a folder below it.
TEST_F(PortablePage, FilesCopiedOntoTheDeviceShowOnceItIsDone) {
  const std::string song = HostFile("page-copied.mp3");
  std::ofstream(song) << "0123456789";
  struct Case {
    const wchar_t* folder;  // the shown folder and the copy's target
    fs::path host;
  } cases[] = {{L"\\", storage}, {L"\\Alben", storage / "Alben"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(sonvera::win32::WideToUtf8(c.folder));
    CNavigatorTreeNode* node = c.host == storage ? static_cast<CNavigatorTreeNode*>(player) : Folder(player, L"Alben");
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(tree.SelectNode(node));
    CTabViewPortable* page = Page();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(device->WaitIdle());
    gui.RunPosted();
    ASSERT_EQ(Rows(page).count(L"page-copied.mp3"), 0u);
    ASSERT_TRUE(device->QueueAction(std::make_unique<CPDACopyFiles>(std::vector<CString>{WinFile("page-copied.mp3").c_str()}, c.folder)));
    ASSERT_TRUE(device->WaitIdle());
    ASSERT_TRUE(fs::exists(c.host / "page-copied.mp3"));
    gui.RunPosted();
    EXPECT_EQ(Rows(page), FindNames(c.host));
    EXPECT_EQ(Rows(page).count(L"page-copied.mp3"), 1u);
  }
  fs::remove(song);
}

// A player that cannot play Ogg files refuses them: the first refusal of
// the run is told with 17072, later ones (of another paste too) are not;
// the files it plays arrive, and a plain failure says nothing.
TEST_F(PortablePage, TheFirstFileThePlayerCannotPlayIsToldOnceInTheRun) {
  const std::wstring kUnplayable =
      L"Eine oder mehrere Dateien konnten nicht auf das portable Abspielgerät kopiert werden, weil das Gerät diese "
      L"nicht abspielen kann.\nKonvertieren Sie diese Dateien in ein Format, welches vom Gerät unterstützt wird.\n\n"
      L"Hinweis: Oftmals sind Dateien vom Typ '.ogg' oder '.flac' Ursache des Problems.";
  const bool savedWarn = CPortableListbox::m_warnUnplayable.exchange(true);
  const int savedOrder = g_regPORTABLE_AUDIOBOOKTRACKORDER_UseAudiobookTrackOrder;
  g_regPORTABLE_AUDIOBOOKTRACKORDER_UseAudiobookTrackOrder = 0;
  device->unplayable = ".ogg";
  const fs::path local = HostFile("page-unplayable");
  fs::remove_all(local);
  fs::create_directories(local);
  auto recordsOf = [&](std::vector<std::string> names, CFileInfoArray& records) {
    for (const std::string& name : names) {
      std::ofstream(local / name) << name;
      auto* r = new CFileInfo;
      r->AddRef();
      r->SetPathText(sonvera::win32::HostToMappedPath((local / name).string()).c_str());
      r->SetFileSize(fs::file_size(local / name));
      records.Add(r);
      r->Release();
    }
  };
  ASSERT_TRUE(tree.SelectNode(player));
  CTabViewPortable* page = Page();
  ASSERT_NE(page, nullptr);
  CPortableListbox* list = page->GetPortableListbox();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(list->ChangeFolder(L"\\Alben", false, true));
  struct Paste {
    std::vector<std::string> files;
    std::vector<std::wstring> told;
  } pastes[] = {
      {{"Erstes.mp3", "Klang.ogg", "Noch.ogg"}, {kUnplayable}},
      {{"Anderes.ogg", "Zweites.mp3"}, {}},
  };
  for (const Paste& paste : pastes) {
    SCOPED_TRACE(paste.files.front());
    CFileInfoArray records;
    recordsOf(paste.files, records);
    messages.clear();
    ASSERT_TRUE(list->CopyToDevice(records));
    ASSERT_TRUE(device->WaitIdle());
    gui.RunPosted();
    EXPECT_EQ(messages, paste.told);
  }
  EXPECT_EQ(FindNames(storage / "Alben"), (std::set<std::wstring>{L"Tiefer", L"drei.mp3", L"Erstes.mp3", L"Zweites.mp3"}));
  // Only a refusal for a file the player cannot play is told, and only
  // the first in the run: a plain failure says nothing.
  CPortableListbox::m_warnUnplayable = true;
  messages.clear();
  list->OnFileTransferred(0, L"\\Alben", L"Kaputt.mp3");
  list->OnFileTransferred(1, L"\\Alben", L"Gut.mp3");
  EXPECT_TRUE(messages.empty());
  list->OnFileTransferred(CPortableListbox::kDeviceCannotPlay, L"\\Alben", L"Klang.flac");
  list->OnFileTransferred(CPortableListbox::kDeviceCannotPlay, L"\\Alben", L"Klang.ogg");
  EXPECT_EQ(messages, std::vector<std::wstring>{kUnplayable});
  list->Release();
  device->unplayable.clear();
  g_regPORTABLE_AUDIOBOOKTRACKORDER_UseAudiobookTrackOrder = savedOrder;
  CPortableListbox::m_warnUnplayable = savedWarn;
  fs::remove_all(local);
}

TEST_F(PortablePage, RemovingTheShownDeviceEmptiesThePageAndAnotherDeviceChangesNothing) {
  ASSERT_TRUE(tree.SelectNode(player));
  CTabViewPortable* page = Page();
  ASSERT_NE(page, nullptr);
  device->drive = 6;  // G:
  auto notify = [](int drive, const wchar_t* id, int removed) {
    for (IListenerPortable* l : CListenerAccu<IListenerPortable>::CGuardedWalk(MainWindowPortableListeners()))
      l->OnPortableChanged(drive, id, removed);
  };
  notify(5, L"", 1);                                 // another drive
  notify(-1, L"usb\\vid_054c&pid_0001", 1);        // an id that only starts like the device's
  notify(-1, L"USB\\VID_054C&PID_0001&MI_00X", 1);  // one that is longer
  notify(6, L"", 0);                                 // the drive arrived, nothing went
  EXPECT_EQ(page->GetDevice(), device.get());
  EXPECT_FALSE(Rows(page).empty());
  // The same id in other case is the device.
  notify(-1, L"usb\\vid_054c&pid_0001&mi_00", 1);
  EXPECT_EQ(page->GetDevice(), nullptr);
  EXPECT_TRUE(Rows(page).empty());
  const std::wstring status = static_cast<const wchar_t*>(page->GetStatusText());
  EXPECT_EQ(status.rfind(L"Portable Player  /  0 Titel  /  ", 0), 0u) << status;

  // By drive letter as well.
  ASSERT_TRUE(tree.SelectNode(Folder(player, L"Alben")));
  EXPECT_EQ(page->GetDevice(), device.get());
  notify(6, L"", 1);
  EXPECT_EQ(page->GetDevice(), nullptr);
}

TEST_F(PortablePage, ThePageOutlivesTheNavigatorsDeviceSection) {
  ASSERT_TRUE(tree.SelectNode(player));
  CTabViewPortable* page = Page();
  ASSERT_NE(page, nullptr);
  std::shared_ptr<const std::atomic<bool>> life = section->GetLifeToken();
  ASSERT_TRUE(life->load());
  tree.RemoveListener(container.get());
  tree.DeleteAllItems();  // the section and its nodes go; the page stays
  EXPECT_FALSE(life->load());
  section = nullptr;
  player = nullptr;
  // The list still moves through the device; nobody is told in the navigator.
  CPortableListbox* list = page->GetPortableListbox();
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->ChangeFolder(L"\\Alben", true, true));
  list->Release();
  EXPECT_EQ(Rows(page), FindNames(storage / "Alben"));
}

TEST_F(PortablePage, TheListKeepsItsSettingsInItsOwnSection) {
  ASSERT_TRUE(tree.SelectNode(player));
  ASSERT_NE(Page(), nullptr);
  container->DestroyWindow();
  // Read back with python3's configparser: the details view (5).
  bool ok = false;
  EXPECT_EQ(sonvera::testing::IniValue(fileslist_test::UserIni(), "TabViewPortable", "Viewmode", &ok), "5");
  EXPECT_TRUE(ok);
}

namespace {

// Selects the rows named (all others cleared).
void SelectRows(CPortableListbox* list, const std::vector<const wchar_t*>& names) {
  list->SelectAll(false);
  for (const wchar_t* name : names)
    for (COV_OVTLCViewItem* c = list->GetChildItem(nullptr); c != nullptr; c = list->GetNextSiblingItem(c))
      if (c->GetText() == name) list->SelectItem(c, true, true);
}

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// Deleting from the page: what leaves the player's folder for each choice,
// the question asked first, and the file being played (and the folder
// holding it) kept.
TEST_F(PortablePage, DeletingTheSelectionRemovesOnlyWhatTheUserLetGo) {
  struct Case {
    const char* name;
    std::vector<const wchar_t*> selected;
    const wchar_t* playing;
    std::vector<bool> answers;  // to the questions, in their order
    std::set<std::wstring> left;  // the root's names afterwards
    std::vector<std::wstring> questions;
    std::vector<std::wstring> told;
  } cases[] = {
      {"yes", {L"eins.mp3"}, L"", {true}, {L"Alben", L"Hörbücher", L"zwei.mp3"},
       {L"Wollen Sie die markierten Dateien wirklich löschen?"}, {}},
      {"no", {L"eins.mp3", L"zwei.mp3"}, L"", {false}, {L"Alben", L"Hörbücher", L"eins.mp3", L"zwei.mp3"},
       {L"Wollen Sie die markierten Dateien wirklich löschen?"}, {}},
      {"folder", {L"Alben"}, L"", {true}, {L"Hörbücher", L"eins.mp3", L"zwei.mp3"},
       {L"Wollen Sie die markierten Dateien wirklich löschen?"}, {}},
      {"playing alone", {L"eins.mp3"}, L"\\eins.mp3", {true}, {L"Alben", L"Hörbücher", L"eins.mp3", L"zwei.mp3"},
       {L"Wollen Sie die markierten Dateien wirklich löschen?"},
       {L"Löschen der Datei eins.mp3 während der Wiedergabe nicht möglich!"}},
      {"playing, rest goes", {L"eins.mp3", L"zwei.mp3"}, L"\\EINS.mp3", {true, true},
       {L"Alben", L"Hörbücher", L"eins.mp3"},
       {L"Wollen Sie die markierten Dateien wirklich löschen?",
        L"Löschen der Datei eins.mp3 während der Wiedergabe nicht möglich!\n\nSollen die restlichen Dateien "
        L"trotzdem gelöscht werden?"},
       {}},
      {"playing, rest stays", {L"eins.mp3", L"zwei.mp3"}, L"\\eins.mp3", {true, false},
       {L"Alben", L"Hörbücher", L"eins.mp3", L"zwei.mp3"},
       {L"Wollen Sie die markierten Dateien wirklich löschen?",
        L"Löschen der Datei eins.mp3 während der Wiedergabe nicht möglich!\n\nSollen die restlichen Dateien "
        L"trotzdem gelöscht werden?"},
       {}},
      {"folder of the playing file", {L"Alben", L"zwei.mp3"}, L"\\Alben\\Tiefer\\x.mp3", {true},
       {L"Alben", L"Hörbücher", L"eins.mp3", L"zwei.mp3"},
       {L"Wollen Sie die markierten Dateien wirklich löschen?"},
       {L"Löschen der Datei Alben während der Wiedergabe nicht möglich!"}},
      {"nothing selected", {}, L"", {}, {L"Alben", L"Hörbücher", L"eins.mp3", L"zwei.mp3"}, {},
       {L"Es wurden keine Dateien zum Löschen selektiert!"}},
  };
  auto savedAsk = CPortableListbox::AskQuestion();
  auto savedPlaying = CNavigatorTreePortableNode::PlayingFile();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(storage);
    fs::create_directories(storage / "Alben" / "Tiefer");
    fs::create_directories(storage / "Hörbücher");
    for (const char* name : {"eins.mp3", "zwei.mp3", "Alben/drei.mp3"}) std::ofstream(storage / name) << "0123456789";
    ASSERT_TRUE(tree.SelectNode(player));
    CTabViewPortable* page = Page();
    ASSERT_NE(page, nullptr);
    CPortableListbox* list = page->GetPortableListbox();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->Refresh());
    SelectRows(list, c.selected);
    std::vector<std::wstring> questions;
    size_t next = 0;
    CPortableListbox::AskQuestion() = [&](const wchar_t* text) {
      questions.push_back(text);
      return next < c.answers.size() && c.answers[next++];
    };
    const std::wstring playing = c.playing;
    CNavigatorTreePortableNode::PlayingFile() = [playing] { return CString(playing.c_str()); };
    messages.clear();
    list->DeleteSelection();
    ASSERT_TRUE(device->WaitIdle());
    gui.RunPosted();
    EXPECT_EQ(FindNames(storage), c.left);
    EXPECT_EQ(questions, c.questions);
    EXPECT_EQ(messages, c.told);
    // The list shows the folder as it now is.
    ASSERT_TRUE(list->Refresh());
    EXPECT_EQ(Rows(page), FindNames(storage));
    list->Release();
  }
  CPortableListbox::AskQuestion() = savedAsk;
  CNavigatorTreePortableNode::PlayingFile() = savedPlaying;
}

// Renaming from the page: the name the player's folder gets for each
// entered name (the file keeps its bytes and its extension, the name stays
// inside the shown folder), what the dialog proposed and said.
TEST_F(PortablePage, RenamingTheSelectionGivesTheFileOneCleanNameInItsFolder) {
  struct Case {
    const wchar_t* row;
    const wchar_t* entered;
    const char* expected;  // the new name in the root, null: nothing renamed
    const wchar_t* proposal;
    const wchar_t* label;
  } cases[] = {
      {L"eins.mp3", L"Neu", "Neu.mp3", L"eins", L"Datei umbenennen:"},
      {L"eins.mp3", L"Neu.MP3", "Neu.MP3", L"eins", L"Datei umbenennen:"},
      {L"eins.mp3", L"Live.Mitschnitt", "Live.Mitschnitt.mp3", L"eins", L"Datei umbenennen:"},
      {L"eins.mp3", L"../Neu", "..Neu.mp3", L"eins", L"Datei umbenennen:"},
      {L"eins.mp3", L"..\\..\\Neu", "....Neu.mp3", L"eins", L"Datei umbenennen:"},
      {L"eins.mp3", L"a/b\\c", "abc.mp3", L"eins", L"Datei umbenennen:"},
      {L"eins.mp3", L"..", nullptr, L"eins", L"Datei umbenennen:"},
      {L"eins.mp3", L"/", nullptr, L"eins", L"Datei umbenennen:"},
      {L"Alben", L"../Platten", "..Platten", L"Alben", L"Ordner umbenennen:"},
  };
  auto savedName = CPortableListbox::AskName();
  for (const Case& c : cases) {
    SCOPED_TRACE(sonvera::win32::WideToUtf8(c.entered));
    fs::remove_all(storage);
    fs::remove_all(storage.parent_path() / "Neu.mp3");
    fs::remove_all(storage.parent_path() / "Platten");
    fs::create_directories(storage / "Alben");
    std::ofstream(storage / "eins.mp3") << "eins-bytes";
    std::ofstream(storage / "Alben" / "drei.mp3") << "drei-bytes";
    const std::set<std::wstring> before = FindNames(storage);
    ASSERT_TRUE(tree.SelectNode(player));
    CTabViewPortable* page = Page();
    ASSERT_NE(page, nullptr);
    CPortableListbox* list = page->GetPortableListbox();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->Refresh());
    SelectRows(list, {c.row});
    std::wstring proposal, label;
    CPortableListbox::AskName() = [&](const wchar_t* l, CString& name) {
      label = l;
      proposal = static_cast<LPCWSTR>(name);
      name = c.entered;
      return true;
    };
    const bool queued = list->RenameSelection();
    ASSERT_TRUE(device->WaitIdle());
    EXPECT_EQ(proposal, c.proposal);
    EXPECT_EQ(label, c.label);
    EXPECT_EQ(queued, c.expected != nullptr);
    EXPECT_FALSE(fs::exists(storage.parent_path() / "Neu.mp3"));
    EXPECT_FALSE(fs::exists(storage.parent_path() / "Platten"));
    if (c.expected == nullptr) {
      EXPECT_EQ(FindNames(storage), before);
    } else {
      const fs::path renamed = storage / c.expected;
      EXPECT_EQ(FindNames(storage).count(sonvera::win32::Utf8ToWide(c.expected)), 1u);
      EXPECT_EQ(FindNames(storage).count(c.row), 0u);
      EXPECT_EQ(FindNames(storage).size(), before.size());
      if (fs::is_directory(renamed))
        EXPECT_EQ(Bytes(renamed / "drei.mp3"), "drei-bytes");
      else
        EXPECT_EQ(Bytes(renamed), "eins-bytes");
    }
    list->Release();
  }
  CPortableListbox::AskName() = savedName;
}

// A rename the player refuses (the name is in use there, in any letters)
// is told with 17115 and the old name, once; a rename that goes says
// nothing. The player's folder keeps what it had.
TEST_F(PortablePage, ARenameThePlayerRefusesIsToldWithTheOldName) {
  struct Case {
    const wchar_t* entered;
    std::set<std::wstring> left;
    std::vector<std::wstring> told;
  } cases[] = {
      {L"zwei", {L"eins.mp3", L"zwei.mp3"},
       {L"Die Datei eins.mp3 konnte nicht umbenannt werden!\n\nMöglicherweise ist die Datei in Benutzung ist oder "
        L"das Umbenennen wird von Ihrem portablen Gerät nicht unterstützt."}},
      {L"ZWEI", {L"eins.mp3", L"zwei.mp3"},
       {L"Die Datei eins.mp3 konnte nicht umbenannt werden!\n\nMöglicherweise ist die Datei in Benutzung ist oder "
        L"das Umbenennen wird von Ihrem portablen Gerät nicht unterstützt."}},
      {L"drei", {L"drei.mp3", L"zwei.mp3"}, {}},
  };
  auto savedName = CPortableListbox::AskName();
  for (const Case& c : cases) {
    SCOPED_TRACE(sonvera::win32::WideToUtf8(c.entered));
    fs::remove_all(storage);
    fs::create_directories(storage);
    std::ofstream(storage / "eins.mp3") << "eins-bytes";
    std::ofstream(storage / "zwei.mp3") << "zwei-bytes";
    ASSERT_TRUE(tree.SelectNode(player));
    CTabViewPortable* page = Page();
    ASSERT_NE(page, nullptr);
    CPortableListbox* list = page->GetPortableListbox();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->Refresh());
    SelectRows(list, {L"eins.mp3"});
    CPortableListbox::AskName() = [&](const wchar_t*, CString& name) {
      name = c.entered;
      return true;
    };
    messages.clear();
    EXPECT_TRUE(list->RenameSelection());
    ASSERT_TRUE(device->WaitIdle());
    gui.RunPosted();
    EXPECT_EQ(FindNames(storage), c.left);
    EXPECT_EQ(Bytes(storage / "zwei.mp3"), "zwei-bytes");
    EXPECT_EQ(messages, c.told);
    list->Release();
  }
  CPortableListbox::AskName() = savedName;
}

// A folder deleted from the page leaves the navigator too; a deletion the
// player could not do (the folder went behind the page's back) leaves
// the navigator as it was, and a deleted file touches no folder node.
TEST_F(PortablePage, AFolderDeletedFromThePageLeavesTheNavigator) {
  auto savedAsk = CPortableListbox::AskQuestion();
  CPortableListbox::AskQuestion() = [](const wchar_t*) { return true; };
  ASSERT_TRUE(tree.SelectNode(player));
  CTabViewPortable* page = Page();
  ASSERT_NE(page, nullptr);
  CPortableListbox* list = page->GetPortableListbox();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(list->Refresh());
  ASSERT_TRUE(device->WaitIdle());
  gui.RunPosted();
  ASSERT_NE(Folder(player, L"Alben"), nullptr);
  ASSERT_NE(Folder(player, L"Hörbücher"), nullptr);

  SelectRows(list, {L"Hörbücher", L"eins.mp3"});
  EXPECT_TRUE(list->DeleteSelection());
  ASSERT_TRUE(device->WaitIdle());
  gui.RunPosted();
  EXPECT_FALSE(fs::exists(storage / "Hörbücher"));
  EXPECT_EQ(Folder(player, L"Hörbücher"), nullptr);
  EXPECT_NE(Folder(player, L"Alben"), nullptr);

  SelectRows(list, {L"Alben"});
  fs::remove_all(storage / "Alben");  // gone before the player is asked
  EXPECT_TRUE(list->DeleteSelection());
  ASSERT_TRUE(device->WaitIdle());
  gui.RunPosted();
  EXPECT_NE(Folder(player, L"Alben"), nullptr);
  list->Release();
  CPortableListbox::AskQuestion() = savedAsk;
}

// Renaming needs one row; the file being played keeps its name.
TEST_F(PortablePage, RenamingRefusesNoRowSeveralRowsAndThePlayingFile) {
  auto savedName = CPortableListbox::AskName();
  auto savedPlaying = CNavigatorTreePortableNode::PlayingFile();
  int asked = 0;
  CPortableListbox::AskName() = [&](const wchar_t*, CString& name) {
    ++asked;
    name = L"Neu";
    return true;
  };
  CNavigatorTreePortableNode::PlayingFile() = [] { return CString(L"\\zwei.mp3"); };
  ASSERT_TRUE(tree.SelectNode(player));
  CTabViewPortable* page = Page();
  ASSERT_NE(page, nullptr);
  CPortableListbox* list = page->GetPortableListbox();
  ASSERT_NE(list, nullptr);
  const std::set<std::wstring> before = FindNames(storage);
  struct Case {
    std::vector<const wchar_t*> rows;
    const wchar_t* told;
  } cases[] = {
      {{}, L"Es wurden keine Dateien zum Umbenennen selektiert!"},
      {{L"eins.mp3", L"zwei.mp3"}, L"Es wurden keine Dateien zum Umbenennen selektiert!"},
      {{L"zwei.mp3"}, L"Umbenennen der Datei zwei.mp3 während der Wiedergabe nicht möglich!"},
  };
  for (const Case& c : cases) {
    messages.clear();
    SelectRows(list, c.rows);
    EXPECT_FALSE(list->RenameSelection());
    EXPECT_EQ(messages, std::vector<std::wstring>{c.told});
  }
  ASSERT_TRUE(device->WaitIdle());
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(FindNames(storage), before);
  list->Release();
  CPortableListbox::AskName() = savedName;
  CNavigatorTreePortableNode::PlayingFile() = savedPlaying;
}

// Files pasted into the page's folder: what lands in the player's folder
// (names and bytes) for each answer to the play-order question, with the
// setting on already, and for names that start differently (no question).
TEST_F(PortablePage, PastedFilesKeepTheirPlayOrderWhenTheUserWantsIt) {
  struct Case {
    const char* what;
    std::vector<const char*> names;
    int settingBefore;
    bool answer;
    std::set<std::wstring> landed;  // the new names in "Hörbücher"
    int questions;
    int settingAfter;
  } cases[] = {
      {"yes", {"Kapitel1.mp3", "Kapitel2.mp3", "Kapitel3.mp3"}, 0, true,
       {L"01_Kapitel1.mp3", L"02_Kapitel2.mp3", L"03_Kapitel3.mp3"}, 1, 1},
      {"no", {"Kapitel1.mp3", "Kapitel2.mp3", "Kapitel3.mp3"}, 0, false,
       {L"Kapitel1.mp3", L"Kapitel2.mp3", L"Kapitel3.mp3"}, 1, 0},
      {"setting on", {"Kapitel1.mp3", "Kapitel2.mp3", "Kapitel3.mp3"}, 1, false,
       {L"01_Kapitel1.mp3", L"02_Kapitel2.mp3", L"03_Kapitel3.mp3"}, 0, 1},
      {"different names", {"Alpha.mp3", "Beta.mp3", "Gamma.mp3"}, 0, true, {L"Alpha.mp3", L"Beta.mp3", L"Gamma.mp3"},
       0, 0},
  };
  const int savedSetting = g_regPORTABLE_AUDIOBOOKTRACKORDER_UseAudiobookTrackOrder;
  auto savedAsk = CPortableListbox::AskQuestion();
  const fs::path local = HostFile("page-paste");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(local);
    fs::create_directories(local);
    // A folder of its own each time: the list remembers what it sent where.
    const std::string sub = std::to_string(&c - cases);
    const fs::path into = storage / "Hörbücher" / sub;
    fs::create_directories(into);
    CFileInfoArray records;
    for (const char* name : c.names) {
      std::ofstream(local / name) << "bytes of " << name;
      auto* r = new CFileInfo;
      r->AddRef();
      r->SetPathText(sonvera::win32::HostToMappedPath((local / name).string()).c_str());
      r->SetFileSize(fs::file_size(local / name));
      records.Add(r);
      r->Release();
    }
    ASSERT_TRUE(tree.SelectNode(player));
    CTabViewPortable* page = Page();
    ASSERT_NE(page, nullptr);
    CPortableListbox* list = page->GetPortableListbox();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->ChangeFolder((L"\\Hörbücher\\" + sonvera::win32::Utf8ToWide(sub)).c_str(), false, true));
    g_regPORTABLE_AUDIOBOOKTRACKORDER_UseAudiobookTrackOrder = c.settingBefore;
    int questions = 0;
    CPortableListbox::AskQuestion() = [&](const wchar_t* text) {
      ++questions;
      EXPECT_NE(std::wstring(text).find(L"Abspielreihenfolge erhalten bleibt?"), std::wstring::npos) << text;
      return c.answer;
    };
    EXPECT_TRUE(list->CopyToDevice(records));
    ASSERT_TRUE(device->WaitIdle());
    EXPECT_EQ(FindNames(into), c.landed);
    EXPECT_EQ(questions, c.questions);
    EXPECT_EQ(g_regPORTABLE_AUDIOBOOKTRACKORDER_UseAudiobookTrackOrder != 0, c.settingAfter != 0);
    // Each landed file carries the bytes of its source, in the sent order.
    std::vector<std::string> sources(c.names.begin(), c.names.end());
    std::vector<std::string> landed;
    for (const std::wstring& n : c.landed) landed.push_back(Bytes(into / sonvera::win32::WideToUtf8(n.c_str())));
    std::vector<std::string> expected;
    for (const std::string& s : sources) expected.push_back("bytes of " + s);
    EXPECT_EQ(landed, expected);
    list->Release();
  }
  CPortableListbox::AskQuestion() = savedAsk;
  g_regPORTABLE_AUDIOBOOKTRACKORDER_UseAudiobookTrackOrder = savedSetting;
  fs::remove_all(local);
}

// A second paste into the folder goes on counting after the files sent
// before, without asking again; a paste the device has no room for sends
// nothing; files that are gone are left out with a message.
TEST_F(PortablePage, PastingAgainCountsOnAndTooLittleSpaceOrMissingFilesSaySo) {
  const int savedSetting = g_regPORTABLE_AUDIOBOOKTRACKORDER_UseAudiobookTrackOrder;
  g_regPORTABLE_AUDIOBOOKTRACKORDER_UseAudiobookTrackOrder = 0;
  auto savedAsk = CPortableListbox::AskQuestion();
  int questions = 0;
  CPortableListbox::AskQuestion() = [&](const wchar_t*) {
    ++questions;
    return true;
  };
  const fs::path local = HostFile("page-paste-again");
  fs::remove_all(local);
  fs::create_directories(local);
  auto recordsOf = [&](std::vector<std::string> names, CFileInfoArray& records) {
    for (const std::string& name : names) {
      if (name != "gone.mp3") std::ofstream(local / name) << name;
      auto* r = new CFileInfo;
      r->AddRef();
      r->SetPathText(sonvera::win32::HostToMappedPath((local / name).string()).c_str());
      if (name != "gone.mp3") r->SetFileSize(fs::file_size(local / name));
      records.Add(r);
      r->Release();
    }
  };
  ASSERT_TRUE(tree.SelectNode(player));
  CTabViewPortable* page = Page();
  ASSERT_NE(page, nullptr);
  CPortableListbox* list = page->GetPortableListbox();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(list->ChangeFolder(L"\\Hörbücher", false, true));
  {
    CFileInfoArray records;
    recordsOf({"Teil1.mp3", "Teil2.mp3", "Teil3.mp3"}, records);
    EXPECT_TRUE(list->CopyToDevice(records));
  }
  {
    CFileInfoArray records;
    recordsOf({"Teil4.mp3", "gone.mp3", "Teil5.mp3"}, records);
    messages.clear();
    EXPECT_TRUE(list->CopyToDevice(records));
    EXPECT_EQ(messages, std::vector<std::wstring>{
                            L"Es konnten nicht alle Dateien kopiert werden, weil diese nicht gefunden werden konnten!"});
  }
  ASSERT_TRUE(device->WaitIdle());
  EXPECT_EQ(questions, 1);
  EXPECT_EQ(FindNames(storage / "Hörbücher"), (std::set<std::wstring>{L"01_Teil1.mp3", L"02_Teil2.mp3", L"03_Teil3.mp3",
                                                                     L"04_Teil4.mp3", L"05_Teil5.mp3"}));
  EXPECT_EQ(Bytes(storage / "Hörbücher" / "05_Teil5.mp3"), "Teil5.mp3");
  // Exactly the free bytes are too little.
  {
    const ULONGLONG used = device->UsedBytes();
    CFileInfoArray records;
    recordsOf({"Gross.mp3"}, records);
    device->capacity = used + fs::file_size(local / "Gross.mp3");
    messages.clear();
    EXPECT_FALSE(list->CopyToDevice(records));
    ASSERT_TRUE(device->WaitIdle());
    EXPECT_EQ(messages, std::vector<std::wstring>{L"Es ist nicht genügend Platz auf dem Gerät, um alle Dateien zu kopieren."});
    EXPECT_FALSE(fs::exists(storage / "Hörbücher" / "Gross.mp3"));
  }
  list->Release();
  CPortableListbox::AskQuestion() = savedAsk;
  g_regPORTABLE_AUDIOBOOKTRACKORDER_UseAudiobookTrackOrder = savedSetting;
  fs::remove_all(local);
}

namespace {

// A playlist of host files, in their order.
class FilesPlaylist : public ISetupPlaylist {
 public:
  explicit FilesPlaylist(const std::vector<std::wstring>& files) {
    for (const std::wstring& f : files) {
      auto* r = new CFileInfo;
      r->AddRef();
      r->SetPathText(f.c_str());
      m_entries.push_back(r);
    }
  }
  void AddRef() override { ++m_refs; }
  void Release() override {
    if (--m_refs == 0) delete this;
  }
  int GetEntryCount() override { return static_cast<int>(m_entries.size()); }
  CFileInfo* GetEntryFileInfo(int i) override { return i >= 0 && i < GetEntryCount() ? m_entries[i] : nullptr; }
  OvOSAL::OvPath GetPath() override { return OvOSAL::OvPath(); }
  OvOSAL::OvString GetName() override { return OvOSAL::OvString(L"Party"); }

 private:
  ~FilesPlaylist() {
    for (CFileInfo* r : m_entries) r->Release();
  }
  int m_refs = 1;
  std::vector<CFileInfo*> m_entries;
};

class FilesLoader : public IPlaylistLoader {
 public:
  ISetupPlaylist* LoadFromItem(const CFileInfo&) override { return new FilesPlaylist(entries); }
  std::vector<std::wstring> entries;
};

std::set<std::wstring> TreeNames(const fs::path& folder) {
  std::set<std::wstring> out;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    out.insert(sonvera::win32::Utf8ToWide(fs::relative(e.path(), folder).generic_string()));
  return out;
}

}  // namespace

// What the list sends lands where it says: a folder with its files and its
// sub-folder, a playlist as a folder of its entries numbered in the list's
// order, files dropped on a folder row in that folder, files dropped on
// the list in the shown folder; a drag of files the player cannot play is
// refused. The play-order question is never asked for these.
TEST_F(PortablePage, FoldersPlaylistsAndDropsLandWhereTheListSendsThem) {
  const fs::path local = HostFile("page-send");
  fs::remove_all(local);
  fs::create_directories(local / "Album" / "CD2");
  for (const char* name : {"Album/a.mp3", "Album/b.mp3", "Album/CD2/c.mp3", "x.mp3", "y.mp3", "z.mp3", "w.mp3",
                           "notiz.txt"})
    std::ofstream(local / name) << "bytes of " << name;
  std::ofstream(local / "Party.m3u") << "y.mp3\r\nx.mp3\r\n";
  auto mapped = [&](const char* name) { return sonvera::win32::HostToMappedPath((local / name).string()); };
  FilesLoader loader;
  loader.entries = {mapped("y.mp3"), mapped("x.mp3")};
  SetPlaylistLoader(&loader);
  const int savedSetting = g_regPORTABLE_AUDIOBOOKTRACKORDER_UseAudiobookTrackOrder;
  g_regPORTABLE_AUDIOBOOKTRACKORDER_UseAudiobookTrackOrder = 0;
  auto savedAsk = CPortableListbox::AskQuestion();
  int questions = 0;
  CPortableListbox::AskQuestion() = [&](const wchar_t*) {
    ++questions;
    return true;
  };
  ASSERT_TRUE(tree.SelectNode(player));
  CTabViewPortable* page = Page();
  ASSERT_NE(page, nullptr);
  CPortableListbox* list = page->GetPortableListbox();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(list->ChangeFolder(L"\\Hörbücher", false, true));
  const fs::path into = storage / "Hörbücher";

  auto record = [&](const std::wstring& path, UINT type) {
    auto* r = new CFileInfo;
    r->AddRef();
    r->SetPathText(path.c_str());
    r->SetFileType(type);
    return r;
  };
  {
    CFileInfoArray records;
    CFileInfo* folder = record(mapped("Album") + L"\\", CFileInfo::eTypeFolder);
    CFileInfo* playlist = record(mapped("Party.m3u"), CFileInfo::eTypePlaylist);
    records.Add(folder);
    records.Add(playlist);
    folder->Release();
    playlist->Release();
    EXPECT_TRUE(list->CopyToDevice(records));
  }
  ASSERT_TRUE(device->WaitIdle());
  gui.RunPosted();
  EXPECT_EQ(TreeNames(into), (std::set<std::wstring>{L"Album", L"Album/a.mp3", L"Album/b.mp3", L"Album/CD2",
                                                     L"Album/CD2/c.mp3", L"Party", L"Party/01_y.mp3",
                                                     L"Party/02_x.mp3"}));
  EXPECT_EQ(Bytes(into / "Party" / "01_y.mp3"), "bytes of y.mp3");
  EXPECT_EQ(Bytes(into / "Album" / "CD2" / "c.mp3"), "bytes of Album/CD2/c.mp3");

  // Drops: on the row of the folder "Album", and on no row.
  auto drop = [&](const std::vector<std::wstring>& paths, const wchar_t* rowName, HRESULT* query) {
    COleDataSource* offer = new COleDataSource;
    offer->CacheGlobalData(CF_HDROP, sonvera::win32::user::MakeDropFiles(paths));
    COV_OVTLCViewItem* row = nullptr;
    for (COV_OVTLCViewItem* c = list->GetChildItem(nullptr); c != nullptr && rowName != nullptr;
         c = list->GetNextSiblingItem(c))
      if (c->GetText() == rowName) row = c;
    DROPEFFECT effect = DROPEFFECT_NONE;
    *query = list->GetDropEffect(offer->GetInterface(), POINT{1, 1}, row, 0, 0, &effect);
    const int dropped = *query == S_OK ? list->OnDropData(offer->GetInterface(), POINT{1, 1}, row) : 0;
    offer->InternalRelease();
    return dropped;
  };
  HRESULT query = E_FAIL;
  EXPECT_EQ(drop({mapped("z.mp3")}, L"Album", &query), 1);
  EXPECT_EQ(query, S_OK);
  EXPECT_EQ(drop({mapped("w.mp3")}, nullptr, &query), 1);
  EXPECT_EQ(drop({mapped("notiz.txt")}, nullptr, &query), 0);
  EXPECT_EQ(query, E_FAIL);
  ASSERT_TRUE(device->WaitIdle());
  gui.RunPosted();
  EXPECT_EQ(Bytes(into / "Album" / "z.mp3"), "bytes of z.mp3");
  EXPECT_EQ(Bytes(into / "w.mp3"), "bytes of w.mp3");
  EXPECT_FALSE(fs::exists(into / "notiz.txt"));
  EXPECT_EQ(questions, 0);
  // The list shows the folder as the device now has it.
  EXPECT_EQ(Rows(page), FindNames(into));
  // A send the player has no room for sends nothing, its folders neither.
  {
    std::ofstream(local / "gross.mp3") << std::string(4096, 'g');
    fs::remove_all(into / "Album");
    device->capacity = device->UsedBytes() + 4096;  // exactly the bytes sent: too little
    CFileInfoArray records;
    CFileInfo* folder = record(mapped("Album") + L"\\", CFileInfo::eTypeFolder);
    CFileInfo* big = record(mapped("gross.mp3"), 0);
    big->SetFileSize(4096);
    records.Add(folder);
    records.Add(big);
    folder->Release();
    big->Release();
    const std::set<std::wstring> before = TreeNames(into);
    messages.clear();
    EXPECT_FALSE(list->CopyToDevice(records));
    ASSERT_TRUE(device->WaitIdle());
    EXPECT_EQ(TreeNames(into), before);
    EXPECT_EQ(messages, std::vector<std::wstring>{L"Es ist nicht genügend Platz auf dem Gerät, um alle Dateien zu kopieren."});
    device->capacity = 1 << 20;
  }
  // A folder the device cannot make cancels the device's queued actions.
  device->failDirectories = true;
  const int cancels = device->cancels.load();
  {
    CFileInfoArray records;
    CFileInfo* folder = record(mapped("Album") + L"\\", CFileInfo::eTypeFolder);
    records.Add(folder);
    folder->Release();
    EXPECT_TRUE(list->CopyToDevice(records));
  }
  ASSERT_TRUE(device->WaitIdle());
  gui.RunPosted();
  // Once for each folder not made: the album and its sub-folder.
  EXPECT_EQ(device->cancels.load(), cancels + 2);
  device->failDirectories = false;
  list->Release();
  CPortableListbox::AskQuestion() = savedAsk;
  g_regPORTABLE_AUDIOBOOKTRACKORDER_UseAudiobookTrackOrder = savedSetting;
  SetPlaylistLoader(nullptr);
  fs::remove_all(local);
}

// A drag from the web-link list carries the titles downloaded already as
// files and the others as links: the files are sent, and the user is told
// once which links must be downloaded first. Files from elsewhere are sent
// without a word.
TEST_F(PortablePage, LinksDraggedFromTheWebLinkListAreToldAndTheirDownloadedFilesSent) {
  const fs::path local = HostFile("page-links");
  fs::remove_all(local);
  fs::create_directories(local);
  std::ofstream(local / "geladen.mp3") << "downloaded bytes";
  std::ofstream(local / "fremd.mp3") << "outside bytes";
  const std::wstring downloaded = sonvera::win32::HostToMappedPath((local / "geladen.mp3").string());
  const std::wstring outside = sonvera::win32::HostToMappedPath((local / "fremd.mp3").string());
  ASSERT_TRUE(tree.SelectNode(player));
  CTabViewPortable* page = Page();
  ASSERT_NE(page, nullptr);
  CPortableListbox* list = page->GetPortableListbox();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(device->WaitIdle());
  gui.RunPosted();

  auto dropped = [&](COvDataSource* offer) {
    DROPEFFECT effect = DROPEFFECT_NONE;
    const HRESULT query = list->GetDropEffect(offer->GetInterface(), POINT{1, 1}, nullptr, 0, 0, &effect);
    const int n = query == S_OK ? list->OnDropData(offer->GetInterface(), POINT{1, 1}, nullptr) : 0;
    offer->ExternalRelease();
    return n;
  };
  CWebLinkList links;
  {
    auto* offer = new COvDataSource(static_cast<COvDataSourceProvider*>(&links), typeid(CWebLinkList).name(), L"");
    auto* record = new CFileInfo;
    record->SetPathText(downloaded.c_str());
    offer->AddFileElement(record, downloaded, 0);
    for (const wchar_t* address : {L"http://example.invalid/eins.mp3", L"http://example.invalid/zwei.mp3"}) {
      auto* link = new CWebBrowserLink;
      link->SetURL(address);
      offer->AddObjectElement(link, address, 1);
    }
    offer->CacheFormats();
    messages.clear();
    EXPECT_EQ(dropped(offer), 1);
  }
  ASSERT_TRUE(device->WaitIdle());
  gui.RunPosted();
  EXPECT_EQ(Bytes(storage / "geladen.mp3"), "downloaded bytes");
  EXPECT_EQ(messages, std::vector<std::wstring>{
                          L"Sie m\u00fcssen die folgenden Dateien herunterladen, bevor Sie sie verwenden k\u00f6nnen:\n"
                          L" - \"http://example.invalid/eins.mp3\"\r\n - \"http://example.invalid/zwei.mp3\"\r\n"});
  {
    COleDataSource* offer = new COleDataSource;
    offer->CacheGlobalData(CF_HDROP, sonvera::win32::user::MakeDropFiles({outside}));
    messages.clear();
    DROPEFFECT effect = DROPEFFECT_NONE;
    ASSERT_EQ(list->GetDropEffect(offer->GetInterface(), POINT{1, 1}, nullptr, 0, 0, &effect), S_OK);
    EXPECT_EQ(list->OnDropData(offer->GetInterface(), POINT{1, 1}, nullptr), 1);
    offer->InternalRelease();
  }
  ASSERT_TRUE(device->WaitIdle());
  gui.RunPosted();
  EXPECT_EQ(Bytes(storage / "fremd.mp3"), "outside bytes");
  EXPECT_TRUE(messages.empty());
  list->Release();
  fs::remove_all(local);
}

// The list's menu: "Importieren in Musiksammlung" fetches the selected
// files into the user's music folder and hands each to the library;
// "Kopieren nach..." fetches files and folders into the chosen folder and
// hands nothing to the library; without a selection the import says so.
// On a player without drive letter folders are not fetched.
TEST_F(PortablePage, TheMenusImportAndCopyFetchTheSelectedRowsFromThePlayer) {
  auto savedRunner = CPortableListbox::ContextMenuRunner();
  auto savedFolder = CPortableListbox::AskFolder();
  auto savedImport = CPortableListbox::ImportIntoLibrary();
  std::vector<std::wstring> imported;
  CPortableListbox::ImportIntoLibrary() = [&](const wchar_t* path) { imported.push_back(path); };
  const fs::path chosen = HostFile("page-fetch");
  fs::remove_all(chosen);
  fs::create_directories(chosen);
  CPortableListbox::AskFolder() = [&](CString& folder) {
    folder = sonvera::win32::HostToMappedPath(chosen.string()).c_str();
    return true;
  };
  UINT pick = 0;
  std::vector<std::wstring> entries;
  CPortableListbox::ContextMenuRunner() = [&](CMenu& menu, CWnd*, POINT) {
    entries.clear();
    for (UINT i = 0; i < menu.GetMenuItemCount(); ++i) {
      CString text;
      menu.GetMenuString(i, text, MF_BYPOSITION);
      entries.push_back(static_cast<LPCWSTR>(text));
    }
    return pick;
  };
  ASSERT_TRUE(tree.SelectNode(player));
  CTabViewPortable* page = Page();
  ASSERT_NE(page, nullptr);
  CPortableListbox* list = page->GetPortableListbox();
  ASSERT_NE(list, nullptr);
  fs::create_directories(fs::path(std::getenv("HOME")) / "Music");  // the user's music folder
  // Program paths of the test's files are on drive Z:, the host's root.
  auto host = [](std::wstring p) {
    if (p.size() >= 2 && (p[0] == L'Z' || p[0] == L'z') && p[1] == L':') p = p.substr(2);
    for (wchar_t& c : p)
      if (c == L'\\') c = L'/';
    return fs::path(sonvera::win32::WideToUtf8(p.c_str()));
  };
  const fs::path music = host(static_cast<const wchar_t*>(OvOSAL::OvPath(OvOSAL::OvPath::eMyMusic).ToString()));
  ASSERT_FALSE(music.empty());
  fs::remove(music / "eins.mp3");

  messages.clear();
  SelectRows(list, {});
  pick = CPortableListbox::kCmdImport;
  EXPECT_TRUE(list->OnContextMenu(POINT{10, 10}));
  EXPECT_EQ(messages, std::vector<std::wstring>{L"Es wurden keine Dateien zum Importieren selektiert!"});
  EXPECT_EQ(entries, (std::vector<std::wstring>{L"Importieren in Musiksammlung", L"Kopieren nach...", L"Aktualisieren",
                                                L"", L"Alles markieren", L"Einfügen", L"Löschen", L"Umbenennen",
                                                L"Neuer Ordner...", L"", L"Einstellungen...",
                                                L"Windows Explorer öffnen"}));

  SelectRows(list, {L"eins.mp3"});
  EXPECT_TRUE(list->OnContextMenu(POINT{10, 10}));
  ASSERT_TRUE(device->WaitIdle());
  gui.RunPosted();
  EXPECT_EQ(Bytes(music / "eins.mp3"), "0123456789");
  ASSERT_EQ(imported.size(), 1u);
  EXPECT_EQ(host(imported[0]), music / "eins.mp3");

  struct Case {
    int drive;
    std::set<std::wstring> fetched;
    std::vector<std::wstring> told;
  } cases[] = {
      {6, {L"Alben", L"Alben/Tiefer", L"Alben/drei.mp3", L"zwei.mp3"}, {}},
      {-1, {L"zwei.mp3"}, {L"Das Kopieren von Ordnern von einem MTP-Gerät wird nicht unterstützt."}},
  };
  pick = CPortableListbox::kCmdCopyToFolder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drive);
    fs::remove_all(chosen);
    fs::create_directories(chosen);
    device->drive = c.drive;
    imported.clear();
    messages.clear();
    SelectRows(list, {L"Alben", L"zwei.mp3"});
    EXPECT_TRUE(list->OnContextMenu(POINT{10, 10}));
    ASSERT_TRUE(device->WaitIdle());
    gui.RunPosted();
    EXPECT_EQ(TreeNames(chosen), c.fetched);
    EXPECT_TRUE(imported.empty());
    EXPECT_EQ(messages, c.told);
  }
  device->drive = -1;
  list->Release();
  fs::remove(music / "eins.mp3");
  fs::remove_all(chosen);
  CPortableListbox::ContextMenuRunner() = savedRunner;
  CPortableListbox::AskFolder() = savedFolder;
  CPortableListbox::ImportIntoLibrary() = savedImport;
}

// A double click on an audio file of a player with a drive letter plays
// the file from that drive; a player without one says it cannot, and a
// folder row plays nothing.
TEST_F(PortablePage, AFileRowPlaysFromAPlayerWithADriveLetterOnly) {
  auto savedPlay = CPortableListbox::PlayDeviceFile();
  std::vector<std::wstring> played;
  CPortableListbox::PlayDeviceFile() = [&](CPortableListbox&, const wchar_t* path) {
    played.push_back(path);
    return true;
  };
  ASSERT_TRUE(tree.SelectNode(player));
  CTabViewPortable* page = Page();
  ASSERT_NE(page, nullptr);
  CPortableListbox* list = page->GetPortableListbox();
  ASSERT_NE(list, nullptr);
  auto row = [&](const wchar_t* name) -> COV_OVTLCViewItem* {
    for (COV_OVTLCViewItem* c = list->GetChildItem(nullptr); c != nullptr; c = list->GetNextSiblingItem(c))
      if (c->GetText() == name) return c;
    return nullptr;
  };
  struct Case {
    int drive;
    const wchar_t* row;
    bool plays;
    std::vector<std::wstring> played;
    std::vector<std::wstring> told;
  } cases[] = {
      {6, L"eins.mp3", true, {L"G:\\eins.mp3"}, {}},
      {6, L"Alben", false, {}, {}},
      {-1, L"zwei.mp3", false, {}, {L"Abspielen von Musik auf MTP-Geräten wird nicht unterstützt!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(sonvera::win32::WideToUtf8(c.row));
    device->drive = c.drive;
    played.clear();
    messages.clear();
    ASSERT_NE(row(c.row), nullptr);
    EXPECT_EQ(list->ActivateFileItem(row(c.row)), c.plays);
    EXPECT_EQ(played, c.played);
    EXPECT_EQ(messages, c.told);
  }
  device->drive = -1;
  list->Release();
  CPortableListbox::PlayDeviceFile() = savedPlay;
}

namespace {

// The player as the list's playlist role asks it: what it plays, and the
// main controller's "play the focused title of this list", which starts a
// list afresh and takes its focused row as a real player does.
class FakePlayerController : public IFilesListboxController {
 public:
  void ActivatePlaylist(int) override {}
  void PostFileChange(const wchar_t*, const wchar_t*, DWORD) override {}
  void SendCommandToMainWindow(UINT) override {}
  int GetActiveDeck() override { return activeDeck; }
  int GetPlayerPlaylistId() override { return playlistId; }
  bool IsDeckPlaying(int, const CFileInfo&) override { return !playing.empty(); }
  bool IsNothingPlaying() override { return playing.empty(); }
  bool GetPlayingFile(CFileInfo& out) override {
    if (playing.empty()) return false;
    out.SetPathText(playing.c_str());
    return true;
  }
  bool PlayFocusedTitle(IPlaylist* list, int deck) override {
    played.push_back(list);
    list->Reset();
    return list->TakeSelection(deck) != 0;
  }
  void SavePlaylistAsNew(ISetupPlaylist*) override {}
  void NewPlaylist(ISetupPlaylist*) override {}
  void ImportPlaylists() override {}
  void ExportPlaylistAsM3U(ISetupPlaylist*) override {}

  int activeDeck = 0;
  int playlistId = -1;
  std::wstring playing;
  std::vector<IPlaylist*> played;
};

// The deck's entry as the file it names ("-" for none).
std::wstring DeckFile(CPortableListbox& list, int deck) {
  CPlaylistEntry entry;
  if (list.GetEntry(entry, deck) == 0) return L"-";
  CFileInfo* record = entry.GetFileInfo(true);
  return record != nullptr ? std::wstring(static_cast<const wchar_t*>(record->GetPath().ToString())) : L"?";
}

}  // namespace

// The list of a player that is a drive (G:) as the player's playlist: the
// decks' entries after the player's operations, from a fresh list each
// time. Rows: the folder "Sub", a.mp3, b.mp3, c.mp3, d.ogg and x.m3u; the
// picture is not listed. Folders and the playlist row never play.
TEST_F(PortablePage, ThePlayersFilesPlayAsThePlayersPlaylist) {
  fs::create_directories(storage / "Liste" / "Sub");
  for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "d.ogg", "x.m3u", "bild.jpg"})
    std::ofstream(storage / "Liste" / name) << name;
  FakePlayerController controller;
  IFilesListboxController* savedController = SetFilesListboxController(&controller);
  device->drive = 6;
  ASSERT_TRUE(tree.SelectNode(player));
  CTabViewPortable* page = Page();
  ASSERT_NE(page, nullptr);
  CPortableListbox* list = page->GetPortableListbox();
  ASSERT_NE(list, nullptr);
  auto row = [&](const wchar_t* name) -> COV_OVTLCViewItem* {
    for (COV_OVTLCViewItem* c = list->GetChildItem(nullptr); c != nullptr; c = list->GetNextSiblingItem(c))
      if (c->GetText() == name) return c;
    return nullptr;
  };
  auto fresh = [&] {
    list->SetDevice(nullptr);
    list->SetDevice(device.get());
    list->SetRepeatMode(CPortableListbox::ePlayOnce);
    list->SetShuffle(0);
    ASSERT_TRUE(list->ChangeFolder(L"\\Liste", false, true));
    ASSERT_TRUE(device->WaitIdle());
    gui.RunPosted();
    ASSERT_EQ(list->GetRowNames(), (std::vector<CString>{L"Sub", L"a.mp3", L"b.mp3", L"c.mp3", L"d.ogg", L"x.m3u"}));
  };
  auto focus = [&](const wchar_t* name) { list->SetCurrentItem(row(name)); };
  const std::wstring a = L"G:\\Liste\\a.mp3", b = L"G:\\Liste\\b.mp3", c = L"G:\\Liste\\c.mp3", d = L"G:\\Liste\\d.ogg";
  struct Op {
    std::function<int()> call;
    int answer;
  };
  struct Case {
    const char* what;
    std::vector<Op> ops;
    std::wstring deck0, deck1;
  };
  auto take = [&](const wchar_t* name, int deck) { return [&, name, deck] { focus(name); return list->TakeSelection(deck); }; };
  const std::vector<Case> cases = {
      {"the focused file becomes the deck's entry", {{take(L"b.mp3", 0), 1}}, b, L"-"},
      {"a folder or the playlist row gives none", {{take(L"b.mp3", 1), 1}, {take(L"Sub", 1), 0}, {take(L"x.m3u", 0), 0}},
       L"-", L"-"},
      {"a deck takes the file after the other deck's",
       {{take(L"a.mp3", 0), 1}, {[&] { return list->TakeNextOfOtherDeck(1); }, 1}}, a, b},
      {"after the last file there is none", {{take(L"d.ogg", 0), 1}, {[&] { return list->TakeNextOfOtherDeck(1); }, 0}},
       d, L"-"},
      {"repeating the list prepares the deck without entry round the end",
       {{take(L"d.ogg", 0), 1}, {[&] { return list->SetRepeatMode(CPortableListbox::eRepeatList); }, 1}}, d, a},
      {"steps go forward and back over the files only",
       {{take(L"a.mp3", 0), 1}, {[&] { return list->Step(0, 2); }, 1}, {[&] { return list->Step(0, -1); }, 1},
        {[&] { return list->Step(1, 1); }, 0}},
       b, L"-"},
      {"a step past the first file leaves none", {{take(L"b.mp3", 0), 1}, {[&] { return list->Step(0, -2); }, 0}}, L"-",
       L"-"},
      {"with the list repeated a step goes round its ends",
       {{[&] { return list->SetRepeatMode(CPortableListbox::eRepeatList); }, 1},
        {take(L"a.mp3", 0), 1},
        {[&] { return list->Step(0, -1); }, 1},
        {take(L"c.mp3", 1), 1},
        {[&] { return list->Step(1, 7); }, 1}},
       d, b},
      {"repeating the title gives the other deck the playing file, and keeps it",
       {{take(L"b.mp3", 0), 1},
        {[&] { return list->OnTitleStarted(0); }, 1},
        {[&] { return list->SetRepeatMode(CPortableListbox::eRepeatTitle); }, 2},
        {[&] { return list->TakeNextOfOtherDeck(0); }, 1}},
       b, b},
      {"playing once clears the other deck while the last file plays",
       {{take(L"c.mp3", 0), 1},
        {[&] { return list->TakeNextOfOtherDeck(1); }, 1},
        {[&] { return list->OnTitleStarted(1); }, 1},
        {[&] { return list->SetRepeatMode(CPortableListbox::ePlayOnce); }, 0}},
       L"-", d},
      {"playing without a row: the first file, the next one prepared", {{[&] { return int(list->Play(nullptr)); }, 1}}, a,
       b},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_NO_FATAL_FAILURE(fresh());
    for (size_t i = 0; i < k.ops.size(); ++i) EXPECT_EQ(k.ops[i].call(), k.ops[i].answer) << "operation " << i;
    EXPECT_EQ(DeckFile(*list, 0), k.deck0);
    EXPECT_EQ(DeckFile(*list, 1), k.deck1);
    EXPECT_EQ(list->HasTitle(0), k.deck0 != L"-" ? 1 : 0);
  }

  // The rows' kinds, the id, the row of a path (case ignored).
  ASSERT_NO_FATAL_FAILURE(fresh());
  EXPECT_TRUE(list->IsKind(CFileInfo::eMediaAudio));
  EXPECT_TRUE(list->IsKind(CFileInfo::eMediaPlaylist));
  EXPECT_FALSE(list->IsKind(CFileInfo::eMediaPicture));
  EXPECT_EQ(list->GetListId(), 2971);
  EXPECT_EQ(list->FindItemByPath(L"g:\\LISTE\\C.MP3"), row(L"c.mp3"));
  EXPECT_EQ(list->FindItemByPath(L"H:\\Liste\\c.mp3"), nullptr);
  EXPECT_EQ(page->GetPlaylist(2971), static_cast<IPlaylist*>(list));

  // A started deck marks its row and is the playing file; a stop marks
  // nothing only once nothing plays.
  focus(L"c.mp3");
  ASSERT_EQ(list->TakeSelection(1), 1);
  EXPECT_EQ(list->GetDeckItem(1), row(L"c.mp3"));
  list->OnTitleStarted(1);
  EXPECT_EQ(list->GetJorvoView()->GetMarkedItem(), row(L"c.mp3"));
  CFileInfo* playing = list->GetPlayingFile();
  ASSERT_NE(playing, nullptr);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(playing->GetPath().ToString())), c);
  playing->Release();
  controller.playing = c;
  list->OnStopped();
  EXPECT_EQ(list->GetJorvoView()->GetMarkedItem(), row(L"c.mp3"));
  controller.playing.clear();
  list->OnStopped();
  EXPECT_EQ(list->GetJorvoView()->GetMarkedItem(), nullptr);
  EXPECT_EQ(list->GetPlayingFile(), nullptr);
  // From the player's own thread the mark waits for the GUI thread.
  std::thread([&] { list->OnTitleStarted(1); }).join();
  EXPECT_EQ(list->GetJorvoView()->GetMarkedItem(), nullptr);
  gui.RunPosted();
  EXPECT_EQ(list->GetJorvoView()->GetMarkedItem(), row(L"c.mp3"));

  // Shuffle steps from 1 to the count less one: never the same file, and
  // not always the same next one.
  list->SeedShuffle(7);
  list->SetShuffle(1);
  std::set<std::wstring> drawn;
  for (int i = 0; i < 30; ++i) {
    focus(L"a.mp3");
    ASSERT_EQ(list->TakeSelection(0), 1);
    list->TakeNextOfOtherDeck(1);
    drawn.insert(DeckFile(*list, 1));
  }
  EXPECT_EQ(drawn.count(a), 0u);
  EXPECT_GT(drawn.size(), 1u);
  list->SetShuffle(0);

  // A refill follows the player: the row of the file it plays from this
  // list becomes the active deck's entry, marked; a file of another folder
  // leaves nothing marked.
  controller.playlistId = 2971;
  controller.activeDeck = 0;
  controller.playing = b;
  ASSERT_TRUE(list->Refresh());
  ASSERT_TRUE(device->WaitIdle());
  gui.RunPosted();
  EXPECT_EQ(DeckFile(*list, 0), b);
  EXPECT_EQ(list->GetJorvoView()->GetMarkedItem(), row(L"b.mp3"));
  controller.playing = L"G:\\eins.mp3";
  ASSERT_TRUE(list->Refresh());
  ASSERT_TRUE(device->WaitIdle());
  gui.RunPosted();
  EXPECT_EQ(list->GetJorvoView()->GetMarkedItem(), nullptr);
  controller.playing.clear();
  controller.playlistId = -1;

  // A double click plays the row from the drive with the list as the
  // player's playlist: the activated row is deck 0's entry.
  ASSERT_TRUE(list->ActivateFileItem(row(L"d.ogg")));
  EXPECT_EQ(controller.played, std::vector<IPlaylist*>{list});
  EXPECT_EQ(DeckFile(*list, 0), d);

  // Without a drive letter nothing plays and the page offers no playlist.
  device->drive = -1;
  focus(L"a.mp3");
  EXPECT_EQ(list->TakeSelection(0), 0);
  EXPECT_FALSE(list->Play(nullptr));
  EXPECT_EQ(page->GetPlaylist(2971), nullptr);
  list->Release();
  SetFilesListboxController(savedController);
}

namespace {

// "Windows Explorer öffnen" hands the folder the first selected entry lies
// in, on a player that is a drive (M: here, the player's folder), to the
// desktop's opener as one argument (an opener installed for the test
// records what it gets); a player without a drive letter and an empty
// selection open nothing.
TEST_F(PortablePage, ExplorerOpensTheEntrysFolderOnAPlayerThatIsADrive) {
  const fs::path bin = fs::path(HostFile("explore-bin"));
  fs::remove_all(bin);
  fs::create_directories(bin);
  const fs::path record = bin / "opened.txt";
  std::ofstream(bin / "xdg-open") << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '"
                                  << record.string() << "'\n";
  fs::permissions(bin / "xdg-open", fs::perms::owner_all, fs::perm_options::replace);
  // The program's own environment, where the desktop's opener is looked up.
  wchar_t path[32768] = {};
  ::GetEnvironmentVariableW(L"PATH", path, 32768);
  const std::wstring savedPath = path;
  ::SetEnvironmentVariableW(L"PATH", (sonvera::win32::Utf8ToWide(bin.string()) + L":" + savedPath).c_str());
  fs::create_directories(sonvera::win32::HostConfigDir());
  const fs::path drives = fs::path(sonvera::win32::HostConfigDir()) / "drives.ini";
  std::ofstream(drives) << "[Drives]\nM=" << storage.string() << "\n";
  ASSERT_TRUE(tree.SelectNode(player));
  CTabViewPortable* page = Page();
  ASSERT_NE(page, nullptr);
  CPortableListbox* list = page->GetPortableListbox();
  ASSERT_NE(list, nullptr);
  auto opened = [&](size_t lines) {
    std::vector<std::string> got;
    for (int i = 0; i < 100; ++i) {
      got.clear();
      std::ifstream in(record);
      for (std::string line; std::getline(in, line);) got.push_back(line);
      if (got.size() >= lines) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return got;
  };
  struct Case {
    const char* name;
    int drive;
    const wchar_t* folder;
    std::vector<const wchar_t*> selected;
    bool opens;
    fs::path expected;
  } cases[] = {
      {"a file at the root", 12, L"\\", {L"eins.mp3"}, true, storage},
      {"a folder and a file", 12, L"\\", {L"Alben", L"zwei.mp3"}, true, storage},
      {"a file below", 12, L"\\Alben", {L"drei.mp3"}, true, storage / "Alben"},
      {"nothing selected", 12, L"\\", {}, false, {}},
      {"no drive letter", -1, L"\\", {L"eins.mp3"}, false, {}},
  };
  size_t calls = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device->drive = c.drive;
    ASSERT_TRUE(list->ChangeFolder(c.folder, false, true));
    ASSERT_TRUE(device->WaitIdle());
    gui.RunPosted();
    SelectRows(list, c.selected);
    EXPECT_EQ(list->ShowInExplorer(), c.opens);
    if (c.opens) ++calls;
    const std::vector<std::string> got = opened(calls);
    ASSERT_EQ(got.size(), calls);
    if (c.opens) {
      EXPECT_EQ(fs::path(got.back()), c.expected);
    }
  }
  device->drive = -1;
  list->Release();
  fs::remove(drives);
  ::SetEnvironmentVariableW(L"PATH", savedPath.c_str());
}

}  // namespace

namespace {

// With "UseRenameMask" the files sent (not converted) are renamed on the
// player to the names the chosen mask builds from their tags, keeping
// their bytes and extensions; a file whose tags give only the unknown
// title, a mask that builds no name (the original file name) and a send
// without the mask keep the files' own names.
TEST_F(PortablePage, SentFilesTakeTheNamesTheRenameMaskBuildsFromTheirTags) {
  struct Song {
    const char* file;
    const wchar_t *artist, *title;
    int track;
  };
  const Song songs[] = {{"a.mp3", L"Anna", L"Erstes Lied", 3}, {"b.mp3", L"Bert", L"Zweites", -1},
                        {"c.mp3", nullptr, nullptr, -1}};
  struct Case {
    const char* name;
    BOOL use;
    int mask;
    std::set<std::wstring> landed;
  } cases[] = {
      {"artist and title", TRUE, 7, {L"Anna-Erstes Lied.mp3", L"Bert-Zweites.mp3", L"c.mp3"}},
      {"track and title", TRUE, 2, {L"03_Erstes Lied.mp3", L"Zweites.mp3", L"c.mp3"}},
      {"the original name", TRUE, 0, {L"a.mp3", L"b.mp3", L"c.mp3"}},
      {"no mask", FALSE, 7, {L"a.mp3", L"b.mp3", L"c.mp3"}},
  };
  const fs::path local = fs::path(HostFile("mask-local"));
  const BOOL savedUse = g_regPORTABLE_RENAME_UseRenameMask;
  const int savedMask = g_regPORTABLE_RENAMEMASK_RenameMask;
  const int savedOrder = g_regPORTABLE_AUDIOBOOKTRACKORDER_UseAudiobookTrackOrder;
  g_regPORTABLE_AUDIOBOOKTRACKORDER_UseAudiobookTrackOrder = 0;
  auto savedAsk = CPortableListbox::AskQuestion();
  CPortableListbox::AskQuestion() = [](const wchar_t*) { return false; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(local);
    fs::create_directories(local);
    const std::string sub = std::to_string(&c - cases);
    const fs::path into = storage / "Hörbücher" / sub;
    fs::create_directories(into);
    CFileInfoArray records;
    for (const Song& song : songs) {
      std::ofstream(local / song.file) << "bytes of " << song.file;
      auto* r = new CFileInfo;
      r->AddRef();
      r->SetPathText(sonvera::win32::HostToMappedPath((local / song.file).string()).c_str());
      r->SetFileSize(fs::file_size(local / song.file));
      if (song.artist != nullptr) r->SetArtist(song.artist);
      if (song.title != nullptr) r->SetTitle(song.title);
      if (song.track > 0) r->SetTrackNumber(SHORT(song.track));
      records.Add(r);
      r->Release();
    }
    g_regPORTABLE_RENAME_UseRenameMask = c.use;
    g_regPORTABLE_RENAMEMASK_RenameMask = c.mask;
    g_regPORTABLE_RENAME_UseRenameMask.Store();
    g_regPORTABLE_RENAMEMASK_RenameMask.Store();
    ASSERT_TRUE(tree.SelectNode(player));
    CTabViewPortable* page = Page();
    ASSERT_NE(page, nullptr);
    CPortableListbox* list = page->GetPortableListbox();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->ChangeFolder((L"\\Hörbücher\\" + sonvera::win32::Utf8ToWide(sub)).c_str(), false, true));
    EXPECT_TRUE(list->CopyToDevice(records));
    ASSERT_TRUE(device->WaitIdle());
    EXPECT_EQ(FindNames(into), c.landed);
    // Each file keeps its bytes under its new name.
    std::set<std::string> contents;
    for (const auto& entry : fs::directory_iterator(into)) {
      std::ifstream in(entry.path(), std::ios::binary);
      contents.insert(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    EXPECT_EQ(contents, (std::set<std::string>{"bytes of a.mp3", "bytes of b.mp3", "bytes of c.mp3"}));
    list->Release();
  }
  g_regPORTABLE_RENAME_UseRenameMask = savedUse;
  g_regPORTABLE_RENAMEMASK_RenameMask = savedMask;
  g_regPORTABLE_RENAME_UseRenameMask.Store();
  g_regPORTABLE_RENAMEMASK_RenameMask.Store();
  g_regPORTABLE_AUDIOBOOKTRACKORDER_UseAudiobookTrackOrder = savedOrder;
  CPortableListbox::AskQuestion() = savedAsk;
  fs::remove_all(local);
}

}  // namespace

namespace {

// Dropped regions become files of their own before they go to the player:
// the second of a recording's three stored titles is written into the
// drop's folder (emptied first) as "Artist-Title.mp3", its two seconds of
// sound (ffprobe counts the frames), and takes the region's place among
// the records; a plain file stays as it was, and a drop without regions
// writes nothing.
TEST(PortableRegionDrop, ADroppedRegionIsSentAsAFileOfItsOwn) {
  const fs::path dir = fs::path(HostFile("region-drop"));
  fs::remove_all(dir);
  fs::create_directories(dir / "drop");
  std::ofstream(dir / "drop" / "old.mp3") << "from an earlier drop";
  const fs::path recording = dir / "rec.mp3";
  ASSERT_EQ(sonvera::testing::RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", (dir / "rec.wav").string(),
                                       "synth", "6", "sine", "440"}).exitCode, 0);
  ASSERT_EQ(sonvera::testing::RunTool({"lame", "--quiet", "-b", "128", (dir / "rec.wav").string(), recording.string()})
                .exitCode, 0);
  const std::wstring recordingPath = sonvera::win32::HostToMappedPath(recording.string());
  CWebRadioMetaInfoList marks;
  const wchar_t* titles[][2] = {{L"Anna", L"Eins"}, {L"Bert", L"Zwei"}, {L"Carl", L"Drei"}};
  for (int i = 0; i < 3; ++i) {
    CWebRadioMetaInfo mark;
    mark.author = titles[i][0];
    mark.title = titles[i][1];
    mark.sampleFilePos = int64_t(i) * 88200;
    mark.filePos = int64_t(i) * 32000;
    marks.Add(mark);
  }
  DWORD error = 0;
  ASSERT_EQ(CRegionMetaInfoList::Store(recordingPath.c_str(), marks, &error), CRegionMetaInfoList::eStored);
  std::ofstream(dir / "plain.mp3") << "plain";
  auto record = [](const std::wstring& path, bool region) {
    auto* r = new CFileInfo;
    r->AddRef();
    r->SetPathText(path.c_str());
    if (region) r->SetKindFlags(CFileInfo::eKindRegion);
    return r;
  };
  const CString folder = sonvera::win32::HostToMappedPath((dir / "drop").string()).c_str();
  {
    CFileInfoArray none;
    CFileInfo* plain = record(sonvera::win32::HostToMappedPath((dir / "plain.mp3").string()), false);
    none.Add(plain);
    plain->Release();
    EXPECT_EQ(CPortableListbox::ExportRegions(none, folder), 0);
    EXPECT_EQ(none.GetCount(), 1);
    EXPECT_TRUE(fs::exists(dir / "drop" / "old.mp3"));
  }
  CFileInfoArray records;
  CFileInfo* region = record(recordingPath + L"\\region001.mp3", true);
  CFileInfo* plain = record(sonvera::win32::HostToMappedPath((dir / "plain.mp3").string()), false);
  records.Add(region);
  records.Add(plain);
  region->Release();
  plain->Release();
  EXPECT_EQ(CPortableListbox::ExportRegions(records, folder), 1);
  EXPECT_EQ(FindNames(dir / "drop"), (std::set<std::wstring>{L"Bert-Zwei.mp3"}));
  std::set<std::wstring> paths;
  for (int i = 0; i < records.GetCount(); ++i) {
    EXPECT_FALSE(records.GetAt(i)->IsRegion());
    paths.insert(static_cast<const wchar_t*>(records.GetAt(i)->GetPath().ToString()));
  }
  EXPECT_EQ(paths, (std::set<std::wstring>{sonvera::win32::HostToMappedPath((dir / "plain.mp3").string()),
                                           std::wstring(static_cast<const wchar_t*>(folder)) + L"\\Bert-Zwei.mp3"}));
  const auto probe = sonvera::testing::RunTool({"ffprobe", "-v", "error", "-count_packets", "-select_streams", "a:0",
                                                "-show_entries", "stream=nb_read_packets", "-of", "default=nw=1:nk=1",
                                                (dir / "drop" / "Bert-Zwei.mp3").string()});
  EXPECT_NEAR(std::atof(probe.out.c_str()) * 1152.0 / 44100.0, 2.0, 2 * 1152.0 / 44100.0) << probe.err;
  fs::remove_all(dir);
}

}  // namespace

// The player's capacity changes without any folder change (its cache
// stores new figures from the device's thread): the page's status line
// tells the new free space once the GUI thread heard it, and the rows stay.
TEST_F(PortablePage, ANewCapacityRefreshesTheStatusLineWithoutAFolderChange) {
  ASSERT_TRUE(tree.SelectNode(player));
  CTabViewPortable* page = Page();
  ASSERT_NE(page, nullptr);
  // The showing's own scans and their notices are over.
  ASSERT_TRUE(device->WaitIdle());
  gui.RunPosted();
  const std::wstring before = static_cast<const wchar_t*>(page->GetStatusText());
  ASSERT_TRUE(before.ends_with(L"1.5 MB frei")) << before;
  const std::set<std::wstring> rows = Rows(page);
  device->capacity = 3 * 1024 * 1024;
  portable::IPortableFileList* files = device->GetFileList();
  ASSERT_NE(files, nullptr);
  auto* cache = dynamic_cast<portable::CThreadedPortableFileList*>(files);
  ASSERT_NE(cache, nullptr);
  std::thread([&] { cache->SetCapacity(3 * 1024 * 1024, 30); }).join();
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(page->GetStatusText())), before);  // not before the GUI heard it
  gui.RunPosted();
  const std::wstring after = static_cast<const wchar_t*>(page->GetStatusText());
  EXPECT_TRUE(after.ends_with(L"  /  3.0 MB frei")) << after;
  EXPECT_EQ(after.substr(0, after.rfind(L"  /  ")), before.substr(0, before.rfind(L"  /  ")));
  EXPECT_EQ(Rows(page), rows);
  files->Release();
}

// The arrow keys move the list's focus as in every list (in the program
// they reach the list as the window's keyboard target); then the
// navigator marks the node of the folder now focused, and a file row marks
// none. The page stays on its folder.
TEST_F(PortablePage, TheArrowKeysMarkTheFocusedFoldersNodeInTheNavigator) {
  ASSERT_TRUE(tree.SelectNode(player));
  CTabViewPortable* page = Page();
  ASSERT_NE(page, nullptr);
  CPortableListbox* list = page->GetPortableListbox();
  ASSERT_NE(list, nullptr);
  gui.RunPosted();
  tree.ExpandNode(player, true);
  CNavigatorTreeNodeFolderPortable* albums = Folder(player, L"Alben");
  CNavigatorTreeNodeFolderPortable* books = Folder(player, L"Hörbücher");
  ASSERT_NE(albums, nullptr);
  ASSERT_NE(books, nullptr);
  ASSERT_EQ(list->GetRowNames(), (std::vector<CString>{L"Alben", L"Hörbücher", L"eins.mp3", L"zwei.mp3"}));
  list->SetCurrentItem(list->GetChildItem(nullptr));
  list->SelectItem(list->GetCurrentItem(), true, true);
  auto press = [&](UINT key) {
    list->OnTargetAction(key, 1, 0, TRUE, CActiveKeyboardTarget::eNoAction);
    list->OnTargetAction(key, 1, 0, FALSE, CActiveKeyboardTarget::eNoAction);
    gui.RunPosted();
    COV_OVTLCViewItem* focused = list->GetCurrentItem();
    return focused != nullptr ? std::wstring(static_cast<LPCWSTR>(focused->GetText())) : std::wstring();
  };
  struct Step {
    UINT key;
    const wchar_t* focused;
    CNavigatorTreeNode* marked;
  } steps[] = {{VK_DOWN, L"Hörbücher", books}, {VK_UP, L"Alben", albums}, {VK_DOWN, L"Hörbücher", books},
               {VK_DOWN, L"eins.mp3", books}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.focused);
    EXPECT_EQ(press(step.key), step.focused);
    EXPECT_TRUE(tree.IsNodeSelected(step.marked));
    EXPECT_EQ(tree.IsNodeSelected(albums), step.marked == albums);
  }
  EXPECT_EQ(list->GetCurrentFolder(), L"\\");
  list->Release();
}

// Rows dragged out of the page onto a local folder of the explorer are
// copied there off the player, byte for byte: a folder row with what it
// holds on a player that is a drive, files only on one without drive
// letter (17114 tells that folders stay). The drag carries the entries for
// the program's receivers only: no local paths, so no other target takes
// them for files of its own.
TEST_F(PortablePage, RowsDroppedOnTheExplorersFolderAreCopiedThereOffThePlayer) {
  ASSERT_TRUE(tree.SelectNode(player));
  CTabViewPortable* page = Page();
  ASSERT_NE(page, nullptr);
  CPortableListbox* list = page->GetPortableListbox();
  ASSERT_NE(list, nullptr);
  std::ofstream(storage / "Alben" / "drei.mp3", std::ios::binary | std::ios::trunc) << std::string("\x00\xff\x10 drei", 8);
  const fs::path local = HostFile("page-drop-local");
  fs::remove_all(local);
  fs::create_directories(local / "Ziel");
  std::wstring folder = sonvera::win32::HostToMappedPath(local.string());
  if (folder.back() != L'\\') folder += L'\\';
  auto* explorer = new CExplorerListBox;
  explorer->AddRef();
  ASSERT_EQ(explorer->Create(&parent, CExplorerListBox::kListId, 0, 300, 400, 500), 0);
  ASSERT_TRUE(explorer->ChangeDirectory(folder.c_str(), 0, nullptr));
  COV_OVTLCViewItem* target = nullptr;
  for (COV_OVTLCViewItem* c = explorer->GetChildItem(nullptr); c != nullptr; c = explorer->GetNextSiblingItem(c))
    if (c->GetText() == L"Ziel") target = c;
  ASSERT_NE(target, nullptr);

  struct Case {
    int drive;
    COV_OVTLCViewItem* row;  // the explorer's row dropped on (null: its folder)
    fs::path into;
    std::set<std::wstring> landed;
    std::vector<std::wstring> told;
  } cases[] = {
      {6, nullptr, local, {L"Alben", L"Alben/Tiefer", L"Alben/drei.mp3", L"eins.mp3", L"Ziel"}, {}},
      {-1, target, local / "Ziel", {L"eins.mp3"}, {L"Das Kopieren von Ordnern von einem MTP-Gerät wird nicht unterstützt."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drive);
    device->drive = c.drive;
    messages.clear();
    SelectRows(list, {L"Alben", L"eins.mp3"});
    COvDataObject_Jorvo* data = nullptr;
    ASSERT_TRUE(list->GetDragDataObject(&data, 0));
    ASSERT_NE(data, nullptr);
    {
      COvDataObject reader(data->GetInterface());
      EXPECT_TRUE(reader.GetFilePaths().empty());
      EXPECT_EQ(reader.GetElements().size(), 2u);
    }
    DROPEFFECT effect = DROPEFFECT_NONE;
    EXPECT_EQ(explorer->GetDropEffect(data->GetInterface(), POINT{0, 0}, c.row, MK_SHIFT, 0, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DROPEFFECT>(DROPEFFECT_COPY));  // never moved off the player
    EXPECT_EQ(explorer->OnDropData(data->GetInterface(), POINT{0, 0}, c.row), 1);
    data->ExternalRelease();
    ASSERT_TRUE(device->WaitIdle());
    gui.RunPosted();
    EXPECT_EQ(TreeNames(c.into), c.landed);
    EXPECT_EQ(Bytes(c.into / "eins.mp3"), Bytes(storage / "eins.mp3"));
    if (c.drive >= 0) {
      EXPECT_EQ(Bytes(c.into / "Alben" / "drei.mp3"), std::string("\x00\xff\x10 drei", 8));
    }
    EXPECT_EQ(messages, c.told);
    EXPECT_TRUE(fs::exists(storage / "eins.mp3"));  // copied, not moved
  }
  // The list's own drag over itself is no drop of local files.
  SelectRows(list, {L"eins.mp3"});
  COvDataObject_Jorvo* own = nullptr;
  ASSERT_TRUE(list->GetDragDataObject(&own, 0));
  DROPEFFECT effect = DROPEFFECT_COPY;
  EXPECT_NE(list->GetDropEffect(own->GetInterface(), POINT{0, 0}, nullptr, 0, 0, &effect), S_OK);
  own->ExternalRelease();
  device->drive = -1;
  explorer->DestroyWindow();
  explorer->Release();
  list->Release();
  fs::remove_all(local);
}
