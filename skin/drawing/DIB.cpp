/*
 * Keeps a picture as a BITMAPINFO header plus a pixel block and works on those bytes: loading,
 * copying, pasting, changing depth, filtering and alpha. Loads and copies run through a loader
 * that fills a COVDIBData, which Attach takes over after freeing the former content; writers
 * receive the same kind of record. Row and GetDIBRow hide the sign of the header's height, so y
 * counts from the top of the picture for their callers. A deferred picture holds only path and
 * type until RealizeDeferred reads the file, once and under a lock.
 */
#include "skin/drawing/DIB.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/OvFile.h"
#include "foundation/OvPath.h"
#include "foundation/TextCase.h"
#include "platform/mfc/ModuleState.h"
#include "platform/win32/resources/ResourceBitmaps.h"
#include "skin/drawing/DIBLoaders.h"
#include "skin/drawing/detail/ImageFilters.h"

using ovlibs::graphics::COV_DIBLoaderFromBMP;
using ovlibs::graphics::COV_DIBLoaderFromBitmap;
using ovlibs::graphics::COV_DIBLoaderFromDIB;
using ovlibs::graphics::COV_DIBLoaderFromGDIPlus;
using ovlibs::graphics::COV_DIBLoaderFromParams;

// What a deferred picture needs for its later read. Path and type are filled in before the record
// is attached to a picture; after that only `done` changes, from false to true, and it stays true
// even when the read failed.
struct COVDIBDeferredFile {
  std::wstring path;
  int type = 0;
  std::mutex lock;  // held while the file is read
  std::atomic<bool> done{false};
};

namespace {

// Counts calls of LoadFromFile, including those that fail or have an unknown extension. It is only
// a counter, so relaxed ordering is enough.
std::atomic<unsigned long> g_fileLoads{0};

// The kind of picture LoadFromFile reads for the path's extension:
// 'J' JPEG, 'B' bitmap file, 'P' PNG, 0 none.
char PictureKind(const std::wstring& p) {
  std::wstring ext;
  size_t dot = p.find_last_of(L'.');
  size_t slash = p.find_last_of(L"/\\");
  // The dot must come after the last slash, so that a dot in a folder name is not taken for an
  // extension: "skin.v2/logo" has none. Lowering the case makes ".PNG" and ".png" equal.
  if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)) ext = sonvera::text::Lower(p.substr(dot));
  if (ext == L".jpg" || ext == L".jpeg") return 'J';
  if (ext == L".bmp") return 'B';
  if (ext == L".png") return 'P';
  return 0;
}

// Whether the file starts as a picture of that kind does (signature and,
// for PNG, a header with a size): what a deferred read can check without
// decoding.
bool StartsAsPicture(const std::wstring& path, char kind) {
  OvOSAL::OvFile file(OvOSAL::OvPath(path.c_str()));
  if (file.Open(OvOSAL::OvFile::eModeRead) != OvOSAL::OvFile::eOK) return false;
  BYTE head[32] = {};
  DWORD got = 0;
  if (file.Read(head, sizeof head, &got) != OvOSAL::OvFile::eOK) return false;
  // PNG stores its numbers with the highest byte first, so they are put together by hand.
  auto be32 = [&](int at) {
    return (DWORD{head[at]} << 24) | (DWORD{head[at + 1]} << 16) | (DWORD{head[at + 2]} << 8) | DWORD{head[at + 3]};
  };
  switch (kind) {
    case 'J':
      return got >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
    case 'B':
      return got >= 26 && head[0] == 'B' && head[1] == 'M';
    case 'P': {
      static const BYTE kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
      // The height ends at byte 24, hence the minimum. A width or height of zero is refused here,
      // before the picture is listed as deferred.
      return got >= 24 && std::memcmp(head, kSignature, 8) == 0 && std::memcmp(head + 12, "IHDR", 4) == 0 &&
             be32(16) != 0 && be32(20) != 0;
    }
    default:
      return false;
  }
}

}  // namespace

// Borrowed memory is only forgotten; owned blocks go to std::free, so a loader that sets
// OVDIB_OWNS must have taken both from malloc or its relatives.
void COVDIBData::Free() {
  if (flags & OVDIB_OWNS) {
    std::free(header);
    std::free(bits);
  }
  header = nullptr;
  bits = nullptr;
  flags = 0;
}

