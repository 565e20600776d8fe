// The explorer list over a folder the test makes: what it lists (checked
// against find), its order, going into and out of folders, the drive list,
// the listeners' veto, the parent item and the start folder.
#include "views/lists/ExplorerListbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "appgui/BrowseFileInfo.h"
#include "appgui/ContainerDlg.h"
#include "media/FileInfoArray.h"
#include "appgui/OvDropTarget.h"
#include "appgui/OvDragDrop.h"
#include "config/SettingsPlayer.h"
#include "disc/CDDriveManager.h"
#include "foundation/UNCConnection.h"
#include "foundation/detail/IniText.h"
#include "media/UNCShareFileInfo.h"
#include "platform/mfc/AfxOle.h"
#include "platform/testing/CueImage.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/Volumes.h"
#include "platform/testing/Tool.h"
#include "views/CopyToDlg.h"
#include "views/lists/FilesListDlg.h"
#include "views/tests/FilesListTestSupport.h"

namespace {

namespace fs = std::filesystem;
using fileslist_test::Mapped;

// Takes each wchar_t as one character and writes one byte below 0x80, two below 0x800 and three
// otherwise; there is no four-byte form, so callers keep to characters up to 0xFFFF. 'Ä' (0xC4)
// becomes 0xC3 0x84. The tests need it to compare wide paths with what find and the ini reader
// give as bytes, and to print them in failures.
std::string Utf8(const std::wstring& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned c = static_cast<unsigned>(text[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      // Three bytes carry 4, 6 and 6 bits: the euro sign 0x20AC becomes 0xE2 0x82 0xAC.
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The lines a shell command prints.
std::vector<std::string> Lines(const std::string& command) {
  std::vector<std::string> lines;
  FILE* pipe = popen(command.c_str(), "r");
  // A pipe that cannot be opened gives the same empty result as a command that printed nothing, so
  // a caller that relies on the output has to check that it is not empty.
  if (pipe == nullptr) return lines;
  char buffer[4096];
  // fgets keeps the newline at the end of what it reads, hence the trimming below; a line longer
  // than the buffer would arrive as several entries.
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
    std::string line(buffer);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  // Waits for the shell to end. Its exit status is not looked at, so a failed find shows up just
  // as missing lines.
  pclose(pipe);
  return lines;
}

// Strips however many backslashes stand at the end, so a share path compares equal whether or not
// its record ends in one: "\\nas\Musik\" and "\\nas\Musik" both give the latter.
std::wstring WithoutTrailing(std::wstring text) {
  while (!text.empty() && text.back() == L'\\') text.pop_back();
  return text;
}

// Single quotes keep the shell from splitting at spaces or expanding characters in a path. A quote
// inside the text is not escaped, so the paths passed here must not contain one.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Host paths, folders with a trailing "/".
std::set<std::string> Expected(const std::string& folder, const std::string& fileTest) {
  // Two runs of find, one level deep and without the folder itself. The folders get their "/" here
  // because Host() ends them the same way, which lets the set compare directly with Listed(). With
  // "-false" as the file test the second run prints nothing and just the folders remain.
  std::set<std::string> out;
  for (const std::string& d : Lines("find " + Quoted(folder) + " -mindepth 1 -maxdepth 1 -type d")) out.insert(d + "/");
  for (const std::string& f : Lines("find " + Quoted(folder) + " -mindepth 1 -maxdepth 1 -type f " + fileTest))
    out.insert(f);
  return out;
}

// The media files of the fixture: the extensions the explorer lists (".cda"
// never), any case.
const char* const kMediaTest =
    "\\( -iname '*.mp3' -o -iname '*.ogg' -o -iname '*.flac' -o -iname '*.m3u' -o -iname '*.wav' \\)";

// Gives each test a folder tree of its own, named after the test, and the list to show it in.
// Tests change the disk through `root`, speak to the list through `folder`, and compare Listed()
// with Expected(), so the expectation comes from find and not from the list's own code.
class ExplorerListTest : public fileslist_test::ListFixture<CExplorerListBox> {
 protected:
  // Set in the constructor because the base fixture's SetUp runs after it.
  ExplorerListTest() { listId = CExplorerListBox::kListId; }

  void SetUp() override {
    ListFixture::SetUp();
    // The setting is global and outlives a test, so it is put to "no" here and again in TearDown.
    // A test that wants the "[..]" row turns it on before it lists a folder.
    g_regExplorer_ShowParentDirItem = eShowParentItemNo;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root = fileslist_test::Folder() + "explorer/" + info->name() + "/";
    // Clears what an earlier run left behind; some tests rename or delete these folders, and
    // leftovers such as "Lieder 2" would otherwise join the next listing.
    fs::remove_all(root);
    fs::create_directories(root + "Lieder/Tiefer");
    fs::create_directories(root + "Übungen");
    fs::create_directories(root + ".versteckt");
    fs::create_directories(root + "leer");
    // One file for each case the listing has to decide: upper and lower case extensions, a hidden
    // name, an umlaut, and the kinds that must stay out (text, picture, ".cda", no extension). The
    // content is a bare "x", so nothing here depends on readable audio. The last two need the
    // sub-folders made above.
    for (const char* name : {"Ärger im Paradies.mp3", "b.ogg", "C.FLAC", ".heimlich.mp3", "notiz.txt", "bild.jpg",
                             "Track01.cda", "Liste.M3U", "ohne", "Lieder/innen.mp3", "Lieder/Tiefer/ganz.wav"})
      std::ofstream(root + name) << "x";
    folder = Mapped(root);
    // Tests append names straight to `folder` and compare it with the list's current path, so it
    // has to end in a backslash, and in one only.
    if (folder.back() != L'\\') folder += L'\\';
    // As the program's file-system manager gives it: the volume of a path
    // is its drive's serial, which the items' records carry.
    CJorvoBaseListbox::VolumeIdOfPath() = [](const wchar_t* path) -> DWORD {
      // Places without a drive letter have no volume and give 0: "\\nas\Musik" and "DRIVELIST\"
      // both fail the test for ':' as the second character. The check for an empty text comes
      // first so that path[1] is not read past its end.
      if (path == nullptr || path[0] == 0 || path[1] != L':') return 0;
      // The volume call wants the root of the drive, so "Z:\a\b.mp3" is cut to "Z:\".
      const wchar_t drive[] = {path[0], L':', L'\\', 0};
      DWORD serial = 0;
      // A drive whose volume cannot be read gives 0 as well, the same as a path without a drive.
      return ::GetVolumeInformationW(drive, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0) ? serial : 0;
    };
  }
  void TearDown() override {
    // The hook is shared by the lists and not tied to this fixture, so it is taken back for the
    // tests that follow.
    CJorvoBaseListbox::VolumeIdOfPath() = nullptr;
    g_regExplorer_ShowParentDirItem = eShowParentItemNo;
    ListFixture::TearDown();
  }

  // Host paths of the top-level items, folders with a trailing "/"; the
  // parent item is left out.
  std::set<std::string> Listed() {
    std::set<std::string> out;
    for (COV_OVTLCViewItem* it = list->GetChildItem(nullptr); it != nullptr; it = list->GetNextSiblingItem(it)) {
      auto* item = dynamic_cast<CMVJorvoItem*>(it);
      // The parent item's path is the folder above, which find does not report below the listed
      // folder; counting it would break each comparison with Expected().
      if (item == nullptr || item->IsParentEntry()) continue;
      out.insert(Host(Path(item)));
    }
    return out;
  }
  // `item` must not be null. The qualified call takes CMVJorvoItem's own GetFileInfo even if a
  // derived item overrides it; an item without a record gives an empty path.
  static std::wstring Path(CMVJorvoItem* item) {
    CFileInfo* record = item->CMVJorvoItem::GetFileInfo();
    return record != nullptr ? std::wstring(static_cast<const wchar_t*>(record->GetPath().ToString())) : L"";
  }
  // Maps without the trailing backslash and puts it back as "/", so a folder "Lieder\" becomes
  // ".../Lieder/" and a file stays bare, as in Expected(). A path that cannot be mapped comes back
  // with a leading "?", which matches nothing find prints and stays readable in the failure.
  static std::string Host(const std::wstring& mapped) {
    std::wstring bare = mapped;
    const bool isFolder = !bare.empty() && bare.back() == L'\\';
    if (isFolder) bare.pop_back();
    std::string host;
    if (!sonvera::win32::MapToHostPath(bare, sonvera::win32::MapPurpose::Existing, host)) return "?" + Utf8(mapped);
    return isFolder ? host + "/" : host;
  }
  // Names in the order of the rows, the parent item included, for the tests that check order. A
  // row without a record still takes its place, as "?", so the count and the positions stay true.
  std::vector<std::wstring> Names() {
    std::vector<std::wstring> out;
    for (COV_OVTLCViewItem* it = list->GetChildItem(nullptr); it != nullptr; it = list->GetNextSiblingItem(it)) {
      auto* item = dynamic_cast<CMVJorvoItem*>(it);
      CFileInfo* record = item != nullptr ? item->CMVJorvoItem::GetFileInfo() : nullptr;
      out.push_back(record != nullptr ? std::wstring(static_cast<const wchar_t*>(record->GetName())) : L"?");
    }
    return out;
  }
  // The first top-level row whose record has exactly this name, case included, or null. Tests
  // check for null before they use the row.
  CMVJorvoItem* ItemNamed(const std::wstring& name) {
    for (COV_OVTLCViewItem* it = list->GetChildItem(nullptr); it != nullptr; it = list->GetNextSiblingItem(it)) {
      auto* item = dynamic_cast<CMVJorvoItem*>(it);
      CFileInfo* record = item != nullptr ? item->CMVJorvoItem::GetFileInfo() : nullptr;
      if (record != nullptr && name == static_cast<const wchar_t*>(record->GetName())) return item;
    }
    return nullptr;
  }
  std::wstring Current() { return static_cast<const wchar_t*>(list->GetCurrentPathText()); }
  std::wstring BrowsePath() {
    auto* state = dynamic_cast<CBFISimple*>(list->GetBrowseState());
    return state != nullptr ? std::wstring(static_cast<const wchar_t*>(state->GetPath())) : L"<none>";
  }

  // The same folder twice: `root` as the host sees it, ending in "/", and `folder` as the list
  // sees it, ending in a backslash. A file made as root + "x.mp3" is told to the list as folder +
  // L"x.mp3".
  std::string root;
  std::wstring folder;
};

// With the fixture's files the expected set has nine entries: the folders Lieder, Übungen,
// .versteckt and leer, and the files "Ärger im Paradies.mp3", "b.ogg", "C.FLAC", ".heimlich.mp3"
// and "Liste.M3U".
TEST_F(ExplorerListTest, ListsTheFoldersAndTheMediaFilesThatFindSees) {
  ASSERT_TRUE(list->ChangeDirectory(folder.c_str(), 0, nullptr));
  // Every folder, hidden ones too; the listable media files, hidden ones
  // too, without ".cda", text, pictures and files without extension.
  const std::set<std::string> expected = Expected(root.substr(0, root.size() - 1), kMediaTest);
  // Without this a find that failed and a list that stayed empty would agree with each other and
  // the test would pass.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(Listed(), expected);
  // Named entries as well as the whole set: they hold the umlauts and the ".cda" rule fixed even
  // if the find expression is changed later.
  EXPECT_EQ(Listed().count(root + "Ärger im Paradies.mp3"), 1u);
  EXPECT_EQ(Listed().count(root + "Übungen/"), 1u);
  EXPECT_EQ(Listed().count(root + "Track01.cda"), 0u);
  EXPECT_EQ(Current(), folder);
  EXPECT_EQ(BrowsePath(), folder);
  // A folder on a lettered drive counts as a drive path; the drive list, tested further down, does
  // not.
  EXPECT_TRUE(list->IsDrivePath());
  EXPECT_FALSE(list->IsShowingDriveList());
}

TEST_F(ExplorerListTest, TheAttributeFilterKeepsOnlyNormalTemporaryOrNotIndexedFiles) {
  // A new file carries the archive attribute: the filter skips it. A
  // temporary file, a normal one and a not content-indexed one pass, hidden
  // or not; a read-only one does not.
  struct Mark {
    const wchar_t* name;
    DWORD attributes;
  } marks[] = {
      {L"b.ogg", FILE_ATTRIBUTE_TEMPORARY},
      {L"C.FLAC", FILE_ATTRIBUTE_NORMAL},
      {L".heimlich.mp3", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED},
      {L"Liste.M3U", FILE_ATTRIBUTE_READONLY},
  };
  // The attributes are set before the listing, because the filter judges the files as the folder
  // is read.
  for (const Mark& m : marks) ASSERT_TRUE(::SetFileAttributesW((folder + m.name).c_str(), m.attributes));
  // Checks the starting point: the untouched file has none of the three attributes that pass, so
  // its absence below is the filter's doing.
  ASSERT_EQ(::GetFileAttributesW((folder + L"Ärger im Paradies.mp3").c_str()) &
                (FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED),
            0u);
  ASSERT_TRUE(list->ChangeDirectory(folder.c_str(), CExplorerListBox::eAttributeFilter, nullptr));
  std::set<std::string> expected = Expected(root.substr(0, root.size() - 1), "-false");  // the folders
  // The four folders pass regardless of the filter, and three of the marked files join them: seven
  // entries. "Liste.M3U", marked read-only, stays out.
  for (const char* name : {"b.ogg", "C.FLAC", ".heimlich.mp3"}) expected.insert(root + name);
  EXPECT_EQ(Listed(), expected);
  // The list keeps the flags of its last navigation; the listing without the filter below
  // therefore passes 0 explicitly.
  EXPECT_EQ(list->GetNavigationFlags(), DWORD(CExplorerListBox::eAttributeFilter));
  // Without the filter every media file is there again.
  ASSERT_TRUE(list->ChangeDirectory(folder.c_str(), 0, nullptr));
  EXPECT_EQ(Listed(), Expected(root.substr(0, root.size() - 1), kMediaTest));
}

TEST_F(ExplorerListTest, FoldersComeFirstAndTheParentItemLeadsInBothDirections) {
  g_regExplorer_ShowParentDirItem = eShowParentItemYes;
  // Descending order must not simply turn the rows around: "[..]" stays on top and the folders
  // stay before the files, and just the order within each group may change.
  for (bool descending : {false, true}) {
    SCOPED_TRACE(descending);
    list->SetSortColumn(0, descending);
    ASSERT_TRUE(list->ChangeDirectory(folder.c_str(), 0, nullptr));
    const std::vector<std::wstring> names = Names();
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names.front(), L"[..]");
    bool files = false;
    // Starts behind the parent item. `files` turns true at the first file and stays so, which
    // makes any folder after it a failure.
    for (size_t i = 1; i < names.size(); ++i) {
      CMVJorvoItem* item = ItemNamed(names[i]);
      ASSERT_NE(item, nullptr);
      if (!item->IsFolder()) files = true;
      EXPECT_FALSE(files && item->IsFolder()) << "folder after a file: " << Utf8(names[i]);
    }
  }
}

// An empty folder is not a failed change: ChangeDirectory still returns true, and the parent item
// is the one row, pointing at the folder above.
TEST_F(ExplorerListTest, AnEmptyFolderSucceedsAndStillGetsTheParentItem) {
  g_regExplorer_ShowParentDirItem = eShowParentItemYes;
  ASSERT_TRUE(list->ChangeDirectory((folder + L"leer\\").c_str(), 0, nullptr));
  EXPECT_EQ(Names(), (std::vector<std::wstring>{L"[..]"}));
  EXPECT_EQ(Path(ItemNamed(L"[..]")), folder);
}

// Tries both ways in, activating a row and opening it directly, and then goes up twice. After each
// step up the folder just left must be selected, so the user sees where they came from.
TEST_F(ExplorerListTest, GoesIntoAFolderAndBackUpToTheFolderItLeft) {
  ASSERT_TRUE(list->ChangeDirectory(folder.c_str(), 0, nullptr));
  CMVJorvoItem* lieder = ItemNamed(L"Lieder");
  ASSERT_NE(lieder, nullptr);
  list->OnItemActivated(lieder);
  EXPECT_EQ(Current(), folder + L"Lieder\\");
  EXPECT_EQ(Listed(), (std::set<std::string>{root + "Lieder/Tiefer/", root + "Lieder/innen.mp3"}));
  ASSERT_TRUE(list->OpenFolderItem(ItemNamed(L"Tiefer")));
  EXPECT_EQ(Listed(), (std::set<std::string>{root + "Lieder/Tiefer/ganz.wav"}));

  ASSERT_TRUE(list->GoUp());
  auto* selected = dynamic_cast<CMVJorvoItem*>(list->GetFirstSelectedItem());
  ASSERT_NE(selected, nullptr);
  // The path of the selected row, not merely its name, has to be the folder that was left.
  EXPECT_EQ(Path(selected), folder + L"Lieder\\Tiefer\\");
  ASSERT_TRUE(list->GoUp());
  EXPECT_EQ(Current(), folder);
  selected = dynamic_cast<CMVJorvoItem*>(list->GetFirstSelectedItem());
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(Path(selected), folder + L"Lieder\\");
}

// A drive root has no folder above it, so its parent item carries the path of the drive list.
// Opening that row must lead there like any other folder row.
TEST_F(ExplorerListTest, ThroughTheParentItemUpToTheDriveList) {
  g_regExplorer_ShowParentDirItem = eShowParentItemYes;
  ASSERT_TRUE(list->ChangeDirectory(L"Z:\\", 0, nullptr));
  CMVJorvoItem* up = ItemNamed(L"[..]");
  ASSERT_NE(up, nullptr);
  EXPECT_EQ(Path(up), L"DRIVELIST\\");
  ASSERT_TRUE(list->OpenFolderItem(up));
  EXPECT_TRUE(list->IsShowingDriveList());
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(list->GetDisplayTitle())), L"Arbeitsplatz");
  // The drive list has the drives and the network root, and no parent item.
  EXPECT_EQ(ItemNamed(L"[..]"), nullptr);
  // Looks for two rows by path instead of comparing the whole set, since the drives present depend
  // on the machine.
  bool drive = false, network = false;
  for (COV_OVTLCViewItem* it = list->GetChildItem(nullptr); it != nullptr; it = list->GetNextSiblingItem(it)) {
    const std::wstring path = Path(dynamic_cast<CMVJorvoItem*>(it));
    if (path == L"Z:\\") drive = true;
    if (path == L"UNC_ROOT\\") network = true;
  }
  EXPECT_TRUE(drive);
  EXPECT_TRUE(network);
  EXPECT_FALSE(list->IsDrivePath());
  // IsDatabasePath is true for the drive list too, so on its own it does not tell that the library
  // is shown; it goes together with IsDrivePath being false.
  EXPECT_TRUE(list->IsDatabasePath());
}

// The same step as through the parent item, but by GoUp and with that row switched off. The path
// text and the browse state must agree afterwards.
TEST_F(ExplorerListTest, TheWayUpFromADriveRootLeadsToTheDriveList) {
  ASSERT_TRUE(list->ChangeDirectory(L"Z:\\", 0, nullptr));
  ASSERT_TRUE(list->GoUp());
  EXPECT_EQ(Current(), L"DRIVELIST\\");
  EXPECT_EQ(BrowsePath(), L"DRIVELIST\\");
}

// Counts what the list tells its listeners and keeps the paths it asks about. With `veto` set it
// refuses each change, which lets a test compare the questions asked with the changes made.
class Recorder : public IExplorerListboxListener {
 public:
  void OnBeforeChangeDirectory(CExplorerListBox* /*list*/, const wchar_t* path, bool& goOn) override {
    asked.push_back(path);
    // Writes false and never true, so a refusal that came in with `goOn` is not undone.
    if (veto) goOn = false;
  }
  void OnDirectoryChanged(CExplorerListBox*) override { ++changed; }
  void OnBrowseStateChanged(CExplorerListBox*, CBrowseFileInfo*) override { ++states; }
  std::vector<std::wstring> asked;
  bool veto = false;
  int changed = 0, states = 0;
};

TEST_F(ExplorerListTest, AListenerVetoLeavesTheListAndItsPathAlone) {
  Recorder recorder;
  list->AddExplorerListener(&recorder);
  ASSERT_TRUE(list->ChangeDirectory(folder.c_str(), 0, nullptr));
  // One completed change tells the listeners once that the folder changed and once that the browse
  // state did; both counts are the base for the checks after the veto.
  EXPECT_EQ(recorder.changed, 1);
  EXPECT_EQ(recorder.states, 1);
  const std::set<std::string> before = Listed();
  recorder.veto = true;
  // The refused change returns false. The listener was asked, as the last entry of `asked` shows,
  // yet the path, the rows and the count of changes stay as they were.
  EXPECT_FALSE(list->ChangeDirectory((folder + L"Lieder\\").c_str(), 0, nullptr));
  EXPECT_EQ(Current(), folder);
  EXPECT_EQ(Listed(), before);
  EXPECT_EQ(recorder.changed, 1);
  EXPECT_EQ(recorder.asked.back(), folder + L"Lieder\\");
  // The recorder is a local object and the list holds its address, so it is taken out before it
  // goes out of scope.
  list->RemoveExplorerListener(&recorder);
}

// No ChangeDirectory follows the change of the setting: the parent row must appear through the
// change alone, with the list still in the same folder.
TEST_F(ExplorerListTest, TogglingTheParentItemSettingReadsTheFolderAgain) {
  ASSERT_TRUE(list->ChangeDirectory(folder.c_str(), 0, nullptr));
  EXPECT_EQ(ItemNamed(L"[..]"), nullptr);
  g_regExplorer_ShowParentDirItem = eShowParentItemYes;
  g_regExplorer_ShowParentDirItem.FireChanged(&g_regExplorer_ShowParentDirItem);
  EXPECT_NE(ItemNamed(L"[..]"), nullptr);
  EXPECT_EQ(Current(), folder);
}

// The two questions are independent: a web address ending in ".m3u" is a playlist but no
// file-system path, and a plain folder is the reverse. Case matters for some names: "DRIVELIST\"
// is a pseudo place while "drivelist\" counts as a path, whereas both spellings of "UNC_ROOT\" are
// pseudo places. ".m3u8" is not taken as a playlist.
TEST(ExplorerListTexts, PseudoPathsAndPlaylistFiles) {
  struct Case {
    const wchar_t* path;
    bool fileSystem, playlist;
  } cases[] = {
      {L"DRIVELIST\\", false, false},  {L"wrkhistlist\\", false, false}, {L"UNC_ROOT\\", false, false},
      {L"unc_root\\", false, false},   {L"upnp://", false, false},       {L"http://radio/x.m3u", false, true},
      {L"C:\\Musik\\", true, false},   {L"C:\\a\\Liste.M3U", true, true}, {L"C:\\a\\Liste.m3u8", true, false},
      {L"C:\\a\\b.pls", true, true},   {L"C:\\a\\b.vuz", true, true},    {L"database\\", true, false},
      {L"drivelist\\", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.path));
    EXPECT_EQ(CExplorerListBox::IsFileSystemPath(c.path), c.fileSystem);
    EXPECT_EQ(CExplorerListBox::IsPlaylistFilePath(c.path), c.playlist);
  }
  EXPECT_TRUE(CExplorerListBox::IsDriveRoot(L"c:\\"));
  EXPECT_FALSE(CExplorerListBox::IsDriveRoot(L"C:\\Musik\\"));
  // The extension decides, in any case, and a bare name without a folder is enough.
  EXPECT_TRUE(CExplorerListBox::IsListedFile(L"a.MP3"));
  EXPECT_FALSE(CExplorerListBox::IsListedFile(L"Track01.cda"));
  EXPECT_FALSE(CExplorerListBox::IsListedFile(L"notiz.txt"));
}

