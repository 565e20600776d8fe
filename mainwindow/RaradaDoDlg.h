#pragma once
// CRaradaDoDlg: the base of the program's one main window. It holds what
// every main-window variant shares (listener lists, histories, the window's
// start-up, closing, GUI restart and destruction) and the virtual
// operations through which the main controller and other subsystems reach
// the views and displays; the tab-view layer and the concrete window fill
// the hooks that stay empty here.
//
// The main loop of the application object owns the process-wide pointer to
// the window: it writes it after creating the window and clears it under
// the application's main-window lock before deleting it. Other threads use
// the window only through CMainDlgAccess, which holds that lock.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "appgui/BackgroundActivity.h"
#include "appgui/BrowseHistoryList.h"
#include "appgui/JorvoDialog.h"
#include "appgui/MainMenu.h"
#include "appgui/OvDropTarget.h"
#include "appgui/Splitter.h"
#include "mainwindow/MainSplitterFrame.h"
#include "foundation/OvString.h"
#include "foundation/ListenerAccu.h"

class CRaradaDoDlg;
class CFileInfo;
class CFileInfoArray;
class CContentView;
class IGeneratedPlaylistParameters;
class COV_Menu;
class COVIniFileReader;
class CMainWindowLink;
class CMainWindowKeyboardHandler;
class IJorvoMainWindow;
class CFullscreenWnd;
class CVideoMonitorDlg;
class CVideoWindowCommands;
class IListenerDevice;
class IListenerAudioCD;
class IListenerPortable;
class CJorvoNewsFeedDlg;
class CProgressMessageDlg;
class CBrowseFileInfo;

// Told once when the main window finished its set-up ("Init lists").
class IRaradaDoDlg {
 public:
  virtual ~IRaradaDoDlg() = default;
  virtual void OnMasterDlgInitialized(CRaradaDoDlg* dialog) = 0;
};

// Told what a deck shows and whether it plays.
class IEngineListener {
 public:
  virtual ~IEngineListener() = default;
  // `file` may be null; `playlistId` is -1 without a player playlist.
  virtual void OnSetupDisplay(int deck, const void* file, int playState, bool nothingPlaying, int playlistId) = 0;
};

// The OEM overlay of the skin's [About] section.
struct COemOverlay {
  OvOSAL::OvString text;
  int x = 0, y = 0;
  bool fontCreated = false;
  bool boundRight = false, boundTop = false;
  COLORREF color = 0;
  bool colorSet = false;
};

// "r,g,b" with up to three decimal numbers; missing ones are 0.
COLORREF ParseOemColor(const wchar_t* text);
// The usage counter of a start-up that took `seconds`: "StartUpTime05" up to
// 5 s, ... "StartUpTime30", above 30 s "StartUpTimeInfinite".
const wchar_t* StartupTimeCounterName(DWORD seconds);

// A process-wide usage counter of the interface statistics (section 11).
void CountGuiUsage(const wchar_t* name);
int GetGuiUsageCount(const wchar_t* name);

// The nine words every skinned dialog copies at construction; the main
// window sets them.
const DWORD* GetDefaultDialogStyleRecord();

// The handle of the main window for code without the window object; null
// while there is none.
HWND GetMainWindowHandle();

// A control-change short message of the window's MIDI input: status 0xB0
// plus the channel, the controller and the value as the two data bytes.
constexpr DWORD MidiControlChange(int channel, int controller, int value) {
  return static_cast<DWORD>((0xB0 + (channel & 0x0F)) | ((controller & 0x7F) << 8) | ((value & 0x7F) << 16));
}

// A file or folder that was moved, renamed, copied or deleted (message
// 1366): made by the sender, owned by the window. Flag 4 marks folders
// (both paths end with a separator), flag 2 a copy (the old one stays),
// flag 1 without paths asks every view to refresh. Flag 8 is no change:
// a queued tag write of the file failed, and the window tells the user
// (the file is as it was).
constexpr int kFileChangeWriteFailed = 8;
struct CFileChangeNotice {
  OvOSAL::OvString oldPath;
  OvOSAL::OvString newPath;
  int flags = 0;
};

