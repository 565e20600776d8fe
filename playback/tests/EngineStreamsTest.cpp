// The engine's stream records: starts and stops with their delays, the end
// and the loop of an object, relocations and fades, rendered offline.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <vector>

#include "config/SettingsPlayer.h"
#include "platform/dsound/AudioDevice.h"
#include "playback/AudioBuffer.h"
#include "playback/DSDeviceManager.h"
#include "playback/PlayEngine.h"

namespace {

// Length in frames. It is no multiple of the 441-frame blocks used below, so the end falls inside
// a block: 6 × 441 = 2646 and 7 × 441 = 3087.
constexpr int kLength = 3000;

// Runs an engine with one play unit on the null audio device and renders on demand, so a test
// decides how many frames pass between two checks. Sample values tell which frame they came from,
// so one output sample shows both the read position and the level.
class StreamTest : public ::testing::Test {
 protected:
  StreamTest() : engine(352800) {}
  void SetUp() override {
    setenv("SONVERA_AUDIO", "null", 1);
    SetDSMessageSink([](UINT, const wchar_t*) {});
    GetDSDeviceTable() = CDSDeviceTable{};
    g_regDSound_MasterVolumeLeft = 1.0;
    g_regDSound_MasterVolumeRight = 1.0;
    g_regDSound_IgnoreVolume = 0;
    engine.SetPlayUnitCount(1);
    ASSERT_TRUE(engine.OpenDevices());
    ASSERT_TRUE(engine.OpenOutput());
    engine.SetOfflineMode(true);
    // Four bytes are one 16-bit stereo frame. It is rendered before a test reads the sample
    // position or starts an object, so the reset does not shift the frames a test counts.
    engine.RenderOffline(4, false);  // the output clock's reset
    // Frame i of the object holds the value 1 + i on both channels.
    audio.Allocate(kLength, CAudioBuffer::eFormat16);
    auto* p = static_cast<int16_t*>(audio.GetFramePointer(0));
    // Counting from 1 keeps frame 0 distinct from silence, and the last frame holds 3000, well
    // inside the 16-bit range.
    for (int i = 0; i < kLength; ++i) p[2 * i] = p[2 * i + 1] = int16_t(1 + i);
    object.audio = &audio;
    object.length = kLength;
  }
  void TearDown() override {
    // The environment belongs to the whole process, so the setting would otherwise carry over into
    // later tests.
    unsetenv("SONVERA_AUDIO");
    DeliverDirectSoundMessages();
    SetDSMessageSink(nullptr);
  }
  // Renders n frames and answers the left samples of unit 0's output.
  std::vector<int> Render(int n) {
    // The mix buffer is read back from frame 0 after each render, so it shows the latest block
    // alone. Tests that need a longer run append the blocks they get back.
    engine.RenderOffline(n * 4, false);
    std::vector<int16_t> s(size_t(n) * 2);
    engine.GetPlayUnit(0)->GetMixBuffer()->Read16(s.data(), 0, n);
    std::vector<int> left(s.size() / 2);
    for (int i = 0; i < n; ++i) left[size_t(i)] = s[size_t(2 * i)];
    return left;
  }
  // Another object that outlives the engine: the engine's end still
  // unbinds every object its records play.
  CEngineAudioObject& NewObject(const CEngineAudioObject& from) { return others.emplace_back(from); }
  sonvera::audio::TestClock clock;
  CAudioBuffer audio;
  CEngineAudioObject object;
  // A deque, since adding at its end leaves references to earlier elements valid. The engine and
  // the tests hold pointers into it while more objects are added.
  std::deque<CEngineAudioObject> others;
  // Declared last and so destroyed first: the audio, the objects and the clock above it still
  // exist while the engine shuts down.
  CPlayEngine engine;
};

// The float path between the 16-bit blocks may lose one step.
void ExpectNear(int value, int expected, const char* what, int at) {
  EXPECT_NEAR(value, expected, 1) << what << " at " << at;
}

}  // namespace