// The per-user program ini read by python's configparser.
std::string IniValue(const std::string& section, const std::string& key) {
  // Reading the file itself, not the program's settings, shows that the value has reached the
  // disk.
  return sonvera::testing::IniValue(fileslist_test::UserIni(), section, key);
}

// Tests the remembered start folder without a list window. ForgetStartFolder drops the value held
// in memory, so the next GetStartFolder has to read the ini; it runs before and after each test
// because that memory is shared.
class ExplorerStartFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Static because the manager is given its address and TearDown does not take it back.
    static fileslist_test::IniFactory factory;
    OvConfigurationManager::SetFactory(&factory);
    CExplorerListBox::ForgetStartFolder();
  }
  void TearDown() override {
    CExplorerListBox::ForgetStartFolder();
    // Undoes Connect, whose hooks into the two dialogs are global and would otherwise reach into
    // later tests.
    CCopyToDlg::SetStartFolderAccess(nullptr, nullptr);
    CFilesListDlg::SetListFactory(nullptr);
  }
};

TEST_F(ExplorerStartFolderTest, TheStartFolderRoundTripsThroughTheIni) {
  const std::string host = fileslist_test::Folder() + "Start Ördner";
  fs::create_directories(host);
  const std::wstring mapped = Mapped(host);
  CExplorerListBox::SetStartFolder(mapped.c_str());
  // The folder goes in without a trailing backslash and is stored with one.
  EXPECT_EQ(IniValue("Explorer", "Path"), Utf8(mapped + L"\\"));
  // Without this step the answer could come from memory, and the reading half of the round trip
  // would go untested.
  CExplorerListBox::ForgetStartFolder();
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(CExplorerListBox::GetStartFolder())), mapped + L"\\");
}

