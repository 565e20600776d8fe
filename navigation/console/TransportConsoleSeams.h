#pragma once
// Where the console state meets the parts of the program that report play,
// pre-listen, recording and web-radio events: the listener interfaces those
// parts raise, and the few queries and settings the consoles need of the
// playlist player and the play engine. The playback, recording and web-radio
// parts install their objects on the console state (Connect*) and take them
// away before they go; without them the consoles show "nothing playing".
//
// Events arrive on the reporting part's own threads.

#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"
#include "webradio/streams/WebradioInformationManager.h"

class IJorvoDeck;

// The two-deck playlist player's events, in the order the player declares
// them. Decks are 0 and 1; positions in samples at 44100 Hz.
class IConsolePlayerEvents {
 public:
  virtual void OnPlayerPlaying(int deck) { (void)deck; }
  virtual void OnPlayerStopped(int deck) { (void)deck; }
  virtual void OnPlayerPaused(int deck) { (void)deck; }
  virtual void OnPlayerPosition(int deck, LONGLONG position) { (void)deck, (void)position; }
  // The two resets: after a jump and after a new title was loaded.
  virtual void OnPlayerPositionReset(int deck) { (void)deck; }
  virtual void OnPlayerPositionResetAll() {}
  virtual void OnPlayerRangeChanged(int deck) { (void)deck; }
  // Events the consoles do not use.
  virtual void OnPlayerPlaylistChanged() {}
  virtual void OnPlayerActiveDeckChanged(int deck) { (void)deck; }

 protected:
  ~IConsolePlayerEvents() = default;
};

// The pre-listen player (deck 2): its setup's state changed, and its
// position moved.
class IConsolePreviewEvents {
 public:
  virtual void OnPreviewState(IJorvoDeck* setup) { (void)setup; }
  virtual void OnPreviewPosition(IJorvoDeck* setup, LONGLONG position) { (void)setup, (void)position; }

 protected:
  ~IConsolePreviewEvents() = default;
};

// The recording dialogs, in this order: started, stopped, running.
class IRecordAudioListener {
 public:
  virtual void OnRecordStarted() {}
  virtual void OnRecordStopped() {}
  virtual void OnRecordRunning() {}

 protected:
  ~IRecordAudioListener() = default;
};

// The web-radio information manager, as far as the console state follows
// a station through it.
class IWebradioInformationSource {
 public:
  virtual void AddRuntimeListener(IWebradioRuntimeListener* listener) = 0;
  virtual void RemoveRuntimeListener(IWebradioRuntimeListener* listener) = 0;

 protected:
  ~IWebradioInformationSource() = default;
};

// The playlist player and the play engine as the consoles use them. Every
// query may come from any thread.
class ITransportConsolePlayer {
 public:
  virtual void AddPlaylistPlayerListener(IConsolePlayerEvents* listener) = 0;
  virtual void RemovePlaylistPlayerListener(IConsolePlayerEvents* listener) = 0;
  // The pre-listen player's events (none without a pre-listen player).
  virtual void AddPreviewListener(IConsolePreviewEvents* listener) { (void)listener; }
  virtual void RemovePreviewListener(IConsolePreviewEvents* listener) { (void)listener; }
  // The playlist player's active deck; -1 when it has none.
  virtual int GetActiveDeck() = 0;
  // The length in samples of the title a deck (0, 1, or 2 pre-listen) holds;
  // 0 when it holds none.
  virtual LONGLONG GetTitleLength(int deck) = 0;
  // The deck's arrangement length: its end minus its start in samples.
  virtual LONGLONG GetArrangementLength(int deck) = 0;
  // Loop mode 0 off, 1 repeat the list, 2 repeat the title.
  virtual int GetLoopMode() = 0;
  virtual void SetLoopMode(int mode) = 0;
  virtual bool GetShuffle() = 0;
  virtual void SetShuffle(bool on) = 0;
  // ---- the play engine ----
  // Volume of play unit n as a linear value (0..1) and in dB (-100 without
  // a unit).
  virtual float GetPlayUnitVolume(int unit) = 0;
  virtual double GetPlayUnitVolumeDb(int unit) = 0;
  // Set while a conversion or a disc burn renders through the player.
  virtual bool IsOfflineRendering() = 0;
  // The output peak at the current play time (0..32767).
  virtual float GetOutputPeak() = 0;
  // ---- the web radio's time-shift buffer of the active deck ----
  virtual bool HasTimeShiftBuffer(int deck) = 0;
  virtual void SetTimeShiftPosition(int deck, float percent) = 0;

 protected:
  ~ITransportConsolePlayer() = default;
};

// The main window's side the console state asks: the deck it shows (0 or 1,
// -1 when none). Without a host the main controller's main window answers.
class ITransportConsoleHost {
 public:
  virtual int GetCurrentDeck() = 0;
  // The web-radio option "TimeShift" of the station manager.
  virtual bool IsTimeShiftEnabled() { return false; }

 protected:
  ~ITransportConsoleHost() = default;
};
