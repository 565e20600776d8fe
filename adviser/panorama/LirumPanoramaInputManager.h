#pragma once
// Turns the 3D view's mouse input into camera moves and song picks. A
// press followed by a move of more than 2 pixels in x or y starts
// interaction mode: the drag moves the camera until the button is
// released. A press released without such a move picks the song under
// the pointer (with Ctrl held it adds the song to the selection or takes
// it out). A press on the selection cursor drags the cursor instead of
// the camera; released, the song under the cursor's centre is picked. The wheel zooms toward the pointer. The control hears of
// possible selection changes and of interaction mode through
// `ILirumPanoramaInputMessages`.

#include "adviser/panorama/LirumPanoramaNavigation.h"
#include "foundation/ListenerAccu.h"
#include "platform/win32/base/Types.h"

class CLirumPanoramaMovement;
class CLirumPanoramaSongInfo;
class CLirumPanoramaTouchHandler;
class ILirumPanoramaControlRenderer;
class ILirumPanoramaRenderer;

class ILirumPanoramaInputMessages {
 public:
  virtual ~ILirumPanoramaInputMessages() = default;
  virtual void InvalidateSelection() = 0;
  // Interaction mode hides (1) or shows (0) the song panel.
  virtual void NotifyNoSong(int hide, int reset) = 0;
};

// Who answers picks (the view control).
class ILirumPanoramaPicking {
 public:
  virtual ~ILirumPanoramaPicking() = default;
  virtual CLirumPanoramaSongInfo* HitTest(int x, int y) = 0;
  virtual void OnSongSelect(CLirumPanoramaSongInfo* song) = 0;
  // A pick with Ctrl held: adds the song to the selection or takes it out.
  virtual void OnSongToggleSelection(CLirumPanoramaSongInfo* song) = 0;

  // The selection cursor (the last selected song's disc), which a press
  // can drag onto another song. Whether it lies under a client point.
  virtual bool HitTestSelectionCursor(int /*x*/, int /*y*/) { return false; }
  // A press: on the cursor it starts dragging it.
  virtual void OnCursorPress(int /*x*/, int /*y*/) {}
  // Where the cursor's centre lay on the screen when its drag began; (0, 0)
  // while none is dragged.
  virtual POINT GetDragAnchor() const { return POINT{0, 0}; }
  virtual bool IsDragging() const { return false; }
  // The dragged cursor's centre to a client point.
  virtual void DragCursorTo(int /*x*/, int /*y*/) {}
  // Ends a drag of the cursor (it goes back to its song).
  virtual void CancelDrag() {}
};

class CLirumPanoramaInputManager : public CListenerAccu<ILirumPanoramaInputMessages>,
                                   public ILirumPanoramaMinimapSynchronisation {
 public:
  // ---- ILirumPanoramaMinimapSynchronisation: a camera move from the minimap ----
  // Interaction mode while it lasts; at its end the selection is looked at again.
  void BeginSynchronisation() override { SetInteraction(true); }
  void EndSynchronisation() override;

  CLirumPanoramaInputManager(CLirumPanoramaMovement* movement, ILirumPanoramaPicking* picking)
      : m_pMovement(movement), m_pPicking(picking) {}
  ~CLirumPanoramaInputManager() override;
  CLirumPanoramaInputManager(const CLirumPanoramaInputManager&) = delete;
  CLirumPanoramaInputManager& operator=(const CLirumPanoramaInputManager&) = delete;
  // Touch gestures through the window: they need the gesture library,
  // which this system has not, so the answer is false and the usage value
  // "Touch_AvailableNot" becomes 1; no touch handler is made.
  bool Attach(HWND window, bool rotationEnabled);
  // The handler that tells touch-made mouse messages from real ones (a
  // reference is taken; null drops it). With one, a touch press keeps the
  // camera's interaction mode until the handler's release delay is over.
  void SetTouchHandler(CLirumPanoramaTouchHandler* handler);
  CLirumPanoramaTouchHandler* GetTouchHandler() const { return m_pTouch; }

  void SetInteraction(bool on);
  // The installed scene object and its control renderer (not counted; the
  // view installs and drops them).
  void SetScene(ILirumPanoramaRenderer* scene) { m_pScene = scene; }
  void SetRenderer(ILirumPanoramaControlRenderer* renderer) { m_pRenderer = renderer; }
  ILirumPanoramaRenderer* GetScene() const { return m_pScene; }
  ILirumPanoramaControlRenderer* GetRenderer() const { return m_pRenderer; }
  bool IsInteractionActive() const { return m_bInteraction; }
  // From the pointer to the dragged cursor's centre ((0, 0) while none is
  // dragged): picks and the hover look there.
  POINT GetDragOffset() const { return m_dragOffset; }
  void OnMouseMove(UINT flags, int x, int y);
  void OnLButtonDown(UINT flags, int x, int y);
  void OnLButtonUp(UINT flags, int x, int y);
  // The wheel delta at a client point of a client area of width x height.
  bool OnMouseWheel(short delta, int x, int y, int width, int height);
  // The pointer left the view: the hover information hides.
  void OnMouseLeave();
  // The press ends without a pick (a drag out of the view took it over):
  // a dragged cursor goes back, the camera's drag ends.
  void CancelInteraction();

 private:
  void EndCursorDrag();

  CLirumPanoramaMovement* m_pMovement;
  ILirumPanoramaPicking* m_pPicking;
  ILirumPanoramaRenderer* m_pScene = nullptr;
  ILirumPanoramaControlRenderer* m_pRenderer = nullptr;
  CLirumPanoramaTouchHandler* m_pTouch = nullptr;  // counted
  int m_nDownX = 0, m_nDownY = 0;
  bool m_bButtonDown = false;
  bool m_bInteraction = false;
  bool m_bFirstMove = true;
  POINT m_dragOffset{0, 0};
  // The song panel was hidden for a drag of the cursor.
  bool m_bPanelHiddenForCursor = false;
};
