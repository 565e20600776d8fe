/*
 * Runs the common part of the main window: it supplies the controls the skin's designer does not
 * know, cuts the window to a notched outline and carries out the transport and recording buttons.
 * The designer's questions arrive through DesignerCallbacks in steps: GetNamedControl hands out
 * the object, CreateNamedControl makes its window, ReleaseNamedControl ends it; the menu bar needs
 * that order, because its object is made in the first step. Layout changes of the main splitter
 * lead back to ApplyWindowRegion, so the notch follows the width of the first pane. List views are
 * looked up in the tab container first and in the base class after that. OnDestroy stores pane and
 * splitter state while the child windows still exist.
 */
#include "mainwindow/GUIBaseTabView.h"

#include "mainwindow/MainMenuBar.h"
#include "platform/win32/resources/ResourceBuilders.h"

#include "app/Raradado.h"
#include "app/SleepTimer.h"
#include "appgui/JorvoBaseListbox.h"
#include "appgui/MVJorvoItem.h"
#include "media/FileInfo.h"
#include "config/SettingsEncoding.h"
#include "playback/PlayEngine.h"
#include "recording/RecordAudioDlg.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "mainwindow/JorvoMain.h"
#include "mainwindow/MainWindowCommands.h"
#include "mainwindow/MainWindowPanes.h"
#include "mainwindow/detail/DeviceTip.h"
#include "mainwindow/detail/PanePlaceholder.h"
#include "platform/win32/gdi/Regions.h"
#include "platform/win32/user/Paint.h"
#include "skin/controls/Menu.h"
#include "skin/drawing/DialogDesigner.h"
#include "views/core/BFITabView.h"

// Computes the window's outline, a rectangle with a piece cut out of its bottom edge. For width
// 1000, height 700, firstPane 200 and offsets 10, 20 and 30, x1 is 210, x2 is 980 and y is 670, so
// the strip from x 210 to 980 loses its lowest 30 pixels. With a bottomOffset of 0, y equals
// height and the outline is the full rectangle. The values are not clamped, so the caller has to
// pass offsets that fit the window.
void BuildNotchPolygon(int width, int height, int firstPane, int leftOffset, int rightOffset, int bottomOffset,
                       POINT out[8]) {
  const int x1 = leftOffset + firstPane;
  const int x2 = width - rightOffset;
  const int y = height - bottomOffset;
  // The points run down the left side, along the bottom with the notch, and up the right side;
  // this order keeps the edges from crossing, and the polygon closes from the last point back to
  // the first.
  const POINT points[8] = {{0, 0}, {0, height}, {x1, height}, {x1, y}, {x2, y}, {x2, height}, {width, height},
                           {width, 0}};
  for (int i = 0; i < 8; ++i) out[i] = points[i];
}

std::wstring StripMakerName(const std::wstring& text) {
  static const std::wstring kMaker = L"Orvel ";
  std::wstring out = text;
  // The search goes on at the place of the removal, so directly repeated names go too: "Orvel
  // Orvel X" becomes "Orvel X" and then "X". The trailing blank is part of the pattern, so the
  // name at the very end of the text stays.
  for (size_t at = out.find(kMaker); at != std::wstring::npos; at = out.find(kMaker, at)) out.erase(at, kMaker.size());
  return out;
}

