#pragma once
// Icon and cursor objects, and the small handle table that icons and image
// lists share the shape of. These are user32/comctl32 objects, not GDI
// objects: their handles carry a tag in the low four bits (GDI handles have
// zeros there), so DeleteObject or GetObjectType on one fails cleanly, and a
// stale handle fails instead of reaching a newer object.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/win32/gdi/Icons.h"
#include "platform/win32/gdi/detail/Raster.h"

namespace sonvera::gdi {

// Slot (16 bits) and generation (11 bits) above a 4-bit tag; values stay
// below 2^31 so code that keeps a handle in a LONG gets it back.
template <class T>
class UserHandleTable {
 public:
  explicit UserHandleTable(uint32_t tag) : tag_(tag) {}
  void* Add(std::shared_ptr<T> obj) {
    std::lock_guard<std::mutex> g(m_);
    uint32_t slot;
    if (!free_.empty()) {
      slot = free_.back();
      free_.pop_back();
    } else {
      if (slots_.size() >= 0xFFFF) return nullptr;
      slot = static_cast<uint32_t>(slots_.size());
      slots_.push_back(Slot{});
    }
    Slot& s = slots_[slot];
    s.gen = s.gen % 0x7FF + 1;
    s.obj = std::move(obj);
    return reinterpret_cast<void*>(static_cast<uintptr_t>((s.gen << 20) | (slot << 4) | tag_));
  }
  std::shared_ptr<T> Get(const void* h) const {
    std::lock_guard<std::mutex> g(m_);
    const Slot* s = Find(h);
    return s ? s->obj : nullptr;
  }
  std::shared_ptr<T> Remove(const void* h) {
    std::lock_guard<std::mutex> g(m_);
    Slot* s = const_cast<Slot*>(Find(h));
    if (!s) return nullptr;
    std::shared_ptr<T> o = std::move(s->obj);
    s->obj.reset();
    free_.push_back(static_cast<uint32_t>(s - slots_.data()));
    return o;
  }

 private:
  struct Slot {
    uint32_t gen = 0;
    std::shared_ptr<T> obj;
  };
  const Slot* Find(const void* h) const {
    uintptr_t v = reinterpret_cast<uintptr_t>(h);
    if ((v & 0xF) != tag_ || (v >> 31) != 0) return nullptr;
    uint32_t slot = static_cast<uint32_t>((v >> 4) & 0xFFFF), gen = static_cast<uint32_t>(v >> 20);
    if (slot >= slots_.size() || slots_[slot].gen != gen || !slots_[slot].obj) return nullptr;
    return &slots_[slot];
  }
  mutable std::mutex m_;
  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
  uint32_t tag_;
};

// An icon's pixels; immutable once made (copies are shared freely).
struct IconPixels {
  int width = 0;
  int height = 0;
  bool hasColor = true;  // false: monochrome, mask holds AND over XOR
  int colorBpp = 32;     // what GetIconInfo's colour bitmap reports
  bool alpha = false;    // per-pixel alpha (32-bit colour with real alpha)
  std::vector<uint32_t> color;  // width x height, 0xAARRGGBB, straight alpha
  std::vector<uint8_t> mask;    // width x (height or 2 x height), 1 = transparent
  int MaskRows() const { return hasColor ? height : height * 2; }
  bool Mask(int x, int y) const { return mask[static_cast<size_t>(y) * width + x] != 0; }
  // The pixel premultiplied, with the coverage its mask or alpha gives
  // (what image lists and cursors on the screen take).
  uint32_t Premultiplied(int x, int y) const;
};

struct IconObj {
  bool isIcon = true;
  POINT hotspot{0, 0};
  bool shared = false;  // system pictures and LR_SHARED: DestroyIcon leaves them
  std::shared_ptr<const IconPixels> px;
};

// Registers a new icon (null and ERROR_NOT_ENOUGH_MEMORY when the table is full).
HICON NewIcon(std::shared_ptr<const IconPixels> px, bool isIcon, POINT hotspot, bool shared = false);
// The icon, or null with ERROR_INVALID_CURSOR_HANDLE.
std::shared_ptr<IconObj> LookupIcon(HICON icon);
// px scaled to w x h by nearest pixel (the same object when the size is equal).
std::shared_ptr<const IconPixels> ScalePixels(const std::shared_ptr<const IconPixels>& px, int w, int h);
// Decides per-pixel alpha for 32-bit colour: alpha bytes neither all 0 nor all 255.
bool HasRealAlpha(const std::vector<uint32_t>& color);

// Our own pictures of the system cursors and icons (SystemIcons.cpp), at
// the given size; false for ids we have no picture for.
bool DrawSystemCursor(WORD id, IconPixels& out, POINT& hotspot);
bool DrawSystemIcon(WORD id, int size, IconPixels& out);

inline uint32_t Premultiply(uint32_t p) {
  uint32_t a = p >> 24;
  if (a == 255) return p;
  auto m = [a](uint32_t c) { return (c * a + 127) / 255; };
  return (a << 24) | (m((p >> 16) & 0xFF) << 16) | (m((p >> 8) & 0xFF) << 8) | m(p & 0xFF);
}
inline uint32_t Unpremultiply(uint32_t p) {
  uint32_t a = p >> 24;
  if (a == 255 || a == 0) return a == 0 ? 0 : p;
  auto u = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
  return (a << 24) | (u((p >> 16) & 0xFF) << 16) | (u((p >> 8) & 0xFF) << 8) | u(p & 0xFF);
}
// Source over destination, both premultiplied.
inline uint32_t Over(uint32_t s, uint32_t d) {
  uint32_t a = s >> 24;
  if (a == 255) return s;
  if (a == 0) return d;
  uint32_t k = 255 - a, r = 0;
  for (int sh = 0; sh < 32; sh += 8) {
    uint32_t v = ((s >> sh) & 0xFF) + (((d >> sh) & 0xFF) * k + 127) / 255;
    r |= std::min<uint32_t>(v, 255) << sh;
  }
  return r;
}

}  // namespace sonvera::gdi
