// The engine's frames: known pictures of an arrangement's slots composed
// into a target's buffers and judged pixel by pixel, the synchronous and
// free-running frame choice, the arrangement followed, the colour pick, the
// fixed-ratio commands and the slide slot's pictures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "media/CRMIntMapFileExtensionTemplate.h"
#include "media/FileInfo.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/kernel/Memory.h"
#include "platform/win32/user/Clipboard.h"
#include "skin/treelist/EffectMaps.h"
#include "video/AnimateWnd.h"
#include "video/PackedPicture.h"
#include "video/PixelRoutines.h"
#include "video/VideoComposition.h"
#include "video/VideoEngine.h"
#include "visuals/effects/VidEff.h"
#include "video/VideoEngineHost.h"
#include "video/VideoImageScaler.h"

namespace {

// Owns one 24-bit packed picture. Header and pixels lie in the same block, so a single release
// frees both; copying is deleted because two owners would release that block twice.
struct SPicture {
  BITMAPINFOHEADER* header = nullptr;
  // A refused size leaves header null, and the accessors below read through it, so callers pass
  // positive sizes.
  SPicture(int width, int height) { CreatePackedPicture(&header, width, height, 24); }
  ~SPicture() { ReleasePackedPicture(header); }
  SPicture(const SPicture&) = delete;
  SPicture& operator=(const SPicture&) = delete;
  BYTE* Pixels() const { return PackedPicturePixels(header); }
  int Width() const { return header->biWidth; }
  int Height() const { return header->biHeight; }
  // Whole rows with their fill bytes, which makes this the length to hand to memcmp: 64 x 48 gives
  // 192 * 48 = 9216.
  size_t Bytes() const { return static_cast<size_t>(Row24(Width())) * Height(); }
  // Blue, green, red of pixel (x, y), y from the top.
  BYTE* At(int x, int y) const { return Pixels() + static_cast<size_t>(Height() - 1 - y) * Row24(Width()) + x * 3; }
};

// A pattern where every pixel differs from its neighbours; `seed` tells
// pictures apart.
void FillPattern(SPicture& picture, int seed) {
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      BYTE* p = picture.At(x, y);
      // The cast keeps the low byte, so the ramps wrap: with seed 9 the blue of column 63 is 63 *
      // 7 + 9 = 450, stored as 194.
      p[0] = static_cast<BYTE>(x * 7 + seed);
      p[1] = static_cast<BYTE>(y * 11 + seed * 3);
      p[2] = static_cast<BYTE>((x + y) * 5 + seed * 5);
    }
  }
}

// The array is in memory order, blue first, which is also the order in which At() hands out a
// pixel's bytes.
void FillColour(SPicture& picture, BYTE blue, BYTE green, BYTE red) {
  const BYTE colour[3] = {blue, green, red};
  FillImageArea(picture.Pixels(), picture.Width(), picture.Height(), Row24(picture.Width()), colour);
}

// An arrangement whose answers are public fields that a test sets before it composes. The slots
// live in the object itself; the pictures they show are borrowed.
class CFakeArrangement : public IVideoArrangement {
 public:
  int GetSlotKind(int slot) override { return kinds[slot]; }
  int GetSlotUsed(int slot) override { return used[slot]; }
  // The kind decides, not the use mark: a slot of another kind yields null even when it is marked
  // as used.
  SVideoSlot* GetVideoSlot(int slot) override { return kinds[slot] == kVideoKind ? &slots[slot] : nullptr; }
  int64_t GetPlayPositionSamples() override { return position; }
  int GetPlayState() override { return playState; }
  double GetTempo() override { return tempo; }
  std::wstring GetFilePath() override { return path; }
  int GetAviStreamStart(const SVideoSlot*) override { return 0; }
  int GetAviStreamLength(const SVideoSlot*) override { return streamLength; }
  const BITMAPINFOHEADER* GetAviFrame(const SVideoSlot* slot, int index) override {
    // The index is noted before the picture is looked up. The same picture comes back for whatever
    // index is asked, so this list is the way to see which frame the engine chose.
    asked.push_back(index);
    // Pointer subtraction turns the slot back into its number, so the slot passed in must be an
    // element of this object's own array.
    const auto n = static_cast<size_t>(slot - slots);
    return n < frames.size() && frames[n] != nullptr ? frames[n]->header : nullptr;
  }

  // Slot n becomes an active AVI video slot showing `picture`.
  SVideoSlot& AddAviSlot(int n, SPicture* picture) {
    kinds[n] = kVideoKind;
    used[n] = 1;
    SVideoSlot& slot = slots[n];
    slot.flags1 = kVideoSlotAviFile;
    slot.flags2 = kVideoSlotActive;
    // Slots below n that have no picture are filled with null: adding slot 3 first makes four
    // entries, the first three null, and GetAviFrame answers null for those.
    if (frames.size() <= static_cast<size_t>(n)) frames.resize(static_cast<size_t>(n) + 1, nullptr);
    frames[static_cast<size_t>(n)] = picture;
    return slot;
  }

  int kinds[kSlots] = {};
  int used[kSlots] = {};
  SVideoSlot slots[kSlots];
  // Not owned. A picture has to outlive the frames composed from it.
  std::vector<SPicture*> frames;
  std::vector<int> asked;
  int64_t position = 0;
  int playState = 1;
  double tempo = 1.0;
  int streamLength = 1000;
  std::wstring path = L"C:\\Songs\\one.arr";
};

// Stands in for the program around the engine. Profile reads return the caller's default and
// writes are dropped, so no setting carries over from one test to the next.
class CFakeHost : public IVideoEngineHost {
 public:
  int GetProfileInt(const wchar_t*, const wchar_t*, int def) override { return def; }
  void WriteProfileInt(const wchar_t*, const wchar_t*, int) override {}
  int GetFixedRatioMode() override { return 0; }
  void SetFixedRatioMode(int) override {}
  void SetEngine(CVideoEngine*) override {}
  HWND GetMainWindow() override { return nullptr; }
  int IsPlaybackHeld() override { return 0; }
  int HasActivePlaySlot() override { return 1; }
  int AlwaysShowVisualizer() override { return 0; }
  int GetActiveDeck() override { return activeDeck; }
  // Deck numbers outside 0 and 1 give null, the same answer as a deck that no test has set.
  IVideoArrangement* GetDeckArrangement(int deck) override { return deck >= 0 && deck < 2 ? decks[deck] : nullptr; }

  int activeDeck = 0;
  IVideoArrangement* decks[2] = {nullptr, nullptr};
};

// The engine's clock during these tests. Time stands still until a test adds to it, which makes a
// measured frame interval exact.
DWORD g_now = 1000;
DWORD FakeNow() { return g_now; }

// One call of the layer mixer. Both pixel areas are copied, since the recording mixer overwrites
// the frame at once and the buffers are used again for later frames.
struct SMixCall {
  int number = 0;
  int count = 0;
  std::vector<BYTE> frameBefore;
  std::vector<BYTE> layer;
};
std::vector<SMixCall> g_mixes;
// Copies its inputs first and marks the frame afterwards; the other way round, frameBefore would
// hold the mark instead of the picture under the layer.
void RecordingMixer(const SVideoSlot&, int number, int count, BYTE* frame, const BYTE* layer, size_t bytes, int, int) {
  g_mixes.push_back({number, count, std::vector<BYTE>(frame, frame + bytes), std::vector<BYTE>(layer, layer + bytes)});
  std::memset(frame, 0x5A, bytes);  // the mix leaves a mark the test sees
}

