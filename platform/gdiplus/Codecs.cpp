// The built-in codecs: PNG through libpng's simplified API, JPEG through
// libjpeg-turbo, BMP through the drawing layer's DIB reader, GIF through
// giflib. Decoded pictures keep the pixel format GDI+ gives them as far as
// this layer has it (see README).

#include <gif_lib.h>
#include <png.h>

#include <cstdio>
// jmorecfg.h would declare its own INT32 otherwise.
#define XMD_H
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>
#include <map>
#include <string>

#include "platform/gdiplus/detail/Codecs.h"
#include "platform/gdiplus/detail/JpegRead.h"
#include "platform/win32/gdi/detail/Dib.h"

using namespace Gdiplus;

namespace sonvera::gdiplus {
namespace {

// These ids are the ones GDI+ uses for its built-in encoders, so programs that carry them as
// constants find the codecs here too. CodecOfEncoder compares against them and Codecs() reports
// them, so both must keep using the same four values.
constexpr CLSID kEncoderBmp = {0x557cf400, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
constexpr CLSID kEncoderJpeg = {0x557cf401, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
constexpr CLSID kEncoderGif = {0x557cf402, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
constexpr CLSID kEncoderPng = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};

// Reads four bytes, low byte first, whatever the alignment of p; the caller checks that they
// exist. The top byte is widened to unsigned before the shift because a set bit 7 would otherwise
// land in the sign bit of an int. Bytes 36 00 00 00 (hex) give 54.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
// Appends the low 16 bits of x, low byte first, and drops the rest: 0x1234 becomes 34 12. Put32
// builds on it, low half first.
void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}

// ---- PNG ----
Status DecodePng(const std::vector<uint8_t>& bytes, ImageData& out) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size())) return OutOfMemory;
  // Must be read before img.format is overwritten with the output format below. libpng sets this
  // flag for an alpha channel and also for a tRNS chunk, so a palette picture with transparent
  // entries becomes ARGB as well.
  bool alpha = (img.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  if (img.width == 0 || img.height == 0 || img.width > 65535 || img.height > 65535) {
    png_image_free(&img);
    return OutOfMemory;
  }
  // libpng writes every pixel: nothing to clear first.
  if (!out.Init(static_cast<int>(img.width), static_cast<int>(img.height),
                alpha ? PixelFormat32bppARGB : PixelFormat24bppRGB, false)) {
    png_image_free(&img);
    return OutOfMemory;
  }
  // The bytes B, G, R, A read as one little-endian 32-bit word give 0xAARRGGBB, the layout of the
  // pixel buffers, so libpng can write straight into them. A row stride of 0 in the read call
  // means tightly packed rows.
  img.format = PNG_FORMAT_BGRA;
  // libpng delivers colours not multiplied by alpha, so a picture with alpha goes into the
  // straight buffer. For an opaque picture the two forms are equal and px is filled directly.
  PixelBuffer& target = alpha ? out.straight : out.px;
  if (!png_image_finish_read(&img, nullptr, target.data(), 0, nullptr)) {
    png_image_free(&img);
    return OutOfMemory;
  }
  // The premultiplied copy of an ARGB picture is made when it is first
  // needed (after a RotateFlip, say, not before).
  if (alpha)
    out.straightNewer = true;
  else
    for (auto& p : out.px) p |= 0xFF000000u;
  out.rawFormat = ImageFormatPNG;
  return Ok;
}

// Copies the picture into packed byte rows and has libpng compress them into out. Alpha is written
// only if some pixel needs it, which makes an opaque picture a three-channel file.
Status EncodePng(ImageData& image, std::vector<uint8_t>& out) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = static_cast<png_uint_32>(image.width);
  img.height = static_cast<png_uint_32>(image.height);
  bool alpha = !image.Opaque();
  img.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
  std::vector<uint8_t> rows(static_cast<size_t>(image.width) * image.height * (alpha ? 4 : 3));
  size_t k = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      // The word is taken apart from its low end, which yields the B, G, R, A order asked for
      // above: 0x80112233 is stored as 33 22 11 80, or as 33 22 11 when the picture is opaque.
      uint32_t c = image.GetArgb(x, y);
      rows[k++] = static_cast<uint8_t>(c);
      rows[k++] = static_cast<uint8_t>(c >> 8);
      rows[k++] = static_cast<uint8_t>(c >> 16);
      if (alpha) rows[k++] = static_cast<uint8_t>(c >> 24);
    }
  png_alloc_size_t size = 0;
  // With a null buffer libpng only reports in size how many bytes the file takes. The second call
  // then writes into a buffer of that length and sets size to what it used, to which out is cut.
  if (!png_image_write_to_memory(&img, nullptr, &size, 0, rows.data(), 0, nullptr)) return GenericError;
  out.resize(size);
  if (!png_image_write_to_memory(&img, out.data(), &size, 0, rows.data(), 0, nullptr)) return GenericError;
  out.resize(size);
  return Ok;
}

