/*
 * Shows 24-bit pictures full-screen without switching the display's own mode: a topmost popup
 * covers the chosen display and the picture is stretched over it. A stored preset names display,
 * size and depth; CTzDirectDraw finds the display, and CExclSurface picks a size, makes the popup
 * and a buffer of that size. Draw converts each picture into the buffer and Present puts the
 * buffer on the screen, while the popup's window procedure passes input back to the owning window.
 * InitWindowed uses the same path for an existing window. One of the two Init calls must succeed
 * before Draw does anything.
 */
#include "video/ExclusiveFullscreen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <mutex>

#include "platform/mfc/WinApp.h"
#include "platform/win32/gdi/Bitmaps.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/user/SystemMetrics.h"
#include "video/DisplayModeDialogs.h"

namespace {

// Guards g_presets, which hold strings and so cannot be read while they are being replaced.
std::mutex g_presetLock;
// Slot 0 is the video preset, slot 1 the photo show's. They are read only while no preset source
// is installed.
SFullscreenPreset g_presets[2] = {SFullscreenPreset{}, SFullscreenPreset{640, 480, 24, 1, L""}};
std::atomic<bool> g_lowResolution{false};
std::atomic<FullscreenPresetSource> g_presetSource{nullptr};

constexpr wchar_t kModeNotSupported[] =
    L"Das System unterst\u00fctzt die geforderte Bildschirmaufl\u00f6sung bzw. Farbtiefe nicht. Bitte \u00fcberpr\u00fcfen "
    L"Sie die Einstellungen in den Video-Optionen - Vollbildeinstellungen.";
constexpr wchar_t kNotInFullscreen[] =
    L"Vollbildoptionen k\u00f6nnen nicht im Vollbildmodus ge\u00e4ndert werden. \nSchalten Sie diesen Modus aus und "
    L"versuchen Sie es noch einmal.";

HINSTANCE Instance() { return ::GetModuleHandleW(nullptr); }

// Covers moves and the left, right and middle buttons, whose points are client coordinates. The
// wheel message carries screen coordinates, so it must not be scaled and is forwarded with the
// keys instead.
bool IsMouseMessage(UINT message) {
  return message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK && message != WM_MOUSEWHEEL;
}

// The exclusive output's window over the display shows the surface and
// hands the input it gets to the window the output belongs to, as the
// focus window of an exclusive mode gets it; mouse points are moved into
// the mode's picture, which is scaled over the display.
LRESULT CALLBACK DeviceWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until InitExclusive has stored the surface after creating the window; messages sent
  // during creation therefore take the default handling below.
  auto* surface = reinterpret_cast<CExclSurface*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (surface != nullptr) {
    HWND focus = surface->FocusWindow();
    switch (message) {
      case WM_ERASEBKGND:
        // Claims the background as erased, so no black flashes up between two frames.
        return 1;
      case WM_PAINT: {
        // BeginPaint and EndPaint only validate the window, without which WM_PAINT would keep
        // coming. Present draws through its own DC and covers the whole client area.
        PAINTSTRUCT paint{};
        ::BeginPaint(window, &paint);
        ::EndPaint(window, &paint);
        surface->Present();
        return 0;
      }
      case WM_KEYDOWN:
      case WM_KEYUP:
      case WM_SYSKEYDOWN:
      case WM_SYSKEYUP:
      case WM_CHAR:
      case WM_MOUSEWHEEL:
        if (focus != nullptr) return ::SendMessageW(focus, message, wParam, lParam);
        break;
      default:
        if (IsMouseMessage(message) && focus != nullptr) {
          RECT client{};
          ::GetClientRect(window, &client);
          int width = 0, height = 0;
          surface->GetSize(&width, &height);
          // The halves are sign-extended because a point left of or above the window is negative.
          int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
          if (client.right > 0 && client.bottom > 0 && width > 0 && height > 0) {
            // Example: a picture 640 wide on a display 1920 wide turns x = 960 into 960 * 640 /
            // 1920 = 320. The product is formed in 64 bits so it cannot overflow.
            x = static_cast<int>(static_cast<long long>(x) * width / client.right);
            y = static_cast<int>(static_cast<long long>(y) * height / client.bottom);
          }
          return ::SendMessageW(focus, message, wParam, MAKELPARAM(x, y));
        }
        break;
    }
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

// The static's initializer registers the class on the first call only; later calls just return the
// name.
const wchar_t* DeviceWindowClass() {
  static const wchar_t* const name = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &DeviceWindowProc;
    wc.hInstance = Instance();
    wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = L"SonveraExclusiveOutput";
    ::RegisterClassW(&wc);
    return L"SonveraExclusiveOutput";
  }();
  return name;
}

int SurfaceBytesPerPixel(int bits) { return bits <= 16 ? 2 : bits == 24 ? 3 : 4; }

// One pixel of a surface of `bits` as blue, green, red.
void ReadPixel(const BYTE* at, int bits, BYTE* bgr) {
  // Sixteen bits are read as 5-6-5, low byte first, which matches what Draw writes with
  // Convert24To565. The lost low bits come back as zero: 0xFFFF gives blue 248, green 252, red
  // 248.
  if (bits == 16) {
    const unsigned v = unsigned(at[0]) | unsigned(at[1]) << 8;
    bgr[0] = BYTE((v & 0x1F) << 3);
    bgr[1] = BYTE(((v >> 5) & 0x3F) << 2);
    bgr[2] = BYTE(((v >> 11) & 0x1F) << 3);
  } else {
    bgr[0] = at[0];
    bgr[1] = at[1];
    bgr[2] = at[2];
  }
}

}  // namespace

