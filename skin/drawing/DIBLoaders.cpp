/*
 * Fills COVDIBData records from blank parameters, GDI bitmaps, other DIBs and picture files, and
 * writes them out to GDI bitmaps or JPEG. A loader frees the record, sets the owning flag,
 * allocates header and pixels, then fills them; a failure after allocation goes through Fail, so
 * no half-built picture is left. Copies from another DIB run from Load to NineGrid, Resample or
 * Crop, each falling back to the next simpler one when its extra inputs are absent. The paths that
 * use GDI+ first call EnsureGdiPlus, whose single start-up they share.
 */
#include "skin/drawing/DIBLoaders.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "foundation/OvFile.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/win32/user/Paint.h"
#include "skin/drawing/detail/BmpParse.h"

namespace ovlibs::graphics {

namespace {

// Lets an error path clean up and return in one statement. The owning flag has to be set before
// the first allocation, since it is what marks the buffers as the record's to release.
bool Fail(COVDIBData& out) {
  out.Free();
  return false;
}

// The header block with the grey ramp and a zero pixel buffer of
// (colours + height × stride / 4) × 4 + 44 bytes.
bool MakeParams(COVDIBData& out, int width, int height, int bitCount, int colorsUsed) {
  out.Free();
  out.flags = OVDIB_OWNS;
  // A negative width is refused here because the cast to unsigned below would turn it into a huge
  // number. Zero width passes and gives a picture without pixel data.
  if (height <= 0 || width < 0 || colorsUsed < 0 || colorsUsed > 256) return Fail(out);
  switch (bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return Fail(out);
  }
  // Rows are rounded up to whole 32-bit words: 10 pixels at 24 bpp are 240 bits, (240 + 31) / 32 =
  // 8 words or 32 bytes. Working in 64 bits keeps the product exact until the 2 GB limit is
  // checked.
  unsigned long long dwords = (static_cast<unsigned long long>(width) * bitCount + 31) / 32;
  unsigned long long size = (colorsUsed + static_cast<unsigned long long>(height) * dwords) * 4 + 44;
  if (size > (1ull << 31)) return Fail(out);
  out.header = static_cast<BITMAPINFO*>(std::calloc(1, kOVDIBHeaderBlock));
  out.bits = static_cast<BYTE*>(std::calloc(1, static_cast<size_t>(size)));
  if (out.header == nullptr || out.bits == nullptr) return Fail(out);
  BITMAPINFOHEADER& h = out.header->bmiHeader;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bitCount);
  h.biCompression = BI_RGB;
  h.biClrUsed = static_cast<DWORD>(colorsUsed);
  // All 256 entries are written whatever colorsUsed says, so an 8-bit index has a defined grey
  // even beyond the declared table.
  for (int i = 0; i < 256; ++i) {
    BYTE v = static_cast<BYTE>(i);
    out.header->bmiColors[i] = RGBQUAD{v, v, v, 0};
  }
  return true;
}

// Entries after the 40-byte header worth copying: the colour table or the
// three BI_BITFIELDS masks, at most 256.
UINT TableEntries(const BITMAPINFOHEADER& h) {
  UINT n = ovdib::ColorTableEntries(h);
  // With BI_BITFIELDS the three channel masks sit where a colour table would start, so copying
  // them as three entries keeps 16 and 32 bpp pixels readable.
  if (n == 0 && h.biCompression == BI_BITFIELDS && (h.biBitCount == 16 || h.biBitCount == 32)) n = 3;
  return std::min<UINT>(n, 256);
}

}  // namespace

bool COV_DIBLoaderFromParams::Load(COVDIBData& out) {
  return MakeParams(out, m_width, m_height, m_bitCount, m_colorsUsed);
}

