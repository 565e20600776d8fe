#pragma once
// The file source that the graph's AddSourceFilter puts in: a filter of the
// graph like the program's own, whose output pin "Video" delivers the file's
// first video stream decoded (FFmpeg) as bottom-up RGB24 samples and whose
// pin "Audio" delivers its first sound stream as 16-bit PCM, each to the pin
// it is connected to, from a streaming thread of its own while the graph
// pauses or runs. It seeks (IMediaSeeking, media time and, with pictures,
// frames) and names its file (IFileSourceFilter). There are no decoder
// filters to put between: the decoding is inside.

#include <string>

#include "platform/dshow/DShow.h"

// {5C1E8A30-6F0B-4C7E-9A51-0D3B7E2F4A61}
SONVERA_GUID(CLSID_SonveraFileSource, 0x5C1E8A30, 0x6F0B, 0x4C7E, 0x9A, 0x51, 0x0D, 0x3B, 0x7E, 0x2F, 0x4A, 0x61);

namespace sonvera::dshow {

// A source for the file at `hostPath` (Windows name `path`); its result is
// VFW_E_UNKNOWN_FILE_TYPE for a file that is no media,
// VFW_E_UNSUPPORTED_STREAM for one with neither a video nor a sound stream
// that decodes.
HRESULT CreateFileSource(const std::string& hostPath, const std::wstring& path, IBaseFilter** out);
// A source without a file and without pins, as CoCreateInstance
// (CLSID_SonveraFileSource) makes it: IFileSourceFilter::Load gives it its
// file (once; the results above, E_UNEXPECTED for a second file).
HRESULT CreateEmptyFileSource(IBaseFilter** out);

}  // namespace sonvera::dshow
