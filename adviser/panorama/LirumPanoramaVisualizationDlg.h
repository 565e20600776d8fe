#pragma once
// The dialog that hosts the 3D collection view in a file view's place:
// it owns the view control, the list of all axis types, the five axes in
// use and the ten design presets, keeps the user's choice in the
// "LirumPanorama" settings, and is the 3D view that the file views'
// manager drives (`IPanoramaView`). `InstallLirumPanoramaView` makes it
// the program's 3D view.

#include <vector>

#include "adviser/panorama/LirumPanoramaCoordDlg.h"
#include "adviser/panorama/LirumPanoramaCtrl.h"
#include "adviser/panorama/LirumPanoramaDataType.h"
#include "adviser/panorama/LirumPanoramaIntermissionDlg.h"
#include "adviser/panorama/LirumPanoramaLegendDlg.h"
#include "adviser/panorama/LirumPanoramaMinimapDlg.h"
#include "adviser/panorama/LirumPanoramaPaletteList.h"
#include "adviser/panorama/LirumPanoramaSonginfoTouchDlg.h"
#include "adviser/panorama/LirumPanoramaToggleDlg.h"
#include "foundation/ListenerAccu.h"
#include "views/core/PanoramaView.h"

// Which panels the host shows: the navigation panel with the legend, the
// axis label strips and the minimap.
class CLirumPanoramaVisualizationSetting {
 public:
  CLirumPanoramaVisualizationSetting(bool navigation, bool coordinates, bool minimap)
      : m_bNavigation(navigation), m_bCoordinates(coordinates), m_bMinimap(minimap) {}
  virtual ~CLirumPanoramaVisualizationSetting() = default;
  bool m_bNavigation, m_bCoordinates, m_bMinimap;
};

// The host's panel records: 0 everything shown, 1 the alternate mode
// (no navigation panel), 2 the user's stored choice.
class CLirumPanoramaVisualizationSettingManager {
 public:
  enum { eAllShown = 0, eAlternate = 1, eUserChoice = 2 };
  CLirumPanoramaVisualizationSettingManager();
  virtual ~CLirumPanoramaVisualizationSettingManager() = default;
  size_t GetCount() const { return m_records.size(); }
  // Record `index`, record 0 for one past the end.
  const CLirumPanoramaVisualizationSetting& Get(size_t index) const;
  // Record 2 from the stored settings "NavigationDlg", "CoordDlg", "MinimapDlg".
  void ReadUserChoice();

 private:
  std::vector<CLirumPanoramaVisualizationSetting> m_records;
};

