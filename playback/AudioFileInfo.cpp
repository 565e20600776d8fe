#include "playback/AudioFileInfo.h"

#include <algorithm>

#include "playback/AudioBuffer.h"
#include "playback/AudioVoiceInfo.h"
#include "playback/DeckAudioFile.h"

namespace {

uint32_t WholeBlocks(uint32_t frames) { return frames - frames % 16; }

// `count` frames of the file from `first` into `buffer` at 0 (from a
// buffer of at least that many frames); what lies past the file's end is
// silence.
bool ReadInto(IDeckAudioFile* decoder, int64_t length, int64_t first, uint32_t count, CAudioBuffer& buffer) {
  buffer.ClearAll();
  const int64_t frames = std::clamp<int64_t>(length - first, 0, count);
  return frames == 0 || decoder->ReadFrames(first, int(frames), buffer.GetFramePointer(0)) == 0;
}

}  // namespace

CAudioFileInfo::CAudioFileInfo() = default;

CAudioFileInfo::~CAudioFileInfo() { Close(); }

uint32_t CAudioFileInfo::GetReadAheadFrames() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_nWanted;
}

uint32_t CAudioFileInfo::GetBufferFrames() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_nFrames;
}

bool CAudioFileInfo::Load(IDeckAudioFile* decoder, int ownerKey) {
  std::lock_guard<std::mutex> hold(m_lock);
  CloseLocked();
  if (decoder == nullptr) return false;
  IVoiceReader* reader = decoder->GetVoiceReader();
  const uint32_t frames = m_nWanted;
  if (reader == nullptr || frames < 16) return false;
  const int64_t length = decoder->GetLengthInFrames();
  if (length <= 0) return false;
  // The head is read before any block is queued: the fill worker is not
  // reading yet. A file shorter than the head leaves silence behind it.
  m_pVoice = std::make_unique<CAudioVoiceInfo>();
  m_pDecoder = decoder;
  m_pReader = reader;
  m_nLength = length;
  m_nOwnerKey = ownerKey;
  if (Rebuild(frames, 0)) return true;
  CloseLocked();
  return false;
}

bool CAudioFileInfo::SetReadAheadFrames(uint32_t frames) {
  frames = WholeBlocks(frames);
  if (frames < 16) return false;
  std::lock_guard<std::mutex> hold(m_lock);
  m_nWanted = frames;
  if (!m_pVoice || frames == m_nFrames) return true;
  const uint32_t old = m_nFrames;
  const int64_t position = m_pVoice->GetFilePlayPosition();
  // Free waits for the reads in flight: from then on the decoder is read
  // by this thread alone until the new buffers queue theirs.
  m_pVoice->Free();
  if (Rebuild(frames, position)) return true;
  m_nWanted = old;
  m_pVoice->Free();
  Rebuild(old, position);
  return false;
}

bool CAudioFileInfo::Rebuild(uint32_t frames, int64_t position) {
  auto head = std::make_unique<CAudioBuffer>();
  if (head->Allocate(frames, CAudioBuffer::eFormat16) == 0) return false;
  if (!ReadInto(m_pDecoder, m_nLength, 0, frames, *head)) return false;
  if (!m_pVoice->Allocate(frames)) return false;
  m_pHead = std::move(head);
  m_nFrames = frames;
  if (position < int64_t(frames)) {
    // Inside the head: the voice starts as on a load and moves there.
    if (!m_pVoice->Start(this)) return false;
    m_pVoice->SeekTo(position);
    return true;
  }
  // Elsewhere the playing buffer is read here, from the frame that comes
  // next: the engine goes on without a gap and the fill worker has a whole
  // buffer's time for the next one.
  CAudioBuffer first;
  if (first.Allocate(frames, CAudioBuffer::eFormat16) == 0) return false;
  if (!ReadInto(m_pDecoder, m_nLength, position, frames, first)) return false;
  return m_pVoice->StartFrom(this, &first, position);
}

void CAudioFileInfo::Close() {
  std::lock_guard<std::mutex> hold(m_lock);
  CloseLocked();
}

void CAudioFileInfo::CloseLocked() {
  if (m_pVoice) {
    // Free waits for the reads in flight; when the worker never answers, the
    // buffers it still writes are left to it rather than freed under it.
    m_pVoice->Free();
    m_pVoice.reset();
  }
  m_pHead.reset();
  m_pDecoder = nullptr;
  m_pReader = nullptr;
  m_nLength = 0;
  m_nFrames = 0;
}