bool COV_DIBLoaderFromBitmap::Load(COVDIBData& out) {
  out.Free();
  out.flags = OVDIB_OWNS;
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return Fail(out);
  // Gives the screen DC back on each of the returns below, including the failing ones.
  struct Release {
    HDC dc;
    ~Release() { ReleaseDC(nullptr, dc); }
  } release{screen};
  std::vector<BYTE> probe(kOVDIBHeaderBlock, 0);
  auto* info = reinterpret_cast<BITMAPINFO*>(probe.data());
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  // With a null buffer and a zero bit count GetDIBits only fills in the header, which tells the
  // bitmap's own size and depth. The probe has the full header block's size so that there is room
  // behind the header.
  if (m_bitmap == nullptr || GetDIBits(screen, m_bitmap, 0, 0, nullptr, info, DIB_RGB_COLORS) == 0)
    return Fail(out);
  BITMAPINFOHEADER h = info->bmiHeader;
  // The sign of biHeight only tells the row order, so the buffer size uses its absolute value
  // while the header keeps the sign.
  LONG height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  LONG stride = ovdib::Stride(h.biBitCount, h.biWidth);
  if (height <= 0 || stride <= 0) return Fail(out);
  out.header = static_cast<BITMAPINFO*>(std::calloc(1, kOVDIBHeaderBlock));
  out.bits = static_cast<BYTE*>(std::malloc(static_cast<size_t>(stride) * static_cast<size_t>(height)));
  if (out.header == nullptr || out.bits == nullptr) return Fail(out);
  // The second call reads the wanted format from this header, fills the pixels and writes the
  // colour table behind it, which is why the full header block is allocated and not just 40 bytes.
  out.header->bmiHeader = h;
  if (GetDIBits(screen, m_bitmap, 0, static_cast<UINT>(height), out.bits, out.header, DIB_RGB_COLORS) == 0)
    return Fail(out);
  if (h.biBitCount == 1) out.header->bmiHeader.biClrUsed = 2;
  return true;
}

// ---------------------------------------------------------------------------
// From another bitmap

bool COV_DIBLoaderFromDIB::Load(COVDIBData& out) {
  // The source, margins and edge modes are held as plain pointers, so they must stay valid until
  // Load returns.
  out.Free();
  if (m_margins != nullptr) return NineGrid(out);
  return Resample(out);
}

// Copies the rectangle row by row without scaling. The rectangle must be non-empty and lie wholly
// inside the source; it is not clipped. Only 8, 24 and 32 bpp are taken, because there a pixel
// starts on a byte boundary and a column offset is simply left × bytes per pixel.
bool COV_DIBLoaderFromDIB::Crop(COVDIBData& out) {
  out.Free();
  const COV_DIBBase* s = m_source;
  const RECT& r = m_rect;
  if (s == nullptr || s->IsEmpty()) return false;
  if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom || r.right > s->GetWidth() ||
      r.bottom > s->GetHeight())
    return false;
  int bits = s->GetBitCount();
  if (bits != 8 && bits != 24 && bits != 32) return false;
  const BITMAPINFOHEADER& sh = s->GetHeader()->bmiHeader;
  LONG w = r.right - r.left, h = r.bottom - r.top;
  UINT entries = TableEntries(sh);
  if (!MakeParams(out, w, h, bits, static_cast<int>(std::min<DWORD>(sh.biClrUsed, 256)))) return false;
  out.flags |= (s->GetFlags() & OVDIB_PREMULTIPLIED);
  // Takes over compression, resolution and the other source fields, then resets those that depend
  // on the new size. The positive height makes the copy bottom-up even if the source is stored
  // top-down.
  out.header->bmiHeader = sh;
  out.header->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  out.header->bmiHeader.biWidth = w;
  out.header->bmiHeader.biHeight = h;
  out.header->bmiHeader.biClrUsed = std::min<DWORD>(sh.biClrUsed, 256);
  out.header->bmiHeader.biSizeImage = static_cast<DWORD>(ovdib::Stride(bits, w) * h);
  // Replaces only the entries the source has; the rest of the table keeps the grey ramp from
  // MakeParams.
  std::memcpy(out.header->bmiColors, s->GetHeader()->bmiColors, entries * sizeof(RGBQUAD));
  int bpp = bits / 8;
  for (LONG i = 0; i < h; ++i) {
    const BYTE* from = s->Row(r.top + i);
    BYTE* to = ovdib::GetDIBRow(out.header, out.bits, i, h);
    std::memcpy(to, from + static_cast<size_t>(r.left) * bpp, static_cast<size_t>(w) * bpp);
  }
  return true;
}

