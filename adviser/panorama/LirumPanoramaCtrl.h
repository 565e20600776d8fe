#pragma once
// The window of the 3D collection view: every song of the current file
// list is a coloured square at the point its axes give, drawn through the
// 3D presentation library (its device, view and scene-graph scene over
// Mesa) as a 3D control (CVisualization3DCtrl). The control owns the collection data (a content
// view of the file view's core), the axis definition in use, the camera
// with its movement and the input manager; a click picks the song under
// the pointer, which becomes the selection and goes to the file views.
//
// Everything runs on the GUI thread: the control loads the library at
// creation (LoadNow), a 20 ms timer lets the camera movement apply its
// changes, and a frame is drawn (the scene's Render and Present, under the
// render lock) only when the camera moved or the scene changed. The base's
// render thread is not started: the view's songs, selection and panels are
// the GUI thread's.

#include <memory>
#include <vector>

#include "platform/outside/OV3d_PresentationLayer/3dDrawing.h"
#include "adviser/panorama/LirumPanoramaControlRenderer.h"
#include "adviser/panorama/LirumPanoramaCoverModel.h"
#include "adviser/panorama/LirumPanoramaDataFTFV.h"
#include "adviser/panorama/LirumPanoramaInputManager.h"
#include "adviser/panorama/LirumPanoramaLineByPlane.h"
#include "adviser/panorama/LirumPanoramaMovement.h"
#include "adviser/panorama/LirumPanoramaPlayingProgress.h"
#include "adviser/panorama/LirumPanoramaRenderer.h"
#include "adviser/panorama/LirumPanoramaSongInfoModel.h"
#include "appgui/ActiveKeyboardTarget.h"
#include "appgui/OvDragDrop.h"
#include "foundation/ListenerAccu.h"
#include "platform/win32/base/Types.h"
#include "views/ContentViewFiles.h"
#include "views/lists/FilesListboxClipboard.h"
#include "visuals/visualisers/Visualization3DCtrl.h"

class CFileInfoArray;
class CLirumPanoramaCtrl;
class CLirumPanoramaDataDefinition;
class COvDataObject_Jorvo;
class IPanoramaNotify;
class IFTFVContentView;
class IPanoramaDataExchange;
class ISongSelectionFTFV;

// What the host shows about the selection.
class ILirumPanoramaRemoteControlDialog {
 public:
  virtual ~ILirumPanoramaRemoteControlDialog() = default;
  virtual void ShowSong(CLirumPanoramaSongInfo* song) = 0;
  virtual void ShowNoSong(int hide, int reset) = 0;
  // The player went on to another file (0: none plays).
  virtual void OnPlayingFileChanged(int /*fileId*/) {}
};

class CEffPal;

// What the view tells its host about its frames.
class ILirumPanoramaRenderNotifications {
 public:
  virtual ~ILirumPanoramaRenderNotifications() = default;
  // A changed frame was drawn (the host takes its picture for the minimap).
  virtual void OnFrameRendered() = 0;
  // A frame was asked for while no scene object is installed.
  virtual void OnSceneMissing() {}
};

// What the song-info panel's buttons ask of the view, by song id.
class ILirumPanoramaSonginfoMessages {
 public:
  virtual ~ILirumPanoramaSonginfoMessages() = default;
  virtual void ShowSimilarSongs(bool show, const std::uint64_t& songId) = 0;
  virtual void PublishSongText(bool show, const std::uint64_t& songId) = 0;
  virtual void ShowAlbumSongs(bool show, const std::uint64_t& songId) = 0;
  virtual void PlaySongById(const std::uint64_t& songId) = 0;
};

// The view as a files content view: the files context menu over the
// selected songs' records (their commands run as in the lists) and the
// provider of the drags and clipboard data of the selection. Cut,
// select-all, paste and delete are not offered: the view takes no files
// in and removes none (the keys say so too).
class CLirumPanoramaFilesView : public CContentViewFiles, public COvDataSourceProvider {
 public:
  explicit CLirumPanoramaFilesView(CLirumPanoramaCtrl& view) : m_view(view) {}
  int CollectSelectedFiles(CFileInfoArray& files, void* fromItem, int flags, int withSubItems, int append) override;
  void GetCommandStates(ContentViewCommandStates& states, int32_t defaultState) override;
  int CopyToClipboard(bool cut) override;
  int PasteFromClipboard() override { return 0; }
  // The menu's own commands first; a command the menu does not carry out
  // goes to the main window, as a list's does.
  int OnCommand(UINT id) override;

