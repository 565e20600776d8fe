/*
 * Hosts the 3D view in a child window and lays axis strips, legend, minimap, toggles and song
 * panel over it. The constructor loads presets and settings and connects the listeners, Create
 * makes the windows, and Start posts a message whose handler tells the listeners whether the view
 * came up. Axis, palette and scene choices are kept in settings and passed on to the view through
 * the shared list of current data types. WindowProc finds the object through the window's user
 * data, and a resize runs the panel mode and the placing methods again.
 */
#include "adviser/panorama/LirumPanoramaVisualizationDlg.h"

#include <algorithm>
#include <mutex>

#include "appgui/DropStatistics.h"
#include "appgui/InformationDlg.h"
#include "config/SettingsLibrary.h"
#include "config/SettingsPanorama.h"
#include "platform/mfc/AfxWin.h"
#include "platform/win32/resources/StringTable.h"
#include "platform/win32/user/WinUser.h"
#include "visuals/effects/EffPal.h"

namespace {

constexpr UINT kMsgStarted = WM_APP + 67;
const wchar_t kClassName[] = L"LirumPanoramaVisualizationDlg";

// The static is set once per process, so a failed registration is remembered and later calls
// return null too. DefWindowProcW is just the starting procedure: Create puts WindowProc in its
// place after the window exists, so messages sent during creation get default handling.
const wchar_t* RegisterClassOnce() {
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &DefWindowProcW;
    wc.lpszClassName = kClassName;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    return RegisterClassW(&wc) != 0;
  }();
  return registered ? kClassName : nullptr;
}

// The slot numbers are also the positions in m_pCurrent and in a preset's parameters: 0 to 2 the
// X, Y and Z axes, 3 the size, 4 the colour. A number outside 0 to 3 gives the colour setting.
CRegInt* AxisSetting(int slot) {
  switch (slot) {
    case 0: return &g_regLirumPanorama_X;
    case 1: return &g_regLirumPanorama_Y;
    case 2: return &g_regLirumPanorama_Z;
    case 3: return &g_regLirumPanorama_Size;
    default: return &g_regLirumPanorama_Color;
  }
}

// The host dialogs alive now, for the welcome dialog's hand-over.
std::mutex g_hostsLock;
std::vector<CLirumPanoramaVisualizationDlg*> g_hosts;

std::unique_ptr<IPanoramaView> MakeLirumPanoramaView() { return std::make_unique<CLirumPanoramaVisualizationDlg>(); }

}  // namespace

void InstallLirumPanoramaView() {
  SetPanoramaViewFactory(&MakeLirumPanoramaView);
  // Songs dragged out of the view count as drags from the 3D view.
  RegisterDropSourceClass<CLirumPanoramaFilesView>(EDropSourceKind::Panorama);
}

void ClearLirumPanoramaWelcomePending() {
  // The destructor takes the same lock to erase itself, so a host cannot go away while it is being
  // called here. The mutex is not recursive: nothing called in the loop may make or destroy a host
  // on this thread.
  std::lock_guard<std::mutex> hold(g_hostsLock);
  for (CLirumPanoramaVisualizationDlg* host : g_hosts) host->ClearWelcomePending();
}

void CLirumPanoramaVisualizationDlg::RegisterStrings() {
  static std::once_flag once;
  // Each constructor comes through here, but the table is registered by the first one alone;
  // others arriving at the same time wait until it is done.
  std::call_once(once, [] {
    static const sonvera::win32::StringResource kStrings[] = {
        {kStrWelcome,
         L"Willkommen zum Panorama!\n\n"
         L"Die Ansicht \"Panorama\" ist die Abbildung der Musiksammlung als 3D-Klanguniversum. Jeder Kreis stellt "
         L"einen Song der Musiksammlung dar. Die Anordnung der Kreise erfolgt anhand der Klangeigenschaften der "
         L"Titel. Welche klanglichen Eigenschaften zur Darstellung verwendet werden, kann an den Achsen und in der "
         L"Legende abgelesen werden.\n\n"
         L"Die Navigation innerhalb des Musikuniversums erfolgt wahlweise \u00fcber die Pfeiltasten sowie Bild "
         L"hoch/runter oder die Maus. Panorama kann an Multi-Touch-Ger\u00e4ten auch mit den Fingern bedient "
         L"werden."},
    };
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
  });
}

CLirumPanoramaVisualizationDlg::CLirumPanoramaVisualizationDlg() {
  RegisterStrings();
  {
    std::lock_guard<std::mutex> hold(g_hostsLock);
    g_hosts.push_back(this);
  }
  // Read before the definitions and the preset, because both depend on it: it decides how the axis
  // types are built and which preset is taken.
  m_bNoAnalysis = g_regLirum_ScanAfterImport == FALSE;
  CLirumPanoramaDesignTemplate::BuildPresets(m_presets);
  // The scene list has to exist before ApplyDesignPreset, which may call SwitchRenderer and would
  // find every index out of range in an empty list. The definitions come first for the same
  // reason: without them the preset step returns before setting the axes.
  InitRenderers();
  RebuildDefinitions();
  // A one-time request: the flag is cleared once the preset has been written to the settings, so
  // the next start keeps what the user has chosen since.
  if (g_regLirumPanorama_LoadDefaults != FALSE) {
    ApplyDesignPreset(true);
    g_regLirumPanorama_LoadDefaults = FALSE;
  } else {
    ApplyDesignPreset(false);
  }
  m_view.SetSongSize(static_cast<float>(static_cast<double>(g_regLirumPanorama_SongSize)));
  m_view.SetBackgroundBlend(static_cast<float>(static_cast<double>(g_regLirumPanorama_BGColorValue)));
  m_legend.AddDataListener(this);
  // The minimap has several listener lists, so the base is named in the call. Navigation comes to
  // this dialog, while control messages go straight to the view.
  m_minimap.CLirumPanoramaMinimapDlg::Navigation::AddListener(this);
  m_minimap.CLirumPanoramaMinimapDlg::ControlMessages::AddListener(&m_view);
  m_view.AddInputManagerTo(static_cast<CLirumPanoramaMinimapDlg::Synchronisation*>(&m_minimap));
  m_view.AddRemoteControlListener(this);
  m_view.GetMovement().AddListener(static_cast<ILirumPanoramaZoomNotify*>(this));
  if (m_view.GetData() != nullptr) m_view.GetData()->AddListener(static_cast<ILirumPanoramaDataNotify*>(this));
}