// Builds the picture in fixed steps: crop, tile across, tile down, then stretch or paste. Flags 3
// on a 10×5 rectangle with a 25×20 target first make a 25×5 strip, then stretch it to 25×20. A
// target size of zero or less, or one equal to the rectangle, needs no resampling and becomes a
// plain crop.
bool COV_DIBLoaderFromDIB::Resample(COVDIBData& out) {
  LONG rw = m_rect.right - m_rect.left, rh = m_rect.bottom - m_rect.top;
  if (m_width <= 0 || m_height <= 0 || (m_width == rw && m_height == rh)) return Crop(out);
  if (m_source == nullptr || m_source->IsEmpty()) return false;
  int bits = m_source->GetBitCount();
  COV_DIB target, work;
  if (!target.Create(m_width, m_height, bits, 0)) return false;
  // The target shares the source's colour table (8-bit pictures).
  std::memcpy(target.GetHeader()->bmiColors, m_source->GetHeader()->bmiColors,
              TableEntries(m_source->GetHeader()->bmiHeader) * sizeof(RGBQUAD));
  COVDIBData cropped;
  if (!Crop(cropped)) return false;
  // From here work owns the cropped buffers and cropped must not free them.
  work.Attach(cropped.header, cropped.bits, true, (cropped.flags & OVDIB_PREMULTIPLIED) != 0);
  LONG workWidth = rw;
  if (m_flags & 2) {
    COV_DIB strip;
    if (!strip.Create(m_width, rh, bits, 0)) return false;
    // Crop has already refused an empty rectangle, so rw and rh are at least 1 and both tiling
    // loops advance. For rw 10 and width 25 the tiles start at 0, 10 and 20, the last one reaching
    // past the right edge.
    for (LONG x = 0; x < m_width; x += rw) work.PasteInto(strip, x, 0);
    work = strip;
    workWidth = m_width;
  }
  if (m_flags & 4) {
    COV_DIB column;
    if (!column.Create(workWidth, m_height, bits, 0)) return false;
    for (LONG y = 0; y < m_height; y += rh) work.PasteInto(column, 0, y);
    work = column;
  }
  if (m_flags & 1) {
    if (!work.ResizeInto(target, m_mode)) {
      // Pictures the filters cannot describe (one pixel wide or high):
      // nearest neighbour by hand.
      int bpp = bits / 8;
      for (LONG y = 0; y < m_height; ++y) {
        const BYTE* from = work.Row(y * work.GetHeight() / m_height);
        BYTE* to = target.Row(y);
        // Integer division picks the source pixel: stretching 2 columns to 5 gives source columns
        // 0, 0, 0, 1, 1. The index stays below the source width because x is below m_width.
        for (LONG x = 0; x < m_width; ++x)
          std::memcpy(to + x * bpp, from + (x * work.GetWidth() / m_width) * bpp, static_cast<size_t>(bpp));
      }
    }
  } else {
    // Without stretching the result goes to the top left corner, and whatever it doesn't cover
    // keeps the content Create gave it.
    work.PasteInto(target, 0, 0);
  }
  // Ownership moves to out. The flags of target are cleared before its pointers are replaced, so
  // that neither Attach nor its destructor treats the buffers as its own.
  out.header = target.GetHeader();
  out.bits = target.GetBits();
  out.flags = OVDIB_OWNS | (m_source->GetFlags() & OVDIB_PREMULTIPLIED);
  target.SetFlags(0);  // hand the memory over
  target.Attach(nullptr, nullptr, false, false);
  return true;
}

