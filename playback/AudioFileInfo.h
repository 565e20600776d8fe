#pragma once
// CAudioFileInfo: the file side of a deck track that streams its file. It
// holds the head buffer (the first buffer-full of the file, read at once
// when the track is loaded) and the voice read-ahead that fills two flip
// buffers from the decoder's fill worker while the engine plays; memory
// stays at three buffers whatever the file's length.
//
// It serves the voice read-ahead as its file (IVoiceFile). The decoder is
// not owned and must stay open until this object is gone.

#include <cstdint>
#include <memory>

#include "playback/BlockReads.h"

class CAudioBuffer;
class CAudioVoiceInfo;
class IDeckAudioFile;

class CAudioFileInfo final : public IVoiceFile {
 public:
  // Frames of each read-ahead buffer when nothing else is asked: a multiple
  // of the voice's 16 blocks, about 1.5 s at 44.1 kHz.
  static constexpr uint32_t kDefaultFrames = 65536;

  CAudioFileInfo();
  ~CAudioFileInfo() override;
  CAudioFileInfo(const CAudioFileInfo&) = delete;
  CAudioFileInfo& operator=(const CAudioFileInfo&) = delete;

  // Reads the head of the decoder's file and starts the read-ahead with
  // buffers of `frames` (rounded down to 16 blocks). False when the decoder
  // has no fill worker, the memory is missing or the head read failed; the
  // object then holds nothing.
  bool Load(IDeckAudioFile* decoder, uint32_t frames, int ownerKey);
  // Stops the read-ahead (waits, bounded, for the reads in flight).
  void Close();

  CAudioVoiceInfo* GetVoice() const { return m_pVoice.get(); }
  int64_t GetLengthInFrames() const { return m_nLength; }
  uint32_t GetBufferFrames() const { return m_nFrames; }

  // IVoiceFile
  IVoiceReader* GetVoiceReader() override { return m_pReader; }
  CAudioBuffer* GetHeadBuffer() override { return m_pHead.get(); }
  int64_t GetHeadFilePosition() override { return 0; }
  int GetOwnerKey() override { return m_nOwnerKey; }

 private:
  IVoiceReader* m_pReader = nullptr;
  std::unique_ptr<CAudioBuffer> m_pHead;
  std::unique_ptr<CAudioVoiceInfo> m_pVoice;
  int64_t m_nLength = 0;
  uint32_t m_nFrames = 0;
  int m_nOwnerKey = 0;
};
