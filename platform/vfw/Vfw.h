#pragma once
// Video for Windows: the AVI file library (files, streams, frame readers,
// editable streams) over FFmpeg, loaded at run time, and DrawDib over the
// drawing layer.
//
// Files are read only. A file is an AVI file (RIFF form "AVI ") or a wave
// file (RIFF form "WAVE"), as the system's own file handlers take them;
// anything else is AVIERR_BADFORMAT. Frames come out as packed DIBs: a
// 40-byte BITMAPINFOHEADER with the bottom-up pixel rows right behind it.

#include "platform/com/Unknown.h"
#include "platform/win32/base/Types.h"
#include "platform/win32/gdi/GdiTypes.h"
#include "platform/winmm/Mmio.h"
#include "platform/winmm/WaveFormat.h"

// ---- result codes -------------------------------------------------------

#define MAKE_AVIERR(error) static_cast<HRESULT>(0x80044000u + (error))
#define AVIERR_OK 0
#define AVIERR_UNSUPPORTED MAKE_AVIERR(101)
#define AVIERR_BADFORMAT MAKE_AVIERR(102)
#define AVIERR_MEMORY MAKE_AVIERR(103)
#define AVIERR_INTERNAL MAKE_AVIERR(104)
#define AVIERR_BADFLAGS MAKE_AVIERR(105)
#define AVIERR_BADPARAM MAKE_AVIERR(106)
#define AVIERR_BADSIZE MAKE_AVIERR(107)
#define AVIERR_BADHANDLE MAKE_AVIERR(108)
#define AVIERR_FILEREAD MAKE_AVIERR(109)
#define AVIERR_FILEWRITE MAKE_AVIERR(110)
#define AVIERR_FILEOPEN MAKE_AVIERR(111)
#define AVIERR_COMPRESSOR MAKE_AVIERR(112)
#define AVIERR_NOCOMPRESSOR MAKE_AVIERR(113)
#define AVIERR_READONLY MAKE_AVIERR(114)
#define AVIERR_NODATA MAKE_AVIERR(115)
#define AVIERR_BUFFERTOOSMALL MAKE_AVIERR(116)
#define AVIERR_CANTCOMPRESS MAKE_AVIERR(117)
#define AVIERR_USERABORT MAKE_AVIERR(198)
#define AVIERR_ERROR MAKE_AVIERR(199)

// ---- open modes (OpenFile's flags) -------------------------------------

#ifndef OF_READ
#define OF_READ 0x00000000u
#define OF_WRITE 0x00000001u
#define OF_READWRITE 0x00000002u
#define OF_SHARE_COMPAT 0x00000000u
#define OF_SHARE_EXCLUSIVE 0x00000010u
#define OF_SHARE_DENY_WRITE 0x00000020u
#define OF_SHARE_DENY_READ 0x00000030u
#define OF_SHARE_DENY_NONE 0x00000040u
#define OF_CREATE 0x00001000u
#endif

// ---- stream types -------------------------------------------------------

#define streamtypeVIDEO mmioFOURCC('v', 'i', 'd', 's')
#define streamtypeAUDIO mmioFOURCC('a', 'u', 'd', 's')
#define streamtypeMIDI mmioFOURCC('m', 'i', 'd', 's')
#define streamtypeTEXT mmioFOURCC('t', 'x', 't', 's')

#define AVISTREAMREAD_CONVENIENT (-1L)

// AVIFILEINFOW.dwFlags / dwCaps, AVISTREAMINFOW.dwFlags / dwCaps
#define AVIFILEINFO_HASINDEX 0x00000010u
#define AVIFILEINFO_ISINTERLEAVED 0x00000100u
#define AVIFILECAPS_CANREAD 0x00000001u
#define AVIFILECAPS_CANWRITE 0x00000002u
#define AVIFILECAPS_ALLKEYFRAMES 0x00000010u
#define AVIFILECAPS_NOCOMPRESSION 0x00000020u
#define AVISTREAMINFO_DISABLED 0x00000001u
#define AVISTREAMINFO_FORMATCHANGES 0x00010000u

