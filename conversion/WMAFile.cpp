/*
 * Decodes a Windows Media file to PCM on a worker thread that is driven like a clocked,
 * asynchronous reader. The calling thread posts a command, blocks until a callback on the worker
 * raises the event, and only then touches what both sides share. A read moves the worker if the
 * position has changed, asks it to deliver up to a time, and takes the bytes from the ring that
 * OnSample has filled. OnStatus raises the event only in the state that expects the answer, so
 * m_nState has to be right before a command is posted.
 */
#include "conversion/WMAFile.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

#include "conversion/WMA9File.h"
#include "conversion/detail/ByteRing.h"
#include "conversion/detail/PcmTime.h"

using conversion_detail::CByteRing;
using conversion_detail::FrameAtTime;
using conversion_detail::kTimeUnitsPerSecond;
using conversion_detail::PcmBytesOfDuration;
using conversion_detail::TimeOfPosition;

namespace {

// The bytes the ring of delivered, not yet read PCM starts with (it grows
// when a sample does not fit).
constexpr size_t kRingStartBytes = 44100;

}  // namespace

CWMAFile::CWMAFile(const OvOSAL::OvString& path) : CFMFile(path) {}

CWMAFile::~CWMAFile() { Close(); }

// The flag stays set when nobody is waiting yet, so an answer that arrives before Wait is not
// lost.
void CWMAFile::Signal() {
  std::lock_guard<std::mutex> lock(m_EventLock);
  m_bSignalled = true;
  m_EventCondition.notify_one();
}

void CWMAFile::Wait() {
  std::unique_lock<std::mutex> lock(m_EventLock);
  m_EventCondition.wait(lock, [this] { return m_bSignalled; });
  m_bSignalled = false;
}

void CWMAFile::Post(SCommand::EKind kind, LONGLONG time) {
  std::lock_guard<std::mutex> lock(m_QueueLock);
  m_Queue.push_back(SCommand{kind, time});
  m_QueueCondition.notify_one();
}

void CWMAFile::Worker() {
  std::vector<BYTE> buffer;
  for (;;) {
    SCommand command;
    {
      std::unique_lock<std::mutex> lock(m_QueueLock);
      m_QueueCondition.wait(lock, [this] { return !m_Queue.empty(); });
      command = m_Queue.front();
      m_Queue.pop_front();
    }
    switch (command.kind) {
      case SCommand::eOpen: {
        std::unique_ptr<CWMA9File> reader(new (std::nothrow) CWMA9File(m_strPath));
        m_nOpenResult = reader ? reader->Open(0, FALSE, 0) : int(CWMA9File::eErrMemory);
        // The reader is handed over before OnStatus raises the event, because Open uses m_pReader
        // as soon as its Wait returns.
        if (m_nOpenResult == 0) m_pReader = std::move(reader);
        m_dwReaderPosition = 0;
        OnStatus(eStatusOpened, m_nOpenResult);
        break;
      }
      case SCommand::eStart:
        if (m_pReader) {
          const ULONGLONG at = FrameAtTime(command.time, m_Format) * m_Format.nBlockAlign;
          m_dwReaderPosition = DWORD(std::min<ULONGLONG>(at, m_dwLength));
        }
        OnStatus(eStatusStarted, m_pReader ? 0 : -1);
        break;
      case SCommand::eDeliver: {
        if (m_pReader) {
          // The time in whole frames, then in bytes: 12000000 units at 44100 Hz with 4-byte frames
          // are 52920 frames, or 211680 bytes. A negative time counts as zero, and the length caps
          // the result.
          const ULONGLONG frames =
              ULONGLONG(std::max<LONGLONG>(command.time, 0)) * m_Format.nSamplesPerSec / kTimeUnitsPerSecond;
          const DWORD target = DWORD(std::min<ULONGLONG>(frames * m_Format.nBlockAlign, m_dwLength));
          // Samples of about 2048 frames, as the decoder makes them.
          const DWORD step = std::max<DWORD>(m_Format.nBlockAlign, 2048u * m_Format.nBlockAlign);
          buffer.resize(step);
          while (m_dwReaderPosition < target) {
            const DWORD want = std::min(step, target - m_dwReaderPosition);
            const DWORD got = m_pReader->Read(m_dwReaderPosition, want, buffer.data());
            if (got == 0) break;
            OnSample(TimeOfPosition(m_dwReaderPosition, m_Format), TimeOfPosition(got, m_Format), buffer.data(), got);
            m_dwReaderPosition += got;
          }
          if (m_dwReaderPosition < target || m_dwReaderPosition >= m_dwLength) OnStatus(eStatusEof, 0);
        }
        // Answers even without a reader or new samples; otherwise the caller in Read would wait
        // forever.
        OnTime(command.time);
        break;
      }
      case SCommand::eStop:
        OnStatus(eStatusStopped, 0);
        break;
      case SCommand::eClose:
        m_pReader.reset();
        OnStatus(eStatusClosed, 0);
        break;
      case SCommand::eQuit:
        m_pReader.reset();
        return;
    }
  }
}