// ---- pixel conversions ----------------------------------------------------------------------

namespace {
// Walks the rows for the converters and turns the picture over: the source is stored bottom row
// first, the surface top row first. With height 3, surface row 0 is read from source row 2.
// `write` gets the start of the output row and the pixel's index, so each converter applies its
// own pixel size.
template <class Write>
void ConvertRows(const BYTE* pixels, int width, int height, BYTE* surface, int pitch, Write write) {
  if (!pixels || !surface || width <= 0 || height <= 0)
    return;
  const int stride = Picture24Stride(width);
  for (int y = 0; y < height; ++y) {
    const BYTE* in = pixels + size_t(height - 1 - y) * size_t(stride);
    BYTE* out = surface + size_t(y) * size_t(pitch);
    for (int x = 0; x < width; ++x, in += 3) write(in[0], in[1], in[2], out, x);
  }
}
}  // namespace

// Red lands in bits 10 to 14, green in 5 to 9, blue in 0 to 4, and the top bit stays 0. Pure red
// (255) becomes 31 << 10 = 0x7C00, stored as bytes 00 7C.
void Convert24To555(const BYTE* pixels, int width, int height, BYTE* surface, int pitch) {
  ConvertRows(pixels, width, height, surface, pitch, [](BYTE b, BYTE g, BYTE r, BYTE* out, int x) {
    const unsigned v = unsigned(r >> 3) << 10 | unsigned(g >> 3) << 5 | unsigned(b >> 3);
    out[2 * x] = BYTE(v);
    out[2 * x + 1] = BYTE(v >> 8);
  });
}

// Green keeps six bits here, so red moves up to bits 11 to 15. Pure green (255) becomes 63 << 5 =
// 0x07E0, stored as bytes E0 07.
void Convert24To565(const BYTE* pixels, int width, int height, BYTE* surface, int pitch) {
  ConvertRows(pixels, width, height, surface, pitch, [](BYTE b, BYTE g, BYTE r, BYTE* out, int x) {
    const unsigned v = unsigned(r >> 3) << 11 | unsigned(g >> 2) << 5 | unsigned(b >> 3);
    out[2 * x] = BYTE(v);
    out[2 * x + 1] = BYTE(v >> 8);
  });
}