// AVIStreamFindSample flags
#define FIND_DIR 0x0000000Fu
#define FIND_NEXT 0x00000001u
#define FIND_PREV 0x00000004u
#define FIND_FROM_START 0x00000008u
#define FIND_TYPE 0x000000F0u
#define FIND_KEY 0x00000010u
#define FIND_ANY 0x00000020u
#define FIND_FORMAT 0x00000040u
#define FIND_RET 0x0000F000u
#define FIND_POS 0x00000000u
#define FIND_LENGTH 0x00001000u

// The "wanted format" of AVIStreamGetFrameOpen that asks for the display's
// best format.
#define AVIGETFRAMEF_BESTDISPLAYFMT 1

// ---- records ------------------------------------------------------------

typedef struct _AVISTREAMINFOW {
  DWORD fccType;
  DWORD fccHandler;
  DWORD dwFlags;
  DWORD dwCaps;
  WORD wPriority;
  WORD wLanguage;
  DWORD dwScale;
  DWORD dwRate;  // dwRate / dwScale: samples per second
  DWORD dwStart;
  DWORD dwLength;  // in samples (frames for video)
  DWORD dwInitialFrames;
  DWORD dwSuggestedBufferSize;
  DWORD dwQuality;
  DWORD dwSampleSize;  // 0: samples of varying size (one chunk each)
  RECT rcFrame;
  DWORD dwEditCount;
  DWORD dwFormatChangeCount;
  WCHAR szName[64];
} AVISTREAMINFOW, *LPAVISTREAMINFOW;

typedef struct _AVIFILEINFOW {
  DWORD dwMaxBytesPerSec;
  DWORD dwFlags;
  DWORD dwCaps;
  DWORD dwStreams;
  DWORD dwSuggestedBufferSize;
  DWORD dwWidth;
  DWORD dwHeight;
  DWORD dwScale;
  DWORD dwRate;
  DWORD dwLength;
  DWORD dwEditCount;
  WCHAR szFileType[64];
} AVIFILEINFOW, *LPAVIFILEINFOW;

// ---- interfaces -----------------------------------------------------------

