#pragma once
// The players as a burn meets them. The program installs them
// (app/BurnPlayback.cpp, once the player runs): the players are stopped
// before a disc is written, and an audio CD's playlist is played by the
// two-deck player with its cross-fade and loudness, through the play
// engine in its writing state, into the recorder's buffer. Without them
// (the burn on its own, tests) an audio CD is decoded entry by entry.

#include <cstdint>
#include <string>

class IBurnFilesIface;

class IAudioBurnPlayer {
 public:
  virtual ~IAudioBurnPlayer() = default;
  // Players 0 and 1 stopped through the main window.
  virtual void StopAllPlayers() = 0;
  // Every playing player.
  virtual void StopPlayingSetups() = 0;
  // The player's cross-fade time in milliseconds, and the setting
  // "AutoLoudness".
  virtual int GetCrossfadeMs() = 0;
  virtual bool IsAutoLoudness() = 0;
  // The engine's start flag for a burn, its output opened when it is
  // closed; false (the flag cleared again) when the output cannot be opened.
  virtual bool RaiseStartFlag() = 0;
  virtual void ClearStartFlag() = 0;
  // One write pass: the players stopped, the entries of the playlist the
  // player's playlist (loudness measured first with `normalize`, which
  // also becomes both decks' loudness switch), deck 0 on the first and
  // deck 1 on the second entry, the effects bypassed unless `withEffects`,
  // the engine in its writing state and deck 0 started. False when the
  // player cannot start (EndPass follows all the same).
  virtual bool StartPass(IBurnFilesIface& playlist, bool simulate, bool normalize, bool withEffects) = 0;
  // The next bytes of the pass (CJorvoMain::RenderForBurn); the bytes it
  // could not fill, at the end of the buffer.
  virtual int RenderForBurn(std::uint8_t* buffer, int bytes) = 0;
  // The players stopped, the engine out of its writing state, the player's
  // own playlist and loudness switch back.
  virtual void EndPass(bool success) = 0;
};

// Installs the players (null removes them); answers the previous ones.
IAudioBurnPlayer* SetAudioBurnPlayer(IAudioBurnPlayer* player);
IAudioBurnPlayer* GetAudioBurnPlayer();
