#pragma once
// The navigator: the tree at the left of the main window. CNavigatorTree is
// the list box that holds the nodes in one column of the tree-list control;
// CNavigatorTreeView draws its rows. The tree raises INavigatorTree events
// to its listeners (selection and expansion with veto, mouse events),
// passes edit keys, drops and context menus on to the node concerned, and
// keeps the expansion and selection of its nodes in a state file.

#include <functional>
#include <map>
#include <memory>

#include "appgui/JorvoOVTLCView.h"
#include "appgui/KeyListener.h"
#include "appgui/OvBaseListbox.h"
#include "appgui/SkinImages.h"
#include "foundation/ListenerAccu.h"
#include "navigation/navigator/INavigatorTree.h"

class CNavigatorTree;
class CNavigatorTreeNode;
class CNavigatorTreeTopLevelNode;
class CFTFVCoreBrowseInfo;
class COVIniFile;
class COV_DIB;
namespace sonvera::xml {
class Document;
}

// Fills a new data source through the node's GetDragData and runs the drag;
// the source is deleted when the node has no data (NavigatorTreeDrag.cpp).
bool StartNavigatorNodeDrag(CNavigatorTree* tree, CNavigatorTreeNode* node);

class CNavigatorTreeView : public CJorvoOVTLCView {
 public:
  explicit CNavigatorTreeView(CNavigatorTree* tree);
  ~CNavigatorTreeView() override;

  HRESULT DrawItem(HDC dc, const RECT& rect, UINT flags, COV_OVTLCViewItem* item) override;

  // The guided tour changed: every node places its bubble again.
  void OnTourChanged();
  // The text format of the rows (DrawText flags).
  void SetTextFormat(UINT format) { m_defaultFormat = format; }
  UINT GetTextFormat() const { return m_defaultFormat; }

  // The node images by name ("ParentButton", "ParentButtonEx", ...); the
  // view does not own them.
  void SetImage(const wchar_t* name, COV_DIB* image);
  // Then those of the skin's image map, which the view keeps.
  COV_DIB* GetImage(const wchar_t* name) const;
  void SetNodeImages(std::unique_ptr<COvImageMap> images) { m_pNodeImages = std::move(images); }

  int m_itemWidth = -1;  // -1: follow the view width
  CFont* m_pTopLevelFont = nullptr;  // owned
  bool m_arrows = true;
  COV_DIB* m_pTopLevelBackground = nullptr;  // not owned
  RECT m_topLevelStretchArea{0, 0, 0, 0};
  int m_dialogBorder = 0;
  int m_childIndent = 18;
  int m_expanderWidth = 16;
  int m_topLevelFontHeight = 16;
  COLORREF m_topLevelTextColor = 0;
  COLORREF m_dndBackground = 0xFF000000;  // ARGB, alpha forced to 255
  COLORREF m_hotTextColor = static_cast<COLORREF>(-1);

 private:
  void DrawRowDialog(HDC dc, const RECT& row, CNavigatorTreeNode* node, bool selected, HRGN* excluded);
  int Depth(COV_OVTLCViewItem* item);

  CNavigatorTree* m_pTree;
  std::map<std::wstring, COV_DIB*> m_images;
  std::unique_ptr<COvImageMap> m_pNodeImages;
};

class CNavigatorTree : public COvBaseListbox_Jorvo {
 public:
  // The six section slots.
  enum ESection { eSectionDatabase, eSectionDevices, eSectionOnline, eSectionPlaylists, eSectionWebradio,
                  eSectionExplorer, eSectionCount };
  // The order indexes of the sections, by slot (database first, playlists last).
  static int SectionOrderIndex(int slot);

  CNavigatorTree();
  ~CNavigatorTree() override;

  // Creates the window and its view from the layout section `section` of the
  // host's dialog layout (null: defaults) and reads the navigator's layout
  // keys. False when the view could not be created.
  bool CreateFromLayout(CWnd* parent, int id, const RECT& rect, COVIniFile* layout, const wchar_t* section);
  CNavigatorTreeView* GetNavigatorView() const { return m_pNavView; }

