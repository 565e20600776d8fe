#pragma once
// The navigator's first section, "Meine Musik": the nodes that stand for
// filtered views of the media library ("Alle Titel", the current selection,
// disc-lookup results and the recordings by where they came from). Each
// leaf carries the browse information of its view; the state file keeps it.

#include "navigation/navigator/NavigatorTreeNode.h"
#include "navigation/tabs/TabPageNode.h"
#include "views/core/FTFVCore.h"

class CFTFVCoreBrowseInfo;

// The item filter of the recordings views: a library item passes when its
// recording-source code is the filter's (or, inverted, when it is not).
class CDBVCoreSourceFilter : public CFTFVCoreFilter {
 public:
  CDBVCoreSourceFilter(int source, bool invert) : m_nSource(source), m_bInvert(invert) {}
  bool Matches(CFTFVItem* item) override;
  int GetSource() const { return m_nSource; }
  bool IsInverted() const { return m_bInvert; }

 private:
  int m_nSource;
  bool m_bInvert;
};

class CNavigatorTreeDBNode : public CNavigatorTreeFTFVNode, public ITabPageNode {
 public:
  CNavigatorTreeDBNode(const wchar_t* stateKey, UINT textId, int order, CFTFVCoreBrowseInfo* info);
  // A library page shows the node; its source is the list of its browse
  // information (2972 the library, 2974 the recordings; none: no page).
  ETabPageNode GetTabPageNode() const override { return ETabPageNode::eLibrary; }
  int GetLibrarySourceListId() const override;
  void GetStateKey(CString& key) override { key = m_stateKey; }
  bool MayHaveChildren() override { return GetBrowseInfo() == nullptr; }
  int GetCapabilities() override { return 3; }
  void SaveState(sonvera::xml::Node& element, sonvera::xml::Document& document, const sonvera::xml::Node& parent,
                 CNavigatorTree* tree) override;
  bool RestoreState(sonvera::xml::Document& document, const sonvera::xml::Node& element,
                    CNavigatorTree* tree) override;

 private:
  const CString m_stateKey;
};

class CNavigatorTreeDBNodeAll : public CNavigatorTreeDBNode {
 public:
  CNavigatorTreeDBNodeAll();
  CString GetIconName() override { return L"DatabaseAll"; }
  // Keeps its own browse information and takes only the sort state.
  void SetBrowseInfo(CFTFVCoreBrowseInfo* info) override;
};

class CNavigatorTreeMyRecordingsNode : public CNavigatorTreeDBNode {
 public:
  CNavigatorTreeMyRecordingsNode();
  CString GetIconName() override { return L"MyRecordings"; }
};

class CNavigatorTreeDBToplevelNode : public CNavigatorTreeTopLevelNode {
 public:
  enum : int { kLibraryList = 2972, kRecordingsList = 2974, kSourceSongScan = 103, kSourceWebradio = 104 };

  explicit CNavigatorTreeDBToplevelNode(CNavigatorTree* tree);
  void GetStateKey(CString& key) override { key = L"DBNodes"; }
  void Populate() override;
  bool SelectForBrowseInfo(CNavigatorTree* tree, CFTFVCoreBrowseInfo* info) override;
  bool RestoreState(sonvera::xml::Document& document, const sonvera::xml::Node& element,
                    CNavigatorTree* tree) override;
  // The section itself and "Meine Aufnahmen" are never selected.
  void SelectionChanging(CNavigatorTree* tree, CNavigatorTreeNode* oldNode, CNavigatorTreeNode* newNode,
                         bool& allow) override;

  CNavigatorTreeDBNode* EnsureSelectionNode();
  CNavigatorTreeDBNode* EnsureDiscLookupNode();
  // The browse information of the tree's focused node when it is a database node.
  static CFTFVCoreBrowseInfo* GetFocusedBrowseInfo(CNavigatorTree* tree);

  CNavigatorTreeDBNodeAll* GetAllTitles() const { return m_pAll; }
  CNavigatorTreeDBNode* GetSelectionNode() const { return m_pSelection; }
  CNavigatorTreeDBNode* GetDiscLookupNode() const { return m_pDiscLookup; }
  CNavigatorTreeMyRecordingsNode* GetMyRecordings() const { return m_pRecordings; }
  CNavigatorTreeDBNode* GetWebradioRecordings() const { return m_pWebradio; }
  CNavigatorTreeDBNode* GetOtherRecordings() const { return m_pOther; }
  CNavigatorTreeDBNode* GetSongScanResults() const { return m_pSongScan; }

  // Which item filters are disc-lookup results (the library list's side
  // installs it; until then none is).
  using DiscLookupFilterTest = bool (*)(CFTFVCoreFilter* filter);
  static void SetDiscLookupFilterTest(DiscLookupFilterTest test);

 private:
  // Inserts the node under parent directly after `after` (at the end for null).
  bool InsertAfter(CNavigatorTreeNode* node, CNavigatorTreeNode* parent, CNavigatorTreeNode* after);

  CNavigatorTreeDBNode* m_pDiscLookup = nullptr;
  CNavigatorTreeDBNodeAll* m_pAll = nullptr;
  CNavigatorTreeDBNode* m_pSelection = nullptr;
  CNavigatorTreeMyRecordingsNode* m_pRecordings = nullptr;
  CNavigatorTreeDBNode* m_pWebradio = nullptr;
  CNavigatorTreeDBNode* m_pOther = nullptr;
  CNavigatorTreeDBNode* m_pSongScan = nullptr;
};

// Registers the database section with the tree's section factory and its
// "Alle Titel" with the default selection.
void InstallDatabaseNodes();
