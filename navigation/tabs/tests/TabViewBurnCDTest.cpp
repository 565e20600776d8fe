// The burn page, the CD page, the song scan's page and the intermission
// overlay, headless: the fill display's numbers as a table; the burn page
// for "Brenner" in a tab container, its list filled by the burn list as
// titles arrive, with the medium choosing the main controller's burn mode
// and the fill display of each kind, deleting and burning from its list; a
// plain page over the playlist page base with its status text; the CD
// page for a drive of a fake drive manager whose letter the file layer
// maps to a folder of the test (its rows checked against find), its
// history, its import and its disc lookup; the song scan's page with its
// panes and its splitter state read back with python3's configparser; the
// overlay covering a window, telling its content, hiding at once and
// later, and counting the first build once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "appgui/BrowseHistoryList.h"
#include "appgui/JorvoDialog.h"
#include "appgui/KeyToCommandMap.h"
#include "appgui/MVJorvoItem.h"
#include "appgui/OvAPCManagerGUIThread.h"
#include "config/CRMCounterTable.h"
#include "config/IniFile.h"
#include "config/TextFormat.h"
#include "mainwindow/JorvoMain.h"
#include "mainwindow/JorvoMainSeams.h"
#include "mainwindow/ShortcutsMainWindow.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "navigation/navigator/DriveNodes.h"
#include "navigation/navigator/FolderNodes.h"
#include "navigation/navigator/WebradioNodes.h"
#include "navigation/navigator/tests/NavigatorTestSupport.h"
#include "navigation/tabs/TabContainer.h"
#include "navigation/tabs/TabViewBrimset.h"
#include "navigation/tabs/TabViewCD.h"
#include "navigation/tabs/TabViewIntermission.h"
#include "navigation/tabs/TabViewKelmo.h"
#include "navigation/tabs/TabViewPlaylistBase.h"
#include "navigation/tabs/TabViewPlaylistDB.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/user/Clipboard.h"
#include "playback/SetupPlaylist.h"
#include "playlists/views/PLBTree.h"
#include "playlists/views/PlaylistBox.h"
#include "views/tests/FilesListTestSupport.h"

namespace {

namespace fs = std::filesystem;
using fileslist_test::Mapped;

// One call handles at most 1000 messages and returns as soon as the queue is empty. The cap keeps
// a window that keeps posting to itself from holding a test here; whatever is left over waits for
// the next call.
void Pump() {
  MSG m;
  for (int i = 0; i < 1000 && ::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

// Pumps the queue until done() holds or ms milliseconds have passed. The condition is tested
// before the first pump and again after each pass, before the clock is looked at, so a result that
// arrives in the last pass still counts. Tests also pass a condition that is never true, with a
// short time, just to let queued work run; they ignore the false that comes back.
template <class Done>
bool PumpUntil(Done done, DWORD ms = 20000) {
  const DWORD start = ::GetTickCount();
  while (!done()) {
    // The difference is unsigned, so it stays right when the tick count wraps round to zero during
    // the wait.
    if (::GetTickCount() - start > ms) return false;
    Pump();
    ::Sleep(5);
  }
  return true;
}

// Splits a tool's output at the newlines and drops empty lines: "a\n\nb" gives "a" and "b". The
// closing newline therefore adds no empty entry to the sets compared later.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c != '\n') {
      line += c;
      continue;
    }
    if (!line.empty()) lines.push_back(line);
    line.clear();
  }
  // Text after the last newline is a line too, so output without a closing newline loses nothing.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Every character from 0x80 up becomes '?'. That is enough for failure messages, but two different
// names can then look equal. The file names compared through it are plain ASCII for that reason;
// keep them so when adding some.
std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// Pages get a pointer to the list inside this object, so it has to outlive them. In the fixture it
// is declared before the container, and TearDown drops the container explicitly.
class History : public IBrowseHistoryListener {
 public:
  History() { list.SetMaxCount(20); }
  void Browse(CBrowseFileInfo* entry) override { browsed.push_back(entry); }
  CBrowseHistoryList* GetHistory() override { return &list; }
  CBrowseHistoryList list;
  std::vector<CBrowseFileInfo*> browsed;
};

struct PlaylistOwner final : ISetupPlaylistOwner {
  int GetCrossfadeTime() override { return 0; }
  bool IsDeckPlaying(int) override { return false; }
};

// The drive count follows roots, so a test changes the machine's drives by changing that vector
// alone. An index outside it returns false and leaves root as it was.
class FakeDrives : public IDeviceDriveManager {
 public:
  int GetOpticalDriveCount() override { return static_cast<int>(roots.size()); }
  bool GetOpticalDrive(int index, CString& root) override {
    if (index < 0 || index >= GetOpticalDriveCount()) return false;
    root = roots[index].c_str();
    return true;
  }
  bool HasMoreThanOneTrack(int) override { return false; }
  bool Eject(const wchar_t*) override { return false; }
  void AddDeviceListener(IListenerDevice*) override {}
  void RemoveDeviceListener(IListenerDevice*) override {}
  std::vector<std::wstring> roots;
};

class FakeDiscInfo : public ICDPageDiscInfo {
 public:
  // Drives are numbered from A = 0, so 3 is D:, the one drive the fixture offers. Setting audio
  // turns that drive alone into an audio CD; any other number still answers false.
  bool IsAudioCD(int drive) override { return audio && drive == 3; }
  bool GetDiscId(int, CString& out) override {
    // out is written even when id is empty; the return value tells whether there is an id.
    out = id.c_str();
    return !id.empty();
  }
  UINT GetDriveTypeOfPath(const wchar_t*) override { return 5; }
  bool IsAutoLookupOn() override { return autoLookup; }
  bool IsConnectedToInternet() override { return online; }
  bool audio = false;
  bool autoLookup = true;
  bool online = true;
  std::wstring id = L"7b0a5c09";
};

// What the main controller hands on for imports and rips.
class FakeFileActions : public IJorvoFileActions {
 public:
  bool AddToLibrary(CFileInfo&, DWORD) override { return false; }
  DWORD GetGlobalScanFlags(bool& shared) override {
    shared = false;
    return 0;
  }
  int RunCDImportDialog(CCDImportRun&, CFileInfoArray&) override {
    // The attempt is counted and then reported as cancelled, so a test can see that the page chose
    // ripping without a rip having to follow.
    ++rips;
    return IDCANCEL;
  }
  bool ConvertTracks(CFileInfoArray&, const CCDConversion&, CFileInfoArray&) override { return false; }
  void RememberConversionDestination(const wchar_t*) override {}
  void ReleaseDeviceDrive(int) override {}
  bool ImportFilesToFolder(CFileInfoArray& files, OvOSAL::OvString&) override {
    // imported holds the paths of the latest call only, while imports counts all calls. A test
    // that expects one import should check both.
    imported.clear();
    for (int i = 0; i < files.GetCount(); ++i)
      imported.push_back(static_cast<const wchar_t*>(files.GetAt(i)->GetPath().ToString()));
    ++imports;
    return false;
  }
  bool SendToDevice(CFileInfoArray&) override { return false; }
  bool RefreshDrive(int) override { return false; }
  bool EditRegions(CFileInfo&, int) override { return false; }
  bool ShowPicture(CFileInfo&) override { return false; }
  bool RefreshRecord(CFileInfo&) override { return false; }
  bool StartLoudnessScan(CFileInfo&, int, HANDLE) override { return false; }
  bool MeasureLoudness(CFileInfo&) override { return false; }
  void StoreLoudness(const CFileInfo&) override {}
  bool PrintPhotos(CFileInfoArray&) override { return false; }
  int rips = 0;
  int imports = 0;
  std::vector<std::wstring> imported;
};

// 100-ns units of a length in milliseconds.
LONGLONG Ms(LONGLONG ms) { return ms * 10000; }

}  // namespace

// ---- the fill display's numbers ----

TEST(BurnSpace, TheFillOfEachMediumAsATable) {
  // level is the whole percentage, rounded down. For audio it is taken from whole seconds against
  // 74 minutes, or 4440 seconds: 80 minutes are 4800 seconds, 4800 * 100 / 4440 = 108. For data it
  // is taken from bytes: 250253149 of Blu-ray's 25025314816 just reaches 1 percent, one byte less
  // gives 0.
  struct Case {
    int kind;
    unsigned count;
    ULONGLONG ms;
    ULONGLONG bytes;
    bool compact;
    int level;
    const wchar_t* rest;  // the remaining-time part, null for none
  } cases[] = {
      // 80 minutes on an audio CD: 108 percent, 6 minutes too long.
      {CMediaOptical::eAudioCD, 20, 80ULL * 60 * 1000, 0, false, 108, L"6 Minuten 0 Sekunden zu lang..."},
      // Empty: nothing used, all 74 minutes free.
      {CMediaOptical::eAudioCD, 0, 0, 0, false, 0, L"74 Minuten 0 Sekunden frei..."},
      // Exactly full, and half a second short of it (whole seconds count).
      {CMediaOptical::eAudioCD, 3, 4440000, 0, false, 100, L"0 Minuten 0 Sekunden frei..."},
      {CMediaOptical::eAudioCD, 3, 4439500, 0, false, 99, L"0 Minuten 0 Sekunden frei..."},
      // One second over; 61 seconds over: the absolute parts.
      {CMediaOptical::eAudioCD, 3, 4441000, 0, false, 100, L"0 Minuten 1 Sekunden zu lang..."},
      {CMediaOptical::eAudioCD, 3, 4501000, 0, false, 101, L"1 Minuten 1 Sekunden zu lang..."},
      // The compact form leaves the remaining part out.
      {CMediaOptical::eAudioCD, 20, 80ULL * 60 * 1000, 0, true, 108, nullptr},
      // Data media count bytes, whatever the titles' length.
      {CMediaOptical::eDataCD, 2, 999999, 340787200ULL, false, 50, nullptr},
      {CMediaOptical::eDVD, 2, 0, 2350186496ULL, false, 50, nullptr},
      {CMediaOptical::eDVDDL, 1, 0, 8543666176ULL * 3 / 2, true, 150, nullptr},
      {CMediaOptical::eBluRay, 1, 0, 250253149ULL, false, 1, nullptr},
      {CMediaOptical::eBluRay, 1, 0, 250253148ULL, false, 0, nullptr},
  };
  for (const Case& c : cases) {
    const BurnSpaceDisplay shown = ComputeBurnSpace(CMediaOptical(c.kind), c.count, c.ms, c.bytes, c.compact);
    const std::wstring text = static_cast<const wchar_t*>(shown.text);
    EXPECT_EQ(shown.level, c.level) << c.kind << " " << c.ms << " " << c.bytes;
    // The title count opens the text for every medium. It is checked on its own first, so a
    // failure shows whether the count or the amount after it is wrong.
    const std::wstring count = std::to_wstring(c.count) + L" Titel / ";
    EXPECT_EQ(text.rfind(count, 0), 0u) << Narrow(text);
    // Only the audio CD is measured in time. The data rows carry lengths such as 999999 ms next to
    // their bytes to show that the length has no influence there.
    const bool audio = c.kind == CMediaOptical::eAudioCD;
    const std::wstring amount = static_cast<const wchar_t*>(audio ? FormatDuration(c.ms, 6, 1)
                                                                  : FormatByteSize(c.bytes, 0, 4, -1));
    // A null rest asks for equality without a third part, so a remaining time shown by mistake on
    // a data medium or in the compact form fails the row.
    if (c.rest != nullptr)
      EXPECT_EQ(text, count + amount + L" / " + c.rest);
    else
      EXPECT_EQ(text, count + amount);
  }
  // A kind outside the table shows nothing.
  const BurnSpaceDisplay none = ComputeBurnSpace(CMediaOptical(), 4, 1000, 1000, false);
  EXPECT_EQ(none.level, 0);
  EXPECT_TRUE(none.text.IsEmpty());
}

