#pragma once
// The image recorder that stands in for a CD writer: an audio session is
// written as a disc image in a folder instead of onto a disc, the audio as
// a raw BINARY file (16-bit little-endian stereo, whole 2352-byte sectors),
// a cue sheet with one TRACK per track (INDEX 00 for a pre-gap, INDEX 01
// where the track begins, TITLE and PERFORMER lines for CD-TEXT) and, when
// packs are given, the CD-TEXT packs as a pack file ".cdt" beside it.
// Nothing is ever reported as burnt onto a disc: the result is the image.
// The cue sheet is written last, so an image without its sheet is an
// unfinished one; Abort removes what was written.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace sonvera::outside {

struct CdImageTrack {
  // Where the track's pre-gap (INDEX 00) and the track itself (INDEX 01)
  // begin, in CD frames from the start of the audio.
  std::uint32_t pregapFrame = 0;
  std::uint32_t startFrame = 0;
  std::string title;      // single-byte texts as they go onto the disc
  std::string performer;
};

class CCdImageRecorder {
 public:
  CCdImageRecorder() = default;
  CCdImageRecorder(const CCdImageRecorder&) = delete;
  CCdImageRecorder& operator=(const CCdImageRecorder&) = delete;
  ~CCdImageRecorder();

  // Starts an image "<name>.bin"/".cue"/".cdt" in the folder (Windows
  // paths of the file layer; the folder is made when missing). False, with
  // the reason in LastError, when the files cannot be made.
  bool Open(const std::wstring& folder, const std::wstring& name);
  // Appends audio bytes (a multiple of 4).
  bool WriteAudio(const void* data, std::size_t bytes);
  // Pads the audio to a whole sector, writes the pack file (when packs are
  // given: whole 18-byte packs) and then the cue sheet. False when the
  // tracks do not fit the audio (no track, starts out of order or beyond
  // the end) or a file cannot be written; the image is removed then.
  bool Finish(const std::vector<CdImageTrack>& tracks, const std::string& discTitle,
              const std::string& discPerformer, const std::uint8_t* packs, std::size_t packBytes);
  // Removes the files of an unfinished image (a finished one stays).
  void Abort();

  bool IsOpen() const { return m_bin != nullptr; }
  std::uint64_t AudioBytes() const { return m_bytes; }
  const std::string& LastError() const { return m_error; }
  // The host paths of the image's files.
  const std::string& BinPath() const { return m_binPath; }
  const std::string& CuePath() const { return m_cuePath; }
  const std::string& PackPath() const { return m_packPath; }

 private:
  bool Fail(const std::string& why);

  std::FILE* m_bin = nullptr;
  bool m_finished = false;
  std::uint64_t m_bytes = 0;
  std::string m_binPath, m_cuePath, m_packPath, m_baseName;
  std::string m_error;
};

}  // namespace sonvera::outside