// The pixel format is the same on both sides, so whole rows are copied and only their order is
// reversed. Just width * 3 bytes are written per row; the surface's padding stays untouched.
void Copy24(const BYTE* pixels, int width, int height, BYTE* surface, int pitch) {
  if (!pixels || !surface || width <= 0 || height <= 0)
    return;
  const int stride = Picture24Stride(width);
  for (int y = 0; y < height; ++y)
    std::memcpy(surface + size_t(y) * size_t(pitch), pixels + size_t(height - 1 - y) * size_t(stride), size_t(width) * 3);
}

void Convert24To32(const BYTE* pixels, int width, int height, BYTE* surface, int pitch) {
  // Written so that the compiler's vector code takes whole groups of pixels.
  ConvertRows(pixels, width, height, surface, pitch, [](BYTE b, BYTE g, BYTE r, BYTE* out, int x) {
    out[4 * x] = b;
    out[4 * x + 1] = g;
    out[4 * x + 2] = r;
    out[4 * x + 3] = 0;
  });
}

// ---- presets --------------------------------------------------------------------------------------

void SetFullscreenPresets(const SFullscreenPreset& video, const SFullscreenPreset& photoShow) {
  std::lock_guard<std::mutex> hold(g_presetLock);
  g_presets[0] = video;
  g_presets[1] = photoShow;
}

void SetFullscreenPresetSource(FullscreenPresetSource source) { g_presetSource = source; }

// An installed source wins over the stored presets and is called without the lock held. A kind
// other than 1 counts as 0, the video preset.
SFullscreenPreset GetFullscreenPreset(int kind) {
  if (FullscreenPresetSource source = g_presetSource.load()) return source(kind == 1 ? 1 : 0);
  std::lock_guard<std::mutex> hold(g_presetLock);
  return g_presets[kind == 1 ? 1 : 0];
}

// Read only by InitExclusive, so a change takes effect the next time exclusive output starts.
void SetExclusiveLowResolution(bool on) { g_lowResolution = on; }

// Writes the last eight bytes as two 32-bit numbers in memory order, which differs from the usual
// GUID notation: on Windows' little-endian machines the bytes 01 02 03 04 appear as 4030201.
// ParseDeviceId reverses exactly this form, so the two must change together.
std::wstring FormatDeviceId(const GUID& guid) {
  DWORD low = 0, high = 0;
  std::memcpy(&low, guid.Data4, 4);
  std::memcpy(&high, guid.Data4 + 4, 4);
  wchar_t text[64];
  std::swprintf(text, 64, L"%x-%hx-%hx-%x-%x", unsigned(guid.Data1), guid.Data2, guid.Data3, unsigned(low),
                unsigned(high));
  return text;
}

bool ParseDeviceId(const std::wstring& text, GUID* out) {
  unsigned data1 = 0, low = 0, high = 0;
  unsigned short data2 = 0, data3 = 0;
  wchar_t rest = 0;
  // The final %lc matches only when something follows the fifth number. The count is then 6 and
  // the text is refused, just like one with too few parts.
  if (std::swscanf(text.c_str(), L"%x-%hx-%hx-%x-%x%lc", &data1, &data2, &data3, &low, &high, &rest) != 5)
    return false;
  if (out) {
    out->Data1 = data1;
    out->Data2 = data2;
    out->Data3 = data3;
    const DWORD l = low, h = high;
    std::memcpy(out->Data4, &l, 4);
    std::memcpy(out->Data4 + 4, &h, 4);
  }
  return true;
}

