#pragma once
// A headless navigator with a few sections and plain nodes, and a listener
// that records (and may veto) the tree's events.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "navigation/navigator/NavigatorTree.h"
#include "navigation/navigator/NavigatorTreeNode.h"
#include "platform/mfc/AfxWin.h"
#include "platform/com/Ole.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"

namespace navtest {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

class LeafNode : public CNavigatorTreeNode {
 public:
  explicit LeafNode(const wchar_t* text, unsigned kind = eKindPlain) {
    SetText(text);
    m_kind = kind;
  }
  LPCWSTR GetColumnTextPtr(int column) override { return column <= 1 ? static_cast<LPCWSTR>(m_text) : nullptr; }
  bool Cut(CNavigatorTree*) override { return cuttable; }
  HRESULT QueryDrop(IDataObject*, POINT, DWORD, DWORD& effect) override {
    ++queries;
    effect = acceptDrops ? 1 : 0;
    return acceptDrops ? S_OK : E_FAIL;
  }
  HRESULT Drop(IDataObject*, POINT) override {
    ++drops;
    return acceptDrops ? S_OK : E_FAIL;
  }
  bool cuttable = false;
  bool acceptDrops = false;
  int queries = 0;
  int drops = 0;
};

// A folder-like node: it has children of its own.
class FolderNode : public LeafNode {
 public:
  explicit FolderNode(const wchar_t* text, bool independent = false) : LeafNode(text), m_independent(independent) {}
  bool MayHaveChildren() override { return true; }
  bool HasIndependentExpander() override { return m_independent; }

 private:
  bool m_independent;
};

struct Recorder : INavigatorTree {
  void SelectionChanging(CNavigatorTree*, CNavigatorTreeNode*, CNavigatorTreeNode* n, bool& allow) override {
    changing.push_back(n);
    if (n != nullptr && n == vetoSelect) allow = false;
  }
  void SelectionChanged(CNavigatorTree*, CNavigatorTreeNode* o, CNavigatorTreeNode* n) override {
    changed.push_back({o, n});
  }
  void Expanding(CNavigatorTree*, CNavigatorTreeNode* n, bool& allow) override {
    ++expanding;
    if (n == vetoExpand) allow = false;
  }
  void Expanded(CNavigatorTree*, CNavigatorTreeNode*) override { ++expanded; }
  void Collapsing(CNavigatorTree*, CNavigatorTreeNode* n, bool& allow) override {
    ++collapsing;
    if (n == vetoExpand) allow = false;
  }
  void Collapsed(CNavigatorTree*, CNavigatorTreeNode*) override { ++collapsed; }
  void LeftButtonDown(CNavigatorTree*, CNavigatorTreeNode* n, POINT) override { downs.push_back(n); }
  void RightButtonDown(CNavigatorTree*, CNavigatorTreeNode*, POINT) override {}
  void LeftButtonUp(CNavigatorTree*, CNavigatorTreeNode*, POINT) override {}
  void RightButtonUp(CNavigatorTree*, CNavigatorTreeNode*, POINT) override {}
  void DoubleClick(CNavigatorTree*, CNavigatorTreeNode*, POINT) override {}
  void NodeNotify(CNavigatorTree*, CNavigatorTreeNode*, int) override {}

