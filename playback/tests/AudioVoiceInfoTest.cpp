/*
 * Tests CAudioVoiceInfo and its CFlipBuffer, which stream a file by playing one buffer while the
 * next is filled in blocks. The test readers take block requests, write a pattern computed from
 * file frame and channel into the target buffer, and then mark the request as read. The voice
 * starts from a head buffer in memory, asks for more blocks as SetPosition advances, and flips
 * once the next buffer is loaded. Since a sample's value follows from its file frame, a wrong
 * offset, a stale block or a missed read shows up when the played frames are compared.
 * ManualReader lets a test choose when reads finish, while ThreadReader finishes them on its own
 * thread.
 */
#include "playback/AudioVoiceInfo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/win32/kernel/Sync.h"
#include "playback/AudioBuffer.h"

namespace {

// The sum is cut to 16 bits. As 7 is odd, a channel's values repeat only after 65536 frames, so
// smaller shifts are detected. Frame 0 gives 1 on the left and 12346 on the right, which tells the
// channels apart and the start from silence.
int16_t Sample(int64_t frame, int channel) { return int16_t(uint16_t(frame * 7 + channel * 12345 + 1)); }

// Frames at or past the file's length become zeros, so a block that crosses the end is still
// written in full. The function takes no lock itself; the readers hold the buffer's mutex around
// it.
void FillPattern(CAudioBuffer& buffer, uint32_t offset, uint32_t frames, int64_t filePosition, int64_t length) {
  auto* p = static_cast<int16_t*>(buffer.GetFramePointer(int(offset)));
  for (uint32_t i = 0; i < frames; ++i)
    for (int c = 0; c < 2; ++c) p[2 * i + c] = filePosition + i < length ? Sample(filePosition + i, c) : 0;
}

void SetState(BlockRequest* r, int32_t state) {
  WaitForSingleObject(r->mutex, INFINITE);
  r->state = state;
  ReleaseMutex(r->mutex);
}

// A reader whose requests the test completes by hand.
class ManualReader : public IVoiceReader {
 public:
  explicit ManualReader(int64_t length) : length(length) {}
  int64_t GetLengthInFrames() override { return length; }
  // Returning 0 accepts the request and 1 refuses it. The ranges are copied at this moment because
  // the voice may use the same BlockRequest again for a later block.
  int QueueBlockRead(BlockRequest* r, CAudioBuffer* target, int) override {
    if (refuse) return 1;
    requests.push_back({r, target, r->offset, r->frames, r->filePosition});
    return 0;
  }
  // Reads request i as the fill thread does.
  void Complete(size_t i) {
    auto& q = requests[i];
    SetState(q.request, BlockRequest::eReading);
    WaitForSingleObject(q.target->GetMutex(), INFINITE);
    FillPattern(*q.target, q.offset, q.frames, q.filePosition, length);
    ReleaseMutex(q.target->GetMutex());
    SetState(q.request, BlockRequest::eRead);
  }
  // Continues from where the last CompleteAll stopped. A direct call of Complete does not move
  // this mark, so such a request is gone over again here.
  void CompleteAll() {
    for (; done < requests.size(); ++done) Complete(done);
  }
  struct Queued {
    BlockRequest* request;
    CAudioBuffer* target;
    uint32_t offset, frames, filePosition;
  };
  int64_t length;
  bool refuse = false;
  std::vector<Queued> requests;
  size_t done = 0;
};

// A reader with a fill thread of its own, as the drive's reader has.
class ThreadReader : public IVoiceReader {
 public:
  explicit ThreadReader(int64_t length) : length(length), worker([this] { Run(); }) {}
  ~ThreadReader() override {
    {
      // The flag is set under the lock so that the worker cannot miss it between testing its
      // condition and going to sleep.
      std::lock_guard<std::mutex> lock(m);
      stop = true;
    }
    cv.notify_all();
    worker.join();
  }
  int64_t GetLengthInFrames() override { return length; }
  int QueueBlockRead(BlockRequest* r, CAudioBuffer* target, int) override {
    std::lock_guard<std::mutex> lock(m);
    queue.push_back({r, target});
    ++queued;
    cv.notify_all();
    return 0;
  }
  // Counts every request ever queued, not those still waiting.
  int Queued() {
    std::lock_guard<std::mutex> lock(m);
    return queued;
  }

