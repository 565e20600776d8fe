/*
 * Declares the COM contracts of a DirectShow filter graph, from the application's side and from
 * the filter's side. An application creates a graph, renders a file through IGraphBuilder, and
 * asks the same object for the control, event, seeking, sound and video interfaces. Filters expose
 * pins; pins agree on a media type and an allocator, then pass samples downstream while the graph
 * moves its filters between stopped, paused and running. The order of methods in an interface
 * fixes its vtable slots, so inserting or moving one breaks callers compiled against the former
 * order.
 */
#pragma once
// DirectShow's filter graph for playing a file, over FFmpeg: RenderFile
// builds a player for the file's first sound and first video stream; the
// sound goes to the sound layer's default output (a DirectSound buffer, so
// SONVERA_AUDIO=file:PATH captures it), the pictures to a video window of
// the window layer. The graph answers the control, event, seeking, audio
// and video-window interfaces. Filters of one's own (StreamBase.h) are
// added, connected pin to pin, enumerated and started and stopped with the
// graph; the graph has no filters of its own to put between them.

#include "platform/com/Dispatch.h"
#include "platform/com/OleAuto.h"
#include "platform/com/Stream.h"
#include "platform/com/Unknown.h"
#include "platform/win32/gdi/GdiTypes.h"
#include "platform/win32/base/Types.h"

// ---- automation base ----------------------------------------------------
// The graph's interfaces derive from IDispatch, as they do on Windows; the
// graph offers no type information (the IDispatch calls answer E_NOTIMPL).

typedef double REFTIME;
// Time in units of 100 nanoseconds, signed so that differences and positions before zero fit. One
// second is 10,000,000, and a frame at 25 pictures a second lasts 400,000.
typedef LONGLONG REFERENCE_TIME;
typedef LONG_PTR OAEVENT;
// Window handles travel through the automation interfaces as integers of pointer size; cast to and
// from HWND at the call.
typedef LONG_PTR OAHWND;
typedef long OAFilterState;
// Automation's true has all bits set, unlike TRUE, which is 1. Test a returned flag against
// OAFALSE rather than for equality with TRUE.
#define OATRUE (-1)
#define OAFALSE (0)

// IMediaControl reports these same numbers through OAFilterState, and IMediaFilter through
// FILTER_STATE, so the values have to stay as they are.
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
// Returned from GetState when the move to the new state was still going on as the timeout ran out;
// the state given is then the one being moved to.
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

// Event codes, not HRESULTs: they come out of IMediaEvent::GetEvent and WaitForCompletion, and
// filters send them through IMediaEventSink::Notify.
#define EC_COMPLETE 0x01
#define EC_USERABORT 0x02
#define EC_ERRORABORT 0x03

#ifndef INFINITE
// Wait without limit, for the millisecond timeouts below. The guard lets another header define it
// first. Passed as a long timeout it is meant to arrive as -1.
#define INFINITE 0xFFFFFFFFu
#endif

// The low two bits are one field with four values, not separate flags: incremental (3) is not
// absolute and relative together. Mask before comparing; 0x9 & 0x3 gives 1, absolute positioning,
// with 0x8 asking for the resulting time on top.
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
// Separate bits that may be combined, unlike the positioning field above; a caller tests the ones
// it depends on.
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
// Declared ahead of its definition because the graph's interfaces below take pointers to it.
typedef _AMMediaType AM_MEDIA_TYPE;

// Holds the filters and their connections. With the three IUnknown methods in slots 0 to 2,
// AddFilter sits in slot 3 and the last method here in slot 10; IGraphBuilder continues from slot
// 11.
struct IFilterGraph : IUnknown {
  STDMETHOD(AddFilter)(IBaseFilter* filter, LPCWSTR name) PURE;
  STDMETHOD(RemoveFilter)(IBaseFilter* filter) PURE;
  STDMETHOD(EnumFilters)(IEnumFilters** out) PURE;
  STDMETHOD(FindFilterByName)(LPCWSTR name, IBaseFilter** out) PURE;
  // Joins exactly these two pins with no filter in between, while IGraphBuilder::Connect may look
  // for intermediate ones. The type may be null, which leaves the choice to the pins.
  STDMETHOD(ConnectDirect)(IPin* out, IPin* in, const AM_MEDIA_TYPE* type) PURE;
  STDMETHOD(Reconnect)(IPin* pin) PURE;
  STDMETHOD(Disconnect)(IPin* pin) PURE;
  STDMETHOD(SetDefaultSyncSource)() PURE;

 protected:
  // Protected and not virtual, as in the other interfaces below: objects go away through Release,
  // not through delete on an interface pointer, and the vtable keeps its COM layout.
  ~IFilterGraph() = default;
};

struct IGraphBuilder : IFilterGraph {
  STDMETHOD(Connect)(IPin* out, IPin* in) PURE;
  STDMETHOD(Render)(IPin* out) PURE;
  // The second argument is reserved in DirectShow, and callers pass null.
  STDMETHOD(RenderFile)(LPCWSTR file, LPCWSTR playList) PURE;
  STDMETHOD(AddSourceFilter)(LPCWSTR file, LPCWSTR name, IBaseFilter** out) PURE;
  STDMETHOD(SetLogFile)(DWORD_PTR file) PURE;
  STDMETHOD(Abort)() PURE;
  STDMETHOD(ShouldOperationContinue)() PURE;

 protected:
  ~IGraphBuilder() = default;
};

