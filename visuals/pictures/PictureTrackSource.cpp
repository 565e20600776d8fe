/*
 * Draws a track's slide-show picture from the shared store into the caller's bitmap and remembers
 * its path and record, so that the same picture can be fetched again later. Drawing and fetching
 * both hold the store's lock and take the source's own lock inside it; the order must stay the
 * same in both, or they could deadlock. The path query takes the inner lock alone.
 */
#include "visuals/pictures/PictureTrackSource.h"

#include "video/VideoImageScaler.h"
#include "visuals/pictures/VideoBitmap.h"

int PictureTrackSource::Render(SPictureTrackState& state, int width, int height, BITMAPINFOHEADER* target,
                               void* arg) {
  state.picture = nullptr;
  if (m_store == nullptr || state.slot == nullptr || target == nullptr || width <= 0 || height <= 0) return 0;
  SVideoPictureRecord own;
  own.width = width;
  own.height = height;
  SVideoPictureRecord* record = arg != nullptr ? static_cast<SVideoPictureRecord*>(arg) : &own;
  m_store->Lock();
  const BITMAPINFOHEADER* picture = m_store->GetSlideShowFrame(record, state.slot);
  {
    std::lock_guard<std::mutex> hold(m_lock);
    if (picture != nullptr) {
      m_currentPath = record->path;
      m_record = *record;
      // The record's requests were this frame's; asked again the picture
      // is only fetched.
      m_record.requests = 0;
      m_record.rotationStep = 0.0;
    } else {
      m_currentPath.clear();
    }
  }
  // A negative height passes, as a DIB may be stored top-down; a zero size counts as nothing
  // drawn.
  if (picture != nullptr && picture->biWidth > 0 && picture->biHeight != 0) {
    CVideoImageScaler scaler(target, picture);
    scaler.Scale();
    state.picture = picture;
  }
  m_store->Unlock();
  return state.picture != nullptr ? 1 : 0;
}

const BITMAPINFOHEADER* PictureTrackSource::GetCurrentPicture() {
  if (m_store == nullptr) return nullptr;
  m_store->Lock();
  const BITMAPINFOHEADER* picture = nullptr;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // Only a picture the store still holds: none is loaded for the asking.
    if (!m_currentPath.empty() && m_store->HoldsPicture(m_currentPath)) {
      // The store gets a copy, so whatever it writes there leaves m_record unchanged.
      SVideoPictureRecord record = m_record;
      picture = m_store->GetPicture(m_currentPath, &record);
    }
  }
  m_store->Unlock();
  return picture;
}

std::wstring PictureTrackSource::GetCurrentPath() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_currentPath;
}