namespace ovdib {

// Bytes per row, rounded up to a multiple of four as DIBs require: 5 pixels of 24 bits are 120
// bits, (120 + 31) / 32 = 4 units, so 16 bytes. The sum is done in 64 bits, and a result that does
// not fit a LONG gives 0, as does a negative width.
LONG Stride(int bitCount, LONG width) {
  if (width < 0 || bitCount <= 0) return 0;
  long long s = ((static_cast<long long>(bitCount) * width + 31) / 32) * 4;
  return s > 0x7FFFFFFF ? 0 : static_cast<LONG>(s);
}

UINT ColorTableEntries(const BITMAPINFOHEADER& h) {
  // The 12-byte core header has no biClrUsed field, so it is read only for other sizes. The count
  // comes straight from the header and can exceed 256; callers that size or index a table cap it
  // themselves.
  if (h.biSize != 12 && h.biClrUsed != 0) return h.biClrUsed;
  switch (h.biBitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

BYTE* GetDIBRow(const BITMAPINFO* header, BYTE* bits, LONG y, LONG biHeight) {
  if (header == nullptr || bits == nullptr || y < 0) return nullptr;
  LONG height = biHeight < 0 ? -biHeight : biHeight;
  if (y >= height) return nullptr;
  size_t stride = static_cast<size_t>(Stride(header->bmiHeader.biBitCount, header->bmiHeader.biWidth));
  // Positive height means the bottom row is stored first: with biHeight 4, row 0 is the fourth row
  // in memory. With a negative height the memory order is already top to bottom.
  if (biHeight > 0) return bits + stride * static_cast<size_t>(biHeight - y - 1);
  return bits + static_cast<size_t>(y) * stride;
}

}  // namespace ovdib

bool COV_DIBBase::s_bKeepSurfaceDefault = false;

COV_DIBBase::COV_DIBBase() : m_bKeepSurface(s_bKeepSurfaceDefault) {}

// MFC's CObject cannot be copied, so the base is default-constructed explicitly. The keep-surface
// setting comes from the current default, not from the other picture.
COV_DIBBase::COV_DIBBase(const COV_DIBBase& other) : CObject(), m_bKeepSurface(s_bKeepSurfaceDefault) {
  RECT all = {0, 0, other.GetWidth(), other.GetHeight()};
  CopyFrom(other, all);
}

COV_DIBBase& COV_DIBBase::operator=(const COV_DIBBase& other) {
  if (this != &other) {
    RECT all = {0, 0, other.GetWidth(), other.GetHeight()};
    // A failed copy leaves the old content in place, so it is freed here; otherwise the target
    // would go on showing its former picture after the assignment.
    if (!CopyFrom(other, all)) Free();
  }
  return *this;
}

COV_DIBBase::~COV_DIBBase() { Free(); }

void COV_DIBBase::DeleteSurface() {
  if (m_hSurface) {
    DeleteObject(m_hSurface);
    m_hSurface = nullptr;
  }
}

void COV_DIBBase::Free() {
  // Dropping the deferral as well ensures that a read still pending cannot bring the old file back
  // into a picture that has been freed or given new content.
  m_deferred.reset();
  if (m_dwFlags & OVDIB_OWNS) {
    std::free(m_pHeader);
    std::free(m_pBits);
  }
  m_pHeader = nullptr;
  m_pBits = nullptr;
  DeleteSurface();
  m_dwFlags = 0;
}

// Takes the pointers over as they are. With `owns` set, Free will later pass both to std::free;
// without it the caller must keep them alive as long as this object uses them.
bool COV_DIBBase::Attach(BITMAPINFO* header, BYTE* bits, bool owns, bool alpha) {
  Free();
  m_pHeader = header;
  m_pBits = bits;
  m_dwFlags = (owns ? DWORD{OVDIB_OWNS} : DWORD{0}) | (alpha ? DWORD{OVDIB_PREMULTIPLIED} : DWORD{0});
  return true;
}

bool COV_DIBBase::AttachExternal(BITMAPINFO* header, BYTE* bits) {
  if (header == nullptr || bits == nullptr) return false;
  return Attach(header, bits, false, false);
}

// The new data is complete before Attach frees the old, so a failed load leaves this picture
// unchanged. On failure the partly filled record is freed here, as nobody else holds it.
bool COV_DIBBase::Load(IOV_DIBLoader& loader) {
  COVDIBData data;
  if (!loader.Load(data)) {
    data.Free();
    return false;
  }
  return Attach(data.header, data.bits, (data.flags & OVDIB_OWNS) != 0, (data.flags & OVDIB_PREMULTIPLIED) != 0);
}

bool COV_DIBBase::Create(int width, int height, int bitCount, int colorsUsed) {
  COV_DIBLoaderFromParams loader(width, height, bitCount, colorsUsed);
  return Load(loader);
}

bool COV_DIBBase::CopyFrom(const COV_DIBBase& source, const RECT& rect) {
  // Copying a picture onto itself is refused, also for a part of it; callers that want a crop of
  // the same object need a second one.
  if (&source == this) return false;
  COV_DIBLoaderFromDIB loader(&source, rect, 0, 0, 0, 1);
  if (!Load(loader)) return false;
  m_strName = source.m_strName;
  m_rcSource = rect;
  return true;
}

bool COV_DIBBase::CopyResampled(const COV_DIBBase& source, const RECT& rect, int width, int height, int flags,
                                int mode) {
  if (&source == this) return false;
  COV_DIBLoaderFromDIB loader(&source, rect, width, height, flags, mode);
  if (!Load(loader)) return false;
  m_strName = source.m_strName;
  m_rcSource = rect;
  return true;
}

bool COV_DIBBase::CopyFromMemory(const BITMAPINFO* header, const BYTE* bits) {
  // The wrapper borrows the caller's memory without owning it, so its Free releases nothing of
  // theirs. The casts only satisfy AttachExternal; the memory serves as the source of the copy.
  COV_DIBBase wrapped;
  if (!wrapped.AttachExternal(const_cast<BITMAPINFO*>(header), const_cast<BYTE*>(bits))) return false;
  RECT all = {0, 0, wrapped.GetWidth(), wrapped.GetHeight()};
  bool ok = CopyFrom(wrapped, all);
  wrapped.Free();
  return ok;
}

bool COV_DIBBase::LoadBMP(const wchar_t* path) {
  COV_DIBLoaderFromBMP loader(path);
  return Load(loader);
}

bool COV_DIBBase::LoadJPG(const wchar_t* path) {
  COV_DIBLoaderFromJPG loader(path);
  return Load(loader);
}

bool COV_DIBBase::LoadGDIPlus(const wchar_t* path, int type) {
  COV_DIBLoaderFromGDIPlus loader(path, type);
  return Load(loader);
}

bool COV_DIBBase::LoadFromBitmap(HBITMAP bitmap) {
  COV_DIBLoaderFromBitmap loader(bitmap);
  return Load(loader);
}

bool COV_DIBBase::LoadFromResource(UINT id) {
  HBITMAP bitmap = LoadBitmapW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id));
  if (bitmap == nullptr) return false;
  bool ok = LoadFromBitmap(bitmap);
  // The handle was made here and is deleted whether or not the load worked.
  DeleteObject(bitmap);
  return ok;
}