// ---- JPEG ----
struct JpegError {
  // Must stay the first member: libjpeg hands back a pointer to mgr, and JpegFail casts it to the
  // whole struct to reach jump.
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

// libjpeg requires that error_exit does not return to it. The jump goes back to the setjmp in
// EncodeJpeg, which must still be running at that time.
void JpegFail(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<JpegError*>(cinfo->err);
  longjmp(e->jump, 1);
}
// Replaces libjpeg's default handler, which can print warnings and trace messages to stderr.
void JpegQuiet(j_common_ptr, int) {}

// Supplies two callbacks to the shared JPEG reader: choose gets the header, sets the pixel layout
// and sizes out, and row converts one line into out.px. Since row relies on cmyk and on the size
// of out, choose has to run before it.
Status DecodeJpeg(const std::vector<uint8_t>& bytes, ImageData& out) {
  bool cmyk = false;
  auto choose = [&](const sonvera::jpeg::Header& header, sonvera::jpeg::Pixels& pixels) {
    cmyk = header.cmyk;
    pixels = cmyk ? sonvera::jpeg::Pixels::Cmyk : sonvera::jpeg::Pixels::Bgrx;
    if (!out.Init(header.width, header.height, PixelFormat24bppRGB)) return false;
    // JFIF unit 1 is dots per inch and unit 2 dots per centimetre, so 118 dots per centimetre
    // become 299.72 dpi. Unit 0 gives just an aspect ratio, and then the resolution that out
    // already has is kept.
    if (header.jfif && header.xDensity > 0 && header.yDensity > 0) {
      if (header.densityUnit == 1) {
        out.dpiX = static_cast<float>(header.xDensity);
        out.dpiY = static_cast<float>(header.yDensity);
      } else if (header.densityUnit == 2) {
        out.dpiX = static_cast<float>(header.xDensity * 2.54);
        out.dpiY = static_cast<float>(header.yDensity * 2.54);
      }
    }
    return true;
  };
  auto row = [&](int y, const uint8_t* line) {
    uint32_t* dst = out.px.data() + static_cast<size_t>(y) * out.width;
    for (int x = 0; x < out.width; ++x) {
      const uint8_t* p = line + x * 4;
      if (cmyk) {
        // Adobe writes CMYK JPEGs inverted: the stored values are 255 - ink.
        uint32_t c = p[0], m = p[1], yy = p[2], k = p[3];
        // With inverted values, 255 means no ink, so the product with k is directly the red, green
        // or blue level. c = 255 and k = 255 give red 255; c = 128 and k = 128 give 128 * 128 /
        // 255 = 64.
        dst[x] = 0xFF000000u | ((c * k / 255) << 16) | ((m * k / 255) << 8) | (yy * k / 255);
      } else {
        dst[x] = 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
      }
    }
    return true;
  };
  // A cut or corrupt file still shows what libjpeg made of it, as GDI+ does.
  const sonvera::jpeg::Result result = sonvera::jpeg::Decode(bytes.data(), bytes.size(), choose, row);
  if (result != sonvera::jpeg::Result::Ok && result != sonvera::jpeg::Result::Damaged) return OutOfMemory;
  out.rawFormat = ImageFormatJPEG;
  return Ok;
}

// Compresses the picture with libjpeg into a memory buffer and copies that to out at the end, so
// out is untouched when libjpeg reports an error. JPEG has no alpha: the colour of a pixel is
// stored and its alpha dropped.
Status EncodeJpeg(ImageData& image, int quality, std::vector<uint8_t>& out) {
  jpeg_compress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegFail;
  err.mgr.emit_message = JpegQuiet;
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  // Created before setjmp on purpose: a longjmp that skips the destructor of a C++ object is
  // undefined behaviour, so objects with destructors must not be created between setjmp and the
  // libjpeg calls.
  std::vector<uint32_t> row(static_cast<size_t>(image.width));
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(mem);
    return GenericError;
  }
  jpeg_create_compress(&cinfo);
  // As mem is null, libjpeg allocates the buffer itself and enlarges it as needed. mem and size
  // describe the complete file once jpeg_finish_compress has run, and the buffer is then freed
  // with free.
  jpeg_mem_dest(&cinfo, &mem, &size);
  cinfo.image_width = static_cast<JDIMENSION>(image.width);
  cinfo.image_height = static_cast<JDIMENSION>(image.height);
  cinfo.input_components = 4;
  // Each 0xAARRGGBB word lies in memory as B, G, R and an ignored byte, so a row of words can be
  // passed without repacking. The colour space has to be set before jpeg_set_defaults, which
  // derives the file's own colour space from it.
  cinfo.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  // Set after jpeg_set_defaults, which resets the density fields. Unit 1 is dots per inch; adding
  // 0.5 makes the cast round, so 95.99 is stored as 96 instead of 95.
  cinfo.density_unit = 1;
  cinfo.X_density = static_cast<UINT16>(image.dpiX + 0.5f);
  cinfo.Y_density = static_cast<UINT16>(image.dpiY + 0.5f);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    int y = static_cast<int>(cinfo.next_scanline);
    for (int x = 0; x < image.width; ++x) row[x] = image.GetArgb(x, y);
    JSAMPROW r = reinterpret_cast<JSAMPROW>(row.data());
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  out.assign(mem, mem + size);
  std::free(mem);
  return Ok;
}

