#pragma once
// The scene objects of the 3D collection view: each turns the song records
// of the collection data into nodes of a scene of the presentation library
// (one node per song at its x, y and z values, coloured from its colour
// value and sized from its size value), owns the camera and its mover,
// turns input into camera moves and song picks, keeps the songs' visual
// states (0 normal, 1 under the mouse, 2 selected, 3 selected and under the
// mouse, 4 highlighted) and reports picks and camera moves to its
// listeners. The user chooses between the colour circle (CLMBlobCombined,
// "Farbkreis") and the galaxy (CLMGalaxyCombined, "Galaxis"); both draw
// every song as an instance of one unit plane through the instancing
// effect. CLMGalaxy builds one scene-graph group (core and glow) per song.
//
// Model and picture files lie in the "models" folder of the skin
// ("UnitPlane.ovm", "Sun.png", "Aura.png", "Circle.png"). A skin without
// such a folder (the default skin has none) gets the library's sprite
// plane and glow pictures drawn in memory; a skin that has the folder must
// hold readable files.

#include <string>
#include <utility>
#include <vector>

#include "adviser/panorama/LirumPanoramaDataFTFV.h"
#include "adviser/panorama/LirumPanoramaMovement.h"
#include "foundation/ListenerAccu.h"
#include "platform/outside/OV3d_PresentationLayer/OV3d_PresentationLayer.h"
#include "visuals/visualisers/Visualization3DScene.h"

class CEffPal;

// Picks and selection changes of a scene object, heard by the view.
class IRendererSongSelection {
 public:
  virtual ~IRendererSongSelection() = default;
  virtual void OnSongMouseOver(CLirumPanoramaSongInfo* song) = 0;            // 1
  virtual void OnSongSelect(CLirumPanoramaSongInfo* song) = 0;               // 2
  virtual void OnSongToggleSelection(CLirumPanoramaSongInfo* song) = 0;      // 3
  virtual void OnSongPlay(CLirumPanoramaSongInfo* song) = 0;                 // 4
  virtual void OnSongReserved() {}                                           // 5
  virtual void OnSongContextMenu(int x, int y, CLirumPanoramaSongInfo* song) = 0;  // 6
};

// What the view's control renderer draws over a scene object (made by the
// combined kinds: LirumPanoramaControlRenderer.h).
class ILirumPanoramaControlRenderer;

