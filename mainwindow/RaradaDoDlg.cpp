#include "mainwindow/RaradaDoDlg.h"

#include <cwchar>
#include <cwctype>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "maintenance/DatabaseHandler.h"
#include "maintenance/FileSearch.h"
#include "app/FeatureDefinition.h"
#include "app/FirstStart.h"
#include "app/InitialContent.h"
#include "app/Raradado.h"
#include "app/RemoteControlManager.h"
#include "app/SleepTimer.h"
#include "appgui/GuidedTourRefresh.h"
#include "appgui/MainMenu.h"
#include "appgui/OvAPCManagerGUIThread.h"
#include "appgui/ProgressDlg.h"
#include "appgui/SkinImages.h"
#include "config/CRMCounter.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "config/RegistrySettings.h"
#include "foundation/ThreadPool.h"
#include "mainwindow/BlobManager.h"
#include "mainwindow/FullscreenWnd.h"
#include "mainwindow/JorvoMain.h"
#include "mainwindow/MainWindowCommands.h"
#include "mainwindow/MainWindowLink.h"
#include "mainwindow/MainWindowWebradio.h"
#include "mainwindow/ShortcutsMainWindow.h"
#include "mainwindow/detail/MainWindowResources.h"
#include "mainwindow/detail/VideoWindowCommands.h"
#include "platform/mfc/Exceptions.h"
#include "platform/win32/gdi/Icons.h"
#include "platform/win32/gdi/Layered.h"
#include "platform/win32/process/Modules.h"
#include "skin/controls/Menu.h"
#include "platform/win32/user/Messages.h"
#include "platform/win32/user/Window.h"
#include "scanning/DelayedInit.h"
#include "tagtools/dialogs/TagsSearchXchgDlg.h"
#include "video/VideoMonitorDlg.h"
#include "video/VideoEngine.h"
#include "views/ContentView.h"