// Calls trySet with one candidate after another and stops at the first it accepts, so whatever
// trySet stored belongs to the chosen mode. A preset that holds the minimum comes first, in its
// own depth and then in the others; after that come the fixed sizes.
bool ChooseDisplayMode(const SFullscreenPreset& preset, int minimumWidth, int minimumHeight,
                       const std::function<bool(int, int, int)>& trySet) {
  static const int kDepths[] = {24, 32, 16};
  if (preset.width >= minimumWidth && preset.height >= minimumHeight) {
    if (trySet(preset.width, preset.height, preset.bitsPerPixel))
      return true;
    for (int bits : kDepths)
      if (trySet(preset.width, preset.height, bits))
        return true;
  }
  static const int kSizes[4][2] = {{1024, 768}, {800, 600}, {640, 480}, {320, 240}};
  int first = 0;  // 1024 x 768 when no size holds the minimum
  // Searches from the smallest size upwards for the first that holds the minimum. A minimum of 700
  // x 500 stops at 800 x 600, so the loop below tries 800 x 600, 640 x 480 and 320 x 240, each in
  // every depth.
  for (int i = 3; i >= 0; --i)
    if (kSizes[i][0] >= minimumWidth && kSizes[i][1] >= minimumHeight) {
      first = i;
      break;
    }
  for (int i = first; i < 4; ++i)
    for (int bits : kDepths)
      if (trySet(kSizes[i][0], kSizes[i][1], bits))
        return true;
  // Adds something new only when the search above started at 320 x 240; otherwise 640 x 480 has
  // already been refused.
  for (int bits : kDepths)
    if (trySet(640, 480, bits))
      return true;
  return false;
}

// Gives the result in hex and its low 16 bits in decimal: 0x80004005 shows as "80004005 - 16389".
// `step` is a fixed number per failing place, so the message tells which call gave up.
std::wstring FormatExclusiveModeError(HRESULT result, int step) {
  wchar_t tail[128];
  std::swprintf(tail, 128, L"\r\nError Code: %lx - %li \n line %i", (unsigned long)DWORD(result),
                long(result & 0xFFFF), step);
  return std::wstring(L"Die Initialisierung des DirectDraw-Exclusive-Modus ist fehlgeschlagen") + tail;
}

void ShowExclusiveModeError(HRESULT result, int step) { AfxMessageBox(FormatExclusiveModeError(result, step).c_str(), MB_OK); }

// ---- CTzDirectDraw ----------------------------------------------------------------------------------

std::atomic<int> CTzDirectDraw::s_exclusiveUsers{0};

// A failed Create shows its message but leaves the object usable: m_created stays false and
// GetDirectDraw tries again.
CTzDirectDraw::CTzDirectDraw(bool useChosenDevice, int kind) : m_kind(kind), m_defaultDevice(!useChosenDevice) {
  Create();
}

CTzDirectDraw::~CTzDirectDraw() = default;

bool CTzDirectDraw::Create() {
  LoadPreset();
  if (!m_presetValid) {
    m_preset = SFullscreenPreset{};
    m_hasGuid = false;
  }
  // A zero GUID asks for the default display. It is used when the caller did not want the chosen
  // display or when the preset names none.
  const GUID wanted = m_defaultDevice || !m_hasGuid ? GUID{} : m_presetGuid;
  if (!sonvera::ddraw::FindDisplayDevice(wanted, &m_device)) {
    ShowExclusiveModeError(HRESULT(0x80004005L), 1301);
    m_created = false;
    return false;
  }
  m_created = true;
  return true;
}

// Kinds 0 and 1 are read again from the stored presets on each call, so changed options are picked
// up. Kind 2 keeps the record that SetPreset put in m_preset.
void CTzDirectDraw::LoadPreset() {
  if (m_kind == 0 || m_kind == 1) {
    const SFullscreenPreset stored = GetFullscreenPreset(m_kind);
    m_preset.width = stored.width;
    m_preset.height = stored.height;
    m_preset.bitsPerPixel = stored.bitsPerPixel;
    m_preset.desktop = stored.desktop;
    if (!stored.deviceId.empty())
      m_preset.deviceId = stored.deviceId;
  }
  // An id that does not parse is treated like a missing one, which leads to the default display.
  m_hasGuid = !m_preset.deviceId.empty() && ParseDeviceId(m_preset.deviceId, &m_presetGuid);
  m_presetValid = true;
}

// Reset clears m_created, so the next GetDirectDraw looks up the display again for the new record.
// The kind must become 2 before LoadPreset runs, or a stored preset would overwrite the record.
void CTzDirectDraw::SetPreset(const SFullscreenPreset& record) {
  Reset();
  m_kind = 2;
  m_preset = record;
  LoadPreset();
}

