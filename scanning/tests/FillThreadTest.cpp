// The fill workers: sharing by drive and priority, block states while a
// read runs, answers to failing reads and to requests nobody will process,
// the stop request, and a cancelled ticket leaving the caller's buffer alone.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/win32/base/Handles.h"
#include "platform/win32/kernel/Sync.h"
#include "playback/AudioBuffer.h"
#include "playback/BlockReads.h"
#include "scanning/FillThread.h"

using namespace scanning;

namespace {

// A source whose reads fill a pattern, optionally fail, and optionally wait
// for a gate (so that a test can look at a read in progress).
class CFakeSource : public IFillSource {
 public:
  CFakeSource() { gate = CreateEventW(nullptr, TRUE, TRUE, nullptr); }
  ~CFakeSource() override { CloseHandle(gate); }
  int FillRead(uint64_t first, DWORD count, BYTE* destination) override {
    entered.fetch_add(1);
    WaitForSingleObject(gate, 10000);
    for (DWORD i = 0; i < count * 4; ++i) destination[i] = static_cast<BYTE>((first * 4 + i) & 0xff);
    reads.fetch_add(1);
    return fail ? 1 : 0;
  }
  uint64_t FillLength() override { return length; }
  HANDLE gate;
  bool fail = false;
  uint64_t length = 4096;
  std::atomic<int> entered{0};
  std::atomic<int> reads{0};
};

template <class Pred>
bool WaitFor(Pred pred, int ms = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

int32_t StateOf(BlockRequest& request) {
  WaitForSingleObject(request.mutex, INFINITE);
  const int32_t state = request.state;
  ReleaseMutex(request.mutex);
  return state;
}

struct Block {
  Block(uint32_t offset, uint32_t frames, uint32_t position) {
    request.mutex = CreateMutexW(nullptr, FALSE, nullptr);
    request.state = BlockRequest::eQueued;
    request.offset = offset;
    request.frames = frames;
    request.filePosition = position;
  }
  ~Block() { CloseHandle(request.mutex); }
  BlockRequest request{};
};

FillRequest BlockFill(IFillSource* source, BlockRequest* record, CAudioBuffer* target) {
  FillRequest fill{};
  fill.kind = eFillBlock;
  fill.reader = source;
  fill.record = record;
  fill.target = target;
  fill.targetFrame = record->offset;
  fill.position = record->filePosition;
  fill.frames = record->frames;
  return fill;
}

}  // namespace

TEST(FillThreadPool, SameDriveAndPriorityShareAWorkerOthersGetTheirOwn) {
  CFillThread a, b, c;
  ASSERT_TRUE(a.Attach(3, 0));
  ASSERT_TRUE(b.Attach(3, 0));
  ASSERT_TRUE(c.Attach(4, 0));
  EXPECT_EQ(a.GetWorker(), b.GetWorker());
  EXPECT_NE(a.GetWorker(), c.GetWorker());
  EXPECT_EQ(2, a.GetWorker()->GetUseCount());
  CFillThreadIntern* shared = a.GetWorker();
  a.Detach();
  b.Detach();
  EXPECT_EQ(0, shared->GetUseCount());
  // An idle worker is taken by the next request of its priority, for any
  // drive, before a new one is made.
  const int before = CFillThreadPool::Instance().GetWorkerCount();
  CFillThread d;
  ASSERT_TRUE(d.Attach(11, 0));
  EXPECT_EQ(before, CFillThreadPool::Instance().GetWorkerCount());
  EXPECT_EQ(1, d.GetWorker()->GetUseCount());
  EXPECT_EQ(11, d.GetWorker()->GetDrive());
  EXPECT_EQ(0, d.GetWorker()->GetPriority());
}

// Every worker handed out runs at the priority asked for, also when only
// idle workers of the other priority are left; one drive at one priority
// is served by one worker, also when an idle worker comes before it in the
// pool.
TEST(FillThreadPool, AWorkerHasThePriorityAskedForAndOneDriveAndPriorityOneWorker) {
  // Idle workers of both priorities, made before the ones below.
  {
    CFillThread idleLow, idleHigh;
    ASSERT_TRUE(idleLow.Attach(20, 0));
    ASSERT_TRUE(idleHigh.Attach(20, 1));
  }
  CFillThread deck;
  for (int priority : {1, 0, 1}) {
    ASSERT_TRUE(deck.Attach(21, priority));
    EXPECT_EQ(priority, deck.GetWorker()->GetPriority());
  }
  // An idle worker that comes before drive 22's in the pool: the second
  // reader of drive 22 still shares the first one's worker.
  CFillThread idle, first, second;
  ASSERT_TRUE(idle.Attach(23, 0));
  ASSERT_TRUE(first.Attach(22, 0));
  ASSERT_NE(idle.GetWorker(), first.GetWorker());
  idle.Detach();
  ASSERT_TRUE(second.Attach(22, 0));
  EXPECT_EQ(first.GetWorker(), second.GetWorker());
  EXPECT_EQ(2, first.GetWorker()->GetUseCount());
}

TEST(FillThreadPool, AskingForTheOtherPriorityMovesToAnotherWorker) {
  CFillThread low, keep;
  ASSERT_TRUE(keep.Attach(5, 0));
  ASSERT_TRUE(low.Attach(5, 0));
  CFillThreadIntern* first = low.GetWorker();
  ASSERT_TRUE(low.Attach(5, 1));
  EXPECT_NE(first, low.GetWorker());
  EXPECT_EQ(1, first->GetUseCount());
}

TEST(FillThreadWorker, BlockStateIsReadingWhileTheReadRunsAndReadAfter) {
  CFakeSource source;
  ResetEvent(source.gate);
  CAudioBuffer target;
  ASSERT_EQ(1, target.Allocate(256, CAudioBuffer::eFormat16));
  Block block(16, 64, 1000);
  CFillThread handle;
  ASSERT_TRUE(handle.Attach(6, 1));
  ASSERT_TRUE(handle.Post(BlockFill(&source, &block.request, &target)));
  ASSERT_TRUE(WaitFor([&] { return source.entered.load() == 1; }));
  EXPECT_EQ(BlockRequest::eReading, StateOf(block.request));
  SetEvent(source.gate);
  ASSERT_TRUE(WaitFor([&] { return StateOf(block.request) == BlockRequest::eRead; }));
  const BYTE* frames = static_cast<const BYTE*>(target.GetFramePointer(16));
  for (int i = 0; i < 64 * 4; ++i) ASSERT_EQ(static_cast<BYTE>((1000 * 4 + i) & 0xff), frames[i]) << i;
  // Frames outside the block stay silent.
  EXPECT_EQ(0, *static_cast<const int16_t*>(target.GetFramePointer(15)));
}

TEST(FillThreadWorker, EveryRequestIsAnsweredWhenReadsFailOrTheSourceIsMissing) {
  CFakeSource source;
  source.fail = true;
  CAudioBuffer target;
  ASSERT_EQ(1, target.Allocate(1024, CAudioBuffer::eFormat16));
  CFillThread handle;
  ASSERT_TRUE(handle.Attach(7, 0));
  std::vector<CFillTicket*> tickets;
  for (int i = 0; i < 40; ++i) {
    CFillTicket* ticket = CFillTicket::Create();
    ASSERT_NE(nullptr, ticket);
    FillRequest fill{};
    fill.kind = i % 4 == 3 ? eFillWholeBuffer : eFillBlock;
    fill.reader = i % 2 == 0 ? static_cast<IFillSource*>(&source) : nullptr;
    fill.ticket = ticket;
    fill.target = &target;
    fill.frames = i % 5 == 4 ? 2048 : 32;  // some do not fit the buffer
    ASSERT_TRUE(handle.Post(fill));
    tickets.push_back(ticket);
  }
  for (CFillTicket* ticket : tickets) {
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ticket->GetEvent(), 10000));
    EXPECT_NE(0, ticket->GetStatus());
    ticket->Release();
  }
}