SONVERA_GUID(IID_IAVIFile, 0x00020020, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
SONVERA_GUID(IID_IAVIStream, 0x00020021, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
SONVERA_GUID(IID_IAVIStreaming, 0x00020022, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
SONVERA_GUID(IID_IGetFrame, 0x00020023, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
SONVERA_GUID(IID_IAVIEditStream, 0x00020024, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);

struct IAVIStream : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Create(LPARAM lParam1, LPARAM lParam2) = 0;
  virtual HRESULT STDMETHODCALLTYPE Info(AVISTREAMINFOW* info, LONG size) = 0;
  virtual LONG STDMETHODCALLTYPE FindSample(LONG pos, LONG flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReadFormat(LONG pos, LPVOID format, LONG* formatSize) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFormat(LONG pos, LPVOID format, LONG formatSize) = 0;
  virtual HRESULT STDMETHODCALLTYPE Read(LONG start, LONG samples, LPVOID buffer, LONG bufferSize, LONG* bytes,
                                         LONG* samplesRead) = 0;
  virtual HRESULT STDMETHODCALLTYPE Write(LONG start, LONG samples, LPVOID buffer, LONG bufferSize, DWORD flags,
                                          LONG* samplesWritten, LONG* bytesWritten) = 0;
  virtual HRESULT STDMETHODCALLTYPE Delete(LONG start, LONG samples) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReadData(DWORD fcc, LPVOID data, LONG* size) = 0;
  virtual HRESULT STDMETHODCALLTYPE WriteData(DWORD fcc, LPVOID data, LONG size) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetInfo(AVISTREAMINFOW* info, LONG size) = 0;

 protected:
  ~IAVIStream() = default;
};
typedef IAVIStream* PAVISTREAM;

struct IAVIFile : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Info(AVIFILEINFOW* info, LONG size) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetStream(PAVISTREAM* stream, DWORD fccType, LONG param) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateStream(PAVISTREAM* stream, AVISTREAMINFOW* info) = 0;
  virtual HRESULT STDMETHODCALLTYPE WriteData(DWORD ckid, LPVOID data, LONG size) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReadData(DWORD ckid, LPVOID data, LONG* size) = 0;
  virtual HRESULT STDMETHODCALLTYPE EndRecord() = 0;
  virtual HRESULT STDMETHODCALLTYPE DeleteStream(DWORD fccType, LONG param) = 0;

 protected:
  ~IAVIFile() = default;
};
typedef IAVIFile* PAVIFILE;

struct IGetFrame : IUnknown {
  virtual LPVOID STDMETHODCALLTYPE GetFrame(LONG pos) = 0;
  virtual HRESULT STDMETHODCALLTYPE Begin(LONG start, LONG end, LONG rate) = 0;
  virtual HRESULT STDMETHODCALLTYPE End() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFormat(LPBITMAPINFOHEADER wanted, LPVOID buffer, int x, int y, int dx,
                                              int dy) = 0;

 protected:
  ~IGetFrame() = default;
};
typedef IGetFrame* PGETFRAME;

struct IAVIEditStream : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Cut(LONG* start, LONG* length, PAVISTREAM* result) = 0;
  virtual HRESULT STDMETHODCALLTYPE Copy(LONG* start, LONG* length, PAVISTREAM* result) = 0;
  virtual HRESULT STDMETHODCALLTYPE Paste(LONG* pos, LONG* length, PAVISTREAM source, LONG start, LONG end) = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(PAVISTREAM* result) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetInfo(AVISTREAMINFOW* info, LONG size) = 0;

 protected:
  ~IAVIEditStream() = default;
};
typedef IAVIEditStream* PAVIEDITSTREAM;

// ---- the file library -------------------------------------------------------

// Counted: every AVIFileInit needs its AVIFileExit. The calls below work
// without them as well (FFmpeg is loaded on first use).
void AVIFileInit();
void AVIFileExit();

// Opens a file for reading. `mode` with OF_WRITE, OF_READWRITE or OF_CREATE
// is AVIERR_READONLY (nothing here writes AVI files); `handler` must be
// null. AVIERR_FILEOPEN for a file that is not there or cannot be opened,
// AVIERR_BADFORMAT for one that is no AVI or wave file or is damaged,
// AVIERR_FILEREAD when reading it fails, REGDB_E_CLASSNOTREG when FFmpeg is
// not available.
HRESULT AVIFileOpenW(PAVIFILE* file, LPCWSTR path, UINT mode, const CLSID* handler);
ULONG AVIFileAddRef(PAVIFILE file);
ULONG AVIFileRelease(PAVIFILE file);
HRESULT AVIFileInfoW(PAVIFILE file, LPAVIFILEINFOW info, LONG size);
// The `param`-th stream of type `fccType` (0: of any type); AVIERR_NODATA
// when there is none.
HRESULT AVIFileGetStream(PAVIFILE file, PAVISTREAM* stream, DWORD fccType, LONG param);

ULONG AVIStreamAddRef(PAVISTREAM stream);
ULONG AVIStreamRelease(PAVISTREAM stream);
HRESULT AVIStreamInfoW(PAVISTREAM stream, LPAVISTREAMINFOW info, LONG size);
LONG AVIStreamStart(PAVISTREAM stream);   // -1 on error
LONG AVIStreamLength(PAVISTREAM stream);  // -1 on error
LONG AVIStreamEnd(PAVISTREAM stream);
LONG AVIStreamFindSample(PAVISTREAM stream, LONG pos, LONG flags);
LONG AVIStreamSampleToTime(PAVISTREAM stream, LONG sample);  // milliseconds, -1 on error
LONG AVIStreamTimeToSample(PAVISTREAM stream, LONG ms);
// The stream's format at `pos`: a BITMAPINFOHEADER (with any colour table
// or codec data behind it) for video, a WAVEFORMATEX (cbSize extra bytes
// behind it) for sound. With a null `format` only the size is given.
// AVIERR_BUFFERTOOSMALL leaves the buffer alone.
HRESULT AVIStreamReadFormat(PAVISTREAM stream, LONG pos, LPVOID format, LONG* formatSize);
HRESULT AVIStreamFormatSize(PAVISTREAM stream, LONG pos, LONG* formatSize);
// The stored data of `samples` samples from `start` (AVISTREAMREAD_CONVENIENT:
// as many as one read gives); only whole samples that fit `bufferSize` are
// copied. A null buffer asks for the sizes only. AVIERR_BUFFERTOOSMALL when
// not even one sample fits; reading at or past the end gives 0 samples.
HRESULT AVIStreamRead(PAVISTREAM stream, LONG start, LONG samples, LPVOID buffer, LONG bufferSize, LONG* bytes,
                      LONG* samplesRead);

// A frame reader for a video stream. `wanted` null or
// AVIGETFRAMEF_BESTDISPLAYFMT: 24-bit frames; otherwise an uncompressed
// (BI_RGB) 24- or 32-bit format, any size (the picture is scaled to it, a
// negative height making top-down rows). Null when the stream is not
// video, has no decoder or the format is not one of those.
PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM stream, LPBITMAPINFOHEADER wanted);
// The packed DIB of frame `pos`, owned by the reader and valid until its
// next call; null outside the stream or when the frame does not decode.
LPVOID AVIStreamGetFrame(PGETFRAME frames, LONG pos);
HRESULT AVIStreamGetFrameClose(PGETFRAME frames);

// An editable copy of a stream: the same samples, read through the
// source; Cut/Copy/Paste over the sample list (whole samples, one source
// format). The source can be released afterwards.
HRESULT CreateEditableStream(PAVISTREAM* editable, PAVISTREAM source);
HRESULT EditStreamCut(PAVISTREAM stream, LONG* start, LONG* length, PAVISTREAM* result);
HRESULT EditStreamCopy(PAVISTREAM stream, LONG* start, LONG* length, PAVISTREAM* result);
HRESULT EditStreamPaste(PAVISTREAM stream, LONG* pos, LONG* length, PAVISTREAM source, LONG start, LONG length2);
HRESULT EditStreamClone(PAVISTREAM stream, PAVISTREAM* result);

// ---- DrawDib ------------------------------------------------------------

SONVERA_DECLARE_HANDLE(HDRAWDIB);

#define DDF_UPDATE 0x0002u
#define DDF_SAME_HDC 0x0004u
#define DDF_SAME_DRAW 0x0008u
#define DDF_DONTDRAW 0x0010u
#define DDF_ANIMATE 0x0020u
#define DDF_BUFFER 0x0040u
#define DDF_JUSTDRAWIT 0x0080u
#define DDF_FULLSCREEN 0x0100u
#define DDF_BACKGROUNDPAL 0x0200u
#define DDF_NOTKEYFRAME 0x0400u
#define DDF_HURRYUP 0x0800u
#define DDF_HALFTONE 0x1000u

HDRAWDIB DrawDibOpen();
// FALSE for a handle DrawDibOpen did not give (or one closed already).
BOOL DrawDibClose(HDRAWDIB hdd);
// Draws an uncompressed DIB (bits null: they follow the header and its
// colour table) from the source rectangle into the destination rectangle
// of `dc`, stretching as needed. A width or height of -1 for the
// destination takes the source's; -1 for the source takes the picture's.
// FALSE for a compressed picture, a bad handle or a failed draw.
BOOL DrawDibDraw(HDRAWDIB hdd, HDC dc, int xDst, int yDst, int dxDst, int dyDst, LPBITMAPINFOHEADER header,
                 LPVOID bits, int xSrc, int ySrc, int dxSrc, int dySrc, UINT flags);
BOOL DrawDibBegin(HDRAWDIB hdd, HDC dc, int dxDst, int dyDst, LPBITMAPINFOHEADER header, int dxSrc, int dySrc,
                  UINT flags);
BOOL DrawDibEnd(HDRAWDIB hdd);

// ---- the open dialog for video files --------------------------------------
// The common file open dialog, taking the same record and giving the same
// results. The preview pane of the first frame is not drawn here: the
// dialog shows the file list alone.
#include "platform/win32/commdlg/CommDlg.h"
BOOL GetOpenFileNamePreviewW(LPOPENFILENAMEW ofn);