// The designer's questions about entries of type "unknown", answered by the
// window's three callbacks; only the main dialog's own designer is heard.
class CGUIBase_TabView::DesignerCallbacks : public COV_BeautyDialogDesignerListener {
 public:
  explicit DesignerCallbacks(CGUIBase_TabView& owner) : m_owner(owner) {}
  void OnCreateUnknownControl(COV_Sender* sender, const std::wstring& name, const RECT&, BYTE,
                              CWnd** window) override {
    // A window that is already filled in is left alone; otherwise the answer may still be null
    // when neither this class nor its base knows the name.
    if (!Mine(sender) || window == nullptr || *window != nullptr) return;
    *window = m_owner.GetNamedControl(name);
  }
  void OnApplyUnknownControl(COV_Sender* sender, UnknownControlRecord* record, COVIniFileReader* reader) override {
    if (!Mine(sender) || record == nullptr) return;
    HWND hwnd = nullptr;
    int id = -1;
    // The handle is collected in a local and reaches the record only after success, so a failed
    // creation leaves the record's handle as it was.
    if (m_owner.CreateNamedControl(record->name, record->templateName, record->position, record->create, reader,
                                   &hwnd, &id) &&
        record->hwnd != nullptr)
      *record->hwnd = hwnd;
  }
  void OnDestroyUnknownControl(COV_Sender* sender, const std::wstring& name, const RECT&, BYTE) override {
    if (Mine(sender)) m_owner.ReleaseNamedControl(name);
  }

 private:
  bool Mine(COV_Sender* sender) const {
    // The cast selects the designer base within the window object. With several base classes its
    // address can differ from that of the window itself, so the comparison needs the base pointer.
    return sender != nullptr && sender->GetSender() == static_cast<COV_BeautyDialogDesigner*>(&m_owner);
  }
  CGUIBase_TabView& m_owner;
};

BEGIN_MESSAGE_MAP(CGUIBase_TabView, CRaradaDoDlg)
  ON_COMMAND(kCmdNavigatorPane, OnCmdNavigatorPane)
  ON_COMMAND(kCmdSecondPane, OnCmdSecondPane)
  ON_COMMAND(32799, OnCmdRecordWindow)  // "Aufnahmeeinstellungen..."
  ON_MESSAGE(CRecordAudioDlg::kHideMessage, OnHideRecordWindow)
END_MESSAGE_MAP()

CGUIBase_TabView::CGUIBase_TabView(UINT templateId, CWnd* parent)
    : CRaradaDoDlg(templateId, parent),
      m_pCallbacks(std::make_unique<DesignerCallbacks>(*this)),
      m_pNavigatorTreeContainer(MakeMainWindowPane(EMainWindowPane::NavigatorTreeContainer, *this, L"Navigator")),
      m_pCoverPreview(MakeMainWindowPane(EMainWindowPane::CoverPreview, *this, L"Vorschau / Cover")),
      m_pTabContainer(MakeMainWindowPane(EMainWindowPane::TabContainer, *this, L"Medienansicht")),
      m_pTransportConsole(MakeMainWindowPane(EMainWindowPane::TransportConsole, *this, L"Player")),
      m_navigatorContainer(kIdNavigatorContainer, L"Dialogs\\NavigatorContainerAndCoverPreview.ini", this),
      m_tabAndConsole(kIdTabAndConsoleContainer, L"Dialogs\\TabViewAndTransportContainer.ini", this) {
  COV_BeautyDialogDesigner::AddListener(m_pCallbacks.get(),
                                        OVBDD_N_CREATE_UNKNOWN | OVBDD_N_APPLY_UNKNOWN | OVBDD_N_DESTROY_UNKNOWN);
  SetHelpTopicName(L"CGUIBase_TabView");
}

CGUIBase_TabView::~CGUIBase_TabView() {
  AudioCDListeners().RemoveListener(this);
  PortableListeners().RemoveListener(this);
  // The callbacks object is a member and is freed only after this body has run; it has to leave
  // the listener list before that, or the designer would hold a dangling pointer.
  COV_BeautyDialogDesigner::RemoveListener(m_pCallbacks.get());
}

CWnd* CGUIBase_TabView::GetTabContainer() { return m_pTabContainer->GetWnd(); }
CWnd* CGUIBase_TabView::GetNavigatorTreeContainer() { return m_pNavigatorTreeContainer->GetWnd(); }
CWnd* CGUIBase_TabView::GetCoverPreview() { return m_pCoverPreview->GetWnd(); }
CWnd* CGUIBase_TabView::GetTransportConsole() { return m_pTransportConsole->GetWnd(); }

