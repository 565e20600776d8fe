#pragma once
// What the conversions at once ask of the running program around their
// walks, which this library cannot reach itself: the players are prepared
// (stopped, deck 0 active, the engine's effects as the template says) from
// the first record to the last, the main window and the video engine rest
// during an export, and queued sources get the batch's library mark. The
// program installs it; without one nothing is done around the walks and
// no mark is stored.

#include <cstdint>

class IConversionProgram {
 public:
  virtual ~IConversionProgram() = default;
  // Before the first record of a walk at once, and after its last one (on
  // every way out). `bypassEffects`: the template renders without effects.
  virtual void PreparePlayers(bool bypassEffects) = 0;
  virtual void RestorePlayers() = 0;
  // Around an export of a selection at once: the video engine pauses and
  // the main window is disabled; afterwards both come back.
  virtual void BeginExport() = 0;
  virtual void EndExport() = 0;
  // Stores `mark` in the library record of the file; false when there is
  // no such record or no library.
  virtual bool MarkLibraryRecord(const wchar_t* path, int32_t mark) = 0;
};

namespace conversion {
// Not owned; null removes it.
void SetConversionProgram(IConversionProgram* program);
IConversionProgram* GetConversionProgram();

// Holds the players prepared for its lifetime (nothing without a program).
class CPreparedPlayers {
 public:
  explicit CPreparedPlayers(bool bypassEffects);
  ~CPreparedPlayers();
  CPreparedPlayers(const CPreparedPlayers&) = delete;
  CPreparedPlayers& operator=(const CPreparedPlayers&) = delete;

 private:
  IConversionProgram* m_program;
};

// The same for an export.
class CExportPause {
 public:
  CExportPause();
  ~CExportPause();
  CExportPause(const CExportPause&) = delete;
  CExportPause& operator=(const CExportPause&) = delete;

 private:
  IConversionProgram* m_program;
};
}  // namespace conversion
