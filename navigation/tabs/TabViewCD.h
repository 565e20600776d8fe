#pragma once
// CTabViewCD: the page of an optical drive or of a folder on it. Its list
// (CTabViewCDList, list id 2973) is an explorer list over the disc; the
// page imports or rips the selection ("Importieren"), takes part in the
// browse history, and asks the main window for an online disc lookup by
// itself when it sees audio tracks without names.
//
// The page makes its bar, list and status line itself, so that it shows
// with any skin. GUI thread only.

#include <functional>

#include "foundation/ListenerAccu.h"
#include "navigation/navigator/DeviceNodes.h"
#include "appgui/PagePushButton.h"
#include "navigation/tabs/TabView.h"
#include "platform/mfc/Controls.h"
#include "views/core/BFITabView.h"
#include "views/lists/ExplorerListbox.h"

class CTabContainer;
class CTabViewCD;

// What the CD page asks of the drives beyond the drive manager the device
// section uses. Without one installed nothing is an audio CD, no disc has
// an identifier, the automatic lookup is off and the computer is offline;
// the drive type comes from the drive manager.
class ICDPageDiscInfo {
 public:
  virtual ~ICDPageDiscInfo() = default;
  virtual bool IsAudioCD(int drive) = 0;
  // The lookup identifier from the disc's table of contents; false when
  // the drive has no readable audio disc.
  virtual bool GetDiscId(int drive, CString& id) = 0;
  virtual UINT GetDriveTypeOfPath(const wchar_t* path) = 0;
  virtual bool IsAutoLookupOn() = 0;
  virtual bool IsConnectedToInternet() = 0;
};
// Not owned; null for none.
void SetCDPageDiscInfo(ICDPageDiscInfo* info);
ICDPageDiscInfo* GetCDPageDiscInfo();

// A folder of the CD page in the history.
class CBFITabViewCD : public CBFITabView {
 public:
  CBFITabViewCD(CTabView* owner, int key, const wchar_t* path);
  int GetKind() const override { return m_key; }
  OvOSAL::OvString GetDisplayName() const override { return m_strPath; }
  void SetDisplayName(const wchar_t*) override {}
  // The same folder of the same page, ignoring case.
  bool IsSameAs(const CBrowseFileInfo* other) const override;
  const OvOSAL::OvString& GetPath() const { return m_strPath; }

 private:
  int m_key;
  OvOSAL::OvString m_strPath;
};

// The CD page's list: the explorer list over a disc that records each
// folder it moves to in the page's history and tells its content
// listeners (the device section) where it is.
class CTabViewCDList : public CExplorerListBox, public CListenerAccu<IListenerDeviceContent> {
 public:
  static constexpr int kListId = 2973;
  static constexpr DWORD kShowFolderFlags = 49;
  static constexpr const wchar_t* kSettingsName = L"TabViewCDList";

  CTabViewCDList(CTabViewCD* page, int key);

  // Shows the folder; with `addToHistory` the move is recorded.
  bool ShowPath(const wchar_t* path, bool addToHistory);
  // Every successful move of the list (the user's too) is recorded unless
  // the page restores an entry; the content listeners are told the folder.
  bool ChangeDirectory(const wchar_t* path, DWORD flags, COV_OVTLCViewItem* parent,
                       const wchar_t* target = nullptr) override;
  // After the base handling, a newly focused file is told to the content
  // listeners.
  void SetCurrentItem(COV_OVTLCViewItem* item) override;
  // Kind 107 rips the audio CD of the list's drive; any other kind runs that
  // file action on the selected files (2: import), or says that none is
  // selected.
  void Import(int kind);
  // Selects every file item (folders stay unselected); the number selected.
  int SelectAllFiles();
  const OvOSAL::OvString& GetPath() const { return m_strPath; }

  using CListenerAccu<IListenerDeviceContent>::AddListener;
  using CListenerAccu<IListenerDeviceContent>::RemoveListener;
  LONG AddRef() override { return CExplorerListBox::AddRef(); }
  LONG Release() override { return CExplorerListBox::Release(); }

 private:
  CTabViewCD* m_pPage;
  int m_key;
  OvOSAL::OvString m_strPath;
  bool m_bRecord = true;
};

