/*
 * Checks the in-process synchronisation primitives through their Windows-style API: critical
 * sections, slim reader-writer locks, condition variables, one-time initialisation, interlocked
 * arithmetic and thread-local slots. Single-threaded steps pin down exact return values, fields
 * and last-error codes, while std::thread workers put the same kind of object under real
 * contention. Workers write into locals of the test, which are read after join, so the join gives
 * both completion and visibility. The tests pass no state to one another.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/win32/kernel/Interlocked.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/kernel/Tls.h"
#include "platform/win32/kernel/Wait.h"

namespace {
// The thread id is widened through uintptr_t and put into a pointer-sized HANDLE, because that is
// the form OwningThread holds. It is a bare id in pointer form, not an opened handle.
HANDLE TidHandle() {
  return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(sonvera::win32::KernelThreadId()));
}
}  // namespace

TEST(KernelCriticalSection, RecursiveWithWindowsFields) {
  CRITICAL_SECTION cs;
  ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&cs, 4000));
  EXPECT_EQ(cs.LockCount, -1);
  EXPECT_EQ(cs.SpinCount, 4000u);
  EnterCriticalSection(&cs);
  EXPECT_TRUE(TryEnterCriticalSection(&cs));
  EnterCriticalSection(&cs);
  // Enter, a successful try and another Enter give a depth of 3. A try by the owner counts as an
  // entry and needs its own Leave.
  EXPECT_EQ(cs.RecursionCount, 3);
  EXPECT_EQ(cs.OwningThread, TidHandle());
  BOOL otherTry = TRUE;
  // The refusal needs a second thread, since the owner would simply go one level deeper. otherTry
  // starts as TRUE, so the check also fails if nothing is written to it.
  std::thread other([&] { otherTry = TryEnterCriticalSection(&cs); });
  other.join();
  EXPECT_FALSE(otherTry);
  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  // Two of the three leaves bring the depth from 3 to 1 and the section is still owned; the third
  // one clears the owner and returns LockCount to its idle -1.
  EXPECT_EQ(cs.RecursionCount, 1);
  LeaveCriticalSection(&cs);
  EXPECT_EQ(cs.OwningThread, nullptr);
  EXPECT_EQ(cs.LockCount, -1);
  std::thread taker([&] {
    otherTry = TryEnterCriticalSection(&cs);
    // Ownership belongs to the thread, so the taker has to leave by itself before it ends and the
    // section is deleted.
    if (otherTry) LeaveCriticalSection(&cs);
  });
  taker.join();
  EXPECT_TRUE(otherTry);
  DeleteCriticalSection(&cs);
}

TEST(KernelCriticalSection, ExcludesUnderContention) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  long counter = 0;  // deliberately not atomic
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 50000; ++i) {
        // The double entry takes each round through the recursive path while others wait. Four
        // threads times 50000 rounds give 200000; a lost update would leave less.
        EnterCriticalSection(&cs);
        EnterCriticalSection(&cs);
        ++counter;
        LeaveCriticalSection(&cs);
        LeaveCriticalSection(&cs);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 200000);
  DeleteCriticalSection(&cs);
}

TEST(KernelSrwLock, ReadersShareWritersExclude) {
  SRWLOCK lock = SRWLOCK_INIT;
  AcquireSRWLockShared(&lock);
  EXPECT_TRUE(TryAcquireSRWLockShared(&lock));
  // A shared hold keeps an exclusive attempt out even on the same thread. Both shared holds must
  // be released before the exclusive try below can succeed.
  EXPECT_FALSE(TryAcquireSRWLockExclusive(&lock));
  ReleaseSRWLockShared(&lock);
  ReleaseSRWLockShared(&lock);
  EXPECT_TRUE(TryAcquireSRWLockExclusive(&lock));
  EXPECT_FALSE(TryAcquireSRWLockShared(&lock));
  ReleaseSRWLockExclusive(&lock);

  long counter = 0;
  std::atomic<long> readerViolations{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20000; ++i) {
        // Odd t writes and even t reads, so two writers times 20000 rounds give 40000.
        if (t % 2) {
          AcquireSRWLockExclusive(&lock);
          long v = counter;
          counter = v + 1;
          ReleaseSRWLockExclusive(&lock);
        } else {
          AcquireSRWLockShared(&lock);
          long a = counter, b = counter;
          if (a != b) ++readerViolations;
          ReleaseSRWLockShared(&lock);
        }
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 40000);
  EXPECT_EQ(readerViolations.load(), 0);
}

TEST(KernelConditionVariable, ProducerConsumerAndTimeout) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  CONDITION_VARIABLE cv = CONDITION_VARIABLE_INIT;
  int items = 0;
  int consumed = 0;
  std::thread consumer([&] {
    // The consumer holds cs except while it sleeps: the sleep gives the section up, which lets the
    // producer in, and takes it back before returning. items is tested again after a wake, because
    // a wake does not promise that an item is there.
    EnterCriticalSection(&cs);
    while (consumed < 1000) {
      while (items == 0) SleepConditionVariableCS(&cv, &cs, INFINITE);
      --items;
      ++consumed;
    }
    LeaveCriticalSection(&cs);
  });
  for (int i = 0; i < 1000; ++i) {
    EnterCriticalSection(&cs);
    ++items;
    LeaveCriticalSection(&cs);
    // Waking after the leave loses nothing: the consumer tests items under cs before it sleeps, so
    // an item added earlier is seen without any wake.
    WakeConditionVariable(&cv);
  }
  consumer.join();
  EXPECT_EQ(consumed, 1000);

  // Entered twice so that the sleep has to give up and restore a depth of 2. The consumer has
  // ended and nobody signals cv, so the 30 ms run out.
  EnterCriticalSection(&cs);
  EnterCriticalSection(&cs);
  SetLastError(0);
  EXPECT_FALSE(SleepConditionVariableCS(&cv, &cs, 30));
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
  // Re-entered at the same depth.
  EXPECT_EQ(cs.RecursionCount, 2);
  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);

  SRWLOCK lock = SRWLOCK_INIT;
  AcquireSRWLockShared(&lock);
  // The mode flag must match how the lock is held. The lock is held shared again after the
  // timeout, so one release is due, and the exclusive try then shows that no hold was left over.
  EXPECT_FALSE(SleepConditionVariableSRW(&cv, &lock, 10, CONDITION_VARIABLE_LOCKMODE_SHARED));
  ReleaseSRWLockShared(&lock);
  EXPECT_TRUE(TryAcquireSRWLockExclusive(&lock));
  ReleaseSRWLockExclusive(&lock);
}

TEST(KernelInitOnce, RunsOnceAndRetriesAfterFailure) {
  // Static because the callbacks are lambdas without captures, as a plain function pointer
  // requires. It is reset below so that a repeated run in one process starts from 0.
  static std::atomic<int> calls{0};
  static int value = 42;
  calls = 0;
  INIT_ONCE once = INIT_ONCE_STATIC_INIT;
  auto fail = [](PINIT_ONCE, PVOID, PVOID*) -> BOOL {
    ++calls;
    return FALSE;
  };
  // A callback that returns FALSE fails the call and leaves once unset, so the next call runs its
  // callback again.
  EXPECT_FALSE(InitOnceExecuteOnce(&once, fail, nullptr, nullptr));
  auto succeed = [](PINIT_ONCE, PVOID param, PVOID* context) -> BOOL {
    ++calls;
    *context = param;
    return TRUE;
  };
  std::vector<std::thread> threads;
  std::atomic<int> sawContext{0};
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&] {
      LPVOID ctx = nullptr;
      if (InitOnceExecuteOnce(&once, succeed, &value, &ctx) && ctx == &value) ++sawContext;
    });
  for (auto& t : threads) t.join();
  // One failed run plus one successful run make 2, although eight threads raced for the second;
  // all eight still receive the stored context.
  EXPECT_EQ(calls.load(), 2);
  EXPECT_EQ(sawContext.load(), 8);
}

TEST(KernelInterlocked, ReturnValuesFollowWindows) {
  volatile LONG v = 5;
  // Increment and decrement return the new value, while the exchange family below returns the old
  // one.
  EXPECT_EQ(InterlockedIncrement(&v), 6);
  EXPECT_EQ(InterlockedDecrement(&v), 5);
  EXPECT_EQ(InterlockedExchange(&v, 9), 5);
  EXPECT_EQ(InterlockedExchangeAdd(&v, 3), 9);  // the old value
  EXPECT_EQ(v, 12);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 99), 12);  // no match: unchanged
  EXPECT_EQ(v, 12);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 12), 12);
  EXPECT_EQ(v, 1);
  volatile LONG wrap = 0x7FFFFFFF;
  // Overflow wraps to the smallest LONG instead of being undefined as in plain signed arithmetic.
  EXPECT_EQ(InterlockedIncrement(&wrap), static_cast<LONG>(0x80000000u));

  volatile LONGLONG w = 1LL << 40;
  EXPECT_EQ(InterlockedIncrement64(&w), (1LL << 40) + 1);
  EXPECT_EQ(InterlockedExchangeAdd64(&w, 1LL << 40), (1LL << 40) + 1);
  // w is now 2^40 + 1 + 2^40 = 2^41 + 1, so the comparand matches only if all 64 bits take part.
  EXPECT_EQ(InterlockedCompareExchange64(&w, 7, (1LL << 41) + 1), (1LL << 41) + 1);
  EXPECT_EQ(w, 7);

  int a = 0, b = 0;
  PVOID volatile p = &a;
  EXPECT_EQ(InterlockedCompareExchangePointer(&p, &b, nullptr), &a);
  EXPECT_EQ(p, &a);
  EXPECT_EQ(InterlockedExchangePointer(&p, &b), &a);
  EXPECT_EQ(p, &b);

  volatile LONG shared = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 100000; ++i) InterlockedIncrement(&shared);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(shared, 400000);
}

TEST(KernelTls, SlotsArePerThreadAndFreedSlotsForget) {
  DWORD slot = TlsAlloc();
  ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
  int mine = 1, theirs = 2;
  SetLastError(ERROR_GEN_FAILURE);
  // Null is both a legal slot value and the failure result, so a successful read resets the last
  // error to tell them apart. The stale error set above proves the reset.
  EXPECT_EQ(TlsGetValue(slot), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  ASSERT_TRUE(TlsSetValue(slot, &mine));
  LPVOID seenByOther = &mine;
  std::thread other([&] {
    seenByOther = TlsGetValue(slot);
    TlsSetValue(slot, &theirs);
  });
  other.join();
  EXPECT_EQ(seenByOther, nullptr);
  EXPECT_EQ(TlsGetValue(slot), &mine);
  ASSERT_TRUE(TlsFree(slot));
  SetLastError(0);
  EXPECT_EQ(TlsGetValue(slot), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(TlsFree(slot));
  // A slot handed out again starts empty in every thread.
  std::vector<DWORD> slots;
  bool sawOldValue = false;
  for (;;) {
    DWORD s = TlsAlloc();
    if (s == TLS_OUT_OF_INDEXES) break;
    slots.push_back(s);
    // This thread stored &mine in the freed index. Allocating until none are left gives that index
    // the chance to come back, and a non-null value then would be the old one.
    if (s == slot && TlsGetValue(s) != nullptr) sawOldValue = true;
  }
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
  EXPECT_GE(slots.size(), 1000u);
  EXPECT_FALSE(sawOldValue);
  // The loop used up the indexes, so they go back for later tests in this process.
  for (DWORD s : slots) TlsFree(s);
}
