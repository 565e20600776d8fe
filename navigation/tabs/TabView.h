#pragma once
// CTabView: the base of every page of the main window's tab container. It
// fixes how the container and the main window drive a page: its dialog and
// layout file, the list it owns and under which id, how a navigator node is
// shown, the page's part in the browse history (back and forward), the two
// splitter check boxes, the side-pane toggle, the status text of a list and
// the transport commands a page may take over.
//
// All of it runs on the GUI thread. The ITabView listener list (in practice
// the one container) has its own locks: a round of events holds the list's
// lock throughout.

#include "foundation/ListenerAccu.h"
#include "foundation/OvString.h"
#include "navigation/tabs/MasterTab.h"
#include "navigation/tabs/TabViewInterfaces.h"
#include "platform/win32/base/Types.h"
#include "skin/controls/UniButton.h"
#include "views/ContentView.h"

class CBFITabView;
class CContentView;
class CNavigatorTreeNode;

class CTabView : public CMasterTab, public CListenerAccu<ITabView>, public IListenerContentViewMenu {
 public:
  // Controls every page may have (its layout file places them).
  enum : UINT {
    IDC_BTN_BACK = 6771,
    IDC_BTN_FORWARD = 6077,
    IDC_STC_BACK = 6780,
    IDC_STC_FORWARD = 6781,
    IDC_CHK_SPLITTER_1 = 6974,
    IDC_CHK_SPLITTER_2 = 6975,
  };
  enum : UINT {
    IDS_SIDE_PANE_BUTTON = 64721,  // "Empfehlungen"
    IDS_SIDE_PANE_MENU = 64883,    // "Empfehlungen..."
    IDS_STATUS_TITLES = 10259,     // "Titel"
    IDS_STATUS_SEPARATOR = 10256,  // "  /  "
  };
  // The portable device's list shows no duration in its status text.
  static constexpr int kListIdPortable = 2971;

  // The owner (the main window's history; not owned) may be null: every
  // history operation then does nothing.
  CTabView(IBrowseHistoryListener* owner, UINT templateId, CWnd* parent);
  ~CTabView() override;

  // The page's texts, registered once where the program has none of its own.
  static void RegisterResources();
  // One of the pages' texts (registered first); empty when there is none.
  static OvOSAL::OvString LoadPageText(UINT id);

  // ---- dialog ----
  BOOL OnInitDialog() override;
  // Enter and Escape never close a page.
  void OnOK() override {}
  void OnCancel() override {}
  UINT GetDialogId() const override { return static_cast<UINT>(GetDialogTemplateId()); }
  const wchar_t* GetLayoutFileName() const override;
  void MapLayoutControls() override { RegisterControls(); }

  // ---- the page protocol, in slot order ----
  virtual int GetDialogTemplateId() const = 0;
  virtual OvOSAL::OvString GetLayoutFile() const = 0;
  // Places the back and forward buttons, their texts and the splitter check
  // boxes; pages call the base, then add theirs.
  virtual void RegisterControls();
  // The page answers only for the ids of its own lists.
  virtual CJorvoBaseListbox* GetListbox(int /*listId*/) { return nullptr; }
  virtual IPlaylist* GetPlaylist(int /*listId*/) { return nullptr; }
  // The list box of the main list as a content view, or null.
  virtual CContentView* GetContentView();
  virtual bool HandlePlay() { return false; }
  virtual bool HandleRecord() { return false; }
  virtual bool HandleRecordOptions() { return false; }
  virtual bool IsRecording() { return false; }
  virtual bool StopRecording() { return false; }
  // Called after the page was made active.
  virtual void ShowNode(CNavigatorTreeNode* node) = 0;
  // False without owner or history, or when the history keeps the entry it
  // has as the current one.
  virtual bool AddToHistory(CBrowseFileInfo* entry);
  virtual void RestoreBrowseInfo(CBFITabView* entry) = 0;
  virtual int IsSidePaneShown() { return 0; }
  virtual void ShowSidePane(int /*state*/) {}
  virtual bool HasSidePane() { return false; }
  // The text of the entry one step back (previous) or forward, without
  // moving; false when there is none or its text is empty.
  virtual bool GetHistoryText(bool previous, OvOSAL::OvString& text);
  virtual int GetListId() = 0;
  virtual void CreateNewFolder() {}
  // `which` true: the first splitter check box. Nothing happens when the
  // page has no such control.
  virtual void ShowSplitterCheck(bool show, bool which);
  virtual void SetSplitterCheck(bool checked, bool which);
  virtual bool FocusSearch() { return false; }
  // Count the use, then step the owner's history and browse to the entry;
  // 1 when an entry was browsed to, else 0.
  virtual char GoBack();
  virtual char GoForward();
  // Tells every listener which box was clicked; the page toggles nothing.
  virtual void OnSplitterCheckClicked(UINT id);
  virtual bool HasAdviserPane() { return false; }
  virtual bool AllowsCollectionAdvice() { return false; }
  // True for the portable device's page (its lists know no durations).
  virtual bool IsPortableView() const { return false; }