struct IMediaControl : IDispatch {
  // Changes of state can finish after the call returns, with S_FALSE for one still under way. Call
  // GetState with a timeout when the next step depends on the new state.
  STDMETHOD(Run)() PURE;
  STDMETHOD(Pause)() PURE;
  STDMETHOD(Stop)() PURE;
  STDMETHOD(GetState)(LONG msTimeout, OAFilterState* state) PURE;
  // Takes a BSTR, whose length is stored in front of the characters, so a plain wide string
  // literal is not a valid argument; allocate it with SysAllocString.
  STDMETHOD(RenderFile)(BSTR file) PURE;
  STDMETHOD(AddSourceFilter)(BSTR file, IDispatch** out) PURE;
  STDMETHOD(get_FilterCollection)(IDispatch** out) PURE;
  STDMETHOD(get_RegFilterCollection)(IDispatch** out) PURE;
  STDMETHOD(StopWhenReady)() PURE;

 protected:
  ~IMediaControl() = default;
};

struct IMediaEvent : IDispatch {
  // The handle belongs to the graph: wait on it, but do not close it. It is signalled while events
  // are queued.
  STDMETHOD(GetEventHandle)(OAEVENT* event) PURE;
  // Takes the oldest event off the queue, waiting up to the timeout; when none comes it fails with
  // E_ABORT. Pass a successful result's values to FreeEventParams, since some events carry strings
  // or references in their parameters.
  STDMETHOD(GetEvent)(long* code, LONG_PTR* param1, LONG_PTR* param2, long msTimeout) PURE;
  // Meant for a running graph; in another state it answers VFW_E_WRONG_STATE. On timeout it
  // returns E_ABORT with a code of 0, so 0 is not a way of having finished.
  STDMETHOD(WaitForCompletion)(long msTimeout, long* code) PURE;
  STDMETHOD(CancelDefaultHandling)(long code) PURE;
  STDMETHOD(RestoreDefaultHandling)(long code) PURE;
  STDMETHOD(FreeEventParams)(long code, LONG_PTR param1, LONG_PTR param2) PURE;

 protected:
  ~IMediaEvent() = default;
};

struct IMediaEventEx : IMediaEvent {
  // The message says that events are waiting, not how many. The handler should call GetEvent with
  // a timeout of 0 until it fails. Pass a null window before the window is destroyed or the graph
  // released, or messages may reach a handler that is gone.
  STDMETHOD(SetNotifyWindow)(OAHWND window, long message, LONG_PTR instance) PURE;
  STDMETHOD(SetNotifyFlags)(long flags) PURE;
  STDMETHOD(GetNotifyFlags)(long* flags) PURE;

 protected:
  ~IMediaEventEx() = default;
};
// The one flag for SetNotifyFlags: it turns event notification off, and 0 turns it on again.
#define AM_MEDIAEVENT_NONOTIFY 0x01

struct IMediaSeeking : IUnknown {
  STDMETHOD(GetCapabilities)(DWORD* caps) PURE;
  // The argument goes both ways: the caller sets the bits it wants and gets back those that are
  // present. S_OK means the full set and S_FALSE only a part; as both pass SUCCEEDED, compare the
  // code.
  STDMETHOD(CheckCapabilities)(DWORD* caps) PURE;
  STDMETHOD(IsFormatSupported)(const GUID* format) PURE;
  STDMETHOD(QueryPreferredFormat)(GUID* format) PURE;
  STDMETHOD(GetTimeFormat)(GUID* format) PURE;
  STDMETHOD(IsUsingTimeFormat)(const GUID* format) PURE;
  // Positions and durations below are counted in the format chosen here, so a change alters the
  // meaning of numbers already read. It is refused while the graph is not stopped.
  STDMETHOD(SetTimeFormat)(const GUID* format) PURE;
  STDMETHOD(GetDuration)(LONGLONG* duration) PURE;
  STDMETHOD(GetStopPosition)(LONGLONG* stop) PURE;
  STDMETHOD(GetCurrentPosition)(LONGLONG* current) PURE;
  // A null format pointer stands for the format in use now, so either side of the conversion can
  // be left to the current setting.
  STDMETHOD(ConvertTimeFormat)(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                               const GUID* sourceFormat) PURE;
  // Each position has its own flags. Absolute positioning for current with NoPositioning for stop
  // seeks and leaves the end alone. For stop, relative counts from the old stop and incremental
  // from the current position: with current 30 and stop 100, a value of 20 gives 120 or 50. With
  // AM_SEEKING_ReturnTime the pointers receive the result.
  STDMETHOD(SetPositions)(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) PURE;
  STDMETHOD(GetPositions)(LONGLONG* current, LONGLONG* stop) PURE;
  STDMETHOD(GetAvailable)(LONGLONG* earliest, LONGLONG* latest) PURE;
  // A factor of normal speed, 1.0 being normal; 0 is not a way to pause, use IMediaControl::Pause.
  STDMETHOD(SetRate)(double rate) PURE;
  STDMETHOD(GetRate)(double* rate) PURE;
  STDMETHOD(GetPreroll)(LONGLONG* preroll) PURE;

 protected:
  ~IMediaSeeking() = default;
};