// Cuts the rectangle into a centre, four edges and four corners by the margins and scales them
// separately, so that borders keep their thickness. With a 30 pixel wide source, margins of 10 and
// a target width of 100, the centre's source columns 10..20 fill target columns 10..90.
bool COV_DIBLoaderFromDIB::NineGrid(COVDIBData& out) {
  const RECT& m = *m_margins;
  const int W = m_width, H = m_height;
  if (W <= 0 || H <= 0 || (m.left == 0 && m.top == 0 && m.right == 0 && m.bottom == 0)) return Resample(out);
  if (m_source == nullptr || m_source->IsEmpty()) return false;
  const RECT& S = m_rect;
  // Edge modes are ordered left, top, right, bottom; without them the edges use the same flags as
  // the centre.
  int modes[4] = {m_flags, m_flags, m_flags, m_flags};
  if (m_edgeModes) std::copy(m_edgeModes, m_edgeModes + 4, modes);
  COV_DIB target;
  if (!target.Create(W, H, m_source->GetBitCount(), 0)) return false;
  // When the margins exceed the target, a part's rectangle turns inside out and is skipped: width
  // 15 with margins of 10 would put the centre at 10..5. The corners then overlap, and those drawn
  // later win.
  auto positive = [](const RECT& r) { return r.right > r.left && r.bottom > r.top; };
  auto part = [&](RECT src, RECT dst, int flags) {
    if (positive(src) && positive(dst)) target.PasteResampled(*m_source, src, dst, flags, m_mode);
  };
  part({S.left + m.left, S.top + m.top, S.right - m.right, S.bottom - m.bottom}, {m.left, m.top, W - m.right, H - m.bottom},
       m_flags);
  if (m.left) part({S.left, S.top + m.top, S.left + m.left, S.bottom - m.bottom}, {0, m.top, m.left, H - m.bottom}, modes[0]);
  if (m.top) part({S.left + m.left, S.top, S.right - m.right, S.top + m.top}, {m.left, 0, W - m.right, m.top}, modes[1]);
  if (m.right)
    part({S.right - m.right, S.top + m.top, S.right, S.bottom - m.bottom}, {W - m.right, m.top, W, H - m.bottom}, modes[2]);
  if (m.bottom)
    part({S.left + m.left, S.bottom - m.bottom, S.right - m.right, S.bottom}, {m.left, H - m.bottom, W - m.right, H},
         modes[3]);
  // Corners have equal source and target sizes, so they need neither stretching nor tiling and
  // pass flags 0.
  if (m.left && m.top) part({S.left, S.top, S.left + m.left, S.top + m.top}, {0, 0, m.left, m.top}, 0);
  if (m.right && m.top) part({S.right - m.right, S.top, S.right, S.top + m.top}, {W - m.right, 0, W, m.top}, 0);
  if (m.right && m.bottom)
    part({S.right - m.right, S.bottom - m.bottom, S.right, S.bottom}, {W - m.right, H - m.bottom, W, H}, 0);
  if (m.left && m.bottom) part({S.left, S.bottom - m.bottom, S.left + m.left, S.bottom}, {0, H - m.bottom, m.left, H}, 0);
  out.header = target.GetHeader();
  out.bits = target.GetBits();
  out.flags = OVDIB_OWNS | (m_source->GetFlags() & OVDIB_PREMULTIPLIED);
  target.SetFlags(0);
  target.Attach(nullptr, nullptr, false, false);
  return true;
}

// ---------------------------------------------------------------------------
// Files

namespace {

// The whole file, bounded; false when it cannot be read.
bool ReadWholeFile(const std::wstring& path, std::vector<BYTE>& data, size_t limit) {
  if (path.empty()) return false;
  OvOSAL::OvFile file(OvOSAL::OvPath(path.c_str()));
  if (file.Open(OvOSAL::OvFile::eModeRead) != OvOSAL::OvFile::eOK) return false;
  data.clear();
  BYTE chunk[65536];
  for (;;) {
    DWORD got = 0;
    if (file.Read(chunk, sizeof chunk, &got) != OvOSAL::OvFile::eOK) return false;
    if (got == 0) break;
    // Checked before the chunk is appended, so data never grows past the limit; a file of exactly
    // that size is still accepted.
    if (data.size() + got > limit) return false;
    data.insert(data.end(), chunk, chunk + got);
    // A short read is taken as the end of the file. An empty file ends the loop at once and
    // returns true with no data, leaving its rejection to the caller.
    if (got < sizeof chunk) break;
  }
  return true;
}

}  // namespace

bool COV_DIBLoaderFromBMP::Load(COVDIBData& out) {
  out.Free();
  std::vector<BYTE> data;
  if (!ReadWholeFile(m_path, data, ovdib::detail::kMaxBmpFile)) return false;
  return ovdib::detail::ParseBmp(data.data(), data.size(), out);
}

