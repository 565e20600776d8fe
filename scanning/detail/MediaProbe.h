#pragma once
// The examination's readers of video and MPEG containers: each reads the
// container's own headers and counts (a few blocks at the start and the
// end of the file) and decodes nothing.
//
// - ProbeMpegStream: MPEG-1/2 program streams (the first and last time
//   stamps of every elementary stream), transport streams (188-byte
//   packets, or 192 with a time stamp in front of each), MPEG video
//   elementary streams (the group-of-pictures time codes) and MPEG audio
//   (".mp2", ".mpa": the frame headers with a Xing/VBRI count).
// - ReadAviHeader: the RIFF AVI header list (main header, stream headers
//   and formats, the OpenDML frame count).
// - ReadQuickTimeInfo: the movie atom of a QuickTime/MP4 file (movie and
//   media headers, track headers, sample tables).

#include "platform/win32/base/Types.h"

namespace scanning {

// What a probe found; zero where it found nothing.
struct SMediaProbe {
  LONGLONG length = -1;      // 100-ns units; -1 unknown
  double bitrate = 0.0;      // bits per second
  bool variableBitrate = false;
  DWORD sampleRate = 0;      // of the first sound stream
  DWORD channels = 0;
  DWORD width = 0;           // of the first video stream
  DWORD height = 0;
  double frameRate = 0.0;
  ULONGLONG frames = 0;
  bool hasVideo = false;
  bool hasSound = false;     // a sound stream with a usable format
};

enum EProbeResult : int { eProbeOk = 0, eProbeCannotOpen = 1, eProbeNotMpeg = 2 };

// 0 when the file is an MPEG stream (its length may still be unknown: -1),
// 1 when it cannot be read, 2 when it is no MPEG stream.
int ProbeMpegStream(const wchar_t* path, SMediaProbe& out);

// True when the file is a RIFF AVI with a main header: frames, frame rate,
// picture size and the sound stream (hasSound false: no usable one).
bool ReadAviHeader(const wchar_t* path, SMediaProbe& out);

// True when the file holds a movie atom with a time scale: the length of
// its first video track (else of the movie), the video track's picture
// size, sample count and rate, the first sound track's rate and channels.
bool ReadQuickTimeInfo(const wchar_t* path, SMediaProbe& out);

// The video source reader's findings (the DirectShow file source given the
// file): true when the file has a video stream that decodes, with its
// picture size, frame rate and frame count.
bool ReadVideoSourceInfo(const wchar_t* path, SMediaProbe& out);

}  // namespace scanning
