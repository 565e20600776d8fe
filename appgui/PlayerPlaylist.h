#pragma once
// IPlaylist: the playlist as the two-deck player walks it. The player asks
// it from its own threads which title each deck plays now, which comes next
// and which came before; the on-screen lists and the player's own lists
// implement it. It stands beside the playlist entry it fills, below every
// list that implements it and below the player.

#include "platform/win32/base/Types.h"

class CPlaylistEntry;

// The player's playlist interface (a deck argument is 0 or 1).
class IPlaylist {
 public:
  virtual int SetRepeatMode(int mode) = 0;
  virtual int SetShuffle(int on) = 0;
  // The deck's current title becomes the other deck's next one; whether
  // the deck now has a title.
  virtual int TakeNextOfOtherDeck(int deck) = 0;
  virtual int HasTitle(int deck) = 0;
  // Fills the entry with the deck's current title; 0 when it has none or
  // its file cannot be reached.
  virtual int GetEntry(CPlaylistEntry& entry, int deck) = 0;
  virtual int TakeSelection(int deck) = 0;
  // Direction 1 forward, -2 back; other directions change nothing and are
  // answered.
  virtual int Step(int deck, int direction) = 0;
  virtual int OnTitleStarted(int deck) = 0;
  virtual int OnStopped() = 0;
  virtual int Reset() = 0;
  // Whether the object is a playlist of that kind (a list of the screen is
  // kind 1).
  virtual bool IsKind(int kind) = 0;
  virtual int GetListId() = 0;
  virtual LONG AddRef() = 0;
  virtual LONG Release() = 0;

 protected:
  virtual ~IPlaylist() = default;
};