// Runs on the worker while Read waits, so Read must not hold the ring lock during that wait.
void CWMAFile::OnSample(LONGLONG, LONGLONG, const BYTE* bytes, DWORD count) {
  if (bytes == nullptr || count == 0) return;
  std::lock_guard<std::mutex> lock(m_RingLock);
  if (m_pRing) m_pRing->Append(bytes, count);
}

void CWMAFile::OnTime(LONGLONG) { Signal(); }

// The start is answered in eOpened, the stop in eStarted, the close in eOpened again. The end of
// the data only sets a flag, since the OnTime that follows does the waking; a second signal would
// release a later Wait too early.
void CWMAFile::OnStatus(EStatus status, int result) {
  const int state = m_nState;
  switch (status) {
    case eStatusOpened:
      if (state == eClosed) {
        m_bOpenSucceeded = result == 0;
        Signal();
      }
      break;
    case eStatusMissingCodec:
      if (state == eClosed) Signal();
      break;
    case eStatusStarted:
      if (state == eOpened) Signal();
      break;
    case eStatusStopped:
      if (state == eStarted) Signal();
      break;
    case eStatusClosed:
      if (state == eOpened) Signal();
      break;
    case eStatusEof:
      m_bEof = true;
      break;
    case eStatusError:
      break;
  }
}

int CWMAFile::Open(int, BOOL, DWORD value) {
  Close();
  m_pRing.reset(new (std::nothrow) CByteRing(kRingStartBytes));
  if (!m_pRing) return CWMA9File::eErrMemory;
  try {
    m_Worker = std::thread(&CWMAFile::Worker, this);
  } catch (...) {
    m_pRing.reset();
    return CWMA9File::eErrNoSystem;
  }
  m_nState = eClosed;
  m_bOpenSucceeded = false;
  Post(SCommand::eOpen);
  Wait();
  if (!m_bOpenSucceeded) {
    // Never 0 on this path, so a failed open cannot look like success to the caller.
    const int result = m_nOpenResult != 0 ? m_nOpenResult : int(CWMA9File::eErrOpen);
    Close();
    return result;
  }
  m_nState = eOpened;
  // The worker waits for its next command: its reader may be asked here.
  const WAVEFORMATEX* format = m_pReader->GetFormat();
  m_pFormat = static_cast<WAVEFORMATEX*>(std::calloc(1, sizeof(WAVEFORMATEX)));
  if (format == nullptr || m_pFormat == nullptr) {
    Close();
    return format == nullptr ? int(CWMA9File::eErrNoAudio) : int(CWMA9File::eErrMemory);
  }
  *m_pFormat = *format;
  m_Format = *format;
  m_dwLength = PcmBytesOfDuration(m_pReader->GetDuration(), m_Format);
  m_dwBitRate = DWORD(m_pReader->GetBitRate());
  m_Content = CContentInfo();
  m_pReader->ReadTags(&m_Content);
  m_dwPosition = 0;
  m_nStarts = 0;
  if ((value & kOpenStopped) == 0) {
    {
      std::lock_guard<std::mutex> lock(m_RingLock);
      m_pRing->Clear();
      m_dwDropBytes = 0;
    }
    Post(SCommand::eStart, 0);
    Wait();
    m_nState = eStarted;
  }
  return 0;
}

