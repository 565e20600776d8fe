#pragma once
// The photo-effect hub: the one object through which the photo pages and
// effect controls and the video engine talk about the effects of the
// picture on screen. IPhotoFXGUIManager gathers the controls' listener
// faces; CPhotoFXGUIManager adds the refresh manager, which listens to the
// engine's refresh notice (1345) and hands the current picture's effect
// settings to its fourteen lists of refresh listeners, each listener of a
// list once, in the order they registered.
//
// GUI thread only; the lists themselves may be changed from any thread.

#include "video/VideoWindowServices.h"
#include <array>
#include <string>

#include "foundation/ListenerAccu.h"
#include "platform/win32/base/Types.h"
#include "video/VideoTargets.h"

class CVideoEngine;

// ---- the refresh listeners (what the pages show of the picture) ----

// The engine's picture-text options (parameter 6), 168 bytes.
struct SPhotoFXTextOptions {
  BYTE bytes[168] = {};
};

class IRefreshPhotoFX_BitmapText {
 public:
  virtual ~IRefreshPhotoFX_BitmapText() = default;
  // The info text, the text options and the "BitmapCommentToScreen" setting.
  virtual void RefreshBitmapText(const std::wstring& info, SPhotoFXTextOptions options, int commentToScreen) = 0;
};
class IRefreshPhotoFX_Gamma {
 public:
  virtual ~IRefreshPhotoFX_Gamma() = default;
  virtual void RefreshGamma(const std::array<int, 8>& values) = 0;
};
class IRefreshPhotoFX_AutoLevel {
 public:
  virtual ~IRefreshPhotoFX_AutoLevel() = default;
  virtual void RefreshAutoLevel(const std::array<int, 12>& values) = 0;
};
class IRefreshPhotoFX_ColorPalette {
 public:
  virtual ~IRefreshPhotoFX_ColorPalette() = default;
  virtual void RefreshColorPalette(int on, int mode) = 0;
};
class IRefreshPhotoFX_WhiteBalance {
 public:
  virtual ~IRefreshPhotoFX_WhiteBalance() = default;
  virtual void RefreshWhiteBalance(int on, int target) = 0;
};
class IRefreshPhotoFX_BlurSharp {
 public:
  virtual ~IRefreshPhotoFX_BlurSharp() = default;
  virtual void RefreshBlurSharp(int on, int amount) = 0;
};
class IRefreshPhotoFX_RedEye {
 public:
  virtual ~IRefreshPhotoFX_RedEye() = default;
  virtual void RefreshRedEyePoint(int a, int b, int c) = 0;
  virtual void RefreshRedEye(int value) = 0;
};
class IRefreshPhotoFX_ColorTemperature {
 public:
  virtual ~IRefreshPhotoFX_ColorTemperature() = default;
  virtual void RefreshColorTemperature(int value) = 0;
};
// The engine's four colour values (parameter 16): hue, saturation, the
// third value and the colour replacement.
class IRefreshPhotoFX_HueSaturation {
 public:
  virtual ~IRefreshPhotoFX_HueSaturation() = default;
  virtual void RefreshHue(int value) = 0;
  virtual void RefreshSaturation(int value) = 0;
  virtual void RefreshColourReplace(int value) = 0;
  virtual void RefreshThirdColourValue(int value) = 0;
};
// Lists the hub keeps for its pages but never fires.
class IRefreshPhotoFX_FileInfo {
 public:
  virtual ~IRefreshPhotoFX_FileInfo() = default;
};
class IRefreshPhotoFX_Undo {
 public:
  virtual ~IRefreshPhotoFX_Undo() = default;
};
class IRefreshPhotoFX_Rectangle {
 public:
  virtual ~IRefreshPhotoFX_Rectangle() = default;
};
class IRefreshPhotoFX_DestructiveMode {
 public:
  virtual ~IRefreshPhotoFX_DestructiveMode() = default;
};
class IRefreshPhotoFX_Panorama {
 public:
  virtual ~IRefreshPhotoFX_Panorama() = default;
};

