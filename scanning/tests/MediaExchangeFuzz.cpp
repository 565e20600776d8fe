// A bounded fuzz driver for the hand-over block: valid blocks made from
// random names (surrogate pairs, long names, many names) and their
// mutations (sizes and words changed, bytes flipped, cut, grown, garbage)
// are read as the local server reads a peer's block. An accepted block
// keeps the bounds, and written again it reads back to the same names. A
// crash or a sanitizer report fails it too.
//
//   media_exchange_fuzz [iterations] [seed]

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "scanning/MediaExchangeBlock.h"

namespace {

OvOSAL::OvStringList RandomNames(std::mt19937& random) {
  OvOSAL::OvStringList names;
  const size_t count = random() % 8 == 0 ? random() % 1100 : 1 + random() % 5;
  for (size_t i = 0; i < count; ++i) {
    std::wstring name = L"C:\\Musik\\";
    const size_t length = random() % 16 == 0 ? random() % 1200 : random() % 20;
    for (size_t k = 0; k < length; ++k) {
      switch (random() % 6) {
        case 0: name.push_back(static_cast<wchar_t>(0x10000 + random() % 0xFFFFF)); break;
        case 1: name.push_back(static_cast<wchar_t>(0xE0 + random() % 0x700)); break;
        default: name.push_back(static_cast<wchar_t>(L'a' + random() % 26));
      }
    }
    names.push_back(OvOSAL::OvString(name.c_str(), static_cast<int>(name.size())));
  }
  return names;
}

void Mutate(std::mt19937& random, std::vector<uint8_t>& block) {
  const int steps = static_cast<int>(random() % 5);
  for (int i = 0; i < steps; ++i) {
    const size_t at = block.empty() ? 0 : random() % block.size();
    switch (random() % 7) {
      case 0:
        if (!block.empty()) block[at] ^= static_cast<uint8_t>(1u << (random() % 8));
        break;
      case 1:
        if (!block.empty()) block.resize(at);
        break;
      case 2: block.insert(block.begin() + static_cast<long>(at), random() % 8, static_cast<uint8_t>(random())); break;
      case 3:
        // One of the header's words set to a telling value.
        if (block.size() >= 16) {
          const uint32_t values[] = {0, 1, 16, 0xFFFFFFFFu, 0x7FFFFFFFu, static_cast<uint32_t>(block.size()),
                                     static_cast<uint32_t>(block.size() - 15), static_cast<uint32_t>(random())};
          const uint32_t v = values[random() % 8];
          const size_t word = 4 * (random() % 4);
          for (int b = 0; b < 4; ++b) block[word + b] = static_cast<uint8_t>(v >> (8 * b));
        }
        break;
      case 4:
        // A zero unit put into the names, or two of them.
        if (block.size() > 18) {
          const size_t unit = 16 + 2 * ((at / 2) % ((block.size() - 16) / 2));
          block[unit] = 0;
          if (unit + 1 < block.size()) block[unit + 1] = 0;
        }
        break;
      case 5:
        // A lone surrogate.
        if (block.size() > 18) {
          const size_t unit = 16 + 2 * ((at / 2) % ((block.size() - 16) / 2));
          block[unit] = static_cast<uint8_t>(random());
          if (unit + 1 < block.size()) block[unit + 1] = static_cast<uint8_t>(0xD8 + random() % 8);
        }
        break;
      default: {
        std::vector<uint8_t> garbage(random() % 64);
        for (uint8_t& b : garbage) b = static_cast<uint8_t>(random());
        block.insert(block.end(), garbage.begin(), garbage.end());
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const long iterations = argc > 1 ? std::atol(argv[1]) : 5000;
  const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atol(argv[2])) : 20261228u;
  std::mt19937 random(seed);
  long failures = 0, accepted = 0;
  for (long i = 0; i < iterations; ++i) {
    std::vector<uint8_t> block = WriteMediaExchangeBlock(static_cast<LONG>(random() % 20), RandomNames(random));
    if (i % 4 != 0) Mutate(random, block);
    // Read from a block of exactly its size, so that the sanitizer sees any
    // read beyond it.
    std::vector<uint8_t> exact(block);
    exact.shrink_to_fit();
    LONG useCase = -1;
    OvOSAL::OvStringList names;
    if (ReadMediaExchangeBlock(exact.empty() ? nullptr : exact.data(), exact.size(), useCase, names) != 0) {
      if (!names.empty()) {
        std::fprintf(stderr, "case %ld: a refused block handed names back\n", i);
        ++failures;
      }
      continue;
    }
    ++accepted;
    bool ok = !names.empty() && names.size() <= kMaxMediaExchangeFiles;
    for (const OvOSAL::OvString& name : names) ok = ok && name.GetLength() > 0;
    const std::vector<uint8_t> again = WriteMediaExchangeBlock(useCase, names);
    ok = ok && again == block;
    if (!ok) {
      std::fprintf(stderr, "case %ld: an accepted block of %zu bytes does not read back the same\n", i, block.size());
      ++failures;
    }
  }
  std::printf("%ld cases, %ld accepted, %ld failures\n", iterations, accepted, failures);
  // Unmutated blocks within the bounds are accepted: a reader that refuses
  // everything fails here.
  return failures == 0 && accepted > iterations / 8 ? 0 : 1;
}
