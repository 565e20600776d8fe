#include "app/PictureThumbnailInstall.h"

#include <algorithm>
#include <cstring>
#include <cwctype>

#include "images/Thumbnail.h"
#include "visuals/pictures/TzBitmap.h"

namespace {

// Video files get their frame as thumbnail, every other file its picture.
int ThumbnailClassOf(const std::wstring& path) {
  static const wchar_t* const videos[] = {L".avi", L".mpg", L".mpeg", L".mp4", L".m4v", L".wmv", L".mkv", L".mov"};
  const std::size_t dot = path.find_last_of(L'.');
  if (dot == std::wstring::npos || path.find_first_of(L"\\/", dot) != std::wstring::npos) return kThumbnailPicture;
  std::wstring ext = path.substr(dot);
  for (auto& c : ext) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  for (const wchar_t* video : videos)
    if (ext == video) return kThumbnailVideo;
  return kThumbnailPicture;
}

// The thumbnail maker's picture, at most `size` on its larger side, copied
// into a bitmap of the picture allocator.
int StoredPictureThumbnail(const std::wstring& path, int size, CTzBitmapAllocator* allocator,
                           CTzBitmapWrapper** thumbnail) {
  *thumbnail = nullptr;
  if (size <= 0 || allocator == nullptr) return 0;
  CThumbnail* made = CreateThumbnail(path, ThumbnailClassOf(path), size);
  if (made == nullptr) return 0;
  int width = 0, height = 0;
  made->GetSize(width, height);
  // A picture that reaches the box on one side and overshoots on the other
  // is kept by the maker; the pictures ask for one inside the size.
  if ((width > size || height > size) && !made->Rescale(size, false)) {
    made->Release();
    return 0;
  }
  made->GetSize(width, height);
  const BITMAPINFOHEADER* dib = made->GetBits();
  CTzBitmapWrapper* out = nullptr;
  if (dib == nullptr || allocator->Allocate(&out, width, height) == 0 || out == nullptr) {
    made->Release();
    return 0;
  }
  BITMAPINFOHEADER* target = out->GetPackedDIB();
  const std::size_t rows = static_cast<std::size_t>((width * 3 + 3) & ~3) * height;
  std::memcpy(reinterpret_cast<BYTE*>(target) + target->biSize, reinterpret_cast<const BYTE*>(dib) + dib->biSize,
              rows);
  made->Release();
  *thumbnail = out;
  return 1;
}

}  // namespace

void InstallPictureThumbnails() {
  SetPictureThumbnailSource(&StoredPictureThumbnail);
  // Thumbnails load their pictures through the pictures' thumbnail import.
  SetThumbnailPictureLoader(&LoadThumbnailImportPicture);
}
