/*
 * Streams a file through two equal flip buffers: one plays while a reader fills the other block by
 * block, then they swap. StartFrom copies the first buffer-full and aims the second behind it;
 * SetPosition moves the play point and also queues the next blocks, so reading ahead keeps pace
 * with playing. CollectBlocks retires finished reads, and once IsNextLoaded answers true the
 * caller may Flip. A seek that neither the playing buffer nor the head can serve leaves the old
 * buffer playing until that flip.
 */
#include "playback/AudioVoiceInfo.h"

#include <algorithm>
#include <utility>

#include "foundation/GlobalMemory.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/system/Time.h"
#include "playback/AudioBuffer.h"

namespace {

constexpr int kSlotMemType = 14;

bool Take(HANDLE mutex) {
  if (mutex == nullptr) return false;
  const DWORD wait = WaitForSingleObject(mutex, INFINITE);
  return wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED_0;
}

}  // namespace

// ---- CFlipBuffer ------------------------------------------------------------

CFlipBuffer::CFlipBuffer() : m_pBuffer(std::make_unique<CAudioBuffer>()) {}

CFlipBuffer::~CFlipBuffer() { Free(); }

uint32_t CFlipBuffer::GetFrames() const { return m_pBuffer->GetFrameCount(); }

// Overwrites the queue mutex handle without closing it, so a buffer in use goes through Free
// first. Usable frames stay 0 until SetupBlocks has made slots.
bool CFlipBuffer::Allocate(uint32_t frames) {
  const bool ok = m_pBuffer->Allocate(frames, CAudioBuffer::eFormat16) != 0;
  if (ok) {
    m_nUsableFrames = 0;
    m_nPosition = 0;
    m_nFilePosition = 0;
    m_hLock = CreateMutexW(nullptr, FALSE, nullptr);
    m_pSlots = nullptr;
    m_nSlots = 0;
    m_nPending = 0;
    m_nFirstPending = 0;
  }
  return ok;
}

// Closes the old slots, so no read may be outstanding. Only whole blocks are usable: 100 frames in
// blocks of 6 give 16 slots and 96 usable frames.
bool CFlipBuffer::SetupBlocks(uint32_t blockFrames) {
  if (!Take(m_hLock)) return false;
  FreeRequestsLocked();
  // A buffer of fewer frames than one block has no slots, and no slot
  // count may divide a queue index.
  const uint32_t slots = blockFrames != 0 ? GetFrames() / blockFrames : 0;
  bool ok = false;
  if (slots != 0) {
    m_pSlots = static_cast<BlockRequest*>(MyAllocGlobalPtr(int(slots * sizeof(BlockRequest)), kSlotMemType));
    if (m_pSlots != nullptr) {
      m_nSlots = int(slots);
      m_nUsableFrames = slots * blockFrames;
      for (int i = 0; i < m_nSlots; ++i) m_pSlots[i].mutex = CreateMutexW(nullptr, FALSE, nullptr);
      ok = true;
    }
  }
  m_nPending = 0;
  m_nFirstPending = 0;
  ReleaseMutex(m_hLock);
  return ok;
}

bool CFlipBuffer::RequestBlock(uint32_t offset, uint32_t count, uint32_t filePosition, IVoiceReader* reader) {
  if (!Take(m_hLock)) return false;
  // A full queue would hand out a slot whose read is still outstanding.
  if (m_nSlots == 0 || m_nPending >= m_nSlots) {
    ReleaseMutex(m_hLock);
    return false;
  }
  // The slots form a ring: with 16 slots, first pending 14 and 3 pending, the request takes slot
  // 17 % 16 = 1. Its mutex is held until the reader has answered, so the fill thread cannot set
  // the state earlier.
  BlockRequest& slot = m_pSlots[(m_nFirstPending + m_nPending) % m_nSlots];
  Take(slot.mutex);
  slot.offset = offset;
  slot.frames = count;
  slot.filePosition = filePosition;
  slot.state = BlockRequest::eQueued;
  const bool queued = RequestBlockRead(reader, &slot, m_pBuffer.get(), 1) == 0;
  // A refused request is retired at once: counted as pending it would never
  // complete, the buffer would never be loaded and Free would wait forever.
  // Its frames are silence rather than what the buffer held before.
  if (!queued) slot.state = BlockRequest::eFree;
  ReleaseMutex(slot.mutex);
  if (queued)
    ++m_nPending;
  else
    m_pBuffer->ClearRange(int(offset), int(count));
  ReleaseMutex(m_hLock);
  return queued;
}

