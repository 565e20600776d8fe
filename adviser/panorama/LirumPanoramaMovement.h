#pragma once
// Moves the camera of the 3D collection view: keys (arrows, Page Up,
// Page Down, End) with auto-repeat, mouse drag, the wheel toward the
// pointer, zoom steps, fractions of the movable box (minimap), absolute
// points and home. The camera stays inside a box around its start
// position; the target moves with it. Changes are applied once per frame
// (`Tick`, the drawing side), and the camera position and its place in
// percent of the box go to the zoom listeners.
//
// Input arrives on the GUI thread and `Tick` runs where frames are drawn;
// the values both touch are single floats and flags, each stored whole.

#include <atomic>

#include "platform/outside/OV3d_PresentationLayer/3dDrawing.h"
#include "foundation/ListenerAccu.h"
#include "platform/win32/base/Types.h"

class ILirumPanoramaZoomNotify {
 public:
  virtual ~ILirumPanoramaZoomNotify() = default;
  virtual void OnZoomPercent(float percentX, float percentY, float percentZ) = 0;
  virtual void OnCameraPosition(float x, float y, float z) = 0;
};

// A source of automatic camera offsets (owned by the caller).
class ILirumPanoramaAutoMovement {
 public:
  virtual ~ILirumPanoramaAutoMovement() = default;
  virtual void SetSpeed(float speed) = 0;
  virtual void GetOffsets(float& dx, float& dy, float& dz) = 0;
  virtual void Advance() = 0;
  virtual void Stop() = 0;
};

// What moves a scene object's camera, in the order of its operations: the
// scene objects drive their mover only through these.
class ICameraMover {
 public:
  virtual ~ICameraMover() = default;
  virtual void SetCamera(C3dCamera* camera) = 0;
  virtual void OnDrag(int x, int y) = 0;
  virtual void OnDragStart(int x, int y) = 0;
  virtual void OnDragEnd() = 0;
  virtual void OnWheel(short delta, int x, int y, int width, int height) = 0;
  virtual void Zoom(double factor) = 0;
  virtual void SetRotation(float x, float y, float z) = 0;
  virtual int OnKey(UINT code, bool down) = 0;
  virtual void MoveTo(float x, float y, float z) = 0;
  virtual void SetHome(float x, float y, float z) = 0;
  virtual C3dVector GetHome() const = 0;
  virtual void MoveToFraction(float fx, float fy) = 0;
  virtual void Invalidate() = 0;
  virtual void SetDragEnabled(bool on) = 0;
  virtual bool IsDragEnabled() const = 0;
  virtual void AddZoomListener(ILirumPanoramaZoomNotify* listener) = 0;
  virtual void RemoveZoomListener(ILirumPanoramaZoomNotify* listener) = 0;
  // Applies the changes of the frame; 1 when the camera moved.
  virtual int Tick() = 0;
};

class CLirumPanoramaMovement : public ICameraMover, public CListenerAccu<ILirumPanoramaZoomNotify> {
 public:
  enum EDirection { eNone = 0, eUp = 1, eDown = 2, eLeft = 3, eRight = 4, eForward = 5, eBack = 6, eHome = 7 };

  CLirumPanoramaMovement() = default;
  ~CLirumPanoramaMovement() override = default;

  // The camera is not owned; its position and target are the start values.
  void SetCamera(C3dCamera* camera) override;
  void SetAutoMovement(ILirumPanoramaAutoMovement* source) { m_pAuto = source; }
  void OnDragStart(int x, int y) override;
  void OnDrag(int x, int y) override;
  void OnDragEnd() override {}
  // The wheel delta (positive away from the user) at a window point of a
  // window of width x height.
  void OnWheel(short delta, int x, int y, int width, int height) override;
  void Zoom(double factor) override;
  void SetRotation(float x, float y, float z) override;
  // Key codes: 0x26 up, 0x28 down, 0x25 left, 0x27 right, 0x21 forward,
  // 0x22 back, 0x23 home; 1 when the key is one of them.
  int OnKey(UINT code, bool down) override;
  void MoveTo(float x, float y, float z) override;
  void SetHome(float x, float y, float z) override { m_home = {x, y, z}; }
  C3dVector GetHome() const override { return m_home; }
  void MoveToFraction(float fx, float fy) override;
  void Invalidate() override { m_bDirty = true; }
  void SetDragEnabled(bool on) override { m_bDragEnabled = on; }
  bool IsDragEnabled() const override { return m_bDragEnabled; }
  void AddZoomListener(ILirumPanoramaZoomNotify* listener) override { AddListener(listener); }
  void RemoveZoomListener(ILirumPanoramaZoomNotify* listener) override { RemoveListener(listener); }
  void MoveHome();
  // Once per frame: applies the changes to the camera; 1 when it moved.
  int Tick() override;

  float GetSpeed() const { return m_fSpeed; }
  C3dVector GetCurrentPosition() const { return {m_current[0], m_current[1], m_current[2]}; }
  C3dVector GetCurrentTarget() const { return {m_currentTarget[0], m_currentTarget[1], m_currentTarget[2]}; }
  void GetBounds(C3dVector& minimum, C3dVector& maximum) const;

 protected:
  // The clock in milliseconds and the keyboard's state (tests give their own).
  virtual DWORD Now() const;
  virtual bool IsKeyDown(int virtualKey) const;
  virtual bool UseAutoMovement() const;

 private:
  void BoundedMove(float dx, float dy, float dz);
  void Step(int direction, bool timed);
  void ZoomBy(float amount, int x, int y, int width, int height, bool havePointer);

  C3dCamera* m_pCamera = nullptr;
  ILirumPanoramaAutoMovement* m_pAuto = nullptr;
  C3dVector m_start, m_startTarget;
  std::atomic<float> m_current[3]{{0}, {0}, {0}};
  std::atomic<float> m_currentTarget[3]{{0}, {0}, {0}};
  C3dVector m_home{0, 0, -3.25f};
  float m_min[3]{0, 0, 0}, m_max[3]{0, 0, 0};
  float m_fSpeed = 0;
  int m_nRepeatDelay = 10;
  float m_fRepeatSpeed = 0.2f;
  std::atomic<int> m_nHeld{eNone};
  int m_nCountdown = 0;
  DWORD m_nLastTick = 0;
  int m_nLastX = 0, m_nLastY = 0;
  std::atomic<float> m_rotation[3]{{0}, {0}, {0}};
  std::atomic<bool> m_bDirty{true}, m_bNotify{true}, m_bRotationPending{false};
  bool m_bLimits = true;
  bool m_bDragEnabled = false;
  bool m_bZoomToPointer = true;
};