// ---- the pages in a tab container ----

class BurnCDPages : public navtest::NavigatorFixture {
 protected:
  // Puts the replaceable parts in place before the base fixture, the section and the container are
  // set up, so that these find the fake drives, the burn list and the message hooks from the
  // start. TearDown takes them away again, the container first.
  void SetUp() override {
    // The factory is static because the configuration manager is given its address and TearDown
    // does not take it back; it has to live on across the tests of this program.
    static fileslist_test::IniFactory factory;
    OvConfigurationManager::SetFactory(&factory);
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    // Where the view cores' results reach the GUI thread.
    COvAPCManagerGUIThread::Instance()->CreateMessageWindow();
    // The fixture holds one reference to this manager. TearDown first uninstalls it and then
    // releases that reference, so nothing is sent through a manager that is already gone.
    manager = new COvAPCManagerGUIThread();
    manager->AddRef();
    ASSERT_TRUE(manager->CreateMessageWindow());
    SetGuiCallManager(manager);

    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The folder carries the running test's name, so tests do not see each other's files, and it
    // is emptied first so that an earlier run leaves nothing behind.
    disc = fileslist_test::Folder() + "cd-page/" + info->name();
    fs::remove_all(disc);
    fs::create_directories(disc + "/Bonus");
    // Two media files at the top, a text file the page has to leave out, and a media file in a
    // folder that must not appear among the top rows. Each stream is a temporary that closes at
    // the end of its statement, so the files are complete before the disc is read.
    for (const char* name : {"01 Auftakt.mp3", "02 Zwischenspiel.ogg", "booklet.txt", "Bonus/03 Zugabe.mp3"})
      std::ofstream(disc + "/" + name) << "x";
    // The disc is drive D: of the file layer.
    config = sonvera::win32::HostConfigDir();
    sonvera::win32::EnsureHostDir(config);
    // The mapping is written under another name and then renamed over the real one, so a reader
    // finds either the old file or the whole new one, not half of it.
    std::ofstream(config + "/drives.ini.new") << "[Drives]\nD=" << disc << "\n";
    fs::rename(config + "/drives.ini.new", config + "/drives.ini");

    drives.roots = {L"D:\\"};
    SetDeviceDriveManager(&drives);
    CNavigatorTreeDeviceToplevelNode::Register();
    RegisterFolderNodes();
    // The reference taken on the next line belongs to the fixture and is given back in TearDown,
    // after the pages that show the list are gone.
    burn = new CSetupPlaylist(&owner, CTabViewKelmo::kListId);
    burn->AddReference();
    CNavigatorTreeKelmoNode::BurnList() = [this]() -> ISetupPlaylist* { return burn; };
    CJorvoMain::GetInstance()->ConnectFileActions(&actions);
    // The main controller is one object for the whole program, and a test may end on a data medium
    // with the flag at 1. Without this reset the next test would start in data mode.
    CJorvoMain::GetInstance()->SetDataDiscFlag(0);
    // These hooks capture the fixture, so TearDown must clear them before the fixture goes. They
    // collect what the page would tell the user and count its lookup requests.
    CTabViewCD::UserMessage() = [this](const wchar_t* text) { messages.push_back(text); };
    CTabViewCD::RequestLookup() = [this] {
      ++lookups;
      return true;
    };

    // The base set-up comes after the seams above and before the lines below, which work on the
    // inherited parent window and tree.
    navtest::NavigatorFixture::SetUp();
    parent.MoveWindow(0, 0, 1000, 600);
    section = new CNavigatorTreeDeviceToplevelNode(&tree);
    ASSERT_TRUE(tree.AddSection(CNavigatorTree::eSectionDevices, section));
    // The drive node is added by hand under the opened section, so the tests have exactly the
    // drive that the file layer maps to the folder.
    tree.ExpandNode(section, true);
    ASSERT_TRUE(section->AddDriveNode(L"D:\\"));

    container = CreateTabContainer(&parent, 1617, RECT{270, 0, 990, 560}, &history, nullptr);
    ASSERT_NE(container, nullptr);
    // The factories are set before the container listens to the tree, so the first node selected
    // already finds the page to build. They pass the container's own history listener on, which is
    // how entries end up in history.list.
    container->SetPageFactory(ETabPage::eBurn, [](IBrowseHistoryListener* o, CTabContainer* c) {
      return std::unique_ptr<CTabView>(new CTabViewKelmo(o, c));
    });
    container->SetPageFactory(ETabPage::eCD, [](IBrowseHistoryListener* o, CTabContainer* c) {
      return std::unique_ptr<CTabView>(new CTabViewCD(o, c, c));
    });
    container->SetPageFactory(ETabPage::eBrimset, [](IBrowseHistoryListener* o, CTabContainer* c) {
      return std::unique_ptr<CTabView>(new CTabViewBrimset(o, c));
    });
    // From here a selection in the tree reaches the container and brings up the node's page. The
    // listener has to be taken off again before the container is deleted.
    tree.AddListener(container.get());
  }
  void TearDown() override {
    // A test that has to watch the page go may already have destroyed and reset the container, so
    // it can be null here.
    if (container) {
      tree.RemoveListener(container.get());
      container->DestroyWindow();
      container.reset();
    }
    // The container goes before the base fixture, since its window is a child of the parent window
    // and its listener hangs on the tree.
    navtest::NavigatorFixture::TearDown();
    CNavigatorTreeKelmoNode::BurnList() = nullptr;
    burn->ReleaseReference();
    SetDeviceDriveManager(nullptr);
    SetCDPageDiscInfo(nullptr);
    CJorvoMain::GetInstance()->ConnectFileActions(nullptr);
    CTabViewCD::UserMessage() = nullptr;
    CTabViewCD::RequestLookup() = nullptr;
    // Without this the mapping of D: would stay in the user's configuration folder and apply to
    // later tests too.
    fs::remove(config + "/drives.ini");
    SetGuiCallManager(nullptr);
    manager->Release();
    CSkinImageListMgr::SetErrorReporter(nullptr);
  }

  // The section has other children, such as the burn-list node, so the first child of the CD
  // node's type is taken. The result is null when there is none.
  CNavigatorTreeNode* CdNode() {
    for (COV_OVTLCViewItem* c = tree.GetChildItem(section); c != nullptr; c = tree.GetNextSiblingItem(c))
      if (auto* cd = dynamic_cast<CNavigatorTreeCDNode*>(c)) return cd;
    return nullptr;
  }
  // Appends one title to the burn list; -1 stands for the end. Nothing is created on disk at the
  // path, so length and size come from the record alone. The length is turned into 100-ns units:
  // 40 minutes are 2400000 ms, stored as 24000000000, which needs the 64-bit type.
  void AddTitle(const wchar_t* name, LONGLONG ms, ULONGLONG bytes) {
    CFileInfo record;
    record.SetFileType(CFileInfo::eTypeMp3);
    record.SetPathText((std::wstring(L"C:\\Brennen\\") + name + L".mp3").c_str());
    record.SetTitle(name);
    record.SetStreamLength(Ms(ms));
    record.SetFileSize(bytes);
    burn->InsertFileAt(-1, record);
  }
  // Counts by walking the rows from the first one, so it sees what the list holds at that moment
  // and gives 0 for an empty list. Where rows arrive through the message queue, call it inside
  // PumpUntil.
  int Rows(CJorvoBaseListbox* list) {
    int n = 0;
    for (COV_OVTLCViewItem* i = list->GetChildItem(nullptr); i != nullptr; i = list->GetNextItem(i)) ++n;
    return n;
  }

  COvAPCManagerGUIThread* manager = nullptr;
  std::string disc;
  std::string config;
  FakeDrives drives;
  PlaylistOwner owner;
  // A counted object: the fixture keeps one reference and must not delete it directly.
  CSetupPlaylist* burn = nullptr;
  FakeFileActions actions;
  History history;
  // The tests select a node in the tree first and then ask the container for its active view,
  // which they cast to the expected page. The cast gives null when another page came up.
  std::unique_ptr<CTabContainer> container;
  CNavigatorTreeDeviceToplevelNode* section = nullptr;
  std::vector<std::wstring> messages;
  int lookups = 0;
};