namespace {

DWORD g_defaultDialogStyle[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
std::atomic<HWND> g_mainWindowHandle{nullptr};
UINT g_openMessage = 0, g_closeMessage = 0, g_syncMessage = 0;

// The usage counters of the interface statistics, one object per name for
// the whole process.
std::mutex& CounterLock() {
  static std::mutex lock;
  return lock;
}
std::map<std::wstring, std::unique_ptr<OvCRM::CJorvoCrmInt>>& Counters() {
  static std::map<std::wstring, std::unique_ptr<OvCRM::CJorvoCrmInt>> counters;
  return counters;
}

// The main window waits this long for the video engine's start-up.
constexpr DWORD kVideoStartupWaitMs = 20000;

// The recent effect settings ("Recent.afx") go through the main
// controller's effect settings files. The recent song is not this host's
// part: it answers that no player holds content and starts nothing.
class CRecentEffectsHost final : public IRecentContentHost {
 public:
  bool GetPlayerContent(int, std::wstring&, LONGLONG&) override { return false; }
  void HandleCommandLine(const wchar_t*) override {}
  bool PlayFile(int, const wchar_t*, LONGLONG) override { return false; }
  bool LoadAudioFxFile(const wchar_t* path) override {
    return CJorvoMain::IsCreated() && CJorvoMain::GetInstance()->LoadEffectSettings(path, true);
  }
  bool SaveAudioFxFile(const wchar_t* path) override {
    return CJorvoMain::IsCreated() && CJorvoMain::GetInstance()->SaveEffectSettings(path);
  }
};

OvCRM::CJorvoCrmInt& Counter(const wchar_t* name) {
  std::lock_guard<std::mutex> guard(CounterLock());
  auto& slot = Counters()[name];
  if (!slot) slot = std::make_unique<OvCRM::CJorvoCrmInt>(CRM::GUI, name, L"none", CRM::eVersion0, true, false);
  return *slot;
}

COVIniFile UserProgramIni() {
  OvConfigurationManager* config = OvConfigurationManager::GetInstance();
  return config != nullptr ? config->OpenUserProgramIni() : COVIniFile();
}

// Set once the first start's screens were asked for in this process.
bool g_firstStartPlayed = false;

CRaradaDoApp* App() { return CRaradaDoApp::Get(); }

bool EqualsNoCase(const OvOSAL::OvString& text, const wchar_t* other) {
  const wchar_t* a = static_cast<const wchar_t*>(text);
  for (; *a != 0 && *other != 0; ++a, ++other)
    if (std::towlower(*a) != std::towlower(*other)) return false;
  return *a == 0 && *other == 0;
}

}  // namespace

COLORREF ParseOemColor(const wchar_t* text) {
  int parts[3] = {0, 0, 0};
  const wchar_t* p = text != nullptr ? text : L"";
  for (int i = 0; i < 3 && *p != 0; ++i) {
    wchar_t* end = nullptr;
    const long value = std::wcstol(p, &end, 10);
    if (end == p) break;
    parts[i] = static_cast<int>(value) & 0xFF;
    p = end;
    while (*p == L' ') ++p;
    if (*p != L',') break;
    ++p;
  }
  return RGB(parts[0], parts[1], parts[2]);
}

const wchar_t* StartupTimeCounterName(DWORD seconds) {
  if (seconds <= 5) return L"StartUpTime05";
  if (seconds <= 10) return L"StartUpTime10";
  if (seconds <= 15) return L"StartUpTime15";
  if (seconds <= 20) return L"StartUpTime20";
  if (seconds <= 25) return L"StartUpTime25";
  if (seconds <= 30) return L"StartUpTime30";
  return L"StartUpTimeInfinite";
}

void CountGuiUsage(const wchar_t* name) { ++Counter(name); }
int GetGuiUsageCount(const wchar_t* name) { return Counter(name).GetValue(); }

const DWORD* GetDefaultDialogStyleRecord() { return g_defaultDialogStyle; }

HWND GetMainWindowHandle() { return g_mainWindowHandle.load(); }

UINT CRaradaDoDlg::GetOpenMessage() { return g_openMessage; }
UINT CRaradaDoDlg::GetCloseMessage() { return g_closeMessage; }
UINT CRaradaDoDlg::GetSyncMessage() { return g_syncMessage; }

BEGIN_MESSAGE_MAP(CRaradaDoDlg, COVJorvoDialog)
  ON_WM_TIMER()
  ON_WM_CLOSE()
  ON_WM_ENABLE()
  ON_WM_DESTROY()
  ON_WM_SIZE()
  ON_WM_MOVE()
  ON_WM_GETMINMAXINFO()
  ON_WM_DEVICECHANGE()
  ON_COMMAND(kCmdExit, OnCmdExit)
END_MESSAGE_MAP()

CRaradaDoDlg::CRaradaDoDlg(UINT templateId, CWnd* parent)
    : COVJorvoDialog(templateId, parent), m_nTemplateId(templateId) {
  mainwindow_detail::RegisterMainWindowResources();
  m_workHistory.SetMaxCount(40);
  m_browseHistory.SetMaxCount(20);
  static const DWORD kStyle[9] = {0x10011, 2, 2, 2, 2, 6, 6, 0x404040, 2};
  for (int i = 0; i < 9; ++i) g_defaultDialogStyle[i] = kStyle[i];
  HMODULE module = ::GetModuleHandleW(nullptr);
  m_hBigIcon = ::LoadIconW(module, MAKEINTRESOURCEW(kIdIcon));
  m_hDragCursor = ::LoadCursorW(module, MAKEINTRESOURCEW(kIdDragCursor));
  if (m_hBigIcon == nullptr || m_hDragCursor == nullptr) AfxThrowResourceException();
  CountGuiUsage(IsDestinationNaviShown() ? L"Playlist_Open" : L"Playlist_Close");
  EnableSaveWindowState(true, true);
}

CRaradaDoDlg::~CRaradaDoDlg() {
  // A window that never got WM_DESTROY still lets go of the controller.
  m_pControllerLink.reset();
  m_pKeyboard.reset();
  if (m_bOwnsRemoteControl) CRemoteControlManager::DestroyInstance();
  InstallVideoWindowCommands(false);
  DeleteActivityIndicator(m_pBackgroundActivity);
  DeleteActivityIndicator(m_pDBScanActivity);
  ReleaseNewsFeed();
  if (m_hOemFont != nullptr) ::DeleteObject(m_hOemFont);
  m_browseHistory.ReleaseAll();
  m_workHistory.ReleaseAll();
  // The last library search is kept for the next start.
  if (GetLastLibrarySearch() != nullptr) {
    COVIniFile ini = UserProgramIni();
    if (SaveLastLibrarySearch(ini)) ini.Save();
  }
}

CRaradaDoDlg* CRaradaDoDlg::GetMainDlg() {
  CRaradaDoApp* app = App();
  return app != nullptr ? dynamic_cast<CRaradaDoDlg*>(app->GetMainDialog()) : nullptr;
}

void CRaradaDoDlg::ReportStage(const wchar_t* text) {
  if (CRaradaDoApp* app = App()) app->SetSplashText(text);
}

void CRaradaDoDlg::MapLayoutControls() {}

void CRaradaDoDlg::GetWindowStateKeys(OvOSAL::OvString& section, OvOSAL::OvString& key) const {
  section = L"Windows";
  key = L"MainDialog";
}

OvOSAL::OvString CRaradaDoDlg::GetSkinFolder() const {
  OvOSAL::OvString sub;
  GetSkinSubfolder(sub);
  return GetSkinSubPath(static_cast<const wchar_t*>(sub));
}

BOOL CRaradaDoDlg::OnInitDialog() {
  ReportStage(L"Load graphical user interface");
  COVJorvoDialog::OnInitDialog();

  ReportStage(L"Show program");
  if (CRaradaDoApp* app = App())
    if (CSkinImageListMgr* images = CSkinImageListMgr::GetInstance())
      images->SetSkinFolder(app->GetCurrentSkinFolder().c_str());
  g_mainWindowHandle.store(GetSafeHwnd());
  m_workHistory.Load(L"WorkHistory");
  m_workHistory.SetMaxCount(40);
  m_browseHistory.SetMaxCount(20);
  ConnectWorkHistory(true);

  ReportStage(L"Show graphical user interface");
  if (m_hBigIcon != nullptr) SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hBigIcon));
  SendMessage(WM_SETICON, ICON_SMALL, 0);

  ReportStage(L"Update GUI");
  SetWindowTitle();
  UpdatePlaylistInfo();
  OnActiveDeckChanged(GetActiveSetupIndex());

  m_bInitialised = true;
  ClearCooperatingWindows();
  if (g_openMessage == 0) {
    g_openMessage = ::RegisterWindowMessageW(L"CmOpenMessage");
    g_closeMessage = ::RegisterWindowMessageW(L"CmCloseMessage");
    g_syncMessage = ::RegisterWindowMessageW(L"CmSyncMessage");
  }
  // Posted, not sent: a window of another thread that does not pump must
  // not hold up the start of the interface.
  ::PostMessageW(HWND_BROADCAST, g_openMessage, 0, reinterpret_cast<LPARAM>(GetSafeHwnd()));

  ReportStage(L"Initiate shortcuts");
  InitShortcuts();

  ReportStage(L"Register device notification");
  RegisterDeviceInterfaceNotification();

  ReportStage(L"Init lists");
  EnableHelp(true);
  // The GUI thread's call manager runs its calls through a window of this
  // thread; the main window is its reference window from now on.
  if (COvAPCManagerGUIThread* calls = COvAPCManagerGUIThread::Instance()) {
    if (calls->GetMessageWindowHandle() == nullptr) calls->CreateMessageWindow();
    calls->SetReferenceWindow(this);
  }
  {
    CListenerAccu<IRaradaDoDlg>::CGuardedWalk walk(m_masterListeners);
    for (IRaradaDoDlg* listener : walk) listener->OnMasterDlgInitialized(this);
  }
  // From here the main controller reaches the views and displays through
  // this window.
  if (!m_pControllerLink) m_pControllerLink = std::make_unique<CMainWindowLink>(*this);
  m_pControllerLink->Connect();
  // The effect settings of the last run, once the controller can show its
  // message about a file it cannot read or apply.
  ReportStage(L"Load audio effects");
  if (static_cast<int>(LoadRecentAudioFxSetting()) != 0) {
    CRecentEffectsHost recent;
    LoadRecentAudioFx(recent);
  }
  // The video engine builds its catalogue and first visual once per run.
  ReportStage(L"Load video output devices");
  FinishVideoEngineStartup(kVideoStartupWaitMs);
  ConnectFileChangeNotices(true);
  m_pControllerLink->InstallProgress();
  m_nStartTicks = 0;
  m_nTimers[2] = SetTimer(kTimerShow, 10, nullptr);

  ReportStage(L"Init skin");
  ReadOemOverlay();

  ReportStage(L"Init GUI elements");
  // Nearly invisible until timer 7 shows the finished window.
  if (LayeredWindowsAvailable()) {
    ModifyStyleEx(0, WS_EX_LAYERED);
    ::SetLayeredWindowAttributes(GetSafeHwnd(), 0, 1, LWA_ALPHA);
    m_bStartLayered = true;
  }
  return FALSE;
}

