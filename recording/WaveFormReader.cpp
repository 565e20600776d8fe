/*
 * Reduces decoded audio to columns of minimum and maximum samples and answers peak queries from
 * them. Open sizes a table with one empty slot per chunk, Read decodes into a reused buffer, fills
 * a chunk and puts it in its slot, and GetPeaks merges the chunks present. The mutex guards single
 * slot accesses and is not held while decoding, so a query need not wait for the decoder. The
 * table owns its chunks until Open, Close or the destructor drops them.
 */
#include "recording/WaveFormReader.h"

#include <algorithm>

#include "media/FileInfo.h"
#include "platform/win32/kernel/Sync.h"
#include "playback/AudioBuffer.h"
#include "scanning/OrvelFM.h"

namespace {

constexpr DWORD kLockWait = 1000;

}  // namespace

// ---- one chunk ----

CWaveFormInfo::CWaveFormInfo(int64_t start, int64_t end) : m_nStart(start), m_nEnd(end) {}

// Merges into the caller's values, so these must be initialised. Whole columns count, and `to` is
// exclusive: in the chunk starting at 460800, the range 461184 to 461569 covers columns 1 (384 /
// 384) to 2 (768 / 384).
int CWaveFormInfo::GetPeaks(int64_t from, int64_t to, int16_t* min, int16_t* max) {
  if (m_nRead == 0) return eWaveNotReady;
  int64_t c0 = (from - m_nStart) / kColumnFrames;
  if (c0 < 0) c0 = 0;
  int64_t c1 = (to - m_nStart - 1) / kColumnFrames;
  if (c1 > kColumns - 1) c1 = kColumns - 1;
  for (int64_t c = c0; c <= c1; ++c) {
    *min = std::min(*min, m_Columns[c][0]);
    *max = std::max(*max, m_Columns[c][1]);
  }
  return eWaveComplete;
}

// A frame is 4 bytes, two 16-bit samples. Columns start at 0, so a minimum is never above 0 and a
// maximum never below it.
bool CWaveFormInfo::AddSamples(const int16_t* frames, int64_t bytes, int64_t start) {
  if (start != m_nStart) return false;
  const int64_t n = std::min<int64_t>(bytes / 4, kChunkFrames);
  for (int64_t i = 0; i < n; ++i) {
    int16_t* column = m_Columns[i / kColumnFrames];
    const int16_t left = frames[2 * i];
    const int16_t right = frames[2 * i + 1];
    column[0] = std::min({column[0], left, right});
    column[1] = std::max({column[1], left, right});
  }
  m_nRead = 1;
  return true;
}

// ---- the file ----

CWaveFormFileInfo::CWaveFormFileInfo() : m_hLock(CreateMutexW(nullptr, FALSE, nullptr)) {}

CWaveFormFileInfo::~CWaveFormFileInfo() {
  FreeChunks();
  delete m_pBuffer;
  if (m_hLock != nullptr) CloseHandle(m_hLock);
}

// False after a timeout or without a mutex; Unlock may only follow a true result.
bool CWaveFormFileInfo::Lock() { return m_hLock != nullptr && WaitForSingleObject(m_hLock, kLockWait) == WAIT_OBJECT_0; }

void CWaveFormFileInfo::Unlock() { ReleaseMutex(m_hLock); }

void CWaveFormFileInfo::FreeChunks() {
  const bool locked = Lock();
  for (CWaveFormInfo* chunk : m_Table) delete chunk;
  m_Table.clear();
  m_bHasTable = false;
  if (locked) Unlock();
}

bool CWaveFormFileInfo::EnsureTable() {
  if (m_bHasTable) return true;
  if (!Lock()) return false;
  // Tested again under the lock, because another thread may have built the table during the wait
  // and a second assign would lose its chunk pointers.
  if (!m_bHasTable) {
    // The extra slot keeps the table from being empty: 1000000 frames give 2 + 1 = 3 slots, length
    // 0 gives one.
    m_Table.assign(static_cast<size_t>(std::max<int64_t>(0, m_nLength) / CWaveFormInfo::kChunkFrames + 1), nullptr);
    m_bHasTable = true;
  }
  Unlock();
  return true;
}

int CWaveFormFileInfo::Open(CFileInfo* record) {
  FreeChunks();
  m_nLength = record != nullptr ? record->GetStreamLengthSamples() : 0;
  if (record != nullptr) {
    CACMFile* file = nullptr;
    if (COrvelFM::GetInstance()->OpenAudioFile(record, 0, &file, false) == 0) m_pAudioFile = file;
  }
  // Needs m_nLength set and the old table dropped, otherwise the slot count would be that of the
  // previous length.
  EnsureTable();
  return 1;
}

void CWaveFormFileInfo::Close() {
  if (m_pAudioFile != nullptr) COrvelFM::GetInstance()->CloseAudioFile(m_pAudioFile);
  m_pAudioFile = nullptr;
  FreeChunks();
  m_nLength = 0;
}