// Shared setting of the tests: an engine on a fake host and clock, deck 0 as the active deck, and
// two 64 x 48 buffers to compose into.
class VideoComposition : public ::testing::Test {
 protected:
  static constexpr int kW = 64, kH = 48;

  void SetUp() override {
    // Host and clock are installed before the engine is made, so that whatever it asks of them
    // from its constructor on is answered by the fakes.
    SetVideoEngineHost(&host);
    SetVideoEngineClock(&FakeNow);
    g_now = 1000;
    g_mixes.clear();
    host.decks[0] = &deck;
    engine = std::make_unique<CVideoEngine>();
    // Two known colours, different in each byte, let a test recognise a buffer that was not
    // written: buffer A still reads 1, 2, 3 and buffer B 4, 5, 6.
    FillColour(bufferA, 1, 2, 3);
    FillColour(bufferB, 4, 5, 6);
  }
  void TearDown() override {
    // The engine goes first, while its host and clock are still installed. The mixer, chain, clock
    // and host are set for the whole process, so they are cleared for the next test.
    engine.reset();
    SetVideoLayerMixer(nullptr);
    SetVideoEffectChain(nullptr);
    SetVideoEngineClock(nullptr);
    SetVideoEngineHost(nullptr);
  }

  // Tests build a fresh request for each frame, because ComposeFrame writes its answer into
  // `result`. The size may differ from the buffers', as with the width of 0 that one test passes.
  SVideoFrameRequest Request(int width = kW, int height = kH) {
    SVideoFrameRequest request;
    request.width = width;
    request.height = height;
    request.bufferA = bufferA.header;
    request.bufferB = bufferB.header;
    request.targetMode = 1;
    return request;
  }

  CFakeHost host;
  CFakeArrangement deck;
  SPicture bufferA{kW, kH};
  SPicture bufferB{kW, kH};
  // Declared last, and so destroyed before the host, deck and buffers it works with, even when
  // TearDown has not reset it.
  std::unique_ptr<CVideoEngine> engine;
};

TEST_F(VideoComposition, OneSlotShowsItsPictureInBufferAWithItsFadeLevel) {
  SPicture source(kW, kH);
  FillPattern(source, 9);
  SVideoSlot& slot = deck.AddAviSlot(3, &source);
  // level 65535 is no fade; the other levels scale every byte by level / 256.
  const int levels[] = {65535, 32768, 16384 + 100, 0};
  for (int level : levels) {
    slot.flags1 = kVideoSlotAviFile | kVideoSlotFadeByLevel;
    slot.fadeLevel = level;
    // Nothing but the fade level changes between the passes, so each one asks for a redraw to give
    // ComposeFrame a reason to compose again.
    engine->RequestRedraw();
    SVideoFrameRequest request = Request();
    ASSERT_EQ(engine->ComposeFrame(&request), 1) << level;
    EXPECT_EQ(engine->GetComposedTrackCount(), 1);
    ASSERT_EQ(request.result, bufferA.header);
    // Integer division drops the remainder: 16384 + 100 = 16484 gives 64, a quarter, so a byte of
    // 200 becomes (200 * 64) >> 8 = 50. Level 32768 gives 128, one half, and level 0 gives black.
    // 65535 would give 255 and darken slightly, hence its own case.
    const int f = level == 65535 ? 256 : level / 256;
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        for (int c = 0; c < 3; ++c) {
          const int want = f == 256 ? source.At(x, y)[c] : (source.At(x, y)[c] * f) >> 8;
          ASSERT_EQ(bufferA.At(x, y)[c], want) << "level " << level << " at " << x << "," << y << " channel " << c;
        }
      }
    }
  }
  // Composing also writes the output size back into the slot, and the engine reports the size of
  // the source picture.
  EXPECT_EQ(slot.outputWidth, kW);
  EXPECT_EQ(slot.outputHeight, kH);
  int w = 0, h = 0;
  engine->GetSourceSize(&w, &h);
  EXPECT_EQ(w, kW);
  EXPECT_EQ(h, kH);
}

TEST_F(VideoComposition, TwoSlotsEndInBufferB) {
  SPicture first(kW, kH), second(kW, kH);
  FillPattern(first, 1);
  FillPattern(second, 77);
  SVideoSlot& one = deck.AddAviSlot(0, &first);
  deck.AddAviSlot(5, &second);
  one.mixWord1 = one.mixWord2 = 1;
  SetVideoLayerMixer(&RecordingMixer);
  SVideoFrameRequest request = Request();
  ASSERT_EQ(engine->ComposeFrame(&request), 1);
  EXPECT_EQ(engine->GetComposedTrackCount(), 2);
  // With one slot the finished frame is buffer A; with two it is buffer B. A caller therefore has
  // to take the frame from `result` and not assume a buffer.
  EXPECT_EQ(request.result, bufferB.header);
  ASSERT_EQ(g_mixes.size(), 1u);
  // Slots are numbered from 1 in the order they are composed, not by their place in the
  // arrangement: slot 5 is number 2 of 2. The first slot has nothing below it and brings no mixer
  // call.
  EXPECT_EQ(g_mixes[0].number, 2);
  EXPECT_EQ(g_mixes[0].count, 2);
  // Buffer B held the first slot's picture, the layer was the second's.
  EXPECT_EQ(0, std::memcmp(g_mixes[0].frameBefore.data(), first.Pixels(), first.Bytes()));
  EXPECT_EQ(0, std::memcmp(g_mixes[0].layer.data(), second.Pixels(), second.Bytes()));
  // The mark shows that what the mixer writes stays in the finished frame and nothing is copied
  // over it afterwards.
  EXPECT_EQ(bufferB.At(10, 10)[0], 0x5A);
}

TEST_F(VideoComposition, ALaterSlotIsRefusedWithoutALayerMixer) {
  SPicture first(kW, kH), second(kW, kH);
  FillPattern(first, 1);
  FillPattern(second, 77);
  SVideoSlot& one = deck.AddAviSlot(0, &first);
  SVideoSlot& two = deck.AddAviSlot(1, &second);
  one.mixWord1 = one.mixWord2 = 1;
  // RenderTrack is called directly, with the slot count 2 followed by the slot's number. Number 1
  // of 2 goes straight to buffer B as the base; number 2 needs the mixer, so it is refused with 0
  // and the base stays as it was.
  EXPECT_EQ(engine->RenderTrack(0, &one, 2, 1, bufferA.header, bufferB.header, kW, kH, 1, &deck), 1);
  EXPECT_EQ(engine->RenderTrack(0, &two, 2, 2, bufferA.header, bufferB.header, kW, kH, 1, &deck), 0);
  EXPECT_EQ(0, std::memcmp(bufferB.Pixels(), first.Pixels(), first.Bytes()));
}