TEST_F(ExplorerStartFolderTest, AStartFolderThatWentAwayFallsBackUnlessItIsAPseudoPlace) {
  const std::string host = fileslist_test::Folder() + "gleich weg";
  fs::create_directories(host);
  CExplorerListBox::SetStartFolder(Mapped(host).c_str());
  // The folder goes after it was stored and before the memory is dropped, so the next reading
  // finds a path in the ini that no longer exists.
  fs::remove_all(host);
  CExplorerListBox::ForgetStartFolder();
  // Which folder the fallback is depends on the machine, so the test asks just that it is another
  // one, not empty and ending in a backslash.
  const std::wstring fallback = static_cast<const wchar_t*>(CExplorerListBox::GetStartFolder());
  EXPECT_NE(fallback, Mapped(host) + L"\\");
  EXPECT_FALSE(fallback.empty());
  EXPECT_EQ(fallback.back(), L'\\');

  // A pseudo place has no folder on disk that could be missing, so it comes back as it was stored.
  CExplorerListBox::SetStartFolder(L"DRIVELIST\\");
  CExplorerListBox::ForgetStartFolder();
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(CExplorerListBox::GetStartFolder())), L"DRIVELIST\\");
}

TEST_F(ExplorerStartFolderTest, ConnectGivesTheCopyToDialogAndTheFileListDialogTheExplorer) {
  CExplorerListBox::Connect();
  {
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    // The dialog is created from its template id, so a template must be registered under it first.
    CContainerDlg::RegisterEmptyTemplate(CFilesListDlg::IDD);
    CWnd page;
    ASSERT_TRUE(page.CreateEx(0, AfxRegisterWndClass(0), L"page", WS_POPUP | WS_VISIBLE, 0, 0, 500, 400, nullptr,
                              nullptr));
    auto* dialog = new CFilesListDlg(&page);
    ASSERT_TRUE(dialog->Create(CFilesListDlg::IDD, &page));
    ASSERT_NE(dialog->CreateFileList(RECT{0, 0, 200, 100}), nullptr);
    // CreateFileList makes its list through the hook that Connect set; the cast shows that it is
    // the explorer's class and not some other list.
    auto* explorer = dynamic_cast<CExplorerListBox*>(dialog->GetFileList());
    ASSERT_NE(explorer, nullptr);
    EXPECT_EQ(explorer->GetControlId(), CExplorerListBox::kListId);
    EXPECT_TRUE(explorer->Navigate(L"DRIVELIST\\", 0));
    EXPECT_TRUE(explorer->IsShowingDriveList());
    // Taken down from the inside out: the list, then the dialog's window, then the dialog object,
    // then the page it sits on.
    dialog->DestroyFileList();
    dialog->DestroyWindow();
    delete dialog;
    page.DestroyWindow();
    CSkinImageListMgr::SetErrorReporter(nullptr);
  }
  const std::string host = fileslist_test::Folder() + "Ziel";
  fs::create_directories(host);
  CExplorerListBox::SetStartFolder(Mapped(host).c_str());
  // The copy-to dialog is asked here, not the explorer: the folder set on one must be seen through
  // the other, with the backslash added.
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(CCopyToDlg::GetStartFolder())), Mapped(host) + L"\\");
}

}  // namespace

