#pragma once
// The slide show's picture source for the picture tracks of an
// arrangement: a track that names a picture or a folder is drawn from its
// slide show in the picture store (CVideoBitmap), scaled as the engine
// scales its slide frames; the picture drawn last is the source's current
// picture, which a track without pictures of its own shows.
//
// Threads: the engine's thread renders and asks; the store's lock is held
// around both.

#include <mutex>
#include <string>

#include "video/VideoComposition.h"
#include "video/files/AviTracks.h"

class CVideoBitmap;

class PictureTrackSource : public IPictureTrackSource {
 public:
  explicit PictureTrackSource(CVideoBitmap* store) : m_store(store) {}
  PictureTrackSource(const PictureTrackSource&) = delete;
  PictureTrackSource& operator=(const PictureTrackSource&) = delete;

  // The track's slot asks the store for its slide show's picture (with the
  // frame's picture record in `arg`, or a record of the target's size);
  // the picture fills the target, aspect kept. 1 when one was drawn.
  int Render(SPictureTrackState& state, int width, int height, BITMAPINFOHEADER* target, void* arg) override;
  // The picture drawn last, as the store holds it now; null when nothing
  // was drawn yet, the last track had none, or the store let it go.
  const BITMAPINFOHEADER* GetCurrentPicture() override;
  // The path of the current picture (empty for none).
  std::wstring GetCurrentPath();

 private:
  CVideoBitmap* m_store;
  std::mutex m_lock;
  std::wstring m_currentPath;
  // The record the current picture was asked with: asked again with it the
  // store gives the same picture without preparing it anew.
  SVideoPictureRecord m_record;
};