class CLirumPanoramaVisualizationDlg : public IPanoramaView,
                                       public ILirumPanoramaRemoteControlDialog,
                                       public ILirumPanoramaZoomNotify,
                                       public ILirumPanoramaDataNotify,
                                       public ILirumPanoramaToggleDialog,
                                       public ILirumPanoramaDataExchange,
                                       public ILirumPanoramaNavigationChange,
                                       public ILirumPanoramaRenderNotifications {
 public:
  static constexpr UINT kViewId = 6914;

  CLirumPanoramaVisualizationDlg();
  ~CLirumPanoramaVisualizationDlg() override;

  // ---- IPanoramaView ----
  bool Create(CWnd* parent) override;
  bool IsCreated() const override { return m_hWnd != nullptr; }
  int GetState() const override { return m_nState; }
  void Start() override;
  void AddListeners(ISongSelectionFTFV* selection, IPanoramaNotify* notify) override;
  void RemoveListeners(ISongSelectionFTFV* selection, IPanoramaNotify* notify) override;
  IFTFVContentView* GetContentView() override { return m_view.GetDataAsContentView(); }
  // The view takes the window's keys while it shows (the camera's keys, cut and copy).
  CActiveKeyboardTarget* GetKeyboardTarget() override { return &m_view; }
  void Show(bool show) override;
  void SetContainer(CWnd* container) override;
  void LayOut() override;
  // They hear the view's reloads too.
  void AddNotifyListener(IPanoramaNotify* listener) override {
    m_notify.AddListener(listener);
    m_view.AddNotifyListener(listener);
  }
  void RemoveNotifyListener(IPanoramaNotify* listener) override {
    m_notify.RemoveListener(listener);
    m_view.RemoveNotifyListener(listener);
  }
  // The pages hear the view's texts (the song panel's artist).
  void AddDataListener(IPanoramaDataExchange* listener) override { m_view.AddDataListener(listener); }
  void RemoveDataListener(IPanoramaDataExchange* listener) override { m_view.RemoveDataListener(listener); }

  // ---- ILirumPanoramaRemoteControlDialog ----
  // The chosen song gets the song-info panel over its point as the view
  // projected it; a song outside the view (behind the camera, beyond its
  // edges) gets none.
  void ShowSong(CLirumPanoramaSongInfo* song) override;
  // Reset forgets the panel's song; the panel hides or shows again (it
  // shows only with a song).
  void ShowNoSong(int hide, int reset) override;
  // The panel's play button follows what the player plays.
  void OnPlayingFileChanged(int) override { m_songPanel.UpdatePlayButton(); }
  CLirumPanoramaSonginfoTouchDlg& GetSongPanel() { return m_songPanel; }

  // The view's welcome text (string kStrWelcome, the program's message box
  // with its don't-show-again box keyed by the same id) shows once in the
  // dialog's life, kWelcomeDelayMs after its first show, unless the
  // greeting was taken over before by the welcome dialog.
  static constexpr UINT kStrWelcome = 33;
  static constexpr UINT kWelcomeTimer = 1;
  static constexpr UINT kWelcomeDelayMs = 250;
  void ClearWelcomePending() { m_bWelcomePending = false; }
  bool IsWelcomePending() const { return m_bWelcomePending; }
  static void RegisterStrings();

  // ---- ILirumPanoramaZoomNotify: the minimap follows the camera ----
  void OnZoomPercent(float percentX, float percentY, float percentZ) override;
  // ---- ILirumPanoramaRenderNotifications: the view's frame becomes the minimap's picture ----
  void OnFrameRendered() override;
  // No scene object is installed: the scene objects and the axis types anew.
  void OnSceneMissing() override;
  // The scene objects the user chooses from (entry 0 the colour circle,
  // entry 1 the galaxy); the one the "Renderer" setting names goes to the
  // view (a stored index outside the list: entry 0, not written back).
  void InitRenderers();
  // The scene object of entry `index` becomes the view's at once, and
  // "Renderer" names it; false (nothing changes) outside the list.
  bool SwitchRenderer(int index);
  const TLirumPanoramaRendererList& GetRenderers() const { return m_renderers; }
  // The song panel's artist button goes back to unchecked.
  void UncheckSongPanelArtist();
  void OnCameraPosition(float, float, float) override {}

  // ---- ILirumPanoramaDataNotify: the minimap's marks follow the songs ----
  void OnDataState(int) override { RefreshMinimap(); }
  void OnDataCleared() override { RefreshMinimap(); }
  void OnDataUpdated() override { RefreshMinimap(); }

  HWND GetSafeHwnd() const { return m_hWnd; }
  CLirumPanoramaCtrl& GetView() { return m_view; }
  CLirumPanoramaCoordXDlg& GetAxisLabelX() { return m_coordX; }
  CLirumPanoramaCoordYDlg& GetAxisLabelY() { return m_coordY; }
  // Height of the X strip along the bottom and width of the Y strip along
  // the right edge, both over the view's edges.
  static constexpr int kAxisStripSize = 22;
  CLirumPanoramaDataDefinition* GetAllAxisTypes() const { return m_pAllTypes; }
  CLirumPanoramaDataDefinition* GetCurrentDefinition() const { return m_pCurrent; }
  // Chooses the axes of a preset (use defaults) or those of the settings.
  void ApplyDesignPreset(bool useDefaults);
  void RebuildDefinitions();
  // The X strip shows the name and end labels of axis slot 0, the Y strip
  // those of slot 1 (empty for a slot without type).
  void RefreshAxisLabels();
  // Shows or hides both strips ("CoordDlg" keeps the choice when stored).
  void ShowAxisLabels(bool show, bool store);
  // The view's and the legend's colours through the palette
  // "PaletteEntry" of the legend's palette list; the view's own ramp when
  // that palette is missing. The legend names the colour axis (slot 4).
  void ApplyPalette();
  CLirumPanoramaPaletteList& GetPaletteList() { return m_legend.GetPaletteList(); }
  CLirumPanoramaLegendDlg& GetLegend() { return m_legend; }
  // The legend's distance from the view's top left corner.
  static constexpr int kLegendInset = 8;
  // The minimap lies kLegendInset pixels off the axis strips in the bottom
  // right corner, shown when "MinimapDlg" is on; its marks are the shown
  // songs at their X, Y places, its frame follows the camera.
  CLirumPanoramaMinimapDlg& GetMinimap() { return m_minimap; }
  // The toggles of the legend, the minimap and the axis strips, in a row
  // in the view's top right corner, left of the Y strip.
  CLirumPanoramaToggleDlg& GetNavigationToggle() { return m_toggleNavigation; }
  // The navigation panel, left of the toggles, shown and hidden with the legend.
  CLirumPanoramaNavigationDlg& GetNavigationPanel() { return m_navigation; }
  CLirumPanoramaToggleDlg& GetMinimapToggle() { return m_toggleMinimap; }
  CLirumPanoramaToggleDlg& GetCoordinatesToggle() { return m_toggleCoordinates; }
  // The alternate mode takes effect at the next resize: the toggles are
  // hidden, the legend with its choices and the navigation panel hidden,
  // the axis strips and the minimap (compact) shown; the stored choices
  // stay. Back in the normal mode the stored choices apply again.
  void SetAlternateMode(bool on) { m_bAlternateMode = on; }
  bool IsAlternateMode() const { return m_bAlternateMode; }
  const CLirumPanoramaVisualizationSettingManager& GetPanelSettings() const { return m_panelSettings; }
  // The panels as the mode has them (called on every resize).
  void ApplyPanelMode(bool alternate);
  // ---- ILirumPanoramaToggleDialog ----
  // Shows or hides what the toggle stands for, checks it, and with store
  // keeps the choice in "NavigationDlg", "MinimapDlg" or "CoordDlg".
  void OnToggle(CLirumPanoramaToggleDlg* toggle, bool on, bool store) override;
  void RefreshMinimap();

  // ---- ILirumPanoramaNavigationChange: the minimap ----
  // Zoom in, zoom out and reset are the camera's Page Up, Page Down and
  // End keys, held while the button is.
  void OnNavigationButton(UINT id, bool pressed) override;
  void OnNavigateTo(float fx, float fy) override;

  // ---- ILirumPanoramaDataExchange: the legend's choices ----
  // An axis combo's choice becomes the slot's axis and its setting.
  void OnAxisXChanged(COV_ComboBox* combo) override;
  void OnAxisYChanged(COV_ComboBox* combo) override;
  void OnAxisZChanged(COV_ComboBox* combo) override;
  void OnColourAxisChanged(COV_ComboBox* combo) override;
  void OnSizeAxisChanged(COV_ComboBox* combo) override;
  // "PaletteEntry" = the combo's selection; the view and the legend take it.
  void OnPaletteChanged(CComboBox* combo) override;
  // 0 galaxy ("Renderer" 1), 1 blobs ("Renderer" 0); the buttons follow.
  void OnRendererChanged(int choice) override;
  void OnBackgroundChanged(float value) override;
  void OnSongSizeChanged(float value) override;
  // The design preset with defaults, background 0, song size 1, the
  // camera home.
  void OnResetToDefaults() override;
  // The legend's choices show the palette, the five axes and the view kind
  // in use.
  void RefreshLegend();
  // The item data of the combo's selection (an index into all axis types)
  // becomes the slot's axis; -1 without a combo or selection.
  int SetAxisFromCombo(COV_ComboBox* combo, int slot);

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void OnStarted();
  void OnWelcomeTimer();
  // The focus the song panel took goes back to the view.
  void KeepKeysOnView();
  void PlaceAxisLabels(int width, int height);
  void PlaceLegend();
  void PlaceMinimap(int width, int height);
  void PlaceToggles(int width);

  HWND m_hWnd = nullptr;
  CWnd m_wndHost;  // the dialog's window as the strips' parent
  CLirumPanoramaSonginfoTouchDlg m_songPanel;
  int m_nState = eNotStarted;
  bool m_bNoAnalysis = false;
  bool m_bAlternateMode = false;
  CLirumPanoramaVisualizationSettingManager m_panelSettings;
  bool m_bWelcomePending = true;
  // The panel's last place lay inside the view.
  bool m_bPanelPlaced = false;
  CLirumPanoramaCoordXDlg m_coordX;
  CLirumPanoramaCoordYDlg m_coordY;
  CLirumPanoramaLegendDlg m_legend;
  CLirumPanoramaMinimapDlg m_minimap;
  CLirumPanoramaNavigationDlg m_navigation;
  CLirumPanoramaToggleDlg m_toggleNavigation{CLirumPanoramaToggleDlg::kNavigation};
  CLirumPanoramaToggleDlg m_toggleMinimap{CLirumPanoramaToggleDlg::kMinimap};
  CLirumPanoramaToggleDlg m_toggleCoordinates{CLirumPanoramaToggleDlg::kCoordinates};
  CLirumPanoramaCtrl m_view;
  CLirumPanoramaDataDefinition* m_pAllTypes = nullptr;
  CLirumPanoramaDataDefinition* m_pCurrent = nullptr;
  std::vector<CLirumPanoramaDesignTemplate> m_presets;
  TLirumPanoramaRendererList m_renderers;
  CListenerAccu<IPanoramaNotify> m_notify;
};

// Makes the host dialog the program's 3D view of the file views, and its
// songs' drags known to the drop statistics (after the lists' own, which
// start the registry afresh).
void InstallLirumPanoramaView();
// The welcome dialog greeted the user: the host dialogs that exist show no
// welcome text of their own.
void ClearLirumPanoramaWelcomePending();
