#pragma once
// The video monitor: a floating window beside the main window whose
// picture area (the screen, a CAnimateDlgWnd) the video engine draws into.
// It sizes itself from the engine's source size and the chosen view size,
// follows the engine's refresh notices, can be dragged by any point of the
// picture, and hides (instead of closing) when the user leaves it; the main
// window makes it once, shows and hides it.
//
// GUI thread only, apart from what the screen does as a video target.

#include <memory>
#include <string>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "platform/mfc/Wnd.h"
#include "video/AnimateWnd.h"
#include "video/VideoFullscreenWnd.h"
#include "skin/controls/Knob.h"
#include "skin/controls/UniButton.h"
#include "video/VideoMonitorSkin.h"
#include "video/VideoTargets.h"

// Posted to the main window: wParam 0 when the monitor was hidden.
constexpr UINT kMsgVideoMonitorShown = 1394;

// The view sizes (process-wide, shared by every monitor).
enum EVideoMonitorViewMode {
  kViewHalf = 0,
  kViewSource = 1,
  kViewDouble = 2,
  kViewMaximumBox = 3,
  kViewWorkArea = 10,
  kViewCustom = 11,
};
void SetVideoMonitorMaximumSize(int width, int height);
void GetVideoMonitorMaximumSize(int* width, int* height);
void SetVideoMonitorCustomSize(int width, int height);
void GetVideoMonitorCustomSize(int* width, int* height);
void SetVideoMonitorLastMode(int mode);
int GetVideoMonitorLastMode();
int GetVideoMonitorEnlargeSmallPhotos();
// The window of the monitor that exists, null while none has one.
HWND GetVideoMonitorHandle();
// The picture the shown monitor's screen shows now, as a packed 24-bit
// bottom-up DIB (header, then rows padded to four bytes) into `packedDib`;
// false while no monitor shows or its screen holds no picture yet. GUI
// thread.
bool CopyVideoMonitorPicture(std::vector<BYTE>* packedDib);

// The slide-show dialog as the program runs it for the engine (the
// settings' slide-show parameters, the picture or folder chosen shown by
// the engine); 1 on OK. Installed by the application; none: the monitor's
// slide-show options do nothing.
using VideoSlideShowEditor = int (*)(CWnd* owner, int browseAtOnce);
VideoSlideShowEditor SetVideoSlideShowEditor(VideoSlideShowEditor editor);
VideoSlideShowEditor GetVideoSlideShowEditor();

// One row of the view-size menu: a command (0 a separator) and its text.
struct SVideoMonitorMenuRow {
  UINT command = 0;
  std::wstring text;
  bool enabled = true;
  bool checked = false;
};

class CVideoMonitorDlg : public CWnd, public CVideoRefreshListener, public IAnimateDlgOwner {
 public:
  static constexpr UINT kScreenId = 1179;
  // Commands of the view-size menu and the window.
  static constexpr UINT kCmdExit = 3200;
  // The skin's buttons: the next and the previous visual, the visual menu.
  static constexpr UINT kCmdPresetUp = 3201, kCmdPresetDown = 3202, kCmdPresetMenu = 3245;
  static constexpr UINT kCmdHalf = 34114, kCmdSource = 34047, kCmdDouble = 34055, kCmdMaximumBox = 34115;
  static constexpr UINT kCmdFullscreen = 34255;
  static constexpr UINT kCmdMax320 = 34051, kCmdMax640 = 34053, kCmdMax768 = 34108, kCmdMax800 = 34106,
                        kCmdMax1024 = 34107, kCmdMax720 = 34116;
  static constexpr UINT kCmdCustomSize = 35157;
  static constexpr UINT kCmdEnlargePhotos = 35011;
  // The engine's visuals: "Pegelanzeige", "Spektrum", "No Visualizer" and
  // the automatic change "Automatic".
  static constexpr UINT kCmdVisualPowerOut = 1995;
  static constexpr UINT kCmdVisualAnalyzer = 1996;
  static constexpr UINT kCmdVisualOff = 1998;
  static constexpr UINT kCmdVisualAutomatic = 1999;
  static constexpr UINT kCmdFirstVisual = 2020, kVisualMenuEntries = 79;
  static constexpr UINT kCmdLoadVisual = 34229, kCmdSaveVisual = 34230;
  // "Fotoshow-Optionen": the slide-show dialog through message 1348.
  static constexpr UINT kCmdSlideShowOptions = 34179;
  static constexpr UINT kMsgEditSlideShow = 1348;
  static constexpr UINT kCmdClose = 35230;
  // The skin's other buttons.
  static constexpr UINT kCmdZoom = 3225;             // the main window's screen mode
  static constexpr UINT kCmdShowTags = 3218;         // "ID3-Info": the tag overlay
  static constexpr UINT kCmdSignalLink = 3306;       // no action
  static constexpr UINT kCmdLinkToAudio = 3229;      // "Zum Titel"
  static constexpr UINT kCmdSourceMenu = 3231;       // the source types under the button
  static constexpr UINT kCmdFileMenu = 3267;         // "Datei"
  static constexpr UINT kCmdChangeSize = 3230;       // "Ansicht": the view sizes
  static constexpr UINT kCmdMaximize = 3244;         // shows the full work area's view
  static constexpr UINT kCmdHelp = 57670;
  static constexpr UINT kCmdSelectNext = 3236, kCmdSelectPrevious = 3235;
  static constexpr UINT kCmdCopyClipboard = 3237, kCmdCopyPlaylist = 3238;
  static constexpr UINT kCmdSetRectangle = 3308;     // no action
  static constexpr UINT kZoomSliderId = 3248;         // 0..1000, no action of its own
  static constexpr UINT kCmdResetRectangle = 3309;
  // The engine's picture loading: "..loading.." in "DisplayLoading".
  static constexpr UINT kMsgLoadingStarted = 1377, kMsgLoadingEnded = 1378;
  // The source-type menu's commands: 2020 + type.
  static constexpr UINT kCmdFirstSourceType = 2020;
  // The smallest picture area the window takes.
  static constexpr int kMinimumWidth = 320, kMinimumHeight = 240;