TEST_F(VideoComposition, SlotsThatAreNotShownLeaveTheBuffers) {
  struct SCase {
    const char* name;
    DWORD flags1;
    DWORD flags2;
  };
  const SCase cases[] = {
      {"inactive", kVideoSlotAviFile, 0},
      {"no source kind", 0, kVideoSlotActive},
      {"visualiser (not built yet)", kVideoSlotVisualiser, kVideoSlotActive},
  };
  SPicture source(kW, kH);
  FillPattern(source, 3);
  for (const SCase& c : cases) {
    SVideoSlot& slot = deck.AddAviSlot(2, &source);
    // AddAviSlot has just set the flags of an active AVI slot; the case's flags replace them, so
    // the slot has a picture to give but is not to be shown.
    slot.flags1 = c.flags1;
    slot.flags2 = c.flags2;
    FillColour(bufferA, 1, 2, 3);
    engine->RequestRedraw();
    SVideoFrameRequest request = Request();
    // The return value is left aside here; what counts is that buffer A keeps the colour it was
    // filled with.
    engine->ComposeFrame(&request);
    EXPECT_EQ(bufferA.At(5, 5)[0], 1) << c.name;
    EXPECT_EQ(bufferA.At(5, 5)[2], 3) << c.name;
  }
}

TEST_F(VideoComposition, NothingIsComposedWithoutSizeOrWithoutARequest) {
  SPicture source(kW, kH);
  FillPattern(source, 3);
  SVideoSlot& slot = deck.AddAviSlot(0, &source);
  slot.noSource = 1;  // nothing keeps asking for frames
  // A width of 0 is refused with 0, and the refusal uses up nothing: the full-size request that
  // follows is still composed.
  SVideoFrameRequest empty = Request(0, kH);
  EXPECT_EQ(engine->ComposeFrame(&empty), 0);
  SVideoFrameRequest request = Request();
  EXPECT_EQ(engine->ComposeFrame(&request), 1);
  // The same request a second time returns 0, as nothing has changed and no redraw is pending.
  // RequestRedraw brings exactly this call back to 1.
  request = Request();
  EXPECT_EQ(engine->ComposeFrame(&request), 0);
  engine->RequestRedraw();
  request = Request();
  EXPECT_EQ(engine->ComposeFrame(&request), 1);
}

TEST_F(VideoComposition, AColourPickReadsThePixelCountedFromTheTop) {
  SPicture source(kW, kH);
  FillPattern(source, 40);
  deck.AddAviSlot(0, &source);
  SVideoFrameRequest request = Request();
  ASSERT_EQ(engine->ComposeFrame(&request), 1);
  struct SCase {
    int x, y;
  };
  for (const SCase c : {SCase{0, 0}, SCase{kW - 1, kH - 1}, SCase{13, 7}}) {
    const int point[2] = {c.x, c.y};
    // The question goes in under number 12 and the answer comes out under number 11: a flag and
    // the colour. It is filled in while a frame is composed, so TakeBytes has to come after
    // ComposeFrame.
    engine->GetParameters().RequestBytes(12, point, sizeof point);
    request = Request();
    engine->ComposeFrame(&request);
    int answer[2] = {0, 0};
    ASSERT_EQ(engine->GetParameters().TakeBytes(11, answer, sizeof answer, 1), 1) << c.x << "," << c.y;
    const BYTE* p = source.At(c.x, c.y);
    EXPECT_EQ(answer[0], 1);
    // Red sits in the low byte and blue in the third. Pixel (0, 0) with seed 40 has blue 40, green
    // 120 and red 200, which gives 200 + 120 * 256 + 40 * 65536 = 2652360.
    EXPECT_EQ(answer[1], p[2] + p[1] * 256 + p[0] * 65536) << c.x << "," << c.y;
  }
  // Column 64 is one past the last column, 63. Such a pick gets no answer, yet it is taken off the
  // list, so it does not come up again with each later frame.
  const int outside[2] = {kW, 0};
  engine->GetParameters().RequestBytes(12, outside, sizeof outside);
  request = Request();
  engine->ComposeFrame(&request);
  int answer[2] = {0, 0};
  EXPECT_EQ(engine->GetParameters().TakeBytes(11, answer, sizeof answer, 1), 0);
  EXPECT_EQ(engine->GetParameters().IsPending(12), 0);
}

TEST_F(VideoComposition, SynchronousSlotsFollowTheAudioPosition) {
  struct SCase {
    const char* name;
    int64_t position;
    int current;
    int first;
    int want;
  };
  const SCase cases[] = {
      {"one second at 25 fps", 44100, 0, 0, 25},
      {"one second from first frame 7", 44100, 0, 7, 32},
      {"within 0.3 of the next frame", 19051, 10, 0, 11},  // 10.8
      {"0.4 before the next frame", 18698, 10, 0, 10},     // 10.6
  };
  // The frame is position * 25 / 44100 plus the first frame, whatever the slot showed before:
  // 44100 gives 25, or 32 from first frame 7. A fraction counts as the next frame when less than
  // 0.3 is missing: 10.8 becomes 11, while 10.6 stays at 10.
  for (const SCase& c : cases) {
    SVideoSlot slot;
    slot.flags1 = kVideoSlotAviFile;
    slot.flags2 = kVideoSlotSynchronous;
    slot.framesPerSecond = 25;
    slot.firstFrame = c.first;
    slot.lastFrame = 1000;
    slot.currentFrame = c.current;
    deck.position = c.position;
    engine->ComputeVideoFrameIndex(0, &slot, &deck);
    EXPECT_EQ(slot.currentFrame, c.want) << c.name;
    // The position is kept in the slot because a free-running slot measures its next step from it.
    EXPECT_EQ(slot.lastAudioPosition, c.position) << c.name;
  }
}

TEST_F(VideoComposition, FreeRunningSlotsLoopOrStayAtTheLoopEnd) {
  struct SCase {
    const char* name;
    DWORD flags;
    DWORD held;
    int current;
    int want;
  };
  // 5292 samples at 25 frames per second are 3 frames.
  const SCase cases[] = {
      {"looping past the end", kVideoSlotLoop, 0, 98, 10},
      {"not looping past the end", 0, 0, 98, 98},
      {"within the loop", kVideoSlotLoop, 0, 50, 53},
      {"backwards under the start, looping", kVideoSlotLoop, 0x200, 11, 99},
      {"backwards", 0, 0x200, 50, 47},
  };
  // Each case moves 3 frames. 98 + 3 = 101 lies past 100: a looping slot goes to the start, 10,
  // and the other keeps 98 instead of moving on to 100. Backwards, 11 - 3 = 8 lies under 10 and
  // goes to 99, the last frame before loopEnd.
  for (const SCase& c : cases) {
    SVideoSlot slot;
    slot.flags1 = kVideoSlotAviFile | c.flags;
    // Bit 0x200 is key 9 of the first key word; while it is held the slot runs backwards.
    slot.heldKeys[0] = c.held;
    slot.framesPerSecond = 25;
    slot.lastFrame = 100;
    slot.loopStart = 10;
    slot.loopEnd = 100;
    slot.currentFrame = c.current;
    // The step comes from the difference to this stored position, not from the position itself:
    // 105292 - 100000 = 5292 samples.
    slot.lastAudioPosition = 100000;
    deck.position = 100000 + 5292;
    engine->ComputeVideoFrameIndex(0, &slot, &deck);
    EXPECT_EQ(slot.currentFrame, c.want) << c.name;
  }
}

