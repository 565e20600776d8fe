#pragma once
// Render contexts of the skinned controls. A control's look draws into an
// off-screen 32-bit top-down buffer held in a memory DC; the buffer is then
// copied to the screen by a plain copy, a stretch or a per-pixel alpha blend.
// The buffer lives across paints and is rebuilt only when the size changes.
// In alpha mode the buffer's alpha channel also yields a visibility mask, so
// that hits on a shaped control count only where it is visible.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/mfc/AfxWin.h"
#include "skin/drawing/ControlBase.h"
#include "skin/drawing/GUIEffects.h"
#include "skin/drawing/OVGeometry.h"

// Blit modes of IOVMemoryRC::Blit.
enum : int {
  OVRC_BLIT_COPY = 0,     // BitBlt 1:1 of the buffer's top-left part (also every unknown mode)
  OVRC_BLIT_STRETCH = 1,  // StretchBlt of the whole buffer
  OVRC_BLIT_ALPHA = 3,    // AlphaBlend with the buffer's per-pixel alpha and a constant alpha
  OVRC_BLIT_NONE = 4,     // nothing; Blit answers false
};

// Render-context flags.
enum : unsigned long {
  OVRC_FLAG_DIRECT = 0x1,  // draw straight onto the target DC, no buffer
  OVRC_FLAG_ALPHA = 0x2,   // alpha mode
};

struct COVBlitParams {
  int mode = OVRC_BLIT_COPY;
  int constantAlpha = 255;  // only its low 8 bits are used
};

// The visibility mask of a render context (one bit per pixel, built from the
// buffer's alpha at the end of a drawing pass in alpha mode).
using COVRCVisibilityMaskPtr = std::shared_ptr<CVisibilityMask>;

class IOVMemoryRC {
 public:
  virtual ~IOVMemoryRC() = default;
  virtual void BeginDraw(CDC* target) = 0;
  virtual void EndDraw() = 0;
  virtual bool Blit(CDC* dest, const RECT& destRect, const COVBlitParams& params) = 0;
  virtual bool BlitWith(CDC* dest, const RECT& destRect, int mode, int constantAlpha) = 0;
  virtual CDC* GetDC() = 0;
  virtual bool IsBuffered() const = 0;
  virtual void SetAlphaMode(bool alpha) = 0;
  virtual bool IsAlphaMode() const = 0;
  virtual void ClearAlpha() = 0;
};

class COVControlRC : public IOVMemoryRC {
 public:
  template <class T>
  using Prop = conceptual::Property<COVControlRC, T, conceptual::PROPERTY_READWRITE>;

  COVControlRC();
  ~COVControlRC() override;
  COVControlRC(const COVControlRC&) = delete;
  COVControlRC& operator=(const COVControlRC&) = delete;

  void BeginDraw(CDC* target) override;
  // Deselects the buffer, ends the pass; in alpha mode builds the mask when it has no size.
  void EndDraw() override;
  bool Blit(CDC* dest, const RECT& destRect, const COVBlitParams& params) override;
  bool BlitWith(CDC* dest, const RECT& destRect, int mode, int constantAlpha) override;
  // Direct drawing: the target DC of the pass (null outside one). Buffered:
  // the memory DC with the buffer of the current size (made on first use).
  CDC* GetDC() override;
  bool IsBuffered() const override;
  void SetAlphaMode(bool alpha) override;
  bool IsAlphaMode() const override;
  // Fills the buffer with 0 (transparent black) and turns alpha mode on;
  // nothing before the memory DC exists.
  void ClearAlpha() override;

  virtual void SetFlags(unsigned long flags);
  virtual unsigned long GetFlags() const;
  // A new size drops the buffer (rebuilt by the next GetDC) and the mask
  // (rebuilt at the end of the next drawing pass in alpha mode).
  virtual void SetSize(COVSize<int> size);
  virtual COVSize<int> GetSize() const;
  virtual COVRCVisibilityMaskPtr GetVisibilityMask() const;
  virtual void SetVisibilityMask(COVRCVisibilityMaskPtr mask);

  // True where the mask marks the pixel visible, and everywhere without a mask.
  bool IsVisibleAt(int x, int y) const;
  // The buffer's pixels (top-down BGRA rows of width * 4 bytes), null before the buffer exists.
  uint32_t* GetBits();

 private:
  struct Data;
  void EnsureBuffer();
  void SelectBuffer();
  void DeselectBuffer();
  void BuildMask();

  COVControlRC* m_owner;

 public:
  Prop<unsigned long> Flags;
  Prop<COVSize<int>> Size;
  Prop<COVRCVisibilityMaskPtr> VisibilityMask;

 private:
  std::unique_ptr<Data> m_data;
};
