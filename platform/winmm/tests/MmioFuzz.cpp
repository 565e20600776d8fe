// A bounded fuzz run of mmio's chunk walking and the wave format check:
// random RIFF-like files in memory (sized exactly, so AddressSanitizer sees
// any read past them) are walked chunk by chunk; every chunk must lie inside
// its parent and the file, and every "fmt " chunk goes through the check.
// Arguments: iterations, seed.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "platform/winmm/Mmio.h"
#include "platform/winmm/WaveFormat.h"

namespace {

void Fail(const char* what, unsigned iteration) {
  std::fprintf(stderr, "iteration %u: %s\n", iteration, what);
  std::abort();
}

void Walk(HMMIO h, const MMCKINFO* parent, LONG fileSize, int depth, unsigned iteration) {
  for (int n = 0; n < 64; ++n) {
    MMCKINFO ck{};
    if (mmioDescend(h, &ck, parent, 0) != MMSYSERR_NOERROR) return;
    const unsigned long long end = (unsigned long long)ck.dwDataOffset + ck.cksize;
    if (end > (unsigned long long)fileSize) Fail("chunk past the file", iteration);
    if (parent && (ck.dwDataOffset < parent->dwDataOffset ||
                   end > (unsigned long long)parent->dwDataOffset + parent->cksize))
      Fail("chunk past its parent", iteration);
    if ((ck.ckid == FOURCC_RIFF || ck.ckid == FOURCC_LIST) && depth < 8) {
      Walk(h, &ck, fileSize, depth + 1, iteration);
    } else if (ck.ckid == mmioFOURCC('f', 'm', 't', ' ')) {
      std::vector<char> bytes(ck.cksize);
      const LONG got = mmioRead(h, bytes.data(), LONG(bytes.size()));
      if (got < 0) Fail("read failed", iteration);
      bytes.resize(size_t(got));
      bytes.shrink_to_fit();
      std::vector<char> exact(bytes.begin(), bytes.end());
      sonvera::winmm::IsValidWaveFormat(reinterpret_cast<const WAVEFORMATEX*>(exact.data()), exact.size());
    }
    if (mmioAscend(h, &ck, 0) != MMSYSERR_NOERROR) return;
    if (mmioSeek(h, 0, 1) > fileSize) Fail("ascended past the file", iteration);
  }
}

void Put32(std::vector<char>& b, size_t at, unsigned v) { std::memcpy(&b[at], &v, 4); }

}  // namespace

int main(int argc, char** argv) {
  const unsigned iterations = argc > 1 ? unsigned(std::strtoul(argv[1], nullptr, 10)) : 1000;
  const unsigned seed = argc > 2 ? unsigned(std::strtoul(argv[2], nullptr, 10)) : 1;
  std::mt19937 rng(seed);
  static const char* ids[] = {"RIFF", "LIST", "fmt ", "data", "INFO", "WAVE", "junk"};
  for (unsigned it = 0; it < iterations; ++it) {
    const size_t size = 1 + rng() % 300;
    std::vector<char> file(size);
    for (char& c : file) c = char(rng());
    // Mostly well-formed chunk headers with sizes that are often wrong.
    for (size_t at = 0; at + 12 <= size; at += 4 + rng() % 40) {
      if (rng() % 3 == 0) continue;
      std::memcpy(&file[at], ids[rng() % 7], 4);
      const unsigned kind = rng() % 4;
      Put32(file, at + 4, kind == 0 ? rng() : kind == 1 ? 0xFFFFFFFFu : unsigned(rng() % 64));
      if (rng() % 2) std::memcpy(&file[at + 8], ids[rng() % 7], 4);
    }
    if (rng() % 4 == 0 && size >= 30) {
      // A fmt chunk with a random wave format behind it.
      std::memcpy(&file[12], "fmt ", 4);
      Put32(file, 16, unsigned(rng() % 40));
    }
    MMIOINFO info{};
    info.fccIOProc = FOURCC_MEM;
    info.pchBuffer = file.data();
    info.cchBuffer = LONG(file.size());
    HMMIO h = mmioOpenW(nullptr, &info, MMIO_READ);
    if (!h) Fail("open failed", it);
    Walk(h, nullptr, LONG(size), 0, it);
    // And straight searches for each kind of chunk.
    mmioSeek(h, 0, 0);
    MMCKINFO riff{};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    if (mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF) == MMSYSERR_NOERROR) {
      MMCKINFO fmt{mmioFOURCC('f', 'm', 't', ' '), 0, 0, 0, 0};
      mmioDescend(h, &fmt, &riff, MMIO_FINDCHUNK);
      MMCKINFO list{};
      list.fccType = mmioFOURCC('I', 'N', 'F', 'O');
      mmioSeek(h, 12, 0);
      mmioDescend(h, &list, &riff, MMIO_FINDLIST);
    }
    mmioClose(h, 0);
    // The wave format check on the raw bytes of every length.
    for (size_t n = 0; n <= std::min<size_t>(size, 64); ++n) {
      std::vector<char> exact(file.begin(), file.begin() + long(n));
      sonvera::winmm::IsValidWaveFormat(reinterpret_cast<const WAVEFORMATEX*>(exact.data()), n);
    }
  }
  std::printf("%u iterations, seed %u\n", iterations, seed);
  return 0;
}