class ILirumPanoramaRenderer {
 public:
  virtual ~ILirumPanoramaRenderer() = default;                                            // 0
  // 1 when the frame changed and must be drawn.
  virtual int Animate(I3dDevice* device) = 0;                                             // 1
  virtual bool Create(I3dDevice* device, ILirumPanoramaScene** scene, I3dBase** root) = 0;  // 2
  virtual void ReleaseDevice(I3dDevice* device) = 0;                                      // 3
  virtual I3dCamera* GetCamera(I3dDevice* device) = 0;                                    // 4
  virtual void Relayout(I3dDevice* device) = 0;                                           // 5
  virtual void AddZoomListener(ILirumPanoramaZoomNotify* l) = 0;                          // 6
  virtual void AddSelectionListener(IRendererSongSelection* l) = 0;                       // 7
  virtual void RemoveZoomListener(ILirumPanoramaZoomNotify* l) = 0;                       // 8
  virtual void RemoveSelectionListener(IRendererSongSelection* l) = 0;                    // 9
  virtual ILirumPanoramaControlRenderer* GetControlRenderer() = 0;                        // 10
  virtual void OnMouseMove(UINT flags, int x, int y) = 0;                                 // 11
  virtual void OnLButtonDown(UINT flags, int x, int y) = 0;                               // 12
  virtual void OnLButtonUp(UINT flags, int x, int y) = 0;                                 // 13
  virtual void OnRButtonDown(UINT flags, int x, int y) = 0;                               // 14
  virtual void OnRButtonUp(UINT flags, int x, int y) = 0;                                 // 15
  virtual void OnSize(UINT type, int width, int height) = 0;                              // 16
  virtual void OnLButtonDblClk(UINT flags, int x, int y) = 0;                             // 17
  virtual void OnRButtonDblClk(UINT flags, int x, int y) = 0;                             // 18
  // The wheel message: flags, delta, x and y (client); 1 when handled.
  virtual int OnMouseWheel(UINT flags, short delta, int x, int y) = 0;                    // 19
  virtual void Zoom(double factor) = 0;                                                   // 20
  virtual void SetRotation(float x, float y, float z) = 0;                                // 21
  virtual void OnSetFocus(HWND window) = 0;                                               // 22
  virtual void OnKillFocus(HWND window) = 0;                                              // 23
  virtual int OnKey(UINT key, UINT a, UINT b, bool down) = 0;                             // 24
  virtual void SetDragEnabled(bool on) = 0;                                               // 25
  virtual void SelectSongsInView() = 0;                                                   // 26
  virtual void FlyToSong(CLirumPanoramaSongInfo* song) = 0;                               // 27
  virtual void MoveToFraction(float fx, float fy) = 0;                                    // 28
  virtual void MoveHome() = 0;                                                            // 29
  virtual void SetPalette(CEffPal* palette) = 0;                                          // 30
  virtual void AttachView(I3dDevice* device, ILirumPanoramaScene* view, int flag) = 0;    // 31
  virtual void SetData(CLirumPanoramaDataBase* data) = 0;                                 // 32
  virtual void Redraw() = 0;                                                              // 33
  virtual void RefreshItem(CLirumPanoramaSongInfo* song) = 0;                             // 34
  virtual void SetSongSize(float factor) = 0;                                             // 35
  virtual void SuppressHover(bool on) = 0;                                                // 36
  virtual void SetDragPoint(POINT point) = 0;                                             // 37
  virtual void ResetDragOffset() = 0;                                                     // 38
  virtual unsigned long AddRef() = 0;                                                     // 39
  virtual unsigned long Release() = 0;                                                    // 40
  virtual bool CreateSongNode(I3dBase** node, I3dDevice* device, float colour, float size, float alpha) = 0;  // 41
  virtual bool ApplyAppearance(I3dBase* node, I3dDevice* device, float colour, float size, float alpha) = 0;  // 42
  virtual void ApplySongState(int state, CLirumPanoramaSongInfo* song, I3dDevice* device) = 0;              // 43
  virtual bool CreateInstanceNode(I3dModel* model, I3dBase** node, I3dDevice* instancer, float colour, float size,
                                  float alpha) = 0;                                                          // 44
};

// The colour of a colour value: the palette's entry, or without a palette
// the hue wheel (r, g, b, not clamped).
struct CLMColour {
  float r = 0, g = 0, b = 0;
};
CLMColour LirumPanoramaColourRule(float value, const CEffPal* palette);

// The side of the unit plane every song instances when the skin has no
// models folder (the library's sprite plane of that size): a colour-circle
// song of size value 0 at the aura scale 0.015 is 0.08 across, one of size
// +1 0.112, so that songs show as discs of several pixels from the start
// position, not as dots.
constexpr float kLirumPanoramaUnitPlaneSide = 16.0f / 3.0f;
constexpr float kLirumPanoramaBlobAuraScale = 0.015f;
// The side across of a colour-circle song of `size` value in state 0 with
// the song-size factor (the unit plane at the circle's aura scale).
float LirumPanoramaBlobSongSide(float size, float sizeFactor);

// The aura scale for a collection of `count` songs.
float LirumPanoramaAdaptiveAuraScale(int count);

// The message a scene object shows when a skin file cannot be read (text,
// MB_ flags); the program's message box unless a caller sets another.
using LirumPanoramaMessage = int (*)(const wchar_t* text, UINT flags);
LirumPanoramaMessage SetLirumPanoramaMessage(LirumPanoramaMessage show);

