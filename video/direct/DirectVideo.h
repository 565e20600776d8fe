#pragma once
// One video file played through the filter graph into a window of the
// program: the graph's video window is made a child of an owner window,
// the picture letterboxed in the owner's client area; transport (start,
// pause, stop, rate, fast play, positions, volume) and queries (length,
// position in percent, picture size, the borders the picture leaves free).
//
// The objects are driven from one thread only, the direct-video thread
// (DirectVideoThread.h), which hands every caller's request to it as a
// task; the busy count tells that thread whether a call is running.
//
// Class tree: VideoStream (reference count, interface lookup) <- CDShowStream
// (open and running state bits, start and stop of the graph's control) <-
// CDirectVideo (the graph for one file).

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/dshow/DShow.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/gdi/GdiTypes.h"

SONVERA_GUID(IID_IOVVideoStream, 0xF01CC531, 0x2B66, 0x4F38, 0xA9, 0x72, 0xBD, 0x33, 0xB2, 0xF9, 0xE6, 0xAF);
SONVERA_GUID(IID_IOVVideoImportPlugIn, 0xF01CC532, 0x2B66, 0x4F38, 0xA9, 0x72, 0xBD, 0x33, 0xB2, 0xF9, 0xE6, 0xAF);
// The DV video decoder's class; the graph here has none, so the search for
// it finds nothing.
SONVERA_GUID(CLSID_DVVideoCodec, 0xB1B77C00, 0xC3E4, 0x11CF, 0xAF, 0x79, 0x00, 0xAA, 0x00, 0xB6, 0x7A, 0x42);

// The DV video decoder's display size (its interface and the documented
// values of DVRES).
SONVERA_GUID(IID_IIPDVDec, 0xB8E8BD60, 0x0BFE, 0x11D0, 0xAF, 0x91, 0x00, 0xAA, 0x00, 0xB6, 0x7A, 0x42);
enum : int { DVRESOLUTION_FULL = 1000, DVRESOLUTION_HALF = 1001, DVRESOLUTION_QUARTER = 1002, DVRESOLUTION_DC = 1003 };
struct IIPDVDec : IUnknown {
  STDMETHOD(get_IPDisplay)(int* displayPix) PURE;
  STDMETHOD(put_IPDisplay)(int displayPix) PURE;

 protected:
  ~IIPDVDec() = default;
};
// Sets a DV decoder filter's display size by the divisor of its full size:
// 2 half, 4 quarter, 8 the DC picture, anything else full. E_POINTER
// without a filter, E_FAIL when it is no DV decoder; else the filter's
// answer.
HRESULT SetDVResolution(IUnknown* filter, int divisor);

// The stream information record: the picture's place and size and the
// base stream's frame value.
struct SDirectVideoStreamInfo {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  double frameValue = 0.0;
};

// Units of GetLength.
constexpr int kVideoLengthSeconds = 1, kVideoLengthMilliseconds = 2, kVideoLengthMediaTime = 3;
// The length's type: the duration.
constexpr int kVideoLengthDuration = 2;

// The picture rectangle of a picture of width x height centred in a client
// rectangle with its aspect kept (bands above and below, or left and
// right); the whole client when a size is not positive.
RECT ComputeLetterbox(const RECT& client, int width, int height);

// The DirectShow volume (hundredths of a decibel) of a level, 1.0 being
// full volume: 2000 x log10(level), -10000 for a level of 0 or below.
long VolumeForLevel(float level);

// What the program's settings give the video streams (installed at start;
// both off by default).
struct SDirectVideoSettings {
  bool correctAspectRatio = false;
  unsigned dvDecoderSetting = 0;
};
void SetDirectVideoSettings(const SDirectVideoSettings& settings);
SDirectVideoSettings GetDirectVideoSettings();

class VideoStream {
 public:
  VideoStream() = default;
  VideoStream(const VideoStream&) = delete;
  VideoStream& operator=(const VideoStream&) = delete;

  // The object itself for IID_IUnknown and IID_IOVVideoStream, its plug-in
  // part for IID_IOVVideoImportPlugIn; E_NOINTERFACE else, E_POINTER for
  // a null result.
  HRESULT QueryInterface(REFIID iid, void** out);
  ULONG AddRef();
  // Deletes the object at 0.
  ULONG Release();
  // The plug-in information: this kind of stream has none.
  virtual HRESULT GetPlugInInfo(void* info) {
    (void)info;
    return E_FAIL;
  }

 protected:
  virtual ~VideoStream() = default;

 private:
  std::atomic<LONG> m_refs{1};
};

class CDShowStream : public VideoStream {
 public:
  enum : DWORD { kStateOpen = 1, kStateRunning = 2 };

  // Runs the control when a file is open; sets the running bit.
  virtual HRESULT Start();
  // Clears the running bit.
  virtual HRESULT Stop();
  DWORD GetStateFlags() const { return m_state; }

