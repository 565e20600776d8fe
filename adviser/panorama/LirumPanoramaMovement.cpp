/*
 * Turns key, drag, wheel and minimap input into shifts of a wanted camera position and target,
 * which reach the camera later, in Tick. Drags, zooms and minimap jumps go through BoundedMove,
 * which changes the wanted values and raises the dirty and notify flags; Tick reads the values,
 * adds the automatic offsets and lowers the flags. Keys differ: OnKey records the held direction
 * and Tick makes the repeated steps from it. SetCamera has to come first, because it sets the box
 * and the speed that scales the steps.
 */
#include "adviser/panorama/LirumPanoramaMovement.h"

#include <algorithm>
#include <cmath>

#include "config/SettingsPanorama.h"
#include "platform/win32/system/Time.h"
#include "platform/win32/user/Input.h"

namespace {
float Get(const std::atomic<float>& a) { return a.load(); }
}  // namespace

DWORD CLirumPanoramaMovement::Now() const { return GetTickCount(); }

bool CLirumPanoramaMovement::IsKeyDown(int virtualKey) const { return (GetAsyncKeyState(virtualKey) & 0x8000) != 0; }

bool CLirumPanoramaMovement::UseAutoMovement() const { return g_regLirumPanorama_UseAutoMovement != FALSE; }

// Speed is 1% of the distance from camera to target, so steps fit the scene's scale. The automatic
// source learns the speed only here, so it must be attached before this call to receive it. A null
// camera leaves the box and wanted values as they were.
void CLirumPanoramaMovement::SetCamera(C3dCamera* camera) {
  m_pCamera = camera;
  if (m_pCamera == nullptr) return;
  m_start = m_pCamera->GetPosition();
  m_startTarget = m_pCamera->GetTarget();
  m_fSpeed = 0.01f * Length(m_start - m_startTarget);
  m_current[0] = m_start.x;
  m_current[1] = m_start.y;
  m_current[2] = m_start.z;
  m_currentTarget[0] = m_startTarget.x;
  m_currentTarget[1] = m_startTarget.y;
  m_currentTarget[2] = m_startTarget.z;
  m_min[0] = m_start.x - 1.5f;
  m_max[0] = m_start.x + 1.5f;
  m_min[1] = m_start.y - 1.0f;
  m_max[1] = m_start.y + 1.0f;
  m_min[2] = m_start.z;
  m_max[2] = 0.4f;
  m_bDirty = true;
  m_bNotify = true;
  if (m_pAuto != nullptr) m_pAuto->SetSpeed(m_fSpeed);
}

void CLirumPanoramaMovement::GetBounds(C3dVector& minimum, C3dVector& maximum) const {
  minimum = {m_min[0], m_min[1], m_min[2]};
  maximum = {m_max[0], m_max[1], m_max[2]};
}

// Limits the shift, not the resulting position, so that the target receives exactly the same shift
// and the viewing direction is kept. With x at 1.4, an upper bound of 1.5 and dx 0.3, both
// position and target move by 0.1.
void CLirumPanoramaMovement::BoundedMove(float dx, float dy, float dz) {
  float delta[3] = {dx, dy, dz};
  for (int i = 0; i < 3; ++i) {
    if (!m_bLimits) break;
    const float c = Get(m_current[i]);
    if (c + delta[i] > m_max[i]) delta[i] = m_max[i] - c;
    if (c + delta[i] < m_min[i]) delta[i] = m_min[i] - c;
  }
  for (int i = 0; i < 3; ++i) {
    m_current[i] = Get(m_current[i]) + delta[i];
    m_currentTarget[i] = Get(m_currentTarget[i]) + delta[i];
  }
  m_bDirty = true;
  m_bNotify = true;
}

void CLirumPanoramaMovement::MoveHome() {
  // The home point is also subject to the box: if it lies outside, the camera stops at the nearest
  // bound.
  BoundedMove(m_home.x - Get(m_current[0]), m_home.y - Get(m_current[1]), m_home.z - Get(m_current[2]));
}