class CRefreshPhotoFX_BitmapTextListenerAccu : public CListenerAccu<IRefreshPhotoFX_BitmapText> {};
class CRefreshPhotoFX_GammaListenerAccu : public CListenerAccu<IRefreshPhotoFX_Gamma> {};
class CRefreshPhotoFX_AutoLevelListenerAccu : public CListenerAccu<IRefreshPhotoFX_AutoLevel> {};
class CRefreshPhotoFX_ColorPaletteListenerAccu : public CListenerAccu<IRefreshPhotoFX_ColorPalette> {};
class CRefreshPhotoFX_WhiteBalanceListenerAccu : public CListenerAccu<IRefreshPhotoFX_WhiteBalance> {};
class CRefreshPhotoFX_BlurSharpListenerAccu : public CListenerAccu<IRefreshPhotoFX_BlurSharp> {};
class CRefreshPhotoFX_FileInfoListenerAccu : public CListenerAccu<IRefreshPhotoFX_FileInfo> {};
class CRefreshPhotoFX_RedEyeListenerAccu : public CListenerAccu<IRefreshPhotoFX_RedEye> {};
class CRefreshPhotoFX_UndoListenerAccu : public CListenerAccu<IRefreshPhotoFX_Undo> {};
class CRefreshPhotoFX_RectangleListenerAccu : public CListenerAccu<IRefreshPhotoFX_Rectangle> {};
class CRefreshPhotoFX_ColorTemperatureListenerAccu : public CListenerAccu<IRefreshPhotoFX_ColorTemperature> {};
class CRefreshPhotoFX_HueSaturationListenerAccu : public CListenerAccu<IRefreshPhotoFX_HueSaturation> {};
class CRefreshPhotoFX_DestructiveModeListernerAccu : public CListenerAccu<IRefreshPhotoFX_DestructiveMode> {};
class CRefreshPhotoFX_PanoramaListernerAccu : public CListenerAccu<IRefreshPhotoFX_Panorama> {};

// The current picture's render record as the pages see it: its eight tone
// values (gamma first), its palette (on, mode), its twelve level values
// (automatic levels, automatic contrast, stretch, low, high, per channel,
// the channels' lows and highs) and its white balance (on, target).
struct SPhotoFXPictureInfo {
  std::array<int, 8> gamma{};
  std::array<int, 2> palette{};
  std::array<int, 12> levels{};
  std::array<int, 2> whiteBalance{};
};
// Where the hub finds the record of the picture on screen: only a slide
// show has one. Installed with the picture store; null: none.
using PhotoFXPictureInfoSource = bool (*)(CVideoEngine* engine, SPhotoFXPictureInfo* info);
PhotoFXPictureInfoSource SetPhotoFXPictureInfoSource(PhotoFXPictureInfoSource source);
PhotoFXPictureInfoSource GetPhotoFXPictureInfoSource();

// Listens to the engine's refresh notice from construction to destruction
// (through the application's list of refresh listeners).
class CPhotoFXRefreshManager : public CVideoRefreshListener {
 public:
  CPhotoFXRefreshManager() = default;
  ~CPhotoFXRefreshManager() override = default;

  // The notice: the engine of the process, nothing without one.
  void OnVideoRefresh(int flags) override;
  // Hands the engine's current picture settings to the lists.
  void Refresh(CVideoEngine* engine);
  CVideoEngine* GetEngine() const { return m_pEngine; }

  CRefreshPhotoFX_BitmapTextListenerAccu m_bitmapText;
  CRefreshPhotoFX_GammaListenerAccu m_gamma;
  CRefreshPhotoFX_AutoLevelListenerAccu m_autoLevel;
  CRefreshPhotoFX_ColorPaletteListenerAccu m_colorPalette;
  CRefreshPhotoFX_WhiteBalanceListenerAccu m_whiteBalance;
  CRefreshPhotoFX_BlurSharpListenerAccu m_blurSharp;
  CRefreshPhotoFX_FileInfoListenerAccu m_fileInfo;
  CRefreshPhotoFX_RedEyeListenerAccu m_redEye;
  CRefreshPhotoFX_UndoListenerAccu m_undo;
  CRefreshPhotoFX_RectangleListenerAccu m_rectangle;
  CRefreshPhotoFX_ColorTemperatureListenerAccu m_colorTemperature;
  CRefreshPhotoFX_HueSaturationListenerAccu m_hueSaturation;
  CRefreshPhotoFX_DestructiveModeListernerAccu m_destructiveMode;
  CRefreshPhotoFX_PanoramaListernerAccu m_panorama;