// The start time is an absolute sample position. With 100 frames of delay, output frame 100
// carries object frame 0, so frame 137 must read 38.
TEST_F(StreamTest, AnObjectPlaysOnItsTrackFromItsStartTime) {
  int index = -1;
  const int64_t now = engine.GetSamplePosition();
  ASSERT_TRUE(engine.StartStream(&object, &index, 60, 127, now + 100));
  EXPECT_EQ(index, 0);
  EXPECT_EQ(object.recordIndex, 0);
  EXPECT_TRUE(engine.IsTrackActive(0));
  EXPECT_EQ(engine.CountActiveSlots(), 1);
  const std::vector<int> out = Render(441);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(out[size_t(i)], 0) << i;
  for (int i = 100; i < 441; i += 37) ExpectNear(out[size_t(i)], 1 + (i - 100), "delayed start", i);
  // A start in the past begins at once.
  CEngineAudioObject& second = NewObject(object);
  second.track = 1;
  ASSERT_TRUE(engine.StartStream(&second, &index, 60, 127, 0));
  EXPECT_EQ(engine.GetStreamRecord(index)->startDelay, 0);
}

// The engine has eight stream records. With all of them taken, a start fails and leaves the object
// unbound, its recordIndex still -1; no playing stream is pushed out.
TEST_F(StreamTest, ANinthStartIsIgnored) {
  std::vector<CEngineAudioObject*> objects;
  for (int i = 0; i < 9; ++i) objects.push_back(&NewObject(object));
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(engine.StartStream(objects[size_t(i)], nullptr, 60, 127, 0)) << i;
  EXPECT_FALSE(engine.StartStream(objects[8], nullptr, 60, 127, 0));
  EXPECT_EQ(objects[8]->recordIndex, -1);
  EXPECT_EQ(engine.CountActiveSlots(), 8);
}

// Ending takes two steps: the block that reaches the last frame marks the record as ended but
// keeps it in use, and the next render frees it and unbinds the object.
TEST_F(StreamTest, ANonLoopingObjectEndsAndIsFreedABlockLater) {
  int index = -1;
  ASSERT_TRUE(engine.StartStream(&object, &index, 60, 127, 0));
  std::vector<int> out;
  for (int b = 0; b < 7; ++b) {
    const auto block = Render(441);
    out.insert(out.end(), block.begin(), block.end());
  }
  // 7 blocks = 3087 frames: the object's 3000, then silence.
  ExpectNear(out[kLength - 1], kLength, "last frame", kLength - 1);
  for (size_t i = kLength; i < out.size(); ++i) EXPECT_EQ(out[i], 0) << i;
  CEngineStreamRecord* r = engine.GetStreamRecord(index);
  EXPECT_TRUE(r->inUse);
  EXPECT_EQ(r->state, CEngineStreamRecord::eEnded);
  Render(441);
  EXPECT_FALSE(r->inUse);
  EXPECT_FALSE(engine.IsTrackActive(0));
  EXPECT_EQ(object.recordIndex, -1);
}

// The loop start is given in bytes, four to a frame, so 1000 * 4 is frame 1000 with the value
// 1001. Each further pass is 2000 frames long: output frame 3000 reads 1001, frame 4999 reads 3000
// and frame 5000 reads 1001 again. Twelve blocks, 5292 frames, cover the second jump.
TEST_F(StreamTest, ALoopingObjectGoesOnAtItsLoopStart) {
  object.flags |= CEngineAudioObject::eLoops;
  object.SetKind(CEngineAudioObject::EKind::eSampled);  // a sampled sound: its loop start counts
  // Equal to the 60 passed to StartStream, as the expected values need one object frame for each
  // output frame.
  object.rootKey = 60;
  object.loopStartBytes = 1000 * 4;
  ASSERT_TRUE(engine.StartStream(&object, nullptr, 60, 127, 0));
  std::vector<int> out;
  for (int b = 0; b < 12; ++b) {
    const auto block = Render(441);
    out.insert(out.end(), block.begin(), block.end());
  }
  ExpectNear(out[kLength - 1], kLength, "end", kLength - 1);
  ExpectNear(out[kLength], 1001, "loop start", kLength);
  ExpectNear(out[kLength + 1999], kLength, "second end", kLength + 1999);
  ExpectNear(out[kLength + 2000], 1001, "second loop", kLength + 2000);
  EXPECT_TRUE(engine.FindStream(&object) != nullptr);
}

