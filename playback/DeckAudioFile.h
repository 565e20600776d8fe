#pragma once
// The decoder a deck track opens its file through: frames of 16-bit stereo
// at 44.1 kHz. The deck creates it through a replaceable factory, so the
// file-system manager's reader (with its read-ahead fill thread) can take
// the place of the plain converting reader later without touching the deck.

#include <cstdint>

class CFileInfo;

class IDeckAudioFile {
 public:
  virtual ~IDeckAudioFile() = default;
  // 0, or the reader's error (never 0 on failure).
  virtual int Open(const CFileInfo& file, int reason, int mode) = 0;
  virtual void Close() = 0;
  virtual int64_t GetLengthInFrames() = 0;
  // `count` frames from `first` into `destination`: 0, or an error.
  virtual int ReadFrames(int64_t first, int count, void* destination) = 0;
};

using DeckAudioFileFactory = IDeckAudioFile* (*)();
// Null restores the converting reader; answers the previous factory.
DeckAudioFileFactory SetDeckAudioFileFactory(DeckAudioFileFactory factory);
IDeckAudioFile* CreateDeckAudioFile();
