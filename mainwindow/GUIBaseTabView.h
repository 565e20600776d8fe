#pragma once
// CGUIBase_TabView: the main window's standard arrangement. The main
// splitter divides the navigator half (its first pane, on the left) from
// the content half; the navigator half is a container dialog with the
// navigator tree container and the cover preview under the cover splitter,
// the content half a container dialog with the tab container and the
// transport console. The layer makes the named entries of the main
// dialog's layout file when the dialog designer asks for them, keeps the
// splitters' positions in the per-user program ini and shapes the window
// with the notched region of the skin's [REGION] section.
//
// The navigator tree container and the transport console come from the
// pane factories the program installs (MainWindowPanes.h); the cover
// preview and the tab container, and a pane without a factory, are held by
// plain placeholder windows.

#include <memory>
#include <string>

#include "appgui/ContainerDlg.h"
#include "mainwindow/MainWindowDevices.h"
#include "mainwindow/RaradaDoDlg.h"
#include "navigation/tabs/TabViewInterfaces.h"

class COVIniFileReader;
class COV_ToolTip;
class CRecordAudioStereoMixDlg;
class CJorvoMainMenu;
class IMainWindowPane;
class IPlaylist;
namespace mainwindow_detail {
class CPanePlaceholder;
class CDeviceTip;
}

// The eight points of the window region: (0,0), (0,H), (X1,H), (X1,Y),
// (X2,Y), (X2,H), (W,H), (W,0) with X1 = left + firstPane, X2 = W - right
// and Y = H - bottom.
void BuildNotchPolygon(int width, int height, int firstPane, int leftOffset, int rightOffset, int bottomOffset,
                       POINT out[8]);
// The product text without the maker's name: every "Orvel " is removed.
std::wstring StripMakerName(const std::wstring& text);