// Stops at the first unfinished read even when later ones are done: with three pending and only
// the first and third read, it retires one and answers 2. The listener is called with both mutexes
// held.
int CFlipBuffer::CollectBlocks() {
  if (!Take(m_hLock)) return 0;
  int retired = 0;
  for (; retired < m_nPending; ++retired) {
    BlockRequest& slot = m_pSlots[(m_nFirstPending + retired) % m_nSlots];
    Take(slot.mutex);
    const bool done = slot.state == BlockRequest::eRead || slot.state == BlockRequest::eFree;
    if (done) {
      slot.state = BlockRequest::eFree;
      NotifyBlockLoaded(m_nOwnerKey, m_pBuffer.get(), slot.offset, slot.frames, uint32_t(m_nFilePosition));
    }
    ReleaseMutex(slot.mutex);
    if (!done) break;
  }
  if (m_nSlots != 0) m_nFirstPending = (m_nFirstPending + retired) % m_nSlots;
  m_nPending -= retired;
  const int pending = m_nPending;
  ReleaseMutex(m_hLock);
  return pending;
}

// The caller holds the queue lock and has no read outstanding. The slot count gives the size to
// release, so it is cleared afterwards.
void CFlipBuffer::FreeRequestsLocked() {
  if (m_pSlots != nullptr) {
    for (int i = 0; i < m_nSlots; ++i)
      if (m_pSlots[i].mutex != nullptr) CloseHandle(m_pSlots[i].mutex);
    MyFreeGlobalPtr(m_pSlots, int(m_nSlots * sizeof(BlockRequest)), kSlotMemType);
  }
  m_pSlots = nullptr;
  m_nSlots = 0;
  m_nPending = 0;
  m_nFirstPending = 0;
}

void CFlipBuffer::FreeRequests() {
  if (!Take(m_hLock)) return;
  FreeRequestsLocked();
  ReleaseMutex(m_hLock);
}

void CFlipBuffer::Free() {
  FreeRequests();
  if (m_hLock != nullptr) {
    CloseHandle(m_hLock);
    m_hLock = nullptr;
  }
  m_pBuffer->Free();
  m_nUsableFrames = 0;
  m_nPosition = 0;
  m_nFilePosition = 0;
}

void CFlipBuffer::Abandon() {
  // The slots (with their mutexes) and the sample memory stay where the
  // fill thread can still reach them.
  (void)m_pBuffer.release();
  // GetFrames and GetBuffer dereference the pointer unchecked, so a new empty buffer takes the old
  // one's place at once.
  m_pBuffer = std::make_unique<CAudioBuffer>();
  m_pSlots = nullptr;
  m_nSlots = 0;
  m_nPending = 0;
  m_nFirstPending = 0;
  if (m_hLock != nullptr) {
    CloseHandle(m_hLock);
    m_hLock = nullptr;
  }
  m_nUsableFrames = 0;
  m_nPosition = 0;
  m_nFilePosition = 0;
}

// ---- CAudioVoiceInfo ----------------------------------------------------------

CAudioVoiceInfo::CAudioVoiceInfo() = default;

CAudioVoiceInfo::~CAudioVoiceInfo() { Free(); }

void CAudioVoiceInfo::ClearFields() {
  m_pFile = nullptr;
  m_pCurrent = nullptr;
  m_pNext = nullptr;
  m_nBlockFrames = 0;
  m_nLookAhead = 0;
  m_nTotalFrames = 0;
  m_nState = eRefilling;
  m_nSeekOffset = 0;
  m_nOverrun = 0;
  m_nFlags = 0;
}