 private:
  void Run() {
    for (;;) {
      std::pair<BlockRequest*, CAudioBuffer*> job;
      {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [this] { return stop || !queue.empty(); });
        // An empty queue after the wait means stop was set. Jobs still queued at that point are
        // finished first, so no request is left unread at shutdown.
        if (queue.empty()) return;
        job = queue.front();
        queue.pop_front();
      }
      BlockRequest* r = job.first;
      WaitForSingleObject(r->mutex, INFINITE);
      r->state = BlockRequest::eReading;
      // The range is copied under the request's mutex, which is released before the buffer's mutex
      // is taken, so the thread holds one lock at a time.
      const uint32_t offset = r->offset, frames = r->frames, at = r->filePosition;
      ReleaseMutex(r->mutex);
      WaitForSingleObject(job.second->GetMutex(), INFINITE);
      FillPattern(*job.second, offset, frames, at, length);
      ReleaseMutex(job.second->GetMutex());
      SetState(r, BlockRequest::eRead);
    }
  }
  int64_t length;
  std::mutex m;
  std::condition_variable cv;
  std::deque<std::pair<BlockRequest*, CAudioBuffer*>> queue;
  int queued = 0;
  bool stop = false;
  // Must stay the last member: members are constructed in order of declaration, and the thread
  // starts at once using the mutex, the queue and the stop flag.
  std::thread worker;
};

// Serves a head that starts at file frame 0. The owner key, 8 + 16 * 3 = 56, is the value the
// block-loaded handler is later expected to receive.
class TestFile : public IVoiceFile {
 public:
  TestFile(IVoiceReader* reader, uint32_t headFrames, int64_t length) : reader(reader) {
    head.Allocate(headFrames, 0);
    FillPattern(head, 0, headFrames, 0, length);
  }
  IVoiceReader* GetVoiceReader() override { return reader; }
  CAudioBuffer* GetHeadBuffer() override { return &head; }
  int64_t GetHeadFilePosition() override { return 0; }
  int GetOwnerKey() override { return 8 + 16 * 3; }
  IVoiceReader* reader;
  CAudioBuffer head;
};

// The frames the voice would play now from its current buffer.
bool PlaysFileFrames(CAudioVoiceInfo& voice, int64_t position, int frames, int64_t length) {
  CFlipBuffer* current = voice.GetCurrent();
  const auto* p = static_cast<const int16_t*>(current->GetBuffer().GetFramePointer(int(position)));
  for (int i = 0; i < frames; ++i) {
    const int64_t f = current->GetFilePosition() + position + i;
    for (int c = 0; c < 2; ++c) {
      const int16_t want = f < length ? Sample(f, c) : 0;
      if (p[2 * i + c] != want) {
        ADD_FAILURE() << "file frame " << f << " channel " << c << ": " << p[2 * i + c] << " instead of " << want;
        return false;
      }
    }
  }
  return true;
}

