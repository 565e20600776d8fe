#pragma once
// CTabViewPortable: the tab page of a portable player: the folders and
// files of the device chosen in the navigator (a player node or one of its
// folders) in a CPortableListbox (list id 2971), the buttons "Neuer
// Ordner", "Aufwärts" and "Einstellungen", and a status line with the
// folder, the counts and the device's free space. Every folder the list
// shows is recorded in the main window's history.
//
// The page makes its bar, list and status line itself, so that it shows
// with any skin. GUI thread only: the main window's portable notices and
// the manager's events that reach it are handled there (the manager's own
// ones do nothing here).

#include <atomic>
#include <memory>
#include <thread>

#include "mainwindow/MainWindowDevices.h"
#include "navigation/navigator/DeviceNodes.h"
#include "navigation/tabs/PortableListbox.h"
#include "appgui/PagePushButton.h"
#include "navigation/tabs/TabView.h"
#include "platform/mfc/Controls.h"
#include "skin/treelist/TreeListBaseListbox.h"

class CTabViewPortable : public CTabView,
                         public IPortableListboxListener,
                         public IPortableDeviceListener,
                         public IPortableManagerListener,
                         public IListenerPortable {
 public:
  enum : UINT {
    IDD = 32629,
    IDC_STC_STATUS_BAR = 6998,
    IDC_BTN_NEW_FOLDER = 6993,
    IDC_PARENT_FOLDER = 6994,
    IDC_PORTABLE_SETTINGS = 6995,
  };
  enum : UINT {
    IDS_NO_DEVICE = 60056,      // "Es wurde noch kein portables Gerät ausgewählt!"
    IDS_STATUS_PREFIX = 10261,  // "Portable Player  /  "
    IDS_FREE = 62608,           // "frei"
  };
  static constexpr int kListId = CPortableListbox::kListId;
  // The list's place among the window's keyboard targets.
  static constexpr int kKeyboardPriority = 20;
  static constexpr const wchar_t* kLayoutFile = L"Dialogs\\TabViewPortable.ini";
  static constexpr const wchar_t* kSettingsSection = L"TabViewPortable";

  CTabViewPortable(IBrowseHistoryListener* owner, CWnd* parent);
  ~CTabViewPortable() override;

  BOOL OnInitDialog() override;
  int GetDialogTemplateId() const override { return static_cast<int>(IDD); }
  OvOSAL::OvString GetLayoutFile() const override { return OvOSAL::OvString(kLayoutFile); }

  // ---- CTabView ----
  CJorvoBaseListbox* GetListbox(int listId) override;
  IPlaylist* GetPlaylist(int listId) override;
  // The container hands every device node to ShowDeviceNode.
  void ShowNode(CNavigatorTreeNode* node) override { ShowDeviceNode(node); }
  void RestoreBrowseInfo(CBFITabView* entry) override;
  int GetListId() override { return kListId; }
  bool IsPortableView() const override { return true; }
  void CreateNewFolder() override { OnNewFolder(); }

  // ---- own operations ----
  // The list with one more reference (the caller releases it), or null.
  CPortableListbox* GetPortableListbox();
  // A player node shows the device's root, a folder node its folder (read
  // again only when the list shows another one). The device section of the
  // node is told the list's folders.
  void ShowDeviceNode(CNavigatorTreeNode* node);
  // The three buttons; without a shown device they say so (60056).
  void OnNewFolder();
  void OnParentFolder();
  void OnDeviceSettings();
  // Notification code 1 of the list: its activation, to the page's listeners.
  void NotifyListActivated();
  IPortableDevice* GetDevice() const { return m_pDevice; }
  OvOSAL::OvString GetStatusText() const;
  int GetDeviceCount() const { return m_nDeviceCount; }

  // ---- IPortableListboxListener ----
  void UpdateStatusText() override;
  // ---- IListenerPortable: the main window's device notices ----
  // A removal of the shown device (by its drive, or by a device id equal to
  // its own, case ignored) takes the device from the list.
  void OnPortableChanged(int drive, const wchar_t* deviceId, int removed) override;
  // ---- IPortableDeviceListener (on any thread; handled on the GUI thread) ----
  // Once the device finished work the page did not start itself (a copy,
  // a deletion), the list reads its folder again, so that what the work
  // put on the device or took from it shows. Reading a folder is work of
  // the device too, which therefore does not count.
  void BusyStarted() override;
  void BusyEnded() override;
  // ---- IPortableManagerListener (nothing to do) ----
  void DevicesChanged() override {}
  void ScanFinished() override {}

 protected:
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnDestroy();
  afx_msg void OnNewFolderButton() { OnNewFolder(); }
  afx_msg void OnParentButton() { OnParentFolder(); }
  afx_msg void OnSettingsButton() { OnDeviceSettings(); }
  afx_msg LRESULT OnOpenRow(WPARAM, LPARAM);
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  DECLARE_MESSAGE_MAP()

 private:
  class ListEvents : public COV_OVTLCBaseListboxListener {
   public:
    explicit ListEvents(CTabViewPortable& page) : m_page(page) {}
    bool OnDoubleClick(COV_Sender&, COV_OVTLCViewItem* item, POINT) override;

   private:
    CTabViewPortable& m_page;
  };
  enum : UINT { WM_OPEN_ROW = WM_APP + 0x2971 };

  void SwitchDevice(IPortableDevice* device);
  // The GUI thread's halves of BusyStarted and BusyEnded.
  void OnDeviceBusy();
  void OnDeviceReady();
  void ReadShownFolderAgain();
  // Runs the call on the GUI thread (at once when this is it) while the
  // page is there.
  void OnGuiThread(void (CTabViewPortable::*call)());
  void LeaveListeners();
  void PlaceControls();
  void CreateList();
  bool HaveDevice();

  CPortableListbox* m_pList = nullptr;  // counted
  IPortableDevice* m_pDevice = nullptr;  // counted
  CPagePushButton m_btnNewFolder;
  CPagePushButton m_btnParent;
  CPagePushButton m_btnSettings;
  CStatic m_status;
  OvOSAL::OvString m_statusText;
  int m_nDeviceCount = 0;
  bool m_bListening = false;
  // The page for the device's events handed to the GUI thread; null once
  // the page goes.
  std::shared_ptr<std::atomic<CTabViewPortable*>> m_self =
      std::make_shared<std::atomic<CTabViewPortable*>>(this);
  const std::thread::id m_guiThread = std::this_thread::get_id();
  // Set while the device's busy notice of the page's own reading is still
  // to come: the GUI thread hears it before the call queued after it.
  bool m_bOwnReading = false;
  // The device started work of others since the page last read it.
  bool m_bForeignWork = false;
  ListEvents m_listEvents{*this};
  // Hands the list's folders on to the navigator's device section while
  // the section is there (the navigator may go before the page).
  class SectionContent : public IListenerDeviceContent {
   public:
    void Set(CNavigatorTreeDeviceToplevelNode* section);
    CNavigatorTreeDeviceToplevelNode* Get() const;
    void FolderAdded(const wchar_t* path, const wchar_t* name, int expand, CNavigatorTreeNode* node) override;
    void FolderRemoved(const wchar_t* path, CNavigatorTreeNode* node) override;
    void FolderShown(const wchar_t* path) override;
    void ChildShown(const wchar_t* path, bool flag) override;
    void FolderCleared(bool flag) override;

   private:
    CNavigatorTreeDeviceToplevelNode* m_pSection = nullptr;
    std::shared_ptr<const std::atomic<bool>> m_alive;
  };
  SectionContent m_sectionContent;
  bool m_bContentJoined = false;
  CString m_folderToOpen;  // the row's folder a double click asked for
};