IVoiceReader* CAudioVoiceInfo::Reader() const { return m_pFile != nullptr ? m_pFile->GetVoiceReader() : nullptr; }

bool CAudioVoiceInfo::Allocate(uint32_t frames) {
  Free();
  ClearFields();
  const bool a = m_bufferA.Allocate(frames);
  const bool b = m_bufferB.Allocate(frames);
  m_pCurrent = &m_bufferA;
  m_pNext = &m_bufferB;
  return a && b;
}

bool CAudioVoiceInfo::Free() {
  // Bounded: a fill thread that never finishes must not hang the player; the
  // buffers it still reads into are then left to it.
  DWORD waited = 0;
  DWORD last = timeGetTime();
  bool finished = true;
  for (;;) {
    const int pending = m_bufferA.CollectBlocks() + m_bufferB.CollectBlocks();
    if (pending == 0) break;
    if (waited >= m_nFreeWaitMs) {
      finished = false;
      break;
    }
    Sleep(1);
    const DWORD now = timeGetTime();
    // Unsigned subtraction survives the wrap of timeGetTime: from 0xFFFFFFFE to 3 gives 5 ms.
    waited += now - last;
    last = now;
  }
  m_pCurrent = nullptr;
  m_pNext = nullptr;
  for (CFlipBuffer* buffer : {&m_bufferA, &m_bufferB}) {
    if (buffer->GetPending() > 0)
      buffer->Abandon();
    else
      buffer->Free();
  }
  ClearFields();
  return finished;
}

bool CAudioVoiceInfo::Start(IVoiceFile* file) {
  return StartFrom(file, file != nullptr ? file->GetHeadBuffer() : nullptr,
                   file != nullptr ? file->GetHeadFilePosition() : 0);
}

// Reads may already be queued when this answers false, so the voice has to be freed then, as
// CAudioFileInfo::Load does.
bool CAudioVoiceInfo::StartFrom(IVoiceFile* file, CAudioBuffer* first, int64_t filePosition) {
  if (m_pFile != nullptr) {
    m_pFile = nullptr;
    m_nBlockFrames = 0;
    m_nTotalFrames = 0;
  }
  if (file == nullptr || m_pCurrent == nullptr || m_pNext == nullptr) return false;
  m_pFile = file;
  IVoiceReader* reader = file->GetVoiceReader();
  m_nTotalFrames = reader != nullptr ? reader->GetLengthInFrames() : 0;
  // A new file starts with nothing outstanding from the last one.
  m_nState = eRefilling;
  m_nFlags = 0;
  // With 65536 frames a block is 4096, and the look-ahead of four blocks is 16384 frames. The
  // slots come before the copy because SetupBlocks sets the usable frames that the copy is
  // measured by.
  m_nBlockFrames = m_pCurrent->GetFrames() / 16;
  m_nLookAhead = 4;
  m_pCurrent->SetOwnerKey(file->GetOwnerKey());
  m_pNext->SetOwnerKey(file->GetOwnerKey());
  const bool current = m_pCurrent->SetupBlocks(m_nBlockFrames);
  const bool next = m_pNext->SetupBlocks(m_nBlockFrames);
  // The source buffer must hold the whole playing buffer: the copy reads
  // that many frames.
  const bool copied = first != nullptr && first->GetFrameCount() >= m_pCurrent->GetUsableFrames() &&
                      m_pCurrent->GetBuffer().CopyFrom(0, first, 0, int(m_pCurrent->GetUsableFrames()));
  // The next buffer's file position has to be set before SetPosition(0), which queues its first
  // blocks: starting at file frame 0 with 65536 frames, blocks 0 to 3 cover file frames 65536 to
  // 81919.
  m_pCurrent->SetFilePosition(filePosition);
  m_pNext->SetFilePosition(m_pCurrent->GetFilePosition() + m_pCurrent->GetUsableFrames());
  m_pNext->SetPosition(0);
  SetPosition(0);
  m_nSeekOffset = 0;
  m_nOverrun = 0;
  return current && next && copied;
}

