#pragma once
// The exclusive full-screen output of the video output window and its
// display choice. DirectDraw is not on this system: the chosen display is
// one of the X server's (platform/ddraw), "exclusive" output is a
// full-screen window of the window layer over that display, and the mode
// asked for is the size of the picture drawn into it (the display's own
// mode is never changed; the picture is scaled over the display). Frames
// come as packed bottom-up 24-bit pictures and are converted to the pixel
// format of the mode (5-6-5 or 5-5-5 for 16 bits, 24 and 32 bits).
//
// GUI thread only (the thread that draws the output window); the options
// page uses a CTzDirectDraw of its own.

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "platform/ddraw/DisplayModes.h"
#include "platform/mfc/AfxWin.h"

// ---- pixel conversions ----------------------------------------------------------------------
// Each reads `height` rows of a bottom-up 24-bit picture (`pixels`, rows of
// width × 3 bytes padded to 4) and writes them top-down into `surface`
// with its `pitch` (bytes per row).
void Convert24To555(const BYTE* pixels, int width, int height, BYTE* surface, int pitch);
void Convert24To565(const BYTE* pixels, int width, int height, BYTE* surface, int pitch);
void Copy24(const BYTE* pixels, int width, int height, BYTE* surface, int pitch);
// The three bytes of each pixel become the low 24 bits (the top byte 0).
void Convert24To32(const BYTE* pixels, int width, int height, BYTE* surface, int pitch);
// Bytes per row of a 24-bit picture `width` pixels wide.
inline int Picture24Stride(int width) { return width * 3 + width % 4; }

// ---- presets ---------------------------------------------------------------------------------
// A display choice: the mode and the display ("%x-%hx-%hx-%x-%x" of the
// display's GUID, empty for the primary display).
struct SFullscreenPreset {
  int width = 320, height = 240, bitsPerPixel = 32;
  int desktop = 0;  // non-zero: keep the display's own size
  std::wstring deviceId;
};
// The stored presets of the two full-screen users: 0 the video output, 1
// the photo show (the application installs them from its settings).
void SetFullscreenPresets(const SFullscreenPreset& video, const SFullscreenPreset& photoShow);
// Where the presets come from when the program keeps them in its settings:
// asked each time a preset is loaded (null: the presets set above).
using FullscreenPresetSource = SFullscreenPreset (*)(int kind);
void SetFullscreenPresetSource(FullscreenPresetSource source);
SFullscreenPreset GetFullscreenPreset(int kind);
// The exclusive output draws a 320 × 240 picture scaled over the display.
void SetExclusiveLowResolution(bool on);

std::wstring FormatDeviceId(const GUID& guid);
// False for a text that is not five hexadecimal parts joined by hyphens.
bool ParseDeviceId(const std::wstring& text, GUID* out);

// Tries the modes of the mode choice in order until `trySet` (width,
// height, bits) accepts one: the preset's size (when at least the minimum)
// at its depth, then 24, 32 and 16 bits; the standard sizes from the first
// that holds the minimum downwards; last 640 × 480. False when none is
// taken.
bool ChooseDisplayMode(const SFullscreenPreset& preset, int minimumWidth, int minimumHeight,
                       const std::function<bool(int, int, int)>& trySet);

// The error box's text: 59230 with the result, its low 16 bits and the step.
std::wstring FormatExclusiveModeError(HRESULT result, int step);
void ShowExclusiveModeError(HRESULT result, int step);

// ---- the display and mode of a user -----------------------------------------------------------
class CTzDirectDraw {
 public:
  CTzDirectDraw(bool useChosenDevice, int kind);
  virtual ~CTzDirectDraw();
  CTzDirectDraw(const CTzDirectDraw&) = delete;
  CTzDirectDraw& operator=(const CTzDirectDraw&) = delete;

  bool Create();
  void LoadPreset();
  void SetPreset(const SFullscreenPreset& record);
  // The chosen display with the preset's mode; false (an all-zero mode) when
  // no display is there.
  bool GetDirectDraw(sonvera::ddraw::DisplayDevice* device, SFullscreenPreset* mode);
  // 1 with the display's description ("- default -" for the primary), 0 when
  // the preset names a display that is not there.
  int GetDeviceDescription(SFullscreenPreset* mode, std::wstring* text);
  // The options page's "Einstellen": the display (asked only when there are
  // several) and the mode. False when the user cancels or full screen runs.
  bool ChooseDeviceAndMode(CWnd* parent);
  void Reset();
  void Release() { m_inUse = false; }

