// The thread pool's dispatch overhead: a batch of short calls posted to
// AsyncWorking::CThreadPool and waited for, against the two baselines printed
// beside it: a direct call of the same work, and a std::thread started and
// joined per call. Batches of 100 000 calls (the pool also 1000). Run: build/bin/bench_threadpool

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>
#include <vector>

#include "foundation/ThreadPool.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/kernel/Sync.h"

using AsyncWorking::CInvokeOptions;
using AsyncWorking::CTask;
using AsyncWorking::CThreadPool;

namespace {

// The work of one call: a little arithmetic, so the overhead dominates.
inline unsigned Work(unsigned seed) {
  unsigned x = seed;
  for (int i = 0; i < 32; ++i) x = x * 1664525u + 1013904223u;
  return x;
}

struct Sink {
  std::atomic<unsigned> sum{0};
  std::atomic<long> left{0};
  HANDLE done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  ~Sink() { CloseHandle(done); }
  void Run(unsigned seed, COvAPCInvokation*) {
    sum += Work(seed);
    if (--left == 0) SetEvent(done);
  }
};

void Direct_Call(benchmark::State& state) {
  const long batch = state.range(0);
  Sink sink;
  for (auto _ : state) {
    sink.left = batch;
    for (long i = 0; i < batch; ++i) sink.Run(static_cast<unsigned>(i), nullptr);
  }
  benchmark::DoNotOptimize(sink.sum.load());
  state.SetItemsProcessed(state.iterations() * batch);
}

// A thread started per call, in groups: `group` threads started, then
// joined (a batch of 100 000 threads at once exceeds the process's limits).
void StdThread_PerCall(benchmark::State& state) {
  const long batch = state.range(0);
  const long group = state.range(1);
  Sink sink;
  std::vector<std::thread> threads;
  threads.reserve(static_cast<size_t>(group));
  for (auto _ : state) {
    sink.left = batch;
    for (long first = 0; first < batch; first += group) {
      for (long i = first; i < batch && i < first + group; ++i)
        threads.emplace_back([&sink, i] { sink.Run(static_cast<unsigned>(i), nullptr); });
      for (auto& t : threads) t.join();
      threads.clear();
    }
  }
  benchmark::DoNotOptimize(sink.sum.load());
  state.SetItemsProcessed(state.iterations() * batch);
}

// Calls of one task that may run on every worker at once (level 2, the
// level the media views use), posted from one thread. Second argument: the
// pool's workers (0: one per processor, the program's pool).
void ThreadPool_Post(benchmark::State& state) {
  const long batch = state.range(0);
  auto* pool = new CThreadPool(static_cast<LONG>(state.range(1)));
  pool->AddRef();
  CTask task(2, 2, pool->GetMaxRunning(), nullptr, true, 0);
  Sink sink;
  for (auto _ : state) {
    sink.left = batch;
    for (long i = 0; i < batch; ++i) {
      pool->Invoke1(&sink, &Sink::Run, static_cast<unsigned>(i), CInvokeOptions(&task));
    }
    WaitForSingleObject(sink.done, INFINITE);
  }
  benchmark::DoNotOptimize(sink.sum.load());
  state.SetItemsProcessed(state.iterations() * batch);
  state.counters["workers"] = static_cast<double>(pool->GetThreadCount());
  pool->Shutdown(INFINITE);
  pool->Release();
}

// The poster's own cost: calls posted into a paused pool (no worker takes
// any), withdrawn between the batches outside the timing.
void ThreadPool_PostPaused(benchmark::State& state) {
  const long batch = state.range(0);
  auto* pool = new CThreadPool();
  pool->AddRef();
  pool->Pause(0);
  CTask task(2, 2, pool->GetMaxRunning(), nullptr, true, 0);
  Sink sink;
  for (auto _ : state) {
    for (long i = 0; i < batch; ++i) {
      pool->Invoke1(&sink, &Sink::Run, static_cast<unsigned>(i), CInvokeOptions(&task));
    }
    state.PauseTiming();
    pool->Withdraw(&sink);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * batch);
  pool->Resume();
  pool->Shutdown(INFINITE);
  pool->Release();
}

// One call at a time: post, then wait until it has run (the latency of a
// hand-over to a sleeping worker and back).
void ThreadPool_RoundTrip(benchmark::State& state) {
  auto* pool = new CThreadPool();
  pool->AddRef();
  CTask task(0, 0, 1, nullptr, true, 0);
  Sink sink;
  for (auto _ : state) {
    sink.left = 1;
    pool->Invoke1(&sink, &Sink::Run, 1u, CInvokeOptions(&task));
    WaitForSingleObject(sink.done, INFINITE);
  }
  state.SetItemsProcessed(state.iterations());
  pool->Shutdown(INFINITE);
  pool->Release();
}

}  // namespace

// 100 000 calls per batch; a thread per call takes seconds for one batch
// (started 1000 at a time, and 64 at a time).
BENCHMARK(Direct_Call)->Arg(100000)->UseRealTime();
BENCHMARK(StdThread_PerCall)->Args({100000, 1000})->Args({100000, 64})->Iterations(1)->UseRealTime();
BENCHMARK(ThreadPool_Post)->Args({100000, 0})->Args({100000,1})->Args({100000,2})->Args({100000,4})->UseRealTime();
BENCHMARK(ThreadPool_Post)->Args({1000, 0})->UseRealTime();
BENCHMARK(ThreadPool_PostPaused)->Arg(100000)->UseRealTime();
BENCHMARK(ThreadPool_RoundTrip)->UseRealTime();
BENCHMARK_MAIN();