// The window carries the drop-target base of the program's windows but
// never registers itself: drops reach it only through its skinned children
// (messages 1246, 1247) and the lists that register on their own, so a
// file dragged onto its background is refused by the system.
class CRaradaDoDlg : public COVJorvoDialog,
                     public IOV_MainMenu,
                     public COvDropTarget_Jorvo,
                     public IActivityCtrlFactory {
 public:
  // Window messages of the main window.
  enum : UINT {
    kTimerFast = 1,          // 50 ms after the window is shown
    kTimerSecond = 2,        // 1000 ms after the window is shown
    kTimerShow = 7,          // 10 ms from OnInitDialog until the window shows
    kTimerHistory = 5,       // one shot: the deferred explorer navigation
    kTimerIpc = 1995,        // one shot, 500 ms: messages of other instances
    kShowTicks = 10,         // ticks of timer 7 before the window shows
    kCmdExit = 1469,         // "B&eenden"
    kCmdExploreDrive = 34221,
    kIdIcon = 110,
    kIdDragCursor = 1003,
    kIdMainMenu = 2762,
    kMsgThreadedProgress = 0x0400 + 381,  // a threaded progress dialog's call
    kMsgFirstStart = 0x0400 + 1012,       // the first start's wizard or question, the tip of the day
    kMsgPlaylistFromSeed = 0x0400 + 387,  // 1411: the play engine asks for a similarity playlist
  };
  // View ids of the window's lists.
  enum : int { kViewExplorer = 2950, kViewMainPlaylist = 2951, kViewPortableList = 2971 };

  CRaradaDoDlg(UINT templateId, CWnd* parent);
  ~CRaradaDoDlg() override;

  // The main window in the process (the application's main dialog), or null.
  // Only on the GUI thread, or with CMainDlgAccess held.
  static CRaradaDoDlg* GetMainDlg();

  // --- dialog base ------------------------------------------------------------------
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  bool CanCloseOnEscape() const override { return false; }
  void GetWindowStateKeys(OvOSAL::OvString& section, OvOSAL::OvString& key) const override;
  UINT GetDialogId() const override { return m_nTemplateId; }
  void MapLayoutControls() override;

  // --- virtual operations -----------------------------------------------------------
  virtual int GetMenuFeatures() = 0;
  virtual bool IsDestinationNaviShown();
  virtual void OnInterfaceShown();
  virtual void UpdateDeckButtons(int deck, int on);
  virtual void NotifyEngineListeners(int deck, int paused);
  virtual void SetDeckTitle(int deck, const wchar_t* text);
  virtual void ShowDeckText(int deck, const wchar_t* text);
  virtual void SetDeckValueText(int deck, const wchar_t* text);
  virtual void OnActiveDeckChanged(int deck);
  virtual void OnFastTimer() {}
  virtual void ForwardToTabPage() {}
  virtual int RequestGuiMode(int mode);
  virtual CWnd* OpenView(int id, int value, int force);
  virtual void ToggleEffectsWindow() = 0;
  virtual void GetSkinSubfolder(OvOSAL::OvString& out) const { out = L""; }
  // The current skin folder plus the window's skin sub-folder.
  OvOSAL::OvString GetSkinFolder() const;
  // The player's active deck, -1 without a player.
  virtual int GetActiveSetupIndex();
  virtual CWnd* GetView(int id);
  virtual void SetControlText(int id, const wchar_t* text);
  virtual void UpdatePlaylistInfo() {}
  virtual void SetWindowTitle();
  virtual void GetLargeIconSize(SIZE& out) const { out = SIZE{100, 100}; }
  virtual void GetMediumIconSize(SIZE& out) const { out = SIZE{48, 48}; }
  virtual void GetSmallIconSize(SIZE& out) const { out = SIZE{16, 16}; }
  // Makes the window's keyboard handler (target and command window: this
  // window) and installs the window as the handlers' host; the keys of
  // "shortcuts.ini" are bound once the interface shows.
  virtual void InitShortcuts();
  virtual CWindowPosAndState* GetChildWindowState(int id);
  virtual bool IsDJConsoleOn() { return false; }
  virtual int GetDropAnswer() { return 662; }
  virtual bool IsOtherVideoOutputActive() { return false; }
  // A search in the library view; false when it could not be made.
  virtual bool SearchText(const wchar_t* text) = 0;
  virtual int GetExtraArea(RECT& rect) {
    rect = RECT{0, 0, 0, 0};
    return 0;
  }
  virtual void GetTimeFormat(OvOSAL::OvString& out) const { out = L"%.2d : %.2d"; }
  // The start actions of the command line, once per process: the import
  // dialog for "mediascan", the explorer at the drive of "exp"; then the
  // command line counts as handled.
  virtual void RunStartupActions();
  // The tabbed import dialog on its folder page, modal.
  virtual void ShowImportDialog();
  // Opens the explorer list at the root of the drive and makes it the
  // active list; a drive that cannot be shown gives message 12173 and the
  // explorer goes back to its folder (MainWindowServices.cpp).
  virtual void ExploreDrive(wchar_t drive);
  // The window's MIDI input (a controller surface, the sliders): a short
  // message and its device (1000 + the device number for the window's own
  // control changes).
  // Routed to the decks through the main controller.
  virtual void OnMidiData(DWORD message, DWORD device);
  // Puts the controller surface's faders and switches to their rest values.
  virtual void ResetControllerSurface();
  virtual void PrepareTransport();

  // --- the skinned menu bar's host ------------------------------------------------------
  void GetMenu(COV_MainMenu*, UINT, COV_Menu*&, std::vector<COV_Menu*>*&, bool&, bool&) override {}
  // The popups of the bar's buttons: "&Fenster" (5327), "&Hilfe" (5334),
  // "&Datei" (6426), "&Meine Musik" (6821) are built by BuildMenuBarPopup;
  // 32696 runs the help search.
  void FillMenu(COV_MainMenu* bar, UINT buttonId, COV_Menu* menu, std::vector<COV_Menu*>* subMenus) override;
  // A command of a bar's popup: posted to the window as WM_COMMAND (the
  // window as lParam); 6825 is ignored, the edit menu's (6427) go to the
  // current content view.
  void OnMenuCommand(COV_MainMenu* bar, UINT buttonId, UINT commandId) override;
  virtual void BuildMenuBarPopup(UINT buttonId, COV_Menu* menu);
  // The commands that open one of the window's menus (a console button or
  // its key, e.g. 4000 the playlist menu): the menu shows below the button
  // `source` or at the window's lower left corner, and its choice is posted
  // to the window as WM_COMMAND. False for any other command.
  bool OpenCommandMenu(UINT commandId, HWND source);
  // The window's online (Internet) menu, built once for its life.
  COV_Menu* GetOnlineMenu();
  // The window menu's check marks and removals before it opens: here the
  // "&Immer im Vordergrund" entry (34228) follows the topmost flag.
  virtual void UpdateViewMenu(COV_Menu* menu);
  // Which list entries the Window menu keeps: kViewMenuExplorer while a tab
  // container's current page is the explorer list, kViewMenuPlaylist while
  // one shows the main playlist (the window's GetView of either id).
  enum : int { kViewMenuExplorer = 2, kViewMenuPlaylist = 2048 };
  virtual int GetViewMenuFlags();
  // "&Bearbeiten": the current content view's command operation takes the
  // command chosen from the edit menu it filled.
  virtual void OnEditMenuCommand(UINT commandId);
  void FillEditMenu(COV_Menu* menu);
  // Alt+letter (SC_KEYMENU): the menu bar's menu of that mnemonic; false
  // when no button has it.
  bool OpenMenuBarMenu(LPARAM character);

  // --- closing and GUI restart ------------------------------------------------------
  // The exit command (1469, WM_CLOSE): shut-down of the interface, then the
  // dialog ends with IDOK and the main loop takes over.
  virtual void OnExitCommand();
  void RestartGUI(int mode);
  void ShutdownGui();
  bool IsRestarting() const { return m_nRestarting != 0; }
  bool IsShuttingDown() const { return m_bGuiShutDown; }
  // True once RestartGUI asked the main loop for another GUI mode.
  bool IsRestartRequested() const { return m_bRestartRequested; }

  // --- listeners --------------------------------------------------------------------
  CListenerAccu<IRaradaDoDlg>& MasterDlgListeners() { return m_masterListeners; }
  CListenerAccu<IEngineListener>& EngineListeners() { return m_engineListeners; }

  // --- state ------------------------------------------------------------------------
  COvSplitter& GetMainSplitter() { return m_splitterFrame; }
  CBrowseHistoryList& GetBrowseHistory() { return m_browseHistory; }
  CBrowseHistoryList& GetWorkHistory() { return m_workHistory; }
  const COemOverlay& GetOemOverlay() const { return m_oem; }
  bool IsMaximised() const { return m_bMaximised != 0; }
  bool IsInitialised() const { return m_bInitialised; }
  bool IsShown() const { return m_bShown; }
  // True from the end of OnInitDialog until the window shows: it is layered
  // with alpha 1 meanwhile.
  bool IsStartLayered() const { return m_bStartLayered; }
  int GetShowTicks() const { return m_nStartTicks; }
  BYTE GetMiniMode() const { return m_bMiniMode; }
  // Set while the mini player stands in for the window.
  void SetMiniMode(BYTE on) { m_bMiniMode = on != 0 ? 1 : 0; }
  int GetTopMost() const { return m_nTopMost; }
  // "&Immer im Vordergrund": the flag flips, the window goes above (or
  // below) the topmost windows and is shown and activated.
  void ToggleTopMost();
  // "&Link Windows": the child windows stay linked to the main window.
  void ToggleWindowLink();
  bool IsWindowLinked() const { return m_bWindowLinked != 0; }
  HICON GetBigIcon() const { return m_hBigIcon; }
  // The minimum size of the window ([WINDOWS] "MinDlgSize" of the skin),
  // 0 by 0 until read.
  SIZE GetMinimumSize() const { return m_minSize; }
  // The window as the main controller holds it from the end of
  // OnInitDialog until WM_DESTROY.
  IJorvoMainWindow* GetControllerSeam();
  // The window's keyboard handler (set "Global"); null before InitShortcuts.
  CMainWindowKeyboardHandler* GetMainKeyboardHandler() const { return m_pKeyboard.get(); }
  static UINT GetOpenMessage();
  static UINT GetCloseMessage();
  static UINT GetSyncMessage();

  // --- transport and displays (MainWindowTransport.cpp) ------------------------------
  // Deck 0 or 1; -1 is the player's active deck.
  void StopDeck(int deck);
  void PauseDeck(int deck);
  void PauseCurrentDeck();
  // The "Stop" command: the active deck stops.
  void StopPlayback();
  // The background work may run fully (2) only while nothing plays and no
  // full-screen window covers the main window.
  void UpdateBackgroundActivity();
  bool IsScreenModeOn() const { return m_bScreenMode; }
  // The video monitor shows, or full-screen mode is on.
  bool IsScreenShown() const;
  bool IsFullscreenCovering() const;
  // --- screen view (MainWindowFullscreen.cpp) ----------------------------------------
  // Opens the full-screen window, or closes it in full-screen mode.
  virtual void ToggleFullscreen();
  // Full-screen mode on or off (flag bit 0 clears the mode wanted by command
  // 3225); 0 when refused (the play engine is suspended).
  virtual int SetScreenMode(int on, int flags);
  // Command 3225: the wanted mode flips and is set.
  void ToggleScreenModeCommand();
  // Shows or hides the video: with the video going nowhere or to the
  // full-screen window this switches full-screen mode (message 1364).
  int ShowVideoMonitor(int show, int bringToTop);
  // Shows (made on first use, brought to the top when asked) or hides the
  // video monitor window; the video then goes to the monitor.
  int ShowVideoMonitorWindow(int show, int bringToTop);
  // The monitor object, null until it is first shown.
  CVideoMonitorDlg* GetVideoMonitorWnd() const { return m_pVideoMonitor.get(); }
  bool IsVideoMonitorVisible() const;
  void HideMonitorInFullscreen();
  // The window's one full-screen window object (its window exists only in
  // full-screen mode).
  CFullscreenWnd* GetFullscreenWindow();
  // The command table's video-window commands ("VideomonitorESC", the
  // video monitor toggle) reach this window while it is installed.
  void InstallVideoWindowCommands(bool install);
  // Messages 1363 and 1364.
  bool HandleScreenModeMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  // The title and value texts of a deck's display for a record.
  void ShowTrackInfo(const CFileInfo* file, const CFileInfo* listFile, int deck);
  // Makes the next list (2950 to 2978, in a circle after the active one)
  // that has a view the active list; 2950 when there is none.
  int SelectNextView();

  // --- message routing (MainWindowRouting.cpp) -------------------------------------
  // Keys to the keyboard handler while the window is enabled, the console's
  // transport commands (notification code 0x1800) and the mouse wheel to the
  // window under the mouse, before the dialog machinery sees them.
  BOOL PreTranslateMessage(MSG* msg) override;
  // Stops timer 5 and, for an elapse above 0, starts it again with it.
  void SetHistoryTimer(UINT elapse);
  // The view id under a screen point; 0 when there is none.
  int ViewIdAtPoint(int x, int y);
  // 1 rewind, 2 play, 3 stop, 4 forward; the tab-view layer drives the
  // decks with them.
  virtual void RunTransportCommand(int command) { (void)command; }
  // Mails the selected files of the current files view (1: as attachments
  // of one mail); the tab-view layer knows the current view.
  virtual void MailSelection(int flag) { (void)flag; }
  // --- skin services ------------------------------------------------------------
  // Loads menu resource `value` (-1 taken as 0) into `menu` and styles it
  // from `section` of the skin's "Surface.ini".
  void ApplyMenuSkin(const wchar_t* section, COV_Menu* menu, int value);
  // The menu font of `section`: the skin's font with its "Font_Name" face.
  void GetMenuFont(const wchar_t* section, LOGFONTW& font);
  // The application's skin path (the standard skin without a sub-folder).
  OvOSAL::OvString GetDefaultSkinFolder() const;
  // Texts of the window's controls for the tooltips: none.
  virtual OvOSAL::OvString GetControlText(int id) { (void)id; return OvOSAL::OvString(); }

  // --- the dialog designer's callbacks for entries of the main dialog -------------
  // The background-activity indicator and the (never made) database-scan
  // indicator; names are compared exactly. The layers above answer their own
  // entries first and fall back to these.
  virtual CWnd* GetNamedControl(const std::wstring& name);
  virtual bool CreateNamedControl(const std::wstring& name, const std::wstring& templateName, const RECT& rect,
                                  BYTE flags, COVIniFileReader* templates, HWND* hwnd, int* id);
  virtual void ReleaseNamedControl(const std::wstring& name);
  // The indicator the program's background activities show in.
  CActivityCtrl* GetActivityCtrl() override { return m_pBackgroundActivity; }

  // A command chosen in a content view's menu: 1 when the window ran it
  // (or swallowed it), 0 to leave it to the view.
  int OnContentViewMenuCommand(UINT id);
  // The main window's sliders as control changes (code is not used).
  void OnControlNotify(int code, int position, int controlId);
  // Message 1401: a status text of the kind and target in `flags`.
  void OnShowText(WPARAM flags, LPARAM value);
  // Message 36901: a link clicked in the skinned tooltip.
  void OnTooltipLink(WPARAM kind, LPARAM text);
  // The cooperating windows announced through "CmOpenMessage".
  static int GetCooperatingWindowCount();
  static HWND GetCooperatingWindow(int index);
  // Announces a changed file to the main window, from any thread: posted
  // (or sent, which waits until the window handled it). Nothing happens
  // while there is no main window.
  static void PostFileChange(const wchar_t* oldPath, const wchar_t* newPath, DWORD flags);
  static void SendFileChange(const wchar_t* oldPath, const wchar_t* newPath, DWORD flags);
  // The handler of message 1366: the library follows the change, the
  // program's lists hear of it; the notice is deleted here.
  virtual void OnFileChanged(WPARAM wParam, CFileChangeNotice* notice);
  // A notice with kFileChangeWriteFailed: the message box naming the file
  // that kept its old tags; the notice is deleted here.
  void OnFailedTagWrite(CFileChangeNotice* notice);
  // --- the similarity playlist generator (MainWindowPlaylistGenerator.cpp) ----------
  // Runs the installed generator (with `ask` through its dialog) from the
  // list or the record; a list of at least one file goes to
  // OnPlaylistGenerated. Nothing is played. False when nothing was made,
  // also while no generator is installed.
  bool GeneratePlaylist(bool ask, CFileInfo* source, const CFileInfoArray* sourceList);
  // The same from the current files view's first selected record; that
  // record with one reference for the caller, null without one.
  CFileInfo* GeneratePlaylistFromView(bool ask);
  // Message 1411: with kind -1 a posted record (one reference, the
  // window's) seeds a list from the stored settings, without the dialog.
  void OnPlaylistFromSeed(WPARAM seed, LPARAM kind);
  // A generated list and its settings; nothing here, the tab-view layer
  // saves it as a playlist file.
  virtual void OnPlaylistGenerated(CFileInfoArray& files, const IGeneratedPlaylistParameters& parameters) {
    (void)files, (void)parameters;
  }
  // The content view of the page the window shows; null when there is none.
  virtual CContentView* GetCurrentContentView() { return nullptr; }

  // --- drives, media and portable players (MainWindowDevices.cpp) -----------------
  enum : UINT { kMsgDriveChange = 1278, kMsgMediumChange = 1280, kMsgPortableDevice = 1281, kMsgAutoPlay = 1380 };
  CListenerAccu<IListenerDevice>& DeviceListeners();
  CListenerAccu<IListenerAudioCD>& AudioCDListeners();
  CListenerAccu<IListenerPortable>& PortableListeners();
  // Message 1278: (drive, kind 1 arrived / 0 gone / 2 configuration changed).
  LRESULT OnDriveChange(WPARAM drive, LPARAM kind);
  // Message 1280, also the drive change's handling of a medium. One at a
  // time: a change that comes while another is handled (from a dialog's
  // loop) waits and is handled, in order, when that one ended.
  LRESULT OnMediumChange(WPARAM drive, LPARAM kind);
  // Message 1281: a new[] device identifier (freed here), 1 arrival, 0 removal.
  LRESULT OnPortableDevice(WPARAM deviceId, LPARAM kind);
  // Message 1380, sent: (AutoPlay content flags, path) or (device
  // identifier, "DeviceArrival"/"DeviceRemoval"); always E_FAIL.
  LRESULT OnAutoPlay(WPARAM first, LPARAM second);
  // Tells the portable listeners (drive, empty identifier, removed); 1.
  int NotifyPortableListeners(int drive, int removed);
  // The window's registration for portable-device interface broadcasts,
  // through "RegisterDeviceNotificationA" of "User32.dll" found by name
  // (nothing without it); the exit command unregisters. The handle is the
  // process's; null while there is none.
  void RegisterDeviceInterfaceNotification();
  static void UnregisterDeviceInterfaceNotification();
  static void* GetDeviceInterfaceNotification();

  // Whether a command text of another instance runs now (message 1283).
  static bool IsRunningOtherInstanceCommand();

  // --- window services (MainWindowServices.cpp) --------------------------------------
  // The progress dialogs shown over the window. CreateProgressDlg makes the
  // dialog object in `dialog` when it is empty and, unless it has a window,
  // the window from `templateId` for `owner` (the main window when null),
  // centred over the main window (CenterRectOverWindow); its Cancel button
  // shows only with `cancel`; `title` becomes its caption. The window is
  // shown; 1 when a window was made, else 0.
  int CreateProgressDlg(CProgressMessageDlg*& dialog, const wchar_t* title, UINT templateId, bool cancel,
                        CWnd* owner = nullptr);
  // The window's own progress dialog without a title, its first text the
  // string `textId` (none for 0); ShowProgressDlgIn the same for a dialog the
  // caller holds; ShowProgressDlgEx the own one with a title. True when the
  // dialog has a window afterwards.
  bool ShowProgressDlg(UINT templateId, UINT textId, bool cancel);
  bool ShowProgressDlgIn(CProgressMessageDlg*& dialog, UINT templateId, UINT textId, bool cancel,
                         CWnd* owner = nullptr);
  bool ShowProgressDlgEx(const wchar_t* title, UINT templateId, bool cancel);
  // Destroys the window (when there is one) and the object, and clears the
  // variable; CloseProgressDlg does it for the window's own dialog.
  void DestroyProgressDlg(CProgressMessageDlg*& dialog);
  void CloseProgressDlg();
  // The own dialog processes its pending messages; its cancel state (false
  // without a window).
  bool PumpProgressDlg();
  // The own dialog's bar: the single bar of the templates that have one,
  // else the total bar. Nothing without a dialog.
  void SetProgressDlgPos(int percent);
  CProgressMessageDlg* GetProgressDlg() const { return m_pProgressDlg; }

  // The taskbar button's progress. The desktop of this program has no
  // taskbar list, so until one is installed (SetTaskbarProgressList) these
  // answer false and show nothing; the window still keeps the state and
  // value the Windows shell would be given.
  class ITaskbarProgressList {
   public:
    virtual ~ITaskbarProgressList() = default;
    virtual bool SetProgressState(HWND window, int state) = 0;
    virtual bool SetProgressValue(HWND window, ULONGLONG completed, ULONGLONG total) = 0;
  };
  // Process-wide, not owned; the window takes it up when the taskbar tells
  // it its button was made (OnTaskbarButtonCreated).
  static void SetTaskbarProgressList(ITaskbarProgressList* list);
  void OnTaskbarButtonCreated();
  // `percent` is limited to 100; state 0 is none, 1 indeterminate (no
  // value), others the shell's states. A value already shown is not sent
  // again.
  bool SetTaskbarProgress(int percent, int state);
  bool SetTaskbarProgressState(int state);
  void ClearTaskbarProgress();
  int GetTaskbarProgressState() const { return m_nTaskbarState; }
  int GetTaskbarProgressValue() const { return m_nTaskbarValue; }

  // The rectangle (screen coordinates) keeps its size and is centred over
  // the window; one that would end below a maximised window's height is
  // moved up to end there.
  void CenterRectOverWindow(RECT& rect);
  // Enables or disables the video monitor, the window and every child
  // window of it.
  void EnableMainWindow(bool enable);
  // Posts BM_SETCHECK to the control when its check state differs.
  void SetButtonCheck(int controlId, int state);
  // The play engine's start flag is cleared while no deck plays.
  void ClearStartFlagIfIdle();

  // Values of the skin's "Surface.ini": of `skinFolder` (the window's skin
  // folder when null), with `useFallback` also of the standard skin's.
  // GetSkinString copies at most `size` characters (with the end) of the
  // value, or of `defaultValue` when none is found, and answers whether one
  // was. GetSkinIntValues reads numbers separated by "," into the four ints
  // (an empty value gives four zeros; none found gives 0, 0, 1, 1 and
  // false). GetSkinPoints makes (commas + 1) / 2 points of "x,y,..." in a new
  // array `points` owns (the one before is freed; null without a value) and
  // answers their number.
  bool GetSkinString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue, wchar_t* buffer,
                     int size, const wchar_t* skinFolder = nullptr, bool useFallback = false);
  bool GetSkinIntValues(const wchar_t* section, const wchar_t* key, int (&record)[4],
                        const wchar_t* skinFolder = nullptr, bool useFallback = false);
  int GetSkinPoints(const wchar_t* section, const wchar_t* key, std::unique_ptr<POINT[]>& points,
                    const wchar_t* skinFolder = nullptr);

  // The window's view of the main controller's active list id; null when
  // it shows none.
  CWnd* GetActiveView();
  // The display text of an entry of the browse history (the places the
  // pages showed, back and forward); empty for an index outside it.
  OvOSAL::OvString GetBrowseHistoryEntry(int index) const;
  // Only for the explorer list (2950): the file's folder goes into the work
  // history ("Verlauf", 40 places, kept under "WorkHistory"); when it was
  // taken, the desktop tree (2957) shows it. True when it was taken.
  bool AddToWorkHistory(const CFileInfo& file, int viewId);
  // The explorer list (2950) shows a folder (a browse item of the explorer
  // page, or a folder path): the list is opened when missing, the folder it
  // left becomes the explorer's start folder, the place goes into the
  // browse history. Null without an explorer list or when the folder
  // cannot be shown; with a null item the list shows its place again.
  CWnd* BrowseExplorerTo(CBrowseFileInfo* item);
  CWnd* BrowseExplorerTo(const wchar_t* folder);
  // The explorer shows the file's folder with the file selected and in
  // view; false when it cannot.
  bool ShowFileInExplorer(const CFileInfo& file);
  // Opens a web address in the user's browser, maximised, after encoding
  // it. Only http and https addresses are handed to the desktop; any other
  // scheme (file, javascript, a program) is refused and nothing starts.
  static bool OpenUrlInBrowser(const wchar_t* address);
  // Flags of CopyToExplorerFolder.
  enum : DWORD { kCopyToFolderMove = 1 };
  // The selection of the list `sourceId` goes into the explorer's folder:
  // for `targetId` 2957 the folder of the desktop tree's first selected
  // entry, else the explorer list's current folder; copied, or moved with
  // kCopyToFolderMove (a name that is taken in the folder is the transfer's
  // to settle). Message 62120 without the target list or a folder. The
  // explorer list shows its folder again afterwards. False when nothing was
  // handed over.
  bool CopyToExplorerFolder(int sourceId, int targetId, DWORD flags);
  // The program's message box with a string resource, or with a text and
  // the id of its question (0: none); the window's services tell the user
  // and ask through it.
  int ShowServiceMessage(UINT textId, UINT type);
  virtual int ShowServiceText(const wchar_t* text, UINT type, UINT questionId);
  // The hint that a task needs something first: 0 an audio file of the
  // library, 1 titles, 2 files or folders of the explorer, 3 a playlist, 4
  // a list of titles; with `repeatNote` the line that the assistant can be
  // run again follows. Nothing for other kinds.
  void ShowTaskHint(int kind, bool repeatNote);
  // How many of `count` files a view shows: up to 500 all; above, when the
  // memory allows fewer (4 x `sizeFactor`, at most a tenth of the physical
  // and the free virtual memory in 30568-byte files, 100 to 5000, in whole
  // hundreds), question 62309 decides (no: all). All when the user switched
  // that question off.
  int LimitViewSize(int count, float sizeFactor);
  // The limit's memory figures; the machine's (GlobalMemoryStatusEx) here.
  virtual void GetMemoryFigures(ULONGLONG& physical, ULONGLONG& freeVirtual);

 protected:
  // Every message goes to the remote control's manager first, which hands
  // the media keys (WM_APPCOMMAND) to its consumers; none counts as handled.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The window's own dialog commands (options, about box, tip of the day,
  // system monitor) before the message map.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnTimer(UINT_PTR id);
  // A close that comes while a modal dialog runs above the window (a window
  // manager's close button, which the disabled window cannot refuse) closes
  // that dialog as its close button does and waits: the window closes once
  // it is enabled again, in its own loop.
  afx_msg void OnClose();
  afx_msg void OnEnable(BOOL enable);
  // Virtual, so that each layer adds its own part and then calls its base.
  afx_msg virtual void OnDestroy();
  afx_msg virtual void OnSize(UINT type, int cx, int cy);
  afx_msg void OnMove(int x, int y);
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* info);
  // Device broadcasts go to the drive manager, which answers with its own
  // drive messages (MainWindowDevices.cpp).
  afx_msg BOOL OnDeviceChange(UINT nEventType, DWORD_PTR dwData);
  afx_msg void OnCmdExit();
  DECLARE_MESSAGE_MAP()

  // Timer 5: the explorer shows the browse history's current entry or its
  // start folder; nothing while there is no explorer list.
  virtual void OnHistoryTimer() {}
  // The program-defined and registered messages of other threads, windows
  // and programs; false for every other message.
  bool HandleRoutedMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  // Timer 2's foreground step: the play engine hears whether the program is
  // in front; the video arrangement's file is watched meanwhile.
  void CheckForeground();
  void OnIpcTimer();
  // The cooperating windows' table starts empty with every new main window.
  static void ClearCooperatingWindows();
  void LoadWindowState() override;
  void SaveWindowState() override;
  // The video monitor's position, after the dialog's own.
  void LoadChildWindowPositions();
  void SaveChildWindowPositions();

  // Shut-down: a full-screen window that will not close keeps the mode on.
  void CloseFullscreenAtShutdown();
  // Reads the skin's [About] OEM overlay (step "Init skin").
  void ReadOemOverlay();
  // The window region and the like after a size change.
  virtual void OnLayoutChanged() {}
  // Hands the stage text to the application's splash and start-up log.
  void ReportStage(const wchar_t* text);

  UINT m_nTemplateId;
  // The main splitter; its layout is kept in the per-user program ini
  // under "MainSplitter".
  CMainSplitterFrame m_splitterFrame{L"MAINSPLITTERFRAME"};

 private:
  void OnShowTick();

  CListenerAccu<IRaradaDoDlg> m_masterListeners;
  CListenerAccu<IEngineListener> m_engineListeners;
  CBrowseHistoryList m_browseHistory;
  CBrowseHistoryList m_workHistory;
  CWindowPosAndState m_videoMonitorPos;
  COemOverlay m_oem;
  HFONT m_hOemFont = nullptr;
  HICON m_hBigIcon = nullptr;
  HCURSOR m_hDragCursor = nullptr;
  UINT_PTR m_nTimers[3] = {0, 0, 0};
  int m_nStartTicks = 0;
  UINT_PTR m_nHistoryTimer = 0;
  bool m_bScreenMode = false;
  bool m_bScreenModeWanted = false;
  std::unique_ptr<CFullscreenWnd> m_pFullscreen;
  std::unique_ptr<CVideoMonitorDlg> m_pVideoMonitor;
  std::unique_ptr<CVideoWindowCommands> m_pVideoCommands;
  int m_bWindowLinked = 0;
  int m_nLastExplorerItem = -1;
  int m_nRestarting = 0;
  int m_bFirstVisible = 0;
  BYTE m_bMiniMode = 0;
  int m_nTopMost = 0;
  int m_bMaximised = 0;
  bool m_bInitialised = false;
  bool m_bShown = false;
  bool m_bGuiShutDown = false;
  bool m_bCloseHeld = false;
  bool m_bRestartRequested = false;
  bool m_bStartLayered = false;
  SIZE m_minSize = {0, 0};
  // Makes the indicator's window from the skin file; deletes the indicator
  // when that fails.
  bool InitActivityIndicator(CActivityCtrl*& indicator, UINT id, const wchar_t* iniFile, const RECT& rect);
  void DeleteActivityIndicator(CActivityCtrl*& indicator);

  CActivityCtrl* m_pBackgroundActivity = nullptr;
  CActivityCtrl* m_pDBScanActivity = nullptr;

  // The news-feed button of the layout entry "IDD_NEWS_FEED" (owned).
  bool CreateNewsFeed(const RECT& rect, HWND* hwnd, int* id);
  void ReleaseNewsFeed();
  CJorvoNewsFeedDlg* m_pNewsFeed = nullptr;
  bool m_bNewsFeedActivated = false;

 public:
  CJorvoNewsFeedDlg* GetNewsFeed() const { return m_pNewsFeed; }
  // Once per process, after the news feed's view delay: one more update of
  // the feed.
  void ActivateNewsFeedOnce();
  // WM_CLOSE: the messages the feed keeps for the program's end.
  void ShowNewsFeedClosingMessages();

 private:
  // The explorer lists read the work history's places while this window
  // is there.
  void ConnectWorkHistory(bool on);
  CProgressMessageDlg* m_pProgressDlg = nullptr;
  ITaskbarProgressList* m_pTaskbarList = nullptr;
  int m_nTaskbarState = 0;
  int m_nTaskbarValue = 0;
  std::unique_ptr<CMainWindowLink> m_pControllerLink;
  std::unique_ptr<CMainWindowKeyboardHandler> m_pKeyboard;
  // Set when this window made the remote control's manager; it ends it
  // with its keyboard handler.
  bool m_bOwnsRemoteControl = false;
};

