/*
 * Turns mouse events over the picture into cursor choices, caption drags and a rubber band, and
 * inverts the outline of that band in the frame. A mode does not switch itself: it records a
 * request that can be read back through the base class's getters. A caption drag travels as a
 * block under parameter id 5, which mouse moves take out, update and post again. The band stays in
 * the mode's own start and current points, from which GetRubberBand works out the rectangle on
 * demand. Entering and leaving the bypass mode switches the effects off and on again.
 */
#include "video/VideoEngineModes.h"

#include <algorithm>
#include <cstdlib>

#include "platform/win32/user/Messages.h"
#include "video/VideoEngine.h"
#include "video/VideoEngineHost.h"

namespace {

// Inverts the three colour bytes of one pixel (y counted from the top).
inline void InvertPixel(BYTE* frame, int stride, int height, int x, int y) {
  // Rows are stored bottom first: with height 480, y 0 lies in row 479 of the buffer. The row
  // offset is computed as ptrdiff_t so that a large frame does not overflow int.
  BYTE* p = frame + static_cast<ptrdiff_t>(height - 1 - y) * stride + x * 3;
  p[0] = static_cast<BYTE>(255 - p[0]);
  p[1] = static_cast<BYTE>(255 - p[1]);
  p[2] = static_cast<BYTE>(255 - p[2]);
}

// Posted and taken back as raw bytes, so the layout must be the same at each place that uses id 5.
// The start point is kept only in this block, not in the mode.
struct SCaptionRequest {
  int startX;
  int startY;
  int currentX;
  int currentY;
};

}  // namespace

// ---- CVideoEngineState ----

void CVideoEngineState::OnMouseMove(UINT flags, int x, int y) {
  UpdateCursor(flags, x, y);
  ApplyCursor();
}

void CVideoEngineState::OnLButtonDown(UINT flags, int x, int y) {
  UpdateCursor(flags, x, y);
  ApplyCursor();
}

void CVideoEngineState::OnLButtonUp(UINT flags, int x, int y) {
  UpdateCursor(flags, x, y);
  ApplyCursor();
}

// The bypass mode inherits this, which is how a right click leads from mode 8 back to mode 1. The
// click itself is not repeated in the new mode, because redispatch is 0.
void CVideoEngineState::OnRButtonUp(UINT, int, int) {
  if (GetModeId() == 1) return;
  RequestMode(1, 0);
  if (m_pEngine != nullptr) m_pEngine->AddFlags(1);
}

int CVideoEngineState::Enter(CVideoEngineState*) {
  m_changeRequested = 0;
  return 1;
}

int CVideoEngineState::Leave() {
  if (m_pEngine != nullptr) m_pEngine->AddFlags(2);
  return 1;
}

void CVideoEngineState::DrawOverlay(BYTE* frame, int width, int height) {
  // A slide show's caption. (The bypass notice of the bypass mode is not
  // drawn over the frame.)
  if (m_pEngine != nullptr) m_pEngine->DrawCaption(frame, width, height);
}

// ---- CVE_NormalMode ----

void CVE_NormalMode::EndRubberBand() {
  // Clears bit 0 alone and leaves the other drag bits as they are. The band's points stay too, but
  // DrawRubberBand ignores them once the dragging flag is 0.
  m_dragBits &= ~1;
  m_rubberBandDragging = 0;
}

int CVE_NormalMode::Enter(CVideoEngineState*) {
  m_requestedMode = 1;
  m_changeRequested = 0;
  m_captionDragging = 0;
  if (m_pEngine != nullptr) {
    m_pEngine->RequestRedraw();
    m_pEngine->AddFlags(2);
    m_pEngine->SetStateInt(6, 1);
  }
  EndRubberBand();
  return 1;
}

int CVE_NormalMode::Leave() {
  EndRubberBand();
  return 1;
}

void CVE_NormalMode::UpdateCursor(UINT flags, int x, int y) {
  int cursor = kVideoCursorArrow;
  // The order sets the priority: a running band or a held Ctrl key wins over the caption, and the
  // caption over the zoomed picture. The dragging flag keeps the band cursor when Ctrl is released
  // in mid-drag.
  if (m_rubberBandDragging != 0 || (flags & kVideoMouseControl) != 0) {
    cursor = kVideoCursorRubberBand;
  } else if (HitCaption(x, y) != 0) {
    cursor = kVideoCursorCaption;
  } else if (m_pEngine != nullptr && m_pEngine->IsZoomedIn() != 0) {
    cursor = kVideoCursorZoomed;
  }
  m_cursor = cursor;
}