// Creates on demand and copies out the display and the preset. On failure `mode` is zeroed and
// `device` is left alone.
bool CTzDirectDraw::GetDirectDraw(sonvera::ddraw::DisplayDevice* device, SFullscreenPreset* mode) {
  if (!m_created && !Create()) {
    if (mode)
      *mode = SFullscreenPreset{0, 0, 0, 0, L""};
    return false;
  }
  if (mode)
    *mode = m_preset;
  if (device)
    *device = m_device;
  // From here on ChooseDeviceAndMode refuses to run on this object.
  m_inUse = true;
  return true;
}

// Returns 1 with a text for the default or a connected display, and 0 with `text` untouched when
// the preset's display is not in the list. The list is kept until Reset, so a display plugged in
// meanwhile does not appear.
int CTzDirectDraw::GetDeviceDescription(SFullscreenPreset* mode, std::wstring* text) {
  if (m_devices.empty())
    m_devices = sonvera::ddraw::EnumerateDisplayDevices();
  LoadPreset();
  if (mode)
    *mode = m_preset;
  if (!m_hasGuid || m_presetGuid == GUID{}) {
    if (text)
      *text = L"- default -";
    return 1;
  }
  for (const sonvera::ddraw::DisplayDevice& device : m_devices)
    if (device.guid == m_presetGuid) {
      if (text)
        text->assign(device.description.begin(), device.description.end());
      return 1;
    }
  return 0;
}

bool CTzDirectDraw::ChooseDeviceAndMode(CWnd* parent) {
  // Refuses when this object is in use or when any surface in the process is exclusive, as the
  // count is shared by all of them.
  if (m_inUse || s_exclusiveUsers.load() > 0) {
    AfxMessageBox(kNotInFullscreen, MB_OK);
    return false;
  }
  const SFullscreenPreset kept = m_preset;
  Reset();
  m_preset = kept;
  m_devices = sonvera::ddraw::EnumerateDisplayDevices();
  if (m_devices.empty())
    return false;
  size_t chosen = 0;
  // With a single display there is nothing to choose and the mode dialog opens at once.
  if (m_devices.size() > 1) {
    CDeviceDialog dialog(parent);
    for (const auto& device : m_devices)
      dialog.m_entries.emplace_back(device.description.begin(), device.description.end());
    if (dialog.DoModal() != IDOK || dialog.m_selection < 0 || size_t(dialog.m_selection) >= m_devices.size())
      return false;
    chosen = size_t(dialog.m_selection);
  }
  m_device = m_devices[chosen];
  m_created = true;
  m_modes = sonvera::ddraw::EnumerateDisplayModes(m_device);
  CDisplayModeDialog dialog(parent);
  for (const auto& mode : m_modes) {
    wchar_t line[64];
    std::swprintf(line, 64, L"%i x %i x  %ibit", int(mode.width), int(mode.height), int(mode.bitsPerPixel));
    dialog.m_entries.push_back(line);
  }
  // The mode dialog's selection starts at 1, so valid values run from 1 to the number of modes.
  // Choosing the third line gives 3 and takes m_modes[2].
  if (dialog.DoModal() != IDOK || dialog.m_selection < 1 || size_t(dialog.m_selection) > m_modes.size())
    return false;
  const sonvera::ddraw::DisplayMode& mode = m_modes[size_t(dialog.m_selection - 1)];
  m_preset.width = int(mode.width);
  m_preset.height = int(mode.height);
  m_preset.bitsPerPixel = int(mode.bitsPerPixel);
  // The primary display is stored as an empty id, which LoadPreset reads as the default display.
  m_preset.deviceId = m_device.primary ? std::wstring() : FormatDeviceId(m_device.guid);
  m_presetGuid = m_device.guid;
  m_hasGuid = !m_preset.deviceId.empty();
  m_presetValid = true;
  return true;
}

// Forgets the display and the lists but keeps m_preset, the kind and the in-use mark.
void CTzDirectDraw::Reset() {
  m_modes.clear();
  m_devices.clear();
  m_hasGuid = false;
  m_presetGuid = GUID{};
  m_presetValid = false;
  m_created = false;
}