// ---- BMP ----
// RLE8 and RLE4 pixels (bottom-up) into uncompressed rows of `stride`
// bytes; pixels the runs skip keep index 0. False when a run goes past the
// picture's last row or the data ends before a row was begun.
bool UnpackRle(const uint8_t* data, size_t size, int bpp, int width, int height, int stride, std::vector<uint8_t>& rows) {
  rows.assign(static_cast<size_t>(stride) * height, 0);
  // x and y are the position of the next pixel in file order, so y = 0 is the bottom row of the
  // picture.
  int x = 0, y = 0;
  // Runs past the row's end (some writers encode the row's padding) are
  // cut off; rows past the picture's top are an error.
  auto put = [&](unsigned index) {
    if (y >= height) return false;
    // x keeps counting past the row's end so that surplus pixels are dropped, not wrapped into the
    // next row. The limit of 65535 surplus pixels stops data that goes on without ending the row.
    if (x >= width) {
      ++x;
      return x <= 0xFFFF + width;
    }
    uint8_t* row = rows.data() + static_cast<size_t>(y) * stride;
    if (bpp == 8) {
      row[x] = static_cast<uint8_t>(index);
    } else {
      // Two 4-bit pixels share a byte, the even x in the high half. For x = 5 this is the low half
      // of row[2], and the other half is preserved.
      uint8_t& b = row[x >> 1];
      b = (x & 1) ? static_cast<uint8_t>((b & 0xF0) | (index & 0x0F)) : static_cast<uint8_t>((b & 0x0F) | (index << 4));
    }
    ++x;
    return true;
  };
  size_t i = 0;
  while (i + 1 < size) {
    const unsigned count = data[i], value = data[i + 1];
    i += 2;
    // A non-zero count repeats the value byte. In RLE4 that byte holds two indices used in turn:
    // count 5 with value 0x12 gives 1, 2, 1, 2, 1.
    if (count > 0) {
      for (unsigned n = 0; n < count; ++n)
        if (!put(bpp == 8 ? value : ((n & 1) ? value & 0x0F : value >> 4))) return false;
    } else if (value == 0) {
      // Code 0 ends the row. Going past the last row is not an error yet, since the end mark may
      // follow; put refuses the next pixel.
      x = 0;
      ++y;
    } else if (value == 1) {
      return true;
    } else if (value == 2) {
      // Code 2 moves the position right and up by the two bytes that follow, leaving the skipped
      // pixels at index 0. Landing exactly on width or height is accepted because nothing has been
      // written there.
      if (i + 1 >= size) return false;
      x += data[i];
      y += data[i + 1];
      i += 2;
      if (x > width || y > height) return false;
    } else {
      // Absolute mode: `value` pixels, the run padded to 16 bits.
      const size_t runBytes = bpp == 8 ? value : (value + 1) / 2;
      if (i + runBytes > size) return false;
      for (unsigned n = 0; n < value; ++n) {
        const unsigned index = bpp == 8 ? data[i + n] : ((n & 1) ? data[i + n / 2] & 0x0F : data[i + n / 2] >> 4);
        if (!put(index)) return false;
      }
      // Five RLE4 pixels take 3 bytes, so i moves on by 4. If the padding byte of a final run is
      // absent, i passes size and the loop simply ends.
      i += (runBytes + 1) & ~static_cast<size_t>(1);
    }
  }
  // Data that ends without the end-of-bitmap mark counts when every row began.
  return y >= height - 1;
}

