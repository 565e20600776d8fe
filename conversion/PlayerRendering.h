#pragma once
// The two-deck player as the conversion through the player meets it: the
// playback side installs it once the player runs (the player's library
// builds on this one, so the manager cannot reach the decks directly).
// Without it no conversion goes through the player.

class CConversionInfo;
class CFileInfo;

class IPlayerRendering {
 public:
  virtual ~IPlayerRendering() = default;
  // Deck 0 becomes the player's active deck.
  virtual void ActivateFirstDeck() = 0;
  // Measures the file's loudness when it has none yet and stores it (the
  // record then carries it); false when no loudness could be had.
  virtual bool MeasureLoudness(CFileInfo& record) = 0;
  // Deck 0 holds the file afterwards: when it does not already, it is
  // stopped and the file loaded into it (start mode 0 with
  // `startModeZero`, else 5). False when the load failed.
  virtual bool LoadIntoFirstDeck(CFileInfo& record, bool startModeZero) = 0;
  // Renders deck 0 into the job's destination file with the engine's
  // effect bypass and the deck's loudness switch set for the render (both
  // restored afterwards, whatever the render gave); true when written.
  virtual bool RenderFirstDeck(CConversionInfo& job, bool bypassEffects, bool autoLoudness) = 0;
};

namespace conversion {
// Not owned; null removes it.
void SetPlayerRendering(IPlayerRendering* rendering);
IPlayerRendering* GetPlayerRendering();
}  // namespace conversion
