// "Meine Playlisten" in a headless navigator over a playlist folder of the
// test's own: one node per playlist file of the program's format, nodes
// that follow files added, removed and renamed, announced playlists, the
// rename of a node on disk, and a node chosen in the tab container that
// brings its playlist onto the playlist page.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "appgui/MVJorvoItem.h"
#include "appgui/OvAPCManagerGUIThread.h"
#include "appgui/SkinImages.h"
#include "config/SettingsPlayer.h"
#include "media/FileInfo.h"
#include "platform/mfc/AfxOle.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/user/Clipboard.h"
#include "platform/win32/base/Text.h"
#include "navigation/navigator/PlaylistFileNodes.h"
#include "navigation/navigator/PlaylistNodes.h"
#include "navigation/navigator/tests/NavigatorTestSupport.h"
#include "navigation/tabs/TabContainer.h"
#include "navigation/tabs/TabViewPlaylist.h"
#include "mainwindow/JorvoMain.h"
#include "app/PlaylistFilesConnection.h"
#include "playback/PlaylistFolder.h"
#include "playback/PlaylistLoader.h"
#include "playback/SetupPlaylist.h"
#include "media/PlaylistSource.h"
#include "playlists/views/PLVCore.h"
#include "playlists/views/PLVFilesListbox.h"
#include "playlists/views/PlaylistBox.h"
#include "appgui/EmbeddedEmptyDlg.h"
#include "scanning/MediaFileOperation.h"

namespace {

namespace fs = std::filesystem;
using namespace navtest;

std::string Narrow(const std::wstring& text) { return sonvera::win32::WideToUtf8(text); }

class TestApp : public CWinApp {
 public:
  TestApp() : CWinApp(L"Sonvera") {
    m_nThreadID = ::GetCurrentThreadId();
    m_hThread = ::GetCurrentThread();
  }
};

struct Owner final : ISetupPlaylistOwner {
  int GetCrossfadeTime() override { return 0; }
  bool IsDeckPlaying(int) override { return false; }
};

// A playlist file of the program's format with titles, written by the
// player's playlist itself. The titles' files exist beside it (the
// program's loader leaves out entries of missing files).
void WritePlaylist(ISetupPlaylistOwner* owner, const std::wstring& path, const std::vector<std::wstring>& titles) {
  auto* playlist = new CSetupPlaylist(owner, -1);
  playlist->AddReference();
  const std::wstring folder = path.substr(0, path.find_last_of(L'\\') + 1);
  for (const std::wstring& title : titles) {
    const std::wstring file = folder + title + L".mp3";
    std::string host;
    sonvera::win32::MapToHostPath(file, sonvera::win32::MapPurpose::Create, host);
    std::ofstream(host) << "ID3";
    CFileInfo record;
    record.SetFileType(CFileInfo::eTypeMp3);
    record.SetPathText(file.c_str());
    record.SetTitle(title.c_str());
    playlist->InsertFileAt(-1, record);
  }
  EXPECT_TRUE(playlist->SaveTo(path.c_str(), false));
  playlist->ReleaseReference();
}

class PlaylistFileNodes : public ::testing::Test {
 protected:
  void SetUp() override {
    static TestApp* app = new TestApp;
    (void)app;
    static bool calls = COvAPCManagerGUIThread::Instance()->CreateMessageWindow();
    (void)calls;
    // The test has no skin images: the list's rating stars stay off quietly.
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    ::OleInitialize(nullptr);
    host = sonvera::testing::TestRoot() + "/playlists-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(host);
    fs::create_directories(host + "/Lirum");
    folder = sonvera::win32::HostToMappedPath(host);
    SetPlaylistFolder(OvOSAL::OvPath(folder.c_str()));
    InstallPlaylistLoader(&owner);
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"host", WS_POPUP | WS_VISIBLE, 0, 0, 300, 600, nullptr,
                                nullptr));
    ASSERT_TRUE(tree.CreateFromLayout(&parent, 6776, RECT{0, 0, 260, 560}, nullptr, nullptr));
  }
  void TearDown() override {
    tree.DeleteAllItems();
    if (tree.GetSafeHwnd()) tree.DestroyWindow();
    if (parent.GetSafeHwnd()) parent.DestroyWindow();
    RemovePlaylistLoader();
    CSkinImageListMgr::SetErrorReporter(nullptr);
    fs::remove_all(host);
  }

  std::wstring File(const std::wstring& name) { return folder + L"\\" + name; }
  void Touch(const std::string& name) { std::ofstream(host + "/" + name) << "x"; }

  CNavigatorTreePlaylistToplevelNode* MakeSection() {
    auto* section = new CNavigatorTreePlaylistToplevelNode(&tree);
    EXPECT_TRUE(tree.AddSection(CNavigatorTree::eSectionPlaylists, section));
    return section;
  }
  std::vector<std::wstring> Names(CNavigatorTreeNode* node) {
    std::vector<std::wstring> names;
    for (COV_OVTLCViewItem* c = tree.GetChildItem(node); c != nullptr; c = tree.GetNextSiblingItem(c))
      names.push_back(static_cast<LPCWSTR>(c->GetText()));
    return names;
  }

  Owner owner;
  std::string host;
  std::wstring folder;
  CWnd parent;
  CNavigatorTree tree;
};

TEST_F(PlaylistFileNodes, TheSectionListsThePlaylistFilesOfTheFolderUnderMeinePlaylisten) {
  WritePlaylist(&owner, File(L"Sommer.ovpl"), {L"Eins"});
  WritePlaylist(&owner, File(L"Abend.OVPL"), {L"Zwei"});
  Touch("Notizen.txt");
  Touch("Alt.m3u");
  WritePlaylist(&owner, File(L"Lirum\\Auto.ovpl"), {L"Drei"});

  CNavigatorTreePlaylistToplevelNode* section = MakeSection();
  // The main playlist, the five dynamic lists in their fixed order, then
  // the user's own files and the generated ones.
  EXPECT_EQ(Names(section),
            (std::vector<std::wstring>{L"Playliste", L"Lieblingstitel", L"Zuletzt gespielte Titel",
                                       L"Zuletzt hinzugef\u00fcgte Titel", L"Am meisten gespielte Titel",
                                       L"Zuletzt heruntergeladene Titel", L"Meine Playlisten",
                                       L"Auto-Playlisten"}));
  CNavigatorTreePLMyListsNode* mine = section->GetMyListsNode();
  ASSERT_NE(mine, nullptr);
  // The file names without their extension, in order; other files and the
  // sub-folder's playlists are not the user's own lists.
  EXPECT_EQ(Names(mine), (std::vector<std::wstring>{L"Abend", L"Sommer"}));
  CNavigatorTreePLNode* sommer = mine->FindNodeByPath(File(L"sommer.OVPL").c_str());
  ASSERT_NE(sommer, nullptr);
  EXPECT_EQ(sommer->GetFilePath(), File(L"Sommer.ovpl"));
  EXPECT_EQ(sommer->GetTabPageNode(), ETabPageNode::ePlaylist);
  EXPECT_TRUE(sommer->HasTabView());
  EXPECT_EQ(sommer->GetDragCursorId(true), 1023u);
  EXPECT_EQ(sommer->GetDragCursorId(false), 1014u);
  CString key;
  mine->GetStateKey(key);
  EXPECT_EQ(std::wstring(static_cast<LPCWSTR>(key)), L"MyPlaylists");

  // The folder node itself is never chosen; its playlists are.
  EXPECT_FALSE(tree.SelectNode(mine));
  EXPECT_NE(tree.GetSelectedNode(), mine);
  EXPECT_TRUE(tree.SelectNode(sommer));
  EXPECT_EQ(tree.GetSelectedNode(), sommer);
}

