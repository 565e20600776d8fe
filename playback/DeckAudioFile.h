#pragma once
// The decoder a deck track opens its file through: frames of 16-bit stereo
// at 44.1 kHz. The deck creates it through a replaceable factory: the
// program's file-system manager installs its reader (availability checks,
// the drive's read-ahead worker); without it the plain converting reader.

#include <cstdint>

class CFileInfo;
class IVoiceReader;

class IDeckAudioFile {
 public:
  virtual ~IDeckAudioFile() = default;
  // 0, or the reader's error (never 0 on failure).
  virtual int Open(const CFileInfo& file, int reason, int mode) = 0;
  virtual void Close() = 0;
  virtual int64_t GetLengthInFrames() = 0;
  // `count` frames from `first` into `destination`: 0, or an error.
  virtual int ReadFrames(int64_t first, int count, void* destination) = 0;
  // The reader's fill worker for a streamed track (block reads in the
  // background); null when the file can only be read whole.
  virtual IVoiceReader* GetVoiceReader() { return nullptr; }
};

using DeckAudioFileFactory = IDeckAudioFile* (*)();
// Null restores the converting reader; answers the previous factory.
DeckAudioFileFactory SetDeckAudioFileFactory(DeckAudioFileFactory factory);
IDeckAudioFile* CreateDeckAudioFile();