 protected:
  ~CDShowStream() override;
  void ReleaseInterfaces();

  DWORD m_state = 0;
  IGraphBuilder* m_pGraph = nullptr;
  IMediaControl* m_pControl = nullptr;
  IMediaEventEx* m_pEvents = nullptr;
  IMediaSeeking* m_pSeeking = nullptr;
  double m_frameValue = 0.0;
  long m_videoSize[4] = {0, 0, 0, 0};  // two zero words, width, height
};

class CDirectVideo : public CDShowStream {
 public:
  static constexpr DWORD kStateWaitMs = 1000;
  static constexpr int kExtraFilters = 6;

  // `dialog`: the window of the dialog that made the stream (kept only).
  explicit CDirectVideo(HWND dialog);

  // The stream interface's open: the file for 24-bit pictures; a file
  // whose graph shows no picture counts as E_FAIL; S_OK on success.
  HRESULT Open(const std::wstring& path);
  // Opens the file (subtype and flags are not used by this stream).
  HRESULT InitVideoStream(const std::wstring& path, const GUID* subtype = nullptr, DWORD flags = 0);
  // Closes everything; S_OK.
  HRESULT ReleaseVideoStream();
  HRESULT GetStreamInfo(SDirectVideoStreamInfo* info);
  // The duration (type 2) in seconds, milliseconds or 100-ns units.
  HRESULT GetLength(int type, int unit, int64_t* out);
  HRESULT Reserved10() { return S_OK; }

  // ---- operations of the direct-video thread's tasks ----
  int Start() override;
  int Pause();
  int StopVideo();
  int SetPlaybackRate(double rate);
  // 1: twice the speed; 0 (or another value >= 0): normal speed; below 0:
  // 10 s back (to 0 within the first 10 s).
  bool SetFastPlay(int mode);
  bool SetPosition(int64_t ms);
  bool SetPositions(int64_t startMs, int64_t stopMs);
  void SetVolume(float level);
  double GetCurrentPositionInPercent();
  // The duration in samples at 44.1 kHz.
  int64_t GetFileLenInSamples() const;
  // The owner's client rectangle and the picture rectangle in it; true
  // when the picture rectangle is not empty.
  bool GetUnusedBorders(RECT* client, RECT* picture) const;
  // Makes `window` the owner of the video window (or hides it without one),
  // the picture letterboxed in its client area; a running graph runs on
  // from where it was. 0.
  int AttachToWindow(HWND window);

  // Only for a ".mpeg" file (case aside): the decoder search that puts
  // MainConcept decoders before LIGOS ones. The filter mapper here lists
  // no filters, so nothing is cached; the search's result.
  HRESULT PreferMpegDecoder(const std::wstring& path);
  // Whether the last open asked for the decoder preference.
  bool PreferredMpegDecoder() const { return m_mpegPreferred; }
  // The picture's aspect ratio from a connected pin's VIDEOINFOHEADER2,
  // else the graph's preferred ratio; true when one was found.
  bool GetPictureAspectRatio(long* x, long* y);
  // The display size of the graph's DV decoder (SetDVResolution with the
  // setting as the divisor); E_FAIL when the graph has none.
  HRESULT SetDvDecoderResolution(unsigned setting);

  const std::wstring& GetPath() const { return m_path; }
  int64_t GetDuration() const { return m_duration; }
  HWND GetOwnerWindow() const { return m_hOwner; }
  int IsBusy() const { return m_busy.load(); }
  bool IsNotYetStarted() const { return m_notYetStarted != 0; }
  // The current position in 100-ns units (0 without seeking).
  int64_t GetCurrentPosition();
  // The volume last set on the graph (hundredths of a decibel).
  long GetVolume();
  // Whether the video window is shown.
  bool IsVideoWindowVisible();

 protected:
  ~CDirectVideo() override;

 private:
  // Counts a running operation for the thread's busy check.
  class CBusy {
   public:
    explicit CBusy(CDirectVideo& owner) : m_owner(owner) { ++m_owner.m_busy; }
    ~CBusy() { --m_owner.m_busy; }
    CBusy(const CBusy&) = delete;
    CBusy& operator=(const CBusy&) = delete;

   private:
    CDirectVideo& m_owner;
  };

  void RunAndWait();
  void RemoveAllFilters();

  IVideoWindow* m_pVideoWindow = nullptr;
  IBasicAudio* m_pAudio = nullptr;
  HWND m_hDialog;
  int64_t m_duration = 0;
  std::wstring m_path;
  IBaseFilter* m_extraFilters[kExtraFilters] = {};
  RECT m_client{};
  RECT m_picture{};
  std::atomic<int> m_busy{0};
  int m_notYetStarted = 1;
  DWORD m_stateWait = kStateWaitMs;
  HWND m_hOwner = nullptr;
  bool m_mpegPreferred = false;
};