TEST_F(VideoComposition, TheOwnArrangementAdvancesByTheMeasuredFrameInterval) {
  auto own = std::make_unique<CFakeArrangement>();
  // The engine takes ownership below; the plain pointer stays good for looking inside as long as
  // the engine keeps this arrangement.
  CFakeArrangement* ownRaw = own.get();
  SPicture source(kW, kH);
  FillPattern(source, 2);
  SVideoSlot& slot = ownRaw->AddAviSlot(0, &source);
  slot.framesPerSecond = 25;
  slot.lastFrame = 1000;
  slot.loopEnd = 1000;
  slot.lastAudioPosition = 1;  // running already: no synchronous start
  engine->SetOwnArrangement(std::move(own));
  // With neither deck set, the engine turns to its own arrangement. That one has no audio position
  // to follow, so its frames advance by the clock.
  host.decks[0] = nullptr;
  SVideoFrameRequest request = Request();
  ASSERT_EQ(engine->ComposeFrame(&request), 1);
  EXPECT_EQ(engine->UsesOwnSetup(), 1);
  // Taken after the first frame, so the check measures the step from the second frame alone,
  // whatever the first one did to the index.
  const int before = slot.currentFrame;
  // 80 ms later, at 25 frames per second: two frames on.
  g_now += 80;
  request = Request();
  ASSERT_EQ(engine->ComposeFrame(&request), 1);
  EXPECT_EQ(engine->GetFrameInterval(), 80u);
  EXPECT_EQ(slot.currentFrame, before + 2);
  ASSERT_FALSE(ownRaw->asked.empty());
  // The picture has to be asked for with the advanced index; asking before the step would show the
  // frame of the previous interval.
  EXPECT_EQ(ownRaw->asked.back(), before + 2);
}

TEST_F(VideoComposition, TheFollowedArrangementIsThePlayingDeckOrTheOwnOne) {
  CFakeArrangement other;
  SPicture source(kW, kH);
  deck.AddAviSlot(0, &source);
  other.AddAviSlot(0, &source);
  other.path = L"C:\\Songs\\two.arr";
  host.decks[1] = &other;
  deck.playState = 0;
  other.playState = 1;
  // Deck 0 is the active one but stands still, so the engine follows deck 1, which plays.
  EXPECT_EQ(engine->GetCurrentSetup(1), &other);
  EXPECT_NE(engine->GetChangeWord() & 1, 0);  // a new path is a change
  deck.playState = 1;
  // Now both decks play, and the active deck comes first.
  EXPECT_EQ(engine->GetCurrentSetup(1), &deck);
  EXPECT_EQ(engine->GetCurrentSetup(0), &deck);
  // A deck without a used video slot leaves the video to the own arrangement.
  deck.used[0] = 0;
  auto own = std::make_unique<CFakeArrangement>();
  IVideoArrangement* ownRaw = own.get();
  engine->SetOwnArrangement(std::move(own));
  // Deck 1 still plays with a used video slot, but it does not step in: the active deck plays too,
  // and its lack of a video slot sends the engine to its own arrangement.
  EXPECT_EQ(engine->GetCurrentSetup(1), ownRaw);
  EXPECT_EQ(engine->UsesOwnSetup(), 1);
  // A waiting arrangement replaces the own one once it is to be kept.
  auto waiting = std::make_unique<CFakeArrangement>();
  IVideoArrangement* waitingRaw = waiting.get();
  engine->SetWaitingArrangement(std::move(waiting));
  engine->UpdateState();
  EXPECT_EQ(engine->GetOwnArrangement(), ownRaw);
  // State number 4 releases the exchange. UpdateState without it leaves the waiting arrangement
  // where it is; with it the exchange takes place and the state falls back to 0, so one setting
  // serves one exchange.
  engine->SetStateInt(4, 1);
  engine->UpdateState();
  EXPECT_EQ(engine->GetOwnArrangement(), waitingRaw);
  int kept = -1;
  engine->GetStateInt(4, &kept);
  EXPECT_EQ(kept, 0);
  EXPECT_EQ(engine->GetCurrentSetup(1), waitingRaw);
}

TEST_F(VideoComposition, FixedRatioCommandsAndOutputSizes) {
  struct SCase {
    UINT command;
    int mode;
    int width, height;
    int wantHeight;
  };
  const SCase cases[] = {
      {35141, 4, 400, 100, 300},  {35142, 6, 300, 100, 400},   {35143, 5, 300, 100, 200}, {35144, 7, 300, 100, 450},
      {35147, 8, 1000, 100, 707}, {35148, 9, 1000, 100, 1414}, {35149, 2, 640, 123, 123}, {35150, 0, 640, 321, 321},
  };
  // The width stays and the height follows from it: 400 * 3 / 4 = 300, 300 * 4 / 3 = 400, 300 * 2
  // / 3 = 200, 300 * 3 / 2 = 450, then 1000 divided by and multiplied with the square root of 2.
  // Modes 2 and 0 leave the height alone, though mode 2 still counts as active.
  for (const SCase& c : cases) {
    engine->SetFixedRatioByCommand(c.command);
    EXPECT_EQ(engine->GetFixedRatioMode(), c.mode) << c.command;
    EXPECT_EQ(engine->IsFixedRatioActive(), c.mode != 0 ? 1 : 0) << c.command;
    int w = c.width, h = c.height;
    engine->GetOutputSize(&w, &h);
    EXPECT_EQ(w, c.width) << c.command;
    EXPECT_EQ(h, c.wantHeight) << c.command;
  }
  engine->SetFixedRatioByCommand(35141);
  // A command that stands for no ratio leaves the mode as it was, here 4, instead of switching the
  // ratio off.
  engine->SetFixedRatioByCommand(12345);
  EXPECT_EQ(engine->GetFixedRatioMode(), 4);
}

TEST_F(VideoComposition, AClipboardCopyHoldsTheFinishedFrame) {
  SPicture source(kW, kH);
  FillPattern(source, 21);
  deck.AddAviSlot(0, &source);
  // The request is noted here and carried out by the next ComposeFrame, so the copy holds that
  // frame and not an earlier one.
  engine->RequestClipboardCopy();
  SVideoFrameRequest request = Request();
  ASSERT_EQ(engine->ComposeFrame(&request), 1);
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE data = GetClipboardData(CF_DIB);
  ASSERT_NE(data, nullptr);
  const auto* dib = static_cast<const BITMAPINFOHEADER*>(GlobalLock(data));
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(dib->biWidth, kW);
  EXPECT_EQ(dib->biHeight, kH);
  // A 24-bit DIB has no colour table, so its pixels begin right behind the header. Rows are
  // compared with their order and padding unchanged.
  EXPECT_EQ(
      0, std::memcmp(reinterpret_cast<const BYTE*>(dib) + sizeof(BITMAPINFOHEADER), source.Pixels(), source.Bytes()));
  // The clipboard owns the memory, so the test unlocks it but does not free it; EmptyClipboard
  // lets it go, and needs the clipboard still open.
  GlobalUnlock(data);
  EmptyClipboard();
  CloseClipboard();
}

