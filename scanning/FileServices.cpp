// The file-system manager's services: loudness measurement and its worker,
// the conversion queue hand-off and the region tags.

#include <algorithm>
#include <mutex>

#include "conversion/ACMFile.h"
#include "dsp/Loudness.h"
#include "media/FileInfo.h"
#include "platform/win32/kernel/Sync.h"
#include "playback/AudioBuffer.h"
#include "scanning/FileOpenPrompts.h"
#include "scanning/LoudnessThread.h"
#include "scanning/OrvelFM.h"

namespace {

// From this length on, only a window of the file is measured, and the same number caps that
// window.
constexpr LONGLONG kWholeFileLimit = 6394500;  // 145 s at 44.1 kHz
constexpr LONGLONG kLongFileStart = 2425500;   // 55 s
constexpr DWORD kBlockFrames = 1024;

}  // namespace

// True means the run ended without failure or cancel, not that a value was stored: network
// records, empty files and silence also return true and leave the record's loudness as it was.
bool COrvelFM::MeasureLoudness(CFileInfo* record, HANDLE cancelEvent, IMeasureProgress* progress) {
  if (record == nullptr) return false;
  if (record->IsNetwork()) return true;
  if (cancelEvent != nullptr && WaitForSingleObject(cancelEvent, 0) == WAIT_OBJECT_0) return false;
  CACMFile* reader = nullptr;
  if (OpenAudioFile(record, 0, &reader, true) != eOpenOk || reader == nullptr) return false;
  const LONGLONG length = GetLengthInFramesOf(reader);
  if (length <= 0) {
    CloseAudioFile(reader);
    return true;
  }
  LONGLONG first = 0;
  LONGLONG count = length;
  // A 150 s file is measured from 55 s to its end, 95 s in all; from 200 s on, the window stays at
  // 145 s.
  if (length >= kWholeFileLimit) {
    first = kLongFileStart;
    count = std::min(kWholeFileLimit, length - kLongFileStart);
  }
  CAudioBuffer block;
  // Zeroed so that the cleanup can tell from a null channels pointer that LoudnessInit never ran,
  // as when the block allocation fails first.
  LoudnessMeter meter{};
  bool cancelled = block.Allocate(kBlockFrames, CAudioBuffer::eFormat16) == 0 ||
                   LoudnessInit(&meter, 2, 16, CACMFile::kOutputRate, 3) == 0;
  // Spaces the reports to about one per percent: 6394500 frames give 62, so every 62nd block of
  // 1024 frames reports. Short files report on each block, and the floor of 1 keeps the modulo
  // from dividing by zero.
  const LONGLONG every = std::max<LONGLONG>(1, count / 102400);
  LONGLONG done = 0;
  LONGLONG blocks = 0;
  bool measured = false;
  while (!cancelled && done < count) {
    const DWORD frames = static_cast<DWORD>(std::min<LONGLONG>(kBlockFrames, count - done));
    if (ReadAudioDataAndWait(reader, first + done, 0, &block, 0, frames, 0) != eOpenOk) {
      cancelled = true;
      break;
    }
    LoudnessAddFrames(&meter, block.GetFramePointer(0), static_cast<int>(frames), 0);
    measured = true;
    done += frames;
    ++blocks;
    if (progress != nullptr && blocks % every == 0) progress->SetPercent(static_cast<int>(done * 100 / count));
    // Polled after the last block too, so a late cancel still discards the result.
    if (cancelEvent != nullptr && WaitForSingleObject(cancelEvent, 0) == WAIT_OBJECT_0) cancelled = true;
  }
  CloseAudioFile(reader);
  if (!cancelled && measured) {
    const float integrated = LoudnessIntegrated(&meter);
    // -70 means no block passed the absolute gate: silence has no value.
    if (integrated > -70.0f) record->SetLoudness((-10.0f - integrated) * 0.5f);
  }
  if (meter.channels != nullptr) LoudnessFree(&meter);
  return !cancelled;
}

CGetFileRMSThread* COrvelFM::GetLoudnessThread() { return EnsureLoudnessThread(); }

void COrvelFM::QueueLoudnessMeasurement(CFileInfo* record, WPARAM value, HANDLE stopEvent) {
  if (record == nullptr || record->HasLoudness()) return;
  if (CGetFileRMSThread* worker = EnsureLoudnessThread()) worker->Request(record, value, stopEvent, m_hLoudnessWindow);
}

int COrvelFM::QueueConversionJob(void* conversionInfo, int notificationMode, int* jobNumber, DWORD value1,
                                 DWORD value2) {
  if (conversionInfo == nullptr) return eOpenBadArgument;
  const int job = m_pConversionQueue != nullptr
                      ? m_pConversionQueue->QueueJob(conversionInfo, notificationMode, value1, value2)
                      : 0;
  // A refused job writes 0 here, while a null conversionInfo returns earlier and leaves the
  // caller's number untouched.
  if (jobNumber != nullptr) *jobNumber = job;
  return job != 0 ? eOpenOk : eOpenSyncError;
}

bool COrvelFM::WriteRegionTags(CFileInfo* record) {
  if (record == nullptr) return false;
  // Tested before the region check, so appended metadata yields false even for a record that is no
  // region.
  if (m_pRegionWriter != nullptr && m_pRegionWriter->HasAppendedMetaData(*record)) return false;
  if (!record->IsRegion()) return true;
  return m_pRegionWriter != nullptr && m_pRegionWriter->WriteRegion(*record);
}