void CLirumPanoramaMovement::Step(int direction, bool timed) {
  float factor = 1.0f;
  if (timed) {
    const DWORD now = Now();
    // The unsigned subtraction stays right when the tick counter wraps. A gap over ten seconds, or
    // a negative one, counts as 20 ms so the camera doesn't leap.
    long elapsed = static_cast<long>(now - m_nLastTick);
    if (elapsed > 10000 || elapsed < 0) elapsed = 20;
    // With the repeat speed 0.2, a 20 ms frame moves 0.2 of a plain step and 100 ms a whole one,
    // so the pace doesn't depend on the frame rate.
    factor = static_cast<float>(elapsed) / 20.0f * m_fRepeatSpeed;
    m_nLastTick = now;
  }
  const float amount = m_fSpeed * factor;
  int axis = 0;
  float delta = 0;
  switch (direction) {
    case eUp: axis = 1, delta = amount; break;
    case eDown: axis = 1, delta = -amount; break;
    case eLeft: axis = 0, delta = -amount; break;
    case eRight: axis = 0, delta = amount; break;
    case eForward: axis = 2, delta = amount; break;
    case eBack: axis = 2, delta = -amount; break;
    default: return;
  }
  m_bNotify = true;
  const float next = Get(m_current[axis]) + delta;
  // A step that would cross a bound is dropped, not shortened. Only stepping back past the lower Z
  // bound does something else: it goes home.
  if (next < m_min[axis] || next > m_max[axis]) {
    if (direction == eBack && next < m_min[axis]) MoveHome();
    return;
  }
  float d[3] = {0, 0, 0};
  d[axis] = delta;
  BoundedMove(d[0], d[1], d[2]);
}

int CLirumPanoramaMovement::OnKey(UINT code, bool down) {
  int direction = eNone;
  switch (code) {
    case 0x26: direction = eUp; break;
    case 0x28: direction = eDown; break;
    case 0x25: direction = eLeft; break;
    case 0x27: direction = eRight; break;
    case 0x21: direction = eForward; break;
    case 0x22: direction = eBack; break;
    case 0x23: direction = eHome; break;
    default: return 0;
  }
  if (m_pAuto != nullptr) m_pAuto->Stop();
  if (direction == eHome) {
    // This key acts on release and restores the start position and target from SetCamera, not the
    // point given to SetHome.
    if (!down && m_pCamera != nullptr) {
      for (int i = 0; i < 3; ++i) {
        m_current[i] = i == 0 ? m_start.x : i == 1 ? m_start.y : m_start.z;
        m_currentTarget[i] = i == 0 ? m_startTarget.x : i == 1 ? m_startTarget.y : m_startTarget.z;
      }
      m_bDirty = true;
      m_bNotify = true;
    }
    return 1;
  }
  if (down) {
    // Repeated key-down messages for the same key fall through here; otherwise each would restart
    // the delay and the repeat would never begin.
    if (m_nHeld != direction) {
      m_nCountdown = m_nRepeatDelay;
      m_nHeld = direction;
      m_nLastTick = Now();
    }
  } else {
    // Released before auto-repeat began: one plain step.
    if (m_nCountdown > 0) Step(direction, false);
    m_nHeld = eNone;
  }
  return 1;
}

void CLirumPanoramaMovement::OnDragStart(int x, int y) {
  if (!m_bDragEnabled) return;
  m_nLastX = x;
  m_nLastY = y;
}

void CLirumPanoramaMovement::OnDrag(int x, int y) {
  if (m_bDragEnabled) {
    if (m_pAuto != nullptr) m_pAuto->Stop();
    // X is negated so the scene follows the pointer; window Y grows downwards, so dragging down
    // raises the camera. Ten pixels make one speed unit.
    BoundedMove(static_cast<float>(x - m_nLastX) * m_fSpeed * -0.1f, static_cast<float>(y - m_nLastY) * m_fSpeed * 0.1f,
                0);
  }
  // Kept up to date even with dragging disabled, so enabling it midway causes no jump.
  m_nLastX = x;
  m_nLastY = y;
}

void CLirumPanoramaMovement::ZoomBy(float amount, int x, int y, int width, int height, bool havePointer) {
  if (m_pAuto != nullptr) m_pAuto->Stop();
  const float z = Get(m_current[2]) + amount;
  if (z < m_min[2] || z > m_max[2]) {
    if (z < m_min[2]) MoveHome();
    return;
  }
  if (m_bZoomToPointer && havePointer && m_pCamera != nullptr) {
    C3dVector origin, direction;
    m_pCamera->PickRay(static_cast<float>(x), static_cast<float>(y), width, height, origin, direction);
    // The ray's direction scaled to reach the plane Z = 2.5, then its unit vector.
    C3dVector toPlane = direction;
    if (std::fabs(direction.z) > 1e-6f) toPlane = direction * ((2.5f - origin.z) / direction.z);
    // The amount is the length of the move along the ray, so its Z part can't exceed the amount
    // already checked against the box; X and Y are limited by BoundedMove.
    const C3dVector unit = Normalised(toPlane) * amount;
    BoundedMove(unit.x, unit.y, unit.z);
  } else {
    BoundedMove(0, 0, amount);
  }
}