TEST_F(BurnCDPages, BrennerShowsTheBurnListWithItsFillAndOneHistoryEntry) {
  CNavigatorTreeKelmoNode* node = section->GetBurnListNode();
  ASSERT_NE(node, nullptr);
  // Selecting the node is the whole trigger: the container hears of it, builds the burn page and
  // makes it active. The list id the main controller reports below shows that the page announced
  // itself.
  ASSERT_TRUE(tree.SelectNode(node));
  auto* page = dynamic_cast<CTabViewKelmo*>(container->GetActiveView());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(CJorvoMain::GetInstance()->GetActivePlaylistId(), 2970);
  EXPECT_EQ(page->GetListbox(2970), static_cast<CJorvoBaseListbox*>(page->GetList()));
  EXPECT_EQ(page->GetPlaylist(2970), static_cast<IPlaylist*>(burn));
  // The page answers only for its own list id; any other id gives null, so callers can ask each
  // page in turn.
  EXPECT_EQ(page->GetListbox(2951), nullptr);
  // The chooser offers the five media, "Audio-CD" chosen.
  ASSERT_EQ(page->GetMediaChooser().GetCount(), 5);
  CMediaOptical chosen;
  ASSERT_TRUE(page->GetMediaChooser().GetSelectedMedia(chosen));
  EXPECT_EQ(chosen.GetKind(), CMediaOptical::eAudioCD);
  // Empty: all 74 minutes free.
  EXPECT_EQ(std::wstring(page->GetStatusText()),
            L"0 Titel / " + std::wstring(FormatDuration(0, 6, 1)) + L" / 74 Minuten 0 Sekunden frei...");
  EXPECT_EQ(page->GetFillBar().GetLevel(), 0);

  // Titles arriving on the list reach the display through the page's core.
  AddTitle(L"Vorspiel", 40 * 60 * 1000, 1175093248ULL);
  AddTitle(L"Nachspiel", 40 * 60 * 1000, 1175093248ULL);
  // Rows and fill are waited for separately, because the display may follow the rows in a later
  // message. Two titles of 40 minutes make 4800 seconds, which is 108 percent of 4440 and 360
  // seconds, or 6 minutes, too long.
  ASSERT_TRUE(PumpUntil([&] { return Rows(page->GetList()) == 2; }));
  ASSERT_TRUE(PumpUntil([&] { return page->GetFillBar().GetLevel() == 108; }))
      << Narrow(static_cast<const wchar_t*>(page->GetStatusText()));
  EXPECT_EQ(std::wstring(page->GetStatusText()), L"2 Titel / " + std::wstring(FormatDuration(80 * 60 * 1000, 6, 1)) +
                                                     L" / 6 Minuten 0 Sekunden zu lang...");

  // One history entry "Brenner", also when the node is chosen again.
  ASSERT_EQ(history.list.GetCount(), 1);
  auto* entry = dynamic_cast<CBFITabViewKelmo*>(history.list.GetAt(0));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(std::wstring(entry->GetDisplayName()), L"Brenner");
  EXPECT_EQ(entry->GetOwner(), page);
  // The same node shown again must not add an entry, or going back in the history would stop at
  // the same page twice.
  page->ShowNode(node);
  EXPECT_EQ(history.list.GetCount(), 1);
  // Another node (not the burn list) records nothing.
  page->ShowNode(nullptr);
  EXPECT_EQ(history.list.GetCount(), 1);

  // A double click plays the clicked row through the burn list.
  IPlaylist* played = nullptr;
  int focus = -1;
  // The play request is one hook for the whole program. The replacement captures locals by
  // reference, so the old one is put back before the test ends.
  CPlaylistBox::PlayRequest before = CPlaylistBox::PlayFocusedRequest();
  CPlaylistBox::PlayFocusedRequest() = [&](IPlaylist* list, int) {
    played = list;
    return page->GetList()->GetFocusPosition(focus);
  };
  CPLBTree* list = page->GetList();
  // The row after the first is clicked, so the focus position, which counts from 0, has to be 1.
  // Clicking the first row could not be told apart from a position that was simply left at 0.
  list->OnItemDblClick(list->GetNextItem(list->GetChildItem(nullptr)), POINT{5, 5});
  CPlaylistBox::PlayFocusedRequest() = before;
  EXPECT_EQ(played, static_cast<IPlaylist*>(burn));
  EXPECT_EQ(focus, 1);
}

// The page's child window `control` in the page's coordinates.
RECT InPage(CWnd& page, HWND control) {
  // The rectangle is read in screen coordinates and mapped as two points, which gives numbers that
  // can be compared with the page's client area and with the other controls.
  RECT r{};
  ::GetWindowRect(control, &r);
  ::MapWindowPoints(nullptr, page.GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

TEST_F(BurnCDPages, TheFillBarFitsTheWidthOfANarrowContainer) {
  ASSERT_TRUE(tree.SelectNode(section->GetBurnListNode()));
  auto* page = dynamic_cast<CTabViewKelmo*>(container->GetActiveView());
  ASSERT_NE(page, nullptr);
  struct Case {
    int width;
    bool ownRow;  // the bar below the chooser
  };
  // The widths lie on both sides of the change: at 440 the bar still stands beside the chooser, at
  // 380 it has moved to a row of its own. The three narrow ones check that it goes on fitting
  // there.
  for (const Case c : {Case{720, false}, Case{440, false}, Case{380, true}, Case{260, true}, Case{150, true}}) {
    container->MoveWindow(270, 0, c.width, 560);
    // The condition is never true, so this simply pumps for about 50 ms to let the new size reach
    // the page before the controls are measured.
    PumpUntil([] { return false; }, 50);
    RECT client{};
    page->GetClientRect(&client);
    ASSERT_GT(client.right, 0) << c.width;
    const RECT bar = InPage(*page, page->GetFillBar().GetSafeHwnd());
    const RECT chooser = InPage(*page, page->GetMediaChooser().GetSafeHwnd());
    const RECT list = InPage(*page, page->GetList()->GetSafeHwnd());
    // The bar is inside the page, wide enough to read, right-aligned with
    // a margin, and never under the chooser or the list.
    EXPECT_GE(bar.left, 0) << c.width;
    EXPECT_EQ(bar.right, client.right - 4) << c.width;
    // The bar keeps at least 120 pixels, or the page's width less a margin of 4 on each side when
    // that is smaller. The second value takes over below a client width of 128, so at 150 the bar
    // still needs 120.
    EXPECT_GE(bar.right - bar.left, std::min<int>(120, client.right - 8)) << c.width;
    EXPECT_GT(bar.bottom - bar.top, 0) << c.width;
    EXPECT_LE(chooser.right, client.right) << c.width;
    EXPECT_LE(bar.bottom, list.top) << c.width;
    if (c.ownRow) {
      EXPECT_EQ(bar.left, 4) << c.width;
      // The first row ends at 26, so a bar on its own row starts there or lower, while one beside
      // the chooser starts above it.
      EXPECT_GE(bar.top, 26) << c.width;
    } else {
      EXPECT_GE(bar.left, chooser.right) << c.width;
      EXPECT_LT(bar.top, 26) << c.width;
    }
  }
}

TEST_F(BurnCDPages, TheMediumChoosesTheBurnModeAndRefreshesTheListOnlyWhenItChanges) {
  // The titles last a second each but are large, so a level of 50 or 9 can come only from the
  // bytes; counted as time they would give 0.
  AddTitle(L"Vorspiel", 1000, 1175093248ULL);
  AddTitle(L"Nachspiel", 1000, 1175093248ULL);
  ASSERT_TRUE(tree.SelectNode(section->GetBurnListNode()));
  auto* page = dynamic_cast<CTabViewKelmo*>(container->GetActiveView());
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return Rows(page->GetList()) == 2; }));
  CJorvoMain* main = CJorvoMain::GetInstance();
  EXPECT_EQ(main->GetDataDiscFlag(), 0);

  // "DVD" chosen in the chooser as the user does: the selection-changed
  // notice flips the flag and refreshes the list once.
  page->GetMediaChooser().SetCurSel(2);
  // SetCurSel sends no notification of its own, so the message the combo box would send after a
  // user's choice is sent by hand. Without it the page would not hear of the change.
  page->SendMessage(WM_COMMAND, MAKEWPARAM(CTabViewKelmo::IDC_COMBO_MEDIA, CBN_SELCHANGE),
                    reinterpret_cast<LPARAM>(page->GetMediaChooser().GetSafeHwnd()));
  EXPECT_EQ(main->GetDataDiscFlag(), 1);
  EXPECT_EQ(page->GetModeRefreshCount(), 1);
  // The two sizes add up to 2350186496 bytes, exactly half of the DVD's 4700372992.
  EXPECT_EQ(page->GetFillBar().GetLevel(), 50);
  EXPECT_EQ(std::wstring(page->GetStatusText()), L"2 Titel / " + std::wstring(FormatByteSize(2350186496ULL, 0, 4, -1)));
  // Between two data media nothing is refreshed.
  ASSERT_TRUE(page->SelectMedium(4));
  EXPECT_EQ(main->GetDataDiscFlag(), 1);
  EXPECT_EQ(page->GetModeRefreshCount(), 1);
  // 2350186496 * 100 / 25025314816 is 9.39 and is cut to 9. The fill changes with each medium even
  // where the list needs no refresh.
  EXPECT_EQ(page->GetFillBar().GetLevel(), 9);
  // Back to the audio CD: audio again, refreshed once more; the list keeps
  // its rows.
  ASSERT_TRUE(page->SelectMedium(0));
  EXPECT_EQ(main->GetDataDiscFlag(), 0);
  EXPECT_EQ(page->GetModeRefreshCount(), 2);
  ASSERT_TRUE(PumpUntil([&] { return Rows(page->GetList()) == 2; }));
  // The five media have the indexes 0 to 4; 5 lies past the end and is refused with false.
  EXPECT_FALSE(page->SelectMedium(5));
}