namespace {

// Decodes a picture file through GDI+ into a bottom-up DIB of 24 or 32 bpp.
bool LoadThroughGdiPlus(const std::wstring& path, int type, COVDIBData& out) {
  using namespace Gdiplus;
  using namespace Gdiplus::DllExports;
  out.Free();
  PixelFormat format;
  int bits;
  switch (type) {
    case 0: format = PixelFormat24bppRGB; bits = 24; break;
    case 2: format = PixelFormat32bppRGB; bits = 32; break;
    case 6: format = PixelFormat32bppPARGB; bits = 32; break;
    default: return false;
  }
  if (path.empty() || !EnsureGdiPlus()) return false;
  GpBitmap* bitmap = nullptr;
  if (GdipCreateBitmapFromFile(path.c_str(), &bitmap) != Ok || bitmap == nullptr) return false;
  struct Dispose {
    GpBitmap* b;
    ~Dispose() { GdipDisposeImage(b); }
  } dispose{bitmap};
  UINT w = 0, h = 0;
  if (GdipGetImageWidth(bitmap, &w) != Ok || GdipGetImageHeight(bitmap, &h) != Ok || w < 1 || h < 1) return false;
  // Flipped so that the scan lines come out bottom-up, as a DIB keeps them.
  if (GdipImageRotateFlip(bitmap, RotateNoneFlipY) != Ok) return false;
  LONG stride = ovdib::Stride(bits, static_cast<LONG>(w));
  unsigned long long total = static_cast<unsigned long long>(stride) * h;
  if (stride <= 0 || total > (1ull << 31)) return false;
  GpRect all(0, 0, static_cast<INT>(w), static_cast<INT>(h));
  BitmapData locked = {};
  if (GdipBitmapLockBits(bitmap, &all, ImageLockModeRead, format, &locked) != Ok) return false;
  // The flag is set along with the format: only type 6 asks GDI+ for colours already multiplied by
  // alpha.
  out.flags = OVDIB_OWNS | (type == 6 ? DWORD{OVDIB_PREMULTIPLIED} : DWORD{0});
  // Room for the header and one colour entry only, 44 bytes, unlike the full block used elsewhere.
  // That is enough for 24 and 32 bpp BI_RGB, but nobody may write a colour table into it.
  out.header = static_cast<BITMAPINFO*>(std::calloc(1, sizeof(BITMAPINFOHEADER) + 4));
  out.bits = static_cast<BYTE*>(std::malloc(static_cast<size_t>(total)));
  bool ok = out.header != nullptr && out.bits != nullptr;
  if (ok) {
    BITMAPINFOHEADER& bh = out.header->bmiHeader;
    bh.biSize = sizeof(BITMAPINFOHEADER);
    bh.biWidth = static_cast<LONG>(w);
    bh.biHeight = static_cast<LONG>(h);
    bh.biPlanes = 1;
    bh.biBitCount = static_cast<WORD>(bits);
    bh.biCompression = BI_RGB;
    size_t rowBytes = std::min<size_t>(static_cast<size_t>(stride), static_cast<size_t>(std::abs(locked.Stride)));
    for (UINT y = 0; y < h; ++y) {
      // The stride of locked bits can be negative, so the offset is computed in signed arithmetic.
      const BYTE* from = static_cast<const BYTE*>(locked.Scan0) + static_cast<ptrdiff_t>(y) * locked.Stride;
      BYTE* to = out.bits + static_cast<size_t>(y) * stride;
      std::memcpy(to, from, rowBytes);
      // The pixel buffer comes from malloc, so bytes that GDI+ doesn't supply have to be cleared
      // here.
      if (rowBytes < static_cast<size_t>(stride)) std::memset(to + rowBytes, 0, static_cast<size_t>(stride) - rowBytes);
    }
  }
  // Runs whether or not the allocation worked, and before dispose destroys the bitmap on return;
  // an early return above would leave the bits locked.
  GdipBitmapUnlockBits(bitmap, &locked);
  if (!ok) return Fail(out);
  return true;
}

}  // namespace

