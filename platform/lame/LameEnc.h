#pragma once
// The "lame_enc.dll" encoder interface (the be* calls) over libmp3lame.
// The layer registers it as a built-in module, so LoadLibraryW +
// GetProcAddress find these functions by name; programs of the layer may
// also call them directly.
//
// Records keep the byte layout 32-bit Windows programs write (packed to one
// byte). A configuration is read only as far as its own size field says.

#include "platform/win32/base/Types.h"

#define BE_CONFIG_MP3 0
#define BE_CONFIG_LAME 256
#define BE_CONFIG_AAC 2

typedef DWORD BE_ERR;
#define BE_ERR_SUCCESSFUL 0x00000000u
#define BE_ERR_INVALID_FORMAT 0x00000001u
#define BE_ERR_INVALID_FORMAT_PARAMETERS 0x00000002u
#define BE_ERR_NO_MORE_HANDLES 0x00000003u
#define BE_ERR_INVALID_HANDLE 0x00000004u
#define BE_ERR_BUFFER_TOO_SMALL 0x00000005u

#define BE_MAX_HOMEPAGE 128

#define BE_MP3_MODE_STEREO 0
#define BE_MP3_MODE_JSTEREO 1
#define BE_MP3_MODE_DUALCHANNEL 2
#define BE_MP3_MODE_MONO 3

#define MPEG1 1
#define MPEG2 0

#define CURRENT_STRUCT_VERSION 1
#define CURRENT_STRUCT_SIZE 331

// Stream handles are small numbers handed out by beInitStream; 0 is none.
typedef DWORD HBE_STREAM;
typedef HBE_STREAM* PHBE_STREAM;

typedef enum {
  VBR_METHOD_NONE = -1,
  VBR_METHOD_DEFAULT = 0,
  VBR_METHOD_OLD = 1,
  VBR_METHOD_NEW = 2,
  VBR_METHOD_MTRH = 3,
  VBR_METHOD_ABR = 4
} VBRMETHOD;

typedef enum {
  LQP_NOPRESET = -1,
  LQP_NORMAL_QUALITY = 0,
  LQP_LOW_QUALITY = 1,
  LQP_HIGH_QUALITY = 2,
  LQP_VOICE_QUALITY = 3,
  LQP_R3MIX = 4,
  LQP_VERYHIGH_QUALITY = 5,
  LQP_STANDARD = 6,
  LQP_FAST_STANDARD = 7,
  LQP_EXTREME = 8,
  LQP_FAST_EXTREME = 9,
  LQP_INSANE = 10,
  LQP_ABR = 11,
  LQP_CBR = 12,
  LQP_MEDIUM = 13,
  LQP_FAST_MEDIUM = 14
} LAME_QUALITY_PRESET;

#pragma pack(push, 1)
struct BE_CONFIG {
  DWORD dwConfig;  // BE_CONFIG_MP3, BE_CONFIG_LAME or BE_CONFIG_AAC
  union {
    struct {
      DWORD dwSampleRate;  // 32000, 44100 or 48000
      BYTE byMode;
      WORD wBitrate;  // kbit/s
      BOOL bPrivate;
      BOOL bCRC;
      BOOL bCopyright;
      BOOL bOriginal;
    } mp3;
    struct {
      DWORD dwStructVersion;  // CURRENT_STRUCT_VERSION
      DWORD dwStructSize;     // the size of the whole record, CURRENT_STRUCT_SIZE
      DWORD dwSampleRate;     // input rate
      DWORD dwReSampleRate;   // output rate, 0 for the input rate
      LONG nMode;             // BE_MP3_MODE_*
      DWORD dwBitrate;        // kbit/s; the minimum in VBR
      DWORD dwMaxBitrate;     // kbit/s, VBR
      LONG nPreset;           // LAME_QUALITY_PRESET
      DWORD dwMpegVersion;
      DWORD dwPsyModel;
      DWORD dwEmphasis;
      BOOL bPrivate;
      BOOL bCRC;
      BOOL bCopyright;
      BOOL bOriginal;
      BOOL bWriteVBRHeader;
      BOOL bEnableVBR;
      INT nVBRQuality;   // 0 best .. 9
      DWORD dwVbrAbr_bps;  // ABR target, kbit/s (values above 320 are bit/s)
      INT nVbrMethod;    // VBRMETHOD
      BOOL bNoRes;
      BOOL bStrictIso;
      WORD nQuality;  // low byte the quality 0..9, high byte its complement when set
      BYTE btReserved[255 - 4 * sizeof(DWORD) - sizeof(WORD)];
    } LHV1;
    struct {
      DWORD dwSampleRate;
      BYTE byMode;
      WORD wBitrate;
      BYTE byEncodingMethod;
    } aac;
  } format;
};

struct BE_VERSION {
  BYTE byDLLMajorVersion;
  BYTE byDLLMinorVersion;
  BYTE byMajorVersion;  // of the encoder engine
  BYTE byMinorVersion;
  BYTE byDay;
  BYTE byMonth;
  WORD wYear;
  CHAR zHomepage[BE_MAX_HOMEPAGE + 1];
  BYTE byAlphaLevel;
  BYTE byBetaLevel;
  BYTE byMMXEnabled;
  BYTE btReserved[125];
};
#pragma pack(pop)

static_assert(sizeof(BE_CONFIG) == CURRENT_STRUCT_SIZE, "BE_CONFIG keeps its 32-bit layout");
static_assert(sizeof(BE_VERSION) == 265, "BE_VERSION keeps its 32-bit layout");

typedef BE_CONFIG* PBE_CONFIG;
typedef BE_VERSION* PBE_VERSION;

// The sizes the configuration variants occupy (kind field included): a
// LAME record must announce at least the fields up to nQuality.
#define BE_CONFIG_MP3_SIZE 27u
#define BE_CONFIG_AAC_SIZE 12u
#define BE_CONFIG_LAME_MIN_SIZE 94u

extern "C" {
// *samples is the number of 16-bit values (frames × channels) one chunk
// should hold; *bufferSize the output room every chunk call needs. A chunk
// may hold up to twice that many values.
BE_ERR beInitStream(PBE_CONFIG config, DWORD* samples, DWORD* bufferSize, PHBE_STREAM stream);
// `samples` interleaved 16-bit values (a whole number of frames).
BE_ERR beEncodeChunk(HBE_STREAM stream, DWORD samples, SHORT* pcm, BYTE* output, DWORD* outputBytes);
// `samples` frames of non-interleaved floats on the 16-bit scale (right
// ignored for mono).
BE_ERR beEncodeChunkFloatS16NI(HBE_STREAM stream, DWORD samples, FLOAT* left, FLOAT* right, BYTE* output,
                               DWORD* outputBytes);
BE_ERR beDeinitStream(HBE_STREAM stream, BYTE* output, DWORD* outputBytes);
BE_ERR beCloseStream(HBE_STREAM stream);
VOID beVersion(PBE_VERSION version);
// Rewrites the first frame of a closed file with the VBR (Xing/Info) header
// of the stream most recently closed that asked for one. The name is in the
// ANSI code page.
BE_ERR beWriteVBRHeader(LPCSTR fileName);
// The same for a stream not yet closed.
BE_ERR beWriteInfoTag(HBE_STREAM stream, LPCSTR fileName);
}
