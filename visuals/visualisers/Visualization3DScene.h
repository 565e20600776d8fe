#pragma once
// What the 3D control draws each frame: a counted wrapper around a scene
// object of the presentation library ("view" of the 3D views), given in slot
// order because the base control calls it by slot. CLMSGScene wraps a
// scene-graph scene, CLMInstanceScene an instancing scene (one model drawn
// once per instance through an effect) and CLMCombinedScene stacks one of
// each in a combined view: layer 0 the instancing scene of a scene object,
// layer 1 the scene-graph overlay over it. The interface lives
// here, beside the base control that calls it, so the views above can
// implement it.

#include <atomic>

#include "platform/outside/OV3d_PresentationLayer/OV3d_PresentationLayer.h"

struct T3dViewport {
  int32_t x = 0, y = 0, width = 0, height = 0;
  float minDepth = 0.0f, maxDepth = 1.0f;
};

class ILirumPanoramaScene {
 public:
  virtual ~ILirumPanoramaScene() = default;                                     // 0
  virtual bool InitialiseView(I3dDevice* device, const T3dPresentation* viewSize) = 0;  // 1
  virtual bool Initialise(I3dDevice* device) = 0;                               // 2
  virtual int GetKind() = 0;                                                    // 3
  virtual int SetContent(I3dBase* node, I3dTexture* texture, int layer) = 0;    // 4
  virtual void AddInstance(I3dBase* node, int layer) = 0;                       // 5
  virtual void ResetLayer(int layer) = 0;                                       // 6
  virtual int SetEffect(I3dEffect* effect) = 0;                                 // 7
  virtual void Update() = 0;                                                    // 8
  virtual int SetCamera(I3dCamera* camera) = 0;                                 // 9
  virtual int SetLayer(I3dDevice* device, ILirumPanoramaScene* scene, int index) = 0;  // 10
  virtual int SetValue(int value) = 0;                                          // 11
  virtual int SetWindow(HWND window) = 0;                                       // 12
  virtual int SetBackgroundColor(float r, float g, float b, float a) = 0;       // 13
  virtual int SetViewportObject(I3dView* view) = 0;                             // 14
  virtual int SetTargetInfo(const T3dViewport* viewport) = 0;                   // 15
  virtual int AttachDevice(I3dDevice* device, const T3dPresentation* viewSize) = 0;  // 16
  virtual int Start(int layer) = 0;                                             // 17
  // Nonzero when the frame could not be drawn.
  virtual int Render(int passes) = 0;                                           // 18
  // Nonzero when the frame could not be shown.
  virtual int Present() = 0;                                                    // 19
  virtual int SetUpDevice(I3dDevice* device) = 0;                               // 20
  virtual void SetOptions(const C3dSGPerformanceManager* options, int flag) = 0;  // 21
  virtual void ReleaseLayers() = 0;                                             // 22
  // The frame drawn last (bottom-up BGRA rows); nonzero without one.
  virtual int RenderToDib(CLirumPanoramaSnapshot* bitmap) = 0;                  // 23
  virtual unsigned long AddRef() = 0;                                           // 24
  virtual unsigned long Release() = 0;                                          // 25
};