void CRaradaDoDlg::ReadOemOverlay() {
  const OvOSAL::OvString folder = GetSkinFolder();
  COVIniFile surface((std::wstring(static_cast<const wchar_t*>(folder)) + L"Surface.ini").c_str());
  m_oem = COemOverlay();
  if (!surface.IsLoaded() || surface.GetInt(L"About", L"OEMText", 0) != 1) return;
  m_oem.text = CFeatureDefinition::GetInstance()->GetFeatureString(40);
  if (m_oem.text.IsEmpty()) return;
  m_oem.x = surface.GetInt(L"About", L"OEMx", 0);
  m_oem.y = surface.GetInt(L"About", L"OEMy", 0);
  LOGFONTW font{};
  font.lfHeight = -12;
  std::wcscpy(font.lfFaceName, L"Arial");
  surface.GetLogFont(L"About", L"OEMFont", &font, nullptr);
  if (font.lfCharSet == 0) font.lfCharSet = DEFAULT_CHARSET;
  m_hOemFont = ::CreateFontIndirectW(&font);
  if (m_hOemFont == nullptr) return;
  m_oem.fontCreated = true;
  m_oem.boundRight = EqualsNoCase(surface.GetString(L"About", L"OEMBoundx", L"right"), L"right");
  m_oem.boundTop =
      EqualsNoCase(surface.GetString(L"About", L"OEMBoundy", L"top"), L"top");
  m_oem.color = ParseOemColor(static_cast<const wchar_t*>(surface.GetString(L"About", L"OEMColor", L"0,0,0")));
  m_oem.colorSet = true;
}

