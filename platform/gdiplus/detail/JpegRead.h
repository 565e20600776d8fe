#pragma once
// The one JPEG reader of the layer (libjpeg-turbo), shared by the GDI+
// codecs and the JPEG frame library: the picture's header from memory, and
// a whole decode that hands out one row at a time.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace sonvera::jpeg {

struct Header {
  int width = 0;
  int height = 0;
  int components = 0;
  // Adobe CMYK or YCCK: rows come as four bytes of inverted ink.
  bool cmyk = false;
  // The JFIF resolution when the file has one (unit 1 per inch, 2 per cm).
  bool jfif = false;
  int densityUnit = 0;
  int xDensity = 0;
  int yDensity = 0;
};

// How the rows are wanted.
enum class Pixels { Bgrx, Bgr, Rgb, Gray, Cmyk };
// Bytes per pixel of a layout.
int BytesPerPixel(Pixels pixels);

enum class Result {
  Ok,
  // The bytes are no JPEG picture, or one too damaged to start.
  Refused,
  // The decode ran to its end, but the data was cut short or corrupt
  // (libjpeg filled the missing part in).
  Damaged,
  // An error in the middle of the picture ended the decode.
  Failed,
  // The caller's choice stopped it.
  Stopped,
};

// The header of the picture in `bytes`; false when there is none.
bool ReadHeader(const uint8_t* bytes, size_t size, Header& header);

// Decodes the picture: `choose` sees the header and sets the row layout
// (false stops before any row); `row` gets each row from the top with its
// width x BytesPerPixel bytes (false stops).
Result Decode(const uint8_t* bytes, size_t size, const std::function<bool(const Header&, Pixels&)>& choose,
              const std::function<bool(int y, const uint8_t* row)>& row);

}  // namespace sonvera::jpeg