// Both results are inclusive: 460800 to 921600 is chunk 1 alone. Beyond the table's end first
// stays above last, so Read and IsRangeRead loop over nothing, while the peaks clamp to the last
// slot.
void CWaveFormFileInfo::ChunkRange(int64_t from, int64_t to, bool forPeaks, int64_t& first, int64_t& last) const {
  const int64_t count = static_cast<int64_t>(m_Table.size());
  first = from / CWaveFormInfo::kChunkFrames;
  last = (to - 1) / CWaveFormInfo::kChunkFrames;
  if (first < 0) first = 0;
  if (last > count - 1) last = count - 1;
  if (forPeaks) {
    if (first > count - 1) first = count - 1;
    if (last < 0) last = 0;
  }
}

CWaveFormInfo* CWaveFormFileInfo::CreateChunk(int64_t start, int64_t end) { return new CWaveFormInfo(start, end); }

int CWaveFormFileInfo::DecodeChunk(int64_t position, CAudioBuffer* buffer, DWORD frames) {
  return COrvelFM::GetInstance()->ReadAudioDataAndWait(m_pAudioFile, position, 0, buffer, 0, frames, 1);
}

int CWaveFormFileInfo::GetPeaks(int64_t from, int64_t to, int16_t* min, int16_t* max) {
  if (!EnsureTable()) return eWaveNotReady;
  *min = *max = 0;
  int64_t first, last;
  ChunkRange(from, to, true, first, last);
  if (first > last) return eWaveNothing;
  int status = eWaveComplete;
  bool found = false;
  for (int64_t i = first; i <= last; ++i) {
    if (!Lock()) {
      status = eWavePartial;
      continue;
    }
    CWaveFormInfo* chunk = m_Table[static_cast<size_t>(i)];
    if (chunk == nullptr) {
      Unlock();
      status = eWavePartial;
      continue;
    }
    int16_t lo = 0, hi = 0;
    const int result = chunk->GetPeaks(from, to, &lo, &hi);
    Unlock();
    if (result == eWaveComplete || result == eWavePartial) {
      *min = std::min(*min, lo);
      *max = std::max(*max, hi);
      found = true;
      if (result == eWavePartial) status = eWavePartial;
    } else if (result == eWaveNothing) {
      status = eWavePartial;
    } else {
      status = result;
    }
  }
  // One chunk merged beside an empty slot gives eWavePartial; with none merged the loop's status
  // is dropped.
  return found ? status : eWaveNothing;
}

int CWaveFormFileInfo::Read(int64_t from, int64_t to, IAbortWaveScan* abort) {
  const DWORD frames = static_cast<DWORD>(CWaveFormInfo::kChunkFrames);
  if (m_pBuffer == nullptr || m_nBufferFrames != frames) {
    delete m_pBuffer;
    m_pBuffer = new CAudioBuffer();
    // A failed allocation records 0 frames, so this call ends with eWaveNotReady and the next one
    // tries again.
    m_nBufferFrames = m_pBuffer->Allocate(frames, CAudioBuffer::eFormat16) == 1 ? frames : 0;
  }
  EnsureTable();
  if (m_pAudioFile == nullptr || !m_bHasTable || m_nBufferFrames != frames) return eWaveNotReady;
  int64_t first, last;
  ChunkRange(from, to, false, first, last);
  int status = eWaveComplete;
  for (int64_t i = first; i <= last; ++i) {
    const int64_t s = i * CWaveFormInfo::kChunkFrames;
    const int64_t e = s + CWaveFormInfo::kChunkFrames;
    CWaveFormInfo* chunk = nullptr;
    if (Lock()) {
      chunk = m_Table[static_cast<size_t>(i)];
      Unlock();
    }
    bool created = false;
    if (chunk == nullptr) {
      chunk = CreateChunk(s, e);
      created = true;
    }
    if (chunk != nullptr && !chunk->IsRead()) {
      bool stored = false;
      if (DecodeChunk(s, m_pBuffer, frames) != 0) {
        // The loop goes on to later chunks, but the error stays as the result. A new chunk is not
        // stored, so a later Read decodes it again.
        status = eWaveDecodeError;
      } else if (chunk->AddSamples(static_cast<const int16_t*>(m_pBuffer->GetFramePointer(0)),
                                   static_cast<int64_t>(frames) * 4, s)) {
        if (!created) {
          stored = true;
        } else if (Lock()) {
          CWaveFormInfo*& entry = m_Table[static_cast<size_t>(i)];
          // The slot may be taken by now, or the first lookup may have missed its lock; the chunk
          // already there stays and the new one is deleted below.
          if (entry == nullptr) {
            entry = chunk;
            stored = true;
          }
          Unlock();
        }
      }
      if (created && !stored) delete chunk;
      if (abort != nullptr) abort->OnDataRead(s, e);
    } else if (created) {
      delete chunk;
    }
    // After a stop the status speaks only for the chunks handled so far; IsRangeRead tells whether
    // the whole range is read.
    if (abort != nullptr && abort->ShouldAbort()) break;
  }
  return status;
}

bool CWaveFormFileInfo::IsRangeRead(int64_t from, int64_t to) {
  if (!EnsureTable()) return false;
  int64_t first, last;
  ChunkRange(from, to, false, first, last);
  for (int64_t i = first; i <= last; ++i) {
    // A lock timeout counts as unread.
    if (!Lock()) return false;
    const CWaveFormInfo* chunk = m_Table[static_cast<size_t>(i)];
    const bool read = chunk != nullptr && chunk->IsRead();
    Unlock();
    if (!read) return false;
  }
  return true;
}