  const SFullscreenPreset& Preset() const { return m_preset; }
  bool PresetValid() const { return m_presetValid; }
  int Kind() const { return m_kind; }
  bool InUse() const { return m_inUse; }
  // The dialogs' answers, for a caller that runs them itself.
  const std::vector<sonvera::ddraw::DisplayDevice>& Devices() const { return m_devices; }
  const std::vector<sonvera::ddraw::DisplayMode>& Modes() const { return m_modes; }
  // Exclusive outputs running in the process.
  static int ExclusiveUsers() { return s_exclusiveUsers.load(); }
  static void CountExclusiveUser(int delta) { s_exclusiveUsers += delta; }

 private:
  SFullscreenPreset m_preset;
  std::vector<sonvera::ddraw::DisplayMode> m_modes;
  std::vector<sonvera::ddraw::DisplayDevice> m_devices;
  sonvera::ddraw::DisplayDevice m_device;
  GUID m_presetGuid{};
  bool m_hasGuid = false;
  int m_kind = 0;
  bool m_created = false;
  bool m_presetValid = false;
  bool m_inUse = false;
  bool m_defaultDevice = false;
  static std::atomic<int> s_exclusiveUsers;
};

// ---- the output surface -------------------------------------------------------------------------
struct IFullscreen {
  virtual ~IFullscreen() = default;
  virtual bool InitWindowed(HWND window) = 0;
  virtual bool InitExclusive(HWND window, bool focus) = 0;
  virtual void GetSize(int* width, int* height) = 0;
  // `picture`: a packed 24-bit DIB; `newFrame` 0 presents the last frame again.
  virtual bool Draw(const BITMAPINFOHEADER* picture, int newFrame) = 0;
  virtual void SetMinimumSize(int width, int height) = 0;
  virtual HRESULT CreateOffscreen(int width, int height) = 0;
  virtual void UseDesktopPreset() = 0;
};

class CFullscreenBase {
 public:
  virtual ~CFullscreenBase() = default;
};

class CExclSurface : public CFullscreenBase, public IFullscreen {
 public:
  explicit CExclSurface(bool useChosenDevice);
  ~CExclSurface() override;

  bool InitWindowed(HWND window) override;
  bool InitExclusive(HWND window, bool focus) override;
  void GetSize(int* width, int* height) override;
  bool Draw(const BITMAPINFOHEADER* picture, int newFrame) override;
  void SetMinimumSize(int width, int height) override;
  HRESULT CreateOffscreen(int width, int height) override;
  void UseDesktopPreset() override;
  void SetClipperWindow(HWND window);
  // Gives the display its own mode back (nothing was changed; the output
  // window goes).
  void RestoreDisplayMode();

  // The exclusive output's own window over the display; its input goes to
  // the focus window (the one the output started with).
  HWND DeviceWindow() const { return m_deviceWindow; }
  HWND FocusWindow() const { return m_window; }
  // Shows the surface's last frame again (the display window was uncovered).
  void Present();
  int ModeWidth() const { return m_modeWidth; }
  int ModeHeight() const { return m_modeHeight; }
  int ModeBits() const { return m_modeBits; }
  bool IsWindowed() const { return m_windowed; }
  // The bytes of the surface the last frame was converted into (the back
  // buffer, or the off-screen surface), with its pitch.
  const std::vector<BYTE>& SurfaceBytes() const { return m_offscreen ? m_offscreenBytes : m_backBuffer; }
  int SurfacePitch() const { return m_offscreen ? m_offscreenPitch : m_backPitch; }
  bool SetDisplayMode();

 private:
  void ReleaseSurfaces();

  CTzDirectDraw m_directDraw;
  sonvera::ddraw::DisplayDevice m_device;
  SFullscreenPreset m_preset;
  HWND m_window = nullptr;        // the output window (windowed: drawn into)
  HWND m_deviceWindow = nullptr;  // exclusive: the full-screen window
  int m_minimumWidth = 0, m_minimumHeight = 0;
  int m_modeWidth = 0, m_modeHeight = 0, m_modeBits = 0;
  bool m_windowed = false;
  bool m_exclusive = false;
  bool m_offscreen = false;
  int m_offscreenWidth = 0, m_offscreenHeight = 0;
  bool m_desktopPreset = false;
  std::vector<BYTE> m_backBuffer;
  int m_backPitch = 0;
  std::vector<BYTE> m_offscreenBytes;
  int m_offscreenPitch = 0;
};
