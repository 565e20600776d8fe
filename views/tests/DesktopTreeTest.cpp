// The desktop tree over a folder tree the test makes: the root it builds,
// the path it walks to (each level's folders checked against find), lazy
// listing and expand marks, folders that cannot be read, linked folders,
// records the user hid, keys, browse states, file and drive changes and the
// folder menu.
#include "views/lists/DesktopTreeListbox.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "appgui/BrowseFileInfo.h"
#include "skin/controls/Menu.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/files/Volumes.h"
#include "views/tests/FilesListTestSupport.h"

namespace {

namespace fs = std::filesystem;
using fileslist_test::Mapped;

// Runs a shell command and returns its output as lines with their line ends cut off and blank ones
// dropped. If popen fails the result is empty, which looks the same as a command that printed
// nothing.
std::vector<std::string> Lines(const std::string& command) {
  std::vector<std::string> lines;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return lines;
  char buffer[4096];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
    // The line end has to go, because callers build paths from these strings and compare them
    // exactly.
    std::string line(buffer);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  pclose(pipe);
  return lines;
}

// The direct sub-folders of a host folder as find sees them (links to
// folders included, as "-xtype d").
std::set<std::string> FoldersBelow(const std::string& folder) {
  std::set<std::string> out;
  // "-mindepth 1" keeps the folder itself out of its own list. find prints folders without a
  // trailing slash, so one is added to match the form Host() gives for folder items: "Z/Neu"
  // becomes "Z/Neu/". The path sits in single quotes and so must not contain one.
  for (const std::string& d : Lines("find '" + folder + "' -mindepth 1 -maxdepth 1 -xtype d")) out.insert(d + "/");
  return out;
}

// Empties the message queue without waiting. Tests call it before they count `parent.commands`, so
// that a command that was posted rather than sent has arrived by then.
void Pump() {
  MSG m;
  while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

class DesktopTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Static because the factory stays registered after the test: TearDown does not take it out,
    // so it must outlive the fixture.
    static fileslist_test::IniFactory factory;
    OvConfigurationManager::SetFactory(&factory);
    // Swallows skin image errors for the length of the test; TearDown sets the reporter back to
    // null.
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP | WS_VISIBLE, 50, 50, 400, 300,
                                nullptr, nullptr));
    tree = new CDesktopTreeListBox;
    // The test holds its own reference, given back in TearDown after the window is destroyed.
    tree->AddRef();
    ASSERT_EQ(tree->Create(&parent, CDesktopTreeListBox::kListId, 0, 0, 300, 200), 0);
    // Each test works below a folder named after itself, so one test's leftovers cannot show up in
    // another's listing.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root = fileslist_test::Folder() + "desktoptree/" + info->name() + "/";
    outside = fileslist_test::Folder() + "desktoptree-outside/" + info->name() + "/";
    // Rights come back before the delete: a run that broke off could have left a folder that
    // remove_all cannot enter. On a first run neither folder exists, and passing `ec` turns that
    // error into a value nobody needs to look at.
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
    for (const char* locked : {"A/gesperrt"}) fs::permissions(root + locked, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root);
    fs::remove_all(outside);
    // The tree every test starts from: A holds B, the empty Leer, .versteckt, a file and a link; B
    // holds C and a link; Z is empty. Tests that count or compare children depend on this layout.
    fs::create_directories(root + "A/B/C");
    fs::create_directories(root + "A/Leer");
    fs::create_directories(root + "A/.versteckt");
    fs::create_directories(root + "Z");
    fs::create_directories(outside + "draussen/tiefer");
    // The one file in the tree, there to show that files are not listed. The temporary stream
    // closes at the end of the statement, so the file is complete before the tree reads the
    // folder.
    std::ofstream(root + "A/lied.mp3") << "x";
    fs::create_directory_symlink(outside + "draussen", root + "A/Verweis");
    // This link points to the folder above it, so following it would go round without end:
    // A/B/Schleife/B/Schleife and so on.
    fs::create_directory_symlink(root + "A", root + "A/B/Schleife");
    // Inside the class this is the member Mapped, which hides the imported one, so `folder` ends
    // in a backslash.
    folder = Mapped(root);
  }
  void TearDown() override {
    // GoogleTest runs TearDown even when an ASSERT in SetUp failed, so the tree may be null and
    // either window may be missing.
    if (tree != nullptr) {
      // The tree's window goes before its parent's, and the object is released only after its
      // window is gone.
      if (tree->GetSafeHwnd() != nullptr) tree->DestroyWindow();
      tree->Release();
    }
    if (parent.GetSafeHwnd()) parent.DestroyWindow();
    CSkinImageListMgr::SetErrorReporter(nullptr);
    // Gives back the rights one test takes away, so the next run can delete the folder. In the
    // other tests the folder does not exist and `ec` absorbs the error.
    fs::permissions(root + "A/gesperrt", fs::perms::owner_all, fs::perm_options::add, ec);
  }

  // The path in an item's record, or an empty string for a null item, an item of another type or
  // one without a record. The qualified call uses CMVJorvoItem's own GetFileInfo even where a
  // subclass overrides it.
  static std::wstring PathOf(COV_OVTLCViewItem* item) {
    auto* entry = dynamic_cast<CMVJorvoItem*>(item);
    CFileInfo* record = entry != nullptr ? entry->CMVJorvoItem::GetFileInfo() : nullptr;
    return record != nullptr ? std::wstring(static_cast<const wchar_t*>(record->GetPath().ToString())) : L"";
  }
  // Turns a mapped path back into a host path and keeps the folder mark: a trailing backslash is
  // cut off before the mapping and comes back as "/". A path that cannot be mapped becomes "?",
  // which makes a set comparison fail visibly instead of dropping the entry.
  static std::string Host(std::wstring mapped) {
    const bool isFolder = !mapped.empty() && mapped.back() == L'\\';
    if (isFolder) mapped.pop_back();
    std::string host;
    if (!sonvera::win32::MapToHostPath(mapped, sonvera::win32::MapPurpose::Existing, host)) return "?";
    return isFolder ? host + "/" : host;
  }
  // The direct children as host paths, ready to compare with FoldersBelow. Being a set, it leaves
  // the order of the siblings out of the comparison.
  std::set<std::string> ChildFolders(COV_OVTLCViewItem* item) {
    std::set<std::string> out;
    for (COV_OVTLCViewItem* it = tree->GetChildItem(item); it != nullptr; it = tree->GetNextSiblingItem(it))
      out.insert(Host(PathOf(it)));
    return out;
  }
  // The mapped path in the form the tree uses for folders, with exactly one backslash added if
  // there is none. Paths are compared as whole strings, so without it "A" would not match the
  // item's "A\". An empty mapping stays empty.
  std::wstring Mapped(const std::string& host) {
    std::wstring m = fileslist_test::Mapped(host);
    if (!m.empty() && m.back() != L'\\') m += L'\\';
    return m;
  }
  // Looks an item up by its full path; null means the tree does not hold it. Tests use that both
  // to fetch items and to show that one is absent.
  CMVJorvoItem* Item(const std::string& host) { return tree->FindPathItem(Mapped(host)); }
  std::wstring Selected() { return PathOf(tree->GetFirstSelectedItem()); }

  CWnd parentWindow;
  fileslist_test::CommandParent parent;
  fileslist_test::FakeServices services;
  contentview_test::FakeHost host;
  CDesktopTreeListBox* tree = nullptr;
  std::string root, outside;
  std::wstring folder;
  // Takes the errors of the permission calls, which may meet folders that do not exist; without it
  // they would throw.
  std::error_code ec;
};

