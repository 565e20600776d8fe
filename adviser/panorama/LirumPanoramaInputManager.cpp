#include "adviser/panorama/LirumPanoramaInputManager.h"

#include <cstdlib>

#include "adviser/panorama/LirumPanoramaMovement.h"
#include "platform/win32/user/Input.h"

void CLirumPanoramaInputManager::SetInteraction(bool on) {
  m_bInteraction = on;
  if (m_pMovement != nullptr) m_pMovement->SetDragEnabled(on);
  for (ILirumPanoramaInputMessages* l : CopyListeners()) l->NotifyNoSong(on ? 1 : 0, 0);
}

void CLirumPanoramaInputManager::OnMouseMove(UINT flags, int x, int y) {
  const bool left = (flags & MK_LBUTTON) != 0 && m_bButtonDown;
  if (m_bInteraction && !left) SetInteraction(false);
  if (!m_bInteraction && left && (std::abs(x - m_nDownX) > 2 || std::abs(y - m_nDownY) > 2)) {
    SetInteraction(true);
    if (m_pMovement != nullptr) m_pMovement->OnDragStart(m_nDownX, m_nDownY);
  }
  if (m_bInteraction && m_pMovement != nullptr) m_pMovement->OnDrag(x, y);
  if (m_bFirstMove) {
    for (ILirumPanoramaInputMessages* l : CopyListeners()) l->NotifyNoSong(0, 0);
    m_bFirstMove = false;
  }
}

void CLirumPanoramaInputManager::OnLButtonDown(UINT, int x, int y) {
  m_nDownX = x;
  m_nDownY = y;
  m_bButtonDown = true;
}

void CLirumPanoramaInputManager::OnLButtonUp(UINT flags, int x, int y) {
  const bool wasDown = m_bButtonDown;
  m_bButtonDown = false;
  // A press released where it began picks; a drag only moved the camera.
  if (wasDown && !m_bInteraction && m_pPicking != nullptr) {
    CLirumPanoramaSongInfo* song = m_pPicking->HitTest(x, y);
    if ((flags & MK_CONTROL) != 0)
      m_pPicking->OnSongToggleSelection(song);
    else
      m_pPicking->OnSongSelect(song);
  }
  for (ILirumPanoramaInputMessages* l : CopyListeners()) l->InvalidateSelection();
  if (m_bInteraction) SetInteraction(false);
}

bool CLirumPanoramaInputManager::OnMouseWheel(short delta, int x, int y, int width, int height) {
  if (m_pMovement == nullptr) return false;
  m_pMovement->OnWheel(delta, x, y, width, height);
  if (!m_bInteraction)
    for (ILirumPanoramaInputMessages* l : CopyListeners()) l->InvalidateSelection();
  return true;
}

void CLirumPanoramaInputManager::EndSynchronisation() {
  for (ILirumPanoramaInputMessages* l : CopyListeners()) l->InvalidateSelection();
  SetInteraction(false);
}