TEST_F(PlaylistFileNodes, MakingAnM3UFromANodeShowsThatNodeFirst) {
  WritePlaylist(&owner, File(L"A.ovpl"), {L"Eins"});
  WritePlaylist(&owner, File(L"B.ovpl"), {L"Zwei"});
  CNavigatorTreePLMyListsNode* mine = AddMyPlaylistsNode(&tree, MakeSection());
  ASSERT_NE(mine, nullptr);
  CNavigatorTreePLNode* a = mine->FindNodeByPath(File(L"A.ovpl").c_str());
  CNavigatorTreePLNode* b = mine->FindNodeByPath(File(L"B.ovpl").c_str());
  ASSERT_TRUE(tree.SelectNode(a));
  // The export takes the page's playlist: the node is chosen first.
  EXPECT_TRUE(b->RunCommand(&tree, CNavigatorTreePLNode::kCommandMakeM3U));
  EXPECT_EQ(tree.GetSelectedNode(), b);
  // The XSPF export takes the page as it is.
  EXPECT_TRUE(a->RunCommand(&tree, CNavigatorTreePLNode::kCommandMakeXSPF));
  EXPECT_EQ(tree.GetSelectedNode(), b);
  EXPECT_FALSE(a->RunCommand(&tree, 4711));
}

TEST_F(PlaylistFileNodes, WithoutAPlaylistFolderTheListStaysEmpty) {
  WritePlaylist(&owner, File(L"Sommer.ovpl"), {L"Eins"});
  CNavigatorTreePLMyListsNode* mine = AddMyPlaylistsNode(&tree, nullptr);
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(mine->GetPlaylistCount(), 1);
  // An empty path keeps the setting; a folder that does not exist lists nothing.
  SetPlaylistFolder(OvOSAL::OvPath(L""));
  EXPECT_TRUE(mine->Refill());
  EXPECT_EQ(mine->GetPlaylistCount(), 1);
  SetPlaylistFolder(OvOSAL::OvPath((folder + L"\\nirgends").c_str()));
  EXPECT_TRUE(mine->Refill());
  EXPECT_EQ(mine->GetPlaylistCount(), 0);
  EXPECT_TRUE(Names(mine).empty());
}

TEST_F(PlaylistFileNodes, ARefillAddsNewFilesAndRemovesGoneOnesMovingTheSelection) {
  WritePlaylist(&owner, File(L"A.ovpl"), {L"Eins"});
  WritePlaylist(&owner, File(L"B.ovpl"), {L"Zwei"});
  WritePlaylist(&owner, File(L"C.ovpl"), {L"Drei"});
  CNavigatorTreePLMyListsNode* mine = AddMyPlaylistsNode(&tree, MakeSection());
  ASSERT_NE(mine, nullptr);
  CNavigatorTreePLNode* a = mine->FindNodeByPath(File(L"A.ovpl").c_str());
  CNavigatorTreePLNode* c = mine->FindNodeByPath(File(L"C.ovpl").c_str());
  ASSERT_TRUE(tree.SelectNode(mine->FindNodeByPath(File(L"B.ovpl").c_str())));

  WritePlaylist(&owner, File(L"D.ovpl"), {L"Vier"});
  fs::remove(host + "/B.ovpl");
  EXPECT_TRUE(mine->Refill());
  EXPECT_EQ(Names(mine), (std::vector<std::wstring>{L"A", L"C", L"D"}));
  // Nodes of files that stayed are the same objects.
  EXPECT_EQ(mine->FindNodeByPath(File(L"A.ovpl").c_str()), a);
  EXPECT_EQ(mine->FindNodeByPath(File(L"C.ovpl").c_str()), c);
  EXPECT_EQ(mine->FindNodeByPath(File(L"B.ovpl").c_str()), nullptr);
  // The selection went to the next playlist.
  EXPECT_EQ(tree.GetSelectedNode(), c);

  // The last one selected and gone: the one before it.
  ASSERT_TRUE(tree.SelectNode(mine->FindNodeByPath(File(L"D.ovpl").c_str())));
  fs::remove(host + "/D.ovpl");
  EXPECT_TRUE(mine->Refill());
  EXPECT_EQ(Names(mine), (std::vector<std::wstring>{L"A", L"C"}));
  EXPECT_EQ(tree.GetSelectedNode(), c);
}

TEST_F(PlaylistFileNodes, AFileTheMainWindowSavedIsReadInAndSelected) {
  WritePlaylist(&owner, File(L"A.ovpl"), {L"Eins"});
  CNavigatorTreePLMyListsNode* mine = AddMyPlaylistsNode(&tree, MakeSection());
  ASSERT_NE(mine, nullptr);
  // Written after the list was read, as the generator's playlist is.
  WritePlaylist(&owner, File(L"Ruhig.ovpl"), {L"Zwei"});
  ASSERT_TRUE(SelectPlaylistFileNode(tree, File(L"Ruhig.ovpl").c_str()));
  CNavigatorTreePLNode* ruhig = mine->FindNodeByPath(File(L"Ruhig.ovpl").c_str());
  ASSERT_NE(ruhig, nullptr);
  EXPECT_EQ(tree.GetSelectedNode(), ruhig);
  EXPECT_EQ(Names(mine), (std::vector<std::wstring>{L"A", L"Ruhig"}));
  // Neither a file that is not there nor another tree's list.
  EXPECT_FALSE(SelectPlaylistFileNode(tree, File(L"Fehlt.ovpl").c_str()));
  EXPECT_EQ(tree.GetSelectedNode(), ruhig);
  CNavigatorTree other;
  EXPECT_FALSE(SelectPlaylistFileNode(other, File(L"A.ovpl").c_str()));
}

TEST_F(PlaylistFileNodes, OpeningTheListReadsTheFolderAgain) {
  WritePlaylist(&owner, File(L"A.ovpl"), {L"Eins"});
  CNavigatorTreePlaylistToplevelNode* section = MakeSection();
  CNavigatorTreePLMyListsNode* mine = section->GetMyListsNode();
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(Names(mine), (std::vector<std::wstring>{L"A"}));
  tree.ExpandNode(mine, false);
  WritePlaylist(&owner, File(L"Neu gespeichert.ovpl"), {L"Zwei"});
  EXPECT_EQ(mine->GetPlaylistCount(), 1);
  EXPECT_TRUE(tree.ExpandNode(mine, true));
  EXPECT_EQ(Names(mine), (std::vector<std::wstring>{L"A", L"Neu gespeichert"}));
  // The section opened again: the same.
  tree.ExpandNode(section, false);
  fs::remove(host + "/A.ovpl");
  EXPECT_TRUE(tree.ExpandNode(section, true));
  EXPECT_EQ(Names(mine), (std::vector<std::wstring>{L"Neu gespeichert"}));
}