TEST(AudioVoiceInfo, SixteenBlocksABuffer) {
  ManualReader reader(1000000);
  TestFile file(&reader, 44100, 1000000);
  CAudioVoiceInfo voice;
  ASSERT_TRUE(voice.Allocate(44100));
  ASSERT_TRUE(voice.Start(&file));
  // 44100 / 16 is cut to 2756 frames a block. Sixteen of them cover 44096 frames, so the last 4 of
  // the buffer stay unused and the next buffer starts at file frame 44096.
  EXPECT_EQ(voice.GetBlockFrames(), 2756u);
  EXPECT_EQ(voice.GetCurrent()->GetUsableFrames(), 44096u);
  EXPECT_EQ(voice.GetCurrent()->GetSlotCount(), 16);
  EXPECT_EQ(voice.GetNext()->GetFilePosition(), 44096);
  EXPECT_TRUE(voice.IsCurrentLoaded());  // the head was copied in at once
  // The look-ahead: four blocks of the next buffer are asked for at once.
  ASSERT_EQ(reader.requests.size(), 4u);
  for (uint32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(reader.requests[k].offset, k * 2756);
    EXPECT_EQ(reader.requests[k].frames, 2756u);
    EXPECT_EQ(reader.requests[k].filePosition, 44096 + k * 2756);
  }
  // Block k is asked for when play reaches block k - 4.
  voice.SetPosition(2756 * 3 - 1);
  EXPECT_EQ(reader.requests.size(), 6u);
  voice.SetPosition(2756 * 12);
  EXPECT_EQ(reader.requests.size(), 16u);
  EXPECT_EQ(voice.GetState(), CAudioVoiceInfo::eNextComplete);
  // eNextComplete says that every block has been asked for; IsNextLoaded also needs the reads to
  // have finished.
  EXPECT_FALSE(voice.IsNextLoaded());
  reader.CompleteAll();
  EXPECT_TRUE(voice.IsNextLoaded());
  EXPECT_TRUE(voice.Free());
}

TEST(AudioVoiceInfo, AFileShorterThanABufferIsNeverRead) {
  ManualReader reader(3000);
  TestFile file(&reader, 4000, 3000);
  CAudioVoiceInfo voice;
  ASSERT_TRUE(voice.Allocate(4000));
  ASSERT_TRUE(voice.Start(&file));
  // The next buffer would start at frame 4000, past the end of the file at 3000. The voice must
  // still reach eNextComplete without a single request, or it could never flip.
  for (int64_t p = 0; p < 4000 && voice.GetState() != CAudioVoiceInfo::eNextComplete; p += 50) voice.SetPosition(p);
  EXPECT_EQ(voice.GetState(), CAudioVoiceInfo::eNextComplete);
  EXPECT_TRUE(voice.IsNextLoaded());
  EXPECT_TRUE(reader.requests.empty());
}

TEST(AudioVoiceInfo, BlocksRetireInRequestOrder) {
  ManualReader reader(100000);
  TestFile file(&reader, 1600, 100000);
  CAudioVoiceInfo voice;
  ASSERT_TRUE(voice.Allocate(1600));
  ASSERT_TRUE(voice.Start(&file));
  ASSERT_EQ(reader.requests.size(), 4u);
  CFlipBuffer* next = voice.GetNext();
  reader.Complete(1);
  reader.Complete(2);
  // CollectBlocks returns how many blocks are still pending and retires them from the oldest on.
  // Blocks 1 and 2 are read but wait behind block 0; once that is done all three go at once and 1
  // remains.
  EXPECT_EQ(next->CollectBlocks(), 4);  // block 0 is still being read
  SetState(reader.requests[0].request, BlockRequest::eReading);
  EXPECT_EQ(next->CollectBlocks(), 4);
  reader.Complete(0);
  EXPECT_EQ(next->CollectBlocks(), 1);
  reader.Complete(3);
  EXPECT_EQ(next->CollectBlocks(), 0);
  EXPECT_TRUE(voice.Free());
}

struct Offered {
  int key;
  uint32_t offset, frames;
};
// A global, because the handler is a plain function that cannot capture a test's local state. The
// test that uses it clears it first.
std::vector<Offered> g_offered;
bool Record(void*, int key, CAudioBuffer*, uint32_t offset, uint32_t frames, uint32_t) {
  g_offered.push_back({key, offset, frames});
  return true;
}