struct IBasicAudio : IDispatch {
  STDMETHOD(put_Volume)(long volume) PURE;  // hundredths of a decibel, -10000 to 0
  STDMETHOD(get_Volume)(long* volume) PURE;
  // From -10000 to 10000 with 0 in the middle. A negative value makes the right channel quieter
  // and a positive one the left, in the same hundredths of a decibel as the volume.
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
  // With OATRUE the window appears by itself when the graph starts to play; turn it off first to
  // place or own the window before it is seen.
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
  // Makes the video window belong to the given window, after which its position counts from that
  // window's client area. Hide the video and set the owner to 0 before the owner is destroyed or
  // the graph released.
  STDMETHOD(put_Owner)(OAHWND owner) PURE;
  STDMETHOD(get_Owner)(OAHWND* owner) PURE;
  // Mouse and keyboard messages of the video window are passed on to this window, so an
  // application that owns the video can still react to clicks on it.
  STDMETHOD(put_MessageDrain)(OAHWND drain) PURE;
  STDMETHOD(get_MessageDrain)(OAHWND* drain) PURE;
  STDMETHOD(get_BorderColor)(long* color) PURE;
  STDMETHOD(put_BorderColor)(long color) PURE;
  STDMETHOD(get_FullScreenMode)(long* mode) PURE;
  STDMETHOD(put_FullScreenMode)(long mode) PURE;
  STDMETHOD(SetWindowForeground)(long focus) PURE;
  // An owned video window does not get certain top-level messages, such as palette and display
  // changes; the owner forwards them through this call.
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
  // A length in seconds as a floating-point number, unlike the integer AvgTimePerFrame of
  // VIDEOINFOHEADER: 25 pictures a second give 0.04 here and 400,000 there.
  STDMETHOD(get_AvgTimePerFrame)(REFTIME* time) PURE;
  STDMETHOD(get_BitRate)(long* rate) PURE;
  STDMETHOD(get_BitErrorRate)(long* rate) PURE;
  STDMETHOD(get_VideoWidth)(long* width) PURE;
  STDMETHOD(get_VideoHeight)(long* height) PURE;
  // The source rectangle picks a part of the picture, in picture pixels; the destination rectangle
  // says where in the video window that part is drawn. Unequal sizes stretch it.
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
  // The answer is in the HRESULT: S_OK for yes and S_FALSE for no. SUCCEEDED is true for both, so
  // compare with S_OK.
  STDMETHOD(IsUsingDefaultSource)() PURE;
  STDMETHOD(IsUsingDefaultDestination)() PURE;

 protected:
  ~IBasicVideo() = default;
};

// Adds its method after those of IBasicVideo, so a pointer to it also serves code that knows only
// the base. The pair is a ratio such as 16 and 9, not a size in pixels.
struct IBasicVideo2 : IBasicVideo {
  STDMETHOD(GetPreferredAspectRatio)(long* x, long* y) PURE;

 protected:
  ~IBasicVideo2() = default;
};

