#include "skin/controls/ControlRC.h"

#include <cstring>

#include "platform/win32/gdi/Bitmaps.h"

// ---- render context ----

struct COVControlRC::Data {
  std::unique_ptr<CDC> memoryDC;
  CDC* target = nullptr;
  std::unique_ptr<CBitmap> bitmap;
  HGDIOBJ selectedOut = nullptr;  // what the memory DC held before the buffer; null while not selected
  bool bitmapSelected = false;
  unsigned long flags = 0;
  int width = 0;
  int height = 0;
  unsigned state = 0;  // bit 0: buffer of the current size exists; bit 1: drawing pass
  COVRCVisibilityMaskPtr mask;
  void* bits = nullptr;

  ~Data() {
    if (bitmapSelected && memoryDC) memoryDC->SelectObject(selectedOut);
    bitmapSelected = false;
    mask.reset();
    bitmap.reset();
    memoryDC.reset();
  }
};

namespace {
constexpr unsigned kBufferExists = 0x1;
constexpr unsigned kDrawing = 0x2;
using RC = COVControlRC;
}  // namespace

COVControlRC::COVControlRC()
    : m_owner(this),
      Flags(&m_owner, [](RC& r) { return r.GetFlags(); }, [](RC& r, const unsigned long& f) { r.SetFlags(f); }),
      Size(&m_owner, [](RC& r) { return r.GetSize(); }, [](RC& r, const COVSize<int>& s) { r.SetSize(s); }),
      VisibilityMask(&m_owner, [](RC& r) { return r.GetVisibilityMask(); },
                     [](RC& r, const COVRCVisibilityMaskPtr& m) { r.SetVisibilityMask(m); }),
      m_data(std::make_unique<Data>()) {}

COVControlRC::~COVControlRC() { m_data.reset(); }

void COVControlRC::SelectBuffer() {
  Data& d = *m_data;
  if (d.bitmapSelected || !d.memoryDC || !d.bitmap || d.bitmap->GetSafeHandle() == nullptr) return;
  d.selectedOut = d.memoryDC->SelectObject(static_cast<HGDIOBJ>(d.bitmap->GetSafeHandle()));
  d.bitmapSelected = true;
}

void COVControlRC::DeselectBuffer() {
  Data& d = *m_data;
  if (!d.bitmapSelected || !d.memoryDC) return;
  d.memoryDC->SelectObject(d.selectedOut);
  d.selectedOut = nullptr;
  d.bitmapSelected = false;
}

void COVControlRC::BeginDraw(CDC* target) {
  if (!m_data) return;
  m_data->state |= kDrawing;
  m_data->target = target;
  SelectBuffer();
}

void COVControlRC::EndDraw() {
  if (!m_data) return;
  DeselectBuffer();
  m_data->target = nullptr;
  m_data->state &= ~kDrawing;
  if (IsAlphaMode()) BuildMask();
}

void COVControlRC::BuildMask() {
  Data& d = *m_data;
  if (!d.mask) d.mask = std::make_shared<CVisibilityMask>();
  if ((d.mask->GetWidth() == 0 || d.mask->GetHeight() == 0) && d.bitmap && d.bitmap->GetSafeHandle() != nullptr)
    d.mask->BuildFromAlpha(static_cast<HBITMAP>(d.bitmap->GetSafeHandle()));
}