class CLMGalaxyBase : public ILirumPanoramaRenderer,
                      public CListenerAccu<IRendererSongSelection>,
                      public CListenerAccu<ILirumPanoramaZoomNotify>,
                      public ILirumPanoramaZoomNotify,
                      public IRendererSongSelection {
 public:
  CLMGalaxyBase();

  int Animate(I3dDevice* device) override;
  void ReleaseDevice(I3dDevice* device) override;
  I3dCamera* GetCamera(I3dDevice*) override { return m_pCamera; }
  void Relayout(I3dDevice*) override {}
  void AddZoomListener(ILirumPanoramaZoomNotify* l) override { CListenerAccu<ILirumPanoramaZoomNotify>::AddListener(l); }
  void AddSelectionListener(IRendererSongSelection* l) override { CListenerAccu<IRendererSongSelection>::AddListener(l); }
  void RemoveZoomListener(ILirumPanoramaZoomNotify* l) override {
    CListenerAccu<ILirumPanoramaZoomNotify>::RemoveListener(l);
  }
  void RemoveSelectionListener(IRendererSongSelection* l) override {
    CListenerAccu<IRendererSongSelection>::RemoveListener(l);
  }
  ILirumPanoramaControlRenderer* GetControlRenderer() override { return nullptr; }
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  void OnRButtonDown(UINT, int, int) override {}
  void OnRButtonUp(UINT, int, int) override {}
  void OnSize(UINT type, int width, int height) override;
  void OnLButtonDblClk(UINT, int, int) override {}
  void OnRButtonDblClk(UINT, int, int) override {}
  int OnMouseWheel(UINT flags, short delta, int x, int y) override;
  void Zoom(double factor) override;
  void SetRotation(float x, float y, float z) override;
  void OnSetFocus(HWND) override {}
  void OnKillFocus(HWND) override {}
  int OnKey(UINT key, UINT a, UINT b, bool down) override;
  void SetDragEnabled(bool on) override;
  void SelectSongsInView() override {}
  void FlyToSong(CLirumPanoramaSongInfo*) override {}
  void MoveToFraction(float, float) override {}
  void MoveHome() override;
  void SetPalette(CEffPal* palette) override;
  void AttachView(I3dDevice*, ILirumPanoramaScene*, int) override {}
  void SetData(CLirumPanoramaDataBase*) override {}
  void Redraw() override;
  void RefreshItem(CLirumPanoramaSongInfo* song) override;
  void SetSongSize(float factor) override { m_fSizeFactor = factor; }
  void SuppressHover(bool on) override { m_bHoverSuppressed = on; }
  bool IsHoverSuppressed() const { return m_bHoverSuppressed; }
  void SetDragPoint(POINT point) override;
  void ResetDragOffset() override { m_dragOffset = POINT{0, 0}; }
  unsigned long AddRef() override { return ++m_nRefs; }
  unsigned long Release() override;
  bool CreateSongNode(I3dBase** node, I3dDevice* device, float colour, float size, float alpha) override;
  bool ApplyAppearance(I3dBase* node, I3dDevice* device, float colour, float size, float alpha) override;
  void ApplySongState(int, CLirumPanoramaSongInfo*, I3dDevice*) override {}
  bool CreateInstanceNode(I3dModel* model, I3dBase** node, I3dDevice* instancer, float colour, float size,
                          float alpha) override;

  // ---- ILirumPanoramaZoomNotify: passed on to the zoom listeners ----
  void OnZoomPercent(float px, float py, float pz) override;
  void OnCameraPosition(float x, float y, float z) override;
  // ---- IRendererSongSelection: passed on to the selection listeners ----
  void OnSongMouseOver(CLirumPanoramaSongInfo* song) override;
  void OnSongSelect(CLirumPanoramaSongInfo* song) override;
  void OnSongToggleSelection(CLirumPanoramaSongInfo* song) override;
  void OnSongPlay(CLirumPanoramaSongInfo* song) override;
  void OnSongReserved() override;
  void OnSongContextMenu(int x, int y, CLirumPanoramaSongInfo* song) override;

  // The folder the model and picture files are read from (the skin's
  // "models" folder, with its separator); empty: the skin has none.
  void SetModelFolder(std::wstring folder) { m_strModelFolder = std::move(folder); }
  const std::wstring& GetModelFolder() const { return m_strModelFolder; }
  CLirumPanoramaMovement* GetMover() const { return m_pMover; }
  float GetAuraScale() const { return m_fAuraScale; }
  CLMColour ColourOf(float value) const { return LirumPanoramaColourRule(value, m_pPalette); }

 protected:
  ~CLMGalaxyBase() override;
  // Camera set-up of every Create: "CAM1" at the mover's home, looking at
  // the target point, field of view pi/4, near 0.1, far 20.
  bool SetUpCamera(I3dDevice* device);
  // After the scene exists: the mover gets the camera and this object's
  // zoom interface.
  void ConnectMover();
  // Puts the mover's camera into the library's camera.
  void SyncCamera();
  // A picture of the models folder at 256 x 256 (drawn in memory when the
  // skin has no models folder); null when it cannot be read.
  I3dTexture* LoadPicture(I3dDevice* device, const wchar_t* name);
  // The unit plane (the library's sprite plane without a models folder).
  I3dModel* LoadUnitPlane(I3dDevice* device, const wchar_t* picture);
  std::wstring ModelPath(const wchar_t* name) const { return m_strModelFolder + name; }
  // Shows string 64897 with the path (OK button).
  static void ReportUnreadable(const std::wstring& path);

  std::atomic<unsigned long> m_nRefs{0};
  CLirumPanoramaMovement* m_pMover = nullptr;  // owned
  C3dCamera m_moverCamera;                     // what the mover moves
  I3dCamera* m_pCamera = nullptr;              // counted
  CEffPal* m_pPalette = nullptr;               // counted
  float m_fAuraScale = 0.25f;
  float m_fSunScale = 0.0005f;
  float m_fSizeFactor = 1.0f;
  int m_nViewWidth = 0, m_nViewHeight = 0;
  bool m_bHoverSuppressed = false;
  POINT m_dragOffset{0, 0};
  POINT m_lastPress{0, 0};
  float m_fTargetX = 0, m_fTargetY = 0, m_fTargetZ = 0;
  std::wstring m_strModelFolder;
};