TEST(FillThreadWorker, ARequestPostedWithoutWorkerIsAnsweredAtOnce) {
  CFillThread detached;
  Block block(0, 8, 0);
  CAudioBuffer target;
  ASSERT_EQ(1, target.Allocate(8, CAudioBuffer::eFormat16));
  CFillTicket* ticket = CFillTicket::Create();
  FillRequest fill = BlockFill(nullptr, &block.request, &target);
  fill.ticket = ticket;
  std::atomic<int> pending{1};
  fill.pending = &pending;
  EXPECT_FALSE(detached.Post(fill));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ticket->GetEvent(), 0));
  EXPECT_EQ(4, ticket->GetStatus());
  EXPECT_EQ(BlockRequest::eRead, block.request.state);
  EXPECT_EQ(0, pending.load());
  ticket->Release();
}

TEST(FillThreadWorker, StopEndsTheWorkerAfterTheRequestsBeforeIt) {
  CFakeSource source;
  ResetEvent(source.gate);
  CAudioBuffer target;
  ASSERT_EQ(1, target.Allocate(64, CAudioBuffer::eFormat16));
  for (int32_t stopKind : {int32_t(eFillStop), int32_t(eFillStop2)}) {
    source.reads = 0;
    source.entered = 0;
    ResetEvent(source.gate);
    CFillThreadIntern worker(0);
    ASSERT_TRUE(worker.Start());
    HANDLE events[3];
    for (HANDLE& event : events) {
      event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
      FillRequest fill{};
      fill.kind = eFillBlock;
      fill.reader = &source;
      fill.event = event;
      fill.target = &target;
      fill.frames = 16;
      ASSERT_TRUE(worker.PostRequest(fill));
    }
    FillRequest stop{};
    stop.kind = stopKind;
    ASSERT_TRUE(worker.PostRequest(stop));
    SetEvent(source.gate);
    for (HANDLE event : events) {
      EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event, 10000));
      CloseHandle(event);
    }
    EXPECT_EQ(3, source.reads.load());
  }
}

TEST(FillThreadWorker, ACancelledTicketLeavesTheTargetAlone) {
  CFakeSource source;
  ResetEvent(source.gate);
  CAudioBuffer target;
  ASSERT_EQ(1, target.Allocate(32, CAudioBuffer::eFormat16));
  std::memset(target.GetFramePointer(0), 0x5a, 32 * 4);
  CFillThread handle;
  ASSERT_TRUE(handle.Attach(8, 0));
  CFillTicket* ticket = CFillTicket::Create();
  FillRequest fill{};
  fill.kind = eFillBlock;
  fill.reader = &source;
  fill.ticket = ticket;
  fill.target = &target;
  fill.frames = 32;
  ASSERT_TRUE(handle.Post(fill));
  ASSERT_TRUE(WaitFor([&] { return source.entered.load() == 1; }));
  EXPECT_FALSE(ticket->Cancel());  // the read is still running
  SetEvent(source.gate);
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ticket->GetEvent(), 10000));
  ticket->Release();
  const BYTE* bytes = static_cast<const BYTE*>(target.GetFramePointer(0));
  for (int i = 0; i < 32 * 4; ++i) ASSERT_EQ(0x5a, bytes[i]) << i;
}