CLirumPanoramaVisualizationDlg::~CLirumPanoramaVisualizationDlg() {
  {
    std::lock_guard<std::mutex> hold(g_hostsLock);
    std::erase(g_hosts, this);
  }
  // The listeners are taken off before anything is destroyed, so that closing the windows below
  // cannot call back into a half-destroyed dialog. A listener added in the constructor, Create or
  // OnToggle needs its counterpart here.
  m_legend.RemoveDataListener(this);
  m_minimap.CLirumPanoramaMinimapDlg::Navigation::RemoveListener(this);
  m_minimap.CLirumPanoramaMinimapDlg::ControlMessages::RemoveListener(&m_view);
  m_view.RemoveInputManagerFrom(static_cast<CLirumPanoramaMinimapDlg::Synchronisation*>(&m_minimap));
  m_view.RemoveRemoteControlListener(this);
  // This one is added in OnToggle and the song panel's two in Create, so these removals also run
  // when the additions never did.
  m_view.RemoveRenderNotificationListener(this);
  m_songPanel.CListenerAccu<ILirumPanoramaSonginfoMessages>::RemoveListener(&m_view);
  m_songPanel.CListenerAccu<ILirumPanoramaControlMessages>::RemoveListener(&m_view);
  m_view.GetMovement().RemoveListener(static_cast<ILirumPanoramaZoomNotify*>(this));
  if (m_view.GetData() != nullptr) m_view.GetData()->RemoveListener(static_cast<ILirumPanoramaDataNotify*>(this));
  // The view goes before the scene list, because SetPendingScene gave it a scene object out of
  // that list.
  m_view.Destroy();
  ReleaseRendererList(m_renderers);
  if (m_coordX.GetSafeHwnd() != nullptr) m_coordX.DestroyWindow();
  if (m_coordY.GetSafeHwnd() != nullptr) m_coordY.DestroyWindow();
  if (m_legend.GetSafeHwnd() != nullptr) m_legend.DestroyWindow();
  if (m_minimap.GetSafeHwnd() != nullptr) m_minimap.DestroyWindow();
  if (m_navigation.GetSafeHwnd() != nullptr) m_navigation.DestroyWindow();
  for (CLirumPanoramaToggleDlg* toggle : {&m_toggleNavigation, &m_toggleMinimap, &m_toggleCoordinates}) {
    toggle->RemoveToggleListener(this);
    if (toggle->GetSafeHwnd() != nullptr) toggle->DestroyWindow();
  }
  // m_wndHost merely wraps m_hWnd. Detached, it no longer refers to the window that is destroyed
  // next.
  if (m_wndHost.GetSafeHwnd() != nullptr) m_wndHost.Detach();
  if (m_hWnd != nullptr) {
    // With the user data cleared, WindowProc finds no object and gives the last messages to
    // DefWindowProcW, so none of them reaches members during the destruction.
    SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
    DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
  }
  if (m_pAllTypes != nullptr) m_pAllTypes->Release();
  if (m_pCurrent != nullptr) m_pCurrent->Release();
}

// Replaces both lists: m_pAllTypes with every axis type on offer, m_pCurrent with placeholders for
// the slots. The pointers from new are kept without a further AddRef and given back by Release,
// here or in the destructor. ApplyDesignPreset fills the real axes in afterwards.
void CLirumPanoramaVisualizationDlg::RebuildDefinitions() {
  auto* all = new CLirumPanoramaDataDefinition();
  // The similarity axes come with the first preset, which is the one taken
  // without analysis; with analysis the "Datenbank" preset's library
  // fields keep their places at the list's start.
  all->BuildAxisTypes(m_bNoAnalysis);
  if (m_pAllTypes != nullptr) m_pAllTypes->Release();
  m_pAllTypes = all;
  auto* current = new CLirumPanoramaDataDefinition();
  current->BuildPlaceholders();
  if (m_pCurrent != nullptr) m_pCurrent->Release();
  m_pCurrent = current;
  m_view.SetDataDefinition(m_pCurrent);
}

// Works in two passes. With useDefaults the preset is first translated into settings; then, in
// both cases, the settings are turned into the five current types. A preset that does not exist
// leaves the settings as they were.
void CLirumPanoramaVisualizationDlg::ApplyDesignPreset(bool useDefaults) {
  const size_t which = m_bNoAnalysis ? 0 : 1;
  const CLirumPanoramaDesignTemplate* preset = which < m_presets.size() ? &m_presets[which] : nullptr;
  if (useDefaults && preset != nullptr && m_pAllTypes != nullptr) {
    for (int slot = 0; slot < 5; ++slot) {
      const CLirumVisTemplateParameter* p = preset->GetParameter(slot);
      *AxisSetting(slot) = p != nullptr ? m_pAllTypes->FindIndex(p->m_nValue, p->m_nKind) : -1;
    }
    g_regLirumPanorama_PaletteEntry = preset->GetPaletteEntry();
    // The preset's kind of scene takes effect at once.
    if (preset->GetRenderer() != static_cast<int>(g_regLirumPanorama_Renderer)) SwitchRenderer(preset->GetRenderer());
  }
  if (m_pAllTypes == nullptr || m_pCurrent == nullptr) return;
  const int count = static_cast<int>(m_pAllTypes->GetCount());
  for (int slot = 0; slot < 5; ++slot) {
    CRegInt& setting = *AxisSetting(slot);
    // Repairs an index that no longer fits the list, and writes the repair back. With 12 types, 11
    // stays, while 12 or the -1 of a preset type that was not found becomes 0, the first type.
    if (static_cast<int>(setting) < 0 || static_cast<int>(setting) >= count) setting = 0;
    m_pCurrent->SetAt(static_cast<size_t>(slot), m_pAllTypes->GetAt(static_cast<size_t>(static_cast<int>(setting))));
  }
  // Handed over again because the entries have changed, even where the pointer is the one the view
  // already got.
  m_view.SetDataDefinition(m_pCurrent);
  RefreshAxisLabels();
  ApplyPalette();
}

