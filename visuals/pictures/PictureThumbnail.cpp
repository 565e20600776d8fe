// A picture bitmap filled from a file's thumbnail (the drawings of file
// records), and the thumbnail source: the program's thumbnail maker when
// one is installed, else the picture decoded at the largest reduction that
// still covers the size and scaled to it.

#include <algorithm>
#include <atomic>

#include "video/VideoImageScaler.h"
#include "visuals/pictures/PictureImport.h"
#include "visuals/pictures/TzBitmap.h"

namespace {

std::atomic<PictureThumbnailSource> g_thumbnailSource{DecodedPictureThumbnail};

}  // namespace

PictureThumbnailSource SetPictureThumbnailSource(PictureThumbnailSource source) {
  return g_thumbnailSource.exchange(source != nullptr ? source : DecodedPictureThumbnail);
}

int DecodedPictureThumbnail(const std::wstring& path, int size, CTzBitmapAllocator* allocator,
                            CTzBitmapWrapper** thumbnail) {
  *thumbnail = nullptr;
  if (size <= 0 || allocator == nullptr) return 0;
  CImageImport import;
  SPictureDescription d;
  if (import.Open(path) == 0 || import.Describe(&d) == 0 || d.width <= 0 || d.height <= 0) return 0;
  // The largest reduction whose larger side still reaches the size.
  int reduction = 0;
  for (const int r : {kPictureReduceEighth, kPictureReduceQuarter, kPictureReduceHalf})
    if ((d.reductions & r) != 0 && std::max(ReducedSide(d.width, r), ReducedSide(d.height, r)) >= size) {
      reduction = r;
      break;
    }
  const int decodedWidth = ReducedSide(d.width, reduction), decodedHeight = ReducedSide(d.height, reduction);
  CTzBitmapWrapper* decoded = nullptr;
  if (allocator->Allocate(&decoded, decodedWidth, decodedHeight) == 0) return 0;
  CTzRef<CTzBitmapWrapper> hold(decoded);
  decoded->Release();
  if (import.Read(decoded->GetPackedDIB(), reduction) != 0) return 0;
  const int larger = std::max(decodedWidth, decodedHeight);
  if (larger <= size) {
    decoded->AddRef();
    *thumbnail = decoded;
    return 1;
  }
  // The larger side becomes the size, the other in proportion.
  const int width = std::max(1, static_cast<int>(static_cast<int64_t>(decodedWidth) * size / larger));
  const int height = std::max(1, static_cast<int>(static_cast<int64_t>(decodedHeight) * size / larger));
  CTzBitmapWrapper* scaled = nullptr;
  if (allocator->Allocate(&scaled, width, height) == 0) return 0;
  CVideoImageScaler scaler(scaled->GetPackedDIB(), decoded->GetPackedDIB());
  scaler.m_keepAspect = 0;
  if (scaler.Scale() == 0) {
    scaled->Release();
    return 0;
  }
  *thumbnail = scaled;
  return 1;
}

int CTzBitmap::LoadThumbnailOf(const std::wstring& path, const RECT& rect) {
  m_holder[0].Reset(nullptr);
  m_loaded[0] = 0;
  m_edits = SPhotoEdits{};
  const int size = std::max(rect.right - rect.left, rect.bottom - rect.top);
  CTzBitmapWrapper* thumbnail = nullptr;
  if (g_thumbnailSource.load()(path, size, m_allocator.Get(), &thumbnail) == 0 || thumbnail == nullptr) return 0;
  m_holder[0].Reset(thumbnail);
  thumbnail->Release();
  m_path = path;
  int w = 0, h = 0;
  thumbnail->GetSize(&w, &h);
  m_geometry = SPictureGeometry{};
  m_geometry.pictureWidth = m_geometry.rotatedWidth = m_geometry.displayWidth = w;
  m_geometry.pictureHeight = m_geometry.rotatedHeight = m_geometry.displayHeight = h;
  // A thumbnail is not the loaded picture: its edits were never read.
  m_loaded[0] = 0;
  return 1;
}
