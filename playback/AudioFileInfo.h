#pragma once
// CAudioFileInfo: the file side of a deck track that streams its file. It
// holds the head buffer (the first buffer-full of the file, read at once
// when the track is loaded) and the voice read-ahead that fills two flip
// buffers from the decoder's fill worker while the engine plays; memory
// stays at three buffers whatever the file's length.
//
// The play engine makes and deletes these (CPlayEngine::CreateFileInfo,
// DeleteFileInfo) and sets their read-ahead size. It serves the voice
// read-ahead as its file (IVoiceFile). The decoder is not owned and must
// stay open until this object is gone.
//
// Lock order: the engine lock, then this object's own lock (held by Load,
// Close and SetReadAheadFrames), then the decoder's and the buffers' locks.

#include <cstdint>
#include <memory>
#include <mutex>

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

  // The frames of each read-ahead buffer, rounded down to 16 blocks (at
  // least one block of 1 frame each: 16). A loaded file re-creates its head
  // and read-ahead buffers at the new size and goes on at the frame it would
  // have played next, which it reads into the new playing buffer at once;
  // the caller holds the engine lock for that. False when the new buffers
  // cannot be had (the old size is then restored) or a read failed.
  bool SetReadAheadFrames(uint32_t frames);
  uint32_t GetReadAheadFrames() const;
  // Reads the head of the decoder's file and starts the read-ahead with
  // buffers of the read-ahead size. False when the decoder has no fill
  // worker, the memory is missing or the head read failed; the object then
  // holds nothing.
  bool Load(IDeckAudioFile* decoder, int ownerKey);
  // Stops the read-ahead (waits, bounded, for the reads in flight).
  void Close();

  CAudioVoiceInfo* GetVoice() const { return m_pVoice.get(); }
  int64_t GetLengthInFrames() const { return m_nLength; }
  // The frames of the buffers in use (0 while nothing is loaded).
  uint32_t GetBufferFrames() const;

  // IVoiceFile
  IVoiceReader* GetVoiceReader() override { return m_pReader; }
  CAudioBuffer* GetHeadBuffer() override { return m_pHead.get(); }
  int64_t GetHeadFilePosition() override { return 0; }
  int GetOwnerKey() override { return m_nOwnerKey; }

 private:
  void CloseLocked();
  // The head and both read-ahead buffers at `frames`, the voice started
  // at file frame `position`; false leaves the voice without buffers.
  bool Rebuild(uint32_t frames, int64_t position);

  mutable std::mutex m_lock;
  IDeckAudioFile* m_pDecoder = nullptr;
  IVoiceReader* m_pReader = nullptr;
  std::unique_ptr<CAudioBuffer> m_pHead;
  // The same voice object for the whole life of this one: the engine's
  // audio object points at it.
  std::unique_ptr<CAudioVoiceInfo> m_pVoice;
  int64_t m_nLength = 0;
  uint32_t m_nFrames = 0;
  uint32_t m_nWanted = kDefaultFrames;
  int m_nOwnerKey = 0;
};
