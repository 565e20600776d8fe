#include "navigation/navigator/CoverCacheLinks.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "images/CoverCache.h"
#include "images/CoverITunes.h"
#include "media/EasyPicViewer.h"
#include "media/FileInfo.h"
#include "scanning/ITunesImport.h"
#include "scanning/MediaScanEngine.h"
#include "views/lists/CoverCache.h"
#include "views/lists/FVFileItem.h"

namespace {

// The lists' cover column: covers by the album's cover id from the store,
// else the group's first title's cover, else the default cover. Painting
// never waits for a cover: one not yet in memory is loaded on the cache's
// load threads and the list is painted again when it is there. Its
// listeners hear every change of a cover.
class ListCovers : public ICoverCache, public ICoverCacheItemListener {
 public:
  bool DrawCover(HDC dc, const RECT& square, const int* coverId, CFVFileItem* first) override {
    CCoverCache* cache = CCoverCache::GetInstance();
    if (coverId != nullptr && *coverId > 0 &&
        cache->DrawCoverById(static_cast<std::uint64_t>(*coverId), dc, square, nullptr, true, false, true))
      return true;
    // No stored album cover: the group's first title's own or folder picture.
    CoverItemPtr item;
    int fileId = 0;
    if (first != nullptr) {
      const std::wstring path(static_cast<const wchar_t*>(first->GetFullPath()));
      const std::uint64_t id = first->GetId(fileId) && fileId > 0 ? static_cast<std::uint64_t>(fileId) : 0;
      if (!path.empty() && cache->GetCoverItemForPath(path, id, item, false, true) && item)
        return item->Draw(dc, square.left, square.top, square.right, square.bottom, nullptr, true);
    }
    return cache->GetDefaultItem(item) &&
           item->Draw(dc, square.left, square.top, square.right, square.bottom, nullptr, true);
  }
  void AddListener(ICoverCacheListener* listener) override {
    std::lock_guard<std::mutex> hold(m_lock);
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
      m_listeners.push_back(listener);
    if (!m_joined) {
      CCoverCache::GetInstance()->AddListener(this);
      m_joined = true;
    }
  }
  void RemoveListener(ICoverCacheListener* listener) override {
    std::lock_guard<std::mutex> hold(m_lock);
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
  }
  void OnCoverItemChanged(const CoverItemPtr&) override {
    std::vector<ICoverCacheListener*> listeners;
    {
      std::lock_guard<std::mutex> hold(m_lock);
      listeners = m_listeners;
    }
    for (ICoverCacheListener* listener : listeners) listener->OnCoverArrived();
  }

 private:
  std::mutex m_lock;
  std::vector<ICoverCacheListener*> m_listeners;
  bool m_joined = false;
};

// The picture holder's view of the cache (file-info pages, tag writer).
class HolderCovers : public ICoverCacheSource {
 public:
  bool HasCover(const CFileInfo& record) override {
    CoverItemPtr item;
    return CCoverCache::GetInstance()->GetCoverItem(record, item) && item && item->HasBitmap();
  }
  bool GetCoverDib(const CFileInfo& record, std::vector<BYTE>& dib) override {
    CoverItemPtr item;
    return CCoverCache::GetInstance()->GetCoverItem(record, item) && item && item->GetPackedDib(dib);
  }
  void OnPictureWritten(const CFileInfo& record, const CEasyPicViewer& picture) override {
    CCoverCache* cache = CCoverCache::GetInstance();
    DWORD size = 0, format = 0;
    const BYTE* data = picture.HasPicture() ? picture.GetData(&size, &format) : nullptr;
    std::uint32_t code = covers::kFormatUnknown;
    switch (format) {
      case CEasyPicViewer::eBmp: code = covers::kFormatBmp; break;
      case CEasyPicViewer::eJpeg: code = covers::kFormatJpeg; break;
      case CEasyPicViewer::eGif: code = covers::kFormatGif; break;
      case CEasyPicViewer::ePng: code = covers::kFormatPng; break;
      default: break;
    }
    if (data != nullptr && size > 0 && code != covers::kFormatUnknown)
      cache->SetCoverFromPicture(record, std::vector<BYTE>(data, data + size), code);
    else
      cache->RemoveCover(record);
  }
};

ListCovers g_listCovers;
HolderCovers g_holderCovers;

// An imported track's artwork cache file into its tags.
bool ApplyITunesArtwork(const std::wstring& trackPath, const std::wstring& artworkPath) {
  CCoverITunes artwork;
  return artwork.Open(artworkPath) && artwork.ApplyToFile(trackPath, false);
}

}  // namespace

void InstallCoverCacheLinks() {
  // A finished scan's new files get their covers in the background.
  CMediaScanEngine2::SetScanEndNotice([] { CCoverCache::GetInstance()->QueueLibraryScan(); });
  SetCoverCache(&g_listCovers);
  SetCoverCacheSource(&g_holderCovers);
  SetITunesArtworkApplier(&ApplyITunesArtwork);
}