// Runs in the constructor before the legend has a window, and again from Create once it has one.
// The legend gets the type in slot 4 along with the palette, so this must also run when the colour
// axis changes.
void CLirumPanoramaVisualizationDlg::ApplyPalette() {
  CLirumPanoramaPaletteList& palettes = m_legend.GetPaletteList();
  palettes.Build();
  CEffPal* palette = palettes.LoadPalette(static_cast<int>(g_regLirumPanorama_PaletteEntry));
  m_view.SetPalette(palette);
  m_legend.SetLegend(palette, m_pCurrent != nullptr ? m_pCurrent->GetAt(4) : nullptr);
  RefreshMinimap();
  // LoadPalette's result carries a reference that belongs to this method. It is given back last,
  // after the view and the legend have received the pointer; a null palette is passed on but not
  // released.
  if (palette != nullptr) palette->Release();
}

void CLirumPanoramaVisualizationDlg::RefreshAxisLabels() {
  CLirumPanoramaCoordDlgBase* strips[] = {&m_coordX, &m_coordY};
  // Slots 0 and 1 alone have a strip. Strips without a window are skipped, which makes the
  // constructor's call harmless; Create calls again when the strips exist. An empty slot clears
  // the texts instead of leaving the old axis name.
  for (size_t slot = 0; slot < 2; ++slot) {
    if (strips[slot]->GetSafeHwnd() == nullptr) continue;
    ILirumPanoramaDataType* type = m_pCurrent != nullptr ? m_pCurrent->GetAt(slot) : nullptr;
    if (type != nullptr)
      strips[slot]->SetAxisTexts(type->GetName(), type->GetMinLabel(), type->GetMaxLabel());
    else
      strips[slot]->SetAxisTexts(std::wstring(), std::wstring(), std::wstring());
  }
}

// With store false the display changes but the user's setting does not, as Create and
// ApplyPanelMode need it. If either strip is missing nothing happens at all, not even the storing.
void CLirumPanoramaVisualizationDlg::ShowAxisLabels(bool show, bool store) {
  if (m_coordX.GetSafeHwnd() == nullptr || m_coordY.GetSafeHwnd() == nullptr) return;
  if (store) g_regLirumPanorama_CoordDlg = show ? 1 : 0;
  m_coordX.ShowWindow(show ? SW_SHOW : SW_HIDE);
  m_coordY.ShowWindow(show ? SW_SHOW : SW_HIDE);
  // LayOut can resize the host, whose WM_SIZE leads through ApplyPanelMode back to this method.
  // That ends by itself: the nested LayOut asks for the size the window already has, and Windows
  // sends no further WM_SIZE for that.
  LayOut();
}