void CRaradaDoDlg::OnTimer(UINT_PTR id) {
  switch (id) {
    case kTimerShow:
      if (++m_nStartTicks >= static_cast<int>(kShowTicks)) OnShowTick();
      return;
    case kTimerFast:
      OnFastTimer();
      return;
    case kTimerSecond:
      // A held close: a dialog opened from the one it closed (a question,
      // the dialog under a closed chooser) closes as well.
      if (m_bCloseHeld && !IsWindowEnabled())
        if (CRaradaDoApp* app = App()) app->CloseDialogsForEnd();
      CheckForeground();
      if (!m_bFirstVisible && IsWindowVisible()) {
        m_bFirstVisible = 1;
        if (CRaradaDoApp* app = App()) {
          const DWORD seconds = (::GetTickCount() - app->GetStartTime()) / 1000;
          CountGuiUsage(StartupTimeCounterName(seconds));
        }
        RunStartupActions();
      }
      // A sleep timer whose time has come runs its action.
      RunSleepTimerIfDue();
      return;
    case kTimerHistory:
      KillTimer(kTimerHistory);
      m_nHistoryTimer = 0;
      OnHistoryTimer();
      return;
    case kTimerIpc:
      OnIpcTimer();
      return;
    default:
      COVJorvoDialog::OnTimer(id);
  }
}

void CRaradaDoDlg::OnShowTick() {
  ReportStage(L"Show Dialog");
  KillTimer(kTimerShow);
  m_nTimers[2] = 0;
  if (m_bStartLayered) {
    ::SetLayeredWindowAttributes(GetSafeHwnd(), 0, 255, LWA_ALPHA);
    ModifyStyleEx(WS_EX_LAYERED, 0);
    m_bStartLayered = false;
  }
  if (!IsWindowVisible()) ShowWindow(SW_SHOW);
  m_bShown = true;
  if (CRaradaDoApp* app = App()) app->CloseSplash();
  OnInterfaceShown();
  m_nTimers[0] = SetTimer(kTimerFast, 50, nullptr);
  m_nTimers[1] = SetTimer(kTimerSecond, 1000, nullptr);
}

void CRaradaDoDlg::RunStartupActions() {
  CRaradaDoApp* app = App();
  if (app == nullptr) return;
  const DWORD flags = app->GetCommandLineFlags();
  // Flags at or above 0x10000000 carry the handled mark of an earlier window.
  if ((flags & CMDL_MEDIASCAN) && flags < 0x10000000) ShowImportDialog();
  if (flags & CMDL_EXP) {
    const std::wstring& path = app->GetPathArgument();
    const size_t at = path.find(L":\\");
    PostMessage(WM_COMMAND, kCmdExploreDrive, 0);
    if (at == 1 && std::iswalpha(path[0])) ExploreDrive(path[0]);
  }
  // The start actions count as done: the top four bits of the start flags.
  app->MarkCommandLineHandled();
  // The first window asks itself for the first start's screens, else for
  // the tip of the day.
  if (app->RequestStartScreens(GetSafeHwnd()) == static_cast<int>(kFirstStartWizard)) g_firstStartPlayed = true;
  // The guided tour comes back as it was left, unless the first start's
  // screens run (they switch it on after the music folder was chosen).
  if (!g_firstStartPlayed) CBlobManager::GetInstance()->StartTourIfEnabled();
}

