// MIDI input routed by the main controller reaches a deck's MIDI processor
// in the program's connection: a note for deck 0 passes the deck's filter
// and starts its sample track's voice in the engine; a note no track takes
// is dropped by the filter; the note-off ends the note.

#include "playback/MidiProcessor.h"
#include "playback/tests/ProgramPlayerSupport.h"

namespace {

using program_player::ProgramPlayerTest;
using sonvera::testing::RunTool;

DWORD On(int ch, int note, int vel) { return DWORD(0x90 | ch) | DWORD(note) << 8 | DWORD(vel) << 16; }

}  // namespace

TEST_F(ProgramPlayerTest, ANoteRoutedToADeckStartsItsSampleTrackThroughTheProcessor) {
  CJorvoSetup* deck = player_->GetSetup(0);
  ASSERT_NE(deck, nullptr);
  const std::string tone = MakeTone("sample.wav", 1.0, 1000, 1);
  CFileInfo record = Record(tone);
  ASSERT_TRUE(deck->LoadTrack(1, 0, record, 1, true));
  CSetupInfo* c = deck->GetContent();
  // A one-shot sample at its key.
  c->PutTrack<int32_t>(0, CSetupInfo::tKind, CSetupInfo::eKindSample);
  const int key = c->GetTrack<int32_t>(0, CSetupInfo::tKeyLow);
  StartOutput();
  const int64_t now = engine_->GetSamplePosition();

  main_->RouteEvent(CJorvoMain::kRouteDeck0, On(3, key, 100), now);  // channel 3: no track listens
  EXPECT_TRUE(deck->GetMidiProcessor()->ActiveNotes().empty());
  EXPECT_EQ(engine_->CountActiveSlots(), 0);

  main_->RouteEvent(CJorvoMain::kRouteDeck0, On(0, key, 100), now);
  const auto notes = deck->GetMidiProcessor()->ActiveNotes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].track, 0);
  EXPECT_EQ(notes[0].time, now);
  const CEngineStreamRecord* r = engine_->GetStreamRecord(notes[0].voice);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->inUse);
  EXPECT_EQ(r->object, &c->Audio(0).object);

  main_->RouteEvent(CJorvoMain::kRouteDeck0, DWORD(0x80) | DWORD(key) << 8, now + 100);
  EXPECT_TRUE(deck->GetMidiProcessor()->ActiveNotes().empty());
  EXPECT_EQ(c->GetTrack<DWORD>(0, CSetupInfo::tVoiceFlags) & CSetupInfo::eVoiceStarted, 0u);
  c->Release();
  engine_->CloseOutput();
}

// The main controller's load of a record takes an AVI file into the deck's
// video track.
TEST_F(ProgramPlayerTest, AnAviRecordLoadsIntoTheDecksVideoTrack) {
  const std::string clip = dir_ + "/entry.avi";
  const auto r = RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=gray:s=32x24:r=10:d=1", "-c:v",
                          "mpeg4", clip});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  CFileInfo record = Record(clip, 6);
  CDeckLoadRequest request;
  request.reasonCode = 1;
  request.record = &record;
  request.setup = main_->GetSetup(0);
  request.quiet = true;
  ASSERT_NE(request.setup, nullptr);
  ASSERT_TRUE(main_->LoadIntoDeck(request));
  CJorvoSetup* deck = player_->GetSetup(0);
  EXPECT_TRUE(deck->IsVideoTrackOpen(16));
  EXPECT_TRUE(deck->HasVideo());
  CSetupInfo* c = deck->GetContent();
  EXPECT_EQ(c->GetLength(), 44100);
  c->Release();
}

// A stream track's note on a deck whose streams do not run has the main
// controller start the deck, as its MIDI start does.
TEST_F(ProgramPlayerTest, AStreamTracksNoteStartsItsDeckThroughTheController) {
  CJorvoSetup* deck = player_->GetSetup(0);
  CFileInfo song = Record(MakeTone("song.wav", 2.0, 440, 1));
  ASSERT_TRUE(deck->LoadAudioFile(1, song, 1));
  CFileInfo pad = Record(MakeTone("pad.wav", 1.0, 1000, 2));
  ASSERT_TRUE(deck->LoadTrack(1, 0, pad, 1, true));
  CSetupInfo* c = deck->GetContent();
  ASSERT_EQ(c->GetTrack<int32_t>(0, CSetupInfo::tKind), CSetupInfo::eKindStreamed);
  const int key = c->GetTrack<int32_t>(0, CSetupInfo::tBaseNote);
  StartOutput();
  EXPECT_EQ(deck->GetPlayState(), CMidiSong::eStopped);
  main_->RouteEvent(CJorvoMain::kRouteDeck0, On(0, key, 100), engine_->GetSamplePosition());
  EXPECT_EQ(deck->GetPlayState(), CMidiSong::ePlaying);
  EXPECT_EQ(c->Get<int32_t>(CSetupInfo::kStreamsStarted), 1);
  EXPECT_NE(c->GetTrack<DWORD>(0, CSetupInfo::tVoiceFlags) & CSetupInfo::eVoiceStarted, 0u);
  c->Release();
  deck->Stop(-1);
  engine_->CloseOutput();
}

// The controller's fade step moves the cross-fader also while the deck it
// is routed to is being loaded.
TEST_F(ProgramPlayerTest, TheCrossfaderMovesWhileItsDeckIsBusy) {
  CJorvoSetup* deck = player_->GetSetup(1);
  StartOutput();
  deck->SetBusy(true);
  main_->RouteEvent(CJorvoMain::kRouteInternal1, 0xB0u | 16u << 8 | 100u << 16, engine_->GetSamplePosition());
  EXPECT_EQ(main_->GetCrossfader(), 100);
  // Other controllers wait for the deck: a busy deck drops them.
  main_->RouteEvent(CJorvoMain::kRouteInternal1, 0xB0u | 3u << 8 | 126u << 16, engine_->GetSamplePosition());
  EXPECT_EQ(deck->GetPitch(), 0.0);
  deck->SetBusy(false);
  main_->RouteEvent(CJorvoMain::kRouteInternal1, 0xB0u | 3u << 8 | 126u << 16, engine_->GetSamplePosition());
  EXPECT_NE(deck->GetPitch(), 0.0);
  engine_->CloseOutput();
}