namespace {

// ---- file changes ----

TEST_F(ExplorerListTest, ANewFileOrFolderInTheShownFolderGetsItsItem) {
  ASSERT_TRUE(list->ChangeDirectory(folder.c_str(), 0, nullptr));
  // Added after the first listing, so its counts start with the notices below.
  Recorder recorder;
  list->AddExplorerListener(&recorder);
  std::ofstream(root + "neu.mp3") << "x";
  // The file is on disk before the notice comes. An empty old path with a new one announces
  // something new; these tests pass 0 with a file and 4 with a folder.
  list->OnFileChange(L"", (folder + L"neu.mp3").c_str(), 0);
  fs::create_directories(root + "Neuer Ordner");
  list->OnFileChange(L"", (folder + L"Neuer Ordner").c_str(), 4);
  // Something in a sub-folder is not the shown folder's business.
  std::ofstream(root + "Lieder/weiter.mp3") << "x";
  // The file exists and is a media file, but its folder is not the one shown. It must get no row,
  // and it must not raise the browse state either.
  list->OnFileChange(L"", (folder + L"Lieder\\weiter.mp3").c_str(), 0);
  EXPECT_EQ(Listed(), Expected(root.substr(0, root.size() - 1), kMediaTest));
  // Of the three notices just "neu.mp3" counts: the new folder gets a row without a browse-state
  // notice.
  EXPECT_EQ(recorder.states, 1);  // the new listable file
  // Folders still come first.
  bool files = false;
  for (COV_OVTLCViewItem* it = list->GetChildItem(nullptr); it != nullptr; it = list->GetNextSiblingItem(it)) {
    auto* item = dynamic_cast<CMVJorvoItem*>(it);
    if (!item->IsFolder()) files = true;
    EXPECT_FALSE(files && item->IsFolder());
  }
  list->RemoveExplorerListener(&recorder);
}

TEST_F(ExplorerListTest, ARenamedSelectedFileStaysSelectedUnderItsNewName) {
  ASSERT_TRUE(list->ChangeDirectory(folder.c_str(), 0, nullptr));
  CMVJorvoItem* song = ItemNamed(L"b.ogg");
  ASSERT_NE(song, nullptr);
  // Clears the selection first, so that the renamed file is the one selected row and the check
  // afterwards can mean no other.
  list->CJorvoBaseListbox::SelectAll(false);
  list->CJorvoBaseListbox::SelectItem(song, true, false);
  fs::rename(root + "b.ogg", root + "Bäume.ogg");
  // Both paths given means a rename. The comparison with find shows that the old row is gone and
  // the new one is there once, and the selection has to pass to the new path.
  list->OnFileChange((folder + L"b.ogg").c_str(), (folder + L"Bäume.ogg").c_str(), 0);
  EXPECT_EQ(Listed(), Expected(root.substr(0, root.size() - 1), kMediaTest));
  auto* selected = dynamic_cast<CMVJorvoItem*>(list->GetFirstSelectedItem());
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(Path(selected), folder + L"Bäume.ogg");
}

TEST_F(ExplorerListTest, AFolderChangeMovesTheListWithTheShownFolder) {
  // Deleting the shown folder goes to its parent.
  ASSERT_TRUE(list->ChangeDirectory((folder + L"Lieder\\Tiefer\\").c_str(), 0, nullptr));
  fs::remove_all(root + "Lieder/Tiefer");
  // An old path with an empty new one means deleted. The list shows the very folder that went, so
  // it moves up to "Lieder\".
  list->OnFileChange((folder + L"Lieder\\Tiefer\\").c_str(), L"", 4);
  EXPECT_EQ(Current(), folder + L"Lieder\\");
  // Renaming the shown folder follows the new name.
  fs::rename(root + "Lieder", root + "Gesänge");
  list->OnFileChange((folder + L"Lieder\\").c_str(), (folder + L"Gesänge\\").c_str(), 4);
  EXPECT_EQ(Current(), folder + L"Gesänge\\");
  // "Tiefer" was deleted in the step before, so just the file is left under the new name.
  EXPECT_EQ(Listed(), (std::set<std::string>{root + "Gesänge/innen.mp3"}));
  // Renaming a folder above keeps the list in the same relative place.
  fs::create_directories(root + "Gesänge/Unten");
  ASSERT_TRUE(list->ChangeDirectory((folder + L"Gesänge\\Unten\\").c_str(), 0, nullptr));
  fs::rename(root + "Gesänge", root + "Lieder 2");
  // Only the renamed front part of the path changes: "Gesänge\Unten\" becomes "Lieder 2\Unten\",
  // although the notice names neither "Unten" nor the shown path.
  list->OnFileChange((folder + L"Gesänge\\").c_str(), (folder + L"Lieder 2\\").c_str(), 4);
  EXPECT_EQ(Current(), folder + L"Lieder 2\\Unten\\");
}

TEST_F(ExplorerListTest, ARefreshNoticeReadsTheFolderAgainKeepingTheSelection) {
  ASSERT_TRUE(list->ChangeDirectory(folder.c_str(), 0, nullptr));
  CMVJorvoItem* song = ItemNamed(L"C.FLAC");
  ASSERT_NE(song, nullptr);
  list->CJorvoBaseListbox::SelectAll(false);
  list->CJorvoBaseListbox::SelectItem(song, true, false);
  // One file comes and another goes without a notice of their own, so neither an added nor a
  // removed row can be explained by anything but the new reading.
  std::ofstream(root + "still.wav") << "x";
  fs::remove(root + "b.ogg");
  // Without paths the notice does not say what changed, so the list has to read the whole folder
  // again.
  list->OnFileChange(nullptr, nullptr, 1);
  EXPECT_EQ(Listed(), Expected(root.substr(0, root.size() - 1), kMediaTest));
  auto* selected = dynamic_cast<CMVJorvoItem*>(list->GetFirstSelectedItem());
  ASSERT_NE(selected, nullptr);
  // The selection is found again by path, since the rows were read anew.
  EXPECT_EQ(Path(selected), folder + L"C.FLAC");
}

// ---- the network root ----

TEST_F(ExplorerListTest, TheNetworkRootListsTheStoredSharesAndFollowsTheirChanges) {
  const std::wstring iniPath = static_cast<const wchar_t*>(CUNCConnectionMgr::GetIniPath());
  {
    // Writes the stored shares as the manager expects them: a count, then one section for each
    // share with its path encoded. The file has to be saved before Load below reads it.
    OvOSAL::detail::IniText ini;
    ini.Load(iniPath);
    ini.SetInt(L"Common", L"Count", 2);
    ini.SetString(L"path0", L"UNCShare",
                  static_cast<const wchar_t*>(CUNCServerConnection::EncodeText(OvOSAL::OvString(L"\\\\nas\\Musik"))));
    ini.SetString(L"path1", L"UNCShare",
                  static_cast<const wchar_t*>(CUNCServerConnection::EncodeText(OvOSAL::OvString(L"\\\\alt\\Hörbücher"))));
    ASSERT_TRUE(ini.Save(iniPath));
  }
  CUNCConnectionMgr::GetInstance()->Load();
  ASSERT_EQ(CUNCConnectionMgr::GetInstance()->GetStoredShares().size(), 2u);
  ASSERT_TRUE(list->ChangeDirectory(L"UNC_ROOT\\", 0, nullptr));
  EXPECT_EQ(Current(), L"UNC_ROOT\\");
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(list->GetDisplayTitle())), L"Netzwerkpfade");
  // Counts just the rows whose record is a share, so other rows at this place do not disturb the
  // comparison, and drops trailing backslashes so the paths compare as they were stored.
  auto shares = [&] {
    std::set<std::wstring> out;
    for (COV_OVTLCViewItem* it = list->GetChildItem(nullptr); it != nullptr; it = list->GetNextSiblingItem(it)) {
      auto* item = dynamic_cast<CMVJorvoItem*>(it);
      if (dynamic_cast<CUNCShareFileInfo*>(item->CMVJorvoItem::GetFileInfo()) != nullptr)
        out.insert(WithoutTrailing(Path(item)));
    }
    return out;
  };
  EXPECT_EQ(shares(), (std::set<std::wstring>{L"\\\\nas\\Musik", L"\\\\alt\\Hörbücher"}));

  // The notices go straight to the list and not through the manager, which tests how the list
  // follows them. Two stored shares, one added and one removed, leave two.
  CUNCServerConnection added;
  added.m_sharePath = OvOSAL::OvPath(L"\\\\neu\\Platten");
  list->OnShareAdded(added);
  EXPECT_EQ(shares().count(L"\\\\neu\\Platten"), 1u);
  CUNCServerConnection removed;
  removed.m_sharePath = OvOSAL::OvPath(L"\\\\nas\\Musik");
  list->OnShareRemoved(removed);
  EXPECT_EQ(shares(), (std::set<std::wstring>{L"\\\\alt\\Hörbücher", L"\\\\neu\\Platten"}));

  // Away from the network root the list takes no share rows.
  ASSERT_TRUE(list->GoUp());
  EXPECT_EQ(Current(), L"DRIVELIST\\");
  // The same share offered again while the drive list is shown: it must not appear among the
  // drives.
  list->OnShareAdded(added);
  EXPECT_TRUE(shares().empty());
  // Removes the shares and lets the manager read again, so that its shared state does not carry
  // them into later tests.
  fs::remove(Host(iniPath));
  CUNCConnectionMgr::GetInstance()->Load();
}

}  // namespace