bool COV_DIBLoaderFromGDIPlus::Load(COVDIBData& out) { return LoadThroughGdiPlus(m_path, m_type, out); }

// ---------------------------------------------------------------------------
// Writers

bool COV_DIBWriterToBitmap::Write(const COVDIBData& in) {
  if (in.header == nullptr || in.bits == nullptr) return false;
  const BITMAPINFOHEADER& h = in.header->bmiHeader;
  long long pw = h.biWidth, ph = h.biHeight < 0 ? -static_cast<long long>(h.biHeight) : h.biHeight;
  if (pw <= 0 || ph <= 0) return false;
  long long tw = m_width < 0 ? pw : m_width, th = m_height < 0 ? ph : m_height;
  long long dw = tw, dh = th;
  // Cross-multiplied to compare the ratios without rounding. A 200×100 picture in a 100×100 target
  // gives 10000 against 20000, so the target is not wider. Fitting then draws 100×50 at y = 25;
  // filling draws 200×100 from (0, 0) and the right half falls outside.
  if (tw * ph != th * pw) {
    bool targetWider = tw * ph > th * pw;
    if (targetWider != m_fill) {
      dh = th;
      dw = pw * th / ph;
    } else {
      dw = tw;
      dh = ph * tw / pw;
    }
  }
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return false;
  // The former bitmap goes before the new one exists, so a failure below leaves m_target empty,
  // while the failures above leave it untouched.
  m_target.DeleteObject();
  HBITMAP bitmap = CreateCompatibleBitmap(screen, static_cast<int>(tw), static_cast<int>(th));
  HDC mem = bitmap ? CreateCompatibleDC(screen) : nullptr;
  ReleaseDC(nullptr, screen);
  if (bitmap == nullptr || mem == nullptr) {
    if (bitmap) DeleteObject(bitmap);
    return false;
  }
  // m_target owns the bitmap from here on, so it isn't deleted below, even when drawing fails and
  // false is returned.
  m_target.Attach(bitmap);
  HGDIOBJ old = SelectObject(mem, bitmap);
  int oldMode = SetStretchBltMode(mem, HALFTONE);
  POINT oldOrg;
  // Windows requires the brush origin to be set again after switching to HALFTONE, otherwise the
  // dither pattern can be misaligned.
  SetBrushOrgEx(mem, 0, 0, &oldOrg);
  if (dw != tw || dh != th) {
    RECT all = {0, 0, static_cast<LONG>(tw), static_cast<LONG>(th)};
    HBRUSH brush = CreateSolidBrush(m_background);
    ::FillRect(mem, &all, brush);
    DeleteObject(brush);
  }
  long long x = m_fill ? 0 : (tw - dw) / 2, y = m_fill ? 0 : (th - dh) / 2;
  int drawn = StretchDIBits(mem, static_cast<int>(x), static_cast<int>(y), static_cast<int>(dw), static_cast<int>(dh),
                            0, 0, static_cast<int>(pw), static_cast<int>(ph), in.bits, in.header, DIB_RGB_COLORS,
                            SRCCOPY);
  SetBrushOrgEx(mem, oldOrg.x, oldOrg.y, nullptr);
  SetStretchBltMode(mem, oldMode);
  // The bitmap must leave the memory DC before the DC goes, since a bitmap can be selected into
  // only one DC at a time and the caller will want to use it.
  SelectObject(mem, old);
  DeleteDC(mem);
  return drawn > 0;
}

COVGDIPlusToken::COVGDIPlusToken() {
  Gdiplus::GdiplusStartupInput input;
  // A zero token marks a failed start, so the destructor doesn't shut down what never ran.
  if (Gdiplus::GdiplusStartup(&m_token, &input, nullptr) != Gdiplus::Ok) m_token = 0;
}

COVGDIPlusToken::~COVGDIPlusToken() {
  if (m_token) Gdiplus::GdiplusShutdown(m_token);
}

// call_once makes concurrent first callers wait for the same start. A failed start is not retried:
// the token object stays with a zero value and later calls return false as well. The static token
// shuts GDI+ down when statics are destroyed.
bool EnsureGdiPlus() {
  static std::once_flag once;
  static std::unique_ptr<COVGDIPlusToken> token;
  std::call_once(once, [] { token = std::make_unique<COVGDIPlusToken>(); });
  return token && token->IsStarted();
}

}  // namespace ovlibs::graphics

