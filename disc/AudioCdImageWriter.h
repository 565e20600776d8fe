#pragma once
// Writes the audio CD of a disc layout into the image recorder "on the
// fly": the renderer (the player) delivers the disc's audio from its start,
// every index of the layout becomes a track (its pause the pre-gap), and
// the CD-TEXT packs go with it. The result is an image in a folder, never a
// burnt disc.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CdDataList;

// The bytes the writer hands the recorder at a time (64 CD sectors): the
// image recorder's write buffer.
constexpr std::size_t kImageRecorderBufferBytes = 64 * 2352;

// Fills `buffer` with up to `bytes` bytes of the disc's audio (16-bit
// little-endian stereo) and returns how many it gave; 0 at the end.
using AudioCdRenderer = std::function<std::size_t(std::uint8_t* buffer, std::size_t bytes)>;

// Told after each part of the disc's audio: the bytes rendered and the
// bytes the disc holds; false cancels (no image is left).
using AudioCdProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// The steps of a write as the recorder goes through them: the track whose
// audio begins (its number on the disc), and the disc's table of contents
// and CD-TEXT being written once the audio is (an image's cue sheet and
// pack file: what a disc holds in its lead-in).
struct AudioCdWriteSteps {
  std::function<void(int track)> track;
  std::function<void()> closing;
  // The recorder's own errors (the kit's messages).
  std::function<void(const std::string& error)> recorderError;
};

struct AudioCdImageTexts {
  std::string discTitle;
  std::string discPerformer;
  std::vector<std::string> trackPerformers;  // by track, from the first
};

// False with the reason in `error` when the layout has no track or more
// than 99 (before anything is rendered or written), the renderer delivers
// less audio than the layout holds, or the image cannot
// be written; no image is left then. `packs` is a pack output of
// cdtext::BuildCdTextPacks (null: no CD-TEXT packs). A simulation renders
// the whole disc as a write would and writes no file at all.
bool WriteAudioCdImage(const CdDataList& disc, const AudioCdRenderer& render, const AudioCdImageTexts& texts,
                       const std::uint8_t* packs, const std::wstring& folder, const std::wstring& name,
                       std::string& error, bool simulate = false, const AudioCdProgress& progress = {},
                       const AudioCdWriteSteps* steps = nullptr);

// The error text of a write the progress cancelled.
extern const char kAudioCdWriteCancelled[];