  // The page's ITabView listeners beside the dialog's own control listeners.
  using CListenerAccu<ITabView>::AddListener;
  using CListenerAccu<ITabView>::RemoveListener;
  using COV_ListenerAccu::AddListener;
  using COV_ListenerAccu::RemoveListener;

  // ---- IListenerContentViewMenu ----
  int OnContentViewCommand(UINT /*id*/, CContentView* /*view*/) override { return 0; }

  // "%u Titel", then, with files, "  /  " and the duration (when known) and
  // "  /  " and the size (when positive); empty when the list gives no
  // statistics.
  OvOSAL::OvString BuildStatusText(CJorvoBaseListbox* list);
  static OvOSAL::OvString FormatStatusText(unsigned count, ULONGLONG totalSize, ULONGLONG totalDuration);

  // One header column of a page's list: the column kind (also the item's
  // lParam), its width, and the caption used when the column table has
  // none for the kind (null: the table's answer, empty or not).
  struct ListColumn {
    int kind;
    int width;
    const wchar_t* fallback = nullptr;
  };
  // Appends the columns to the list's header, in order.
  static void AddListColumns(CJorvoBaseListbox* list, const ListColumn* columns, size_t count);
  template <size_t N>
  static void AddListColumns(CJorvoBaseListbox* list, const ListColumn (&columns)[N]) {
    AddListColumns(list, columns, N);
  }
  // Every header column becomes a cell of the row: the list's own first
  // column stays, hidden at width 0, and the others of its base layout go
  // (an item's label of its own would be drawn over the first cell).
  static void UseFlatColumns(CJorvoBaseListbox* list);

  IBrowseHistoryListener* GetOwner() const { return m_pOwner; }
  const OvOSAL::OvString& GetSidePaneButtonCaption() const { return m_strSidePaneButton; }
  const OvOSAL::OvString& GetSidePaneMenuCaption() const { return m_strSidePaneMenu; }

 protected:
  void SetSidePaneCaptions(UINT buttonText, UINT menuText);
  afx_msg void OnBack();
  afx_msg void OnForward();
  afx_msg void OnSplitterCheck(UINT id);
  // The page's status line (the static control IDC_STC_STATUS_BAR, 6998) in
  // the colours of its section of the page's layout file ("textColor",
  // "backgroundColor"); other controls as the base colours them.
  afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT type);
  DECLARE_MESSAGE_MAP()
  // The "textColor" and "backgroundColor" of `section` of the page's layout
  // file; false when the layout gives either not.
  bool ReadLayoutColours(const wchar_t* section, COLORREF* text, COLORREF* ground) const;

 private:
  char Step(bool back);
  // The status line's colours, read from the layout once; false when the
  // layout gives none.
  bool StatusLineLook(COLORREF* text, COLORREF* ground);

  IBrowseHistoryListener* m_pOwner;
  COV_UniButton m_btnBack;
  COV_UniButton m_btnForward;
  OvOSAL::OvString m_strSidePaneButton;
  OvOSAL::OvString m_strSidePaneMenu;
  mutable OvOSAL::OvString m_strLayoutFile;
  bool m_statusLookRead = false;
  bool m_hasStatusLook = false;
  COLORREF m_statusText = 0;
  COLORREF m_statusGround = 0;
  HBRUSH m_statusBrush = nullptr;
};