namespace {

// ---- work history, commands, drives ----

TEST_F(ExplorerListTest, TheWorkHistoryListsTheVisitedPlacesNewestFirst) {
  // The source hands out the places oldest first, and the list turns them around. The drive list
  // in the middle is left out, so three entries give two rows: Übungen, then Lieder.
  CExplorerListBox::WorkHistorySource() = [&] {
    return std::vector<OvOSAL::OvString>{OvOSAL::OvString((folder + L"Lieder\\").c_str()),
                                         OvOSAL::OvString(L"DRIVELIST\\"),
                                         OvOSAL::OvString((folder + L"Übungen\\").c_str())};
  };
  ASSERT_TRUE(list->ChangeDirectory(L"wrkhistlist\\", 0, nullptr));
  // The function refers to this fixture's members, so it is withdrawn as soon as the list has been
  // filled.
  CExplorerListBox::WorkHistorySource() = nullptr;
  EXPECT_EQ(Current(), L"wrkhistlist\\");
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(list->GetDisplayTitle())), L"Verlauf");
  std::vector<std::wstring> paths;
  for (COV_OVTLCViewItem* it = list->GetChildItem(nullptr); it != nullptr; it = list->GetNextSiblingItem(it))
    paths.push_back(Path(dynamic_cast<CMVJorvoItem*>(it)));
  EXPECT_EQ(paths, (std::vector<std::wstring>{folder + L"Übungen\\", folder + L"Lieder\\"}));
  EXPECT_FALSE(CExplorerListBox::IsFileSystemPath(Current().c_str()));
}

TEST_F(ExplorerListTest, NewFolderMakesOneFolderInsideTheShownFolder) {
  ASSERT_TRUE(list->ChangeDirectory(folder.c_str(), 0, nullptr));
  // Stands for what the user types when asked for a name; the host also keeps the name that was
  // proposed.
  host.typedName = L"Frische Lieder";
  ASSERT_TRUE(list->NewFolder());
  EXPECT_EQ(host.askedProposal, L"Neuer Ordner");
  EXPECT_TRUE(fs::is_directory(root + "Frische Lieder"));
  auto* selected = dynamic_cast<CMVJorvoItem*>(list->GetFirstSelectedItem());
  ASSERT_NE(selected, nullptr);
  // The new folder ends up selected, so it can be used at once.
  EXPECT_EQ(Path(selected), folder + L"Frische Lieder\\");
  ASSERT_FALSE(services.changes.empty());
  // The program's other parts learn of the new folder through the services, with its path ending
  // in a backslash like any folder path here.
  EXPECT_EQ(services.changes.back().to, folder + L"Frische Lieder\\");

  // A typed path stays one name inside the shown folder.
  const auto before = Expected(fileslist_test::Folder() + "explorer", "-false");
  // Taken as a path this would climb from the test's folder over "explorer" to the common test
  // folder and make "raus" there. The checks look at both levels and find neither changed.
  host.typedName = L"..\\..\\raus";
  list->OnCommand(ID_FILES_NEW_FOLDER);
  EXPECT_EQ(Expected(fileslist_test::Folder() + "explorer", "-false"), before);
  EXPECT_FALSE(fs::exists(fileslist_test::Folder() + "raus"));
  // If a folder was made at all, it lies directly in the shown folder: the text behind `root`
  // holds no further "/".
  for (const std::string& made : Lines("find " + Quoted(root) + " -mindepth 1 -maxdepth 1 -type d -newer " +
                                       Quoted(root + "Frische Lieder")))
    EXPECT_EQ(made.find('/', root.size()), std::string::npos) << made;
  // A name that is nothing but the way up is refused outright.
  host.typedName = L"..";
  EXPECT_FALSE(list->NewFolder());

  // Not on the drive list.
  ASSERT_TRUE(list->ChangeDirectory(L"DRIVELIST\\", 0, nullptr));
  // The drive list is no folder, so there is nowhere to make one, even with a valid name typed.
  host.typedName = L"Nirgends";
  EXPECT_FALSE(list->NewFolder());
}

