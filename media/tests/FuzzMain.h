#pragma once
// The driver of the tag fuzz targets (built with AddressSanitizer and
// UBSan): replays the files given on the command line or the target's
// built-in seeds, then runs a bounded random mutation loop.
//   fuzz_<name> [--iterations N] [--seconds S] [--seed X] [files...]
// With libFuzzer (-fsanitize=fuzzer -DMEDIA_WITH_LIBFUZZER) the engine
// calls LLVMFuzzerTestOneInput instead.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size);
std::vector<std::vector<unsigned char>> FuzzSeeds();

#ifndef MEDIA_WITH_LIBFUZZER
namespace fuzzdriver {

inline void Mutate(std::vector<unsigned char>& data, std::mt19937& random) {
  int steps = 1 + int(random() % 8);
  for (int i = 0; i < steps; ++i) {
    unsigned kind = random() % 7;
    size_t at = data.empty() ? 0 : random() % data.size();
    switch (kind) {
      case 0:  // flip a bit
        if (!data.empty()) data[at] ^= (unsigned char)(1u << (random() % 8));
        break;
      case 1:  // a random byte
        if (!data.empty()) data[at] = (unsigned char)random();
        break;
      case 2:  // an interesting 32-bit value (sizes, counts)
        if (data.size() >= 4) {
          static const unsigned kValues[] = {0, 1, 7, 8, 9, 12, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 16, 255};
          unsigned v = kValues[random() % (sizeof kValues / sizeof kValues[0])];
          size_t p = at > data.size() - 4 ? data.size() - 4 : at;
          for (int k = 0; k < 4; ++k) data[p + k] = (unsigned char)(v >> (8 * (3 - k)));
        }
        break;
      case 3:  // insert bytes
        data.insert(data.begin() + long(at), 1 + random() % 16, (unsigned char)random());
        break;
      case 4:  // erase bytes
        if (!data.empty()) data.erase(data.begin() + long(at), data.begin() + long(std::min(data.size(), at + 1 + random() % 16)));
        break;
      case 5:  // truncate
        data.resize(at);
        break;
      default:  // duplicate a block
        if (data.size() > 8 && data.size() < 1 << 20) {
          size_t length = 1 + random() % std::min<size_t>(64, data.size() - at);
          std::vector<unsigned char> block(data.begin() + long(at), data.begin() + long(at + length));
          size_t to = random() % data.size();
          data.insert(data.begin() + long(to), block.begin(), block.end());
        }
        break;
    }
  }
}

inline int Run(int argc, char** argv) {
  long iterations = 10000;
  double seconds = 20;
  unsigned seed = 12345;
  std::vector<std::vector<unsigned char>> corpus;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--iterations" && i + 1 < argc) {
      iterations = std::atol(argv[++i]);
    } else if (arg == "--seconds" && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (arg == "--seed" && i + 1 < argc) {
      seed = unsigned(std::strtoul(argv[++i], nullptr, 10));
    } else {
      std::ifstream in(arg, std::ios::binary);
      corpus.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
  }
  if (corpus.empty()) corpus = FuzzSeeds();
  for (const auto& input : corpus) LLVMFuzzerTestOneInput(input.data(), input.size());
  std::mt19937 random(seed);
  auto start = std::chrono::steady_clock::now();
  long done = 0;
  for (; done < iterations; ++done) {
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > seconds) break;
    std::vector<unsigned char> input = corpus[size_t(random() % corpus.size())];
    Mutate(input, random);
    LLVMFuzzerTestOneInput(input.data(), input.size());
    if (random() % 64 == 0 && input.size() < (1u << 20)) corpus.push_back(input);
  }
  std::printf("%ld inputs run without a fault\n", done + long(FuzzSeeds().size()));
  return 0;
}

}  // namespace fuzzdriver

int main(int argc, char** argv) { return fuzzdriver::Run(argc, argv); }
#endif