  std::vector<CNavigatorTreeNode*> changing;
  std::vector<std::pair<CNavigatorTreeNode*, CNavigatorTreeNode*>> changed;
  std::vector<CNavigatorTreeNode*> downs;
  int expanding = 0, expanded = 0, collapsing = 0, collapsed = 0;
  CNavigatorTreeNode* vetoSelect = nullptr;
  CNavigatorTreeNode* vetoExpand = nullptr;
};

// Database: "Meine Musik" with "Alle Titel", "Auswahl"; Explorer: "Arbeitsplatz"
// with the folder "Musik" ("Rock", "Jazz"); Playlists: "Meine Listen" (the
// user's lists) with "Zuletzt hinzugefügte Titel".
class NavigatorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ::OleInitialize(nullptr);  // as the application does at start
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"host", WS_POPUP | WS_VISIBLE, 0, 0, 300, 600, nullptr,
                                nullptr));
    ASSERT_TRUE(tree.CreateFromLayout(&parent, 6776, RECT{0, 0, 260, 560}, nullptr, nullptr));
    nodes = Build(tree);
  }
  void TearDown() override {
    tree.DeleteAllItems();
    if (tree.GetSafeHwnd()) tree.DestroyWindow();
    if (parent.GetSafeHwnd()) parent.DestroyWindow();
  }


 public:
  struct Nodes {
    CNavigatorTreeSectionNode* database = nullptr;
    CNavigatorTreeSectionNode* explorer = nullptr;
    CNavigatorTreeSectionNode* playlists = nullptr;
    LeafNode* all = nullptr;
    LeafNode* selection = nullptr;
    LeafNode* computer = nullptr;
    FolderNode* music = nullptr;
    LeafNode* rock = nullptr;
    LeafNode* jazz = nullptr;
    LeafNode* myLists = nullptr;
    LeafNode* recent = nullptr;
  };

  static Nodes Build(CNavigatorTree& t) {
    Nodes n;
    // Added out of display order on purpose: the sections sort themselves.
    n.playlists = new CNavigatorTreeSectionNode(&t, L"Playlists", L"PLNodes");
    EXPECT_TRUE(t.AddSection(CNavigatorTree::eSectionPlaylists, n.playlists));
    n.database = new CNavigatorTreeSectionNode(&t, L"Meine Musik", L"DBNodes");
    EXPECT_TRUE(t.AddSection(CNavigatorTree::eSectionDatabase, n.database));
    n.explorer = new CNavigatorTreeSectionNode(&t, L"Explorer");
    EXPECT_TRUE(t.AddSection(CNavigatorTree::eSectionExplorer, n.explorer));
    n.all = Add(t, new LeafNode(L"Alle Titel"), n.database);
    n.selection = Add(t, new LeafNode(L"Auswahl"), n.database);
    n.computer = Add(t, new LeafNode(L"Arbeitsplatz"), n.explorer);
    n.music = Add(t, new FolderNode(L"Musik"), n.explorer);
    n.rock = Add(t, new LeafNode(L"Rock"), n.music);
    n.jazz = Add(t, new LeafNode(L"Jazz"), n.music);
    n.myLists = Add(t, new LeafNode(L"Meine Listen", CNavigatorTreeNode::eKindMyLists), n.playlists);
    n.recent = Add(t, new LeafNode(L"Zuletzt hinzugefügte Titel"), n.playlists);
    return n;
  }
  template <class T>
  static T* Add(CNavigatorTree& t, T* node, CNavigatorTreeNode* parentNode) {
    EXPECT_TRUE(t.InsertItem(node, parentNode, nullptr));
    return node;
  }

 protected:
  std::wstring Focused() {
    CNavigatorTreeNode* n = tree.GetFocusedNode();
    return n != nullptr ? std::wstring(static_cast<LPCWSTR>(n->GetText())) : L"(none)";
  }
  std::wstring Selected() {
    CNavigatorTreeNode* n = tree.GetSelectedNode();
    return n != nullptr ? std::wstring(static_cast<LPCWSTR>(n->GetText())) : L"(none)";
  }
  CNavigatorTreeNode* Find(const wchar_t* text) {
    for (COV_OVTLCViewItem* i = tree.GetChildItem(nullptr); i != nullptr; i = tree.GetNextItem(i))
      if (i->GetText() == text) return dynamic_cast<CNavigatorTreeNode*>(i);
    return nullptr;
  }

  CWnd parent;
  CNavigatorTree tree;
  Nodes nodes;
};

// A Windows path in the test's private folder, with its host form.
inline std::string HostFile(const std::string& name) {
  const std::string folder = sonvera::testing::TestRoot() + "/navigator";
  ::mkdir(folder.c_str(), 0700);
  return folder + "/" + name;
}
inline std::wstring WinFile(const std::string& name) { return sonvera::win32::HostToMappedPath(HostFile(name)); }

}  // namespace navtest
