#pragma once
// The nodes of the navigator tree. Every row of the navigator is a
// CNavigatorTreeNode; the node families derive from it and override the
// node protocol below. The virtual operations keep their order: the node
// families rely on it.
//
// CNavigatorTreeTopLevelNode is one of the six sections of the navigator and
// listens to its tree; CNavigatorTreeFTFVNode stands for a filtered file view
// and carries its browse information.

#include "navigation/navigator/INavigatorTree.h"
#include "platform/mfc/AfxWin.h"
#include "platform/msxml/XmlDom.h"
#include "skin/treelist/TreeListViewItem.h"

class CNavigatorTree;
class COV_OVTLCView;
class COvDataSource;
class CFTFVCoreBrowseInfo;
struct IDataObject;

// The guided tour's anchors as the nodes use them (the tour manager of the
// main window implements it and connects it with SetNavigatorTourHost);
// until connected, nodes with a tour name register nothing.
class INavigatorTourHost {
 public:
  // The control window of the view is the anchor of the tour element; the
  // bubble goes to (x, y) in that window, (-1, -1) hides it.
  virtual void RegisterAnchor(const wchar_t* tourName, HWND window, int itemIndex, int x, int y, int flags) = 0;
  virtual void MoveBubble(const wchar_t* tourName, int x, int y) = 0;
  virtual void ReleaseName(const wchar_t* tourName) = 0;

 protected:
  ~INavigatorTourHost() = default;
};
// Returns the previous host.
INavigatorTourHost* SetNavigatorTourHost(INavigatorTourHost* host);
INavigatorTourHost* GetNavigatorTourHost();

class CNavigatorTreeNode : public COV_OVTLCViewItem {
 public:
  // Kinds the tree and the sections tell apart without knowing the node
  // families' classes (set by the families' constructors).
  enum ENodeKind : unsigned {
    eKindPlain = 0,
    eKindMyLists = 0x1,          // the user's own playlists: drops on empty space go there
    eKindPlaylistList = 0x2,     // never selected through the sections' default veto
    eKindPortableTopLevel = 0x4, // never selected through the sections' default veto
    eKindPortable = 0x8,         // portable players and their folders: clicks always select
  };

  CNavigatorTreeNode();
  ~CNavigatorTreeNode() override;

  // ---- view-item operations ----
  // The paint notification: marks the node as drawn in this pass.
  int PostDraw(HDC dc, int left, int top, int right, int bottom, int viewMode) override;
  // The node can be expanded: the tree draws the expander and treats a
  // click on it as expand or collapse.
  bool MayHaveChildren() override;
  bool HasChildren() { return MayHaveChildren(); }

  // ---- the node protocol ----
  virtual bool HasTabView();
  virtual bool HasIndependentExpander();
  // The element name of the node in the state file.
  virtual void GetStateKey(CString& key);
  // Writes the node and its children under `parent`; the new element is
  // handed back in `element` (null when the DOM refused it).
  virtual void SaveState(sonvera::xml::Node& element, sonvera::xml::Document& document,
                         const sonvera::xml::Node& parent, CNavigatorTree* tree);
  virtual bool RestoreState(sonvera::xml::Document& document, const sonvera::xml::Node& element,
                            CNavigatorTree* tree);
  virtual void ShowContextMenu(CNavigatorTree* tree, POINT point);
  virtual UINT GetDragCursorId(bool copy);
  virtual HRESULT QueryDrop(IDataObject* data, POINT point, DWORD keyState, DWORD& effect);
  virtual HRESULT Drop(IDataObject* data, POINT point);
  virtual int GetCapabilities();
  virtual bool Cut(CNavigatorTree* tree);
  virtual bool Copy(CNavigatorTree* tree);
  virtual bool Paste(CNavigatorTree* tree);
  virtual bool Delete(CNavigatorTree* tree, bool destroy);
  virtual bool GetDragData(CNavigatorTree* tree, COvDataSource*& source);
  virtual void OnBeforePaint(COV_OVTLCView* view);
  virtual void OnAfterPaint(COV_OVTLCView* view);
  virtual bool DrawStateIcon(HDC dc, const RECT& row, RECT& icon);
  virtual CString GetIconName();
  virtual CString GetExpanderName();
  virtual void OnMouseMove(POINT point);
  virtual void Rename(LPCWSTR text, int flag);

