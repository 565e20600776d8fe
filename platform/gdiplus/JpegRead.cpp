/*
 * Decodes JPEG data held in memory through libjpeg, either the header alone or the whole picture
 * row by row. Both entry points install an error manager whose fatal handler jumps back to their
 * setjmp, where the decompressor is destroyed and a failure value is returned. Decode shows the
 * header to the choose callback, which may change the pixel layout or stop, and then hands each
 * row to the row callback. Data warnings are counted on the way, so a picture decoded to its end
 * can still come back as Damaged.
 */
#include "platform/gdiplus/detail/JpegRead.h"

#include <cstdio>
// jmorecfg.h would declare its own INT32 otherwise.
#define XMD_H
#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>
#include <vector>

namespace sonvera::jpeg {
namespace {

struct ErrorManager {
  // Must stay the first member: Fail and Message get a pointer to mgr and cast it back to
  // ErrorManager.
  jpeg_error_mgr mgr;
  jmp_buf jump;
  int warnings = 0;
};

// libjpeg requires that error_exit does not return, so control leaves by longjmp to the setjmp of
// ReadHeader or Decode.
void Fail(j_common_ptr cinfo) { longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1); }

// Level -1 is a warning: libjpeg goes on after cut or corrupt data and
// fills in what is missing. Only the warnings about the picture's data
// count; a newer JFIF version and the like do not.
void Message(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  switch (cinfo->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
      ++reinterpret_cast<ErrorManager*>(cinfo->err)->warnings;
      break;
    default:
      break;
  }
}

void Install(jpeg_decompress_struct& cinfo, ErrorManager& err) {
  // jpeg_std_error fills in the whole table, so the two handlers must be set after it.
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = Fail;
  err.mgr.emit_message = Message;
}

void Fill(const jpeg_decompress_struct& cinfo, Header& header) {
  header.width = static_cast<int>(cinfo.image_width);
  header.height = static_cast<int>(cinfo.image_height);
  header.components = cinfo.num_components;
  header.cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  header.jfif = cinfo.saw_JFIF_marker != 0;
  header.densityUnit = cinfo.density_unit;
  header.xDensity = cinfo.X_density;
  header.yDensity = cinfo.Y_density;
}

J_COLOR_SPACE SpaceOf(Pixels pixels) {
  switch (pixels) {
    case Pixels::Bgrx:
      return JCS_EXT_BGRX;
    case Pixels::Bgr:
      return JCS_EXT_BGR;
    case Pixels::Rgb:
      return JCS_RGB;
    case Pixels::Gray:
      return JCS_GRAYSCALE;
    case Pixels::Cmyk:
      return JCS_CMYK;
  }
  return JCS_RGB;
}

}  // namespace

int BytesPerPixel(Pixels pixels) {
  switch (pixels) {
    case Pixels::Bgrx:
    case Pixels::Cmyk:
      return 4;
    case Pixels::Bgr:
    case Pixels::Rgb:
      return 3;
    case Pixels::Gray:
      return 1;
  }
  return 4;
}

bool ReadHeader(const uint8_t* bytes, size_t size, Header& header) {
  if (bytes == nullptr || size == 0) return false;
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  Install(cinfo, err);
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes, static_cast<unsigned long>(size));
  const bool ok = jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK;
  // A fatal error jumps away before this, so header keeps its old values then.
  if (ok) Fill(cinfo, header);
  jpeg_destroy_decompress(&cinfo);
  return ok && header.width > 0 && header.height > 0;
}

Result Decode(const uint8_t* bytes, size_t size, const std::function<bool(const Header&, Pixels&)>& choose,
              const std::function<bool(int y, const uint8_t* row)>& row) {
  if (bytes == nullptr || size == 0) return Result::Refused;
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  Install(cinfo, err);
  // Lives outside the jump so that it is freed whichever way the decode ends.
  std::vector<uint8_t> line;
  bool started = false;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return started ? Result::Failed : Result::Refused;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  Header header;
  Fill(cinfo, header);
  // libjpeg converts YCCK to CMYK but neither of them to RGB, so such pictures are offered as
  // Cmyk; choose may overwrite this default.
  Pixels pixels = header.cmyk ? Pixels::Cmyk : Pixels::Bgrx;
  if (!choose(header, pixels)) {
    jpeg_destroy_decompress(&cinfo);
    return Result::Stopped;
  }
  cinfo.out_color_space = SpaceOf(pixels);
  jpeg_start_decompress(&cinfo);
  started = true;
  // output_width and output_components are valid once jpeg_start_decompress has run; 100 pixels in
  // Bgrx need 100 * 4 = 400 bytes.
  line.resize(static_cast<size_t>(cinfo.output_width) * cinfo.output_components);
  while (cinfo.output_scanline < cinfo.output_height) {
    const int y = static_cast<int>(cinfo.output_scanline);
    JSAMPROW r = line.data();
    if (jpeg_read_scanlines(&cinfo, &r, 1) != 1) break;
    if (!row(y, line.data())) {
      jpeg_destroy_decompress(&cinfo);
      return Result::Stopped;
    }
  }
  // jpeg_finish_decompress treats unread rows as a fatal error, so an early break is answered
  // here.
  if (cinfo.output_scanline < cinfo.output_height) {
    jpeg_destroy_decompress(&cinfo);
    return Result::Failed;
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return err.warnings > 0 ? Result::Damaged : Result::Ok;
}

}  // namespace sonvera::jpeg