TEST_F(DesktopTreeTest, TheRootHoldsTheDesktopTheWorkHistoryAndTheDrives) {
  ASSERT_TRUE(tree->Navigate(folder.c_str(), CDesktopTreeListBox::kTreeFlags));
  COV_OVTLCViewItem* desktop = tree->GetChildItem(nullptr);
  ASSERT_NE(dynamic_cast<CMVTheDesktopItem*>(desktop), nullptr);
  EXPECT_EQ(tree->GetNextSiblingItem(desktop), nullptr) << "one root item";
  CMVWorkHistoryItem* history = nullptr;
  CMVMyComputerItem* computer = nullptr;
  // The children are told apart by type, not by position, so their order under the desktop is
  // free.
  for (COV_OVTLCViewItem* it = tree->GetChildItem(desktop); it != nullptr; it = tree->GetNextSiblingItem(it)) {
    if (auto* h = dynamic_cast<CMVWorkHistoryItem*>(it)) history = h;
    if (auto* c = dynamic_cast<CMVMyComputerItem*>(it)) computer = c;
  }
  ASSERT_NE(history, nullptr);
  EXPECT_EQ(PathOf(history), L"wrkhistlist\\");
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(history->GetText())), L"Verlauf");
  ASSERT_NE(computer, nullptr);
  EXPECT_EQ(PathOf(computer), L"DRIVELIST\\");
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(computer->GetText())), L"Arbeitsplatz");
  // Every drive of the machine below "Arbeitsplatz", and the network root.
  std::set<std::wstring> drives;
  for (COV_OVTLCViewItem* it = tree->GetChildItem(computer); it != nullptr; it = tree->GetNextSiblingItem(it))
    drives.insert(PathOf(it));
  // One bit for each drive letter, starting with A: at bit 0. A mask of 0x4 gives n = 2, so "C:\"
  // must be in the set.
  const DWORD mask = ::GetLogicalDrives();
  // Zero means the call failed; the loop would then check nothing and pass.
  ASSERT_NE(mask, 0u);
  for (int n = 0; n < 26; ++n)
    if ((mask & (1u << n)) != 0) { EXPECT_EQ(drives.count(std::wstring{wchar_t(L'A' + n), L':', L'\\'}), 1u) << n; }
  EXPECT_EQ(drives.count(L"UNC_ROOT\\"), 1u);
  EXPECT_TRUE(tree->IsItemExpanded(desktop));
}

