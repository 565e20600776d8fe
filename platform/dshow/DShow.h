#pragma once
// DirectShow's filter graph for playing a file, over FFmpeg: RenderFile
// builds a player for the file's first sound and first video stream; the
// sound goes to the sound layer's default output (a DirectSound buffer, so
// SONVERA_AUDIO=file:PATH captures it), the pictures to a video window of
// the window layer. The graph answers the control, event, seeking, audio
// and video-window interfaces. Building graphs from filters of one's own
// (AddFilter, Connect, pins, enumerators) is not offered: those calls
// answer E_NOTIMPL.

#include "platform/com/Dispatch.h"
#include "platform/com/OleAuto.h"
#include "platform/com/Unknown.h"
#include "platform/win32/base/Types.h"

// ---- automation base ----------------------------------------------------
// The graph's interfaces derive from IDispatch, as they do on Windows; the
// graph offers no type information (the IDispatch calls answer E_NOTIMPL).

typedef double REFTIME;
typedef LONGLONG REFERENCE_TIME;
typedef LONG_PTR OAEVENT;
typedef LONG_PTR OAHWND;
typedef long OAFilterState;
#define OATRUE (-1)
#define OAFALSE (0)

enum _FilterState { State_Stopped = 0, State_Paused = 1, State_Running = 2 };

