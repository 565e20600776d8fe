#include "platform/dynlib/LazyStubs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// The sample library's functions, called through the stubs this program
// links instead of the library (see CMakeLists.txt).
extern "C" {
double sample_mix(int a, long b, short c, double d, int e, float f, long g, double h, double i, double j, double k,
                  double l, double m, double n, int o, double p);
int sample_format(char* out, int size, const char* format, ...);
struct sample_pair {
  long first;
  long second;
  long third;
};
sample_pair sample_pair_of(long first, long second);
int sample_count(void);
int missing_function(void);
extern SonveraLazyLibrary sonvera_lazy_library_platform_dynlib_tests_lazy_stubs_sample;
}

namespace {

SonveraLazyLibrary& Sample() { return sonvera_lazy_library_platform_dynlib_tests_lazy_stubs_sample; }

bool SampleMapped() {
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str().find("liblazy_stubs_sample.so") != std::string::npos;
}

double MixDirect(int a, long b, short c, double d, int e, float f, long g, double h, double i, double j, double k,
                 double l, double m, double n, int o, double p) {
  return a + 10.0 * b + 100.0 * c + d + e * 1000.0 + f + g * 10000.0 + h * 2 + i * 3 + j * 4 + k * 5 + l * 6 +
         m * 7 + n * 8 + o * 100000.0 + p * 9;
}

// Each first call runs in a child of its own (the death tests' fresh
// process), where no stub has been called yet.
::testing::ExitedWithCode Exits0() { return ::testing::ExitedWithCode(0); }

TEST(LazyStubs, TheLibraryOpensOnTheFirstCallAndTheArgumentsArriveWhole) {
  EXPECT_EXIT(
      {
        if (SampleMapped() || sonvera::dynlib::LazyLibraryOpened(Sample())) std::_Exit(2);
        const double want = MixDirect(1, 2, 3, 0.5, 4, 0.25f, 5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8, 9.5);
        // The first call goes through the resolver, the second straight on.
        for (int round = 0; round < 2; ++round)
          if (sample_mix(1, 2, 3, 0.5, 4, 0.25f, 5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8, 9.5) != want) std::_Exit(3);
        if (!SampleMapped() || !sonvera::dynlib::LazyLibraryOpened(Sample())) std::_Exit(4);
        std::_Exit(0);
      },
      Exits0(), "");
}

TEST(LazyStubs, VariadicCallsAndStructureResultsPassThroughAFirstCall) {
  EXPECT_EXIT(
      {
        char text[64] = {};
        const int n = sample_format(text, sizeof(text), "%d %.2f %s %.1f", 42, 3.25, "x", -1.5);
        if (n != 14 || std::strcmp(text, "42 3.25 x -1.5") != 0) std::_Exit(2);
        const sample_pair pair = sample_pair_of(40, 2);
        if (pair.first != 40 || pair.second != 2 || pair.third != 42) std::_Exit(3);
        std::_Exit(0);
      },
      Exits0(), "");
}

TEST(LazyStubs, ThreadsThatCallFirstAtOnceAllGetTheFunction) {
  EXPECT_EXIT(
      {
        std::atomic<bool> go{false};
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 16; ++t)
          threads.emplace_back([&, t] {
            while (!go.load()) {
            }
            const sample_pair pair = sample_pair_of(t, 100);
            if (pair.third != t + 100) ++wrong;
            if (sample_count() <= 0) ++wrong;
          });
        go = true;
        for (std::thread& thread : threads) thread.join();
        // One library, every call counted once.
        if (wrong.load() != 0 || sample_count() != 17) std::_Exit(2);
        std::_Exit(0);
      },
      Exits0(), "");
}

TEST(LazyStubsDeathTest, ALibraryThatDoesNotLoadEndsTheProgramNamingIt) {
  EXPECT_DEATH(missing_function(), "sonvera: cannot load libsonvera-not-there.so.1: ");
}

TEST(LazyStubsDeathTest, AFunctionTheLibraryLacksEndsTheProgramNamingIt) {
  static const char* const names[] = {"sample_not_there"};
  static void* slots[1] = {};
  static SonveraLazyLibrary library{"liblazy_stubs_sample.so", names, slots, 1, nullptr};
  EXPECT_DEATH(SonveraLazyResolve(&library, 0), "sonvera: liblazy_stubs_sample.so has no function sample_not_there");
}

TEST(LazyStubs, OnlyTheLibrarysOwnStrongFunctionsOfThePatternGetStubs) {
  std::ifstream in(SONVERA_LAZY_SAMPLE_STUBS);
  std::stringstream text;
  text << in.rdbuf();
  const std::string stubs = text.str();
  ASSERT_FALSE(stubs.empty()) << SONVERA_LAZY_SAMPLE_STUBS;
  for (const char* name : {"sample_mix:", "sample_format:", "sample_pair_of:", "sample_count:"})
    EXPECT_NE(stubs.find(std::string("\n") + name), std::string::npos) << name;
  // A weak function may have a copy in the program (an inline function's),
  // which a strong stub would take over; names outside the pattern and the
  // library's imports are not stubbed either.
  for (const char* name : {"sample_weak:", "missing_function:", "vsnprintf:"})
    EXPECT_EQ(stubs.find(std::string("\n") + name), std::string::npos) << name;
}

}  // namespace