TEST_F(PlaylistFileNodes, FileChangesRenameDeleteAndAddNodes) {
  WritePlaylist(&owner, File(L"A.ovpl"), {L"Eins"});
  WritePlaylist(&owner, File(L"B.ovpl"), {L"Zwei"});
  CNavigatorTreePLMyListsNode* mine = AddMyPlaylistsNode(&tree, MakeSection());
  ASSERT_NE(mine, nullptr);
  CNavigatorTreePLNode* a = mine->FindNodeByPath(File(L"A.ovpl").c_str());

  // Only the case differs: nothing changes.
  mine->ApplyFileChange(File(L"A.ovpl").c_str(), File(L"a.OVPL").c_str());
  EXPECT_EQ(mine->FindNodeByPath(File(L"A.ovpl").c_str()), a);
  EXPECT_EQ(Names(mine), (std::vector<std::wstring>{L"A", L"B"}));

  // Renamed on disk: the node follows, selected when the old one was.
  ASSERT_TRUE(tree.SelectNode(a));
  fs::rename(host + "/A.ovpl", host + "/Z.ovpl");
  mine->ApplyFileChange(File(L"A.ovpl").c_str(), File(L"Z.ovpl").c_str());
  EXPECT_EQ(Names(mine), (std::vector<std::wstring>{L"B", L"Z"}));
  CNavigatorTreePLNode* z = mine->FindNodeByPath(File(L"Z.ovpl").c_str());
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(tree.GetSelectedNode(), z);

  // Deleted: the node goes and the selection moves to the one before.
  fs::remove(host + "/Z.ovpl");
  mine->ApplyFileChange(File(L"Z.ovpl").c_str(), nullptr);
  EXPECT_EQ(Names(mine), (std::vector<std::wstring>{L"B"}));
  EXPECT_EQ(tree.GetSelectedNode(), mine->FindNodeByPath(File(L"B.ovpl").c_str()));

  // A new playlist file of the folder; a file of another kind adds nothing.
  WritePlaylist(&owner, File(L"Neu.ovpl"), {L"Drei"});
  mine->ApplyFileChange(nullptr, File(L"Neu.ovpl").c_str());
  Touch("Liste.m3u");
  mine->ApplyFileChange(nullptr, File(L"Liste.m3u").c_str());
  EXPECT_EQ(Names(mine), (std::vector<std::wstring>{L"B", L"Neu"}));
}

TEST_F(PlaylistFileNodes, AnAnnouncedPlaylistGetsItsNodeSelectedAndStaysAfterARefill) {
  CNavigatorTreePLMyListsNode* mine = AddMyPlaylistsNode(&tree, MakeSection());
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(mine->GetPlaylistCount(), 0);
  // Saved elsewhere than the playlist folder.
  const std::string elsewhere = host + "/../elsewhere-" + std::to_string(::getpid());
  fs::create_directories(elsewhere);
  const std::wstring path = sonvera::win32::HostToMappedPath(elsewhere) + L"\\Party.ovpl";
  WritePlaylist(&owner, path, {L"Eins", L"Zwei"});
  CSetupPlaylist* loaded = nullptr;
  ASSERT_TRUE(CSetupPlaylist::Load(loaded, &owner, path.c_str(), 0, nullptr, nullptr, -1));
  ASSERT_NE(loaded, nullptr);
  mine->OnPlaylistAnnounced(loaded, 0);
  CNavigatorTreePLNode* party = mine->FindNodeByPath(path.c_str());
  ASSERT_NE(party, nullptr);
  EXPECT_EQ(tree.GetSelectedNode(), party);
  EXPECT_TRUE(mine->Refill());
  EXPECT_EQ(mine->FindNodeByPath(path.c_str()), party);
  // Gone from the disk, gone from the list.
  fs::remove_all(elsewhere);
  EXPECT_TRUE(mine->Refill());
  EXPECT_EQ(mine->FindNodeByPath(path.c_str()), nullptr);
  loaded->ReleaseReference();
}

// A playlist announced as made anew is chosen and its label edited; the
// view drops its selection for the time of the edit, but the node stays
// the tree's choice: the stored state chooses it at the next start, and
// when the edit ends it is chosen in the view again.
TEST_F(PlaylistFileNodes, AnAnnouncedPlaylistWhoseLabelIsEditedStaysTheStoredChoice) {
  WritePlaylist(&owner, File(L"Abend.ovpl"), {L"Eins", L"Zwei"});
  CNavigatorTreePLMyListsNode* mine = AddMyPlaylistsNode(&tree, MakeSection());
  ASSERT_NE(mine, nullptr);
  CSetupPlaylist* loaded = nullptr;
  ASSERT_TRUE(CSetupPlaylist::Load(loaded, &owner, File(L"Abend.ovpl").c_str(), 0, nullptr, nullptr, -1));
  mine->OnPlaylistAnnounced(loaded, 1);
  loaded->ReleaseReference();
  CNavigatorTreePLNode* node = mine->FindNodeByPath(File(L"Abend.ovpl").c_str());
  ASSERT_NE(node, nullptr);
  EXPECT_FALSE(tree.GetView()->IsItemSelected(node));  // the edit runs
  const std::string state = host + "/state.xml";
  const std::wstring statePath = sonvera::win32::HostToMappedPath(state);
  for (const bool ended : {false, true}) {
    SCOPED_TRACE(ended ? "after the edit" : "during the edit");
    if (ended) tree.OnCancelLabelEdit(node);
    ASSERT_TRUE(tree.SaveState(statePath.c_str()));
    std::ifstream in(state);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("<Abend Expand=\"0\" Select=\"1\"/>"), std::string::npos) << text;
  }
  EXPECT_TRUE(tree.GetView()->IsItemSelected(node));
  EXPECT_EQ(tree.GetSelectedNode(), node);
}

// Opening "Meine Playlisten" and its section reads the folder again. A
// playlist announced while no playlist folder is set, by a path that names
// no folder (the working folder's file), is not in any folder's listing:
// it keeps its node as an announced file, and that node is the one chosen
// and edited, whether the list was open or closed before.
TEST_F(PlaylistFileNodes, AnAnnouncedPlaylistOutsideAnyFolderIsChosenAfterTheListOpens) {
  WritePlaylist(&owner, File(L"Neu.ovpl"), {L"Eins"});
  // The program's working folder is its own (taken from the host's once);
  // it is set as the program sets it and given back however the case ends.
  struct WorkingFolder {
    std::wstring before;
    explicit WorkingFolder(const std::wstring& folder) {
      wchar_t buffer[MAX_PATH] = {};
      const DWORD length = ::GetCurrentDirectoryW(MAX_PATH, buffer);
      if (length > 0 && length < MAX_PATH) before = buffer;
      EXPECT_TRUE(::SetCurrentDirectoryW(folder.c_str()));
    }
    ~WorkingFolder() {
      if (!before.empty()) ::SetCurrentDirectoryW(before.c_str());
    }
  } working(folder);
  g_regPath_Playlist = OvOSAL::OvPath();
  CNavigatorTreePlaylistToplevelNode* section = MakeSection();
  CNavigatorTreePLMyListsNode* mine = section->GetMyListsNode();
  ASSERT_NE(mine, nullptr);
  CSetupPlaylist* loaded = nullptr;
  ASSERT_TRUE(CSetupPlaylist::Load(loaded, &owner, L"Neu.ovpl", 0, nullptr, nullptr, -1));
  ASSERT_EQ(Narrow(static_cast<const wchar_t*>(loaded->GetPath().ToString())), "Neu.ovpl");
  for (const bool open : {false, true}) {
    SCOPED_TRACE(open ? "list open" : "list closed");
    EXPECT_EQ(tree.IsNodeExpanded(mine), open);
    mine->OnPlaylistAnnounced(loaded, 1);
    CNavigatorTreePLNode* node = mine->FindNodeByPath(L"Neu.ovpl");
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(tree.IsNodeExpanded(mine));
    // Its name is being edited; once the edit ends it is the chosen row.
    EXPECT_FALSE(tree.GetView()->IsItemSelected(node));
    tree.OnCancelLabelEdit(node);
    EXPECT_EQ(tree.GetSelectedNode(), node);
    EXPECT_EQ(Names(mine), (std::vector<std::wstring>{L"Neu"}));
  }
  loaded->ReleaseReference();
}