// One scene-graph group (core and glow) per song.
class CLMGalaxy : public CLMGalaxyBase {
 public:
  CLMGalaxy() = default;
  int Animate(I3dDevice* device) override;
  bool Create(I3dDevice* device, ILirumPanoramaScene** scene, I3dBase** root) override;
  void ReleaseDevice(I3dDevice* device) override;
  void Relayout(I3dDevice* device) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  void OnRButtonUp(UINT flags, int x, int y) override;
  void OnLButtonDblClk(UINT flags, int x, int y) override;
  void SelectSongsInView() override;
  void FlyToSong(CLirumPanoramaSongInfo* song) override;
  void MoveToFraction(float fx, float fy) override;
  void SetData(CLirumPanoramaDataBase* data) override;
  void ApplySongState(int state, CLirumPanoramaSongInfo* song, I3dDevice* device) override;
  void OnSongMouseOver(CLirumPanoramaSongInfo* song) override;
  void OnSongSelect(CLirumPanoramaSongInfo* song) override;
  void OnSongToggleSelection(CLirumPanoramaSongInfo* song) override;

  // The song closest in angle to the ray through a client point, among the
  // songs whose node is shown and active and that lie in front of the
  // camera; null without data, camera or such songs.
  CLirumPanoramaSongInfo* PickSong(int x, int y);
  // Applies changed visual states to the nodes (from Animate).
  void ApplyStates(I3dDevice* device);
  bool AreStatesDirty() const { return m_bStatesDirty; }
  // States the view changed itself (its selection) are applied at the next
  // Animate as the scene object's own changes are.
  void InvalidateStates() { m_bStatesDirty = true; }
  CLirumPanoramaDataBase* GetData() const { return m_pData; }