 private:
  CLirumPanoramaCtrl& m_view;
};

class CLirumPanoramaCtrl : public ILirumPanoramaDataNotify,
                           public ILirumPanoramaInputMessages,
                           public ILirumPanoramaPicking,
                           public IRendererSongSelection,
                           public ILirumPanoramaDragAndDropNotification,
                           public ILirumPanoramaSonginfoMessages,
                           public ILirumPanoramaControlMessages,
                           public CActiveKeyboardTarget,
                           public CListenerAccu<ISongSelectionFTFV>,
                           public CVisualization3DCtrl,
                           public I3dFrameDrawer {
 public:
  // AddListener and RemoveListener are the file views' selection
  // listeners'; the pages' notices go through AddNotifyListener.
  using CListenerAccu<ISongSelectionFTFV>::AddListener;
  using CListenerAccu<ISongSelectionFTFV>::RemoveListener;
  static constexpr UINT kListId = 1645;
  static constexpr unsigned kBackground = 0x05081A;
  static constexpr unsigned kBrightBackground = 0xD8DCE8;
  // The song-info panel's ground, its cover square without a cover, and the dial's hand.
  static constexpr unsigned kPanelGround = 0x283040;
  static constexpr unsigned kPanelNoCover = 0x607090;
  static constexpr unsigned kDialHand = 0xFFFFFF;
  // The relation path's nodes (at full strength), lines and drop.
  static constexpr unsigned kPathNode = 0xE0E8FF;
  static constexpr unsigned kPathLine = 0x80A0FF;
  static constexpr unsigned kPathDrop = 0xFFE040;
  // The lines of the other relations: a playlist's order and the similar songs.
  static constexpr unsigned kPlaylistLine = 0x60E080;
  static constexpr unsigned kSimilarLine = 0xFF70B0;
  // The colours of a relation kind's line (3 playlist, 4 similar, 6 album).
  static CLirumPanoramaLineBase::CColours LineColoursOf(int kind);

  CLirumPanoramaCtrl();
  ~CLirumPanoramaCtrl() override;
  CLirumPanoramaCtrl(const CLirumPanoramaCtrl&) = delete;
  CLirumPanoramaCtrl& operator=(const CLirumPanoramaCtrl&) = delete;

  // A visible child window of `parent`; false when the window cannot be
  // made or the presentation library cannot draw into it.
  bool Create(HWND parent, const RECT& rect, UINT id);
  void Destroy();
  HWND GetSafeHwnd() const { return m_hWnd; }

  // Takes a reference; recomputes the songs' coordinates with it.
  void SetDataDefinition(CLirumPanoramaDataDefinition* definition);
  CLirumPanoramaDataDefinition* GetDataDefinition() const { return m_pDefinition; }
  void SetSongSize(float value);
  float GetSongSize() const { return m_fSongSize; }
  // The ground's brightness from 0 (the skin's dark ground) to 1 (its
  // bright one), blended in between; values outside are clamped.
  void SetBackgroundBlend(float value);
  unsigned GetBackgroundColour() const { return m_nBackground; }
  // The blend between the default grounds kBackground and kBrightBackground.
  static unsigned BackgroundOfBlend(float value);
  static unsigned BlendColours(unsigned dark, unsigned bright, float value);

  // The view's colours (0xRRGGBB) from the skin's
  // "TLirumPanoramaVisualization.ini", section "OV_DLG_VISION": the two
  // grounds ("backgroundColor", "backgroundColor2") and the song-info
  // panels' lines ("artistFontColor", "titleFontColor"); a key that is
  // missing or not "r, g, b" keeps its default.
  struct SkinColours {
    unsigned ground = kBackground, brightGround = kBrightBackground;
    unsigned artist = 0xC8C8C8, title = 0xFFFFFF;
  };
  static SkinColours ReadSkinColours(const wchar_t* iniPath);
  const SkinColours& GetSkinColours() const { return m_skin; }
  // The palette the colour axis runs through (a reference is taken); null:
  // the scene objects' hue wheel.
  void SetPalette(CEffPal* palette);
  CEffPal* GetPalette() const { return m_pPalette; }
  // The scene object drawn under the songs (null before the scene is made
  // or when it could not be made) and its control renderer, which keeps
  // the cursors and markers of the view's selection, hover, playing song
  // and relation path (null without a scene object).
  ILirumPanoramaRenderer* GetSceneObject() const { return m_pSceneObject; }
  ILirumPanoramaControlRenderer* GetControlRenderer() const { return m_pControlRenderer; }
  // The control renderer's layer (null without one).
  ILirumPanoramaScene* GetControlRendererLayer() const { return m_pRendererLayer; }
  // The control renderer's layer is stacked over the scene object's: its
  // cursors are drawn, not the view's own cover disc.
  bool DrawsRendererLayer() const;
  // ---- the scene's life ----
  // Makes the scene object the installed one (a reference is taken; null
  // uninstalls): the view hears its picks, takes its control renderer with
  // the skin's text colours, and the input manager gets both. The old
  // one's objects are released on the device (the view's own by default).
  void InstallScene(ILirumPanoramaRenderer* scene, I3dDevice* device = nullptr);
  // Releases the selection, the renderer and the scene object.
  void ReleaseScene();
  // A scene object to install at the next frame (a reference is taken; a
  // scene still pending is dropped), so that the user's choice of kind
  // takes effect at once without a frame drawn half way.
  void SetPendingScene(ILirumPanoramaRenderer* scene);
  ILirumPanoramaRenderer* GetPendingScene() const { return m_pPendingScene; }
  // Installs the pending scene and builds its layers on the device; false
  // when none was pending.
  bool OnDeviceReady(I3dDevice* device);
  // Tells the render listeners when no scene object is installed.
  void OnSceneMissing();
  // The frame period of the view's timer.
  int GetFrameIntervalMs() { return GetFramePeriod(); }
  // The camera moved: the selection's points and the renderer's projections.
  void OnCameraMoved(float x, float y, float z);
  // The selected record of a song id (not counted), null when none.
  CLirumPanoramaSongInfo* FindSelectedById(std::uint64_t songId);
  // The renderer's scale for a client height: 792 / clamp(height, 200, 792).
  static float ScaleForHeight(int height);
  CLirumPanoramaDataFTFV* GetData() const { return m_pData; }
  // The songs come from a playlist's view (its order, kind 3): the
  // relations of similar songs and albums are not offered for them.
  bool IsDataInStateThree() const {
    return m_pData != nullptr && m_pData->GetOrderKind() == CLirumPanoramaDataFTFV::eOrderPlaylist;
  }
  IFTFVContentView* GetDataAsContentView() const { return m_pData; }
  void AddRemoteControlListener(ILirumPanoramaRemoteControlDialog* l) { m_remote.AddListener(l); }
  void RemoveRemoteControlListener(ILirumPanoramaRemoteControlDialog* l) { m_remote.RemoveListener(l); }

  // ---- ILirumPanoramaControlMessages: a panel's wheel and moves over the view ----
  void OnMouseWheel(UINT flags, short delta, POINT screen) override;
  // As a move over the view itself: the camera's drag and the hovered song.
  void OnMouseMove(UINT flags, POINT screen) override;
  // The camera to a place of its box (fractions from the lower X and Y ends).
  void ForwardNavigation(float fx, float fy);

  C3dCamera& GetSceneCamera() { return m_camera; }
  CLirumPanoramaMovement& GetMovement() { return m_movement; }
  CLirumPanoramaInputManager& GetInputManager() { return m_input; }
  // Puts the input manager's synchronisation interface on a list the
  // caller gives (the minimap's camera moves) or takes it off; nothing
  // without a list.
  void AddInputManagerTo(CListenerAccu<ILirumPanoramaMinimapSynchronisation>* list) {
    if (list != nullptr) list->AddListener(&m_input);
  }
  void RemoveInputManagerFrom(CListenerAccu<ILirumPanoramaMinimapSynchronisation>* list) {
    if (list != nullptr) list->RemoveListener(&m_input);
  }

  // The client aspect: width / height, 1 when either is below 2 pixels.
  float GetClientAspect() const;
  // Where a song sits in the scene, its half size and its colour.
  C3dVector PositionOf(const CLirumPanoramaSongInfo& song) const;
  float HalfSizeOf(const CLirumPanoramaSongInfo& song) const;
  // The blue-cyan-green-yellow-red ramp the "Farbkreis" palette file holds.
  static unsigned ColourOfValue(float value);
  // A colour-axis value as the scene objects draw it (0xRRGGBB): through a
  // palette its last entry at -1 and its first at +1, without one the hue
  // wheel (LirumPanoramaColourRule).
  static unsigned ColourOfValue(float value, const CEffPal* palette);
  unsigned ColourOf(const CLirumPanoramaSongInfo& song) const;

  // The shown song under a client point, nearest the camera first; songs
  // behind the camera are never picked. Null when none. Not counted.
  CLirumPanoramaSongInfo* HitTest(int x, int y) override;
  // The same over any song list, camera and client size.
  CLirumPanoramaSongInfo* PickSong(const TLirumPanoramaSongs& songs, const C3dCamera& camera, int x, int y, int width,
                                   int height) const;
  // A plain pick: the song becomes the only selected one (a click on the
  // selected song deselects it); the file views are told.
  void OnSongSelect(CLirumPanoramaSongInfo* song) override;
  // Adds the song to the selection, or takes a selected one out; the file
  // views are not told.
  void OnSongToggleSelection(CLirumPanoramaSongInfo* song) override;
  // ---- IRendererSongSelection: picks of the scene object ----
  void OnSongMouseOver(CLirumPanoramaSongInfo* song) override { SetHovered(song); }
  void OnSongContextMenu(int x, int y, CLirumPanoramaSongInfo* song) override {
    OnSongContextMenu(POINT{x, y}, song);
  }
  // Counted copies of the selection (the caller releases each).
  std::vector<CLirumPanoramaSongInfo*> CopySelection();
  // ---- the selection cursor: the last selected song's disc (its cover,
  // or its framed square without one), CursorHalfSizeOf across ----
  bool HitTestSelectionCursor(int x, int y) override;
  void OnCursorPress(int x, int y) override;
  POINT GetDragAnchor() const override { return m_dragAnchor; }
  bool IsDragging() const override { return m_bCursorDragging; }
  void DragCursorTo(int x, int y) override;
  void CancelDrag() override;
  // Where the dragged cursor's centre lies now (client pixels).
  POINT GetCursorDragPoint() const { return m_cursorDragPoint; }
  // The song's point on the view now (its screen x and y, in client
  // pixels of the view) and whether it lies in the view.
  void RefreshItem(CLirumPanoramaSongInfo& song) const;
  // After a possible change (a click, the wheel, the end of a camera
  // drag): the selection's points are projected anew and the host shows
  // the last selected song's panel there, or none without a selection.
  // Runs at the next frame tick once no drag is going on.
  void RefreshSelection();
  bool IsSelectionDirty() const { return m_bSelectionDirty; }
  // Draws a frame now.
  void Render();
  // The frame loop's hooks, run around each frame the view draws: before
  // it the scene object and the control renderer animate (render mode 1
  // when the scene changed, 2 when only the renderer did, 0 when neither:
  // the next tick draws again only then or when something else changed);
  // after it the render-notification listeners hear of the frame. Before
  // the scene is made ready again the definition is applied to the data
  // anew with the current aspect.
  void OnBeforeRenderFrame() override;
  void OnAfterRenderFrame() override;
  void OnBeforeReinitialize() override;
  // The cover disc of the last selected song (the selection cursor).
  const CLirumPanoramaCoverModelSel& GetCursorCover() const { return m_cursorCover; }
  // Its half size in the scene for a song.
  float CursorHalfSizeOf(const CLirumPanoramaSongInfo& song) const { return HalfSizeOf(song) * 2.5f; }
  // Frames drawn so far.
  int GetFrameCount() const { return m_nFrames; }
  // While listeners are there, every drawn frame is kept and they hear of it.
  void AddRenderNotificationListener(ILirumPanoramaRenderNotifications* l);
  void RemoveRenderNotificationListener(ILirumPanoramaRenderNotifications* l);
  // The last drawn frame, the view's size; false (and `bitmap` untouched)
  // before a frame was kept.
  bool RenderToBitmap(CLirumPanoramaSnapshot& bitmap) const;

  // The song-info panels: the song under the pointer (when it is not the
  // selected one) and the last selected song.
  static constexpr int kPanelWidth = 336, kPanelHeight = 64;
  // How far behind its song a panel lies: songs as near as it or nearer
  // stay in front of it, its own song too.
  static constexpr float kPanelDepth = 0.05f;
  // The distance from the camera at which a song's panel is drawn.
  float PanelDistanceOf(const CLirumPanoramaSongInfo& song) const;
  // The panels drawn: the control renderer's when its layer is stacked
  // (the selected songs' first shown one), else the view's own.
  const CLirumPanoramaSongInfoModel& GetHoverPanel() const;
  const CLirumPanoramaSongInfoModel& GetSelectionPanel() const;
  CLirumPanoramaSongInfo* GetHoveredSong() const { return m_pHovered; }
  // The song the pointer is over (client point), or none: its panel shows.
  void HoverAt(int x, int y);
  // The dial around the playing song, fed from the installed player.
  const CLirumPanoramaPlayingProgress& GetPlayingProgress() const { return m_progress; }
  // The song the dial is around (not counted), null while nothing of the
  // view plays.
  CLirumPanoramaSongInfo* GetPlayingSong() const { return m_pPlayingSong; }
  // The dial's half size in the scene around a song.
  float DialHalfSizeOf(const CLirumPanoramaSongInfo& song) const { return HalfSizeOf(song) * 3.2f; }
  // Asks the player once (the frame timer does so every tick).
  void PollPlayer();

  // The relation path shown (kind 6 album, 4 similar songs; -1 none), its
  // songs in order (counted) and its geometry; the drop's phase 0-99
  // advances every frame tick while a path shows.
  int GetPathKind() const { return m_nPathKind; }
  const std::vector<CLirumPanoramaSongInfo*>& GetPathSongs() const { return m_path; }
  const CLirumPanoramaLineByPlane& GetPathLine() const { return m_line; }
  int GetDropPhase() const { return m_nDropPhase; }
  void ClearRelationPath();
  // The songs become the shown path of that relation kind (counted).
  void ShowRelationPath(const TLirumPanoramaSongs& songs, int kind);
  // ---- ILirumPanoramaSonginfoMessages ----
  // The shown songs of the song's album, by track number (then title).
  void ShowAlbumSongs(bool show, const std::uint64_t& songId) override;
  // Without a similarity list of the analysis no path is shown.
  void ShowSimilarSongs(bool show, const std::uint64_t& songId) override;
  // The selected song's artist (with text; otherwise an empty text) to the
  // listeners of the view's texts.
  void PublishSongText(bool withText, const std::uint64_t& songId) override;
  void AddDataListener(IPanoramaDataExchange* l) { m_dataExchange.AddListener(l); }
  void RemoveDataListener(IPanoramaDataExchange* l) { m_dataExchange.RemoveListener(l); }
  // The song's file item is activated for the file views (they play it).
  void PlaySongById(const std::uint64_t& songId) override;
  // A song to play: it becomes the playing song, the data remembers its
  // place in the order, and the file views play its item.
  void OnSongPlay(CLirumPanoramaSongInfo* song) override;
  // The camera moves to look at the song from just in front of it (as far
  // as its box lets it).
  void FlyToSong(CLirumPanoramaSongInfo* song);
  // Whether the installed player plays the song's file now (true without a player).
  static bool IsPlayingNow(const CLirumPanoramaSongInfo& song);

  // The records of the selected songs (each song whose item has one); true
  // when any was added.
  bool FillSelectedFiles(CFileInfoArray& files);
  // The selected songs' files onto the clipboard, to be moved (cut) or
  // copied; false when no song's file could go there.
  bool CopyToClipboard(bool cut);

  // ---- the files content view ----
  CLirumPanoramaFilesView& GetFilesView() { return m_filesView; }
  // A right click on a song (client point): a song outside the selection
  // becomes the selection first (as a list's row does), then the files
  // context menu opens at the point over the selected songs' records.
  // Nothing for a null song or one without a record.
  void OnSongContextMenu(POINT client, CLirumPanoramaSongInfo* song);
  // The drag data of the selection: every selected song whose file item
  // has a record, each element holding its item and carrying its file's
  // path, copy preferred (as the lists' drags). Null when no song has one.
  COvDataObject_Jorvo* BuildDataSource();
  // The selection's drag out of the view, onto a playlist, its pane or
  // another program: runs the drag loop until the drop; false when there
  // was nothing to drag.
  bool OnBeginDrag() override;
  // Drags run so far (the cursor dragged out of the view starts one).
  int GetDragCount() const { return m_nDrags; }

  // ---- the data set's notices to the file views and pages ----
  // The views hear that the shown relation (similar songs, album) ends.
  void NotifySelectionClosed();
  // The pages' notices of the view (reload and loading state).
  void AddNotifyListener(IPanoramaNotify* l) { m_panoramaNotify.AddListener(l); }
  void RemoveNotifyListener(IPanoramaNotify* l) { m_panoramaNotify.RemoveListener(l); }
  // 2 while the songs reload, 4 when they are shown, 1 when an update
  // brought none (the view shows its empty state).
  int GetLoadingState() const { return m_nLoadingState; }

  // ---- CActiveKeyboardTarget ----
  // A key (virtual-key code, repeat, flags, pressed) or an edit command.
  // Cut and copy put the selected songs' files on the clipboard;
  // select-all, paste and delete tell that they cannot be done here; keys
  // go to the camera's movement. True when used.
  bool OnKeyCommand(UINT key1, UINT key2, UINT key3, BOOL pressed, int command);
  bool OnTargetAction(UINT key, UINT repeat, UINT flags, BOOL pressed, int action) override {
    return OnKeyCommand(key, repeat, flags, pressed, action);
  }
  // While the window exists and is visible.
  bool CanTakeKeys() override;

  // ---- ILirumPanoramaDataNotify ----
  void OnDataState(int count) override;
  void OnDataCleared() override;
  void OnDataUpdated() override;
  void OnPlayingSongChanged(CLirumPanoramaSongInfo* song) override;
  // A relation path the data set built (kinds 3 playlist, 4 similar songs,
  // 6 album; an empty list ends that kind's path); kind 2 marks the song
  // chosen in the file view as the playing one.
  void OnMarkersChanged(const TLirumPanoramaSongs& songs, int kind) override;
  // ---- ILirumPanoramaInputMessages ----
  void InvalidateSelection() override { m_bSelectionDirty = true; }
  void NotifyNoSong(int hide, int reset) override;

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void HandleMouseMove(UINT flags, int x, int y);
  // Ends the relation of that kind the song panel asked for.
  void HideRelation(int kind, const std::uint64_t& songId);
  // Marks the song of that id as the start of a relation path of `kind`
  // (every other song unmarked); its file item, or null.
  CFVFileItem* StartRelationAt(const std::uint64_t& songId, int kind);
  // The pointer with the dragged cursor left the view: the selection is dragged out.
  bool IsOutsideView(int x, int y) const;
  void ClearSelection();
  void Rebuild();
  void ResetProjection();
  void SetHovered(CLirumPanoramaSongInfo* song);
  // Per panel: its cover texture and the cover it was made of.
  struct CPanelTextures {
    unsigned cover = 0;
    int coverId = -1;
  };
  void AddPanelSprites(CLirumPanoramaSongInfoModel& panel, CPanelTextures& textures, std::vector<C3dSprite>& sprites,
                       int height, float distance);
  void ForgetTextures();
  // The camera the panels' text lines are drawn through in the view's own
  // overlay, set as the view's camera is.
  I3dCamera* TextCamera(I3dDevice* device);
  // Gives both panels their text lines under the root of the layer drawn now.
  void PreparePanelLines(I3dDevice* device, I3dBase* root);
  I3dCamera* m_pTextCamera = nullptr;  // counted
  I3dBase* m_pPanelLinesRoot = nullptr;  // not counted: compared only
  // ---- the 3D control ----
  // The scene-graph scene the frames are drawn through (no nodes: the
  // view draws its songs itself, in DrawFrame).
  bool CreateScene(I3dBase** scene, ILirumPanoramaScene** renderer) override;
  // Draws the frame Render prepared, inside the scene's frame.
  void DrawFrame(const C3dCamera& camera, int width, int height, bool newContext) override;
  // What Render hands to DrawFrame.
  struct CFrameInputs {
    std::vector<C3dQuad> quads;
    C3dPicture picture{};
    bool hasCover = false;
    CLirumPanoramaSongInfo* cursor = nullptr;
    int width = 0, height = 0;
  };
  CFrameInputs m_frameInputs;

  HWND m_hWnd = nullptr;
  CLirumPanoramaDataFTFV* m_pData = nullptr;
  CLirumPanoramaDataDefinition* m_pDefinition = nullptr;
  std::vector<CLirumPanoramaSongInfo*> m_selection;
  OvOSAL::OvCriticalSection m_selectionLock;
  CListenerAccu<ILirumPanoramaRemoteControlDialog> m_remote;
  CListenerAccu<IPanoramaDataExchange> m_dataExchange;
  C3dCamera m_camera;
  // The chosen scene object (the colour circle or the galaxy, by the
  // "Renderer" setting) and its scene, drawn as layer 0 of the combined
  // scene under the view's own drawing (the overlay, layer 1).
  ILirumPanoramaRenderer* m_pSceneObject = nullptr;  // counted
  ILirumPanoramaScene* m_pSceneLayer = nullptr;      // counted
  CLMSGScene* m_pOverlay = nullptr;                  // counted
  bool m_bSceneObjectDirty = false;
  void DropSceneObject();
  // The renderer's markers from the view's state: the selection (kind 1),
  // the hovered song (0), the playing song (2) and the relation path.
  void SendSelectionMarkers();
  void SendMarker(int kind, CLirumPanoramaSongInfo* song);
  // The renderer's view size, aspect and scale from the client size.
  void SizeControlRenderer();
  // Builds the scene object's layer and the renderer's over it into a
  // combined scene; false without a scene object.
  bool BuildLayers(I3dDevice* device, I3dBase** root, ILirumPanoramaScene** combinedOut);
  ILirumPanoramaControlRenderer* m_pControlRenderer = nullptr;  // counted
  ILirumPanoramaScene* m_pRendererLayer = nullptr;              // counted
  // The song-info models that follow the hovered song (the renderer's hover panel).
  CListenerAccu<ILirumPanoramaSongInfoModelUpdate> m_songInfoTargets;
  ILirumPanoramaRenderer* m_pPendingScene = nullptr;            // counted
  C3dVector m_lastCameraSent{1e9f, 1e9f, 1e9f};
  // New songs get their nodes, all songs their place (render lock held).
  void RefreshSceneObject();
  // The scene object's camera looks as the view's does.
  void SyncSceneCamera();
  CLirumPanoramaMovement m_movement;
  CLirumPanoramaInputManager m_input;
  float m_fSongSize = 1.0f;
  SkinColours m_skin;
  unsigned m_nBackground = kBackground;
  CEffPal* m_pPalette = nullptr;  // counted
  CLirumPanoramaCoverModelSel m_cursorCover;
  unsigned m_nCursorTexture = 0;
  int m_nTextureCoverId = -1;
  bool m_bFrameChanged = true;
  bool m_bSelectionDirty = false;
  bool m_bCursorDragging = false;
  // The pointer's leaving the window is asked for (TrackMouseEvent).
  bool m_bTrackingLeave = false;
  POINT m_dragAnchor{0, 0};
  POINT m_cursorDragPoint{0, 0};
  int m_nFrames = 0;
  std::vector<ILirumPanoramaRenderNotifications*> m_renderListeners;
  CLirumPanoramaSnapshot m_lastFrame;
  CLirumPanoramaSongInfoModel m_hoverPanel, m_selectionPanel;
  CPanelTextures m_hoverTextures, m_selectionTextures;
  CLirumPanoramaSongInfo* m_pHovered = nullptr;  // counted
  CLirumPanoramaPlayingProgress m_progress;
  // Not counted: the data set holds it until it clears, which forgets it.
  CLirumPanoramaSongInfo* m_pPlayingSong = nullptr;
  bool m_bPlayingLookup = true;
  unsigned m_nDialTexture = 0;
  int m_nPathKind = -1;
  std::vector<CLirumPanoramaSongInfo*> m_path;  // counted
  CLirumPanoramaLineByPlane m_line;
  int m_nDropPhase = 0;
  bool m_bDialTextureDirty = true;
  std::unique_ptr<views_lists_detail::CClipboardProvider, views_lists_detail::CClipboardProviderDeleter>
      m_pClipboardProvider;
  CLirumPanoramaFilesView m_filesView{*this};
  int m_nDrags = 0;
  bool m_bInDrag = false;
  CListenerAccu<IPanoramaNotify> m_panoramaNotify;
  int m_nLoadingState = 4;
};
