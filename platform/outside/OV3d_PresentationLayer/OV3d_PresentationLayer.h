#pragma once
// The 3D presentation library "OV3d_PresentationLayer.dll": the program's
// 3D views load it at run time (LoadLibraryW by its bare name, which the
// module layer resolves to this built-in module before any file; nothing is
// looked up on a search path) and take its one export "Get3dMainInterface".
// Everything else is reached through the counted interfaces below, in the
// slot order the callers rely on (slot 0 first). Results: 0 is success.
//
// Inside, the library draws with OpenGL through platform/opengl (Mesa: EGL
// surfaceless or OSMesa, off screen) and copies each presented frame into
// the window's client area. There is no GPU here; the hardware queries
// report Mesa's renderer by name (llvmpipe, softpipe).
//
// Slots a caller of this program never uses stay in the tables as reserved
// entries answering kNotImplemented, so the numbering stays that of the
// callers. Not built: lights; their creator answers kNotImplemented and
// hands out null. Model files (".ovm", ModelFile.h) become model nodes
// drawn as their triangles. Picture files are read through the GDI+ layer;
// text objects are drawn through the GDI layer's fonts.
//
// Instancing scenes draw one model many times, each instance with its own
// transform and colour. The effect text a caller hands over (written for
// another shading language) is kept and checked for its technique, not
// compiled: the library draws what such an effect describes itself, each
// instance as the scene's texture tinted by the instance's colour.

#include <cstdint>

#include "platform/outside/OV3d_PresentationLayer/3dDrawing.h"
#include "platform/win32/base/Types.h"

namespace ov3d {

// Answers of the library's operations.
constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kNotImplemented = 5;
constexpr int kInvalidArgument = 6;
constexpr int kDeviceLost = 7;
// A model file that is there but is no model (see ModelFile.h).
constexpr int kBadModel = 8;
// The only interface version there is.
constexpr int kInterfaceVersion = 0x10000;

}  // namespace ov3d

// What a device and its views present into: eight words, width, height,
// 0, 1, 1, the window, 2, 0 (the constant words are the library's own and
// mean nothing the caller relies on). The window is a handle, so the record
// is wider than eight 32-bit words on a 64-bit build.
struct T3dPresentation {
  int32_t width = 0;
  int32_t height = 0;
  int32_t reserved0 = 0;
  int32_t one1 = 1;
  int32_t one2 = 1;
  HWND window = nullptr;
  int32_t two = 2;
  int32_t reserved1 = 0;
};

// Two 16-bit words; both 0 from every caller of this program.
struct T3dDeviceOptions {
  uint16_t flags = 0;
  uint16_t reserved = 0;
};

// The option record a layer scene or the base control hands over: four
// bools, two 32-bit integers, three bools. What the fields select is the
// library's: here the first bool switches the depth test, the first integer
// the number of frames a texture upload may be spread over (no meaning in a
// software renderer) and the rest is kept.
class C3dSGPerformanceManager {
 public:
  virtual ~C3dSGPerformanceManager() = default;
  bool depthTest = true, b1 = true, b2 = true, b3 = true;
  int32_t uploadFrames = 2, i1 = 0;
  bool b4 = false, b5 = true, b6 = true;
};

class I3dDevice;
class I3dCamera;
class I3dTexture;

// Slot 0 AddRef, 1 Release for every counted interface.
class I3dCounted {
 public:
  virtual unsigned long AddRef() = 0;
  virtual unsigned long Release() = 0;

 protected:
  virtual ~I3dCounted() = default;
};

// The view of a device on one window (a "combined view" of the whole
// window): its size follows Resize.
class I3dView : public I3dCounted {
 public:
  virtual int GetWidth() = 0;                              // 2
  virtual int GetHeight() = 0;                             // 3
  virtual int Resize(const T3dPresentation* record) = 0;   // 4
};

