// A bounded fuzz run of the file input's WAV reading: RIFF-like files in
// memory (sized exactly, so AddressSanitizer sees any read past them), with
// chunk sizes and format fields drawn from edges and noise, converted to
// the capture formats. What comes out must be whole frames and bounded.
// Arguments: iterations, seed.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "platform/dsound/detail/WavInput.h"

namespace {

void Fail(const char* what, unsigned iteration) {
  std::fprintf(stderr, "iteration %u: %s\n", iteration, what);
  std::abort();
}

void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned iterations = argc > 1 ? unsigned(std::strtoul(argv[1], nullptr, 10)) : 1000;
  const unsigned seed = argc > 2 ? unsigned(std::strtoul(argv[2], nullptr, 10)) : 1;
  std::mt19937 engine(seed);
  auto rng = [&]() { return uint32_t(engine()); };
  auto pick = [&](std::initializer_list<uint32_t> values) { return *(values.begin() + rng() % values.size()); };
  const sonvera::audio::OutputFormat formats[] = {{44100, 2, 16}, {22050, 1, 8}, {48000, 2, 8}, {8000, 1, 16}};
  unsigned taken = 0;
  for (unsigned it = 0; it < iterations; ++it) {
    std::vector<uint8_t> b;
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    Put32(b, rng());
    b.insert(b.end(), {'W', 'A', 'V', 'E'});
    // Half the files are a format and a data chunk in that order, mostly
    // sound; the rest any three chunks.
    const bool usual = rng() % 2 == 0;
    const int chunks = usual ? 2 : int(rng() % 4);
    for (int c = 0; c < chunks; ++c) {
      const uint32_t kind = usual ? uint32_t(c) : rng() % 3;
      if (kind == 0) {
        b.insert(b.end(), {'f', 'm', 't', ' '});
        Put32(b, usual ? 16 : pick({16, 18, 14, 0, 40, 0xFFFFFFFFu, rng()}));
        const uint32_t channels = pick({1, 2, 1, 2, 0, 3, 0xFFFF});
        const uint32_t bits = pick({8, 16, 8, 16, 24, 0, 12});
        Put16(b, pick({1, 1, 1, 3, 0xFFFE}));
        Put16(b, channels);
        Put32(b, pick({44100, 48000, 8000, 100, 200000, 44100, 99, 200001, 0, rng()}));
        Put32(b, rng());
        Put16(b, rng() % 4 ? channels * (bits / 8) : rng() & 0xFFFF);
        Put16(b, bits);
      } else if (kind == 1) {
        b.insert(b.end(), {'d', 'a', 't', 'a'});
        const uint32_t body = rng() % 3000;
        Put32(b, pick({body, body + 1, 0, 0xFFFFFFFFu, rng()}));
        for (uint32_t i = 0; i < body; ++i) b.push_back(uint8_t(rng()));
      } else {
        b.insert(b.end(), {'j', 'u', 'n', 'k'});
        const uint32_t body = rng() % 64;
        Put32(b, pick({body, 0xFFFFFFF0u, rng()}));
        for (uint32_t i = 0; i < body; ++i) b.push_back(uint8_t(rng()));
      }
    }
    // Cut it anywhere now and then.
    if (rng() % 8 == 0 && !b.empty()) b.resize(rng() % b.size());
    std::vector<uint8_t> exact(b.begin(), b.end());
    exact.shrink_to_fit();
    for (const auto& f : formats) {
      std::vector<uint8_t> pcm;
      const bool ok = sonvera::audio::detail::WavToPcm(exact.data(), exact.size(), f, &pcm);
      if (!ok && !pcm.empty()) Fail("refused but gave data", it);
      if (ok) {
        ++taken;
        if (pcm.empty() || pcm.size() % f.BlockAlign() != 0) Fail("not whole frames", it);
        // At most the file's frames at the highest rate ratio the check lets through.
        if (pcm.size() > exact.size() * 2000 * 4 + f.BlockAlign()) Fail("output out of bounds", it);
      }
    }
  }
  std::printf("%u iterations, %u conversions taken\n", iterations, taken);
  return taken > 0 ? 0 : 1;  // a run that never reaches the conversion fuzzes nothing
}
