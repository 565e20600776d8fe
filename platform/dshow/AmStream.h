/*
 * Declares the COM contracts for pulling decoded sound out of a media file into memory the caller
 * supplies. A caller initialises a multimedia stream for reading, adds a primary audio stream to
 * it and opens a file. It then sets buffer and format on an audio data object and has the audio
 * stream make a sample bound to that object. Update on the sample moves the next stretch of sound
 * into the buffer, and GetInfo on the data object tells how many bytes arrived.
 */
#pragma once
// The multimedia streaming interfaces for reading a file's sound as PCM:
// a multimedia stream (CLSID_AMMultiMediaStream) with its primary audio
// stream, audio data objects (CLSID_AMAudioData) wrapping a caller's buffer
// and stream samples that decode into them. Over FFmpeg. Only reading
// (STREAMTYPE_READ) and only sound: video streams, writing and
// transforming answer E_NOTIMPL.

#include "platform/dshow/DShow.h"
#include "platform/winmm/WaveFormat.h"

// Counts units of 100 nanoseconds, as DirectShow's reference times do: 10,000,000 is one second.
typedef LONGLONG STREAM_TIME;
typedef GUID MSPID;
typedef const MSPID& REFMSPID;

enum STREAM_TYPE { STREAMTYPE_READ = 0, STREAMTYPE_WRITE = 1, STREAMTYPE_TRANSFORM = 2 };
enum STREAM_STATE { STREAMSTATE_STOP = 0, STREAMSTATE_RUN = 1 };

// Two groups share these bits. Those up to AMMSF_RUN belong to OpenFile and Render, the last two
// to AddMediaStream, so 0x1 means something different depending on which call receives it.
#define AMMSF_RENDERTOEXISTING 0x0u
#define AMMSF_RENDERALLSTREAMS 0x1u
#define AMMSF_NORENDER 0x2u
#define AMMSF_NOCLOCK 0x4u
#define AMMSF_RUN 0x8u
#define AMMSF_ADDDEFAULTRENDERER 0x1u
#define AMMSF_CREATEPEER 0x2u

// Success codes with the top bit clear, so SUCCEEDED accepts them. A read loop that tests only for
// failure would run on past MS_S_ENDOFSTREAM; compare with S_OK or with the code itself.
#define MS_S_PENDING static_cast<HRESULT>(0x00040001)
#define MS_S_NOUPDATE static_cast<HRESULT>(0x00040002)
#define MS_S_ENDOFSTREAM static_cast<HRESULT>(0x00040003)

SONVERA_GUID(CLSID_AMMultiMediaStream, 0x49C47CE5, 0x9BA4, 0x11D0, 0x82, 0x12, 0x00, 0xC0, 0x4F, 0xC3, 0x2C, 0x45);
SONVERA_GUID(CLSID_AMAudioData, 0xF2468580, 0xAF8A, 0x11D0, 0x82, 0x12, 0x00, 0xC0, 0x4F, 0xC3, 0x2C, 0x45);
SONVERA_GUID(IID_IMultiMediaStream, 0xB502D1BC, 0x9A57, 0x11D0, 0x8F, 0xDE, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D);
SONVERA_GUID(IID_IMediaStream, 0xB502D1BD, 0x9A57, 0x11D0, 0x8F, 0xDE, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D);
SONVERA_GUID(IID_IStreamSample, 0xB502D1BE, 0x9A57, 0x11D0, 0x8F, 0xDE, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D);
SONVERA_GUID(IID_IAMMultiMediaStream, 0xBEBE595C, 0x9A6F, 0x11D0, 0x8F, 0xDE, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D);
SONVERA_GUID(IID_IAudioMediaStream, 0xF7537560, 0xA3BE, 0x11D0, 0x82, 0x12, 0x00, 0xC0, 0x4F, 0xC3, 0x2C, 0x45);
SONVERA_GUID(IID_IAudioStreamSample, 0x345FEE00, 0xABA5, 0x11D0, 0x82, 0x12, 0x00, 0xC0, 0x4F, 0xC3, 0x2C, 0x45);
SONVERA_GUID(IID_IMemoryData, 0x327FC560, 0xAF60, 0x11D0, 0x82, 0x12, 0x00, 0xC0, 0x4F, 0xC3, 0x2C, 0x45);
SONVERA_GUID(IID_IAudioData, 0x54C719C0, 0xAF60, 0x11D0, 0x82, 0x12, 0x00, 0xC0, 0x4F, 0xC3, 0x2C, 0x45);
SONVERA_GUID(MSPID_PrimaryVideo, 0xA35FF56A, 0x9FDA, 0x11D0, 0x8F, 0xDF, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D);
SONVERA_GUID(MSPID_PrimaryAudio, 0xA35FF56B, 0x9FDA, 0x11D0, 0x8F, 0xDF, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D);

// Used here only through pointers, so declarations are enough and no further header is needed for
// them.
struct IMediaStream;
struct IStreamSample;
struct IMediaStreamFilter;
struct IBindCtx;
struct IMoniker;
typedef void (*PAPCFUNC)(ULONG_PTR);

