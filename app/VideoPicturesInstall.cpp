#include "app/VideoPicturesInstall.h"

#include <memory>
#include <mutex>
#include <string>

#include "app/AppSettings.h"
#include "app/VideoPhotoFXHub.h"
#include "app/Raradado.h"
#include "config/ProgramPath.h"
#include "media/GuiThreadCalls.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "scanning/MediaFileOperation.h"
#include "platform/win32/user/Messages.h"
#include "video/VideoEngine.h"
#include "video/VideoMonitorDlg.h"
#include "video/files/VideoImport.h"
#include "visuals/pictures/SlideShowDlg.h"
#include "video/files/AviTracks.h"
#include "visuals/pictures/LayerMixer.h"
#include "visuals/pictures/PictureTrackSource.h"
#include "visuals/pictures/ScrollingText.h"
#include "visuals/pictures/ThreadedBitmap.h"
#include "visuals/pictures/VideoBitmap.h"
#include "visuals/pictures/VideoCrossfades.h"

namespace {

std::unique_ptr<CVideoBitmap> g_store;
// The picture tracks' source over the store.
std::unique_ptr<PictureTrackSource> g_trackSource;
// Taken by the photo hub's reads of the store (GUI thread) and the store's
// end (engine thread).
std::mutex g_storeLock;
CVideoEngine* g_engine = nullptr;

// The photo hub's record of the picture on screen: the edit values of the
// slide show's current picture.
bool StorePictureInfo(CVideoEngine* engine, SPhotoFXPictureInfo* info) {
  if (engine == nullptr || info == nullptr || engine->GetSourceType() != 5) return false;
  const std::wstring path = engine->GetSlidePath();
  if (path.empty()) return false;
  SPhotoEdits edits;
  {
    std::lock_guard<std::mutex> hold(g_storeLock);
    if (!g_store || !g_store->GetPhotoEditsOf(path, &edits)) return false;
  }
  for (size_t i = 0; i < 8; ++i) info->gamma[i] = edits.tone[i];
  info->palette = {edits.paletteOn, edits.paletteMode};
  info->levels = {edits.autoLevel,      edits.autoContrast,   edits.levelStretch,   edits.levelLow,
                  edits.levelHigh,      edits.perChannel,     edits.channelLow[0],  edits.channelLow[1],
                  edits.channelLow[2],  edits.channelHigh[0], edits.channelHigh[1], edits.channelHigh[2]};
  info->whiteBalance = {edits.whiteBalanceOn, static_cast<int>(edits.whiteBalanceTarget)};
  return true;
}

void PostLoadNotice(UINT message) {
  CRaradaDoApp* app = CRaradaDoApp::Get();
  HWND main = app != nullptr ? app->GetMainWindowHandle() : nullptr;
  if (main != nullptr) PostMessageW(main, message, 0, 0);
  // The monitor shows "..loading.." while a picture loads.
  if (HWND monitor = GetVideoMonitorHandle()) PostMessageW(monitor, message, 0, 0);
}

// The slide show's messages come from the engine thread: the box is shown
// on the GUI thread, so the frames go on meanwhile.
void ShowSlideShowMessage(UINT stringId, const wchar_t* text) {
  IGuiThreadCalls* gui = GetGuiThreadCalls();
  if (gui == nullptr || text == nullptr) return;
  gui->Post([message = std::wstring(text), stringId] {
    if (CRaradaDoApp* app = CRaradaDoApp::Get()) app->DoMessageBox(message.c_str(), MB_OK, stringId);
  });
}

// From the picture thread: the engine lives until its thread has ended
// the picture thread (below).
void RequestEngineRedraw() {
  if (CVideoEngine* engine = GetVideoEngine()) engine->RequestRedraw();
}

// "Fotoshow-Optionen": the slide-show dialog with the settings' slide-show
// parameters and the picture shown; on OK the parameters are kept and the
// engine shows the chosen picture's folder (or the picture alone) with
// their timing.
int EditEngineSlideShow(CWnd* owner, int browseAtOnce) {
  CVideoEngine* engine = GetVideoEngine();
  CRaradaDoApp* app = CRaradaDoApp::Get();
  if (engine == nullptr || app == nullptr) return 0;
  CSlideshowParameter& slides = app->Settings().slideshow;
  std::wstring path = engine->GetSlidePath();
  if (EditSlideshowParameter(owner, slides, path, browseAtOnce) == 0) return 0;
  engine->SetSlideShowValues(slides);
  engine->ShowSlideFolder(path);
  return 1;
}

}  // namespace

void ConnectVideoPictures(CVideoEngine* engine) {
  if (engine != nullptr) {
    g_engine = engine;
    {
      std::lock_guard<std::mutex> hold(g_storeLock);
      g_store = std::make_unique<CVideoBitmap>();
    }
    SetPhotoFXPictureInfoSource(&StorePictureInfo);
    SetPictureLoadNotice(&PostLoadNotice);
    // A picture's requested new name is a rename of a media file.
    SetPictureFileRenamer(&CMediaFileOperation::RenameFile);
    SetSlideShowMessage(&ShowSlideShowMessage);
    SetPictureRedrawRequest(&RequestEngineRedraw);
    SetVideoLayerMixer(&MixVideoLayer);
    SetVideoMessageRenderer(&RenderVideoMessage);
    SetVideoCaptionRenderer(&RenderVideoCaption);
    // The transitions of the definition file below the program; without
    // one the pictures still cross-dissolve.
    CrossfadeReader reader;
    auto crossfades = reader.ReadCrossfades();
    if (crossfades.empty()) engine->AddCrossfade(std::make_unique<CFadeMixCrossfade>());
    for (auto& crossfade : crossfades) engine->AddCrossfade(std::move(crossfade));
    engine->SetPictureStore(g_store.get());
    g_trackSource = std::make_unique<PictureTrackSource>(g_store.get());
    SetPictureTrackSource(g_trackSource.get());
    SetVideoSlideShowEditor(&EditEngineSlideShow);
    // The slide shows' timing from the settings.
    CRaradaDoApp* app = CRaradaDoApp::Get();
    if (app != nullptr && app->Settings().slideshow.durationInSamples > 0) {
      // "FadeBetweenBitmaps" off: the pictures follow without a cross-fade.
      CSlideshowParameter slides = app->Settings().slideshow;
      if (slides.fadeBetweenPictures == 0) slides.fadeTime = 0;
      engine->SetSlideShowValues(slides);
    }
    return;
  }
  SetVideoSlideShowEditor(nullptr);
  if (g_engine != nullptr) g_engine->SetPictureStore(nullptr);
  SetPictureTrackSource(nullptr);
  g_trackSource.reset();
  g_engine = nullptr;
  SetVideoLayerMixer(nullptr);
  SetVideoMessageRenderer(nullptr);
  SetVideoCaptionRenderer(nullptr);
  SetPhotoFXPictureInfoSource(nullptr);
  {
    std::lock_guard<std::mutex> hold(g_storeLock);
    g_store.reset();
  }
  CThreadManager::ShutdownInstance();
  SetPictureRedrawRequest(nullptr);
  SetPictureLoadNotice(nullptr);
  SetPictureFileRenamer(nullptr);
  // The import controller and the Windows Media proxies end with the engine.
  ReleaseVideoImportController();
  ReleaseWMProxyLibrary();
  SetSlideShowMessage(nullptr);
}
