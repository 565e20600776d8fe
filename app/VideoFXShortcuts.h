#pragma once
// The video-effect shortcut manager: the program's one photo-effect hub. It
// turns what the photo pages and effect controls ask into changes of the
// picture the video engine shows, confirms each change by a short text over
// the video and counts it in the usage statistics. Where a change needs a
// picture the pages can edit (the readiness check), it does nothing: no
// page of this program edits pictures in place.
//
// GUI thread only.

#include <string>

#include "app/VideoPhotoFXHub.h"

class CVideoEngine;

class CVideoFXShortcutManager : public CPhotoFXGUIManager {
 public:
  using EngineSource = CVideoEngine* (*)();
  // `engine` finds the engine changes go to (the process's by default).
  explicit CVideoFXShortcutManager(EngineSource engine = nullptr);
  ~CVideoFXShortcutManager() override;

  // IColorizeFx, IPanoramaListener
  void SetColorize(int a, int b) override;
  void SetPanorama(int on) override;
  // The primary operations.
  void ResetColorize() override;
  void TogglePickColour() override { CanApply(0, 0); }
  void ToggleSepia() override { CanApply(0, 0); }
  void ToggleBlackWhite() override { CanApply(0, 0); }
  void SetHue(int value) override;
  void SetSaturation(int value) override;
  void SetColourTemperature(int) override { CanApply(0, 0); }
  void SetColourReplace(int value) override;
  void SetCommentToScreen(int on) override;
  void ShowTextOptions() override { CanApply(0, 0); }
  void SetCaption(const std::wstring& text) override;
  // Whether a picture can be edited in place; never here.
  virtual int CanApply(int, int) { return 0; }
  // INaviOptiCreativeDlgListener
  void StartAssistant(int kind) override;
  // IExposureFx, IGammaFx, IColorFx, ISharpenFx
  void ToggleAutoExposure() override { CanApply(0, 0); }
  void SetContrast(int value) override { SetPictureValue(2, 10027, value); }
  int IsExposureReady() override { return CanApply(0, 1); }
  void SetFixedRatio(int mode) override;
  void ResetView() override { CanApply(0, 0); }
  void SetGamma(int value) override { SetPictureValue(0, 10026, value); }
  void SetShadows(int value) override { SetPictureValue(5, 64229, value); }
  void SetMidtones(int value) override { SetPictureValue(6, 64230, value); }
  void SetHighlights(int value) override { SetPictureValue(7, 64231, value); }
  void SetLinearBrightness(int value) override { SetPictureValue(1, 64228, value); }
  void ToggleAutoColour() override { CanApply(0, 0); }
  void RestoreSharpen() override;
  void SetSharpness(int value) override;
  // IDFMNaviFooterOptiListener, IDFMNaviHdrOptiListener, IZoomFxListener
  void ResetAll() override { CanApply(0, 0); }
  void SaveIntoPhoto() override { CanApply(0, 0); }
  void ToggleEffectsOff() override { CanApply(0, 0); }
  void SetDestructive(int on) override;
  void OnZoomChanged() override {}

  // The on-screen texts: a value of -32768..32767 as -100..100 percent in
  // the resource's format, or "ein"/"aus".
  static std::wstring PercentText(UINT stringId, int value);
  static std::wstring SwitchText(UINT stringId, bool on);
  // How long a confirmation shows: "Fullscreen"/"OnScreenDisplayTime", 0
  // taken as (and stored as) 5000 ms.
  static int DisplayTime();

 protected:
  // Shows a confirmation over the video (nothing without an engine).
  virtual void Display(const std::wstring& text);

 private:
  CVideoEngine* Engine() const;
  void SetPictureValue(int index, UINT stringId, int value);
  void SetColourValue(int index, int value);

  EngineSource m_engine;
};

// The program's manager, made at start-up (null before and after).
CVideoFXShortcutManager* GetVideoFXShortcutManager();
void InstallVideoFXShortcutManager(bool on);