void CRaradaDoDlg::OnInterfaceShown() {
  // The tour's markers find the windows where the shown layout put them.
  RefreshGuidedTourBubbles(1);
  if (m_pKeyboard) m_pKeyboard->LoadShortcuts(L"Global");
  // The start-up work that must not delay the window: the library and the
  // watch folders' walks, at idle priority a few seconds from now.
  CDelayedInitialization::Start();
  // What other instances sent while there was no window to take it.
  if (CRaradaDoApp* app = App())
    if (app->HasPendingIpcMessages()) SetTimer(kTimerIpc, 500, nullptr);
}

void CRaradaDoDlg::InitShortcuts() {
  if (!m_pControllerLink) m_pControllerLink = std::make_unique<CMainWindowLink>(*this);
  if (!m_pKeyboard) m_pKeyboard = std::make_unique<CMainWindowKeyboardHandler>();
  // The remote control's manager lives with the window's keyboard handler
  // (a new manager looks for the X10 bridge again).
  if (!CRemoteControlManager::Exists()) {
    CRemoteControlManager::GetInstance();
    m_bOwnsRemoteControl = true;
  }
  m_pKeyboard->SetTargetWindow(this);
  m_pKeyboard->SetCommandWindow(this);
  SetKeyboardHandler(m_pKeyboard.get());
  m_pControllerLink->InstallKeyboardHost();
  InstallVideoWindowCommands(true);
}

BOOL CRaradaDoDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Menu, button and shortcut commands only (notification code 0 or 1).
  if (HIWORD(wParam) <= 1 && OpenCommandMenu(LOWORD(wParam), reinterpret_cast<HWND>(lParam))) return TRUE;
  if (HIWORD(wParam) <= 1 && RunMainWindowCommand(*this, LOWORD(wParam))) return TRUE;
  {
    // The web-radio commands act on the lists the window has now.
    CMainWindowWebradio webradio(this, [this](int id) { return GetView(id); });
    if (HIWORD(wParam) <= 1 && webradio.Run(LOWORD(wParam))) return TRUE;
    if (webradio.OnListNotify(LOWORD(wParam), HIWORD(wParam))) return TRUE;
  }
  return COVJorvoDialog::OnCommand(wParam, lParam);
}

LRESULT CRaradaDoDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT routed = 0;
  if (HandleRoutedMessage(message, wParam, lParam, routed)) return routed;
  // Threaded progress dialogs run their calls here, on the GUI thread.
  if (message == kMsgThreadedProgress) return HandleThreadedProgressMessage(wParam, lParam);
  if (message == kMsgFirstStart) {
    // The first start's screens switch the tour on themselves.
    if (wParam == 0) g_firstStartPlayed = true;
    if (m_pControllerLink) m_pControllerLink->OnFirstStart(wParam);
    return 0;
  }
  // Alt with a letter: the menu bar opens the menu of that mnemonic
  // ("&Bearbeiten" for Alt+B, "B&ereitstellen" for Alt+E).
  if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_KEYMENU && lParam != 0 && OpenMenuBarMenu(lParam))
    return 0;
  // The manager looks at the media keys only and never takes a message, so
  // only they go to it.
  if (message == WM_APPCOMMAND && CRemoteControlManager::Exists())
    CRemoteControlManager::GetInstance()->OnAppCommand(message, wParam, lParam);
  return COVJorvoDialog::WindowProc(message, wParam, lParam);
}

void CRaradaDoDlg::UpdateViewMenu(COV_Menu* menu) {
  if (menu == nullptr) return;
  menu->CheckMenuItem(34228, MF_BYCOMMAND | (m_nTopMost != 0 ? MF_CHECKED : MF_UNCHECKED));
}

int CRaradaDoDlg::GetViewMenuFlags() {
  int flags = 0;
  if (GetView(kViewExplorer) != nullptr) flags |= kViewMenuExplorer;
  if (GetView(kViewMainPlaylist) != nullptr) flags |= kViewMenuPlaylist;
  return flags;
}