  // `parent`: the main window (the owner of the top-level window).
  explicit CVideoMonitorDlg(CWnd* parent);
  ~CVideoMonitorDlg() override;

  // Makes the window (hidden) when it has none.
  BOOL Create();
  CAnimateDlgWnd& GetScreen() { return m_screen; }
  // The screen's picture as CopyVideoMonitorPicture gives it (the window
  // need not show).
  bool CopyScreenPicture(std::vector<BYTE>* packedDib);
  int GetViewMode() const { return m_mode; }

  // The main window's place record of the monitor (not owned; null for
  // none): its rectangle is kept relative to the middle of the maximised
  // window area, read on the first show and written on each hide and at
  // the end.
  void SetPlacementRecord(CWindowPosAndState* record) { m_pPlacement = record; }

  // Shows the window (on top) and fits it to the engine's picture.
  void ShowMonitor();
  // "Exit": hides the window (and ends full screen) and tells the main
  // window (1394, 0).
  void HideMonitor();

  // "Bildschirmfüllend": the full-screen window takes over the frames (the
  // monitor's screen gets them as a copy) until Escape ends it; then the
  // monitor comes to the front again.
  void ShowFullscreen();
  CVideoFullscreenWnd& GetFullscreen() { return m_fullscreen; }

  // The engine's refresh notice: the size is applied again.
  void OnVideoRefresh(int flags) override;

  // What the screen size is computed from.
  struct SSizeInputs {
    int sourceWidth = 0, sourceHeight = 0;
    int mode = kViewSource;
    int maximumWidth = 320, maximumHeight = 240;
    int customWidth = 800, customHeight = 600;
    int workWidth = 0, workHeight = 0;  // the work area minus the window's frame
    int interiorWidth = 0, interiorHeight = 0;
  };
  // The picture area for the inputs: the source size by the view mode,
  // fitted into the bound (the maximum box; the work area or the custom
  // size for those modes) with its aspect ratio, at least the interior.
  static SIZE ComputeScreenSize(const SSizeInputs& in);
  // The view-size menu for a screen `screenWidth` wide: rows wider than the
  // screen are left out; the current mode's row and maximum are checked.
  static std::vector<SVideoMonitorMenuRow> BuildViewSizeMenu(int screenWidth, int sourceWidth, int sourceHeight,
                                                            int clientWidth, int clientHeight, int mode,
                                                            int maximumWidth, bool enlargePhotos);