// The slide slot: a picture store that hands out one picture, and a
// crossfade that records what it is given.
class CFakePictureStore : public IVideoPictureStore {
 public:
  // The counter goes back to 0 when each Lock has its Unlock, and `lockedWhileAsked` asks for
  // exactly 1, so a missing lock and a doubled one both show.
  void Lock() override { ++locks; }
  void Unlock() override { --locks; }
  const BITMAPINFOHEADER* GetSlideShowFrame(SVideoPictureRecord* record, SVideoSlot*) override {
    lockedWhileAsked = locks == 1;
    // The copy is taken before the answers are filled in, so `records` holds what the engine sent,
    // not what the store replied.
    records.push_back(*record);
    // The visible part is given in fractions of the picture: 0, 0, 1, 1 is the whole of it, while
    // 0.25 to 0.75 across is its middle half.
    record->visibleLeft = visible[0];
    record->visibleTop = visible[1];
    record->visibleRight = visible[2];
    record->visibleBottom = visible[3];
    record->caption = caption;
    record->path = path;
    record->pictureWidth = nativeWidth;
    record->pictureHeight = nativeHeight;
    std::memcpy(record->colourValues, colourValues, sizeof colourValues);
    return current != nullptr ? current->header : nullptr;
  }
  const BITMAPINFOHEADER* GetNextSlide(int, int* level, int*) override {
    *level = nextLevel;
    return next != nullptr ? next->header : nullptr;
  }
  void SetPreloadFile(const std::wstring& file) override { preload = file; }
  int SetComment(const std::wstring& at, const wchar_t* text) override {
    // Noted before the path is compared, so a comment for a picture that is not shown appears in
    // the list too, although the call returns 0.
    comments.emplace_back(at, text);
    if (at != path) return 0;
    caption = text;  // the shown picture's comment is its caption
    return 1;
  }
  std::wstring preload;
  std::vector<std::pair<std::wstring, std::wstring>> comments;
  int locks = 0;
  bool lockedWhileAsked = false;
  SPicture* current = nullptr;
  SPicture* next = nullptr;
  int nextLevel = 0;
  int nativeWidth = 0, nativeHeight = 0;
  int colourValues[8] = {};
  std::vector<SVideoPictureRecord> records;
  double visible[4] = {0.0, 0.0, 1.0, 1.0};
  std::wstring caption;
  std::wstring path;
};

// A crossfade that really blends and counts its calls, so a test can check both the pixels and
// which of several crossfades was used.
class CFadeCrossfade : public IVideoCrossfade {
 public:
  explicit CFadeCrossfade(int id) : m_id(id) {}
  int GetId() override { return m_id; }
  void Blend(BYTE* frame, const BYTE* incoming, int width, int height, int level) override {
    // The mixer is given the weight of the frame already there, so the incoming picture's level is
    // turned round: level 64 leaves 191 for the old picture.
    CGuiFadeMix mix(255 - level);
    mix.Mix(frame, incoming, width, height, 24);
    ++blends;
  }
  int blends = 0;

 private:
  int m_id;
};

TEST_F(VideoComposition, ASlideSlotShowsTheStoresPictureAndFadesTheNextIn) {
  SPicture picture(kW, kH), incoming(kW, kH);
  FillPattern(picture, 5);
  FillPattern(incoming, 90);
  CFakePictureStore store;
  store.current = &picture;
  store.nativeWidth = 3000;
  store.nativeHeight = 2000;
  store.colourValues[0] = 40;
  engine->SetPictureStore(&store);
  auto own = std::make_unique<CFakeArrangement>();
  SVideoSlot& slot = own->AddAviSlot(0, nullptr);
  // Replaces the AVI flag that AddAviSlot set. The slot got a null picture because a slide's
  // picture comes from the store.
  slot.flags1 = kVideoSlotSlideShow;
  slot.crossfade = 1;
  engine->SetOwnArrangement(std::move(own));
  engine->SetSourceType(5);
  host.decks[0] = nullptr;
  SVideoFrameRequest request = Request();
  ASSERT_EQ(engine->ComposeFrame(&request), 1);
  EXPECT_TRUE(store.lockedWhileAsked);
  // The engine locks the store while it asks for the picture and has released it again by the time
  // ComposeFrame returns.
  EXPECT_EQ(store.locks, 0);
  EXPECT_EQ(0, std::memcmp(bufferA.Pixels(), picture.Pixels(), picture.Bytes()));
  EXPECT_EQ(engine->GetSlideColourValues()[0], 40);
  int w = 0, h = 0;
  engine->GetNativeSourceSize(&w, &h);
  EXPECT_EQ(w, 3000);
  EXPECT_EQ(h, 2000);
  // In mode 3 the output takes the picture's native size, so the 64 x 48 passed in gives way to
  // 3000 x 2000. The store reports that size separately; the picture it hands out is 64 x 48.
  engine->SetFixedRatioMode(3);
  w = kW, h = kH;
  engine->GetOutputSize(&w, &h);
  EXPECT_EQ(w, 3000);
  EXPECT_EQ(h, 2000);
  EXPECT_EQ(engine->IsNewFrameNeeded(), 0);  // a still picture asks for nothing more

  // The next picture comes in at level 64 through the crossfade chosen by id.
  auto fadeA = std::make_unique<CFadeCrossfade>(7);
  auto fadeB = std::make_unique<CFadeCrossfade>(9);
  CFadeCrossfade* chosen = fadeB.get();
  engine->AddCrossfade(std::move(fadeA));
  engine->AddCrossfade(std::move(fadeB));
  // The id goes in and the position in the order of adding comes back: 9 was added second and
  // gives 1. An unknown id gives 0, the position of the first.
  EXPECT_EQ(engine->ChooseCrossfade(9), 1);
  store.next = &incoming;
  store.nextLevel = 64;
  engine->RequestRedraw();
  request = Request();
  ASSERT_EQ(engine->ComposeFrame(&request), 1);
  EXPECT_EQ(chosen->blends, 1);
  EXPECT_EQ(engine->IsCrossfadeRunning(), 1);
  EXPECT_EQ(engine->IsNewFrameNeeded(), 1);  // the fade goes on
  for (int y = 0; y < kH; y += 5) {
    for (int x = 0; x < kW; x += 3) {
      for (int c = 0; c < 3; ++c) {
        const int a = 255 - 64, b = 64;
        // Pixel (0, 0) has blue 90 coming in and 5 going out: (90 * 64 + 5 * 191) >> 8 = 26. The
        // weights add up to 255 but the shift divides by 256, so the sum comes out slightly dark;
        // the check allows a difference of 1.
        const int want = std::min(255, (incoming.At(x, y)[c] * b + picture.At(x, y)[c] * a) >> 8);
        ASSERT_NEAR(bufferA.At(x, y)[c], want, 1) << x << "," << y;
      }
    }
  }
  // An id no crossfade has takes the first.
  EXPECT_EQ(engine->ChooseCrossfade(1234), 0);
}

// The screen mode the target window reports reaches the picture records.
TEST_F(VideoComposition, TheTargetsScreenModeGoesIntoThePictureRecord) {
  SPicture picture(kW, kH);
  FillPattern(picture, 5);
  CFakePictureStore store;
  store.current = &picture;
  engine->SetPictureStore(&store);
  auto own = std::make_unique<CFakeArrangement>();
  SVideoSlot& slot = own->AddAviSlot(0, nullptr);
  slot.flags1 = kVideoSlotSlideShow;
  engine->SetOwnArrangement(std::move(own));
  engine->SetSourceType(5);
  host.decks[0] = nullptr;
  for (int mode : {CAnimateWnd::kScreenFull, CAnimateWnd::kScreenExclusive, CAnimateWnd::kScreenWindowed}) {
    SCOPED_TRACE(mode);
    engine->RequestRedraw();
    SVideoFrameRequest request = Request();
    request.screenMode = mode;
    // Counted before composing, so that a record left from the previous mode cannot pass for this
    // one's.
    const size_t asked = store.records.size();
    ASSERT_EQ(engine->ComposeFrame(&request), 1);
    ASSERT_GT(store.records.size(), asked);
    EXPECT_EQ(store.records.back().screenMode, mode);
  }
}