void CLirumPanoramaMovement::OnWheel(short delta, int x, int y, int width, int height) {
  // Only the sign of the delta counts, not its size.
  ZoomBy(delta < 0 ? -2 * m_fSpeed : 2 * m_fSpeed, x, y, width, height, true);
}

void CLirumPanoramaMovement::Zoom(double factor) {
  m_bZoomToPointer = false;
  ZoomBy(static_cast<float>(m_fSpeed * 35 * factor), 0, 0, 0, 0, false);
  m_bZoomToPointer = true;
}

void CLirumPanoramaMovement::SetRotation(float x, float y, float z) {
  m_rotation[0] = x;
  m_rotation[1] = y;
  m_rotation[2] = z;
  m_bDirty = true;
  m_bRotationPending = true;
}

void CLirumPanoramaMovement::MoveTo(float x, float y, float z) {
  if (m_pAuto != nullptr) m_pAuto->Stop();
  // Stops one unit short of the point in Z.
  BoundedMove(x - Get(m_current[0]), y - Get(m_current[1]), (z - 1) - Get(m_current[2]));
}

void CLirumPanoramaMovement::MoveToFraction(float fx, float fy) {
  if (m_pAuto != nullptr) m_pAuto->Stop();
  BoundedMove(m_min[0] + (m_max[0] - m_min[0]) * fx - Get(m_current[0]),
              m_min[1] + (m_max[1] - m_min[1]) * fy - Get(m_current[1]), 0);
}

int CLirumPanoramaMovement::Tick() {
  // Virtual key codes indexed by EDirection; the order must match the enum.
  static const int kKeys[] = {0, 38, 40, 37, 39, 33, 34, 35};
  const int held = m_nHeld;
  if (held != eNone) {
    if (m_nCountdown > 0) {
      --m_nCountdown;
      // Refreshed during the delay, which counts frames, so the first timed step covers one frame
      // and not the whole wait.
      m_nLastTick = Now();
    } else if (IsKeyDown(kKeys[held]) || IsKeyDown(0x01)) {
      // The left mouse button also keeps a recorded direction going, even when its key isn't down.
      Step(held, true);
    }
  }
  float offsets[3] = {0, 0, 0};
  if (m_pAuto != nullptr && UseAutoMovement()) {
    m_pAuto->Advance();
    m_pAuto->GetOffsets(offsets[0], offsets[1], offsets[2]);
    // Offsets are added only to what the camera gets, never to the wanted values, so they neither
    // accumulate here nor obey the box.
    if (offsets[0] * offsets[0] + offsets[1] * offsets[1] + offsets[2] * offsets[2] > 1e-13f) m_bDirty = true;
  }
  if (!m_bDirty) return 0;
  if (m_pCamera != nullptr) {
    m_pCamera->SetPosition({Get(m_current[0]) + offsets[0], Get(m_current[1]) + offsets[1],
                            Get(m_current[2]) + offsets[2]});
    m_pCamera->SetTarget({Get(m_currentTarget[0]) + offsets[0], Get(m_currentTarget[1]) + offsets[1],
                          Get(m_currentTarget[2]) + offsets[2]});
    if (m_bRotationPending.exchange(false)) m_pCamera->SetRotation(m_rotation[0], m_rotation[1], m_rotation[2]);
    if (m_bNotify.exchange(false)) {
      const C3dVector p = m_pCamera->GetPosition();
      // Runs from 0 at the upper bound to 100 at the lower one: for Z between -3 and 0.4, a
      // position of -3 gives 100.
      const float percent[3] = {(m_max[0] - p.x) * 100 / (m_max[0] - m_min[0]),
                                (m_max[1] - p.y) * 100 / (m_max[1] - m_min[1]),
                                (m_max[2] - p.z) * 100 / (m_max[2] - m_min[2])};
      ForEachListener([&](ILirumPanoramaZoomNotify* l) { l->OnCameraPosition(p.x, p.y, p.z); });
      ForEachListener([&](ILirumPanoramaZoomNotify* l) { l->OnZoomPercent(percent[0], percent[1], percent[2]); });
    }
  }
  m_bDirty = false;
  return 1;
}
