#pragma once
// What the decks need of the program above them: the main controller that
// starts a deck as the user's start does, moves the cross-fader and renders
// the engine's mix into a buffer, and the two-deck player the program made.
// The program connects both when the player is made and takes them away
// before it goes; until then a deck starts itself and renders nothing.

#include <cstdint>

#include "platform/win32/base/Types.h"

class CPlaylistPlayer;

// What the render-to-buffer caller counts and receives.
struct CRenderCounters {
  // The controller advances the decks for every chunk (it drives the clock).
  bool driveClock = false;
  // Without driveClock: bytes that may still be rendered.
  LONGLONG remainingBudget = 0;
  // Bytes still to drop from the front of the rendered audio.
  LONGLONG skipBytes = 0;
};
class IRenderWriter {
 public:
  // `bytes` rendered bytes for `destination`, starting `frameOffset` frames
  // into the chunk.
  virtual void Write(BYTE* destination, const BYTE* source, int bytes, int frameOffset) = 0;

 protected:
  ~IRenderWriter() = default;
};

class IPlayerHost {
 public:
  // Starts `deck` of the main playlist at `time` (frames) through the main
  // controller; false when no controller plays, so the deck starts itself.
  virtual bool StartDeck(int deck, int64_t time) = 0;
  // Moves the cross-fader (0..127).
  virtual void SetCrossfader(int value) = 0;
  // Renders up to `bytes` of the engine's mix into `buffer`; returns the
  // bytes left unfilled, or `bytes` without a controller.
  virtual int RenderToBuffer(BYTE* buffer, int bytes, CRenderCounters& counters, IRenderWriter& writer) = 0;

 protected:
  ~IPlayerHost() = default;
};

// The process-wide connection; null when nothing is connected.
void SetPlayerHost(IPlayerHost* host);
IPlayerHost* GetPlayerHost();
void SetConnectedPlaylistPlayer(CPlaylistPlayer* player);
// The connected player (null without one).
CPlaylistPlayer* GetPlaylistPlayer();