void CRaradaDoDlg::ResetControllerSurface() {
  struct Change {
    int channel, controller, value, device;
  };
  static const Change kRest[] = {{8, 3, 63, 0}, {8, 3, 63, 1}, {0, 16, 63, 1},
                                 {8, 13, 0, 0}, {8, 13, 0, 1}, {8, 11, 63, 0}};
  for (const Change& c : kRest) OnMidiData(MidiControlChange(c.channel, c.controller, c.value), 1000 + c.device);
}

void CRaradaDoDlg::PrepareTransport() {
  if (!IsDJConsoleOn()) OnMidiData(MidiControlChange(0, 16, 63), 1001);
}

void CRaradaDoDlg::FillMenu(COV_MainMenu*, UINT buttonId, COV_Menu* menu, std::vector<COV_Menu*>*) {
  switch (buttonId) {
    case 5327:  // "&Fenster"
    case 5334:  // "&Hilfe"
    case 6426:  // "&Datei"
    case 6821:  // "&Meine Musik"
      BuildMenuBarPopup(buttonId, menu);
      break;
    case 6427:  // "&Bearbeiten": the current content view's own edit menu
      FillEditMenu(menu);
      break;
    case 32696:
      PostMessage(WM_COMMAND, 32696, 0);
      break;
    default:
      break;
  }
}

bool CRaradaDoDlg::OpenMenuBarMenu(LPARAM character) {
  if (GetSafeHwnd() == nullptr) return false;
  const auto typed = static_cast<wchar_t>(character);
  const auto capital = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(typed)));
  for (HWND child = ::GetWindow(GetSafeHwnd(), GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    auto* bar = dynamic_cast<COV_MainMenu*>(CWnd::FromHandlePermanent(child));
    if (bar == nullptr || !::IsWindowVisible(child)) continue;
    // The bar compares exactly; the key gives the small letter, a capital
    // mnemonic is the same key.
    return bar->OnAltKey(capital, 1, KF_ALTDOWN) || bar->OnAltKey(typed, 1, KF_ALTDOWN);
  }
  return false;
}

void CRaradaDoDlg::FillEditMenu(COV_Menu* menu) {
  CContentView* view = GetCurrentContentView();
  if (view == nullptr || menu == nullptr) return;
  // The sub-menus the view attaches live until the menu is shown again.
  static std::unique_ptr<COV_Menu[]> holders;
  holders = std::make_unique<COV_Menu[]>(CContentView::kSubMenuHolderCount);
  // Every command the view does not offer for its selection is removed.
  view->BuildContextMenu(menu, holders.get(), 0, 0, eCommandRemoved);
}

void CRaradaDoDlg::OnEditMenuCommand(UINT commandId) {
  if (commandId == 0) return;
  if (CContentView* view = GetCurrentContentView()) view->OnCommand(commandId);
}

void CRaradaDoDlg::OnMenuCommand(COV_MainMenu*, UINT buttonId, UINT commandId) {
  if (buttonId == 6427) {
    OnEditMenuCommand(commandId);
    return;
  }
  // The commands of the "B&ereitstellen" menu are the menu provider's.
  if (buttonId == 6825 || commandId == 6825 || GetSafeHwnd() == nullptr) return;
  ::PostMessageW(GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(commandId, 0), reinterpret_cast<LPARAM>(GetSafeHwnd()));
}

bool CRaradaDoDlg::IsDestinationNaviShown() {
  COVIniFile ini = UserProgramIni();
  return !ini.IsLoaded() || ini.GetInt(L"MasterDlg", L"ShowDestNavi", 1) != 0;
}

void CRaradaDoDlg::UpdateDeckButtons(int, int) {}

void CRaradaDoDlg::NotifyEngineListeners(int deck, int paused) {
  CListenerAccu<IEngineListener>::CGuardedWalk walk(m_engineListeners);
  for (IEngineListener* listener : walk) listener->OnSetupDisplay(deck, nullptr, paused != 0 ? 3 : 0, true, -1);
}

void CRaradaDoDlg::SetDeckTitle(int, const wchar_t*) {}
void CRaradaDoDlg::ShowDeckText(int, const wchar_t*) {}
void CRaradaDoDlg::SetDeckValueText(int, const wchar_t*) {}
void CRaradaDoDlg::OnActiveDeckChanged(int) {}

int CRaradaDoDlg::RequestGuiMode(int mode) {
  RestartGUI(mode);
  return 0;
}

CWnd* CRaradaDoDlg::OpenView(int, int, int) { return nullptr; }
CWnd* CRaradaDoDlg::GetView(int) { return nullptr; }
void CRaradaDoDlg::SetControlText(int, const wchar_t*) {}

