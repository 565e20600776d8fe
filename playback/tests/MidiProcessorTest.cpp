// The MIDI processor on an arrangement of its own, with a host that writes
// down what the processor asks of the engine, the main window and the
// deck: sequences of short messages as a table of cases (voice starts and
// stops, the notes left sounding, placeholders, the pedal, priorities,
// counts and cycles, pitch and velocity maps, video and MIDI-output
// tracks, controllers), the pool of 512 notes used up, and the filter.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "playback/MidiProcessor.h"
#include "playback/SetupInfo.h"

namespace {

using Node = CMidiProcessor::NoteNode;

std::string Hex(unsigned v) {
  char b[16];
  std::snprintf(b, sizeof b, "%X", v);
  return b;
}

struct RecordingHost final : IMidiProcessorHost {
  CSetupInfo* content = nullptr;
  std::vector<std::string> log;
  int nextVoice = 0;
  int64_t now = 5000;
  void Add(const std::string& s) { log.push_back(s); }
  int StartVoice(int track, int note, int velocity, int64_t time) override {
    Add("start " + std::to_string(track) + " n" + std::to_string(note) + " v" + std::to_string(velocity) + " @" +
        std::to_string(time));
    return nextVoice++;
  }
  void StopVoice(int track, int voice, int64_t time) override {
    Add("stop " + std::to_string(track) + " #" + std::to_string(voice) + " @" + std::to_string(time));
  }
  void SetStreamVelocity(int track, int velocity) override {
    Add("velocity " + std::to_string(track) + " v" + std::to_string(velocity));
  }
  void StartDeck(int64_t time) override {
    Add("deck @" + std::to_string(time));
    content->Put<int32_t>(CSetupInfo::kStreamsStarted, 1);
  }
  void StartLinkedTracks() override { Add("linked"); }
  void PostMainWindow(UINT message, WPARAM wParam, LPARAM lParam) override {
    Add("post " + std::to_string(message) + " " + Hex(unsigned(wParam)) + " " + Hex(unsigned(lParam)));
  }
  void MidiOut(DWORD message) override { Add("out " + Hex(message)); }
  int64_t CurrentTime() override { return now; }
  void SetPitchFromController(int value) override { Add("pitch " + std::to_string(value)); }
  void SetChannelGain(int track, int gain) override {
    Add("gain " + std::to_string(track) + " " + std::to_string(gain));
  }
  void SetChannelPan(int track, int pan) override { Add("pan " + std::to_string(track) + " " + std::to_string(pan)); }
  void SetUnitVolume(double factor) override { Add("unit " + std::to_string(factor)); }
  void SetUnitLeftGain(int value) override { Add("left " + std::to_string(value)); }
  void SetUnitRightGain(int value) override { Add("right " + std::to_string(value)); }
  void SetPositionPercent(float percent) override { Add("percent " + std::to_string(int(percent))); }
  void SetCrossfader(int value) override { Add("fader " + std::to_string(value)); }
};

DWORD On(int ch, int note, int vel) { return DWORD(0x90 | ch) | DWORD(note) << 8 | DWORD(vel) << 16; }
DWORD Off(int ch, int note) { return DWORD(0x80 | ch) | DWORD(note) << 8; }
DWORD Cc(int ch, int k, int v) { return DWORD(0xB0 | ch) | DWORD(k) << 8 | DWORD(v) << 16; }

class MidiProcessorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    content_.Reset(3);
    content_.SetDeckIndex(1);
    host_.content = &content_;
    midi_ = std::make_unique<CMidiProcessor>(&content_, &host_);
  }

 public:
  CSetupInfo& Content() { return content_; }
  // Track n as a one-shot sample on channel 0 sounding at `key` only.
  void Sample(int n, int key, int kind = CSetupInfo::eKindSample) {
    content_.PutTrack<int32_t>(n, CSetupInfo::tUsed, 1);
    content_.PutTrack<int32_t>(n, CSetupInfo::tType, CSetupInfo::eTypeAudio);
    content_.PutTrack<int32_t>(n, CSetupInfo::tKind, kind);
    content_.PutTrack<int32_t>(n, CSetupInfo::tBaseNote, key);
    content_.PutTrack<int32_t>(n, CSetupInfo::tKeyLow, key);
    content_.PutTrack<int32_t>(n, CSetupInfo::tKeyHigh, key);
  }
  // Track n playing every note of lo … hi (kind 1: each note its own voice).
  void Keys(int n, int lo, int hi, DWORD midiFlags = 0) {
    Sample(n, lo, CSetupInfo::eKindMidi);
    content_.PutTrack<int32_t>(n, CSetupInfo::tKeyHigh, hi);
    content_.PutTrack<DWORD>(n, CMidiProcessor::tMidiFlags, midiFlags);
  }

 protected:
  void Send(DWORD message, int64_t time = 100) { midi_->Process({message, time}, nullptr, true); }
  // The active notes as "channel:note:status:sounding-note/velocity".
  std::vector<std::string> Notes() {
    std::vector<std::string> out;
    for (const Node& n : midi_->ActiveNotes())
      out.push_back(std::to_string(n.channel) + ":" + std::to_string(n.note) + ":" + Hex(n.status) + ":" +
                    std::to_string(n.soundingNote) + "/" + std::to_string(n.soundingVelocity));
    return out;
  }
  CSetupInfo content_;
  RecordingHost host_;
  std::unique_ptr<CMidiProcessor> midi_;
};