 private:
  CVideoEngine* m_pEngine = nullptr;
};

// ---- the controls' faces (what the pages ask of the picture) ----

class IColorizeFx {
 public:
  virtual ~IColorizeFx() = default;
  virtual void SetColorize(int a, int b) = 0;
};
class IPanoramaListener {
 public:
  virtual ~IPanoramaListener() = default;
  virtual void SetPanorama(int on) = 0;
};
class INaviOptiAdvancedDlgListener : public IColorizeFx, public IPanoramaListener {};
class INaviOptiColorDlgListener {
 public:
  virtual ~INaviOptiColorDlgListener() = default;
};
class INaviOptiCreativeDlgListener {
 public:
  virtual ~INaviOptiCreativeDlgListener() = default;
  virtual void StartAssistant(int kind) = 0;
};
class IExposureFx {
 public:
  virtual ~IExposureFx() = default;
  virtual void ToggleAutoExposure() = 0;
  virtual void SetContrast(int value) = 0;
  virtual int IsExposureReady() = 0;
  virtual void SetFixedRatio(int mode) = 0;
  virtual void ResetView() = 0;
};
class IGammaFx {
 public:
  virtual ~IGammaFx() = default;
  virtual void SetGamma(int value) = 0;
  virtual void SetShadows(int value) = 0;
  virtual void SetMidtones(int value) = 0;
  virtual void SetHighlights(int value) = 0;
  virtual void SetLinearBrightness(int value) = 0;
};
class IColorFx {
 public:
  virtual ~IColorFx() = default;
  virtual void ToggleAutoColour() = 0;
};
class ISharpenFx {
 public:
  virtual ~ISharpenFx() = default;
  virtual void RestoreSharpen() = 0;
  virtual void SetSharpness(int value) = 0;
};
class INaviOptiBasicDlgListener : public IExposureFx, public IGammaFx, public IColorFx, public ISharpenFx {};
class IDFMNaviFooterOptiListener {
 public:
  virtual ~IDFMNaviFooterOptiListener() = default;
  virtual void ResetAll() = 0;
  virtual void SaveIntoPhoto() = 0;
};
class IDFMNaviHdrOptiListener {
 public:
  virtual ~IDFMNaviHdrOptiListener() = default;
  virtual void ToggleEffectsOff() = 0;
  virtual void SetDestructive(int on) = 0;
};

class IPhotoFXGUIManager : public INaviOptiAdvancedDlgListener,
                           public INaviOptiColorDlgListener,
                           public INaviOptiCreativeDlgListener,
                           public INaviOptiBasicDlgListener,
                           public IDFMNaviFooterOptiListener,
                           public IDFMNaviHdrOptiListener,
                           public IZoomFxListener {
 public:
  virtual void ResetColorize() = 0;
  virtual void TogglePickColour() = 0;
  virtual void ToggleSepia() = 0;
  virtual void ToggleBlackWhite() = 0;
  virtual void SetHue(int value) = 0;
  virtual void SetSaturation(int value) = 0;
  virtual void SetColourTemperature(int value) = 0;
  virtual void SetColourReplace(int value) = 0;
  virtual void SetCommentToScreen(int on) = 0;
  virtual void ShowTextOptions() = 0;
  virtual void SetCaption(const std::wstring& text) = 0;
};

class CPhotoFXEventManager : public IPhotoFXGUIManager {
 public:
  // Every event is taken.
  virtual bool TakeEvent(int) { return true; }
};

class CPhotoFXGUIManager : public CPhotoFXEventManager {
 public:
  CPhotoFXRefreshManager& GetRefreshManager() { return m_refresh; }

 protected:
  CPhotoFXRefreshManager m_refresh;
};