// Copies the process-wide default dialog-style record (nine words, set when
// the first main window is made) into `record`; nothing for null.
void CopyDefaultDialogStyle(DWORD* record);
// Rewrite the text of the item with command `id` in `menu`: "%s (ID3)";
// the text as a format filled with the program's name; filled with the
// singular playlist term, its first letter upper case.
void SetMenuItemID3Text(UINT id, COV_Menu* menu);
void FormatMenuItemProgramName(UINT id, COV_Menu* menu);
void FormatMenuItemPlaylistTerm(UINT id, COV_Menu* menu);
// The background of the main window's faders: two bars at the ends and a
// zig-zag between them; false when there is nothing between the bars.
bool DrawFaderBackground(HDC dc, const RECT& rect);

// Connects (or disconnects) the tag writer's and the list items' file
// notices to the main window.
void ConnectFileChangeNotices(bool on);
// What the program lets the similarity analysis forget of a file that went
// away (its library record is still there when it is called); empty by
// default.
std::function<void(const wchar_t* path)>& RemovedFileAnalysisHook();

// Holds the application's main-window lock for one use of the main window
// from any thread; the pointer is null when there is no main window.
class CMainDlgAccess {
 public:
  CMainDlgAccess();
  ~CMainDlgAccess();
  CMainDlgAccess(const CMainDlgAccess&) = delete;
  CMainDlgAccess& operator=(const CMainDlgAccess&) = delete;
  CRaradaDoDlg* Get() const { return m_pDlg; }

 private:
  CRITICAL_SECTION* m_pLock = nullptr;
  CRaradaDoDlg* m_pDlg = nullptr;
};