TEST_F(VideoComposition, ASlideWithoutAPictureKeepsTheFrame) {
  // No picture is set, so the store answers null. The frame must then keep the fill colour from
  // its first stored pixel row to its last, which the two corners check.
  CFakePictureStore store;
  engine->SetPictureStore(&store);
  auto own = std::make_unique<CFakeArrangement>();
  SVideoSlot& slot = own->AddAviSlot(0, nullptr);
  slot.flags1 = kVideoSlotSlideShow;
  engine->SetOwnArrangement(std::move(own));
  host.decks[0] = nullptr;
  SVideoFrameRequest request = Request();
  engine->ComposeFrame(&request);
  EXPECT_EQ(bufferA.At(0, 0)[0], 1);
  EXPECT_EQ(bufferA.At(kW - 1, kH - 1)[2], 3);
}

// A video file made by ffmpeg (a smooth picture whose blue channel is 9
// times the picture's index), played by a DirectShow slot synchronous to
// the audio, composed into a frame twice its size: the frame is ffmpeg's
// own bilinear scale of the picture for that position when small pictures
// are enlarged, else the picture centred unscaled (ffmpeg's pad).
TEST_F(VideoComposition, AVideoFileSlotMatchesFfmpegsPictureForThePosition) {
  using sonvera::testing::RunTool;
  const std::string clip = sonvera::testing::TestRoot() + "/composition-clip.avi";
  // The clip has 50 pictures, 2 seconds at 25 per second. Red and green are ramps that show errors
  // in scaling or placing; blue tells which picture was decoded.
  const char* pattern = "color=s=320x240:r=25:d=2,format=rgb24,geq=r='X*255/319':g='Y*255/239':b='mod(N*9\\,256)'";
  auto r = RunTool(
      {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", pattern, "-pix_fmt", "yuv444p", "-c:v", "ffv1", clip});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  constexpr int W = 640, H = 480;
  struct SCase {
    int64_t position;
    int frame;
  };
  SPicture a(W, H), b(W, H);
  SVideoSlot& slot = deck.AddAviSlot(0, nullptr);
  // The slot gets its frames from the file opened below, so the null picture given to AddAviSlot
  // is not asked for.
  slot.flags1 = kVideoSlotDirectShow | kVideoSlotStartSynchronous;
  slot.framesPerSecond = 25;
  ASSERT_EQ(engine->OpenTrackSource(&slot, std::wstring(clip.begin(), clip.end())), 1);
  struct SFit {
    int enlarge;
    const char* filter;
  };
  const SFit fits[] = {{1, "scale=640:480:flags=bilinear"}, {0, "pad=640:480:160:120:black"}};
  for (const SFit fit : fits) {
    // 66150 samples are 37.5 frames, too far from 38 to count as reached, so 37 is wanted; 8820
    // samples are 5. The order runs forwards and then back, so the source also has to seek to an
    // earlier picture.
    for (const SCase c : {SCase{44100, 25}, SCase{44100 * 3 / 2, 37}, SCase{44100 / 5, 5}}) {
      SetEnlargeSmallPictures(fit.enlarge);
      const auto expected = RunTool({"ffmpeg", "-v", "error", "-i", clip, "-vf",
                                     "select=eq(n\\," + std::to_string(c.frame) + ")," + fit.filter, "-frames:v", "1",
                                     "-pix_fmt", "bgr24", "-f", "rawvideo", "-"});
      ASSERT_EQ(expected.exitCode, 0) << expected.err;
      ASSERT_EQ(expected.out.size(), static_cast<size_t>(W) * H * 3);
      deck.position = c.position;
      engine->RequestRedraw();
      SVideoFrameRequest request = Request(W, H);
      // These buffers are 640 x 480; the fixture's own are too small for this frame.
      request.bufferA = a.header;
      request.bufferB = b.header;
      ASSERT_EQ(engine->ComposeFrame(&request), 1);
      EXPECT_EQ(slot.currentFrame, c.frame);
      int worst = 0;
      for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
          for (int ch = 0; ch < 3; ++ch) {
            // The raw output of ffmpeg starts with the top row and has no fill bytes, so it is
            // indexed straight through, while At() turns the row number round for the stored
            // picture.
            const int want = static_cast<uint8_t>(expected.out[(static_cast<size_t>(y) * W + x) * 3 + ch]);
            worst = std::max(worst, std::abs(a.At(x, y)[ch] - want));
          }
        }
      }
      // The tolerance takes up rounding in the colour conversion and the scaling. It stays below
      // 9, the least by which the blue of neighbouring pictures differs, so a frame that is one
      // off still fails: picture 25 has blue 225 and picture 24 has 216.
      EXPECT_LE(worst, 4) << fit.filter << " at position " << c.position;
    }
  }
  // The switch is not part of the engine, so it is put back by hand for the tests that follow.
  SetEnlargeSmallPictures(0);
  int w = 0, h = 0;
  engine->GetSourceSize(&w, &h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);
  engine->CloseTrackSource(&slot);
  EXPECT_EQ(slot.source.sourceId, 0);
}

// The GUI thread's requests reach the picture store once, with the next
// slide frame; what the store reports comes back.
TEST_F(VideoComposition, SlideRequestsReachThePictureStoreOnceWithTheNextFrame) {
  SPicture picture(kW, kH);
  FillPattern(picture, 5);
  CFakePictureStore store;
  store.current = &picture;
  store.path = L"C:\\Bilder\\Urlaub\\strand.jpg";
  store.caption = L"Am Strand";
  engine->SetPictureStore(&store);
  auto own = std::make_unique<CFakeArrangement>();
  SVideoSlot& slot = own->AddAviSlot(0, nullptr);
  slot.flags1 = kVideoSlotSlideShow;
  engine->SetOwnArrangement(std::move(own));
  engine->SetSourceType(5);
  host.decks[0] = nullptr;
  // Composes one frame and returns a copy of the record the store was sent with it, taken before
  // the store's answers went in.
  auto frame = [&] {
    engine->RequestRedraw();
    SVideoFrameRequest request = Request();
    engine->ComposeFrame(&request);
    return store.records.back();
  };
  // One frame ahead of the requests, so that the engine already knows the store's path and caption
  // when they are made.
  frame();
  ASSERT_EQ(engine->SwitchMode(8), 1);  // effects bypassed
  const int values[8] = {11, 12, 13, 14, 15, 16, 17, 18};
  EXPECT_EQ(engine->SetColourValues(values), 12);
  EXPECT_EQ(engine->GetCurrentMode()->GetModeId(), 1) << "a picture change leaves the bypass mode";
  engine->RequestRotation(90.0);
  engine->RequestViewReset();
  engine->RequestResend();
  engine->RequestFrameFlag();
  engine->SetInfoText(L"Neue Bildunterschrift", 1);
  SVideoPictureRecord sent = frame();
  // The rotation has no bit of its own among the requests; it travels as a step in degrees, 90
  // here, and is back at 0 in the following record.
  EXPECT_EQ(sent.requests, kPictureRequestColourValues | kPictureRequestViewReset | kPictureRequestResend |
                               kPictureRequestFrameFlag | kPictureRequestCaption);
  EXPECT_EQ(sent.colourValues[0], 11);
  EXPECT_EQ(sent.colourValues[7], 18);
  EXPECT_EQ(sent.rotationStep, 90.0);
  EXPECT_EQ(sent.captionText, L"Neue Bildunterschrift");
  EXPECT_EQ(sent.effectsOn, 1);
  sent = frame();
  EXPECT_EQ(sent.requests, 0u) << "each request goes once";
  EXPECT_EQ(sent.rotationStep, 0.0);
  std::wstring caption;
  ASSERT_EQ(engine->GetInfoText(&caption), 1);
  // The caption that comes back is the one the store reports. This store does not take over the
  // text sent to it, so the old caption is still there, and the next call is compared with that
  // one.
  EXPECT_EQ(caption, L"Am Strand");
  EXPECT_EQ(engine->GetSlideFileName(), L"strand.jpg");
  // The same text again (case aside) is no new caption.
  engine->SetInfoText(L"am strand", 1);
  EXPECT_EQ(frame().requests, 0u);
  // Zoomed in while the store shows less than the whole picture, in the
  // slide show only.
  EXPECT_EQ(engine->IsZoomedIn(), 0);
  // The left and right edges at 0.25 and 0.75 leave half the width visible, which counts as zoomed
  // in although the full height shows.
  store.visible[0] = 0.25;
  store.visible[2] = 0.75;
  frame();
  EXPECT_EQ(engine->IsZoomedIn(), 1);
  engine->SetSourceType(3);
  EXPECT_EQ(engine->IsZoomedIn(), 0);
  EXPECT_EQ(engine->GetSlideFileName(), L"");
}

}  // namespace