// A relocation is a signed distance in frames that the next render applies once. From position 0,
// a distance of -1 wraps to frame 2999, so the two frames read 3000 and 1, and the position ends
// at 1.
TEST_F(StreamTest, ARelocationMovesTheReadPositionRoundTheObject) {
  object.flags |= CEngineAudioObject::eLoops;
  int index = -1;
  ASSERT_TRUE(engine.StartStream(&object, &index, 60, 127, 0));
  CEngineStreamRecord* r = engine.GetStreamRecord(index);
  r->relocationPending = true;
  r->relocationDistance = -1;
  const auto out = Render(2);
  ExpectNear(out[0], kLength, "relocated by -1", 0);
  EXPECT_EQ(r->readPosition, 1);  // read on past the end into the start
  EXPECT_FALSE(r->relocationPending);
}

TEST_F(StreamTest, StopsWithAndWithoutFade) {
  // No fade length: stopped at once.
  int index = -1;
  ASSERT_TRUE(engine.StartStream(&object, &index, 60, 127, 0));
  // Time 0 already lies in the past, so the record is freed inside the call, with no render
  // needed.
  engine.StopStream(index, 0, false);
  EXPECT_FALSE(engine.GetStreamRecord(index)->inUse);
  EXPECT_FALSE(engine.IsTrackActive(0));
  // A stop more than a block ahead ends the record at once, unrendered.
  ASSERT_TRUE(engine.StartStream(&object, &index, 60, 127, 0));
  // 20000 frames lie far beyond the 441 rendered next, so the stop time is never reached by
  // playing; the record still ends in that render and adds no sound.
  engine.StopStream(index, engine.GetSamplePosition() + 20000, true);
  auto out = Render(441);
  EXPECT_FALSE(engine.GetStreamRecord(index)->inUse);
  EXPECT_EQ(out[10], 0);
  // A stop inside the block plays up to it.
  ASSERT_TRUE(engine.StartStream(&object, &index, 60, 127, 0));
  // Frames 0 to 199 play the values 1 to 200, and silence starts at exactly frame 200. Unlike an
  // object that runs out, the record is already free after this same render.
  engine.StopStream(index, engine.GetSamplePosition() + 200, true);
  out = Render(441);
  ExpectNear(out[199], 200, "before the stop", 199);
  EXPECT_EQ(out[200], 0);
  EXPECT_FALSE(engine.GetStreamRecord(index)->inUse);
}

// The gain falls in a straight line while the object reads on. After 100 frames it stands at the
// value 101, so 250 frames into the fade the source is 351 and half of it about 175. At frame 499
// the source is 600 and a gain of 1/500 leaves about 1. The record then ends and is freed one
// render later, as at a natural end.
TEST_F(StreamTest, AFadeOutLastsOneHundredFramesPerUnit) {
  engine.SetOfflineMode(false);  // the fade-to-stop state is a real-time one
  object.fadeLength = 5;  // 500 frames
  int index = -1;
  ASSERT_TRUE(engine.StartStream(&object, &index, 60, 127, 0));
  Render(100);
  engine.StopStream(index, engine.GetSamplePosition(), false);
  CEngineStreamRecord* r = engine.GetStreamRecord(index);
  EXPECT_EQ(r->state, CEngineStreamRecord::eFadingToStop);
  const auto out = Render(700);
  // Full level at the start of the fade, half way at 250 frames, silent from 500 on.
  ExpectNear(out[0], 101, "fade start", 0);
  EXPECT_NEAR(out[250], (101 + 250) / 2, 3);
  EXPECT_LE(out[499], 2);
  for (int i = 500; i < 700; ++i) EXPECT_EQ(out[size_t(i)], 0) << i;
  EXPECT_EQ(r->state, CEngineStreamRecord::eEnded);
  Render(100);
  EXPECT_FALSE(r->inUse);
}