// A second call does nothing and succeeds. The overlays are made one after another while layout
// already runs, so the placing methods must go on accepting windows that do not exist yet.
bool CLirumPanoramaVisualizationDlg::Create(CWnd* parent) {
  if (m_hWnd != nullptr) return true;
  const wchar_t* cls = RegisterClassOnce();
  HWND parentWnd = parent != nullptr ? parent->GetSafeHwnd() : nullptr;
  if (cls == nullptr || parentWnd == nullptr) return false;
  RECT rc{};
  GetClientRect(parentWnd, &rc);
  // Made without WS_VISIBLE, so nothing appears before Show. WS_CLIPCHILDREN keeps the host from
  // painting over the view and the overlays.
  m_hWnd = CreateWindowExW(0, cls, L"", WS_CHILD | WS_CLIPCHILDREN, 0, 0, rc.right, rc.bottom, parentWnd, nullptr,
                           nullptr, nullptr);
  if (m_hWnd == nullptr) return false;
  // WindowProc acts on a message only if this pointer is set and m_hWnd matches, so both are in
  // place before the procedure is exchanged.
  SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CLirumPanoramaVisualizationDlg::WindowProc));
  // Without an OpenGL context the view cannot start; Start reports that.
  m_view.Create(m_hWnd, rc, kViewId);
  // The axis label strips lie over the view's edges.
  m_wndHost.Attach(m_hWnd);
  m_coordX.Create(CLirumPanoramaCoordXDlg::IDD, &m_wndHost);
  m_coordY.Create(CLirumPanoramaCoordYDlg::IDD, &m_wndHost);
  RefreshAxisLabels();
  ShowAxisLabels(static_cast<int>(g_regLirumPanorama_CoordDlg) != 0, false);
  // The legend lies over the view's top left corner.
  m_legend.Create(CLirumPanoramaLegendDlg::IDD, &m_wndHost);
  ApplyPalette();
  // Its choices lie over the bottom left corner.
  m_legend.CreateChoices(&m_wndHost);
  // The combos need their entries before RefreshLegend can select the current axes in them.
  for (int slot = 0; slot < 5; ++slot) m_legend.FillAxisCombo(slot, m_pAllTypes);
  m_legend.SetBackgroundValue(static_cast<float>(static_cast<double>(g_regLirumPanorama_BGColorValue)));
  m_legend.SetSongSize(static_cast<float>(static_cast<double>(g_regLirumPanorama_SongSize)));
  RefreshLegend();
  PlaceLegend();
  if (m_legend.GetSafeHwnd() != nullptr) m_legend.ShowWindow(SW_SHOW);
  m_legend.ShowChoices(static_cast<int>(g_regLirumPanorama_NavigationDlg) != 0);
  // The minimap lies over the view's bottom right corner.
  m_minimap.Create(CLirumPanoramaMinimapDlg::IDD, &m_wndHost);
  PlaceMinimap(rc.right, rc.bottom);
  RefreshMinimap();
  // This shows just the window. The listener that supplies its picture is added in OnToggle, which
  // ApplyPanelMode calls on a resize.
  if (m_minimap.GetSafeHwnd() != nullptr && static_cast<int>(g_regLirumPanorama_MinimapDlg) != 0)
    m_minimap.ShowWindow(SW_SHOW);
  // The legend belongs to the navigation toggle, as in OnToggle, so the legend shown above is
  // hidden again when that setting is off.
  if (m_legend.GetSafeHwnd() != nullptr && static_cast<int>(g_regLirumPanorama_NavigationDlg) == 0)
    m_legend.ShowWindow(SW_HIDE);
  m_navigation.Create(CLirumPanoramaNavigationDlg::IDD, &m_wndHost);
  if (m_navigation.GetSafeHwnd() != nullptr && static_cast<int>(g_regLirumPanorama_NavigationDlg) != 0)
    m_navigation.ShowWindow(SW_SHOW);
  // The toggles, checked as the settings say.
  const std::pair<CLirumPanoramaToggleDlg*, bool> toggles[] = {
      {&m_toggleNavigation, static_cast<int>(g_regLirumPanorama_NavigationDlg) != 0},
      {&m_toggleMinimap, static_cast<int>(g_regLirumPanorama_MinimapDlg) != 0},
      {&m_toggleCoordinates, static_cast<int>(g_regLirumPanorama_CoordDlg) != 0}};
  for (const auto& [toggle, on] : toggles) {
    toggle->Create(toggle->GetTemplateId(), &m_wndHost);
    toggle->AddToggleListener(this);
    toggle->SetChecked(on);
    if (toggle->GetSafeHwnd() != nullptr) toggle->ShowWindow(SW_SHOW);
  }
  PlaceToggles(rc.right);
  // The song-info panel, hidden until a song is chosen; its buttons go to
  // the view.
  m_songPanel.Create(CLirumPanoramaSonginfoTouchDlg::IDD, &m_wndHost);
  m_songPanel.CListenerAccu<ILirumPanoramaSonginfoMessages>::AddListener(&m_view);
  m_songPanel.CListenerAccu<ILirumPanoramaControlMessages>::AddListener(&m_view);
  m_songPanel.SetHidden(true);
  return true;
}

// Serves the buttons and ApplyPanelMode alike. SetChecked keeps the button in step when the call
// did not come from it, and store false keeps a temporary mode out of the user's settings. The
// navigation toggle moves three things together: the legend, its choices and the navigation
// dialog.
void CLirumPanoramaVisualizationDlg::OnToggle(CLirumPanoramaToggleDlg* toggle, bool on, bool store) {
  if (toggle == nullptr) return;
  toggle->SetChecked(on);
  if (toggle == &m_toggleCoordinates) {
    ShowAxisLabels(on, store);
  } else if (toggle == &m_toggleMinimap) {
    if (store) g_regLirumPanorama_MinimapDlg = on ? 1 : 0;
    // The view reads its frames back for the map's picture only while the
    // map is shown.
    if (on) m_view.AddRenderNotificationListener(this);
    else m_view.RemoveRenderNotificationListener(this);
    if (m_minimap.GetSafeHwnd() != nullptr) {
      m_minimap.ShowWindow(on ? SW_SHOW : SW_HIDE);
      if (on) RefreshMinimap();
    }
  } else if (toggle == &m_toggleNavigation) {
    if (store) g_regLirumPanorama_NavigationDlg = on ? 1 : 0;
    if (m_legend.GetSafeHwnd() != nullptr) m_legend.ShowWindow(on ? SW_SHOW : SW_HIDE);
    m_legend.ShowChoices(on);
    if (m_navigation.GetSafeHwnd() != nullptr) m_navigation.ShowWindow(on ? SW_SHOW : SW_HIDE);
  }
}

void CLirumPanoramaVisualizationDlg::ApplyPanelMode(bool alternate) {
  // Navigation, coordinates, minimap: the alternate mode's record, or the
  // user's stored choices (read from the settings, so nothing is written
  // back: this runs on every resize).
  m_panelSettings.ReadUserChoice();
  // The reference survives a nested resize during the toggles below: ReadUserChoice assigns to the
  // record in place and does not grow the vector, and with store false the settings it reads are
  // unchanged.
  const CLirumPanoramaVisualizationSetting& record = m_panelSettings.Get(
      alternate ? CLirumPanoramaVisualizationSettingManager::eAlternate : CLirumPanoramaVisualizationSettingManager::eUserChoice);
  OnToggle(&m_toggleNavigation, record.m_bNavigation, false);
  OnToggle(&m_toggleMinimap, record.m_bMinimap, false);
  OnToggle(&m_toggleCoordinates, record.m_bCoordinates, false);
  if (m_minimap.GetSafeHwnd() != nullptr) m_minimap.SetCompactMode(alternate);
  for (CLirumPanoramaToggleDlg* toggle : {&m_toggleNavigation, &m_toggleMinimap, &m_toggleCoordinates})
    if (toggle->GetSafeHwnd() != nullptr) toggle->ShowWindow(alternate ? SW_HIDE : SW_SHOW);
}

