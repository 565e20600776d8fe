/*
 * Wraps one device-made instance scene and stacks up to two such layers in a combined view, which
 * draws them together. Content, camera, background and start calls go to the combined scene, which
 * passes them to the layers it holds. Layers and view may arrive in either order, because setting
 * a layer and creating the view both rebuild the view's stack from the held layers.
 */
#include "visuals/visualisers/Visualization3DScene.h"

bool CLMInstanceScene::Initialise(I3dDevice* device) {
  if (device == nullptr) return false;
  // The old scene goes first, so a repeated call does not leak it; if creation then fails, none is
  // left.
  ReleaseLayers();
  if (device->CreateInstanceScene(&m_pScene) != 0) {
    m_pScene = nullptr;
    return false;
  }
  return true;
}

// A null model clears the content. A model without a texture is ignored with answer 0, so the
// earlier content stays; 1 means no scene yet or a node that is not an I3dModel.
int CLMInstanceScene::SetContent(I3dBase* model, I3dTexture* texture, int) {
  if (m_pScene == nullptr) return 1;
  if (model == nullptr) return m_pScene->SetContent(nullptr, nullptr);
  if (texture == nullptr) return 0;
  auto* unit = dynamic_cast<I3dModel*>(model);
  return unit != nullptr ? m_pScene->SetContent(unit, texture) : 1;
}

void CLMInstanceScene::ReleaseLayers() {
  if (m_pScene != nullptr) {
    m_pScene->Release();
    m_pScene = nullptr;
  }
}

// True says only that a device was given: if creation fails, m_pView stays null and Render answers
// 5.
bool CLMCombinedScene::InitialiseView(I3dDevice* device, const T3dPresentation* viewSize) {
  if (device == nullptr) return false;
  if (m_pView != nullptr) {
    m_pView->Release();
    m_pView = nullptr;
  }
  device->Lock();
  if (device->CreateCombinedView(&m_pView, viewSize) != 0) m_pView = nullptr;
  device->Unlock();
  if (m_pView != nullptr) RestackLayers(device);
  return true;
}

// Kind 2 needs a texture except on layer 0, so a null node with a null texture still reaches layer
// 0 but is dropped on a kind 2 layer 1. The layer's own answer is discarded.
int CLMCombinedScene::SetContent(I3dBase* node, I3dTexture* texture, int layer) {
  ILirumPanoramaScene* target = GetLayer(layer);
  if (target == nullptr) return 0;
  if (target->GetKind() == 1)
    target->SetContent(node, nullptr, 0);
  else if (target->GetKind() == 2 && (layer == 0 || texture != nullptr))
    target->SetContent(node, texture, 0);
  return 0;
}

void CLMCombinedScene::AddInstance(I3dBase* node, int layer) {
  ILirumPanoramaScene* target = GetLayer(layer);
  if (target != nullptr && target->GetKind() == 2) target->AddInstance(node, 0);
}

void CLMCombinedScene::ResetLayer(int layer) {
  ILirumPanoramaScene* target = GetLayer(layer);
  if (target != nullptr && target->GetKind() == 2) target->ResetLayer(0);
}

int CLMCombinedScene::SetCamera(I3dCamera* camera) {
  if (m_pLayer0) m_pLayer0->SetCamera(camera);
  if (m_pLayer1) m_pLayer1->SetCamera(camera);
  return 0;
}

// A scene must already have its layer scene and be of the type its index demands; otherwise the
// call changes nothing, yet still answers 0.
int CLMCombinedScene::SetLayer(I3dDevice* device, ILirumPanoramaScene* scene, int index) {
  if (scene == nullptr) return 1;
  if (index == 0) {
    auto* layer = dynamic_cast<CLMInstanceScene*>(scene);
    if (layer == nullptr || layer->GetLayerScene() == nullptr) return 0;
    // AddRef comes before Release so that setting the same scene again cannot destroy it in
    // between.
    layer->AddRef();
    if (m_pLayer0) m_pLayer0->Release();
    m_pLayer0 = layer;
  } else if (index == 1) {
    auto* layer = dynamic_cast<CLMSGScene*>(scene);
    if (layer == nullptr || layer->GetLayerScene() == nullptr) return 0;
    layer->AddRef();
    if (m_pLayer1) m_pLayer1->Release();
    m_pLayer1 = layer;
  } else {
    return 0;
  }
  RestackLayers(device);
  return 0;
}

void CLMCombinedScene::RestackLayers(I3dDevice* device) {
  if (m_pView == nullptr) return;
  // Runs from the top down, with two layers 1 then 0, so clearing one cannot shift those still to
  // come. The call gets a copy of the index, as it could write through the pointer.
  for (int i = m_pView->GetLayerCount() - 1; i >= 0; --i) {
    int at = i;
    m_pView->SetLayer(device, nullptr, &at);
  }
  int index = -1;
  if (m_pLayer0 != nullptr && m_pLayer0->GetLayerScene() != nullptr)
    m_pView->SetLayer(device, m_pLayer0->GetLayerScene(), &index);
  index = -1;
  if (m_pLayer1 != nullptr && m_pLayer1->GetLayerScene() != nullptr)
    m_pView->SetLayer(device, m_pLayer1->GetLayerScene(), &index);
}

// Only layer 0 takes the colour, with alpha 1 whatever the caller passed; layer 1 and the view get
// white with alpha 0.
int CLMCombinedScene::SetBackgroundColor(float r, float g, float b, float) {
  if (m_pLayer0) m_pLayer0->SetBackgroundColor(r, g, b, 1);
  if (m_pLayer1) m_pLayer1->SetBackgroundColor(1, 1, 1, 0);
  if (m_pView) m_pView->SetBackgroundColor(1, 1, 1, 0);
  return 0;
}

// The first non-zero answer ends the chain: if layer 0 answers 5, layer 1 and the view are not
// called and 5 is returned.
int CLMCombinedScene::SetTargetInfo(const T3dViewport*) {
  int answer = m_pLayer0 ? m_pLayer0->SetTargetInfo(nullptr) : 0;
  if (answer == 0 && m_pLayer1) answer = m_pLayer1->SetTargetInfo(nullptr);
  if (answer == 0 && m_pView) answer = m_pView->SetTargetInfo(nullptr);
  return answer;
}

// 0 starts both layers, 1 only layer 1; the view is started after them for any value.
int CLMCombinedScene::Start(int layer) {
  if (layer == 0) {
    if (m_pLayer0) m_pLayer0->Start(0);
    if (m_pLayer1) m_pLayer1->Start(0);
  } else if (layer == 1) {
    if (m_pLayer1) m_pLayer1->Start(0);
  }
  if (m_pView) m_pView->Start();
  return 0;
}

int CLMCombinedScene::Render(int passes) {
  if (m_pView == nullptr) return 5;
  return passes == -1 ? m_pView->Render(0) : m_pView->RenderPasses(passes, 0);
}

// The view is released before the layers stacked in it, and the cleared pointers make a second
// call harmless.
void CLMCombinedScene::ReleaseLayers() {
  if (m_pView) m_pView->Release();
  if (m_pLayer0) m_pLayer0->Release();
  if (m_pLayer1) m_pLayer1->Release();
  m_pView = nullptr;
  m_pLayer0 = nullptr;
  m_pLayer1 = nullptr;
}
