#pragma once
// Effects that move pixels: a frame warped through a warp map, the floor
// projection, the constant shift (optionally following the music) and the
// mouse dents and flows of the interactive visuals. The warp effects use
// the image-library group (group mask bit 0).

#include <atomic>
#include <memory>
#include <mutex>

#include "visuals/effects/EffPal.h"
#include "visuals/effects/WarpMaps.h"


// The map's parameters first (ids 0 .. n - 1), then "Displacement" (id n),
// the strength the map is built for.
class CRemapEffects : public CVidEff {
 public:
  CRemapEffects(const VidEffDesc& desc, CIplEffectMaps* map, int defaultDisplacement);
  void Apply(uint8_t* frame, int byteCount, int width, int height, int layerId,
             CVideoAudioAnalyzer* analyzer) override;
  void SetParameter(const VidEffParam* entry) override;
  void ResetParameters() override;
  int GetParameter(int id, VidEffParam* out, std::wstring* name, std::wstring* description) override;
  CIplEffectMaps* m_map;
  int32_t m_defaultDisplacement;
  int32_t m_displacement;
};

class CPlaneRemapEffect : public CVidEff {
 public:
  CPlaneRemapEffect(const VidEffDesc& desc, CIplPlaneProjection* map);
  void Apply(uint8_t* frame, int byteCount, int width, int height, int layerId,
             CVideoAudioAnalyzer* analyzer) override;
  CIplPlaneProjection* m_map;
};

// Shifts the picture by dx per cent of its width and dy per cent of its
// height on every frame; a beat turns the horizontal direction round.
class CMoveConstant : public CVidEff {
 public:
  CMoveConstant(const VidEffDesc& desc, int dx, int dy, bool followMusic);
  void Apply(uint8_t* frame, int byteCount, int width, int height, int layerId,
             CVideoAudioAnalyzer* analyzer) override;
  int32_t m_dx;
  int32_t m_dy;
  int32_t m_beatHoldOff = 100;
  bool m_followMusic;
};

// Clicks of the video window, in frame pixels (x from the left, y from the
// top), handed over by the engine's mouse handling on the GUI thread to the
// effect on the engine thread. The point and its pending mark change only
// together under the click's own lock, so a frame never reads the x of one
// click with the y of another, and a click posted while a frame runs waits
// for the next one instead of being dropped.
class VidEffClick {
 public:
  VidEffClick() = default;
  VidEffClick(int32_t x, int32_t y, int32_t pending) : m_x(x), m_y(y), m_pending(pending) {}
  VidEffClick(const VidEffClick& other) { other.Read(&m_x, &m_y, &m_pending); }
  VidEffClick& operator=(const VidEffClick& other) {
    int32_t x = 0, y = 0, pending = 0;
    other.Read(&x, &y, &pending);
    std::lock_guard<std::mutex> hold(m_lock);
    m_x = x;
    m_y = y;
    m_pending = pending;
    return *this;
  }
  // A new click at (x, y); it replaces one not yet taken.
  void Post(int32_t x, int32_t y) { *this = VidEffClick(x, y, 1); }
  // The pending click's point, taken: true once per posted click.
  bool Take(int32_t* x, int32_t* y) {
    std::lock_guard<std::mutex> hold(m_lock);
    *x = m_x;
    *y = m_y;
    const bool pending = m_pending != 0;
    m_pending = 0;
    return pending;
  }
  void Clear() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_pending = 0;
  }
  bool IsPending() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_pending != 0;
  }

 private:
  void Read(int32_t* x, int32_t* y, int32_t* pending) const {
    std::lock_guard<std::mutex> hold(m_lock);
    *x = m_x;
    *y = m_y;
    *pending = m_pending;
  }
  mutable std::mutex m_lock;
  int32_t m_x = 0;
  int32_t m_y = 0;
  int32_t m_pending = 0;
};

// Dents the picture around each click; the dents add up until the map
// version is raised.
class CMouseDisplace : public CVidEff {
 public:
  CMouseDisplace(const VidEffDesc& desc, float zoom, float twist);
  void Apply(uint8_t* frame, int byteCount, int width, int height, int layerId,
             CVideoAudioAnalyzer* analyzer) override;
  // From the GUI thread (a right press); the next frame builds the map anew.
  void ResetDistortion() { ++m_mapVersion; }
  CIplFloatMap m_map;
  std::atomic<int32_t> m_mapVersion{0};
  VidEffClick m_click;
  int32_t m_radius = 40;
  float m_strength = 0.5f;
};

// Bends an iso-speed flow map towards each click.
class CMouseIsoSpeed : public CVidEff {
 public:
  explicit CMouseIsoSpeed(const VidEffDesc& desc);
  void Apply(uint8_t* frame, int byteCount, int width, int height, int layerId,
             CVideoAudioAnalyzer* analyzer) override;
  void ResetDistortion() { ++m_mapVersion; }
  CIsoSpeedMap m_map;
  std::atomic<int32_t> m_mapVersion{0};
  VidEffClick m_click;
};

// Paints rings around a point of a 24-bit bottom-up frame: `count` rings
// one pixel wide at radii (k + phase) x size / count for k = 0 .. count - 1
// (whole pixels, distances from the centre rounded), the colour's low three
// bytes added to blue, green and red (saturating) when additive, else set.
class CRingDrawer {
 public:
  virtual ~CRingDrawer() = default;
  virtual void Draw(uint8_t* pixels, int width, int height, int x, int yFromBottom, uint32_t colour, int size,
                    int count, float phase, int additive);
  int m_additive = 1;
  int m_size = 20;
  int m_count = 5;
};

// Rings at each click in the colour of the current video palette's entry
// size + 700; the phase moves by 0.2 a click and starts again past 1.54.
class CMouseResponse : public CVidEff {
 public:
  explicit CMouseResponse(const VidEffDesc& desc);
  void Apply(uint8_t* frame, int byteCount, int width, int height, int layerId,
             CVideoAudioAnalyzer* analyzer) override;
  std::unique_ptr<CRingDrawer> m_rings;
  int32_t m_suppressed = 0;
  VidEffClick m_click;
  int32_t m_size = 20;
  float m_phase = 0.0f;
};