TEST_F(DesktopTreeTest, GoingToAFolderListsEachLevelOnTheWayAsFindSeesIt) {
  const std::wstring target = Mapped(root + "A/B");
  ASSERT_TRUE(tree->Navigate(target.c_str(), CDesktopTreeListBox::kTreeFlags));
  EXPECT_EQ(Selected(), target);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(tree->GetCurrentPath())), target);
  // Each folder on the way holds its sub-folders, as find lists them, and
  // is expanded; hidden folders and linked folders are there too.
  for (const std::string& level : {root, root + "A/"}) {
    // Just the levels above the target: B itself is selected but not opened, and is checked
    // separately at the end.
    CMVJorvoItem* item = Item(level);
    ASSERT_NE(item, nullptr) << level;
    EXPECT_EQ(ChildFolders(item), FoldersBelow(level.substr(0, level.size() - 1))) << level;
    EXPECT_TRUE(tree->IsItemExpanded(item)) << level;
  }
  EXPECT_NE(Item(root + "A/.versteckt/"), nullptr);
  // No files in the tree.
  EXPECT_EQ(ChildFolders(Item(root + "A/")).count(root + "A/lied.mp3"), 0u);
  // The selected folder itself is not listed yet; it shows the mark.
  CMVJorvoItem* selected = Item(root + "A/B/");
  // No children but a mark: the tree knows there is something to open without having listed it.
  EXPECT_EQ(tree->GetChildItem(selected), nullptr);
  EXPECT_TRUE(tree->HasExpandMark(selected));
}