TEST_F(ExplorerListTest, SelectAllLeavesTheParentItemUnselected) {
  g_regExplorer_ShowParentDirItem = eShowParentItemYes;
  ASSERT_TRUE(list->ChangeDirectory(folder.c_str(), 0, nullptr));
  list->OnCommand(ID_EDIT_SELECT_ALL);
  int selected = 0, all = 0;
  // Counts the parent item too. The fixture's nine entries and "[..]" make ten rows, of which nine
  // may be selected.
  for (COV_OVTLCViewItem* it = list->GetChildItem(nullptr); it != nullptr; it = list->GetNextSiblingItem(it)) ++all;
  for (COV_OVTLCViewItem* it = list->GetFirstSelectedItem(); it != nullptr; it = list->GetNextSelectedItem(it)) {
    ++selected;
    EXPECT_FALSE(dynamic_cast<CMVJorvoItem*>(it)->IsParentEntry());
  }
  EXPECT_EQ(selected, all - 1);
}

TEST_F(ExplorerListTest, ShowInExplorerGoesToTheFileInItsFolder) {
  // The work history serves as a place whose row lies in a folder other than the one shown, so the
  // command really has to change the folder.
  CExplorerListBox::WorkHistorySource() = [&] {
    return std::vector<OvOSAL::OvString>{OvOSAL::OvString((folder + L"Lieder\\innen.mp3").c_str())};
  };
  ASSERT_TRUE(list->ChangeDirectory(L"wrkhistlist\\", 0, nullptr));
  CExplorerListBox::WorkHistorySource() = nullptr;
  ASSERT_NE(list->GetChildItem(nullptr), nullptr);
  list->CJorvoBaseListbox::SelectItem(list->GetChildItem(nullptr), true, false);
  list->OnCommand(ID_FILES_SHOW_IN_EXPLORER);
  EXPECT_EQ(Current(), folder + L"Lieder\\");
  auto* selected = dynamic_cast<CMVJorvoItem*>(list->GetFirstSelectedItem());
  ASSERT_NE(selected, nullptr);
  // Changing to the folder is not enough: the file itself has to be selected there.
  EXPECT_EQ(Path(selected), folder + L"Lieder\\innen.mp3");
}

TEST_F(ExplorerListTest, RemovingTheDriveOfTheShownFolderLeadsToTheDriveList) {
  ASSERT_TRUE(list->ChangeDirectory(folder.c_str(), 0, nullptr));
  // A notice about a drive the list is not on must change nothing. The fixture's folder lies on
  // Z:, so the second notice does concern it.
  list->OnDeviceChange(L"Y:\\", false);  // another drive
  EXPECT_EQ(Current(), folder);
  list->OnDeviceChange(L"Z:\\", false);
  EXPECT_EQ(Current(), L"DRIVELIST\\");
  EXPECT_TRUE(list->IsShowingDriveList());
}

// Writes the drive table beside the old one and renames it into place, so a reader finds either
// the old or the new file and not half of one. Each line passed needs its own newline; an empty
// text leaves the section without drives.
void WriteDrives(const std::string& lines) {
  fs::create_directories(sonvera::win32::HostConfigDir());
  const std::string path = sonvera::win32::HostConfigDir() + "/drives.ini";
  std::ofstream(path + ".new") << "[Drives]\n" << lines;
  std::rename((path + ".new").c_str(), path.c_str());
}

// The drive manager with the CD drives, as the application makes it.
class CdDriveManagerHost : public CObject, public ISingletonFactory<CDriveManager> {
 public:
  // Makes the manager that knows CD drives in place of the plain one. The host owns it through the
  // caller's pointer, which Destroy deletes and sets to null.
  BOOL Create(CDriveManager*& object) override {
    object = new CDriveManager_Jorvo();
    return TRUE;
  }
  void Destroy(CDriveManager*& object) override {
    delete object;
    object = nullptr;
  }
};

// The root of a drive holding an audio CD (a sox-made cue/bin as drive K:)
// lists the disc's tracks in track order, each with its CD-TEXT title and
// artist, the disc's album and the length from its INDEX 01 to the next.
TEST_F(ExplorerListTest, TheRootOfAnAudioCdListsItsTracksWithTheirCdTextAndLengths) {
  const std::string discs = sonvera::testing::TestRoot() + "/explorer-cd";
  fs::remove_all(discs);
  fs::create_directories(discs);
  const auto tracks = sonvera::testing::ThreeTrackDisc();
  const auto image = sonvera::testing::MakeCueImage(discs, "disc", tracks, "Die Platte", "Chor");
  ASSERT_TRUE(image.ok) << image.error;
  WriteDrives("K=" + image.cue + "\n");
  // A manager made by an earlier test is closed first, so that the one used here comes from the
  // host set below.
  if (CDriveManager* plain = CDriveManager::PeekInstance()) plain->OnApplicationClosing();
  CdDriveManagerHost host;
  SetSingletonFactoryHost(&host);
  // The manager and the host go at every end of the test.
  struct Undo {
    // The order matters: the manager is closed while the host that made it is still set, and the
    // host is withdrawn before it goes out of scope. As `undo` is declared after `host`, it is
    // destroyed first.
    ~Undo() {
      if (CDriveManager* made = CDriveManager::PeekInstance()) made->OnApplicationClosing();
      SetSingletonFactoryHost(nullptr);
      WriteDrives("");
    }
  } undo;
  ASSERT_NE(CDriveManager_Jorvo::GetInstance(), nullptr);
  {
    ASSERT_TRUE(list->ChangeDirectory(L"K:\\", 0, nullptr));
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Track01.cda", L"Track02.cda", L"Track03.cda"}));
    const wchar_t* const titles[] = {L"Erster Titel", L"Zweiter Titel", L"Dritter Titel"};
    const wchar_t* const artists[] = {L"Anna", L"Chor", L"Bert"};
    for (size_t t = 0; t < 3; ++t) {
      wchar_t name[16];
      // Two digits with a leading zero: t = 0 gives "Track01.cda".
      std::swprintf(name, 16, L"Track%.2zu.cda", t + 1);
      CMVJorvoItem* item = ItemNamed(name);
      ASSERT_NE(item, nullptr) << t;
      CFileInfo* record = item->CMVJorvoItem::GetFileInfo();
      EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(record->GetTitle())), titles[t]) << t;
      EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(record->GetArtist())), artists[t]) << t;
      EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(record->GetAlbum())), L"Die Platte") << t;
      EXPECT_EQ(record->GetFileType(), CFileInfo::eTypeCDTrack) << t;
      EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(record->GetPath().ToString())), std::wstring(L"K:\\") + name);
      const LONGLONG bytes = static_cast<LONGLONG>(image.TrackBytes(t).size());
      // CD audio runs at 176400 bytes a second (44100 samples, two channels, two bytes each), and
      // the length is in units of 100 ns: 352800 bytes give 20000000, two seconds. Multiplying
      // before dividing keeps the fraction of a second.
      EXPECT_EQ(record->GetStreamLength(), bytes * 10000000 / 176400) << t;
    }
  }
  // The rows go while the drive manager still exists; `undo` closes it at the end of the function.
  list->DeleteAllItems();
}

}  // namespace