TEST_F(BurnCDPages, EachBurnKindShowsItsFillOnThePageAndChoosesAudioOrData) {
  AddTitle(L"Vorspiel", 40 * 60 * 1000, 1175093248ULL);
  AddTitle(L"Nachspiel", 40 * 60 * 1000, 1175093248ULL);
  ASSERT_TRUE(tree.SelectNode(section->GetBurnListNode()));
  auto* page = dynamic_cast<CTabViewKelmo*>(container->GetActiveView());
  ASSERT_NE(page, nullptr);
  CJorvoMain* main = CJorvoMain::GetInstance();
  // All four data media show the same text, since only the level depends on the capacity; the
  // remaining time belongs to the audio CD.
  const std::wstring bytes = L"2 Titel / " + std::wstring(FormatByteSize(2350186496ULL, 0, 4, -1));
  // The levels follow from 2350186496 bytes: 344 percent of a data CD's 681574400, 50 of a DVD, 27
  // of a double-layer one (27.5 cut down) and 9 of a Blu-ray.
  struct Case {
    const wchar_t* name;  // the chooser's text
    int level;
    std::wstring status;
    int dataDisc;
  };
  const Case cases[] = {
      {L"Audio-CD", 108,
       L"2 Titel / " + std::wstring(FormatDuration(80 * 60 * 1000, 6, 1)) + L" / 6 Minuten 0 Sekunden zu lang...", 0},
      {L"Daten-CD", 344, bytes, 1},   // 650 MiB
      {L"DVD", 50, bytes, 1},         // 4 700 372 992 bytes
      {L"DVD (DL)", 27, bytes, 1},    // 8 543 666 176 bytes
      {L"Blu-ray", 9, bytes, 1},      // 25 025 314 816 bytes
  };
  ASSERT_EQ(page->GetMediaChooser().GetCount(), 5);
  // Every kind from every other, chosen in the chooser as the user does.
  for (int from = 0; from < 5; ++from) {
    for (int to = 0; to < 5; ++to) {
      ASSERT_TRUE(page->SelectMedium(from));
      // Read after the starting medium is set, since that step may refresh the list itself. Only
      // the change made in the chooser is then counted.
      const int refreshes = page->GetModeRefreshCount();
      page->GetMediaChooser().SetCurSel(to);
      page->SendMessage(WM_COMMAND, MAKEWPARAM(CTabViewKelmo::IDC_COMBO_MEDIA, CBN_SELCHANGE),
                        reinterpret_cast<LPARAM>(page->GetMediaChooser().GetSafeHwnd()));
      const Case& c = cases[to];
      CString text;
      page->GetMediaChooser().GetLBText(to, text);
      EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(text)), c.name);
      EXPECT_EQ(page->GetFillBar().GetLevel(), c.level) << from << " -> " << to;
      EXPECT_EQ(std::wstring(page->GetStatusText()), c.status) << from << " -> " << to;
      EXPECT_EQ(main->GetDataDiscFlag(), c.dataDisc) << from << " -> " << to;
      // The list is filled anew only between audio and data, and keeps
      // its rows.
      EXPECT_EQ(page->GetModeRefreshCount() - refreshes, cases[from].dataDisc != c.dataDisc ? 1 : 0)
          << from << " -> " << to;
      EXPECT_EQ(Rows(page->GetList()), 2);
    }
  }
}

TEST_F(BurnCDPages, ManyTitlesAddedAtOnceEndWithTheTextOfTheWholeList) {
  ASSERT_TRUE(tree.SelectNode(section->GetBurnListNode()));
  auto* page = dynamic_cast<CTabViewKelmo*>(container->GetActiveView());
  ASSERT_NE(page, nullptr);
  // 3 000 titles of a second each (50 minutes) in one insertion, as a large
  // drop or the library's "send to burner" hands them over.
  constexpr int kTitles = 3000;
  // Makes records of one second each, numbered from first, so a second batch can carry on where
  // the first stopped without repeating a path.
  auto makeRecords = [](int first, int count, CFileInfoArray& records) {
    for (int i = first; i < first + count; ++i) {
      auto* record = new CFileInfo;
      record->SetFileType(CFileInfo::eTypeMp3);
      const std::wstring name = L"Titel " + std::to_wstring(i);
      record->SetPathText((L"C:\\Brennen\\" + name + L".mp3").c_str());
      record->SetTitle(name.c_str());
      record->SetStreamLength(Ms(1000));
      record->SetFileSize(1000);
      records.Add(record);
    }
  };
  CFileInfoArray records;
  makeRecords(0, kTitles, records);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(burn->AppendFiles(records, 64));
  // Read straight after the insertion, with no pumping in between. The page therefore has to bring
  // its numbers up to date when it is asked and cannot rely on a queued update having run.
  const std::wstring text(page->GetStatusText());
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  // The time is printed for information and has no limit here, so a slow machine does not fail the
  // test.
  std::printf("%d titles added and their status text in %lld ms\n", kTitles, static_cast<long long>(ms));
  EXPECT_EQ(text, std::to_wstring(kTitles) + L" Titel / " + std::wstring(FormatDuration(kTitles * 1000, 6, 1)) +
                      L" / 24 Minuten 0 Sekunden frei...");
  // 3000 seconds of 4440 are 67.57 percent, cut to 67, and the 1440 seconds left are the 24
  // minutes in the text.
  EXPECT_EQ(page->GetFillBar().GetLevel(), 67);
  EXPECT_EQ(Rows(page->GetList()), kTitles);
  EXPECT_EQ(section->GetBurnListNode()->GetFill(), kTitles);
  // The text stays what it is once the queue ran.
  PumpUntil([] { return false; }, 100);
  EXPECT_EQ(std::wstring(page->GetStatusText()), text);
  // A minute more, not read through the page: the window's own text follows
  // once the queue ran.
  CFileInfoArray more;
  makeRecords(kTitles, 60, more);
  ASSERT_TRUE(burn->AppendFiles(more, 64));
  // The control's own window is read here, because asking the page for its text could bring that
  // text up to date and hide an update that never came.
  CWnd* status = page->GetDlgItem(CTabViewKelmo::IDC_STC_STATUS_BAR);
  ASSERT_NE(status, nullptr);
  const std::wstring expected = std::to_wstring(kTitles + 60) + L" Titel / " +
                                std::wstring(FormatDuration((kTitles + 60) * 1000, 6, 1)) +
                                L" / 23 Minuten 0 Sekunden frei...";
  auto shown = [&] {
    CString now;
    status->GetWindowText(now);
    return std::wstring(static_cast<const wchar_t*>(now));
  };
  // 3060 seconds leave 1380, the 23 minutes in the expected text. On a timeout the message gives
  // the text that stood there instead.
  EXPECT_TRUE(PumpUntil([&] { return shown() == expected; }, 5000)) << Narrow(shown());
}

TEST_F(BurnCDPages, DeletingInTheListTakesTheEntriesOffTheBurnList) {
  AddTitle(L"Vorspiel", 40 * 60 * 1000, 1175093248ULL);
  AddTitle(L"Zwischenspiel", 20 * 60 * 1000, 1175093248ULL);
  AddTitle(L"Nachspiel", 10 * 60 * 1000, 1175093248ULL);
  ASSERT_TRUE(tree.SelectNode(section->GetBurnListNode()));
  auto* page = dynamic_cast<CTabViewKelmo*>(container->GetActiveView());
  ASSERT_NE(page, nullptr);
  CPLBTree* list = page->GetList();
  ASSERT_EQ(Rows(list), 3);
  // The titles are read from the burn list and not from the rows, so the check shows that the
  // entry left the playlist itself. An entry without a record would show as "?".
  auto titles = [&] {
    std::wstring out;
    for (int i = 0; i < burn->GetCount(); ++i) {
      const CFileInfo* record = burn->GetEntryFileInfo(i);
      out += (out.empty() ? L"" : L" ") + std::wstring(record != nullptr ? record->GetTitle() : L"?");
    }
    return out;
  };
  // Rows count from 0; a number past the end gives null.
  auto rowAt = [&](int n) {
    COV_OVTLCViewItem* item = list->GetChildItem(nullptr);
    for (int i = 0; i < n && item != nullptr; ++i) item = list->GetNextItem(item);
    return item;
  };
  // The edit-clear command (the main window's "Löschen").
  list->CJorvoBaseListbox::SelectAll(false);
  // The qualified call takes the base class's version, whatever CPLBTree declares under that name.
  // The middle row is chosen, so removing the wrong neighbour would show in the titles left.
  list->CJorvoBaseListbox::SelectItem(rowAt(1), true, true);
  page->SendMessage(WM_COMMAND, MAKEWPARAM(CTabViewKelmo::ID_EDIT_CLEAR, 0), 0);
  // List, rows and status text are checked without pumping, so the deletion must have reached them
  // by the time the command returns. Only the navigator's count further down is allowed to follow
  // later.
  EXPECT_EQ(titles(), L"Vorspiel Nachspiel");
  EXPECT_EQ(Rows(list), 2);
  EXPECT_EQ(std::wstring(page->GetStatusText()),
            L"2 Titel / " + std::wstring(FormatDuration(50 * 60 * 1000, 6, 1)) + L" / 24 Minuten 0 Sekunden frei...");
  // 40 and 10 minutes remain: 3000 of 4440 seconds, 67 percent.
  EXPECT_EQ(page->GetFillBar().GetLevel(), 67);
  // The navigator's burn-list node counts what is left.
  EXPECT_TRUE(PumpUntil([&] { return section->GetBurnListNode()->GetFill() == 2; }, 5000))
      << section->GetBurnListNode()->GetFill();
}