struct IMultiMediaStream : IUnknown {
  STDMETHOD(GetInformation)(DWORD* flags, STREAM_TYPE* type) PURE;
  STDMETHOD(GetMediaStream)(REFMSPID id, IMediaStream** stream) PURE;
  STDMETHOD(EnumMediaStreams)(long index, IMediaStream** stream) PURE;
  STDMETHOD(GetState)(STREAM_STATE* state) PURE;
  STDMETHOD(SetState)(STREAM_STATE state) PURE;
  STDMETHOD(GetTime)(STREAM_TIME* time) PURE;
  STDMETHOD(GetDuration)(STREAM_TIME* duration) PURE;
  STDMETHOD(Seek)(STREAM_TIME time) PURE;
  STDMETHOD(GetEndOfStreamEventHandle)(HANDLE* event) PURE;

 protected:
  // Protected and not virtual: delete through an interface pointer does not compile, so lifetime
  // stays with Release, and no destructor entry is added to the vtable.
  ~IMultiMediaStream() = default;
};

struct IAMMultiMediaStream : IMultiMediaStream {
  // Comes before the other calls, since the stream type chosen here settles the direction of the
  // streams added later.
  STDMETHOD(Initialize)(STREAM_TYPE type, DWORD flags, IGraphBuilder* graph) PURE;
  STDMETHOD(GetFilterGraph)(IGraphBuilder** graph) PURE;
  STDMETHOD(GetFilter)(IMediaStreamFilter** filter) PURE;
  // The purpose id selects sound or video, for example MSPID_PrimaryAudio. Add the stream before
  // OpenFile, so that the file's sound has somewhere to go.
  STDMETHOD(AddMediaStream)(IUnknown* streamObject, const MSPID* purpose, DWORD flags, IMediaStream** stream) PURE;
  STDMETHOD(OpenFile)(LPCWSTR file, DWORD flags) PURE;
  STDMETHOD(OpenMoniker)(IBindCtx* context, IMoniker* moniker, DWORD flags) PURE;
  STDMETHOD(Render)(DWORD flags) PURE;

 protected:
  ~IAMMultiMediaStream() = default;
};

struct IMediaStream : IUnknown {
  STDMETHOD(GetMultiMediaStream)(IMultiMediaStream** owner) PURE;
  STDMETHOD(GetInformation)(MSPID* purpose, STREAM_TYPE* type) PURE;
  STDMETHOD(SetSameFormat)(IMediaStream* other, DWORD flags) PURE;
  STDMETHOD(AllocateSample)(DWORD flags, IStreamSample** sample) PURE;
  STDMETHOD(CreateSharedSample)(IStreamSample* existing, DWORD flags, IStreamSample** sample) PURE;
  STDMETHOD(SendEndOfStream)(DWORD flags) PURE;

 protected:
  ~IMediaStream() = default;
};

struct IStreamSample : IUnknown {
  STDMETHOD(GetMediaStream)(IMediaStream** stream) PURE;
  // The start and end times place the sample's data within the stream, in STREAM_TIME units.
  STDMETHOD(GetSampleTimes)(STREAM_TIME* start, STREAM_TIME* end, STREAM_TIME* current) PURE;
  STDMETHOD(SetSampleTimes)(const STREAM_TIME* start, const STREAM_TIME* end) PURE;
  // Synchronous only (no event, no APC): fills the sample's data now.
  STDMETHOD(Update)(DWORD flags, HANDLE event, PAPCFUNC apc, DWORD_PTR apcData) PURE;
  STDMETHOD(CompletionStatus)(DWORD flags, DWORD milliseconds) PURE;

 protected:
  ~IStreamSample() = default;
};

struct IMemoryData : IUnknown {
  STDMETHOD(SetBuffer)(DWORD size, BYTE* data, DWORD flags) PURE;
  // Length is the buffer's capacity and actual the bytes that hold data. At the end of a file
  // actual can be the smaller one, so consume that many.
  STDMETHOD(GetInfo)(DWORD* length, BYTE** data, DWORD* actual) PURE;
  STDMETHOD(SetActual)(DWORD actual) PURE;

 protected:
  ~IMemoryData() = default;
};

struct IAudioData : IMemoryData {
  STDMETHOD(GetFormat)(WAVEFORMATEX* format) PURE;
  // The format describes the bytes in the buffer, so set it before a sample is made from this
  // object.
  STDMETHOD(SetFormat)(const WAVEFORMATEX* format) PURE;

 protected:
  ~IAudioData() = default;
};

struct IAudioStreamSample : IStreamSample {
  STDMETHOD(GetAudioData)(IAudioData** data) PURE;

 protected:
  ~IAudioStreamSample() = default;
};

struct IAudioMediaStream : IMediaStream {
  STDMETHOD(GetFormat)(WAVEFORMATEX* format) PURE;
  STDMETHOD(SetFormat)(const WAVEFORMATEX* format) PURE;
  // Ties the data object to this stream; the new sample's Update then writes to that object's
  // buffer.
  STDMETHOD(CreateSample)(IAudioData* data, DWORD flags, IAudioStreamSample** sample) PURE;

 protected:
  ~IAudioMediaStream() = default;
};

namespace sonvera::dshow {
// Registers the multimedia stream and the audio data object as classes the
// layer serves (RegisterFilterGraph calls it too).
void RegisterMultiMediaStreams();
}  // namespace sonvera::dshow
