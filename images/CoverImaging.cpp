/*
 * Converts between encoded pictures in memory and 24-bit COV_DIB pixels, and scales those pixels.
 * Decoding and encoding both run through a memory stream and a GDI+ bitmap, copying row by row
 * because the two sides may pad rows differently. The PNG and JPEG encoders share one helper that
 * differs only in the encoder and its parameters. Scaling goes to the drawing layer's resampler,
 * except for one-pixel-wide or one-pixel-high pictures, which are averaged here.
 */
#include "images/CoverImaging.h"

#include <algorithm>
#include <cstring>

#include "platform/com/Stream.h"
#include "platform/gdiplus/Gdiplus.h"
#include "skin/drawing/DIBLoaders.h"

namespace covers {

namespace {
// GDI+'s PNG encoder.
constexpr CLSID kPngEncoder = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
// GDI+'s JPEG encoder.
constexpr CLSID kJpegEncoder = {0x557cf401, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};

// Declared here because EncodePng and EncodeJpeg call it before its definition further down.
bool Encode(const COV_DIB& picture, const CLSID& encoder, const Gdiplus::EncoderParameters* params,
            std::vector<BYTE>& bytes);
}  // namespace

bool DecodePicture(const BYTE* data, std::size_t size, COV_DIB& picture) {
  if (data == nullptr || size == 0 || size > kMaxPictureBytes) return false;
  // GDI+ must be running before the first Bitmap is constructed.
  if (!ovlibs::graphics::EnsureGdiPlus()) return false;
  IStream* stream = SHCreateMemStream(data, static_cast<UINT>(size));
  if (stream == nullptr) return false;
  // The inner braces destroy the bitmap before the stream is released, since GDI+ may still read
  // from the stream while the bitmap lives.
  bool ok = false;
  {
    Gdiplus::Bitmap bitmap(stream);
    const UINT width = bitmap.GetWidth(), height = bitmap.GetHeight();
    // The sides are checked before LockBits and Create, which would allocate memory for the full
    // pixel area.
    if (bitmap.GetLastStatus() == Gdiplus::Ok && width > 0 && height > 0 && width <= kMaxPictureSide &&
        height <= kMaxPictureSide) {
      Gdiplus::Rect all(0, 0, static_cast<INT>(width), static_cast<INT>(height));
      Gdiplus::BitmapData rows{};
      // Asking for 24 bits makes GDI+ convert other pixel formats, so each pixel copied below is
      // three bytes.
      if (bitmap.LockBits(&all, Gdiplus::ImageLockModeRead, Gdiplus::PixelFormat24bppRGB, &rows) == Gdiplus::Ok) {
        if (picture.Create(static_cast<int>(width), static_cast<int>(height), 24, 0)) {
          // Stride is signed and may be negative for rows stored bottom up; the offset is
          // therefore computed as ptrdiff_t, not as an unsigned size.
          for (UINT y = 0; y < height; ++y)
            std::memcpy(picture.Row(static_cast<LONG>(y)),
                        static_cast<const BYTE*>(rows.Scan0) + static_cast<std::ptrdiff_t>(y) * rows.Stride,
                        static_cast<std::size_t>(width) * 3);
          ok = true;
        }
        // Also reached when Create fails, so a successful lock is always undone.
        bitmap.UnlockBits(&rows);
      }
    }
  }
  stream->Release();
  return ok;
}

void FitSize(LONG width, LONG height, LONG maxWidth, LONG maxHeight, LONG& fitWidth, LONG& fitHeight) {
  fitWidth = width;
  fitHeight = height;
  if (width <= maxWidth && height <= maxHeight) return;
  // In a 200 x 200 box, 500 x 1000 becomes 100 x 200 and 1000 x 500 becomes 200 x 100. The
  // products are formed in 64 bits so that large sides cannot overflow a LONG.
  if (width < height) {
    fitHeight = maxHeight;
    fitWidth = static_cast<LONG>(static_cast<long long>(width) * maxHeight / height);
  } else {
    fitWidth = maxWidth;
    fitHeight = static_cast<LONG>(static_cast<long long>(height) * maxWidth / width);
  }
  // Truncation can reach 0: 5000 x 10 in a 100 x 100 box gives height 10 * 100 / 5000 = 0, raised
  // to 1.
  if (fitWidth < 1) fitWidth = 1;
  if (fitHeight < 1) fitHeight = 1;
}

bool ShrinkToFit(const COV_DIB& picture, LONG maxWidth, LONG maxHeight, COV_DIB& result) {
  if (picture.IsEmpty()) return false;
  LONG width = 0, height = 0;
  FitSize(picture.GetWidth(), picture.GetHeight(), maxWidth, maxHeight, width, height);
  if (width == picture.GetWidth() && height == picture.GetHeight()) {
    // A picture that already fits is copied with its own bit depth; only a resized one is created
    // as 24-bit. The check after it catches a copy that came out empty.
    result = picture;
    return !result.IsEmpty();
  }
  if (!result.Create(width, height, 24, 0)) return false;
  // Area averaging: a shrunk cover keeps its fine detail as an average.
  return picture.ResizeInto(result, 3);
}

bool ResamplePicture(const COV_DIB& picture, COV_DIB& result) {
  if (picture.IsEmpty() || result.IsEmpty() || picture.GetBitCount() != 24 || result.GetBitCount() != 24) return false;
  const LONG sw = picture.GetWidth(), sh = picture.GetHeight(), dw = result.GetWidth(), dh = result.GetHeight();
  // Mode 3 needs both sides to shrink or stay; if either one grows, mode 1 is used for the whole
  // picture.
  if (sw > 1 && sh > 1 && dw > 1 && dh > 1) return picture.ResizeInto(result, dw <= sw && dh <= sh ? 3 : 1);
  for (LONG y = 0; y < dh; ++y) {
    const LONG y0 = y * sh / dh, y1 = std::max(y0 + 1, (y + 1) * sh / dh);
    BYTE* out = result.Row(y);
    for (LONG x = 0; x < dw; ++x) {
      // Source columns x0 up to but not including x1 feed one result pixel: from 10 to 4 columns,
      // x = 1 covers 2 to 4. When enlarging, the maximum keeps the span at one column, so count is
      // never 0.
      const LONG x0 = x * sw / dw, x1 = std::max(x0 + 1, (x + 1) * sw / dw);
      unsigned long long sum[3] = {0, 0, 0}, count = 0;
      for (LONG v = y0; v < y1; ++v) {
        const BYTE* row = picture.Row(v);
        for (LONG u = x0; u < x1; ++u, ++count)
          for (int c = 0; c < 3; ++c) sum[c] += row[3 * u + c];
      }
      // Adding half the count rounds to nearest: a sum of 5 over 2 pixels gives 3.
      for (int c = 0; c < 3; ++c) out[3 * x + c] = static_cast<BYTE>((sum[c] + count / 2) / count);
    }
  }
  return true;
}

bool EncodePng(const COV_DIB& picture, std::vector<BYTE>& bytes) {
  return Encode(picture, kPngEncoder, nullptr, bytes);
}

bool EncodeJpeg(const COV_DIB& picture, int quality, std::vector<BYTE>& bytes) {
  // The parameter block holds only a pointer to this variable, which must therefore live until
  // Encode returns.
  ULONG value = static_cast<ULONG>(quality < 1 ? 1 : (quality > 100 ? 100 : quality));
  Gdiplus::EncoderParameters params{};
  params.Count = 1;
  params.Parameter[0].Guid = Gdiplus::EncoderQuality;
  params.Parameter[0].NumberOfValues = 1;
  params.Parameter[0].Type = Gdiplus::EncoderParameterValueTypeLong;
  params.Parameter[0].Value = &value;
  return Encode(picture, kJpegEncoder, &params, bytes);
}

namespace {
bool Encode(const COV_DIB& picture, const CLSID& encoder, const Gdiplus::EncoderParameters* params,
            std::vector<BYTE>& bytes) {
  // Cleared first and again on failure, so the caller never sees stale or partial output.
  bytes.clear();
  if (picture.IsEmpty() || picture.GetBitCount() != 24 || !ovlibs::graphics::EnsureGdiPlus()) return false;
  const LONG width = picture.GetWidth(), height = picture.GetHeight();
  // Rounds the row up to a multiple of four, as GDI+ requires: width 5 gives 15 bytes, padded to
  // 16.
  const INT stride = static_cast<INT>((width * 3 + 3) & ~3);
  // The bitmap below uses this buffer without copying it, so the buffer is declared outside the
  // braces and outlives the bitmap.
  std::vector<BYTE> rows(static_cast<std::size_t>(stride) * height);
  for (LONG y = 0; y < height; ++y)
    std::memcpy(rows.data() + static_cast<std::size_t>(y) * stride, picture.Row(y), static_cast<std::size_t>(width) * 3);
  IStream* stream = SHCreateMemStream(nullptr, 0);
  if (stream == nullptr) return false;
  bool ok = false;
  {
    Gdiplus::Bitmap bitmap(width, height, stride, Gdiplus::PixelFormat24bppRGB, rows.data());
    if (bitmap.GetLastStatus() == Gdiplus::Ok && bitmap.Save(stream, &encoder, params) == Gdiplus::Ok) {
      STATSTG stat{};
      LARGE_INTEGER zero{};
      // Saving leaves the stream position behind the written data, hence the seek to the start
      // before reading. The flag 1 omits the stream's name, so there is no string to free.
      if (SUCCEEDED(stream->Stat(&stat, 1)) && stat.cbSize.QuadPart > 0 &&
          SUCCEEDED(stream->Seek(zero, STREAM_SEEK_SET, nullptr))) {
        bytes.resize(static_cast<std::size_t>(stat.cbSize.QuadPart));
        ULONG read = 0;
        ok = SUCCEEDED(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read)) && read == bytes.size();
      }
    }
  }
  stream->Release();
  if (!ok) bytes.clear();
  return ok;
}
}  // namespace

bool PackDib(const COV_DIB& picture, std::vector<BYTE>& dib) {
  dib.clear();
  if (picture.IsEmpty() || picture.GetBitCount() != 24) return false;
  const LONG width = picture.GetWidth(), height = picture.GetHeight();
  const std::size_t stride = static_cast<std::size_t>((width * 3 + 3) & ~3);
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(header);
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  header.biSizeImage = static_cast<DWORD>(stride * height);
  // The vector was emptied above, so resize zero-fills it and the padding bytes are 0.
  dib.resize(sizeof(header) + stride * height);
  std::memcpy(dib.data(), &header, sizeof(header));
  // A positive biHeight means bottom-up rows: with height 3, picture row 0 lands in slot 2 and row
  // 2 in slot 0.
  for (LONG y = 0; y < height; ++y)
    std::memcpy(dib.data() + sizeof(header) + stride * (height - 1 - y), picture.Row(y),
                static_cast<std::size_t>(width) * 3);
  return true;
}

}  // namespace covers