// ---- CExclSurface ---------------------------------------------------------------------------------------

CExclSurface::CExclSurface(bool useChosenDevice) : m_directDraw(useChosenDevice, 0) {}

// The popup holds a plain pointer to this object as its user data, so it has to be destroyed
// before the object goes away.
CExclSurface::~CExclSurface() {
  ReleaseSurfaces();
  RestoreDisplayMode();
  m_directDraw.Reset();
}

void CExclSurface::ReleaseSurfaces() {
  m_backBuffer.clear();
  m_offscreenBytes.clear();
  m_offscreen = false;
}

// Can be called repeatedly: m_exclusive makes sure that the process-wide count is lowered once for
// each successful InitExclusive. The picture buffers are left to ReleaseSurfaces.
void CExclSurface::RestoreDisplayMode() {
  if (m_deviceWindow) {
    ::DestroyWindow(m_deviceWindow);
    m_deviceWindow = nullptr;
  }
  if (m_exclusive) {
    CTzDirectDraw::CountExclusiveUser(-1);
    m_exclusive = false;
  }
  m_directDraw.Release();
}

// Draws through a 32-bit buffer of the window's current client size. A later resize does not
// change the buffer; Present stretches it to the new size.
bool CExclSurface::InitWindowed(HWND window) {
  ReleaseSurfaces();
  if (!m_directDraw.GetDirectDraw(&m_device, &m_preset) || !window)
    return false;
  m_window = window;
  RECT client{};
  ::GetClientRect(window, &client);
  // An empty client area is raised to 1 x 1, because CreateOffscreen refuses a size of zero.
  if (FAILED(CreateOffscreen(std::max<LONG>(1, client.right), std::max<LONG>(1, client.bottom)))) {
    ShowExclusiveModeError(E_OUTOFMEMORY, 1013);
    return false;
  }
  m_modeWidth = m_offscreenWidth;
  m_modeHeight = m_offscreenHeight;
  m_modeBits = 32;
  m_windowed = true;
  return true;
}

// Settles only the size and depth of the buffer. A desktop preset takes the display's own size in
// 32 bits and ignores the minimum size.
bool CExclSurface::SetDisplayMode() {
  if (m_preset.desktop) {
    m_modeWidth = int(m_device.bounds.right - m_device.bounds.left);
    m_modeHeight = int(m_device.bounds.bottom - m_device.bounds.top);
    m_modeBits = 32;
    return true;
  }
  const std::vector<sonvera::ddraw::DisplayMode> offered = sonvera::ddraw::EnumerateDisplayModes(m_device);
  // A mode is taken when the display offers it, or when it fits the
  // display: the picture of that size is scaled over the whole display.
  const int fullWidth = int(m_device.bounds.right - m_device.bounds.left);
  const int fullHeight = int(m_device.bounds.bottom - m_device.bounds.top);
  // Example: a 1280 x 720 preset in 24 bits on a 1920 x 1080 display is accepted even if unlisted,
  // provided it holds the minimum, and Present later enlarges it 1.5 times.
  return ChooseDisplayMode(m_preset, m_minimumWidth, m_minimumHeight, [&](int w, int h, int bits) {
    const bool listed = std::find(offered.begin(), offered.end(),
                                  sonvera::ddraw::DisplayMode{DWORD(w), DWORD(h), DWORD(bits)}) != offered.end();
    const bool fits = (bits == 16 || bits == 24 || bits == 32) && w > 0 && h > 0 && w <= fullWidth && h <= fullHeight;
    if (!listed && !fits)
      return false;
    m_modeWidth = w;
    m_modeHeight = h;
    m_modeBits = bits;
    return true;
  });
}

