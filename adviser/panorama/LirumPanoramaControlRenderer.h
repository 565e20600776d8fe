#pragma once
// The control renderer of the 3D collection view: everything the view
// shows that is not a song point, in a scene-graph layer of its own that
// the view stacks over the scene object's layer. It keeps seven marker
// lists (0 hovered song, 1 selected songs, 2 playing song, 3 playlist
// relation, 4 similar-songs relation, 5 a list only, 6 album relation),
// merges new lists into old ones so that models are reused, places the
// cursors on a plane five units in front of the camera (where the line
// from the camera through the song crosses it), hit-tests the selection
// cursor and the info panels and lets the user drag the cursor or start a
// drag of the selection from a panel.
//
// A marker is a counted song record (a copy of the data's record) with its
// marker state: 1 shown, 2 new, 3 kept (values refreshed), 4 to be removed.
// Lists change on the GUI thread (SetMarkers, ClearMarkers, Relayout) and
// take effect at the next Update, directly or through Animate on the render
// thread; the marker lock keeps the two apart.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "adviser/panorama/LirumPanoramaCoverModel.h"
#include "adviser/panorama/LirumPanoramaDataFTFV.h"
#include "adviser/panorama/LirumPanoramaLineByPlane.h"
#include "adviser/panorama/LirumPanoramaPlayingProgress.h"
#include "adviser/panorama/LirumPanoramaSongInfoModel.h"
#include "foundation/ListenerAccu.h"
#include "platform/outside/OV3d_PresentationLayer/OV3d_PresentationLayer.h"
#include "platform/win32/base/Types.h"
#include "visuals/visualisers/Visualization3DScene.h"

class CEffPal;
class CLirumPanoramaDataFTFV;

// A drag of the selection out of the view begins (a press on an info panel
// moved by a pixel).
class ILirumPanoramaDragAndDropNotification {
 public:
  virtual ~ILirumPanoramaDragAndDropNotification() = default;
  virtual bool OnBeginDrag() = 0;
};

// A song position, where the line from the camera through it crosses the
// plane 5 units beyond the camera in z, and the song's screen point. All
// three points start at (-5000, -5000, 0).
class CLirumPanoramaProjectionVector {
 public:
  static constexpr float kParked = -5000.0f;
  static constexpr float kPlaneDistance = 5.0f;
  C3dVector initial{kParked, kParked, 0};
  C3dVector source{kParked, kParked, 0};
  C3dVector projection{kParked, kParked, 0};
  POINT screen{0, 0};
  // Back to the initial point (source and projection).
  void Reset() { source = projection = initial; }
  // P = V + (S - V) x (5 / (S - V).z); a source level with the camera in
  // z has no such point and keeps its projection.
  void Project(const C3dVector& camera);
  static bool ProjectOntoPlane(const C3dVector& source, const C3dVector& camera, C3dVector& out);
};