// Rebuilds the header and palette in an aligned buffer, has the drawing layer's DIB code interpret
// them, and converts row by row. Run-length data is first turned into plain rows so that the same
// path serves it.
Status DecodeBmp(const std::vector<uint8_t>& bytes, ImageData& out) {
  // 14 bytes of file header and the 12 of the smallest info header, which covers the fixed offsets
  // read below, up to byte 25.
  if (bytes.size() < 14 + 12) return OutOfMemory;
  uint32_t offBits = Le32(&bytes[10]);
  uint32_t hsize = Le32(&bytes[14]);
  // Where the headers (and the masks that follow a 40-byte header) end:
  // pixels said to start before that overlap them.
  size_t headersEnd = 14 + static_cast<size_t>(hsize);
  // An aligned copy of the header with room for masks and a full palette.
  std::vector<uint32_t> info((40 + 12 + 1024 + 128) / 4, 0);
  auto* ib = reinterpret_cast<uint8_t*>(info.data());
  if (hsize == 12) {
    // OS/2 core header: 16-bit sizes and a palette of RGB triples.
    BITMAPINFOHEADER h{};
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = bytes[18] | (bytes[19] << 8);
    h.biHeight = bytes[20] | (bytes[21] << 8);
    h.biPlanes = static_cast<WORD>(bytes[22] | (bytes[23] << 8));
    h.biBitCount = static_cast<WORD>(bytes[24] | (bytes[25] << 8));
    std::memcpy(ib, &h, sizeof h);
    if (h.biBitCount <= 8) {
      size_t n = size_t(1) << h.biBitCount;
      // The triples are widened to four-byte entries behind the 40-byte header. A palette cut
      // short by the end of the file leaves its remaining entries at zero, which is black.
      for (size_t i = 0; i < n && 26 + i * 3 + 3 <= bytes.size(); ++i) {
        RGBQUAD q{bytes[26 + i * 3], bytes[27 + i * 3], bytes[28 + i * 3], 0};
        std::memcpy(ib + 40 + i * 4, &q, 4);
      }
    }
  } else if (hsize >= 40 && hsize <= 124) {
    if (hsize > bytes.size() - 14) return OutOfMemory;
    // Copies more than the header: masks and palette follow it in the file and are needed by
    // ParseDibInfo. The copy stops at 1204 bytes, the size of info, or at the end of the file.
    size_t avail = std::min<size_t>(bytes.size() - 14, info.size() * 4);
    std::memcpy(ib, bytes.data() + 14, avail);
  } else {
    return OutOfMemory;
  }
  // Run-length pixels are unpacked first, then read as plain rows.
  auto* header = reinterpret_cast<BITMAPINFOHEADER*>(ib);
  const bool rle = (header->biCompression == BI_RLE8 && header->biBitCount == 8) ||
                   (header->biCompression == BI_RLE4 && header->biBitCount == 4);
  if (rle) {
    if (header->biHeight <= 0) return OutOfMemory;  // run-length pictures are bottom-up
    // UnpackRle will deliver plain rows, so the copied header has to say so before ParseDibInfo
    // computes the stride and format from it.
    header->biCompression = BI_RGB;
  }
  // A 40-byte header is followed by three 4-byte colour masks here, so pixels can start no earlier
  // than 14 + 40 + 12 = 66. Longer headers contain the masks and need no addition.
  if (hsize == 40 && header->biCompression == BI_BITFIELDS) headersEnd += 12;
  sonvera::gdi::DibFormat f;
  const auto* bi = reinterpret_cast<const BITMAPINFO*>(ib);
  if (!sonvera::gdi::ParseDibInfo(bi, DIB_RGB_COLORS, nullptr, f)) return OutOfMemory;
  if (f.width > 65535 || f.height > 65535) return OutOfMemory;
  size_t need = static_cast<size_t>(f.stride) * f.height;
  // Checked before the subtraction bytes.size() - offBits below, which would wrap around for an
  // offset past the end.
  if (offBits < headersEnd || offBits >= bytes.size()) return OutOfMemory;
  std::vector<uint8_t> unpacked;
  const uint8_t* pixels = bytes.data() + offBits;
  if (rle) {
    // A few bytes of runs can claim any size: the picture is bounded
    // before anything is unpacked (64 M pixels).
    if (static_cast<uint64_t>(f.width) * static_cast<uint64_t>(f.height) > (uint64_t(1) << 26)) return OutOfMemory;
    if (!UnpackRle(pixels, bytes.size() - offBits, f.bpp, f.width, f.height, f.stride, unpacked)) return OutOfMemory;
    pixels = unpacked.data();
  } else if (bytes.size() - offBits < need) {
    return OutOfMemory;
  }
  bool thirtyTwo = f.bpp == 32;
  if (!out.Init(f.width, f.height, thirtyTwo ? PixelFormat32bppRGB : PixelFormat24bppRGB)) return OutOfMemory;
  for (int y = 0; y < f.height; ++y) {
    uint32_t* dst = out.px.data() + static_cast<size_t>(y) * out.width;
    sonvera::gdi::ReadDibRow(f, pixels, y, dst);
    // The fourth byte of a 32-bit row is not taken as alpha: the picture is RGB, and each pixel is
    // made opaque.
    for (int x = 0; x < out.width; ++x) dst[x] |= 0xFF000000u;
  }
  int32_t xppm = static_cast<int32_t>(bi->bmiHeader.biXPelsPerMeter);
  int32_t yppm = static_cast<int32_t>(bi->bmiHeader.biYPelsPerMeter);
  // Pixels per metre times 0.0254 gives dots per inch: 2835 becomes about 72.01. Zero or negative
  // values, and the core header, which has no such fields, leave the resolution of out as it was.
  if (xppm > 0 && yppm > 0) {
    out.dpiX = static_cast<float>(xppm * 0.0254);
    out.dpiY = static_cast<float>(yppm * 0.0254);
  }
  out.rawFormat = ImageFormatBMP;
  return Ok;
}