TEST_F(StreamTest, VelocityScalesTheVolumeAndHoldSilences) {
  int index = -1;
  ASSERT_TRUE(engine.StartStream(&object, &index, 60, 127, 0));
  Render(100);
  // Velocity 127 stands for 32767. For 63 the integer division gives 64 * 32767 / 127 = 16512,
  // which leaves 16255. A new velocity puts the playing record into the restart state, so the
  // level ramps instead of jumping. Output frame 300 then reads object frame 400, value 401, at
  // about 199.
  engine.SetObjectVelocity(&object, 63);  // 32767 - 64 × 32767 / 127
  EXPECT_EQ(object.effectiveVolume, 32767 - 64 * 32767 / 127);
  EXPECT_EQ(engine.GetStreamRecord(index)->state, CEngineStreamRecord::eRestart);
  const auto out = Render(441);
  // After the start ramp of 50 frames: the sample at the new volume.
  EXPECT_NEAR(out[300], (101 + 300) * object.effectiveVolume / 32768.0, 2);
  engine.HoldObject(&object, true);
  // The held state is checked after a short render, and the position is taken after it too, so
  // frames read before the hold took effect do not count as movement.
  Render(10);
  EXPECT_EQ(engine.GetStreamRecord(index)->state, CEngineStreamRecord::eHeld);
  const int64_t position = engine.GetStreamRecord(index)->readPosition;
  const auto held = Render(441);
  EXPECT_EQ(held[200], 0);
  EXPECT_EQ(engine.GetStreamRecord(index)->readPosition, position);
  // Letting go returns the record to playing within the call; no render is needed first.
  engine.HoldObject(&object, false);
  EXPECT_EQ(engine.GetStreamRecord(index)->state, CEngineStreamRecord::ePlaying);
}

// The tempo alone gives 120 / 100 = 1.2. A pitch of 12 then sets the speed to 1.059463 to the
// power of 12, just under 2. It takes the place of the tempo ratio, as the product would be 2.4.
TEST_F(StreamTest, SpeedFollowsTheSetupsTempoAndPitch) {
  object.SetKind(CEngineAudioObject::EKind::eTempoSynced);  // tempo-synchronised (starts silent)
  object.tempo = 100.0;
  engine.SetSetupTempo(0, 120.0);
  int index = -1;
  ASSERT_TRUE(engine.StartStream(&object, &index, 60, 127, 0));
  CEngineStreamRecord* r = engine.GetStreamRecord(index);
  EXPECT_EQ(r->state, CEngineStreamRecord::eSilent);
  EXPECT_DOUBLE_EQ(r->speed, 1.2);
  engine.SetSetupPitch(0, 12);
  EXPECT_NEAR(r->speed, 2.0, 1e-4);
  // A tempo-synchronised object starts silent, so it has to be set to playing at full volume
  // before the render.
  engine.SetStreamState(&object, CEngineStreamRecord::ePlaying, 32767);
  Render(441);
  // At (almost) speed 2 a block of 441 frames reads twice as many source frames.
  EXPECT_EQ(r->readPosition, int64_t(441 * std::pow(1.059463, 12)));
  // The factor is about 1.999998, so 441 frames give 881.999, and the cut to a whole frame leaves
  // 881, not 882.
  EXPECT_EQ(r->readPosition, 881);
}

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/win32/kernel/Sync.h"
#include "playback/AudioVoiceInfo.h"
#include "playback/BlockReads.h"
#include "playback/MidiSong.h"

