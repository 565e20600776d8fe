/*
 * Runs IsValidWaveFormat over a table of format headers and buffer sizes. Every case starts from
 * the same valid PCM header, and the changed ones alter just the fields their rule needs, so a
 * failure points at one check. Each header is cut or zero-extended to the stated size before the
 * call.
 */
#include "platform/winmm/WaveFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using sonvera::winmm::IsValidWaveFormat;

namespace {
// 44100 frames of 4 bytes (2 channels of 16 bits) give the 176400 bytes per second.
WAVEFORMATEX Pcm16() { return WAVEFORMATEX{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0}; }
}  // namespace

TEST(WaveFormat, Checks) {
  struct Case {
    const char* what;
    WAVEFORMATEX f;
    size_t available;
    bool valid;
  };
  auto with = [](auto change) {
    WAVEFORMATEX f = Pcm16();
    change(f);
    return f;
  };
  // The two cbSize 12 cases sit on either side of the limit: one byte short is refused, the exact
  // fit passes. The extensible case has all 10 announced bytes present, so its refusal has to come
  // from the extension being too small for that tag.
  const Case cases[] = {
      {"PCM", Pcm16(), sizeof(WAVEFORMATEX), true},
      {"PCMWAVEFORMAT size", Pcm16(), sizeof(PCMWAVEFORMAT), true},
      {"shorter than PCMWAVEFORMAT", Pcm16(), sizeof(WAVEFORMAT), false},
      {"PCM ignores cbSize", with([](WAVEFORMATEX& f) { f.cbSize = 500; }), sizeof(WAVEFORMATEX), true},
      {"block align 0", with([](WAVEFORMATEX& f) { f.nBlockAlign = 0; }), sizeof(WAVEFORMATEX), false},
      {"block align not one frame", with([](WAVEFORMATEX& f) { f.nBlockAlign = 2; }), sizeof(WAVEFORMATEX), false},
      {"no channels", with([](WAVEFORMATEX& f) { f.nChannels = 0; }), sizeof(WAVEFORMATEX), false},
      {"rate 0", with([](WAVEFORMATEX& f) { f.nSamplesPerSec = 0; }), sizeof(WAVEFORMATEX), false},
      {"12 bit", with([](WAVEFORMATEX& f) { f.wBitsPerSample = 12; }), sizeof(WAVEFORMATEX), false},
      {"other tag, cbSize past the end",
       with([](WAVEFORMATEX& f) { f.wFormatTag = 0x55, f.nBlockAlign = 1, f.cbSize = 12; }), sizeof(WAVEFORMATEX) + 11,
       false},
      {"other tag, cbSize inside",
       with([](WAVEFORMATEX& f) { f.wFormatTag = 0x55, f.nBlockAlign = 1, f.cbSize = 12; }), sizeof(WAVEFORMATEX) + 12,
       true},
      {"other tag in 16 bytes", with([](WAVEFORMATEX& f) { f.wFormatTag = 0x55; }), sizeof(PCMWAVEFORMAT), false},
      {"extensible too short", with([](WAVEFORMATEX& f) { f.wFormatTag = WAVE_FORMAT_EXTENSIBLE, f.cbSize = 10; }),
       sizeof(WAVEFORMATEX) + 10, false},
  };
  for (const Case& c : cases) {
    // Copied into a buffer of exactly the available size, so a read past it
    // shows under AddressSanitizer.
    std::vector<unsigned char> bytes(c.available, 0);
    std::memcpy(bytes.data(), &c.f, std::min(c.available, sizeof c.f));
    EXPECT_EQ(IsValidWaveFormat(reinterpret_cast<const WAVEFORMATEX*>(bytes.data()), bytes.size()), c.valid)
        << c.what;
  }
  EXPECT_FALSE(IsValidWaveFormat(nullptr, 100));
}