namespace {

// Asks for the states at three kinds of place in turn: a folder on a drive, the drive list and the
// network root, the last with and without a chosen share.
TEST_F(ExplorerListTest, TheCommandStatesFollowThePlace) {
  constexpr int32_t kOff = eCommandDisabled;
  ContentViewCommandStates states;
  ASSERT_TRUE(list->ChangeDirectory(folder.c_str(), 0, nullptr));
  list->GetCommandStates(states, kOff);
  EXPECT_EQ(states[35], kOff);
  EXPECT_EQ(states[36], eCommandEnabled);  // a drive path
  EXPECT_EQ(states[56], kOff);
  EXPECT_EQ(states[57], kOff);

  ASSERT_TRUE(list->ChangeDirectory(L"DRIVELIST\\", 0, nullptr));
  // Starts from fresh states, so an entry set for the place before cannot pass for an answer about
  // this one.
  states = ContentViewCommandStates();
  list->GetCommandStates(states, kOff);
  EXPECT_EQ(states[36], kOff);
  EXPECT_EQ(states[2], kOff);  // no paste onto the drive list

  CUNCServerConnection share;
  share.m_sharePath = OvOSAL::OvPath(L"\\\\nas\\Musik");
  ASSERT_TRUE(list->ChangeDirectory(L"UNC_ROOT\\", 0, nullptr));
  // Added by notice so that there is a share row to select, whatever shares are stored.
  list->OnShareAdded(share);
  states = ContentViewCommandStates();
  list->GetCommandStates(states, kOff);
  EXPECT_EQ(states[56], eCommandEnabled);
  EXPECT_EQ(states[57], kOff);
  EXPECT_EQ(states[34], kOff);  // no system file browser on the network
  // Found by the beginning of its path, as the record may end in a backslash.
  CMVJorvoItem* row = nullptr;
  for (COV_OVTLCViewItem* it = list->GetChildItem(nullptr); it != nullptr; it = list->GetNextSiblingItem(it))
    if (Path(dynamic_cast<CMVJorvoItem*>(it)).rfind(L"\\\\nas\\Musik", 0) == 0) row = dynamic_cast<CMVJorvoItem*>(it);
  ASSERT_NE(row, nullptr);
  list->CJorvoBaseListbox::SelectItem(row, true, false);
  states = ContentViewCommandStates();
  list->GetCommandStates(states, kOff);
  // Off a moment ago with nothing selected: this command needs a chosen share, while the one
  // checked at index 56 needs just the place.
  EXPECT_EQ(states[57], eCommandEnabled);
  EXPECT_EQ(states[58], eCommandEnabled);
}

// The parent item of "Lieder" stands for the whole test folder, so deleting it like an ordinary
// row would take everything with it.
TEST_F(ExplorerListTest, BackspaceGoesUpAndTheParentItemIsNeverDeleted) {
  g_regExplorer_ShowParentDirItem = eShowParentItemYes;
  ASSERT_TRUE(list->ChangeDirectory((folder + L"Lieder\\").c_str(), 0, nullptr));
  CMVJorvoItem* up = ItemNamed(L"[..]");
  ASSERT_NE(up, nullptr);
  list->CJorvoBaseListbox::SelectAll(false);
  list->CJorvoBaseListbox::SelectItem(up, true, false);
  list->DeleteSelectedFiles(true);
  EXPECT_TRUE(fs::is_directory(root));
  // The shown folder's own files must be untouched as well, not just the folder above.
  EXPECT_EQ(Listed(), Expected(root + "Lieder", kMediaTest));

  // 8 is the key code of Backspace. The first notice goes up from "Lieder" to the test's folder.
  TLCKEYINFO key{sizeof(TLCKEYINFO), 0x1, 8, 1, 0};
  list->OnKeyNotify(&key);
  EXPECT_EQ(Current(), folder);
  key.flags = 0;  // the key going up does not go up again
  list->OnKeyNotify(&key);
  EXPECT_EQ(Current(), folder);
}

}  // namespace

namespace {

// The library view's refresh timing on a clock of the test's own; a fill
// takes `fillMs` of it.
class TimedList : public CExplorerListBox {
 public:
  // Puts the list in the library view without a library, so the refresh logic applies to it.
  TimedList() { m_currentPath = kDatabase; }
  DWORD TickNow() override { return clock; }
  // Fills nothing but lets the clock run on by `fillMs`, so the list measures a fill of exactly
  // that length.
  bool RefillLibrary() override {
    ++fills;
    clock += fillMs;
    return true;
  }
  // Notes the wait that was asked for and still passes it on, so the list's own record of a
  // waiting refresh is kept as in use.
  void StartRefreshTimer(DWORD milliseconds) override {
    timers.push_back(milliseconds);
    CExplorerListBox::StartRefreshTimer(milliseconds);
  }
  // 4096 ms before the wrap. The test passes it at 5500 ms (500 + 3000 + 2000), where the count
  // stands at 1404, so the waiting time must be worked out as a difference and not by comparing
  // two tick counts.
  DWORD clock = 0xFFFFF000u;  // the tick count wraps during the test
  DWORD fillMs = 500;
  int fills = 0;
  std::vector<DWORD> timers;
};

TEST(ExplorerLibraryTiming, TheNextFillWaitsTenTimesTheLastFillAtMostTenSeconds) {
  // The test has no skin image lists: the rating stars stay off quietly.
  CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
  struct Quiet {
    ~Quiet() { CSkinImageListMgr::SetErrorReporter(nullptr); }
  } quiet;
  TimedList list;
  // Nothing was filled before, so the first request fills at once.
  list.ScheduleDatabaseRefresh();
  EXPECT_EQ(list.fills, 1);
  // A fill of 500 ms allows the next one 5000 ms after its end.
  list.clock += 3000;
  list.ScheduleDatabaseRefresh();
  EXPECT_EQ(list.fills, 1);
  // 10 times 500 ms is 5000 ms; 3000 have passed, so the timer gets the remaining 2000.
  EXPECT_EQ(list.timers, (std::vector<DWORD>{2000}));
  EXPECT_TRUE(list.IsDatabaseRefreshWaiting());
  list.ScheduleDatabaseRefresh();  // the timer runs: nothing more
  EXPECT_EQ(list.timers.size(), 1u);
  list.clock += 2000;
  list.fillMs = 2000;
  // The timer is fired by hand when the 5000 ms are exactly over. It clears the waiting state and
  // fills, this time for 2000 ms.
  list.OnTimer(21);
  EXPECT_FALSE(list.IsDatabaseRefreshWaiting());
  EXPECT_EQ(list.fills, 2);
  // A fill of 2 s allows the next one 10 s later, not 20 s.
  list.clock += 1;
  list.ScheduleDatabaseRefresh();
  EXPECT_EQ(list.fills, 2);
  // 10 times 2000 ms would be 20000 and is held at 10000; one millisecond has passed, which leaves
  // 9999.
  EXPECT_EQ(list.timers.back(), 9999u);
}

TEST_F(ExplorerListTest, AFolderThatCannotBeOpenedSaysSoAndFallsBackToTheDrives) {
  ASSERT_TRUE(list->ChangeDirectory(folder.c_str(), 0, nullptr));
  CMVJorvoItem* lieder = ItemNamed(L"Lieder");
  ASSERT_NE(lieder, nullptr);
  // The folder goes without a notice, so its row is still there and opening it has to fail on the
  // disk.
  fs::remove_all(root + "Lieder");
  EXPECT_FALSE(list->OpenFolderItem(lieder));
  ASSERT_FALSE(host.messages.empty());
  EXPECT_EQ(host.messages.back().first, 12173u);
  // "C:\\" with folders only: the list ends at the drives.
  EXPECT_TRUE(list->IsShowingDriveList());
  EXPECT_EQ(list->GetNavigationFlags(), 0u);
}

}  // namespace

namespace {

// The fourth argument names a place further down. Of the four folders just "Lieder", the one
// leading there, is listed, while the five media files stay: six entries.
TEST_F(ExplorerListTest, WithATargetOnlyTheFolderOnTheWayIsListed) {
  ASSERT_TRUE(list->ChangeDirectory(folder.c_str(), 0, nullptr, (folder + L"Lieder\\Tiefer\\").c_str()));
  std::set<std::string> expected;
  // Not Expected(), since that would add each of the folders.
  for (const std::string& f : Lines("find " + Quoted(root.substr(0, root.size() - 1)) +
                                    " -mindepth 1 -maxdepth 1 -type f " + kMediaTest))
    expected.insert(f);
  expected.insert(root + "Lieder/");
  EXPECT_EQ(Listed(), expected);
}

}  // namespace

