#pragma once
// What a video or MPEG file holds, learned without playing it:
// - ExamineMpeg / IsMpegStream: stream type, length, picture size and sound
//   bit rate of MPEG and related files, through FFmpeg's probing (the
//   properties are handed to OnMpegProps in the form of the MPEG examiner
//   the program was written against: 90-kHz ticks, kbit/s, the type codes
//   below);
// - ReadXingHeader: the Xing VBR header inside an MPEG audio frame;
// - ReadAviVideoHeader: size, frame rate and frame count of the first video
//   stream of an AVI file, read chunk by chunk through the multimedia I/O
//   functions, every size checked against its parent chunk and the file;
// - IsImportableVideoFile: the program's own ".ovv" videos, and files the
//   video decoder opens.
//
// Paths are Windows paths of the program (mapped to the host by the file
// layer).

#include <cstddef>
#include <cstdint>

#include "platform/win32/base/Types.h"

class CFileInfo;

// The stream types of the MPEG properties.
enum EMpegStreamType : uint32_t {
  kMpegUnknown = 0,
  kMpegElementaryAudio = 1,
  kMpegElementaryVideo = 2,
  kMpegMultiplexed = 3,
  kMpegAvi = 4,
  kMpegTransport = 5,
  kMpegPva = 6,
  kMpegVob = 7,
  kMpegOgg = 8,
  kMpegMov = 9,
  kMpegRiffCdxa = 10,
};

// Flags of SMpegProps.
constexpr uint32_t kMpegDurationKnown = 1u << 6;
constexpr uint32_t kMpegPictureInfo = 1u << 7;
constexpr uint32_t kMpegAudioInfo = 1u << 8;

// The properties the examination reports.
struct SMpegProps {
  uint32_t streamType = kMpegUnknown;
  uint32_t flags = 0;
  int64_t duration = 0;  // 90-kHz ticks
  int width = 0;
  int height = 0;
  int audioKbps = 0;
};

// What an examination fills.
struct MpegExamineContext {
  CFileInfo* info = nullptr;  // or null: only the context is filled
  int width = 0;
  int height = 0;
  bool videoFound = false;
  bool audioFound = false;
  bool knownType = false;
};

// 0 on success; -1 when the examiner (FFmpeg) is not there; 1 when the file
// cannot be opened or probed. One examination runs at a time.
int ExamineMpeg(const wchar_t* path, MpegExamineContext* context);
// The examiner's entry: probes the file (FFmpeg in place of the MPEG
// examination library) and hands its properties to `callback` with
// `context`; the results as ExamineMpeg's. The caller holds the lock
// ExamineMpeg takes.
using MpegPropsCallback = int (*)(const SMpegProps& props, MpegExamineContext* context);
int GetMpegPropsW(const wchar_t* path, MpegPropsCallback callback, MpegExamineContext* context);
// The examiner's callback: fills the context and, when it has one, the
// record (length, bit rate, file type 19, 20 or 21; an unknown type length
// 0 and type 1). Returns 0.
int OnMpegProps(const SMpegProps& props, MpegExamineContext* context);
// ExamineMpeg with an empty context succeeds and the type is known.
bool IsMpegStream(const wchar_t* path);

// The length of `samples` at 44.1 kHz, stored as 100-ns units.
void SetStreamLengthSamples(CFileInfo& record, LONGLONG samples);

// The Xing header of an MPEG audio frame.
struct SXingInfo {
  int mpeg1 = 0;
  int sampleRate = 0;
  uint32_t flags = 0;
  uint32_t frames = 0;
  uint32_t bytes = 0;
  uint8_t* toc = nullptr;  // 100 bytes of room, or null: the table is not copied
  int vbrScale = -1;
};
// The big-endian value of four bytes.
uint32_t ReadBigEndian32(const uint8_t* bytes);
// 1 when the frame (its four header bytes and the data behind them, `size`
// bytes in all) carries a Xing header, else 0 with the flags 0. Nothing is
// read past `size`.
int ReadXingHeader(SXingInfo* info, const uint8_t* frame, size_t size);

// The first video stream of an AVI file.
struct SAviVideoInfo {
  int width = 0;
  int height = 0;
  float frameRate = 0.0f;
  DWORD frameCount = 0;
};
// 1 when a video stream was found, else 0 (not RIFF "AVI ", first chunk
// not LIST "hdrl", a chunk whose size reaches past its parent or the file,
// no video stream). `dvFlag` becomes 1 for an interleaved DV stream.
int ReadAviVideoHeader(const wchar_t* path, SAviVideoInfo* info, DWORD* dvFlag);

// ".ovv" files; other files when the video decoder opens them.
bool IsImportableVideoFile(const wchar_t* path);