Status EncodeBmp(ImageData& image, std::vector<uint8_t>& out) {
  bool alpha = !image.Opaque();
  int bpp = alpha ? 32 : 24;
  // Rows are padded to a multiple of 4 bytes. At 24 bits, a width of 5 gives (120 + 31) / 32 = 4
  // words, so 16 bytes: 15 of pixels and 1 of padding.
  uint32_t stride = static_cast<uint32_t>(((image.width * bpp + 31) / 32) * 4);
  uint32_t imageSize = stride * static_cast<uint32_t>(image.height);
  out.clear();
  out.reserve(54 + imageSize);
  out.push_back('B');
  out.push_back('M');
  // The next fields are the file size, a reserved zero and the offset of the pixels: 14 bytes of
  // file header plus 40 of info header make 54, as no palette or masks are written.
  Put32(out, 54 + imageSize);
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(image.width));
  Put32(out, static_cast<uint32_t>(image.height));  // bottom-up
  Put16(out, 1);
  Put16(out, static_cast<uint32_t>(bpp));
  Put32(out, BI_RGB);
  Put32(out, imageSize);
  // Dots per inch to pixels per metre, rounded: 96 / 0.0254 + 0.5 is cut to 3780.
  Put32(out, static_cast<uint32_t>(image.dpiX / 0.0254 + 0.5));
  Put32(out, static_cast<uint32_t>(image.dpiY / 0.0254 + 0.5));
  Put32(out, 0);
  Put32(out, 0);
  for (int y = image.height - 1; y >= 0; --y) {
    size_t start = out.size();
    for (int x = 0; x < image.width; ++x) {
      uint32_t c = image.GetArgb(x, y);
      out.push_back(static_cast<uint8_t>(c));
      out.push_back(static_cast<uint8_t>(c >> 8));
      out.push_back(static_cast<uint8_t>(c >> 16));
      if (alpha) out.push_back(static_cast<uint8_t>(c >> 24));
    }
    while (out.size() - start < stride) out.push_back(0);
  }
  return Ok;
}

// ---- GIF ----
struct GifReader {
  const std::vector<uint8_t>* bytes;
  size_t pos = 0;
};

// Hands out at most the bytes that are left. At the end of the data it returns fewer than n, which
// giflib takes as a read error.
int GifRead(GifFileType* gif, GifByteType* buf, int n) {
  auto* r = static_cast<GifReader*>(gif->UserData);
  size_t left = r->bytes->size() - r->pos;
  size_t k = std::min<size_t>(left, static_cast<size_t>(n));
  std::memcpy(buf, r->bytes->data() + r->pos, k);
  r->pos += k;
  return static_cast<int>(k);
}