int64_t CAudioVoiceInfo::GetFilePlayPosition() const {
  if (m_pCurrent == nullptr || m_pNext == nullptr) return 0;
  // While a seek waits, the playing buffer does not count: next at 200000, offset 500 and overrun
  // 300 give 200800.
  if (m_nFlags & eFlipPending) return m_pNext->GetFilePosition() + int64_t(m_nSeekOffset) + int64_t(m_nOverrun);
  return m_pCurrent->GetFilePosition() + m_pCurrent->GetPosition();
}

bool CAudioVoiceInfo::IsCurrentLoaded() {
  return m_pCurrent != nullptr && m_pCurrent->GetPending() == 0 && m_pCurrent->GetUsableFrames() != 0;
}

// Having no reads pending is not enough, as blocks may not be requested yet: soon after a start
// with 65536 frames the first four can be done with the position still at 16384. True also ends
// the outstanding-seek state.
bool CAudioVoiceInfo::IsNextLoaded() {
  if (m_pNext == nullptr) return false;
  if (m_pNext->CollectBlocks() > 0) return false;
  if (m_pNext->GetPosition() < int64_t(m_pNext->GetUsableFrames())) return false;
  m_nState = eNextComplete;
  return true;
}

// Queues nothing itself: unless RequestRest or SetPosition has requested the remaining blocks, a
// wait without limit does not end. A limit of 0 checks once.
bool CAudioVoiceInfo::WaitNextLoaded(int limit) {
  if (IsNextLoaded()) return true;
  DWORD waited = 0;
  DWORD last = timeGetTime();
  for (;;) {
    if (limit >= 0 && waited >= DWORD(limit)) return false;
    Sleep(1);
    const DWORD now = timeGetTime();
    waited += now - last;
    last = now;
    if (IsNextLoaded()) return true;
  }
}

void CAudioVoiceInfo::Flip() {
  if (m_pCurrent == nullptr || m_pNext == nullptr) return;
  std::swap(m_pCurrent, m_pNext);
  m_pNext->SetFilePosition(m_pCurrent->GetFilePosition() + int64_t(m_pCurrent->GetUsableFrames()));
  m_pCurrent->SetPosition(0);
  m_pNext->SetPosition(0);
  m_nFlags &= ~uint32_t(eFlipPending);
  m_nState = eRefilling;
  // Flag and state are reset first, or SetPosition would count an overrun and SeekTo could refuse.
  // Offset 500 and overrun 300 start the buffer at 800; a sum past its end becomes a new seek.
  if (m_nSeekOffset != 0 || m_nOverrun != 0) {
    const int64_t s = int64_t(m_nSeekOffset) + int64_t(m_nOverrun);
    m_nSeekOffset = 0;
    m_nOverrun = 0;
    if (s < int64_t(m_pCurrent->GetUsableFrames()))
      SetPosition(s);
    else
      SeekTo(m_pCurrent->GetFilePosition() + s);
  }
}