// ---------------------------------------------------------------------------
// JPEG

bool COV_DIBLoaderFromJPG::Load(COVDIBData& out) {
  out.Free();
  // Only JPEG files: the start-of-image marker first.
  std::vector<BYTE> head;
  {
    if (m_path.empty()) return false;
    OvOSAL::OvFile file(OvOSAL::OvPath(m_path.c_str()));
    if (file.Open(OvOSAL::OvFile::eModeRead) != OvOSAL::OvFile::eOK) return false;
    BYTE soi[3] = {};
    DWORD got = 0;
    if (file.Read(soi, 3, &got) != OvOSAL::OvFile::eOK || got != 3 || soi[0] != 0xFF || soi[1] != 0xD8 ||
        soi[2] != 0xFF)
      return false;
  }
  return ovlibs::graphics::COV_DIBLoaderFromGDIPlus(m_path.c_str(), 0).Load(out);
}

// Adding 0.5 before the cast rounds to nearest: 0.856 becomes 86.1 and then 86. Clamping first
// keeps the result within 0..100, as 1.0 gives 100.5 and so 100.
int COV_DIBWriterToJPG::EncoderQuality(float quality) {
  quality = std::clamp(quality, 0.0f, 1.0f);
  return static_cast<int>(quality * 100 + 0.5f);
}

bool COV_DIBWriterToJPG::Write(const COVDIBData& in) {
  using namespace Gdiplus;
  using namespace Gdiplus::DllExports;
  if (in.header == nullptr || in.bits == nullptr || m_path.empty()) return false;
  const BITMAPINFOHEADER& h = in.header->bmiHeader;
  if (h.biBitCount != 24 || h.biWidth <= 0 || h.biHeight == 0) return false;
  if (!ovlibs::graphics::EnsureGdiPlus()) return false;
  LONG w = h.biWidth, height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  LONG stride = ovdib::Stride(24, w);
  // Upright rows whatever the picture's row order.
  std::vector<BYTE> upright(static_cast<size_t>(stride) * height);
  for (LONG y = 0; y < height; ++y)
    std::memcpy(upright.data() + static_cast<size_t>(y) * stride, ovdib::GetDIBRow(in.header, in.bits, y, h.biHeight),
                static_cast<size_t>(stride));
  GpBitmap* bitmap = nullptr;
  if (GdipCreateBitmapFromScan0(w, height, stride, PixelFormat24bppRGB, upright.data(), &bitmap) != Ok) return false;
  UINT count = 0, size = 0;
  CLSID jpeg = {};
  bool found = false;
  if (GdipGetImageEncodersSize(&count, &size) == Ok && size > 0) {
    // The size is in bytes and covers the strings the codec entries point to as well, so it is
    // more than count × sizeof(ImageCodecInfo). The CLSID is copied out because the buffer ends
    // with this block.
    std::vector<BYTE> buffer(size);
    auto* codecs = reinterpret_cast<ImageCodecInfo*>(buffer.data());
    if (GdipGetImageEncoders(count, size, codecs) == Ok) {
      for (UINT i = 0; i < count; ++i) {
        if (std::memcmp(&codecs[i].FormatID, &ImageFormatJPEG, sizeof(GUID)) == 0) {
          jpeg = codecs[i].Clsid;
          found = true;
        }
      }
    }
  }
  // The encoder parameter stores only a pointer to this value, so it has to be a ULONG that lives
  // until the save is done.
  ULONG quality = static_cast<ULONG>(EncoderQuality(m_quality));
  EncoderParameters params;
  params.Count = 1;
  params.Parameter[0].Guid = Gdiplus::EncoderQuality;
  params.Parameter[0].NumberOfValues = 1;
  params.Parameter[0].Type = EncoderParameterValueTypeLong;
  params.Parameter[0].Value = &quality;
  bool ok = found && GdipSaveImageToFile(bitmap, m_path.c_str(), &jpeg, &params) == Ok;
  GdipDisposeImage(bitmap);
  return ok;
}