// ---- filters, pins and samples ----------------------------------------------
// The interfaces through which a graph and filters of one's own (see
// StreamBase.h for the classes to build them on) are connected and pass
// samples to one another.
SONVERA_GUID(IID_IPersist, 0x0000010C, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
SONVERA_GUID(IID_IPersistStream, 0x00000109, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
SONVERA_GUID(IID_IPin, 0x56A86891, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
SONVERA_GUID(IID_IEnumPins, 0x56A86892, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
SONVERA_GUID(IID_IEnumFilters, 0x56A86893, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
SONVERA_GUID(IID_IBaseFilter, 0x56A86895, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
SONVERA_GUID(IID_IMediaFilter, 0x56A86899, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
SONVERA_GUID(IID_IMediaSample, 0x56A8689A, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
SONVERA_GUID(IID_IMemAllocator, 0x56A8689C, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
SONVERA_GUID(IID_IMemInputPin, 0x56A8689D, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
SONVERA_GUID(IID_IMediaEventSink, 0x56A868A2, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
SONVERA_GUID(IID_IFileSourceFilter, 0x56A868A6, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
SONVERA_GUID(IID_IEnumMediaTypes, 0x89C31040, 0x846B, 0x11CE, 0x97, 0xD3, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A);
// The system's file source filter (the graph's own reader is not a filter
// here, so no graph holds one).
SONVERA_GUID(CLSID_AsyncReader, 0xE436EBB5, 0x524F, 0x11CE, 0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);

SONVERA_GUID(MEDIATYPE_Video, 0x73646976, 0x0000, 0x0010, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71);
SONVERA_GUID(MEDIATYPE_Audio, 0x73647561, 0x0000, 0x0010, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71);
SONVERA_GUID(MEDIATYPE_Stream, 0xE436EB83, 0x524F, 0x11CE, 0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
SONVERA_GUID(MEDIASUBTYPE_RGB24, 0xE436EB7D, 0x524F, 0x11CE, 0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
SONVERA_GUID(MEDIASUBTYPE_RGB32, 0xE436EB7E, 0x524F, 0x11CE, 0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
// Wave subtypes hold the WAVEFORMATEX format tag in their first field, here 1 for PCM and 3 for
// floating point.
SONVERA_GUID(MEDIASUBTYPE_PCM, 0x00000001, 0x0000, 0x0010, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71);
SONVERA_GUID(MEDIASUBTYPE_IEEE_FLOAT, 0x00000003, 0x0000, 0x0010, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71);
// The format ids tell which structure pbFormat of a media type points to. Compare the id before
// casting, because the structures have different layouts.
SONVERA_GUID(FORMAT_None, 0x0F6417D6, 0xC318, 0x11D0, 0xA4, 0x3F, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96);
SONVERA_GUID(FORMAT_VideoInfo, 0x05589F80, 0xC356, 0x11CE, 0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A);
SONVERA_GUID(FORMAT_WaveFormatEx, 0x05589F81, 0xC356, 0x11CE, 0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A);
SONVERA_GUID(FORMAT_VideoInfo2, 0xF72A76A0, 0xEB0A, 0x11D0, 0xAC, 0xE4, 0x00, 0x00, 0xC0, 0xCC, 0x16, 0xBA);
SONVERA_GUID(FORMAT_MPEG2Video, 0xE06D80E3, 0xDB46, 0x11CF, 0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA);

#define VFW_S_NO_MORE_ITEMS static_cast<HRESULT>(0x00040103)
#define VFW_E_INVALIDMEDIATYPE static_cast<HRESULT>(0x80040200)
#define VFW_E_ALREADY_CONNECTED static_cast<HRESULT>(0x80040204)
#define VFW_E_NO_ACCEPTABLE_TYPES static_cast<HRESULT>(0x80040207)
#define VFW_E_INVALID_DIRECTION static_cast<HRESULT>(0x80040208)
#define VFW_E_NO_ALLOCATOR static_cast<HRESULT>(0x8004020A)
#define VFW_E_RUNTIME_ERROR static_cast<HRESULT>(0x8004020B)
#define VFW_E_BUFFER_NOTSET static_cast<HRESULT>(0x8004020C)
#define VFW_E_BUFFER_OVERFLOW static_cast<HRESULT>(0x8004020D)
#define VFW_E_BADALIGN static_cast<HRESULT>(0x8004020E)
#define VFW_E_ALREADY_COMMITTED static_cast<HRESULT>(0x8004020F)
#define VFW_E_BUFFERS_OUTSTANDING static_cast<HRESULT>(0x80040210)
#define VFW_E_NOT_COMMITTED static_cast<HRESULT>(0x80040211)
#define VFW_E_SIZENOTSET static_cast<HRESULT>(0x80040212)
#define VFW_E_CANNOT_CONNECT static_cast<HRESULT>(0x80040217)
#define VFW_E_NOT_STOPPED static_cast<HRESULT>(0x80040224)
#define VFW_E_TYPE_NOT_ACCEPTED static_cast<HRESULT>(0x8004022A)
#define VFW_E_DUPLICATE_NAME static_cast<HRESULT>(0x8004023B)
// Not the same as the error above it: the filter was added, but under a changed name because the
// wanted one was taken. A caller that looks it up later must ask for the name it really got.
#define VFW_S_DUPLICATE_NAME static_cast<HRESULT>(0x0004022D)
#define VFW_E_TIMEOUT static_cast<HRESULT>(0x8004022E)
#define VFW_E_NOT_IN_GRAPH static_cast<HRESULT>(0x8004025F)
#define VFW_E_SAMPLE_TIME_NOT_SET static_cast<HRESULT>(0x80040249)
#define VFW_E_MEDIA_TIME_NOT_SET static_cast<HRESULT>(0x80040251)
// GetTime uses this when a sample has a start time and no end. It is a success, so a caller
// relying on the end time must check for it.
#define VFW_S_NO_STOP_TIME static_cast<HRESULT>(0x00040270)

#define MAX_FILTER_NAME 128
#define MAX_PIN_NAME 128
// A flag for IMemAllocator::GetBuffer: with no free buffer the call returns VFW_E_TIMEOUT at once
// instead of waiting.
#define AM_GBF_NOWAIT 4

typedef enum _FilterState FILTER_STATE;
typedef enum _PinDirection { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 } PIN_DIRECTION;

// Describes the data on a connection: kind, subtype and a format block of cbFormat bytes. The
// block is separate memory, so copying the struct by assignment leaves two owners of one pointer,
// and freeing both copies frees it twice. Copy the block as well.
struct _AMMediaType {
  GUID majortype;
  GUID subtype;
  BOOL bFixedSizeSamples;
  BOOL bTemporalCompression;
  // Counts when bFixedSizeSamples is set; with samples of varying length it is 0.
  ULONG lSampleSize;
  GUID formattype;
  // Usually null; when set, it is a counted reference that must be released along with the format
  // block.
  IUnknown* pUnk;
  ULONG cbFormat;
  // Check both formattype and that cbFormat covers the structure before reading through this
  // pointer; the block may also be longer than the structure.
  BYTE* pbFormat;
};

// What an allocator is asked for and what it grants. cbBuffer leaves out the cbPrefix bytes in
// front of a buffer. An alignment of 1 asks for none, while 0 is not a valid value.
typedef struct _AllocatorProperties {
  long cBuffers;
  long cbBuffer;
  long cbAlign;
  long cbPrefix;
} ALLOCATOR_PROPERTIES;

typedef struct _FilterInfo {
  // Room for 127 characters and the terminator; longer names have to be cut when copied in.
  WCHAR achName[MAX_FILTER_NAME];
  IFilterGraph* pGraph;  // AddRef'd for the caller, or null
} FILTER_INFO;

typedef struct _PinInfo {
  // Release this after QueryPinInfo even if only the name or direction was wanted, or the filter
  // stays alive.
  IBaseFilter* pFilter;  // AddRef'd for the caller
  PIN_DIRECTION dir;
  WCHAR achName[MAX_PIN_NAME];
} PIN_INFO;

// Picture formats: the rectangles, rates and the DIB header of a stream.
typedef struct tagVIDEOINFOHEADER {
  RECT rcSource;
  RECT rcTarget;
  DWORD dwBitRate;
  DWORD dwBitErrorRate;
  REFERENCE_TIME AvgTimePerFrame;
  // Stands last because a colour table or bit masks may follow it in the same format block, which
  // makes cbFormat larger than the structure. For RGB a positive biHeight means the rows run from
  // the bottom up.
  BITMAPINFOHEADER bmiHeader;
} VIDEOINFOHEADER;

// Like VIDEOINFOHEADER up to AvgTimePerFrame, then with six more DWORDs, which put bmiHeader 24
// bytes further in. Reading one structure as the other therefore yields a wrong picture header.
typedef struct tagVIDEOINFOHEADER2 {
  RECT rcSource;
  RECT rcTarget;
  DWORD dwBitRate;
  DWORD dwBitErrorRate;
  REFERENCE_TIME AvgTimePerFrame;
  DWORD dwInterlaceFlags;
  DWORD dwCopyProtectFlags;
  DWORD dwPictAspectRatioX;  // the picture's aspect ratio x:y, 0 when unknown
  DWORD dwPictAspectRatioY;
  DWORD dwControlFlags;
  DWORD dwReserved2;
  BITMAPINFOHEADER bmiHeader;
} VIDEOINFOHEADER2;

struct IReferenceClock;
struct IEnumMediaTypes;

struct IPersist : IUnknown {
  STDMETHOD(GetClassID)(CLSID* clsid) PURE;

 protected:
  ~IPersist() = default;
};

struct IPersistStream : IPersist {
  // Answers S_OK for changed and S_FALSE for unchanged, so SUCCEEDED cannot tell them apart.
  STDMETHOD(IsDirty)() PURE;
  STDMETHOD(Load)(IStream* stream) PURE;
  // Pass FALSE for clearDirty when writing a copy, so that the object still counts as changed
  // against its main storage.
  STDMETHOD(Save)(IStream* stream, BOOL clearDirty) PURE;
  // An upper bound in bytes for what Save writes, used to reserve room beforehand; too small a
  // value can cut the saved data short.
  STDMETHOD(GetSizeMax)(ULARGE_INTEGER* size) PURE;

 protected:
  ~IPersistStream() = default;
};

struct IMediaFilter : IPersist {
  STDMETHOD(Stop)() PURE;
  // Stands between stopped and running. Sources already deliver samples while paused, and a
  // renderer holds the first one, so that Run can begin without a gap.
  STDMETHOD(Pause)() PURE;
  // The start is the clock time at which stream time is 0. With start at 50,000,000, a sample
  // stamped 10,000,000 is due when the clock reads 60,000,000.
  STDMETHOD(Run)(REFERENCE_TIME start) PURE;
  STDMETHOD(GetState)(DWORD msTimeout, FILTER_STATE* state) PURE;
  // Null is allowed and means no clock: samples are then handled as fast as they arrive.
  STDMETHOD(SetSyncSource)(IReferenceClock* clock) PURE;
  STDMETHOD(GetSyncSource)(IReferenceClock** clock) PURE;

 protected:
  ~IMediaFilter() = default;
};

struct IEnumPins : IUnknown {
  // Returns S_OK when the full count was delivered and S_FALSE when fewer were left. The pins come
  // with a reference for the caller to release. The fetched pointer may be null only for a count
  // of 1.
  STDMETHOD(Next)(ULONG count, IPin** pins, ULONG* fetched) PURE;
  STDMETHOD(Skip)(ULONG count) PURE;
  STDMETHOD(Reset)() PURE;
  STDMETHOD(Clone)(IEnumPins** out) PURE;

 protected:
  ~IEnumPins() = default;
};

struct IEnumFilters : IUnknown {
  // Follows the rules of IEnumPins::Next. If filters are added or removed meanwhile it can answer
  // VFW_E_ENUM_OUT_OF_SYNC in DirectShow; Reset and start over.
  STDMETHOD(Next)(ULONG count, IBaseFilter** filters, ULONG* fetched) PURE;
  STDMETHOD(Skip)(ULONG count) PURE;
  STDMETHOD(Reset)() PURE;
  STDMETHOD(Clone)(IEnumFilters** out) PURE;

 protected:
  ~IEnumFilters() = default;
};

struct IEnumMediaTypes : IUnknown {
  // Each type comes from CoTaskMemAlloc with its format block; free it with
  // DeleteMediaType (StreamBase.h).
  STDMETHOD(Next)(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) PURE;
  STDMETHOD(Skip)(ULONG count) PURE;
  STDMETHOD(Reset)() PURE;
  STDMETHOD(Clone)(IEnumMediaTypes** out) PURE;

 protected:
  ~IEnumMediaTypes() = default;
};

struct IBaseFilter : IMediaFilter {
  STDMETHOD(EnumPins)(IEnumPins** out) PURE;
  // Finds a pin by the string its QueryId returns, which need not be the name shown in PIN_INFO.
  STDMETHOD(FindPin)(LPCWSTR id, IPin** out) PURE;
  STDMETHOD(QueryFilterInfo)(FILTER_INFO* info) PURE;
  // Called by the graph on adding a filter, and with a null graph on removing it. A filter keeps
  // the pointer without AddRef: the graph already holds the filter, and a counted pointer back
  // would keep both alive for good.
  STDMETHOD(JoinFilterGraph)(IFilterGraph* graph, LPCWSTR name) PURE;
  STDMETHOD(QueryVendorInfo)(LPWSTR* info) PURE;

 protected:
  ~IBaseFilter() = default;
};

struct IPin : IUnknown {
  // Called on the output pin with the input pin as receiver. The output pin settles a type and
  // calls ReceiveConnection on the other one, which may still refuse; only after that do both
  // count as connected.
  STDMETHOD(Connect)(IPin* receiver, const AM_MEDIA_TYPE* type) PURE;
  STDMETHOD(ReceiveConnection)(IPin* connector, const AM_MEDIA_TYPE* type) PURE;
  // Breaks one side only, so the graph calls it on both pins of a connection. A pin that was not
  // connected answers S_FALSE.
  STDMETHOD(Disconnect)() PURE;
  STDMETHOD(ConnectedTo)(IPin** pin) PURE;
  // Gives a copy; the caller frees its format block after use.
  STDMETHOD(ConnectionMediaType)(AM_MEDIA_TYPE* type) PURE;
  STDMETHOD(QueryPinInfo)(PIN_INFO* info) PURE;
  STDMETHOD(QueryDirection)(PIN_DIRECTION* direction) PURE;
  // The string is allocated for the caller, who frees it with CoTaskMemFree.
  STDMETHOD(QueryId)(LPWSTR* id) PURE;
  // S_FALSE means the type is refused; test for S_OK, not with SUCCEEDED.
  STDMETHOD(QueryAccept)(const AM_MEDIA_TYPE* type) PURE;
  STDMETHOD(EnumMediaTypes)(IEnumMediaTypes** out) PURE;
  STDMETHOD(QueryInternalConnections)(IPin** pins, ULONG* count) PURE;
  // Sent downstream after the last sample. It has to stay in order with Receive, or a renderer
  // could report completion while data is still on its way.
  STDMETHOD(EndOfStream)() PURE;
  // From here until EndFlush the pin rejects samples and queued data is thrown away, which also
  // frees a thread blocked in Receive. A seek uses the pair so that old pictures and sound do not
  // play after the jump.
  STDMETHOD(BeginFlush)() PURE;
  STDMETHOD(EndFlush)() PURE;
  // Announces the range and rate that following samples belong to; their time stamps count from
  // the segment's start.
  STDMETHOD(NewSegment)(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) PURE;

 protected:
  ~IPin() = default;
};

struct IMediaSample : IUnknown {
  STDMETHOD(GetPointer)(BYTE** buffer) PURE;
  // The buffer's capacity, returned directly rather than as an HRESULT. GetActualDataLength tells
  // how much of it is filled, and readers must go by that.
  STDMETHOD_(long, GetSize)() PURE;
  STDMETHOD(GetTime)(REFERENCE_TIME* start, REFERENCE_TIME* end) PURE;
  // The arguments are pointers so that null can say there is no time; passing null for both clears
  // the time stamps.
  STDMETHOD(SetTime)(REFERENCE_TIME* start, REFERENCE_TIME* end) PURE;
  STDMETHOD(IsSyncPoint)() PURE;
  STDMETHOD(SetSyncPoint)(BOOL sync) PURE;
  STDMETHOD(IsPreroll)() PURE;
  STDMETHOD(SetPreroll)(BOOL preroll) PURE;
  STDMETHOD_(long, GetActualDataLength)() PURE;
  STDMETHOD(SetActualDataLength)(long length) PURE;
  // Set only when the format changes with this sample. Otherwise the call returns S_FALSE and a
  // null type, and the connection's type still holds.
  STDMETHOD(GetMediaType)(AM_MEDIA_TYPE** type) PURE;
  STDMETHOD(SetMediaType)(AM_MEDIA_TYPE* type) PURE;
  STDMETHOD(IsDiscontinuity)() PURE;
  // Set on the first sample after a gap or a seek, so that a decoder does not build on data from
  // before it.
  STDMETHOD(SetDiscontinuity)(BOOL discontinuity) PURE;
  // Positions within the source, such as frame numbers, as opposed to the presentation times of
  // GetTime.
  STDMETHOD(GetMediaTime)(LONGLONG* start, LONGLONG* end) PURE;
  STDMETHOD(SetMediaTime)(LONGLONG* start, LONGLONG* end) PURE;

 protected:
  ~IMediaSample() = default;
};

// Hands out a fixed pool of samples. The order is SetProperties, Commit, then GetBuffer during
// streaming, and Decommit at the end; properties cannot be changed while the pool is committed or
// samples are still out.
struct IMemAllocator : IUnknown {
  // The allocator may grant something else than was asked, so read the second argument: a buffer
  // smaller than needed has to be treated as a failure.
  STDMETHOD(SetProperties)(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) PURE;
  STDMETHOD(GetProperties)(ALLOCATOR_PROPERTIES* props) PURE;
  STDMETHOD(Commit)() PURE;
  // Makes waiting GetBuffer calls fail, so that a streaming thread can end. Memory still in use by
  // samples is freed once they have been released.
  STDMETHOD(Decommit)() PURE;
  // Waits while no sample is free, unless AM_GBF_NOWAIT is given. That wait keeps a fast source
  // from running ahead of a slow renderer.
  STDMETHOD(GetBuffer)(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end, DWORD flags) PURE;
  // Called by a sample when its last reference goes, to return it to the pool; users of a sample
  // call Release instead.
  STDMETHOD(ReleaseBuffer)(IMediaSample* sample) PURE;

 protected:
  ~IMemAllocator() = default;
};

struct IMemInputPin : IUnknown {
  STDMETHOD(GetAllocator)(IMemAllocator** allocator) PURE;
  // Tells the input pin which allocator was finally chosen. With readOnly set, the pin must not
  // change the data in place, because others may read the same buffer.
  STDMETHOD(NotifyAllocator)(IMemAllocator* allocator, BOOL readOnly) PURE;
  STDMETHOD(GetAllocatorRequirements)(ALLOCATOR_PROPERTIES* props) PURE;
  // S_OK asks for more and S_FALSE tells the sender to stop, as happens during a flush. A receiver
  // that keeps the sample after returning must AddRef it.
  STDMETHOD(Receive)(IMediaSample* sample) PURE;
  STDMETHOD(ReceiveMultiple)(IMediaSample** samples, long count, long* processed) PURE;
  // S_FALSE promises that Receive will not block; S_OK says that it might, so a sender that must
  // not stall needs a thread of its own.
  STDMETHOD(ReceiveCanBlock)() PURE;

 protected:
  ~IMemInputPin() = default;
};

// What a filter tells its graph (EC_COMPLETE and the like); the graph
// queues it for IMediaEvent.
struct IMediaEventSink : IUnknown {
  STDMETHOD(Notify)(long code, LONG_PTR param1, LONG_PTR param2) PURE;

 protected:
  ~IMediaEventSink() = default;
};

struct IFileSourceFilter : IUnknown {
  // The type may be null, which leaves it to the filter to work out the format from the file.
  STDMETHOD(Load)(LPCOLESTR file, const AM_MEDIA_TYPE* type) PURE;
  // The caller frees the returned name with CoTaskMemFree.
  STDMETHOD(GetCurFile)(LPOLESTR* file, AM_MEDIA_TYPE* type) PURE;

 protected:
  ~IFileSourceFilter() = default;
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
// Monikers name the registered filters that the enumerators below hand
// out; none are registered here, so no moniker is ever made.
struct IMoniker;
SONVERA_GUID(IID_IEnumMoniker, 0x00000102, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
struct IEnumMoniker : IUnknown {
  STDMETHOD(Next)(ULONG count, IMoniker** monikers, ULONG* fetched) PURE;
  STDMETHOD(Skip)(ULONG count) PURE;
  STDMETHOD(Reset)() PURE;
  STDMETHOD(Clone)(IEnumMoniker** out) PURE;

 protected:
  ~IEnumMoniker() = default;
};

struct ICreateDevEnum : IUnknown {
  // S_FALSE passes SUCCEEDED although no enumerator is returned, so check for S_OK or a non-null
  // pointer before calling Next.
  STDMETHOD(CreateClassEnumerator)(REFCLSID category, IEnumMoniker** out, DWORD flags) PURE;

 protected:
  ~ICreateDevEnum() = default;
};

// ---- the filter mapper and the graph's filter cache -------------------------
// The graph answers the filter mapper's interfaces, old and new, as the
// graph manager on Windows does. No filter is registered here: every
// search finds nothing (S_OK and an empty enumerator), and registering
// one is refused (E_NOTIMPL: there is no registry of filters to write).
SONVERA_GUID(IID_IFilterMapper, 0x56A868A3, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
SONVERA_GUID(IID_IEnumRegFilters, 0x56A868A4, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
SONVERA_GUID(IID_IFilterMapper2, 0xB79BB0B0, 0x33C1, 0x11D1, 0xAB, 0xE1, 0x00, 0xA0, 0xC9, 0x05, 0xF3, 0x75);
SONVERA_GUID(IID_IGraphConfig, 0x03A1EB8E, 0x32BF, 0x4245, 0x85, 0x02, 0x11, 0x4D, 0x08, 0xA9, 0xCB, 0x88);
SONVERA_GUID(MEDIASUBTYPE_MPEG1System, 0xE436EB84, 0x524F, 0x11CE, 0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
SONVERA_GUID(MEDIASUBTYPE_MPEG1VideoCD, 0xE436EB85, 0x524F, 0x11CE, 0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
SONVERA_GUID(MEDIASUBTYPE_MPEG1AudioPayload, 0xE436EB8B, 0x524F, 0x11CE, 0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7,
             0x70);
// Higher merit is tried sooner when a graph looks for a filter. At MERIT_DO_NOT_USE or below, a
// filter is left out of automatic building and has to be added by hand.
#define MERIT_PREFERRED 0x800000
#define MERIT_NORMAL 0x600000
#define MERIT_UNLIKELY 0x400000
#define MERIT_DO_NOT_USE 0x200000

typedef struct {
  CLSID Clsid;
  LPWSTR Name;
} REGFILTER;
typedef struct {
  CLSID clsMedium;
  DWORD dw1;
  DWORD dw2;
} REGPINMEDIUM;
// Needed only by pointer in IFilterMapper2, so it stays without a definition here.
struct REGFILTER2;

// Filters found by the old mapper; each REGFILTER comes in one
// CoTaskMemAlloc block with its name, freed by the caller.
struct IEnumRegFilters : IUnknown {
  STDMETHOD(Next)(ULONG count, REGFILTER** filters, ULONG* fetched) PURE;
  STDMETHOD(Skip)(ULONG count) PURE;
  STDMETHOD(Reset)() PURE;
  STDMETHOD(Clone)(IEnumRegFilters** out) PURE;

 protected:
  ~IEnumRegFilters() = default;
};

struct IFilterMapper : IUnknown {
  // The old mapper registers in steps: the filter first, then its pins, then the types of each
  // pin. The class id and pin name tie the steps together.
  STDMETHOD(RegisterFilter)(CLSID clsid, LPCWSTR name, DWORD merit) PURE;
  STDMETHOD(RegisterFilterInstance)(CLSID clsid, LPCWSTR name, CLSID* instance) PURE;
  STDMETHOD(RegisterPin)(CLSID filter, LPCWSTR name, BOOL rendered, BOOL output, BOOL zero, BOOL many,
                         CLSID connectsToFilter, LPCWSTR connectsToPin) PURE;
  STDMETHOD(RegisterPinType)(CLSID filter, LPCWSTR pin, CLSID majorType, CLSID subType) PURE;
  STDMETHOD(UnregisterFilter)(CLSID filter) PURE;
  STDMETHOD(UnregisterFilterInstance)(CLSID instance) PURE;
  STDMETHOD(UnregisterPin)(CLSID filter, LPCWSTR name) PURE;
  // A major type or subtype that is GUID_NULL matches whatever a filter has there. The three flags
  // narrow the search to filters with an input, that render, or with an output.
  STDMETHOD(EnumMatchingFilters)(IEnumRegFilters** out, DWORD merit, BOOL inputNeeded, CLSID inMajor, CLSID inSub,
                                 BOOL render, BOOL outputNeeded, CLSID outMajor, CLSID outSub) PURE;

 protected:
  ~IFilterMapper() = default;
};

struct IFilterMapper2 : IUnknown {
  STDMETHOD(CreateCategory)(REFCLSID category, DWORD merit, LPCWSTR description) PURE;
  STDMETHOD(UnregisterFilter)(const CLSID* category, LPCOLESTR instance, REFCLSID filter) PURE;
  STDMETHOD(RegisterFilter)(REFCLSID filter, LPCWSTR name, IMoniker** moniker, const CLSID* category,
                            LPCOLESTR instance, const REGFILTER2* data) PURE;
  // `inputTypes`/`outputTypes`: `count` pairs of major type and subtype.
  STDMETHOD(EnumMatchingFilters)(IEnumMoniker** out, DWORD flags, BOOL exactMatch, DWORD merit, BOOL inputNeeded,
                                 DWORD inputTypeCount, const GUID* inputTypes, const REGPINMEDIUM* inMedium,
                                 const CLSID* inCategory, BOOL render, BOOL outputNeeded, DWORD outputTypeCount,
                                 const GUID* outputTypes, const REGPINMEDIUM* outMedium,
                                 const CLSID* outCategory) PURE;

 protected:
  ~IFilterMapper2() = default;
};

struct IGraphConfigCallback;
struct IPinConnection;
// The graph's filter cache: filters kept aside, out of the graph, that the
// graph tries first when it builds a path from a pin (`Render`).
struct IGraphConfig : IUnknown {
  // The parameter name ends in an underscore because using is a C++ keyword.
  STDMETHOD(Reconnect)(IPin* out, IPin* in, const AM_MEDIA_TYPE* firstType, IBaseFilter* using_, HANDLE abortEvent,
                       DWORD flags) PURE;
  STDMETHOD(Reconfigure)(IGraphConfigCallback* callback, PVOID context, DWORD flags, HANDLE abortEvent) PURE;
  // The cache takes filters that are not connected; one that is still in the graph is moved out of
  // it.
  STDMETHOD(AddFilterToCache)(IBaseFilter* filter) PURE;
  STDMETHOD(EnumCacheFilter)(IEnumFilters** out) PURE;
  STDMETHOD(RemoveFilterFromCache)(IBaseFilter* filter) PURE;
  STDMETHOD(GetStartTime)(REFERENCE_TIME* start) PURE;
  STDMETHOD(PushThroughData)(IPin* out, IPinConnection* connection, HANDLE abortEvent) PURE;
  STDMETHOD(SetFilterFlags)(IBaseFilter* filter, DWORD flags) PURE;
  STDMETHOD(GetFilterFlags)(IBaseFilter* filter, DWORD* flags) PURE;
  // With REMFILTERF_LEAVECONNECTED the filter's pins stay connected when it leaves the graph,
  // while the plain RemoveFilter of IFilterGraph disconnects them.
  STDMETHOD(RemoveFilterEx)(IBaseFilter* filter, DWORD flags) PURE;

 protected:
  ~IGraphConfig() = default;
};
// Marks a filter that the graph may take out by itself while it reconnects pins.
#define AM_FILTER_FLAGS_REMOVABLE 0x1
#define REMFILTERF_LEAVECONNECTED 0x1

// Property pages of an object (OLE's property-page interfaces): the object
// lists the classes of its pages; a page is an in-process object of the
// object's own module, shown in a frame that hosts it.
SONVERA_GUID(IID_ISpecifyPropertyPages, 0xB196B28B, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07);
SONVERA_GUID(IID_IPropertyPage, 0xB196B28D, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07);

// A counted array of class ids; the array is freed with CoTaskMemFree.
struct CAUUID {
  ULONG cElems;
  GUID* pElems;
};

struct PROPPAGEINFO {
  // The size of the structure in bytes, by which both sides agree on its layout.
  ULONG cb;
  // The strings come from CoTaskMemAlloc, and the frame that asked for the page information frees
  // them.
  LPOLESTR pszTitle;
  SIZE size;
  LPOLESTR pszDocString;
  LPOLESTR pszHelpFile;
  DWORD dwHelpContext;
};

struct ISpecifyPropertyPages : IUnknown {
  STDMETHOD(GetPages)(CAUUID* pages) PURE;

 protected:
  ~ISpecifyPropertyPages() = default;
};

struct IPropertyPage : IUnknown {
  // The frame gives the page its site first, then the objects, and calls Activate after that. On
  // closing, SetObjects with a count of 0 and SetPageSite with null make the page drop its
  // references.
  STDMETHOD(SetPageSite)(IUnknown* site) PURE;
  // Creates the page's window as a child of the frame's; the rectangle is in the parent's client
  // coordinates. Deactivate destroys it again.
  STDMETHOD(Activate)(HWND parent, const RECT* rect, BOOL modal) PURE;
  STDMETHOD(Deactivate)() PURE;
  STDMETHOD(GetPageInfo)(PROPPAGEINFO* info) PURE;
  STDMETHOD(SetObjects)(ULONG count, IUnknown** objects) PURE;
  STDMETHOD(Show)(UINT command) PURE;
  STDMETHOD(Move)(const RECT* rect) PURE;
  // S_OK means there are changes not yet applied and S_FALSE that there are none; the frame uses
  // this to enable its Apply button.
  STDMETHOD(IsPageDirty)() PURE;
  STDMETHOD(Apply)() PURE;
  STDMETHOD(Help)(LPCOLESTR helpDir) PURE;
  // Naming the struct inside the parameter list also declares it, so this header does not need the
  // window message header. S_OK means that the page used the key, and S_FALSE leaves it to the
  // frame.
  STDMETHOD(TranslateAccelerator)(struct tagMSG* message) PURE;

 protected:
  ~IPropertyPage() = default;
};

namespace sonvera::dshow {
// Registers the filter graph and the system device enumerator as classes
// the layer serves, so CoCreateInstance (CLSID_FilterGraph,
// CLSID_SystemDeviceEnum) makes them. Called once by the program at start
// (and by tests); calling again does no harm.
void RegisterFilterGraph();
}  // namespace sonvera::dshow
