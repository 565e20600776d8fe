/*
 * Turns block reads into fill requests posted to the drive's worker, with this reader as their
 * source. m_fillLock covers the worker handle and m_readLock the reads and length queries, so
 * queueing a block doesn't wait for a read in progress.
 */
#include "scanning/AudioFileReader.h"

#include "playback/AudioBuffer.h"

scanning::CFillThread* CFMAudioFile::GetFillThread(int priority) {
  std::lock_guard<std::mutex> hold(m_fillLock);
  return m_fill.Attach(m_nDrive, priority != 0 ? 1 : 0) ? &m_fill : nullptr;
}

bool CFMAudioFile::PostFill(scanning::FillRequest request, int priority) {
  request.reader = this;
  request.pending = &m_nPending;
  // Counted before the post, so a request answered at once is already in the count.
  m_nPending.fetch_add(1);
  std::lock_guard<std::mutex> hold(m_fillLock);
  if (!m_fill.Attach(m_nDrive, priority != 0 ? 1 : 0)) {
    scanning::AnswerUnprocessed(request, 4);
    return false;
  }
  return m_fill.Post(request);
}

void CFMAudioFile::DetachFillThread() {
  std::lock_guard<std::mutex> hold(m_fillLock);
  m_fill.Detach();
}

int CFMAudioFile::QueueBlockRead(BlockRequest* request, CAudioBuffer* target, int priority) {
  // A request turned down here is not answered; the return of 1 is the caller's only sign.
  if (request == nullptr || target == nullptr || request->frames == 0) return 1;
  scanning::FillRequest fill{};
  fill.kind = scanning::eFillBlock;
  fill.record = request;
  fill.target = target;
  fill.targetFrame = request->offset;
  fill.position = request->filePosition;
  fill.frames = request->frames;
  // Without a worker the request was answered (its slot marked read) and
  // the voice retires it as refused.
  return PostFill(fill, priority) ? 0 : 1;
}

int CFMAudioFile::FillRead(uint64_t first, DWORD count, BYTE* destination) {
  std::lock_guard<std::mutex> hold(m_readLock);
  return ReadFrames(first, count, destination);
}

uint64_t CFMAudioFile::FillLength() {
  std::lock_guard<std::mutex> hold(m_readLock);
  // Qualified, as this class's own GetLengthInFrames hides the base one and returns a signed
  // length.
  return CACMFile::GetLengthInFrames();
}