TEST_F(DesktopTreeTest, OpeningAFolderListsItOnceAndAnEmptyOneLosesItsMark) {
  ASSERT_TRUE(tree->Navigate(Mapped(root + "A").c_str(), CDesktopTreeListBox::kTreeFlags));
  // The selected folder is listed once it is opened.
  EXPECT_EQ(tree->GetChildItem(Item(root + "A/")), nullptr);
  // OpenFolderItem works as a toggle. The first call lists and expands the folder, the next
  // collapses it, a third expands it again, and each returns true.
  ASSERT_TRUE(tree->OpenFolderItem(Item(root + "A/")));
  CMVJorvoItem* b = Item(root + "A/B/");
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(tree->HasExpandMark(b));
  ASSERT_TRUE(tree->OpenFolderItem(b));
  EXPECT_EQ(ChildFolders(b), FoldersBelow(root + "A/B"));
  EXPECT_TRUE(tree->IsItemExpanded(b));
  // Again: it collapses, and expands the next time, without listing twice.
  ASSERT_TRUE(tree->OpenFolderItem(b));
  EXPECT_FALSE(tree->IsItemExpanded(b));
  ASSERT_TRUE(tree->OpenFolderItem(b));
  EXPECT_TRUE(tree->IsItemExpanded(b));
  EXPECT_EQ(ChildFolders(b).size(), FoldersBelow(root + "A/B").size());

  CMVJorvoItem* empty = Item(root + "A/Leer/");
  ASSERT_NE(empty, nullptr);
  // The mark is there although the folder is empty; opening it is what finds that out and removes
  // the mark.
  EXPECT_TRUE(tree->HasExpandMark(empty));
  // An empty folder counts as opened, so the call returns true and no message appears. A folder
  // that cannot be read returns false and gives one.
  EXPECT_TRUE(tree->OpenFolderItem(empty));
  EXPECT_EQ(tree->GetChildItem(empty), nullptr);
  EXPECT_FALSE(tree->HasExpandMark(empty));
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(DesktopTreeTest, AFolderThatCannotBeReadStaysEmptyAndSaysSo) {
  ASSERT_TRUE(tree->Navigate(Mapped(root + "A").c_str(), CDesktopTreeListBox::kTreeFlags));
  // The selected folder is listed once it is opened.
  EXPECT_EQ(tree->GetChildItem(Item(root + "A/")), nullptr);
  ASSERT_TRUE(tree->OpenFolderItem(Item(root + "A/")));
  CMVJorvoItem* b = Item(root + "A/B/");
  ASSERT_NE(b, nullptr);
  // Gone after the tree listed it.
  fs::remove_all(root + "A/B");
  // The tree was not told of the removal, so the item still exists and this call is the first to
  // meet the missing folder.
  EXPECT_FALSE(tree->OpenFolderItem(b));
  EXPECT_EQ(tree->GetChildItem(b), nullptr) << "nothing (no drive) is listed below it";
  EXPECT_FALSE(tree->HasExpandMark(b));
  // The size is asserted first because the next line reads element 0.
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].first, 12173u);
  // The rest of the tree is as it was.
  EXPECT_NE(Item(root + "A/Leer/"), nullptr);
  EXPECT_NE(dynamic_cast<CMVTheDesktopItem*>(tree->GetChildItem(nullptr)), nullptr);
}

TEST_F(DesktopTreeTest, AFolderWithoutReadPermissionIsNotListed) {
  // Root reads a folder whatever its permission bits say, so the refusal could not be produced.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  // Something has to be inside, or an empty result would not tell a refusal from an empty folder.
  fs::create_directories(root + "A/gesperrt/innen");
  ASSERT_TRUE(tree->Navigate(Mapped(root + "A/gesperrt").c_str(), CDesktopTreeListBox::kTreeFlags));
  // Locked only after Navigate, which needs to reach the folder. Navigate selects it without
  // listing it, so the opening below is the first attempt to read it.
  fs::permissions(root + "A/gesperrt", fs::perms::none);
  CMVJorvoItem* locked = Item(root + "A/gesperrt/");
  ASSERT_NE(locked, nullptr);
  EXPECT_FALSE(tree->OpenFolderItem(locked));
  EXPECT_EQ(tree->GetChildItem(locked), nullptr);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].first, 12173u);
}