  // The visuals of the right-click menu: the display names of the visual
  // list as 2020 + n for its first 79 entries (the one shown checked), a
  // separator after each entry whose index is a positive multiple of 8;
  // the file rows "Lade Visualizer-Setup..." and "Speichere
  // Visualizer-Setup" (greyed: nothing saves a setup); "Fotoshow-Optionen";
  // "No Visualizer", "Automatic" (checked while the automatic change is
  // on), a separator, "Pegelanzeige" and "Spektrum" last.
  static std::vector<SVideoMonitorMenuRow> BuildVisualMenu(const std::vector<std::wstring>& visuals, int visualKind,
                                                          const std::wstring& current, int autoChange = 0);
  // The file dialog of a setup file; on OK the engine loads it at its next
  // frame.
  void ChooseVisualFile();
  // Message 1348: the engine's own arrangement becomes the one followed and
  // the slide-show dialog opens (the installed editor); on OK the engine
  // shows the chosen picture's folder as a slide show and the monitor
  // shows; 1 on OK.
  int EditSlideShow();

  // The screen size for the current engine source and mode.
  SIZE ComputeScreenSize();
  // Sizes the window so that its picture area is `wanted` (at least
  // 320 x 240), kept on the screen.
  void ApplyScreenSize(SIZE wanted);

  // The look from the skin (valid when its section and picture exist).
  const SVideoMonitorSkin& GetSkin() const { return m_skin; }
  // The visual's name as the "PresetInfo" field shows it: "Automatic"
  // while the automatic change runs, else the built-in visual's name or
  // the shown file's display name.
  static std::wstring PresetInfoText(int visualKind, int autoChange, const std::wstring& visualPath);
  // Sets the "PresetInfo" text; the field is drawn again when it changed.
  void SetPresetInfoText(const std::wstring& text);
  // The "PresetInfo" field in the window's client area (empty without it).
  RECT PresetInfoRect() const;

  // The source-type menu: the types 3, 1, 5, 2, 4 and 0 that have a name,
  // each as 2020 + type, the current one checked.
  static std::vector<SVideoMonitorMenuRow> BuildSourceMenu(int currentType);
  // The "PresetType" field: the source type's name while the engine shows
  // its own arrangement, else the deck the picture comes from.
  static std::wstring PresetTypeText(int usesOwnSetup, int sourceType, int deck);
  // A text field of the skin in the window's client area (empty without it)
  // and what it shows.
  RECT FieldRect(const wchar_t* key) const;
  std::wstring GetFieldText(const wchar_t* key) const;
  // The polygon the window takes from "RegionNoEdit" (none with four points
  // or fewer).
  const std::vector<POINT>& GetRegionPoints() const { return m_skin.region; }
  // The skin's button of a command, null when the skin has none.
  COV_UniButton* GetButton(UINT id) { return Button(id); }

  // IAnimateDlgOwner: presses and releases on the picture.
  bool OnScreenButton(UINT message, UINT flags, POINT ownerClient) override;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void SetMode(int mode);
  void SetMaximum(int width, int height);
  void ShowContextMenu(POINT screen);
  void LayoutScreen();
  void StorePlacement();
  void PaintSkin(HDC dc);
  void UpdatePresetInfo();
  // The direct-video player owns the picture (the program's answer; told
  // to the user with `tell`): the visuals' menus and the tie to the song
  // are not there then.
  bool IsDirectVideoShown(int tell);
  bool OnFramePress(UINT message, POINT client);
  void UpdateControls();
  void SetFieldText(const wchar_t* key, const std::wstring& text);
  COV_UniButton* Button(UINT id);
  void ShowSourceMenu(POINT screen);
  void ShowFileMenu(POINT screen);
  void ShowViewSizeMenu(POINT screen);
  int TrackRows(const std::vector<SVideoMonitorMenuRow>& rows, POINT screen, UINT flags);
  void SendToMain(UINT command);
  RECT ButtonScreenRect(LPARAM control) const;

  CWnd* m_pParent;
  int m_mode;
  CAnimateDlgWnd m_screen{this};
  bool m_dragging = false;
  POINT m_dragPoint{};
  bool m_placed = false;
  CWindowPosAndState* m_pPlacement = nullptr;
  SVideoMonitorSkin m_skin;
  std::wstring m_presetInfo;
  // What the text fields other than "PresetInfo" show, by key.
  std::vector<std::pair<const wchar_t*, std::wstring>> m_fieldTexts;
  // The skin's buttons, placed by LayoutScreen.
  std::vector<std::unique_ptr<COV_UniButton>> m_buttons;
  // "ZoomSlider" (a fader or knob of the skin), its place in the picture.
  std::unique_ptr<COV_KnobFader> m_zoomSlider;
  // After the screen: it goes first and hands the screen its priority back.
  CVideoFullscreenWnd m_fullscreen;
};