// Steps the worker down from eStarted to eOpened to eClosed, changing the state only after each
// answer has come. After a failed open the state is still eClosed, and eQuit alone is posted; it
// has no answer, the join takes its place.
void CWMAFile::Close() {
  if (m_Worker.joinable()) {
    if (m_nState == eStarted) {
      Post(SCommand::eStop);
      Wait();
      m_nState = eOpened;
    }
    if (m_nState == eOpened) {
      Post(SCommand::eClose);
      Wait();
      m_nState = eClosed;
    }
    Post(SCommand::eQuit);
    m_Worker.join();
  }
  m_nState = eClosed;
  m_pReader.reset();
  {
    std::lock_guard<std::mutex> lock(m_RingLock);
    m_pRing.reset();
  }
  m_Queue.clear();
  m_bSignalled = false;
  if (m_pFormat != nullptr) {
    std::free(m_pFormat);
    m_pFormat = nullptr;
  }
  m_Format = WAVEFORMATEX{};
  m_dwLength = m_dwBitRate = m_dwPosition = m_dwDropBytes = 0;
  m_bEof = false;
}

DWORD CWMAFile::GetBlockAlign() {
  if (m_pFormat == nullptr) return 0;
  return DWORD(m_Format.wBitsPerSample) * m_Format.nChannels * m_Format.nSamplesPerSec / 32;
}

DWORD CWMAFile::Read(DWORD position, DWORD count, BYTE* buffer) {
  if (!m_Worker.joinable() || m_nState == eClosed || m_pFormat == nullptr || buffer == nullptr) return 0;
  // Clamping the position first keeps the subtraction below from wrapping; a position at or past
  // the end leaves a count of 0.
  if (position > m_dwLength) position = m_dwLength;
  if (count > m_dwLength - position) count = m_dwLength - position;
  if (count == 0) return 0;
  m_bEof = false;
  if (position != m_dwPosition) {
    ++m_nStarts;
    // OnStatus accepts eStatusStarted in eOpened only; without this step back the Wait below would
    // not end.
    m_nState = eOpened;
    Post(SCommand::eStart, TimeOfPosition(position, m_Format));
    Wait();
    m_dwPosition = position;
    m_nState = eStarted;
    // The worker is idle after its answer, so nothing from the old position can enter the ring
    // after Clear. The lock ends with this block, before the delivery needs the ring.
    std::lock_guard<std::mutex> lock(m_RingLock);
    m_pRing->Clear();
    // The reader starts at the frame that holds the position.
    m_dwDropBytes = position % m_Format.nBlockAlign;
  }
  const DWORD end = std::min<DWORD>(position + count, m_dwLength);
  // kDeliverAhead adds 0.2 seconds, 8820 frames at 44100 Hz. What this read does not take stays in
  // the ring for the next one that continues here.
  Post(SCommand::eDeliver, TimeOfPosition(end, m_Format) + kDeliverAhead);
  Wait();
  std::lock_guard<std::mutex> lock(m_RingLock);
  // Position 10 with 4-byte frames starts the reader at byte 8, so 2 bytes are thrown away. What
  // the ring cannot supply yet stays due for the next read.
  m_dwDropBytes -= DWORD(m_pRing->Take(nullptr, m_dwDropBytes));
  const DWORD delivered = DWORD(m_pRing->Take(buffer, count));
  m_dwPosition = position + delivered;
  return delivered;
}

DWORD CWMAFile::GetBuffer(ULONGLONG offset, DWORD count, BYTE* destination) {
  if (offset >= m_dwLength) return 0;
  return Read(DWORD(offset), count, destination);
}

bool CWMAFile::ReadTags(CContentInfo* content) const {
  if (content == nullptr || m_pFormat == nullptr) return false;
  content->CopyFrom(m_Content);
  return true;
}

CFMFile* CreateWmaAsyncReader(const OvOSAL::OvString& path) { return new (std::nothrow) CWMAFile(path); }