// Nodes, models and lights.
class I3dBase : public I3dCounted {
 public:
  // 1 group node, 2 sprite model, 4 the node of a text (I3dText).
  virtual int GetKind() = 0;                                              // 2
  virtual int SetPosition(float x, float y, float z, int flag) = 0;       // 3
  // In radians; flag 0 sets, 1 turns further from the earlier calls.
  virtual int SetRotation(float x, float y, float z, int flag) = 0;       // 4
  virtual int SetScale(float x, float y, float z, int flag) = 0;          // 5
  virtual int GetPosition(float* x, float* y, float* z) = 0;              // 6
  virtual int Reserved7() { return ov3d::kNotImplemented; }              // 7
  virtual int GetScale(float* x, float* y, float* z) = 0;                 // 8
  virtual int GetChildCount() = 0;                                        // 9
  virtual int SetName(const wchar_t* name) = 0;                           // 10
  // The child gets a reference; a node hangs under one parent at a time.
  virtual int AddChild(I3dBase* child) = 0;                               // 11
  virtual int RemoveChild(I3dBase* child) = 0;                            // 12
  virtual int Reserved13() { return ov3d::kNotImplemented; }             // 13
  virtual int Reserved14() { return ov3d::kNotImplemented; }             // 14
  // Not counted; null outside the children.
  virtual I3dBase* GetChild(int index) = 0;                               // 15
  virtual int Reserved16() { return ov3d::kNotImplemented; }             // 16
  virtual int SetLightColor(float r, float g, float b, float a) = 0;      // 17
  virtual int SetVisible(int visible) = 0;                                // 18
  // Visible, and every parent up to the root too.
  virtual int IsShown() = 0;                                              // 19
  // Still in a scene (hangs under a parent) and not released by it.
  virtual int IsActive() = 0;                                             // 20
  // 0 when the ray meets a shown sprite of this node or below it; the
  // distance along the ray to the nearest one goes to *distance, that
  // node (not counted) to *hit.
  virtual int HitTest(const C3dVector& origin, const C3dVector& direction, float* distance, I3dBase** hit) = 0;  // 21
  virtual int Reserved22() { return ov3d::kNotImplemented; }             // 22
  virtual int SetUserValue(intptr_t value) = 0;                           // 23
  virtual intptr_t GetUserValue() = 0;                                    // 24
  // The first colour set (floats 0..1 as drawn).
  virtual int GetColor(float* r, float* g, float* b, float* a) = 0;      // 25
  // The model takes a reference to the texture.
  virtual int SetTexture(I3dTexture* texture) = 0;                        // 26
  virtual int Reserved27() { return ov3d::kNotImplemented; }             // 27
  virtual int ReplaceTexture(I3dTexture* texture) = 0;                    // 28
  virtual int Reserved29() { return ov3d::kNotImplemented; }             // 29
  virtual int RemoveTexture() = 0;                                        // 30
  virtual int SetColor2(float r, float g, float b, float a) = 0;          // 31
  // The model's flat colour (floats 0..1); an alpha below 1 blends it.
  virtual int SetColor(float r, float g, float b, float a) = 0;           // 32
  virtual int SetColor3(float r, float g, float b, float a) = 0;          // 33
};

class I3dModel : public I3dBase {};

