/*
 * Exercises the resolver, ResolveTable and Table against the real libm and libc, with made-up
 * sonames and function names to provoke failures. FillMath is the fill step that most tests share,
 * and its last two parameters choose which step fails. The Table tests count how often that step
 * runs, to show that both success and failure are kept after the first Get.
 */
#include "platform/dynlib/Library.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace dl = sonvera::dynlib;

namespace {

constexpr const char* kLibM = "libm.so.6";

// The null defaults let a test tell a slot that was never filled from one that was.
struct MathApi {
  double (*cos)(double) = nullptr;
  double (*hypot)(double, double) = nullptr;
  double (*cbrt)(double) = nullptr;
};

// A table of libm's functions; `third` stands in for the last one's name.
void FillMath(dl::Resolver& resolve, MathApi& api, const char* library, const char* third) {
  // The resolver already holds the reason, and ResolveTable reads it from there after this
  // returns.
  if (!resolve.Open(library)) return;
  resolve(api.cos, "cos");
  resolve(api.hypot, "hypot");
  resolve(api.cbrt, third);
}

TEST(DynlibResolver, FillsTheTableWithTheLibrarysOwnFunctions) {
  MathApi api;
  // Starts non-empty so that the check below proves success clears the text.
  std::string error = "stale";
  ASSERT_TRUE(dl::ResolveTable(api, error, [](dl::Resolver& r, MathApi& t) { FillMath(r, t, kLibM, "cbrt"); }))
      << error;
  EXPECT_EQ(error, "");
  EXPECT_DOUBLE_EQ(api.cos(0.0), 1.0);
  EXPECT_DOUBLE_EQ(api.hypot(3.0, 4.0), 5.0);
  EXPECT_DOUBLE_EQ(api.cbrt(27.0), 3.0);
}

TEST(DynlibResolver, AMissingLibraryOrFunctionLeavesTheTableAsItWasAndIsNamed) {
  struct Case {
    const char* library;
    const char* third;
    std::string error;
  };
  const Case cases[] = {
      {"libsonvera-not-there.so.0", "cbrt", "cannot load libsonvera-not-there.so.0"},
      {kLibM, "sonvera_not_a_function", "libm.so.6 has no function sonvera_not_a_function"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    MathApi api;
    std::string error;
    EXPECT_FALSE(dl::ResolveTable(api, error, [&c](dl::Resolver& r, MathApi& t) { FillMath(r, t, c.library, c.third); }));
    // For the library that does not load, the loader's own reason follows the soname, so only the
    // expected beginning is compared.
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << error;
    // All or nothing: the functions found before the missing one stay out.
    EXPECT_EQ(api.cos, nullptr);
    EXPECT_EQ(api.hypot, nullptr);
  }
}

TEST(DynlibResolver, TheFirstMissingNameStopsTheLookups) {
  dl::Resolver resolve;
  ASSERT_TRUE(resolve.Open(kLibM));
  double (*f)(double) = nullptr;
  EXPECT_FALSE(resolve(f, "sonvera_first_missing"));
  // libm does have cos: this fails only because the lookup before it cleared the resolver's ok
  // state. The third name is missing as well, yet the error must still name the first.
  EXPECT_FALSE(resolve(f, "cos"));
  EXPECT_FALSE(resolve(f, "sonvera_second_missing"));
  EXPECT_FALSE(resolve.Ok());
  EXPECT_EQ(resolve.Error(), "libm.so.6 has no function sonvera_first_missing");
}

TEST(DynlibResolver, OptionalFunctionsAndTheFirstLibraryThatLoads) {
  dl::Resolver resolve;
  // The first name fails and libm loads, so libc is not tried here and libm gets index 0.
  ASSERT_TRUE(resolve.OpenFirst({"libsonvera-not-there.so.0", kLibM, "libc.so.6"}));
  EXPECT_EQ(resolve.Error(), "");
  // Starts at a real function, so the null seen below shows that Optional overwrites the slot on
  // failure. A failed required lookup leaves its slot alone.
  double (*f)(double) = &std::sqrt;
  EXPECT_FALSE(resolve.Optional(f, "sonvera_not_a_function"));
  EXPECT_EQ(f, nullptr);
  EXPECT_TRUE(resolve.Ok());
  EXPECT_TRUE(resolve.Optional(f, "sqrt"));
  EXPECT_DOUBLE_EQ(f(16.0), 4.0);
  // Functions of several libraries, each from its own.
  ASSERT_TRUE(resolve.Open("libc.so.6"));
  // libc is now index 1 and the library opened last, so the plain call searches it, while From(0,
  // ...) still reaches libm.
  size_t (*length)(const char*) = nullptr;
  EXPECT_TRUE(resolve(length, "strlen"));
  EXPECT_TRUE(resolve.From(0, f, "cbrt"));
  EXPECT_FALSE(resolve.From(1, f, "cbrt"));
  EXPECT_EQ(resolve.Error(), "libc.so.6 has no function cbrt");

  dl::Resolver none;
  EXPECT_FALSE(none.OpenFirst({"libsonvera-not-there.so.0", "libsonvera-not-there.so.1"}));
  EXPECT_EQ(none.Error().rfind("cannot load libsonvera-not-there.so.1", 0), 0u) << none.Error();
  // With no library open, index 0 is already past the end of the empty list, so Find returns null
  // before it calls dlsym.
  EXPECT_FALSE(none.Optional(f, "cos"));
}

TEST(DynlibTable, IsFilledOnceForAllThreads) {
  dl::Table<MathApi> table("libm", "no mathematics");
  EXPECT_EQ(table.Error(), "");
  // Atomic because the fill runs on whichever of the eight threads gets there first.
  std::atomic<int> fills{0};
  std::vector<const MathApi*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&, i] {
      seen[i] = table.Get([&fills](dl::Resolver& r, MathApi& t) {
        fills.fetch_add(1);
        FillMath(r, t, kLibM, "cbrt");
      });
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(fills.load(), 1);
  ASSERT_NE(seen[0], nullptr);
  // Get hands out the address of the table's own member, so equal pointers mean that the threads
  // share one table.
  for (const MathApi* api : seen) EXPECT_EQ(api, seen[0]);
  EXPECT_DOUBLE_EQ(seen[0]->hypot(5.0, 12.0), 13.0);
  EXPECT_EQ(table.Error(), "");
}

TEST(DynlibTable, AMissingTableIsReportedOnceAndStaysMissing) {
  dl::Table<MathApi> table("The test library", "nothing is counted");
  // Counts runs of the fill: the second Get must return null from the stored result, without
  // another lookup.
  int fills = 0;
  auto fill = [&fills](dl::Resolver& r, MathApi& t) {
    ++fills;
    FillMath(r, t, kLibM, "sonvera_not_a_function");
  };
  ::testing::internal::CaptureStderr();
  const MathApi* first = table.Get(fill);
  const MathApi* second = table.Get(fill);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(fills, 1);
  // The capture spans both calls, so an exact match also proves that the second one printed
  // nothing.
  EXPECT_EQ(err,
            "sonvera: The test library is not available (libm.so.6 has no function sonvera_not_a_function); "
            "nothing is counted\n");
  EXPECT_EQ(table.Error(), "libm.so.6 has no function sonvera_not_a_function");
}

}  // namespace
