// Picture files into packed 24-bit pictures.

#include "visuals/pictures/PictureImport.h"
#include "foundation/TextCase.h"

#include <cstdio>
#include <cstring>
#include <cwctype>
#include <mutex>
// jmorecfg.h would declare its own INT32 otherwise.
#define XMD_H
#include <jpeglib.h>

#include <csetjmp>
#include <vector>

#include "platform/gdiplus/Gdiplus.h"
#include "platform/gdiplus/detail/JpegRead.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"

namespace {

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

bool IsJpeg(const std::string& bytes) {
  return bytes.size() > 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
         static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF;
}

// GDI+ started once for the process, for the formats other than JPEG.
bool StartGdiplus() {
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
int Stride(int width) { return (width * 3 + 3) & ~3; }

struct SJpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

void JpegFail(j_common_ptr info) { longjmp(reinterpret_cast<SJpegError*>(info->err)->jump, 1); }
void JpegQuiet(j_common_ptr, int) {}

// The reduced decode: libjpeg's scaled IDCT at 1/denominator.
int DecodeScaledJpegBits(const std::string& bytes, int denominator, int wantWidth, int wantHeight, BYTE* bits);

int DecodeScaledJpeg(const std::string& bytes, int denominator, BITMAPINFOHEADER* destination) {
  return DecodeScaledJpegBits(bytes, denominator, destination->biWidth, destination->biHeight, Bits(destination));
}

int DecodeScaledJpegBits(const std::string& bytes, int denominator, int wantWidth, int wantHeight, BYTE* bits) {
  jpeg_decompress_struct info;
  SJpegError error;
  info.err = jpeg_std_error(&error.mgr);
  error.mgr.error_exit = JpegFail;
  error.mgr.emit_message = JpegQuiet;
  std::vector<BYTE> row;
  if (setjmp(error.jump) != 0) {
    jpeg_destroy_decompress(&info);
    return 1;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&info);
    return 1;
  }
  info.scale_num = 1;
  info.scale_denom = static_cast<unsigned int>(denominator);
  info.out_color_space = (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) ? JCS_CMYK : JCS_EXT_BGR;
  jpeg_start_decompress(&info);
  const int width = static_cast<int>(info.output_width);
  const int height = static_cast<int>(info.output_height);
  if (width != wantWidth || height != wantHeight) {
    jpeg_destroy_decompress(&info);
    return 1;
  }
  const int channels = info.out_color_space == JCS_CMYK ? 4 : 3;
  row.resize(static_cast<size_t>(width) * channels);
  const int stride = Stride(width);
  while (info.output_scanline < info.output_height) {
    const int y = static_cast<int>(info.output_scanline);
    JSAMPROW rows[1] = {row.data()};
    if (jpeg_read_scanlines(&info, rows, 1) != 1) break;
    BYTE* out = bits + static_cast<size_t>(height - 1 - y) * stride;
    if (channels == 3) {
      std::memcpy(out, row.data(), static_cast<size_t>(width) * 3);
    } else {
      // Adobe CMYK comes as inverted ink.
      for (int x = 0; x < width; ++x) {
        const BYTE* k = row.data() + x * 4;
        out[x * 3 + 0] = static_cast<BYTE>(k[2] * k[3] / 255);
        out[x * 3 + 1] = static_cast<BYTE>(k[1] * k[3] / 255);
        out[x * 3 + 2] = static_cast<BYTE>(k[0] * k[3] / 255);
      }
    }
  }
  const bool complete = info.output_scanline == info.output_height;
  if (complete) jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return complete ? 0 : 1;
}

}  // namespace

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
    d.reductions = kPictureReduceHalf | kPictureReduceQuarter | kPictureReduceEighth;
    d.jpeg = true;
  } else {
    if (!StartGdiplus()) return 0;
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

int CImageImport::Read(BITMAPINFOHEADER* destination, int reduction) {
  if (destination == nullptr || !m_described) return 1;
  const SPictureDescription& d = m_description;
  if (reduction != 0) {
    if (!d.jpeg || (d.reductions & reduction) == 0) return 1;
    return DecodeScaledJpeg(m_bytes, reduction == kPictureReduceEighth ? 8 : reduction == kPictureReduceQuarter ? 4 : 2,
                            destination);
  }
  if (destination->biWidth != d.width || destination->biHeight != d.height) return 1;
  BYTE* bits = Bits(destination);
  const int stride = Stride(d.width);
  if (d.jpeg) {
    using sonvera::jpeg::Pixels;
    const auto result = sonvera::jpeg::Decode(
        reinterpret_cast<const uint8_t*>(m_bytes.data()), m_bytes.size(),
        [&](const sonvera::jpeg::Header& header, Pixels& pixels) {
          pixels = Pixels::Bgr;
          return header.width == d.width && header.height == d.height && !header.cmyk;
        },
        [&](int y, const uint8_t* row) {
          if (y < 0 || y >= d.height) return false;
          std::memcpy(bits + static_cast<size_t>(d.height - 1 - y) * stride, row, static_cast<size_t>(d.width) * 3);
          return true;
        });
    if (result == sonvera::jpeg::Result::Ok || result == sonvera::jpeg::Result::Damaged) return 0;
    // CMYK pictures go through GDI+, which turns the ink into colour.
  }
  if (!StartGdiplus()) return 1;
  Gdiplus::Bitmap bitmap(m_path.c_str());
  if (bitmap.GetLastStatus() != Gdiplus::Ok || static_cast<int>(bitmap.GetWidth()) != d.width ||
      static_cast<int>(bitmap.GetHeight()) != d.height) {
    return 1;
  }
  Gdiplus::BitmapData data{};
  Gdiplus::Rect all(0, 0, d.width, d.height);
  if (bitmap.LockBits(&all, Gdiplus::ImageLockModeRead, Gdiplus::PixelFormat24bppRGB, &data) != Gdiplus::Ok) return 1;
  for (int y = 0; y < d.height; ++y) {
    const BYTE* row = static_cast<const BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride;
    std::memcpy(bits + static_cast<size_t>(d.height - 1 - y) * stride, row, static_cast<size_t>(d.width) * 3);
  }
  bitmap.UnlockBits(&data);
  return 0;
}

int CJpgImport::Open(const std::wstring& path) {
  m_path = path;
  if (path.size() < 3) return 4;
  return sonvera::text::EndsWithNoCase(path, L"jpg") ? 0 : 4;
}

int CJpgImport::GetInfo(SJpgImportInfo* info) {
  if (m_path.empty()) return 5;
  std::string bytes;
  sonvera::jpeg::Header header;
  if (!ReadBytes(m_path, &bytes) ||
      !sonvera::jpeg::ReadHeader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), header) ||
      header.width <= 0 || header.height <= 0) {
    return 1;
  }
  m_info.width = header.width;
  m_info.height = header.height;
  m_info.imageSize = Stride(header.width) * header.height;
  if (info != nullptr) *info = m_info;
  return 0;
}