TEST(AudioVoiceInfo, StreamsAWholeFileThroughTheFillThread) {
  // 8123 frames: five full buffers of 1600 and a last one holding 123, which gives the five flips
  // expected below.
  const int64_t length = 5 * 1600 + 123;
  ThreadReader reader(length);
  TestFile file(&reader, 1600, length);
  g_offered.clear();
  SetBlockLoadedHandler(&Record, nullptr);
  CAudioVoiceInfo voice;
  ASSERT_TRUE(voice.Allocate(1600));
  ASSERT_TRUE(voice.Start(&file));
  int64_t played = 0;
  int flips = 0;
  while (played < length) {
    CFlipBuffer* current = voice.GetCurrent();
    const int64_t at = current->GetPosition();
    const int64_t usable = current->GetUsableFrames();
    // Chunks of 37 do not line up with the 100-frame blocks, so positions fall at varying places
    // inside them. The last chunk of a buffer is cut to end exactly at its edge: 43 * 37 = 1591
    // leaves 9.
    const int chunk = int(std::min<int64_t>(37, usable - at));
    ASSERT_TRUE(PlaysFileFrames(voice, at, chunk, length)) << "after " << played << " frames";
    played += chunk;
    voice.SetPosition(at + chunk);
    if (at + chunk == usable) {
      // Flip comes only after the wait has succeeded, since the next buffer may still have blocks
      // in the reader's queue.
      ASSERT_TRUE(voice.WaitNextLoaded(30000)) << "flip " << flips;
      voice.Flip();
      ++flips;
      EXPECT_EQ(voice.GetCurrent()->GetFilePosition(), played);
    }
  }
  EXPECT_EQ(flips, 5);
  EXPECT_TRUE(voice.Free());
  // The handler is global to the process, so it is taken out before other tests run.
  SetBlockLoadedHandler(nullptr, nullptr);
  // Every block was offered once, under the file's key, in order per buffer.
  EXPECT_EQ(int(g_offered.size()), reader.Queued());
  for (const auto& o : g_offered) {
    EXPECT_EQ(o.key, 8 + 16 * 3);
    // A block is 1600 / 16 = 100 frames, and the one holding the end of the file is offered at
    // full size too.
    EXPECT_EQ(o.frames, 100u);
  }
}

TEST(AudioVoiceInfo, SeeksInsideTheCurrentBufferNeedNoFlip) {
  ManualReader reader(100000);
  TestFile file(&reader, 1600, 100000);
  CAudioVoiceInfo voice;
  ASSERT_TRUE(voice.Allocate(1600));
  ASSERT_TRUE(voice.Start(&file));
  // Frame 777 lies in the current buffer, frames 0 to 1599, so the position moves at once and
  // reading ahead simply goes on.
  voice.SeekTo(777);
  EXPECT_EQ(voice.GetCurrent()->GetPosition(), 777);
  EXPECT_EQ(voice.GetState(), CAudioVoiceInfo::eRefilling);
  EXPECT_EQ(voice.GetFlags(), 0u);
  reader.CompleteAll();
  EXPECT_TRUE(voice.Free());
}

TEST(AudioVoiceInfo, ASeekOutsideFlipsOnceTheNextBufferIsLoaded) {
  const int64_t length = 100000;
  ManualReader reader(length);
  TestFile file(&reader, 1600, length);
  CAudioVoiceInfo voice;
  ASSERT_TRUE(voice.Allocate(1600));
  ASSERT_TRUE(voice.Start(&file));
  // The four look-ahead reads are finished first, so the next buffer is free to be pointed at
  // another part of the file.
  reader.CompleteAll();
  voice.SeekTo(50000);
  EXPECT_EQ(voice.GetState(), CAudioVoiceInfo::eSeekOutstanding);
  EXPECT_EQ(voice.GetFlags(), uint32_t(CAudioVoiceInfo::eFlipPending));
  ASSERT_EQ(reader.requests.size(), 5u);  // the whole of next as one block
  EXPECT_EQ(reader.requests[4].offset, 0u);
  EXPECT_EQ(reader.requests[4].frames, 1600u);
  EXPECT_EQ(reader.requests[4].filePosition, 50000u);
  // Another seek while this one is outstanding is ignored.
  voice.SeekTo(70000);
  EXPECT_EQ(reader.requests.size(), 5u);
  EXPECT_EQ(voice.GetNext()->GetFilePosition(), 50000);
  // Play goes on in the current buffer meanwhile; the overrun keeps count.
  voice.SetPosition(voice.GetCurrent()->GetPosition() + 30);
  voice.Skip(12);
  EXPECT_EQ(voice.GetOverrun(), 42u);
  EXPECT_FALSE(voice.WaitNextLoaded(0));
  reader.CompleteAll();
  ASSERT_TRUE(voice.WaitNextLoaded(-1));
  voice.Flip();
  EXPECT_EQ(voice.GetCurrent()->GetFilePosition(), 50000);
  EXPECT_EQ(voice.GetCurrent()->GetPosition(), 42);
  EXPECT_TRUE(PlaysFileFrames(voice, 42, 200, length));
  EXPECT_EQ(voice.GetNext()->GetFilePosition(), 51600);
  reader.CompleteAll();
  EXPECT_TRUE(voice.Free());
}

