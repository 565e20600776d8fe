/*
 * Follows a left-button press from down to up and turns it into a camera drag, a drag of the
 * selection cursor or a pick. The press stores its point and, if the cursor was caught, an offset;
 * moves measure against that point to decide the gesture, and the release picks only if no camera
 * drag is running. Mouse, touch and minimap share one interaction flag, which changes only in
 * SetInteraction, where the movement and the listeners are told as well.
 */
#include "adviser/panorama/LirumPanoramaInputManager.h"

#include <cstdlib>

#include "adviser/panorama/LirumPanoramaControlRenderer.h"
#include "adviser/panorama/LirumPanoramaMovement.h"
#include "adviser/panorama/LirumPanoramaRenderer.h"
#include "adviser/panorama/LirumPanoramaTouchHandler.h"
#include "config/CRMCounterTable.h"
#include "platform/win32/user/Input.h"

CLirumPanoramaInputManager::~CLirumPanoramaInputManager() { SetTouchHandler(nullptr); }

bool CLirumPanoramaInputManager::Attach(HWND window, bool) {
  if (window == nullptr) return false;
  g_crmVISION_Touch_AvailableNot = 1;
  return false;
}

void CLirumPanoramaInputManager::SetTouchHandler(CLirumPanoramaTouchHandler* handler) {
  // The new handler is referenced before the old one is released, so passing in the handler
  // already held cannot drop its count to zero in between.
  if (handler != nullptr) handler->AddRef();
  if (m_pTouch != nullptr) m_pTouch->Release();
  m_pTouch = handler;
}

void CLirumPanoramaInputManager::SetInteraction(bool on) {
  // The flag is set before the listeners run, so a listener that asks IsInteractionActive sees the
  // new state. They are told on every call, even if the state stays the same.
  m_bInteraction = on;
  if (m_pMovement != nullptr) m_pMovement->SetDragEnabled(on);
  ForEachListener([&](ILirumPanoramaInputMessages* l) { l->NotifyNoSong(on ? 1 : 0, 0); });
}

void CLirumPanoramaInputManager::OnMouseMove(UINT flags, int x, int y) {
  const bool left = (flags & MK_LBUTTON) != 0 && m_bButtonDown;
  const bool cursor = m_pPicking != nullptr && m_pPicking->IsDragging();
  if (m_pTouch != nullptr) {
    m_pTouch->OnMove();
    // A touch ended a second ago: its interaction is over now.
    if (m_pTouch->GetState() == CLirumPanoramaTouchHandler::eReleased) {
      SetInteraction(false);
      m_pTouch->SetState(CLirumPanoramaTouchHandler::eHandled);
    }
  }
  if (m_bInteraction && !left && (m_pTouch == nullptr || m_pTouch->GetState() < CLirumPanoramaTouchHandler::eTouch))
    SetInteraction(false);
  // Distance counts from the press point, not from the last move: after a press at (100, 100), a
  // move to (102, 98) is still a click, while (103, 100) starts a drag.
  if (!m_bInteraction && left && (std::abs(x - m_nDownX) > 2 || std::abs(y - m_nDownY) > 2)) {
    if (cursor) {
      // The cursor moves, not the camera; the song panel hides meanwhile.
      if (!m_bPanelHiddenForCursor) ForEachListener([&](ILirumPanoramaInputMessages* l) { l->NotifyNoSong(1, 0); });
      m_bPanelHiddenForCursor = true;
    } else {
      SetInteraction(true);
      // The start is the press point, and OnDrag below runs in the same event with the current
      // one, so the pixels covered before the threshold are reported too.
      if (m_pMovement != nullptr) m_pMovement->OnDragStart(m_nDownX, m_nDownY);
    }
  }
  if (m_bInteraction && m_pMovement != nullptr) m_pMovement->OnDrag(x, y);
  if (cursor) {
    if (left)
      m_pPicking->DragCursorTo(x + m_dragOffset.x, y + m_dragOffset.y);
    else
      EndCursorDrag();
  }
  // The pointer on the selection cursor: the songs' hover look and the
  // hover panel give way to it, unless the cursor is being dragged.
  if (m_pScene != nullptr && m_pRenderer != nullptr) {
    const bool onCursor = m_pRenderer->HitTestSelectionCursor(x, y);
    m_pScene->SuppressHover(onCursor);
    m_pRenderer->UpdateHoverInfo(onCursor);
    // Lifts what the two calls above may have just suppressed, so this check has to come after
    // them.
    if (m_pRenderer->IsDragging()) {
      m_pScene->SuppressHover(false);
      m_pRenderer->UpdateHoverInfo(false);
    }
  }
  if (m_bFirstMove) {
    ForEachListener([&](ILirumPanoramaInputMessages* l) { l->NotifyNoSong(0, 0); });
    m_bFirstMove = false;
  }
}