int CJpgImport::Read(BITMAPINFOHEADER* header, BYTE* bits, int bufferSize, const int* options) {
  if (header == nullptr || bits == nullptr) return 7;
  if (m_path.empty()) return 5;
  std::string bytes;
  sonvera::jpeg::Header description;
  if (!ReadBytes(m_path, &bytes) ||
      !sonvera::jpeg::ReadHeader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), description) ||
      description.width <= 0 || description.height <= 0) {
    return 1;
  }
  int denominator = 1;
  int width = description.width, height = description.height;
  int64_t needed = static_cast<int64_t>(Stride(width)) * height;
  if (needed > bufferSize && options != nullptr) {
    const int flags = *options;
    denominator = (flags & 4) ? 8 : (flags & 2) ? 4 : (flags & 1) ? 2 : 1;
    width = (description.width + denominator - 1) / denominator;
    height = (description.height + denominator - 1) / denominator;
    needed = static_cast<int64_t>(Stride(width)) * height;
  }
  if (needed > bufferSize) return 3;
  if (DecodeScaledJpegBits(bytes, denominator, width, height, bits) != 0) return 4;
  *header = BITMAPINFOHEADER{};
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = width;
  header->biHeight = height;
  header->biPlanes = 1;
  header->biBitCount = 24;
  header->biCompression = BI_RGB;
  header->biSizeImage = static_cast<DWORD>(needed);
  return 0;
}