// Ties the control names used in the skin to the numeric ids of this window.
void CGUIBase_TabView::MapLayoutControls() {
  RegisterControl(L"IDC_MAIN_AREA", kIdMainSplitter, nullptr, this);
  RegisterControl(L"IDC_COVER_SPLITTER", kIdCoverSplitter, nullptr, this);
  RegisterControl(L"IDC_TB_MINIMODE", kIdMiniModeButton, nullptr, this);
}

// Restores a splitter from its section of the user's program ini. Without a configuration manager
// or a loaded ini the splitter keeps the state it has.
void CGUIBase_TabView::LoadSplitterState(COvSplitter& splitter, const wchar_t* section) {
  OvConfigurationManager* config = OvConfigurationManager::GetInstance();
  if (config == nullptr) return;
  COVIniFile ini = config->OpenUserProgramIni();
  if (ini.IsLoaded()) splitter.LoadState(&ini, section, -1);
}

void CGUIBase_TabView::SaveSplitterState(COvSplitter& splitter, const wchar_t* section) {
  // A splitter without a window is not saved, so this has to be called before the splitter's
  // window is destroyed, as OnDestroy does.
  if (splitter.GetSafeHwnd() == nullptr) return;
  OvConfigurationManager* config = OvConfigurationManager::GetInstance();
  if (config == nullptr) return;
  // The ini is opened afresh for each save and written back at once, so no copy of it stays in
  // memory between calls.
  COVIniFile ini = config->OpenUserProgramIni();
  if (!ini.IsLoaded()) return;
  splitter.SaveState(&ini, section);
  ini.Save();
}

BOOL CGUIBase_TabView::OnInitDialog() {
  // The offsets of the notch first: the designer's layout already sizes
  // the window.
  COVIniFile surface(static_cast<const wchar_t*>(GetSkinSubPath(L"surface.ini")));
  // Without surface.ini the offsets keep their present values; a key missing from a loaded file
  // counts as 0.
  if (surface.IsLoaded()) {
    m_nLeftOffset = surface.GetInt(L"REGION", L"LeftOffset", 0);
    m_nRightOffset = surface.GetInt(L"REGION", L"RightOffset", 0);
    m_nBottomOffset = surface.GetInt(L"REGION", L"BottomOffset", 0);
  }
  CRaradaDoDlg::OnInitDialog();

  // The tab container and the transport console; the concrete window
  // places them into the tab-and-console container.
  RECT empty = {0, 0, 100, 100};
  // The rectangle is only a placeholder, since both windows get their real place later.
  m_pTabContainer->Make(this, kIdTabContainer, empty);
  m_pTransportConsole->Make(this, kIdTransportConsole, empty);
  // The window begins to listen only now, after the base class has built the layout, so the
  // outline is applied once by hand on the next line; later layouts arrive through
  // OnSplitterLayout.
  m_splitterFrame.AddListener(static_cast<IOvSplitterListener*>(this));
  ApplyWindowRegion();
  // The window hears what the drive handling tells about audio CDs and players.
  AudioCDListeners().AddListener(this);
  PortableListeners().AddListener(this);

  if (CRaradaDoApp* app = CRaradaDoApp::Get()) {
    m_productText = StripMakerName(static_cast<const wchar_t*>(app->GetProgramText()));
    // An id of -1 is taken to mean that the skin has no such control; the stripped text is still
    // kept in m_productText.
    const int id = GetControlId(L"IDC_GENERALCONTROLS_STC_PRODUCT");
    if (id != -1)
      if (CWnd* product = GetDlgItem(id)) product->SetWindowText(m_productText.c_str());
  }
  return TRUE;
}