// The arguments are navigation, coordinates and minimap, in the order ReadUserChoice uses, so the
// second record hides the navigation alone. reserve adds no records: there are three, and Get
// answers an index of 3 or more with the eAllShown record.
CLirumPanoramaVisualizationSettingManager::CLirumPanoramaVisualizationSettingManager() {
  m_records.reserve(10);
  m_records.emplace_back(true, true, true);
  m_records.emplace_back(false, true, true);
  m_records.emplace_back(true, true, true);
}

const CLirumPanoramaVisualizationSetting& CLirumPanoramaVisualizationSettingManager::Get(size_t index) const {
  return index < m_records.size() ? m_records[index] : m_records[eAllShown];
}

void CLirumPanoramaVisualizationSettingManager::ReadUserChoice() {
  m_records[eUserChoice] = CLirumPanoramaVisualizationSetting(static_cast<int>(g_regLirumPanorama_NavigationDlg) != 0,
                                                              static_cast<int>(g_regLirumPanorama_CoordDlg) != 0,
                                                              static_cast<int>(g_regLirumPanorama_MinimapDlg) != 0);
}

void CLirumPanoramaVisualizationDlg::PlaceToggles(int width) {
  // Places from right to left, starting beside the Y strip. From a start R, three toggles 60
  // pixels wide get their left edges at R-60, R-124 and R-188, with 4 pixels between them. A
  // toggle without a window takes no room, and in a narrow host the edge stops at 0.
  int right = width - kAxisStripSize - kLegendInset;
  for (CLirumPanoramaToggleDlg* toggle : {&m_toggleCoordinates, &m_toggleMinimap, &m_toggleNavigation}) {
    if (toggle->GetSafeHwnd() == nullptr) continue;
    RECT own{};
    ::GetWindowRect(toggle->GetSafeHwnd(), &own);
    const int w = own.right - own.left;
    right -= w;
    SetWindowPos(toggle->GetSafeHwnd(), HWND_TOP, std::max(0, right), kLegendInset, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    right -= 4;
  }
  if (m_navigation.GetSafeHwnd() != nullptr) {
    RECT own{};
    ::GetWindowRect(m_navigation.GetSafeHwnd(), &own);
    // The navigation dialog follows to the left of the last toggle; the 4-pixel gap has already
    // been taken off in the loop.
    right -= own.right - own.left;
    SetWindowPos(m_navigation.GetSafeHwnd(), HWND_TOP, std::max(0, right), kLegendInset, 0, 0,
                 SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

void CLirumPanoramaVisualizationDlg::Start() {
  if (m_hWnd == nullptr) return;
  // The answer comes later, as the manager expects.
  PostMessageW(m_hWnd, kMsgStarted, 0, 0);
}

void CLirumPanoramaVisualizationDlg::OnStarted() {
  // Start may be called repeatedly, but a message that arrives after the state has left
  // eNotStarted is dropped, so the answer is not repeated. The state is set before the listeners
  // are told, and they get 1 for ready and 0 for failed.
  if (m_nState != eNotStarted) return;
  m_nState = m_view.GetSafeHwnd() != nullptr ? eReady : eFailed;
  const int flag = m_nState == eReady ? 1 : 0;
  m_notify.ForEachListener([&](IPanoramaNotify* l) { l->OnPanoramaStateChanged(flag); });
}

// The notify listener goes into two lists: the dialog's own for the answer to Start, and the
// view's for what the view reports. RemoveListeners must take it out of both.
void CLirumPanoramaVisualizationDlg::AddListeners(ISongSelectionFTFV* selection, IPanoramaNotify* notify) {
  m_view.AddListener(selection);
  m_notify.AddListener(notify);
  m_view.AddNotifyListener(notify);
}

void CLirumPanoramaVisualizationDlg::RemoveListeners(ISongSelectionFTFV* selection, IPanoramaNotify* notify) {
  m_view.RemoveListener(selection);
  m_notify.RemoveListener(notify);
  m_view.RemoveNotifyListener(notify);
}

void CLirumPanoramaVisualizationDlg::Show(bool show) {
  if (m_hWnd == nullptr) return;
  ShowWindow(m_hWnd, show ? SW_SHOW : SW_HIDE);
  // The view draws only while the dialog is shown.
  m_view.SetRenderEnabled(show);
  if (show) {
    LayOut();
    if (m_view.GetSafeHwnd() != nullptr) InvalidateRect(m_view.GetSafeHwnd(), nullptr, FALSE);
    // Showing again before the timer has fired restarts the same timer, because its id is the
    // same; it does not add a second one.
    if (m_bWelcomePending) SetTimer(m_hWnd, kWelcomeTimer, kWelcomeDelayMs, nullptr);
  } else {
    ShowNoSong(1, 1);
  }
}

void CLirumPanoramaVisualizationDlg::OnWelcomeTimer() {
  // A window timer repeats until it is killed. The flag is tested again because
  // ClearLirumPanoramaWelcomePending may have cleared it during the delay, and it is cleared
  // before the dialog opens so that a later timer message cannot open another.
  KillTimer(m_hWnd, kWelcomeTimer);
  if (!m_bWelcomePending) return;
  m_bWelcomePending = false;
  CBaseInformationDlg<>::ShowFromAnyThread(L"", kStrWelcome, MBX_OFFERDONTSHOW, -1, nullptr, nullptr);
}

void CLirumPanoramaVisualizationDlg::SetContainer(CWnd* container) {
  if (m_hWnd == nullptr) return;
  HWND parent = container != nullptr ? container->GetSafeHwnd() : nullptr;
  // Without a container the window is just hidden and keeps its old parent, so a later call can
  // move it to a new one.
  if (parent == nullptr) {
    ShowWindow(m_hWnd, SW_HIDE);
    return;
  }
  if (GetParent(m_hWnd) != parent) SetParent(m_hWnd, parent);
  LayOut();
}

void CLirumPanoramaVisualizationDlg::LayOut() {
  if (m_hWnd == nullptr) return;
  HWND parent = GetParent(m_hWnd);
  if (parent == nullptr) return;
  RECT rc{};
  GetClientRect(parent, &rc);
  // A changed size makes WindowProc do much of the placing below already. It is repeated here
  // because an unchanged size sends no WM_SIZE, for instance when just an overlay was shown. A
  // client rectangle starts at 0,0, so right and bottom serve as width and height.
  SetWindowPos(m_hWnd, nullptr, 0, 0, rc.right, rc.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
  if (m_view.GetSafeHwnd() != nullptr)
    SetWindowPos(m_view.GetSafeHwnd(), nullptr, 0, 0, rc.right, rc.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
  PlaceAxisLabels(rc.right, rc.bottom);
  PlaceLegend();
  PlaceMinimap(rc.right, rc.bottom);
  PlaceToggles(rc.right);
}

void CLirumPanoramaVisualizationDlg::PlaceMinimap(int width, int height) {
  if (m_minimap.GetSafeHwnd() == nullptr) return;
  RECT own{};
  ::GetWindowRect(m_minimap.GetSafeHwnd(), &own);
  const int w = own.right - own.left, h = own.bottom - own.top;
  // If the strip and the inset came to 40 pixels together, a map 200 wide in a host 1000 wide
  // would start at 760. In a host 200 wide the result would be -40, so it is held at 0 and the
  // map's left part stays visible.
  const int x = std::max(0, width - kAxisStripSize - kLegendInset - w), y = std::max(0, height - kAxisStripSize - kLegendInset - h);
  SetWindowPos(m_minimap.GetSafeHwnd(), HWND_TOP, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

void CLirumPanoramaVisualizationDlg::OnZoomPercent(float percentX, float percentY, float percentZ) {
  // IsWindowVisible is also false while the host or another parent is hidden, so the map's frame
  // is not updated then either.
  if (m_minimap.GetSafeHwnd() != nullptr && ::IsWindowVisible(m_minimap.GetSafeHwnd()))
    m_minimap.ShowViewport(percentX, percentY, percentZ, 1);
}

// A map button acts as a key of the camera's movement. Press and release are both passed on, so a
// held button works like a held key; other ids are ignored.
void CLirumPanoramaVisualizationDlg::OnNavigationButton(UINT id, bool pressed) {
  UINT key = 0;
  switch (id) {
    case CLirumPanoramaMinimapDlg::kZoomInId: key = 0x21; break;
    case CLirumPanoramaMinimapDlg::kZoomOutId: key = 0x22; break;
    case CLirumPanoramaMinimapDlg::kResetId: key = 0x23; break;
    default: return;
  }
  m_view.GetMovement().OnKey(key, pressed);
}

void CLirumPanoramaVisualizationDlg::OnNavigateTo(float fx, float fy) { m_view.ForwardNavigation(fx, fy); }

void CLirumPanoramaVisualizationDlg::RefreshMinimap() {
  C3dVector minimum, maximum;
  m_view.GetMovement().GetBounds(minimum, maximum);
  // Bounds without extent in x or y are not passed on, as when all positions share one x; the map
  // then keeps its earlier bounds.
  if (maximum.x > minimum.x && maximum.y > minimum.y) m_minimap.SetBounds(minimum.x, minimum.y, maximum.x, maximum.y);
}

void CLirumPanoramaVisualizationDlg::PlaceLegend() {
  if (m_legend.GetSafeHwnd() == nullptr) return;
  SetWindowPos(m_legend.GetSafeHwnd(), HWND_TOP, kLegendInset, kLegendInset, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  HWND choices = m_legend.GetChoices().GetSafeHwnd();
  if (choices == nullptr || m_hWnd == nullptr) return;
  RECT client{}, own{};
  ::GetClientRect(m_hWnd, &client);
  ::GetWindowRect(choices, &own);
  // Counted up from the host's bottom edge, above the X strip, and held at 0 in a low host. The
  // casts are needed because std::max wants two arguments of one type and RECT holds LONG values.
  const int y = std::max(0, static_cast<int>(client.bottom) - kAxisStripSize - kLegendInset -
                                static_cast<int>(own.bottom - own.top));
  SetWindowPos(choices, HWND_TOP, kLegendInset, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

// The chosen row's item data, not the row number, is the index into m_pAllTypes: row 2 with item
// data 7 selects type 7. Returns the index after the view has taken the new axis, or -1 with
// nothing changed when there is no usable choice. Callers store the index.
int CLirumPanoramaVisualizationDlg::SetAxisFromCombo(COV_ComboBox* combo, int slot) {
  if (combo == nullptr || combo->GetSafeHwnd() == nullptr || m_pAllTypes == nullptr || m_pCurrent == nullptr) return -1;
  const int selection = combo->GetCurSel();
  if (selection < 0) return -1;
  const int index = static_cast<int>(combo->GetItemData(selection));
  if (index < 0 || static_cast<size_t>(index) >= m_pAllTypes->GetCount()) return -1;
  m_pCurrent->SetAt(static_cast<size_t>(slot), m_pAllTypes->GetAt(static_cast<size_t>(index)));
  m_view.SetDataDefinition(m_pCurrent);
  // Gives the keyboard back to the view; otherwise the arrow keys would go on changing the combo's
  // selection instead of moving the camera.
  if (m_view.GetSafeHwnd() != nullptr) ::SetFocus(m_view.GetSafeHwnd());
  RefreshMinimap();
  return index;
}

void CLirumPanoramaVisualizationDlg::OnAxisXChanged(COV_ComboBox* combo) {
  const int index = SetAxisFromCombo(combo, 0);
  // On -1 the setting and the labels keep describing the axis that is still shown.
  if (index == -1) return;
  g_regLirumPanorama_X = index;
  RefreshAxisLabels();
}

void CLirumPanoramaVisualizationDlg::OnAxisYChanged(COV_ComboBox* combo) {
  const int index = SetAxisFromCombo(combo, 1);
  if (index == -1) return;
  g_regLirumPanorama_Y = index;
  RefreshAxisLabels();
}

void CLirumPanoramaVisualizationDlg::OnAxisZChanged(COV_ComboBox* combo) {
  const int index = SetAxisFromCombo(combo, 2);
  // Neither Z nor the size axis has a label strip, so storing the index is enough for them.
  if (index != -1) g_regLirumPanorama_Z = index;
}

void CLirumPanoramaVisualizationDlg::OnColourAxisChanged(COV_ComboBox* combo) {
  const int index = SetAxisFromCombo(combo, 4);
  if (index == -1) return;
  g_regLirumPanorama_Color = index;
  // The legend names the new colour axis.
  ApplyPalette();
}

void CLirumPanoramaVisualizationDlg::OnSizeAxisChanged(COV_ComboBox* combo) {
  const int index = SetAxisFromCombo(combo, 3);
  if (index != -1) g_regLirumPanorama_Size = index;
}

void CLirumPanoramaVisualizationDlg::OnPaletteChanged(CComboBox* combo) {
  if (combo == nullptr || combo->GetSafeHwnd() == nullptr || m_legend.GetSafeHwnd() == nullptr) return;
  const int selection = combo->GetCurSel();
  if (selection < 0) return;
  // Here the row number itself is the palette entry, unlike the axis combos with their item data.
  // It is stored first because ApplyPalette reads the setting.
  g_regLirumPanorama_PaletteEntry = selection;
  ApplyPalette();
  if (m_view.GetSafeHwnd() != nullptr) ::SetFocus(m_view.GetSafeHwnd());
}

void CLirumPanoramaVisualizationDlg::OnRendererChanged(int choice) {
  // 0 the galaxy, 1 the colour circle: the view makes its scene anew with
  // the chosen scene object.
  if (choice != 0 && choice != 1) return;
  // The buttons count the other way round from the scene list: choice 0 is renderer 1, and choice
  // 1 is renderer 0.
  const int renderer = choice == 0 ? 1 : 0;
  if (static_cast<int>(g_regLirumPanorama_Renderer) != renderer) SwitchRenderer(renderer);
  // Set from the setting and not from the choice: when SwitchRenderer refuses an index beyond the
  // list, the buttons go back to the scene in use.
  m_legend.SetViewKindButtons(static_cast<int>(g_regLirumPanorama_Renderer) != 1 ? 1 : 0);
}

void CLirumPanoramaVisualizationDlg::InitRenderers() {
  BuildRendererList(m_renderers);
  int index = static_cast<int>(g_regLirumPanorama_Renderer);
  // An index out of range falls back to the first scene for this run, without changing the
  // setting.
  if (index < 0 || index >= static_cast<int>(m_renderers.size())) index = 0;
  if (m_renderers.empty()) return;
  // Made with the view's scene (or now, when the view has its device).
  m_view.SetPendingScene(m_renderers[static_cast<size_t>(index)].first);
  if (m_view.GetDevice() != nullptr) m_view.OnDeviceReady(m_view.GetDevice());
}

// Unlike InitRenderers this refuses a bad index, and it does so before the setting is written, so
// a failed switch leaves the setting and the scene alone.
bool CLirumPanoramaVisualizationDlg::SwitchRenderer(int index) {
  if (index < 0 || index >= static_cast<int>(m_renderers.size())) return false;
  g_regLirumPanorama_Renderer = index;
  m_view.SetPendingScene(m_renderers[static_cast<size_t>(index)].first);
  // Everything of the view runs on this thread: installed now, not at the
  // next frame.
  if (m_view.GetDevice() != nullptr) m_view.OnDeviceReady(m_view.GetDevice());
  return true;
}

void CLirumPanoramaVisualizationDlg::OnSceneMissing() {
  InitRenderers();
  RebuildDefinitions();
}

void CLirumPanoramaVisualizationDlg::UncheckSongPanelArtist() { m_songPanel.UncheckArtistButton(); }

void CLirumPanoramaVisualizationDlg::OnBackgroundChanged(float value) {
  g_regLirumPanorama_BGColorValue = static_cast<double>(value);
  m_view.SetBackgroundBlend(value);
}

void CLirumPanoramaVisualizationDlg::OnSongSizeChanged(float value) {
  g_regLirumPanorama_SongSize = static_cast<double>(value);
  m_view.SetSongSize(value);
}

void CLirumPanoramaVisualizationDlg::OnResetToDefaults() {
  ApplyDesignPreset(true);
  if (m_legend.GetSafeHwnd() != nullptr) {
    m_legend.SetBackgroundValue(0);
    m_legend.SetSongSize(1);
  }
  // Comes after the preset, because it selects the combo entries from the settings and types that
  // the preset has just set.
  RefreshLegend();
  m_view.GetMovement().MoveHome();
  m_view.GetMovement().Invalidate();
  // Called directly so that the map's picture is renewed at once, even while the hidden map is not
  // listening for frames.
  OnFrameRendered();
}

void CLirumPanoramaVisualizationDlg::OnFrameRendered() {
  if (m_minimap.GetSafeHwnd() == nullptr || m_view.GetSafeHwnd() == nullptr) return;
  // If the frame cannot be read, the map keeps its previous picture. The view's client size goes
  // along with the new one.
  if (!m_view.RenderToBitmap(m_minimap.GetSnapshotBitmap())) return;
  RECT rc{};
  ::GetClientRect(m_view.GetSafeHwnd(), &rc);
  m_minimap.BuildMapPicture(rc.right - rc.left, rc.bottom - rc.top);
}

void CLirumPanoramaVisualizationDlg::RefreshLegend() {
  m_legend.FillPaletteCombo(static_cast<int>(g_regLirumPanorama_PaletteEntry));
  // Works on combos that FillAxisCombo has filled already. Slot numbers are the same as in
  // m_pCurrent.
  for (int slot = 0; slot < 5; ++slot) m_legend.SelectAxis(slot, m_pCurrent);
  RefreshAxisLabels();
  m_legend.SetViewKindButtons(static_cast<int>(g_regLirumPanorama_Renderer) != 1 ? 1 : 0);
}

void CLirumPanoramaVisualizationDlg::PlaceAxisLabels(int width, int height) {
  // Leaves the bottom right corner free, so the strips do not overlap. If s were 20, a host of 800
  // by 600 would get the X strip at 0,580 with 780 by 20, and the Y strip at 780,0 with 20 by 580.
  // A host smaller than s gives a length of 0, not a negative one.
  const int s = kAxisStripSize;
  if (m_coordX.GetSafeHwnd() != nullptr)
    SetWindowPos(m_coordX.GetSafeHwnd(), HWND_TOP, 0, height - s, width > s ? width - s : 0, s, SWP_NOACTIVATE);
  if (m_coordY.GetSafeHwnd() != nullptr)
    SetWindowPos(m_coordY.GetSafeHwnd(), HWND_TOP, width > s ? width - s : 0, 0, s, height > s ? height - s : 0,
                 SWP_NOACTIVATE);
}

LRESULT CALLBACK CLirumPanoramaVisualizationDlg::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<CLirumPanoramaVisualizationDlg*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self != nullptr && self->m_hWnd == hwnd) {
    if (message == kMsgStarted) {
      self->OnStarted();
      return 0;
    }
    if (message == WM_TIMER && wParam == kWelcomeTimer) {
      self->OnWelcomeTimer();
      return 0;
    }
    // The last message a window gets, also when its parent is destroyed first. Forgetting the
    // handle here keeps the destructor from destroying the window a second time, and later calls
    // return early on the null handle.
    if (message == WM_NCDESTROY) {
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      if (self->m_wndHost.GetSafeHwnd() == hwnd) self->m_wndHost.Detach();
      self->m_hWnd = nullptr;
      return 0;
    }
    if (message == WM_SIZE) {
      // The toggles have no placing call of their own here: ApplyPanelMode ends in ShowAxisLabels,
      // whose LayOut places them when both strips exist. The calls below then use the client size
      // that came with the message.
      self->ApplyPanelMode(self->m_bAlternateMode);
      if (self->m_view.GetSafeHwnd() != nullptr)
        SetWindowPos(self->m_view.GetSafeHwnd(), nullptr, 0, 0, LOWORD(lParam), HIWORD(lParam),
                     SWP_NOZORDER | SWP_NOACTIVATE);
      self->PlaceAxisLabels(LOWORD(lParam), HIWORD(lParam));
      self->PlaceLegend();
      self->PlaceMinimap(LOWORD(lParam), HIWORD(lParam));
      return 0;
    }
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

void CLirumPanoramaVisualizationDlg::ShowSong(CLirumPanoramaSongInfo* song) {
  if (song == nullptr) {
    ShowNoSong(1, 1);
    return;
  }
  // A song without an id is ignored and the panel stays as it is, whereas a null song clears it. A
  // song without an item is still shown, with file id 0.
  if (m_songPanel.GetSafeHwnd() == nullptr || song->GetSongId() == 0) return;
  int fileId = 0;
  if (song->GetItem() != nullptr) song->GetItem()->GetFileId(&fileId);
  // The song's point on the view, in the dialog's client coordinates.
  POINT at{song->m_nScreenX, song->m_nScreenY};
  if (m_view.GetSafeHwnd() != nullptr) ::MapWindowPoints(m_view.GetSafeHwnd(), m_hWnd, &at, 1);
  m_songPanel.SetSong(song->GetSongId(), fileId, at.x, at.y);
  // A song the camera does not see has no place for its panel (behind the
  // camera its projection is a mirror image).
  m_bPanelPlaced = song->m_bInView && !m_songPanel.IsOffEdge();
  m_songPanel.SetHidden(!m_bPanelPlaced);
  KeepKeysOnView();
  // A path kind above 0 is used directly as the panel's mode, so kind 2 gives mode 2; 0 or less
  // gives kModeNone.
  m_songPanel.SetMode(m_view.GetPathKind() > 0 ? m_view.GetPathKind() : CLirumPanoramaSonginfoTouchDlg::kModeNone);
}

// With 1,1 the panel is cleared and hidden; with 1,0 it is hidden but keeps its song; with 0,0 it
// returns if it was placed. 0,1 hides it as well, because the reset clears m_bPanelPlaced before
// the last test.
void CLirumPanoramaVisualizationDlg::ShowNoSong(int hide, int reset) {
  if (m_songPanel.GetSafeHwnd() == nullptr) return;
  if (reset != 0) {
    m_songPanel.ClearSong();
    m_bPanelPlaced = false;
  }
  // Shown again only where it was placed last (the view places it anew
  // once the camera's drag has ended).
  m_songPanel.UpdatePanel(hide != 0 || !m_bPanelPlaced, m_view.IsDataInStateThree());
  KeepKeysOnView();
}

void CLirumPanoramaVisualizationDlg::KeepKeysOnView() {
  // The panel takes the focus when it shows; the camera's keys stay the
  // view's all the same (the view is the dialog's keyboard target).
  HWND panel = m_songPanel.GetSafeHwnd(), focus = ::GetFocus();
  if (panel == nullptr || m_view.GetSafeHwnd() == nullptr || focus == nullptr) return;
  // Takes the focus back only from the panel or its children, so a combo or another window that
  // the user is working in keeps it. GetFocus is null when this thread has no focus, and then
  // nothing is moved.
  if (focus == panel || ::IsChild(panel, focus)) ::SetFocus(m_view.GetSafeHwnd());
}
