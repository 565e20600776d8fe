// A bounded fuzz run of the ACM's format checks and decoders: formats taken
// from the drivers' own lists with random bytes changed, in buffers of
// exactly the size they claim (so AddressSanitizer sees a read past them),
// go through the details, suggestion and stream-open checks; the formats
// that open a decoder then convert damaged MS ADPCM and MP3 data in exactly
// sized buffers, with random flags and destination sizes.
// Arguments: iterations, seed.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "platform/msacm/MsAcm.h"

namespace {

// Aborts instead of returning, so a broken rule ends the run at once. The iteration number
// together with the seed argument locates the failing case.
void Fail(const char* what, unsigned iteration) {
  std::fprintf(stderr, "iteration %u: %s\n", iteration, what);
  std::abort();
}

// Returns an empty vector when the index is refused, which main treats as a missing format. The
// 64-byte buffer is cut to the cbwfx the call leaves.
std::vector<BYTE> FormatAt(DWORD tag, DWORD index) {
  std::vector<BYTE> buffer(64);
  ACMFORMATDETAILSW fd{};
  fd.cbStruct = sizeof fd;
  fd.dwFormatTag = tag;
  fd.dwFormatIndex = index;
  fd.pwfx = reinterpret_cast<LPWAVEFORMATEX>(buffer.data());
  fd.cbwfx = DWORD(buffer.size());
  if (acmFormatDetailsW(nullptr, &fd, ACM_FORMATDETAILSF_INDEX) != MMSYSERR_NOERROR) return {};
  buffer.resize(fd.cbwfx);
  return buffer;
}

// A damaged channel count makes the arithmetic wrap: 40000 channels give 80000, stored in the WORD
// as 14464. The stream open then has to judge such a format.
WAVEFORMATEX Pcm16(const WAVEFORMATEX& f) {
  const WORD align = WORD(f.nChannels * 2);
  return {WAVE_FORMAT_PCM, f.nChannels, f.nSamplesPerSec, f.nSamplesPerSec * align, align, 16, 0};
}

// Encoded data to damage: a tone through the stream's own encoder.
std::vector<BYTE> Encode(std::vector<BYTE> format) {
  WAVEFORMATEX head{};
  std::memcpy(&head, format.data(), sizeof head);
  WAVEFORMATEX pcm = Pcm16(head);
  HACMSTREAM has = nullptr;
  if (acmStreamOpen(&has, nullptr, &pcm, reinterpret_cast<LPWAVEFORMATEX>(format.data()), nullptr, 0, 0,
                    ACM_STREAMOPENF_NONREALTIME) != MMSYSERR_NOERROR)
    return {};
  // A quarter of a second: 44100 Hz stereo gives 176400 / 4 = 44100 bytes. The size can be odd, so
  // the loop stops before a lone last byte, which stays zero.
  std::vector<BYTE> src(pcm.nAvgBytesPerSec / 4);
  for (size_t i = 0; i + 1 < src.size(); i += 2) {
    // A sawtooth from -10000 to 9999 that rises by 74 per sample, so it fits a short.
    const short v = short((i * 37) % 20000 - 10000);
    std::memcpy(&src[i], &v, 2);
  }
  DWORD room = 0;
  acmStreamSize(has, DWORD(src.size()), &room, ACM_STREAMSIZEF_SOURCE);
  std::vector<BYTE> dst(room);
  ACMSTREAMHEADER h{};
  h.cbStruct = sizeof h;
  h.pbSrc = src.data();
  h.cbSrcLength = DWORD(src.size());
  h.pbDst = dst.data();
  h.cbDstLength = room;
  acmStreamPrepareHeader(has, &h, 0);
  acmStreamConvert(has, &h, ACM_STREAMCONVERTF_START | ACM_STREAMCONVERTF_END);
  dst.resize(h.cbDstLengthUsed);
  acmStreamUnprepareHeader(has, &h, 0);
  acmStreamClose(has, 0);
  return dst;
}

// Needs at least 18 bytes in format, for the header copy. A refused open is a normal result here
// and returns quietly. The three rounds share one stream, so what a damaged round leaves behind
// meets the next one unless START is drawn.
void Decode(std::mt19937& rng, const std::vector<BYTE>& format, const std::vector<BYTE>& seed, unsigned it) {
  WAVEFORMATEX head{};
  std::memcpy(&head, format.data(), sizeof head);
  WAVEFORMATEX pcm = Pcm16(head);
  std::vector<BYTE> fmt(format);
  HACMSTREAM has = nullptr;
  if (acmStreamOpen(&has, nullptr, reinterpret_cast<LPWAVEFORMATEX>(fmt.data()), &pcm, nullptr, 0, 0,
                    ACM_STREAMOPENF_NONREALTIME) != MMSYSERR_NOERROR)
    return;
  for (int round = 0; round < 3; ++round) {
    const size_t size = seed.empty() ? 1 + rng() % 4096 : 1 + rng() % seed.size();
    std::vector<BYTE> src(size);
    // Each round starts 977 bytes further into the encoded data, so rounds 1 and 2 begin away from
    // the start of the stream. An empty seed means random bytes instead.
    for (size_t i = 0; i < size; ++i) src[i] = seed.empty() ? BYTE(rng()) : seed[(i + round * 977) % seed.size()];
    for (unsigned n = rng() % 40; n; --n) src[rng() % size] = BYTE(rng());
    DWORD room = 0;
    if (acmStreamSize(has, DWORD(size), &room, ACM_STREAMSIZEF_SOURCE) != MMSYSERR_NOERROR) room = 4096;
    // From one byte up to one more than the reported size, so the output often does not fit.
    room = 1 + rng() % (room + 1);
    std::vector<BYTE> dst(room);
    ACMSTREAMHEADER h{};
    h.cbStruct = sizeof h;
    h.pbSrc = src.data();
    h.cbSrcLength = DWORD(size);
    h.pbDst = dst.data();
    h.cbDstLength = room;
    if (acmStreamPrepareHeader(has, &h, 0) != MMSYSERR_NOERROR) Fail("prepare failed", it);
    const DWORD flags = rng() & (ACM_STREAMCONVERTF_START | ACM_STREAMCONVERTF_END | ACM_STREAMCONVERTF_BLOCKALIGN);
    // Damaged data may be refused, so an error is accepted. After a success the used lengths must
    // lie within those given.
    if (acmStreamConvert(has, &h, flags) == MMSYSERR_NOERROR) {
      if (h.cbDstLengthUsed > room) Fail("more output than room", it);
      if (h.cbSrcLengthUsed > size) Fail("more source used than given", it);
    }
    // Must come before src and dst are destroyed at the end of the round, since the header points
    // into them.
    if (acmStreamUnprepareHeader(has, &h, 0) != MMSYSERR_NOERROR) Fail("unprepare failed", it);
  }
  acmStreamClose(has, 0);
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned iterations = argc > 1 ? unsigned(std::strtoul(argv[1], nullptr, 10)) : 1000;
  const unsigned seed = argc > 2 ? unsigned(std::strtoul(argv[2], nullptr, 10)) : 1;
  std::mt19937 rng(seed);
  std::vector<std::vector<BYTE>> bases;
  for (DWORD i = 0; i < 8; ++i) bases.push_back(FormatAt(WAVE_FORMAT_ADPCM, i));
  for (DWORD i = 0; i < 168; i += 13) bases.push_back(FormatAt(WAVE_FORMAT_MPEGLAYER3, i));
  for (DWORD i = 0; i < 20; i += 3) bases.push_back(FormatAt(WAVE_FORMAT_PCM, i));
  std::vector<std::vector<BYTE>> encoded;
  for (const auto& b : bases) {
    if (b.empty()) Fail("a listed format is missing", 0);
    // Keeps encoded parallel to bases, so one index serves both; PCM gets an empty entry. The
    // first byte is the low byte of the tag, enough to tell 1 from 2 and 85.
    encoded.push_back(b[0] == WAVE_FORMAT_PCM ? std::vector<BYTE>{} : Encode(b));
  }
  for (unsigned it = 0; it < iterations; ++it) {
    const size_t pick = rng() % bases.size();
    std::vector<BYTE> f = bases[pick];
    const bool damage = rng() % 3 != 0;
    if (damage)
      for (unsigned n = 1 + rng() % 4; n; --n) f[rng() % f.size()] = BYTE(rng());
    // The bytes the format claims, exactly: 16 for PCM, 18 + cbSize else.
    WORD tag = 0, extra = 0;
    // Read after the damage, so a changed tag or cbSize changes the claimed size. A cbSize of 32
    // whose high byte becomes 0xFF is 65312, and the format then claims 65330 bytes.
    std::memcpy(&tag, &f[0], 2);
    std::memcpy(&extra, &f[16], 2);
    const size_t claimed = tag == WAVE_FORMAT_PCM ? 16 : 18 + size_t(extra);
    std::vector<BYTE> exact(claimed);
    for (size_t i = 0; i < claimed; ++i) exact[i] = i < f.size() ? f[i] : BYTE(rng());
    auto* wfx = reinterpret_cast<LPWAVEFORMATEX>(exact.data());

    // Details by format with a buffer that may be shorter than the format.
    std::vector<BYTE> shortCopy(exact.begin(), exact.begin() + std::min<size_t>(claimed, 16 + rng() % 40));
    ACMFORMATDETAILSW fd{};
    fd.cbStruct = sizeof fd;
    fd.pwfx = reinterpret_cast<LPWAVEFORMATEX>(shortCopy.data());
    fd.cbwfx = DWORD(shortCopy.size());
    // The result is ignored, here and in the calls below: any answer will do as long as memory is
    // respected.
    acmFormatDetailsW(nullptr, &fd, ACM_FORMATDETAILSF_FORMAT);

    std::vector<BYTE> suggestion(16 + rng() % 40);
    suggestion[0] = BYTE(rng() % 2 ? WAVE_FORMAT_PCM : WAVE_FORMAT_MPEGLAYER3);
    acmFormatSuggest(nullptr, wfx, reinterpret_cast<LPWAVEFORMATEX>(suggestion.data()), DWORD(suggestion.size()),
                     rng() % 2 ? ACM_FORMATSUGGESTF_WFORMATTAG : 0);

    WAVEFORMATEX pcm{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    acmStreamOpen(nullptr, nullptr, wfx, &pcm, nullptr, 0, 0, ACM_STREAMOPENF_QUERY);
    acmStreamOpen(nullptr, nullptr, &pcm, wfx, nullptr, 0, 0, ACM_STREAMOPENF_QUERY);
    // Intact formats decode their own encoded data, damaged ones random bytes. The tag test also
    // guarantees the 18 bytes Decode copies.
    if (tag != WAVE_FORMAT_PCM) Decode(rng, exact, damage ? std::vector<BYTE>{} : encoded[pick], it);
  }
  std::printf("%u formats checked\n", iterations);
  return 0;
}