  // ---- sections ----
  // Makes a section's node; the node families register theirs. A factory
  // that answers null leaves the section out.
  using SectionFactory = std::function<CNavigatorTreeTopLevelNode*(CNavigatorTree*)>;
  static void SetSectionFactory(int slot, SectionFactory factory);
  // Creates the six sections in display order through the factories,
  // inserts each at the root with its order index and populates it.
  void BuildSections();
  // The same for the sections whose slot bit (1 << slot) is set in `slots`;
  // a navigator split over two trees gives each tree its share.
  void BuildSections(unsigned slots);
  static constexpr unsigned SectionBit(int slot) { return 1u << static_cast<unsigned>(slot); }
  // Puts a section node into its slot and at the root (replacing nothing:
  // a filled slot answers false) and populates it.
  bool AddSection(int slot, CNavigatorTreeTopLevelNode* node);
  CNavigatorTreeTopLevelNode* GetSection(int slot) const;
  // A section node goes (its destructor tells the tree): its slot is cleared.
  void ForgetSection(CNavigatorTreeTopLevelNode* node);
  void ExpandSections(bool expand);
  CNavigatorTreeTopLevelNode* GetDatabaseSection() const { return GetSection(eSectionDatabase); }
  CNavigatorTreeTopLevelNode* GetDeviceSection() const { return GetSection(eSectionDevices); }
  CNavigatorTreeTopLevelNode* GetPlaylistSection() const { return GetSection(eSectionPlaylists); }

  // ---- listeners ----
  void AddListener(INavigatorTree* listener) { m_listeners.AddListener(listener); }
  void RemoveListener(INavigatorTree* listener) { m_listeners.RemoveListener(listener); }

  // ---- nodes, selection, expansion ----
  CNavigatorTreeNode* GetFocusedNode();
  CNavigatorTreeNode* GetSelectedNode();
  bool IsNodeSelected(CNavigatorTreeNode* node);
  bool IsNodeExpanded(CNavigatorTreeNode* node);
  // The selection protocol; true when the selection changed as asked. A
  // node under closed parents has them opened first (with the listeners'
  // veto; a kept-closed parent leaves the selection as it was).
  bool SelectNode(CNavigatorTreeNode* node, bool select = true, bool extend = false);
  // Changes the selection without navigator events.
  void SetItemSelected(CNavigatorTreeNode* node, bool state, bool extend);
  // Expands or collapses with the listeners' veto; true when done.
  bool ExpandNode(CNavigatorTreeNode* node, bool expand);
  // Expands the ancestors and scrolls the node into view.
  void MakeVisible(CNavigatorTreeNode* node);
  int GetAncestorCount(COV_OVTLCViewItem* item);
  bool NodeHasChildren(COV_OVTLCViewItem* item);

  // ---- state file and default selection ----
  bool LoadState(const wchar_t* path);
  bool SaveState(const wchar_t* path);
  // The restore half of LoadState on a document already read (its root
  // element "document"); false when it holds no "NavigatorTree".
  bool RestoreStateFrom(sonvera::xml::Document& document);
  // The state as the document that SaveState writes.
  bool WriteState(sonvera::xml::Document& document);
  // True when it chose a node (none was focused).
  bool SelectDefault();
  // The text of the playlist node SelectDefault falls back to (string 64689).
  static CString RecentlyAddedText();
  // How the default selection finds the database's "Alle Titel" node (the
  // database family sets it; until then the section's first child).
  using NodeFinder = std::function<CNavigatorTreeNode*(CNavigatorTree*)>;
  static NodeFinder& AllTitlesFinder();

  // ---- host operations ----
  bool SelectAllTitles(bool alsoSelection);
  // Asks the device section to add a CD drive node for the path; false
  // without a device section. The device family connects DriveNodeAdder.
  virtual bool AddDriveNode(const wchar_t* path);
  using DriveAdder = std::function<bool(CNavigatorTreeTopLevelNode* devices, const wchar_t* path)>;
  static DriveAdder& DriveNodeAdder();
  virtual bool ShowBrowseInfo(CFTFVCoreBrowseInfo* info);