// A camera: a node as well (its position is the eye), looking at its
// target node with a perspective projection.
class I3dCamera : public I3dCounted {
 public:
  virtual int GetKind() = 0;                                              // 2 (3)
  virtual int SetPosition(float x, float y, float z, int flag) = 0;       // 3
  // Turn about the view direction (z), radians.
  virtual int SetRotation(float x, float y, float z, int flag) = 0;       // 4
  virtual int SetScale(float x, float y, float z, int flag) = 0;          // 5
  virtual int GetPosition(float* x, float* y, float* z) = 0;              // 6
  virtual int SetTargetPosition(float x, float y, float z) = 0;           // 7
  virtual int Reserved8() { return ov3d::kNotImplemented; }              // 8
  virtual int Reserved9() { return ov3d::kNotImplemented; }              // 9
  virtual int Reserved10() { return ov3d::kNotImplemented; }             // 10
  virtual int Reserved11() { return ov3d::kNotImplemented; }             // 11
  virtual int Reserved12() { return ov3d::kNotImplemented; }             // 12
  virtual int Reserved13() { return ov3d::kNotImplemented; }             // 13
  virtual int Reserved14() { return ov3d::kNotImplemented; }             // 14
  virtual int Reserved15() { return ov3d::kNotImplemented; }             // 15
  virtual int Reserved16() { return ov3d::kNotImplemented; }             // 16
  virtual int Reserved17() { return ov3d::kNotImplemented; }             // 17
  // Field of view (vertical, degrees), aspect, near and far planes.
  virtual int SetProjection(float fieldOfView, float aspect, float nearPlane, float farPlane) = 0;  // 18
  virtual int Reserved19() { return ov3d::kNotImplemented; }             // 19
  virtual int Reserved20() { return ov3d::kNotImplemented; }             // 20
  virtual int Reserved21() { return ov3d::kNotImplemented; }             // 21
  // The size of the window it projects onto; the aspect follows it.
  virtual int SetSize(int width, int height) = 0;                         // 22
  virtual int PickRay(float x, float y, C3dVector* origin, C3dVector* direction) = 0;  // 23
  virtual int ProjectToScreen(float x, float y, float z, C3dScreenPoint* point) = 0;   // 24
  virtual int IsInView(float x, float y, float z) = 0;                    // 25
  virtual int Reserved26() { return ov3d::kNotImplemented; }             // 26
  virtual int Reserved27() { return ov3d::kNotImplemented; }             // 27
  // The look-at node (not counted): its position is the target.
  virtual I3dBase* GetTarget() = 0;                                       // 28
  // The camera's maths (for callers that project many points at once).
  virtual const C3dCamera& GetMaths() = 0;                                // 29
  virtual int GetSize(int* width, int* height) = 0;                       // 30
};

class I3dTexture : public I3dCounted {
 public:
  virtual int GetWidth() = 0;   // 2
  virtual int GetHeight() = 0;  // 3
};

// A line of text in the scene: a node (GetNode, hung under a parent with
// AddChild) that the library draws as the text in its font, size and
// colour, pixel for pixel as a window would show it, its left end at the
// node's position (the text's middle height there), after everything else
// of the scene (its frame drawer's drawing too), behind what lies nearer.
// Releasing the last reference takes the text out of
// the scene.
class I3dText : public I3dCounted {
 public:
  // The node the text hangs in the scene by (not counted).
  virtual I3dBase* GetNode() = 0;                                              // 2
  virtual int SetPosition(float x, float y, float z, int flag) = 0;           // 3
  virtual int Reserved4() { return ov3d::kNotImplemented; }                   // 4
  virtual int Reserved5() { return ov3d::kNotImplemented; }                   // 5
  virtual int Reserved6() { return ov3d::kNotImplemented; }                   // 6
  virtual int Reserved7() { return ov3d::kNotImplemented; }                   // 7
  virtual int Reserved8() { return ov3d::kNotImplemented; }                   // 8
  virtual int Reserved9() { return ov3d::kNotImplemented; }                   // 9
  virtual int Reserved10() { return ov3d::kNotImplemented; }                  // 10
  virtual int Reserved11() { return ov3d::kNotImplemented; }                  // 11
  virtual int Reserved12() { return ov3d::kNotImplemented; }                  // 12
  virtual int Reserved13() { return ov3d::kNotImplemented; }                  // 13
  virtual int Reserved14() { return ov3d::kNotImplemented; }                  // 14
  virtual int Reserved15() { return ov3d::kNotImplemented; }                  // 15
  virtual int Reserved16() { return ov3d::kNotImplemented; }                  // 16
  virtual int Reserved17() { return ov3d::kNotImplemented; }                  // 17
  // A text wider than maximumWidth pixels (0: no bound) is cut so that it
  // ends in `ellipsis` within the bound.
  virtual int SetText(const wchar_t* text, const wchar_t* ellipsis, int maximumWidth) = 0;  // 18
  virtual int Reserved19() { return ov3d::kNotImplemented; }                  // 19
  // Floats 0..1; an alpha below 1 blends the letters.
  virtual int SetColor(float r, float g, float b, float a) = 0;               // 20
  virtual int Reserved21() { return ov3d::kNotImplemented; }                  // 21
  // The height as a font's (negative: the letters' height in pixels).
  virtual int SetFontSize(int size) = 0;                                      // 22
  virtual int Reserved23() { return ov3d::kNotImplemented; }                  // 23
  virtual int Reserved24() { return ov3d::kNotImplemented; }                  // 24
  virtual int Reserved25() { return ov3d::kNotImplemented; }                  // 25
  // The font face (null or empty: the library's own sans face).
  virtual int SetFont(const wchar_t* face) = 0;                               // 26
  virtual int SetVisible(int visible) = 0;                                    // 27
  // The width and height in pixels of the text as last drawn (0 before).
  virtual int GetDrawnSize(int* width, int* height) = 0;                      // 28
};

