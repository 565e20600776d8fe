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
#include <vector>

#include "app/VideoPhotoFXHub.h"
#include "appgui/CommandTable.h"
#include "appgui/WriteProtHandlerJorvoUI.h"
#include "config/WriteProtHandler.h"
#include "video/VideoWindowServices.h"

class CVideoEngine;

class CVideoFXShortcutManager : public CPhotoFXGUIManager,
                                public IVideoFXShortcutCommands,
                                public IVideoWindowServices {
 public:
  // The prompts of the manager's write-protection handler: the program's
  // questions, and the note that pictures on a write-protected medium take
  // passing effects only.
  class CProtUI : public CWriteProtHandlerJorvoUI {
   public:
    explicit CProtUI(CVideoFXShortcutManager& owner) : m_owner(owner) {}
    // Shows the note (string 64117) with an information icon; 0.
    virtual int ShowWriteProtectedPicturesNote();

   private:
    CVideoFXShortcutManager& m_owner;
  };
  // The note's text.
  static const wchar_t* WriteProtectedPicturesText();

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

  // The keyboard's commands. The toggle asks the main window, when there is
  // one, to show its video window when hidden and hide it when shown. The
  // export asks where to write the picture the video monitor shows now
  // (PNG, JPEG or BMP by the name's extension, PNG without one) and writes
  // it; nothing without a shown picture or when the user cancels.
  void OnToggleVideoMonitor() override;
  void OnExportBitmap() override;
  // Writes a packed 24-bit DIB as the picture file `path` (the program's
  // form of a path); the format by the extension: ".jpg"/".jpeg" JPEG of
  // the setting "JpgExport"/"DefaultJpgQuality", ".bmp" BMP, else PNG.
  static bool WritePictureFile(const std::vector<BYTE>& packedDib, const std::wstring& path);

  // The video windows' questions (IVideoWindowServices). The direct-video
  // mode: the active deck plays its video through the direct-video player;
  // told, the user learns (string 59386) that some functions are not there.
  int IsDirectVideoActive(int tell) override;
  // In the direct-video mode: the player draws into `window`, or back into
  // the program's video window (GetVideoWindow) when null.
  void AttachDirectVideoWindow(HWND window) override;
  void ResetDirectVideoWindow() { AttachDirectVideoWindow(nullptr); }
  // The video's name and "w x h" size, refreshed on each call: the direct
  // video's file and size; the player's song with the engine's picture
  // size; the slide show's picture; empty for the visuals. Kept as they
  // were when none of these applies.
  std::wstring GetVideoFileName() override;
  std::wstring GetVideoSizeText() override;
  // The full-screen window's picture while it shows, else the video
  // monitor's window while it shows, else none.
  HWND GetVideoWindow() override;
  // By where the video goes: from the monitor into the main window's
  // full-screen view (1364, 1), or from there back into the monitor (1364, 0).
  void ToggleMonitorPlacement() override;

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
  // The export's steps: the shown picture (the video monitor's), the save
  // dialog (false on cancel) and the notice of a file that could not be
  // written.
  virtual bool CopyShownPicture(std::vector<BYTE>* packedDib);
  virtual bool AskExportPath(std::wstring* path);
  virtual void ReportExportFailure(const std::wstring& path);
  // What the video texts and the direct-video checks read: the active
  // deck's direct-video state (its file, its picture size) and song path.
  struct SDeckVideo {
    bool directVideo = false;
    std::wstring path;
    int width = 0, height = 0;
  };
  virtual SDeckVideo ActiveDeckVideo();
  virtual void Tell(const wchar_t* text);
  // The program's message box with an information icon.
  virtual void Inform(const wchar_t* text);

 private:
  CVideoEngine* Engine() const;
  void SetPictureValue(int index, UINT stringId, int value);
  void SetColourValue(int index, int value);
  void RefreshVideoTexts();

  std::wstring m_videoFileName, m_videoSizeText;

  EngineSource m_engine;
  CProtUI m_protUI{*this};
  CWriteProtHandler m_writeProt{0, &m_protUI};

 public:
  // Asked before effects are written into a picture file: photo effects are
  // only ever applied to the shown picture while CanApply answers 0, so
  // nothing asks it yet.
  CWriteProtHandler& GetWriteProtHandler() { return m_writeProt; }
  CProtUI& GetProtUI() { return m_protUI; }
};

// The program's manager, made at start-up (null before and after).
CVideoFXShortcutManager* GetVideoFXShortcutManager();
void InstallVideoFXShortcutManager(bool on);