  // ---- list-box base ----
  void SelectItemNotify(COV_OVTLCViewItem* item, bool select, bool extend) override;
  BOOL OnNavigationKey(UINT key, UINT repeat, UINT flags, bool skipUnselectable) override;
  bool OnTargetAction(UINT key, UINT repeat, UINT flags, BOOL pressed, int action) override;
  int CompareItems(COV_OVTLCViewItem* a, COV_OVTLCViewItem* b, int column, bool descending) override;
  LRESULT OnMeasureItem(TLCMEASUREINFO* record) override;
  void OnItemExpanded(COV_OVTLCViewItem* item) override;
  void OnItemCollapsed(COV_OVTLCViewItem* item) override;
  void OnLeftButtonDown(POINT point, COV_OVTLCViewItem* item) override;
  void OnLeftButtonUp(POINT point, COV_OVTLCViewItem* item) override;
  void OnRightButtonDown(POINT point, COV_OVTLCViewItem* item) override;
  bool OnContextMenu(POINT point) override;
  void OnItemDblClick(COV_OVTLCViewItem* item, POINT point) override;
  void OnMouseMove(POINT screen) override;
  BOOL EditLabel(COV_OVTLCViewItem* item, int column) override;
  void OnEndLabelEdit(COV_OVTLCViewItem* item, LPCWSTR text) override;
  void OnCancelLabelEdit(COV_OVTLCViewItem* item) override;
  void OnBeforePaint() override;
  void OnAfterPaint() override;
  void OnLayoutChanged() override;
  BOOL DeleteAllItems() override;
  BOOL DeleteItem(COV_OVTLCViewItem* item, bool unlinkOnly) override;
  HRESULT GetDropEffect(IDataObject* data, POINT pt, COV_OVTLCViewItem* item, DWORD keyState, int reserved,
                        DROPEFFECT* effect) override;
  int OnDropData(IDataObject* data, POINT pt, COV_OVTLCViewItem* item) override;
  bool GetDragDataObject(COvDataObject_Jorvo** data, int argument) override;
  // The focused node's drag data in a new source of this tree; false (and
  // no drag) when the node has none.
  bool StartNodeDrag();

  // The first node of the user's own playlists in display order, or null.
  CNavigatorTreeNode* FindMyListsNode();
  // The expander zone of a row, in the view's client coordinates.
  bool InExpanderZone(COV_OVTLCViewItem* item, POINT point);

  // The row height of the nodes below the sections, shared by all navigator trees.
  static int& ItemHeight();
  int m_topLevelItemHeight = 16;
  RECT m_topLevelPlacement{0, 0, 0, 0};
  bool m_hasTopLevelPlacement = false;

 private:
  class KeyFeed : public CKeyListener {
   public:
    explicit KeyFeed(CNavigatorTree* tree) : CKeyListener(true), m_pTree(tree) {}
    bool OnKey(UINT virtualKey, UINT repeat, UINT keyFlags, bool down) override;

   private:
    CNavigatorTree* m_pTree;
  };

  template <class F>
  void Fire(F&& call);
  void ReadLayoutKeys(COVIniFile* layout, const wchar_t* section);
  // The item (column) width: the layout's, or the view width - 24.
  void ApplyItemWidth();
  CNavigatorTreeNode* NodeOf(COV_OVTLCViewItem* item) const;
  bool Leaf(COV_OVTLCViewItem* item);
  bool AncestorsExpanded(COV_OVTLCViewItem* item);
  // Runs the selection protocol for a key move; SelectionChanged follows
  // also after a veto.
  bool KeySelect(CNavigatorTreeNode* node);
  void RaiseExpandEvents(CNavigatorTreeNode* node, bool expanded);

  CListenerAccu<INavigatorTree> m_listeners;
  std::unique_ptr<KeyFeed> m_keyFeed;
  CNavigatorTreeTopLevelNode* m_sections[eSectionCount] = {};
  CNavigatorTreeView* m_pNavView = nullptr;
  // Set while the tree itself expands or collapses (the listeners were asked).
  CNavigatorTreeNode* m_pAskedExpansion = nullptr;
  bool m_revertingExpansion = false;
  // The chosen node whose label is being edited: the view drops every
  // selection for the time of an edit, the node stays the tree's choice
  // (its stored state, the rename) and is chosen again when the edit ends.
  CNavigatorTreeNode* m_pChosenWhileEditing = nullptr;
  // Gives the edited node its selection back in the view, without telling
  // anyone (it never stopped being the choice); false when it was not it.
  bool EndEditOfChosen(COV_OVTLCViewItem* item);
};