TEST_F(DesktopTreeTest, LinkedFoldersAreShownButNeverListed) {
  ASSERT_TRUE(tree->Navigate(Mapped(root + "A/B").c_str(), CDesktopTreeListBox::kTreeFlags));
  // Puts Schleife into the tree. Verweis is there already, since A was listed on the way to B.
  ASSERT_TRUE(tree->OpenFolderItem(Item(root + "A/B/")));
  // A link out of the tree's place and a link back to a folder above.
  for (const std::string& link : {root + "A/Verweis/", root + "A/B/Schleife/"}) {
    CMVJorvoItem* item = Item(link);
    ASSERT_NE(item, nullptr) << link;
    EXPECT_FALSE(tree->HasExpandMark(item)) << link;
    // The return value is left open; what counts is that no children appear.
    tree->OpenFolderItem(item);
    EXPECT_EQ(tree->GetChildItem(item), nullptr) << link;
  }
  // Nothing of the outside folder entered the tree.
  EXPECT_EQ(tree->FindPathItem(Mapped(root + "A/Verweis/tiefer")), nullptr);
}

TEST_F(DesktopTreeTest, RecordsTheUserHidGoIntoTheHiddenFilesFolder) {
  ASSERT_TRUE(tree->Navigate(Mapped(root + "A").c_str(), CDesktopTreeListBox::kTreeFlags));
  CMVJorvoItem* a = Item(root + "A/");
  ASSERT_TRUE(tree->OpenFolderItem(a));
  ASSERT_NE(a, nullptr);
  // The test owns this reference and releases it at the end; the same record is added twice in
  // between.
  CFileInfo* record = fileslist_test::Record(Mapped(root + "A/Leer"), CFileInfo::eTypeFolder);
  record->SetHidden(true);
  host.showingHidden = false;
  // Null because the record gets no item of its own while hidden files are off. It is counted in a
  // hidden-files folder below `a` instead.
  EXPECT_EQ(tree->AddItem(record, a, true), nullptr);
  CMVHiddenFilesFolder* hidden = nullptr;
  for (COV_OVTLCViewItem* it = tree->GetChildItem(a); it != nullptr; it = tree->GetNextSiblingItem(it))
    if (auto* f = dynamic_cast<CMVHiddenFilesFolder*>(it)) hidden = f;
  ASSERT_NE(hidden, nullptr);
  EXPECT_EQ(hidden->GetHiddenCount(), 1);
  // The qualified call goes straight to the base list's SelectItem. The menu checks that follow
  // work on this selection.
  tree->CJorvoBaseListbox::SelectItem(hidden, true, false);
  EXPECT_EQ(tree->GetTreeMenuId(), 1147u);
  // Its menu: "Einblenden" and the main window's switch, checked while on.
  for (bool on : {false, true}) {
    host.showingHidden = on;
    COV_Menu menu;
    tree->BuildContextMenu(&menu, nullptr, 0, 0, 0);
    ASSERT_NE(::GetMenuState(menu.GetSafeHmenu(), 32594, MF_BYCOMMAND), UINT(-1));
    const UINT state = ::GetMenuState(menu.GetSafeHmenu(), 32734, MF_BYCOMMAND);
    // GetMenuState returns -1 for an id the menu lacks. That value has every bit set, so without
    // this check a missing entry would read as checked.
    ASSERT_NE(state, UINT(-1));
    EXPECT_EQ((state & MF_CHECKED) != 0, on);
  }
  host.showingHidden = false;
  // The switch goes to the window the tree sits in.
  parent.commands.clear();
  // Returning 1 means the tree took the command; the count after Pump shows that the parent
  // received it exactly once.
  EXPECT_EQ(tree->OnCommand(32734), 1);
  Pump();
  EXPECT_EQ(std::count(parent.commands.begin(), parent.commands.end(), 32734u), 1);
  // Shown while the switch is on.
  host.showingHidden = true;
  // The same record that gave null above now gets an item, as the switch is on.
  EXPECT_NE(tree->AddItem(record, a, true), nullptr);
  record->Release();
}