struct Case {
  const char* name;
  std::function<void(MidiProcessorTest&)> setup;
  std::vector<std::pair<DWORD, int64_t>> messages;
  std::vector<std::string> log;
  std::vector<std::string> notes;  // left active afterwards
};

class MidiSequences : public MidiProcessorTest, public ::testing::WithParamInterface<Case> {};

const Case kCases[] = {
    {"APlainSampleStartsAtItsNoteOnAndStopsAtItsNoteOff", [](MidiProcessorTest&) {},
     {{On(0, 36, 100), 200}, {Off(0, 36), 900}},
     {"start 0 n36 v100 @200", "stop 0 #0 @900"},
     {}},
    {"ANoteOnOfVelocityZeroIsANoteOff", [](MidiProcessorTest&) {},
     {{On(0, 36, 90), 10}, {On(0, 36, 0), 20}},
     {"start 0 n36 v90 @10", "stop 0 #0 @20"},
     {}},
    {"ANoteOutsideTheKeyRangeOrOnAnotherChannelSoundsNothing", [](MidiProcessorTest&) {},
     {{On(0, 37, 90), 10}, {On(1, 36, 90), 10}, {Off(0, 37), 20}},
     {},
     {}},
    {"WithThePedalDownANoteOffLeavesTheNoteSoundingUntilThePedalGoesUp", [](MidiProcessorTest&) {},
     {{Cc(0, 64, 127), 0}, {On(0, 36, 100), 10}, {Off(0, 36), 20}},
     {"start 0 n36 v100 @10"},
     {"0:255:0:36/100"}},
    {"LiftingThePedalStopsTheHeldNoteAtTheEnginesPosition", [](MidiProcessorTest&) {},
     {{Cc(0, 64, 100), 0}, {On(0, 36, 100), 10}, {Off(0, 36), 20}, {Cc(0, 64, 10), 30}},
     {"start 0 n36 v100 @10", "stop 0 #0 @5000"},
     {}},
    {"APedalDownOnlyTrackIsSilentWithThePedalUpAndIsNotHeldByIt",
     [](MidiProcessorTest& t) { t.Keys(0, 36, 36, CMidiProcessor::fPedalDown); },
     {{On(0, 36, 100), 10}, {Cc(0, 64, 127), 20}, {On(0, 36, 100), 30}, {Off(0, 36), 40}},
     {"start 0 n36 v100 @30", "stop 0 #0 @40"},
     {}},
    {"APedalUpOnlyTrackIsSilentWithThePedalDown",
     [](MidiProcessorTest& t) { t.Keys(0, 36, 36, CMidiProcessor::fPedalUp); },
     {{Cc(0, 64, 127), 0}, {On(0, 36, 100), 10}, {Cc(0, 64, 0), 20}, {On(0, 36, 100), 30}},
     {"out 7F40B0", "out 40B0", "start 0 n36 v100 @30"},
     {"0:36:90:36/100"}},
    {"LowNotePriorityLetsOnlyNotesBelowTheHeldOnesSound",
     [](MidiProcessorTest& t) { t.Keys(0, 40, 80, CMidiProcessor::fLowPriority); },
     {{On(0, 60, 100), 1}, {On(0, 62, 100), 2}, {On(0, 55, 100), 3}},
     {"start 0 n60 v100 @1", "start 0 n55 v100 @3"},
     {"0:60:90:60/100", "0:62:FF:0/0", "0:55:90:55/100"}},
    {"HighNotePriorityLetsOnlyNotesAboveTheHeldOnesSound",
     [](MidiProcessorTest& t) { t.Keys(0, 40, 80, CMidiProcessor::fHighPriority); },
     {{On(0, 60, 100), 1}, {On(0, 58, 100), 2}, {On(0, 64, 100), 3}},
     {"start 0 n60 v100 @1", "start 0 n64 v100 @3"},
     {"0:60:90:60/100", "0:58:FF:0/0", "0:64:90:64/100"}},
    {"AReleasedNoteLeavesThePriorityList",
     [](MidiProcessorTest& t) { t.Keys(0, 40, 80, CMidiProcessor::fHighPriority); },
     {{On(0, 60, 100), 1}, {Off(0, 60), 2}, {On(0, 58, 100), 3}},
     {"start 0 n60 v100 @1", "stop 0 #0 @2", "start 0 n58 v100 @3"},
     {"0:58:90:58/100"}},
    // 64 leaves from the middle of the held list (62 came after it, 60
    // before): the highest note held is 62 again, so 63 sounds.
    {"AReleaseFromTheMiddleOfThePriorityListLeavesTheOthersHeld",
     [](MidiProcessorTest& t) { t.Keys(0, 40, 80, CMidiProcessor::fHighPriority); },
     {{On(0, 60, 100), 1}, {On(0, 64, 100), 2}, {On(0, 62, 100), 3}, {Off(0, 64), 4}, {On(0, 63, 100), 5},
      {On(0, 61, 100), 6}},
     {"start 0 n60 v100 @1", "start 0 n64 v100 @2", "stop 0 #1 @4", "start 0 n63 v100 @5"},
     {"0:60:90:60/100", "0:62:FF:0/0", "0:63:90:63/100", "0:61:FF:0/0"}},
    // Held notes belong to their track: a release on the low-priority
    // track leaves the high-priority track's list as it was.
    {"EachTrackKeepsAPriorityListOfItsOwn",
     [](MidiProcessorTest& t) {
       t.Keys(0, 40, 60, CMidiProcessor::fHighPriority);
       t.Keys(1, 61, 80, CMidiProcessor::fLowPriority);
     },
     {{On(0, 50, 100), 1}, {On(0, 70, 100), 2}, {Off(0, 70), 3}, {On(0, 75, 100), 4}, {On(0, 45, 100), 5}},
     {"start 0 n50 v100 @1", "start 1 n70 v100 @2", "stop 1 #1 @3", "start 1 n75 v100 @4"},
     {"0:50:90:50/100", "0:75:91:75/100", "0:45:FF:0/0"}},
    {"TheCountLimitLetsTheFirstNotesSoundAndTheRestArePlaceholders",
     [](MidiProcessorTest& t) {
       t.Keys(0, 40, 80, CMidiProcessor::fFirstSound);
       t.Content().PutTrack<int32_t>(0, CSetupInfo::tCountLimit, 2);
     },
     {{On(0, 50, 100), 1}, {On(0, 51, 100), 2}, {On(0, 52, 100), 3}, {Off(0, 52), 4}, {On(0, 53, 100), 5}},
     {"start 0 n50 v100 @1", "start 0 n51 v100 @2"},
     {"0:50:90:50/100", "0:51:90:51/100", "0:53:FE:0/0"}},
    {"TheCountLimitTheOtherWayMakesTheFirstNotesPlaceholders",
     [](MidiProcessorTest& t) {
       t.Keys(0, 40, 80, CMidiProcessor::fFirstSilent);
       t.Content().PutTrack<int32_t>(0, CSetupInfo::tCountLimit, 1);
     },
     {{On(0, 50, 100), 1}, {On(0, 51, 100), 2}, {Off(0, 50), 3}, {Off(0, 51), 4}, {On(0, 52, 100), 5}},
     {"start 0 n51 v100 @2", "stop 0 #0 @4"},
     {"0:52:FE:0/0"}},
    {"EveryNthNoteSoundsAndTheOthersAreSkipped",
     [](MidiProcessorTest& t) {
       t.Keys(0, 40, 80, CMidiProcessor::fEveryNth);
       t.Content().PutTrack<int32_t>(0, CSetupInfo::tCycleLength, 3);
     },
     {{On(0, 50, 100), 1}, {On(0, 51, 100), 2}, {On(0, 52, 100), 3}, {On(0, 53, 100), 4}},
     {"start 0 n52 v100 @3"},
     {"0:52:90:52/100"}},
    {"FixedPitchSoundsTransposePlusSixtyForEveryNote",
     [](MidiProcessorTest& t) {
       t.Keys(0, 40, 80, CMidiProcessor::fFixedPitch);
       t.Content().PutTrack<int32_t>(0, CSetupInfo::tTranspose, 5);
     },
     {{On(0, 41, 100), 1}, {On(0, 77, 90), 2}},
     {"start 0 n65 v100 @1", "start 0 n65 v90 @2"},
     {"0:41:90:65/100", "0:77:90:65/90"}},
    {"FixedPitchFromTheValueMapKeepsTheVelocity",
     [](MidiProcessorTest& t) {
       t.Keys(0, 40, 80, CMidiProcessor::fFixedPitch | CMidiProcessor::fMappedPitch);
       CSetupInfo& c = t.Content();
       c.Record()[CSetupInfo::TrackOffset(0, CSetupInfo::tValueMap) + 41] = 70;
       c.Record()[CSetupInfo::TrackOffset(0, CSetupInfo::tValueMap) + 100] = 3;  // not used for the velocity
     },
     {{On(0, 41, 100), 1}},
     {"start 0 n70 v100 @1"},
     {"0:41:90:70/100"}},
    {"TransposeVelocityOffsetAndTheValueMapShapeTheSoundingNote",
     [](MidiProcessorTest& t) {
       t.Keys(0, 40, 80);
       CSetupInfo& c = t.Content();
       c.PutTrack<int32_t>(0, CSetupInfo::tTranspose, -12);
       c.PutTrack<int32_t>(0, CMidiProcessor::tVelocityOffset, 40);
       c.PutTrack<int32_t>(0, CSetupInfo::tOutChannel, 3);
       c.Record()[CSetupInfo::TrackOffset(0, CSetupInfo::tValueMap) + 127] = 64;  // 100 + 40 clamps to 127
       c.Record()[CSetupInfo::TrackOffset(0, CSetupInfo::tValueMap) + 20] = 0;    // velocity 20 is ignored
     },
     {{On(0, 60, 100), 1}, {On(0, 61, 20), 2}},
     {"start 0 n48 v64 @1"},
     {"0:60:93:48/64"}},
    {"APlaceholderReleasedStopsNothing",
     [](MidiProcessorTest& t) { t.Keys(0, 40, 80, CMidiProcessor::fLowPriority); },
     {{On(0, 60, 100), 1}, {On(0, 70, 100), 2}, {Off(0, 70), 3}},
     {"start 0 n60 v100 @1"},
     {"0:60:90:60/100"}},
    {"AVideoTrackIsTriggeredThroughTheMainWindow",
     [](MidiProcessorTest& t) {
       CSetupInfo& c = t.Content();
       c.PutTrack<int32_t>(16, CSetupInfo::tUsed, 1);
       c.PutTrack<int32_t>(16, CSetupInfo::tType, CSetupInfo::eTypeVideo);
       c.PutTrack<int32_t>(16, CSetupInfo::tKeyLow, 40);
       c.PutTrack<int32_t>(16, CSetupInfo::tKeyHigh, 50);
       c.PutTrack<int32_t>(16, CSetupInfo::tOutChannel, 0);
     },
     {{On(0, 47, 100), 1}, {Off(0, 47), 2}},
     {"post 1232 100001 642F90", "post 1233 100001 642F00"},
     {}},
    {"AMidiOutputTrackSendsItsNotes",
     [](MidiProcessorTest& t) {
       CSetupInfo& c = t.Content();
       c.PutTrack<int32_t>(21, CSetupInfo::tUsed, 1);  // type 1, kind 1, all keys
       c.PutTrack<int32_t>(21, CSetupInfo::tOutChannel, 2);
       c.PutTrack<int32_t>(21, CSetupInfo::tTranspose, 1);
     },
     {{On(0, 60, 100), 1}, {Off(0, 60), 2}},
     {"out 643D92", "out 643D82"},
     {}},
    {"AStreamTrackStartsTheDeckAndItsVoiceAtItsBaseNote",
     [](MidiProcessorTest& t) { t.Sample(2, 38, CSetupInfo::eKindStreamed); },
     {{On(0, 38, 80), 700}, {Off(0, 38), 900}},
     {"deck @700", "start 2 n38 v80 @700", "velocity 2 v80", "stop 2 #0 @900"},
     {}},
    {"AStreamStartedWithTheDeckTakesTheVelocityGainAtItsNote",
     [](MidiProcessorTest& t) {
       t.Sample(20, 44, CSetupInfo::eKindStreamed);
       CSetupInfo& c = t.Content();
       c.Put<int32_t>(CSetupInfo::kStreamsStarted, 1);
       c.PutTrack<DWORD>(20, CSetupInfo::tVoiceFlags, CSetupInfo::eVoiceStarted);
       c.PutTrack<DWORD>(20, CSetupInfo::tFlags, 4);
     },
     {{On(0, 44, 127), 700}, {Off(0, 44), 900}},
     {"velocity 20 v127"},
     {}},
    {"ControllersSetTheDecksPitchGainPanUnitLevelsPositionAndFader", [](MidiProcessorTest&) {},
     {{Cc(2, 3, 63), 0}, {Cc(2, 7, 63), 0}, {Cc(2, 10, 126), 0}, {Cc(0, 12, 63), 0}, {Cc(0, 14, 126), 0},
      {Cc(0, 15, 0), 0}, {Cc(0, 13, 127), 0}, {Cc(0, 16, 90), 0}},
     {"pitch 63", "gain 18 32767", "pan 18 200", "unit 0.500000", "left 126", "right 0", "percent 100",
      "fader 90"},
     {}},
    {"ForwardedControllersAreConvertedAndMappedOrKeptInAValueSlot",
     [](MidiProcessorTest& t) {
       CSetupInfo& c = t.Content();
       t.Keys(0, 40, 80, CMidiProcessor::fForwardControllers | CMidiProcessor::fConvertController |
                             CMidiProcessor::fMapController);
       c.Record()[CSetupInfo::TrackOffset(0, CSetupInfo::tControllers)] = 20;
       c.Record()[CSetupInfo::TrackOffset(0, CSetupInfo::tValueMap) + 30] = 99;
       c.PutTrack<int32_t>(0, CSetupInfo::tOutChannel, 5);
     },
     {{Cc(0, 1, 30), 0}, {Cc(0, 121, 30), 0}},
     {"out 6314B5", "out 1E79B0"},
     {}},
    {"ANoteControllerOf129KeepsTheNoteFromSounding",
     [](MidiProcessorTest& t) {
       CSetupInfo& c = t.Content();
       t.Keys(0, 40, 80, CMidiProcessor::fNoteController);
       c.Record()[CSetupInfo::TrackOffset(0, CSetupInfo::tControllers) + 3] = 129;
       c.Record()[CSetupInfo::TrackOffset(0, CMidiProcessor::tSlotIndex)] = 2;
     },
     {{On(0, 57, 100), 1}},
     {},
     {}},
};