// The program's dialog host as far as keys go: the main window's keyboard
// handler with its built-in shortcuts.
struct KeysHost final : IJorvoDialogHost {
  KeysHost() {
    // No file is read into this ini, so the shortcuts are the built-in ones and do not depend on
    // what a user has configured.
    COVIniFile none;
    keys.GetKeyToCommandMap()->Load(none, L"Global", true, false);
  }
  void ShowHelpTopic(CCRMHelp&, DWORD, UINT) override {}
  void CloseSplash() override {}
  bool GetSkinIntValues(const wchar_t*, const wchar_t*, std::vector<int>&) override { return false; }
  CKeyboardHandlerBase* GetMainKeyboardHandler() override { return &keys; }
  CMainWindowKeyboardHandler keys;
};

TEST_F(BurnCDPages, TheDeleteKeyTakesTheClickedEntryOffTheBurnList) {
  KeysHost host;
  host.keys.SetTargetWindow(&parent);
  host.keys.SetCommandWindow(&parent);
  IJorvoDialogHost* previous = GetJorvoDialogHost();
  // The host is set before the node is selected, because the page's list has to find the host's
  // keyboard handler when it is created in order to become one of its targets.
  SetJorvoDialogHost(&host);
  AddTitle(L"Vorspiel", 40 * 60 * 1000, 1175093248ULL);
  AddTitle(L"Nachspiel", 10 * 60 * 1000, 1175093248ULL);
  ASSERT_TRUE(tree.SelectNode(section->GetBurnListNode()));
  auto* page = dynamic_cast<CTabViewKelmo*>(container->GetActiveView());
  ASSERT_NE(page, nullptr);
  CPLBTree* list = page->GetList();
  // The page's list is one of the keyboard handler's targets.
  bool listed = false;
  for (int i = 0; i < host.keys.GetTargetCount(); ++i) listed = listed || host.keys.GetTarget(i) == list;
  EXPECT_TRUE(listed);
  // A click on the first row makes the list the active target.
  COV_OVTLCViewItem* first = list->GetChildItem(nullptr);
  list->CJorvoBaseListbox::SelectAll(false);
  list->CJorvoBaseListbox::SelectItem(first, true, true);
  // Selecting the row is not enough: releasing the button on it is what makes the list the active
  // target, and the Delete key goes to the active one.
  list->OnLeftButtonUp(POINT{5, 5}, first);
  EXPECT_EQ(host.keys.GetActiveTarget(), static_cast<CActiveKeyboardTarget*>(list));
  // Delete, as the list hands its keys to the page (scan code 0x53, an
  // extended key).
  page->SendMessage(WM_KEYDOWN, VK_DELETE, MAKELPARAM(1, 0x153));
  EXPECT_EQ(burn->GetCount(), 1);
  EXPECT_EQ(Rows(list), 1);
  EXPECT_EQ(std::wstring(page->GetStatusText()),
            L"1 Titel / " + std::wstring(FormatDuration(10 * 60 * 1000, 6, 1)) + L" / 64 Minuten 0 Sekunden frei...");
  // The page goes while the host is still installed: the list is among the targets of host.keys,
  // and host is a local that ends with this test. Only then is the previous host put back.
  container->DestroyWindow();
  container.reset();
  SetJorvoDialogHost(previous);
}

TEST_F(BurnCDPages, MediaFilesDroppedOnTheListGoOnTheBurnList) {
  AddTitle(L"Vorspiel", 40 * 60 * 1000, 1175093248ULL);
  ASSERT_TRUE(tree.SelectNode(section->GetBurnListNode()));
  auto* page = dynamic_cast<CTabViewKelmo*>(container->GetActiveView());
  ASSERT_NE(page, nullptr);
  CPLBTree* list = page->GetList();
  // Makes a real file in the test folder and gives back its path as the file layer names it, since
  // the drop carries Windows paths.
  auto file = [&](const char* name) {
    const std::string host = fileslist_test::Folder() + name;
    std::ofstream(host) << "x";
    return Mapped(host);
  };
  auto* data = new COleDataSource;
  data->CacheGlobalData(CF_HDROP, sonvera::win32::user::MakeDropFiles({file("Zugabe.mp3"), file("Notizen.xyz")}));
  // Preset to "none", so that any other value afterwards was written by the call.
  DROPEFFECT effect = DROPEFFECT_NONE;
  EXPECT_EQ(list->GetDropEffect(data->GetInterface(), POINT{1, 1}, nullptr, 0, 0, &effect), S_OK);
  EXPECT_NE(effect, static_cast<DROPEFFECT>(DROPEFFECT_NONE));
  // No row is given as the target, so the files go to the end of the list.
  list->OnDropData(data->GetInterface(), POINT{1, 1}, nullptr);
  // Gives back the creator's reference; a data source is counted and must not be deleted directly.
  data->ExternalRelease();
  // At the end of the burn list, as a drop on the navigator's "Brenner"
  // puts them there; the list and the display follow.
  ASSERT_TRUE(PumpUntil([&] { return burn->GetCount() == 3; }, 5000));
  const CFileInfo* added = burn->GetEntryFileInfo(1);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(const_cast<CFileInfo*>(added)->GetPath().GetFileName())),
            L"Zugabe");
  EXPECT_EQ(Rows(list), 3);
  EXPECT_EQ(std::wstring(page->GetStatusText()).rfind(L"3 Titel / ", 0), 0u)
      << Narrow(static_cast<const wchar_t*>(page->GetStatusText()));
  // Nothing a burn list takes: refused.
  auto* notes = new COleDataSource;
  notes->CacheGlobalData(CF_HDROP, sonvera::win32::user::MakeDropFiles({file("Notizen.xyz")}));
  // Preset to "copy", the opposite of the expected result, so the check shows that a refusal
  // writes "none" and does not just leave the value alone.
  effect = DROPEFFECT_COPY;
  EXPECT_EQ(list->GetDropEffect(notes->GetInterface(), POINT{1, 1}, nullptr, 0, 0, &effect), E_FAIL);
  EXPECT_EQ(effect, static_cast<DROPEFFECT>(DROPEFFECT_NONE));
  notes->ExternalRelease();
}

TEST_F(BurnCDPages, TheBurnCommandHandsTheBurnListOverWithoutAskingForTheMode) {
  AddTitle(L"Vorspiel", 1000, 1000);
  ASSERT_TRUE(tree.SelectNode(section->GetBurnListNode()));
  auto* page = dynamic_cast<CTabViewKelmo*>(container->GetActiveView());
  ASSERT_NE(page, nullptr);
  struct Burn {
    CSetupPlaylist* playlist;
    int kind;
    bool ask;
  };
  std::vector<Burn> burns;
  // The earlier burner is returned here and kept until the end. The replacement captures burns by
  // reference and must not stay installed after this test.
  PlaylistBurner before = SetPlaylistBurner([&](CSetupPlaylist& p, int kind, bool ask) {
    burns.push_back({&p, kind, ask});
  });
  // The counter is shared by the whole program, so the test compares with its value beforehand and
  // not with a fixed number.
  const int counted = g_crmEXPORT_BurnCD_Audio_Burner.GetValue();
  page->SendMessage(WM_COMMAND, MAKEWPARAM(CTabViewKelmo::IDC_BURN, BN_CLICKED), 0);
  ASSERT_EQ(burns.size(), 1u);
  EXPECT_EQ(burns[0].playlist, burn);
  EXPECT_EQ(burns[0].kind, 6);
  // The burn page has its own chooser for the medium, so it hands over a settled kind and does not
  // ask. A page without a chooser passes true, as the plain page's test shows.
  EXPECT_FALSE(burns[0].ask);
  EXPECT_EQ(g_crmEXPORT_BurnCD_Audio_Burner.GetValue(), counted + 1);
  // Without a burner the page says so and burns nothing.
  SetPlaylistBurner(nullptr);
  std::vector<std::wstring> said;
  PlaylistBurnMessage sink = SetPlaylistBurnMessage([&](const std::wstring& text) { said.push_back(text); });
  page->SendMessage(WM_COMMAND, MAKEWPARAM(CTabViewKelmo::IDC_BURN, BN_CLICKED), 0);
  EXPECT_EQ(said.size(), 1u);
  EXPECT_EQ(burns.size(), 1u);
  SetPlaylistBurnMessage(sink);
  SetPlaylistBurner(before);
}

namespace {

// A page over the playlist page base alone: its list, its status text.
class PlainPlaylistPage : public CTabViewPlaylistBase<CTabView>, public ITabView {
 public:
  // The page borrows the tab container's dialog template. The resources are registered in the
  // constructor, so the template exists by the time CreatePage needs it.
  PlainPlaylistPage(CWnd* parent, CSetupPlaylist* playlist)
      : CTabViewPlaylistBase<CTabView>(nullptr, CTabContainer::IDD, parent), m_playlist(playlist) {
    CTabContainer::RegisterResources();
  }
  // The base class's part runs first, because the list created after it is a child of the page's
  // window. The page then becomes its own listener, so the tests can see what it reports.
  BOOL OnInitDialog() override {
    const BOOL result = CTabView::OnInitDialog();
    static constexpr CTabView::ListColumn columns[] = {{CPLBTree::kNumberColumn, 40}, {1, 200}, {2, 80}};
    CreatePlaylistList(columns, 3);
    PlacePlaylistList(RECT{0, 0, 400, 300}, RECT{0, 300, 400, 320});
    CListenerAccu<ITabView>::AddListener(this);
    return result;
  }
  int GetDialogTemplateId() const override { return static_cast<int>(CTabContainer::IDD); }
  OvOSAL::OvString GetLayoutFile() const override { return OvOSAL::OvString(L"Dialogs\\TabViewPlaylist.ini"); }
  void ShowNode(CNavigatorTreeNode*) override {}
  void RestoreBrowseInfo(CBFITabView*) override {}
  // Another id than the burn page's 2970, so the tests can show that each page answers for its own
  // list and no other.
  int GetListId() override { return 2951; }
  CSetupPlaylist* GetSetupPlaylist() override { return m_playlist; }
  void ShowNodePlaylist(CSetupPlaylist*) override {}
  using CTabViewPlaylistBase<CTabView>::OnBurn;
  // ---- ITabView ----
  void OnSplitterCheckClicked(bool) override {}
  // Keeps the list and the playlist as a pair, to check that the page sends along the playlist
  // that belongs to the activated list.
  void OnListActivated(CJorvoBaseListbox* list, IPlaylist* playlist) override {
    activated.emplace_back(list, playlist);
  }
  void OnTouchViewRequested(int, int) override {}