// Drawing of a scene's own: called inside I3dSceneGraph::Render with the
// view's OpenGL context current, after the scene's nodes were drawn and
// before the frame is kept for ReadFrame; it may draw with the functions of
// 3dDrawing.h and make textures in the context. `newContext` tells that the
// context was made anew since the last call (first frame, device reset):
// textures made in the earlier one are gone.
class I3dFrameDrawer {
 public:
  virtual void DrawFrame(const C3dCamera& camera, int width, int height, bool newContext) = 0;

 protected:
  virtual ~I3dFrameDrawer() = default;
};

// A scene-graph scene: its nodes under one root, drawn through a camera
// into a view of a device, then presented into the view's window.
class I3dSceneGraph : public I3dCounted {
 public:
  // The root node (not counted); its content hangs under it.
  virtual I3dBase* GetRoot() = 0;                                              // 2
  virtual int SetValue(int value) = 0;                                         // 3
  virtual int Reserved4() { return ov3d::kNotImplemented; }                   // 4
  virtual int SetWindow(HWND window) = 0;                                      // 5
  // The view it draws into (a reference is taken; null detaches).
  virtual int SetView(I3dView* view) = 0;                                      // 6
  virtual int Reserved7() { return ov3d::kNotImplemented; }                   // 7
  // The part of the view drawn into (x, y, width, height; 0 x 0: all).
  virtual int SetViewport(int x, int y, int width, int height) = 0;            // 8
  virtual int Reserved9() { return ov3d::kNotImplemented; }                   // 9
  virtual int SetBackgroundColor(float r, float g, float b, float a) = 0;      // 10
  virtual int Reserved11() { return ov3d::kNotImplemented; }                  // 11
  // Draws a frame into the view's buffer: kOk, kDeviceLost when the
  // device is (or became) lost, kFailed without a view or device.
  virtual int Render(int style) = 0;                                           // 12
  virtual int Start() = 0;                                                     // 13
  // Copies the frame drawn last into the window's client area.
  virtual int Present() = 0;                                                   // 14
  virtual int Reserved15() { return ov3d::kNotImplemented; }                  // 15
  virtual int SetCamera(I3dCamera* camera) = 0;                                // 16
  virtual int Reserved17() { return ov3d::kNotImplemented; }                  // 17
  virtual int Reserved18() { return ov3d::kNotImplemented; }                  // 18
  // The content: a node hung under the root in place of the earlier one.
  virtual int SetContent(I3dBase* node) = 0;                                   // 19
  virtual int SetOptions(const C3dSGPerformanceManager* options) = 0;          // 20
  virtual int AttachDevice(I3dDevice* device) = 0;                             // 21
  // The last presented frame as bottom-up BGRA rows of the view's size.
  virtual int ReadFrame(CLirumPanoramaSnapshot* frame) = 0;                    // 22
  // The scene's own drawing (not counted; null: none); `keepFrames` 0
  // leaves ReadFrame's frame alone (no read-back per frame).
  virtual int SetFrameDrawer(I3dFrameDrawer* drawer, int keepFrames) = 0;      // 23
};

