// The thumbnail import: pictures loaded for a thumbnail's box straight into
// the thumbnails' memory, and handed over without a copy.

#include "images/CoverImaging.h"
#include "images/ImageImport.h"
#include "images/Thumbnail.h"
#include "visuals/pictures/PictureImport.h"
#include "visuals/pictures/TzBitmap.h"

// The bytes come from CPackedDIB's allocator, so that a finished picture can change owner without
// a copy.
void* CThumbnailAllocFunc::Alloc(int size) { return CPackedDIB::AllocateBytes(size); }

void CThumbnailAllocFunc::Free(void* pointer, int size) { CPackedDIB::FreeBytes(pointer, size); }

int CThumbnailImportBitmap::LoadThumbnail(const std::wstring& path, int box) {
  // The old picture goes first, so a failed load leaves none behind.
  m_holder[0].Reset(nullptr);
  m_loaded[0] = 0;
  if (path.empty() || path.size() > 259 || box <= 0) return 0;
  CImageImport import;
  SPictureDescription d;
  if (import.Open(path) == 0 || import.Describe(&d) == 0 || d.formatKind != 1 || d.width <= 0 || d.height <= 0)
    return 0;
  // Checked before Allocate, so an oversized picture costs no pixel memory.
  if (d.width > covers::kMaxPictureSide || d.height > covers::kMaxPictureSide) return 0;
  // Eighths of the full size: formats other than JPEG stay at 8 whatever the box.
  int eighths = 8;
  if (d.jpeg) {
    LONG fitWidth = 0, fitHeight = 0;
    covers::FitSize(d.width, d.height, box, box, fitWidth, fitHeight);
    eighths = sonvera::images::SmallestJpegScale(d.width, d.height, fitWidth, fitHeight);
  }
  const int width = sonvera::images::JpegScaledSide(d.width, eighths);
  const int height = sonvera::images::JpegScaledSide(d.height, eighths);
  CTzBitmapWrapper* holder = nullptr;
  if (m_allocator->Allocate(&holder, width, height) == 0 || holder == nullptr) return 0;
  // hold takes its own reference and Allocate's is given back, so the early return below lets go
  // of the wrapper.
  CTzRef<CTzBitmapWrapper> hold(holder);
  holder->Release();
  const int read = d.jpeg ? import.ReadScaled(holder->GetPackedDIB(), eighths) : import.Read(holder->GetPackedDIB(), 0);
  if (read != 0) return 0;
  m_holder[0].Reset(holder);
  m_loaded[0] = 1;
  m_path = path;
  return 1;
}

BITMAPINFOHEADER* CThumbnailImportBitmap::TakeDIB(int& bytes) {
  bytes = 0;
  // Without a loaded picture, or with another kind of wrapper, the cast gives null and the caller
  // gets nullptr and 0 bytes.
  auto* wrapper = dynamic_cast<CThumbnailImportWrapper*>(m_holder[0].Get());
  BITMAPINFOHEADER* dib = nullptr;
  if (wrapper == nullptr || wrapper->TakeDIB(&dib, &bytes) == 0) return nullptr;
  m_holder[0].Reset(nullptr);
  m_loaded[0] = 0;
  return dib;
}

BITMAPINFOHEADER* LoadThumbnailImportPicture(const std::wstring& path, int box, int& bytes) {
  bytes = 0;
  CTzRef<CThumbnailImportBitmap> bitmap(new CThumbnailImportBitmap);
  if (bitmap->LoadThumbnail(path, box) == 0) return nullptr;
  // The bitmap object ends here, but the DIB has been detached from it and now belongs to the
  // caller, who needs the byte count to free it.
  return bitmap->TakeDIB(bytes);
}