void CGUIBase_TabView::OnInterfaceShown() {
  // The cast gives both list entries the same pointer type, which a braced list in a range-based
  // for needs.
  for (COvSplitter* splitter : {static_cast<COvSplitter*>(&m_splitterFrame), &m_coverSplitter})
    if (splitter->GetSafeHwnd() != nullptr) splitter->Relayout();
  // The panes were painted where they stood before the containers took
  // them; the whole window paints once more in its final arrangement.
  ::RedrawWindow(GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
  CRaradaDoDlg::OnInterfaceShown();
}

void CGUIBase_TabView::UpdateViewMenu(COV_Menu* menu) {
  if (menu == nullptr) return;
  // Until the tab views are part of the program none offers recommendations
  // or is a library tab view.
  menu->RemoveItem(kCmdRecommendations, MF_BYCOMMAND);
  // A hidden pane of -1 means that both panes are visible, which is what the check mark shows;
  // once either pane is hidden the mark goes.
  auto check = [menu](UINT id, const COvSplitter& splitter) {
    menu->CheckMenuItem(id, MF_BYCOMMAND | (splitter.GetHiddenPane() == -1 ? MF_CHECKED : MF_UNCHECKED));
  };
  check(kCmdNavigatorPane, m_splitterFrame);
  check(kIdCoverSplitter, m_coverSplitter);
  menu->RemoveItem(kCmdFilter, MF_BYCOMMAND);
  CRaradaDoDlg::UpdateViewMenu(menu);
}

void CGUIBase_TabView::SetWindowTitle() {
  CRaradaDoApp* app = CRaradaDoApp::Get();
  SetWindowText(app != nullptr ? static_cast<const wchar_t*>(app->GetProgramText()) : L"sonvera");
}

CWnd* CGUIBase_TabView::GetView(int id) {
  // The current page's lists are the window's.
  if (m_pTabContainer)
    if (CWnd* view = m_pTabContainer->GetListView(id)) return view;
  return CRaradaDoDlg::GetView(id);
}

// Returns the existing view if there is one, so repeated calls do not open a second list. The
// result is null when the tab container cannot open the id; the navigator's node is marked only
// for a newly opened explorer.
CWnd* CGUIBase_TabView::OpenView(int id, int, int) {
  if (CWnd* view = GetView(id)) return view;
  CWnd* opened = m_pTabContainer ? m_pTabContainer->OpenListView(id) : nullptr;
  // The navigator marks the page's node, as a click on it would have.
  if (opened != nullptr && id == kViewExplorer && m_pNavigatorTreeContainer)
    m_pNavigatorTreeContainer->MarkExplorerNode();
  return opened;
}

void CGUIBase_TabView::ShowDeckText(int deck, const wchar_t* text) {
  // Only the deck that is currently active may write to the console; text for the other deck is
  // dropped, not kept for a later switch.
  if (deck != GetActiveSetupIndex() || GetTransportConsole()->GetSafeHwnd() == nullptr) return;
  GetTransportConsole()->SetWindowText(text != nullptr ? text : L"");
}

CWnd* CGUIBase_TabView::FindPanelList() {
  // The order of the ids is the order of preference: the first one that has a view wins.
  for (int id : {2950, 2960, 2962})
    if (CWnd* view = GetView(id)) return view;
  return nullptr;
}

CWnd* CGUIBase_TabView::FindPlayerList() {
  for (int id : {2951, 2952, 2956, 2961, 2965})
    if (CWnd* view = GetView(id)) return view;
  return nullptr;
}

void CGUIBase_TabView::TogglePane(int which) {
  // Every value other than 0 toggles the same pane, the splitter's pane 0.
  if (which == 0 || m_splitterFrame.GetSafeHwnd() == nullptr) return;
  // -1 stands for no hidden pane. With both visible, pane 0 is hidden; with either one hidden,
  // both come back.
  m_splitterFrame.SetHiddenPane(m_splitterFrame.GetHiddenPane() == -1 ? 0 : -1);
  // The notch begins at the right end of the first pane, so the outline has to be computed again
  // after the change.
  ApplyWindowRegion();
}

void CGUIBase_TabView::OnCmdNavigatorPane() { TogglePane(1); }
void CGUIBase_TabView::OnCmdSecondPane() { TogglePane(0); }

// Gives the designer the object for a name; its window may not exist yet. Names not handled here
// go to the base class.
CWnd* CGUIBase_TabView::GetNamedControl(const std::wstring& name) {
  if (name == L"IDD_MAINMENU") {
    // Each request makes a new menu bar and frees the one before, so pointers from an earlier call
    // are no longer valid. The window keeps ownership.
    m_pMainMenuBar = std::make_unique<CJorvoMainMenu>(GetMenuFeatures(), this);
    return m_pMainMenuBar.get();
  }
  if (name == L"IDD_NAVIGATORTREE_CONTAINER") return GetNavigatorTreeContainer();
  if (name == L"IDC_MAIN_AREA") return &m_splitterFrame;
  if (name == L"IDC_COVER_SPLITTER") return &m_coverSplitter;
  return CRaradaDoDlg::GetNamedControl(name);
}

// Makes the window for an entry and reports its handle and id. False means that nothing usable was
// made, and then hwnd and id stay untouched.
bool CGUIBase_TabView::CreateNamedControl(const std::wstring& name, const std::wstring& templateName,
                                          const RECT& rect, BYTE flags, COVIniFileReader* templates, HWND* hwnd,
                                          int* id) {
  // Common end of each branch: it checks that the window really exists before anything is written.
  // Both outputs are optional and may be null.
  auto answer = [&](CWnd& window, int controlId) {
    if (window.GetSafeHwnd() == nullptr) return false;
    if (hwnd != nullptr) *hwnd = window.GetSafeHwnd();
    if (id != nullptr) *id = controlId;
    return true;
  };
  if (name == L"IDD_MAINMENU") {
    // The object comes from GetNamedControl; without that earlier step there is nothing to create
    // a window for.
    if (!m_pMainMenuBar) return false;
    namespace res = sonvera::win32::res;
    // The menu bar's dialog template is built in memory without any controls. DS_CONTROL lets the
    // dialog work as a child inside another one.
    res::Dialog bar;
    bar.style = WS_CHILD | WS_VISIBLE | DS_CONTROL;
    bar.cx = static_cast<short>(rect.right - rect.left);
    bar.cy = static_cast<short>(rect.bottom - rect.top);
    bar.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    const std::vector<BYTE> bytes = res::BuildDialogTemplate(bar);
    // An existing window is reused, and only a missing one is created from the template.
    if (m_pMainMenuBar->GetSafeHwnd() == nullptr &&
        !m_pMainMenuBar->CreateIndirect(reinterpret_cast<const DLGTEMPLATE*>(bytes.data()), this))
      return false;
    // A dialog template measures in dialog units, while rect is in pixels, so the size from the
    // template is only provisional and this call sets the real one.
    m_pMainMenuBar->MoveWindow(&rect, TRUE);
    m_pMainMenuBar->CListenerAccu<IOV_MainMenu>::AddListener(this);
    return answer(*m_pMainMenuBar, CJorvoMainMenu::kDialogId);
  }
  if (name == L"IDD_NAVIGATORTREE_CONTAINER") {
    if (!m_pNavigatorTreeContainer->Make(this, kIdNavigatorTreeContainer, rect)) return false;
    return answer(*GetNavigatorTreeContainer(), kIdNavigatorTreeContainer);
  }
  if (name == L"IDC_MAIN_AREA") {
    // Skin settings are loaded only while the splitter has no window; a repeated request keeps the
    // window but reads the stored state again.
    if (m_splitterFrame.GetSafeHwnd() == nullptr &&
        !m_splitterFrame.LoadSkinSettings(kIdMainSplitter, this, rect, templateName.c_str(), templates))
      return false;
    LoadSplitterState(m_splitterFrame, L"MainSplitter");
    return answer(m_splitterFrame, kIdMainSplitter);
  }
  if (name == L"IDC_COVER_SPLITTER") {
    // The cover preview is no entry of its own here: it is made together with the splitter that
    // holds it, with a placeholder size, and becomes the second pane next to the navigator.
    if (!m_pCoverPreview->Make(this, kIdCoverPreview, RECT{0, 0, 100, 100})) return false;
    GetCoverPreview()->ShowWindow(SW_SHOW);
    if (m_coverSplitter.GetSafeHwnd() == nullptr &&
        !m_coverSplitter.LoadSkinSettings(kIdCoverSplitter, this, rect, templateName.c_str(), templates))
      return false;
    LoadSplitterState(m_coverSplitter, L"TabViewCoverSplitter");
    m_coverSplitter.SetPanes(GetNavigatorTreeContainer(), GetCoverPreview());
    return answer(m_coverSplitter, kIdCoverSplitter);
  }
  return CRaradaDoDlg::CreateNamedControl(name, templateName, rect, flags, templates, hwnd, id);
}

void CGUIBase_TabView::ReleaseNamedControl(const std::wstring& name) {
  if (name == L"IDD_MAINMENU") {
    // The window is destroyed before the object, so that its last messages still meet a complete
    // object.
    if (m_pMainMenuBar && m_pMainMenuBar->GetSafeHwnd() != nullptr) m_pMainMenuBar->DestroyWindow();
    m_pMainMenuBar.reset();
    return;
  }
  if (name == L"IDD_NAVIGATORTREE_CONTAINER") {
    // Only the window goes; the pane object stays, so a later CreateNamedControl can make the
    // window again.
    if (GetNavigatorTreeContainer()->GetSafeHwnd() != nullptr) GetNavigatorTreeContainer()->DestroyWindow();
    return;
  }
  CRaradaDoDlg::ReleaseNamedControl(name);
}

// Recomputes the window's outline from its present size and the first pane. It has to run after
// each change to either of them.
void CGUIBase_TabView::ApplyWindowRegion() {
  if (GetSafeHwnd() == nullptr) return;
  RECT window;
  // A window region is measured from the window's upper left corner including the frame, hence the
  // window rectangle and not the client area.
  GetWindowRect(&window);
  // A missing splitter or a hidden first pane counts as width 0, so the notch then starts at the
  // left offset alone.
  const int firstPane = m_splitterFrame.GetSafeHwnd() != nullptr && m_splitterFrame.GetHiddenPane() != 0
                            ? m_splitterFrame.GetPaneSize(false)
                            : 0;
  BuildNotchPolygon(window.right - window.left, window.bottom - window.top, firstPane, m_nLeftOffset,
                    m_nRightOffset, m_nBottomOffset, m_regionPoints);
  HRGN region = ::CreatePolygonRgn(m_regionPoints, 8, WINDING);
  // After a successful SetWindowRgn the system owns the region and it must not be deleted; only
  // after a failure does it still belong to this code.
  if (region != nullptr && ::SetWindowRgn(GetSafeHwnd(), region, TRUE) == 0) ::DeleteObject(region);
}

void CGUIBase_TabView::OnSplitterLayout(COvSplitter* splitter) {
  // The cover splitter divides the space within the first pane and does not move the notch, so its
  // layouts are ignored.
  if (splitter == &m_splitterFrame) ApplyWindowRegion();
}

// Maps the console's button commands to this window's actions. Commands without a case of their
// own go to the player together with the active deck, and are dropped when there is no player.
void CGUIBase_TabView::RunTransportCommand(int command) {
  switch (command) {
    case 6974:
      TogglePane(1);
      break;
    case 6185:
      StopPlayback();
      break;
    case 34222:  // "EQ"
      ToggleEffectsWindow();
      break;
    case 2317:  // "Timer": the sleep timer's configuration, over the window
      ConfigureSleepTimer(this);
      break;
    case 6844:  // "Rec"
      RecordButton();
      break;
    case 6852:  // "Opt.": the recording window
      ToggleRecordWindow();
      break;
    case 2315:  // "AL": the automatic loudness, as the menu's command
    case 6654:  // "Empfehlungen"
      RunMainWindowCommand(*this, static_cast<UINT>(command));
      break;
    case kCmdPlay:
      PlayFromTransport();
      break;
    default:
      // Previous and next title: the player's.
      if (IJorvoPlayback* playback = CJorvoMain::GetInstance()->GetPlayback())
        playback->RunTransport(command, GetActiveSetupIndex());
      break;
  }
}

IPlaylist* CGUIBase_TabView::GetPlaylistOfView(int id) {
  return m_pTabContainer ? m_pTabContainer->GetListPlaylist(id) : nullptr;
}

// Play button: chooses between starting a title from the active list and letting the player go on
// with its own. Say the decks are stopped, list A is active and the player holds list B: the
// chosen title of A starts and the method ends. If A has none, B is put back and the play command
// runs on B. While a deck is playing, the lists are not looked at and the command goes straight to
// the player.
void CGUIBase_TabView::PlayFromTransport() {
  CJorvoMain* main = CJorvoMain::GetInstance();
  IJorvoPlayback* playback = main->GetPlayback();
  if (playback == nullptr) return;
  const int deck = GetActiveSetupIndex();
  // From stopped decks the active list's chosen title plays; the list is
  // the player's from then on. Without a chosen title the player keeps the
  // playlist it had (the main playlist when it had none). A list the player
  // plays already goes on with its decks' own title, as Stop and Play do.
  const int active = main->GetActivePlaylistId();
  if (main->IsNothingPlaying() && active != CJorvoMain::kWebRadioList && active != playback->GetPlayerPlaylistId()) {
    if (IPlaylist* list = GetPlaylistOfView(active)) {
      // Read before the attempt, because PlayFocusedTitle may change the player's playlist even
      // when it starts nothing.
      ISetupPlaylist* before = playback->GetPlayerPlaylist();
      if (playback->PlayFocusedTitle(list, deck == 1 ? 1 : 0)) {
        // A title of the explorer's leaves its folder in the work history.
        if (active == kViewExplorer)
          if (auto* explorer = dynamic_cast<CJorvoBaseListbox*>(GetView(kViewExplorer)))
            if (auto* item = dynamic_cast<CMVJorvoItem*>(explorer->GetCurrentItem()))
              if (CFileInfo* file = item->CMVJorvoItem::GetFileInfo()) AddToWorkHistory(*file, active);
        return;
      }
      playback->SetPlayerPlaylist(before);
    }
  }
  // Pause or go on, or play the player's playlist.
  playback->RunTransport(kCmdPlay, deck);
}

// Goes back to an entry of the history. Entries that are not a CBFITabView, null included, are
// refused; the navigator has to accept the entry first, and only then does the tab container
// browse to it.
bool CGUIBase_TabView::RestoreHistoryItem(CBrowseFileInfo* entry) {
  if (dynamic_cast<CBFITabView*>(entry) == nullptr) return false;
  if (!m_pNavigatorTreeContainer->TakeHistoryItem(0, entry)) return false;
  return m_pTabContainer->BrowseTo(entry);
}

void CGUIBase_TabView::OnDestroy() {
  // The panes keep their state while their windows still exist (the
  // designer releases the navigator's entry only after WM_DESTROY).
  for (IMainWindowPane* pane : {m_pNavigatorTreeContainer.get(), m_pTabContainer.get(), m_pTransportConsole.get(),
                                m_pCoverPreview.get()})
    if (pane->GetWnd()->GetSafeHwnd() != nullptr) pane->OnOwnerDestroy();
  // WM_DESTROY reaches a parent before its children are destroyed, so the splitter still has its
  // window here and can be saved.
  SaveSplitterState(m_coverSplitter, L"TabViewCoverSplitter");
  m_splitterFrame.RemoveListener(static_cast<IOvSplitterListener*>(this));
  AudioCDListeners().RemoveListener(this);
  PortableListeners().RemoveListener(this);
  if (m_pDeviceTip && m_pDeviceTip->GetSafeHwnd() != nullptr) m_pDeviceTip->DestroyWindow();
  m_pDeviceTip.reset();
  // A running recording is finished into its file before the window goes.
  m_pRecordWindow.reset();
  // The base class comes last, so everything above still works with an intact window.
  CRaradaDoDlg::OnDestroy();
}

// ---- the recording window ----------------------------------------------------------------------

CRecordAudioStereoMixDlg* CGUIBase_TabView::EnsureRecordWindow() {
  if (!m_pRecordWindow) {
    auto window = std::make_unique<CRecordAudioStereoMixDlg>(this, GetPlayEngine(), GetRecordCaptureEngine());
    if (!window->CreateWindowOnce()) return nullptr;
    m_pRecordWindow = std::move(window);
  }
  return m_pRecordWindow.get();
}

// Shows or hides an existing recording window; the first call creates it and shows it.
void CGUIBase_TabView::ToggleRecordWindow() {
  if (m_pRecordWindow && m_pRecordWindow->GetSafeHwnd() != nullptr) {
    m_pRecordWindow->ShowWindow(::IsWindowVisible(m_pRecordWindow->GetSafeHwnd()) ? SW_HIDE : SW_SHOW);
    return;
  }
  if (CRecordAudioStereoMixDlg* window = EnsureRecordWindow()) window->ShowWindow(SW_SHOW);
}

// Starts or stops a recording by pressing the dialog's own buttons, so the dialog's handlers do
// the work just as for a click. The window need not be visible for this.
void CGUIBase_TabView::ToggleRecording() {
  CRecordAudioStereoMixDlg* window = EnsureRecordWindow();
  if (window == nullptr) return;
  if (window->IsRecording()) {
    window->SendMessage(WM_COMMAND, MAKEWPARAM(CRecordAudioDlg::IDC_STOP_BUTTON, BN_CLICKED), 0);
    m_bRecordingWindowFlag = false;
  } else {
    window->SendMessage(WM_COMMAND, MAKEWPARAM(CRecordAudioDlg::IDC_RECORD_IN_FILE_BUTTON, BN_CLICKED), 0);
    // SendMessage returns only after the handler has finished, so the dialog can be asked at once;
    // if the start failed, the flag stays false.
    m_bRecordingWindowFlag = window->IsRecording();
  }
}

void CGUIBase_TabView::RecordButton() {
  // The page records by itself when it can (the stations page its station).
  if (m_pTabContainer && m_pTabContainer->HandleRecord()) return;
  // The setting only decides whether the window is shown; ToggleRecording creates it in either
  // case, since the recording runs through it.
  if (!g_regLastRecordingSession_DontShowRecordAudioDlg)
    if (CRecordAudioStereoMixDlg* window = EnsureRecordWindow()) window->ShowWindow(SW_SHOW);
  ToggleRecording();
}

void CGUIBase_TabView::OnCmdRecordWindow() { ToggleRecordWindow(); }

// The recording window is only hidden, not destroyed, so its object and a running recording remain
// and the next toggle shows the same window again.
LRESULT CGUIBase_TabView::OnHideRecordWindow(WPARAM, LPARAM) {
  if (m_pRecordWindow && m_pRecordWindow->GetSafeHwnd() != nullptr) m_pRecordWindow->ShowWindow(SW_HIDE);
  return 0;
}