// An effect made from an effect text by CreateEffect.
class I3dEffect : public I3dCounted {
 public:
  // The technique the text declares ("TShader_Instancing").
  virtual const char* GetTechnique() = 0;  // 2
};

// An instancing scene: one model (the scene's content) drawn once per
// instance node, each with its position, scale and colour, through an
// effect; the slots it shares with the scene-graph scene answer alike.
class I3dInstanceScene : public I3dCounted {
 public:
  virtual I3dBase* GetRoot() = 0;                                              // 2
  virtual int SetValue(int value) = 0;                                         // 3
  virtual int Reserved4() { return ov3d::kNotImplemented; }                   // 4
  virtual int SetWindow(HWND window) = 0;                                      // 5
  virtual int SetView(I3dView* view) = 0;                                      // 6
  virtual int Reserved7() { return ov3d::kNotImplemented; }                   // 7
  virtual int SetViewport(int x, int y, int width, int height) = 0;            // 8
  virtual int Reserved9() { return ov3d::kNotImplemented; }                   // 9
  virtual int SetBackgroundColor(float r, float g, float b, float a) = 0;      // 10
  virtual int Reserved11() { return ov3d::kNotImplemented; }                  // 11
  // kFailed also without an effect: the instances are drawn only through one.
  virtual int Render(int style) = 0;                                           // 12
  virtual int Start() = 0;                                                     // 13
  virtual int Present() = 0;                                                   // 14
  virtual int Reserved15() { return ov3d::kNotImplemented; }                  // 15
  virtual int SetCamera(I3dCamera* camera) = 0;                                // 16
  virtual int Reserved17() { return ov3d::kNotImplemented; }                  // 17
  virtual int Reserved18() { return ov3d::kNotImplemented; }                  // 18
  // The model every instance draws and the texture it is drawn with (both
  // counted; null, null empties the scene's content).
  virtual int SetContent(I3dModel* model, I3dTexture* texture) = 0;            // 19
  // An instance made by the device's CreateInstance (a reference is taken).
  virtual int AddInstance(I3dBase* instance) = 0;                              // 20
  virtual int RemoveAllInstances() = 0;                                        // 21
  virtual int SetOptions(const C3dSGPerformanceManager* options) = 0;          // 22
  // kInvalidArgument unless the effect declares "TShader_Instancing".
  virtual int SetEffect(I3dEffect* effect) = 0;                                // 23
  // Prepares the effect for the next frame: kFailed without one.
  virtual int Update() = 0;                                                    // 24
  virtual int AttachDevice(I3dDevice* device) = 0;                             // 25
  virtual int ReadFrame(CLirumPanoramaSnapshot* frame) = 0;                    // 26
  virtual int GetInstanceCount() = 0;                                          // 27
};