void CRaradaDoDlg::SetWindowTitle() {
  SetWindowText(static_cast<const wchar_t*>(CFeatureDefinition::GetInstance()->GetFeatureString(39)));
}

CWindowPosAndState* CRaradaDoDlg::GetChildWindowState(int id) { return id == 664 ? &m_videoMonitorPos : nullptr; }

void CRaradaDoDlg::OnOK() {
  // Enter in a control goes to that control; only the OK button ends.
  HWND focus = ::GetFocus();
  if (focus != nullptr && ::GetDlgCtrlID(focus) == IDOK) {
    COVJorvoDialog::OnOK();
    return;
  }
  if (focus != nullptr) ::SendMessageW(focus, WM_CHAR, 13, 0);
}

// Escape never closes the main window.
void CRaradaDoDlg::OnCancel() {}

void CRaradaDoDlg::OnClose() {
  if (!IsWindowEnabled()) {
    // The shut-down must not run inside the dialog's loop (it would hide
    // this window and leave the dialog running on a shut GUI).
    m_bCloseHeld = true;
    if (CRaradaDoApp* app = App()) app->CloseDialogsForEnd();
    return;
  }
  m_bCloseHeld = false;
  ShowNewsFeedClosingMessages();
  OnExitCommand();
}
void CRaradaDoDlg::OnEnable(BOOL enable) {
  COVJorvoDialog::OnEnable(enable);
  // Posted: the dialog that enabled the window ends its loop first.
  if (enable && m_bCloseHeld) PostMessage(WM_CLOSE);
}

void CRaradaDoDlg::OnCmdExit() { OnExitCommand(); }

void CRaradaDoDlg::OnExitCommand() {
  if (m_bGuiShutDown) return;
  UnregisterDeviceInterfaceNotification();
  ShutdownGui();
  EndDialog(IDOK);
}

void CRaradaDoDlg::RestartGUI(int mode) {
  CRaradaDoApp* app = App();
  if (app == nullptr || mode == app->GetCurrentGuiMode()) return;
  m_nRestarting = 1;
  ::Sleep(200);
  app->SetNextGuiMode(mode);
  m_bRestartRequested = true;
  app->m_pMainWnd = nullptr;
  ShutdownGui();
  EndDialog(IDOK);
  m_nRestarting = 0;
}

void CRaradaDoDlg::ShutdownGui() {
  // The close began: the work still running reports a library it cannot
  // open in the log only, nothing modal holds the close up.
  CDatabaseHandler::SetProgramClosing(true);
  // The tour's markers go before the windows they sit on.
  RefreshGuidedTourBubbles(0);
  WaitForDelayedStartupWork();
  CloseFullscreenAtShutdown();
  {
    // Kept for the next start, or an earlier run's file removed when the
    // user does not want them back.
    CRecentEffectsHost recent;
    SaveRecentAudioFx(recent);
  }
  if (CRaradaDoApp* app = App()) {
    app->WriteProfileInt(L"Setup", L"Minimode", m_bMiniMode);
    app->WriteProfileInt(L"Setup", L"TopMost", m_nTopMost);
  }
  m_workHistory.Save(L"WorkHistory");
  m_bGuiShutDown = true;
}

IJorvoMainWindow* CRaradaDoDlg::GetControllerSeam() {
  return m_pControllerLink ? m_pControllerLink->GetSeam() : nullptr;
}