  std::vector<std::pair<CJorvoBaseListbox*, IPlaylist*>> activated;

 private:
  CSetupPlaylist* m_playlist;
};

}  // namespace

TEST_F(BurnCDPages, APlaylistPageShowsThePlaylistsNameAndItsStatistics) {
  burn->SetTitle(L"Sommer");
  // The page lives on the stack and is built without the container, so the test has to destroy its
  // window itself before the function ends.
  PlainPlaylistPage page(&parent, burn);
  ASSERT_TRUE(page.CreatePage(&parent));
  ASSERT_NE(page.GetPlaylistList(), nullptr);
  EXPECT_EQ(page.GetListbox(2951), static_cast<CJorvoBaseListbox*>(page.GetPlaylistList()));
  EXPECT_EQ(page.GetListbox(2970), nullptr);
  EXPECT_EQ(page.GetAttachedPlaylist(), burn);
  // An empty list: the count alone.
  EXPECT_EQ(std::wstring(page.GetListStatusText()), L"Sommer  /  0 Titel");
  AddTitle(L"Vorspiel", 40 * 60 * 1000, 1175093248ULL);
  AddTitle(L"Nachspiel", 20 * 60 * 1000, 1175093248ULL);
  EXPECT_EQ(Rows(page.GetPlaylistList()), 2);
  // 40 and 20 minutes make the hour shown here. This page puts the playlist's name in front and
  // shows length and size together, where the burn page shows one of them.
  EXPECT_EQ(std::wstring(page.GetListStatusText()), L"Sommer  /  2 Titel  /  " +
                                                    std::wstring(FormatDuration(60 * 60 * 1000, 6, 2)) + L"  /  " +
                                                    std::wstring(FormatByteSize(2350186496ULL, 0, 3, -1)));
  // The list's activation reaches the page's listeners with the playlist.
  page.SendMessage(WM_COMMAND, MAKEWPARAM(2951, 1),
                   reinterpret_cast<LPARAM>(page.GetPlaylistList()->GetViewHwnd()));
  ASSERT_EQ(page.activated.size(), 1u);
  EXPECT_EQ(page.activated[0].first, static_cast<CJorvoBaseListbox*>(page.GetPlaylistList()));
  EXPECT_EQ(page.activated[0].second, static_cast<IPlaylist*>(burn));
  // Another page than the burn page asks for the burn mode (kind 1).
  std::vector<std::pair<int, bool>> burns;
  PlaylistBurner before = SetPlaylistBurner([&](CSetupPlaylist&, int kind, bool ask) { burns.emplace_back(kind, ask); });
  page.OnBurn();
  SetPlaylistBurner(before);
  ASSERT_EQ(burns.size(), 1u);
  EXPECT_EQ(burns[0], std::make_pair(1, true));
  page.DestroyWindow();
  // The page left the playlist.
  AddTitle(L"Zugabe", 1000, 1);
  EXPECT_EQ(burn->GetCount(), 3);
}

TEST_F(BurnCDPages, ADriveShowsItsDiscOnTheCDPageAsFindListsIt) {
  CNavigatorTreeNode* node = CdNode();
  ASSERT_NE(node, nullptr);
  ASSERT_TRUE(tree.SelectNode(node));
  auto* page = dynamic_cast<CTabViewCD*>(container->GetActiveView());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(CJorvoMain::GetInstance()->GetActivePlaylistId(), 2973);
  CTabViewCDList* list = page->GetCDList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(page->GetListbox(2973), static_cast<CJorvoBaseListbox*>(list));
  EXPECT_EQ(std::wstring(page->GetCurrentPath()), L"D:\\");

  // The rows: the disc's media files and its folder, as find lists them.
  const auto files = sonvera::testing::RunTool(
      {"find", disc, "-mindepth", "1", "-maxdepth", "1", "-type", "f", "(", "-name", "*.mp3", "-o", "-name", "*.ogg",
       ")", "-printf", "%f\\n"});
  const auto folders =
      sonvera::testing::RunTool({"find", disc, "-mindepth", "1", "-maxdepth", "1", "-type", "d", "-printf", "%f\\n"});
  std::set<std::string> expectedFiles, expectedFolders, shownFiles, shownFolders;
  for (const std::string& line : Lines(files.out)) expectedFiles.insert(line);
  for (const std::string& line : Lines(folders.out)) expectedFolders.insert(line);
  // Checked on its own, because if find failed, its empty output would match a page that shows
  // nothing.
  ASSERT_EQ(expectedFiles.size(), 2u);
  for (COV_OVTLCViewItem* i = list->GetChildItem(nullptr); i != nullptr; i = list->GetNextItem(i)) {
    auto* item = dynamic_cast<CMVJorvoItem*>(i);
    // Rows without a file record have no path to compare and are left out.
    if (item == nullptr || item->GetFileInfo() == nullptr) continue;
    const std::wstring path = fileslist_test::PathOf(*item->GetFileInfo());
    // The search starts at the last but one character to step over the backslash that ends a
    // folder's path: "D:\Bonus\" gives "Bonus\" and not an empty name. A file's path has no
    // closing backslash and gives its plain name.
    const std::wstring name = path.substr(path.find_last_of(L'\\', path.size() - 2) + 1);
    if (item->GetFileInfo()->IsFolder()) {
      std::wstring folder = name;
      if (!folder.empty() && folder.back() == L'\\') folder.pop_back();
      // The row leading to the parent folder is no entry of the disc, and find does not list it,
      // so it is left out of the comparison.
      if (folder != L"[..]" && !folder.empty()) shownFolders.insert(Narrow(folder));
    } else {
      shownFiles.insert(Narrow(name));
    }
  }
  EXPECT_EQ(shownFiles, expectedFiles);
  EXPECT_EQ(shownFolders, expectedFolders);
  // Only the start of the text is compared; the folder is not counted, and what follows the two
  // titles is left open.
  EXPECT_EQ(std::wstring(page->GetStatusText()).rfind(L"CD  /  2 Titel", 0), 0u)
      << Narrow(static_cast<const wchar_t*>(page->GetStatusText()));

  // The drive is the first history entry; a folder the list moves to is the next.
  ASSERT_GE(history.list.GetCount(), 1);
  auto* first = dynamic_cast<CBFITabViewCD*>(history.list.GetAt(0));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(std::wstring(first->GetPath()), L"D:\\");
  EXPECT_EQ(first->GetKind(), 32631);
  // New entries go to the end of the history, so the next one must have this number as its index.
  const int before = history.list.GetCount();
  ASSERT_TRUE(list->Navigate(L"D:\\Bonus\\", 0));
  ASSERT_EQ(history.list.GetCount(), before + 1);
  auto* bonus = dynamic_cast<CBFITabViewCD*>(history.list.GetAt(before));
  ASSERT_NE(bonus, nullptr);
  EXPECT_EQ(std::wstring(bonus->GetPath()), L"D:\\Bonus\\");
  // Back to the drive's entry: the list shows it and nothing is recorded.
  page->RestoreBrowseInfo(first);
  EXPECT_EQ(std::wstring(list->GetCurrentPathText()), L"D:\\");
  EXPECT_EQ(history.list.GetCount(), before + 1);
  // A place that cannot be read leaves no entry.
  EXPECT_FALSE(list->ShowPath(L"D:\\Fehlt\\", true));
  EXPECT_EQ(history.list.GetCount(), before + 1);
}

TEST_F(BurnCDPages, ImportNeedsASelectionOnADataDiscAndRipsAnAudioCdWhateverIsSelected) {
  ASSERT_TRUE(tree.SelectNode(CdNode()));
  auto* page = dynamic_cast<CTabViewCD*>(container->GetActiveView());
  ASSERT_NE(page, nullptr);
  page->GetCDList()->SelectAll(false);
  // "Importieren" with nothing selected only says so.
  page->SendMessage(WM_COMMAND, MAKEWPARAM(CTabViewCD::IDC_BTN_IMPORT, BN_CLICKED), 0);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], L"Es wurden keine Dateien zum Importieren selektiert!");
  EXPECT_EQ(actions.imports, 0);
  EXPECT_EQ(actions.rips, 0);
  // The section's import request selects every file (not the folder) and
  // imports them.
  {
    // The section's listeners are called directly, in the way the section itself would tell them.
    // The guarded walk is the list's own means of going through them.
    CListenerAccu<IListenerDeviceAction>::CGuardedWalk walk(*section);
    for (IListenerDeviceAction* listener : walk) listener->ImportRequested(L"D:\\");
  }
  ASSERT_EQ(actions.imports, 1);
  std::vector<std::wstring> imported = actions.imported;
  // The order of the rows is not part of this test, so the paths are sorted before they are
  // compared. The text file and the folder must not be among them.
  std::sort(imported.begin(), imported.end());
  EXPECT_EQ(imported, (std::vector<std::wstring>{L"D:\\01 Auftakt.mp3", L"D:\\02 Zwischenspiel.ogg"}));
  EXPECT_EQ(messages.size(), 1u);

  // An audio CD is ripped, with or without a selection.
  FakeDiscInfo info;
  info.audio = true;
  SetCDPageDiscInfo(&info);
  // The path is shown again because the disc information was replaced after the page had first
  // read the drive; IsAudioCD below reflects the new answer.
  page->ShowDrivePath(L"D:\\");
  EXPECT_TRUE(page->IsAudioCD());
  // With nothing selected, the same button only gave a message on the data disc. Here it goes to
  // the rip dialog, and the counts of imports and messages stay where they were.
  page->GetCDList()->SelectAll(false);
  page->SendMessage(WM_COMMAND, MAKEWPARAM(CTabViewCD::IDC_BTN_IMPORT, BN_CLICKED), 0);
  EXPECT_EQ(actions.rips, 1);
  EXPECT_EQ(actions.imports, 1);
  EXPECT_EQ(messages.size(), 1u);
}

