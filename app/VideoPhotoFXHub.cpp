/*
 * Pushes the effect settings of the picture on screen to the listener lists when the engine
 * announces a refresh. A notice leads to one pass that alternates between reading a setting from
 * the engine and firing it to the matching list. A setting the engine can't deliver goes out as
 * zero or empty text, while the values from the picture record are sent only if the installed
 * source supplies one. That source is a process-wide pointer, shared by all refresh managers.
 */
#include "app/VideoPhotoFXHub.h"

#include <atomic>
#include <cstring>

#include "video/VideoEngine.h"
#include "video/VideoEngineHost.h"

namespace {

std::atomic<PhotoFXPictureInfoSource> g_pictureInfo{nullptr};

// Calls `call` for every listener of the list, in registration order, with
// the list held still.
template <class Accu, class Call>
void Fire(Accu& list, Call call) {
  typename Accu::CGuardedWalk walk(list);
  for (auto* listener : walk) call(listener);
}

}  // namespace

PhotoFXPictureInfoSource SetPhotoFXPictureInfoSource(PhotoFXPictureInfoSource source) {
  // Returns the source that was installed before, so a caller can put it back later.
  return g_pictureInfo.exchange(source);
}

PhotoFXPictureInfoSource GetPhotoFXPictureInfoSource() { return g_pictureInfo.load(); }

void CPhotoFXRefreshManager::OnVideoRefresh(int) {
  if (CVideoEngine* engine = GetVideoEngine()) Refresh(engine);
}

void CPhotoFXRefreshManager::Refresh(CVideoEngine* engine) {
  if (engine == nullptr) return;
  // Stays set after the pass; a later call with null returns above and leaves the earlier engine
  // here.
  m_pEngine = engine;
  // The caption and how it is shown.
  IVideoEngineHost* host = GetVideoEngineHost();
  const int commentToScreen = host != nullptr ? host->GetProfileInt(L"VideoEngine", L"BitmapCommentToScreen", 1) : 1;
  std::wstring info;
  if (engine->GetInfoText(&info) == 0) info.clear();
  // A text of 300 characters reaches the listeners as its first 260.
  if (info.size() > 260) info.resize(260);
  SPhotoFXTextOptions options;
  if (engine->GetAppliedValue(6, options.bytes, sizeof options.bytes) == 0) std::memset(options.bytes, 0, sizeof options.bytes);
  Fire(m_bitmapText, [&](IRefreshPhotoFX_BitmapText* l) { l->RefreshBitmapText(info, options, commentToScreen); });
  // The picture's own record (a slide show's picture only).
  SPhotoFXPictureInfo picture;
  // Loaded once, so the null test and the call use the same pointer even if another source is
  // installed in between.
  PhotoFXPictureInfoSource source = g_pictureInfo.load();
  // Without a record these four lists are not called at all, so their listeners get no zeros to
  // replace earlier values.
  if (source != nullptr && source(engine, &picture)) {
    Fire(m_gamma, [&](IRefreshPhotoFX_Gamma* l) { l->RefreshGamma(picture.gamma); });
    Fire(m_autoLevel, [&](IRefreshPhotoFX_AutoLevel* l) { l->RefreshAutoLevel(picture.levels); });
    Fire(m_colorPalette,
         [&](IRefreshPhotoFX_ColorPalette* l) { l->RefreshColorPalette(picture.palette[0], picture.palette[1]); });
    Fire(m_whiteBalance, [&](IRefreshPhotoFX_WhiteBalance* l) {
      l->RefreshWhiteBalance(picture.whiteBalance[0], picture.whiteBalance[1]);
    });
  }
  // The engine's applied values: sharpen (on, amount), red eye, colour
  // temperature, the four colour values.
  int sharpen[2] = {0, 0};
  if (engine->GetAppliedValue(10, sharpen, sizeof sharpen) == 0) sharpen[0] = sharpen[1] = 0;
  Fire(m_blurSharp, [&](IRefreshPhotoFX_BlurSharp* l) { l->RefreshBlurSharp(sharpen[0], sharpen[1]); });
  int redEye = 0;
  if (engine->GetAppliedInt(17, &redEye) == 0) redEye = 0;
  // The point is sent as zeros on every refresh, ahead of the value read from the engine.
  Fire(m_redEye, [&](IRefreshPhotoFX_RedEye* l) { l->RefreshRedEyePoint(0, 0, 0); });
  Fire(m_redEye, [&](IRefreshPhotoFX_RedEye* l) { l->RefreshRedEye(redEye); });
  int temperature = 0;
  if (engine->GetAppliedInt(18, &temperature) == 0) temperature = 0;
  Fire(m_colorTemperature, [&](IRefreshPhotoFX_ColorTemperature* l) { l->RefreshColorTemperature(temperature); });
  int colour[4] = {0, 0, 0, 0};
  if (engine->GetAppliedRect(colour) == 0) colour[0] = colour[1] = colour[2] = colour[3] = 0;
  Fire(m_hueSaturation, [&](IRefreshPhotoFX_HueSaturation* l) { l->RefreshHue(colour[0]); });
  Fire(m_hueSaturation, [&](IRefreshPhotoFX_HueSaturation* l) { l->RefreshSaturation(colour[1]); });
  // Index 3 goes out before index 2.
  Fire(m_hueSaturation, [&](IRefreshPhotoFX_HueSaturation* l) { l->RefreshColourReplace(colour[3]); });
  Fire(m_hueSaturation, [&](IRefreshPhotoFX_HueSaturation* l) { l->RefreshThirdColourValue(colour[2]); });
}