// A combined view: layer scenes (scene-graph or instancing) drawn in the
// order of their indices into one view of a window, the first over its
// background, every later one over what is drawn (an overlay), then
// presented once.
class I3dCombinedView : public I3dCounted {
 public:
  virtual int GetWidth() = 0;                                                  // 2
  virtual int GetHeight() = 0;                                                 // 3
  virtual int Resize(const T3dPresentation* record) = 0;                       // 4
  virtual int SetWindow(HWND window) = 0;                                      // 5
  virtual int Reserved6() { return ov3d::kNotImplemented; }                   // 6
  virtual int Reserved7() { return ov3d::kNotImplemented; }                   // 7
  // Kept; the layers draw into the whole view.
  virtual int SetTargetInfo(const void* record) = 0;                           // 8
  virtual int Reserved9() { return ov3d::kNotImplemented; }                   // 9
  virtual int SetBackgroundColor(float r, float g, float b, float a) = 0;      // 10
  virtual int Reserved11() { return ov3d::kNotImplemented; }                  // 11
  // Draws every layer once: kOk, kDeviceLost, kFailed without window or layers.
  virtual int Render(int style) = 0;                                           // 12
  virtual int Reserved13() { return ov3d::kNotImplemented; }                  // 13
  // As Render; the passes are a hint the library does not need.
  virtual int RenderPasses(int passes, int style) = 0;                         // 14
  virtual int Start() = 0;                                                     // 15
  virtual int Present() = 0;                                                   // 16
  virtual int Reserved17() { return ov3d::kNotImplemented; }                  // 17
  // Puts a layer scene (I3dSceneGraph or I3dInstanceScene of this library,
  // a reference taken) at *index (-1 or past the end: after the others;
  // the index used is written back). Null removes the layer at *index.
  virtual int SetLayer(I3dDevice* device, I3dCounted* scene, int* index) = 0;   // 18
  virtual int SetUpDevice(I3dDevice* device) = 0;                              // 19
  virtual int AttachDevice(I3dDevice* device, const T3dPresentation* record) = 0;  // 20
  virtual int GetLayerCount() = 0;                                             // 21
  // The frame drawn last into a 32-bit bitmap: its 40-byte header (the
  // size it has) and its bottom-up pixel rows.
  virtual int RenderToDib(int flags, const void* header, void* pixels, int x, int y) = 0;  // 22
  virtual int ReadFrame(CLirumPanoramaSnapshot* frame) = 0;                    // 23
};

class I3dDevice : public I3dCounted {
 public:
  virtual int GetPresentation(T3dPresentation* record) = 0;                    // 2
  // Nonzero while the device is lost (its contexts cannot draw).
  virtual int IsLost() = 0;                                                    // 3
  // Makes a lost device usable again: every context of its views is made
  // anew on its next frame and the textures are uploaded again.
  virtual int Reset() = 0;                                                     // 4
  virtual int CreateEffect(const char* text, I3dEffect** effect) = 0;          // 5
  virtual int CreateView(I3dView** view, const T3dPresentation* record, T3dDeviceOptions options) = 0;  // 6
  // From a 32-bit bitmap behind its 40-byte header (bottom-up unless its
  // height is negative), BGRA bytes.
  virtual int CreateTextureFromMemory(int width, int height, I3dTexture** texture, const void* header,
                                      size_t bytes) = 0;                      // 7
  virtual int LoadTextureFile(int width, int height, I3dTexture** texture, const void* descriptor,
                              const wchar_t* path) = 0;                        // 8
  virtual int Reserved9() { return ov3d::kNotImplemented; }                   // 9
  virtual int Reserved10() { return ov3d::kNotImplemented; }                  // 10
  virtual int Reserved11() { return ov3d::kNotImplemented; }                  // 11
  virtual int Reserved12() { return ov3d::kNotImplemented; }                  // 12
  virtual int Reserved13() { return ov3d::kNotImplemented; }                  // 13
  virtual int Reserved14() { return ov3d::kNotImplemented; }                  // 14
  virtual int Reserved15() { return ov3d::kNotImplemented; }                  // 15
  virtual int Reserved16() { return ov3d::kNotImplemented; }                  // 16
  virtual int Reserved17() { return ov3d::kNotImplemented; }                  // 17
  virtual int Reserved18() { return ov3d::kNotImplemented; }                  // 18
  // The device's lock, around every scene-graph change and every frame; it
  // may be taken again on the thread that holds it.
  virtual int Lock() = 0;                                                      // 19
  virtual int Unlock() = 0;                                                    // 20
  virtual int Reserved21() { return ov3d::kNotImplemented; }                  // 21
  virtual int Reserved22() { return ov3d::kNotImplemented; }                  // 22
  virtual int CreateSceneGraph(I3dSceneGraph** scene) = 0;                     // 23
  virtual int CreateInstanceScene(I3dInstanceScene** scene) = 0;               // 24
  // The record's window may come later (SetWindow).
  virtual int CreateCombinedView(I3dCombinedView** view, const T3dPresentation* record) = 0;  // 25
  // A model file (ModelFile.h) with the picture at texturePath (null: none)
  // on it: kOk; kFailed when the file or the picture cannot be read;
  // kBadModel when the file is no model. Null is handed out on failure.
  virtual int LoadModel(I3dModel** model, const wchar_t* modelPath, const wchar_t* texturePath) = 0;  // 26
  virtual int CreateGroupNode(I3dBase** node) = 0;                             // 27
  // An instance of a sprite model: a node of the model's size that an
  // instancing scene draws with its texture, tinted by the node's colour.
  virtual int CreateInstance(I3dModel* model, I3dBase** node) = 0;             // 28
  virtual int Reserved29() { return ov3d::kNotImplemented; }                  // 29
  // A square of width x height facing the camera, centred on its position.
  virtual int CreateSpriteModel(I3dModel** model, float width, float height) = 0;  // 30
  virtual int CreateCamera(I3dCamera** camera, int flags) = 0;                 // 31
  virtual int Reserved32() { return ov3d::kNotImplemented; }                  // 32
  virtual int Reserved33() { return ov3d::kNotImplemented; }                  // 33
  virtual int CreateLight(I3dBase** light) = 0;                                // 34
  // A text node, white, of the library's face at -14, empty and shown.
  virtual int CreateText(I3dText** text) = 0;                                  // 35
  // Loses the device as a driver would (a reset brings it back); for the
  // callers' tests of their lost-device paths.
  virtual int MarkLost() = 0;                                                  // 36
};

