#pragma once
// The interaction modes of the video engine: what the mouse does over the
// video picture and what a mode draws over the finished frame. The engine
// keeps one normal mode (id 1) and one bypass mode (id 8, real-time effects
// off) and forwards every mouse event to the current one.

#include <string>

#include "platform/win32/base/Types.h"

class CVideoEngine;

// Mouse key flags as in the mouse messages.
constexpr UINT kVideoMouseLeft = 0x0001;
constexpr UINT kVideoMouseControl = 0x0008;

// The cursors a mode chooses (resource ids of the program's cursors).
enum EVideoCursor : int {
  kVideoCursorArrow = 0,
  kVideoCursorCaption = 1004,
  kVideoCursorZoomed = 678,
  kVideoCursorRubberBand = 1047,
};

class CVideoEngineState {
 public:
  CVideoEngineState(CVideoEngine* engine, int modeId) : m_pEngine(engine), m_modeId(modeId) {}
  virtual ~CVideoEngineState() = default;
  CVideoEngineState(const CVideoEngineState&) = delete;
  CVideoEngineState& operator=(const CVideoEngineState&) = delete;

  virtual void OnMouseMove(UINT flags, int x, int y);
  virtual void OnLButtonDown(UINT flags, int x, int y);
  virtual void OnLButtonUp(UINT flags, int x, int y);
  virtual void OnRButtonDown(UINT, int, int) {}
  // In a mode other than the normal one a right click asks to go back to it.
  virtual void OnRButtonUp(UINT flags, int x, int y);
  virtual void OnMouseWheel(UINT, int, int, int) {}
  virtual void OnDoubleClick(UINT, int, int) {}
  virtual void OnOtherMouseEvent(UINT, int, int) {}
  virtual void OnOtherEngineEvent() {}
  virtual void OnReset() {}
  virtual void OnSourceChanged() {}
  virtual void OnFrameSizeChanged() {}
  virtual void OnFrame() {}
  // Clears the change request; 1.
  virtual int Enter(CVideoEngineState* previous);
  // Tells the GUI that picture settings changed; 1.
  virtual int Leave();
  virtual void Draw(BYTE*, int, int) {}
  // The text the mode lays over the frame; empty for none.
  virtual std::wstring GetOverlayText() { return std::wstring(); }
  virtual int GetRequestedMode() { return m_requestedMode; }
  virtual int GetModeId() { return m_modeId; }
  virtual int IsChangeRequested() { return m_changeRequested; }
  virtual void DrawOverlay(BYTE* frame, int width, int height);
  virtual void ApplyCursor() {}
  virtual void UpdateCursor(UINT, int, int) {}
  virtual int TakeRedispatch() {
    const int redispatch = m_redispatch;
    m_redispatch = 0;
    return redispatch;
  }
  virtual int KeepsPrevious() { return 0; }
  virtual int OnBecameCurrent() { return 0; }

  int GetCursor() const { return m_cursor; }

  // Asks the engine to switch to `mode` after the event; with `redispatch`
  // the event is repeated in the new mode.
  void RequestMode(int mode, int redispatch) {
    m_requestedMode = mode;
    m_changeRequested = 1;
    m_redispatch = redispatch;
  }

 protected:
  friend class CVideoEngine;  // clears the request of a failed switch

  CVideoEngine* m_pEngine;
  int m_modeId;
  int m_requestedMode = 1;
  int m_changeRequested = 0;
  int m_cursor = kVideoCursorArrow;
  int m_redispatch = 0;
};

// The abstract step between the base and the two modes; no behaviour.
class CVE_MaskMode : public CVideoEngineState {
 public:
  using CVideoEngineState::CVideoEngineState;
};

class CVE_NormalMode : public CVE_MaskMode {
 public:
  explicit CVE_NormalMode(CVideoEngine* engine, int modeId = 1) : CVE_MaskMode(engine, modeId) {}

  void OnMouseMove(UINT flags, int x, int y) override;
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  void OnDoubleClick(UINT flags, int x, int y) override;
  void OnOtherEngineEvent() override { EndRubberBand(); }
  void OnReset() override { EndRubberBand(); }
  void OnSourceChanged() override { EndRubberBand(); }
  void OnFrameSizeChanged() override { EndRubberBand(); }
  int Enter(CVideoEngineState* previous) override;
  int Leave() override;
  void Draw(BYTE* frame, int width, int height) override { DrawRubberBand(frame, width, height); }
  void UpdateCursor(UINT flags, int x, int y) override;

  // The rubber band between the start and the current point, kept to the
  // engine's fixed aspect ratio and normalised; 1 when not empty.
  virtual int GetRubberBand(RECT* rect);
  // Inverts the band's four edges in the 24-bit bottom-up frame (y counted
  // from the top) while it is dragged.
  virtual void DrawRubberBand(BYTE* frame, int width, int height);
  // The point lies on the caption the engine last drew over a slide show.
  virtual int HitCaption(int x, int y);

  int IsDraggingRubberBand() const { return m_rubberBandDragging; }

 protected:
  void EndRubberBand();

  int m_dragBits = 0;
  int m_startX = 0;
  int m_startY = 0;
  int m_currentX = 0;
  int m_currentY = 0;
  int m_rubberBandDragging = 0;
  int m_captionDragging = 0;
};

class CVE_BypassFX : public CVE_NormalMode {
 public:
  explicit CVE_BypassFX(CVideoEngine* engine) : CVE_NormalMode(engine, 8) {}
  int Enter(CVideoEngineState* previous) override;
  int Leave() override;
  std::wstring GetOverlayText() override;

 private:
  std::wstring m_overlayText;
  int m_loaded = 0;
};