TEST_F(DesktopTreeTest, AStartFolderThatCannotBeReachedKeepsTheRoot) {
  const std::wstring missing = Mapped(root + "gibt-es-nicht");
  // Navigate reports the failure, but the root it built stays usable: the loop below counts
  // computer items that have children, and the total must be 1.
  EXPECT_FALSE(tree->Navigate(missing.c_str(), CDesktopTreeListBox::kTreeFlags));
  auto* desktop = dynamic_cast<CMVTheDesktopItem*>(tree->GetChildItem(nullptr));
  ASSERT_NE(desktop, nullptr);
  int computers = 0;
  for (COV_OVTLCViewItem* it = tree->GetChildItem(desktop); it != nullptr; it = tree->GetNextSiblingItem(it))
    if (auto* c = dynamic_cast<CMVMyComputerItem*>(it)) computers += tree->GetChildItem(c) != nullptr ? 1 : 0;
  EXPECT_EQ(computers, 1);
}

TEST_F(DesktopTreeTest, SpaceAndEnterTellTheParentOtherKeysDoNot) {
  ASSERT_TRUE(tree->Navigate(Mapped(root + "A").c_str(), CDesktopTreeListBox::kTreeFlags));
  struct Case {
    UINT key;
    bool told;
  } cases[] = {{VK_SPACE, true}, {VK_RETURN, true}, {'A', false}, {VK_DOWN, false}};
  for (const Case& c : cases) {
    // Cleared for every key, so a command from the previous case cannot count for this one.
    parent.commands.clear();
    TLCKEYINFO key{sizeof(TLCKEYINFO), 1, c.key, 1, 0};
    tree->OnKeyNotify(&key);
    Pump();
    // Exactly one command counts as told; two for a single key would fail as well.
    const bool told = std::count(parent.commands.begin(), parent.commands.end(), 2957u) == 1;
    EXPECT_EQ(told, c.told) << c.key;
  }
}

TEST_F(DesktopTreeTest, OnlyTheExplorerListsBrowseStatesMoveTheTree) {
  ASSERT_TRUE(tree->Navigate(Mapped(root + "A").c_str(), CDesktopTreeListBox::kTreeFlags));
  const std::wstring z = Mapped(root + "Z");
  for (int other : {2951, 2972, 2962}) {
    // A new state starts with a reference the test must release, whether or not the tree accepted
    // it.
    auto* state = new CBFISimple(other, z.c_str());
    EXPECT_FALSE(tree->GoToBrowseState(state)) << other;
    state->Release();
    EXPECT_EQ(Selected(), Mapped(root + "A")) << other;
  }
  // Same path as in the refused cases; only the kind differs, so the kind alone decides.
  auto* state = new CBFISimple(2950, z.c_str());
  EXPECT_TRUE(tree->GoToBrowseState(state));
  state->Release();
  EXPECT_EQ(Selected(), z);
  CBrowseFileInfo* mine = tree->GetSelectedBrowseState();
  ASSERT_NE(mine, nullptr);
  auto* simple = dynamic_cast<CBFISimple*>(mine);
  ASSERT_NE(simple, nullptr);
  // The tree's own states carry a kind different from the 2950 it follows. The caller releases the
  // state it gets.
  EXPECT_EQ(simple->GetKind(), 2957);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(simple->GetPath())), z);
  mine->Release();
}

