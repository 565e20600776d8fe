#pragma once
// A deck of the playlist player as an arrangement the video engine follows:
// the deck's video tracks (a video file loaded on the deck plays in one)
// become the engine's picture slots, drawn synchronous to the deck's song
// position. The engine calls it on its own thread; the pictures come from
// the deck's own clip under the deck's video lock.

#include <memory>
#include <string>

#include "video/VideoComposition.h"

class CJorvoSetup;

class CDeckVideoArrangement : public IVideoArrangement {
 public:
  // Pictures are asked for in steps of this many milliseconds; the deck's
  // clip gives the picture that shows at that time.
  static constexpr int kStepsPerSecond = 100;

  // `deck` of the connected playlist player (0 or 1); `setup` replaces the
  // player's deck (tests).
  explicit CDeckVideoArrangement(int deck, CJorvoSetup* setup = nullptr) : m_deck(deck), m_pSetup(setup) {}
  ~CDeckVideoArrangement() override;
  CDeckVideoArrangement(const CDeckVideoArrangement&) = delete;
  CDeckVideoArrangement& operator=(const CDeckVideoArrangement&) = delete;

  int GetSlotKind(int slot) override;
  int GetSlotUsed(int slot) override;
  SVideoSlot* GetVideoSlot(int slot) override;
  int64_t GetPlayPositionSamples() override;
  int GetPlayState() override;
  std::wstring GetFilePath() override;
  int GetAviStreamStart(const SVideoSlot*) override { return 0; }
  int GetAviStreamLength(const SVideoSlot* slot) override;
  const BITMAPINFOHEADER* GetAviFrame(const SVideoSlot* slot, int index) override;

 private:
  CJorvoSetup* Setup();
  int SlotOf(const SVideoSlot* slot) const;
  // The track's clip file, empty when the track shows none.
  std::wstring TrackPath(int slot);

  int m_deck;
  CJorvoSetup* m_pSetup;
  SVideoSlot m_slots[kSlots];
  std::wstring m_paths[kSlots];
  // The last picture of each slot (ours, handed to the engine until the
  // slot's next picture) and the step it shows.
  BITMAPINFOHEADER* m_pictures[kSlots] = {};
  int m_pictureSteps[kSlots] = {};
};

// The host's deck arrangements (made on first use, kept for the process).
IVideoArrangement* GetDeckVideoArrangement(int deck);
// The path of the song loaded on a deck (0 or 1) of the playlist player;
// empty without one.
std::wstring GetDeckSongPath(int deck);