namespace {
// The chain is installed as a plain function pointer and cannot carry state, so what it is given
// is left in these globals.
std::vector<DWORD> g_chainKeys;
CVideoAudioAnalyzer* g_chainAnalyzer = nullptr;
// Ignores the picture and writes one grey over the whole area, so the finished frame shows plainly
// whether the fade came after the chain.
int ChainToGrey(SVideoSlot& slot, BYTE* pixels, size_t bytes, int, int, CVideoAudioAnalyzer* analyzer) {
  g_chainKeys.push_back(slot.effectKeys[1]);
  g_chainAnalyzer = analyzer;
  std::memset(pixels, 200, bytes);
  return 1;
}
}  // namespace

// The slot's effect keys and the frame's audio analysis reach the
// installed chain, which works on the slot's picture before its fade;
// without a chain the picture stays.
TEST_F(VideoComposition, TheEffectChainRunsBeforeTheFade) {
  SPicture source(kW, kH);
  FillPattern(source, 4);
  SVideoSlot& slot = deck.AddAviSlot(1, &source);
  slot.effectKeys[1] = 0x20;
  slot.flags1 = kVideoSlotAviFile | kVideoSlotFadeByLevel;
  slot.fadeLevel = 32768;
  SVideoFrameRequest request = Request();
  ASSERT_EQ(engine->ComposeFrame(&request), 1);
  EXPECT_EQ(bufferA.At(7, 9)[1], (source.At(7, 9)[1] * 128) >> 8);  // no chain: the picture, faded
  // Emptied so that the list holds the calls of the next frame alone; its single entry then shows
  // that the chain ran once for the one slot.
  g_chainKeys.clear();
  SetVideoEffectChain(&ChainToGrey);
  engine->RequestRedraw();
  request = Request();
  ASSERT_EQ(engine->ComposeFrame(&request), 1);
  EXPECT_EQ(g_chainKeys, std::vector<DWORD>{0x20u});
  EXPECT_NE(g_chainAnalyzer, nullptr);
  EXPECT_EQ(g_chainAnalyzer, engine->GetAudioAnalyzer());
  // (200 * 128) >> 8 = 100. Had the fade come first, the chain would have written over it and the
  // frame would read 200.
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      for (int c = 0; c < 3; ++c) ASSERT_EQ(bufferA.At(x, y)[c], (200 * 128) >> 8) << x << "," << y;
}

// The slide show's calls of the engine: the caption goes to the shown
// picture (or the one named), the announced picture to the store's
// preload, and the last slide frame's record is the engine's only in
// slide-show mode.
TEST_F(VideoComposition, SlideCaptionsAnnouncedPicturesAndThePictureRecord) {
  SPicture picture(kW, kH);
  FillPattern(picture, 5);
  CFakePictureStore store;
  store.current = &picture;
  store.path = L"C:\\Fotos\\a.jpg";
  store.colourValues[3] = 17;
  engine->SetPictureStore(&store);
  auto own = std::make_unique<CFakeArrangement>();
  SVideoSlot& slot = own->AddAviSlot(0, nullptr);
  slot.flags1 = kVideoSlotSlideShow;
  engine->SetOwnArrangement(std::move(own));
  // A non-null start value, so the null found after the refused call must have been written by
  // GetPictureInfo.
  const SVideoPictureRecord* record = reinterpret_cast<const SVideoPictureRecord*>(1);
  engine->SetSourceType(1);
  EXPECT_EQ(engine->GetPictureInfo(&record), 0);
  EXPECT_EQ(record, nullptr);
  engine->SetSourceType(5);
  host.decks[0] = nullptr;
  SVideoFrameRequest request = Request();
  ASSERT_EQ(engine->ComposeFrame(&request), 1);
  ASSERT_EQ(engine->GetPictureInfo(&record), 1);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->path, store.path);
  EXPECT_EQ(record->colourValues[3], 17);

  EXPECT_EQ(engine->SetPictureCaption(L"Am Strand"), 1);
  ASSERT_EQ(store.comments.size(), 1u);
  EXPECT_EQ(store.comments[0].first, store.path);
  EXPECT_EQ(store.comments[0].second, L"Am Strand");
  // A still picture asks for no further frames by itself, so the new caption has to bring one
  // about.
  EXPECT_EQ(engine->IsNewFrameNeeded(), 1);
  // The named path goes to the store as given. This store shows a.jpg, refuses b.jpg, and its 0
  // comes back as the engine's answer.
  EXPECT_EQ(engine->SetPictureCaption(L"Anderswo", L"C:\\Fotos\\b.jpg"), 0);
  EXPECT_EQ(store.comments.back().first, L"C:\\Fotos\\b.jpg");

  engine->AnnounceNextPicture(L"C:\\Fotos\\c.jpg");
  EXPECT_EQ(store.preload, L"C:\\Fotos\\c.jpg");
  engine->SetPictureStore(nullptr);
}