// The library's main interface, from Get3dMainInterface.
class I3dMainInterface {
 public:
  virtual int GetVersion() = 0;                                                           // 0
  virtual int Initialise(int flags) = 0;                                                  // 1
  virtual void Release() = 0;                                                             // 2
  virtual int CreateDevice(I3dDevice** device, T3dPresentation* record, T3dDeviceOptions* options) = 0;  // 3
  virtual int ReleaseDevice(I3dDevice** device) = 0;                                      // 4
  // kOk when the renderer offers what is asked: (2, 0) textures of any
  // size and framebuffer objects.
  virtual int QueryCapability(int what, int flags) = 0;                                   // 5
  // kOk for (2, 0) when shaders are there.
  virtual int QueryShaderCapability(int what, int flags) = 0;                             // 6
  virtual int Reserved7() { return ov3d::kNotImplemented; }                              // 7
  virtual int Reserved8() { return ov3d::kNotImplemented; }                              // 8
  virtual int Reserved9() { return ov3d::kNotImplemented; }                              // 9
  // kOk when OpenGL 2.0 or later draws here.
  virtual int FinalCheck() = 0;                                                           // 10
  // Bytes of memory the renderer draws from (the machine's for Mesa's
  // software renderers); also written to *bytes when given.
  virtual uint64_t GetVideoMemory(uint64_t* bytes) = 0;                                   // 11
  // The renderer's name ("llvmpipe (LLVM …)") and whether it draws with
  // the processor; an empty name without OpenGL.
  virtual int GetRendererName(wchar_t* buffer, int capacity, int* software) = 0;           // 12

 protected:
  virtual ~I3dMainInterface() = default;
};

// The export; 0 on success, the interface counted once for the caller.
extern "C" int Get3dMainInterface(int version, I3dMainInterface** out);
using PFN_Get3dMainInterface = int (*)(int version, I3dMainInterface** out);