int GifWrite(GifFileType* gif, const GifByteType* buf, int n) {
  auto* v = static_cast<std::vector<uint8_t>*>(gif->UserData);
  v->insert(v->end(), buf, buf + n);
  return n;
}

// Draws the first frame onto a canvas of the logical screen's size; later frames are ignored.
// Failures set st and fall through, so the one DGifCloseFile at the end serves all paths after a
// successful open.
Status DecodeGif(const std::vector<uint8_t>& bytes, ImageData& out) {
  GifReader reader{&bytes, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, GifRead, &error);
  if (!gif) return OutOfMemory;
  Status st = Ok;
  if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1 || gif->SWidth <= 0 || gif->SHeight <= 0) {
    st = OutOfMemory;
  } else if (!out.Init(gif->SWidth, gif->SHeight, PixelFormat32bppARGB)) {
    st = OutOfMemory;
  } else {
    const SavedImage& frame = gif->SavedImages[0];
    // A frame's own palette takes precedence over the global one. Both may be absent, which the
    // pixel loop handles by skipping.
    const ColorMapObject* map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
    GraphicsControlBlock gcb{};
    // Preset because a frame without a graphics control block leaves gcb unfilled; a zeroed field
    // would declare index 0 transparent.
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(gif, 0, &gcb);
    const GifImageDesc& d = frame.ImageDesc;
    for (int y = 0; y < d.Height; ++y)
      for (int x = 0; x < d.Width; ++x) {
        int cx = d.Left + x, cy = d.Top + y;
        // A frame may reach beyond the screen, so its pixels are clipped one by one. Those skipped
        // here or below keep the value Init left in the canvas.
        if (cx < 0 || cy < 0 || cx >= out.width || cy >= out.height) continue;
        int idx = frame.RasterBits[static_cast<size_t>(y) * d.Width + x];
        if (idx == gcb.TransparentColor || !map || idx >= map->ColorCount) continue;
        const GifColorType& c = map->Colors[idx];
        out.straight[static_cast<size_t>(cy) * out.width + cx] =
            0xFF000000u | (uint32_t(c.Red) << 16) | (uint32_t(c.Green) << 8) | c.Blue;
      }
    // Just the straight copy was written, so it is marked as the newer one before SyncPremul
    // brings the premultiplied copy into line.
    out.straightNewer = true;
    out.SyncPremul();
    out.rawFormat = ImageFormatGIF;
  }
  DGifCloseFile(gif, &error);
  return st;
}