// Before a second call RestoreDisplayMode has to run, since it destroys the popup and takes back
// the count raised here.
bool CExclSurface::InitExclusive(HWND window, bool focus) {
  ReleaseSurfaces();
  if (!m_directDraw.GetDirectDraw(&m_device, &m_preset))
    return false;
  m_window = window;
  // Has to follow GetDirectDraw, which overwrites m_preset.
  if (m_desktopPreset)
    m_preset.desktop = 1;
  if (!SetDisplayMode()) {
    AfxMessageBox(kModeNotSupported, MB_OK);
    return false;
  }
  const RECT& b = m_device.bounds;
  // `window` becomes the popup's owner: the popup stays above it and is destroyed along with it.
  m_deviceWindow = ::CreateWindowExW(WS_EX_TOPMOST, DeviceWindowClass(), L"Vollbild", WS_POPUP | WS_VISIBLE, b.left,
                                     b.top, b.right - b.left, b.bottom - b.top, window, nullptr, Instance(), nullptr);
  if (!m_deviceWindow) {
    ShowExclusiveModeError(E_FAIL, focus ? 291 : 309);
    return false;
  }
  ::SetWindowLongPtrW(m_deviceWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  if (focus)
    ::SetForegroundWindow(m_deviceWindow);
  // The flag and the count are set together, and only after every step that can return false, so a
  // failed start leaves nothing to take back.
  m_exclusive = true;
  CTzDirectDraw::CountExclusiveUser(+1);
  // Rows are padded to a multiple of 4 bytes: 321 pixels in 24 bits need 963 bytes and get 964.
  m_backPitch = (m_modeWidth * SurfaceBytesPerPixel(m_modeBits) + 3) & ~3;
  m_backBuffer.assign(size_t(m_backPitch) * size_t(m_modeHeight), 0);
  // The small offscreen buffer then takes the place of the back buffer in GetSize, Draw and
  // Present, and Present enlarges it to the display.
  if (g_lowResolution.load())
    CreateOffscreen(320, 240);
  m_windowed = false;
  return true;
}

// Reports the buffer that is really drawn into, which is also the scale mouse points are converted
// to. Either pointer may be null.
void CExclSurface::GetSize(int* width, int* height) {
  if (width)
    *width = m_offscreen ? m_offscreenWidth : m_modeWidth;
  if (height)
    *height = m_offscreen ? m_offscreenHeight : m_modeHeight;
}

// Used while InitExclusive picks the mode, so it must be set before that call.
void CExclSurface::SetMinimumSize(int width, int height) {
  m_minimumWidth = width;
  m_minimumHeight = height;
}

// The old buffer is dropped before the size is checked, so a refused size leaves no offscreen
// buffer. The limit of 16384 per side keeps the buffer at 1 GiB or less.
HRESULT CExclSurface::CreateOffscreen(int width, int height) {
  m_offscreenBytes.clear();
  m_offscreen = false;
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
    return E_INVALIDARG;
  m_offscreenPitch = width * 4;
  m_offscreenBytes.assign(size_t(m_offscreenPitch) * size_t(height), 0);
  m_offscreenWidth = width;
  m_offscreenHeight = height;
  m_offscreen = true;
  return S_OK;
}

// Switches to the photo show's preset. It must come before InitExclusive, which forces the desktop
// size when it sees the flag.
void CExclSurface::UseDesktopPreset() {
  m_directDraw.Reset();
  m_directDraw.SetPreset(GetFullscreenPreset(1));
  m_desktopPreset = true;
}

// Only windowed output draws into m_window; exclusive output has its own popup, so the call is
// ignored there.
void CExclSurface::SetClipperWindow(HWND window) {
  if (m_windowed)
    m_window = window;
}

// Returns false only when neither Init call has succeeded. A missing picture or one that is not
// 24-bit is not converted, but the buffer's previous content is still shown and the result is
// true.
bool CExclSurface::Draw(const BITMAPINFOHEADER* picture, int newFrame) {
  if (!m_exclusive && !m_windowed)
    return false;
  // The offscreen buffer still holds the last picture, so a repeated frame skips the conversion.
  // The back buffer is filled again each time.
  const bool convert = !(m_offscreen && newFrame == 0);
  if (convert && picture && picture->biBitCount == 24 && picture->biWidth > 0 && picture->biHeight > 0) {
    const BYTE* pixels = reinterpret_cast<const BYTE*>(picture) + picture->biSize;
    BYTE* surface = m_offscreen ? m_offscreenBytes.data() : m_backBuffer.data();
    const int pitch = m_offscreen ? m_offscreenPitch : m_backPitch;
    const int bits = m_offscreen ? 32 : m_modeBits;
    const int surfaceWidth = m_offscreen ? m_offscreenWidth : m_modeWidth;
    const int surfaceHeight = m_offscreen ? m_offscreenHeight : m_modeHeight;
    // A larger picture is cut at the right and bottom. With 600 picture rows and 480 surface rows,
    // `top` skips the first 120 stored rows, which are the picture's lowest. A smaller picture
    // leaves the rest of the surface as it was.
    const int width = std::min<int>(picture->biWidth, surfaceWidth);
    const int rows = std::min<int>(picture->biHeight, surfaceHeight);
    // The picture's last rows (its top) go to the surface's first rows.
    const BYTE* top = pixels + size_t(picture->biHeight - rows) * size_t(Picture24Stride(picture->biWidth));
    // The converters derive the source stride from the width they are given, so they can read the
    // picture directly only when no columns are cut.
    if (width == picture->biWidth) {
      switch (bits) {
        case 16: Convert24To565(top, width, rows, surface, pitch); break;
        case 24: Copy24(top, width, rows, surface, pitch); break;
        default: Convert24To32(top, width, rows, surface, pitch); break;
      }
    } else {
      // A picture wider than the surface: row by row, cut at its width.
      const int stride = Picture24Stride(picture->biWidth);
      std::vector<BYTE> row(size_t(Picture24Stride(width)));
      for (int y = 0; y < rows; ++y) {
        // The rows are turned over here; the converters then get a height of 1, for which their
        // own reversal changes nothing.
        std::memcpy(row.data(), top + size_t(rows - 1 - y) * size_t(stride), size_t(width) * 3);
        BYTE* out = surface + size_t(y) * size_t(pitch);
        switch (bits) {
          case 16: Convert24To565(row.data(), width, 1, out, pitch); break;
          case 24: Copy24(row.data(), width, 1, out, pitch); break;
          default: Convert24To32(row.data(), width, 1, out, pitch); break;
        }
      }
    }
  }
  Present();
  return true;
}

// Stretches the current buffer over the whole client area without keeping proportions: 640 x 480
// on 1920 x 1080 grows 3 times in width and 2.25 times in height. Both Draw and the popup's
// WM_PAINT end here.
void CExclSurface::Present() {
  HWND target = m_windowed ? m_window : m_deviceWindow;
  if (!target)
    return;
  const int width = m_offscreen ? m_offscreenWidth : m_modeWidth;
  const int height = m_offscreen ? m_offscreenHeight : m_modeHeight;
  const int bits = m_offscreen ? 32 : m_modeBits;
  const int pitch = m_offscreen ? m_offscreenPitch : m_backPitch;
  const std::vector<BYTE>& bytes = m_offscreen ? m_offscreenBytes : m_backBuffer;
  if (width <= 0 || height <= 0 || bytes.empty())
    return;
  // The window layer shows 32-bit pixels: the surface is widened to them.
  std::vector<BYTE> shown(size_t(width) * size_t(height) * 4);
  const int step = SurfaceBytesPerPixel(bits);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      BYTE* out = &shown[(size_t(y) * size_t(width) + size_t(x)) * 4];
      ReadPixel(&bytes[size_t(y) * size_t(pitch) + size_t(x) * size_t(step)], bits, out);
      out[3] = 0;
    }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // The negative height marks the rows as top row first, the order the buffers use; a positive one
  // would show the picture upside down.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  RECT client{};
  ::GetClientRect(target, &client);
  HDC dc = ::GetDC(target);
  if (!dc)
    return;
  ::StretchDIBits(dc, 0, 0, client.right, client.bottom, 0, 0, width, height, shown.data(), &info, DIB_RGB_COLORS,
                  SRCCOPY);
  ::ReleaseDC(target, dc);
}