void CRaradaDoDlg::OnDestroy() {
  // The controller lets go of the window before any of it goes.
  if (m_pControllerLink) {
    m_pControllerLink->Disconnect();
    m_pControllerLink->RemoveKeyboardHost();
    InstallVideoWindowCommands(false);
    m_pControllerLink->RemoveProgress();
  }
  CloseProgressDlg();
  ClearTaskbarProgress();
  ConnectWorkHistory(false);
  SetKeyboardHandler(nullptr);
  // The tag search is owned by this window and goes before it.
  CloseTagSearchDlg();
  // The monitor goes with its owner (its screen leaves the engine's targets);
  // its view and sizes are the settings the application saves at its end.
  if (m_pVideoMonitor) {
    m_pVideoMonitor.reset();
    if (CRaradaDoApp* app = App()) {
      CAppSettings& settings = app->Settings();
      settings.videoMonitorSizeState = GetVideoMonitorLastMode();
      GetVideoMonitorMaximumSize(&settings.videoMonitorMaxWidth, &settings.videoMonitorMaxHeight);
      GetVideoMonitorCustomSize(&settings.userDefVidMonWidth, &settings.userDefVidMonHeight);
    }
  }
  if (m_splitterFrame.GetSafeHwnd() != nullptr) {
    COVIniFile ini = UserProgramIni();
    if (ini.IsLoaded()) {
      m_splitterFrame.SaveState(&ini, L"MainSplitter");
      ini.Save();
    }
  }
  ConnectFileChangeNotices(false);
  // Nothing was registered; the revoke leaves no registration behind.
  Revoke();
  if (g_closeMessage != 0)
    ::PostMessageW(HWND_BROADCAST, g_closeMessage, 0, reinterpret_cast<LPARAM>(GetSafeHwnd()));
  if (COvAPCManagerGUIThread* calls = COvAPCManagerGUIThread::Instance())
    if (calls->GetReferenceWindow() == this) calls->SetReferenceWindow(nullptr);
  for (UINT id : {static_cast<UINT>(kTimerFast), static_cast<UINT>(kTimerSecond), static_cast<UINT>(kTimerShow),
                  static_cast<UINT>(kTimerHistory), static_cast<UINT>(kTimerIpc)})
    KillTimer(id);
  m_nTimers[0] = m_nTimers[1] = m_nTimers[2] = 0;
  COVJorvoDialog::OnDestroy();
  if (g_mainWindowHandle.load() == GetSafeHwnd()) g_mainWindowHandle.store(nullptr);
  // The program ends (no other GUI mode follows): the background work of
  // the process's thread pool finishes first, under the waiting dialog.
  if (!m_bRestartRequested)
    if (AsyncWorking::CThreadPool* pool = AsyncWorking::CThreadPool::GetInstance()) pool->ShutdownWithDialog();
}

void CRaradaDoDlg::OnSize(UINT type, int cx, int cy) {
  COVJorvoDialog::OnSize(type, cx, cy);
  if (type <= SIZE_MAXIMIZED) m_bMaximised = type == SIZE_MAXIMIZED ? 1 : 0;
  OnLayoutChanged();
}

void CRaradaDoDlg::OnMove(int x, int y) { CWnd::OnMove(x, y); }

void CRaradaDoDlg::OnGetMinMaxInfo(MINMAXINFO* info) {
  if (info == nullptr) return;
  if (m_minSize.cx == 0 || m_minSize.cy == 0) {
    COVIniFile surface(static_cast<const wchar_t*>(GetSkinSubPath(L"Surface.ini")));
    const OvOSAL::OvString value = surface.IsLoaded() ? surface.GetString(L"WINDOWS", L"MinDlgSize", L"")
                                                      : OvOSAL::OvString();
    int w = 0, h = 0;
    if (!value.IsEmpty() && std::swscanf(static_cast<const wchar_t*>(value), L"%d , %d", &w, &h) == 2 && w > 0 &&
        h > 0)
      m_minSize = SIZE{w, h};
  }
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  HMONITOR handle = ::MonitorFromWindow(GetSafeHwnd(), MONITOR_DEFAULTTOPRIMARY);
  if (handle != nullptr && ::GetMonitorInfoW(handle, &monitor)) {
    // The work area's size with the frame around it: the maximised window
    // keeps its frame just outside the work area, where its position (the
    // frame's width left of and above it) puts it; the work area alone
    // left the frame's width uncovered at the right and bottom edges.
    const LONG frameX = info->ptMaxPosition.x < 0 ? -info->ptMaxPosition.x : 0;
    const LONG frameY = info->ptMaxPosition.y < 0 ? -info->ptMaxPosition.y : 0;
    info->ptMaxSize.x = monitor.rcWork.right - monitor.rcWork.left + 2 * frameX;
    info->ptMaxSize.y = monitor.rcWork.bottom - monitor.rcWork.top + 2 * frameY;
  }
  info->ptMinTrackSize.x = m_minSize.cx;
  info->ptMinTrackSize.y = m_minSize.cy;
}

CMainDlgAccess::CMainDlgAccess() {
  CRaradaDoApp* app = App();
  if (app == nullptr) return;
  m_pLock = app->GetMainWindowLock();
  EnterCriticalSection(m_pLock);
  m_pDlg = dynamic_cast<CRaradaDoDlg*>(app->GetMainDialog());
}

CMainDlgAccess::~CMainDlgAccess() {
  if (m_pLock != nullptr) LeaveCriticalSection(m_pLock);
}
