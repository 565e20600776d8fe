// A connection's references are taken and dropped on several threads at
// once: the library's scan workers share the connection they were given,
// and a read made on one thread may be released on another.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "database/DBAccess.h"

using ovdba::CDBAccess;

TEST(AccessReferences, ReferencesTakenAndDroppedOnManyThreadsAtOnceAllCount) {
  auto* access = new CDBAccess(nullptr);
  // A base far above what a lost update could eat, so the connection never
  // goes while the threads run; the count after them must be exact.
  constexpr LONG kBase = 1'000'000;
  for (LONG i = 0; i < kBase; ++i) access->AddRef();
  constexpr int kThreads = 8;
  constexpr int kRounds = 200'000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([access] {
      for (int i = 0; i < kRounds; ++i) {
        access->AddRef();
        access->AddRef();
        access->Release();
        access->Release();
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(kBase + 1, access->AddRef());
  EXPECT_EQ(kBase, access->Release());
  for (LONG i = kBase; i > 1; --i) access->Release();
  EXPECT_EQ(0, access->Release());  // the last one deletes it
}