namespace {

// Values run from 1 to 30000 and then repeat, so they fit 16 bits and no frame inside the file
// looks like silence.
int16_t FileSample(int64_t frame) { return int16_t(1 + frame % 30000); }

// The offset counts frames within the buffer, the position frames within the file. Frames past the
// file's length are written as zeros, so a short last block holds no old samples.
void FillFile(CAudioBuffer& buffer, uint32_t offset, uint32_t frames, int64_t filePosition, int64_t length) {
  auto* p = static_cast<int16_t*>(buffer.GetFramePointer(int(offset)));
  for (uint32_t i = 0; i < frames; ++i)
    p[2 * i] = p[2 * i + 1] = filePosition + i < length ? FileSample(filePosition + i) : 0;
}

// A reader with a fill thread of its own.
class FillThreadReader final : public IVoiceReader {
 public:
  explicit FillThreadReader(int64_t length) : length(length), worker([this] { Run(); }) {}
  // The flag is set under the lock, so the worker cannot miss it between testing its condition and
  // going to sleep. The join comes before the members are destroyed, as Run uses them until it
  // returns. Jobs still queued are dropped.
  ~FillThreadReader() override {
    {
      std::lock_guard<std::mutex> lock(m);
      stop = true;
    }
    cv.notify_all();
    worker.join();
  }
  int64_t GetLengthInFrames() override { return length; }
  // Only queues the job and returns at once; completion shows later in the request's state. The
  // request and the target buffer are not owned, so both must live until the worker is done with
  // them.
  int QueueBlockRead(BlockRequest* r, CAudioBuffer* target, int) override {
    std::lock_guard<std::mutex> lock(m);
    queue.push_back({r, target});
    cv.notify_all();
    return 0;
  }

 private:
  void Run() {
    for (;;) {
      std::pair<BlockRequest*, CAudioBuffer*> job;
      {
        // The queue lock is held just to take a job. Filling happens outside this scope, so a
        // caller can queue another read meanwhile.
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [this] { return stop || !queue.empty(); });
        if (stop) return;
        job = queue.front();
        queue.pop_front();
      }
      BlockRequest* r = job.first;
      WaitForSingleObject(r->mutex, INFINITE);
      r->state = BlockRequest::eReading;
      ReleaseMutex(r->mutex);
      // The request's mutex and the buffer's are never held together. The state turns to read
      // after the samples are written and the buffer is released, so whoever sees that state finds
      // the data in place.
      WaitForSingleObject(job.second->GetMutex(), INFINITE);
      FillFile(*job.second, r->offset, r->frames, r->filePosition, length);
      ReleaseMutex(job.second->GetMutex());
      WaitForSingleObject(r->mutex, INFINITE);
      r->state = BlockRequest::eRead;
      ReleaseMutex(r->mutex);
    }
  }
  int64_t length;
  std::mutex m;
  std::condition_variable cv;
  std::deque<std::pair<BlockRequest*, CAudioBuffer*>> queue;
  bool stop = false;
  // Last member on purpose: the thread starts running during construction and needs the mutex, the
  // queue and the stop flag to exist already.
  std::thread worker;
};

// A file whose first frames are in memory from the start, so playback can begin before the fill
// thread has delivered anything. It points to the reader without owning it.
class StreamFile final : public IVoiceFile {
 public:
  StreamFile(IVoiceReader* reader, uint32_t headFrames, int64_t length) : reader(reader) {
    head.Allocate(headFrames, CAudioBuffer::eFormat16);
    FillFile(head, 0, headFrames, 0, length);
  }
  IVoiceReader* GetVoiceReader() override { return reader; }
  CAudioBuffer* GetHeadBuffer() override { return &head; }
  int64_t GetHeadFilePosition() override { return 0; }
  int GetOwnerKey() override { return 3; }
  IVoiceReader* reader;
  CAudioBuffer head;
};

}  // namespace