TEST_F(BurnCDPages, AudioTracksWithoutNamesAskForOneLookupPerDisc) {
  FakeDiscInfo info;
  // Set before the page is opened, online and with automatic lookup on, so that the check the page
  // makes by itself could ask. It still must not, since the disc holds no audio tracks.
  SetCDPageDiscInfo(&info);
  ASSERT_TRUE(tree.SelectNode(CdNode()));
  auto* page = dynamic_cast<CTabViewCD*>(container->GetActiveView());
  ASSERT_NE(page, nullptr);
  CTabViewCDList* list = page->GetCDList();
  // The page's own check after showing a disc of media files asks nothing.
  EXPECT_EQ(lookups, 0);
  // Adds a row for an audio track straight to the list, with or without title, artist and album.
  // No such file has to exist on the disc.
  auto addTrack = [&](const wchar_t* path, bool named) {
    auto* record = new CFileInfo();
    record->SetFileType(CFileInfo::eTypeCDTrack);
    record->SetPathText(path);
    if (named) {
      record->SetTitle(L"Titel");
      record->SetArtist(L"Künstler");
      record->SetAlbum(L"Album");
    }
    list->AddItem(record, nullptr, false);
  };
  // Named tracks ask for nothing.
  addTrack(L"D:\\Track01.cda", true);
  page->CheckForDiscLookup();
  EXPECT_EQ(lookups, 0);
  // A track without names asks once for its disc.
  addTrack(L"D:\\Track02.cda", false);
  page->CheckForDiscLookup();
  EXPECT_EQ(lookups, 1);
  EXPECT_EQ(std::wstring(page->GetLastDiscId()), L"7b0a5c09");
  // The id is still the one remembered from the last request, so the same disc does not ask twice,
  // however often the page checks.
  page->CheckForDiscLookup();
  EXPECT_EQ(lookups, 1);
  // Another disc asks again; offline it is remembered but not asked for.
  info.id = L"99aa0011";
  // The track without names is still in the list; only the id has changed, and that alone is
  // enough for a new request.
  page->CheckForDiscLookup();
  EXPECT_EQ(lookups, 2);
  info.id = L"12345678";
  // Being offline stops the request but not the remembering, so the same disc is already known
  // when the connection comes back.
  info.online = false;
  page->CheckForDiscLookup();
  EXPECT_EQ(lookups, 2);
  EXPECT_EQ(std::wstring(page->GetLastDiscId()), L"12345678");
  // With the automatic lookup off nothing is asked.
  info.online = true;
  info.autoLookup = false;
  info.id = L"feedbeef";
  page->CheckForDiscLookup();
  EXPECT_EQ(lookups, 2);
  // A page that is neither active nor reached through the navigator asks nothing.
  info.autoLookup = true;
  ASSERT_TRUE(tree.SelectNode(section->GetBurnListNode()));
  // Automatic lookup is on again and the page still exists, but the burn page is now in front. The
  // count has to stay at 2.
  page->CheckForDiscLookup();
  EXPECT_EQ(lookups, 2);
}

// What the device section asks of the page: a changed medium in the shown
// drive shows it again (another drive changes nothing), a refresh shows the
// path, and the playing title is found by its file name and focused.
TEST_F(BurnCDPages, TheSectionsRequestsReachThePage) {
  ASSERT_TRUE(tree.SelectNode(CdNode()));
  auto* page = dynamic_cast<CTabViewCD*>(container->GetActiveView());
  ASSERT_NE(page, nullptr);
  CTabViewCDList* list = page->GetCDList();
  ASSERT_TRUE(list->Navigate(L"D:\\Bonus\\", 0));
  EXPECT_EQ(std::wstring(list->GetCurrentPathText()), L"D:\\Bonus\\");
  // Calls one method on each listener of the section, standing in for the section's own events.
  auto tell = [&](auto&& call) {
    CListenerAccu<IListenerDeviceAction>::CGuardedWalk walk(*section);
    for (IListenerDeviceAction* listener : walk) call(listener);
  };
  // 4 is E:, counted from A = 0, while the page shows D:, so it stays in the folder it was in. 3
  // is D: and takes it back to the top of the disc.
  tell([](IListenerDeviceAction* l) { l->DriveChanged(4); });
  EXPECT_EQ(std::wstring(list->GetCurrentPathText()), L"D:\\Bonus\\");
  tell([](IListenerDeviceAction* l) { l->DriveChanged(3); });
  EXPECT_EQ(std::wstring(list->GetCurrentPathText()), L"D:\\");
  ASSERT_TRUE(list->Navigate(L"D:\\Bonus\\", 0));
  tell([](IListenerDeviceAction* l) { l->RefreshRequested(L"D:\\"); });
  EXPECT_EQ(std::wstring(list->GetCurrentPathText()), L"D:\\");
  CFileInfo playing;
  playing.SetFileType(CFileInfo::eTypeOgg);
  // Folder and letter case differ from the disc's file on purpose: only the name counts, and case
  // makes no difference.
  playing.SetPathText(L"D:\\anderswo\\02 ZWISCHENSPIEL.ogg");
  list->SelectAll(false);
  tell([&](IListenerDeviceAction* l) { l->ShowFileRequested(playing); });
  auto* focused = dynamic_cast<CMVJorvoItem*>(list->GetCurrentItem());
  ASSERT_NE(focused, nullptr);
  EXPECT_EQ(fileslist_test::PathOf(*focused->GetFileInfo()), L"D:\\02 Zwischenspiel.ogg");
  // The selection was cleared before the request, so the found row must be the first selected one
  // and have no other after it.
  EXPECT_EQ(list->GetFirstSelectedItem(), focused);
  EXPECT_EQ(list->GetNextSelectedItem(focused), nullptr);
}

TEST_F(BurnCDPages, ACdPageWithoutDriveSaysSo) {
  // Built directly and not through a node, so the page has never been given a drive. It says so in
  // its status text and leaves the history empty.
  CTabViewCD page(&history, container.get(), container.get());
  ASSERT_TRUE(page.CreatePage(container.get()));
  EXPECT_EQ(std::wstring(page.GetStatusText()), L"CD  /  Kein CD- oder DVD-Laufwerk gefunden.");
  EXPECT_EQ(history.list.GetCount(), 0);
  // An import without a drive ends in a single message to the user.
  page.Import(2);
  ASSERT_EQ(messages.size(), 1u);
  page.DestroyWindow();
}

TEST_F(BurnCDPages, TheSongScanPageShowsItsPanesSideBySideAndKeepsItsSplitter) {
  auto* node = new CNavigatorTreeBrimsetNode();
  ASSERT_TRUE(tree.InsertItem(node, section, nullptr));
  ASSERT_TRUE(tree.SelectNode(node));
  auto* page = dynamic_cast<CTabViewBrimset*>(container->GetActiveView());
  ASSERT_NE(page, nullptr);
  // This page has no playlist: the main controller gets 0 as the active id, and the lookups by id
  // give null even for that 0.
  EXPECT_EQ(CJorvoMain::GetInstance()->GetActivePlaylistId(), 0);
  EXPECT_EQ(page->GetListbox(0), nullptr);
  EXPECT_EQ(page->GetPlaylist(0), nullptr);
  ASSERT_EQ(history.list.GetCount(), 1);
  EXPECT_EQ(std::wstring(history.list.GetAt(0)->GetDisplayName()), L"Brimset");
  page->ShowNode(node);
  EXPECT_EQ(history.list.GetCount(), 1);

  // The settings pane left of the result pane, both inside the splitter.
  RECT settings{}, result{}, splitter{};
  ASSERT_NE(page->GetSplitter().GetSafeHwnd(), nullptr);
  // The splitter lays out at most every 50 ms.
  PumpUntil([&] {
    page->GetSettingsPane().GetWindowRect(&settings);
    return settings.right - settings.left > 50;
  }, 3000);
  // All three rectangles are read anew after the wait, so they describe the same layout. Had the
  // wait run out, the width check below would fail.
  page->GetSettingsPane().GetWindowRect(&settings);
  page->GetResultPane().GetWindowRect(&result);
  page->GetSplitter().GetWindowRect(&splitter);
  EXPECT_EQ(::GetParent(page->GetSettingsPane().GetSafeHwnd()), page->GetSplitter().GetSafeHwnd());
  // With whole pixels this means settings.right <= result.left: the panes may touch but not
  // overlap.
  EXPECT_LT(settings.right, result.left + 1);
  EXPECT_GT(settings.right - settings.left, 50);
  EXPECT_GT(result.right - result.left, 50);
  // The scan's settings in the left pane, its results in the right one.
  ASSERT_NE(page->GetScanDialog(), nullptr);
  ASSERT_NE(page->GetResultDialog(), nullptr);
  EXPECT_EQ(::GetParent(page->GetScanDialog()->GetSafeHwnd()), page->GetSettingsPane().GetSafeHwnd());
  EXPECT_EQ(::GetParent(page->GetResultDialog()->GetSafeHwnd()), page->GetResultPane().GetSafeHwnd());
  EXPECT_TRUE(::IsWindowVisible(page->GetScanDialog()->GetSafeHwnd()));
  RECT inside{};
  page->GetScanDialog()->GetWindowRect(&inside);
  EXPECT_GT(inside.right - inside.left, 30);
  // The rectangles are in screen coordinates on both sides, so they can be compared directly to
  // see that the dialog stays within its pane.
  EXPECT_GE(inside.left, settings.left);
  EXPECT_LE(inside.right, settings.right);
  CString text;
  page->GetScanDialog()->GetDlgItem(CBrimsetDlg::IDC_CHK_BRIMSET)->GetWindowText(text);
  EXPECT_EQ(std::wstring(text), L"Brimset starten");

  // Its state is kept in the user's program ini when the page goes.
  fs::remove(fileslist_test::UserIni());
  // The listener is taken off before the container goes. The empty pointer then tells TearDown
  // that this part is already done.
  tree.RemoveListener(container.get());
  container->DestroyWindow();
  container.reset();
  // Another program's parser reads the file, so the test does not depend on the class that wrote
  // it. It expects UTF-16, and strict=False accepts repeated entries.
  const auto read = sonvera::testing::RunTool(
      {"python3", "-c",
       "import configparser,sys\n"
       "c=configparser.ConfigParser(strict=False)\n"
       "c.read(sys.argv[1], encoding='utf-16')\n"
       "print(c.has_section('TabViewBrimset'), c.get('TabViewBrimset','HFirst',fallback='-'))\n",
       fileslist_test::UserIni()});
  // Only the presence of the section is checked. The splitter's position is printed behind it and
  // shows up in the failure message.
  EXPECT_EQ(read.out.rfind("True ", 0), 0u) << read.out << read.err;
}