class CTabViewCD : public CTabView, public IExplorerListboxListener, public IListenerDeviceAction {
 public:
  enum : UINT {
    IDD = 32631,
    IDC_BTN_IMPORT = 5266,
    IDC_STC_STATUS_BAR = 6787,
    IDC_MYLIST_CD_TAB = 6788,
  };
  enum : UINT {
    IDS_CD = 10254,            // "CD"
    IDS_NOTHING_SELECTED = 64743,
    IDS_NO_DRIVE = 64744,      // shown while the page has no drive
  };
  enum : UINT { kDiscLookupCommand = 32602 };
  static constexpr int kListId = CTabViewCDList::kListId;
  static constexpr const wchar_t* kLayoutFile = L"Dialogs\\TabViewCD.ini";

  // `container` (not owned, may be null) tells whether the page is the
  // active one.
  CTabViewCD(IBrowseHistoryListener* owner, CTabContainer* container, CWnd* parent);
  ~CTabViewCD() override;

  static void RegisterResources();

  BOOL OnInitDialog() override;
  int GetDialogTemplateId() const override { return static_cast<int>(IDD); }
  OvOSAL::OvString GetLayoutFile() const override { return OvOSAL::OvString(kLayoutFile); }

  // ---- CTabView ----
  CJorvoBaseListbox* GetListbox(int listId) override;
  IPlaylist* GetPlaylist(int listId) override;
  CContentView* GetContentView() override;
  // The container hands the page a drive or a folder node: the page is
  // marked as reached through the navigator, linked with the node's device
  // section on first use, and shows the node's path.
  void ShowNode(CNavigatorTreeNode* node) override;
  void RestoreBrowseInfo(CBFITabView* entry) override;
  int GetListId() override { return kListId; }

  // ---- own operations ----
  void ShowDeviceNode(CNavigatorTreeNode* node);
  void ShowDrivePath(const wchar_t* path);
  void Import(int kind);
  void UpdateStatus();
  void CheckForDiscLookup();
  // Links the page and the section: the list tells the section its folders
  // and the section tells the page its requests.
  void LinkDeviceSection(CNavigatorTreeDeviceToplevelNode* section);

  CTabViewCDList* GetCDList() const { return m_pList; }
  const OvOSAL::OvString& GetCurrentPath() const { return m_strPath; }
  bool IsAudioCD() const { return m_bAudioCD; }
  const CString& GetLastDiscId() const { return m_strLastDiscId; }
  bool IsReachedFromNavigator() const { return m_bFromNavigator; }
  OvOSAL::OvString GetStatusText() const;

  // How the page asks the main window for the disc lookup: by default a
  // posted WM_COMMAND 32602 to the program's tab-view main window (false
  // without one).
  using LookupRequester = std::function<bool()>;
  static LookupRequester& RequestLookup();
  // How the page tells the user something (the message box by default).
  static std::function<void(const wchar_t*)>& UserMessage();

  // ---- IListenerDeviceAction ----
  void DriveChanged(int drive) override;
  void ImportRequested(const wchar_t* path) override;
  void RefreshRequested(const wchar_t* path) override;
  void ShowFileRequested(const CFileInfo& record) override;

  // ---- IExplorerListboxListener ----
  void OnDirectoryChanged(CExplorerListBox*) override { CheckForDiscLookup(); }

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  friend class CTabViewCDList;
  class ListEvents : public COV_OVTLCBaseListboxListener {
   public:
    explicit ListEvents(CTabViewCD& page) : m_page(page) {}
    bool OnDoubleClick(COV_Sender&, COV_OVTLCViewItem* item, POINT) override;

   private:
    CTabViewCD& m_page;
  };

  void CreateList();
  void PlaceControls();

  CTabContainer* m_pContainer;
  CTabViewCDList* m_pList = nullptr;  // counted
  CPagePushButton m_btnImport;
  CStatic m_status;
  OvOSAL::OvString m_strPath;
  bool m_bAudioCD = false;
  CString m_strLastDiscId;
  bool m_bFromNavigator = false;
  ListEvents m_listEvents{*this};
  CNavigatorTreeDeviceToplevelNode* m_pSection = nullptr;
  // The section's listener in the page's place: it outlives the page (the
  // section may go before or after it) and forgets the page when it goes.
  class CActionRelay* m_pRelay = nullptr;
};
