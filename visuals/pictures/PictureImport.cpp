// Picture files into packed 24-bit pictures.

#include "visuals/pictures/PictureImport.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "images/ImageImport.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/gdiplus/detail/JpegRead.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"

namespace {

// Reads the whole file or fails. The limit below 2 GB keeps the size within the DWORD that
// ReadFile takes, and a short read counts as a failure. An empty file succeeds with no bytes,
// which Describe then refuses.
bool ReadBytes(const std::wstring& path, std::string* bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(file, &size) != 0 && size.QuadPart >= 0 && size.QuadPart < (1LL << 31);
  if (ok) {
    bytes->resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    ok = bytes->empty() ||
         (ReadFile(file, bytes->data(), static_cast<DWORD>(bytes->size()), &read, nullptr) != 0 && read == bytes->size());
  }
  CloseHandle(file);
  return ok;
}

// Judged by the leading bytes FF D8 FF, so the file's extension does not matter.
bool IsJpeg(const std::string& bytes) {
  return bytes.size() > 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
         static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF;
}

// GDI+ started once for the process, for the formats other than JPEG.
bool StartGdiplus() {
  // call_once keeps threads from starting GDI+ twice. The outcome is remembered, so a failed start
  // is not tried again.
  static std::once_flag once;
  static bool started = false;
  std::call_once(once, [] {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    started = Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
  });
  return started;
}

BYTE* Bits(BITMAPINFOHEADER* header) { return reinterpret_cast<BYTE*>(header) + sizeof(BITMAPINFOHEADER); }
// Bytes per row, rounded up to a multiple of 4: a width of 5 gives 15, padded to 16.
int Stride(int width) { return (width * 3 + 3) & ~3; }

// The decode at 1/denominator of each side: the picture importers' scaled
// JPEG decode, straight into the packed picture's rows.
int DecodeScaledJpeg(const std::string& bytes, int denominator, BITMAPINFOHEADER* destination) {
  // The decoder counts in eighths, so a denominator of 4 becomes 2 eighths. Success is 0 here and
  // in Read and ReadScaled, while Open and Describe return 1 for success.
  return sonvera::images::DecodeJpegScaled(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), 8 / denominator,
                                           destination->biWidth, destination->biHeight,
                                           Bits(destination)) == sonvera::images::kImportOk
             ? 0
             : 1;
}

}  // namespace

// Rounds up so that a partial last pixel keeps its place: 1001 at a quarter is (1001 + 3) / 4 =
// 251. An unknown reduction returns the full side.
int ReducedSide(int side, int reduction) {
  const int denominator = reduction == kPictureReduceEighth     ? 8
                          : reduction == kPictureReduceQuarter ? 4
                          : reduction == kPictureReduceHalf    ? 2
                                                               : 1;
  return (side + denominator - 1) / denominator;
}

int CImageImport::Open(const std::wstring& path) {
  m_path = path;
  m_bytes.clear();
  // Read and ReadScaled refuse to work until Describe has succeeded for the new file.
  m_described = false;
  return ReadBytes(path, &m_bytes) ? 1 : 0;
}

int CImageImport::Describe(SPictureDescription* description) {
  if (description == nullptr || m_bytes.empty()) return 0;
  SPictureDescription d;
  if (IsJpeg(m_bytes)) {
    sonvera::jpeg::Header header;
    if (!sonvera::jpeg::ReadHeader(reinterpret_cast<const uint8_t*>(m_bytes.data()), m_bytes.size(), header)) return 0;
    d.formatKind = 1;
    d.width = header.width;
    d.height = header.height;
    // Only a JPEG offers reduced sizes; for other formats the mask stays as constructed and Read
    // rejects any reduction.
    d.reductions = kPictureReduceHalf | kPictureReduceQuarter | kPictureReduceEighth;
    d.jpeg = true;
  } else {
    if (!StartGdiplus()) return 0;
    // GDI+ opens the file by its path instead of using the bytes in memory, so the file must still
    // be there, both here and in Read.
    Gdiplus::Bitmap bitmap(m_path.c_str());
    if (bitmap.GetLastStatus() != Gdiplus::Ok) return 0;
    d.formatKind = 1;
    d.width = static_cast<int>(bitmap.GetWidth());
    d.height = static_cast<int>(bitmap.GetHeight());
  }
  m_description = d;
  m_described = true;
  *description = d;
  return 1;
}

// Needs a described JPEG and 1 to 8 eighths. The caller sets the destination's width and height,
// which go to the decoder as the expected size.
int CImageImport::ReadScaled(BITMAPINFOHEADER* destination, int eighths) {
  if (destination == nullptr || !m_described || !m_description.jpeg || eighths < 1 || eighths > 8) return 1;
  return sonvera::images::DecodeJpegScaled(reinterpret_cast<const BYTE*>(m_bytes.data()), m_bytes.size(), eighths,
                                           destination->biWidth, destination->biHeight,
                                           Bits(destination)) == sonvera::images::kImportOk
             ? 0
             : 1;
}

int CImageImport::Read(BITMAPINFOHEADER* destination, int reduction) {
  if (destination == nullptr || !m_described) return 1;
  const SPictureDescription& d = m_description;
  if (reduction != 0) {
    if (!d.jpeg || (d.reductions & reduction) == 0) return 1;
    return DecodeScaledJpeg(m_bytes, reduction == kPictureReduceEighth ? 8 : reduction == kPictureReduceQuarter ? 4 : 2,
                            destination);
  }
  // The rows below are placed by the described size, so a destination of another size would be
  // written with the wrong stride or past its end.
  if (destination->biWidth != d.width || destination->biHeight != d.height) return 1;
  BYTE* bits = Bits(destination);
  const int stride = Stride(d.width);
  // A JPEG the importers' decode cannot read goes through GDI+.
  if (d.jpeg && DecodeScaledJpeg(m_bytes, 1, destination) == 0) return 0;
  if (!StartGdiplus()) return 1;
  // The size is compared once more because the file is opened afresh and its dimensions must match
  // the buffer.
  Gdiplus::Bitmap bitmap(m_path.c_str());
  if (bitmap.GetLastStatus() != Gdiplus::Ok || static_cast<int>(bitmap.GetWidth()) != d.width ||
      static_cast<int>(bitmap.GetHeight()) != d.height) {
    return 1;
  }
  Gdiplus::BitmapData data{};
  Gdiplus::Rect all(0, 0, d.width, d.height);
  // Asks for 24-bit pixels, so GDI+ converts other formats while locking.
  if (bitmap.LockBits(&all, Gdiplus::ImageLockModeRead, Gdiplus::PixelFormat24bppRGB, &data) != Gdiplus::Ok) return 1;
  for (int y = 0; y < d.height; ++y) {
    const BYTE* row = static_cast<const BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride;
    // GDI+ delivers the rows from the top while the packed picture is bottom-up: with a height of
    // 100, row 0 goes to row 99. Only the pixel bytes are copied, not the padding.
    std::memcpy(bits + static_cast<size_t>(d.height - 1 - y) * stride, row, static_cast<size_t>(d.width) * 3);
  }
  bitmap.UnlockBits(&data);
  return 0;
}