void CVE_NormalMode::OnLButtonDown(UINT flags, int x, int y) {
  // The caption is tested before Ctrl, so a Ctrl press on the caption drags the caption and starts
  // no band.
  if (HitCaption(x, y) != 0) {
    m_captionDragging = 1;
    const SCaptionRequest request{x, y, x, y};
    if (m_pEngine != nullptr) m_pEngine->RequestValue(5, &request, sizeof request);
    ApplyCursor();
    return;
  }
  if ((flags & kVideoMouseControl) != 0) {
    UpdateCursor(flags, x, y);
    ApplyCursor();
    m_dragBits |= 1;
    m_rubberBandDragging = 1;
    // Start and current point coincide at first, so GetRubberBand reports an empty band and
    // nothing is drawn until the mouse moves.
    m_startX = m_currentX = x;
    m_startY = m_currentY = y;
    return;
  }
  // A plain press on a zoomed-in picture would pan it, a mode the slide
  // show brings; no such mode is registered, so nothing is requested.
  ApplyCursor();
}

void CVE_NormalMode::OnMouseMove(UINT flags, int x, int y) {
  if ((flags & kVideoMouseLeft) != 0 && m_rubberBandDragging != 0) {
    m_currentX = x;
    m_currentY = y;
    if (m_pEngine != nullptr) m_pEngine->RequestRedraw();
  }
  UpdateCursor(flags, x, y);
  ApplyCursor();
  if (m_pEngine == nullptr) return;
  SCaptionRequest request{};
  // Taking with clear set removes the block, and posting it again below keeps its start point
  // while the current point changes. The pending test keeps the zeroed local block from being
  // posted when there was nothing to take.
  const int pending = m_pEngine->GetParameters().TakeBytes(5, &request, sizeof request, 1);
  if (m_captionDragging != 0 && pending != 0) {
    request.currentX = x;
    request.currentY = y;
    m_pEngine->RequestValue(5, &request, sizeof request);
    m_pEngine->RequestRedraw();
  }
}

void CVE_NormalMode::OnLButtonUp(UINT flags, int x, int y) {
  if (m_captionDragging != 0) {
    if (m_pEngine != nullptr) {
      SCaptionRequest request{};
      if (m_pEngine->GetParameters().TakeBytes(5, &request, sizeof request, 1) != 0) {
        request.currentX = x;
        request.currentY = y;
        m_pEngine->RequestValue(5, &request, sizeof request);
        m_pEngine->RequestRedraw();
      }
    }
    m_captionDragging = 0;
    return;
  }
  // The final point is recorded and only the dragging state ends. GetRubberBand does not look at
  // that state, so it can still return the finished rectangle after the release.
  if (m_rubberBandDragging != 0) {
    m_dragBits &= ~1;
    m_currentX = x;
    m_currentY = y;
    m_rubberBandDragging = 0;
  }
  UpdateCursor(flags, x, y);
  ApplyCursor();
}

void CVE_NormalMode::OnDoubleClick(UINT, int x, int y) {
  if (HitCaption(x, y) == 0) return;
  IVideoEngineHost* host = GetVideoEngineHost();
  if (HWND screen = host != nullptr ? host->GetVideoMonitorWindow() : nullptr)
    PostMessageW(screen, CVideoEngine::kMsgCaptionDoubleClick, 0, 0);
}

int CVE_NormalMode::HitCaption(int x, int y) {
  if (m_pEngine == nullptr || m_pEngine->IsCaptionShown() == 0) return 0;
  return m_pEngine->IsOnCaption(x, y);
}

