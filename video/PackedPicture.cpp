#include "video/PackedPicture.h"

#include <cstdlib>

uint32_t PackedPictureStride(int width, int bitsPerPixel) {
  // A row's last byte may be partly used (below 8 bits per pixel): the
  // bits are rounded up to whole bytes before the row is padded.
  const uint64_t bits = uint64_t(width > 0 ? width : 0) * uint64_t(bitsPerPixel > 0 ? bitsPerPixel : 0);
  const uint64_t bytes = ((bits + 7) / 8 + 3) & ~uint64_t(3);
  return bytes > UINT32_MAX ? 0 : static_cast<uint32_t>(bytes);
}

uint32_t CreatePackedPicture(BITMAPINFOHEADER** picture, int width, int height, int bitsPerPixel) {
  if (picture == nullptr) return 0;
  *picture = nullptr;
  if (width <= 0 || height <= 0 || bitsPerPixel <= 0) return 0;
  const uint64_t size = uint64_t(PackedPictureStride(width, bitsPerPixel)) * uint64_t(height);
  if (size == 0 || size > UINT32_MAX - sizeof(BITMAPINFOHEADER)) return 0;
  auto* header = static_cast<BITMAPINFOHEADER*>(std::calloc(1, sizeof(BITMAPINFOHEADER) + size));
  if (header == nullptr) return 0;
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = width;
  header->biHeight = height;
  header->biPlanes = 1;
  header->biBitCount = static_cast<WORD>(bitsPerPixel);
  header->biSizeImage = static_cast<DWORD>(size);
  *picture = header;
  return static_cast<uint32_t>(size);
}

void ReleasePackedPicture(BITMAPINFOHEADER* picture) { std::free(picture); }