TEST(AudioVoiceInfo, ASeekIntoTheNextBufferStartsAtItsOffset) {
  const int64_t length = 100000;
  ManualReader reader(length);
  TestFile file(&reader, 1600, length);
  CAudioVoiceInfo voice;
  ASSERT_TRUE(voice.Allocate(1600));
  ASSERT_TRUE(voice.Start(&file));
  // The next buffer already covers frames 1600 to 3199, so it keeps its place and the seek only
  // records the offset 1850 - 1600 = 250 at which play starts after the flip.
  voice.SeekTo(1600 + 250);
  EXPECT_EQ(voice.GetSeekOffset(), 250u);
  EXPECT_EQ(voice.GetNext()->GetFilePosition(), 1600);
  reader.CompleteAll();
  ASSERT_TRUE(voice.WaitNextLoaded(-1));
  voice.Flip();
  EXPECT_EQ(voice.GetCurrent()->GetPosition(), 250);
  EXPECT_TRUE(PlaysFileFrames(voice, 250, 300, length));
  reader.CompleteAll();
  EXPECT_TRUE(voice.Free());
}

TEST(AudioVoiceInfo, ASeekBackIntoTheHeadRefillsAndKeepsReadingAhead) {
  const int64_t length = 100000;
  ManualReader reader(length);
  TestFile file(&reader, 1600, length);
  CAudioVoiceInfo voice;
  ASSERT_TRUE(voice.Allocate(1600));
  ASSERT_TRUE(voice.Start(&file));
  // Play through the first buffer and into the second.
  voice.SetPosition(1500);
  reader.CompleteAll();
  ASSERT_TRUE(voice.WaitNextLoaded(0));
  voice.Flip();
  voice.SetPosition(1300);  // the next buffer is fully asked for: complete
  ASSERT_EQ(voice.GetState(), CAudioVoiceInfo::eNextComplete);
  reader.CompleteAll();
  const size_t before = reader.requests.size();

  // The target lies in the head, which is in memory, so the current buffer is filled again within
  // the call instead of waiting for a read.
  voice.SeekTo(100);
  EXPECT_EQ(voice.GetFlags(), 0u);  // synchronous: no flip
  EXPECT_EQ(voice.GetCurrent()->GetFilePosition(), 0);
  EXPECT_EQ(voice.GetCurrent()->GetPosition(), 100);
  EXPECT_TRUE(PlaysFileFrames(voice, 100, 500, length));
  EXPECT_EQ(voice.GetNext()->GetFilePosition(), 1600);
  // The re-targeted next buffer is asked for again as play goes on, so the
  // voice can flip at the end of the head.
  voice.SetPosition(1500);
  EXPECT_GT(reader.requests.size(), before);
  reader.CompleteAll();
  ASSERT_TRUE(voice.WaitNextLoaded(0));
  voice.Flip();
  // Compares all 1600 frames, so a block left over from before the seek would be noticed.
  EXPECT_TRUE(PlaysFileFrames(voice, 0, 1600, length));
  reader.CompleteAll();
  EXPECT_TRUE(voice.Free());
}