TEST_F(DesktopTreeTest, FoldersMadeRenamedAndRemovedOutsideFollowInTheTree) {
  ASSERT_TRUE(tree->Navigate(Mapped(root + "A").c_str(), CDesktopTreeListBox::kTreeFlags));
  // A must be listed first, since new folders are added only below a listed parent.
  ASSERT_TRUE(tree->OpenFolderItem(Item(root + "A/")));
  // Made: below its listed parent.
  fs::create_directories(root + "A/Neu");
  // An empty old path means made, an empty new path means removed, and both given means renamed.
  // The disk is changed before each call, so the tree and find can be compared afterwards.
  tree->OnFileChange(L"", Mapped(root + "A/Neu").c_str(), 4);
  ASSERT_NE(Item(root + "A/Neu/"), nullptr);
  EXPECT_EQ(ChildFolders(Item(root + "A/")), FoldersBelow(root + "A"));
  // Renamed while selected: the new name is selected.
  ASSERT_TRUE(tree->Navigate(Mapped(root + "A/Neu").c_str(), CDesktopTreeListBox::kTreeFlags));
  fs::rename(root + "A/Neu", root + "A/Umbenannt");
  tree->OnFileChange(Mapped(root + "A/Neu").c_str(), Mapped(root + "A/Umbenannt").c_str(), 4);
  EXPECT_EQ(Item(root + "A/Neu/"), nullptr);
  ASSERT_NE(Item(root + "A/Umbenannt/"), nullptr);
  EXPECT_EQ(Selected(), Mapped(root + "A/Umbenannt"));
  EXPECT_EQ(ChildFolders(Item(root + "A/")), FoldersBelow(root + "A"));
  // Removed while selected: the next folder is selected.
  COV_OVTLCViewItem* next = tree->GetNextSiblingItem(Item(root + "A/Umbenannt/"));
  // Noted before the removal. If the renamed folder is the last sibling, `next` is null, the path
  // is empty and the selection check is skipped.
  const std::wstring nextPath = PathOf(next);
  fs::remove_all(root + "A/Umbenannt");
  tree->OnFileChange(Mapped(root + "A/Umbenannt").c_str(), L"", 4);
  EXPECT_EQ(Item(root + "A/Umbenannt/"), nullptr);
  EXPECT_EQ(ChildFolders(Item(root + "A/")), FoldersBelow(root + "A"));
  if (next != nullptr) { EXPECT_EQ(Selected(), nextPath); }
  // A folder below an unlisted one is not added (listing it later shows it).
  fs::create_directories(root + "Z/Spaeter");
  CMVJorvoItem* z = Item(root + "Z/");
  ASSERT_NE(z, nullptr);
  // Makes sure Z is still unlisted; otherwise the change below would rightly add the folder.
  ASSERT_EQ(tree->GetChildItem(z), nullptr);
  tree->OnFileChange(L"", Mapped(root + "Z/Spaeter").c_str(), 4);
  EXPECT_EQ(tree->GetChildItem(z), nullptr);
  ASSERT_TRUE(tree->OpenFolderItem(z));
  EXPECT_EQ(ChildFolders(z), FoldersBelow(root + "Z"));
}

TEST_F(DesktopTreeTest, ADriveWithANewMediumLosesItsFoldersAGoneOneItsItem) {
  ASSERT_TRUE(tree->Navigate(folder.c_str(), CDesktopTreeListBox::kTreeFlags));
  // Drive letter, colon and backslash, the form in which drive items hold their path.
  const std::wstring drive = folder.substr(0, 3);
  CMVJorvoItem* driveItem = tree->FindPathItem(drive);
  ASSERT_NE(driveItem, nullptr);
  // Navigate went through the drive and listed it. Without children here, the check after the
  // change would prove nothing.
  ASSERT_NE(tree->GetChildItem(driveItem), nullptr);
  // DriveReadyTest gives access to a replaceable function shared by all trees, so the old one is
  // kept and put back at the end.
  auto saved = CDesktopTreeListBox::DriveReadyTest();
  CDesktopTreeListBox::DriveReadyTest() = [](const wchar_t*) { return true; };
  // With 0 the readiness test decides: a ready drive keeps its item but loses its children, and
  // the mark lets it be listed afresh; one that is not ready loses its item.
  tree->OnDriveChange(drive.c_str(), 0);
  EXPECT_EQ(tree->GetChildItem(driveItem), nullptr);
  EXPECT_TRUE(tree->HasExpandMark(driveItem));
  CDesktopTreeListBox::DriveReadyTest() = [](const wchar_t*) { return false; };
  tree->OnDriveChange(drive.c_str(), 0);
  EXPECT_EQ(tree->FindPathItem(drive), nullptr);
  // Arriving again: back below "Arbeitsplatz".
  tree->OnDriveChange(drive.c_str(), 1);
  // The readiness test still answers false here, so an arrival adds the drive without regard to
  // it.
  EXPECT_NE(tree->FindPathItem(drive), nullptr);
  // What the main window tells the explorer list reaches the tree too.
  auto* list = new CExplorerListBox;
  list->AddRef();
  ASSERT_EQ(list->Create(&parent, CExplorerListBox::kListId, 0, 0, 100, 100), 0);
  // Only the list is called, yet the tree must change. False takes the drive away because the
  // readiness test still says no.
  list->OnDeviceChange(drive.c_str(), false);
  EXPECT_EQ(tree->FindPathItem(drive), nullptr);
  list->OnDeviceChange(drive.c_str(), true);
  EXPECT_NE(tree->FindPathItem(drive), nullptr);
  list->DestroyWindow();
  list->Release();
  CDesktopTreeListBox::DriveReadyTest() = saved;
}

