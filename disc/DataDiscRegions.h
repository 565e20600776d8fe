#pragma once
// A region of a recording on a data disc: the region's stretch of its
// recording rendered into a WAV file of its own in the burn data folder,
// which the disc then holds in the region's place.

#include <string>

class CFileInfo;

namespace datadisc {

// Renders the region `record` (its in and out markers over the recording
// its path lies in) as 44.1 kHz 16-bit stereo PCM into "<recording>.<title
// or region name>.wav" in `folder` (Windows path; a taken name gets " (2)"
// and on). The record becomes the file's: its path, WAV type, no region
// kind; its tags stay (the burn data folder goes when the disc is written). False with the reason in `error`
// (the record unchanged, no file left) when the recording cannot be read
// or the file cannot be written.
bool RenderRegionToFile(CFileInfo& record, const std::wstring& folder, std::wstring& error);

}  // namespace datadisc