// ---- identifiers ----------------------------------------------------------
SONVERA_GUID(CLSID_FilterGraph, 0xE436EBB3, 0x524F, 0x11CE, 0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
SONVERA_GUID(CLSID_FilterGraphNoThread, 0xE436EBB8, 0x524F, 0x11CE, 0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
SONVERA_GUID(IID_IFilterGraph, 0x56A8689F, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
SONVERA_GUID(IID_IGraphBuilder, 0x56A868A9, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
SONVERA_GUID(IID_IMediaControl, 0x56A868B1, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
SONVERA_GUID(IID_IBasicAudio, 0x56A868B3, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
SONVERA_GUID(IID_IVideoWindow, 0x56A868B4, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
SONVERA_GUID(IID_IBasicVideo, 0x56A868B5, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
SONVERA_GUID(IID_IMediaEvent, 0x56A868B6, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
SONVERA_GUID(IID_IMediaEventEx, 0x56A868C0, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
SONVERA_GUID(IID_IBasicVideo2, 0x329BB360, 0xF6EA, 0x11D1, 0x90, 0x38, 0x00, 0xA0, 0xC9, 0x69, 0x72, 0x98);
SONVERA_GUID(IID_IMediaSeeking, 0x36B73880, 0xC2C8, 0x11CF, 0x8B, 0x46, 0x00, 0x80, 0x5F, 0x6C, 0xEF, 0x60);
SONVERA_GUID(TIME_FORMAT_NONE, 0x00000000, 0x0000, 0x0000, 0, 0, 0, 0, 0, 0, 0, 0);
SONVERA_GUID(TIME_FORMAT_FRAME, 0x7B785570, 0x8C82, 0x11CF, 0xBC, 0x0C, 0x00, 0xAA, 0x00, 0xAC, 0x74, 0xF6);
SONVERA_GUID(TIME_FORMAT_SAMPLE, 0x7B785572, 0x8C82, 0x11CF, 0xBC, 0x0C, 0x00, 0xAA, 0x00, 0xAC, 0x74, 0xF6);
SONVERA_GUID(TIME_FORMAT_MEDIA_TIME, 0x7B785574, 0x8C82, 0x11CF, 0xBC, 0x0C, 0x00, 0xAA, 0x00, 0xAC, 0x74, 0xF6);

// ---- results and events -------------------------------------------------
#define VFW_S_PARTIAL_RENDER static_cast<HRESULT>(0x00040242)
#define VFW_S_VIDEO_NOT_RENDERED static_cast<HRESULT>(0x00040257)
#define VFW_S_AUDIO_NOT_RENDERED static_cast<HRESULT>(0x00040258)
#define VFW_S_STATE_INTERMEDIATE static_cast<HRESULT>(0x00040237)
#define VFW_E_NOT_FOUND static_cast<HRESULT>(0x80040216)
#define VFW_E_CANNOT_RENDER static_cast<HRESULT>(0x80040218)
#define VFW_E_UNKNOWN_FILE_TYPE static_cast<HRESULT>(0x80040240)
#define VFW_E_UNSUPPORTED_STREAM static_cast<HRESULT>(0x80040265)
#define VFW_E_NOT_CONNECTED static_cast<HRESULT>(0x80040209)
#define VFW_E_WRONG_STATE static_cast<HRESULT>(0x80040227)
#define VFW_E_NO_TIME_FORMAT static_cast<HRESULT>(0x80040262)
#define VFW_E_TIME_EXPIRED static_cast<HRESULT>(0x80040254)
#define VFW_E_NOT_RUNNING static_cast<HRESULT>(0x80040226)

#define EC_COMPLETE 0x01
#define EC_USERABORT 0x02
#define EC_ERRORABORT 0x03

#ifndef INFINITE
#define INFINITE 0xFFFFFFFFu
#endif

enum AM_SEEKING_SEEKING_FLAGS {
  AM_SEEKING_NoPositioning = 0x0,
  AM_SEEKING_AbsolutePositioning = 0x1,
  AM_SEEKING_RelativePositioning = 0x2,
  AM_SEEKING_IncrementalPositioning = 0x3,
  AM_SEEKING_PositioningBitsMask = 0x3,
  AM_SEEKING_SeekToKeyFrame = 0x4,
  AM_SEEKING_ReturnTime = 0x8,
  AM_SEEKING_Segment = 0x10,
  AM_SEEKING_NoFlush = 0x20
};
enum AM_SEEKING_SEEKING_CAPABILITIES {
  AM_SEEKING_CanSeekAbsolute = 0x1,
  AM_SEEKING_CanSeekForwards = 0x2,
  AM_SEEKING_CanSeekBackwards = 0x4,
  AM_SEEKING_CanGetCurrentPos = 0x8,
  AM_SEEKING_CanGetStopPos = 0x10,
  AM_SEEKING_CanGetDuration = 0x20,
  AM_SEEKING_CanPlayBackwards = 0x40,
  AM_SEEKING_CanDoSegments = 0x80,
  AM_SEEKING_Source = 0x100
};

// ---- interfaces -----------------------------------------------------------
struct IBaseFilter;
struct IPin;
struct IEnumFilters;
struct _AMMediaType;
typedef _AMMediaType AM_MEDIA_TYPE;

struct IFilterGraph : IUnknown {
  STDMETHOD(AddFilter)(IBaseFilter* filter, LPCWSTR name) PURE;
  STDMETHOD(RemoveFilter)(IBaseFilter* filter) PURE;
  STDMETHOD(EnumFilters)(IEnumFilters** out) PURE;
  STDMETHOD(FindFilterByName)(LPCWSTR name, IBaseFilter** out) PURE;
  STDMETHOD(ConnectDirect)(IPin* out, IPin* in, const AM_MEDIA_TYPE* type) PURE;
  STDMETHOD(Reconnect)(IPin* pin) PURE;
  STDMETHOD(Disconnect)(IPin* pin) PURE;
  STDMETHOD(SetDefaultSyncSource)() PURE;

 protected:
  ~IFilterGraph() = default;
};

struct IGraphBuilder : IFilterGraph {
  STDMETHOD(Connect)(IPin* out, IPin* in) PURE;
  STDMETHOD(Render)(IPin* out) PURE;
  STDMETHOD(RenderFile)(LPCWSTR file, LPCWSTR playList) PURE;
  STDMETHOD(AddSourceFilter)(LPCWSTR file, LPCWSTR name, IBaseFilter** out) PURE;
  STDMETHOD(SetLogFile)(DWORD_PTR file) PURE;
  STDMETHOD(Abort)() PURE;
  STDMETHOD(ShouldOperationContinue)() PURE;

 protected:
  ~IGraphBuilder() = default;
};

struct IMediaControl : IDispatch {
  STDMETHOD(Run)() PURE;
  STDMETHOD(Pause)() PURE;
  STDMETHOD(Stop)() PURE;
  STDMETHOD(GetState)(LONG msTimeout, OAFilterState* state) PURE;
  STDMETHOD(RenderFile)(BSTR file) PURE;
  STDMETHOD(AddSourceFilter)(BSTR file, IDispatch** out) PURE;
  STDMETHOD(get_FilterCollection)(IDispatch** out) PURE;
  STDMETHOD(get_RegFilterCollection)(IDispatch** out) PURE;
  STDMETHOD(StopWhenReady)() PURE;

 protected:
  ~IMediaControl() = default;
};

struct IMediaEvent : IDispatch {
  STDMETHOD(GetEventHandle)(OAEVENT* event) PURE;
  STDMETHOD(GetEvent)(long* code, LONG_PTR* param1, LONG_PTR* param2, long msTimeout) PURE;
  STDMETHOD(WaitForCompletion)(long msTimeout, long* code) PURE;
  STDMETHOD(CancelDefaultHandling)(long code) PURE;
  STDMETHOD(RestoreDefaultHandling)(long code) PURE;
  STDMETHOD(FreeEventParams)(long code, LONG_PTR param1, LONG_PTR param2) PURE;

 protected:
  ~IMediaEvent() = default;
};

struct IMediaEventEx : IMediaEvent {
  STDMETHOD(SetNotifyWindow)(OAHWND window, long message, LONG_PTR instance) PURE;
  STDMETHOD(SetNotifyFlags)(long flags) PURE;
  STDMETHOD(GetNotifyFlags)(long* flags) PURE;

 protected:
  ~IMediaEventEx() = default;
};
#define AM_MEDIAEVENT_NONOTIFY 0x01

struct IMediaSeeking : IUnknown {
  STDMETHOD(GetCapabilities)(DWORD* caps) PURE;
  STDMETHOD(CheckCapabilities)(DWORD* caps) PURE;
  STDMETHOD(IsFormatSupported)(const GUID* format) PURE;
  STDMETHOD(QueryPreferredFormat)(GUID* format) PURE;
  STDMETHOD(GetTimeFormat)(GUID* format) PURE;
  STDMETHOD(IsUsingTimeFormat)(const GUID* format) PURE;
  STDMETHOD(SetTimeFormat)(const GUID* format) PURE;
  STDMETHOD(GetDuration)(LONGLONG* duration) PURE;
  STDMETHOD(GetStopPosition)(LONGLONG* stop) PURE;
  STDMETHOD(GetCurrentPosition)(LONGLONG* current) PURE;
  STDMETHOD(ConvertTimeFormat)(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                               const GUID* sourceFormat) PURE;
  STDMETHOD(SetPositions)(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) PURE;
  STDMETHOD(GetPositions)(LONGLONG* current, LONGLONG* stop) PURE;
  STDMETHOD(GetAvailable)(LONGLONG* earliest, LONGLONG* latest) PURE;
  STDMETHOD(SetRate)(double rate) PURE;
  STDMETHOD(GetRate)(double* rate) PURE;
  STDMETHOD(GetPreroll)(LONGLONG* preroll) PURE;

 protected:
  ~IMediaSeeking() = default;
};

struct IBasicAudio : IDispatch {
  STDMETHOD(put_Volume)(long volume) PURE;  // hundredths of a decibel, -10000 to 0
  STDMETHOD(get_Volume)(long* volume) PURE;
  STDMETHOD(put_Balance)(long balance) PURE;
  STDMETHOD(get_Balance)(long* balance) PURE;

 protected:
  ~IBasicAudio() = default;
};

struct IVideoWindow : IDispatch {
  STDMETHOD(put_Caption)(BSTR caption) PURE;
  STDMETHOD(get_Caption)(BSTR* caption) PURE;
  STDMETHOD(put_WindowStyle)(long style) PURE;
  STDMETHOD(get_WindowStyle)(long* style) PURE;
  STDMETHOD(put_WindowStyleEx)(long style) PURE;
  STDMETHOD(get_WindowStyleEx)(long* style) PURE;
  STDMETHOD(put_AutoShow)(long autoShow) PURE;
  STDMETHOD(get_AutoShow)(long* autoShow) PURE;
  STDMETHOD(put_WindowState)(long state) PURE;
  STDMETHOD(get_WindowState)(long* state) PURE;
  STDMETHOD(put_BackgroundPalette)(long palette) PURE;
  STDMETHOD(get_BackgroundPalette)(long* palette) PURE;
  STDMETHOD(put_Visible)(long visible) PURE;
  STDMETHOD(get_Visible)(long* visible) PURE;
  STDMETHOD(put_Left)(long left) PURE;
  STDMETHOD(get_Left)(long* left) PURE;
  STDMETHOD(put_Width)(long width) PURE;
  STDMETHOD(get_Width)(long* width) PURE;
  STDMETHOD(put_Top)(long top) PURE;
  STDMETHOD(get_Top)(long* top) PURE;
  STDMETHOD(put_Height)(long height) PURE;
  STDMETHOD(get_Height)(long* height) PURE;
  STDMETHOD(put_Owner)(OAHWND owner) PURE;
  STDMETHOD(get_Owner)(OAHWND* owner) PURE;
  STDMETHOD(put_MessageDrain)(OAHWND drain) PURE;
  STDMETHOD(get_MessageDrain)(OAHWND* drain) PURE;
  STDMETHOD(get_BorderColor)(long* color) PURE;
  STDMETHOD(put_BorderColor)(long color) PURE;
  STDMETHOD(get_FullScreenMode)(long* mode) PURE;
  STDMETHOD(put_FullScreenMode)(long mode) PURE;
  STDMETHOD(SetWindowForeground)(long focus) PURE;
  STDMETHOD(NotifyOwnerMessage)(OAHWND window, long message, LONG_PTR wParam, LONG_PTR lParam) PURE;
  STDMETHOD(SetWindowPosition)(long left, long top, long width, long height) PURE;
  STDMETHOD(GetWindowPosition)(long* left, long* top, long* width, long* height) PURE;
  STDMETHOD(GetMinIdealImageSize)(long* width, long* height) PURE;
  STDMETHOD(GetMaxIdealImageSize)(long* width, long* height) PURE;
  STDMETHOD(GetRestorePosition)(long* left, long* top, long* width, long* height) PURE;
  STDMETHOD(HideCursor)(long hide) PURE;
  STDMETHOD(IsCursorHidden)(long* hidden) PURE;

 protected:
  ~IVideoWindow() = default;
};

struct IBasicVideo : IDispatch {
  STDMETHOD(get_AvgTimePerFrame)(REFTIME* time) PURE;
  STDMETHOD(get_BitRate)(long* rate) PURE;
  STDMETHOD(get_BitErrorRate)(long* rate) PURE;
  STDMETHOD(get_VideoWidth)(long* width) PURE;
  STDMETHOD(get_VideoHeight)(long* height) PURE;
  STDMETHOD(put_SourceLeft)(long v) PURE;
  STDMETHOD(get_SourceLeft)(long* v) PURE;
  STDMETHOD(put_SourceWidth)(long v) PURE;
  STDMETHOD(get_SourceWidth)(long* v) PURE;
  STDMETHOD(put_SourceTop)(long v) PURE;
  STDMETHOD(get_SourceTop)(long* v) PURE;
  STDMETHOD(put_SourceHeight)(long v) PURE;
  STDMETHOD(get_SourceHeight)(long* v) PURE;
  STDMETHOD(put_DestinationLeft)(long v) PURE;
  STDMETHOD(get_DestinationLeft)(long* v) PURE;
  STDMETHOD(put_DestinationWidth)(long v) PURE;
  STDMETHOD(get_DestinationWidth)(long* v) PURE;
  STDMETHOD(put_DestinationTop)(long v) PURE;
  STDMETHOD(get_DestinationTop)(long* v) PURE;
  STDMETHOD(put_DestinationHeight)(long v) PURE;
  STDMETHOD(get_DestinationHeight)(long* v) PURE;
  STDMETHOD(SetSourcePosition)(long left, long top, long width, long height) PURE;
  STDMETHOD(GetSourcePosition)(long* left, long* top, long* width, long* height) PURE;
  STDMETHOD(SetDefaultSourcePosition)() PURE;
  STDMETHOD(SetDestinationPosition)(long left, long top, long width, long height) PURE;
  STDMETHOD(GetDestinationPosition)(long* left, long* top, long* width, long* height) PURE;
  STDMETHOD(SetDefaultDestinationPosition)() PURE;
  STDMETHOD(GetVideoSize)(long* width, long* height) PURE;
  STDMETHOD(GetVideoPaletteEntries)(long start, long count, long* retrieved, long* palette) PURE;
  // The picture shown now as a packed 32-bit DIB (null `image`: its size).
  STDMETHOD(GetCurrentImage)(long* size, long* image) PURE;
  STDMETHOD(IsUsingDefaultSource)() PURE;
  STDMETHOD(IsUsingDefaultDestination)() PURE;

 protected:
  ~IBasicVideo() = default;
};

struct IBasicVideo2 : IBasicVideo {
  STDMETHOD(GetPreferredAspectRatio)(long* x, long* y) PURE;

 protected:
  ~IBasicVideo2() = default;
};

// ---- the system device enumerator ------------------------------------------
// No filter, codec or device is registered as a DirectShow filter here (the
// graph plays files without filters of its own): every category is empty,
// which CreateClassEnumerator answers with S_FALSE and no enumerator, as
// Windows does for an empty category.
SONVERA_GUID(CLSID_SystemDeviceEnum, 0x62BE5D10, 0x60EB, 0x11D0, 0xBD, 0x3B, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86);
SONVERA_GUID(IID_ICreateDevEnum, 0x29840822, 0x5B84, 0x11D0, 0xBD, 0x3B, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86);
SONVERA_GUID(CLSID_LegacyAmFilterCategory, 0x083863F1, 0x70DE, 0x11D0, 0xBD, 0x40, 0x00, 0xA0, 0xC9, 0x11, 0xCE,
             0x86);
SONVERA_GUID(CLSID_AudioRendererCategory, 0xE0F158E1, 0xCB04, 0x11D0, 0xBD, 0x4E, 0x00, 0xA0, 0xC9, 0x11, 0xCE,
             0x86);
struct IEnumMoniker;
struct ICreateDevEnum : IUnknown {
  STDMETHOD(CreateClassEnumerator)(REFCLSID category, IEnumMoniker** out, DWORD flags) PURE;

 protected:
  ~ICreateDevEnum() = default;
};

namespace sonvera::dshow {
// Registers the filter graph and the system device enumerator as classes
// the layer serves, so CoCreateInstance (CLSID_FilterGraph,
// CLSID_SystemDeviceEnum) makes them. Called once by the program at start
// (and by tests); calling again does no harm.
void RegisterFilterGraph();
}  // namespace sonvera::dshow