// The file is five full 1600-frame blocks and 123 frames, 8123 in all, so playback has to leave
// the head, cross several buffer changes and end inside a padded block.
TEST_F(StreamTest, AStreamedObjectPlaysItsFileThroughTheReadAheadBuffers) {
  const int64_t length = 5 * 1600 + 123;
  FillThreadReader reader(length);
  StreamFile file(&reader, 1600, length);
  CAudioVoiceInfo voice;
  ASSERT_TRUE(voice.Allocate(1600));
  ASSERT_TRUE(voice.Start(&file));
  CEngineAudioObject& streamed = NewObject({});
  streamed.flags = CEngineAudioObject::eStreamed;
  streamed.readAhead = &voice;
  streamed.length = length;
  CMidiSong song(120.0, 1000);
  song.SetLength(length * 2);
  ASSERT_TRUE(song.Start(&engine, 0));
  engine.SetSetupSong(0, &song);
  ASSERT_TRUE(engine.StartStream(&streamed, nullptr, 60, 127, 0));
  std::vector<int> out;
  for (int b = 0; b < 22; ++b) {  // 22 × 441 = 9702 frames, past the end
    const auto block = Render(441);
    out.insert(out.end(), block.begin(), block.end());
    // While it plays, the song follows the frames the object read.
    const CEngineStreamRecord* r = engine.FindStream(&streamed);
    if (r != nullptr && r->state == CEngineStreamRecord::ePlaying) {
      EXPECT_EQ(song.GetPosition(), r->readPosition) << b;
      // The minimum matters just in the block where the file ends: 18 blocks are 7938 frames and
      // 19 are 8379, with 8123 in between.
      EXPECT_EQ(r->readPosition, std::min<int64_t>(length, 441 * (b + 1))) << b;
    }
  }
  // Mismatches are counted and checked once, so a shifted stream gives one failure instead of
  // thousands.
  int wrong = 0;
  for (int64_t f = 0; f < length; ++f)
    if (std::abs(out[size_t(f)] - FileSample(f)) > 1) ++wrong;
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(out[size_t(length) + 5], 0);  // ended
  // Offline the engine waited for every buffer: no read failed.
  EXPECT_EQ(engine.GetMoveBufferFailed(), 0);
  EXPECT_EQ(engine.GetRefillReadyFailed(), 0);
  // The song is a local and the engine lives on in the fixture, so the engine must let go of it
  // before the test returns.
  engine.SetSetupSong(0, nullptr);
  EXPECT_TRUE(voice.Free());
}

TEST_F(StreamTest, AStreamedObjectAtTwiceItsSpeedReadsTwiceAsFast) {
  const int64_t length = 5 * 1600 + 123;
  FillThreadReader reader(length);
  StreamFile file(&reader, 1600, length);
  CAudioVoiceInfo voice;
  ASSERT_TRUE(voice.Allocate(1600));
  ASSERT_TRUE(voice.Start(&file));
  // An output block of 441 frames at speed 2 needs 882 source frames, which fit into these 2048.
  CAudioBuffer scratch;  // the resampler's source block
  ASSERT_EQ(scratch.Allocate(2048, CAudioBuffer::eFormat16), 1);
  CEngineAudioObject& streamed = NewObject({});
  // Tempo-synchronised: 60 bpm in a 120 bpm setup plays at speed 2.
  streamed.SetKind(CEngineAudioObject::EKind::eTempoSynced);
  streamed.tempo = 60.0;
  streamed.flags = CEngineAudioObject::eStreamed;
  streamed.readAhead = &voice;
  streamed.audio = &scratch;
  streamed.length = length;
  engine.SetSetupTempo(0, 120.0);
  int index = -1;
  ASSERT_TRUE(engine.StartStream(&streamed, &index, 60, 127, 0));
  engine.SetStreamState(&streamed, CEngineStreamRecord::ePlaying, 32767);
  std::vector<int> out;
  for (int b = 0; b < 8; ++b) {  // 3528 output frames, 7056 file frames
    const auto block = Render(441);
    out.insert(out.end(), block.begin(), block.end());
  }
  // Output frame i plays file frame 2i: the ramp climbs by two a frame.
  int wrong = 0;
  for (size_t i = 10; i < out.size(); ++i)
    if (std::abs(out[i] - FileSample(int64_t(2 * i))) > 3) ++wrong;
  EXPECT_EQ(wrong, 0);
  // The ratio 120 / 60 is exactly 2, so each block reads 882 frames with nothing cut off. The
  // total of 7056 stays below the file's 8123, so the end is not reached.
  EXPECT_EQ(engine.GetStreamRecord(index)->readPosition, 8 * 882);
  EXPECT_TRUE(voice.Free());
}