// A scene-graph scene of the library behind the wrapper's slots.
class CLMSGScene : public ILirumPanoramaScene {
 public:
  CLMSGScene() = default;
  bool InitialiseView(I3dDevice*, const T3dPresentation*) override { return false; }
  // Makes the scene-graph scene with the wrapper's options.
  bool Initialise(I3dDevice* device) override;
  int GetKind() override { return 1; }
  int SetContent(I3dBase* node, I3dTexture*, int) override { return m_pScene ? m_pScene->SetContent(node) : 1; }
  void AddInstance(I3dBase*, int) override {}
  void ResetLayer(int) override {}
  int SetEffect(I3dEffect*) override { return 1; }
  void Update() override {}
  int SetCamera(I3dCamera* camera) override { return m_pScene ? m_pScene->SetCamera(camera) : 1; }
  int SetLayer(I3dDevice*, ILirumPanoramaScene*, int) override { return 1; }
  int SetValue(int value) override { return m_pScene ? m_pScene->SetValue(value) : 1; }
  int SetWindow(HWND window) override { return m_pScene ? m_pScene->SetWindow(window) : 1; }
  int SetBackgroundColor(float r, float g, float b, float a) override {
    return m_pScene ? m_pScene->SetBackgroundColor(r, g, b, a) : 1;
  }
  int SetViewportObject(I3dView* view) override { return m_pScene ? m_pScene->SetView(view) : 1; }
  int SetTargetInfo(const T3dViewport* viewport) override {
    if (m_pScene == nullptr || viewport == nullptr) return 1;
    return m_pScene->SetViewport(viewport->x, viewport->y, viewport->width, viewport->height);
  }
  int AttachDevice(I3dDevice* device, const T3dPresentation*) override {
    return m_pScene ? m_pScene->AttachDevice(device) : 1;
  }
  int Start(int) override { return m_pScene ? m_pScene->Start() : 1; }
  int Render(int passes) override { return m_pScene ? m_pScene->Render(passes) : 1; }
  int Present() override { return m_pScene ? m_pScene->Present() : 1; }
  int SetUpDevice(I3dDevice*) override { return 1; }
  void SetOptions(const C3dSGPerformanceManager* options, int) override {
    if (m_pScene) m_pScene->SetOptions(options);
  }
  void ReleaseLayers() override;
  int RenderToDib(CLirumPanoramaSnapshot* bitmap) override {
    return m_pScene && bitmap ? m_pScene->ReadFrame(bitmap) : 1;
  }
  unsigned long AddRef() override { return ++m_nRefs; }
  unsigned long Release() override {
    const unsigned long left = --m_nRefs;
    if (left == 0) delete this;
    return left;
  }
  I3dSceneGraph* GetLayerScene() const { return m_pScene; }

 protected:
  ~CLMSGScene() override { ReleaseLayers(); }

 private:
  std::atomic<unsigned long> m_nRefs{0};
  I3dSceneGraph* m_pScene = nullptr;  // counted
};

// An instancing scene of the library behind the wrapper's slots.
class CLMInstanceScene : public ILirumPanoramaScene {
 public:
  CLMInstanceScene() = default;
  bool InitialiseView(I3dDevice*, const T3dPresentation*) override { return false; }
  // Drops the earlier scene and makes a new instancing scene.
  bool Initialise(I3dDevice* device) override;
  int GetKind() override { return 2; }
  // Without a model the scene's content is emptied; a model without a
  // texture changes nothing.
  int SetContent(I3dBase* model, I3dTexture* texture, int layer) override;
  void AddInstance(I3dBase* node, int) override {
    if (m_pScene) m_pScene->AddInstance(node);
  }
  void ResetLayer(int) override {
    if (m_pScene) m_pScene->RemoveAllInstances();
  }
  int SetEffect(I3dEffect* effect) override { return m_pScene ? m_pScene->SetEffect(effect) : 1; }
  void Update() override {
    if (m_pScene) m_pScene->Update();
  }
  int SetCamera(I3dCamera* camera) override { return m_pScene ? m_pScene->SetCamera(camera) : 1; }
  int SetLayer(I3dDevice*, ILirumPanoramaScene*, int) override { return 1; }
  int SetValue(int value) override { return m_pScene ? m_pScene->SetValue(value) : 1; }
  int SetWindow(HWND window) override { return m_pScene ? m_pScene->SetWindow(window) : 1; }
  int SetBackgroundColor(float r, float g, float b, float a) override {
    return m_pScene ? m_pScene->SetBackgroundColor(r, g, b, a) : 1;
  }
  int SetViewportObject(I3dView* view) override { return m_pScene ? m_pScene->SetView(view) : 1; }
  int SetTargetInfo(const T3dViewport* viewport) override {
    if (m_pScene == nullptr || viewport == nullptr) return 1;
    return m_pScene->SetViewport(viewport->x, viewport->y, viewport->width, viewport->height);
  }
  int AttachDevice(I3dDevice*, const T3dPresentation*) override { return 1; }
  int Start(int) override { return m_pScene ? m_pScene->Start() : 1; }
  int Render(int passes) override { return m_pScene ? m_pScene->Render(passes) : 1; }
  int Present() override { return m_pScene ? m_pScene->Present() : 1; }
  int SetUpDevice(I3dDevice*) override { return 1; }
  void SetOptions(const C3dSGPerformanceManager* options, int) override {
    if (m_pScene) m_pScene->SetOptions(options);
  }
  void ReleaseLayers() override;
  int RenderToDib(CLirumPanoramaSnapshot* bitmap) override {
    return m_pScene && bitmap ? m_pScene->ReadFrame(bitmap) : 1;
  }
  unsigned long AddRef() override { return ++m_nRefs; }
  unsigned long Release() override {
    const unsigned long left = --m_nRefs;
    if (left == 0) delete this;
    return left;
  }
  I3dInstanceScene* GetLayerScene() const { return m_pScene; }