class ILirumPanoramaControlRenderer {
 public:
  virtual ~ILirumPanoramaControlRenderer() = default;                                                    // 0
  virtual bool Create(I3dDevice* device, I3dCamera* camera, ILirumPanoramaScene** layer, I3dBase** root) = 0;  // 1
  virtual void Release(I3dDevice* device) = 0;                                                           // 2
  virtual void Update(I3dDevice* device) = 0;                                                            // 3
  virtual void Relayout(I3dDevice* device, CLirumPanoramaDataFTFV* data) = 0;                            // 4
  virtual void SetPalette(CEffPal* palette) = 0;                                                         // 5
  virtual void Invalidate() = 0;                                                                         // 6
  virtual bool Animate(I3dDevice* device) = 0;                                                           // 7
  virtual void OnLButtonDown(UINT flags, int x, int y) = 0;                                              // 8
  virtual void CancelDrag() = 0;                                                                         // 9
  virtual void OnMouseMove(UINT buttons, int x, int y) = 0;                                              // 10
  virtual void SetViewSize(UINT type, int width, int height) = 0;                                        // 11
  virtual void SetCameraPosition(float x, float y, float z) = 0;                                         // 12
  virtual void SetAspect(float aspect) = 0;                                                              // 13
  virtual void SetArtistColor(float r, float g, float b) = 0;                                            // 14
  virtual void SetTitleColor(float r, float g, float b) = 0;                                             // 15
  virtual void OnKey(UINT key1, UINT key2, UINT key3, bool pressed) = 0;                                 // 16
  virtual void SetMarkers(int kind, const TLirumPanoramaSongs& list) = 0;                                // 17
  virtual void ClearMarkers(I3dDevice* device, int kind) = 0;                                            // 18
  virtual void SetSelectionDistance(float distance) = 0;                                                 // 19
  virtual void SetScale(float scale) = 0;                                                                // 20
  virtual int FindMarker(int kind, std::uint64_t songId) = 0;                                            // 21
  virtual void UpdateHoverInfo(bool hide) = 0;                                                           // 22
  virtual bool IsDragging() = 0;                                                                         // 23
  virtual void SetInfoHiddenByUser(bool hidden) = 0;                                                     // 24
  virtual void AddDragAndDropListener(ILirumPanoramaDragAndDropNotification* l) = 0;                     // 25
  virtual void AddSongInfoModelUpdateTarget(CListenerAccu<ILirumPanoramaSongInfoModelUpdate>* list) = 0;  // 26
  virtual void RemoveDragAndDropListener(ILirumPanoramaDragAndDropNotification* l) = 0;                  // 27
  virtual void RemoveSongInfoModelUpdateTarget(CListenerAccu<ILirumPanoramaSongInfoModelUpdate>* list) = 0;  // 28
  virtual bool HitTestSelectionCursor(int x, int y) = 0;                                                 // 29
  virtual const POINT* GetDragAnchor() = 0;                                                              // 30
  virtual unsigned long AddRef() = 0;                                                                    // 31
  virtual unsigned long Release() = 0;                                                                   // 32
  virtual bool HitTestRay(const C3dVector& origin, const C3dVector& direction) = 0;                      // 33
  virtual bool CreateMarkerModel(int kind, I3dBase** model, I3dDevice* device, float sx, float sy, float sz) = 0;  // 34
  virtual bool SpinModel(int kind, I3dBase* model, float t) = 0;                                         // 35
  virtual void PlaceMouseOverCursorOn(int kind, I3dBase* model) = 0;                                     // 36
  virtual bool ReusesMarkerModels(int kind) = 0;                                                         // 37
  virtual bool IsLineKind(int kind) = 0;                                                                 // 38
  virtual bool BuildLine(int kind, const TLirumPanoramaSongs& path, int ignored, I3dDevice* device) = 0;  // 39
  virtual bool AnimateLine(int kind, const TLirumPanoramaSongs& list, I3dBase* root, I3dDevice* device, double time) = 0;  // 40
  virtual bool UpdateLine(int kind, const TLirumPanoramaSongs& list, I3dBase* root, I3dDevice* device) = 0;  // 41
  virtual void GetMarkerScale(int kind, const CLirumPanoramaSongInfo* record, float& sx, float& sy, float& sz) = 0;  // 42
  virtual void GetColorForValue(float x, float& r, float& g, float& b) = 0;                              // 43
  virtual void LoadCursorModel(int kind, I3dDevice* device) = 0;                                         // 44
};