void CLirumPanoramaInputManager::OnMouseLeave() {
  if (m_pRenderer != nullptr) m_pRenderer->UpdateHoverInfo(true);
}

void CLirumPanoramaInputManager::OnLButtonDown(UINT, int x, int y) {
  m_nDownX = x;
  m_nDownY = y;
  m_bButtonDown = true;
  m_dragOffset = POINT{0, 0};
  if (m_pTouch != nullptr) m_pTouch->OnPress();
  if (m_pPicking == nullptr) return;
  m_pPicking->OnCursorPress(x, y);
  // An anchor of (0, 0) means no cursor drag, and the offset stays zero. With the anchor at (210,
  // 95) and a press at (200, 100) the offset is (10, -5), so a pointer at (300, 150) puts the
  // cursor's centre at (310, 145).
  const POINT anchor = m_pPicking->GetDragAnchor();
  if (anchor.x != 0 || anchor.y != 0) m_dragOffset = POINT{anchor.x - x, anchor.y - y};
}

void CLirumPanoramaInputManager::EndCursorDrag() {
  if (m_pPicking != nullptr) m_pPicking->CancelDrag();
  m_dragOffset = POINT{0, 0};
  // The panel returns only if a cursor drag hid it, and not during interaction mode, which keeps
  // it hidden itself.
  if (m_bPanelHiddenForCursor && !m_bInteraction)
    ForEachListener([&](ILirumPanoramaInputMessages* l) { l->NotifyNoSong(0, 0); });
  m_bPanelHiddenForCursor = false;
}

void CLirumPanoramaInputManager::OnLButtonUp(UINT flags, int x, int y) {
  const bool wasDown = m_bButtonDown;
  m_bButtonDown = false;
  // A press released where it began picks; a drag only moved the camera.
  if (wasDown && !m_bInteraction && m_pPicking != nullptr) {
    if ((flags & MK_CONTROL) != 0) {
      m_pPicking->OnSongToggleSelection(m_pPicking->HitTest(x, y));
    } else {
      // Where the dragged cursor's centre lies (the pointer without a drag).
      CLirumPanoramaSongInfo* song = m_pPicking->HitTest(x + m_dragOffset.x, y + m_dragOffset.y);
      m_pPicking->OnSongSelect(song);
    }
  }
  // Must follow the pick, which still needs the drag offset that this call resets.
  EndCursorDrag();
  ForEachListener([&](ILirumPanoramaInputMessages* l) { l->InvalidateSelection(); });
  if (m_pTouch != nullptr) {
    m_pTouch->OnRelease();
    // A touch's interaction outlasts it until the handler's delay has run.
    if (m_pTouch->GetState() != CLirumPanoramaTouchHandler::eMouse) return;
  }
  if (m_bInteraction) SetInteraction(false);
}

bool CLirumPanoramaInputManager::OnMouseWheel(short delta, int x, int y, int width, int height) {
  if (m_pMovement == nullptr) return false;
  m_pMovement->OnWheel(delta, x, y, width, height);
  // During a drag the listeners are not told here; the button release does it.
  if (!m_bInteraction) ForEachListener([&](ILirumPanoramaInputMessages* l) { l->InvalidateSelection(); });
  return true;
}

void CLirumPanoramaInputManager::CancelInteraction() {
  // With the flag cleared, a later button release finds no press and picks nothing.
  m_bButtonDown = false;
  EndCursorDrag();
  if (m_bInteraction) SetInteraction(false);
}

void CLirumPanoramaInputManager::EndSynchronisation() {
  ForEachListener([&](ILirumPanoramaInputMessages* l) { l->InvalidateSelection(); });
  SetInteraction(false);
}