 protected:
  ~CLMGalaxy() override;
  CLirumPanoramaDataBase* m_pData = nullptr;  // counted
  bool m_bStatesDirty = false;
};

// The instanced kinds: every song an instance of the unit plane, drawn by
// the instancing scene through the instancing effect.
class CLMGalaxyInstanced : public CLMGalaxy {
 public:
  bool Create(I3dDevice* device, ILirumPanoramaScene** scene, I3dBase** root) override;
  void ReleaseDevice(I3dDevice* device) override;
  void AttachView(I3dDevice* device, ILirumPanoramaScene* view, int flag) override;
  void Relayout(I3dDevice* device) override;
  bool ApplyAppearance(I3dBase* node, I3dDevice* device, float colour, float size, float alpha) override;
  void ApplySongState(int, CLirumPanoramaSongInfo*, I3dDevice*) override {}
  I3dModel* GetUnitModel() const { return m_pUnitModel; }
  I3dEffect* GetEffect() const { return m_pEffect; }

 protected:
  ~CLMGalaxyInstanced() override;
  // The glow picture of the kind and whether a failure is told the user.
  virtual const wchar_t* GlowPicture() const { return L"Aura.png"; }
  virtual bool TellsFailures() const { return false; }
  I3dEffect* m_pEffect = nullptr;     // counted
  I3dModel* m_pUnitModel = nullptr;   // counted
};

class CLMAdaptedGalaxy : public CLMGalaxyInstanced {
 public:
  void Relayout(I3dDevice* device) override;
  int GetLastSongCount() const { return m_nLastSongCount; }
  // The aura scale for `count` songs (LirumPanoramaAdaptiveAuraScale); the
  // count becomes the last song count.
  float AdaptiveAuraScale(int count);

 protected:
  int m_nLastSongCount = 0;
};

// The galaxy the user chooses, with its control renderer (the galaxy's
// cursors), made with it (one reference, the scene object's).
class CLMGalaxyCombined : public CLMAdaptedGalaxy {
 public:
  CLMGalaxyCombined();
  // Not counted for the caller: take a reference to keep it.
  ILirumPanoramaControlRenderer* GetControlRenderer() override { return m_pControlRenderer; }

 protected:
  ~CLMGalaxyCombined() override;
  ILirumPanoramaControlRenderer* m_pControlRenderer = nullptr;
};

class CLMBlobInstanced : public CLMGalaxyInstanced {
 public:
  CLMBlobInstanced() { m_fAuraScale = kLirumPanoramaBlobAuraScale; }
  void Relayout(I3dDevice* device) override;
  bool ApplyAppearance(I3dBase* node, I3dDevice* device, float colour, float size, float alpha) override;
  void ApplySongState(int state, CLirumPanoramaSongInfo* song, I3dDevice* device) override;

 protected:
  const wchar_t* GlowPicture() const override { return L"Circle.png"; }
  bool TellsFailures() const override { return true; }
};

class CLMAdaptedBlob : public CLMBlobInstanced {};
// The colour circle the user chooses, with its control renderer.
class CLMBlobCombined : public CLMAdaptedBlob {
 public:
  CLMBlobCombined();
  ILirumPanoramaControlRenderer* GetControlRenderer() override { return m_pControlRenderer; }

 protected:
  ~CLMBlobCombined() override;
  ILirumPanoramaControlRenderer* m_pControlRenderer = nullptr;
};

// The instancing effect's text, handed to the device.
extern const char kLirumPanoramaInstancingEffect[];

// The user's choice of scene objects: entry 0 the colour circle
// ("Farbkreis", string 64676), entry 1 the galaxy ("Galaxis", 64677).
using TLirumPanoramaRendererList = std::vector<std::pair<ILirumPanoramaRenderer*, std::wstring>>;
void BuildRendererList(TLirumPanoramaRendererList& list);
void ReleaseRendererList(TLirumPanoramaRendererList& list);
