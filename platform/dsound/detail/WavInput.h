#pragma once
// The file input's WAV reading: the PCM of a WAV file held in memory,
// converted to the capture format. Outside input: every chunk is checked
// against the end of the file before it is used.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/dsound/AudioDevice.h"

namespace sonvera::audio::detail {

// The longest loop taken from a file (ten minutes of CD-quality stereo);
// a longer data chunk is cut.
constexpr uint64_t kMaxInputFileBytes = 106u * 1024 * 1024;

// See ReadWavAs in AudioDevice.h; `file` holds `fileBytes` bytes of a file.
bool WavToPcm(const uint8_t* file, size_t fileBytes, const OutputFormat& format, std::vector<uint8_t>* pcm);

}  // namespace sonvera::audio::detail