  // ---- non-virtual ----
  void SetTextFromResource(UINT id);
  // Stores the dialog and the owns flag and hides the dialog's window.
  void SetDialog(CWnd* dialog, bool owns);
  CWnd* GetDialog() const { return m_pDialog; }
  void SetOrderIndex(int index) { m_orderIndex = index; }
  int GetOrderIndex() const { return m_orderIndex; }
  bool IsDrawn() const { return m_drawn; }
  void SetDrawn(bool drawn) { m_drawn = drawn; }
  const RECT& GetLastRowRect() const { return m_lastRowRect; }
  // While set, the node's row is the anchor of that tour element.
  void SetTourName(const wchar_t* name);
  const wchar_t* GetTourName() const { return m_pTourName; }
  unsigned GetNodeKind() const { return m_kind; }

  // The default state key of a display text: letters and digits stay, a
  // blank becomes "-", any other character "_<code in base 36>_" (its
  // UTF-16 code units). Letters and digits that XML names cannot hold are
  // encoded too, and a key that would be empty or start with a character
  // no name may start with (a digit, "-") gets the prefix "_", so that the
  // key is always an XML name; every key that was one before stays as it
  // was, so older files keep reading.
  static CString MakeStateKey(const wchar_t* text);

 protected:
  unsigned m_kind = eKindPlain;

 private:
  CWnd* m_pDialog = nullptr;
  bool m_ownsDialog = false;
  int m_orderIndex = -1;
  bool m_drawn = false;
  RECT m_lastRowRect{0, 0, 0, 0};
  wchar_t* m_pTourName = nullptr;  // owned
};

class CNavigatorTreeTopLevelNode : public CNavigatorTreeNode, public INavigatorTree {
 public:
  // Registers the node as a listener of the tree.
  explicit CNavigatorTreeTopLevelNode(CNavigatorTree* tree);
  ~CNavigatorTreeTopLevelNode() override;

  bool MayHaveChildren() override { return true; }
  bool HasTabView() override { return false; }
  CString GetExpanderName() override { return L"TopLevelParent"; }

  // Creates the section's fixed children.
  virtual void Populate() = 0;
  virtual CNavigatorTree* GetTree() { return m_pTree; }
  // Selects the child that shows the browse information.
  virtual bool SelectForBrowseInfo(CNavigatorTree* tree, CFTFVCoreBrowseInfo* info);

  // ---- INavigatorTree: vetoes the section itself, playlist-list nodes and
  // the portable players' section ----
  void SelectionChanging(CNavigatorTree* tree, CNavigatorTreeNode* oldNode, CNavigatorTreeNode* newNode,
                         bool& allow) override;
  void SelectionChanged(CNavigatorTree*, CNavigatorTreeNode*, CNavigatorTreeNode*) override {}
  void Expanding(CNavigatorTree*, CNavigatorTreeNode*, bool&) override {}
  void Expanded(CNavigatorTree*, CNavigatorTreeNode*) override {}
  void Collapsing(CNavigatorTree*, CNavigatorTreeNode*, bool&) override {}
  void Collapsed(CNavigatorTree*, CNavigatorTreeNode*) override {}
  void LeftButtonDown(CNavigatorTree*, CNavigatorTreeNode*, POINT) override {}
  void RightButtonDown(CNavigatorTree*, CNavigatorTreeNode*, POINT) override {}
  void LeftButtonUp(CNavigatorTree*, CNavigatorTreeNode*, POINT) override {}
  void RightButtonUp(CNavigatorTree*, CNavigatorTreeNode*, POINT) override {}
  void DoubleClick(CNavigatorTree*, CNavigatorTreeNode*, POINT) override {}
  void NodeNotify(CNavigatorTree*, CNavigatorTreeNode*, int) override {}

 protected:
  CNavigatorTree* m_pTree;
};

class CNavigatorTreeFTFVNode : public CNavigatorTreeNode {
 public:
  CNavigatorTreeFTFVNode() = default;
  ~CNavigatorTreeFTFVNode() override;

  virtual CFTFVCoreBrowseInfo* GetBrowseInfo();
  virtual const CFTFVCoreBrowseInfo* GetBrowseInfo() const;
  // Takes a reference to the new one and releases the old one.
  virtual void SetBrowseInfo(CFTFVCoreBrowseInfo* info);

 private:
  CFTFVCoreBrowseInfo* m_pBrowseInfo = nullptr;
};

// A section without a family of its own: a header row with fixed children
// that the owner adds. Used where a section has nothing to populate.
class CNavigatorTreeSectionNode : public CNavigatorTreeTopLevelNode {
 public:
  CNavigatorTreeSectionNode(CNavigatorTree* tree, const wchar_t* text, const wchar_t* stateKey = nullptr);
  void Populate() override {}
  void GetStateKey(CString& key) override;

 private:
  CString m_stateKey;
};
