/*
 * Delivers a tile's picture as the bytes of a packed DIB that fits into a square of the wanted
 * side. LoadTile picks the source by kind: pictures, videos and a folder's chosen picture go
 * through TakeThumbnail, audio covers through FitDib. Both copy the result into the caller's
 * vector and free the source, so nothing is left for the caller to release.
 */
#include "navigation/tabs/ExplorerTilePictures.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <mutex>

#include "images/CoverCache.h"
#include "images/Thumbnail.h"

namespace {

bool IsPictureName(const std::wstring& name) {
  static const wchar_t* const kinds[] = {L".jpg", L".jpeg", L".png", L".bmp", L".gif"};
  // The dot stays in the extension, as in the list: "Cover.JPG" gives ".JPG", then ".jpg", which
  // matches.
  const std::size_t dot = name.find_last_of(L'.');
  if (dot == std::wstring::npos) return false;
  std::wstring ext = name.substr(dot);
  for (auto& c : ext) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return std::any_of(std::begin(kinds), std::end(kinds), [&](const wchar_t* kind) { return ext == kind; });
}

// The thumbnail's DIB, no larger than side x side, copied out; the
// thumbnail is released.
bool TakeThumbnail(CThumbnail* made, int side, std::vector<BYTE>& dib) {
  if (made == nullptr) return false;
  int width = 0, height = 0;
  made->GetSize(width, height);
  // The maker keeps a picture that reaches the box on one side.
  if ((width > side || height > side) && !made->Rescale(side, false)) {
    made->Release();
    return false;
  }
  const BITMAPINFOHEADER* bits = made->GetBits();
  const int bytes = made->GetByteCount();
  // A bare header without picture data counts as a failure.
  const bool ok = bits != nullptr && bytes > static_cast<int>(sizeof(BITMAPINFOHEADER));
  if (ok) dib.assign(reinterpret_cast<const BYTE*>(bits), reinterpret_cast<const BYTE*>(bits) + bytes);
  made->Release();
  return ok;
}

// A full-size packed DIB scaled into side x side.
bool FitDib(const std::vector<BYTE>& full, int side, std::vector<BYTE>& dib) {
  // The header is read through a cast, so the buffer must hold at least that much.
  if (full.size() < sizeof(BITMAPINFOHEADER)) return false;
  int bytes = 0;
  BITMAPINFOHEADER* scaled =
      CThumbnail::ScaleToFit(reinterpret_cast<const BITMAPINFOHEADER*>(full.data()), side, bytes);
  if (scaled == nullptr) return false;
  dib.assign(reinterpret_cast<const BYTE*>(scaled), reinterpret_cast<const BYTE*>(scaled) + bytes);
  // The bytes are copied by now; the block goes back with the size that ScaleToFit reported.
  CPackedDIB::FreeBytes(scaled, bytes);
  return !dib.empty();
}

}  // namespace

std::wstring CExplorerTilePictures::FolderPictureOf(const std::wstring& folder) {
  if (folder.empty()) return {};
  std::wstring base = folder;
  if (base.back() != L'\\' && base.back() != L'/') base += L'\\';
  std::vector<std::wstring> pictures;
  WIN32_FIND_DATAW data;
  HANDLE find = ::FindFirstFileW((base + L"*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return {};
  // A folder of many photos is not read through for its tile.
  int looked = 0;
  // Subfolders and other files count towards the limit of 1000 entries too, so a picture listed
  // after them is not considered.
  do {
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && IsPictureName(data.cFileName))
      pictures.push_back(base + data.cFileName);
  } while (++looked < 1000 && ::FindNextFileW(find, &data));
  ::FindClose(find);
  if (pictures.empty()) return {};
  // The order of a directory listing depends on the file system; sorting gives the choice a fixed
  // order to work from.
  std::sort(pictures.begin(), pictures.end());
  return CCoverCache::PickFolderImage(pictures);
}

bool CExplorerTilePictures::LoadTile(const std::wstring& path, EExplorerTileKind kind, int side,
                                     std::vector<BYTE>& dib, std::wstring& identity) {
  // Cleared first, so an early return leaves nothing from a former tile.
  dib.clear();
  identity.clear();
  if (path.empty() || side <= 0) return false;
  switch (kind) {
    case EExplorerTileKind::ePicture:
      return TakeThumbnail(CreateThumbnail(path, kThumbnailPicture, side), side, dib);
    case EExplorerTileKind::eVideo:
      return TakeThumbnail(CreateThumbnail(path, kThumbnailVideo, side), side, dib);
    case EExplorerTileKind::eAudio: {
      // On this thread the cache may read the file: the picture is wanted now.
      CoverItemPtr item;
      std::vector<BYTE> full;
      // The order matters: item is tested before it is used. A default cover counts as no picture.
      if (!CCoverCache::GetInstance()->GetCoverItemForPath(path, 0, item, false, false) || !item ||
          item->IsDefault() || !item->GetPackedDib(full))
        return false;
      // Tracks with cover id 42 share "cover:42", so equal covers can be recognised. The prefixes
      // keep ids and paths apart. Set before scaling, so the return value alone tells whether
      // there is a picture.
      if (item->GetKey() != 0)
        identity = L"cover:" + std::to_wstring(item->GetKey());
      else if (!item->GetSourcePath().empty())
        identity = L"file:" + item->GetSourcePath();
      return FitDib(full, side, dib);
    }
    case EExplorerTileKind::eFolder: {
      const std::wstring picture = FolderPictureOf(path);
      return !picture.empty() && TakeThumbnail(CreateThumbnail(picture, kThumbnailPicture, side), side, dib);
    }
    default:
      return false;
  }
}

void CExplorerTilePictures::Install() {
  // Static, because the registered pointer is used long after this call returns.
  static CExplorerTilePictures source;
  static std::once_flag once;
  std::call_once(once, [] { SetExplorerTileSource(&source); });
}