TEST_F(DesktopTreeTest, TheFolderMenuGraysDeleteAndRenameOnADriveRootAndNeverOffersFavourites) {
  ASSERT_TRUE(tree->Navigate(folder.c_str(), CDesktopTreeListBox::kTreeFlags));
  struct Case {
    std::wstring path;
    bool grayed;
  } cases[] = {{folder.substr(0, 3), true}, {Mapped(root + "A"), false}};
  for (const Case& c : cases) {
    ASSERT_TRUE(tree->Navigate(c.path.c_str(), CDesktopTreeListBox::kTreeFlags));
    // The menu is built for the selection, so a wrong selection would test the wrong folder.
    ASSERT_EQ(Selected(), c.path);
    COV_Menu menu;
    tree->BuildContextMenu(&menu, nullptr, 0, 0, 0);
    ASSERT_NE(menu.GetSafeHmenu(), nullptr);
    for (UINT id : {34261u, 34262u}) {
      const UINT state = ::GetMenuState(menu.GetSafeHmenu(), id, MF_BYCOMMAND);
      // As -1 has all bits set, a missing entry would otherwise pass as grayed in the drive case.
      ASSERT_NE(state, UINT(-1)) << id;
      EXPECT_EQ((state & MF_GRAYED) != 0, c.grayed) << id;
    }
    for (UINT id : {35039u, 35228u, 34238u})
      EXPECT_NE(::GetMenuState(menu.GetSafeHmenu(), id, MF_BYCOMMAND), UINT(-1)) << id;
    // Here -1 is the wanted answer: the entry must be absent, not merely grayed.
    EXPECT_EQ(::GetMenuState(menu.GetSafeHmenu(), 34270, MF_BYCOMMAND), UINT(-1));
  }
}

TEST_F(DesktopTreeTest, ANewFolderGoesIntoTheSelectedFolderAndIsSelected) {
  ASSERT_TRUE(tree->Navigate(Mapped(root + "Z").c_str(), CDesktopTreeListBox::kTreeFlags));
  // A typed name with a separator becomes one component of the folder.
  host.typedName = L"Neu\\drin";
  EXPECT_EQ(tree->OnCommand(35039), 1);
  std::set<std::string> made = FoldersBelow(root + "Z");
  ASSERT_EQ(made.size(), 1u) << "find sees no new folder";
  const std::string folderMade = *made.begin();
  // Position 0 means "starts with": the test fixes the beginning of the name and leaves open what
  // replaces the separator.
  EXPECT_EQ(folderMade.find(root + "Z/Neu"), 0u) << folderMade;
  EXPECT_EQ(Host(Selected()), folderMade);
  EXPECT_EQ(ChildFolders(Item(root + "Z/")), made);
  // The rest of the tree stays (no new root was built).
  EXPECT_NE(Item(root + "A/"), nullptr);
  // One new folder is reported to the services exactly once.
  ASSERT_EQ(services.changes.size(), 1u);
  // A second one next to it, the parent listed already.
  ASSERT_TRUE(tree->Navigate(Mapped(root + "Z").c_str(), CDesktopTreeListBox::kTreeFlags));
  // Z had to be selected again first: the folder just made was selected, and a new one goes into
  // the selected folder.
  host.typedName = L"Zweiter";
  EXPECT_EQ(tree->OnCommand(35039), 1);
  EXPECT_EQ(ChildFolders(Item(root + "Z/")), FoldersBelow(root + "Z"));
  EXPECT_EQ(Host(Selected()), root + "Z/Zweiter/");
}

}  // namespace