TEST_F(PlaylistFileNodes, RenamingANodeRenamesItsFileAndKeepsTheExtension) {
  WritePlaylist(&owner, File(L"Alt.ovpl"), {L"Eins"});
  CNavigatorTreePLMyListsNode* mine = AddMyPlaylistsNode(&tree, MakeSection());
  ASSERT_NE(mine, nullptr);
  CNavigatorTreePLNode* node = mine->FindNodeByPath(File(L"Alt.ovpl").c_str());
  ASSERT_NE(node, nullptr);
  node->Rename(L"Neu: Mix/2", 0);
  EXPECT_FALSE(fs::exists(host + "/Alt.ovpl"));
  // The name is made a valid file name; the node is the same object.
  EXPECT_EQ(mine->FindNodeByPath(File(L"Alt.ovpl").c_str()), nullptr);
  ASSERT_EQ(mine->GetPlaylistCount(), 1);
  const std::wstring renamed = node->GetFilePath();
  EXPECT_NE(renamed, File(L"Alt.ovpl"));
  EXPECT_EQ(mine->FindNodeByPath(renamed.c_str()), node);
  EXPECT_EQ(renamed.substr(renamed.size() - 5), L".ovpl");
  EXPECT_EQ(renamed.find(L':', 3), std::wstring::npos);
  EXPECT_EQ(renamed.find(L'/'), std::wstring::npos);
  std::string renamedHost;
  EXPECT_TRUE(sonvera::win32::MapToHostPath(renamed, sonvera::win32::MapPurpose::Existing, renamedHost));
  EXPECT_TRUE(fs::exists(renamedHost));
  // A cancelled edit changes nothing.
  node->Rename(L"", 0);
  EXPECT_EQ(node->GetFilePath(), renamed);
}

// The loaded playlist of a renamed node's file (as the playlist page and
// the main playlist hold it) follows the rename: its next save writes the
// renamed file (xmllint counts its tracks), not a file of the old name.
TEST_F(PlaylistFileNodes, ALoadedPlaylistOfARenamedNodeSavesUnderTheNewName) {
  WritePlaylist(&owner, File(L"Neue Playliste.ovpl"), {L"Eins"});
  CNavigatorTreePLMyListsNode* mine = AddMyPlaylistsNode(&tree, MakeSection());
  ASSERT_NE(mine, nullptr);
  CNavigatorTreePLNode* node = mine->FindNodeByPath(File(L"Neue Playliste.ovpl").c_str());
  ASSERT_NE(node, nullptr);
  CSetupPlaylist* loaded = nullptr;
  ASSERT_TRUE(CSetupPlaylist::Load(loaded, &owner, File(L"Neue Playliste.ovpl").c_str(), 0, nullptr, nullptr, -1));
  node->Rename(L"Abend", 0);
  ASSERT_TRUE(fs::exists(host + "/Abend.ovpl"));
  EXPECT_EQ(static_cast<const wchar_t*>(loaded->GetPath().ToString()), File(L"Abend.ovpl"));
  std::ofstream(host + "/Zwei.mp3") << "ID3";
  CFileInfo record;
  record.SetFileType(CFileInfo::eTypeMp3);
  record.SetPathText(File(L"Zwei.mp3").c_str());
  loaded->InsertFileAt(-1, record);
  EXPECT_TRUE(loaded->SaveToOwnPath(true));
  loaded->ReleaseReference();
  EXPECT_FALSE(fs::exists(host + "/Neue Playliste.ovpl"));
  const auto run = sonvera::testing::RunTool(
      {"xmllint", "--xpath", "count(//*[local-name()='track'])", host + "/Abend.ovpl"});
  EXPECT_EQ(run.out.substr(0, run.out.find_first_of("\n ")), "2");
}

// A renamed playlist is named after its file: the file carries the new
// name as its title (xmllint reads it) and keeps its tracks, whether the
// playlist is loaded (the page's, with its title of before) or not; the
// loaded one has the new name too.
TEST_F(PlaylistFileNodes, ARenamedNodesFileCarriesTheNewNameAsItsTitle) {
  WritePlaylist(&owner, File(L"Neue Playliste.ovpl"), {L"Eins"});
  WritePlaylist(&owner, File(L"Neue Playliste (2).ovpl"), {L"Zwei"});
  CNavigatorTreePLMyListsNode* mine = AddMyPlaylistsNode(&tree, MakeSection());
  ASSERT_NE(mine, nullptr);
  const struct {
    const wchar_t* from;
    const wchar_t* to;
    bool open;
  } cases[] = {{L"Neue Playliste.ovpl", L"Abend", false}, {L"Neue Playliste (2).ovpl", L"Morgen", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.open);
    CNavigatorTreePLNode* node = mine->FindNodeByPath(File(c.from).c_str());
    ASSERT_NE(node, nullptr);
    CSetupPlaylist* loaded = nullptr;
    if (c.open) {
      ASSERT_TRUE(CSetupPlaylist::Load(loaded, &owner, File(c.from).c_str(), 0, nullptr, nullptr, -1));
      loaded->SetTitle(L"Neue Playliste");
    }
    node->Rename(c.to, 0);
    std::string file;
    ASSERT_TRUE(sonvera::win32::MapToHostPath(node->GetFilePath(), sonvera::win32::MapPurpose::Existing, file));
    const auto title = sonvera::testing::RunTool(
        {"xmllint", "--xpath", "string(/*[local-name()='playlist']/*[local-name()='title'])", file});
    const std::wstring wide = c.to;
    EXPECT_EQ(title.out.substr(0, title.out.find('\n')), std::string(wide.begin(), wide.end()));
    const auto tracks = sonvera::testing::RunTool({"xmllint", "--xpath", "count(//*[local-name()='track'])", file});
    EXPECT_EQ(tracks.out.substr(0, tracks.out.find_first_of("\n ")), "1");
    if (loaded != nullptr) {
      EXPECT_STREQ(static_cast<const wchar_t*>(loaded->GetName()), c.to);
      loaded->ReleaseReference();
    }
  }
}