class CGUIBase_TabView : public CRaradaDoDlg,
                         public IOvSplitterListener,
                         public IListenerAudioCD,
                         public IListenerPortable,
                         public IBrowseHistoryListener {
 public:
  // Control and dialog ids of the arrangement.
  enum : UINT {
    kIdNavigatorTreeContainer = 1613,
    kIdTransportConsole = 1616,
    kIdTabContainer = 1617,
    kIdCoverPreview = 1618,
    kIdTabAndConsoleContainer = 1619,
    kIdNavigatorContainer = 1620,
    kIdMainSplitter = 6618,
    kIdCoverSplitter = 6971,
    kIdMiniModeButton = 1399,
    kCmdNavigatorPane = 32817,
    kCmdSecondPane = 32818,
    // The console's Play button.
    kCmdPlay = 6186,
  };

  CGUIBase_TabView(UINT templateId, CWnd* parent);
  ~CGUIBase_TabView() override;

  BOOL OnInitDialog() override;
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\MainDlg.ini"; }
  void MapLayoutControls() override;
  int GetMenuFeatures() override { return 61; }
  void ToggleEffectsWindow() override;
  bool SearchText(const wchar_t*) override { return false; }
  void SetWindowTitle() override;
  CWnd* GetView(int id) override;
  // A list the window shows (GetView), else one the first tab container
  // opens a page for (the explorer list); null when neither has it.
  CWnd* OpenView(int id, int value, int force) override;
  void ShowDeckText(int deck, const wchar_t* text) override;
  void UpdateDeckButtons(int, int) override {}
  void NotifyEngineListeners(int, int) override {}
  void SetDeckTitle(int, const wchar_t*) override {}
  // Once the window shows: the splitters lay their panes out for the
  // arrangement the containers settled on.
  void OnInterfaceShown() override;
  // "&Empfehlungen" (6654) and "&Filter" (5233) go while no tab view offers
  // recommendations or a library filter; "&Navigator" (32817) and
  // "&Coveranzeige" (6971) are checked while their splitter hides no pane.
  void UpdateViewMenu(COV_Menu* menu) override;
  enum : UINT { kCmdRecommendations = 6654, kCmdFilter = 5233 };

  // --- own virtual operations -------------------------------------------------------
  virtual CWnd* GetTabContainer();
  // The console's pane toggle: 1 the navigator half; 0 nothing in this
  // layer (the concrete window's second tab container).
  virtual void TogglePane(int which);
  virtual CWnd* FindPanelList();
  virtual CWnd* FindPlayerList();
  virtual bool IsPreListenMode() { return false; }
  virtual bool ImportCD() = 0;
  // A generated list as a playlist file in the playlist folder (made when
  // missing), named by its moods or its first file ("<name> ( 2)"... when
  // taken), written through the main controller and then chosen in the
  // navigator. False when nothing was written.
  virtual bool SaveGeneratedPlaylist(CFileInfoArray& files, const IGeneratedPlaylistParameters& parameters);
  // The current page's content view, through the tab container's pane.
  CContentView* GetCurrentContentView() override;
  // Chooses the navigator's node of the playlist file; whether it found one.
  virtual bool SelectPlaylistFile(const wchar_t* path);
  // The navigator's tree 0 or 1 moved its selection (the navigator's pane
  // tells); nothing in this layer.
  virtual void OnNavigatorSelectionChanged(int tree) { (void)tree; }
  void OnPlaylistGenerated(CFileInfoArray& files, const IGeneratedPlaylistParameters& parameters) override;
  // The panes hear the notice first (the navigator's playlist nodes, the
  // console's title), then the window's own handling.
  void OnFileChanged(WPARAM wParam, CFileChangeNotice* notice) override;
  // The path SaveGeneratedPlaylist wrote last (tests and the log).
  const std::wstring& GetLastGeneratedPlaylist() const { return m_lastGeneratedPlaylist; }

  // --- the dialog designer's callbacks for entries it does not create -------------
  // The window object of a named entry, or null.
  CWnd* GetNamedControl(const std::wstring& name) override;
  // Creates the window of a named entry; false when the name is not this
  // layer's or the window could not be made.
  bool CreateNamedControl(const std::wstring& name, const std::wstring& templateName, const RECT& rect, BYTE flags,
                          COVIniFileReader* templates, HWND* hwnd, int* id) override;
  void ReleaseNamedControl(const std::wstring& name) override;

  // The notched window region after a size change or a splitter move.
  void ApplyWindowRegion();
  void OnSplitterLayout(COvSplitter* splitter) override;

  // --- the browse history of the tab pages ----------------------------------------
  // The pages' back and forward: the entry is restored (RestoreHistoryItem).
  void Browse(CBrowseFileInfo* entry) override { RestoreHistoryItem(entry); }
  CBrowseHistoryList* GetHistory() override { return &GetBrowseHistory(); }
  // An entry of a tab page: when tree 0 takes its part, the tab container
  // brings its page back. True when a page restored it.
  virtual bool RestoreHistoryItem(CBrowseFileInfo* entry);

  // --- drives and players (MainWindowDeviceTips.cpp) ----------------------------------
  // "Anzeigen" for an audio CD: the navigator's device section chooses the
  // drive's node (its page follows the choice).
  void OnAudioCD(int drive) override;
  // A player or a removable drive came or went: the manager's count, a new
  // search, then the tip beside the device section.
  void OnPortableChanged(int drive, const wchar_t* deviceId, int removed) override;
  // "Portables Gerät jetzt verfügbar" beside the device section for 3 s;
  // nothing for a drive that is not removable, without a section, or while
  // the window is hidden or the navigator half is. True when it shows.
  virtual bool ShowDeviceArrivedTip(int drive, const wchar_t* deviceId, int count);
  // "Portables Gerät wurde entfernt" when the section showed a player on the
  // drive (any player for -1), then the section's players follow the
  // manager. True when the tip shows.
  virtual bool ShowDeviceRemovedTip(int drive, const wchar_t* deviceId, int count);
  // The tip on screen, or null (one at a time: a new one replaces it).
  COV_ToolTip* GetDeviceTip() const;
  const std::wstring& GetDeviceTipText() const { return m_deviceTipText; }
  static constexpr UINT kDeviceTipTime = 3000;

  // --- for the layers and tests -------------------------------------------------------
  COvSplitter& GetCoverSplitter() { return m_coverSplitter; }
  CContainerDlg& GetNavigatorContainerDlg() { return m_navigatorContainer; }
  CContainerDlg& GetTabAndConsoleContainer() { return m_tabAndConsole; }
  CWnd* GetNavigatorTreeContainer();
  CWnd* GetCoverPreview();
  CWnd* GetTransportConsole();
  IMainWindowPane* GetNavigatorPane() { return m_pNavigatorTreeContainer.get(); }
  IMainWindowPane* GetConsolePane() { return m_pTransportConsole.get(); }
  IMainWindowPane* GetTabContainerPane() { return m_pTabContainer.get(); }
  // The console's commands the window carries out (notification code
  // 0x1800 with the console's control id): 6974 toggles the navigator half,
  // 6185 stops the active deck, 34222 toggles the effects window, 2317
  // opens the sleep timer's configuration; the others go to the player.
  void RunTransportCommand(int command) override;
  // The console's Play (and the Space key): with both decks stopped the
  // title chosen in the active list plays, and the list becomes the
  // player's, so that its next title follows; a sounding or paused deck
  // pauses or goes on.
  void PlayFromTransport();

  // --- the recording window --------------------------------------------------------
  // Made once with the capture engine and the play engine, the window as
  // owner; it lives until the window is destroyed.
  CRecordAudioStereoMixDlg* EnsureRecordWindow();
  // Shows the recording window, or hides it when it is visible.
  void ToggleRecordWindow();
  // Record when nothing records, else Stop, through the window's commands.
  void ToggleRecording();
  // The console's Rec button: the window shows (unless the user asked not
  // to see it) and the recording starts or stops.
  void RecordButton();
  CRecordAudioStereoMixDlg* GetRecordWindow() const { return m_pRecordWindow.get(); }
  // The playlist object through which the player plays the list of that id
  // (the current page's); null when no page shows it.
  virtual IPlaylist* GetPlaylistOfView(int id);
  int GetLeftOffset() const { return m_nLeftOffset; }
  int GetRightOffset() const { return m_nRightOffset; }
  int GetBottomOffset() const { return m_nBottomOffset; }
  // The points last given to the window region.
  const POINT* GetRegionPoints() const { return m_regionPoints; }
  const std::wstring& GetProductText() const { return m_productText; }

 protected:
  void OnDestroy() override;
  void OnLayoutChanged() override { ApplyWindowRegion(); }
  afx_msg void OnCmdNavigatorPane();
  afx_msg void OnCmdSecondPane();
  afx_msg void OnCmdRecordWindow();
  afx_msg LRESULT OnHideRecordWindow(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

  // Reads a splitter's state from the per-user program ini (no hidden pane
  // by default) and writes it back.
  static void LoadSplitterState(COvSplitter& splitter, const wchar_t* section);
  static void SaveSplitterState(COvSplitter& splitter, const wchar_t* section);

 private:
  class DesignerCallbacks;
  std::unique_ptr<DesignerCallbacks> m_pCallbacks;
  // The skinned menu bar of the layout entry "IDD_MAINMENU".
  std::unique_ptr<CJorvoMainMenu> m_pMainMenuBar;
  std::unique_ptr<IMainWindowPane> m_pNavigatorTreeContainer;
  std::unique_ptr<IMainWindowPane> m_pCoverPreview;
  std::unique_ptr<IMainWindowPane> m_pTabContainer;
  std::unique_ptr<IMainWindowPane> m_pTransportConsole;
  CContainerDlg m_navigatorContainer;
  CContainerDlg m_tabAndConsole;
  COvSplitter m_coverSplitter{L"TABVIEWCOVERSPLITTER"};
  int m_nLeftOffset = 0;
  int m_nRightOffset = 0;
  int m_nBottomOffset = 0;
  POINT m_regionPoints[8] = {};
  std::wstring m_productText;
  std::wstring m_lastGeneratedPlaylist;
  // The device tip, made anew for each device event that shows one.
  bool ShowDeviceTip(UINT textId);
  std::unique_ptr<mainwindow_detail::CDeviceTip> m_pDeviceTip;
  std::wstring m_deviceTipText;
  std::unique_ptr<CRecordAudioStereoMixDlg> m_pRecordWindow;
  // Set while a recording that the console started runs in the window.
  bool m_bRecordingWindowFlag = false;
};
