// The deck's side of its MIDI processor: the entry points the main
// controller's dispatch uses, and the processor's host over the deck, the
// play engine and the main window.

#include "platform/mfc/Wnd.h"
#include "platform/mfc/WinThread.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/winmm/Midi.h"
#include "playback/EngineFormat.h"
#include "playback/JorvoSetup.h"
#include "playback/MidiProcessor.h"
#include "playback/PlayEngine.h"
#include "playback/PlayerHost.h"
#include "playback/SetupInfo.h"

namespace {

HMIDIOUT g_midiOut = nullptr;


class CDeckMidiHost final : public IMidiProcessorHost {
 public:
  explicit CDeckMidiHost(CJorvoSetup& deck) : m_deck(deck) {}

  int StartVoice(int track, int note, int velocity, int64_t time) override {
    CPlayEngine* engine = GetPlayEngine();
    CSetupInfo* c = m_deck.GetContent();
    int index = -1;
    if (engine != nullptr && c != nullptr) {
      CSetupInfo::TrackAudio& a = c->Audio(track);
      if (a.buffer != nullptr && a.object.audio != nullptr) {
        CEngineLockHold hold(engine);
        // A sample plays at the pitch of its note; a stream follows the tempo.
        const bool stream = c->GetTrack<int32_t>(track, CSetupInfo::tKind) == CSetupInfo::eKindStreamed;
        if (!stream) a.object.SetKind(CEngineAudioObject::EKind::eSampled);
        if (!engine->StartStream(&a.object, &index, note, velocity, time)) index = -1;
      }
    }
    if (c != nullptr) c->Release();
    return index;
  }
  void StopVoice(int track, int voice, int64_t time) override {
    CPlayEngine* engine = GetPlayEngine();
    CSetupInfo* c = m_deck.GetContent();
    if (engine != nullptr && c != nullptr) {
      CEngineLockHold hold(engine);
      if (voice < 0) voice = c->GetTrack<int32_t>(track, CSetupInfo::tVoice);
      // The record may have ended and been taken by another sound since.
      const CEngineStreamRecord* r = engine->GetStreamRecord(voice);
      if (r != nullptr && r->inUse && r->object == &c->Audio(track).object) engine->StopStream(voice, time, false);
    }
    if (c != nullptr) c->Release();
  }
  void SetStreamVelocity(int track, int velocity) override {
    CPlayEngine* engine = GetPlayEngine();
    CSetupInfo* c = m_deck.GetContent();
    if (engine != nullptr && c != nullptr) engine->SetObjectVelocity(&c->Audio(track).object, velocity);
    if (c != nullptr) c->Release();
  }
  // The main controller starts a player deck (as for a MIDI start); a
  // deck without one starts itself.
  void StartDeck(int64_t time) override {
    const int deck = m_deck.GetDeck();
    if (IPlayerHost* host = GetPlayerHost(); deck >= 0 && deck <= 1 && host != nullptr && host->StartDeck(deck, time))
      return;
    m_deck.PlayFrom(time, 0, 0);
  }
  // No track of this system waits for a linked start: nothing sets the
  // waiting flag but an arrangement file, and its streams start with the deck.
  void StartLinkedTracks() override {}
  void PostMainWindow(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (CWnd* main = AfxGetMainWnd()) main->PostMessage(message, wParam, lParam);
  }
  // The process's MIDI output: no device is ever opened, so the handle
  // stays empty and the messages reach nothing.
  void MidiOut(DWORD message) override { midiOutShortMsg(g_midiOut, message); }
  int64_t CurrentTime() override {
    CPlayEngine* engine = GetPlayEngine();
    return engine != nullptr ? engine->GetSamplePosition() : 0;
  }
  void SetPitchFromController(int value) override { m_deck.SetPitchFromController(value); }
  void SetChannelGain(int engineTrack, int gain) override {
    if (CPlayEngine* engine = GetPlayEngine()) engine->SetTrackVolume(engineTrack, double(gain) / kFullVolume);
  }
  void SetChannelPan(int engineTrack, int pan) override {
    if (CPlayEngine* engine = GetPlayEngine()) engine->SetTrackPan(engineTrack, pan);
  }
  void SetUnitVolume(double factor) override {
    if (CPlayEngine* engine = GetPlayEngine()) engine->SetUnitVolume(0, factor);
  }
  void SetUnitLeftGain(int value) override {
    if (CPlayEngine* engine = GetPlayEngine()) engine->SetUnitLeftGain(0, value);
  }
  void SetUnitRightGain(int value) override {
    if (CPlayEngine* engine = GetPlayEngine()) engine->SetUnitRightGain(0, value);
  }
  void SetPositionPercent(float percent) override { m_deck.SetPositionPercent(percent); }
  void SetCrossfader(int value) override {
    if (IPlayerHost* host = GetPlayerHost()) host->SetCrossfader(value);
  }

 private:
  CJorvoSetup& m_deck;
};

}  // namespace

std::unique_ptr<IMidiProcessorHost> CreateDeckMidiHost(CJorvoSetup& deck) {
  return std::make_unique<CDeckMidiHost>(deck);
}

void CJorvoSetup::InitNoteLists() { m_pMidi->InitNoteLists(); }

void CJorvoSetup::SetMidiHost(IMidiProcessorHost* host) { m_pMidi->SetHost(host != nullptr ? host : m_pMidiHost.get()); }

DWORD CJorvoSetup::FilterMidiMessage(DWORD message) { return m_pMidi->Filter(message); }

void CJorvoSetup::ProcessMidiMessage(DWORD message, int64_t time, CPlayEngine* engine, bool external) {
  if (m_bBusy.load() || !TryLock(0)) return;
  m_pMidi->Process({message, time}, engine, external);
}

// The song's events of this deck go to its own processor.
void CJorvoSetup::DispatchEvent(int, DWORD message, int64_t engineTime) {
  ProcessMidiMessage(message, engineTime, GetPlayEngine(), false);
}