TEST_F(PlaylistFileNodes, ARenameToDotsOrBlanksIsRefusedAndTheFileStays) {
  WritePlaylist(&owner, File(L"Sommer.ovpl"), {L"Eins"});
  CNavigatorTreePLMyListsNode* mine = AddMyPlaylistsNode(&tree, MakeSection());
  ASSERT_NE(mine, nullptr);
  CNavigatorTreePLNode* node = mine->FindNodeByPath(File(L"Sommer.ovpl").c_str());
  ASSERT_NE(node, nullptr);
  auto listing = [&](const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> before = listing(host);
  const std::vector<std::string> parentBefore = listing(host + "/..");
  for (const wchar_t* bad : {L".", L"..", L" . ", L"...", L"  ", L"\x01\x02"}) {
    SCOPED_TRACE(Narrow(bad));
    node->SetText(bad);  // what the edit left in the row
    node->Rename(bad, 0);
    EXPECT_EQ(node->GetFilePath(), File(L"Sommer.ovpl"));
    EXPECT_EQ(std::wstring(static_cast<LPCWSTR>(node->GetText())), L"Sommer");
    EXPECT_EQ(listing(host), before);
    EXPECT_EQ(listing(host + "/.."), parentBefore);
  }
  // Separators become part of a valid name inside the folder.
  node->Rename(L"../Oben", 0);
  EXPECT_EQ(listing(host + "/.."), parentBefore);
  EXPECT_EQ(node->GetFilePath().substr(0, folder.size() + 1), folder + L"\\");
  EXPECT_EQ(node->GetFilePath().find(L'/'), std::wstring::npos);
  EXPECT_EQ(node->GetFilePath().substr(folder.size() + 1).find(L'\\'), std::wstring::npos);
  EXPECT_FALSE(fs::exists(host + "/Sommer.ovpl"));
}

// The media-file operations' host: records questions and answers them.
struct AskingHost final : IMediaFileOperationHost {
  void StopPlayersUsingPath(const wchar_t*) override {}
  void PostFileChange(const wchar_t* oldPath, const wchar_t* newPath, DWORD, bool) override {
    notices.push_back(std::wstring(oldPath != nullptr ? oldPath : L"") + L" -> " + (newPath != nullptr ? newPath : L""));
  }
  void OnPlaylistChanged(const wchar_t*, const wchar_t*) override {}
  int MessageBox(const OvOSAL::OvString& text, UINT) override {
    questions.push_back(static_cast<const wchar_t*>(text));
    return answer;
  }
  int answer = IDNO;
  std::vector<std::wstring> questions;
  std::vector<std::wstring> notices;
};

class PlaylistFileDelete : public PlaylistFileNodes {
 protected:
  void SetUp() override {
    PlaylistFileNodes::SetUp();
    SetMediaFileOperationHost(&asking);
  }
  void TearDown() override {
    SetMediaFileOperationHost(nullptr);
    PlaylistFileNodes::TearDown();
  }
  AskingHost asking;
};

TEST_F(PlaylistFileDelete, DeletingAsksFirstAndANoKeepsFileAndNode) {
  WritePlaylist(&owner, File(L"A.ovpl"), {L"Eins"});
  WritePlaylist(&owner, File(L"B.ovpl"), {L"Zwei"});
  WritePlaylist(&owner, File(L"C.ovpl"), {L"Drei"});
  CNavigatorTreePLMyListsNode* mine = AddMyPlaylistsNode(&tree, MakeSection());
  ASSERT_NE(mine, nullptr);
  CNavigatorTreePLNode* b = mine->FindNodeByPath(File(L"B.ovpl").c_str());
  CNavigatorTreePLNode* c = mine->FindNodeByPath(File(L"C.ovpl").c_str());
  ASSERT_TRUE(tree.SelectNode(b));

  // Into the recycle bin: the user is asked, and says no.
  asking.answer = IDNO;
  EXPECT_TRUE(b->RunCommand(&tree, CNavigatorTreePLNode::kCommandDelete, false));
  ASSERT_EQ(asking.questions.size(), 1u);
  EXPECT_NE(asking.questions[0].find(L"\"B\""), std::wstring::npos) << Narrow(asking.questions[0]);
  EXPECT_TRUE(fs::exists(host + "/B.ovpl"));
  EXPECT_EQ(mine->FindNodeByPath(File(L"B.ovpl").c_str()), b);

  // Yes: the file goes, its node goes and the next playlist is selected.
  asking.answer = IDYES;
  EXPECT_TRUE(b->Delete(&tree, false));
  EXPECT_EQ(asking.questions.size(), 2u);
  EXPECT_FALSE(fs::exists(host + "/B.ovpl"));
  EXPECT_TRUE(fs::exists(host + "/A.ovpl"));
  EXPECT_TRUE(fs::exists(host + "/C.ovpl"));
  EXPECT_EQ(Names(mine), (std::vector<std::wstring>{L"A", L"C"}));
  EXPECT_EQ(tree.GetSelectedNode(), c);

  // For good (Shift): the operation's own question; no keeps the file.
  asking.answer = IDNO;
  EXPECT_EQ(mine->DeleteSelected(true), 0);
  EXPECT_EQ(asking.questions.size(), 3u);
  EXPECT_TRUE(fs::exists(host + "/C.ovpl"));
  asking.answer = IDYES;
  EXPECT_EQ(mine->DeleteSelected(true), 1);
  EXPECT_FALSE(fs::exists(host + "/C.ovpl"));
  EXPECT_EQ(Names(mine), (std::vector<std::wstring>{L"A"}));
}

TEST_F(PlaylistFileDelete, WithoutAHostNothingIsDeleted) {
  SetMediaFileOperationHost(nullptr);
  WritePlaylist(&owner, File(L"A.ovpl"), {L"Eins"});
  CNavigatorTreePLMyListsNode* mine = AddMyPlaylistsNode(&tree, MakeSection());
  ASSERT_NE(mine, nullptr);
  ASSERT_TRUE(tree.SelectNode(mine->FindNodeByPath(File(L"A.ovpl").c_str())));
  EXPECT_EQ(mine->DeleteSelected(false), 0);
  EXPECT_EQ(mine->DeleteSelected(true), 0);
  EXPECT_TRUE(fs::exists(host + "/A.ovpl"));
  EXPECT_EQ(mine->GetPlaylistCount(), 1);
}

// A file missing from a volume that is there is forgotten without a
// question; one whose volume cannot be reached (an offline share) keeps
// its node, also through a refill, and nobody is told it is gone.
TEST_F(PlaylistFileDelete, AMissingFileIsForgottenOnlyWhenItsVolumeIsThere) {
  WritePlaylist(&owner, File(L"A.ovpl"), {L"Eins"});
  // The share is drive Q: of the file layer.
  const std::string share = host + "-share";
  fs::remove_all(share);
  fs::create_directories(share);
  const std::string config = sonvera::win32::HostConfigDir();
  sonvera::win32::EnsureHostDir(config);
  std::ofstream(config + "/drives.ini.new") << "[Drives]\nQ=" << share << "\n";
  fs::rename(config + "/drives.ini.new", config + "/drives.ini");
  struct Unmap {
    std::string file;
    ~Unmap() { fs::remove(file); }
  } unmap{config + "/drives.ini"};
  const std::wstring remote = L"Q:\\Fern.ovpl";
  WritePlaylist(&owner, remote, {L"Zwei"});
  ASSERT_TRUE(fs::exists(share + "/Fern.ovpl"));
  CNavigatorTreePLMyListsNode* mine = AddMyPlaylistsNode(&tree, MakeSection());
  ASSERT_NE(mine, nullptr);
  CSetupPlaylist* loaded = nullptr;
  ASSERT_TRUE(CSetupPlaylist::Load(loaded, &owner, remote.c_str(), 0, nullptr, nullptr, -1));
  ASSERT_TRUE(mine->AddPlaylist(loaded, false, false));
  loaded->ReleaseReference();
  CNavigatorTreePLNode* fern = mine->FindNodeByPath(remote.c_str());
  CNavigatorTreePLNode* a = mine->FindNodeByPath(File(L"A.ovpl").c_str());
  ASSERT_NE(fern, nullptr);
  ASSERT_NE(a, nullptr);

  // The share goes offline: its root is not there.
  fs::remove_all(share);
  ASSERT_TRUE(tree.SelectNode(fern));
  asking.answer = IDYES;
  EXPECT_EQ(mine->DeleteSelected(false), 0);
  EXPECT_EQ(mine->FindNodeByPath(remote.c_str()), fern);
  EXPECT_TRUE(mine->Refill());
  EXPECT_EQ(mine->FindNodeByPath(remote.c_str()), fern);
  EXPECT_TRUE(asking.questions.empty());
  EXPECT_TRUE(asking.notices.empty());

  // The file went from the playlist folder, which is there.
  fs::remove(host + "/A.ovpl");
  ASSERT_TRUE(tree.SelectNode(a));
  EXPECT_EQ(mine->DeleteSelected(false), 1);
  EXPECT_EQ(mine->FindNodeByPath(File(L"A.ovpl").c_str()), nullptr);
  EXPECT_TRUE(asking.questions.empty());
  ASSERT_EQ(asking.notices.size(), 1u);
  EXPECT_EQ(asking.notices[0], File(L"A.ovpl") + L" -> ");
}

// Media files dropped on a playlist node are linked (4) and appended to
// its file, as xmllint counts the file's tracks; a drop without media
// files is refused and leaves the file alone.
TEST_F(PlaylistFileNodes, MediaFilesDroppedOnAPlaylistNodeAreAppendedToItsFile) {
  WritePlaylist(&owner, File(L"Sommer.ovpl"), {L"Eins"});
  CNavigatorTreePLMyListsNode* mine = AddMyPlaylistsNode(&tree, MakeSection());
  ASSERT_NE(mine, nullptr);
  CNavigatorTreePLNode* node = mine->FindNodeByPath(File(L"Sommer.ovpl").c_str());
  ASSERT_NE(node, nullptr);
  for (const char* name : {"Zwei.mp3", "Drei.mp3"}) std::ofstream(host + "/" + name) << "ID3";
  std::ofstream(host + "/Notiz.txt") << "Einkaufen: Milch, Brot\n";
  auto tracks = [&]() {
    const auto run = sonvera::testing::RunTool(
        {"xmllint", "--xpath", "count(//*[local-name()='track'])", host + "/Sommer.ovpl"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::string count = run.out;
    while (!count.empty() && (count.back() == '\n' || count.back() == ' ')) count.pop_back();
    return count;
  };
  ASSERT_EQ(tracks(), "1");
  auto drop = [&](const std::vector<std::wstring>& paths, DWORD& effect) {
    COleDataSource* offer = new COleDataSource;
    offer->CacheGlobalData(CF_HDROP, sonvera::win32::user::MakeDropFiles(paths));
    effect = 99;
    HRESULT result = node->QueryDrop(offer->GetInterface(), POINT{1, 1}, 0, effect);
    if (result == S_OK) result = node->Drop(offer->GetInterface(), POINT{1, 1});
    offer->ExternalRelease();
    return result;
  };
  DWORD effect = 0;
  EXPECT_EQ(drop({File(L"Notiz.txt")}, effect), E_FAIL);
  EXPECT_EQ(effect, 0u);
  EXPECT_EQ(tracks(), "1");
  EXPECT_EQ(drop({File(L"Zwei.mp3"), File(L"Notiz.txt"), File(L"Drei.mp3")}, effect), S_OK);
  EXPECT_EQ(effect, 4u);
  EXPECT_EQ(tracks(), "3");
  const auto names = sonvera::testing::RunTool(
      {"xmllint", "--xpath", "//*[local-name()='track']/*[local-name()='location']/text()", host + "/Sommer.ovpl"});
  EXPECT_NE(names.out.find("Zwei.mp3"), std::string::npos) << names.out;
  EXPECT_NE(names.out.find("Drei.mp3"), std::string::npos) << names.out;
  EXPECT_EQ(names.out.find("Notiz.txt"), std::string::npos) << names.out;
}

// Media files dropped on "Meine Playlisten", or on the "Playlisten" row
// above it, become a new playlist file of the playlist folder through the
// main controller (xmllint reads its tracks), whose node comes chosen
// under "Meine Playlisten"; a drop without media files is refused and makes
// no file.
TEST_F(PlaylistFileNodes, MediaFilesDroppedOnTheListOrItsSectionBecomeANewPlaylist) {
  CJorvoMain* main = CJorvoMain::GetInstance();
  main->ConnectPlaylistFiles(InstallPlaylistFiles(&owner));
  CNavigatorTreePlaylistToplevelNode* section = MakeSection();
  CNavigatorTreePLMyListsNode* mine = section->GetMyListsNode();
  ASSERT_NE(mine, nullptr);
  for (const char* name : {"Eins.mp3", "Zwei.mp3"}) std::ofstream(host + "/" + name) << "ID3";
  std::ofstream(host + "/Notiz.txt") << "Einkaufen: Milch, Brot\n";
  auto drop = [&](CNavigatorTreeNode* target, const std::vector<std::wstring>& paths, DWORD& effect) {
    COleDataSource* offer = new COleDataSource;
    offer->CacheGlobalData(CF_HDROP, sonvera::win32::user::MakeDropFiles(paths));
    effect = 99;
    HRESULT result = target->QueryDrop(offer->GetInterface(), POINT{1, 1}, 0, effect);
    if (result == S_OK) result = target->Drop(offer->GetInterface(), POINT{1, 1});
    offer->ExternalRelease();
    return result;
  };
  auto xpath = [&](const std::string& file, const std::string& expression) {
    const auto run = sonvera::testing::RunTool({"xmllint", "--xpath", expression, file});
    std::string out = run.out;
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
  };
  DWORD effect = 0;
  EXPECT_EQ(drop(mine, {File(L"Notiz.txt")}, effect), E_FAIL);
  EXPECT_EQ(effect, 0u);
  EXPECT_FALSE(fs::exists(host + "/Neue Playliste.ovpl"));
  const struct {
    const char* what;
    CNavigatorTreeNode* target;
    std::wstring title;
    std::string file;
  } cases[] = {
      {"on Meine Playlisten", mine, L"Eins.mp3", "Neue Playliste.ovpl"},
      {"on Playlisten", section, L"Zwei.mp3", "Neue Playliste (2).ovpl"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(drop(c.target, {File(c.title), File(L"Notiz.txt")}, effect), S_OK);
    EXPECT_EQ(effect, 4u);
    const std::string made = host + "/" + c.file;
    ASSERT_TRUE(fs::exists(made));
    EXPECT_EQ(xpath(made, "count(//*[local-name()='track'])"), "1");
    EXPECT_NE(xpath(made, "//*[local-name()='track']/*[local-name()='location']/text()").find(Narrow(c.title)),
              std::string::npos);
    CNavigatorTreePLNode* node = mine->FindNodeByPath(sonvera::win32::HostToMappedPath(made).c_str());
    ASSERT_NE(node, nullptr);
    tree.OnCancelLabelEdit(node);
    EXPECT_EQ(tree.GetSelectedNode(), node);
  }
  main->ConnectPlaylistFiles(nullptr);
}

// The files context menu's "Titel auf Playliste setzen" offers what "Meine
// Playlisten" lists: the folder's playlists and an announced one from
// elsewhere, by name without regard to case, as many as asked for.
TEST_F(PlaylistFileNodes, TheItemMenuOffersThePlaylistsOfMeinePlaylistenByName) {
  WritePlaylist(&owner, File(L"b.ovpl"), {L"Eins"});
  WritePlaylist(&owner, File(L"C.ovpl"), {L"Eins"});
  Touch("Notiz.txt");
  const std::string elsewhere = host + "/../elsewhere-menu-" + std::to_string(::getpid());
  fs::create_directories(elsewhere);
  const std::wstring party = sonvera::win32::HostToMappedPath(elsewhere) + L"\\A.ovpl";
  WritePlaylist(&owner, party, {L"Zwei"});
  CNavigatorTreePLMyListsNode* mine = AddMyPlaylistsNode(&tree, MakeSection());
  ASSERT_NE(mine, nullptr);
  CSetupPlaylist* loaded = nullptr;
  ASSERT_TRUE(CSetupPlaylist::Load(loaded, &owner, party.c_str(), 0, nullptr, nullptr, -1));
  mine->OnPlaylistAnnounced(loaded, 0);
  loaded->ReleaseReference();
  EXPECT_EQ(ListMyPlaylistFiles(50), (std::vector<std::wstring>{party, File(L"b.ovpl"), File(L"C.ovpl")}));
  EXPECT_EQ(ListMyPlaylistFiles(2), (std::vector<std::wstring>{party, File(L"b.ovpl")}));
  fs::remove_all(elsewhere);
}

// "Auto-Playlisten" lists the generated playlists of the "Lirum" folder;
// an announced playlist goes to the node of its folder only, and is
// chosen there when the announcement asks.
TEST_F(PlaylistFileNodes, AutoPlaylistenListsTheGeneratedPlaylistsAndTakesTheirAnnouncements) {
  WritePlaylist(&owner, File(L"Sommer.ovpl"), {L"Eins"});
  WritePlaylist(&owner, File(L"Lirum\\Ruhig.ovpl"), {L"Zwei"});
  WritePlaylist(&owner, File(L"Lirum\\Flott.ovpl"), {L"Drei"});
  CNavigatorTreePlaylistToplevelNode* section = MakeSection();
  CNavigatorTreePLMyListsNode* mine = section->GetMyListsNode();
  CNavigatorTreePLLirumFolderListNode* generated = section->GetAutoListsNode();
  ASSERT_NE(mine, nullptr);
  ASSERT_NE(generated, nullptr);
  EXPECT_EQ(section->FindChildByTextId(64701), static_cast<CNavigatorTreeNode*>(generated));
  EXPECT_EQ(section->FindChildByTextId(64698), static_cast<CNavigatorTreeNode*>(mine));
  EXPECT_EQ(Names(mine), (std::vector<std::wstring>{L"Sommer"}));
  EXPECT_EQ(Names(generated), (std::vector<std::wstring>{L"Flott", L"Ruhig"}));
  CString key;
  generated->GetStateKey(key);
  EXPECT_EQ(std::wstring(static_cast<LPCWSTR>(key)), L"Lirum");
  EXPECT_EQ(std::wstring(static_cast<LPCWSTR>(generated->GetIconName())), L"LirumPlaylists");
  EXPECT_FALSE(tree.SelectNode(generated));
  EXPECT_TRUE(IsInAutoPlaylistFolder(File(L"lirum\\x.ovpl")));
  EXPECT_FALSE(IsInAutoPlaylistFolder(File(L"x.ovpl")));
  EXPECT_FALSE(IsInAutoPlaylistFolder(File(L"Lirumtest\\x.ovpl")));

  // A new generated playlist: announced, it is listed (and chosen) under
  // "Auto-Playlisten" only.
  WritePlaylist(&owner, File(L"Lirum\\Neu.ovpl"), {L"Vier"});
  CSetupPlaylist* loaded = nullptr;
  ASSERT_TRUE(CSetupPlaylist::Load(loaded, &owner, File(L"Lirum\\Neu.ovpl").c_str(), 0, nullptr, nullptr, -1));
  mine->OnPlaylistAnnounced(loaded, 1);
  generated->OnPlaylistAnnounced(loaded, 1);
  loaded->ReleaseReference();
  EXPECT_EQ(Names(mine), (std::vector<std::wstring>{L"Sommer"}));
  EXPECT_EQ(Names(generated), (std::vector<std::wstring>{L"Flott", L"Neu", L"Ruhig"}));
  EXPECT_EQ(tree.GetSelectedNode(), generated->FindNodeByPath(File(L"Lirum\\Neu.ovpl").c_str()));

  // A user's playlist announced: "Meine Playlisten" only.
  WritePlaylist(&owner, File(L"Winter.ovpl"), {L"Fuenf"});
  ASSERT_TRUE(CSetupPlaylist::Load(loaded, &owner, File(L"Winter.ovpl").c_str(), 0, nullptr, nullptr, -1));
  generated->OnPlaylistAnnounced(loaded, 0);
  mine->OnPlaylistAnnounced(loaded, 0);
  loaded->ReleaseReference();
  EXPECT_EQ(Names(mine), (std::vector<std::wstring>{L"Sommer", L"Winter"}));
  EXPECT_EQ(Names(generated), (std::vector<std::wstring>{L"Flott", L"Neu", L"Ruhig"}));

  // Another playlist folder: its own "Lirum" folder counts, and the files
  // generated before are gone from the list.
  SetPlaylistFolder(OvOSAL::OvPath((folder + L"\\nirgends").c_str()));
  EXPECT_FALSE(IsInAutoPlaylistFolder(File(L"Lirum\\Neu.ovpl")));
  EXPECT_TRUE(IsInAutoPlaylistFolder(folder + L"\\nirgends\\Lirum\\Neu.ovpl"));
  EXPECT_TRUE(generated->Refill());
  EXPECT_EQ(generated->GetPlaylistCount(), 0);
}

TEST_F(PlaylistFileNodes, ChoosingAPlaylistNodeShowsItsEntriesOnThePlaylistPage) {
  WritePlaylist(&owner, File(L"Sommer.ovpl"), {L"Morgenrot", L"Mittagshitze"});
  WritePlaylist(&owner, File(L"Winter.ovpl"), {L"Schnee", L"Eis", L"Frost"});
  CNavigatorTreePlaylistToplevelNode* section = MakeSection();
  CNavigatorTreePLMyListsNode* mine = section->GetMyListsNode();
  ASSERT_NE(mine, nullptr);

  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"Main", WS_OVERLAPPEDWINDOW, 0, 0, 700, 500, nullptr,
                             nullptr));
  std::unique_ptr<CTabContainer> container =
      CreateTabContainer(&frame, 6777, RECT{0, 0, 600, 360}, nullptr, nullptr);
  ASSERT_NE(container, nullptr);
  container->SetPageFactory(ETabPage::ePlaylist, [](IBrowseHistoryListener* o, CTabContainer* p) {
    return std::unique_ptr<CTabView>(new CTabViewPlaylist(o, p));
  });
  auto titles = [&]() {
    std::vector<std::wstring> out;
    auto* page = dynamic_cast<CTabViewPlaylist*>(container->GetActiveView());
    if (page == nullptr || page->GetList() == nullptr) return out;
    CPLVFilesListbox* list = page->GetList();
    for (COV_OVTLCViewItem* i = list->GetChildItem(nullptr); i != nullptr; i = list->GetNextItem(i))
      if (auto* item = dynamic_cast<CPLVFileItem*>(i)) out.push_back(item->GetName());
    return out;
  };
  CNavigatorTreePLNode* winter = mine->FindNodeByPath(File(L"Winter.ovpl").c_str());
  CNavigatorTreePLNode* sommer = mine->FindNodeByPath(File(L"Sommer.ovpl").c_str());
  ASSERT_NE(winter, nullptr);
  ASSERT_NE(sommer, nullptr);
  // The playlist may load on the loader's thread: its entries reach the
  // list through the GUI thread's queue.
  auto waitFor = [&](const std::vector<std::wstring>& wanted) {
    const DWORD start = ::GetTickCount();
    while (titles() != wanted && ::GetTickCount() - start < 20000) {
      MSG m;
      while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&m);
        ::DispatchMessageW(&m);
      }
      ::Sleep(5);
    }
    return titles();
  };
  container->SelectionChanged(&tree, nullptr, winter);
  EXPECT_EQ(waitFor({L"Schnee", L"Eis", L"Frost"}), (std::vector<std::wstring>{L"Schnee", L"Eis", L"Frost"}));
  auto* page = dynamic_cast<CTabViewPlaylist*>(container->GetActiveView());
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->GetList()->GetPlaylist(), nullptr);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(page->GetList()->GetPlaylist()->GetPath().ToString())),
            File(L"Winter.ovpl"));
  // A double click on a row hands the shown playlist to the player, which
  // finds the clicked row through the playlist's views.
  IPlaylist* played = nullptr;
  int focus = -1;
  CPlaylistBox::PlayRequest before = CPlaylistBox::PlayFocusedRequest();
  CPlaylistBox::PlayFocusedRequest() = [&](IPlaylist* list, int) {
    played = list;
    return page->GetCore()->GetFocusPosition(focus);
  };
  CPLVFilesListbox* list = page->GetList();
  COV_OVTLCViewItem* second = list->GetNextItem(list->GetChildItem(nullptr));
  ASSERT_NE(second, nullptr);
  list->OnItemDblClick(second, POINT{5, 5});
  CPlaylistBox::PlayFocusedRequest() = before;
  EXPECT_EQ(played, static_cast<IPlaylist*>(page->GetList()->GetPlaylist()));
  EXPECT_EQ(focus, 1);

  container->SelectionChanged(&tree, winter, sommer);
  EXPECT_EQ(waitFor({L"Morgenrot", L"Mittagshitze"}), (std::vector<std::wstring>{L"Morgenrot", L"Mittagshitze"}));

  container.reset();
  frame.DestroyWindow();
}