// A caption given while a slide show of one picture shows it becomes that
// picture's comment (no caption drawn over the frame); while a folder's
// pictures show, it goes over the next frame instead.
TEST_F(VideoComposition, ACaptionOfTheOnePictureShownBecomesItsComment) {
  SPicture picture(kW, kH);
  FillPattern(picture, 5);
  CFakePictureStore store;
  store.current = &picture;
  store.path = L"C:\\Fotos\\a.jpg";
  engine->SetPictureStore(&store);
  host.decks[0] = nullptr;
  auto frame = [&] {
    engine->RequestRedraw();
    SVideoFrameRequest request = Request();
    engine->ComposeFrame(&request);
    return store.records.empty() ? SVideoPictureRecord() : store.records.back();
  };
  // The path is written in capitals on purpose: the store reports a.jpg, and the two must still be
  // taken for the same single picture.
  ASSERT_EQ(engine->ShowSlideFolder(L"C:\\Fotos\\A.JPG"), 1);
  // The folder is a request that the next composed frame carries out, which is why the source type
  // is checked after it.
  frame();
  ASSERT_EQ(engine->GetSourceType(), 5);
  engine->SetInfoText(L"Am Strand", 1);
  ASSERT_EQ(store.comments.size(), 1u);
  // The comment goes under the store's own spelling of the path, not the one passed to
  // ShowSlideFolder.
  EXPECT_EQ(store.comments[0].first, store.path);
  EXPECT_EQ(store.comments[0].second, L"Am Strand");
  EXPECT_EQ(frame().requests & kPictureRequestCaption, 0u);
  std::wstring caption;
  ASSERT_EQ(engine->GetInfoText(&caption), 1);
  // The same text again (case aside) is no new comment.
  engine->SetInfoText(L"am strand", 1);
  EXPECT_EQ(store.comments.size(), 1u);

  // The trailing backslash names a folder instead of a file, so the shown picture is now one among
  // several, although the store still hands out a.jpg.
  ASSERT_EQ(engine->ShowSlideFolder(L"C:\\Fotos\\"), 1);
  frame();
  engine->SetInfoText(L"Am Hafen", 1);
  EXPECT_EQ(store.comments.size(), 1u) << "a folder's picture gets the caption over the frame";
  const SVideoPictureRecord sent = frame();
  EXPECT_NE(sent.requests & kPictureRequestCaption, 0u);
  EXPECT_EQ(sent.captionText, L"Am Hafen");
  engine->SetPictureStore(nullptr);
}

// A picture chosen in the program: announced to the store, its folder
// requested as the slide show from it on with the given parameter set, and
// one use of its format counted; a record without a path asks for nothing.
TEST_F(VideoComposition, AChosenPictureStartsTheSlideShowAndCountsItsFormat) {
  SPicture picture(kW, kH);
  FillPattern(picture, 5);
  CFakePictureStore store;
  store.current = &picture;
  store.path = L"C:\\Fotos\\b.jpg";
  engine->SetPictureStore(&store);
  host.decks[0] = nullptr;
  CFileInfo record;
  record.SetPathString(L"C:\\Fotos\\b.jpg");
  // The counter belongs to the program, not the engine, and may already have a value, so the
  // checks compare with this one. The format is counted under its extension in capitals.
  const int before = g_crmMapPlayedTypes.GetAmount(L"JPG");
  CSlideshowParameter values;
  values.fadeTime = 0;
  values.durationInSamples = 9 * 44100;
  values.selectedCrossfadeId = 6;
  ASSERT_EQ(engine->ShowPicture(record, &values), 1);
  EXPECT_EQ(store.preload, L"C:\\Fotos\\b.jpg");
  EXPECT_EQ(g_crmMapPlayedTypes.GetAmount(L"JPG"), before + 1);
  // The parameter set is taken over at once, while the source type and the path are checked after
  // a frame has been composed.
  EXPECT_EQ(engine->GetSlideShowValues().durationInSamples, 9 * 44100);
  EXPECT_EQ(engine->GetSlideShowValues().selectedCrossfadeId, 6);
  SVideoFrameRequest request = Request();
  engine->ComposeFrame(&request);
  EXPECT_EQ(engine->GetSourceType(), 5);
  EXPECT_EQ(engine->GetSlidePath(), L"C:\\Fotos\\b.jpg");
  // Without a set the engine keeps its own.
  ASSERT_EQ(engine->ShowPicture(record), 1);
  EXPECT_EQ(engine->GetSlideShowValues().selectedCrossfadeId, 6);
  EXPECT_EQ(g_crmMapPlayedTypes.GetAmount(L"JPG"), before + 2);
  CFileInfo empty;
  // Refused before anything is counted: the amount stays at before + 2.
  EXPECT_EQ(engine->ShowPicture(empty), 0);
  EXPECT_EQ(g_crmMapPlayedTypes.GetAmount(L"JPG"), before + 2);
  engine->SetPictureStore(nullptr);
}

// The slide's colour values reach the slide slot's effects: each under its
// key in the slot's parameter list, the keys held in both of the slot's
// chains while a value is set and let go once all are 0; other source types
// have no slide lists.
TEST_F(VideoComposition, TheSlideColourValuesReachTheSlideSlotsEffects) {
  SPicture picture(kW, kH);
  FillPattern(picture, 5);
  CFakePictureStore store;
  store.current = &picture;
  // The values mix signs and include a 0, so that a lost sign or a skipped zero would show in the
  // entries below.
  const int values[8] = {40, -7, 12, 3, 9, 0, 5, -2};
  std::memcpy(store.colourValues, values, sizeof values);
  engine->SetPictureStore(&store);
  auto own = std::make_unique<CFakeArrangement>();
  SVideoSlot& slot = own->AddAviSlot(0, nullptr);
  slot.flags1 = kVideoSlotSlideShow;
  engine->SetOwnArrangement(std::move(own));
  engine->SetSourceType(5);
  host.decks[0] = nullptr;
  SVideoFrameRequest request = Request();
  ASSERT_EQ(engine->ComposeFrame(&request), 1);
  ASSERT_NE(slot.effectParameters, nullptr);
  // True when the key is down in both chains, 32 keys to a word: key 118 is bit 22 of word 3, and
  // key 128 is bit 0 of word 4.
  auto held = [&](int key) {
    const DWORD bit = DWORD(1) << (key % 32);
    return (slot.effectKeys[key / 32] & bit) != 0 && (slot.heldKeys[key / 32] & bit) != 0;
  };
  // Returns 0x7FFFFFFF when no entry has this key and id, so that a missing entry is not mistaken
  // for one that holds 0.
  auto entry = [&](int key, int id) -> int {
    const VidEffParamList* list = slot.effectParameters;
    for (int i = 0; i < list->GetCount(); ++i)
      if (list->GetAt(i).keys == VidEffKeySet::Bit(key) && list->GetAt(i).id == id) return list->GetAt(i).IntValue();
    return 0x7FFFFFFF;
  };
  const struct {
    int key, id, value;
  } entries[] = {{12, 0, 40}, {14, 0, -7}, {13, 0, 12}, {118, 1, 3}, {118, 0, 9},
                 {128, 0, 0}, {129, 0, 5}, {130, 0, -2}};
  // The table follows the order of `values`. Key 118 takes two of them, told apart by the id. Key
  // 128 has the value 0 and is still held, because the keys are held together as soon as one value
  // is set.
  for (const auto& e : entries) {
    EXPECT_EQ(entry(e.key, e.id), e.value) << e.key << "/" << e.id;
    EXPECT_TRUE(held(e.key)) << e.key;
  }
  // All values 0: the keys are let go (the entries stay, at 0).
  std::memset(store.colourValues, 0, sizeof store.colourValues);
  engine->RequestRedraw();
  request = Request();
  ASSERT_EQ(engine->ComposeFrame(&request), 1);
  for (const auto& e : entries) {
    EXPECT_FALSE(held(e.key)) << e.key;
    EXPECT_EQ(entry(e.key, e.id), 0) << e.key;
  }
  engine->SetSourceType(3);
  EXPECT_EQ(engine->GetSlideEffectLists({12}, 1), nullptr);
}