bool COV_DIBBase::IsDeferredPending() const {
  return m_deferred && !m_deferred->done.load(std::memory_order_acquire);
}

// Reads the deferred file on first need, even from a const picture. The caller must have checked
// that m_deferred is set. The first test keeps the usual case free of the lock; the second, under
// the lock, catches a thread that waited while another did the reading.
void COV_DIBBase::RealizeDeferred() const {
  COVDIBDeferredFile* deferred = m_deferred.get();
  if (deferred->done.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> lock(deferred->lock);
  if (deferred->done.load(std::memory_order_relaxed)) return;
  // Read into a picture of its own and take its data over: this object's
  // record stays as it is meanwhile (other threads wait on the lock).
  COV_DIB loaded;
  // The result is not looked at: a failed read hands over null pointers, the picture is then
  // empty, and the file is not tried again.
  loaded.LoadFromFile(deferred->path.c_str(), deferred->type);
  COV_DIBBase& from = loaded;
  auto* self = const_cast<COV_DIBBase*>(this);
  self->m_pHeader = from.m_pHeader;
  self->m_pBits = from.m_pBits;
  self->m_dwFlags = from.m_dwFlags;
  self->m_rcSource = from.m_rcSource;
  // Ownership has moved, so `loaded` must forget the blocks or its destructor would free them.
  from.m_pHeader = nullptr;
  from.m_pBits = nullptr;
  from.m_dwFlags = 0;
  // Set last and with release order, so that a thread that sees true also sees the pointers and
  // flags written above.
  deferred->done.store(true, std::memory_order_release);
}

// An empty picture has width -1, height 1 and 24 bits. Loops over the width then do nothing, but
// code that uses these values as sizes has to test IsEmpty first.
LONG COV_DIBBase::GetWidth() const { return IsEmpty() ? -1 : m_pHeader->bmiHeader.biWidth; }

LONG COV_DIBBase::GetHeight() const {
  if (IsEmpty()) return 1;
  LONG h = m_pHeader->bmiHeader.biHeight;
  return h < 0 ? -h : h;
}

int COV_DIBBase::GetBitCount() const { return IsEmpty() ? 24 : m_pHeader->bmiHeader.biBitCount; }

LONG COV_DIBBase::GetStride() const {
  return IsEmpty() ? 0 : ovdib::Stride(m_pHeader->bmiHeader.biBitCount, m_pHeader->bmiHeader.biWidth);
}

BYTE* COV_DIBBase::Row(LONG y) const {
  if (IsEmpty()) return nullptr;
  // Returns null for a y outside the picture, since GetDIBRow checks it against the height without
  // its sign.
  return ovdib::GetDIBRow(m_pHeader, m_pBits, y, m_pHeader->bmiHeader.biHeight);
}

// ---------------------------------------------------------------------------
// Between bitmaps

namespace {

int BytesPerPixel(int bits) {
  switch (bits) {
    case 8: return 1;
    case 15:
    case 16: return 2;
    case 24: return 3;
    case 32: return 4;
    default: return 0;
  }
}

size_t HeaderBlockSize(const BITMAPINFOHEADER& h) {
  size_t entries = ovdib::ColorTableEntries(h);
  if (h.biCompression == BI_BITFIELDS && (h.biBitCount == 16 || h.biBitCount == 32)) entries = 3;
  // Caps a count taken from the header, so at most 40 + 256 * 4 = 1064 bytes are ever copied as
  // header and table.
  entries = std::min<size_t>(entries, 256);
  return sizeof(BITMAPINFOHEADER) + entries * sizeof(RGBQUAD);
}

}  // namespace

// Copies this picture into the destination with its top-left corner at (x, y), clipped at the
// right and bottom. When the depths differ, GDI first converts the source into a temporary DIB
// section that has the destination's depth and colour table; the row copy below is then the same
// for both cases.
bool COV_DIBBase::PasteInto(COV_DIBBase& destination, int x, int y) const {
  if (IsEmpty() || destination.IsEmpty() || &destination == this) return false;
  const BITMAPINFO* srcHeader = m_pHeader;
  const BYTE* srcBits = m_pBits;
  LONG srcW = GetWidth(), srcH = GetHeight();
  LONG srcBiHeight = m_pHeader->bmiHeader.biHeight;
  int dstBits = destination.GetBitCount();

  std::vector<BYTE> convHeader;
  HBITMAP section = nullptr;
  HDC ic = nullptr;
  if (GetBitCount() != dstBits) {
    // Through GDI into the destination's pixel format.
    ic = CreateICW(L"DISPLAY", nullptr, nullptr, nullptr);
    if (ic == nullptr) return false;
    size_t size = std::max(HeaderBlockSize(destination.m_pHeader->bmiHeader), sizeof(BITMAPINFOHEADER));
    convHeader.assign(kOVDIBHeaderBlock, 0);
    std::memcpy(convHeader.data(), destination.m_pHeader, size);
    auto* info = reinterpret_cast<BITMAPINFO*>(convHeader.data());
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->bmiHeader.biWidth = srcW;
    // The source's signed height is kept, so srcBiHeight describes the row order of the converted
    // section as well.
    info->bmiHeader.biHeight = srcBiHeight;
    info->bmiHeader.biSizeImage = 0;
    void* bits = nullptr;
    section = CreateDIBSection(ic, info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (section == nullptr || bits == nullptr ||
        SetDIBits(ic, section, 0, static_cast<UINT>(srcH), m_pBits, m_pHeader, DIB_RGB_COLORS) == 0) {
      if (section) DeleteObject(section);
      DeleteDC(ic);
      return false;
    }
    // GDI may batch its work; the section's bits must not be read directly before it is flushed.
    GdiFlush();
    srcHeader = info;
    srcBits = static_cast<const BYTE*>(bits);
  }

  LONG dw = destination.GetWidth(), dh = destination.GetHeight();
  // Positions wrap around instead of being refused: for a destination 100 wide, x = 130 becomes 30
  // and x = -10 becomes 90. Afterwards both lie inside the destination, which the clipping below
  // relies on.
  x = dw > 0 ? x % dw : 0;
  y = dh > 0 ? y % dh : 0;
  if (x < 0) x += dw;
  if (y < 0) y += dh;
  LONG rows = std::min<LONG>(srcH, dh - y);
  // A source 50 wide at x = 80 in a 24-bit destination 100 wide has room for 20 columns, so 60
  // bytes per row.
  long long rowBytes = static_cast<long long>(dstBits) * std::min<LONG>(srcW, dw - x) / 8;
  int offset = x * BytesPerPixel(dstBits);
  for (LONG i = 0; i < rows && rowBytes > 0; ++i) {
    const BYTE* from = ovdib::GetDIBRow(srcHeader, srcBits, i, srcBiHeight);
    BYTE* to = destination.Row(y + i);
    if (from && to) std::memcpy(to + offset, from, static_cast<size_t>(rowBytes));
  }
  // Only adds the flag: pasting a picture without it does not clear it from the destination.
  destination.m_dwFlags |= (m_dwFlags & OVDIB_PREMULTIPLIED);
  if (section) DeleteObject(section);
  if (ic) DeleteDC(ic);
  return true;
}

// Mixes source and destination through an 8-bit mask of the source's size. This works for 24 onto
// 24 bits or 8 onto 8; with other depths or a mask that does not fit, the mask is ignored and the
// picture is pasted plainly, with the wrapping of PasteInto.
bool COV_DIBBase::BlendInto(COV_DIBBase& destination, int x, int y, const COV_DIBBase& mask) const {
  if (IsEmpty() || destination.IsEmpty()) return false;
  int sb = GetBitCount(), db = destination.GetBitCount(), mb = mask.GetBitCount();
  bool applies = !mask.IsEmpty() && mask.GetWidth() == GetWidth() && mask.GetHeight() == GetHeight() &&
                 ((sb == 24 && db == 24 && mb == 8) || (sb == 8 && db == 8 && mb == 8));
  if (!applies) return PasteInto(destination, x, y);
  int bpp = sb / 8;
  LONG cols = std::min<LONG>(std::max<LONG>(destination.GetWidth() - x, 0), GetWidth());
  LONG rows = std::min<LONG>(std::max<LONG>(destination.GetHeight() - y, 0), GetHeight());
  // The masked path does not wrap. A negative position ends here, before it can form a row pointer
  // outside the destination.
  if (x < 0 || y < 0) return false;
  for (LONG r = 0; r < rows; ++r) {
    const BYTE* s = Row(r);
    const BYTE* m = mask.Row(r);
    BYTE* d = destination.Row(y + r) + x * bpp;
    for (LONG c = 0; c < cols; ++c) {
      unsigned mv = m[c];
      for (int k = 0; k < bpp; ++k) {
        unsigned dv = d[c * bpp + k], sv = s[c * bpp + k];
        // The mask weighs the destination: high values keep it, low ones let the source through.
        // With mask 128, destination 100 and source 200 the sum is 12800 + 25400 = 38200, and
        // shifting by 8 gives 149.
        d[c * bpp + k] = static_cast<BYTE>((dv * mv + sv * (255 - mv)) >> 8);
      }
    }
  }
  return true;
}

// Copies the pixels that differ enough from the key colour. The threshold is compared with the
// squared distance in red, green and blue: 1 skips exact matches only, 0 skips nothing. With a
// magenta key, red 250 instead of 255 is a distance of 25, which is skipped from threshold 26 up.
// Pictures that are not 24-bit are pasted without the key.
bool COV_DIBBase::PasteKeyedInto(COV_DIBBase& destination, int x, int y, COLORREF key, int threshold) const {
  if (IsEmpty() || destination.IsEmpty()) return false;
  if (GetBitCount() != 24 || destination.GetBitCount() != 24) return PasteInto(destination, x, y);
  if (x < 0 || y < 0) return false;
  int kr = GetRValue(key), kg = GetGValue(key), kb = GetBValue(key);
  LONG rows = std::min<LONG>(destination.GetHeight() - y, GetHeight());
  LONG cols = std::min<LONG>(destination.GetWidth() - x, GetWidth());
  for (LONG r = 0; r < rows; ++r) {
    const BYTE* s = Row(r);
    BYTE* d = destination.Row(y + r) + x * 3;
    LONG c = 0;
    while (c < cols) {
      auto isKey = [&](LONG col) {
        int b = s[col * 3], g = s[col * 3 + 1], rr = s[col * 3 + 2];
        return (rr - kr) * (rr - kr) + (g - kg) * (g - kg) + (b - kb) * (b - kb) < threshold;
      };
      if (isKey(c)) {
        ++c;
        continue;
      }
      // Pixels between two key pixels are copied as one run. The run has at least one pixel,
      // because isKey(c) was just false, so the outer loop moves on.
      LONG start = c;
      while (c < cols && !isKey(c)) ++c;
      std::memcpy(d + start * 3, s + start * 3, static_cast<size_t>(c - start) * 3);
    }
  }
  return true;
}

bool COV_DIBBase::PasteResampled(const COV_DIBBase& source, const RECT& sourceRect, const RECT& destRect, int flags,
                                 int mode) {
  // Resampling goes to a temporary picture first; the paste then follows PasteInto, including its
  // wrapping of positions and its depth conversion.
  COV_DIB part;
  if (!part.CopyResampled(source, sourceRect, destRect.right - destRect.left, destRect.bottom - destRect.top, flags,
                          mode))
    return false;
  return part.PasteInto(*this, destRect.left, destRect.top);
}

// ---------------------------------------------------------------------------
// Bit depths

namespace {

// Shifts a masked value so that the mask's highest bit lands on bit 7.
BYTE MaskedChannel(DWORD value, DWORD mask) {
  // A mask without bits yields 0 and also must not reach the loop, which looks for the highest set
  // bit. For mask 0x7C00 that is bit 14, so the full value is shifted right by 7 to 0xF8: a
  // five-bit 31 becomes 248, not 255.
  if (mask == 0) return 0;
  int high = 31;
  while (!(mask & (1u << high))) --high;
  DWORD v = value & mask;
  return static_cast<BYTE>(high >= 7 ? (v >> (high - 7)) : (v << (7 - high)));
}

void ChannelMasks(const BITMAPINFO* h, DWORD& r, DWORD& g, DWORD& b) {
  // With BI_BITFIELDS the place of the colour table holds three DWORD masks in the order red,
  // green, blue. Otherwise the standard layouts apply: 5-5-5 for 16 bits, one byte per channel for
  // 32.
  if (h->bmiHeader.biCompression == BI_BITFIELDS) {
    const DWORD* m = reinterpret_cast<const DWORD*>(h->bmiColors);
    r = m[0];
    g = m[1];
    b = m[2];
  } else if (h->bmiHeader.biBitCount == 16) {
    r = 0x7C00;
    g = 0x03E0;
    b = 0x001F;
  } else {
    r = 0xFF0000;
    g = 0x00FF00;
    b = 0x0000FF;
  }
}

// One row of the source depth into 24-bit blue-green-red.
void RowTo24(const BITMAPINFO* h, const BYTE* s, BYTE* d, LONG width) {
  int bits = h->bmiHeader.biBitCount;
  UINT entries = std::min<UINT>(ovdib::ColorTableEntries(h->bmiHeader), 256);
  auto palette = [&](unsigned index, BYTE* out) {
    // An index beyond the table gives black instead of reading past it.
    RGBQUAD q = index < entries ? h->bmiColors[index] : RGBQUAD{0, 0, 0, 0};
    out[0] = q.rgbBlue;
    out[1] = q.rgbGreen;
    out[2] = q.rgbRed;
  };
  DWORD rm = 0, gm = 0, bm = 0;
  if (bits == 16 || bits == 32) ChannelMasks(h, rm, gm, bm);
  for (LONG x = 0; x < width; ++x) {
    BYTE* out = d + x * 3;
    switch (bits) {
      case 1: {
        BYTE v = (s[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
        out[0] = out[1] = out[2] = v;
        break;
      }
      // The left pixel sits in the high half of the byte: 0x3A is index 3, then index 10.
      case 4: palette((x % 2 == 0) ? (s[x / 2] >> 4) : (s[x / 2] & 0x0F), out); break;
      case 8: palette(s[x], out); break;
      case 16: {
        DWORD v = s[x * 2] | (s[x * 2 + 1] << 8);
        out[0] = MaskedChannel(v, bm);
        out[1] = MaskedChannel(v, gm);
        out[2] = MaskedChannel(v, rm);
        break;
      }
      case 32: {
        DWORD v = s[x * 4] | (s[x * 4 + 1] << 8) | (s[x * 4 + 2] << 16) | (static_cast<DWORD>(s[x * 4 + 3]) << 24);
        out[0] = MaskedChannel(v, bm);
        out[1] = MaskedChannel(v, gm);
        out[2] = MaskedChannel(v, rm);
        break;
      }
      default: break;
    }
  }
}

}  // namespace

namespace ovdib {

// Finds the pixels of a packed DIB, where header, colour table and pixels follow one another. An
// 8-bit picture with 16 colours used and a 40-byte header has its pixels at 40 + 64 = 104. For 24
// bits no table is counted, even if biClrUsed is set.
const BYTE* PackedPixels(const BITMAPINFO* packed) {
  const BITMAPINFOHEADER& h = packed->bmiHeader;
  size_t entries = (h.biBitCount == 1 || h.biBitCount == 4 || h.biBitCount == 8)
                       ? std::min<UINT>(ColorTableEntries(h), 256)
                       : 0;
  if (h.biCompression == BI_BITFIELDS && (h.biBitCount == 16 || h.biBitCount == 32)) entries = 3;
  return reinterpret_cast<const BYTE*>(packed) + h.biSize + entries * sizeof(RGBQUAD);
}

// The caller supplies the destination block with its header filled in and enough room for table
// and pixels; nothing is allocated here. Width and signed height must agree, since rows are
// matched by their place in memory. The conversions are 1, 4, 8, 16 or 32 bits to 24, and 24 to
// 8-bit grey; others give false.
bool ConvertPackedDIB(const BITMAPINFO* source, BITMAPINFO* destination) {
  if (source == nullptr || destination == nullptr) return false;
  const BITMAPINFOHEADER& sh = source->bmiHeader;
  BITMAPINFOHEADER& dh = destination->bmiHeader;
  if (sh.biSize != sizeof(BITMAPINFOHEADER) || dh.biSize != sizeof(BITMAPINFOHEADER) || sh.biWidth != dh.biWidth ||
      sh.biHeight != dh.biHeight || sh.biWidth <= 0 || sh.biHeight == 0)
    return false;
  const LONG w = sh.biWidth, biH = sh.biHeight, h = biH < 0 ? -biH : biH;
  const BYTE* src = PackedPixels(source);
  const size_t ss = static_cast<size_t>(Stride(sh.biBitCount, w));
  if (dh.biBitCount == 24) {
    switch (sh.biBitCount) {
      case 1: case 4: case 8: case 16: case 32: break;
      default: return false;
    }
    BYTE* dst = const_cast<BYTE*>(PackedPixels(destination));
    const size_t ds = static_cast<size_t>(Stride(24, w));
    // Both in memory order: the row orders match.
    for (LONG y = 0; y < h; ++y) RowTo24(source, src + ss * static_cast<size_t>(y), dst + ds * static_cast<size_t>(y), w);
    return true;
  }
  if (dh.biBitCount == 8 && sh.biBitCount == 24) {
    // Zero stands for the full 256 entries at 8 bits, so PackedPixels later finds the pixels just
    // where they are written below.
    dh.biClrUsed = 0;
    for (int i = 0; i < 256; ++i) destination->bmiColors[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    BYTE* dst = reinterpret_cast<BYTE*>(destination) + dh.biSize + 256 * sizeof(RGBQUAD);
    const size_t ds = static_cast<size_t>(Stride(8, w));
    for (LONG y = 0; y < h; ++y) {
      const BYTE* s = src + ss * static_cast<size_t>(y);
      BYTE* d = dst + ds * static_cast<size_t>(y);
      // Grey is the plain average of the three channels: 10, 20 and 60 give 30.
      for (LONG x = 0; x < w; ++x) d[x] = static_cast<BYTE>((s[x * 3] + s[x * 3 + 1] + s[x * 3 + 2]) / 3);
    }
    return true;
  }
  return false;
}

}  // namespace ovdib

bool COV_DIBBase::ConvertBitDepth(int target) {
  // Borrowed memory is refused, because the conversion replaces the blocks instead of changing
  // them in place.
  if (IsEmpty() || !(m_dwFlags & OVDIB_OWNS)) return false;
  if (target != 8 && target != 24) return false;
  LONG w = GetWidth(), biH = m_pHeader->bmiHeader.biHeight;
  int bits = GetBitCount();
  COV_DIB converted;
  if (bits != 24) {
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 32) return false;
    if (!converted.Create(w, biH, 24, 0)) return false;
    for (LONG y = 0; y < biH; ++y) RowTo24(m_pHeader, Row(y), converted.Row(y), w);
  } else if (target == 24) {
    return false;
  }
  if (target == 24) {
    RECT all = {0, 0, w, biH};
    Free();
    bool ok = CopyFrom(converted, all);
    m_strName.Empty();
    return ok;
  }
  // The way to 8 bits always starts from 24-bit pixels: this picture itself when it has them, else
  // the converted one.
  const COV_DIBBase& from = bits == 24 ? static_cast<const COV_DIBBase&>(*this) : converted;
  COV_DIB grey;
  LONG gh = from.m_pHeader->bmiHeader.biHeight;
  if (gh <= 0 || !grey.Create(w, gh, 8, 256)) return false;
  for (LONG y = 0; y < gh; ++y) {
    const BYTE* s = from.Row(y);
    BYTE* d = grey.Row(y);
    for (LONG x = 0; x < w; ++x) d[x] = static_cast<BYTE>((s[x * 3] + s[x * 3 + 1] + s[x * 3 + 2]) / 3);
  }
  RECT all = {0, 0, w, gh};
  // Only now may the old content go, since `from` can be this very object and its rows were needed
  // up to here.
  Free();
  bool ok = CopyFrom(grey, all);
  m_strName.Empty();
  return ok;
}

// ---------------------------------------------------------------------------
// Filters

namespace {

// Fills in the view the filters work on and says whether the picture suits them: 8 bits at any
// size, 24 or 32 bits only when both sides exceed one pixel.
bool Describe(const COV_DIBBase& dib, ovdib::detail::ImageView& view) {
  if (dib.IsEmpty()) return false;
  int bits = dib.GetBitCount();
  LONG w = dib.GetWidth(), h = dib.GetHeight();
  if (bits == 8) {
    view.channels = 1;
  } else if ((bits == 24 || bits == 32) && w > 1 && h > 1) {
    view.channels = bits / 8;
  } else {
    return false;
  }
  view.width = w;
  view.height = h;
  // The function keeps a reference to the picture, so the view must not outlive it.
  view.row = [&dib](LONG y) { return dib.Row(y); };
  return true;
}

}  // namespace

bool COV_DIBBase::ResizeInto(COV_DIBBase& destination, int mode) const {
  ovdib::detail::ImageView src, dst;
  // The destination must already exist at the wanted size, with the same number of channels; it is
  // written in place.
  if (!Describe(*this, src) || !Describe(destination, dst) || src.channels != dst.channels) return false;
  ovdib::detail::Resize(src, dst, mode);
  return true;
}

bool COV_DIBBase::RotateFrom(const COV_DIBBase& source, double cx, double cy, double angle) {
  ovdib::detail::ImageView src, dst;
  if (!Describe(source, src) || !Describe(*this, dst) || src.channels != dst.channels) return false;
  // The rotated pixels are taken from the source, so they count as premultiplied if the source's
  // do.
  m_dwFlags |= (source.m_dwFlags & OVDIB_PREMULTIPLIED);
  ovdib::detail::Rotate(src, dst, cx, cy, angle);
  return true;
}

// ---------------------------------------------------------------------------
// Pixels

COLORREF COV_DIBBase::GetPixel(POINT point) const {
  // Also the answer for an empty picture, another depth or a point outside, so the caller cannot
  // tell these from a pixel that really is magenta.
  const COLORREF magenta = 0xFF00FF;
  if (IsEmpty()) return magenta;
  int bits = GetBitCount();
  if (bits != 24 && bits != 32) return magenta;
  if (point.x < 0 || point.y < 0 || point.x >= GetWidth() || point.y >= GetHeight()) return magenta;
  const BYTE* p = Row(point.y) + point.x * (bits / 8);
  return RGB(p[2], p[1], p[0]);
}

bool COV_DIBBase::FillRect(const RECT& rect, COLORREF color) {
  if (IsEmpty()) return false;
  int bits = GetBitCount();
  if (bits != 8 && bits != 24 && bits != 32) return false;
  // Clipped to the picture first; a rectangle wholly outside leaves nothing to loop over and still
  // counts as success.
  RECT r = rect;
  r.left = std::max<LONG>(r.left, 0);
  r.top = std::max<LONG>(r.top, 0);
  r.right = std::min<LONG>(r.right, GetWidth());
  r.bottom = std::min<LONG>(r.bottom, GetHeight());
  BYTE R = GetRValue(color), G = GetGValue(color), B = GetBValue(color);
  for (LONG y = r.top; y < r.bottom; ++y) {
    BYTE* row = Row(y);
    for (LONG x = r.left; x < r.right; ++x) {
      if (bits == 8) {
        // An 8-bit picture takes the channel average as its value, without a look at its colour
        // table: RGB(30, 60, 90) writes 60.
        row[x] = static_cast<BYTE>((R + G + B) / 3);
      } else if (bits == 24) {
        row[x * 3] = B;
        row[x * 3 + 1] = G;
        row[x * 3 + 2] = R;
      } else {
        row[x * 4] = B;
        row[x * 4 + 1] = G;
        row[x * 4 + 2] = R;
        // Filled pixels are fully opaque, since a COLORREF carries no alpha.
        row[x * 4 + 3] = 255;
      }
    }
  }
  return true;
}

void COV_DIBBase::ClipRect(RECT& rect) const {
  // An empty picture's width of -1 is raised to 0, because std::clamp needs an upper bound that is
  // not below the lower one. In a 100 by 100 picture (-5, -5, 200, 50) becomes (0, 0, 100, 50).
  LONG w = std::max<LONG>(GetWidth(), 0), h = std::max<LONG>(GetHeight(), 0);
  rect.left = std::clamp<LONG>(rect.left, 0, w);
  rect.right = std::clamp<LONG>(rect.right, 0, w);
  rect.top = std::clamp<LONG>(rect.top, 0, h);
  rect.bottom = std::clamp<LONG>(rect.bottom, 0, h);
}

// ---------------------------------------------------------------------------
// COV_DIB

bool COV_DIB::LoadFromFile(const wchar_t* path, int type) {
  std::wstring p = path ? path : L"";
  bool ok = false;
  switch (PictureKind(p)) {
    case 'J':
      ok = LoadJPG(p.c_str());
      break;
    case 'B':
      ok = LoadBMP(p.c_str());
      break;
    case 'P':
      ok = LoadGDIPlus(p.c_str(), type);
      break;
    default:
      break;
  }
  g_fileLoads.fetch_add(1, std::memory_order_relaxed);
  // The name is set even when the load failed, and then also replaces the name of a picture that
  // is still held.
  m_strName = p.c_str();
  m_rcSource = RECT{0, 0, IsEmpty() ? 0 : GetWidth(), IsEmpty() ? 0 : GetHeight()};
  return ok;
}

// Checks extension and first bytes, then remembers the file instead of decoding it. A true answer
// therefore does not promise that the later read succeeds. On false the present content is
// untouched.
bool COV_DIB::DeferLoadFromFile(const wchar_t* path, int type) {
  std::wstring p = path ? path : L"";
  const char kind = PictureKind(p);
  if (kind == 0 || !StartsAsPicture(p, kind)) return false;
  Free();
  auto deferred = std::make_shared<COVDIBDeferredFile>();
  deferred->path = p;
  deferred->type = type;
  m_deferred = std::move(deferred);
  m_strName = p.c_str();
  // The size is not known yet; RealizeDeferred brings the real rectangle along with the pixels.
  m_rcSource = RECT{0, 0, 0, 0};
  return true;
}

unsigned long COV_DIB::GetFileLoadCount() { return g_fileLoads.load(std::memory_order_relaxed); }

bool COV_DIB::CopyRectFrom(const COV_DIBBase& source, const RECT& rect, const RECT& margins, int width, int height,
                           int flags, const int* edgeModes, int mode) {
  if (&source == this) return false;
  ovlibs::graphics::COV_DIBLoaderFromDIB loader(&source, rect, width, height, flags, edgeModes, &margins, mode);
  if (!Load(loader)) return false;
  m_strName = source.GetName();
  m_rcSource = rect;
  return true;
}

bool COV_DIB::Write(IOV_DIBWriter& writer) const {
  COVDIBData data;
  data.header = m_pHeader;
  data.bits = m_pBits;
  // The ownership flag is left out, so that freeing the record on the writer's side cannot release
  // this picture's blocks.
  data.flags = m_dwFlags & OVDIB_PREMULTIPLIED;
  return writer.Write(data);
}

bool COV_DIB::SaveJPG(const wchar_t* path, float quality) const {
  COV_DIBWriterToJPG writer(path, quality);
  return Write(writer);
}

bool COV_DIB::ToBitmap(CBitmap& bitmap, int width, int height, COLORREF background, bool fill) const {
  ovlibs::graphics::COV_DIBWriterToBitmap writer(bitmap, width, height, background, fill);
  return Write(writer);
}

bool COV_DIB::PremultiplyAlpha() {
  // The flag stops a second pass, which would darken the colours again: 200 at alpha 128 becomes
  // 100, and once more would make it 50.
  if (IsEmpty() || GetBitCount() != 32 || (m_dwFlags & OVDIB_PREMULTIPLIED)) return false;
  LONG w = GetWidth(), h = GetHeight();
  for (LONG y = 0; y < h; ++y) {
    BYTE* p = Row(y);
    for (LONG x = 0; x < w; ++x, p += 4) {
      unsigned a = p[3];
      p[0] = static_cast<BYTE>(p[0] * a / 255);
      p[1] = static_cast<BYTE>(p[1] * a / 255);
      p[2] = static_cast<BYTE>(p[2] * a / 255);
    }
  }
  m_dwFlags |= OVDIB_PREMULTIPLIED | OVDIB_SURFACE_STALE;
  return true;
}

// ---------------------------------------------------------------------------
// Free functions

namespace {

// Calls f with a pointer to the four bytes of each pixel, blue, green, red, alpha, from the top
// row down. Returns false without touching anything when a pointer is null or the depth is not 32
// bits.
bool Each32(BITMAPINFO* header, BYTE* bits, auto f) {
  if (header == nullptr || bits == nullptr || header->bmiHeader.biBitCount != 32) return false;
  LONG w = header->bmiHeader.biWidth, biH = header->bmiHeader.biHeight;
  LONG h = biH < 0 ? -biH : biH;
  for (LONG y = 0; y < h; ++y) {
    BYTE* p = ovdib::GetDIBRow(header, bits, y, biH);
    for (LONG x = 0; x < w; ++x, p += 4) f(p);
  }
  return true;
}

}  // namespace

bool MakeAlphaFromGrey(BITMAPINFO* header, BYTE* bits, COLORREF color) {
  return Each32(header, bits, [color](BYTE* p) {
    // The alpha must be taken first, because the next lines overwrite the grey it comes from.
    // White thus turns into the opaque colour and black into the same colour at alpha 0.
    p[3] = static_cast<BYTE>((p[0] + p[1] + p[2]) / 3);
    p[0] = GetBValue(color);
    p[1] = GetGValue(color);
    p[2] = GetRValue(color);
  });
}

bool SetAlphaByColorKey(BITMAPINFO* header, BYTE* bits, BYTE keyAlpha, COLORREF key, BYTE otherAlpha) {
  return Each32(header, bits, [=](BYTE* p) {
    // The key has to match exactly in all three channels; the alpha already in the pixel plays no
    // part.
    bool isKey = p[0] == GetBValue(key) && p[1] == GetGValue(key) && p[2] == GetRValue(key);
    p[3] = isKey ? keyAlpha : otherAlpha;
  });
}

// Writes into an existing 32-bit destination of the same size and gives every pixel the one alpha.
// The heights are compared with their signs, since rows are walked in memory order and a different
// order would turn the picture upside down.
bool Convert24To32WithAlpha(COV_DIBBase& destination, const COV_DIBBase& source, BYTE alpha, bool premultiply) {
  if (destination.IsEmpty() || source.IsEmpty()) return false;
  if (source.GetBitCount() != 24 || destination.GetBitCount() != 32 || source.GetWidth() != destination.GetWidth() ||
      source.GetHeader()->bmiHeader.biHeight != destination.GetHeader()->bmiHeader.biHeight)
    return false;
  LONG w = source.GetWidth(), h = source.GetHeight();
  size_t ss = static_cast<size_t>(source.GetStride()), ds = static_cast<size_t>(destination.GetStride());
  for (LONG y = 0; y < h; ++y) {
    const BYTE* s = source.GetBits() + ss * static_cast<size_t>(y);
    BYTE* d = destination.GetBits() + ds * static_cast<size_t>(y);
    for (LONG x = 0; x < w; ++x) {
      for (int k = 0; k < 3; ++k) {
        unsigned v = s[x * 3 + k];
        // At alpha 255 the product would equal the value itself, so the multiplication is skipped.
        // At alpha 128 a channel of 200 becomes 100.
        d[x * 4 + k] = static_cast<BYTE>(premultiply && alpha != 255 ? v * alpha / 255 : v);
      }
      d[x * 4 + 3] = alpha;
    }
  }
  // Set for alpha 255 as well, where plain and premultiplied bytes are the same.
  if (premultiply) destination.SetFlags(destination.GetFlags() | OVDIB_PREMULTIPLIED);
  return true;
}