Status EncodeGif(ImageData& image, std::vector<uint8_t>& out) {
  // An exact palette when the picture has at most 255 colours, otherwise
  // the 6x6x6 colour cube; alpha below 128 becomes the transparent index.
  std::map<uint32_t, int> colours;
  bool transparent = false;
  // The scan stops at the 256th distinct colour, since an exact palette is then ruled out. Colours
  // are keyed without alpha, so two pixels that differ only in alpha share one entry.
  for (int y = 0; y < image.height && colours.size() <= 255; ++y)
    for (int x = 0; x < image.width && colours.size() <= 255; ++x) {
      uint32_t c = image.GetArgb(x, y);
      if ((c >> 24) < 128)
        transparent = true;
      else
        colours.emplace(c & 0xFFFFFF, 0);
    }
  bool exact = colours.size() <= 255;
  ColorMapObject* map = GifMakeMapObject(256, nullptr);
  if (!map) return OutOfMemory;
  int n = 0;
  if (exact) {
    // i refers to the value inside the map, so this both fills the palette and records each
    // colour's index for the pixel loop. Indices follow ascending RGB order.
    for (auto& [c, i] : colours) {
      i = n;
      map->Colors[n++] = GifColorType{static_cast<GifByteType>(c >> 16), static_cast<GifByteType>(c >> 8),
                                      static_cast<GifByteType>(c)};
    }
  } else {
    // The nesting order fixes the index as r * 36 + g * 6 + b, which the pixel loop computes
    // again; the two must agree. The 216 entries use levels 0, 51, 102, 153, 204 and 255.
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b)
          map->Colors[n++] = GifColorType{static_cast<GifByteType>(r * 51), static_cast<GifByteType>(g * 51),
                                          static_cast<GifByteType>(b * 51)};
  }
  // No colour is ever given this index: an exact palette ends at 254 at the latest and the cube at
  // 215.
  int transIndex = 255;
  for (int i = n; i < 256; ++i) map->Colors[i] = GifColorType{0, 0, 0};
  out.clear();
  int error = 0;
  GifFileType* gif = EGifOpen(&out, GifWrite, &error);
  if (!gif) {
    GifFreeMapObject(map);
    return GenericError;
  }
  // Has to come before EGifPutScreenDesc, which writes the version into the file header. Graphics
  // control extensions belong to GIF89a.
  EGifSetGifVersion(gif, transparent);
  bool ok = EGifPutScreenDesc(gif, image.width, image.height, 8, 0, map) == GIF_OK;
  // The extension applies to the image that follows it, so it is written before the image
  // descriptor.
  if (ok && transparent) {
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
    gcb.TransparentColor = transIndex;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK;
  }
  ok = ok && EGifPutImageDesc(gif, 0, 0, image.width, image.height, false, nullptr) == GIF_OK;
  std::vector<GifPixelType> line(static_cast<size_t>(image.width));
  for (int y = 0; ok && y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      uint32_t c = image.GetArgb(x, y);
      if ((c >> 24) < 128) {
        line[x] = static_cast<GifPixelType>(transIndex);
      } else if (exact) {
        line[x] = static_cast<GifPixelType>(colours[c & 0xFFFFFF]);
      } else {
        // Rounds a channel to the nearest of the six levels: 127 gives 152 / 51 = 2 (102), 128
        // gives 153 / 51 = 3 (153), and 255 gives 5.
        auto q = [](uint32_t v) { return (v + 25) / 51; };
        line[x] = static_cast<GifPixelType>(q((c >> 16) & 0xFF) * 36 + q((c >> 8) & 0xFF) * 6 + q(c & 0xFF));
      }
    }
    ok = EGifPutLine(gif, line.data(), image.width) == GIF_OK;
  }
  // Also called after a failed write, because it releases gif. It writes the closing bytes as
  // well, so its own failure makes the result incomplete. giflib keeps its own copy of the
  // palette, hence map is freed separately.
  if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  GifFreeMapObject(map);
  return ok ? Ok : GenericError;
}

// ---- the codec list ----
struct CodecDesc {
  CLSID clsid;
  GUID format;
  const wchar_t* name;
  const wchar_t* description;
  const wchar_t* extensions;
  const wchar_t* mime;
  // At least one entry is needed, and those of one codec must have equal length: CodecList reports
  // the length of the first as the size of all.
  std::vector<std::vector<uint8_t>> signatures;
};

const std::vector<CodecDesc>& Codecs() {
  static const std::vector<CodecDesc> list = {
      {kEncoderBmp, ImageFormatBMP, L"Built-in BMP Codec", L"BMP", L"*.BMP;*.DIB;*.RLE", L"image/bmp", {{'B', 'M'}}},
      {kEncoderJpeg, ImageFormatJPEG, L"Built-in JPEG Codec", L"JPEG", L"*.JPG;*.JPEG;*.JPE;*.JFIF", L"image/jpeg",
       {{0xFF, 0xD8}}},
      {kEncoderGif, ImageFormatGIF, L"Built-in GIF Codec", L"GIF", L"*.GIF", L"image/gif",
       {{'G', 'I', 'F', '8', '9', 'a'}, {'G', 'I', 'F', '8', '7', 'a'}}},
      {kEncoderPng, ImageFormatPNG, L"Built-in PNG Codec", L"PNG", L"*.PNG", L"image/png",
       {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}}},
  };
  return list;
}

// The result is in bytes and includes the terminating null: L"PNG" takes (3 + 1) * sizeof(WCHAR).
size_t Chars(const wchar_t* s) { return (std::wcslen(s) + 1) * sizeof(WCHAR); }

// Must match what CodecList writes behind the array. Signatures count twice, once as pattern and
// once as mask: the two GIF signatures take 2 * (6 + 6) = 24 bytes.
size_t ExtraBytes(const CodecDesc& c) {
  size_t n = Chars(c.name) + Chars(c.description) + Chars(c.extensions) + Chars(c.mime);
  for (auto& s : c.signatures) n += 2 * s.size();
  return n;
}

bool StartsWith(const std::vector<uint8_t>& b, std::initializer_list<uint8_t> sig) {
  if (b.size() < sig.size()) return false;
  return std::equal(sig.begin(), sig.end(), b.begin());
}

}  // namespace

