#pragma once
// The bounded mutation loop of the fuzz targets that drive themselves
// (built with the sanitizers, without a fuzzing engine): every seed once,
// then random edits of the corpus (a byte changed, removed or added, or one
// of the target's pieces inserted), the inputs that were edited kept now and
// then as new seeds.
//   <target> [--iterations N] [--seconds S] [--seed X]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace sonvera::testing {

using FuzzInput = std::vector<unsigned char>;
using FuzzTarget = int (*)(const unsigned char* data, size_t size);

inline int RunFuzzLoop(int argc, char** argv, std::vector<FuzzInput> corpus, const std::vector<const char*>& pieces,
                       FuzzTarget target) {
  unsigned long iterations = 100000, seconds = 10, seed = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    const unsigned long v = std::strtoul(argv[i + 1], nullptr, 10);
    if (std::strcmp(argv[i], "--iterations") == 0) iterations = v;
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = v;
    if (std::strcmp(argv[i], "--seed") == 0) seed = v;
  }
  if (corpus.empty()) corpus.emplace_back();
  for (const auto& s : corpus) target(s.data(), s.size());
  std::mt19937 random(static_cast<unsigned>(seed));
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  unsigned long done = 0;
  for (; done < iterations && std::chrono::steady_clock::now() < end; ++done) {
    FuzzInput input = corpus[random() % corpus.size()];
    const int edits = 1 + static_cast<int>(random() % 6);
    for (int e = 0; e < edits; ++e) {
      const size_t at = input.empty() ? 0 : random() % (input.size() + 1);
      switch (random() % 4) {
        case 0:
          if (!input.empty() && at < input.size()) input[at] = static_cast<unsigned char>(random());
          break;
        case 1:
          if (!input.empty() && at < input.size()) input.erase(input.begin() + static_cast<long>(at));
          break;
        case 2:
          if (!pieces.empty()) {
            const char* piece = pieces[random() % pieces.size()];
            input.insert(input.begin() + static_cast<long>(at), piece, piece + std::strlen(piece));
          }
          break;
        default:
          input.insert(input.begin() + static_cast<long>(at), static_cast<unsigned char>(random() % 128));
          break;
      }
    }
    target(input.data(), input.size());
    if (corpus.size() < 64 && random() % 16 == 0) corpus.push_back(input);
  }
  std::printf("%lu inputs\n", done);
  return 0;
}

}  // namespace sonvera::testing
