#pragma once
// The MPEG-4 audio file writer of the AAC encoder: one file with one AAC
// track. The samples go into the file as they arrive (behind the file-type
// box, in one media-data box); closing writes the movie box after them.
// All three return 0 on success and 1 on failure.

#include <cstdint>

struct Mp4WriterContext;

// Creates the file (empty until the first sample) and the context in
// `slot`. `config`/`configBits` is the AudioSpecificConfig (at most 127
// bytes); `sampleDuration` the ticks of `timeScale` one access unit lasts.
// When the file cannot be created the slot stays empty. Any later failure
// leaves the context in the slot for CloseMp4File to release.
int CreateMp4File(Mp4WriterContext** slot, const wchar_t* path, uint32_t timeScale, uint32_t avgBitRate,
                  uint32_t maxBitRate, uint32_t sampleDuration, uint32_t bufferSizeBits, uint8_t audioProfileLevel,
                  const uint8_t* config, uint32_t configBits);
// Adds one access unit.
int WriteMp4Sample(Mp4WriterContext* context, const uint8_t* bytes, uint32_t length);
// Writes the movie and frees the context; the slot is empty afterwards. An
// empty slot gives 0. Without any sample no movie is written (1, the file
// stays empty).
int CloseMp4File(Mp4WriterContext** slot);