 protected:
  ~CLMInstanceScene() override { ReleaseLayers(); }

 private:
  std::atomic<unsigned long> m_nRefs{0};
  I3dInstanceScene* m_pScene = nullptr;  // counted
};

// Two wrapped layers in one combined view of the library: layer 0 a
// CLMInstanceScene, layer 1 a CLMSGScene drawn over it. Operations that
// find a layer or the combined view missing answer without changing
// anything (0, 1 or 5 as each has it).
class CLMCombinedScene : public ILirumPanoramaScene {
 public:
  CLMCombinedScene() = default;
  // Makes the combined view under the device's lock; false without device.
  bool InitialiseView(I3dDevice* device, const T3dPresentation* viewSize) override;
  bool Initialise(I3dDevice*) override { return false; }
  int GetKind() override { return 3; }
  int SetContent(I3dBase* node, I3dTexture* texture, int layer) override;
  void AddInstance(I3dBase* node, int layer) override;
  void ResetLayer(int layer) override;
  int SetEffect(I3dEffect* effect) override { return m_pLayer0 ? m_pLayer0->SetEffect(effect) : 1; }
  void Update() override {
    if (m_pLayer0) m_pLayer0->Update();
  }
  int SetCamera(I3dCamera* camera) override;
  // Index 0 takes only a CLMInstanceScene, index 1 only a CLMSGScene, each
  // with its layer scene made; anything else is refused and nothing changes.
  int SetLayer(I3dDevice* device, ILirumPanoramaScene* scene, int index) override;
  int SetValue(int) override { return 0; }
  int SetWindow(HWND window) override { return m_pView ? m_pView->SetWindow(window) : 5; }
  // Layer 0 gets the colour opaque; the overlay and the combined view a
  // clear white.
  int SetBackgroundColor(float r, float g, float b, float a) override;
  int SetViewportObject(I3dView*) override { return 0; }
  int SetTargetInfo(const T3dViewport* viewport) override;
  int AttachDevice(I3dDevice* device, const T3dPresentation* viewSize) override {
    return m_pView ? m_pView->AttachDevice(device, viewSize) : 1;
  }
  // 0 starts both layers, 1 the overlay; the combined view starts always.
  int Start(int layer) override;
  // Nonzero when the frame could not be drawn (kDeviceLost for a lost device).
  int Render(int passes) override;
  int Present() override { return m_pView ? m_pView->Present() : 5; }
  int SetUpDevice(I3dDevice* device) override { return m_pView ? m_pView->SetUpDevice(device) : 5; }
  void SetOptions(const C3dSGPerformanceManager* options, int) override {
    if (m_pLayer0) m_pLayer0->SetOptions(options, 0);
  }
  void ReleaseLayers() override;
  int RenderToDib(CLirumPanoramaSnapshot* bitmap) override {
    if (bitmap == nullptr) return 1;
    return m_pView ? m_pView->ReadFrame(bitmap) : 5;
  }
  unsigned long AddRef() override { return ++m_nRefs; }
  unsigned long Release() override {
    const unsigned long left = --m_nRefs;
    if (left == 0) delete this;
    return left;
  }
  ILirumPanoramaScene* GetLayer(int index) const {
    return index == 0 ? static_cast<ILirumPanoramaScene*>(m_pLayer0) : index == 1 ? m_pLayer1 : nullptr;
  }
  I3dCombinedView* GetCombinedView() const { return m_pView; }

 protected:
  ~CLMCombinedScene() override { ReleaseLayers(); }

 private:
  // The combined view's layers again from layer 0 and layer 1, in order.
  void RestackLayers(I3dDevice* device);

  std::atomic<unsigned long> m_nRefs{0};
  CLMInstanceScene* m_pLayer0 = nullptr;  // counted
  CLMSGScene* m_pLayer1 = nullptr;        // counted
  I3dCombinedView* m_pView = nullptr;     // counted
};