class CLirumPanoramaControlRenderBase : public ILirumPanoramaControlRenderer,
                                        public CListenerAccu<ILirumPanoramaDragAndDropNotification> {
 public:
  static constexpr int kKinds = 7;
  static constexpr float kParked = CLirumPanoramaProjectionVector::kParked;
  static constexpr double kLinePeriod = 100.0;
  enum EMarkerState { eShown = 1, eNew = 2, eKept = 3, eRemove = 4 };
  // A kind outside 0-6 counts as 0.
  static int KindIndex(int kind) { return kind >= 0 && kind < kKinds ? kind : 0; }

  CLirumPanoramaControlRenderBase();

  bool Create(I3dDevice* device, I3dCamera* camera, ILirumPanoramaScene** layer, I3dBase** root) override;
  void Release(I3dDevice* device) override;
  void Update(I3dDevice* device) override;
  void Relayout(I3dDevice* device, CLirumPanoramaDataFTFV* data) override;
  void SetPalette(CEffPal* palette) override;
  void Invalidate() override { m_bInvalid = true; }
  bool Animate(I3dDevice* device) override;
  void OnLButtonDown(UINT flags, int x, int y) override;
  void CancelDrag() override;
  void OnMouseMove(UINT buttons, int x, int y) override;
  void SetViewSize(UINT, int width, int height) override {
    m_nViewWidth = width;
    m_nViewHeight = height;
  }
  void SetCameraPosition(float x, float y, float z) override;
  void SetAspect(float aspect) override { m_fAspect = aspect / 2.0f; }
  void SetArtistColor(float r, float g, float b) override { m_artistColour = {r, g, b}; }
  void SetTitleColor(float r, float g, float b) override { m_titleColour = {r, g, b}; }
  void OnKey(UINT, UINT, UINT, bool) override {}
  void SetMarkers(int kind, const TLirumPanoramaSongs& list) override;
  void ClearMarkers(I3dDevice* device, int kind) override;
  void SetSelectionDistance(float distance) override { m_fSelectionDistance = distance; }
  void SetScale(float scale) override;
  int FindMarker(int kind, std::uint64_t songId) override;
  void UpdateHoverInfo(bool hide) override;
  bool IsDragging() override { return m_bCursorDragging; }
  void SetInfoHiddenByUser(bool hidden) override;
  void AddDragAndDropListener(ILirumPanoramaDragAndDropNotification* l) override {
    CListenerAccu<ILirumPanoramaDragAndDropNotification>::AddListener(l);
  }
  void AddSongInfoModelUpdateTarget(CListenerAccu<ILirumPanoramaSongInfoModelUpdate>* list) override {
    if (list != nullptr) list->AddListener(&m_hoverPanel);
  }
  void RemoveDragAndDropListener(ILirumPanoramaDragAndDropNotification* l) override {
    CListenerAccu<ILirumPanoramaDragAndDropNotification>::RemoveListener(l);
  }
  void RemoveSongInfoModelUpdateTarget(CListenerAccu<ILirumPanoramaSongInfoModelUpdate>* list) override {
    if (list != nullptr) list->RemoveListener(&m_hoverPanel);
  }
  bool HitTestSelectionCursor(int x, int y) override;
  const POINT* GetDragAnchor() override { return &m_dragAnchor; }
  unsigned long AddRef() override { return ++m_nRefs; }
  unsigned long Release() override;
  bool HitTestRay(const C3dVector& origin, const C3dVector& direction) override;
  bool CreateMarkerModel(int, I3dBase** model, I3dDevice*, float, float, float) override {
    if (model != nullptr) *model = nullptr;
    return false;
  }
  bool SpinModel(int kind, I3dBase* model, float t) override;
  void PlaceMouseOverCursorOn(int kind, I3dBase* model) override;
  bool ReusesMarkerModels(int) override { return true; }
  bool IsLineKind(int kind) override { return kind == 3 || kind == 4 || kind == 6; }
  bool BuildLine(int kind, const TLirumPanoramaSongs& path, int ignored, I3dDevice* device) override;
  bool AnimateLine(int kind, const TLirumPanoramaSongs& list, I3dBase* root, I3dDevice* device, double time) override;
  bool UpdateLine(int kind, const TLirumPanoramaSongs& list, I3dBase* root, I3dDevice* device) override;
  void GetMarkerScale(int kind, const CLirumPanoramaSongInfo* record, float& sx, float& sy, float& sz) override;
  void GetColorForValue(float x, float& r, float& g, float& b) override;
  void LoadCursorModel(int kind, I3dDevice* device) override;

  // ---- what the view and the tests read ----
  // Counted copies of a kind's markers (the caller releases each).
  TLirumPanoramaSongs CopyMarkers(int kind);
  int GetDirtyState(int kind) const { return m_dirty[KindIndex(kind)]; }
  bool IsInvalid() const { return m_bInvalid; }
  const CLirumPanoramaProjectionVector& GetProjection(int kind) const;
  C3dVector GetCameraPosition() const { return m_camera; }
  float GetAspect() const { return m_fAspect; }
  float GetScale() const { return m_fScale; }
  float GetSelectionDistance() const { return m_fSelectionDistance; }
  int GetViewWidth() const { return m_nViewWidth; }
  int GetViewHeight() const { return m_nViewHeight; }
  struct CRgb {
    float r = 0, g = 0, b = 0;
  };
  CRgb GetTitleColor() const { return m_titleColour; }
  CRgb GetArtistColor() const { return m_artistColour; }
  bool IsInfoHiddenByUser() const { return m_bInfoHiddenByUser; }
  bool IsPanelPressed() const { return m_bPanelPressed; }
  C3dVector GetDragOffset() const { return m_dragOffset; }
  double GetLineTime() const { return m_fLineTime; }
  // Sets the line time (seconds) and the last tick, as Animate keeps them.
  void SetLineClock(double time, unsigned lastTick) {
    m_fLineTime = time;
    m_nLastTick = lastTick;
  }
  // Steps the line clock to tick t: a tick below the last restarts it;
  // it grows by (t - last) x 100 / 100000 s and stays below the period.
  void AdvanceLineClock(unsigned tick);
  CLirumPanoramaSongInfoModel& GetHoverPanel() { return m_hoverPanel; }
  // The selection info panels (shown or free).
  const std::vector<CLirumPanoramaSongInfoModel*>& GetSelectionPanels() const { return m_selectionPanels; }
  CLirumPanoramaPlayingProgress& GetPlayingProgress() { return m_progress; }
  const CLirumPanoramaCoverModelSel& GetCoverModel() const { return m_coverModel; }
  // The sprite models (null before Create).
  I3dModel* GetMouseOverCursor() const { return m_pMouseOverCursor; }
  I3dModel* GetSelectionCursor() const { return m_pSelectionCursor; }
  I3dModel* GetPlayCursor() const { return m_pPlayCursor; }
  I3dModel* GetBarX() const { return m_pBarX; }
  I3dModel* GetBarY() const { return m_pBarY; }
  I3dBase* GetRoot() const { return m_pRoot; }
  CLMSGScene* GetLayer() const { return m_pLayer; }
  // The line object of a kind (null before its first use).
  CLirumPanoramaLineByPlane* GetLine(int kind) const { return m_lines[KindIndex(kind)]; }
  // The drop's point on a kind's line at the last AnimateLine.
  const CLirumPanoramaLineByPlane::CPoint& GetDropPoint(int kind) const { return m_drops[KindIndex(kind)]; }
  // The folder the pictures are read from (the skin's "models" folder);
  // a picture that cannot be read there is drawn in memory.
  void SetModelFolder(std::wstring folder) {
    m_strModelFolder = std::move(folder);
    m_coverModel.SetModelFolder(m_strModelFolder);
  }
  const std::wstring& GetModelFolder() const { return m_strModelFolder; }

 protected:
  ~CLirumPanoramaControlRenderBase() override;
  // The subclass's pictures and sizes.
  virtual const wchar_t* MouseOverPicture() const = 0;
  virtual float PlayCursorScale() const = 0;
  // The sprite of a picture (512 x 512 unless given), added to the root,
  // turned by pi about x and parked; null without a device or root.
  I3dModel* MakeSprite(I3dDevice* device, const wchar_t* picture, int side, float sx, float sy, float sz);
  I3dTexture* LoadPicture(I3dDevice* device, const wchar_t* picture, int side);
  void ReleaseModel(I3dModel*& model);
  void PlaceMarker(int kind, CLirumPanoramaSongInfo* marker, I3dDevice* device);
  void HideMarker(int kind, CLirumPanoramaSongInfo* marker, I3dDevice* device);
  void ApplyKind(int kind, I3dDevice* device);
  // The three projections from the camera position, and the models put there.
  void RecomputeProjections();
  // Builds a panel that is missing with the device (none without one).
  void UpdateSelectionPanels(I3dDevice* device);
  void ShowCoverOnCursor(CLirumPanoramaSongInfo* marker, I3dDevice* device);
  CLirumPanoramaLineByPlane* LineOf(int kind);
  void NewPanel(CLirumPanoramaSongInfoModel& panel, I3dDevice* device) const;
  bool PickRayAt(int x, int y, C3dVector& origin, C3dVector& direction) const;
  static C3dVector PositionOf(const CLirumPanoramaSongInfo& record) {
    return {record.GetCoordinate(0), record.GetCoordinate(1), record.GetCoordinate(2)};
  }
  // A fresh marker with the record's values, id and item, in the state.
  static CLirumPanoramaSongInfo* CopyRecord(const CLirumPanoramaSongInfo& record, int state);

  std::atomic<unsigned long> m_nRefs{1};
  I3dBase* m_pRoot = nullptr;  // counted
  CLMSGScene* m_pLayer = nullptr;  // counted
  I3dModel* m_pMouseOverCursor = nullptr;
  I3dModel* m_pSelectionCursor = nullptr;
  CLirumPanoramaCoverModelSel m_coverModel;
  CLirumPanoramaPlayingProgress m_progress;
  I3dModel* m_pPlayCursor = nullptr;
  I3dModel* m_pBarX = nullptr;
  I3dModel* m_pBarY = nullptr;
  I3dBase* m_pLight = nullptr;
  CLirumPanoramaSongInfoModel m_hoverPanel;
  std::vector<CLirumPanoramaSongInfoModel*> m_selectionPanels;  // owned
  I3dCamera* m_pCamera = nullptr;  // counted
  OvOSAL::OvCriticalSection m_markerLock;
  CLirumPanoramaProjectionVector m_mouseOver, m_play, m_selection;
  C3dVector m_camera{0, 0, 0};
  C3dVector m_dragOffset{0, 0, 0};
  POINT m_dragAnchor{0, 0};
  int m_nViewWidth = 0, m_nViewHeight = 0;
  float m_fAspect = 0.5f;
  CRgb m_titleColour, m_artistColour;
  POINT m_panelDragStart{0, 0};
  bool m_bCursorDragging = false;
  bool m_bPanelPressed = false;
  bool m_bInfoHiddenByUser = false;
  float m_fScale = 1.0f;
  std::array<TLirumPanoramaSongs, kKinds> m_markers;
  std::array<CLirumPanoramaLineByPlane*, kKinds> m_lines{};
  std::array<CLirumPanoramaLineByPlane::CPoint, kKinds> m_drops{};
  std::array<int, kKinds> m_dirty{};
  CEffPal* m_pPalette = nullptr;  // counted
  bool m_bInvalid = false;
  unsigned m_nLastTick = 0;
  bool m_bHasLastTick = false;
  double m_fLineTime = 0;
  float m_fSelectionDistance = -0.05f;
  std::wstring m_strModelFolder;
};

// The galaxy's cursors.
class CLMGalaxyControlSceneRenderer : public CLirumPanoramaControlRenderBase {
 protected:
  const wchar_t* MouseOverPicture() const override { return L"CursorMouseOverGalaxy.png"; }
  float PlayCursorScale() const override { return 0.05f; }
};

// The colour circle's cursors.
class CLMBlobControlSceneRenderer : public CLirumPanoramaControlRenderBase {
 protected:
  const wchar_t* MouseOverPicture() const override { return L"CursorMouseOver.png"; }
  float PlayCursorScale() const override { return 0.2f; }
};