namespace {

TEST_F(ExplorerListTest, TheDriveTypeOfThePlaceAndGoingToARecord) {
  ASSERT_TRUE(list->ChangeDirectory(L"DRIVELIST\\", 0, nullptr));
  EXPECT_EQ(list->GetDriveType(), 1);
  // The record is counted by reference: the test holds one reference and gives it back once the
  // list has gone there.
  CFileInfo* record = fileslist_test::Record(folder + L"Übungen\\", CFileInfo::eTypeFolder);
  EXPECT_TRUE(list->NavigateToRecord(record));
  record->Release();
  EXPECT_EQ(Current(), folder + L"Übungen\\");
  EXPECT_EQ(list->GetDriveType(), static_cast<int>(::GetDriveTypeW(L"Z:\\")));
}

}  // namespace

namespace {

// "Kopieren" or "Ausschneiden" of files, then "Einfügen": the media files
// go through the program's transfer into the folder of the row that has the
// focus, else into the list's folder; a cut moves them.
TEST_F(ExplorerListTest, PastedFilesGoIntoTheFocusedFolderOrTheCurrentOne) {
  ASSERT_TRUE(list->ChangeDirectory(folder.c_str(), 0, nullptr));
  struct Case {
    bool cut;
    const wchar_t* focused;
    std::wstring into;
  };
  // A focused folder row takes the files itself; a focused file row leaves them to the shown
  // folder. The two cases also differ in cut or copy, which must arrive as the move flag.
  for (const Case& c : {Case{false, L"Lieder", folder + L"Lieder\\"}, Case{true, L"C.FLAC", folder}}) {
    list->CJorvoBaseListbox::SelectAll(false);
    list->CJorvoBaseListbox::SelectItem(ItemNamed(L"b.ogg"), true, false);
    ASSERT_EQ(list->CopyToClipboard(c.cut), 1);
    ASSERT_NE(ItemNamed(c.focused), nullptr) << c.focused;
    // The focus moves after the copy, so the row pasted onto is not the row that was copied.
    list->SetCurrentItem(ItemNamed(c.focused));
    host.handOvers.clear();
    EXPECT_EQ(list->PasteFromClipboard(), 1) << c.focused;
    // The test's host just records the request and carries nothing out, so "b.ogg" is still in its
    // place for the second round.
    ASSERT_EQ(host.handOvers.size(), 1u) << c.focused;
    const contentview_test::HandOverCall& call = host.handOvers[0];
    EXPECT_EQ(call.what, EContentViewHandOver::eTransfer);
    EXPECT_EQ(call.paths, std::vector<std::wstring>{folder + L"b.ogg"});
    EXPECT_EQ(call.target, c.into);
    EXPECT_EQ(call.move, c.cut);
  }
}

// Files the list put on the clipboard make "Einfügen" available over a file
// row and over a folder row of a folder (the menu asks the list whether the
// clipboard may be dropped on the selection); the same files dragged are
// moved on their drive, copied with Ctrl, and the drive list takes none.
TEST_F(ExplorerListTest, FilesOnTheClipboardCanBePastedAndDroppedIntoAFolder) {
  constexpr int32_t kOff = eCommandDisabled;
  ASSERT_TRUE(list->ChangeDirectory(folder.c_str(), 0, nullptr));
  list->CJorvoBaseListbox::SelectAll(false);
  list->CJorvoBaseListbox::SelectItem(ItemNamed(L"b.ogg"), true, false);
  ASSERT_EQ(list->CopyToClipboard(false), 1);
  for (const wchar_t* selected : {L"b.ogg", L"Lieder"}) {
    list->CJorvoBaseListbox::SelectAll(false);
    ASSERT_NE(ItemNamed(selected), nullptr) << selected;
    list->CJorvoBaseListbox::SelectItem(ItemNamed(selected), true, false);
    ContentViewCommandStates states;
    list->GetCommandStates(states, kOff);
    EXPECT_EQ(states[2], eCommandEnabled) << "Einfügen over " << selected;
  }
  COleDataObject clipboard;
  ASSERT_TRUE(clipboard.AttachClipboard());
  // FALSE asks for the pointer without a reference of its own: it belongs to `clipboard` and must
  // not be released here.
  IDataObject* data = clipboard.GetIDataObject(FALSE);
  ASSERT_NE(data, nullptr);
  struct Case {
    DWORD keys;
    DROPEFFECT effect;
  };
  for (const Case& c : {Case{0, DROPEFFECT_MOVE}, Case{MK_CONTROL, DROPEFFECT_COPY}}) {
    DROPEFFECT effect = DROPEFFECT_NONE;
    // The files and "Lieder" lie on the same drive, so without a key the drop is a move; Ctrl
    // makes it a copy.
    EXPECT_EQ(list->GetDropEffect(data, POINT{0, 0}, ItemNamed(L"Lieder"), c.keys, 0, &effect), S_OK) << c.keys;
    EXPECT_EQ(effect, c.effect) << c.keys;
  }
  ASSERT_TRUE(list->ChangeDirectory(L"DRIVELIST\\", 0, nullptr));
  ASSERT_TRUE(clipboard.AttachClipboard());
  data = clipboard.GetIDataObject(FALSE);
  ASSERT_NE(data, nullptr);
  // Starts as copy so that the check below shows the list has reset it, not just returned a
  // failure.
  DROPEFFECT effect = DROPEFFECT_COPY;
  EXPECT_EQ(list->GetDropEffect(data, POINT{0, 0}, nullptr, 0, 0, &effect), E_FAIL);
  EXPECT_EQ(effect, static_cast<DROPEFFECT>(DROPEFFECT_NONE));
}

// A drag of the selected rows carries their files: the paths for any
// target (the navigator's playlists, the playlist pane, other programs),
// the rows' records for the program's own targets, and copy as the effect
// a drop by the preferred effect takes. Nothing chosen drags nothing.
TEST_F(ExplorerListTest, ADragOfTheChosenFilesCarriesTheirPathsAndRecords) {
  ASSERT_TRUE(list->ChangeDirectory(folder.c_str(), 0, nullptr));
  list->CJorvoBaseListbox::SelectAll(false);
  COvDataObject_Jorvo* data = nullptr;
  // With nothing selected the call fails and leaves the pointer null, so there is nothing to
  // release.
  EXPECT_FALSE(list->GetDragDataObject(&data, 0));
  EXPECT_EQ(data, nullptr);
  ASSERT_NE(ItemNamed(L"b.ogg"), nullptr);
  ASSERT_NE(ItemNamed(L"C.FLAC"), nullptr);
  list->CJorvoBaseListbox::SelectItem(ItemNamed(L"b.ogg"), true, true);
  list->CJorvoBaseListbox::SelectItem(ItemNamed(L"C.FLAC"), true, true);
  ASSERT_TRUE(list->GetDragDataObject(&data, 0));
  ASSERT_NE(data, nullptr);
  // Reads the paths through the data object's interface, the way a drop target would, and not from
  // the object the list made.
  COvDataObject reader(data->GetInterface());
  const std::vector<std::wstring>& paths = reader.GetFilePaths();
  // Compared as sets, since the order of the files is not part of what is tested.
  EXPECT_EQ(std::set<std::wstring>(paths.begin(), paths.end()),
            (std::set<std::wstring>{folder + L"b.ogg", folder + L"C.FLAC"}));
  EXPECT_EQ(reader.GetPreferredDropEffect(), static_cast<DWORD>(DROPEFFECT_COPY));
  std::set<std::wstring> names;
  const CFileInfoArray& records = data->GetFileInfos(false, nullptr);
  for (int i = 0; i < records.GetCount(); ++i) names.insert(static_cast<const wchar_t*>(records.GetAt(i)->GetName()));
  EXPECT_EQ(names, (std::set<std::wstring>{L"b.ogg", L"C.FLAC"}));
  // The list hands the object over with a reference that the caller has to give back.
  data->ExternalRelease();
}

}  // namespace