TEST(AudioVoiceInfo, RefusedRequestsAreRetiredAndLeaveSilence) {
  ManualReader reader(100000);
  reader.refuse = true;
  TestFile file(&reader, 1600, 100000);
  CAudioVoiceInfo voice;
  ASSERT_TRUE(voice.Allocate(1600));
  // Stale frames in the buffer that the refused blocks cover.
  auto* stale = static_cast<int16_t*>(voice.GetNext()->GetBuffer().GetFramePointer(0));
  for (int i = 0; i < 3200; ++i) stale[i] = 999;
  ASSERT_TRUE(voice.Start(&file));
  // Asks for the remaining blocks too. Each is refused, and its range must be zeroed and no longer
  // count as pending, or the wait and Free would hang on reads that never come.
  voice.SetPosition(1500);
  EXPECT_EQ(voice.GetNext()->GetPending(), 0);
  EXPECT_TRUE(voice.WaitNextLoaded(1000));
  for (int i = 0; i < 3200; ++i) ASSERT_EQ(stale[i], 0) << i;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(voice.Free());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(AudioVoiceInfo, FreeGivesUpOnAFillThreadThatNeverFinishes) {
  ManualReader reader(100000);
  TestFile file(&reader, 1600, 100000);
  auto voice = std::make_unique<CAudioVoiceInfo>();
  ASSERT_TRUE(voice->Allocate(1600));
  ASSERT_TRUE(voice->Start(&file));
  ASSERT_EQ(reader.requests.size(), 4u);
  // Keeps the test short: four reads are outstanding and will not finish while Free waits, so it
  // has to give up and return false.
  voice->SetFreeWaitLimit(50);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(voice->Free());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  // The reader still holds raw pointers to the requests and the target buffer. Both must outlive
  // the voice after a failed Free, because the reads below write through them.
  voice.reset();
  // The late reads still land in memory that exists.
  reader.CompleteAll();
}

TEST(AudioVoiceInfo, AFullQueueRefusesFurtherRequests) {
  ManualReader reader(100000);
  CFlipBuffer buffer;
  ASSERT_TRUE(buffer.Allocate(1600));
  ASSERT_TRUE(buffer.SetupBlocks(100));
  ASSERT_EQ(buffer.GetSlotCount(), 16);
  // Uses a CFlipBuffer without a voice. Blocks of 100 frames in a buffer of 1600 give 16 slots,
  // and this loop fills each of them.
  for (uint32_t k = 0; k < 16; ++k) ASSERT_TRUE(buffer.RequestBlock(k * 100, 100, k * 100, &reader)) << k;
  // Every slot has a read outstanding: a 17th would take the oldest's slot.
  EXPECT_FALSE(buffer.RequestBlock(0, 100, 0, &reader));
  EXPECT_EQ(reader.requests.size(), 16u);
  reader.Complete(0);
  // A finished read does not free its slot by itself; CollectBlocks has to retire it before
  // another request can use it.
  EXPECT_EQ(buffer.CollectBlocks(), 15);
  EXPECT_TRUE(buffer.RequestBlock(0, 100, 5000, &reader));
  EXPECT_EQ(reader.requests.back().request, reader.requests.front().request);  // the retired slot again
  reader.CompleteAll();
  EXPECT_EQ(buffer.CollectBlocks(), 0);
}

TEST(AudioVoiceInfo, StartNeedsTheHead) {
  ManualReader reader(100000);
  class Headless : public IVoiceFile {
   public:
    explicit Headless(IVoiceReader* r) : r(r) {}
    IVoiceReader* GetVoiceReader() override { return r; }
    CAudioBuffer* GetHeadBuffer() override { return nullptr; }
    int64_t GetHeadFilePosition() override { return 0; }
    int GetOwnerKey() override { return 0; }
    IVoiceReader* r;
  } headless(&reader);
  CAudioVoiceInfo voice;
  ASSERT_TRUE(voice.Allocate(1600));
  // Without a head there is nothing to play at once, so Start reports failure. The voice must
  // still be one that Free can take down.
  EXPECT_FALSE(voice.Start(&headless));
  reader.CompleteAll();
  EXPECT_TRUE(voice.Free());
  CFlipBuffer tiny;
  ASSERT_TRUE(tiny.Allocate(10));
  EXPECT_FALSE(tiny.SetupBlocks(0));
  // A block must have at least one frame and fit the buffer, here 10 frames. With both setups
  // refused the buffer has no slots, so the request after them fails as well.
  EXPECT_FALSE(tiny.SetupBlocks(11));
  EXPECT_FALSE(tiny.RequestBlock(0, 10, 0, &reader));
}

}  // namespace