// Picks the decoder by the leading bytes alone. Four bytes suffice for GIF, so both of its
// versions match, and empty or unrecognised data yields UnknownImageFormat with out untouched.
Status Decode(const std::vector<uint8_t>& bytes, ImageData& out) {
  if (StartsWith(bytes, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return DecodePng(bytes, out);
  if (StartsWith(bytes, {0xFF, 0xD8})) return DecodeJpeg(bytes, out);
  if (StartsWith(bytes, {'G', 'I', 'F', '8'})) return DecodeGif(bytes, out);
  if (StartsWith(bytes, {'B', 'M'})) return DecodeBmp(bytes, out);
  return UnknownImageFormat;
}

// codec is left unchanged when the id is not one of the four.
bool CodecOfEncoder(const CLSID& clsid, Codec& codec) {
  if (clsid == kEncoderBmp) codec = Codec::Bmp;
  else if (clsid == kEncoderJpeg) codec = Codec::Jpeg;
  else if (clsid == kEncoderGif) codec = Codec::Gif;
  else if (clsid == kEncoderPng) codec = Codec::Png;
  else return false;
  return true;
}

// quality matters to JPEG alone. The return after the switch is reached only by a value outside
// the enumeration.
Status Encode(ImageData& image, Codec codec, int quality, std::vector<uint8_t>& out) {
  switch (codec) {
    case Codec::Bmp: return EncodeBmp(image, out);
    case Codec::Jpeg: return EncodeJpeg(image, quality, out);
    case Codec::Gif: return EncodeGif(image, out);
    case Codec::Png: return EncodePng(image, out);
  }
  return InvalidParameter;
}

// The flag is ignored because each codec both reads and writes, so encoder and decoder lists are
// identical. Callers use these sizes to allocate the block they pass to CodecList.
Status CodecListSize(bool, UINT* count, UINT* size) {
  if (!count || !size) return InvalidParameter;
  size_t total = 0;
  for (auto& c : Codecs()) total += sizeof(ImageCodecInfo) + ExtraBytes(c);
  *count = static_cast<UINT>(Codecs().size());
  *size = static_cast<UINT>(total);
  return Ok;
}

Status CodecList(bool encoders, UINT count, UINT size, ImageCodecInfo* out) {
  UINT n = 0, need = 0;
  CodecListSize(encoders, &n, &need);
  // The count has to match exactly, because the strings start right after n entries; a block
  // larger than needed is accepted.
  if (!out || count != n || size < need) return InvalidParameter;
  // The strings and signatures follow the array, as GDI+ lays them out.
  auto* extra = reinterpret_cast<uint8_t*>(out + n);
  // Copies a string to the current end of the data and returns its address there. The pointers in
  // the list thus point into the caller's block and are valid as long as it is.
  auto putString = [&extra](const wchar_t* s) {
    size_t bytes = Chars(s);
    std::memcpy(extra, s, bytes);
    const WCHAR* at = reinterpret_cast<const WCHAR*>(extra);
    extra += bytes;
    return at;
  };
  UINT i = 0;
  for (auto& c : Codecs()) {
    ImageCodecInfo& info = out[i++];
    info.Clsid = c.clsid;
    info.FormatID = c.format;
    info.CodecName = putString(c.name);
    info.DllName = nullptr;
    info.FormatDescription = putString(c.description);
    info.FilenameExtension = putString(c.extensions);
    info.MimeType = putString(c.mime);
    info.Flags = ImageCodecFlagsEncoder | ImageCodecFlagsDecoder | ImageCodecFlagsSupportBitmap |
                 ImageCodecFlagsBuiltin;
    info.Version = 1;
    info.SigCount = static_cast<DWORD>(c.signatures.size());
    info.SigSize = static_cast<DWORD>(c.signatures[0].size());
    // The patterns lie one after another, followed by equally long masks. Together they take 4, 4,
    // 24 and 16 bytes for the four codecs, which keeps the next codec's strings aligned; a
    // signature of odd length would need a fresh look at this.
    info.SigPattern = extra;
    for (auto& s : c.signatures) {
      std::memcpy(extra, s.data(), s.size());
      extra += s.size();
    }
    info.SigMask = extra;
    for (auto& s : c.signatures) {
      // A mask of all ones means that every bit of the pattern counts in a comparison.
      std::memset(extra, 0xFF, s.size());
      extra += s.size();
    }
  }
  return Ok;
}

}  // namespace sonvera::gdiplus
