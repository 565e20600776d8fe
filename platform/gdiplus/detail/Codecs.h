#pragma once
// Picture decoding and encoding: PNG (libpng), JPEG (libjpeg-turbo), BMP
// (the drawing layer's DIB reader) and GIF (giflib, first frame).

#include <vector>

#include "platform/gdiplus/detail/Objects.h"

namespace sonvera::gdiplus {

// Fills an empty image from file bytes. UnknownImageFormat for a signature
// no decoder knows, OutOfMemory for a damaged file of a known format (as
// GDI+ reports broken pictures).
Gdiplus::Status Decode(const std::vector<uint8_t>& bytes, ImageData& out);

enum class Codec { Bmp, Jpeg, Gif, Png };
// The codec of a built-in encoder's CLSID; false for any other.
bool CodecOfEncoder(const CLSID& clsid, Codec& codec);
// quality 0..100 (JPEG only).
Gdiplus::Status Encode(ImageData& image, Codec codec, int quality, std::vector<uint8_t>& out);

// The built-in codec descriptions laid out as GetImageEncoders hands them out.
Gdiplus::Status CodecListSize(bool encoders, UINT* count, UINT* size);
Gdiplus::Status CodecList(bool encoders, UINT count, UINT size, Gdiplus::ImageCodecInfo* out);

}  // namespace sonvera::gdiplus