void CAudioVoiceInfo::SetPosition(int64_t p) {
  if (m_pCurrent == nullptr || m_pNext == nullptr) return;
  m_pNext->CollectBlocks();
  const int64_t usable = m_pNext->GetUsableFrames();
  if (m_nState == eRefilling && m_nBlockFrames != 0) {
    const int64_t b = m_nBlockFrames;
    // The next buffer's position counts frames requested, not played. With 4096-frame blocks, p =
    // 10000 gives target 2 + 4 = 6, so blocks up to 5 are queued; from p = 49152 on the target is
    // all 16.
    const int64_t target = std::min<int64_t>(usable / b, p / b + m_nLookAhead);
    const int64_t requested = m_pNext->GetPosition() / b;
    if (requested < target) {
      if (m_pNext->GetFilePosition() < m_nTotalFrames) {
        IVoiceReader* reader = Reader();
        for (int64_t k = requested; k < target; ++k)
          m_pNext->RequestBlock(uint32_t(k * b), uint32_t(b), uint32_t(k * b + m_pNext->GetFilePosition()), reader);
      }
      // Moved on even when the buffer lies past the file's end and nothing was queued, so that it
      // can still become complete.
      m_pNext->SetPosition(target * b);
    }
    if (m_pNext->GetPosition() >= usable) m_nState = eNextComplete;
  } else if (m_nState == eSeekOutstanding && m_pNext->GetPosition() >= usable) {
    m_nState = eNextComplete;
  }
  if (m_nFlags & eFlipPending) {
    // The old buffer plays on while a seek waits: going from 1000 to 1300 adds 300, which Flip
    // later skips in the new buffer. Steps back add nothing.
    if (p > m_pCurrent->GetPosition()) m_nOverrun += uint32_t(p - m_pCurrent->GetPosition());
  } else {
    m_nOverrun = 0;
  }
  m_pCurrent->SetPosition(p);
}

void CAudioVoiceInfo::Skip(int64_t frames) {
  if (m_pCurrent != nullptr) SetPosition(m_pCurrent->GetPosition() + frames);
}

// A seek is ignored while an earlier one is outstanding. Otherwise the playing buffer is tried
// first, then the head, which needs no read for the playing buffer; only the last case waits for a
// flip.
void CAudioVoiceInfo::SeekTo(int64_t f) {
  if (m_nState == eSeekOutstanding || m_pCurrent == nullptr || m_pNext == nullptr) return;
  const int64_t current = m_pCurrent->GetFilePosition();
  if (f >= current && f < current + int64_t(m_pCurrent->GetUsableFrames())) {
    SetPosition(f - current);
    m_nSeekOffset = 0;
    m_nOverrun = 0;
    return;
  }
  CAudioBuffer* head = m_pFile != nullptr ? m_pFile->GetHeadBuffer() : nullptr;
  if (head != nullptr) {
    const int64_t headAt = m_pFile->GetHeadFilePosition();
    if (f >= headAt && f < headAt + int64_t(head->GetFrameCount())) {
      m_pCurrent->GetBuffer().CopyFrom(0, head, 0, int(m_pCurrent->GetUsableFrames()));
      m_pCurrent->SetFilePosition(headAt);
      m_pNext->SetFilePosition(headAt + int64_t(m_pCurrent->GetUsableFrames()));
      m_pNext->SetPosition(0);
      // The re-targeted next buffer has to be refilled from the start; in
      // the complete state nothing would ever request it again.
      m_nState = eRefilling;
      SetPosition(f - headAt);
      m_nSeekOffset = 0;
      m_nOverrun = 0;
      return;
    }
  }
  m_nState = eSeekOutstanding;
  m_nFlags |= eFlipPending;
  const int64_t next = m_pNext->GetFilePosition();
  if (f >= next && f < next + int64_t(m_pNext->GetUsableFrames())) {
    // Blocks already requested are kept: with next at 131072, frame 135000 gives offset 3928.
    m_nSeekOffset = uint32_t(f - next);
  } else {
    m_pNext->SetFilePosition(f);
    m_pNext->SetPosition(0);
    m_nSeekOffset = 0;
  }
  m_nOverrun = 0;
  RequestRest();
}

// Asks for all that is left as one read in one slot: with 16384 of 65536 requested, 49152 frames.
// The position jumps to the end whether or not a read was queued, so IsNextLoaded then waits for
// pending reads alone.
void CAudioVoiceInfo::RequestRest() {
  if (m_pNext == nullptr) return;
  m_pNext->CollectBlocks();
  const int64_t requested = m_pNext->GetPosition();
  const int64_t usable = m_pNext->GetUsableFrames();
  if (requested < usable && m_pNext->GetFilePosition() < m_nTotalFrames)
    m_pNext->RequestBlock(uint32_t(requested), uint32_t(usable - requested),
                          uint32_t(requested + m_pNext->GetFilePosition()), Reader());
  m_pNext->SetPosition(usable);
}