void COVControlRC::EnsureBuffer() {
  Data& d = *m_data;
  if ((d.state & kBufferExists) != 0 || d.width == 0 || d.height == 0) return;
  CDC* reference = d.target;  // null: the screen
  if (!d.memoryDC) {
    auto dc = std::make_unique<CDC>();
    if (dc->CreateCompatibleDC(reference)) d.memoryDC = std::move(dc);
  }
  if (!d.bitmap) d.bitmap = std::make_unique<CBitmap>();
  if (!d.memoryDC) return;
  if (d.bitmap->GetSafeHandle() != nullptr) {
    DeselectBuffer();
    d.bitmap->DeleteObject();
    d.bits = nullptr;
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = 40;
  info.bmiHeader.biWidth = d.width;
  info.bmiHeader.biHeight = -d.height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(reference != nullptr ? reference->GetSafeHdc() : nullptr, &info,
                                     DIB_RGB_COLORS, &bits, nullptr, 0);
  // A failed section is not retried before the next size change.
  d.state |= kBufferExists;
  if (section == nullptr) return;
  d.bitmap->Attach(section);
  d.bits = bits;
  SelectBuffer();
}

bool COVControlRC::Blit(CDC* dest, const RECT& r, const COVBlitParams& params) {
  if (!m_data || (m_data->flags & OVRC_FLAG_DIRECT) != 0) return false;
  Data& d = *m_data;
  SelectBuffer();
  BOOL done = FALSE;
  if (dest != nullptr && d.memoryDC) {
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    switch (params.mode) {
      case OVRC_BLIT_STRETCH:
        done = dest->StretchBlt(r.left, r.top, w, h, d.memoryDC.get(), 0, 0, d.width, d.height, SRCCOPY);
        break;
      case OVRC_BLIT_ALPHA: {
        BLENDFUNCTION blend{};
        blend.BlendOp = AC_SRC_OVER;
        blend.BlendFlags = 0;
        blend.SourceConstantAlpha = static_cast<BYTE>(params.constantAlpha & 0xFF);
        blend.AlphaFormat = AC_SRC_ALPHA;
        done = dest->AlphaBlend(r.left, r.top, w, h, d.memoryDC.get(), 0, 0, d.width, d.height, blend);
        break;
      }
      case OVRC_BLIT_NONE:
        break;
      default:
        done = dest->BitBlt(r.left, r.top, w, h, d.memoryDC.get(), 0, 0, SRCCOPY);
        break;
    }
  }
  DeselectBuffer();
  return done == 1;
}

bool COVControlRC::BlitWith(CDC* dest, const RECT& r, int mode, int constantAlpha) {
  COVBlitParams params;
  params.mode = mode;
  params.constantAlpha = constantAlpha;
  return Blit(dest, r, params);
}

CDC* COVControlRC::GetDC() {
  if (!m_data) return nullptr;
  if ((m_data->flags & OVRC_FLAG_DIRECT) != 0) return m_data->target;
  EnsureBuffer();
  return m_data->memoryDC.get();
}

bool COVControlRC::IsBuffered() const { return m_data && (m_data->flags & OVRC_FLAG_DIRECT) == 0; }

void COVControlRC::SetAlphaMode(bool alpha) {
  if (!m_data) return;
  if (alpha)
    m_data->flags |= OVRC_FLAG_ALPHA;
  else
    m_data->flags &= ~static_cast<unsigned long>(OVRC_FLAG_ALPHA);
}

bool COVControlRC::IsAlphaMode() const { return !m_data || (m_data->flags & OVRC_FLAG_ALPHA) != 0; }

void COVControlRC::ClearAlpha() {
  if (!m_data || !m_data->memoryDC) return;
  // The buffer must be in the DC for the fill to reach it.
  const bool wasSelected = m_data->bitmapSelected;
  SelectBuffer();
  m_data->memoryDC->FillSolidRect(0, 0, m_data->width, m_data->height, RGB(0, 0, 0));
  if (!wasSelected) DeselectBuffer();
  // On Windows the fill leaves the alpha bytes of a 32-bit section at 0; the
  // drawing layer writes opaque pixels, so the buffer is cleared here as well.
  if (m_data->bits != nullptr && m_data->width > 0 && m_data->height > 0)
    std::memset(m_data->bits, 0, static_cast<size_t>(m_data->width) * static_cast<size_t>(m_data->height) * 4);
  SetAlphaMode(true);
}

void COVControlRC::SetFlags(unsigned long flags) {
  if (m_data) m_data->flags = flags;
}
unsigned long COVControlRC::GetFlags() const { return m_data ? m_data->flags : 0; }

void COVControlRC::SetSize(COVSize<int> size) {
  if (!m_data) return;
  if (m_data->width == size.cx && m_data->height == size.cy) return;
  m_data->width = size.cx;
  m_data->height = size.cy;
  m_data->state &= ~kBufferExists;
  m_data->mask.reset();
}

COVSize<int> COVControlRC::GetSize() const {
  return m_data ? COVSize<int>(m_data->width, m_data->height) : COVSize<int>();
}

COVRCVisibilityMaskPtr COVControlRC::GetVisibilityMask() const {
  return m_data ? m_data->mask : COVRCVisibilityMaskPtr();
}

void COVControlRC::SetVisibilityMask(COVRCVisibilityMaskPtr mask) {
  if (m_data) m_data->mask = std::move(mask);
}

bool COVControlRC::IsVisibleAt(int x, int y) const {
  if (!m_data || !m_data->mask) return true;
  return m_data->mask->IsSet(x, y);
}

uint32_t* COVControlRC::GetBits() {
  return m_data ? static_cast<uint32_t*>(m_data->bits) : nullptr;
}