// With a fixed ratio, the side that is too short for the drag is lengthened. At w:h = 4:3, a drag
// from (100,100) to (200,250) gives 3*100 < 150*4, so cx becomes 100 + 150*4/3 = 300 and the band
// measures 200 by 150.
int CVE_NormalMode::GetRubberBand(RECT* rect) {
  if (rect == nullptr) return 0;
  int sx = m_startX, sy = m_startY, cx = m_currentX, cy = m_currentY;
  if (m_pEngine != nullptr && m_pEngine->IsFixedRatioActive() != 0) {
    const int W = m_pEngine->GetOutputWidth();
    const int H = m_pEngine->GetOutputHeight();
    int w = W, h = H;
    m_pEngine->GetOutputSize(&w, &h);
    const long long dx = cx - sx;
    const long long dy = cy - sy;
    // The derived side takes its direction from the dragged one, and s corrects the sign when the
    // two differ. Dragging right and up with dy = -150 at 4:3 gives -1 * -150 * 4/3 = +200, still
    // to the right.
    const long long s = dx * dy < 0 ? -1 : 1;
    // A ratio side of 0 (no frame yet) leaves the band as dragged.
    if (w > 0 && h > 0) {
      if (h * std::llabs(dx) < std::llabs(dy) * w && H != 0) {
        cx = static_cast<int>(sx + s * dy * w / h);
        // A side pushed past the picture is cut at the edge and the other is recomputed to hold
        // the ratio. From x 600 in a 640 wide output, cx 800 becomes 640, and the height shrinks
        // to 40*3/4 = 30.
        if (cx < 0 || cx > W) {
          cx = std::clamp(cx, 0, W);
          cy = static_cast<int>(sy + s * static_cast<long long>(cx - sx) * h / w);
        }
      } else if (W != 0) {
        cy = static_cast<int>(sy + s * dx * h / w);
        if (cy < 0 || cy > H) {
          cy = std::clamp(cy, 0, H);
          cx = static_cast<int>(sx + s * static_cast<long long>(cy - sy) * w / h);
        }
      }
    }
  }
  rect->left = std::min(sx, cx);
  rect->right = std::max(sx, cx);
  rect->top = std::min(sy, cy);
  rect->bottom = std::max(sy, cy);
  return rect->right > rect->left && rect->bottom > rect->top ? 1 : 0;
}

void CVE_NormalMode::DrawRubberBand(BYTE* frame, int width, int height) {
  if (frame == nullptr || width <= 0 || height <= 0 || m_rubberBandDragging == 0) return;
  RECT band{};
  if (GetRubberBand(&band) == 0) return;
  // Rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and occupies 16.
  const int stride = (width * 3 + 3) & ~3;
  // The band may end exactly at the output width or height, one past the last pixel, while the
  // loops below include their end points.
  const int left = std::clamp(static_cast<int>(band.left), 0, width - 1);
  const int right = std::clamp(static_cast<int>(band.right), 0, width - 1);
  const int top = std::clamp(static_cast<int>(band.top), 0, height - 1);
  const int bottom = std::clamp(static_cast<int>(band.bottom), 0, height - 1);
  // Each pixel of the outline is inverted once, corners included.
  for (int x = left; x <= right; ++x) {
    InvertPixel(frame, stride, height, x, top);
    // In a band one row high, a second inversion would restore the pixels and make the line
    // vanish.
    if (bottom != top) InvertPixel(frame, stride, height, x, bottom);
  }
  for (int y = top + 1; y < bottom; ++y) {
    InvertPixel(frame, stride, height, left, y);
    if (right != left) InvertPixel(frame, stride, height, right, y);
  }
}

// ---- CVE_BypassFX ----

int CVE_BypassFX::Enter(CVideoEngineState*) {
  m_changeRequested = 0;
  if (m_pEngine != nullptr) {
    // Paired with the call in Leave, which turns the effects on again.
    m_pEngine->SetEffectsBypassed(1);
    m_pEngine->RequestRedraw();
  }
  return 1;
}

int CVE_BypassFX::Leave() {
  if (m_pEngine != nullptr) {
    m_pEngine->SetEffectsBypassed(0);
    m_pEngine->RequestRedraw();
    m_pEngine->AddFlags(2);
  }
  return 1;
}

// The text is set on the first call and kept; callers receive a copy, so they cannot change the
// kept one.
std::wstring CVE_BypassFX::GetOverlayText() {
  if (m_loaded == 0) {
    m_overlayText = L"[Echtzeiteffekte AUS]";
    m_loaded = 1;
  }
  return m_overlayText;
}