// ---- the intermission overlay ----

namespace {

// A content dialog that listens to the overlay.
class ContentDlg : public CDialog, public ITabViewIntermissionDialogCommunication {
 public:
  enum : UINT { IDD = 2251 };
  // The empty template is registered here so that it is known before an overlay creates the dialog
  // from this id.
  ContentDlg() : CDialog(IDD, nullptr) { CContainerDlg::RegisterEmptyTemplate(IDD); }
  void OnIntermissionStarted() override { events.push_back(L"started"); }
  void OnIntermissionEnded() override { events.push_back(L"ended"); }
  void OnIntermissionProgress(int value) override { events.push_back(L"progress " + std::to_wstring(value)); }
  std::vector<std::wstring> events;
};

// One visible frame with a 600 by 400 child to cover, and a clock the tests set by hand. Whether a
// build was the first is remembered for the whole process, so it is reset before each test.
class Intermission : public ::testing::Test {
 protected:
  void SetUp() override {
    manager = new COvAPCManagerGUIThread();
    manager->AddRef();
    ASSERT_TRUE(manager->CreateMessageWindow());
    SetGuiCallManager(manager);
    ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"frame", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                               nullptr));
    ASSERT_TRUE(covered.CreateEx(0, AfxRegisterWndClass(0), L"page", WS_CHILD | WS_VISIBLE, RECT{0, 0, 600, 400},
                                 &frame, 0));
    CTabViewIntermissionDialog::ResetFirstBuildForTests();
    // The clock reads the fixture's now, so a build lasts as long as a test says. The hook
    // captures the fixture and is given back to timeGetTime first thing in TearDown.
    CTabViewIntermissionDialog::Clock() = [this] { return now; };
  }
  void TearDown() override {
    CTabViewIntermissionDialog::Clock() = [] { return ::timeGetTime(); };
    // The content window may be left over when an overlay has gone, or may never have been
    // created, so it is destroyed only if it exists.
    if (content.GetSafeHwnd() != nullptr) content.DestroyWindow();
    covered.DestroyWindow();
    frame.DestroyWindow();
    SetGuiCallManager(nullptr);
    manager->Release();
  }
  COvAPCManagerGUIThread* manager = nullptr;
  CWnd frame;
  CWnd covered;
  ContentDlg content;
  DWORD now = 1000;
};

}  // namespace

// Each upper bound belongs to its own step: 5 seconds count as Startup_005, 6 as Startup_010, 120
// as Startup_120. From 121 on everything goes to Startup_Infinite.
TEST(IntermissionCounters, EachBuildTimeHasItsCounter) {
  struct Case {
    DWORD seconds;
    const wchar_t* name;
  } cases[] = {{0, L"Startup_005"},  {5, L"Startup_005"},   {6, L"Startup_010"},   {7, L"Startup_010"},
               {10, L"Startup_010"}, {11, L"Startup_020"},  {20, L"Startup_020"},  {30, L"Startup_030"},
               {31, L"Startup_060"}, {120, L"Startup_120"}, {121, L"Startup_Infinite"}};
  for (const Case& c : cases)
    EXPECT_EQ(std::wstring(CTabViewIntermissionDialog::FirstBuildCounterName(c.seconds)), c.name) << c.seconds;
}

TEST_F(Intermission, ItCoversTheWindowTellsItsContentAndGivesTheWindowBack) {
  CTabViewIntermissionDialog overlay;
  overlay.Show(&covered, &content, ContentDlg::IDD);
  ASSERT_TRUE(overlay.IsShown());
  CIntermissionDlg* dialog = overlay.GetIntermissionDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(covered.IsWindowVisible());
  EXPECT_TRUE(dialog->IsWindowVisible());
  // The overlay is a sibling of the covered window and not its child: the children of a hidden
  // window are not visible either.
  EXPECT_EQ(::GetParent(dialog->GetSafeHwnd()), frame.GetSafeHwnd());
  EXPECT_EQ(::GetParent(content.GetSafeHwnd()), dialog->GetSafeHwnd());
  RECT place{};
  dialog->GetWindowRect(&place);
  EXPECT_EQ(place.right - place.left, 600);
  EXPECT_EQ(place.bottom - place.top, 400);
  // Shown again: nothing happens.
  overlay.Show(&covered, &content, ContentDlg::IDD);
  EXPECT_EQ(overlay.GetIntermissionDialog(), dialog);
  overlay.ReportProgress(40);
  overlay.OnSize(SIZE_RESTORED, 500, 300);
  dialog->GetWindowRect(&place);
  EXPECT_EQ(place.right - place.left, 500);
  overlay.Hide(nullptr, 0);
  EXPECT_FALSE(overlay.IsShown());
  EXPECT_EQ(overlay.GetIntermissionDialog(), nullptr);
  EXPECT_TRUE(covered.IsWindowVisible());
  EXPECT_EQ(::GetParent(covered.GetSafeHwnd()), frame.GetSafeHwnd());
  // The order matters to the content: started, then progress, then ended, with each call passed on
  // while the dialog still belongs to the overlay.
  EXPECT_EQ(content.events, (std::vector<std::wstring>{L"started", L"progress 40", L"ended"}));
  // Hidden again: nothing happens.
  overlay.Hide(nullptr, 0);
  EXPECT_EQ(content.events.size(), 3u);
  // Without a window to cover nothing is shown.
  overlay.Show(nullptr, &content, ContentDlg::IDD);
  EXPECT_FALSE(overlay.IsShown());
}

TEST_F(Intermission, ADelayedHideReturnsAtOnceAndTheWindowComesBackLater) {
  CTabViewIntermissionDialog overlay;
  overlay.Show(&covered, &content, ContentDlg::IDD);
  ASSERT_TRUE(overlay.IsShown());
  const DWORD start = ::GetTickCount();
  overlay.Hide(nullptr, 300);
  // The call only schedules the hiding. Until the messages are pumped, the overlay stays up and
  // the covered window stays hidden.
  EXPECT_LT(::GetTickCount() - start, 100u);
  EXPECT_TRUE(overlay.IsHidePending());
  EXPECT_FALSE(covered.IsWindowVisible());
  // The delay runs on real time: now stays at 1000 during the whole test, and the window comes
  // back all the same.
  ASSERT_TRUE(PumpUntil([&] { return covered.IsWindowVisible() != FALSE; }, 5000));
  // 250 and not 300 leaves room for the coarse steps of the tick count and the timer.
  EXPECT_GE(::GetTickCount() - start, 250u);
  EXPECT_FALSE(overlay.IsShown());
  EXPECT_FALSE(overlay.IsHidePending());
  EXPECT_EQ(content.events.back(), L"ended");
}

TEST_F(Intermission, OnlyTheFirstBuildOfTheProcessIsCounted) {
  // The counters are shared by the whole program, so the test works with the difference from their
  // values at the start.
  const int ten = g_crmVISION_Startup_010.GetValue();
  const int five = g_crmVISION_Startup_005.GetValue();
  CTabViewIntermissionDialog overlay;
  now = 1000;
  overlay.Show(&covered, &content, ContentDlg::IDD);
  now = 8000;  // 7 seconds
  overlay.Hide(nullptr, 0);
  // From 1000 to 8000 ms are 7 seconds, which is over 5 and up to 10, so Startup_010 goes up by
  // one.
  EXPECT_EQ(g_crmVISION_Startup_010.GetValue(), ten + 1);
  // The next build counts nothing.
  now = 9000;
  overlay.Show(&covered, &content, ContentDlg::IDD);
  now = 11000;
  overlay.Hide(nullptr, 0);
  EXPECT_EQ(g_crmVISION_Startup_010.GetValue(), ten + 1);
  // The second build took 2 seconds and would have gone to Startup_005; that counter standing
  // still shows that the build was not counted at all.
  EXPECT_EQ(g_crmVISION_Startup_005.GetValue(), five);
  // A new process (reset): exactly five seconds is the first bucket.
  CTabViewIntermissionDialog::ResetFirstBuildForTests();
  now = 20000;
  overlay.Show(&covered, &content, ContentDlg::IDD);
  now = 25000;
  overlay.Hide(nullptr, 0);
  // 25000 - 20000 ms are exactly 5 seconds, the upper bound that still belongs to the first step.
  EXPECT_EQ(g_crmVISION_Startup_005.GetValue(), five + 1);
}
