#include "playback/AudioFileInfo.h"

#include <algorithm>

#include "playback/AudioBuffer.h"
#include "playback/AudioVoiceInfo.h"
#include "playback/DeckAudioFile.h"

CAudioFileInfo::CAudioFileInfo() = default;

CAudioFileInfo::~CAudioFileInfo() { Close(); }

bool CAudioFileInfo::Load(IDeckAudioFile* decoder, uint32_t frames, int ownerKey) {
  Close();
  if (decoder == nullptr) return false;
  IVoiceReader* reader = decoder->GetVoiceReader();
  frames -= frames % 16;
  if (reader == nullptr || frames < 16) return false;
  const int64_t length = decoder->GetLengthInFrames();
  if (length <= 0) return false;
  auto head = std::make_unique<CAudioBuffer>();
  if (head->Allocate(frames, CAudioBuffer::eFormat16) == 0) return false;
  head->ClearAll();
  // The head is read here, before any block is queued: the fill worker is
  // not reading yet. A file shorter than the head leaves silence behind it.
  const int headFrames = int(std::min<int64_t>(length, frames));
  if (decoder->ReadFrames(0, headFrames, head->GetFramePointer(0)) != 0) return false;
  auto voice = std::make_unique<CAudioVoiceInfo>();
  if (!voice->Allocate(frames)) return false;
  m_pReader = reader;
  m_pHead = std::move(head);
  m_nLength = length;
  m_nFrames = frames;
  m_nOwnerKey = ownerKey;
  if (!voice->Start(this)) {
    voice->Free();
    m_pReader = nullptr;
    m_pHead.reset();
    m_nLength = 0;
    m_nFrames = 0;
    return false;
  }
  m_pVoice = std::move(voice);
  return true;
}

void CAudioFileInfo::Close() {
  if (m_pVoice) {
    // Free waits for the reads in flight; when the worker never answers, the
    // buffers it still writes are left to it rather than freed under it.
    m_pVoice->Free();
    m_pVoice.reset();
  }
  m_pHead.reset();
  m_pReader = nullptr;
  m_nLength = 0;
  m_nFrames = 0;
}