TEST_P(MidiSequences, Run) {
  Sample(0, 36);
  GetParam().setup(*this);
  for (const auto& [message, time] : GetParam().messages) Send(message, time);
  EXPECT_EQ(host_.log, GetParam().log);
  EXPECT_EQ(Notes(), GetParam().notes);
  EXPECT_EQ(midi_->GetFreeCount(), CMidiProcessor::kPoolNodes - int(GetParam().notes.size()));
  EXPECT_EQ(content_.Get<int16_t>(87756), midi_->GetFreeCount());
}

INSTANTIATE_TEST_SUITE_P(Table, MidiSequences, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace

TEST_F(MidiProcessorTest, TheNoteControllerIntoAValueSlotKeepsTheValue) {
  Keys(0, 40, 80, CMidiProcessor::fNoteController | CMidiProcessor::fVelocityController);
  content_.Record()[CSetupInfo::TrackOffset(0, CSetupInfo::tControllers) + 3] = 129;
  content_.Record()[CSetupInfo::TrackOffset(0, CSetupInfo::tControllers) + 4] = 7;
  content_.Record()[CSetupInfo::TrackOffset(0, CMidiProcessor::tSlotIndex)] = 2;
  Send(On(0, 57, 100));
  EXPECT_EQ(content_.Record()[CSetupInfo::TrackOffset(0, CMidiProcessor::tValueSlots + 2)], 57);
  // The velocity controller still went out on channel 0.
  EXPECT_EQ(host_.log, (std::vector<std::string>{"out 6407B0"}));
  // A slot index outside the slots writes nothing past them.
  content_.Record()[CSetupInfo::TrackOffset(0, CMidiProcessor::tSlotIndex)] = 200;
  const uint8_t next = content_.Record()[CSetupInfo::TrackOffset(1, 0)];
  Send(On(0, 58, 100));
  EXPECT_EQ(content_.Record()[CSetupInfo::TrackOffset(1, 0)], next);
  // A note kept silent this way gives its count back.
  content_.PutTrack<DWORD>(0, CMidiProcessor::tMidiFlags,
                           CMidiProcessor::fNoteController | CMidiProcessor::fFirstSound);
  Send(On(0, 59, 100));
  EXPECT_EQ(content_.GetTrack<int32_t>(0, CMidiProcessor::tHeldCounter), 0);
  EXPECT_EQ(midi_->GetFreeCount(), CMidiProcessor::kPoolNodes);
}

TEST_F(MidiProcessorTest, WithAllFiveHundredAndTwelveNotesInUseFurtherNotesAreIgnoredUntilNodesReturn) {
  Keys(0, 0, 127);
  for (int i = 0; i < 600; ++i) Send(On(0, i % 128, 100), i);
  EXPECT_EQ(midi_->GetFreeCount(), 0);
  EXPECT_EQ(midi_->ActiveNotes().size(), size_t(CMidiProcessor::kPoolNodes));
  EXPECT_EQ(host_.log.size(), size_t(CMidiProcessor::kPoolNodes));
  EXPECT_EQ(host_.log.back(), "start 0 n127 v100 @511");
  // One note-off ends every node of its note: 512 / 128 = 4 of note 5.
  host_.log.clear();
  Send(Off(0, 5), 1000);
  EXPECT_EQ(host_.log.size(), 4u);
  EXPECT_EQ(midi_->GetFreeCount(), 4);
  Send(On(0, 99, 100), 1001);
  EXPECT_EQ(host_.log.back(), "start 0 n99 v100 @1001");
  for (int n = 0; n < 128; ++n) Send(Off(0, n), 2000);
  EXPECT_EQ(midi_->GetFreeCount(), CMidiProcessor::kPoolNodes);
  EXPECT_TRUE(midi_->ActiveNotes().empty());
}

TEST_F(MidiProcessorTest, ReleasingTheTracksEndsTheirNotesHeldOrTransposed) {
  Keys(0, 40, 80);
  content_.PutTrack<int32_t>(0, CSetupInfo::tTranspose, 7);
  Keys(1, 20, 30);
  Send(Cc(0, 64, 127));
  Send(On(0, 50, 100), 1);
  Send(Off(0, 50), 2);  // held by the pedal
  Send(On(0, 60, 100), 3);
  Send(On(0, 25, 100), 4);
  host_.log.clear();
  midi_->ReleaseTrackNotes(0, 0, 800);
  EXPECT_EQ(host_.log, (std::vector<std::string>{"stop 0 #0 @800", "stop 0 #1 @800"}));
  ASSERT_EQ(midi_->ActiveNotes().size(), 1u);
  EXPECT_EQ(midi_->ActiveNotes()[0].track, 1);
}

TEST_F(MidiProcessorTest, TheFilterDropsUnmatchedMessagesAndLetsSystemMessagesPass) {
  Sample(0, 36);
  EXPECT_EQ(midi_->Filter(0xFA), 0xFAu);
  EXPECT_EQ(midi_->Filter(On(0, 36, 100)), On(0, 36, 100));
  EXPECT_EQ(midi_->Filter(On(0, 37, 100)), 0u);
  EXPECT_EQ(midi_->Filter(On(3, 36, 100)), 0u);
  EXPECT_EQ(midi_->Filter(Cc(0, 7, 100)), Cc(0, 7, 100));
  EXPECT_EQ(midi_->Filter(Cc(4, 7, 100)), 0u);
}

TEST_F(MidiProcessorTest, ASecondPressOnAToggleSampleStopsIt) {
  Sample(0, 36);
  content_.PutTrack<DWORD>(0, CSetupInfo::tFlags, 4);
  // Before it ever started, its note-offs are dropped.
  EXPECT_EQ(midi_->Filter(Off(0, 36)), 0u);
  ASSERT_EQ(midi_->Filter(On(0, 36, 100)), On(0, 36, 100));
  Send(On(0, 36, 100), 10);
  EXPECT_EQ(host_.log, (std::vector<std::string>{"start 0 n36 v100 @10"}));
  // Within the guard the release is dropped and the note stays active.
  CMidiProcessor::SetNoteOffGuardMs(100);
  host_.now = 10 + 4409;
  EXPECT_EQ(midi_->Filter(Off(0, 36)), 0u);
  // A further press becomes the note-off that stops the sample.
  const DWORD second = midi_->Filter(On(0, 36, 100));
  EXPECT_EQ(second, Off(0, 36) | 100u << 16);
  Send(second, 20);
  EXPECT_EQ(host_.log.back(), "stop 0 #0 @20");
  EXPECT_TRUE(midi_->ActiveNotes().empty());
  EXPECT_EQ(content_.GetTrack<DWORD>(0, CSetupInfo::tVoiceFlags) & 3u, 0u);
  // Past the guard a release passes.
  Send(On(0, 36, 100), 30);
  host_.now = 30 + 4411;
  EXPECT_EQ(midi_->Filter(Off(0, 36)), Off(0, 36));
  CMidiProcessor::SetNoteOffGuardMs(0);
}