// An empty playlist of the user shows the my-playlists panel in place of
// the list; an empty generated one (in "Lirum") shows the empty list; the
// first entry brings the list back.
TEST_F(PlaylistFileNodes, AnEmptyPlaylistShowsItsPanelUntilItHasAnEntry) {
  WritePlaylist(&owner, File(L"Leer.ovpl"), {});
  WritePlaylist(&owner, File(L"Lirum\\Generiert.ovpl"), {});
  WritePlaylist(&owner, File(L"Voll.ovpl"), {L"Eins"});
  CNavigatorTreePlaylistToplevelNode* section = MakeSection();
  CNavigatorTreePLNode* empty = section->GetMyListsNode()->FindNodeByPath(File(L"Leer.ovpl").c_str());
  CNavigatorTreePLNode* full = section->GetMyListsNode()->FindNodeByPath(File(L"Voll.ovpl").c_str());
  CNavigatorTreePLNode* generated =
      section->GetAutoListsNode()->FindNodeByPath(File(L"Lirum\\Generiert.ovpl").c_str());
  ASSERT_NE(empty, nullptr);
  ASSERT_NE(full, nullptr);
  ASSERT_NE(generated, nullptr);

  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"Main", WS_OVERLAPPEDWINDOW, 0, 0, 700, 500, nullptr,
                             nullptr));
  std::unique_ptr<CTabContainer> container =
      CreateTabContainer(&frame, 6777, RECT{0, 0, 600, 360}, nullptr, nullptr);
  ASSERT_NE(container, nullptr);
  container->SetPageFactory(ETabPage::ePlaylist, [](IBrowseHistoryListener* o, CTabContainer* p) {
    return std::unique_ptr<CTabView>(new CTabViewPlaylist(o, p));
  });
  auto pumpUntil = [](const std::function<bool()>& done) {
    const DWORD start = ::GetTickCount();
    while (!done() && ::GetTickCount() - start < 20000) {
      MSG m;
      while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&m);
        ::DispatchMessageW(&m);
      }
      ::Sleep(5);
    }
    return done();
  };
  container->SelectionChanged(&tree, nullptr, empty);
  auto* page = dynamic_cast<CTabViewPlaylist*>(container->GetActiveView());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetEmptyPanelKind(), static_cast<int>(CEmbeddedEmptyDlg::kMyPlaylists));
  EXPECT_EQ(page->GetList()->GetStyle() & WS_VISIBLE, 0u);  // the frame itself stays hidden

  container->SelectionChanged(&tree, empty, generated);
  EXPECT_EQ(page->GetEmptyPanelKind(), 0);
  EXPECT_NE(page->GetList()->GetStyle() & WS_VISIBLE, 0u);

  container->SelectionChanged(&tree, generated, full);
  EXPECT_EQ(page->GetEmptyPanelKind(), 0);

  container->SelectionChanged(&tree, full, empty);
  ASSERT_EQ(page->GetEmptyPanelKind(), static_cast<int>(CEmbeddedEmptyDlg::kMyPlaylists));
  // The first entry: the list comes back once the page's core shows it.
  const std::wstring song = File(L"Neu.mp3");
  std::string songHost;
  sonvera::win32::MapToHostPath(song, sonvera::win32::MapPurpose::Create, songHost);
  std::ofstream(songHost) << "ID3";
  CFileInfo record;
  record.SetFileType(CFileInfo::eTypeMp3);
  record.SetPathText(song.c_str());
  record.SetTitle(L"Neu");
  page->GetList()->GetPlaylist()->InsertRecord(-1, record, 0, 0, 0);
  EXPECT_TRUE(pumpUntil([&] { return page->GetEmptyPanelKind() == 0; }));
  EXPECT_NE(page->GetList()->GetStyle() & WS_VISIBLE, 0u);

  container.reset();
  frame.DestroyWindow();
}

}  // namespace
