#pragma once
// The player deck the region editor plays a recording on. The editor saves
// the deck's play range when it opens, plays a title by giving the deck
// that title's range and starting it just after the engine's current output
// sample, follows the deck's position while it plays and puts the range back
// when it goes. Stopping the player decks, whether any of them plays and
// resetting them are the main controller's; `CRegionEditorDeck` does them
// on its own deck, and the program gives the controller's. GUI thread only.

#include <cstdint>

class CJorvoSetup;

class IRegionEditorDeck {
 public:
  // The play range of the deck's file in samples; a deck without a file
  // answers 0 and 0xFFFFFFFF.
  virtual int64_t GetPlayStartSamples() = 0;
  virtual int64_t GetPlayEndSamples() = 0;
  virtual void SetPlayStart(int64_t samples) = 0;
  virtual void SetPlayEnd(int64_t samples) = 0;
  // Plays the range from its start, without the player's playlist (no
  // following entry starts); false when the deck did not start.
  virtual bool PlayRange() = 0;
  // The transport's position in samples and its state (1 playing).
  virtual int64_t GetCurrentPosition() = 0;
  virtual int GetPlayState() = 0;
  // Moves a playing transport by a number of samples.
  virtual void SeekRelative(int64_t samples) = 0;
  // The player decks: stop those that play; whether none plays; stop them
  // and let go of their files (the recording is written after this).
  virtual void StopPlayingSetups() = 0;
  virtual bool IsNothingPlaying() = 0;
  virtual void StopAllPlayers() = 0;

 protected:
  ~IRegionEditorDeck() = default;
};

// The editor's deck over a player deck of the play engine.
class CRegionEditorDeck : public IRegionEditorDeck {
 public:
  explicit CRegionEditorDeck(CJorvoSetup& deck) : m_deck(deck) {}
  virtual ~CRegionEditorDeck() = default;
  CRegionEditorDeck(const CRegionEditorDeck&) = delete;
  CRegionEditorDeck& operator=(const CRegionEditorDeck&) = delete;

  CJorvoSetup& GetDeck() { return m_deck; }

  int64_t GetPlayStartSamples() override;
  int64_t GetPlayEndSamples() override;
  void SetPlayStart(int64_t samples) override;
  void SetPlayEnd(int64_t samples) override;
  bool PlayRange() override;
  int64_t GetCurrentPosition() override;
  int GetPlayState() override;
  void SeekRelative(int64_t samples) override;
  // This deck alone; nothing plays once it passed its play end.
  void StopPlayingSetups() override;
  bool IsNothingPlaying() override;
  void StopAllPlayers() override;

 protected:
  // Takes the playlist from the player so that the end of the range starts
  // no following entry (the playlist player's, when there is one).
  virtual void DetachPlaylist();

 private:
  CJorvoSetup& m_deck;
};
